// What the GTK back end needs from X11 directly, where GTK has no call that
// works: global hot keys (XGrabKey on the root window), window shapes cut
// from a picture's alpha (XShape; GTK's and GDK's own shape calls did nothing
// under a bare X server), and top-level windows of other programs by class.
#pragma once

#include <cairo.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/types.h"

namespace platform::gtk {

// Win32 hot-key modifiers (MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN) and
// virtual keys become X11 modifier masks and key codes; a press of a grabbed
// key calls onPress(id, modifiers, virtualKey) on the main thread.
class X11HotKeys {
 public:
  using PressHandler = std::function<void(int id, std::uint32_t modifiers, std::uint32_t vk)>;
  explicit X11HotKeys(PressHandler onPress);
  ~X11HotKeys();
  X11HotKeys(const X11HotKeys&) = delete;
  X11HotKeys& operator=(const X11HotKeys&) = delete;

  // false when the key has no X11 equivalent or another client holds it.
  bool add(int id, std::uint32_t modifiers, std::uint32_t virtualKey);
  bool remove(int id);

 private:
  struct Grab {
    int keycode = 0;
    unsigned int mask = 0;
    std::uint32_t modifiers = 0;
    std::uint32_t virtualKey = 0;
  };
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  void ungrab(const Grab& grab);

  PressHandler onPress_;
  std::map<int, Grab> grabs_;
};

// Rows of opaque pixels (alpha at least 128) of an ARGB32 surface as
// rectangles, for a 1-bit outline.
std::vector<GdkRectangle> opaqueRuns(cairo_surface_t* surface);

// Sets a window's bounding and/or input shape to a union of rectangles.
void setWindowShape(GdkWindow* window, const std::vector<GdkRectangle>& rectangles, bool bounding,
                    bool input);
// Whether a point (window coordinates) lies inside the window's input shape.
bool inputShapeContains(GdkWindow* window, int x, int y);

// The X window id of a top-level window whose WM_CLASS class is className,
// 0 when none exists on the display.
WindowHandle findX11WindowByClass(const Text& className);

// Whether a window manager runs that maximises windows (it announces
// _NET_WM_STATE_MAXIMIZED_VERT); without one the back end sizes the window.
bool windowManagerMaximises(GtkWidget* widget);

}  // namespace platform::gtk
