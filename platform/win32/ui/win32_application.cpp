#include "platform/win32/ui/win32_application.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>

#include "platform/forms.h"
#include "platform/shared/guarded_call.h"
#include "platform/win32/ui/program_icon.h"
#include "platform/win32/ui/shell_menus.h"
#include "platform/win32/ui/window_link.h"
#include "platform/win32/wide.h"

namespace platform::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"LauncherApplication";
constexpr UINT kPostedCallMessage = WM_APP + 1;
constexpr UINT kActivateFormMessage = WM_APP + 3;

// The system calls a WH_GETMESSAGE procedure with no context of its own, so
// the application whose hooks run on this thread is kept per thread; the
// hooks are installed for the main thread only.
thread_local Win32Application* tHookOwner = nullptr;

LRESULT CALLBACK getMessageProc(int code, WPARAM wParam, LPARAM lParam) {
  if (tHookOwner) return tHookOwner->runGetMessageHook(code, wParam, lParam);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

UINT boxFlags(MessageBoxButtons buttons, MessageBoxIcon icon) {
  UINT flags = MB_TASKMODAL;
  switch (buttons) {
    case MessageBoxButtons::Ok:
      flags |= MB_OK;
      break;
    case MessageBoxButtons::OkCancel:
      flags |= MB_OKCANCEL;
      break;
    case MessageBoxButtons::YesNo:
      flags |= MB_YESNO;
      break;
  }
  switch (icon) {
    case MessageBoxIcon::None:
      break;
    case MessageBoxIcon::Information:
      flags |= MB_ICONINFORMATION;
      break;
    case MessageBoxIcon::Question:
      flags |= MB_ICONQUESTION;
      break;
    case MessageBoxIcon::Warning:
      flags |= MB_ICONWARNING;
      break;
    case MessageBoxIcon::Error:
      flags |= MB_ICONERROR;
      break;
  }
  return flags;
}

}  // namespace

Message toMessage(const MSG& message) {
  return Message{fromHwnd(message.hwnd), message.message, message.wParam,
                 static_cast<std::intptr_t>(message.lParam), Point{message.pt.x, message.pt.y}};
}

bool carriesPoint(UINT message) {
  return message == WM_NCHITTEST || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

void copyToMsg(const Message& from, MSG& to) {
  to.hwnd = toHwnd(from.window);
  to.message = from.message;
  to.wParam = from.wParam;
  to.lParam = from.lParam;
  to.pt = POINT{from.pt.x, from.pt.y};
}

// ---- Win32Timer ----

Win32Timer::Win32Timer(Win32Application& app, UINT_PTR id) : app_(app), id_(id) {
  app_.timers_[id_] = this;
}

Win32Timer::~Win32Timer() {
  if (running_) KillTimer(app_.window(), id_);
  app_.timers_.erase(id_);
}

void Win32Timer::setInterval(std::uint32_t milliseconds) {
  app_.expectMainThread("Timer::setInterval");
  interval_ = milliseconds;
  if (running_) KillTimer(app_.window(), id_);  // a new interval restarts the period
  running_ = false;
  update();
}

void Win32Timer::setEnabled(bool enabled) {
  app_.expectMainThread("Timer::setEnabled");
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  update();
}

void Win32Timer::setOnTimer(std::function<void()> handler) {
  handler_ = std::move(handler);
  update();
}

void Win32Timer::update() {
  const bool wanted = enabled_ && interval_ > 0 && handler_;
  if (wanted && !running_) {
    running_ = SetTimer(app_.window(), id_, interval_, nullptr) != 0;
  } else if (!wanted && running_) {
    KillTimer(app_.window(), id_);
    running_ = false;
  }
}

void Win32Timer::fire() {
  auto handler = handler_;  // the handler may destroy this timer
  if (handler) app_.guarded(handler);
}

// ---- Win32Application ----

HFONT Win32Application::guiFont() const {
  return guiFont_ ? guiFont_.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

Win32Application::Win32Application(HINSTANCE instance) : instance_(instance) {
  // The stock GUI font is made for 96 DPI on Windows (Wine scales it): at
  // another scale the controls take the same face at 8 points of this DPI.
  if (!scale_.unscaled()) {
    LOGFONTW face{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
    face.lfHeight = -MulDiv(8, scale_.dpi(), 72);
    face.lfWidth = 0;
    guiFont_.reset(CreateFontIndirectW(&face));
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance_;
  // The taskbar button and Alt-Tab show the program's icon.
  wc.hIcon = largeProgramIcon(instance_);
  wc.hIconSm = smallProgramIcon(instance_);
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);  // fails harmlessly when a second application registers it again
  // The taskbar's one button: a window of no size that owns every form, so
  // that no form has a button of its own. Its text is the application title.
  window_.reset(CreateWindowExW(0, kWindowClass, L"",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                                nullptr, nullptr, instance_, this));
}

Win32Application::~Win32Application() {
  for (const Hook& hook : hooks_) UnhookWindowsHookEx(hook.handle);
  if (tHookOwner == this) tHookOwner = nullptr;
  for (ATOM atom : atoms_) GlobalDeleteAtom(atom);
  window_.reset();
}

LRESULT CALLBACK Win32Application::windowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  auto* app = linkedObject<Win32Application>(window, message, lParam);
  if (app) {
    switch (message) {
      case kPostedCallMessage:
        app->runPosted();
        return 0;
      case WM_TIMER: {
        auto it = app->timers_.find(wParam);
        if (it != app->timers_.end()) it->second->fire();
        return 0;
      }
      // The taskbar button's commands act on the application's windows.
      case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
          case SC_MINIMIZE:
            app->minimize();
            return 0;
          case SC_RESTORE:
            app->restore();
            return 0;
          case SC_CLOSE:
            if (app->mainForm_) app->guarded([app] { app->mainForm_->close(); });
            return 0;
          default:
            break;
        }
        break;
      // The button or Alt-Tab activated the application: the form the
      // player last used comes forward in its place.
      case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0)
          PostMessageW(window, kActivateFormMessage, 0, 0);
        break;
      case kActivateFormMessage:
        app->activateForm();
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void Win32Application::guarded(const std::function<void()>& handler) {
  runGuarded(handler, exceptionHandler_);
}

void Win32Application::run() {
  if (terminated_) return;
  if (mainForm_ && showMainForm_) guarded([this] { mainForm_->show(); });
  // terminate() posts WM_QUIT; the loop ends when it is retrieved, so that
  // no quit message is left in the thread's queue.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) process(message);
  terminated_ = true;
}

void Win32Application::process(MSG& message, HWND dialog) {
  // The get-message hooks have already run inside GetMessage; a hook that
  // swallowed the message turned it into WM_NULL.
  if (message.message == WM_NULL) return;
  if (filter_) {
    // The filter sees a mouse message's point in the launcher's units; the
    // message goes on with the system's pixels unless the filter changed it.
    Message record = toMessage(message);
    const bool point = carriesPoint(message.message);
    if (point) record.lParam = scale_.pointFromDevice(message.lParam);
    const std::intptr_t seen = record.lParam;
    bool handled = false;
    guarded([&] { filter_(record, handled); });
    if (handled) return;
    const LPARAM original = message.lParam;
    copyToMsg(record, message);
    if (point)
      message.lParam = record.lParam == seen ? original : scale_.pointToDevice(record.lParam);
  }
  // A modal form is driven from the keyboard as a dialog is: Tab and the
  // arrows move between its controls, Enter presses its default button,
  // Escape closes it. IsDialogMessage dispatches what it does not take.
  if (dialog != nullptr && (message.hwnd == dialog || IsChild(dialog, message.hwnd)) &&
      IsDialogMessageW(dialog, &message))
    return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

namespace {

// The answer of a box closed without a choice: its escape button.
MessageBoxResult escapeAnswer(MessageBoxButtons buttons) {
  if (buttons == MessageBoxButtons::YesNo) return MessageBoxResult::No;
  return buttons == MessageBoxButtons::Ok ? MessageBoxResult::Ok : MessageBoxResult::Cancel;
}

BOOL CALLBACK endMessageBox(HWND window, LPARAM) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  // Only a box on screen: the browser control keeps hidden dialogs of its own.
  if (std::wstring_view(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
  // The box's own button ends it as a click would; a Yes/No box has no
  // Cancel button, so its No is clicked.
  const int button = GetDlgItem(window, IDCANCEL) != nullptr ? IDCANCEL
                     : GetDlgItem(window, IDNO) != nullptr   ? IDNO
                                                             : IDOK;
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  return TRUE;
}

}  // namespace

void Win32Application::terminate() {
  if (terminated_) return;
  terminated_ = true;
  // An open question runs a loop of its own: it is ended as its escape
  // button would end it, so that the end is never held up by a question.
  if (openBoxes_ > 0) EnumThreadWindows(GetCurrentThreadId(), &endMessageBox, 0);
  PostQuitMessage(0);
}

void Win32Application::formClosed(const Form& form) {
  if (&form == mainForm_) terminate();
}

void Win32Application::post(std::function<void()> call) {
  {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(call));
  }
  PostMessageW(window_.get(), kPostedCallMessage, 0, 0);
}

void Win32Application::runPosted() {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard lock(postedMutex_);
    calls.swap(posted_);
  }
  for (auto& call : calls)
    if (call) guarded(call);
}

std::unique_ptr<Timer> Win32Application::createTimer() {
  expectMainThread("Application::createTimer");
  return std::make_unique<Win32Timer>(*this, nextTimerId_++);
}

// ---- hooks ----

HookHandle Win32Application::installGetMessageHook(GetMessageHook hook) {
  if (!hook) return 0;
  if (tHookOwner && tHookOwner != this) return 0;  // one application per thread
  HHOOK handle = SetWindowsHookExW(WH_GETMESSAGE, getMessageProc, nullptr, GetCurrentThreadId());
  if (!handle) return 0;
  tHookOwner = this;
  hooks_.push_back({handle, std::make_shared<GetMessageHook>(std::move(hook))});
  return reinterpret_cast<HookHandle>(handle);
}

bool Win32Application::removeGetMessageHook(HookHandle hook) {
  for (auto it = hooks_.begin(); it != hooks_.end(); ++it) {
    if (reinterpret_cast<HookHandle>(it->handle) != hook) continue;
    const bool removed = UnhookWindowsHookEx(it->handle) != 0;
    hooks_.erase(it);
    if (hooks_.empty() && tHookOwner == this) tHookOwner = nullptr;
    return removed;
  }
  return false;
}

// The system calls the hooks of the thread from the last installed to the
// first, each passing on through CallNextHookEx; the depth of that nesting
// tells which of ours is being called.
LRESULT Win32Application::runGetMessageHook(int code, WPARAM wParam, LPARAM lParam) {
  if (hookDepth_ >= hooks_.size()) return CallNextHookEx(nullptr, code, wParam, lParam);
  Hook hook = hooks_[hooks_.size() - 1 - hookDepth_];  // kept alive if it removes itself
  auto* msg = reinterpret_cast<MSG*>(lParam);
  MSG* outer = hookedMessage_;
  hookedMessage_ = msg;
  ++hookDepth_;
  LRESULT result = 0;
  if (code < 0 || !msg) {
    result = CallNextHookEx(hook.handle, code, wParam, lParam);
  } else {
    Message record = toMessage(*msg);
    bool answered = false;
    guarded([&] {
      result = (*hook.procedure)(code, wParam, &record);
      answered = true;
    });
    copyToMsg(record, *msg);
    if (!answered) result = CallNextHookEx(hook.handle, code, wParam, lParam);
  }
  --hookDepth_;
  hookedMessage_ = outer;
  return result;
}

std::intptr_t Win32Application::callNextHook(HookHandle hook, int code, std::uintptr_t wParam,
                                             Message* message) {
  if (!message || !hookedMessage_) {
    MSG scratch{};
    if (message) copyToMsg(*message, scratch);
    const LRESULT result = CallNextHookEx(reinterpret_cast<HHOOK>(hook), code, wParam,
                                          reinterpret_cast<LPARAM>(message ? &scratch : nullptr));
    if (message) *message = toMessage(scratch);
    return result;
  }
  copyToMsg(*message, *hookedMessage_);
  MSG* current = hookedMessage_;
  const LRESULT result = CallNextHookEx(reinterpret_cast<HHOOK>(hook), code, wParam,
                                        reinterpret_cast<LPARAM>(current));
  *message = toMessage(*current);
  return result;
}

// ---- atoms, hot keys, title ----

std::uint16_t Win32Application::globalAddAtom(const Text& name) {
  const ATOM atom = GlobalAddAtomW(widen(name).c_str());
  if (atom != 0) atoms_.push_back(atom);
  return atom;
}

bool Win32Application::registerHotKey(WindowHandle window, int id, std::uint32_t modifiers,
                                      std::uint32_t virtualKey) {
  return RegisterHotKey(toHwnd(window), id, modifiers, virtualKey) != 0;
}

bool Win32Application::unregisterHotKey(WindowHandle window, int id) {
  return UnregisterHotKey(toHwnd(window), id) != 0;
}

void Win32Application::setTitle(const Text& title) {
  SetWindowTextW(window_.get(), widen(title).c_str());
}

namespace {

// The visible top-level windows of this thread that are the launcher's own
// forms (not message boxes, menus or the application's hidden window).
std::vector<HWND> visibleForms(HWND skip) {
  struct Found {
    HWND skip;
    std::vector<HWND> windows;
  } found{skip, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        auto* f = reinterpret_cast<Found*>(data);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (window != f->skip && IsWindowVisible(window) && std::wstring_view(name) != L"#32770" &&
            std::wstring_view(name) != L"#32768")
          f->windows.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.windows;
}

}  // namespace

// Every visible window of the launcher goes down with the taskbar button
// (the login window is a window of its own beside the main one), and
// restore brings back exactly those. The forms are owned windows: minimised
// one by one they would lie as small title bars on the desktop, so they are
// hidden while the button is minimised.
void Win32Application::minimize() {
  for (HWND window : visibleForms(window_.get())) {
    if (std::find(minimized_.begin(), minimized_.end(), window) == minimized_.end())
      minimized_.push_back(window);
    ShowWindow(window, SW_HIDE);
  }
  if (IsWindowVisible(window_.get()) && !IsIconic(window_.get()))
    ShowWindow(window_.get(), SW_MINIMIZE);
}

void Win32Application::restore() {
  if (IsIconic(window_.get())) ShowWindow(window_.get(), SW_RESTORE);
  for (HWND window : std::exchange(minimized_, {}))
    if (IsWindow(window)) ShowWindow(window, SW_SHOWNA);
  updateTaskbarButton();
  activateForm();
}

bool Win32Application::minimizedAway(HWND form) const {
  return std::find(minimized_.begin(), minimized_.end(), form) != minimized_.end();
}

void Win32Application::trayIconGone(Win32TrayIcon& icon) {
  trayIcons_.erase(std::remove(trayIcons_.begin(), trayIcons_.end(), &icon), trayIcons_.end());
}

void Win32Application::removeTrayIconsForExit() {
  for (Win32TrayIcon* icon : trayIcons_) icon->removeForExit();
}

void Win32Application::formHidden(HWND form) {
  minimized_.erase(std::remove(minimized_.begin(), minimized_.end(), form), minimized_.end());
  if (lastActive_ == form && !IsWindow(form)) lastActive_ = nullptr;
  updateTaskbarButton();
}

// The button is there while a form that belongs on the taskbar is visible
// or minimised away with it.
void Win32Application::updateTaskbarButton() {
  bool wanted = !minimized_.empty();
  for (HWND window : visibleForms(window_.get()))
    if ((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) == 0 &&
        GetWindow(window, GW_OWNER) == window_.get())
      wanted = true;
  if (wanted != (IsWindowVisible(window_.get()) != 0))
    ShowWindow(window_.get(), wanted ? SW_SHOWNA : SW_HIDE);
}

// The form last active, or else the topmost visible one that takes input.
void Win32Application::activateForm() {
  HWND target = lastActive_;
  if (target == nullptr || !IsWindow(target) || !IsWindowVisible(target) ||
      !IsWindowEnabled(target)) {
    target = nullptr;
    for (HWND window : visibleForms(window_.get()))
      if (IsWindowEnabled(window)) {
        target = window;
        break;
      }
  }
  if (target != nullptr && GetForegroundWindow() != target) SetForegroundWindow(target);
}

void Win32Application::runModal(HWND form) {
  std::vector<HWND> disabled;
  for (HWND window : visibleForms(form))
    if (IsWindowEnabled(window)) {
      EnableWindow(window, FALSE);
      disabled.push_back(window);
    }
  MSG message;
  while (!terminated_ && IsWindowVisible(form)) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // The end of the run: the outer loop must see the quit message too.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    process(message, form);
  }
  for (HWND window : disabled)
    if (IsWindow(window)) EnableWindow(window, TRUE);
}

MessageBoxResult Win32Application::messageBox(const Text& text, const Text& caption,
                                              MessageBoxButtons buttons, MessageBoxIcon icon,
                                              WindowHandle owner,
                                              const MessageBoxOptions& options) {
  // A question asked while the run ends is not shown.
  if (terminated_) return escapeAnswer(buttons);
  HWND parent = owner ? toHwnd(owner) : GetActiveWindow();
  ++openBoxes_;
  const int answer =
      MessageBoxW(parent, widen(text).c_str(), widen(caption).c_str(),
                  boxFlags(buttons, icon) | (options.defaultButton == 2 ? MB_DEFBUTTON2 : 0) |
                      (options.topmost ? MB_TOPMOST : 0));
  --openBoxes_;
  if (terminated_) return escapeAnswer(buttons);
  switch (answer) {
    case IDYES:
      return MessageBoxResult::Yes;
    case IDNO:
      return MessageBoxResult::No;
    case IDOK:
      return MessageBoxResult::Ok;
    default:
      return MessageBoxResult::Cancel;
  }
}

std::uint32_t Win32Application::tickCount() const { return GetTickCount(); }

WindowHandle Win32Application::findWindowByClass(const Text& className) const {
  return fromHwnd(FindWindowW(widen(className).c_str(), nullptr));
}

// A form's owner, the application's taskbar window, is no window of the
// core's: forms are at the top.
WindowHandle Win32Application::parentWindow(WindowHandle window) const {
  HWND parent = GetParent(toHwnd(window));
  return parent == window_.get() ? 0 : fromHwnd(parent);
}

WindowHandle Win32Application::foregroundWindow() const { return fromHwnd(GetForegroundWindow()); }

void Win32Application::setMainForm(Form& form) {
  mainForm_ = &form;
  applyTaskbarStyle();
}

void Win32Application::setMainFormOnTaskbar(bool onTaskbar) {
  offTaskbar_ = !onTaskbar;
  applyTaskbarStyle();
}

// The taskbar looks at the style when a window is shown: a form already up
// is shown again.
void Win32Application::applyTaskbarStyle() {
  if (!offTaskbar_ || mainForm_ == nullptr) return;
  const HWND form = toHwnd(mainForm_->handle());
  if (!form) return;
  const LONG_PTR ex = GetWindowLongPtrW(form, GWL_EXSTYLE);
  if (ex & WS_EX_TOOLWINDOW) return;
  const bool shown = IsWindowVisible(form);
  if (shown) ShowWindow(form, SW_HIDE);
  SetWindowLongPtrW(form, GWL_EXSTYLE, (ex | WS_EX_TOOLWINDOW) & ~WS_EX_APPWINDOW);
  if (shown) ShowWindow(form, SW_SHOWNA);
  updateTaskbarButton();
}

}  // namespace platform::win32
