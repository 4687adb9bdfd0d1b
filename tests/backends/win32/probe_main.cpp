// win32_probe: looks at and closes top-level windows by class, for the
// end-to-end runs of the launcher under Wine.
//
//   win32_probe wait <class> <milliseconds>   waits until the window is visible; prints its state
//   win32_probe gone <class> <milliseconds>   waits until no such window is left
//   win32_probe close <class>                 posts WM_CLOSE to it
//   win32_probe hide <class>                  hides it (to look at what lies below)
//   win32_probe tray <class> <dblclick|menu>   a tray icon event sent to the icon's window
//   win32_probe trayicon <class> <milliseconds> waits until the shell holds the icon of the
//                                              window; prints the window's handle
//   win32_probe trayheld <handle>              exit code 0 when the shell holds the icon of
//                                              that window (also after the window is gone)
//   win32_probe explorer <handle>              plays a restarted Explorer: the shell forgets
//                                              the window's icon and TaskbarCreated is
//                                              broadcast
//   win32_probe menu <item> <milliseconds>     chooses the item (counted from 1) of the open
//                                              popup menu with the arrow keys and enter
//   win32_probe settext <class> <text>         sets the text of the window's edit box
//   win32_probe click <class> <caption>        clicks the window's button or check box
//   win32_probe urlcache add <address>         adds an entry to the WinInet URL cache
//   win32_probe urlcache has <address>         exit code 0 when the entry is there
//   win32_probe title <class>                 prints its window text in UTF-8
//   win32_probe text <class> <text>            exit code 0 when a visible control of the
//                                              window shows that text
//   win32_probe fits <class>                   measures the text of each label, button,
//                                              check box and edit of the window with its own
//                                              font; prints one line per control that cuts
//                                              its text, and exit code 1 when there is one
//   win32_probe hold <file> <milliseconds>     holds the file open (reading shared, no
//                                              writing or deleting), as a scanner does
//
// The state line: "<class> visible=<0|1> layered=<0|1> colorkey=<0|1> topmost=<0|1>
// tool=<0|1 (a tool window)> above=<class of the next higher visible window or ->
// rect=<l>,<t>,<w>,<h>". Exit code 0 on success, 1 otherwise.
// clang-format off
#include <windows.h>
#include <shellapi.h>
#include <wininet.h>
// clang-format on

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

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

// Whether the shell holds the tray icon of a window: changing an icon it
// does not hold fails.
bool shellHoldsIcon(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uID = 1;
  data.uFlags = NIF_TIP;
  std::wcscpy(data.szTip, L"probe");
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

HWND handleArgument(const wchar_t* text) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::wcstoull(text, nullptr, 16)));
}

// Whether a control's text fits it, measured with the control's own font
// the way the control draws it; a line for the report when it does not.
struct FitCheck {
  int controls = 0;
  std::vector<std::wstring> cut;
};

BOOL CALLBACK checkFit(HWND control, LPARAM data) {
  auto* check = reinterpret_cast<FitCheck*>(data);
  wchar_t name[64] = {};
  GetClassNameW(control, name, 64);
  wchar_t text[1024] = {};
  GetWindowTextW(control, text, 1024);
  const std::wstring kind = name;
  const bool label = kind == L"LauncherLabel";
  const bool button = _wcsicmp(name, L"Button") == 0;
  const bool edit = _wcsicmp(name, L"Edit") == 0;
  if (!label && !button && !edit) return TRUE;
  // A control put away (its own visibility off) shows nothing; one on a
  // window that is not up yet counts.
  if ((GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) == 0) return TRUE;
  RECT client{};
  GetClientRect(control, &client);
  HDC dc = GetDC(control);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  int needWidth = 0;
  int needHeight = 0;
  const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
  const LONG_PTR type = style & BS_TYPEMASK;
  if (label && text[0] != 0) {
    // As the label draws it: words broken at its width.
    RECT r{0, 0, client.right, 0};
    DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    needWidth = r.right;
    needHeight = r.bottom;
  } else if (button && text[0] != 0) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
    needHeight = metrics.tmHeight;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
        type == BS_AUTORADIOBUTTON) {
      // The box, the gap after it, the text.
      needWidth = GetSystemMetrics(SM_CXMENUCHECK) + metrics.tmAveCharWidth / 2 + extent.cx;
    } else {
      // The text inside the button's edges.
      needWidth = extent.cx + 2 * GetSystemMetrics(SM_CXEDGE) + 2;
      needHeight += 2 * GetSystemMetrics(SM_CYEDGE);
    }
  } else if (edit) {
    needHeight = metrics.tmHeight;  // a line of text inside the box
  }
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  if (needWidth == 0 && needHeight == 0) return TRUE;
  ++check->controls;
  if (needWidth > client.right || needHeight > client.bottom) {
    wchar_t line[1400];
    std::swprintf(line, 1400, L"%ls \"%ls\" needs %dx%d, has %ldx%ld", name, text, needWidth,
                  needHeight, client.right, client.bottom);
    check->cut.push_back(line);
  }
  return TRUE;
}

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
  if (command == L"text" && argc > 3) {
    HWND window = FindWindowW(className, nullptr);
    struct Search {
      const wchar_t* text;
      bool found = false;
    } search{argv[3]};
    if (window)
      EnumChildWindows(
          window,
          [](HWND control, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t text[1024] = L"";
            GetWindowTextW(control, text, 1024);
            if (IsWindowVisible(control) && std::wcscmp(text, s->text) == 0) s->found = true;
            return !s->found;
          },
          reinterpret_cast<LPARAM>(&search));
    return search.found ? 0 : 1;
  }
  if (command == L"fits") {
    HWND window = FindWindowW(className, nullptr);
    if (!window) return 1;
    FitCheck check;
    EnumChildWindows(window, &checkFit, reinterpret_cast<LPARAM>(&check));
    char utf8[4096];
    for (const std::wstring& line : check.cut) {
      const int n =
          WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
      if (n > 0) std::printf("%s\n", utf8);
    }
    std::printf("%ls: %d controls measured, %zu cut\n", className, check.controls,
                check.cut.size());
    return check.cut.empty() ? 0 : 1;
  }
  if (command == L"hide") {
    HWND window = FindWindowW(className, nullptr);
    return window && ShowWindow(window, SW_HIDE) ? 0 : 1;
  }
  if (command == L"trayicon" && argc > 3) {
    const DWORD start = GetTickCount();
    const DWORD bound = static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10));
    for (;;) {
      HWND window = FindWindowW(className, nullptr);
      if (window && shellHoldsIcon(window)) {
        std::wprintf(L"%llx\n",
                     static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
        return 0;
      }
      if (GetTickCount() - start >= bound) return 1;
      Sleep(100);
    }
  }
  if (command == L"trayheld") return shellHoldsIcon(handleArgument(className)) ? 0 : 1;
  if (command == L"explorer") {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = handleArgument(className);
    data.uID = 1;
    Shell_NotifyIconW(NIM_DELETE, &data);
    const UINT created = RegisterWindowMessageW(L"TaskbarCreated");
    return created != 0 && SendMessageTimeoutW(HWND_BROADCAST, created, 0, 0, SMTO_ABORTIFHUNG,
                                               5000, nullptr) != 0
               ? 0
               : 1;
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
