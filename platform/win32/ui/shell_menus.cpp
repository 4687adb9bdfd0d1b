#include "platform/win32/ui/shell_menus.h"

#include <algorithm>

#include "platform/win32/ui/program_icon.h"
#include "platform/win32/ui/win32_application.h"
#include "platform/win32/ui/window_link.h"
#include "platform/win32/wide.h"

namespace platform::win32 {
namespace {

constexpr wchar_t kTrayClass[] = L"LauncherTrayIcon";
constexpr UINT kTrayCallback = WM_APP + 2;
constexpr UINT kTrayId = 1;

// Commands start at 1 because TrackPopupMenuEx returns 0 when nothing is chosen. Entry 0 has
// command 1, and popupFor subtracts the 1 again.
UINT commandOf(int index) { return static_cast<UINT>(index) + 1; }

}  // namespace

// ---- popup menu ----

Win32PopupMenu::Win32PopupMenu(Win32Application& app, HWND form)
    : app_(app), form_(form), menu_(CreatePopupMenu()) {}

int Win32PopupMenu::addItem(const Text& caption, ClickHandler onClick, bool separator) {
  const int index = itemCount();
  // Separators take a slot too, so indexes match menu positions: in a menu of entry, separator,
  // entry, the last has index 2 and command 3.
  items_.push_back({caption, std::move(onClick), separator});
  if (separator)
    AppendMenuW(menu_.get(), MF_SEPARATOR, 0, nullptr);
  else
    AppendMenuW(menu_.get(), MF_STRING, commandOf(index), widen(caption).c_str());
  return index;
}

void Win32PopupMenu::setItemCaption(int index, const Text& caption) {
  if (index < 0 || index >= itemCount()) return;
  items_[static_cast<std::size_t>(index)].caption = caption;
  updateText(index);
}

// The menu draws the text after a tab right-aligned: the shortcut column.
void Win32PopupMenu::setItemShortcut(int index, std::uint32_t virtualKey) {
  // Keys other than F1 to F24 are ignored. VK_F5 lies 4 above VK_F1, so adding 1 gives "F5".
  if (index < 0 || index >= itemCount() || virtualKey < VK_F1 || virtualKey > VK_F24) return;
  // Appended rather than "F" + text: GCC 12 at -O3 reports a false overlap there.
  items_[static_cast<std::size_t>(index)].shortcut =
      Text("F").append(std::to_string(virtualKey - VK_F1 + 1));
  updateText(index);
}

void Win32PopupMenu::updateText(int index) {
  const Item& item = items_[static_cast<std::size_t>(index)];
  // A separator has no text; giving it a string would turn it into an ordinary entry.
  if (item.separator) return;
  const Text text = item.shortcut.empty() ? item.caption : item.caption + "\t" + item.shortcut;
  // ModifyMenuW replaces the whole entry, so its command number is given again along with the
  // text.
  ModifyMenuW(menu_.get(), static_cast<UINT>(index), MF_BYPOSITION | MF_STRING, commandOf(index),
              widen(text).c_str());
}

void Win32PopupMenu::setItemOnClick(int index, ClickHandler onClick) {
  if (index >= 0 && index < itemCount())
    items_[static_cast<std::size_t>(index)].onClick = std::move(onClick);
}

Text Win32PopupMenu::itemCaption(int index) const {
  if (index < 0 || index >= itemCount()) return {};
  return items_[static_cast<std::size_t>(index)].caption;
}

// The core's point is in the launcher's units; popupFor takes pixels.
void Win32PopupMenu::popup(Point screenPoint) {
  const Point at = app_.scale().toDevice(screenPoint);
  if (form_ == nullptr || !IsWindow(form_) || !IsWindowVisible(form_)) {
    popupFor(app_.window(), at);
    return;
  }
  HWND focus = GetFocus();
  popupFor(form_, at);
  // The chosen entry may have hidden the form or moved the keyboard itself.
  if (!IsWindowVisible(form_) || GetForegroundWindow() != form_) return;
  if (focus != nullptr && IsChild(form_, focus) && GetFocus() != focus) SetFocus(focus);
}

void Win32PopupMenu::popupFor(HWND owner, Point screenPoint) {
  // The owner must be in the foreground, or the menu stays open when the
  // user clicks elsewhere.
  SetForegroundWindow(owner);
  // TPM_RETURNCMD makes the call return the command itself, so the owner needs no WM_COMMAND
  // handling for these entries.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenuEx(menu_.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screenPoint.x,
                       screenPoint.y, owner, nullptr));
  // An empty message makes the owner's queue turn over once after the menu closes, the usual
  // companion of SetForegroundWindow for menus of a tray icon.
  PostMessageW(owner, WM_NULL, 0, 0);
  if (chosen == 0 || chosen > items_.size()) return;
  // Runs a copy, so that a handler may replace its own entry's handler while it is running.
  if (auto handler = items_[chosen - 1].onClick) app_.guarded(handler);
}

// ---- tray icon ----

Win32TrayIcon::Win32TrayIcon(Win32Application& app)
    : app_(app), taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = windowProc;
  wc.hInstance = app_.instance();
  wc.lpszClassName = kTrayClass;
  RegisterClassExW(&wc);
  window_.reset(CreateWindowExW(WS_EX_TOOLWINDOW, kTrayClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, app_.instance(), this));
  icon_ = smallProgramIcon(app_.instance());
  app_.trayIconAdded(*this);
}

Win32TrayIcon::~Win32TrayIcon() {
  app_.trayIconGone(*this);
  if (visible_) notify(NIM_DELETE);
  if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
}

void Win32TrayIcon::removeForExit() {
  if (visible_) notify(NIM_DELETE);
  visible_ = false;
}

LRESULT CALLBACK Win32TrayIcon::windowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  auto* tray = linkedObject<Win32TrayIcon>(window, message, lParam);
  if (tray && message == kTrayCallback) {
    tray->callback(lParam);
    return 0;
  }
  // Explorer started again: its new notification area knows no icon yet.
  if (tray && message == tray->taskbarCreated_ && message != 0) {
    if (tray->visible_) tray->notify(NIM_ADD);
    return 0;
  }
  // The session ends: the process is ended after this answer, no exit
  // step runs.
  if (tray && message == WM_ENDSESSION && wParam != FALSE) {
    tray->removeForExit();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void Win32TrayIcon::callback(LPARAM event) {
  // The low word carries the mouse message that occurred over the icon.
  switch (LOWORD(event)) {
    case WM_LBUTTONDBLCLK:
      if (auto handler = onDblClick_) app_.guarded(handler);
      break;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
      // The cast gives null both for an unset menu and for another kind of menu, and then nothing
      // opens.
      if (auto* menu = dynamic_cast<Win32PopupMenu*>(menu_)) {
        POINT cursor;
        GetCursorPos(&cursor);
        menu->popupFor(window_.get(), Point{cursor.x, cursor.y});
      }
      break;
    default:
      break;
  }
}

bool Win32TrayIcon::notify(DWORD action) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window_.get();
  data.uID = kTrayId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallback;
  data.hIcon = icon_;
  const std::size_t length = std::min(hint_.size(), std::size(data.szTip) - 1);
  std::copy_n(hint_.c_str(), length, data.szTip);
  return Shell_NotifyIconW(action, &data) != FALSE;
}

void Win32TrayIcon::setHint(const Text& hint) {
  hint_ = widen(hint);
  // While the icon is hidden the hint is just stored, and goes out with the next NIM_ADD.
  if (visible_) notify(NIM_MODIFY);
}

void Win32TrayIcon::setVisible(bool visible) {
  // Keeps additions and deletions in pairs, so repeated calls do not add the icon twice.
  if (visible == visible_) return;
  visible_ = visible;
  notify(visible ? NIM_ADD : NIM_DELETE);
}

}  // namespace platform::win32
