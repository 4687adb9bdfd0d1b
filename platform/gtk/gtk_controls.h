// Controls of a GTK form: each is one GTK widget (or a small group of them)
// placed on the form's GtkFixed at client coordinates, with a window handle
// from the application's handle table.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "platform/forms.h"
#include "platform/gtk/gtk_application.h"

namespace platform::gtk {

// Decodes a PNG, BMP, GIF or JPEG picture; nullptr when it does not decode.
// The caller owns the reference.
GdkPixbufAnimation* decodeAnimation(const Bytes& picture);
// Gives one still image, also for an animated picture, and nullptr for empty or undecodable bytes.
// The caller owns the reference.
GdkPixbuf* decodePicture(const Bytes& picture);

// Where a control lives: the application, the form's fixed container and
// the form's handle.
struct ControlSite {
  // Controls keep this reference, so the application object has to outlive them.
  GtkApp& app;
  // Borrowed: the control adds its widget to it but does not own the container.
  GtkFixed* fixed;
  WindowHandle form;
};

// The Control part shared by every control: placement, visibility, enabled
// state and tooltip of one widget, which it owns.
template <class Interface>
class GtkControl : public Interface {
 public:
  // Expects a newly made widget that has no parent yet. The kind is what the handle table records
  // for it; a derived class may pass another one than Control.
  GtkControl(const ControlSite& site, GtkWidget* widget, const Rect& bounds,
             HandleTable::Kind kind = HandleTable::Kind::Control)
      : app_(site.app), fixed_(site.fixed), widget_(widget), bounds_(bounds) {
    // Turns the floating reference into one owned by this object. The widget therefore stays valid
    // until the destructor, even if the form's container is destroyed first.
    g_object_ref_sink(widget_);
    handle_ = app_.handles().add(widget_, site.form, kind);
    gtk_fixed_put(fixed_, widget_, bounds.left, bounds.top);
    gtk_widget_set_size_request(widget_, bounds.width, bounds.height);
    gtk_widget_show(widget_);
  }
  // The handle goes first, so the table does not keep an entry for a widget being destroyed.
  // Destroying then detaches the widget from its container, and the unref gives up the reference
  // taken in the constructor.
  ~GtkControl() override {
    app_.handles().remove(handle_);
    gtk_widget_destroy(widget_);
    g_object_unref(widget_);
  }
  // A copy would release the same widget and handle a second time.
  GtkControl(const GtkControl&) = delete;
  GtkControl& operator=(const GtkControl&) = delete;

  WindowHandle handle() const override { return handle_; }
  void setBounds(const Rect& bounds) override {
    bounds_ = bounds;
    // gtk_fixed_move works only on a child of that container, so a widget that sits elsewhere gets
    // just the new size.
    if (gtk_widget_get_parent(widget_) == GTK_WIDGET(fixed_))
      gtk_fixed_move(fixed_, widget_, bounds.left, bounds.top);
    // GTK treats this as a minimum. A widget that needs more room comes out larger than bounds()
    // reports.
    gtk_widget_set_size_request(widget_, bounds.width, bounds.height);
  }
  Rect bounds() const override { return bounds_; }
  void setVisible(bool visible) override { gtk_widget_set_visible(widget_, visible); }
  // The widget's own flag: it can be true while the form around it is hidden. The same holds for
  // enabled() and a disabled parent.
  bool visible() const override { return gtk_widget_get_visible(widget_); }
  void setEnabled(bool enabled) override { gtk_widget_set_sensitive(widget_, enabled); }
  bool enabled() const override { return gtk_widget_get_sensitive(widget_); }
  void setHint(const Text& hint) override {
    // A null text removes the tooltip, while an empty hint string is turned into null to get that
    // effect.
    gtk_widget_set_tooltip_text(widget_, hint.empty() ? nullptr : hint.c_str());
  }

 protected:
  GtkApp& app_;
  GtkFixed* fixed_;
  GtkWidget* widget_;
  // The bounds last asked for, not measured from the widget.
  Rect bounds_;
  WindowHandle handle_ = 0;
};

// widget_ is the event box that receives the mouse, and label_ inside it draws the text. Auto-size
// is on from the start.
class GtkLabelControl final : public GtkControl<Label> {
 public:
  GtkLabelControl(const ControlSite& site, const Rect& bounds);
  void setCaption(const Text& caption) override;
  Text caption() const override;
  void setFont(const Font& font) override;
  // A label always shows what lies below it around its text.
  void setTransparent(bool) override {}
  void setAutoSize(bool autoSize) override;
  void setEllipsis(bool ellipsis) override;
  void setOnDblClick(ClickHandler handler) override { onDblClick_ = std::move(handler); }
  void setOnMouseDown(MouseHandler handler) override { onMouseDown_ = std::move(handler); }
  // Differs from the base version while auto-size is on: it measures the text instead of returning
  // the stored size.
  Rect bounds() const override;

 private:
  static gboolean onPress(GtkWidget*, GdkEventButton* event, gpointer self);
  // Child of widget_ and destroyed with it, so no reference is held here.
  GtkWidget* label_;
  // Kept alive by the label's style context alone, so it may be used only as long as the label
  // exists.
  GtkCssProvider* css_;
  bool autoSize_ = true;
  ClickHandler onDblClick_;
  MouseHandler onMouseDown_;
};

// Picks one of three pictures from the mouse state. onMouseUp_ runs for the release of any button,
// onClick_ only for a left press and release inside the control, and after onMouseUp_.
class GtkImageButton final : public GtkControl<ImageButton> {
 public:
  GtkImageButton(const ControlSite& site, const Rect& bounds);
  ~GtkImageButton() override;
  bool setFace(Face face, const Bytes& picture) override;
  void setAutoSize(bool autoSize) override;
  void repaint() override { gtk_widget_queue_draw(widget_); }
  void setOnClick(ClickHandler handler) override { onClick_ = std::move(handler); }
  void setOnMouseUp(MouseHandler handler) override { onMouseUp_ = std::move(handler); }

 private:
  void showFace(Face face);
  static gboolean onCrossing(GtkWidget*, GdkEventCrossing* event, gpointer self);
  static gboolean onButton(GtkWidget*, GdkEventButton* event, gpointer self);
  GtkWidget* image_;
  // Indexed by the value of Face. Each entry that is set holds a reference owned by the button;
  // null means the face was not loaded.
  GdkPixbuf* faces_[3] = {nullptr, nullptr, nullptr};
  bool autoSize_ = false;
  // Follows the enter and leave events, while pressed_ runs from a left press to the next release
  // of any button.
  bool inside_ = false;
  bool pressed_ = false;
  ClickHandler onClick_;
  MouseHandler onMouseUp_;
};

// Keeps minimum_ <= position_ <= maximum_ through both setters, so the fraction drawn stays
// between 0 and 1.
class GtkProgress final : public GtkControl<ProgressBar> {
 public:
  GtkProgress(const ControlSite& site, const Rect& bounds)
      : GtkControl(site, gtk_progress_bar_new(), bounds) {}
  void setRange(std::int64_t minimum, std::int64_t maximum) override;
  void setPosition(std::int64_t position) override;
  std::int64_t position() const override { return position_; }
  std::int64_t maximum() const override { return maximum_; }

 private:
  void update();
  std::int64_t minimum_ = 0;
  std::int64_t maximum_ = 100;
  std::int64_t position_ = 0;
};

class GtkEditControl final : public GtkControl<Edit> {
 public:
  GtkEditControl(const ControlSite& site, const Rect& bounds);
  void setText(const Text& text) override;
  Text text() const override;
  void setOnChange(ClickHandler handler) override { onChange_ = std::move(handler); }

 private:
  // May be empty; the signal callback checks it before each call.
  ClickHandler onChange_;
};

// Holds no state of its own: caption and check mark are read back from the widget.
class GtkCheck final : public GtkControl<CheckBox> {
 public:
  GtkCheck(const ControlSite& site, const Rect& bounds)
      : GtkControl(site, gtk_check_button_new_with_label(""), bounds) {}
  void setCaption(const Text& caption) override;
  Text caption() const override;
  void setChecked(bool checked) override;
  bool checked() const override;
};

class GtkPushButton final : public GtkControl<Button> {
 public:
  GtkPushButton(const ControlSite& site, const Rect& bounds);
  void setCaption(const Text& caption) override;
  Text caption() const override;
  void setOnClick(ClickHandler handler) override { onClick_ = std::move(handler); }

 private:
  ClickHandler onClick_;
};

class GtkMemo final : public GtkControl<Memo> {
 public:
  GtkMemo(const ControlSite& site, const Rect& bounds);
  void addLine(const Text& line) override;
  // Returns a copy of the lines passed to addLine, without reading the text view.
  std::vector<Text> lines() const override { return lines_; }

 private:
  // Child of the scrolled window in widget_, which destroys it.
  GtkWidget* view_;
  std::vector<Text> lines_;
};

// Keeps the decoded animation, also for a still picture, so that the animate and stretch settings
// can be changed later without decoding again.
class GtkImageControl final : public GtkControl<Image> {
 public:
  GtkImageControl(const ControlSite& site, const Rect& bounds);
  ~GtkImageControl() override;
  bool setPicture(const Bytes& picture) override;
  void setAnimate(bool animate) override;
  void setStretch(bool stretch) override;
  void setAutoSize(bool autoSize) override;
  void setOnMouseDown(MouseHandler handler) override { onMouseDown_ = std::move(handler); }
  void setOnDblClick(ClickHandler handler) override { onDblClick_ = std::move(handler); }
  void setPopupMenu(PopupMenu* menu) override { menu_ = menu; }

 private:
  // Redraws from picture_ and the current settings, and does nothing before a picture is set.
  void update();
  void applyAutoSize();
  static gboolean onPress(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean onRelease(GtkWidget*, GdkEventButton* event, gpointer self);
  GtkWidget* image_;
  // Owned reference, released when a new picture replaces it and in the destructor.
  GdkPixbufAnimation* picture_ = nullptr;
  bool animate_ = false;
  bool stretch_ = false;
  bool autoSize_ = false;
  // Not owned. The menu has to live as long as it is set here; setPopupMenu(nullptr) detaches it.
  PopupMenu* menu_ = nullptr;
  MouseHandler onMouseDown_;
  ClickHandler onDblClick_;
};

class GtkPopup final : public PopupMenu {
 public:
  explicit GtkPopup(GtkApp& app);
  ~GtkPopup() override;
  GtkPopup(const GtkPopup&) = delete;
  GtkPopup& operator=(const GtkPopup&) = delete;
  int addItem(const Text& caption, ClickHandler onClick, bool separator = false) override;
  void setItemCaption(int index, const Text& caption) override;
  void setItemOnClick(int index, ClickHandler onClick) override;
  void setItemShortcut(int index, std::uint32_t virtualKey) override;
  Text itemCaption(int index) const override;
  int itemCount() const override { return static_cast<int>(items_.size()); }
  void popup(Point screenPoint) override;

 private:
  // One record for each menu entry, handed to GTK as signal data. It leads the static callback
  // back to the menu and to the current handler.
  struct Item {
    GtkPopup* owner;
    GtkWidget* widget;
    Text caption;
    ClickHandler onClick;
  };
  static void onActivate(GtkMenuItem*, gpointer item);
  GtkApp& app_;
  GtkWidget* menu_;
  // Held by pointer so that a record keeps its address when the vector grows, because GTK has
  // stored that address. Entries are only added, so an index stays valid.
  std::vector<std::unique_ptr<Item>> items_;
};

class GtkTray final : public TrayIcon {
 public:
  explicit GtkTray(GtkApp& app);
  ~GtkTray() override;
  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;
  void setHint(const Text& hint) override;
  void setVisible(bool visible) override;
  // What was last asked for, which does not tell whether a tray is there to show the icon.
  bool visible() const override { return visible_; }
  void setPopupMenu(PopupMenu* menu) override { menu_ = menu; }
  void setOnDblClick(ClickHandler handler) override { onDblClick_ = std::move(handler); }

 private:
  static void onPopupMenu(GObject*, guint button, guint time, gpointer self);
  static gboolean onPress(GObject*, GdkEventButton* event, gpointer self);
  GtkApp& app_;
  // Held as a plain GObject, so this header need not name the deprecated status icon type. It is
  // not a widget, so it is released with an unref and not destroyed.
  GObject* icon_;
  bool visible_ = false;
  // Borrowed like the image's menu; while it is null, a request for the menu is ignored.
  PopupMenu* menu_ = nullptr;
  ClickHandler onDblClick_;
};

}  // namespace platform::gtk
