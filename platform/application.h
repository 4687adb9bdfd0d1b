// The application object: the main thread's message loop and what hangs off
// it (timers, posted calls, the message filter, the get-message hook, hot
// keys, message boxes, the tick counter).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "platform/types.h"

namespace platform {

class Form;

// A main-thread timer. Its callback runs on the main thread from the message
// loop. Destroying the object stops it.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void setInterval(std::uint32_t milliseconds) = 0;
  virtual std::uint32_t interval() const = 0;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
  virtual void setOnTimer(std::function<void()> handler) = 0;
};

// Sees every message the loop retrieves, before dispatch. Setting handled
// keeps the message from being dispatched.
using MessageFilter = std::function<void(Message& message, bool& handled)>;

// A get-message hook procedure: (code, wParam, message record). Its result is
// the hook chain's result; it passes the call on with Application::callNextHook.
using GetMessageHook =
    std::function<std::intptr_t(int code, std::uintptr_t wParam, Message* message)>;
using HookHandle = std::uintptr_t;  // 0 = none

using ExceptionHandler = std::function<void(const std::exception& error)>;

class Application {
 public:
  virtual ~Application() = default;

  // Runs the message loop until terminate() is called or the main form
  // closes. Exceptions escaping a handler go to the exception handler.
  virtual void run() = 0;
  virtual void terminate() = 0;
  virtual bool terminated() const = 0;

  // Queues a call to run on the main thread; safe from any thread.
  virtual void post(std::function<void()> call) = 0;

  virtual std::unique_ptr<Timer> createTimer() = 0;

  virtual void setMessageFilter(MessageFilter filter) = 0;
  virtual void setExceptionHandler(ExceptionHandler handler) = 0;

  // Installs a get-message hook for the main thread; 0 on failure.
  virtual HookHandle installGetMessageHook(GetMessageHook hook) = 0;
  virtual bool removeGetMessageHook(HookHandle hook) = 0;
  virtual std::intptr_t callNextHook(HookHandle hook, int code, std::uintptr_t wParam,
                                     Message* message) = 0;

  // Global atoms and hot keys. Atoms for names start at 0xC000.
  virtual std::uint16_t globalAddAtom(const Text& name) = 0;
  virtual bool registerHotKey(WindowHandle window, int id, std::uint32_t modifiers,
                              std::uint32_t virtualKey) = 0;
  virtual bool unregisterHotKey(WindowHandle window, int id) = 0;

  // The application's own (hidden) window that receives hot keys.
  virtual WindowHandle handle() const = 0;

  // The main form is shown by run() unless showMainForm is false; closing
  // it terminates the application.
  virtual void setMainForm(Form& form) = 0;
  virtual void setShowMainForm(bool show) = 0;
  virtual void setMainFormOnTaskbar(bool onTaskbar) = 0;

  virtual void setTitle(const Text& title) = 0;
  virtual void minimize() = 0;
  virtual void restore() = 0;

  // Modal message box; owner 0 means the active window.
  virtual MessageBoxResult messageBox(const Text& text, const Text& caption,
                                      MessageBoxButtons buttons, MessageBoxIcon icon,
                                      WindowHandle owner = 0,
                                      const MessageBoxOptions& options = {}) = 0;

  // Milliseconds since system start, wrapping at 2^32.
  virtual std::uint32_t tickCount() const = 0;

  // Top-level window of a class anywhere on the desktop; 0 when none.
  virtual WindowHandle findWindowByClass(const Text& className) const = 0;
  // The parent (or owner for top-level) window; 0 at the top.
  virtual WindowHandle parentWindow(WindowHandle window) const = 0;
  virtual WindowHandle foregroundWindow() const = 0;
};

}  // namespace platform
