/*
 * Turns calls on the control interfaces into GTK widget calls, and GTK signals back into the
 * handlers stored on the controls. Picture bytes go through decodeAnimation or decodePicture, and
 * the image control or image button then owns the resulting reference. The signal callbacks are
 * static functions or captureless lambdas that get the control, or a menu item's record, as their
 * data pointer, so that object has to live as long as the connection. Stored handlers are copied
 * before they go to the application's guarded(), so a handler may be replaced while it runs.
 */
#include "platform/gtk/gtk_controls.h"

#include <algorithm>
#include <cstdio>

namespace platform::gtk {
namespace {

// GDK numbers the buttons 1 left, 2 middle, 3 right. Other numbers, such as 8 for a side button,
// come out as Left.
MouseButton buttonOf(guint button) {
  return button == 3 ? MouseButton::Right : button == 2 ? MouseButton::Middle : MouseButton::Left;
}

// GDK reports fractions of a pixel; the cast drops them, so 12.7 becomes 12.
Point pointOf(const GdkEventButton* event) {
  return Point{static_cast<int>(event->x), static_cast<int>(event->y)};
}

// Holds a GObject reference for the length of a scope.
struct ObjectRef {
  // Takes over a reference the caller already holds and adds none of its own. A null object is
  // allowed.
  explicit ObjectRef(gpointer object) : object(object) {}
  ~ObjectRef() {
    if (object != nullptr) g_object_unref(object);
  }
  ObjectRef(const ObjectRef&) = delete;
  ObjectRef& operator=(const ObjectRef&) = delete;
  gpointer object;
};

// Labels and images have no window of their own and so receive no mouse events; the event box
// supplies one. Its window is invisible, so whatever lies behind the control still shows through.
// The box is returned with a floating reference, which the GtkControl constructor sinks.
GtkWidget* eventBoxAround(GtkWidget* child) {
  GtkWidget* box = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
  gtk_container_add(GTK_CONTAINER(box), child);
  // GtkControl shows only the outer widget, so the child has to be shown here.
  gtk_widget_show(child);
  return box;
}

}  // namespace

GdkPixbufAnimation* decodeAnimation(const Bytes& picture) {
  if (picture.empty()) return nullptr;
  // The loader detects the picture format from the bytes themselves.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  ObjectRef hold(loader);
  GError* error = nullptr;
  // A failed write also closes the loader, so skipping the close call on that path is correct. The
  // close can fail on its own, for instance when the data ends too early.
  if (!gdk_pixbuf_loader_write(loader, picture.data(), picture.size(), &error) ||
      !gdk_pixbuf_loader_close(loader, &error)) {
    if (error != nullptr) g_error_free(error);
    return nullptr;
  }
  GdkPixbufAnimation* animation = gdk_pixbuf_loader_get_animation(loader);
  // The loader owns the animation it hands out. The extra reference keeps it alive once hold
  // releases the loader on return.
  if (animation != nullptr) g_object_ref(animation);
  return animation;
}

GdkPixbuf* decodePicture(const Bytes& picture) {
  GdkPixbufAnimation* animation = decodeAnimation(picture);
  if (animation == nullptr) return nullptr;
  GdkPixbuf* still = gdk_pixbuf_animation_get_static_image(animation);
  // The still belongs to the animation, so it needs its own reference before the animation is
  // released on the next line.
  if (still != nullptr) g_object_ref(still);
  g_object_unref(animation);
  return still;
}

// ---- Label ----

GtkLabelControl::GtkLabelControl(const ControlSite& site, const Rect& bounds)
    : GtkControl(site, eventBoxAround(gtk_label_new("")), bounds),
      label_(gtk_bin_get_child(GTK_BIN(widget_))),
      css_(gtk_css_provider_new()) {
  // Alignment 0,0 puts the text at the top left when the label is larger than its text; GTK
  // centres it by default.
  gtk_label_set_xalign(GTK_LABEL(label_), 0.0f);
  gtk_label_set_yalign(GTK_LABEL(label_), 0.0f);
  gtk_style_context_add_provider(gtk_widget_get_style_context(label_), GTK_STYLE_PROVIDER(css_),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css_);  // the style context keeps it
  g_signal_connect(widget_, "button-press-event", G_CALLBACK(&GtkLabelControl::onPress), this);
  // Drops the size request the base constructor made from the bounds, so a new label takes the
  // size of its text.
  setAutoSize(true);
}

void GtkLabelControl::setCaption(const Text& caption) {
  gtk_label_set_text(GTK_LABEL(label_), caption.c_str());
}

Text GtkLabelControl::caption() const { return gtk_label_get_text(GTK_LABEL(label_)); }

// Builds a small style sheet and loads it into the label's own provider, replacing what an earlier
// call loaded. A pixel height wins over a point size; with neither above zero the theme's size
// stays.
void GtkLabelControl::setFont(const Font& font) {
  char colour[8];
  // The lowest byte of the colour is red and the third is blue: 0x00FF8000 gives 00, 80, ff and so
  // "#0080ff". That is seven characters, and the buffer has room for them and the terminating
  // zero.
  std::snprintf(colour, sizeof colour, "#%02x%02x%02x", font.color & 0xFF, (font.color >> 8) & 0xFF,
                (font.color >> 16) & 0xFF);
  std::string css = "label {";
  if (!font.face.empty()) css += " font-family: \"" + font.face + "\", sans-serif;";
  if (font.heightPixels > 0)
    css += " font-size: " + std::to_string(font.heightPixels) + "px;";
  else if (font.pointSize > 0)
    css += " font-size: " + std::to_string(font.pointSize) + "pt;";
  css += font.bold ? " font-weight: bold;" : " font-weight: normal;";
  css += std::string(" color: ") + colour + "; }";
  gtk_css_provider_load_from_data(css_, css.c_str(), -1, nullptr);
}

// A request of -1 means the widget's natural size. Turning auto-size off brings back the width and
// height last kept in bounds_.
void GtkLabelControl::setAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  if (autoSize)
    gtk_widget_set_size_request(widget_, -1, -1);
  else
    gtk_widget_set_size_request(widget_, bounds_.width, bounds_.height);
}

// An ellipsized label asks for no more than an ellipsis, so its size request
// holds: without it GTK widens a label, and the window around it, to the
// whole text.
void GtkLabelControl::setEllipsis(bool ellipsis) {
  gtk_label_set_ellipsize(GTK_LABEL(label_), ellipsis ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
  gtk_label_set_single_line_mode(GTK_LABEL(label_), ellipsis);
}

// While auto-size is on, the stored width and height are not what is on screen, so the natural
// size is measured on the spot. The position still comes from bounds_.
Rect GtkLabelControl::bounds() const {
  if (!autoSize_) return bounds_;
  GtkRequisition natural{};
  gtk_widget_get_preferred_size(widget_, nullptr, &natural);
  return Rect{bounds_.left, bounds_.top, natural.width, natural.height};
}

// GTK sends a plain press for each click of a double click and then the 2BUTTON event as well. A
// double click therefore runs onMouseDown_ twice before onDblClick_.
gboolean GtkLabelControl::onPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkLabelControl*>(data);
  if (event->type == GDK_2BUTTON_PRESS && event->button == 1 && self->onDblClick_) {
    self->app_.guarded(ClickHandler(self->onDblClick_));
  } else if (event->type == GDK_BUTTON_PRESS && self->onMouseDown_) {
    const MouseHandler handler = self->onMouseDown_;
    self->app_.guarded([&] { handler(buttonOf(event->button), pointOf(event)); });
  }
  // FALSE passes the press on to the parent widgets, so the form can react to it too.
  return FALSE;
}

// ---- Image button ----

GtkImageButton::GtkImageButton(const ControlSite& site, const Rect& bounds)
    : GtkControl(site, eventBoxAround(gtk_image_new()), bounds),
      image_(gtk_bin_get_child(GTK_BIN(widget_))) {
  // Keeps the picture at the control's top left corner instead of centred when the control is
  // larger than the picture.
  gtk_widget_set_halign(image_, GTK_ALIGN_START);
  gtk_widget_set_valign(image_, GTK_ALIGN_START);
  gtk_widget_add_events(widget_, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                     GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(widget_, "enter-notify-event", G_CALLBACK(&GtkImageButton::onCrossing), this);
  g_signal_connect(widget_, "leave-notify-event", G_CALLBACK(&GtkImageButton::onCrossing), this);
  g_signal_connect(widget_, "button-press-event", G_CALLBACK(&GtkImageButton::onButton), this);
  g_signal_connect(widget_, "button-release-event", G_CALLBACK(&GtkImageButton::onButton), this);
}

// Releases only the faces. The GtkImage holds its own reference to the one on show, and the base
// destructor destroys the widget afterwards.
GtkImageButton::~GtkImageButton() {
  for (GdkPixbuf* face : faces_)
    if (face != nullptr) g_object_unref(face);
}

// Takes over the reference from decodePicture. If the bytes do not decode, the face set earlier
// stays and false is returned.
bool GtkImageButton::setFace(Face face, const Bytes& picture) {
  GdkPixbuf* pixbuf = decodePicture(picture);
  if (pixbuf == nullptr) return false;
  GdkPixbuf*& slot = faces_[static_cast<int>(face)];
  if (slot != nullptr) g_object_unref(slot);
  slot = pixbuf;
  // Only the Normal face decides the size, so loading another face does not resize the button.
  if (face == Face::Normal && autoSize_) setAutoSize(true);
  showFace(pressed_ ? Face::Down : inside_ ? Face::Over : Face::Normal);
  return true;
}

// Can be called before a picture exists: the flag is kept and setFace applies it when the Normal
// face arrives. A 32x20 Normal face at (10, 5) gives bounds (10, 5, 32, 20). Turning the flag off
// leaves the current bounds as they are.
void GtkImageButton::setAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  GdkPixbuf* normal = faces_[static_cast<int>(Face::Normal)];
  if (autoSize && normal != nullptr)
    setBounds(Rect{bounds_.left, bounds_.top, gdk_pixbuf_get_width(normal),
                   gdk_pixbuf_get_height(normal)});
}

void GtkImageButton::showFace(Face face) {
  GdkPixbuf* pixbuf = faces_[static_cast<int>(face)];
  // A face that was not loaded falls back to Normal. If that is missing too, the null pixbuf
  // leaves the image blank.
  if (pixbuf == nullptr) pixbuf = faces_[static_cast<int>(Face::Normal)];
  gtk_image_set_from_pixbuf(GTK_IMAGE(image_), pixbuf);
}

// Serves both enter and leave. Dragging off a pressed button shows Normal and coming back shows
// Down again, because pressed_ stays set until a release.
gboolean GtkImageButton::onCrossing(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto* self = static_cast<GtkImageButton*>(data);
  self->inside_ = event->type == GDK_ENTER_NOTIFY;
  self->showFace(self->pressed_ && self->inside_ ? Face::Down
                 : self->inside_                 ? Face::Over
                                                 : Face::Normal);
  return FALSE;
}

gboolean GtkImageButton::onButton(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkImageButton*>(data);
  if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
    self->pressed_ = true;
    self->showFace(Face::Down);
  } else if (event->type == GDK_BUTTON_RELEASE) {
    // A click needs the left button for both press and release. The release of another button also
    // clears pressed_, so the left release that follows is no click.
    const bool wasPressed = self->pressed_ && event->button == 1;
    self->pressed_ = false;
    const Rect b = self->bounds_;
    // GTK keeps sending events to the widget that was pressed, so a release may lie outside it,
    // even at negative coordinates. For a 32 pixel width, x = 31.5 counts as inside and x = 32
    // does not.
    const bool inside = event->x >= 0 && event->y >= 0 && event->x < b.width && event->y < b.height;
    self->showFace(inside ? Face::Over : Face::Normal);
    // Handlers and the application reference are copied out before the first call, since the
    // second call must work even when the first has destroyed the button.
    const MouseHandler onUp = self->onMouseUp_;
    const ClickHandler onClick = self->onClick_;
    GtkApp& app = self->app_;
    if (onUp) app.guarded([&] { onUp(buttonOf(event->button), pointOf(event)); });
    // The handlers may destroy the button: only locals from here on.
    if (wasPressed && inside && onClick) app.guarded(onClick);
  }
  // Unlike the label and the image, the button ends the event here, so the parent widgets do not
  // get it.
  return TRUE;
}

// ---- Progress bar ----

void GtkProgress::setRange(std::int64_t minimum, std::int64_t maximum) {
  // A maximum below the minimum is raised to it, because std::clamp requires ordered limits.
  // setRange(10, 5) gives the range 10 to 10, with the position at 10 and an empty bar.
  minimum_ = minimum;
  maximum_ = std::max(minimum, maximum);
  position_ = std::clamp(position_, minimum_, maximum_);
  update();
}

void GtkProgress::setPosition(std::int64_t position) {
  // Positions outside the range stop at its ends: 250 in a range of 0 to 200 is stored as 200.
  position_ = std::clamp(position, minimum_, maximum_);
  update();
}

void GtkProgress::update() {
  // GTK wants a fraction from 0 to 1: position 50 in 0 to 200 gives 0.25. An empty range gives 0,
  // which avoids a division by zero.
  const double span = static_cast<double>(maximum_ - minimum_);
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(widget_),
                                span > 0 ? static_cast<double>(position_ - minimum_) / span : 0.0);
}

// ---- Edit ----

GtkEditControl::GtkEditControl(const ControlSite& site, const Rect& bounds)
    : GtkControl(site, gtk_entry_new(), bounds) {
  // The box takes its designed width: GTK's own minimum is wider.
  gtk_entry_set_width_chars(GTK_ENTRY(widget_), 1);
  // Enter in the box presses the dialog's default button, if it has one.
  gtk_entry_set_activates_default(GTK_ENTRY(widget_), TRUE);
  // The signal reports any change of the text, so setText from the program can run onChange_ just
  // as typing does.
  g_signal_connect(widget_, "changed", G_CALLBACK(+[](GtkEditable*, gpointer data) {
                     auto* self = static_cast<GtkEditControl*>(data);
                     if (self->onChange_) self->app_.guarded(ClickHandler(self->onChange_));
                   }),
                   this);
}

void GtkEditControl::setText(const Text& text) {
  gtk_entry_set_text(GTK_ENTRY(widget_), text.c_str());
}

Text GtkEditControl::text() const { return gtk_entry_get_text(GTK_ENTRY(widget_)); }

// ---- Check box ----

void GtkCheck::setCaption(const Text& caption) {
  gtk_button_set_label(GTK_BUTTON(widget_), caption.c_str());
}

Text GtkCheck::caption() const {
  const char* label = gtk_button_get_label(GTK_BUTTON(widget_));
  // GTK may return a null label, from which no Text can be built.
  return label == nullptr ? Text{} : Text{label};
}

void GtkCheck::setChecked(bool checked) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget_), checked);
}

bool GtkCheck::checked() const { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget_)); }

// ---- Button ----

GtkPushButton::GtkPushButton(const ControlSite& site, const Rect& bounds)
    : GtkControl(site, gtk_button_new_with_label(""), bounds) {
  g_signal_connect(widget_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     auto* self = static_cast<GtkPushButton*>(data);
                     if (self->onClick_) self->app_.guarded(ClickHandler(self->onClick_));
                   }),
                   this);
}

void GtkPushButton::setCaption(const Text& caption) {
  gtk_button_set_label(GTK_BUTTON(widget_), caption.c_str());
}

Text GtkPushButton::caption() const {
  const char* label = gtk_button_get_label(GTK_BUTTON(widget_));
  return label == nullptr ? Text{} : Text{label};
}

// ---- Memo ----

GtkMemo::GtkMemo(const ControlSite& site, const Rect& bounds)
    : GtkControl(site, gtk_scrolled_window_new(nullptr, nullptr), bounds),
      view_(gtk_text_view_new()) {
  // A text view scrolls by itself, so it goes straight into the scrolled window, which then owns
  // it.
  gtk_container_add(GTK_CONTAINER(widget_), view_);
  gtk_widget_show(view_);
}

void GtkMemo::addLine(const Text& line) {
  lines_.push_back(line);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view_));
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  // The line is already in lines_, so a size of 1 means it is the first and gets no break before
  // it. Adding "a" and "b" gives "a\nb", with no empty line at the end.
  const std::string text = (lines_.size() > 1 ? "\n" : "") + line;
  gtk_text_buffer_insert(buffer, &end, text.c_str(), -1);
}

// ---- Image ----

GtkImageControl::GtkImageControl(const ControlSite& site, const Rect& bounds)
    : GtkControl(site, eventBoxAround(gtk_image_new()), bounds),
      image_(gtk_bin_get_child(GTK_BIN(widget_))) {
  gtk_widget_set_halign(image_, GTK_ALIGN_START);
  gtk_widget_set_valign(image_, GTK_ALIGN_START);
  g_signal_connect(widget_, "button-press-event", G_CALLBACK(&GtkImageControl::onPress), this);
  gtk_widget_add_events(widget_, GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(widget_, "button-release-event", G_CALLBACK(&GtkImageControl::onRelease), this);
}

GtkImageControl::~GtkImageControl() {
  if (picture_ != nullptr) g_object_unref(picture_);
}

// The new picture is decoded before the old one is released, so bytes that do not decode leave the
// current picture in place.
bool GtkImageControl::setPicture(const Bytes& picture) {
  GdkPixbufAnimation* decoded = decodeAnimation(picture);
  if (decoded == nullptr) return false;
  if (picture_ != nullptr) g_object_unref(picture_);
  picture_ = decoded;
  // Has to come before update(), which scales a stretched picture to bounds_.
  applyAutoSize();
  update();
  return true;
}

void GtkImageControl::setAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  applyAutoSize();
}

// Runs when the flag or the picture changes, so the two can be set in either order. Turning the
// flag off keeps the last size.
void GtkImageControl::applyAutoSize() {
  if (!autoSize_ || picture_ == nullptr) return;
  setBounds({bounds_.left, bounds_.top, gdk_pixbuf_animation_get_width(picture_),
             gdk_pixbuf_animation_get_height(picture_)});
}

void GtkImageControl::setAnimate(bool animate) {
  animate_ = animate;
  update();
}

void GtkImageControl::setStretch(bool stretch) {
  stretch_ = stretch;
  update();
}

void GtkImageControl::update() {
  if (picture_ == nullptr) return;
  // Animation takes precedence over stretching: a moving picture plays at its own size, and only
  // stills are scaled.
  if (animate_ && !gdk_pixbuf_animation_is_static_image(picture_)) {
    gtk_image_set_from_animation(GTK_IMAGE(image_), picture_);
    return;
  }
  // Borrowed from picture_, so it is not released here.
  GdkPixbuf* still = gdk_pixbuf_animation_get_static_image(picture_);
  // The scaling call accepts only sizes above zero; with an empty control the picture is shown
  // unscaled.
  if (stretch_ && bounds_.width > 0 && bounds_.height > 0) {
    GdkPixbuf* scaled =
        gdk_pixbuf_scale_simple(still, bounds_.width, bounds_.height, GDK_INTERP_BILINEAR);
    gtk_image_set_from_pixbuf(GTK_IMAGE(image_), scaled);
    // The image took its own reference to the scaled copy, so this one is given up.
    g_object_unref(scaled);
  } else {
    gtk_image_set_from_pixbuf(GTK_IMAGE(image_), still);
  }
}

gboolean GtkImageControl::onPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkImageControl*>(data);
  if (event->type == GDK_2BUTTON_PRESS && event->button == 1 && self->onDblClick_) {
    self->app_.guarded(ClickHandler(self->onDblClick_));
  } else if (event->type == GDK_BUTTON_PRESS && self->onMouseDown_) {
    const MouseHandler handler = self->onMouseDown_;
    self->app_.guarded([&] { handler(buttonOf(event->button), pointOf(event)); });
  }
  return FALSE;
}

// The context-menu gesture: the right button released over the image.
gboolean GtkImageControl::onRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkImageControl*>(data);
  if (event->button != 3 || self->menu_ == nullptr) return FALSE;
  PopupMenu* menu = self->menu_;
  // Root window coordinates, since the menu is placed on the screen and not relative to the
  // control.
  const Point at{static_cast<int>(event->x_root), static_cast<int>(event->y_root)};
  self->app_.guarded([menu, at] { menu->popup(at); });
  return FALSE;  // the form still sees the release, which ends a pending drag
}

// ---- Popup menu ----

GtkPopup::GtkPopup(GtkApp& app) : app_(app), menu_(gtk_menu_new()) { g_object_ref_sink(menu_); }

// Destroying the menu takes its item widgets and their signal connections with it, and the unref
// drops the reference taken in the constructor. This happens before items_ is freed, so no widget
// is left pointing at a freed record.
GtkPopup::~GtkPopup() {
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
}

// Returns the index the other item methods take. Separators count as well: Open, a separator and
// Exit get 0, 1 and 2. A separator's handler is stored but not connected.
int GtkPopup::addItem(const Text& caption, ClickHandler onClick, bool separator) {
  GtkWidget* widget =
      separator ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(caption.c_str());
  auto item = std::make_unique<Item>(Item{this, widget, caption, std::move(onClick)});
  if (!separator)
    g_signal_connect(widget, "activate", G_CALLBACK(&GtkPopup::onActivate), item.get());
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), widget);
  gtk_widget_show(widget);
  items_.push_back(std::move(item));
  return static_cast<int>(items_.size()) - 1;
}

void GtkPopup::setItemCaption(int index, const Text& caption) {
  if (index < 0 || index >= itemCount()) return;
  Item& item = *items_[index];
  item.caption = caption;
  // A separator stays a plain line; only its stored caption changes.
  if (!GTK_IS_SEPARATOR_MENU_ITEM(item.widget))
    gtk_menu_item_set_label(GTK_MENU_ITEM(item.widget), caption.c_str());
}

// The item's label is a GtkAccelLabel, which draws the key at its right edge.
void GtkPopup::setItemShortcut(int index, std::uint32_t virtualKey) {
  // Accepts only the function keys F1 to F24 and ignores other keys and unknown indexes. A
  // separator has no label child, so the check below skips it.
  if (index < 0 || index >= itemCount() || virtualKey < 0x70 || virtualKey > 0x87) return;
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(items_[index]->widget));
  // Only sets the text drawn beside the caption; pressing the key does not run the item. 0x74 is 4
  // above 0x70 and so shows as F5.
  if (label != nullptr && GTK_IS_ACCEL_LABEL(label))
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), GDK_KEY_F1 + (virtualKey - 0x70),
                              static_cast<GdkModifierType>(0));
}

void GtkPopup::setItemOnClick(int index, ClickHandler onClick) {
  // No new signal connection is needed, because onActivate reads the handler from the record when
  // the item is chosen.
  if (index >= 0 && index < itemCount()) items_[index]->onClick = std::move(onClick);
}

Text GtkPopup::itemCaption(int index) const {
  return index >= 0 && index < itemCount() ? items_[index]->caption : Text{};
}

void GtkPopup::popup(Point screenPoint) {
  GdkWindow* root = gdk_get_default_root_window();
  // A rectangle of one pixel stands for the point, and the two north-west gravities put the menu's
  // top left corner on it. The call returns at once; the choice arrives later through onActivate,
  // so the popup object has to stay alive until then.
  const GdkRectangle at{screenPoint.x, screenPoint.y, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(menu_), root, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                         gtk_get_current_event());
}

void GtkPopup::onActivate(GtkMenuItem*, gpointer data) {
  auto* item = static_cast<Item*>(data);
  if (item->onClick) item->owner->app_.guarded(ClickHandler(item->onClick));
}

// ---- Tray icon ----
// GtkStatusIcon is the XEmbed tray icon; it shows only where a tray runs.

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
namespace {

// The program's icon when it has one (set as the default window icon at
// start-up), else the desktop's games icon.
GtkStatusIcon* newStatusIcon() {
  GList* icons = gtk_window_get_default_icon_list();
  GtkStatusIcon* icon = icons != nullptr ? gtk_status_icon_new_from_pixbuf(GDK_PIXBUF(icons->data))
                                         : gtk_status_icon_new_from_icon_name("applications-games");
  // Frees only the list cells. The pixbufs belong to GTK, and the status icon holds its own
  // reference to the first one.
  g_list_free(icons);
  return icon;
}

}  // namespace

GtkTray::GtkTray(GtkApp& app) : app_(app), icon_(G_OBJECT(newStatusIcon())) {
  // A new status icon is visible by default; hiding it makes it agree with visible_, which starts
  // as false.
  gtk_status_icon_set_visible(GTK_STATUS_ICON(icon_), FALSE);
  g_signal_connect(icon_, "popup-menu", G_CALLBACK(&GtkTray::onPopupMenu), this);
  g_signal_connect(icon_, "button-press-event", G_CALLBACK(&GtkTray::onPress), this);
}

GtkTray::~GtkTray() {
  // Comes before the unref, so that the icon cannot call back into this object if something else
  // still holds a reference to it.
  g_signal_handlers_disconnect_by_data(icon_, this);
  g_object_unref(icon_);
}

void GtkTray::setHint(const Text& hint) {
  gtk_status_icon_set_tooltip_text(GTK_STATUS_ICON(icon_), hint.c_str());
}

void GtkTray::setVisible(bool visible) {
  visible_ = visible;
  gtk_status_icon_set_visible(GTK_STATUS_ICON(icon_), visible);
}
G_GNUC_END_IGNORE_DEPRECATIONS

void GtkTray::onPopupMenu(GObject*, guint, guint, gpointer data) {
  auto* self = static_cast<GtkTray*>(data);
  if (self->menu_ == nullptr) return;
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0;
  int y = 0;
  // The signal carries a button and a time but no position, so the menu opens where the pointer is
  // now, in root coordinates.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  self->app_.guarded([&] { self->menu_->popup(Point{x, y}); });
}

gboolean GtkTray::onPress(GObject*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkTray*>(data);
  if (event->type == GDK_2BUTTON_PRESS && event->button == 1 && self->onDblClick_)
    self->app_.guarded(ClickHandler(self->onDblClick_));
  // With TRUE, GTK would treat the press as handled and not go on to send "popup-menu" for a right
  // click.
  return FALSE;
}

}  // namespace platform::gtk
