/*
 * Simulates in memory how windows and their controls react to the program and to a user, so that
 * tests can drive both sides. The factory creates a form, the form creates its controls with its
 * own handle as their parent, and lookups by type or caption go back through that link. Forms
 * share the desktop's foreground handle and z-order, which showing, hiding and activating keep in
 * step. Setters store the new state before they run a handler, so a handler that reads the object
 * or calls back into it sees the finished change. Window messages come in through dispatch(),
 * which offers them to the form's own handler before turning them into mouse events.
 */
#include "tests/support/fake_forms.h"

#include <algorithm>
#include <stdexcept>

#include "common/text.h"
#include "tests/support/fake_browser.h"
#include "tests/support/fake_pictures.h"

namespace fake {
namespace {

// Relative to the control's own top left corner, so left and top play no part. Integer division
// rounds down: a 75 by 23 button gives (37, 11).
platform::Point centre(const platform::Rect& bounds) {
  return {bounds.width / 2, bounds.height / 2};
}

}  // namespace

// ---- labels, buttons, edits, images ----

void FakeLabel::raiseDblClick() {
  if (onDblClick_) app_.invokeGuarded(onDblClick_);
}

void FakeLabel::raiseMouseDown(platform::MouseButton button, platform::Point clientPoint) {
  if (onMouseDown_) app_.invokeGuarded([&] { onMouseDown_(button, clientPoint); });
}

// The PNG header is tried before the BMP one. A picture that is neither returns false before
// anything is stored, so an earlier picture for that face stays in place.
bool FakeImageButton::setFace(Face face, const platform::Bytes& picture) {
  mainThreadOnly("FakeImageButton::setFace");
  std::optional<platform::Size> size = pngSize(picture);
  if (!size) size = bmpSize(picture);
  if (!size) return false;
  faces_[face] = {picture, *size};
  if (face == Face::Normal) applyAutoSize();
  return true;
}

void FakeImageButton::setAutoSize(bool autoSize) {
  mainThreadOnly("FakeImageButton::setAutoSize");
  autoSize_ = autoSize;
  applyAutoSize();
}

// Called from both setFace() and setAutoSize(), so the picture and the flag can be set in either
// order. Turning auto-size off keeps the size last applied; it does not restore the one before.
void FakeImageButton::applyAutoSize() {
  auto normal = faces_.find(Face::Normal);
  if (!autoSize_ || normal == faces_.end()) return;
  bounds_.width = normal->second.size.width;
  bounds_.height = normal->second.size.height;
}

std::optional<platform::Bytes> FakeImageButton::face(Face face) const {
  auto it = faces_.find(face);
  if (it == faces_.end()) return std::nullopt;
  return it->second.picture;
}

std::optional<platform::Size> FakeImageButton::faceSize(Face face) const {
  auto it = faces_.find(face);
  if (it == faces_.end()) return std::nullopt;
  return it->second.size;
}

void FakeImageButton::click() {
  // Checked once, before any handler: a mouse-up handler that disables or hides the button does
  // not stop the click handler that follows.
  if (!enabled_ || !visible_) return;
  // The click handler may destroy the button: copy what it needs first.
  auto onMouseUp = onMouseUp_;
  auto onClick = onClick_;
  const platform::Point point = centre(bounds_);
  // app_ is a member, so reading it after the first handler would touch a button that may be gone.
  // The local reference and the copied handlers let the second call run regardless.
  FakeApplication& app = app_;
  if (onMouseUp) app.invokeGuarded([&] { onMouseUp(platform::MouseButton::Left, point); });
  if (onClick) app.invokeGuarded(onClick);
}

void FakeImageButton::raiseMouseUp(platform::MouseButton button, platform::Point clientPoint) {
  if (onMouseUp_) app_.invokeGuarded([&] { onMouseUp_(button, clientPoint); });
}

// Pulls the current position into the new range without adding to positions(), which records
// setPosition() calls alone. With the position at 80, a range of 0 to 50 moves it to 50.
void FakeProgressBar::setRange(std::int64_t minimum, std::int64_t maximum) {
  mainThreadOnly("FakeProgressBar::setRange");
  minimum_ = minimum;
  maximum_ = maximum;
  // std::clamp requires its upper bound not to be below the lower one. The std::max guarantees
  // that for a reversed range: with 10 and 5 the position becomes 10.
  position_ = std::clamp(position_, minimum_, std::max(minimum_, maximum_));
}

void FakeProgressBar::setPosition(std::int64_t position) {
  mainThreadOnly("FakeProgressBar::setPosition");
  position_ = std::clamp(position, minimum_, std::max(minimum_, maximum_));
  // Repeated values are recorded too, so the list has one entry per call. In a range of 0 to 100,
  // setting 150 twice adds 100 twice.
  positions_.push_back(position_);
}

void FakeEdit::setText(const platform::Text& text) {
  mainThreadOnly("FakeEdit::setText");
  // Equal text raises no event. This also ends the recursion when a change handler writes the same
  // text back.
  if (text == text_) return;
  text_ = text;
  if (onChange_) onChange_();
}

void FakeEdit::type(const platform::Text& text) {
  // Goes through setText(), so typing the text already there raises nothing.
  app_.invokeGuarded([&] { setText(text); });
}

void FakeButton::click() {
  if (!enabled_ || !visible_ || !onClick_) return;
  // The copy keeps the running handler alive if it replaces the button's handler or destroys the
  // button.
  auto onClick = onClick_;
  app_.invokeGuarded(onClick);
}

// An unrecognised picture returns false and leaves the previous picture and size untouched.
bool FakeImage::setPicture(const platform::Bytes& picture) {
  mainThreadOnly("FakeImage::setPicture");
  if (pictureFormat(picture) == PictureFormat::Unknown) return false;
  picture_ = picture;
  applyAutoSize();
  return true;
}

void FakeImage::setAutoSize(bool autoSize) {
  mainThreadOnly("FakeImage::setAutoSize");
  autoSize_ = autoSize;
  applyAutoSize();
}

// Tries the three header readers in turn. An accepted picture that none of them can measure keeps
// the current bounds.
void FakeImage::applyAutoSize() {
  if (!autoSize_) return;
  std::optional<platform::Size> size = pngSize(picture_);
  if (!size) size = bmpSize(picture_);
  if (!size) size = gifSize(picture_);
  if (!size) return;
  bounds_.width = size->width;
  bounds_.height = size->height;
}

void FakeImage::raiseMouseDown(platform::MouseButton button, platform::Point clientPoint) {
  if (onMouseDown_) app_.invokeGuarded([&] { onMouseDown_(button, clientPoint); });
}

void FakeImage::raiseDblClick() {
  if (onDblClick_) app_.invokeGuarded(onDblClick_);
}

// ---- popup menu and tray icon ----

int FakePopupMenu::addItem(const platform::Text& caption, platform::ClickHandler onClick,
                           bool separator) {
  mainThreadOnly("FakePopupMenu::addItem");
  items_.push_back({caption, std::move(onClick), separator, {}});
  // The index of the new item, counted from 0. Separators take an index as well: an entry, a
  // separator and an entry get 0, 1 and 2.
  return static_cast<int>(items_.size()) - 1;
}

void FakePopupMenu::setItemCaption(int index, const platform::Text& caption) {
  mainThreadOnly("FakePopupMenu::setItemCaption");
  // An index out of range is ignored silently here and in setItemOnClick(), whereas
  // setItemShortcut() and clickItem() fail the test.
  if (index >= 0 && index < itemCount()) items_[static_cast<std::size_t>(index)].caption = caption;
}

// Takes the virtual keys of F1 to F12, 0x70 to 0x7B. Subtracting 0x6F gives the number in the
// label: 0x74 becomes 5, hence "F5". Another key or a bad index records a test failure and leaves
// the label as it was.
void FakePopupMenu::setItemShortcut(int index, std::uint32_t virtualKey) {
  mainThreadOnly("FakePopupMenu::setItemShortcut");
  if (index < 0 || index >= static_cast<int>(items_.size()) || virtualKey < 0x70 ||
      virtualKey > 0x7B) {
    ADD_FAILURE() << "no shortcut label for item " << index << " and key " << virtualKey;
    return;
  }
  // Appended rather than "F" + text: GCC 12 at -O3 reports a false overlap there.
  items_[static_cast<std::size_t>(index)].shortcut =
      std::string("F").append(std::to_string(virtualKey - 0x6F));
}

platform::Text FakePopupMenu::itemShortcut(int index) const {
  mainThreadOnly("FakePopupMenu::itemShortcut");
  if (index < 0 || index >= static_cast<int>(items_.size())) return {};
  return items_[static_cast<std::size_t>(index)].shortcut;
}

void FakePopupMenu::setItemOnClick(int index, platform::ClickHandler onClick) {
  mainThreadOnly("FakePopupMenu::setItemOnClick");
  if (index >= 0 && index < itemCount())
    items_[static_cast<std::size_t>(index)].onClick = std::move(onClick);
}

platform::Text FakePopupMenu::itemCaption(int index) const {
  mainThreadOnly("FakePopupMenu::itemCaption");
  if (index < 0 || index >= itemCount()) return {};
  return items_[static_cast<std::size_t>(index)].caption;
}

bool FakePopupMenu::isSeparator(int index) const {
  return index >= 0 && index < itemCount() && items_[static_cast<std::size_t>(index)].separator;
}

bool FakePopupMenu::clickItem(int index) {
  if (index < 0 || index >= itemCount()) {
    ADD_FAILURE() << "popup menu has no item " << index;
    return false;
  }
  const Item& item = items_[static_cast<std::size_t>(index)];
  // Choosing a separator is not a test failure, just false.
  if (item.separator) return false;
  // Copied because the handler may add items, which can reallocate items_ and leave the item
  // reference dangling, or may replace its own entry. An item without a handler still counts as
  // chosen and returns true.
  auto onClick = item.onClick;
  if (onClick) app_.invokeGuarded(onClick);
  return true;
}

// Takes the first item with exactly this caption, so a later duplicate can be reached by index
// alone. If that first match is a separator the result is false, with no further search.
bool FakePopupMenu::clickItem(const platform::Text& caption) {
  for (int i = 0; i < itemCount(); ++i)
    if (items_[static_cast<std::size_t>(i)].caption == caption) return clickItem(i);
  ADD_FAILURE() << "popup menu has no item \"" << caption << "\"";
  return false;
}

void FakeTrayIcon::raiseDblClick() {
  if (onDblClick_) app_.invokeGuarded(onDblClick_);
}

// ---- form ----

FakeForm::FakeForm(FakeApplication& app, const platform::FormStyle& style)
    : FakeControl(app, 0, style.bounds, style.className, true),
      style_(style),
      caption_(style.caption) {
  // Overrides the visible default that FakeControl gives its controls, so the first
  // setVisible(true) is a real change and fires onShow.
  visible_ = false;
}

void FakeForm::setBounds(const platform::Rect& bounds) {
  mainThreadOnly("FakeForm::setBounds");
  // The old rectangle is kept because bounds_ is replaced before the events run, letting handlers
  // read the new bounds. Moving and resizing in one call fires onMove first, then onResize;
  // changing the width alone fires just onResize.
  const platform::Rect old = bounds_;
  bounds_ = bounds;
  if (old.left != bounds.left || old.top != bounds.top) call(events_.onMove);
  if (old.width != bounds.width || old.height != bounds.height) call(events_.onResize);
}

void FakeForm::setVisible(bool visible) {
  mainThreadOnly("FakeForm::setVisible");
  // Without this check, showing a visible form again would fire onShow a second time.
  if (visible == visible_) return;
  visible_ = visible;
  if (visible) {
    call(events_.onShow);
  } else if (desktop().foreground() == nodeHandle()) {
    // A hidden form must not stay in the foreground. The handle becomes 0, and no other form is
    // activated in its place.
    desktop().setForeground(0);
  }
}

// The foreground handle is set before onActivate runs, so a handler that calls show() or
// bringToForeground() on this form finds it already in front and does not fire the event again.
void FakeForm::activate() {
  if (desktop().foreground() == nodeHandle()) return;
  desktop().setForeground(nodeHandle());
  call(events_.onActivate);
}

void FakeForm::show() {
  mainThreadOnly("FakeForm::show");
  // Thrown before any state changes, so visibility, z-order and foreground stay as they were.
  if (showFails_) throw std::runtime_error("the window cannot be shown");
  setVisible(true);
  // Hidden again by a show handler: it neither comes forward nor activates.
  if (!visible_) return;
  // Also reached when the form was already visible: it is then raised and activated without
  // another onShow.
  desktop().setZOrder(nodeHandle(), platform::ZOrder::Top);
  activate();
}

void FakeForm::showModal() {
  mainThreadOnly("FakeForm::showModal");
  show();
  // Reached after show() has returned, so an exception from show() or from one of its handlers
  // means the modal run does not start.
  app_.runModal(*this);
}

void FakeForm::hide() {
  mainThreadOnly("FakeForm::hide");
  setVisible(false);
}

// The form object itself is not destroyed here; it stays with whoever holds the pointer from
// createForm(). A form that is already hidden goes through the same steps.
void FakeForm::close() {
  mainThreadOnly("FakeForm::close");
  // With no query handler the close goes ahead. A refused close leaves closeCount() unchanged and
  // fires no onClose.
  if (auto query = events_.onCloseQuery; query && !query()) return;
  ++closeCount_;
  call(events_.onClose);
  // Goes through setVisible() so that a form in the foreground also gives that up.
  setVisible(false);
  if (app_.mainForm() == this) app_.terminate();
}

void FakeForm::setWindowState(platform::WindowState state) {
  mainThreadOnly("FakeForm::setWindowState");
  if (state == windowState_) return;
  windowState_ = state;
  // Only the state changes; bounds_ keeps its values, so a handler that asks for clientSize() gets
  // the same size as before.
  call(events_.onResize);
}

void FakeForm::setZOrder(platform::ZOrder order, bool activate) {
  mainThreadOnly("FakeForm::setZOrder");
  desktop().setZOrder(nodeHandle(), order);
  // The parameter hides the method of the same name, so this-> is needed to reach it.
  if (activate) this->activate();
}

bool FakeForm::topmost() const {
  mainThreadOnly("FakeForm::topmost");
  return desktop().topmost(nodeHandle());
}

void FakeForm::bringToForeground() {
  mainThreadOnly("FakeForm::bringToForeground");
  // A hidden window cannot come forward: it would only take the focus from
  // the window the user sees.
  if (!visible_) return;
  desktop().setZOrder(nodeHandle(), platform::ZOrder::Top);
  activate();
}

platform::Size FakeForm::setLayeredPicture(const platform::Bytes& png, std::uint8_t opacity) {
  mainThreadOnly("FakeForm::setLayeredPicture");
  // A picture that is not a PNG is stored as {0,0}, so layeredPictureSize() then holds a zero size
  // rather than nullopt.
  const platform::Size size = pngSize(png).value_or(platform::Size{});
  layeredSize_ = size;
  layeredOpacity_ = opacity;
  return size;
}

// As in the other create methods, the caller owns the result. The form keeps no pointer; passing
// its handle as the parent is what lets controls<T>() list the control.
std::unique_ptr<platform::Label> FakeForm::createLabel(const platform::Rect& bounds) {
  mainThreadOnly("FakeForm::createLabel");
  return std::make_unique<FakeLabel>(app_, nodeHandle(), bounds);
}
std::unique_ptr<platform::ImageButton> FakeForm::createImageButton(const platform::Rect& bounds) {
  mainThreadOnly("FakeForm::createImageButton");
  return std::make_unique<FakeImageButton>(app_, nodeHandle(), bounds);
}
std::unique_ptr<platform::ProgressBar> FakeForm::createProgressBar(const platform::Rect& bounds) {
  mainThreadOnly("FakeForm::createProgressBar");
  return std::make_unique<FakeProgressBar>(app_, nodeHandle(), bounds);
}
std::unique_ptr<platform::Edit> FakeForm::createEdit(const platform::Rect& bounds) {
  mainThreadOnly("FakeForm::createEdit");
  return std::make_unique<FakeEdit>(app_, nodeHandle(), bounds);
}
std::unique_ptr<platform::CheckBox> FakeForm::createCheckBox(const platform::Rect& bounds) {
  mainThreadOnly("FakeForm::createCheckBox");
  return std::make_unique<FakeCheckBox>(app_, nodeHandle(), bounds);
}
std::unique_ptr<platform::Button> FakeForm::createButton(const platform::Rect& bounds) {
  mainThreadOnly("FakeForm::createButton");
  return std::make_unique<FakeButton>(app_, nodeHandle(), bounds);
}
std::unique_ptr<platform::Memo> FakeForm::createMemo(const platform::Rect& bounds) {
  mainThreadOnly("FakeForm::createMemo");
  return std::make_unique<FakeMemo>(app_, nodeHandle(), bounds);
}
std::unique_ptr<platform::Image> FakeForm::createImage(const platform::Rect& bounds) {
  mainThreadOnly("FakeForm::createImage");
  return std::make_unique<FakeImage>(app_, nodeHandle(), bounds);
}
std::unique_ptr<platform::Browser> FakeForm::createBrowser(const platform::Rect& bounds) {
  mainThreadOnly("FakeForm::createBrowser");
  return std::make_unique<FakeBrowser>(app_, nodeHandle(), bounds);
}
std::unique_ptr<platform::PopupMenu> FakeForm::createPopupMenu() {
  mainThreadOnly("FakeForm::createPopupMenu");
  return std::make_unique<FakePopupMenu>(app_, nodeHandle());
}
std::unique_ptr<platform::TrayIcon> FakeForm::createTrayIcon() {
  mainThreadOnly("FakeForm::createTrayIcon");
  return std::make_unique<FakeTrayIcon>(app_, nodeHandle());
}

// Compares captions exactly and takes the earliest created label when several match.
FakeLabel* FakeForm::labelWithCaption(const platform::Text& caption) const {
  for (FakeLabel* label : controls<FakeLabel>())
    if (label->caption() == caption) return label;
  return nullptr;
}

FakeButton* FakeForm::buttonWithCaption(const platform::Text& caption) const {
  for (FakeButton* button : controls<FakeButton>())
    if (button->caption() == caption) return button;
  return nullptr;
}

void FakeForm::guarded(std::function<void()> handler) {
  if (handler) app_.invokeGuarded(handler);
}

// Runs the handler alone: the form's visibility does not change, and the event fires even if the
// form is already shown.
void FakeForm::raiseShow() { guarded(events_.onShow); }
void FakeForm::raiseActivate() {
  // Unlike activate(), this does not check the current foreground, so onActivate fires even when
  // the form is already in front.
  desktop().setForeground(nodeHandle());
  guarded(events_.onActivate);
}
void FakeForm::raiseResize() { guarded(events_.onResize); }
void FakeForm::raiseMove() { guarded(events_.onMove); }
void FakeForm::raiseDestroy() { guarded(events_.onDestroy); }

void FakeForm::raiseMouseDown(platform::MouseButton button, platform::Point clientPoint) {
  if (auto handler = events_.onMouseDown) app_.invokeGuarded([&] { handler(button, clientPoint); });
}

void FakeForm::requestClose() {
  app_.invokeGuarded([this] { close(); });
}

std::optional<std::intptr_t> FakeForm::sendMessage(const platform::Message& message) {
  if (!events_.onWindowMessage) return std::nullopt;
  // Starts at 0, so a handler that returns true without writing a result yields 0, which is
  // distinct from the nullopt of an unhandled message.
  std::intptr_t result = 0;
  auto handler = events_.onWindowMessage;
  if (!handler(message, result)) return std::nullopt;
  return result;
}

void FakeForm::dispatch(const platform::Message& message) {
  // Tests whether there is a result, not its value: a message handled with result 0 stops here
  // too.
  if (sendMessage(message)) return;
  platform::MouseButton button = platform::MouseButton::Left;
  switch (message.message) {
    case platform::msg::LButtonDown:
      break;
    case platform::msg::RButtonDown:
      button = platform::MouseButton::Right;
      break;
    default:
      return;
  }
  // The low 16 bits hold x and the next 16 hold y: 0x0014000A gives (10, 20). The cast to a signed
  // type preserves negative coordinates, so 0xFFFF becomes -1 instead of 65535.
  const auto x = static_cast<std::int16_t>(message.lParam & 0xFFFF);
  const auto y = static_cast<std::int16_t>((message.lParam >> 16) & 0xFFFF);
  raiseMouseDown(button, {x, y});
}

// ---- factory ----

std::unique_ptr<platform::Form> FakeWindowFactory::createForm(const platform::FormStyle& style) {
  // The factory is not a desktop node itself, so it makes the thread check through the desktop.
  app_.desktop().mainThreadOnly("FakeWindowFactory::createForm");
  // A running total that does not drop when a form is destroyed, unlike the size of forms().
  ++formsCreated_;
  return std::make_unique<FakeForm>(app_, style);
}

FakeForm* FakeWindowFactory::formByClass(const platform::Text& className) const {
  auto all = forms();
  // Searches from the newest form backwards and ignores case, so of two live forms with the same
  // class the later one is returned.
  auto it = std::find_if(all.rbegin(), all.rend(), [&](FakeForm* form) {
    return launcher::equalsIgnoreCase(form->className(), className);
  });
  return it == all.rend() ? nullptr : *it;
}

}  // namespace fake
