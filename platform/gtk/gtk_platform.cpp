// The Linux desktop back end: GTK 3 + WebKitGTK (webkit2gtk-4.1), X11 where
// GTK has no call, the POSIX system services and libcurl.
//
// Implemented as on Windows:
//  [x] message loop (GLib main loop), posted calls from any thread, timers (GLib timeouts)
//  [x] get-message hooks and the application message filter, fed with messages synthesised
//      from GDK events: WM_LBUTTONDOWN/UP/DBLCLK and WM_RBUTTONDOWN/UP (lParam in the target's
//      client coordinates), WM_KEYDOWN/UP for the keys the core knows (F1-F24, letters, digits,
//      arrows, enter, escape, backspace, tab, delete); a hook's null message or a handled one
//      stops the GDK event
//  [x] global hot keys: XGrabKey on the root window, delivered as WM_HOTKEY
//  [x] global atoms, modal message boxes (GtkMessageDialog), the tick counter
//  [x] forms: borderless, dialog, resizable, tool window, minimum size, z-order, window state,
//      move/resize by the mouse from WM_NCHITTEST answers, WM_CLASS = the form's class name
//      (findWindowByClass also finds other processes' windows through it)
//  [x] layered picture with per-pixel alpha (ARGB visual when a compositor runs)
//  [x] controls: label, image button with three faces (GdkPixbuf: PNG, BMP), progress bar,
//      edit, check box, button, memo, still or animated image, popup menu
//  [x] embedded browser: WebKitWebView; event mapping in webkit_events.cpp; the launcher's
//      views share one web process
// Mapped differently:
//  [~] no compositor: the layered picture and a see-through form colour become 1-bit X shapes
//      (edges are hard, semi-transparent pixels come out dark)
//  [~] the browser's dialog-message hand-off: a message aimed at the browser is taken by it and
//      GTK delivers the event to the view itself; the accelerator step has nothing to do, as
//      WebKit handles its own keys
//  [~] a move by the mouse (WM_SYSCOMMAND 0xF012 on Windows) starts when the mouse moves with
//      the button down, so a click or double-click alone moves nothing
//  [~] tray icon: GtkStatusIcon (XEmbed); it appears only where a tray runs
//  [~] keep-above (topmost) and activation need a window manager; without one they only raise
//  [~] maximise: a window manager's, when one runs; without one the back end sizes the window
//      to the maximised bounds itself and restores the normal bounds afterwards
//  [~] WM_GETMINMAXINFO: asked (with a platform::MinMaxInfo*) for the maximised bounds when the
//      back end maximises; the minimum size is a geometry hint from the form's style
//  [~] new windows a page asks for (target=_blank, window.open through WebKit's create
//      signal): NewWindow2/NewWindow3; one nobody cancels goes to the desktop's browser only
//      when it is an http or https address
// Lacking here:
//  [ ] WM_SYSCOMMAND is never sent: a borderless GTK window has no system menu, and the window
//      manager's own maximise or minimise is seen only as a change of the window state
//  [ ] application title bar button on the taskbar (the title only names the program)
#include "platform/gtk/gtk_platform.h"

#include "platform/posix/curl_http.h"

namespace platform::gtk {
namespace {

GdkMonitor* primaryMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return nullptr;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  return monitor != nullptr ? monitor : gdk_display_get_monitor(display, 0);
}

}  // namespace

Size GtkSystem::screenSize() const {
  GdkMonitor* monitor = primaryMonitor();
  if (monitor == nullptr) return PosixSystem::screenSize();
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  return {area.width, area.height};
}

Rect GtkSystem::workArea() const {
  GdkMonitor* monitor = primaryMonitor();
  if (monitor == nullptr) return PosixSystem::workArea();
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return {area.x, area.y, area.width, area.height};
}

GtkPlatform::GtkPlatform(std::vector<posix::EmbeddedResource> resources)
    : windows_(app_), system_(std::move(resources)), http_(std::make_unique<posix::CurlHttp>()) {}

GtkPlatform::~GtkPlatform() = default;

}  // namespace platform::gtk
