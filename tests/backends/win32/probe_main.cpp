// win32_probe: looks at and closes top-level windows by class, for the
// end-to-end runs of the launcher under Wine.
//
//   win32_probe wait <class> <milliseconds>   waits until the window is visible; prints its state
//   win32_probe gone <class> <milliseconds>   waits until no such window is left
//   win32_probe close <class>                 posts WM_CLOSE to it
//   win32_probe hide <class>                  hides it (to look at what lies below)
//   win32_probe tray <class> <dblclick|menu>   a tray icon event sent to the icon's window
//   win32_probe menu <item> <milliseconds>     chooses the item (counted from 1) of the open
//                                              popup menu with the arrow keys and enter
//   win32_probe settext <class> <text>         sets the text of the window's edit box
//   win32_probe click <class> <caption>        clicks the window's button or check box
//   win32_probe urlcache add <address>         adds an entry to the WinInet URL cache
//   win32_probe urlcache has <address>         exit code 0 when the entry is there
//   win32_probe title <class>                 prints its window text in UTF-8
//   win32_probe hold <file> <milliseconds>     holds the file open (reading shared, no
//                                              writing or deleting), as a scanner does
//
// The state line: "<class> visible=<0|1> layered=<0|1> colorkey=<0|1> topmost=<0|1>
// tool=<0|1 (a tool window)> above=<class of the next higher visible window or ->
// rect=<l>,<t>,<w>,<h>". Exit code 0 on success, 1 otherwise.
#include <windows.h>
#include <wininet.h>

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
  std::wprintf(
      L"%ls visible=%d layered=%d colorkey=%d topmost=%d tool=%d above=%ls rect=%ld,%ld,%ld,%ld\n",
      className, IsWindowVisible(window) ? 1 : 0, (ex & WS_EX_LAYERED) ? 1 : 0, colorKey ? 1 : 0,
      (ex & WS_EX_TOPMOST) ? 1 : 0, (ex & WS_EX_TOOLWINDOW) ? 1 : 0, above, r.left, r.top,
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

// The tray icon's window takes its notifications as this message.
constexpr UINT kTrayCallback = WM_APP + 2;

struct ChildSearch {
  const wchar_t* className;
  const wchar_t* text;  // nullptr: any
  HWND found = nullptr;
};

BOOL CALLBACK findChild(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<ChildSearch*>(data);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (_wcsicmp(name, search->className) != 0) return TRUE;
  if (search->text != nullptr) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    if (std::wcscmp(text, search->text) != 0) return TRUE;
  }
  search->found = window;
  return FALSE;
}

HWND child(HWND parent, const wchar_t* className, const wchar_t* text) {
  ChildSearch search{className, text};
  EnumChildWindows(parent, &findChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int urlCache(const std::wstring& action, const wchar_t* address) {
  if (action == L"add") {
    wchar_t file[MAX_PATH] = {};
    if (!CreateUrlCacheEntryW(address, 0, L"html", file, 0)) return 1;
    const HANDLE out = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    WriteFile(out, "<html></html>", 13, &written, nullptr);
    CloseHandle(out);
    const FILETIME never{};
    return CommitUrlCacheEntryW(address, file, never, never, NORMAL_CACHE_ENTRY, nullptr, 0,
                                nullptr, nullptr)
               ? 0
               : 1;
  }
  if (action == L"has") {
    DWORD size = 0;
    GetUrlCacheEntryInfoW(address, nullptr, &size);
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? 0 : 1;
  }
  return 1;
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
  if (command == L"tray" && argc > 3) {
    HWND window = FindWindowW(className, nullptr);
    const LPARAM event = std::wcscmp(argv[3], L"dblclick") == 0 ? WM_LBUTTONDBLCLK : WM_RBUTTONUP;
    return window && PostMessageW(window, kTrayCallback, 0, event) ? 0 : 1;
  }
  if (command == L"menu") {
    // className is the item's number here; the menu window's class is #32768.
    const int item = static_cast<int>(std::wcstol(className, nullptr, 10));
    HWND menu = waitFor(L"#32768", milliseconds, true);
    if (!menu || !IsWindowVisible(menu)) return 1;
    for (int i = 0; i < item; ++i) {
      PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
      Sleep(50);
    }
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    return 0;
  }
  if (command == L"settext" && argc > 3) {
    HWND edit = child(FindWindowW(className, nullptr), L"Edit", nullptr);
    return edit && SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[3])) ? 0 : 1;
  }
  if (command == L"click" && argc > 3) {
    HWND button = child(FindWindowW(className, nullptr), L"Button", argv[3]);
    if (!button) return 1;
    SendMessageW(button, BM_CLICK, 0, 0);
    return 0;
  }
  if (command == L"urlcache" && argc > 3) return urlCache(className, argv[3]);
  if (command == L"hold") {
    // className is the file's path here.
    const HANDLE file = CreateFileW(className, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    std::wprintf(L"holding\n");
    std::fflush(stdout);
    Sleep(milliseconds);
    CloseHandle(file);
    return 0;
  }
  std::fwprintf(stderr, L"unknown command\n");
  return 1;
}
