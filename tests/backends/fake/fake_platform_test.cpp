// The fake platform's own behaviour: scenario tests rely on it.
#include "tests/support/fake_platform.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::AppendResult;
using platform::MessageBoxButtons;
using platform::MessageBoxIcon;
using platform::MessageBoxResult;

// Drives the fake platform step by step and compares what it records with exact expected values.
// Virtual time moves through advance(), which fires due timers and runs the calls they post, while
// pumpPosted() drains the posted queue on request. Key messages enter through deliver() and pass
// the hooks and then the filter before they count as dispatched; message box answers and append
// results are scripted in queues beforehand. Most tests share a fixture with a new platform each;
// the folder and thread tests build their own.
platform::FormStyle styleOf(const std::string& className, bool layered = false) {
  platform::FormStyle style;
  style.className = className;
  style.layered = layered;
  return style;
}

class FakePlatformTest : public ::testing::Test {
 protected:
  fake::FakePlatform platform;
  // Bound to the platform declared above it, so the two members must stay in this order.
  fake::FakeApplication& app = platform.application();
};

TEST_F(FakePlatformTest, AdvanceFiresTimersInTimeOrderWithPostedCallsBetween) {
  std::vector<std::string> events;
  auto fast = app.createTimer();
  // Nothing calls setEnabled(): an interval and a handler are enough to make a timer run.
  fast->setInterval(10);
  fast->setOnTimer([&] {
    events.push_back("fast@" + std::to_string(platform.clock().elapsed()));
    // Queued rather than run in place, so it shows where the fake drains the queue: after this
    // handler and before the next timer.
    app.post([&] { events.push_back("posted"); });
  });
  auto slow = app.createTimer();
  slow->setInterval(25);
  slow->setOnTimer([&] { events.push_back("slow@" + std::to_string(platform.clock().elapsed())); });
  const std::uint32_t ticksBefore = app.tickCount();

  platform.advance(30);

  EXPECT_EQ(events, (std::vector<std::string>{"fast@10", "posted", "fast@20", "posted", "slow@25",
                                              "fast@30", "posted"}));
  // The subtraction is unsigned, so it gives the elapsed time even if the counter wraps in
  // between.
  EXPECT_EQ(app.tickCount() - ticksBefore, 30u);

  events.clear();
  platform.advance(70);  // up to 100: fast 7 more times, slow at 50 and 75 and 100
  // Each firing of the fast timer posts one call, so this counts its firings at 40, 50 and so on
  // to 100.
  EXPECT_EQ(std::count(events.begin(), events.end(), "posted"), 7);
  // Both are due at 100: the older timer fires first, its posted call runs before the next.
  EXPECT_EQ((std::vector<std::string>(events.end() - 3, events.end())),
            (std::vector<std::string>{"fast@100", "posted", "slow@100"}));
}

TEST_F(FakePlatformTest, TimersStopRestartAndDieInsideTheirOwnHandler) {
  int fired = 0;
  auto timer = app.createTimer();
  timer->setInterval(10);
  timer->setOnTimer([&] {
    if (++fired == 3) timer.reset();  // destroyed by its own handler
  });
  // Fires at 10, 20 and 30; the remaining 70 ms must pass without touching the destroyed timer.
  platform.advance(100);
  EXPECT_EQ(fired, 3);

  int restarted = 0;
  auto other = app.createTimer();
  other->setInterval(100);
  other->setOnTimer([&] { ++restarted; });
  // Stops 10 ms short of the period. The restart below moves the due time from 100 to 190 ms after
  // the start, so the second 90 ms, ending at 180, still fires nothing.
  platform.advance(90);
  other->setInterval(100);  // restarts the period, as SetTimer does
  platform.advance(90);
  EXPECT_EQ(restarted, 0);
  // Five whole periods pass while disabled and none is made up later: after enabling, 100 ms bring
  // exactly one firing.
  other->setEnabled(false);
  platform.advance(500);
  EXPECT_EQ(restarted, 0);
  other->setEnabled(true);
  platform.advance(100);
  EXPECT_EQ(restarted, 1);
}

TEST_F(FakePlatformTest, TickCountWrapsAndLocalTimeFollowsVirtualTime) {
  // 16 ticks below the 32-bit wrap, so 2032 ms later the counter reads 2032 - 16 = 2016.
  platform.clock().setTickCount(0xFFFFFFF0u);
  platform.system().setLocalTime({2024, 12, 31, 23, 59, 59});
  // Two seconds and 32 ms: 23:59:59 on the last day of the year becomes 00:00:01 on the first of
  // the next, carrying through every field.
  platform.advance(2032);
  EXPECT_EQ(app.tickCount(), 2032u - 16u);
  const platform::LocalTime now = platform.system().localTime();
  EXPECT_EQ((std::vector<int>{now.year, now.month, now.day, now.hour, now.minute, now.second}),
            (std::vector<int>{2025, 1, 1, 0, 0, 1}));
}

TEST_F(FakePlatformTest, PostedCallsFromAnyThreadRunInOrderOnPump) {
  std::vector<int> order;
  std::thread worker([&] {
    // The loop variable is captured by value, because the calls run long after the loop has ended.
    for (int i = 0; i < 3; ++i) app.post([&order, i] { order.push_back(i); });
  });
  // Joining first fixes the order: the worker's three calls are queued before the one posted
  // below.
  worker.join();
  app.post([&] { app.post([&] { order.push_back(99); }); });  // posted while pumping
  // Three from the worker and the outer call; the inner one does not exist until the outer one
  // runs.
  EXPECT_EQ(app.pendingPosted(), 4u);
  // The pump goes on until the queue is empty, so it also counts the call posted during pumping.
  EXPECT_EQ(platform.pumpPosted(), 5u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 99}));
}

TEST_F(FakePlatformTest, GetMessageHooksChainFromLastInstalledThenFilterThenDispatch) {
  std::vector<std::string> seen;
  // Declared ahead and captured by reference: each hook passes its own handle to callNextHook(),
  // and that handle is known only once the installation has returned.
  platform::HookHandle first = 0;
  platform::HookHandle second = 0;
  first = app.installGetMessageHook([&](int code, std::uintptr_t wParam, platform::Message* m) {
    seen.push_back("first");
    if (m->wParam == platform::vk::F5) m->message = platform::msg::Null;  // swallowed
    return app.callNextHook(first, code, wParam, m);
  });
  second = app.installGetMessageHook([&](int code, std::uintptr_t wParam, platform::Message* m) {
    seen.push_back("second");
    return app.callNextHook(second, code, wParam, m);
  });
  app.setMessageFilter([&](platform::Message& m, bool& handled) {
    seen.push_back("filter");
    // Marking a message handled keeps it from being dispatched; F12 takes this way out, F5 the
    // hook's.
    handled = m.wParam == platform::vk::F12;
  });
  const platform::WindowHandle target = app.addForeignWindow("Other");

  // deliver() answers whether the message got as far as dispatch.
  EXPECT_TRUE(app.deliver({target, platform::msg::KeyDown, platform::vk::F9, 0, {}}));
  EXPECT_EQ(seen, (std::vector<std::string>{"second", "first", "filter"}));
  EXPECT_FALSE(app.deliver({target, platform::msg::KeyDown, platform::vk::F5, 0, {}}));
  EXPECT_FALSE(app.deliver({target, platform::msg::KeyDown, platform::vk::F12, 0, {}}));
  ASSERT_EQ(app.dispatched().size(), 1u);
  EXPECT_EQ(app.dispatched()[0].wParam, platform::vk::F9);

  // With the newer hook gone the older one heads the chain and still sees messages.
  EXPECT_TRUE(app.removeGetMessageHook(second));
  seen.clear();
  app.deliver({target, platform::msg::KeyUp, platform::vk::F9, 0, {}});
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "filter"}));
}

TEST_F(FakePlatformTest, HotKeysRegisterUnlessTakenAndArriveAsHotKeyMessages) {
  const std::uint16_t atom = app.globalAddAtom("MyHotKey");
  EXPECT_GT(atom, 0xC000);
  // Atom names are matched without regard to case, so this finds the existing atom instead of
  // adding one.
  EXPECT_EQ(app.globalAddAtom("myhotkey"), atom);
  EXPECT_NE(app.globalAddAtom("Other"), atom);
  // String atoms start at 0xC000 on Windows, while an application's hot key ids must lie below it;
  // the subtraction maps one range into the other.
  const int id = atom - 0xC000;

  // Plays the part of another program holding F9; passing false afterwards lets go of it.
  app.setHotKeyTaken(0, platform::vk::F9);
  EXPECT_FALSE(app.registerHotKey(app.handle(), id, 0, platform::vk::F9));
  app.setHotKeyTaken(0, platform::vk::F9, false);
  EXPECT_TRUE(app.registerHotKey(app.handle(), id, 0, platform::vk::F9));
  // A different id does not help: the key combination itself can be registered once.
  EXPECT_FALSE(app.registerHotKey(app.handle(), id + 1, 0, platform::vk::F9));  // ours now

  std::vector<platform::Message> filtered;
  app.setMessageFilter([&](platform::Message& m, bool&) { filtered.push_back(m); });
  EXPECT_TRUE(app.pressHotKey(id));
  ASSERT_EQ(filtered.size(), 1u);
  EXPECT_EQ(filtered[0].window, app.handle());
  EXPECT_EQ(filtered[0].message, platform::msg::HotKey);
  EXPECT_EQ(filtered[0].wParam, static_cast<std::uintptr_t>(id));
  // As in WM_HOTKEY, the high word of lParam holds the virtual key and the low word the modifiers.
  EXPECT_EQ(filtered[0].lParam >> 16, platform::vk::F9);

  EXPECT_TRUE(app.unregisterHotKey(app.handle(), id));
  EXPECT_FALSE(app.pressHotKey(id));
}

TEST_F(FakePlatformTest, EscapingExceptionsGoToTheHandlerButProcessExitPassesThrough) {
  std::vector<std::string> handled;
  app.setExceptionHandler([&](const std::exception& e) { handled.emplace_back(e.what()); });
  auto timer = app.createTimer();
  timer->setInterval(10);
  timer->setOnTimer([] { throw std::runtime_error("boom"); });
  // Two periods, two reports: an exception from the handler does not stop the timer or end
  // advance().
  platform.advance(20);
  EXPECT_EQ(handled, (std::vector<std::string>{"boom", "boom"}));

  timer->setOnTimer([&] { platform.system().exitProcess(3); });
  // exitProcess() throws instead of ending the test program. The exception must unwind through
  // advance() to the caller, or code after a simulated exit would go on running.
  EXPECT_THROW(platform.advance(10), fake::ProcessExit);
  EXPECT_EQ(platform.system().exitCode(), 3);
}

TEST_F(FakePlatformTest, MessageBoxesAreRecordedAndAnsweredFromTheQueue) {
  app.queueAnswer(MessageBoxResult::Yes);
  app.queueAnswer(MessageBoxResult::Cancel);
  EXPECT_EQ(app.messageBox("Quit?", "Title", MessageBoxButtons::YesNo, MessageBoxIcon::Question),
            MessageBoxResult::Yes);
  EXPECT_EQ(app.messageBox("Go?", "Title", MessageBoxButtons::OkCancel, MessageBoxIcon::Warning),
            MessageBoxResult::Cancel);
  // Starts as Yes so that the No checked below can only come from the call.
  MessageBoxResult unanswered = MessageBoxResult::Yes;
  // An empty answer queue fails the running test. The macro catches that expected failure, so this
  // test passes while a scenario that forgot an answer would not.
  EXPECT_NONFATAL_FAILURE(
      unanswered = app.messageBox("Again?", "T", MessageBoxButtons::YesNo, MessageBoxIcon::None),
      "no answer queued");
  EXPECT_EQ(unanswered, MessageBoxResult::No);
  // The unanswered box is recorded as well.
  ASSERT_EQ(app.messageBoxes().size(), 3u);
  EXPECT_EQ(app.messageBoxes()[1].text, "Go?");
  EXPECT_EQ(app.messageBoxes()[1].icon, MessageBoxIcon::Warning);
}

TEST_F(FakePlatformTest, AppendExclusiveWritesRealFilesAfterScriptedBusyAnswers) {
  fake::FakeSystem& system = platform.system();
  const std::string log = system.tempPath() + "x.log";
  // The first two calls take these answers; once they are used up, calls reach the file system.
  system.queueAppendResults({AppendResult::Busy, AppendResult::Busy});
  const platform::Bytes line = {'a', '\n'};
  EXPECT_EQ(system.appendExclusive(log, line), AppendResult::Busy);
  EXPECT_EQ(system.appendExclusive(log, line), AppendResult::Busy);
  // A scripted Busy writes nothing and does not even create the file.
  EXPECT_FALSE(std::filesystem::exists(fake::toPath(log)));
  EXPECT_EQ(system.appendExclusive(log, line), AppendResult::Ok);
  EXPECT_EQ(system.appendExclusive(log, line), AppendResult::Ok);
  std::ifstream in(fake::toPath(log), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a\na\n");
  // Busy attempts count too: two scripted and two real.
  EXPECT_EQ(system.appendCalls(), 4);
}

TEST(FakePlatformFolderTest, OwnsAFreshTempFolderWithTheExecutableAndRemovesIt) {
  // Kept outside the block so that the path can still be checked after the platform is destroyed.
  std::filesystem::path folder;
  {
    fake::FakePlatform platform;
    folder = platform.folder();
    const std::string temp = platform.system().tempPath();
    // Stops the test here, since back() on an empty string is undefined.
    ASSERT_FALSE(temp.empty());
    // Callers append a file name directly to this path, so it must end with the separator.
    EXPECT_EQ(temp.back(), static_cast<char>(std::filesystem::path::preferred_separator));
    EXPECT_TRUE(std::filesystem::is_regular_file(fake::toPath(platform.system().executablePath())));
    EXPECT_TRUE(std::filesystem::is_directory(fake::toPath(platform.system().desktopFolder())));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(FakePlatformTest, ZOrderKeepsTheTopmostBandAbove) {
  using platform::ZOrder;
  auto a = platform.windows().createForm(styleOf("A"));
  auto b = platform.windows().createForm(styleOf("B"));
  auto c = platform.windows().createForm(styleOf("C"));
  const auto A = a->handle(), B = b->handle(), C = c->handle();
  auto& desktop = platform.desktop();
  EXPECT_EQ(desktop.zOrder(), (std::vector{C, B, A}));  // newest on top

  struct Step {
    platform::Form* form;
    ZOrder order;
    std::vector<platform::WindowHandle> expected;
  };
  // The steps build on each other, each starting from the order the one before left. For example B
  // raised to Top in A, C, B passes C but stays under A, which is topmost.
  const Step steps[] = {
      {a.get(), ZOrder::Topmost, {A, C, B}},
      {b.get(), ZOrder::Top, {A, B, C}},  // top of the normal band only
      {c.get(), ZOrder::Topmost, {C, A, B}},
      {a.get(), ZOrder::NoTopmost, {C, A, B}},  // first of the normal band
      {c.get(), ZOrder::Bottom, {A, B, C}},     // leaves the topmost band
  };
  for (const Step& step : steps) {
    step.form->setZOrder(step.order);
    EXPECT_EQ(desktop.zOrder(), step.expected) << "after " << static_cast<int>(step.order);
  }
  // Going to the bottom also cleared the topmost flag that the third step had set.
  EXPECT_FALSE(c->topmost());

  // Class names are compared without regard to case.
  EXPECT_EQ(app.findWindowByClass("b"), B);
  auto label = a->createLabel({});
  // Gives a three-level chain: the inner window's parent is the label, the label's is the form,
  // and the form has none, reported as 0.
  const auto inner = app.addChildWindow(label->handle());
  EXPECT_EQ(app.parentWindow(inner), label->handle());
  EXPECT_EQ(app.parentWindow(label->handle()), A);
  EXPECT_EQ(app.parentWindow(A), 0u);
}

TEST_F(FakePlatformTest, PicturesAreMeasuredFromTheirHeaders) {
  auto form = platform.windows().createForm(styleOf("Layered", true));
  EXPECT_EQ(form->setLayeredPicture(fake::pngHeader(320, 200), 255), (platform::Size{320, 200}));
  // A layered form does not take a bitmap and reports 0 by 0, though the button below accepts the
  // same format.
  EXPECT_EQ(form->setLayeredPicture(fake::bmpHeader(320, 200), 255), (platform::Size{0, 0}));

  auto button = form->createImageButton({5, 5, 1, 1});
  button->setAutoSize(true);
  // Bytes in a format the button does not know are refused.
  EXPECT_FALSE(button->setFace(platform::ImageButton::Face::Normal, {'G', 'I', 'F', '8'}));
  EXPECT_TRUE(button->setFace(platform::ImageButton::Face::Over, fake::bmpHeader(7, 7)));
  EXPECT_EQ(button->bounds(), (platform::Rect{5, 5, 1, 1}));  // only the normal face sizes it
  EXPECT_TRUE(button->setFace(platform::ImageButton::Face::Normal, fake::pngHeader(64, 24)));
  EXPECT_EQ(button->bounds(), (platform::Rect{5, 5, 64, 24}));
}

}  // namespace

namespace {

// The scenario suite relies on this: a window, dialog, timer or browser call
// from a worker thread fails the running test.
TEST(FakePlatformThreadTest, InterfaceCallsOffTheMainThreadFailTheTest) {
  fake::FakePlatform platform;
  auto form = platform.windows().createForm({});
  auto timer = platform.application().createTimer();
  // Joins before returning, so a failure on the worker is reported while the surrounding macro
  // still listens and the captured references are still valid.
  const auto offMainThread = [](const std::function<void()>& call) {
    std::thread worker(call);
    worker.join();
  };
  // The plain macro sees failures of the current thread only; these are raised on the worker.
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(offMainThread([&] { form->setCaption("x"); }),
                                         "FakeForm::setCaption was called off the main thread");
  // The macros expect exactly one failure, so an answer is queued to keep the empty-queue failure
  // out of the way.
  platform.application().queueAnswer(platform::MessageBoxResult::Ok);
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
      offMainThread([&] {
        platform.application().messageBox("text", "caption", platform::MessageBoxButtons::Ok,
                                          platform::MessageBoxIcon::None);
      }),
      "FakeApplication::messageBox was called off the main thread");
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(offMainThread([&] { timer->setEnabled(true); }),
                                         "FakeTimer::setEnabled was called off the main thread");
  // Posting is how a worker reaches the windows, and is allowed.
  offMainThread([&] { platform.application().post([&] { form->hide(); }); });
  // The posted hide() runs here, on the main thread, and so raises no failure.
  platform.application().pumpPosted();
}

}  // namespace
