#include "platform/gtk/gtk_form.h"

#include <algorithm>
#include <utility>

#include "platform/gtk/free_fixed.h"
#include "platform/gtk/gtk_controls.h"
#include "platform/gtk/x11_window.h"

namespace platform::gtk {
namespace {

// The key under which a form's GTK window holds the form.
constexpr char kFormKey[] = "launcher-form";

constexpr std::uint32_t kNcHitTest = 0x0084;  // WM_NCHITTEST
constexpr std::int64_t kStaleConfigureUs = 300 * 1000;

// Hit-test answers (HT*) that start a move or a resize by the mouse.
bool edgeOfHitTest(std::intptr_t hit, GdkWindowEdge& edge) {
  switch (hit) {
    case 10:
      edge = GDK_WINDOW_EDGE_WEST;
      return true;
    case 11:
      edge = GDK_WINDOW_EDGE_EAST;
      return true;
    case 12:
      edge = GDK_WINDOW_EDGE_NORTH;
      return true;
    case 13:
      edge = GDK_WINDOW_EDGE_NORTH_WEST;
      return true;
    case 14:
      edge = GDK_WINDOW_EDGE_NORTH_EAST;
      return true;
    case 15:
      edge = GDK_WINDOW_EDGE_SOUTH;
      return true;
    case 16:
      edge = GDK_WINDOW_EDGE_SOUTH_WEST;
      return true;
    case 17:
      edge = GDK_WINDOW_EDGE_SOUTH_EAST;
      return true;
    default:
      return false;
  }
}
constexpr std::intptr_t kHitCaption = 2;  // HTCAPTION

// Keep-above needs a window manager; without one, the topmost band is kept by
// raising its windows again after any other window was raised.
// Questions and modal forms stay in front of every launcher window, as a
// window owned by another stays above it on Windows: without a window manager
// nothing else would keep a topmost form from covering them.
void raiseModals() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l != nullptr; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (gtk_window_get_modal(GTK_WINDOW(w)) && gtk_widget_get_visible(w) &&
        gtk_widget_get_window(w) != nullptr)
      gdk_window_raise(gtk_widget_get_window(w));
  }
  g_list_free(windows);
}

void raiseTopmostBand() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l != nullptr; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (g_object_get_data(G_OBJECT(w), "launcher-topmost") != nullptr &&
        gtk_widget_get_visible(w) && gtk_widget_get_window(w) != nullptr)
      gdk_window_raise(gtk_widget_get_window(w));
  }
  g_list_free(windows);
  raiseModals();
}

MouseButton buttonOf(guint button) {
  return button == 3 ? MouseButton::Right : button == 2 ? MouseButton::Middle : MouseButton::Left;
}

}  // namespace

GtkForm::GtkForm(GtkApp& app, BrowserGroup& browsers, const FormStyle& style)
    : app_(app),
      browsers_(browsers),
      style_(style),
      window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      fixed_(freeFixedNew()),
      caption_(style.caption) {
  g_object_ref(window_);
  GtkWindow* window = GTK_WINDOW(window_);
  if (!style.className.empty()) {
    // WM_CLASS carries the class name, so that other processes find the form.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_window_set_wmclass(window, style.className.c_str(), style.className.c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  g_object_set_data(G_OBJECT(window_), kFormKey, this);
  applyTitle();
  gtk_window_set_decorated(window, style.dialog || !style.borderless);
  gtk_window_set_resizable(window, TRUE);  // GTK sizes a fixed window by its contents
  if (style.dialog) gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  if (offWindowList()) {
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
  }
  if (style.minimumSize.width > 0 || style.minimumSize.height > 0) {
    GdkGeometry hints{};
    hints.min_width = style.minimumSize.width;
    hints.min_height = style.minimumSize.height;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_widget_set_app_paintable(window_, TRUE);
  if (style.layered) {
    GdkScreen* screen = gtk_widget_get_screen(window_);
    GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
    if (rgba != nullptr && gdk_screen_is_composited(screen)) gtk_widget_set_visual(window_, rgba);
  }
  gtk_container_add(GTK_CONTAINER(window_), fixed_);
  gtk_widget_show(fixed_);

  handle_ = app_.handles().add(window_, 0, HandleTable::Kind::Form, style.className);
  app_.watchEvents(window_, true);
  g_signal_connect(window_, "draw", G_CALLBACK(&GtkForm::onDraw), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&GtkForm::onConfigure), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkForm::onDelete), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&GtkForm::onWindowState), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(&GtkForm::onFocusIn), this);
  g_signal_connect(window_, "button-press-event", G_CALLBACK(&GtkForm::onButtonPress), this);
  if (style.dialog) {
    g_signal_connect(window_, "realize", G_CALLBACK(&GtkForm::onDialogRealize), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(&GtkForm::onDialogKey), this);
  }
  gtk_widget_add_events(window_, GDK_BUTTON_MOTION_MASK | GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(window_, "motion-notify-event", G_CALLBACK(&GtkForm::onMotion), this);
  g_signal_connect(window_, "button-release-event", G_CALLBACK(&GtkForm::onButtonRelease), this);
  g_signal_connect(window_, "realize", G_CALLBACK(&GtkForm::onRealize), this);
  // GTK sets the window's shapes again as it allocates and maps it: ours are
  // applied after that.
  g_signal_connect_swapped(
      fixed_, "size-allocate",
      G_CALLBACK(+[](gpointer self) { static_cast<GtkForm*>(self)->scheduleShape(); }), this);
  g_signal_connect_swapped(window_, "map-event", G_CALLBACK(+[](gpointer self) -> gboolean {
                             static_cast<GtkForm*>(self)->scheduleShape();
                             return FALSE;
                           }),
                           this);

  bounds_ = style.bounds;
  gtk_window_move(window, bounds_.left, bounds_.top);
  gtk_window_set_default_size(window, bounds_.width, bounds_.height);
  gtk_window_resize(window, std::max(1, bounds_.width), std::max(1, bounds_.height));
}

GtkForm::~GtkForm() {
  if (shapeSource_ != 0) g_source_remove(shapeSource_);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(fixed_, this);
  app_.handles().remove(handle_);
  gtk_widget_destroy(window_);
  g_object_unref(window_);
  if (picture_ != nullptr) cairo_surface_destroy(picture_);
}

void GtkForm::setBounds(const Rect& bounds) {
  if (normalBounds_ && state_ == WindowState::Maximized) placedWhileMaximised_ = true;
  if (!normalBounds_ && state_ == WindowState::Maximized && windowManagerMaximises(window_))
    placeAfterRestore_ = bounds;
  const Rect old = bounds_;
  bounds_ = bounds;
  requested_ = bounds;
  requestedAt_ = g_get_monotonic_time();
  GtkWindow* window = GTK_WINDOW(window_);
  const bool moved = old.left != bounds.left || old.top != bounds.top;
  const bool resized = old.width != bounds.width || old.height != bounds.height;
  if (moved) gtk_window_move(window, bounds.left, bounds.top);
  if (resized) {
    gtk_window_set_default_size(window, bounds.width, bounds.height);
    gtk_window_resize(window, std::max(1, bounds.width), std::max(1, bounds.height));
  }
  if (moved) fire(events_.onMove);
  if (resized) fire(events_.onResize);
}

void GtkForm::setVisible(bool visible) {
  if (visible)
    show();
  else
    hide();
}

void GtkForm::setHint(const Text& hint) {
  gtk_widget_set_tooltip_text(window_, hint.empty() ? nullptr : hint.c_str());
}

void GtkForm::setCaption(const Text& caption) {
  caption_ = caption;
  applyTitle();
}

void GtkForm::applyTitle() {
  const bool untitled = caption_.empty() && !style_.dialog;
  gtk_window_set_title(GTK_WINDOW(window_), untitled ? app_.title().c_str() : caption_.c_str());
}

GtkForm* GtkForm::ofWindow(GtkWindow* window) {
  return static_cast<GtkForm*>(g_object_get_data(G_OBJECT(window), kFormKey));
}

void GtkForm::show() {
  const bool wasVisible = gtk_widget_get_visible(window_);
  if (!wasVisible) gtk_window_move(GTK_WINDOW(window_), bounds_.left, bounds_.top);
  gtk_window_present(GTK_WINDOW(window_));
  raiseTopmostBand();
  if (!wasVisible) fire(events_.onShow);
}

// The place given while the window manager had the window maximised, if
// any, taken once the window is restored.
void GtkForm::takePlaceAfterRestore() {
  if (!placeAfterRestore_) return;
  const Rect place = *std::exchange(placeAfterRestore_, std::nullopt);
  gtk_window_move(GTK_WINDOW(window_), place.left, place.top);
  gtk_window_resize(GTK_WINDOW(window_), std::max(1, place.width), std::max(1, place.height));
}

// A dialog the keyboard drives: the keys go to its first edit box (or, when it
// has none, GTK's first focusable control), Tab walks its controls, and Enter
// in an edit box presses its first push button, the dialog's default.
void GtkForm::prepareDialogKeys() {
  GList* children = gtk_container_get_children(GTK_CONTAINER(fixed_));
  GtkWidget* firstEdit = nullptr;
  GtkWidget* firstButton = nullptr;
  for (GList* l = children; l != nullptr; l = l->next) {
    GtkWidget* child = GTK_WIDGET(l->data);
    if (firstEdit == nullptr && GTK_IS_ENTRY(child)) firstEdit = child;
    if (firstButton == nullptr && GTK_IS_BUTTON(child) && !GTK_IS_TOGGLE_BUTTON(child))
      firstButton = child;
  }
  g_list_free(children);
  if (firstButton != nullptr) {
    gtk_widget_set_can_default(firstButton, TRUE);
    gtk_window_set_default(GTK_WINDOW(window_), firstButton);
  }
  if (firstEdit != nullptr) gtk_widget_grab_focus(firstEdit);
}

// Modal over the launcher window the player sees (its transient parent), and
// kept above it, since the login window is kept above the rest. The form
// goes when its loop ends, also when that is the end of the run.
void GtkForm::showModal() {
  GtkWindow* window = GTK_WINDOW(window_);
  GtkWindow* parent = nullptr;
  if (const auto* entry = app_.handles().find(app_.foregroundWindow());
      entry != nullptr && entry->widget != nullptr && entry->widget != window_)
    parent = GTK_WINDOW(entry->widget);
  gtk_window_set_transient_for(window, parent);
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_keep_above(window, TRUE);
  prepareDialogKeys();
  show();
  app_.runModal(window_);
  gtk_window_set_modal(window, FALSE);
  gtk_window_set_keep_above(window, topmost_);
  gtk_window_set_transient_for(window, nullptr);
  if (gtk_widget_get_visible(window_)) hide();
}

void GtkForm::hide() { gtk_widget_hide(window_); }

void GtkForm::close() {
  if (events_.onCloseQuery && !events_.onCloseQuery()) return;
  if (events_.onClose) events_.onClose();
  hide();
  if (app_.isMainForm(*this)) app_.terminate();
}

bool GtkForm::showing() const {
  return gtk_widget_get_visible(window_) && state_ != WindowState::Minimized;
}

// The maximised bounds as WM_GETMINMAXINFO answers them: the work area of
// the window's monitor unless the form's handler says otherwise.
Rect GtkForm::maximisedBounds() {
  MinMaxInfo info;
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkWindow* gdkWindow = gtk_widget_get_window(window_);
  GdkMonitor* monitor = gdkWindow != nullptr ? gdk_display_get_monitor_at_window(display, gdkWindow)
                                             : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, bounds_.width, bounds_.height};
  if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
  info.maxPosition = {area.x, area.y};
  info.maxSize = {area.width, area.height};
  if (events_.onWindowMessage) {
    Message ask{handle_, msg::GetMinMaxInfo, 0, reinterpret_cast<std::intptr_t>(&info), {}};
    std::intptr_t result = 0;
    const auto handler = events_.onWindowMessage;
    app_.guarded([&] { handler(ask, result); });
  }
  return {info.maxPosition.x, info.maxPosition.y, info.maxSize.width, info.maxSize.height};
}

void GtkForm::setWindowState(WindowState state) {
  GtkWindow* window = GTK_WINDOW(window_);
  switch (state) {
    case WindowState::Minimized:
      gtk_window_iconify(window);
      break;
    case WindowState::Maximized:
      if (windowManagerMaximises(window_)) {
        // The window manager's answer is the size the window takes: it
        // overtakes any place asked for before, which is no longer awaited.
        requestedAt_ = 0;
        gtk_window_maximize(window);
      } else if (!normalBounds_) {
        const Rect normal = bounds_;
        const Rect maximised = maximisedBounds();
        state_ = WindowState::Maximized;  // the resize below is the maximised one
        setBounds(maximised);
        normalBounds_ = normal;
      }
      break;
    case WindowState::Normal:
      gtk_window_deiconify(window);
      gtk_window_unmaximize(window);
      takePlaceAfterRestore();
      if (normalBounds_) {
        const Rect normal = *normalBounds_;
        normalBounds_.reset();
        state_ = WindowState::Normal;
        fire(events_.onResize);
        // Placed again by the caller or, when it does not, where it was.
        if (bounds_ != normal && !placedWhileMaximised_) setBounds(normal);
      }
      placedWhileMaximised_ = false;
      break;
  }
  if (state == state_) return;
  state_ = state;
  fire(events_.onResize);
}

void GtkForm::setZOrder(ZOrder order, bool activate) {
  GdkWindow* gdkWindow = gtk_widget_get_window(window_);
  switch (order) {
    case ZOrder::Top:
      if (gdkWindow != nullptr) gdk_window_raise(gdkWindow);
      break;
    case ZOrder::Bottom:
      if (gdkWindow != nullptr) gdk_window_lower(gdkWindow);
      break;
    case ZOrder::Topmost:
      topmost_ = true;
      g_object_set_data(G_OBJECT(window_), "launcher-topmost", GINT_TO_POINTER(1));
      gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
      if (gdkWindow != nullptr) gdk_window_raise(gdkWindow);
      break;
    case ZOrder::NoTopmost:
      topmost_ = false;
      g_object_set_data(G_OBJECT(window_), "launcher-topmost", nullptr);
      gtk_window_set_keep_above(GTK_WINDOW(window_), FALSE);
      break;
  }
  if (activate) gtk_window_present(GTK_WINDOW(window_));
  if (order != ZOrder::Topmost)
    raiseTopmostBand();
  else
    raiseModals();
}

void GtkForm::bringToForeground() {
  if (GdkWindow* gdkWindow = gtk_widget_get_window(window_); gdkWindow != nullptr)
    gdk_window_raise(gdkWindow);
  if (gtk_widget_get_visible(window_)) gtk_window_present(GTK_WINDOW(window_));
  raiseTopmostBand();
}

bool GtkForm::composited() const {
  GdkScreen* screen = gtk_widget_get_screen(window_);
  return gdk_screen_is_composited(screen) &&
         gtk_widget_get_visual(window_) == gdk_screen_get_rgba_visual(screen);
}

// The picture is drawn once into a surface with premultiplied alpha; the
// window paints it as it is. With a compositor that gives soft edges; without
// one, a 1-bit shape cut from the alpha gives the outline.
Size GtkForm::setLayeredPicture(const Bytes& png, std::uint8_t opacity) {
  GdkPixbuf* pixbuf = decodePicture(png);
  if (pixbuf == nullptr) return {0, 0};
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
  cairo_paint_with_alpha(cr, opacity / 255.0);
  cairo_destroy(cr);
  g_object_unref(pixbuf);
  if (picture_ != nullptr) cairo_surface_destroy(picture_);
  picture_ = surface;
  setBounds(Rect{bounds_.left, bounds_.top, width, height});
  updateShape();
  gtk_widget_queue_draw(window_);
  return {width, height};
}

void GtkForm::beginMoveDrag() {
  GdkEvent* event = gtk_get_current_event();
  if (event != nullptr && (event->type == GDK_BUTTON_PRESS || event->type == GDK_2BUTTON_PRESS)) {
    guint b = 1;
    gdk_event_get_button(event, &b);
    gdouble x = 0;
    gdouble y = 0;
    gdk_event_get_root_coords(event, &x, &y);
    pendingDrag_ = PendingDrag{static_cast<gint>(b), static_cast<gint>(x), static_cast<gint>(y)};
    gdk_event_free(event);
    return;
  }
  if (event != nullptr) gdk_event_free(event);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
  int px = 0;
  int py = 0;
  gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &px, &py);
  gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, px, py, GDK_CURRENT_TIME);
}

gboolean GtkForm::onMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* self = static_cast<GtkForm*>(data);
  if (!self->pendingDrag_) return FALSE;
  const PendingDrag drag = *self->pendingDrag_;
  if (static_cast<gint>(event->x_root) == drag.x && static_cast<gint>(event->y_root) == drag.y)
    return FALSE;
  self->pendingDrag_.reset();
  gtk_window_begin_move_drag(GTK_WINDOW(self->window_), drag.button, drag.x, drag.y, event->time);
  return TRUE;
}

gboolean GtkForm::onButtonRelease(GtkWidget*, GdkEventButton*, gpointer data) {
  static_cast<GtkForm*>(data)->pendingDrag_.reset();
  return FALSE;
}

void GtkForm::scheduleShape() {
  if (shapeSource_ != 0) return;
  shapeSource_ = g_idle_add(
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<GtkForm*>(data);
        self->shapeSource_ = 0;
        self->updateShape();
        return G_SOURCE_REMOVE;
      },
      this);
}

// A form whose background colour is see-through keeps only its visible
// controls; a layered form keeps the opaque part of its picture. Clicks pass
// through where the shape leaves out.
void GtkForm::updateShape() {
  GdkWindow* gdkWindow = gtk_widget_get_window(window_);
  if (gdkWindow == nullptr) return;
  if (picture_ != nullptr) {
    setWindowShape(gdkWindow, opaqueRuns(picture_), !composited(), true);
    return;
  }
  if (!style_.transparentColor) return;
  std::vector<GdkRectangle> parts;
  GList* children = gtk_container_get_children(GTK_CONTAINER(fixed_));
  for (GList* l = children; l != nullptr; l = l->next) {
    GtkWidget* child = GTK_WIDGET(l->data);
    if (!gtk_widget_get_visible(child)) continue;
    GtkAllocation a;
    gtk_widget_get_allocation(child, &a);
    if (a.width > 1 && a.height > 1) parts.push_back(GdkRectangle{a.x, a.y, a.width, a.height});
  }
  g_list_free(children);
  setWindowShape(gdkWindow, parts, true, true);
}

std::unique_ptr<Label> GtkForm::createLabel(const Rect& b) {
  return std::make_unique<GtkLabelControl>(site(), b);
}
std::unique_ptr<ImageButton> GtkForm::createImageButton(const Rect& b) {
  return std::make_unique<GtkImageButton>(site(), b);
}
std::unique_ptr<ProgressBar> GtkForm::createProgressBar(const Rect& b) {
  return std::make_unique<GtkProgress>(site(), b);
}
std::unique_ptr<Edit> GtkForm::createEdit(const Rect& b) {
  return std::make_unique<GtkEditControl>(site(), b);
}
std::unique_ptr<CheckBox> GtkForm::createCheckBox(const Rect& b) {
  return std::make_unique<GtkCheck>(site(), b);
}
std::unique_ptr<Button> GtkForm::createButton(const Rect& b) {
  return std::make_unique<GtkPushButton>(site(), b);
}
std::unique_ptr<Memo> GtkForm::createMemo(const Rect& b) {
  return std::make_unique<GtkMemo>(site(), b);
}
std::unique_ptr<Image> GtkForm::createImage(const Rect& b) {
  return std::make_unique<GtkImageControl>(site(), b);
}
std::unique_ptr<Browser> GtkForm::createBrowser(const Rect& b) {
  app_.expectMainThread("Form::createBrowser");
  return std::make_unique<GtkBrowser>(site(), browsers_, b);
}
std::unique_ptr<PopupMenu> GtkForm::createPopupMenu() {
  app_.expectMainThread("Form::createPopupMenu");
  return std::make_unique<GtkPopup>(app_);
}
std::unique_ptr<TrayIcon> GtkForm::createTrayIcon() {
  app_.expectMainThread("Form::createTrayIcon");
  return std::make_unique<GtkTray>(app_);
}

// ---- GTK signals ----

gboolean GtkForm::onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* self = static_cast<GtkForm*>(data);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  if (self->picture_ != nullptr) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_surface(cr, self->picture_, 0, 0);
  } else {
    const std::uint32_t c = self->style_.color;
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                         ((c >> 16) & 0xFF) / 255.0);
  }
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;  // the controls draw over it
}

gboolean GtkForm::onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<GtkForm*>(data);
  const Rect actual{event->x, event->y, event->width, event->height};
  // Answers to earlier requests that a newer one has overtaken are stale.
  if (actual != self->requested_ && g_get_monotonic_time() - self->requestedAt_ < kStaleConfigureUs)
    return FALSE;
  const Rect old = self->bounds_;
  self->bounds_ = actual;
  if (old.left != actual.left || old.top != actual.top) self->fire(self->events_.onMove);
  if (old.width != actual.width || old.height != actual.height) self->fire(self->events_.onResize);
  return FALSE;
}

gboolean GtkForm::onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkForm*>(data);
  self->app_.guarded([self] { self->close(); });
  return TRUE;
}

gboolean GtkForm::onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<GtkForm*>(data);
  const GdkWindowState s = event->new_window_state;
  // Restored by the application while it was still being mapped iconic: it
  // is restored now. On the screen as a normal window, the restore is done.
  if (g_object_get_data(G_OBJECT(self->window_), kRestorePending) != nullptr) {
    if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) && (s & GDK_WINDOW_STATE_ICONIFIED)) {
      gtk_window_deiconify(GTK_WINDOW(self->window_));
      return FALSE;
    }
    if (!(s & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)))
      g_object_set_data(G_OBJECT(self->window_), kRestorePending, nullptr);
  }
  // A window manager's minimise is the user's request, as WM_SYSCOMMAND
  // SC_MINIMIZE is on Windows: a form that answers it as handled is restored
  // at once and keeps its state, unless its answer was to minimise the whole
  // application, which this window is part of.
  if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) && (s & GDK_WINDOW_STATE_ICONIFIED) &&
      self->state_ != WindowState::Minimized && self->events_.onWindowMessage) {
    const Message request{self->handle_, msg::SysCommand, sc::Minimize, 0, {}};
    std::intptr_t result = 0;
    bool handled = false;
    const auto handler = self->events_.onWindowMessage;
    self->app_.guarded([&] { handled = handler(request, result); });
    if (handled && !self->app_.minimizedByApplication(self->handle_)) {
      gtk_window_deiconify(GTK_WINDOW(self->window_));
      return FALSE;
    }
  }
  const WindowState state = (s & GDK_WINDOW_STATE_ICONIFIED)   ? WindowState::Minimized
                            : (s & GDK_WINDOW_STATE_MAXIMIZED) ? WindowState::Maximized
                                                               : WindowState::Normal;
  if (state != self->state_) {
    // Restored by the window manager's own command: a place given while the
    // window was maximised is taken now.
    if (self->state_ == WindowState::Maximized && state == WindowState::Normal)
      self->takePlaceAfterRestore();
    self->state_ = state;
    self->fire(self->events_.onResize);
  }
  return FALSE;
}

// A dialog's frame: the window manager moves and closes it; it has no
// minimise or maximise command (a dialog's frame on Windows has neither).
void GtkForm::onDialogRealize(GtkWidget* widget, gpointer) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window == nullptr) return;
  gdk_window_set_functions(window, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
  gdk_window_set_decorations(
      window, static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU));
}

// Escape closes a dialog shown modally, as its close button does.
gboolean GtkForm::onDialogKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GtkForm*>(data);
  if (event->keyval != GDK_KEY_Escape || !gtk_window_get_modal(GTK_WINDOW(self->window_)))
    return FALSE;
  self->app_.guarded([self] { self->close(); });
  return TRUE;
}

gboolean GtkForm::onFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
  auto* self = static_cast<GtkForm*>(data);
  self->fire(self->events_.onActivate);
  return FALSE;
}

// A press on the form itself (not on a control): the hit test decides on a
// move or resize by the mouse, as the Windows frame does; otherwise it is the
// form's mouse-down event.
gboolean GtkForm::onButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkForm*>(data);
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  // GTK hands the toplevel the same press twice (known by its address and
  // time); the form's mouse-down is raised once.
  if (self->lastPress_ == event && self->lastPressTime_ == event->time) return FALSE;
  self->lastPress_ = event;
  self->lastPressTime_ = event->time;
  gpointer owner = nullptr;
  gdk_window_get_user_data(event->window, &owner);
  if (owner == nullptr || self->app_.handles().owning(GTK_WIDGET(owner)) != self->handle_)
    return FALSE;
  const int rx = static_cast<int>(event->x_root);
  const int ry = static_cast<int>(event->y_root);
  if (self->events_.onWindowMessage && event->button == 1) {
    Message hit{self->handle_, kNcHitTest, 0,
                static_cast<std::intptr_t>(((ry & 0xFFFF) << 16) | (rx & 0xFFFF)), Point{rx, ry}};
    std::intptr_t result = 0;
    bool handled = false;
    const auto handler = self->events_.onWindowMessage;
    self->app_.guarded([&] { handled = handler(hit, result); });
    GdkWindowEdge edge{};
    if (handled && result == kHitCaption) {
      gtk_window_begin_move_drag(GTK_WINDOW(self->window_), 1, rx, ry, event->time);
      return TRUE;
    }
    if (handled && edgeOfHitTest(result, edge)) {
      gtk_window_begin_resize_drag(GTK_WINDOW(self->window_), edge, 1, rx, ry, event->time);
      return TRUE;
    }
  }
  if (self->events_.onMouseDown) {
    const MouseHandler handler = self->events_.onMouseDown;
    const Point client{static_cast<int>(event->x), static_cast<int>(event->y)};
    self->app_.guarded([&] { handler(buttonOf(event->button), client); });
  }
  return FALSE;
}

void GtkForm::onRealize(GtkWidget*, gpointer data) { static_cast<GtkForm*>(data)->updateShape(); }

std::unique_ptr<Form> GtkWindowFactory::createForm(const FormStyle& style) {
  app_.expectMainThread("WindowFactory::createForm");
  return std::make_unique<GtkForm>(app_, browsers_, style);
}

}  // namespace platform::gtk
