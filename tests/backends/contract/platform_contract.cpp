// The test bodies of the platform contract (see platform_contract.h). Every
// case runs on every platform; one that needs what a platform cannot tell is
// skipped with the driver's reason.
#include "tests/backends/contract/platform_contract.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace contract {

using platform::Form;
using platform::Message;
using platform::MessageBoxButtons;
using platform::MessageBoxIcon;
using platform::MessageBoxResult;
using platform::MouseButton;
using platform::WindowHandle;
namespace msg = platform::msg;

// A safety net for every run of the loop; a run that needs it has failed.
constexpr std::uint32_t kBoundMs = 20000;

void PlatformContract::SetUp() {
  driver_ = GetParam().make();
  ASSERT_NE(driver_, nullptr) << "the platform could not be set up";
}

void PlatformContract::TearDown() { driver_.reset(); }

std::unique_ptr<Form> PlatformContract::makeForm(const std::string& className,
                                                 platform::Rect bounds) {
  platform::FormStyle style;
  style.className = className;
  style.caption = className;
  style.bounds = bounds;
  style.borderless = true;
  return driver_->windows().createForm(style);
}

::testing::AssertionResult PlatformContract::foregroundSettles(WindowHandle window, bool is) {
  if (driver_->settlesTo([&] { return (app().foregroundWindow() == window) == is; }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the foreground window is " << app().foregroundWindow()
                                       << (is ? ", expected " : ", expected any but ") << window;
}

::testing::AssertionResult PlatformContract::stackingSettles(
    const std::vector<WindowHandle>& windows, const std::vector<WindowHandle>& expected) {
  if (driver_->settlesTo([&] { return driver_->stacking(windows) == expected; }))
    return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure() << "stacked";
  for (const WindowHandle w : driver_->stacking(windows)) failure << ' ' << w;
  failure << ", expected";
  for (const WindowHandle w : expected) failure << ' ' << w;
  return failure;
}

namespace {

bool isButtonMessage(std::uint32_t message) {
  return message == msg::LButtonDown || message == msg::LButtonUp || message == msg::RButtonDown ||
         message == msg::RButtonUp;
}

}  // namespace

// ---- show and hide ----

TEST_P(PlatformContract, ShowRunsTheShowHandlerOncePerAppearance) {
  auto form = makeForm("TContractShow");
  int shows = 0;
  platform::FormEvents events;
  events.onShow = [&] { ++shows; };
  form->setEvents(events);

  form->show();
  form->show();  // already shown: no second handler
  EXPECT_EQ(shows, 1);
  EXPECT_TRUE(form->visible());
  EXPECT_TRUE(form->showing());
  form->hide();
  EXPECT_FALSE(form->visible());
  EXPECT_FALSE(form->showing());
  form->show();
  EXPECT_EQ(shows, 2);
  EXPECT_TRUE(form->visible());
}

TEST_P(PlatformContract, HidingAFormNeverShownChangesNothing) {
  auto form = makeForm("TContractNeverShown");
  int shows = 0;
  platform::FormEvents events;
  events.onShow = [&] { ++shows; };
  form->setEvents(events);

  form->hide();
  EXPECT_FALSE(form->visible());
  EXPECT_EQ(shows, 0);
  form->show();  // still shown normally afterwards
  EXPECT_EQ(shows, 1);
  EXPECT_TRUE(form->showing());
}

// A form hidden while its show handler runs (by that handler, or by a handler
// further in) stays hidden: the login window's first show can hand the player
// over to the game window, hiding the login screen before it ever appeared.
TEST_P(PlatformContract, HideInsideAShowHandlerWins) {
  auto background = makeForm("TContractBackground", {100, 80, 300, 200});
  auto login = makeForm("TContractLogin", {100, 80, 300, 200});
  auto game = makeForm("TContractGame", {140, 120, 320, 220});
  int loginActivations = 0;
  int backgroundActivations = 0;

  platform::FormEvents backgroundEvents;
  backgroundEvents.onShow = [&] { login->show(); };
  backgroundEvents.onActivate = [&] { ++backgroundActivations; };
  background->setEvents(backgroundEvents);
  platform::FormEvents loginEvents;
  loginEvents.onShow = [&] {
    game->show();
    login->hide();
    background->hide();
  };
  loginEvents.onActivate = [&] { ++loginActivations; };
  login->setEvents(loginEvents);

  background->show();
  EXPECT_FALSE(background->visible());
  EXPECT_FALSE(login->visible());
  EXPECT_TRUE(game->visible());
  EXPECT_EQ(loginActivations, 0) << "a hidden form was activated";
  EXPECT_EQ(backgroundActivations, 0) << "a hidden form was activated";
  if (driver().lacks(Capability::Foreground).empty()) {
    EXPECT_TRUE(foregroundSettles(game->handle()));
  }

  // By its own handler, and shown for good the next time.
  auto self = makeForm("TContractSelfHiding");
  int shows = 0;
  platform::FormEvents selfEvents;
  selfEvents.onShow = [&] {
    if (++shows == 1) self->hide();
  };
  self->setEvents(selfEvents);
  self->show();
  EXPECT_FALSE(self->visible());
  self->show();
  EXPECT_EQ(shows, 2);
  EXPECT_TRUE(self->visible());
}

// The background window's show handler shows the login window: both end up
// shown, each handler once.
TEST_P(PlatformContract, ShowInsideAnotherShowHandlerShowsBoth) {
  auto background = makeForm("TContractOuter");
  auto login = makeForm("TContractInner");
  std::vector<std::string> order;
  platform::FormEvents outer;
  outer.onShow = [&] {
    order.push_back("outer");
    login->show();
  };
  background->setEvents(outer);
  platform::FormEvents inner;
  inner.onShow = [&] { order.push_back("inner"); };
  login->setEvents(inner);

  background->show();
  EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner"}));
  EXPECT_TRUE(background->showing());
  EXPECT_TRUE(login->showing());
}

// ---- activation and stacking ----

TEST_P(PlatformContract, ShownFormsComeForwardAndHiddenOnesDoNot) {
  REQUIRE_CAPABILITY(Capability::Foreground);
  auto first = makeForm("TContractFirst");
  auto second = makeForm("TContractSecond");
  auto hidden = makeForm("TContractHidden");
  int activations = 0;
  platform::FormEvents events;
  events.onActivate = [&] { ++activations; };
  second->setEvents(events);

  first->show();
  EXPECT_TRUE(foregroundSettles(first->handle()));
  second->show();
  EXPECT_TRUE(foregroundSettles(second->handle()));
  EXPECT_TRUE(driver().settlesTo([&] { return activations >= 1; })) << "second never activated";
  hidden->bringToForeground();
  EXPECT_FALSE(hidden->visible());
  EXPECT_TRUE(foregroundSettles(second->handle()));
  first->bringToForeground();
  EXPECT_TRUE(foregroundSettles(first->handle()));
  second->hide();
  EXPECT_TRUE(foregroundSettles(second->handle(), false));
}

TEST_P(PlatformContract, TheTopmostBandStaysAboveFormsShownLater) {
  REQUIRE_CAPABILITY(Capability::Stacking);
  auto a = makeForm("TContractA", {100, 100, 200, 150});
  auto b = makeForm("TContractB", {120, 120, 200, 150});
  auto c = makeForm("TContractC", {140, 140, 200, 150});
  const WindowHandle A = a->handle(), B = b->handle(), C = c->handle();

  a->show();
  b->show();
  EXPECT_TRUE(stackingSettles({A, B}, {B, A}));
  a->setZOrder(platform::ZOrder::Topmost);
  EXPECT_TRUE(a->topmost());
  c->show();
  EXPECT_TRUE(stackingSettles({A, B, C}, {A, C, B}));
  b->setZOrder(platform::ZOrder::Top);  // top of the normal band only
  EXPECT_TRUE(stackingSettles({A, B, C}, {A, B, C}));
  b->setZOrder(platform::ZOrder::Bottom);
  EXPECT_TRUE(stackingSettles({A, B, C}, {A, C, B}));
  a->setZOrder(platform::ZOrder::NoTopmost);
  EXPECT_FALSE(a->topmost());
}

// ---- images ----

// A 7 x 5 GIF of two frames (red, then blue), 100 ms each, looping.
const platform::Bytes kTwoFrameGif = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x07, 0x00, 0x05, 0x00, 0xF0, 0x00, 0x00, 0xFF,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x21,
    0xFF, 0x0B, 0x4E, 0x45, 0x54, 0x53, 0x43, 0x41, 0x50, 0x45, 0x32, 0x2E, 0x30, 0x03,
    0x01, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x05, 0x00, 0x00,
    0x02, 0x05, 0x84, 0x8F, 0xA9, 0xBB, 0x05, 0x00, 0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00,
    0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x05, 0x00, 0x80, 0x00, 0x00,
    0xFF, 0x00, 0x00, 0x00, 0x02, 0x05, 0x84, 0x8F, 0xA9, 0xBB, 0x05, 0x00, 0x3B};

// Auto-size follows the picture, whichever comes first; a picture that does
// not load keeps the one before.
TEST_P(PlatformContract, AnAutoSizedImageTakesItsPicturesSize) {
  auto form = makeForm("TContractImage");
  auto before = form->createImage({3, 4, 40, 30});
  before->setAutoSize(true);
  EXPECT_TRUE(before->setPicture(kTwoFrameGif));
  before->setAnimate(true);
  EXPECT_EQ(before->bounds(), (platform::Rect{3, 4, 7, 5}));
  EXPECT_FALSE(before->setPicture(platform::Bytes{'n', 'o', 'p', 'e'}));
  EXPECT_EQ(before->bounds(), (platform::Rect{3, 4, 7, 5}));

  auto after = form->createImage({0, 0, 40, 30});
  EXPECT_TRUE(after->setPicture(kTwoFrameGif));
  EXPECT_EQ(after->bounds(), (platform::Rect{0, 0, 40, 30}));
  after->setAutoSize(true);
  EXPECT_EQ(after->bounds(), (platform::Rect{0, 0, 7, 5}));
  form->show();
  EXPECT_EQ(after->bounds(), (platform::Rect{0, 0, 7, 5}));
}

// ---- timers ----

// A timer ended inside its own handler fires no more, however it was ended.
TEST_P(PlatformContract, ATimerEndedInItsOwnHandlerFiresNoMore) {
  enum class End { Disable, Destroy, ZeroInterval };
  for (End end : {End::Disable, End::Destroy, End::ZeroInterval}) {
    SCOPED_TRACE(static_cast<int>(end));
    // Each run needs a fresh application: the first one's run has ended.
    if (end != End::Disable) {
      TearDown();
      SetUp();
    }
    int ticks = 0;
    std::unique_ptr<platform::Timer> after;
    auto timer = app().createTimer();
    timer->setInterval(10);
    timer->setOnTimer([&] {
      if (++ticks != 3) return;
      switch (end) {
        case End::Disable:
          timer->setEnabled(false);
          break;
        case End::Destroy:
          timer.reset();
          break;
        case End::ZeroInterval:
          timer->setInterval(0);
          break;
      }
      // Long enough for a timer that went on to tick again several times.
      after = app().createTimer();
      after->setInterval(150);
      after->setOnTimer([&] { app().terminate(); });
    });
    ASSERT_TRUE(driver().run(kBoundMs));
    EXPECT_EQ(ticks, 3);
    after.reset();
    timer.reset();
  }
}

// Disabled timers and timers without an interval never fire; enabling a
// running timer again keeps its period (it is not restarted).
TEST_P(PlatformContract, OnlyEnabledTimersWithAnIntervalFire) {
  int idleTicks = 0;
  auto disabled = app().createTimer();
  disabled->setInterval(10);
  disabled->setOnTimer([&] { ++idleTicks; });
  disabled->setEnabled(false);
  auto zero = app().createTimer();
  zero->setOnTimer([&] { ++idleTicks; });
  zero->setInterval(0);

  auto probe = app().createTimer();
  probe->setInterval(100);
  probe->setOnTimer([&] { app().terminate(); });
  probe->setEnabled(true);
  auto nudger = app().createTimer();
  nudger->setInterval(10);
  nudger->setOnTimer([&] { probe->setEnabled(true); });

  EXPECT_TRUE(driver().run(kBoundMs)) << "re-enabling a running timer restarted its period";
  EXPECT_EQ(idleTicks, 0);
  EXPECT_TRUE(probe->enabled());
  EXPECT_FALSE(disabled->enabled());
}

// ---- posted calls ----

TEST_P(PlatformContract, CallsPostedFromOtherThreadsRunOnTheMainThreadInOrder) {
  constexpr int kCalls = 200;
  const auto mainThread = std::this_thread::get_id();
  std::vector<int> order;
  std::atomic<bool> offMain{false};
  const auto record = [&](int value) {
    if (std::this_thread::get_id() != mainThread) offMain = true;
    order.push_back(value);
    if (order.size() == kCalls + 1) app().terminate();
  };
  std::thread worker([&] {
    for (int i = 0; i < kCalls; ++i)
      app().post([&, i] {
        record(i);
        if (i == 0) app().post([&] { record(-1); });  // runs after the worker's first
      });
  });
  const bool ended = driver().run(kBoundMs);
  worker.join();
  ASSERT_TRUE(ended);
  EXPECT_FALSE(offMain);
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kCalls + 1));
  std::vector<int> fromWorker;
  for (int value : order)
    if (value >= 0) fromWorker.push_back(value);
  for (int i = 0; i < kCalls; ++i) EXPECT_EQ(fromWorker[static_cast<std::size_t>(i)], i);
  EXPECT_GT(std::find(order.begin(), order.end(), -1) - order.begin(), 0);
}

// ---- escaping exceptions ----

TEST_P(PlatformContract, EscapingExceptionsReachTheHandlerAndTheLoopGoesOn) {
  std::vector<std::string> handled;
  app().setExceptionHandler([&](const std::exception& e) { handled.emplace_back(e.what()); });
  auto form = makeForm("TContractThrowingShow");
  platform::FormEvents events;
  events.onShow = [] { throw std::runtime_error("show handler"); };
  form->setEvents(events);

  app().post([] { throw std::runtime_error("posted call"); });
  app().post([&] { form->show(); });
  auto timer = app().createTimer();
  timer->setInterval(10);
  timer->setOnTimer([&] {
    timer->setEnabled(false);
    app().post([&] { app().terminate(); });
    throw std::runtime_error("timer");
  });
  ASSERT_TRUE(driver().run(kBoundMs));
  EXPECT_EQ(handled, (std::vector<std::string>{"posted call", "show handler", "timer"}));
  EXPECT_TRUE(form->visible()) << "a failing show handler kept the form hidden";
}

// ---- hooks and the message filter ----

// Every retrieved message passes the get-message hooks (last installed
// first), then the filter, then reaches its window. A hook that turns it into
// the null message swallows it; a filter that handles it keeps it from the
// window.
TEST_P(PlatformContract, HooksThenTheFilterSeeEveryMessageAndEitherCanSwallowIt) {
  auto form = makeForm("TContractClicks", {200, 150, 300, 200});
  std::vector<MouseButton> pressed;
  platform::FormEvents events;
  events.onMouseDown = [&](MouseButton button, platform::Point) { pressed.push_back(button); };
  form->setEvents(events);

  std::vector<std::string> hooks;
  int rightPresses = 0;
  platform::HookHandle first = 0;
  platform::HookHandle second = 0;
  first = app().installGetMessageHook([&](int code, std::uintptr_t w, Message* m) {
    if (m->message == msg::LButtonUp) hooks.push_back("first");
    return app().callNextHook(first, code, w, m);
  });
  second = app().installGetMessageHook([&](int code, std::uintptr_t w, Message* m) {
    if (m->message == msg::LButtonUp) hooks.push_back("second");
    if (m->message == msg::RButtonDown && ++rightPresses == 1) {
      m->message = msg::Null;  // the first right press only
      return std::intptr_t{1};
    }
    return app().callNextHook(second, code, w, m);
  });
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);

  std::vector<std::uint32_t> filtered;
  int rightReleases = 0;
  app().setMessageFilter([&](Message& m, bool& handled) {
    if (!isButtonMessage(m.message)) return;
    EXPECT_EQ(m.window, form->handle());
    filtered.push_back(m.message);
    handled = m.message == msg::LButtonDown;
    if (m.message == msg::RButtonUp && ++rightReleases == 2) app().terminate();
  });

  form->show();
  driver().click(*form, MouseButton::Right, {20, 30});
  driver().click(*form, MouseButton::Left, {20, 30});
  driver().click(*form, MouseButton::Right, {20, 30});
  ASSERT_TRUE(driver().run(kBoundMs));

  EXPECT_EQ(hooks, (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(filtered, (std::vector<std::uint32_t>{msg::RButtonUp, msg::LButtonDown, msg::LButtonUp,
                                                  msg::RButtonDown, msg::RButtonUp}));
  EXPECT_EQ(pressed, (std::vector<MouseButton>{MouseButton::Right}));
  EXPECT_TRUE(app().removeGetMessageHook(second));
  EXPECT_TRUE(app().removeGetMessageHook(first));
  EXPECT_FALSE(app().removeGetMessageHook(first));
}

// ---- hot keys and atoms ----

TEST_P(PlatformContract, AtomsForNamesLieAbove0xC000AndIgnoreCase) {
  const std::uint16_t atom = app().globalAddAtom("ContractHotKeyAtom");
  EXPECT_GT(atom, 0xC000) << "the hot key id (atom - 0xC000) would be 0, which means none";
  EXPECT_EQ(app().globalAddAtom("contracthotkeyatom"), atom);
  EXPECT_NE(app().globalAddAtom("ContractOtherAtom"), atom);
}

// F9 pressed anywhere arrives as WM_HOTKEY for the application's window
// through the message filter.
TEST_P(PlatformContract, F9ArrivesAsAHotKeyMessageThroughTheFilter) {
  const int id = app().globalAddAtom("ContractF9") - 0xC000;
  ASSERT_TRUE(app().registerHotKey(app().handle(), id, 0, platform::vk::F9));
  EXPECT_FALSE(app().registerHotKey(app().handle(), id + 1, 0, platform::vk::F9))
      << "the same key was registered twice";
  std::vector<Message> hotKeys;
  app().setMessageFilter([&](Message& m, bool& handled) {
    if (m.message != msg::HotKey) return;
    hotKeys.push_back(m);
    handled = true;
    app().terminate();
  });
  driver().pressKey(platform::vk::F9);
  ASSERT_TRUE(driver().run(kBoundMs));
  ASSERT_EQ(hotKeys.size(), 1u);
  EXPECT_EQ(hotKeys[0].window, app().handle());
  EXPECT_EQ(hotKeys[0].wParam, static_cast<std::uintptr_t>(id));
  EXPECT_EQ((hotKeys[0].lParam >> 16) & 0xFFFF, static_cast<std::intptr_t>(platform::vk::F9));
  EXPECT_TRUE(app().unregisterHotKey(app().handle(), id));
  EXPECT_FALSE(app().unregisterHotKey(app().handle(), id));
}

// ---- questions ----

TEST_P(PlatformContract, AQuestionGivesTheButtonPressed) {
  struct Case {
    MessageBoxButtons buttons;
    MessageBoxResult press;
  };
  const Case cases[] = {
      {MessageBoxButtons::YesNo, MessageBoxResult::Yes},
      {MessageBoxButtons::YesNo, MessageBoxResult::No},
      {MessageBoxButtons::OkCancel, MessageBoxResult::Ok},
      {MessageBoxButtons::OkCancel, MessageBoxResult::Cancel},
      {MessageBoxButtons::Ok, MessageBoxResult::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.press));
    bool answered = false;
    auto timer = app().createTimer();
    timer->setInterval(10);
    timer->setOnTimer([&] { answered = answered || driver().answerOpenQuestion(c.press); });
    driver().holdNextQuestion();
    EXPECT_EQ(
        app().messageBox("是否关闭自动更新??", "hint 提示", c.buttons, MessageBoxIcon::Question),
        c.press);
    EXPECT_TRUE(answered);
  }
}

// While a question is up its own loop runs: timers fire and posted calls run,
// the get-message hooks see what it retrieves, but the application's message
// filter does not (F9 then does nothing).
TEST_P(PlatformContract, WhileAQuestionIsUpTimersAndPostedCallsRunButTheFilterDoesNot) {
  const int id = app().globalAddAtom("ContractF9Modal") - 0xC000;
  ASSERT_TRUE(app().registerHotKey(app().handle(), id, 0, platform::vk::F9));
  bool hookSawHotKey = false;
  platform::HookHandle hook = 0;
  hook = app().installGetMessageHook([&](int code, std::uintptr_t w, Message* m) {
    if (m->message == msg::HotKey) hookSawHotKey = true;
    return app().callNextHook(hook, code, w, m);
  });
  int filteredHotKeys = 0;
  app().setMessageFilter([&](Message& m, bool&) {
    if (m.message == msg::HotKey) ++filteredHotKeys;
  });

  bool posted = false;
  std::thread worker([&] { app().post([&] { posted = true; }); });
  worker.join();
  int ticks = 0;
  auto timer = app().createTimer();
  timer->setInterval(10);
  timer->setOnTimer([&] {
    if (++ticks == 1) driver().pressKey(platform::vk::F9);
    if (posted && hookSawHotKey) {
      timer->setEnabled(false);
      driver().answerOpenQuestion(MessageBoxResult::Yes);
    } else if (ticks == 1500) {
      timer->setEnabled(false);
      driver().answerOpenQuestion(MessageBoxResult::No);  // safety net
    }
  });
  driver().holdNextQuestion();
  EXPECT_EQ(app().messageBox("question", "TContractModal", MessageBoxButtons::YesNo,
                             MessageBoxIcon::Question),
            MessageBoxResult::Yes);
  EXPECT_TRUE(posted);
  EXPECT_TRUE(hookSawHotKey);
  EXPECT_EQ(filteredHotKeys, 0);
  EXPECT_GE(ticks, 1);
  app().removeGetMessageHook(hook);
  app().unregisterHotKey(app().handle(), id);
}

// The end of the run (SIGTERM posts it) answers an open question as its
// escape button would, and a question asked afterwards is not shown.
TEST_P(PlatformContract, TerminatingEndsAnOpenQuestionWithItsEscapeButton) {
  bool ranWhileOpen = false;
  auto timer = app().createTimer();
  timer->setInterval(50);
  timer->setOnTimer([&] {
    ranWhileOpen = true;
    timer->setEnabled(false);
    app().terminate();
  });
  driver().holdNextQuestion();
  EXPECT_EQ(app().messageBox("question", "TContractEnding", MessageBoxButtons::OkCancel,
                             MessageBoxIcon::Question),
            MessageBoxResult::Cancel);
  EXPECT_TRUE(ranWhileOpen);
  EXPECT_TRUE(app().terminated());

  struct Case {
    MessageBoxButtons buttons;
    MessageBoxResult expected;
  };
  for (const Case& c : {Case{MessageBoxButtons::YesNo, MessageBoxResult::No},
                        Case{MessageBoxButtons::OkCancel, MessageBoxResult::Cancel},
                        Case{MessageBoxButtons::Ok, MessageBoxResult::Ok}}) {
    EXPECT_EQ(app().messageBox("later", "TContractEnding", c.buttons, MessageBoxIcon::Question),
              c.expected);
  }
}

// A modal form's own loop runs timers while it is up; the call returns when
// the form is hidden, and the end of the run ends it as it ends a question.
TEST_P(PlatformContract, AModalFormReturnsWhenHiddenAndWhenTheRunEnds) {
  std::unique_ptr<Form> form = makeForm("TContractModalForm", {120, 120, 200, 100});
  int ticks = 0;
  auto timer = app().createTimer();
  timer->setInterval(50);
  timer->setOnTimer([&] {
    ++ticks;
    timer->setEnabled(false);
    form->hide();
  });
  driver().holdNextModal();
  form->showModal();
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(form->visible());
  EXPECT_FALSE(app().terminated());

  timer->setOnTimer([&] {
    ++ticks;
    timer->setEnabled(false);
    app().terminate();
  });
  timer->setEnabled(true);
  driver().holdNextModal();
  form->showModal();
  EXPECT_EQ(ticks, 2);
  EXPECT_TRUE(app().terminated());
  EXPECT_FALSE(form->visible());
}

// Minimise takes down every visible form of the application, and restore
// brings back those it took down, not a form hidden meanwhile or one that
// was never shown.
TEST_P(PlatformContract, MinimiseAndRestoreActOnEveryVisibleFormAndOnlyThose) {
  REQUIRE_CAPABILITY(Capability::Iconify);
  std::unique_ptr<Form> a = makeForm("TContractMinA", {100, 100, 200, 100});
  std::unique_ptr<Form> b = makeForm("TContractMinB", {350, 100, 200, 100});
  std::unique_ptr<Form> never = makeForm("TContractMinC", {600, 100, 200, 100});
  a->show();
  b->show();
  const auto minimized = [](const Form& f) {
    return f.windowState() == platform::WindowState::Minimized;
  };
  int step = 0;
  auto timer = app().createTimer();
  timer->setInterval(20);
  timer->setOnTimer([&] {
    if (step == 0) {
      app().minimize();
      step = 1;
    } else if (step == 1 && minimized(*a) && minimized(*b)) {
      EXPECT_FALSE(never->visible());
      b->hide();
      app().restore();
      step = 2;
    } else if (step == 2 && !minimized(*a)) {
      timer->setEnabled(false);
      app().terminate();
    }
  });
  EXPECT_TRUE(driver().run(kBoundMs)) << "stopped at step " << step;
  EXPECT_TRUE(a->showing());
  EXPECT_FALSE(b->visible());
  EXPECT_FALSE(never->visible());
}

// The monitors as the core places windows on them: the primary one first,
// at the corner of the virtual screen and of the screen's size, holding the
// work area; no two of them overlap.
TEST_P(PlatformContract, MonitorsStartWithThePrimaryScreen) {
  const platform::System& system = driver().system();
  const std::vector<platform::Rect> monitors = system.monitors();
  ASSERT_FALSE(monitors.empty());
  const platform::Size screen = system.screenSize();
  EXPECT_EQ(monitors.front(), (platform::Rect{0, 0, screen.width, screen.height}));
  const platform::Rect work = system.workArea();
  EXPECT_GE(work.left, 0);
  EXPECT_GE(work.top, 0);
  EXPECT_LE(work.left + work.width, screen.width);
  EXPECT_LE(work.top + work.height, screen.height);
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    EXPECT_GT(monitors[i].width, 0);
    EXPECT_GT(monitors[i].height, 0);
    for (std::size_t j = i + 1; j < monitors.size(); ++j) {
      const platform::Rect& a = monitors[i];
      const platform::Rect& b = monitors[j];
      EXPECT_FALSE(a.left < b.left + b.width && b.left < a.left + a.width &&
                   a.top < b.top + b.height && b.top < a.top + a.height)
          << "monitors " << i << " and " << j << " overlap";
    }
  }
}

}  // namespace contract
