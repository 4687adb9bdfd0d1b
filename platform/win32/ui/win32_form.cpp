#include "platform/win32/ui/win32_form.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "platform/win32/ui/child_window.h"
#include "platform/win32/ui/controls.h"
#include "platform/win32/ui/image_controls.h"
#include "platform/win32/ui/pictures.h"
#include "platform/win32/ui/program_icon.h"
#include "platform/win32/ui/shell_menus.h"
#include "platform/win32/ui/web_browser.h"
#include "platform/win32/ui/win32_application.h"
#include "platform/win32/ui/window_link.h"
#include "platform/win32/wide.h"

namespace platform::win32 {
namespace {

constexpr WPARAM kDragMove = 0xF012;  // SC_MOVE with the caption hit code

COLORREF toColorref(std::uint32_t bgr) { return static_cast<COLORREF>(bgr & 0x00FFFFFF); }

struct WindowStyles {
  DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  DWORD exStyle = 0;
};

WindowStyles stylesOf(const FormStyle& form) {
  WindowStyles s;
  if (form.borderless) {
    s.style |= WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
  } else if (form.dialog) {
    s.style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
    s.exStyle |= WS_EX_DLGMODALFRAME;
  } else {
    s.style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  }
  if (form.resizable) s.style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
  if (form.toolWindow) s.exStyle |= WS_EX_TOOLWINDOW;
  if (form.layered || form.transparentColor) s.exStyle |= WS_EX_LAYERED;
  return s;
}

}  // namespace

// ---- Win32Form ----

Win32Form::Win32Form(Win32Application& app, const FormStyle& style)
    : app_(app), style_(style), brush_(CreateSolidBrush(toColorref(style.color))) {
  const std::wstring className = widen(style.className);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = app_.instance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = largeProgramIcon(app_.instance());
  wc.hIconSm = smallProgramIcon(app_.instance());
  wc.lpszClassName = className.c_str();
  RegisterClassExW(&wc);  // a second form of the class finds it registered

  const WindowStyles s = stylesOf(style);
  const Rect bounds = app_.scale().toDevice(style.bounds);
  RECT outer{bounds.left, bounds.top, bounds.left + bounds.width, bounds.top + bounds.height};
  if (style.dialog) AdjustWindowRectEx(&outer, s.style, FALSE, s.exStyle);
  // The window procedure takes ownership of the handle at WM_NCCREATE. The
  // application's window owns the form: the taskbar shows that one button.
  HWND created =
      CreateWindowExW(s.exStyle, className.c_str(), widen(style.caption).c_str(), s.style,
                      outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
                      app_.window(), nullptr, app_.instance(), this);
  if (created && !window_) window_.reset(created);
  if (window_ && style.transparentColor)
    SetLayeredWindowAttributes(window_.get(), toColorref(style.color), 0, LWA_COLORKEY);
}

Win32Form::~Win32Form() {
  destroying_ = true;
  events_ = {};
  for (ChildWindow* child : std::set<ChildWindow*>(children_)) child->detach();
  children_.clear();
  toolTip_.reset();
  HWND gone = window_.get();
  window_.reset();
  app_.formHidden(gone);
}

LRESULT CALLBACK Win32Form::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = linkedObject<Win32Form>(window, message, lParam);
  if (message == WM_NCCREATE && form) form->window_.reset(window);
  if (message == WM_NCDESTROY) {
    if (form) (void)form->window_.release();
    return DefWindowProcW(window, message, wParam, lParam);
  }
  if (!form || form->destroying_) return DefWindowProcW(window, message, wParam, lParam);
  return form->handle(message, wParam, lParam);
}

// WM_GETMINMAXINFO: the form's handler sees and changes a platform::MinMaxInfo
// made from the system's MINMAXINFO; the form's minimum size is applied
// afterwards, as the default handling does. A borderless form has no frame
// to push off the screen: maximised, it covers the work area of its monitor
// exactly. The handler sees that area in screen coordinates; the system
// takes the maximised position relative to the monitor.
LRESULT Win32Form::minMaxInfo(WPARAM wParam, LPARAM lParam) {
  auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
  POINT monitorOrigin{0, 0};
  if (style_.borderless) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(window_.get(), MONITOR_DEFAULTTONEAREST), &monitor)) {
      monitorOrigin = {monitor.rcMonitor.left, monitor.rcMonitor.top};
      info->ptMaxPosition = {monitor.rcWork.left, monitor.rcWork.top};
      info->ptMaxSize = {monitor.rcWork.right - monitor.rcWork.left,
                         monitor.rcWork.bottom - monitor.rcWork.top};
    }
  }
  const DpiScale& scale = app_.scale();
  if (auto handler = events_.onWindowMessage) {
    // The handler sees and answers in the launcher's units.
    MinMaxInfo portable;
    portable.maxSize = scale.fromDevice(Size{info->ptMaxSize.x, info->ptMaxSize.y});
    portable.maxPosition = scale.fromDevice(Point{info->ptMaxPosition.x, info->ptMaxPosition.y});
    portable.minTrackSize = scale.fromDevice(Size{info->ptMinTrackSize.x, info->ptMinTrackSize.y});
    portable.maxTrackSize = scale.fromDevice(Size{info->ptMaxTrackSize.x, info->ptMaxTrackSize.y});
    const MinMaxInfo asked = portable;
    Message record{fromHwnd(window_.get()),
                   WM_GETMINMAXINFO,
                   wParam,
                   reinterpret_cast<std::intptr_t>(&portable),
                   {}};
    std::intptr_t result = 0;
    app_.guarded([&] { handler(record, result); });
    // A value the handler left as it was keeps its exact pixels.
    const auto size = [&](Size now, Size before, POINT& into) {
      if (now == before) return;
      const Size device = scale.toDevice(now);
      into = {device.width, device.height};
    };
    size(portable.maxSize, asked.maxSize, info->ptMaxSize);
    size(portable.minTrackSize, asked.minTrackSize, info->ptMinTrackSize);
    size(portable.maxTrackSize, asked.maxTrackSize, info->ptMaxTrackSize);
    if (portable.maxPosition != asked.maxPosition) {
      const Point device = scale.toDevice(portable.maxPosition);
      info->ptMaxPosition = {device.x, device.y};
    }
  }
  if (style_.borderless) {
    info->ptMaxPosition.x -= monitorOrigin.x;
    info->ptMaxPosition.y -= monitorOrigin.y;
    // Never less than the maximised size, or the system shrinks it.
    info->ptMaxTrackSize.x = std::max(info->ptMaxTrackSize.x, info->ptMaxSize.x);
    info->ptMaxTrackSize.y = std::max(info->ptMaxTrackSize.y, info->ptMaxSize.y);
  }
  if (style_.minimumSize.width > 0)
    info->ptMinTrackSize.x = scale.toDevice(style_.minimumSize.width);
  if (style_.minimumSize.height > 0)
    info->ptMinTrackSize.y = scale.toDevice(style_.minimumSize.height);
  return 0;
}

void Win32Form::call(const std::function<void()>& handler) {
  if (handler) app_.guarded(handler);
}

LRESULT Win32Form::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = window_.get();
  if (message == WM_GETMINMAXINFO && lParam != 0) return minMaxInfo(wParam, lParam);
  if (auto handler = events_.onWindowMessage) {
    const DWORD pos = GetMessagePos();
    // Points in the launcher's units (a hit test's screen point, a mouse
    // message's client point).
    const std::intptr_t seen =
        carriesPoint(message) ? app_.scale().pointFromDevice(static_cast<std::intptr_t>(lParam))
                              : static_cast<std::intptr_t>(lParam);
    Message record{fromHwnd(hwnd), message, wParam, seen,
                   app_.scale().fromDevice(Point{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)})};
    std::intptr_t result = 0;
    bool handled = false;
    app_.guarded([&] { handled = handler(record, result); });
    if (handled) return result;
  }
  switch (message) {
    case WM_CLOSE:
      app_.guarded([this] { close(); });
      return 0;
    case WM_ACTIVATE:
      return activate(wParam, lParam);
    case WM_NCCALCSIZE:
      // A borderless form draws its own frame: its client area is the whole
      // window, also where a sizing frame lets the system resize it.
      if (style_.borderless) return 0;
      break;
    case WM_NCACTIVATE:
      // Nothing of a system frame is drawn on activation either.
      if (style_.borderless) return DefWindowProcW(hwnd, message, wParam, -1);
      break;
    case DM_GETDEFID:
      if (HWND button = defaultButton()) return MAKELRESULT(GetDlgCtrlID(button), DC_HASDEFID);
      break;
    case WM_SIZE:
      call(events_.onResize);
      break;
    case WM_SYSCOMMAND:
      // An owned form minimised alone would lie on the desktop as a small
      // title bar: the application goes down with its taskbar button.
      if ((wParam & 0xFFF0) == SC_MINIMIZE) {
        app_.guarded([this] { app_.minimize(); });
        return 0;
      }
      break;
    case WM_MOVE:
      call(events_.onMove);
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (raiseMouseDown(app_, events_.onMouseDown, message, lParam)) return 0;
      break;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush_.get());
      return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      auto dc = reinterpret_cast<HDC>(wParam);
      SetBkMode(dc, TRANSPARENT);
      SetBkColor(dc, toColorref(style_.color));
      return reinterpret_cast<LRESULT>(brush_.get());
    }
    case WM_COMMAND:
      if (lParam != 0) {
        if (ChildWindow* child = ChildWindow::of(reinterpret_cast<HWND>(lParam))) {
          child->command(HIWORD(wParam));
          return 0;
        }
      } else if (LOWORD(wParam) == IDCANCEL && modal_) {
        // Escape in a modal form's dialog navigation: closed as by its
        // close box.
        app_.guarded([this] { close(); });
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Activation gives the keyboard back to the control that had it when the
// form was left, and then runs the activate handler, which may give it to
// another (the game window's page). The default handling runs first, as it
// puts the focus on the form itself. The handler may bring this form
// forward; it does not run again inside itself.
LRESULT Win32Form::activate(WPARAM wParam, LPARAM lParam) {
  HWND hwnd = window_.get();
  if (LOWORD(wParam) == WA_INACTIVE) {
    HWND focus = GetFocus();
    lastFocus_ = focus != nullptr && IsChild(hwnd, focus) ? focus : nullptr;
    return DefWindowProcW(hwnd, WM_ACTIVATE, wParam, lParam);
  }
  const LRESULT result = DefWindowProcW(hwnd, WM_ACTIVATE, wParam, lParam);
  if (HIWORD(wParam) != 0) return result;  // minimised: no focus to give
  app_.formActivated(hwnd);
  if (lastFocus_ != nullptr && IsChild(hwnd, lastFocus_) && IsWindowVisible(lastFocus_) &&
      IsWindowEnabled(lastFocus_))
    SetFocus(lastFocus_);
  if (!activating_) {
    activating_ = true;
    call(events_.onActivate);
    activating_ = false;
  }
  return result;
}

// The first push button among the form's controls, in creation order: what
// Enter presses in the form's dialog navigation.
HWND Win32Form::defaultButton() const {
  for (HWND child = GetWindow(window_.get(), GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    const LONG_PTR type = GetWindowLongPtrW(child, GWL_STYLE) & BS_TYPEMASK;
    if (lstrcmpiW(name, WC_BUTTONW) == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON))
      return child;
  }
  return nullptr;
}

// The field a player types into first: the first single-line edit box that
// takes input, or else the first control Tab reaches.
void Win32Form::focusFirstField() {
  HWND hwnd = window_.get();
  for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    if (lstrcmpiW(name, WC_EDITW) == 0 && (style & (ES_MULTILINE | ES_READONLY)) == 0 &&
        IsWindowVisible(child) && IsWindowEnabled(child)) {
      SetFocus(child);
      return;
    }
  }
  if (HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE)) SetFocus(first);
}

// A maximised (or iconic) form on the screen keeps covering its work area:
// the bounds are where its restore puts it (the normal placement), not a
// move of the maximised window, which would leave the restore going wherever
// the form was before it was maximised. (A hidden form is moved as it is:
// setting a placement would show it.)
void Win32Form::setBounds(const Rect& bounds) {
  HWND hwnd = window_.get();
  const Rect r = app_.scale().toDevice(bounds);
  if (IsWindowVisible(hwnd) && (IsZoomed(hwnd) || IsIconic(hwnd))) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (GetWindowPlacement(hwnd, &placement)) {
      // The normal placement of a window that is no tool window counts from
      // the work area's corner, not the screen's.
      RECT wanted{r.left, r.top, r.left + r.width, r.top + r.height};
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      if ((GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) == 0 &&
          GetMonitorInfoW(MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST), &monitor))
        OffsetRect(&wanted, monitor.rcMonitor.left - monitor.rcWork.left,
                   monitor.rcMonitor.top - monitor.rcWork.top);
      placement.rcNormalPosition = wanted;
      placement.flags = 0;
      SetWindowPlacement(hwnd, &placement);
      return;
    }
  }
  MoveWindow(hwnd, r.left, r.top, r.width, r.height, TRUE);
}

Rect Win32Form::bounds() const {
  RECT r{};
  GetWindowRect(window_.get(), &r);
  return app_.scale().fromDevice(Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
}

void Win32Form::setVisible(bool visible) {
  if (visible)
    show();
  else
    hide();
}

// A form minimised away with the application is hidden from the system but
// still up for the core.
bool Win32Form::visible() const {
  return IsWindowVisible(window_.get()) != 0 || app_.minimizedAway(window_.get());
}

void Win32Form::setEnabled(bool enabled) { EnableWindow(window_.get(), enabled); }
bool Win32Form::enabled() const { return IsWindowEnabled(window_.get()) != 0; }

void Win32Form::setHint(const Text& hint) { setControlHint(this, window_.get(), hint); }

void Win32Form::setCaption(const Text& caption) {
  SetWindowTextW(window_.get(), widen(caption).c_str());
}

Text Win32Form::caption() const { return windowText(window_.get()); }

// The show handler runs before the window appears, so that it can prepare
// (and show other windows) first. A hide() while it runs (the login window's
// first show may hand the player over to the game window) wins: the window
// then does not appear at all.
void Win32Form::show() {
  HWND hwnd = window_.get();
  if (showPending_) return;              // shown again by its own show handler: it appears once
  if (app_.minimizedAway(hwnd)) return;  // up already; it comes back with the application
  if (!IsWindowVisible(hwnd)) {
    showPending_ = true;
    call(events_.onShow);
    if (!showPending_) return;  // hidden by the handler
    showPending_ = false;
    ShowWindow(hwnd, hiddenState_ == WindowState::Maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
    restackWindowsAbove();
    app_.formShown();
    if (hiddenState_ == WindowState::Minimized) {
      app_.minimize();
      return;
    }
  }
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(hwnd);
}

// A display server may put a newly shown window on top of everything (Wine
// on X does, whatever the window order says). Moving each visible window
// that was above this one below it and back up again, lowest first, leaves
// the order (and the topmost flags) as they were, and makes the display
// server follow the order: a raise that changes nothing would be skipped.
void Win32Form::restackWindowsAbove() {
  std::vector<HWND> above;
  for (HWND w = GetWindow(window_.get(), GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(w)) above.push_back(w);
  }
  constexpr UINT kKeep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  for (auto it = above.begin(); it != above.end(); ++it) {
    const bool top = (GetWindowLongPtrW(*it, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    SetWindowPos(*it, window_.get(), 0, 0, 0, 0, kKeep);
    SetWindowPos(*it, top ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0, kKeep);
  }
}

// Owned by the window the player sees, so that it stays in front of it (the
// login window is topmost); the form goes when its loop ends, also when that
// is the end of the run.
void Win32Form::showModal() {
  HWND hwnd = window_.get();
  HWND owner = GetForegroundWindow();
  if (owner == hwnd || owner == nullptr ||
      GetWindowThreadProcessId(owner, nullptr) != GetCurrentThreadId())
    owner = app_.window();
  SetWindowLongPtrW(hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  const bool wasTopmost = topmost();
  modal_ = true;
  show();
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (IsWindowVisible(hwnd)) focusFirstField();
  app_.runModal(hwnd);
  modal_ = false;
  if (!wasTopmost)
    SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (IsWindowVisible(hwnd)) hide();
  SetWindowLongPtrW(hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(app_.window()));
}

void Win32Form::hide() {
  HWND hwnd = window_.get();
  showPending_ = false;  // a show whose handler is running does not happen
  if (app_.minimizedAway(hwnd)) {
    // Hidden now for good: the application's restore leaves it down.
    hiddenState_ = IsZoomed(hwnd) ? WindowState::Maximized : WindowState::Normal;
    app_.formHidden(hwnd);
    return;
  }
  if (!IsWindowVisible(hwnd)) return;
  hiddenState_ = windowState();
  ShowWindow(hwnd, SW_HIDE);
  app_.formHidden(hwnd);
  // A modal loop waiting for a message wakes up and sees the form gone.
  if (modal_) PostMessageW(hwnd, WM_NULL, 0, 0);
}

void Win32Form::close() {
  if (auto query = events_.onCloseQuery; query && !query()) return;
  if (auto onClose = events_.onClose) onClose();
  hide();
  app_.formClosed(*this);
}

bool Win32Form::showing() const {
  return IsWindowVisible(window_.get()) && !IsIconic(window_.get());
}

void Win32Form::setWindowState(WindowState state) {
  HWND hwnd = window_.get();
  if (app_.minimizedAway(hwnd) && state != WindowState::Minimized) app_.restore();
  if (!IsWindowVisible(hwnd)) {
    if (!app_.minimizedAway(hwnd)) hiddenState_ = state;
    return;
  }
  switch (state) {
    case WindowState::Normal:
      ShowWindow(hwnd, SW_RESTORE);
      break;
    case WindowState::Minimized:
      app_.minimize();
      break;
    case WindowState::Maximized:
      ShowWindow(hwnd, SW_MAXIMIZE);
      break;
  }
}

WindowState Win32Form::windowState() const {
  HWND hwnd = window_.get();
  if (app_.minimizedAway(hwnd)) return WindowState::Minimized;
  if (!IsWindowVisible(hwnd)) return hiddenState_;
  if (IsIconic(hwnd)) return WindowState::Minimized;
  if (IsZoomed(hwnd)) return WindowState::Maximized;
  return WindowState::Normal;
}

void Win32Form::setZOrder(ZOrder order, bool activate) {
  HWND after = HWND_TOP;
  switch (order) {
    case ZOrder::Top:
      after = HWND_TOP;
      break;
    case ZOrder::Bottom:
      after = HWND_BOTTOM;
      break;
    case ZOrder::Topmost:
      after = HWND_TOPMOST;
      break;
    case ZOrder::NoTopmost:
      after = HWND_NOTOPMOST;
      break;
  }
  SetWindowPos(window_.get(), after, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | (activate ? 0 : SWP_NOACTIVATE));
}

bool Win32Form::topmost() const {
  return (GetWindowLongPtrW(window_.get(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// A hidden window cannot come forward: activating it would only take the
// focus from the window the user sees.
void Win32Form::bringToForeground() {
  if (!IsWindowVisible(window_.get())) return;
  BringWindowToTop(window_.get());
  SetForegroundWindow(window_.get());
}

Size Win32Form::clientSize() const {
  RECT r{};
  GetClientRect(window_.get(), &r);
  return app_.scale().fromDevice(Size{r.right - r.left, r.bottom - r.top});
}

// The picture is drawn at the display's scale; its size is answered in the
// launcher's units.
Size Win32Form::setLayeredPicture(const Bytes& png, std::uint8_t opacity) {
  const std::unique_ptr<Picture> decoded = Picture::decode(png);
  if (!decoded) return {};
  const Size natural = decoded->size();
  LayeredSurface surface(png, app_.scale().toDevice(natural));
  if (!surface.ok()) return {};
  HWND hwnd = window_.get();
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
  WindowDc screen(nullptr);
  SIZE size{surface.size().width, surface.size().height};
  POINT source{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
  UpdateLayeredWindow(hwnd, screen.get(), nullptr, &size, surface.dc(), &source, 0, &blend,
                      ULW_ALPHA);
  return natural;
}

void Win32Form::beginMoveDrag() {
  ReleaseCapture();
  SendMessageW(window_.get(), WM_SYSCOMMAND, kDragMove, 0);
}

HWND Win32Form::toolTip() {
  if (!toolTip_) {
    toolTip_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                   WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_.get(),
                                   nullptr, app_.instance(), nullptr));
  }
  return toolTip_.get();
}

std::unique_ptr<Label> Win32Form::createLabel(const Rect& bounds) {
  return std::make_unique<Win32Label>(*this, bounds);
}
std::unique_ptr<ImageButton> Win32Form::createImageButton(const Rect& bounds) {
  return std::make_unique<Win32ImageButton>(*this, bounds);
}
std::unique_ptr<ProgressBar> Win32Form::createProgressBar(const Rect& bounds) {
  return std::make_unique<Win32ProgressBar>(*this, bounds);
}
std::unique_ptr<Edit> Win32Form::createEdit(const Rect& bounds) {
  return std::make_unique<Win32Edit>(*this, bounds);
}
std::unique_ptr<CheckBox> Win32Form::createCheckBox(const Rect& bounds) {
  return std::make_unique<Win32CheckBox>(*this, bounds);
}
std::unique_ptr<Button> Win32Form::createButton(const Rect& bounds) {
  return std::make_unique<Win32Button>(*this, bounds);
}
std::unique_ptr<Memo> Win32Form::createMemo(const Rect& bounds) {
  return std::make_unique<Win32Memo>(*this, bounds);
}
std::unique_ptr<Image> Win32Form::createImage(const Rect& bounds) {
  return std::make_unique<Win32Image>(*this, bounds);
}
std::unique_ptr<Browser> Win32Form::createBrowser(const Rect& bounds) {
  app_.expectMainThread("Form::createBrowser");
  return std::make_unique<Win32Browser>(*this, bounds);
}
std::unique_ptr<PopupMenu> Win32Form::createPopupMenu() {
  app_.expectMainThread("Form::createPopupMenu");
  return std::make_unique<Win32PopupMenu>(app_, window_.get());
}
std::unique_ptr<TrayIcon> Win32Form::createTrayIcon() {
  app_.expectMainThread("Form::createTrayIcon");
  return std::make_unique<Win32TrayIcon>(app_);
}

// ---- Win32WindowFactory ----

Win32WindowFactory::Win32WindowFactory(Win32Application& app)
    : app_(app), gdiplus_(std::make_unique<GdiplusSession>()) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                                                      ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
}

Win32WindowFactory::~Win32WindowFactory() = default;

std::unique_ptr<Form> Win32WindowFactory::createForm(const FormStyle& style) {
  app_.expectMainThread("WindowFactory::createForm");
  return std::make_unique<Win32Form>(app_, style);
}

}  // namespace platform::win32
