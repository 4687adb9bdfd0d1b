// Plain value types shared by every platform interface and by the core.
//
// Texts are UTF-8 std::string everywhere in the program; a back end converts
// at its own boundary (UTF-16 for Win32, UTF-8 already for GTK).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

using Text = std::string;
using Bytes = std::vector<std::uint8_t>;

// An opaque window identity: an HWND on Windows, a back end id elsewhere.
// 0 means "no window".
using WindowHandle = std::uintptr_t;

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A queued message as the main loop retrieved it, in Win32 terms. Other
// back ends synthesise these from their own events.
struct Message {
  WindowHandle window = 0;
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  Point pt;  // cursor position in screen coordinates
};

// Window message numbers the core works with (Win32 values).
namespace msg {
inline constexpr std::uint32_t Null = 0x0000;
inline constexpr std::uint32_t Move = 0x0003;
inline constexpr std::uint32_t GetMinMaxInfo = 0x0024;  // lParam: a platform::MinMaxInfo*
inline constexpr std::uint32_t NcHitTest = 0x0084;
inline constexpr std::uint32_t KeyDown = 0x0100;
inline constexpr std::uint32_t KeyUp = 0x0101;
inline constexpr std::uint32_t SysCommand = 0x0112;
inline constexpr std::uint32_t LButtonDown = 0x0201;
inline constexpr std::uint32_t LButtonUp = 0x0202;
inline constexpr std::uint32_t LButtonDblClk = 0x0203;
inline constexpr std::uint32_t RButtonDown = 0x0204;
inline constexpr std::uint32_t RButtonUp = 0x0205;
inline constexpr std::uint32_t HotKey = 0x0312;
}  // namespace msg

// Virtual-key codes (Win32 values).
namespace vk {
inline constexpr std::uint32_t F5 = 0x74;
inline constexpr std::uint32_t F9 = 0x78;
inline constexpr std::uint32_t F12 = 0x7B;
}  // namespace vk

// System commands (WM_SYSCOMMAND's wParam).
namespace sc {
inline constexpr std::uintptr_t Minimize = 0xF020;
inline constexpr std::uintptr_t Maximize = 0xF030;
inline constexpr std::uintptr_t DragMove = 0xF012;
inline constexpr std::uintptr_t Restore = 0xF120;
}  // namespace sc

// What WM_GETMINMAXINFO asks in every back end: the maximised size and
// position and the smallest and largest size the user may drag the window
// to (0: no limit of the form's own).
struct MinMaxInfo {
  Size maxSize;
  Point maxPosition;
  Size minTrackSize;
  Size maxTrackSize;
};

enum class MessageBoxButtons { Ok, OkCancel, YesNo };
enum class MessageBoxIcon { None, Information, Question, Warning, Error };
// Win32 answer codes.
enum class MessageBoxResult { Ok = 1, Cancel = 2, Yes = 6, No = 7 };
struct MessageBoxOptions {
  int defaultButton = 1;  // 1: the first button, 2: the second
  bool topmost = false;   // above all windows, other programs' included
};

enum class WindowState { Normal, Minimized, Maximized };

// Local wall-clock time broken into fields.
struct LocalTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

}  // namespace platform
