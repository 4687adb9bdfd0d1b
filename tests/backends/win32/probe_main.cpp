// win32_probe: looks at and closes top-level windows by class, for the
// end-to-end runs of the launcher under Wine.
//
//   win32_probe wait <class> <milliseconds>   waits until the window is visible; prints its state
//   win32_probe gone <class> <milliseconds>   waits until no such window is left
//   win32_probe close <class>                 posts WM_CLOSE to it
//   win32_probe hide <class>                  hides it (to look at what lies below)
//   win32_probe title <class>                 prints its window text in UTF-8
//
// The state line: "<class> visible=<0|1> layered=<0|1> colorkey=<0|1> topmost=<0|1>
// above=<class of the next higher visible window or -> rect=<l>,<t>,<w>,<h>".
// Exit code 0 on success, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

void printState(const wchar_t* className, HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
  COLORREF key = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
  const bool colorKey =
      GetLayeredWindowAttributes(window, &key, &alpha, &flags) && (flags & LWA_COLORKEY) != 0;
  wchar_t above[256] = L"-";
  for (HWND w = GetWindow(window, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
    if (!IsWindowVisible(w)) continue;
    GetClassNameW(w, above, 256);
    break;
  }
  std::wprintf(L"%ls visible=%d layered=%d colorkey=%d topmost=%d above=%ls rect=%ld,%ld,%ld,%ld\n",
               className, IsWindowVisible(window) ? 1 : 0, (ex & WS_EX_LAYERED) ? 1 : 0,
               colorKey ? 1 : 0, (ex & WS_EX_TOPMOST) ? 1 : 0, above, r.left, r.top,
               r.right - r.left, r.bottom - r.top);
}

// present: until a visible window of the class exists; otherwise until no
// window of the class is left.
HWND waitFor(const wchar_t* className, DWORD milliseconds, bool present) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND window = FindWindowW(className, nullptr);
    const bool done = present ? window && IsWindowVisible(window) : window == nullptr;
    if (done || GetTickCount() - start >= milliseconds) return window;
    Sleep(100);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fwprintf(stderr, L"usage: win32_probe wait|gone|close <class> [milliseconds]\n");
    return 1;
  }
  const std::wstring command = argv[1];
  const wchar_t* className = argv[2];
  const DWORD milliseconds = argc > 3 ? static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)) : 0;
  if (command == L"wait") {
    HWND window = waitFor(className, milliseconds, true);
    if (!window) {
      std::wprintf(L"%ls not found\n", className);
      return 1;
    }
    printState(className, window);
    return IsWindowVisible(window) ? 0 : 1;
  }
  if (command == L"gone") {
    HWND window = waitFor(className, milliseconds, false);
    if (window) {
      std::wprintf(L"%ls still there\n", className);
      return 1;
    }
    std::wprintf(L"%ls gone\n", className);
    return 0;
  }
  if (command == L"close") {
    HWND window = FindWindowW(className, nullptr);
    return window && PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
  }
  if (command == L"title") {
    HWND window = FindWindowW(className, nullptr);
    if (!window) return 1;
    wchar_t text[512] = L"";
    GetWindowTextW(window, text, 512);
    char utf8[2048] = "";
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    if (n <= 0) return 1;
    std::fwrite(utf8, 1, static_cast<std::size_t>(n - 1), stdout);
    std::fputs("\n", stdout);
    return 0;
  }
  if (command == L"hide") {
    HWND window = FindWindowW(className, nullptr);
    return window && ShowWindow(window, SW_HIDE) ? 0 : 1;
  }
  std::fwprintf(stderr, L"unknown command\n");
  return 1;
}
