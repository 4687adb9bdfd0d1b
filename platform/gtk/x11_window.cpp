/*
 * Talks to the X server directly for key grabs on the root window, window shapes and a search of
 * other clients' windows. Hot keys go through a map from id to grab: adding translates the key,
 * grabs it and records it, and a GDK event filter later matches key presses against that map and
 * calls the handler. For shapes, a picture's alpha becomes one-pixel-high rectangles that can be
 * set as a window's outline or input area, and a point can be tested against the input area. The X
 * calls that take no widget first fetch the display through one helper and give up when it is not
 * X11.
 */
#include "platform/gtk/x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <array>

namespace platform::gtk {
namespace {

constexpr std::uint32_t kModAlt = 0x1;
constexpr std::uint32_t kModControl = 0x2;
constexpr std::uint32_t kModShift = 0x4;
constexpr std::uint32_t kModWin = 0x8;

// Null when there is no default display or GDK runs on another backend such as Wayland; callers
// then return false, 0 or do nothing.
Display* xdisplay() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return GDK_DISPLAY_XDISPLAY(display);
}

// Each range maps by its offset: 0x73 is 3 past 0x70 and gives XK_F4. Letters map to the
// lower-case keysyms, because Shift travels in the modifier mask. Any other key gives NoSymbol,
// which add() refuses.
KeySym keySymOf(std::uint32_t vk) {
  if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  return NoSymbol;
}

// Bits combine: 0x3 (Alt and Control) gives Mod1Mask | ControlMask, which is 0xC. Bits outside the
// four are dropped.
unsigned int maskOf(std::uint32_t modifiers) {
  unsigned int mask = 0;
  if (modifiers & kModAlt) mask |= Mod1Mask;
  if (modifiers & kModControl) mask |= ControlMask;
  if (modifiers & kModShift) mask |= ShiftMask;
  if (modifiers & kModWin) mask |= Mod4Mask;
  return mask;
}

// A grab holds whatever the lock keys are: Caps Lock and Num Lock.
constexpr std::array<unsigned int, 4> kLockVariants{0, LockMask, Mod2Mask, LockMask | Mod2Mask};

}  // namespace

// The null window makes the filter see every event GDK receives, which is needed because grabbed
// keys are reported on the root window. The filter keeps a raw pointer to this object.
X11HotKeys::X11HotKeys(PressHandler onPress) : onPress_(std::move(onPress)) {
  gdk_window_add_filter(nullptr, &X11HotKeys::filter, this);
}

// The filter goes first, so no event can reach the object while its grabs are being released.
X11HotKeys::~X11HotKeys() {
  gdk_window_remove_filter(nullptr, &X11HotKeys::filter, this);
  for (const auto& [id, grab] : grabs_) ungrab(grab);
}

// Records the grab only after the server has accepted all lock variants, so the map holds nothing
// half-grabbed. An id already in use is refused and keeps its old key until remove() is called.
bool X11HotKeys::add(int id, std::uint32_t modifiers, std::uint32_t virtualKey) {
  Display* dpy = xdisplay();
  const KeySym sym = keySymOf(virtualKey);
  if (dpy == nullptr || sym == NoSymbol || grabs_.contains(id)) return false;
  // A key is one hot key: under another id it is taken, as on Windows.
  for (const auto& [other, grab] : grabs_)
    if (grab.modifiers == modifiers && grab.virtualKey == virtualKey) return false;
  // Zero means that the current keyboard mapping has no key for this symbol.
  const int keycode = XKeysymToKeycode(dpy, sym);
  if (keycode == 0) return false;
  const Grab grab{keycode, maskOf(modifiers), modifiers, virtualKey};
  GdkDisplay* display = gdk_display_get_default();
  // XGrabKey reports a conflict as an asynchronous X error, not a return value, so the requests
  // run inside a trap.
  gdk_x11_display_error_trap_push(display);
  for (unsigned int lock : kLockVariants)
    XGrabKey(dpy, keycode, grab.mask | lock, DefaultRootWindow(dpy), False, GrabModeAsync,
             GrabModeAsync);
  // Waits until the server has handled all four requests, so their errors arrive while the trap is
  // still in place.
  XSync(dpy, False);
  if (gdk_x11_display_error_trap_pop(display) != 0) {
    // Some of the four variants may have succeeded, so all are released; this does not touch the
    // other client's grab.
    ungrab(grab);  // another client holds the key
    return false;
  }
  grabs_[id] = grab;
  return true;
}

bool X11HotKeys::remove(int id) {
  const auto it = grabs_.find(id);
  if (it == grabs_.end()) return false;
  ungrab(it->second);
  grabs_.erase(it);
  return true;
}

// Releases the same four lock variants that add() grabbed and leaves the map to the caller.
void X11HotKeys::ungrab(const Grab& grab) {
  Display* dpy = xdisplay();
  if (dpy == nullptr) return;
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  for (unsigned int lock : kLockVariants)
    XUngrabKey(dpy, grab.keycode, grab.mask | lock, DefaultRootWindow(dpy));
  XSync(dpy, False);
  gdk_x11_display_error_trap_pop_ignored(display);
}

GdkFilterReturn X11HotKeys::filter(GdkXEvent* xevent, GdkEvent* /*event*/, gpointer self) {
  auto* keys = static_cast<X11HotKeys*>(self);
  const auto* ev = static_cast<const XEvent*>(xevent);
  if (ev->type != KeyPress) return GDK_FILTER_CONTINUE;
  // Lock bits are cleared before an exact comparison: Control+Alt with Num Lock on arrives as 0x1C
  // and becomes 0xC. An additional Shift still prevents a match.
  const unsigned int state = ev->xkey.state & ~(LockMask | Mod2Mask);
  for (const auto& [id, grab] : keys->grabs_) {
    if (static_cast<int>(ev->xkey.keycode) == grab.keycode && state == grab.mask) {
      keys->onPress_(id, grab.modifiers, grab.virtualKey);
      // Returning straight after the handler means the loop never steps on through a map the
      // handler may have changed. The event goes no further in GDK.
      return GDK_FILTER_REMOVE;
    }
  }
  return GDK_FILTER_CONTINUE;
}

// Scans each row for alternating gaps and runs. Alphas 0, 255, 200, 100, 128 in row y give {1, y,
// 2, 1} and {4, y, 1, 1}.
std::vector<GdkRectangle> opaqueRuns(cairo_surface_t* surface) {
  std::vector<GdkRectangle> runs;
  // Finishes pending cairo drawing so that the pixels read below are current.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < height; ++y) {
    // The stride counts bytes, so it is applied before the cast to 32-bit pixels, whose top byte
    // is alpha.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    int x = 0;
    while (x < width) {
      while (x < width && (row[x] >> 24) < 128) ++x;
      const int start = x;
      while (x < width && (row[x] >> 24) >= 128) ++x;
      // A row ending in transparent pixels leaves start at width with an empty run, which is
      // skipped.
      if (x > start) runs.push_back(GdkRectangle{start, y, x - start, 1});
    }
  }
  return runs;
}

// Replaces the chosen shapes instead of adding to them. An empty list sets an empty region: no
// visible area for bounding, no pointer input for input.
void setWindowShape(GdkWindow* window, const std::vector<GdkRectangle>& rectangles, bool bounding,
                    bool input) {
  Display* dpy = xdisplay();
  if (dpy == nullptr || window == nullptr) return;
  std::vector<XRectangle> xr;
  xr.reserve(rectangles.size());
  for (const GdkRectangle& r : rectangles)
    xr.push_back(XRectangle{static_cast<short>(r.x), static_cast<short>(r.y),
                            static_cast<unsigned short>(r.width),
                            static_cast<unsigned short>(r.height)});
  const Window xid = GDK_WINDOW_XID(window);
  if (bounding)
    XShapeCombineRectangles(dpy, xid, ShapeBounding, 0, 0, xr.data(), static_cast<int>(xr.size()),
                            ShapeSet, Unsorted);
  if (input)
    XShapeCombineRectangles(dpy, xid, ShapeInput, 0, 0, xr.data(), static_cast<int>(xr.size()),
                            ShapeSet, Unsorted);
}

// Right and bottom edges are exclusive: a rectangle at x 5 with width 10 covers 5 to 14.
bool inputShapeContains(GdkWindow* window, int x, int y) {
  Display* dpy = xdisplay();
  if (dpy == nullptr || window == nullptr) return false;
  int count = 0;
  int ordering = 0;
  XRectangle* rects =
      XShapeGetRectangles(dpy, GDK_WINDOW_XID(window), ShapeInput, &count, &ordering);
  bool inside = false;
  for (int i = 0; i < count && !inside; ++i)
    inside = x >= rects[i].x && y >= rects[i].y && x < rects[i].x + rects[i].width &&
             y < rects[i].y + rects[i].height;
  if (rects != nullptr) XFree(rects);
  return inside;
}

namespace {

// X errors caused while it lives are caught instead of reaching GDK's
// handler, which ends the program. Other clients' windows may vanish between
// two requests about them: such a window then counts as absent.
class XErrorTrap {
 public:
  // Needs an X11 default display, so it is created only after xdisplay() has returned one.
  XErrorTrap() : display_(gdk_display_get_default()) { gdk_x11_display_error_trap_push(display_); }
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  ~XErrorTrap() { gdk_x11_display_error_trap_pop_ignored(display_); }

 private:
  GdkDisplay* display_;
};

}  // namespace

// Searches level by level, so a match among the root's children wins over one inside a frame.
// XQueryTree lists siblings from the bottom of the stack up, so the lowest match is found first.
WindowHandle findX11WindowByClass(const Text& className) {
  Display* dpy = xdisplay();
  if (dpy == nullptr) return 0;
  // A window that is destroyed during the walk fails its XQueryTree or
  // XGetClassHint, which then report nothing.
  const XErrorTrap trap;
  // Top-level windows are children of the root, or grandchildren when a
  // window manager has put them into frames.
  std::vector<Window> level{DefaultRootWindow(dpy)};
  for (int depth = 0; depth < 2; ++depth) {
    std::vector<Window> next;
    for (Window parent : level) {
      Window root = 0;
      Window up = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(dpy, parent, &root, &up, &children, &count) == 0) continue;
      for (unsigned int i = 0; i < count; ++i) {
        XClassHint hint{};
        if (XGetClassHint(dpy, children[i], &hint) != 0) {
          const bool match = hint.res_class != nullptr && className == hint.res_class;
          if (hint.res_name) XFree(hint.res_name);
          if (hint.res_class) XFree(hint.res_class);
          if (match) {
            const Window found = children[i];
            XFree(children);
            return static_cast<WindowHandle>(found);
          }
        }
        // Children without a match, including frames with no class hint, become the parents of the
        // next level.
        next.push_back(children[i]);
      }
      if (children) XFree(children);
    }
    level = std::move(next);
  }
  return 0;
}

bool windowManagerMaximises(GtkWidget* widget) {
  GdkScreen* screen = gtk_widget_get_screen(widget);
  // Off X11 there is no such hint to query, so maximising is taken as supported.
  if (!GDK_IS_X11_SCREEN(screen)) return true;
  return gdk_x11_screen_supports_net_wm_hint(
             screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT")) != FALSE;
}

}  // namespace platform::gtk
