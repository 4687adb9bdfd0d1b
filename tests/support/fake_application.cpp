/*
 * Runs an application for tests on a virtual clock and a fake desktop, with no real message loop.
 * Nothing happens by itself: run() pumps the posted calls, advance() moves the clock and fires the
 * timers that fall due, and deliver() takes one message through hooks, filter and form. Timer
 * handlers, posted calls and messages go through one guard that hands exceptions to the installed
 * handler. Modal forms and held-open questions loop by calling advance() from inside whatever
 * opened them, so the timer, queue and hook code must tolerate re-entry. A modal form or question
 * that finds nothing queued for it fails the test.
 */
#include "tests/support/fake_application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "common/text.h"
#include "tests/support/fake_forms.h"

namespace fake {
namespace {

// A posted call that keeps posting itself would never let pumpPosted()
// return; beyond this many calls in one pump the test fails instead.
constexpr std::size_t kMaxPostedPerPump = 100000;

constexpr std::uint16_t kFirstAtom = 0xC2A0;

constexpr int kHookAction = 0;          // HC_ACTION
constexpr std::uintptr_t kRemoved = 1;  // PM_REMOVE

}  // namespace

// ---- FakeTimer ----

void FakeTimer::mainThreadOnly(const char* call) const { app_.desktop().mainThreadOnly(call); }

FakeTimer::FakeTimer(FakeApplication& app, std::uint64_t id) : app_(app), id_(id) {
  // The application keeps a plain pointer to the timer, owned by whoever called createTimer(). The
  // destructor takes it out again, so the application has to outlive its timers.
  app_.timers_[id_] = this;
  reschedule();
}

FakeTimer::~FakeTimer() { app_.timers_.erase(id_); }

void FakeTimer::setInterval(std::uint32_t milliseconds) {
  mainThreadOnly("FakeTimer::setInterval");
  interval_ = milliseconds;
  reschedule();
}

void FakeTimer::setEnabled(bool enabled) {
  mainThreadOnly("FakeTimer::setEnabled");
  // Setting the state it already has must not restart the period, or repeated enabling would keep
  // pushing the due time back.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  reschedule();
}

void FakeTimer::fire() {
  auto handler = handler_;  // the handler may destroy this timer
  if (handler) app_.invokeGuarded(handler);
}

// Changing the interval or enabling restarts the period, as SetTimer does.
void FakeTimer::reschedule() { due_ = app_.clock_.elapsed() + interval_; }

// ---- FakeApplication ----

FakeApplication::FakeApplication(VirtualClock& clock, FakeDesktop& desktop)
    : clock_(clock), desktop_(desktop), handle_(desktop.addChildWindow(0)) {}

FakeApplication::~FakeApplication() = default;

void FakeApplication::run() {
  desktop_.mainThreadOnly("FakeApplication::run");
  ++runCount_;
  // The run is counted even when the application was terminated beforehand, but then no form is
  // shown and no posted call runs.
  if (terminated_) return;
  if (mainForm_ && showMainForm_) invokeGuarded([this] { mainForm_->show(); });
  pumpPosted();
  // Called without the guard, so an exception thrown by the test's own callback leaves run()
  // instead of reaching the exception handler.
  if (onRun_ && !terminated_) onRun_();
  pumpPosted();
}

// Takes only the queue's mutex and makes no main-thread check, so worker threads can post; the
// call itself runs later, in whichever thread pumps.
void FakeApplication::post(std::function<void()> call) {
  std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(call));
}

std::size_t FakeApplication::pumpPosted() {
  std::size_t ran = 0;
  for (;;) {
    // The lock covers only taking the call off the queue. The call runs unlocked because it may
    // post again, which would otherwise lock the same mutex twice; what it posts runs in this same
    // pump.
    std::function<void()> call;
    {
      std::lock_guard lock(postedMutex_);
      if (posted_.empty()) return ran;
      call = std::move(posted_.front());
      posted_.pop_front();
    }
    if (++ran > kMaxPostedPerPump) {
      ADD_FAILURE() << "posted calls keep posting themselves; stopped after " << kMaxPostedPerPump;
      return ran;
    }
    if (call) invokeGuarded(call);
  }
}

std::size_t FakeApplication::pendingPosted() const {
  std::lock_guard lock(postedMutex_);
  return posted_.size();
}

std::unique_ptr<platform::Timer> FakeApplication::createTimer() {
  desktop_.mainThreadOnly("FakeApplication::createTimer");
  return std::make_unique<FakeTimer>(*this, nextTimerId_++);
}

std::vector<FakeTimer*> FakeApplication::timers() const {
  std::vector<FakeTimer*> out;
  for (const auto& [id, timer] : timers_) out.push_back(timer);
  return out;
}

// Fires timers in order of due time up to the target, pumping posted calls after each. With the
// clock at 0 and one timer of 100 ms, advance(250) fires it at 100 and 200, then leaves the clock
// at 250 with the timer due at 300.
void FakeApplication::advance(std::uint32_t milliseconds) {
  const std::uint64_t target = clock_.elapsed() + milliseconds;
  pumpPosted();
  for (;;) {
    // The search starts afresh after each firing, since a handler may create, destroy, enable or
    // re-time any timer.
    FakeTimer* next = nullptr;
    for (const auto& [id, timer] : timers_) {  // id order: ties go to the older timer
      // A timer with interval 0 never fires here; its due time would not move on and the loop
      // would not end.
      if (!timer->enabled_ || timer->interval_ == 0 || timer->due_ > target) continue;
      if (!next || timer->due_ < next->due_) next = timer;
    }
    if (!next) break;
    // A handler may have let time pass already (a question held open): time
    // never goes back, a timer due meanwhile fires late.
    clock_.setElapsed(std::max(clock_.elapsed(), next->due_));
    // The next due time is set before firing: the handler may destroy the timer, so it must not be
    // touched afterwards, and a new interval set by the handler is not overwritten.
    next->due_ = clock_.elapsed() + next->interval_;
    next->fire();
    pumpPosted();
  }
  // A handler that held a question or modal form open may have carried the clock past the target
  // already; it is not set back.
  if (clock_.elapsed() < target) clock_.setElapsed(target);
  pumpPosted();
}

void FakeApplication::invokeGuarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& error) {
    if (!exceptionHandler_) {
      ADD_FAILURE() << "exception with no exception handler installed: " << error.what();
      return;
    }
    // Recorded before the handler runs, so the entry stays even if the handler throws. Exceptions
    // not derived from std::exception are not caught here.
    handledExceptions_.emplace_back(error.what());
    exceptionHandler_(error);
  }
}

// ---- messages and hooks ----

platform::HookHandle FakeApplication::installGetMessageHook(platform::GetMessageHook hook) {
  desktop_.mainThreadOnly("FakeApplication::installGetMessageHook");
  if (hookInstallFails_ || !hook) return 0;
  const platform::HookHandle handle = nextHook_++;
  // Held by shared pointer so that a running hook's callable survives its own removal and any
  // regrowth of the list.
  hooks_.emplace_back(handle, std::make_shared<platform::GetMessageHook>(std::move(hook)));
  return handle;
}

bool FakeApplication::removeGetMessageHook(platform::HookHandle hook) {
  desktop_.mainThreadOnly("FakeApplication::removeGetMessageHook");
  return std::erase_if(hooks_, [hook](const auto& entry) { return entry.first == hook; }) > 0;
}

// The chain runs from the last installed hook to the first.
std::intptr_t FakeApplication::callHookAt(std::size_t index, int code, std::uintptr_t wParam,
                                          platform::Message* message) {
  HookPtr hook = hooks_[index].second;  // kept alive if the hook removes itself
  return (*hook)(code, wParam, message);
}

std::intptr_t FakeApplication::callNextHook(platform::HookHandle hook, int code,
                                            std::uintptr_t wParam, platform::Message* message) {
  desktop_.mainThreadOnly("FakeApplication::callNextHook");
  auto it = std::find_if(hooks_.begin(), hooks_.end(),
                         [hook](const auto& entry) { return entry.first == hook; });
  // With A, B and C installed in that order, a message starts at C; C's call for the next hook
  // finds index 2 and runs B at index 1, and A's call returns 0 as the end of the chain. A hook
  // already removed also gets 0.
  if (it == hooks_.end() || it == hooks_.begin()) return 0;
  return callHookAt(static_cast<std::size_t>(it - hooks_.begin()) - 1, code, wParam, message);
}

bool FakeApplication::deliver(platform::Message message) {
  bool dispatched = false;
  invokeGuarded([&] {
    // Hooks receive a pointer to this function's own copy and may alter it. One that changes the
    // message to Null swallows it: neither filter nor form sees it, and deliver() returns false.
    if (!hooks_.empty()) callHookAt(hooks_.size() - 1, kHookAction, kRemoved, &message);
    if (message.message == platform::msg::Null) return;
    bool handled = false;
    // Cleared before the filter runs, so that a handled message counts as dispatched only if
    // noteDispatchedByControl() was called during this filter call.
    dispatchedByControl_ = false;
    // A question's own loop retrieves and dispatches without the filter.
    if (filter_ && boxesUp_ == 0) filter_(message, handled);
    if (handled) {
      dispatched = dispatchedByControl_;
      return;
    }
    dispatched = true;
    // Recorded before the form is looked up, so a message for a window that is no FakeForm still
    // counts as dispatched.
    dispatched_.push_back(message);
    if (auto* form = desktop_.find<FakeForm>(message.window)) form->dispatch(message);
  });
  return dispatched;
}

void FakeApplication::noteDispatchedByControl(const platform::Message& message) {
  dispatchedByControl_ = true;
  dispatched_.push_back(message);
}

// ---- atoms and hot keys ----

std::uint16_t FakeApplication::globalAddAtom(const platform::Text& name) {
  desktop_.mainThreadOnly("FakeApplication::globalAddAtom");
  // Names that differ only in ASCII case share one atom. The third distinct name gets kFirstAtom +
  // 2.
  const std::string key = launcher::asciiLower(name);
  auto it = atoms_.find(key);
  if (it != atoms_.end()) return it->second;
  // A running system already holds many atoms: the first new one is never
  // the bottom of the range.
  const auto atom = static_cast<std::uint16_t>(kFirstAtom + atoms_.size());
  atoms_.emplace(key, atom);
  return atom;
}

bool FakeApplication::registerHotKey(platform::WindowHandle window, int id, std::uint32_t modifiers,
                                     std::uint32_t virtualKey) {
  desktop_.mainThreadOnly("FakeApplication::registerHotKey");
  // A combination can be held once, whichever window or id asks for it; one marked as taken acts
  // as if held elsewhere.
  if (takenHotKeys_.contains({modifiers, virtualKey})) return false;
  for (const HotKeyRegistration& existing : hotKeys_)
    if (existing.modifiers == modifiers && existing.virtualKey == virtualKey) return false;
  hotKeys_.push_back({window, id, modifiers, virtualKey});
  return true;
}

bool FakeApplication::unregisterHotKey(platform::WindowHandle window, int id) {
  desktop_.mainThreadOnly("FakeApplication::unregisterHotKey");
  return std::erase_if(hotKeys_, [&](const HotKeyRegistration& key) {
           return key.window == window && key.id == id;
         }) > 0;
}

void FakeApplication::setHotKeyTaken(std::uint32_t modifiers, std::uint32_t virtualKey,
                                     bool taken) {
  if (taken)
    takenHotKeys_.insert({modifiers, virtualKey});
  else
    takenHotKeys_.erase({modifiers, virtualKey});
}

bool FakeApplication::pressHotKey(int id) {
  auto it = std::find_if(hotKeys_.begin(), hotKeys_.end(),
                         [id](const HotKeyRegistration& key) { return key.id == id; });
  if (it == hotKeys_.end()) return false;
  platform::Message message;
  message.window = it->window;
  message.message = platform::msg::HotKey;
  message.wParam = static_cast<std::uintptr_t>(id);
  // The key goes in the high word and the modifiers in the low word, as WM_HOTKEY carries them:
  // key 0x70 with modifiers 2 gives 0x00700002.
  message.lParam = static_cast<std::intptr_t>((it->virtualKey << 16) | (it->modifiers & 0xFFFF));
  return deliver(message);
}

// ---- the rest ----

void FakeApplication::minimize() {
  desktop_.mainThreadOnly("FakeApplication::minimize");
  minimized_ = true;
  ++minimizeCount_;
  for (FakeForm* form : desktop_.all<FakeForm>()) {
    // Forms already minimized are skipped, so a second minimize() does not replace a remembered
    // state with Minimized.
    if (!form->visible() || form->windowState() == platform::WindowState::Minimized) continue;
    // The handle is kept rather than the pointer, so restore() can look the form up again and pass
    // over one that is gone.
    minimizedForms_.emplace_back(form->nodeHandle(), form->windowState());
    form->setWindowState(platform::WindowState::Minimized);
  }
}

void FakeApplication::restore() {
  desktop_.mainThreadOnly("FakeApplication::restore");
  minimized_ = false;
  ++restoreCount_;
  const auto forms = std::exchange(minimizedForms_, {});
  for (const auto& [handle, state] : forms)
    if (FakeForm* form = desktop_.find<FakeForm>(handle);
        form != nullptr && form->visible() &&
        form->windowState() == platform::WindowState::Minimized)
      form->setWindowState(state);
}

void FakeApplication::runModal(platform::Form& form) {
  desktop_.mainThreadOnly("FakeApplication::runModal");
  // Beyond this much virtual time nothing is going to close the form.
  constexpr std::uint64_t kLongestModalMs = 600'000;
  if (whileModal_.empty()) {
    ADD_FAILURE() << "a modal form was shown with nothing queued to do while it is up";
    form.hide();
    return;
  }
  auto whileUp = std::move(whileModal_.front());
  // Taken off the queue before it runs, so a modal form opened from inside it uses the next entry.
  whileModal_.pop_front();
  ++modalsUp_;
  invokeGuarded([&] { whileUp(form); });
  const std::uint64_t start = clock_.elapsed();
  while (form.visible() && !terminated_) {
    if (clock_.elapsed() - start > kLongestModalMs) {
      ADD_FAILURE() << "a modal form was never closed";
      break;
    }
    // Small steps let timers and posted calls close the form, with visibility checked again after
    // every millisecond.
    advance(1);
  }
  // The run ended (or the test gave up): the modal form goes with its loop.
  if (form.visible()) form.hide();
  --modalsUp_;
}

namespace {

// Gives the answer for a question nobody answers: Cancel or No where there is such a button,
// otherwise Ok.
platform::MessageBoxResult escapeAnswer(platform::MessageBoxButtons buttons) {
  switch (buttons) {
    case platform::MessageBoxButtons::OkCancel:
      return platform::MessageBoxResult::Cancel;
    case platform::MessageBoxButtons::YesNo:
      return platform::MessageBoxResult::No;
    case platform::MessageBoxButtons::Ok:
      break;
  }
  return platform::MessageBoxResult::Ok;
}

}  // namespace

platform::MessageBoxResult FakeApplication::messageBox(const platform::Text& text,
                                                       const platform::Text& caption,
                                                       platform::MessageBoxButtons buttons,
                                                       platform::MessageBoxIcon icon,
                                                       platform::WindowHandle owner,
                                                       const platform::MessageBoxOptions& options) {
  desktop_.mainThreadOnly("FakeApplication::messageBox");
  MessageBoxCall call{text, caption, buttons, icon, owner, platform::MessageBoxResult::Ok, options};
  // A question asked while the run ends is not shown, and one that is up
  // when it ends is answered as its escape button would answer it.
  if (terminated_) return escapeAnswer(buttons);
  // A copy: the callback may replace itself.
  if (const auto whileOpen = whileBoxOpen_) whileOpen(call);
  // Looked at after the callback above, which may therefore still queue the answer to its own
  // question.
  if (!answers_.empty() && answers_.front().kind == QueuedAnswer::EndWhileOpen) {
    answers_.pop_front();
    terminate();
    call.answer = escapeAnswer(buttons);
  } else if (!answers_.empty() && answers_.front().kind == QueuedAnswer::HeldOpen) {
    // Removed before waiting, because handlers running meanwhile may ask further questions that
    // take the following answers.
    answers_.pop_front();
    call.answer = waitForAnswer(buttons);
  } else if (!answers_.empty()) {
    call.answer = answers_.front().answer;
    answers_.pop_front();
  } else {
    ADD_FAILURE() << "message box with no answer queued: \"" << caption << "\" \"" << text << "\"";
    call.answer = escapeAnswer(buttons);
  }
  // Recorded once answered, so a question asked and answered while another is held open comes
  // before it in the list.
  messageBoxes_.push_back(call);
  return call.answer;
}

platform::MessageBoxResult FakeApplication::waitForAnswer(platform::MessageBoxButtons buttons) {
  // Beyond this much virtual time nothing is going to answer.
  constexpr std::uint64_t kLongestHeldMs = 600'000;
  std::optional<platform::MessageBoxResult> answer;
  // Questions can nest: the outer one's slot is saved and put back, and answerOpenBox() reaches
  // the innermost. The slot is a local variable, so the pointer must not outlive this call.
  auto* outer = openBox_;
  openBox_ = &answer;
  ++boxesUp_;
  const std::uint64_t start = clock_.elapsed();
  while (!answer && !terminated_) {
    if (clock_.elapsed() - start > kLongestHeldMs) {
      ADD_FAILURE() << "a question held open was never answered";
      break;
    }
    advance(1);
  }
  --boxesUp_;
  openBox_ = outer;
  // The end of the run outweighs an answer given in the same step.
  return answer && !terminated_ ? *answer : escapeAnswer(buttons);
}

bool FakeApplication::answerOpenBox(platform::MessageBoxResult answer) {
  // The first answer stands; false means that no question is held open or that it already has one.
  if (openBox_ == nullptr || openBox_->has_value()) return false;
  *openBox_ = answer;
  return true;
}

platform::WindowHandle FakeApplication::findWindowByClass(const platform::Text& className) const {
  desktop_.mainThreadOnly("FakeApplication::findWindowByClass");
  return desktop_.findTopLevel(className);
}

platform::WindowHandle FakeApplication::parentWindow(platform::WindowHandle window) const {
  desktop_.mainThreadOnly("FakeApplication::parentWindow");
  return desktop_.parentOf(window);
}

}  // namespace fake
