// The application object on Win32: a hidden window that owns the timers,
// the posted calls and the hot keys, and the GetMessage loop that runs the
// WH_GETMESSAGE hooks (inside GetMessage) and the message filter before
// dispatch.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/application.h"
#include "platform/shared/main_thread_check.h"
#include "platform/win32/dpi_scale.h"
#include "platform/win32/ui/handles.h"

namespace platform::win32 {

class Win32Application;
class Win32TrayIcon;

class Win32Timer final : public Timer {
 public:
  Win32Timer(Win32Application& app, UINT_PTR id);
  ~Win32Timer() override;
  Win32Timer(const Win32Timer&) = delete;
  Win32Timer& operator=(const Win32Timer&) = delete;

  void setInterval(std::uint32_t milliseconds) override;
  std::uint32_t interval() const override { return interval_; }
  void setEnabled(bool enabled) override;
  bool enabled() const override { return enabled_; }
  void setOnTimer(std::function<void()> handler) override;

  void fire();

 private:
  // Runs the system timer only while enabled, with an interval and a handler.
  void update();

  Win32Application& app_;
  UINT_PTR id_;
  std::uint32_t interval_ = 1000;
  bool enabled_ = true;
  bool running_ = false;
  std::function<void()> handler_;
};

class Win32Application final : public Application {
 public:
  explicit Win32Application(HINSTANCE instance);
  ~Win32Application() override;
  Win32Application(const Win32Application&) = delete;
  Win32Application& operator=(const Win32Application&) = delete;

  void run() override;
  void terminate() override;
  bool terminated() const override { return terminated_; }
  void post(std::function<void()> call) override;
  std::unique_ptr<Timer> createTimer() override;
  // Windows, browsers, timers and the tray icon are the main thread's only
  // (a debug build stops a call from another thread, naming it).
  void expectMainThread(const char* call) const { mainThread_.expect(call); }
  void setMessageFilter(MessageFilter filter) override { filter_ = std::move(filter); }
  void setExceptionHandler(ExceptionHandler handler) override {
    exceptionHandler_ = std::move(handler);
  }
  HookHandle installGetMessageHook(GetMessageHook hook) override;
  bool removeGetMessageHook(HookHandle hook) override;
  std::intptr_t callNextHook(HookHandle hook, int code, std::uintptr_t wParam,
                             Message* message) override;
  std::uint16_t globalAddAtom(const Text& name) override;
  bool registerHotKey(WindowHandle window, int id, std::uint32_t modifiers,
                      std::uint32_t virtualKey) override;
  bool unregisterHotKey(WindowHandle window, int id) override;
  WindowHandle handle() const override { return fromHwnd(window_.get()); }
  void setMainForm(Form& form) override;
  void setShowMainForm(bool show) override { showMainForm_ = show; }
  // The application's window is the taskbar's one button, captioned with
  // the title, and owns every form. Asked off, the main form is made a
  // tool window, and the button shows only while another form is up.
  void setMainFormOnTaskbar(bool onTaskbar) override;
  void setTitle(const Text& title) override;
  void minimize() override;
  void restore() override;
  MessageBoxResult messageBox(const Text& text, const Text& caption, MessageBoxButtons buttons,
                              MessageBoxIcon icon, WindowHandle owner = 0,
                              const MessageBoxOptions& options = {}) override;
  std::uint32_t tickCount() const override;
  WindowHandle findWindowByClass(const Text& className) const override;
  WindowHandle parentWindow(WindowHandle window) const override;
  WindowHandle foregroundWindow() const override;

  // ---- Back end side ----
  HINSTANCE instance() const { return instance_; }
  // The launcher's units to the system's pixels (dpi_scale.h).
  const DpiScale& scale() const { return scale_; }
  // The controls' font: the system's 8-point GUI font at the display's
  // scale.
  HFONT guiFont() const;
  HWND window() const { return window_.get(); }
  // Runs a handler of the core: a std::exception escaping it goes to the
  // exception handler (never through a system frame); anything else is
  // dropped.
  void guarded(const std::function<void()>& handler);
  // A form closed: closing the main form ends the loop.
  void formClosed(const Form& form);
  // The loop of a modal form: the thread's other windows take no input until
  // the form is hidden or the application terminates.
  void runModal(HWND form);

  // Forms report here: shown, hidden or gone (the taskbar button follows),
  // and activated (the button and Alt-Tab bring that form back).
  void formShown() { updateTaskbarButton(); }
  void formHidden(HWND form);
  void formActivated(HWND form) { lastActive_ = form; }
  // Hidden by minimize() until restore() (the form is visible to the core,
  // and minimised).
  bool minimizedAway(HWND form) const;

  // The tray icons there are, each removed from the notification area
  // before the process ends (removeTrayIconsForExit).
  void trayIconAdded(Win32TrayIcon& icon) { trayIcons_.push_back(&icon); }
  void trayIconGone(Win32TrayIcon& icon);
  void removeTrayIconsForExit();

  // Called by the system's hook procedure.
  LRESULT runGetMessageHook(int code, WPARAM wParam, LPARAM lParam);

 private:
  friend class Win32Timer;
  struct Hook {
    HHOOK handle;
    std::shared_ptr<GetMessageHook> procedure;
  };
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void runPosted();
  // Filter and dispatch of one retrieved message; the dialog navigation of
  // a modal form for the messages aimed at it.
  void process(MSG& message, HWND dialog = nullptr);

  HINSTANCE instance_;
  DpiScale scale_ = DpiScale::ofSystem();
  UniqueFont guiFont_;  // none at 100 %: the stock font is that size
  UniqueWindow window_;
  bool terminated_ = false;
  int openBoxes_ = 0;  // message boxes running their own loop now

  std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;

  UINT_PTR nextTimerId_ = 1;
  std::map<UINT_PTR, Win32Timer*> timers_;

  MessageFilter filter_;
  ExceptionHandler exceptionHandler_;
  MainThreadCheck mainThread_;

  std::vector<Hook> hooks_;  // install order
  // The windows the last minimise took down; restore brings back these.
  std::vector<HWND> minimized_;
  std::size_t hookDepth_ = 0;
  MSG* hookedMessage_ = nullptr;

  std::vector<ATOM> atoms_;
  std::vector<Win32TrayIcon*> trayIcons_;
  Form* mainForm_ = nullptr;
  bool showMainForm_ = true;
  bool offTaskbar_ = false;  // asked off explicitly
  HWND lastActive_ = nullptr;
  void applyTaskbarStyle();
  void updateTaskbarButton();
  void activateForm();
};

// Converts between the retrieved MSG and the interface's message record.
Message toMessage(const MSG& message);
void copyToMsg(const Message& from, MSG& to);
// Whether a message's lParam is a point in its window's client area (the
// mouse messages) or on the screen (WM_NCHITTEST, the wheel).
bool carriesPoint(UINT message);

}  // namespace platform::win32
