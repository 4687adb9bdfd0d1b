// A form on GTK: a top-level GtkWindow holding a GtkFixed on which its
// controls sit at client coordinates.
#pragma once

#include <cairo.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/forms.h"
#include "platform/gtk/gtk_application.h"
#include "platform/gtk/gtk_browser.h"

namespace platform::gtk {

class GtkForm final : public Form {
 public:
  GtkForm(GtkApp& app, BrowserGroup& browsers, const FormStyle& style);
  ~GtkForm() override;
  GtkForm(const GtkForm&) = delete;
  GtkForm& operator=(const GtkForm&) = delete;

  WindowHandle handle() const override { return handle_; }
  void setBounds(const Rect& bounds) override;
  Rect bounds() const override { return bounds_; }
  void setVisible(bool visible) override;
  bool visible() const override { return gtk_widget_get_visible(window_); }
  void setEnabled(bool enabled) override { gtk_widget_set_sensitive(window_, enabled); }
  bool enabled() const override { return gtk_widget_get_sensitive(window_); }
  void setHint(const Text& hint) override;

  void setCaption(const Text& caption) override;
  Text caption() const override { return caption_; }
  void setEvents(FormEvents events) override { events_ = std::move(events); }

  void show() override;
  void showModal() override;
  void hide() override;
  void close() override;
  bool showing() const override;

  void setWindowState(WindowState state) override;
  WindowState windowState() const override { return state_; }
  void setZOrder(ZOrder order, bool activate = false) override;
  bool topmost() const override { return topmost_; }
  void bringToForeground() override;
  void setDoubleBuffered(bool) override {}  // GTK always draws double-buffered
  Size clientSize() const override { return {bounds_.width, bounds_.height}; }

  Size setLayeredPicture(const Bytes& png, std::uint8_t opacity) override;
  void beginMoveDrag() override;

  std::unique_ptr<Label> createLabel(const Rect& bounds) override;
  std::unique_ptr<ImageButton> createImageButton(const Rect& bounds) override;
  std::unique_ptr<ProgressBar> createProgressBar(const Rect& bounds) override;
  std::unique_ptr<Edit> createEdit(const Rect& bounds) override;
  std::unique_ptr<CheckBox> createCheckBox(const Rect& bounds) override;
  std::unique_ptr<Button> createButton(const Rect& bounds) override;
  std::unique_ptr<Memo> createMemo(const Rect& bounds) override;
  std::unique_ptr<Image> createImage(const Rect& bounds) override;
  std::unique_ptr<Browser> createBrowser(const Rect& bounds) override;
  std::unique_ptr<PopupMenu> createPopupMenu() override;
  std::unique_ptr<TrayIcon> createTrayIcon() override;

  // A picture under another form (layered) or a tool window: off the
  // taskbar, the pager and Alt-Tab, which list only the form the player uses.
  bool offWindowList() const { return style_.toolWindow || style_.layered; }
  // The title the desktop lists: the caption, or for a skinned form without
  // one the application title, as the one taskbar button is named on Windows.
  void applyTitle();
  // The form a GTK window belongs to; null for other windows.
  static GtkForm* ofWindow(GtkWindow* window);

 private:
  ControlSite site() { return ControlSite{app_, GTK_FIXED(fixed_), handle_}; }
  bool composited() const;
  void updateShape();
  void scheduleShape();
  Rect maximisedBounds();
  void prepareDialogKeys();
  void takePlaceAfterRestore();
  void fire(const std::function<void()>& handler) {
    if (handler) app_.guarded(handler);
  }
  static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer self);
  static gboolean onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean onFocusIn(GtkWidget*, GdkEventFocus*, gpointer self);
  static gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean onMotion(GtkWidget*, GdkEventMotion* event, gpointer self);
  static gboolean onButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self);
  static void onDialogRealize(GtkWidget* widget, gpointer self);
  static gboolean onDialogKey(GtkWidget*, GdkEventKey* event, gpointer self);
  static void onRealize(GtkWidget*, gpointer self);

  GtkApp& app_;
  BrowserGroup& browsers_;
  FormStyle style_;
  GtkWidget* window_;
  GtkWidget* fixed_;
  WindowHandle handle_;
  Rect bounds_;
  Text caption_;
  FormEvents events_;
  WindowState state_ = WindowState::Normal;
  // Maximised by the back end itself (no window manager): the bounds to go
  // back to.
  std::optional<Rect> normalBounds_;
  bool placedWhileMaximised_ = false;
  // Maximised by the window manager: the place a caller gave meanwhile, which
  // the window takes when it is restored (the window manager would put it
  // back where it was before).
  std::optional<Rect> placeAfterRestore_;
  bool topmost_ = false;
  cairo_surface_t* picture_ = nullptr;  // the layered content
  guint shapeSource_ = 0;
  std::int64_t requestedAt_ = 0;  // when the last setBounds was asked for
  Rect requested_;
  const GdkEventButton* lastPress_ = nullptr;  // the press last raised as mouse-down
  guint32 lastPressTime_ = 0;
  // A move by the mouse asked for during a press starts when the mouse
  // moves with the button down, as the Windows move loop does: a click or a
  // double-click alone moves nothing.
  struct PendingDrag {
    gint button = 0;
    gint x = 0;
    gint y = 0;
  };
  std::optional<PendingDrag> pendingDrag_;
};

class GtkWindowFactory final : public WindowFactory {
 public:
  explicit GtkWindowFactory(GtkApp& app) : app_(app) {}
  std::unique_ptr<Form> createForm(const FormStyle& style) override;
  BrowserGroup& browsers() { return browsers_; }
  const BrowserGroup& browsers() const { return browsers_; }

 private:
  GtkApp& app_;
  BrowserGroup browsers_;
};

}  // namespace platform::gtk
