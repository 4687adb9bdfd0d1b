// Popup menus (TrackPopupMenuEx) and the notification-area icon
// (Shell_NotifyIconW).
#pragma once

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <vector>

#include "platform/forms.h"
#include "platform/win32/ui/handles.h"

namespace platform::win32 {

class Win32Application;

class Win32PopupMenu final : public PopupMenu {
 public:
  // A menu of a form pops up owned by that form; one of the application
  // (the tray's) by the window it is given.
  Win32PopupMenu(Win32Application& app, HWND form = nullptr);
  int addItem(const Text& caption, ClickHandler onClick, bool separator = false) override;
  void setItemCaption(int index, const Text& caption) override;
  void setItemOnClick(int index, ClickHandler onClick) override;
  void setItemShortcut(int index, std::uint32_t virtualKey) override;
  Text itemCaption(int index) const override;
  int itemCount() const override { return static_cast<int>(items_.size()); }
  // Owned by the form while it is shown: the form the player sees stays
  // active, and the keyboard goes back where it was when the menu closes.
  void popup(Point screenPoint) override;
  // Shows the menu with the given window as its owner and runs the chosen
  // entry's handler.
  void popupFor(HWND owner, Point screenPoint);

 private:
  struct Item {
    Text caption;
    ClickHandler onClick;
    bool separator = false;
    Text shortcut{};  // shown right-aligned after a tab
  };
  void updateText(int index);
  Win32Application& app_;
  HWND form_;
  UniqueMenu menu_;
  std::vector<Item> items_;
};

class Win32TrayIcon final : public TrayIcon {
 public:
  explicit Win32TrayIcon(Win32Application& app);
  ~Win32TrayIcon() override;
  Win32TrayIcon(const Win32TrayIcon&) = delete;
  Win32TrayIcon& operator=(const Win32TrayIcon&) = delete;

  void setHint(const Text& hint) override;
  void setVisible(bool visible) override;
  bool visible() const override { return visible_; }
  void setPopupMenu(PopupMenu* menu) override { menu_ = menu; }
  void setOnDblClick(ClickHandler handler) override { onDblClick_ = std::move(handler); }

  // The process ends now (ExitProcess runs no destructor): the icon leaves
  // the notification area first, or the shell keeps a ghost of it until the
  // mouse passes over it.
  void removeForExit();

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool notify(DWORD action);
  void callback(LPARAM event);

  Win32Application& app_;
  // The message the shell broadcasts when its taskbar is made again (an
  // Explorer restart): every icon must then be added anew.
  UINT taskbarCreated_ = 0;
  UniqueWindow window_;
  HICON icon_ = nullptr;  // shared icon, not destroyed
  std::wstring hint_;
  bool visible_ = false;
  PopupMenu* menu_ = nullptr;
  ClickHandler onDblClick_;
};

}  // namespace platform::win32
