// The fake main loop. Nothing runs by itself: the test advances virtual time
// (timers fire in time order, posted calls run between them), runs posted
// calls, and delivers messages through the get-message hooks and the message
// filter. Every handler the fake calls on the core's behalf goes through
// invokeGuarded(), which hands an escaping std::exception to the installed
// exception handler as the real loop does.
//
// run() does not loop: it shows the main form (when showMainForm is on and
// the application is not terminated), runs posted calls, then calls the
// test's onRun callback (setOnRun) so that a scenario can drive the
// application "inside the loop", runs posted calls again and returns.
//
// post() is safe from any thread; everything else is main-thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/application.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_desktop.h"

namespace fake {

class FakeApplication;

// A timer of the fake loop. Fires from FakeApplication::advance(); a test may
// also fire it directly.
class FakeTimer : public platform::Timer {
 public:
  FakeTimer(FakeApplication& app, std::uint64_t id);
  ~FakeTimer() override;
  FakeTimer(const FakeTimer&) = delete;
  FakeTimer& operator=(const FakeTimer&) = delete;

  void setInterval(std::uint32_t milliseconds) override;
  std::uint32_t interval() const override {
    mainThreadOnly("FakeTimer::interval");
    return interval_;
  }
  void setEnabled(bool enabled) override;
  bool enabled() const override {
    mainThreadOnly("FakeTimer::enabled");
    return enabled_;
  }
  void setOnTimer(std::function<void()> handler) override { handler_ = std::move(handler); }

  // Test side.
  std::uint64_t id() const { return id_; }
  bool hasHandler() const { return static_cast<bool>(handler_); }
  // The handler the core set (a test may wrap it in one of its own).
  const std::function<void()>& handler() const { return handler_; }
  // Virtual time (FakeApplication's elapsed milliseconds) of the next firing;
  // meaningful while enabled with a non-zero interval.
  std::uint64_t due() const { return due_; }
  // Runs the handler now (guarded), whatever the timer's state.
  void fire();

 private:
  void mainThreadOnly(const char* call) const;
  friend class FakeApplication;
  void reschedule();

  FakeApplication& app_;
  std::uint64_t id_;
  std::uint32_t interval_ = 1000;  // the usual default of a timer component
  bool enabled_ = true;
  std::uint64_t due_ = 0;
  std::function<void()> handler_;
};

struct MessageBoxCall {
  platform::Text text;
  platform::Text caption;
  platform::MessageBoxButtons buttons = platform::MessageBoxButtons::Ok;
  platform::MessageBoxIcon icon = platform::MessageBoxIcon::None;
  platform::WindowHandle owner = 0;
  platform::MessageBoxResult answer = platform::MessageBoxResult::Ok;
  platform::MessageBoxOptions options;
};

struct HotKeyRegistration {
  platform::WindowHandle window = 0;
  int id = 0;
  std::uint32_t modifiers = 0;
  std::uint32_t virtualKey = 0;
};

class FakeApplication : public platform::Application {
 public:
  FakeApplication(VirtualClock& clock, FakeDesktop& desktop);
  ~FakeApplication() override;

  // platform::Application
  void run() override;
  void terminate() override {
    desktop_.mainThreadOnly("FakeApplication::terminate");
    terminated_ = true;
  }
  bool terminated() const override {
    desktop_.mainThreadOnly("FakeApplication::terminated");
    return terminated_;
  }
  void post(std::function<void()> call) override;
  std::unique_ptr<platform::Timer> createTimer() override;
  void setMessageFilter(platform::MessageFilter filter) override {
    desktop_.mainThreadOnly("FakeApplication::setMessageFilter");
    filter_ = std::move(filter);
  }
  void setExceptionHandler(platform::ExceptionHandler handler) override {
    desktop_.mainThreadOnly("FakeApplication::setExceptionHandler");
    exceptionHandler_ = std::move(handler);
  }
  platform::HookHandle installGetMessageHook(platform::GetMessageHook hook) override;
  bool removeGetMessageHook(platform::HookHandle hook) override;
  std::intptr_t callNextHook(platform::HookHandle hook, int code, std::uintptr_t wParam,
                             platform::Message* message) override;
  std::uint16_t globalAddAtom(const platform::Text& name) override;
  bool registerHotKey(platform::WindowHandle window, int id, std::uint32_t modifiers,
                      std::uint32_t virtualKey) override;
  bool unregisterHotKey(platform::WindowHandle window, int id) override;
  platform::WindowHandle handle() const override { return handle_; }
  void setMainForm(platform::Form& form) override {
    desktop_.mainThreadOnly("FakeApplication::setMainForm");
    mainForm_ = &form;
  }
  void setShowMainForm(bool show) override {
    desktop_.mainThreadOnly("FakeApplication::setShowMainForm");
    showMainForm_ = show;
  }
  void setMainFormOnTaskbar(bool onTaskbar) override {
    desktop_.mainThreadOnly("FakeApplication::setMainFormOnTaskbar");
    mainFormOnTaskbar_ = onTaskbar;
  }
  void setTitle(const platform::Text& title) override {
    desktop_.mainThreadOnly("FakeApplication::setTitle");
    title_ = title;
  }
  void minimize() override;
  void restore() override;
  platform::MessageBoxResult messageBox(const platform::Text& text, const platform::Text& caption,
                                        platform::MessageBoxButtons buttons,
                                        platform::MessageBoxIcon icon,
                                        platform::WindowHandle owner = 0,
                                        const platform::MessageBoxOptions& options = {}) override;
  std::uint32_t tickCount() const override { return clock_.tickCount(); }
  platform::WindowHandle findWindowByClass(const platform::Text& className) const override;
  platform::WindowHandle parentWindow(platform::WindowHandle window) const override;
  platform::WindowHandle foregroundWindow() const override {
    desktop_.mainThreadOnly("FakeApplication::foregroundWindow");
    return desktop_.foreground();
  }

  // ---- Test side: time and calls ----

  // Moves virtual time forward, firing due timers in time order (ties in
  // creation order) and running posted calls before the first and after each.
  void advance(std::uint32_t milliseconds);
  // Runs posted calls until none is left (calls posted meanwhile included);
  // returns how many ran.
  std::size_t pumpPosted();
  std::size_t pendingPosted() const;
  // Runs fn; a std::exception escaping it goes to the exception handler (or
  // fails the test when none is installed). Anything else, fake::ProcessExit
  // in particular, passes through to the test.
  void invokeGuarded(const std::function<void()>& fn);
  // what() of every exception passed to the handler, in order.
  const std::vector<std::string>& handledExceptions() const { return handledExceptions_; }

  std::vector<FakeTimer*> timers() const;  // live timers in creation order
  VirtualClock& clock() { return clock_; }

  // ---- Test side: messages ----

  // Retrieves a message as the loop does: the get-message hooks see it (last
  // installed first, code 0 = HC_ACTION, wParam 1 = PM_REMOVE), then, unless
  // a hook turned it into msg::Null, the message filter; unless the filter
  // handled it, it is dispatched: logged in dispatched() and, when the
  // target is a fake form, sent to its window-message handler. Returns
  // whether it was dispatched.
  // A message a browser's dialog-message step took counts as dispatched:
  // that step dispatches it itself.
  bool deliver(platform::Message message);
  // Called by a control that dispatched a message itself during the filter.
  void noteDispatchedByControl(const platform::Message& message);
  const std::vector<platform::Message>& dispatched() const { return dispatched_; }
  void clearDispatched() { dispatched_.clear(); }
  std::size_t hookCount() const { return hooks_.size(); }

  void setHookInstallFails(bool fails) { hookInstallFails_ = fails; }

  // Hot keys: presses a registered hot key (delivers WM_HOTKEY to its
  // window); false when the id is not registered or nothing dispatched it.
  bool pressHotKey(int id);
  // A key combination some other program holds: registering it fails.
  void setHotKeyTaken(std::uint32_t modifiers, std::uint32_t virtualKey, bool taken = true);
  const std::vector<HotKeyRegistration>& hotKeys() const { return hotKeys_; }

  // ---- Test side: message boxes ----

  // Answers for the coming message boxes, first queued first used. A box
  // with no answer queued fails the test and is answered Cancel / No / Ok.
  void queueAnswer(platform::MessageBoxResult answer) {
    answers_.push_back({QueuedAnswer::Given, answer});
  }
  // The run ends (SIGTERM, say) while the next box is up.
  void queueEndWhileOpen() { answers_.push_back({QueuedAnswer::EndWhileOpen, {}}); }
  // The next box stays up while virtual time passes (1 ms at a time: timers
  // fire and posted calls run, as in a real question's own loop) until a
  // handler answers it with answerOpenBox() or the run ends (its escape
  // button then). Messages delivered meanwhile pass the hooks but not the
  // message filter, which only the application's own loop runs.
  void queueHeldOpen() { answers_.push_back({QueuedAnswer::HeldOpen, {}}); }
  // Presses a button of the held box that is up; false when none is.
  bool answerOpenBox(platform::MessageBoxResult answer);
  bool boxOpen() const { return openBox_ != nullptr; }
  std::size_t pendingAnswers() const { return answers_.size(); }
  const std::vector<MessageBoxCall>& messageBoxes() const { return messageBoxes_; }
  // Runs while each coming box is up, before it is answered (the modal
  // loop of a real box goes on running events and timers).
  void setWhileBoxOpen(std::function<void(const MessageBoxCall& box)> whileOpen) {
    whileBoxOpen_ = std::move(whileOpen);
  }

  // ---- Test side: modal forms ----

  // What the player does while the next modal form is up (first queued,
  // first used): the call runs once the form shows; the form's loop then
  // runs virtual time until the form is hidden or the run ends. A modal form
  // with nothing queued fails the test and is hidden at once.
  void queueWhileModal(std::function<void(platform::Form& form)> whileUp) {
    whileModal_.push_back(std::move(whileUp));
  }
  // Runs the modal loop of a form that showModal() has just shown.
  void runModal(platform::Form& form);
  int modalsUp() const { return modalsUp_; }

  // ---- Test side: the loop and the application's state ----

  void setOnRun(std::function<void()> onRun) { onRun_ = std::move(onRun); }
  int runCount() const { return runCount_; }
  platform::Form* mainForm() const { return mainForm_; }
  bool showMainForm() const { return showMainForm_; }
  bool mainFormOnTaskbar() const { return mainFormOnTaskbar_; }
  const platform::Text& title() const { return title_; }
  // minimize() minimises every visible form of the launcher that is not
  // minimised already and remembers them; restore() gives exactly those
  // their state back (those still visible).
  bool minimized() const { return minimized_; }
  int minimizeCount() const { return minimizeCount_; }
  int restoreCount() const { return restoreCount_; }

  FakeDesktop& desktop() { return desktop_; }
  // Browsers made from now on report this failure (nullopt: they work), as
  // on a system without the browser control.
  void setBrowserFailure(std::optional<platform::Text> why) { browserFailure_ = std::move(why); }
  const std::optional<platform::Text>& browserFailure() const { return browserFailure_; }
  // Shortcuts to the desktop.
  platform::WindowHandle addForeignWindow(const platform::Text& className) {
    return desktop_.addForeignWindow(className);
  }
  platform::WindowHandle addChildWindow(platform::WindowHandle parent) {
    return desktop_.addChildWindow(parent);
  }

 private:
  friend class FakeTimer;
  using HookPtr = std::shared_ptr<platform::GetMessageHook>;
  std::intptr_t callHookAt(std::size_t index, int code, std::uintptr_t wParam,
                           platform::Message* message);
  platform::MessageBoxResult waitForAnswer(platform::MessageBoxButtons buttons);

  VirtualClock& clock_;
  FakeDesktop& desktop_;
  std::optional<platform::Text> browserFailure_;
  platform::WindowHandle handle_;
  bool terminated_ = false;

  mutable std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;

  std::uint64_t nextTimerId_ = 1;
  std::map<std::uint64_t, FakeTimer*> timers_;

  platform::MessageFilter filter_;
  platform::ExceptionHandler exceptionHandler_;
  std::vector<std::string> handledExceptions_;

  std::vector<std::pair<platform::HookHandle, HookPtr>> hooks_;  // install order
  platform::HookHandle nextHook_ = 1;
  bool hookInstallFails_ = false;
  std::vector<platform::Message> dispatched_;
  bool dispatchedByControl_ = false;

  std::map<std::string, std::uint16_t> atoms_;
  std::vector<HotKeyRegistration> hotKeys_;
  std::set<std::pair<std::uint32_t, std::uint32_t>> takenHotKeys_;

  struct QueuedAnswer {
    enum Kind { Given, EndWhileOpen, HeldOpen } kind = Given;
    platform::MessageBoxResult answer = platform::MessageBoxResult::Ok;
  };
  std::deque<QueuedAnswer> answers_;
  // The answer slot of the held box that is up (innermost), or nullptr.
  std::optional<platform::MessageBoxResult>* openBox_ = nullptr;
  int boxesUp_ = 0;
  std::vector<MessageBoxCall> messageBoxes_;
  std::function<void(const MessageBoxCall& box)> whileBoxOpen_;

  std::function<void()> onRun_;
  int runCount_ = 0;
  platform::Form* mainForm_ = nullptr;
  bool showMainForm_ = true;
  bool mainFormOnTaskbar_ = false;
  platform::Text title_;
  bool minimized_ = false;
  // The forms the last minimise took down, with the state each had.
  std::vector<std::pair<platform::WindowHandle, platform::WindowState>> minimizedForms_;
  std::deque<std::function<void(platform::Form& form)>> whileModal_;
  int modalsUp_ = 0;
  int minimizeCount_ = 0;
  int restoreCount_ = 0;
};

}  // namespace fake
