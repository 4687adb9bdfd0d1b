// Fake forms and controls. Each keeps every state the core sets, readable
// through the concrete class, and offers the user's actions as calls
// (click(), raiseDblClick(), requestClose() ...). Handlers that a test's
// action triggers run through FakeApplication::invokeGuarded(); handlers
// that the core's own calls trigger (onShow from show(), onResize from
// setBounds(), onChange from setText() ...) run directly inside that call, as
// they do on a real window.
//
// All of them register on the FakeDesktop: a test finds them by handle or
// class through FakeWindowFactory, or lists a form's controls by type with
// FakeForm::controls<T>().
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "tests/support/fake_application.h"
#include "tests/support/fake_desktop.h"

namespace fake {

class FakeBrowser;

// The Control part every fake control shares.
template <class Interface>
class FakeControl : public Interface, public FakeNode {
 public:
  FakeControl(FakeApplication& app, platform::WindowHandle parent, const platform::Rect& bounds,
              platform::Text className = {}, bool topLevel = false)
      : FakeNode(app.desktop(), parent, std::move(className), topLevel),
        app_(app),
        bounds_(bounds) {}

  platform::WindowHandle handle() const override { return nodeHandle(); }
  void setBounds(const platform::Rect& bounds) override {
    mainThreadOnly("FakeControl::setBounds");
    bounds_ = bounds;
  }
  platform::Rect bounds() const override {
    mainThreadOnly("FakeControl::bounds");
    return bounds_;
  }
  void setVisible(bool visible) override {
    mainThreadOnly("FakeControl::setVisible");
    visible_ = visible;
  }
  bool visible() const override {
    mainThreadOnly("FakeControl::visible");
    return visible_;
  }
  void setEnabled(bool enabled) override {
    mainThreadOnly("FakeControl::setEnabled");
    enabled_ = enabled;
  }
  bool enabled() const override {
    mainThreadOnly("FakeControl::enabled");
    return enabled_;
  }
  void setHint(const platform::Text& hint) override {
    mainThreadOnly("FakeControl::setHint");
    hint_ = hint;
  }
  const platform::Text& hint() const { return hint_; }

 protected:
  FakeApplication& app_;
  platform::Rect bounds_;
  bool visible_ = true;
  bool enabled_ = true;
  platform::Text hint_;
};

class FakeLabel : public FakeControl<platform::Label> {
 public:
  FakeLabel(FakeApplication& app, platform::WindowHandle parent, const platform::Rect& bounds)
      : FakeControl(app, parent, bounds) {}
  void setCaption(const platform::Text& caption) override {
    mainThreadOnly("FakeLabel::setCaption");
    caption_ = caption;
  }
  platform::Text caption() const override {
    mainThreadOnly("FakeLabel::caption");
    return caption_;
  }
  void setFont(const platform::Font& font) override {
    mainThreadOnly("FakeLabel::setFont");
    font_ = font;
  }
  void setTransparent(bool transparent) override {
    mainThreadOnly("FakeLabel::setTransparent");
    transparent_ = transparent;
  }
  void setAutoSize(bool autoSize) override {
    mainThreadOnly("FakeLabel::setAutoSize");
    autoSize_ = autoSize;
  }
  void setEllipsis(bool ellipsis) override {
    mainThreadOnly("FakeLabel::setEllipsis");
    ellipsis_ = ellipsis;
  }
  void setOnDblClick(platform::ClickHandler handler) override {
    mainThreadOnly("FakeLabel::setOnDblClick");
    onDblClick_ = std::move(handler);
  }
  void setOnMouseDown(platform::MouseHandler handler) override {
    mainThreadOnly("FakeLabel::setOnMouseDown");
    onMouseDown_ = std::move(handler);
  }

  const platform::Font& font() const { return font_; }
  bool transparent() const { return transparent_; }
  bool autoSize() const { return autoSize_; }
  bool ellipsis() const { return ellipsis_; }
  void raiseDblClick();
  void raiseMouseDown(platform::MouseButton button, platform::Point clientPoint);

 private:
  platform::Text caption_;
  platform::Font font_;
  bool transparent_ = false;
  bool autoSize_ = false;
  bool ellipsis_ = false;
  platform::ClickHandler onDblClick_;
  platform::MouseHandler onMouseDown_;
};

class FakeImageButton : public FakeControl<platform::ImageButton> {
 public:
  FakeImageButton(FakeApplication& app, platform::WindowHandle parent, const platform::Rect& bounds)
      : FakeControl(app, parent, bounds) {}
  // Accepts a PNG or BMP (by its header); with auto-size the normal face
  // sets the button's size.
  bool setFace(Face face, const platform::Bytes& picture) override;
  void setAutoSize(bool autoSize) override;
  void repaint() override {
    mainThreadOnly("FakeImageButton::repaint");
    ++repaintCount_;
  }
  void setOnClick(platform::ClickHandler handler) override {
    mainThreadOnly("FakeImageButton::setOnClick");
    onClick_ = std::move(handler);
  }
  void setOnMouseUp(platform::MouseHandler handler) override {
    mainThreadOnly("FakeImageButton::setOnMouseUp");
    onMouseUp_ = std::move(handler);
  }

  bool hasFace(Face face) const { return faces_.contains(face); }
  // The picture and the size its header gives; nullopt when not loaded.
  std::optional<platform::Bytes> face(Face face) const;
  std::optional<platform::Size> faceSize(Face face) const;
  bool autoSize() const { return autoSize_; }
  int repaintCount() const { return repaintCount_; }
  // A user's click: the mouse-up handler (left button, centre), then the
  // click handler. Ignored when disabled or hidden.
  void click();
  void raiseMouseUp(platform::MouseButton button, platform::Point clientPoint);

 private:
  struct LoadedFace {
    platform::Bytes picture;
    platform::Size size;
  };
  void applyAutoSize();
  std::map<Face, LoadedFace> faces_;
  bool autoSize_ = false;
  int repaintCount_ = 0;
  platform::ClickHandler onClick_;
  platform::MouseHandler onMouseUp_;
};

class FakeProgressBar : public FakeControl<platform::ProgressBar> {
 public:
  FakeProgressBar(FakeApplication& app, platform::WindowHandle parent, const platform::Rect& bounds)
      : FakeControl(app, parent, bounds) {}
  void setRange(std::int64_t minimum, std::int64_t maximum) override;
  // Clamped to the range, as the common control does.
  void setPosition(std::int64_t position) override;
  std::int64_t position() const override {
    mainThreadOnly("FakeProgressBar::position");
    return position_;
  }
  std::int64_t maximum() const override {
    mainThreadOnly("FakeProgressBar::maximum");
    return maximum_;
  }

  std::int64_t minimum() const { return minimum_; }
  // Every position set, after clamping, in order.
  const std::vector<std::int64_t>& positions() const { return positions_; }

 private:
  std::int64_t minimum_ = 0;
  std::int64_t maximum_ = 100;
  std::int64_t position_ = 0;
  std::vector<std::int64_t> positions_;
};

class FakeEdit : public FakeControl<platform::Edit> {
 public:
  FakeEdit(FakeApplication& app, platform::WindowHandle parent, const platform::Rect& bounds)
      : FakeControl(app, parent, bounds) {}
  // Calls the change handler when the text changes.
  void setText(const platform::Text& text) override;
  platform::Text text() const override {
    mainThreadOnly("FakeEdit::text");
    return text_;
  }
  void setOnChange(platform::ClickHandler handler) override {
    mainThreadOnly("FakeEdit::setOnChange");
    onChange_ = std::move(handler);
  }
  // A user typing: replaces the text and raises the change event (guarded).
  void type(const platform::Text& text);

 private:
  platform::Text text_;
  platform::ClickHandler onChange_;
};

class FakeCheckBox : public FakeControl<platform::CheckBox> {
 public:
  FakeCheckBox(FakeApplication& app, platform::WindowHandle parent, const platform::Rect& bounds)
      : FakeControl(app, parent, bounds) {}
  void setCaption(const platform::Text& caption) override {
    mainThreadOnly("FakeCheckBox::setCaption");
    caption_ = caption;
  }
  platform::Text caption() const override {
    mainThreadOnly("FakeCheckBox::caption");
    return caption_;
  }
  void setChecked(bool checked) override {
    mainThreadOnly("FakeCheckBox::setChecked");
    checked_ = checked;
  }
  bool checked() const override {
    mainThreadOnly("FakeCheckBox::checked");
    return checked_;
  }
  // A user's click: toggles the box.
  void click() { checked_ = !checked_; }

 private:
  platform::Text caption_;
  bool checked_ = false;
};

class FakeButton : public FakeControl<platform::Button> {
 public:
  FakeButton(FakeApplication& app, platform::WindowHandle parent, const platform::Rect& bounds)
      : FakeControl(app, parent, bounds) {}
  void setCaption(const platform::Text& caption) override {
    mainThreadOnly("FakeButton::setCaption");
    caption_ = caption;
  }
  platform::Text caption() const override {
    mainThreadOnly("FakeButton::caption");
    return caption_;
  }
  void setOnClick(platform::ClickHandler handler) override {
    mainThreadOnly("FakeButton::setOnClick");
    onClick_ = std::move(handler);
  }
  // A user's click; ignored when disabled or hidden.
  void click();

 private:
  platform::Text caption_;
  platform::ClickHandler onClick_;
};

class FakeMemo : public FakeControl<platform::Memo> {
 public:
  FakeMemo(FakeApplication& app, platform::WindowHandle parent, const platform::Rect& bounds)
      : FakeControl(app, parent, bounds) {}
  void addLine(const platform::Text& line) override {
    mainThreadOnly("FakeMemo::addLine");
    lines_.push_back(line);
  }
  std::vector<platform::Text> lines() const override {
    mainThreadOnly("FakeMemo::lines");
    return lines_;
  }

 private:
  std::vector<platform::Text> lines_;
};

class FakeImage : public FakeControl<platform::Image> {
 public:
  FakeImage(FakeApplication& app, platform::WindowHandle parent, const platform::Rect& bounds)
      : FakeControl(app, parent, bounds) {}
  // Accepts PNG, BMP, GIF and JPEG (by header); false otherwise.
  bool setPicture(const platform::Bytes& picture) override;
  void setAnimate(bool animate) override {
    mainThreadOnly("FakeImage::setAnimate");
    animate_ = animate;
  }
  void setStretch(bool stretch) override {
    mainThreadOnly("FakeImage::setStretch");
    stretch_ = stretch;
  }
  void setOnMouseDown(platform::MouseHandler handler) override {
    mainThreadOnly("FakeImage::setOnMouseDown");
    onMouseDown_ = std::move(handler);
  }
  void setOnDblClick(platform::ClickHandler handler) override {
    mainThreadOnly("FakeImage::setOnDblClick");
    onDblClick_ = std::move(handler);
  }
  // Auto-size takes the size from the picture's header (PNG, BMP, GIF).
  void setAutoSize(bool autoSize) override;
  void setPopupMenu(platform::PopupMenu* menu) override {
    mainThreadOnly("FakeImage::setPopupMenu");
    menu_ = menu;
  }

  const platform::Bytes& picture() const { return picture_; }
  bool autoSize() const { return autoSize_; }
  platform::PopupMenu* popupMenu() const { return menu_; }
  bool hasPicture() const { return !picture_.empty(); }
  bool animate() const { return animate_; }
  bool stretch() const { return stretch_; }
  void raiseMouseDown(platform::MouseButton button, platform::Point clientPoint);
  void raiseDblClick();

 private:
  void applyAutoSize();
  platform::Bytes picture_;
  bool animate_ = false;
  bool stretch_ = false;
  bool autoSize_ = false;
  platform::PopupMenu* menu_ = nullptr;
  platform::MouseHandler onMouseDown_;
  platform::ClickHandler onDblClick_;
};

class FakePopupMenu : public platform::PopupMenu, public FakeNode {
 public:
  FakePopupMenu(FakeApplication& app, platform::WindowHandle parent)
      : FakeNode(app.desktop(), parent, {}, false), app_(app) {}
  int addItem(const platform::Text& caption, platform::ClickHandler onClick,
              bool separator = false) override;
  void setItemCaption(int index, const platform::Text& caption) override;
  void setItemOnClick(int index, platform::ClickHandler onClick) override;
  void setItemShortcut(int index, std::uint32_t virtualKey) override;
  platform::Text itemCaption(int index) const override;
  int itemCount() const override {
    mainThreadOnly("FakePopupMenu::itemCount");
    return static_cast<int>(items_.size());
  }
  void popup(platform::Point screenPoint) override {
    mainThreadOnly("FakePopupMenu::popup");
    popups_.push_back(screenPoint);
  }

  bool isSeparator(int index) const;
  // The shortcut label shown beside an item ("F5"); empty when none.
  platform::Text itemShortcut(int index) const;
  // Every point the menu popped up at.
  const std::vector<platform::Point>& popups() const { return popups_; }
  // A user choosing an entry; false when there is no such entry (a failed
  // test assertion too) or it is a separator.
  bool clickItem(int index);
  bool clickItem(const platform::Text& caption);

 private:
  struct Item {
    platform::Text caption;
    platform::ClickHandler onClick;
    bool separator = false;
    platform::Text shortcut;
  };
  FakeApplication& app_;
  std::vector<Item> items_;
  std::vector<platform::Point> popups_;
};

class FakeTrayIcon : public platform::TrayIcon, public FakeNode {
 public:
  FakeTrayIcon(FakeApplication& app, platform::WindowHandle parent)
      : FakeNode(app.desktop(), parent, {}, false), app_(app) {}
  void setHint(const platform::Text& hint) override {
    mainThreadOnly("FakeTrayIcon::setHint");
    hint_ = hint;
  }
  void setVisible(bool visible) override {
    mainThreadOnly("FakeTrayIcon::setVisible");
    visible_ = visible;
  }
  bool visible() const override {
    mainThreadOnly("FakeTrayIcon::visible");
    return visible_;
  }
  void setPopupMenu(platform::PopupMenu* menu) override {
    mainThreadOnly("FakeTrayIcon::setPopupMenu");
    menu_ = menu;
  }
  void setOnDblClick(platform::ClickHandler handler) override {
    mainThreadOnly("FakeTrayIcon::setOnDblClick");
    onDblClick_ = std::move(handler);
  }

  const platform::Text& hint() const { return hint_; }
  platform::PopupMenu* popupMenu() const { return menu_; }
  void raiseDblClick();

 private:
  FakeApplication& app_;
  platform::Text hint_;
  bool visible_ = false;
  platform::PopupMenu* menu_ = nullptr;
  platform::ClickHandler onDblClick_;
};

// A top-level window. Created hidden; in the z-order from creation on.
class FakeForm : public FakeControl<platform::Form> {
 public:
  FakeForm(FakeApplication& app, const platform::FormStyle& style);

  // Moving fires onMove, resizing fires onResize.
  void setBounds(const platform::Rect& bounds) override;
  // Becoming visible fires onShow.
  void setVisible(bool visible) override;

  void setCaption(const platform::Text& caption) override {
    mainThreadOnly("FakeForm::setCaption");
    caption_ = caption;
  }
  platform::Text caption() const override {
    mainThreadOnly("FakeForm::caption");
    return caption_;
  }
  void setEvents(platform::FormEvents events) override {
    mainThreadOnly("FakeForm::setEvents");
    events_ = std::move(events);
  }
  // Visible (onShow when it was hidden), top of its band, activated
  // (onActivate when it was not the foreground window).
  void show() override;
  // Shows the form, then runs FakeApplication::runModal.
  void showModal() override;
  void hide() override;
  // onCloseQuery (false keeps it open), onClose, hidden; closing the main
  // form terminates the application.
  void close() override;
  bool showing() const override {
    mainThreadOnly("FakeForm::showing");
    return visible_ && windowState_ != platform::WindowState::Minimized;
  }
  // A change of state fires onResize.
  void setWindowState(platform::WindowState state) override;
  platform::WindowState windowState() const override {
    mainThreadOnly("FakeForm::windowState");
    return windowState_;
  }
  void setZOrder(platform::ZOrder order, bool activate = false) override;
  bool topmost() const override;
  void bringToForeground() override;
  void setDoubleBuffered(bool on) override {
    mainThreadOnly("FakeForm::setDoubleBuffered");
    doubleBuffered_ = on;
  }
  platform::Size clientSize() const override {
    mainThreadOnly("FakeForm::clientSize");
    return {bounds_.width, bounds_.height};
  }
  // Reads the PNG's header only; {0,0} when it is not a PNG.
  platform::Size setLayeredPicture(const platform::Bytes& png, std::uint8_t opacity) override;
  void beginMoveDrag() override {
    mainThreadOnly("FakeForm::beginMoveDrag");
    ++moveDragCount_;
  }

  std::unique_ptr<platform::Label> createLabel(const platform::Rect& bounds) override;
  std::unique_ptr<platform::ImageButton> createImageButton(const platform::Rect& bounds) override;
  std::unique_ptr<platform::ProgressBar> createProgressBar(const platform::Rect& bounds) override;
  std::unique_ptr<platform::Edit> createEdit(const platform::Rect& bounds) override;
  std::unique_ptr<platform::CheckBox> createCheckBox(const platform::Rect& bounds) override;
  std::unique_ptr<platform::Button> createButton(const platform::Rect& bounds) override;
  std::unique_ptr<platform::Memo> createMemo(const platform::Rect& bounds) override;
  std::unique_ptr<platform::Image> createImage(const platform::Rect& bounds) override;
  std::unique_ptr<platform::Browser> createBrowser(const platform::Rect& bounds) override;
  std::unique_ptr<platform::PopupMenu> createPopupMenu() override;
  std::unique_ptr<platform::TrayIcon> createTrayIcon() override;

  // ---- Test side: state ----
  const platform::FormStyle& style() const { return style_; }
  const platform::Text& className() const { return style_.className; }
  bool doubleBuffered() const { return doubleBuffered_; }
  // Size and opacity of the last layered picture; nullopt before any.
  std::optional<platform::Size> layeredPictureSize() const { return layeredSize_; }
  std::uint8_t layeredOpacity() const { return layeredOpacity_; }
  int moveDragCount() const { return moveDragCount_; }
  int closeCount() const { return closeCount_; }
  // A window that cannot be shown: show() throws std::runtime_error and the
  // window stays hidden.
  void setShowFails(bool fails) { showFails_ = fails; }

  // The live controls (and browsers, menus, tray icons) on this form of one
  // type, in creation order; controlAt<T>(i) is the i-th of them (a failed
  // test assertion and nullptr when there are fewer).
  template <class T>
  std::vector<T*> controls() const {
    return desktop().all<T>(nodeHandle());
  }
  template <class T>
  T* controlAt(std::size_t index) const {
    auto list = controls<T>();
    if (index < list.size()) return list[index];
    ADD_FAILURE_AT(__FILE__, __LINE__) << "form " << style_.className << " has " << list.size()
                                       << " controls of the asked type, wanted index " << index;
    return nullptr;
  }
  // The first label / button whose caption is this; nullptr when none.
  FakeLabel* labelWithCaption(const platform::Text& caption) const;
  FakeButton* buttonWithCaption(const platform::Text& caption) const;

  // ---- Test side: the user's and the system's events (guarded) ----
  void raiseShow();
  void raiseActivate();
  void raiseResize();
  void raiseMove();
  void raiseDestroy();
  void raiseMouseDown(platform::MouseButton button, platform::Point clientPoint);
  // The user's close button: the same as close(), run guarded.
  void requestClose();
  // Sends a raw message to the form's window-message handler (directly, not
  // through the loop's hooks); the result when handled, nullopt otherwise.
  std::optional<std::intptr_t> sendMessage(const platform::Message& message);
  // A message the loop dispatched to this form: the window-message handler
  // sees it first; a mouse press it leaves alone is the form's mouse-down.
  void dispatch(const platform::Message& message);

 private:
  // Handlers are copied before the call: a handler may replace the events.
  void guarded(std::function<void()> handler);
  static void call(std::function<void()> handler) {
    if (handler) handler();
  }
  void activate();

  platform::FormStyle style_;
  platform::Text caption_;
  platform::FormEvents events_;
  platform::WindowState windowState_ = platform::WindowState::Normal;
  bool doubleBuffered_ = false;
  std::optional<platform::Size> layeredSize_;
  std::uint8_t layeredOpacity_ = 255;
  int moveDragCount_ = 0;
  int closeCount_ = 0;
  bool showFails_ = false;
};

class FakeWindowFactory : public platform::WindowFactory {
 public:
  explicit FakeWindowFactory(FakeApplication& app) : app_(app) {}
  std::unique_ptr<platform::Form> createForm(const platform::FormStyle& style) override;

  // Live forms in creation order.
  std::vector<FakeForm*> forms() const { return app_.desktop().all<FakeForm>(); }
  // The most recently created live form of that class; nullptr when none.
  FakeForm* formByClass(const platform::Text& className) const;
  // Any fake object by its handle, cast to T; nullptr when none or of
  // another type.
  template <class T>
  T* find(platform::WindowHandle handle) const {
    return app_.desktop().find<T>(handle);
  }
  int formsCreated() const { return formsCreated_; }

 private:
  FakeApplication& app_;
  int formsCreated_ = 0;
};

}  // namespace fake
