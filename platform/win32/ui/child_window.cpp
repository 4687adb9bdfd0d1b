#include "platform/win32/ui/child_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <utility>

#include "platform/win32/ui/win32_application.h"
#include "platform/win32/ui/win32_form.h"
#include "platform/win32/ui/window_link.h"
#include "platform/win32/wide.h"

namespace platform::win32 {
namespace {

// Marks the child windows whose GWLP_USERDATA is one of our objects.
constexpr wchar_t kOwnerProperty[] = L"LauncherControl";

}  // namespace

ChildWindow::ChildWindow(Win32Form& form) : app_(form.app()), form_(&form) { form.addChild(*this); }

ChildWindow::~ChildWindow() {
  if (form_) form_->removeChild(*this);
  destroyWindow();
}

// Cuts every link before DestroyWindow, so messages sent during the destruction no longer find the
// object. A second call does nothing.
void ChildWindow::destroyWindow() {
  if (!hwnd_) return;
  HWND window = std::exchange(hwnd_, nullptr);
  RemovePropW(window, kOwnerProperty);
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}

void ChildWindow::detach() {
  hwnd_ = nullptr;
  form_ = nullptr;
}

ChildWindow* ChildWindow::of(HWND window) {
  return static_cast<ChildWindow*>(GetPropW(window, kOwnerProperty));
}

void ChildWindow::create(const wchar_t* windowClass, const wchar_t* text, DWORD style,
                         DWORD exStyle, const Rect& bounds) {
  const Rect r = app_.scale().toDevice(bounds);
  HWND created = CreateWindowExW(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, r.left,
                                 r.top, r.width, r.height, form_->hwnd(), form_->takeControlId(),
                                 app_.instance(), this);
  if (!hwnd_) hwnd_ = created;
  if (!hwnd_) return;
  SetPropW(hwnd_, kOwnerProperty, this);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(app_.guiFont()), FALSE);
}

void ChildWindow::placeAt(const Rect& bounds) {
  if (!hwnd_) return;
  const Rect r = app_.scale().toDevice(bounds);
  MoveWindow(hwnd_, r.left, r.top, r.width, r.height, TRUE);
}

Rect ChildWindow::placement() const {
  RECT r{};
  if (!hwnd_) return {};
  GetWindowRect(hwnd_, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
  return app_.scale().fromDevice(Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
}

ChildWindow* ChildWindow::link(HWND window, UINT message, LPARAM lParam) {
  auto* child = linkedObject<ChildWindow>(window, message, lParam);
  // Set this early, hwnd_ is valid for the messages that arrive before CreateWindowExW returns.
  if (message == WM_NCCREATE && child) child->hwnd_ = window;
  if (message == WM_NCDESTROY) {
    RemovePropW(window, kOwnerProperty);
    // Covers a window destroyed from outside, for example with its parent: destroyWindow() then
    // finds null and does not destroy it again.
    if (child) child->hwnd_ = nullptr;
    return nullptr;
  }
  return child;
}

void setControlHint(Win32Form* form, HWND control, const Text& hint) {
  if (!form || !control) return;
  HWND tip = form->toolTip();
  if (!tip) return;
  std::wstring text = widen(hint);
  TTTOOLINFOW info{};
  info.cbSize = sizeof(info);
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = form->hwnd();
  info.uId = reinterpret_cast<UINT_PTR>(control);
  info.lpszText = text.data();
  // Deleting first makes a repeated call replace the old hint, and an empty hint simply removes
  // it.
  SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  if (!hint.empty()) SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

MouseButton mouseButtonOf(UINT message) {
  switch (message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return MouseButton::Right;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      return MouseButton::Middle;
    default:
      return MouseButton::Left;
  }
}

bool raiseMouseDown(Win32Application& app, MouseHandler handler, UINT message, LPARAM lParam) {
  if (!handler) return false;
  const Point point = app.scale().fromDevice(Point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
  const MouseButton button = mouseButtonOf(message);
  app.guarded([&] { handler(button, point); });
  return true;
}

}  // namespace platform::win32
