// The GTK main loop as the platform's Application (see the checklist at the
// top of gtk_platform.cpp), and the table of window handles the back end
// hands out for its widgets.
#pragma once

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/application.h"
#include "platform/forms.h"
#include "platform/shared/main_thread_check.h"

namespace platform::gtk {

// Set on a form's window that an application restore found not yet on the
// screen: when it turns up iconic, it is restored.
inline constexpr const char* kRestorePending = "launcher-restore-pending";

class X11HotKeys;

// Window handles of this back end: small numbers handed out per widget, with
// the parent relation the core walks (isInLoginBrowser) and the class name
// of top-level forms (findWindowByClass).
class HandleTable {
 public:
  enum class Kind { Form, Control, Browser, Application };
  struct Entry {
    GtkWidget* widget = nullptr;
    WindowHandle parent = 0;
    Kind kind = Kind::Control;
    Text className;
  };

  WindowHandle add(GtkWidget* widget, WindowHandle parent, Kind kind, Text className = {});
  void remove(WindowHandle handle);
  const Entry* find(WindowHandle handle) const;
  // The handle of a widget or of its nearest registered ancestor; 0 when none.
  WindowHandle owning(GtkWidget* widget) const;
  WindowHandle formWithClass(const Text& className) const;
  WindowHandle formOf(GtkWindow* window) const;

 private:
  WindowHandle next_ = 1;
  std::map<WindowHandle, Entry> entries_;
  std::map<GtkWidget*, WindowHandle> byWidget_;
};

class GtkApp final : public Application {
 public:
  GtkApp();
  ~GtkApp() override;
  GtkApp(const GtkApp&) = delete;
  GtkApp& operator=(const GtkApp&) = delete;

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
  WindowHandle handle() const override { return handle_; }
  void setMainForm(Form& form) override;
  void setShowMainForm(bool show) override { showMainForm_ = show; }
  void setMainFormOnTaskbar(bool onTaskbar) override;
  void setTitle(const Text& title) override;
  const Text& title() const { return title_; }
  void minimize() override;
  void restore() override;
  // Whether the last application minimise iconified this form (and no
  // restore has come since).
  bool minimizedByApplication(WindowHandle form) const {
    return std::find(minimized_.begin(), minimized_.end(), form) != minimized_.end();
  }
  MessageBoxResult messageBox(const Text& text, const Text& caption, MessageBoxButtons buttons,
                              MessageBoxIcon icon, WindowHandle owner = 0,
                              const MessageBoxOptions& options = {}) override;
  std::uint32_t tickCount() const override;
  WindowHandle findWindowByClass(const Text& className) const override;
  WindowHandle parentWindow(WindowHandle window) const override;
  WindowHandle foregroundWindow() const override;

  // ---- Back end side ----
  HandleTable& handles() { return handles_; }
  const HandleTable& handles() const { return handles_; }
  bool isMainForm(const Form& form) const { return mainForm_ == &form; }

  // The loop of a modal form: runs until the window hides or the application
  // terminates (which ends every modal loop, innermost first).
  void runModal(GtkWidget* window);

  // Runs a call that comes from GTK on the core's behalf: a std::exception
  // escaping it goes to the exception handler, as in a Windows message loop.
  void guarded(const std::function<void()>& call);

  // A message retrieved from the "queue": the get-message hooks see it, then
  // the message filter. Returns true when it may be dispatched (no hook
  // turned it into the null message and the filter did not handle it).
  bool retrieve(Message& message);
  // Set by a browser that takes the message being filtered (the dialog-message
  // hand-off): a handled message then still reaches that browser.
  void noteBrowserTookMessage() { browserTook_ = true; }

  // Synthesises window messages from a widget's GDK events (mouse buttons;
  // keys too for a top-level window, which sees them first) and runs them
  // through retrieve(); the event stops where the message may not be
  // dispatched.
  void watchEvents(GtkWidget* widget, bool keys);

 private:
  using HookPtr = std::shared_ptr<GetMessageHook>;
  static gboolean drainPosted(gpointer self);
  std::intptr_t callHookAt(std::size_t index, int code, std::uintptr_t wParam, Message* message);
  static gboolean onEvent(GtkWidget* widget, GdkEvent* event, gpointer self);
  void applyTaskbarHint();

  GMainLoop* loop_;
  bool terminated_ = false;
  // Modal dialogs now running, innermost last; terminate() ends them all.
  std::vector<GtkDialog*> modals_;
  // Loops of modal forms now running, innermost last.
  std::vector<GMainLoop*> modalLoops_;
  // The forms the last minimise iconified; restore de-iconifies exactly these.
  std::vector<WindowHandle> minimized_;
  HandleTable handles_;
  WindowHandle handle_;

  std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;
  guint postedSource_ = 0;

  MessageFilter filter_;
  ExceptionHandler exceptionHandler_;
  MainThreadCheck mainThread_;
  std::vector<std::pair<HookHandle, HookPtr>> hooks_;
  HookHandle nextHook_ = 1;
  bool browserTook_ = false;
  bool nameSet_ = false;  // the application's name given to GLib
  Text title_;            // the application title, which untitled forms carry
  // The last key event a window's handler saw: a web view hands the keys its
  // page leaves alone back to the window as a copy of the same event.
  struct KeySeen {
    GtkWidget* toplevel = nullptr;
    GdkEventType type = GDK_NOTHING;
    guint32 time = 0;
    guint16 keycode = 0;
    guint keyval = 0;
    bool operator==(const KeySeen&) const = default;
  };
  KeySeen lastKey_;

  std::map<std::string, std::uint16_t> atoms_;
  std::unique_ptr<X11HotKeys> hotKeys_;

  Form* mainForm_ = nullptr;
  bool showMainForm_ = true;
  bool mainFormOnTaskbar_ = true;
};

}  // namespace platform::gtk
