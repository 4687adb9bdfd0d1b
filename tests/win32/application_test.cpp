// The Win32 application object on the real message loop: timers, posted
// calls, the get-message hooks, the message filter, hot keys and atoms.
#include <thread>
#include <vector>

#include "tests/win32/ui_test_support.h"

namespace {

using win32_test::UiTest;

using ApplicationTest = UiTest;

// Setting an interval and a handler is enough here: the test never calls setEnabled(true), so a
// new timer is expected to run on its own.
TEST_F(ApplicationTest, TimerFiresFromTheLoopUntilDisabled) {
  auto timer = app.createTimer();
  int fired = 0;
  timer->setInterval(10);
  timer->setOnTimer([&] {
    // Disabling the timer from inside its own handler keeps the count at 3. The call to terminate
    // is posted, so it runs from the loop after this handler has returned.
    if (++fired == 3) {
      timer->setEnabled(false);
      app.post([&] { app.terminate(); });
    }
  });
  ASSERT_TRUE(runUntilTerminated());
  EXPECT_EQ(fired, 3);
  EXPECT_FALSE(timer->enabled());
}

TEST_F(ApplicationTest, DisabledTimerAndTimerWithoutIntervalNeverFire) {
  auto disabled = app.createTimer();
  auto zero = app.createTimer();
  int fired = 0;
  disabled->setInterval(10);
  disabled->setOnTimer([&] { ++fired; });
  // Both timers start out able to fire; one is then stopped through its flag, the other through
  // its interval.
  disabled->setEnabled(false);
  zero->setInterval(10);
  zero->setOnTimer([&] { ++fired; });
  zero->setInterval(0);  // a running timer stops
  // The third timer leaves the other two 200 ms, twenty of their 10 ms intervals, in which a wrong
  // tick would show up in the count.
  auto end = app.createTimer();
  end->setInterval(200);
  end->setOnTimer([&] { app.terminate(); });
  ASSERT_TRUE(runUntilTerminated());
  EXPECT_EQ(fired, 0);
}

TEST_F(ApplicationTest, CallsPostedFromAnotherThreadRunOnTheMainThreadInOrder) {
  const DWORD mainThread = GetCurrentThreadId();
  std::vector<int> order;
  std::vector<DWORD> threads;
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i)
      app.post([&, i] {
        // The vectors need no lock: the worker only queues these calls, and the main thread runs
        // them. i is captured by value because the worker's loop has moved on by the time a call
        // runs.
        order.push_back(i);
        threads.push_back(GetCurrentThreadId());
        if (i == 4) app.terminate();
      });
  });
  // Joining first means that all five calls are queued before the loop starts, so post has to keep
  // them until then.
  worker.join();
  ASSERT_TRUE(runUntilTerminated());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  for (DWORD thread : threads) EXPECT_EQ(thread, mainThread);
}

TEST_F(ApplicationTest, ExceptionFromAHandlerGoesToTheExceptionHandlerAndTheLoopGoesOn) {
  std::vector<std::string> caught;
  app.setExceptionHandler([&](const std::exception& e) { caught.emplace_back(e.what()); });
  app.post([] { throw std::runtime_error("first"); });
  // This second call is the proof that the loop survived: if the exception had ended it, terminate
  // would not be reached from here.
  app.post([&] { app.terminate(); });
  ASSERT_TRUE(runUntilTerminated());
  EXPECT_EQ(caught, (std::vector<std::string>{"first"}));
}

// The hooks run inside GetMessage, last installed first; a hook that turns
// the message into WM_NULL and answers 1 swallows it before the filter and
// the window see it.
TEST_F(ApplicationTest, GetMessageHooksRunBeforeTheFilterAndCanSwallowAMessage) {
  auto form = windows.createForm(style("HookTarget"));
  std::vector<UINT> hookOrder;
  std::vector<UINT> filtered;
  std::vector<UINT> delivered;
  platform::FormEvents events;
  events.onWindowMessage = [&](const platform::Message& m, std::intptr_t&) {
    if (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONDOWN || m.message == WM_RBUTTONUP)
      delivered.push_back(m.message);
    return false;
  };
  form->setEvents(events);

  // The lambda captures the handle by reference because it is assigned only when the install call
  // returns. The hook reads it later, when the loop fetches a message.
  platform::HookHandle first = app.installGetMessageHook(
      [&](int code, std::uintptr_t wParam, platform::Message* m) -> std::intptr_t {
        if (m->message == WM_RBUTTONUP) hookOrder.push_back(1);
        return app.callNextHook(first, code, wParam, m);
      });
  platform::HookHandle second = app.installGetMessageHook(
      [&](int code, std::uintptr_t wParam, platform::Message* m) -> std::intptr_t {
        // Only WM_RBUTTONUP is recorded, since it passes through both hooks once and so gives
        // exactly one entry for each, 2 and then 1.
        if (m->message == WM_RBUTTONUP) hookOrder.push_back(2);
        // Returning without callNextHook also keeps the message from the hook installed first. The
        // change is made in place through m, so the loop goes on with WM_NULL.
        if (m->message == WM_RBUTTONDOWN) {
          m->message = platform::msg::Null;
          return 1;
        }
        return app.callNextHook(second, code, wParam, m);
      });
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  app.setMessageFilter([&](platform::Message& m, bool&) {
    if (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONDOWN || m.message == WM_RBUTTONUP)
      filtered.push_back(m.message);
    // WM_LBUTTONUP is posted last, so the other two are through before the loop is told to end.
    // The message in hand must still reach the window, as the delivered list below expects.
    if (m.message == WM_LBUTTONUP) app.terminate();
  });

  HWND target = platform::win32::toHwnd(form->handle());
  PostMessageW(target, WM_RBUTTONDOWN, 0, 0);
  PostMessageW(target, WM_RBUTTONUP, 0, 0);
  PostMessageW(target, WM_LBUTTONUP, 0, 0);
  ASSERT_TRUE(runUntilTerminated());

  EXPECT_EQ(hookOrder, (std::vector<UINT>{2, 1}));
  EXPECT_EQ(filtered, (std::vector<UINT>{WM_RBUTTONUP, WM_LBUTTONUP}));
  EXPECT_EQ(delivered, (std::vector<UINT>{WM_RBUTTONUP, WM_LBUTTONUP}));
  // Removal answers true once per handle; the repeated call for the first handle finds nothing to
  // remove and answers false.
  EXPECT_TRUE(app.removeGetMessageHook(second));
  EXPECT_TRUE(app.removeGetMessageHook(first));
  EXPECT_FALSE(app.removeGetMessageHook(first));
}

TEST_F(ApplicationTest, FilterThatHandlesAMessageKeepsItFromTheWindow) {
  auto form = windows.createForm(style("FilterTarget"));
  int delivered = 0;
  platform::FormEvents events;
  events.onWindowMessage = [&](const platform::Message& m, std::intptr_t&) {
    if (m.message == WM_APP + 7) ++delivered;
    return false;
  };
  form->setEvents(events);
  int seen = 0;
  app.setMessageFilter([&](platform::Message& m, bool& handled) {
    if (m.message != WM_APP + 7) return;
    handled = ++seen == 1;  // the first is handled, the second goes through
    // Posted rather than called, so the loop is ended by a later call and not from within the
    // filter that is still deciding on this message.
    if (seen == 2) app.post([&] { app.terminate(); });
  });
  HWND target = platform::win32::toHwnd(form->handle());
  PostMessageW(target, WM_APP + 7, 0, 0);
  PostMessageW(target, WM_APP + 7, 0, 0);
  ASSERT_TRUE(runUntilTerminated());
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(delivered, 1);
}

TEST_F(ApplicationTest, AtomsForNamesStartAt0xC000AndRepeatForTheSameName) {
  // Win32 keeps atoms for strings in the range 0xC000 to 0xFFFF, and adding a name that already
  // exists gives back its atom.
  const std::uint16_t atom = app.globalAddAtom("LauncherTestHotKeyAtom");
  EXPECT_GE(atom, 0xC000);
  EXPECT_EQ(app.globalAddAtom("LauncherTestHotKeyAtom"), atom);
  EXPECT_NE(app.globalAddAtom("LauncherTestOtherAtom"), atom);
}

TEST_F(ApplicationTest, RegisteredF9ArrivesAsHotKeyMessageThroughTheFilter) {
  // Win32 wants an application's hot key ids between 0 and 0xBFFF, so the atom's base is taken
  // off: atom 0xC012 would give id 0x12.
  const int id = app.globalAddAtom("LauncherTestF9") - 0xC000;
  ASSERT_TRUE(app.registerHotKey(app.handle(), id, 0, platform::vk::F9));
  std::vector<platform::Message> hotKeys;
  app.setMessageFilter([&](platform::Message& m, bool& handled) {
    if (m.message != platform::msg::HotKey) return;
    // The message is copied because m is only a reference to the loop's own message; the checks
    // run after the loop has ended.
    hotKeys.push_back(m);
    handled = true;
    app.terminate();
  });
  // The key press is sent from a posted call, so the loop is already running and the filter is in
  // place when it arrives.
  app.post([] {
    INPUT keys[2]{};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_F9;
    // The release is sent along with the press so that F9 does not stay down for the rest of the
    // session. Only the press raises the hot key, hence the single message expected below.
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
  });
  ASSERT_TRUE(runUntilTerminated());
  ASSERT_EQ(hotKeys.size(), 1u);
  EXPECT_EQ(hotKeys[0].window, app.handle());
  EXPECT_EQ(static_cast<int>(hotKeys[0].wParam), id);
  EXPECT_TRUE(app.unregisterHotKey(app.handle(), id));
  EXPECT_FALSE(app.unregisterHotKey(app.handle(), id));
}

// A helper thread answers the real message box by its buttons.
TEST_F(ApplicationTest, MessageBoxGivesTheButtonThatWasPressed) {
  struct Case {
    platform::MessageBoxButtons buttons;
    int press;
    platform::MessageBoxResult expected;
  };
  const Case cases[] = {
      {platform::MessageBoxButtons::YesNo, IDYES, platform::MessageBoxResult::Yes},
      {platform::MessageBoxButtons::YesNo, IDNO, platform::MessageBoxResult::No},
      {platform::MessageBoxButtons::OkCancel, IDCANCEL, platform::MessageBoxResult::Cancel},
      {platform::MessageBoxButtons::Ok, IDOK, platform::MessageBoxResult::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    // messageBox blocks this thread until it is answered, so the answer has to come from another
    // one. The button id is copied into the thread.
    std::thread answer([press = c.press] {
      // The search gives up after 200 tries of 50 ms, about 10 seconds. #32770 is the window class
      // of Windows dialogs, message boxes included.
      for (int i = 0; i < 200; ++i) {
        if (HWND box = FindWindowW(L"#32770", L"hint 提示")) {
          // This is the notification a dialog gets from a clicked button: the button id in the low
          // word, BN_CLICKED in the high word.
          PostMessageW(box, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
          return;
        }
        Sleep(50);
      }
    });
    const platform::MessageBoxResult result = app.messageBox(
        "是否关闭自动更新??", "hint 提示", c.buttons, platform::MessageBoxIcon::Question);
    answer.join();
    EXPECT_EQ(result, c.expected);
  }
}

// The end of the run answers an open question as its escape button would,
// and a question asked afterwards is not shown.
TEST_F(ApplicationTest, TerminatingEndsAnOpenQuestion) {
  auto timer = app.createTimer();
  bool ranWhileOpen = false;
  timer->setOnTimer([&] {
    // Ticks that come before the box exists do nothing, so terminate is called only while the
    // question is open. The box's own modal loop delivers these ticks.
    if (!FindWindowW(L"#32770", L"ending")) return;
    ranWhileOpen = true;
    timer->setEnabled(false);
    app.terminate();
  });
  timer->setInterval(50);
  timer->setEnabled(true);
  EXPECT_EQ(app.messageBox("question", "ending", platform::MessageBoxButtons::OkCancel,
                           platform::MessageBoxIcon::Question),
            platform::MessageBoxResult::Cancel);
  EXPECT_TRUE(ranWhileOpen);
  EXPECT_EQ(FindWindowW(L"#32770", L"ending"), nullptr);
  // The application is already terminated, so no thread is needed to answer this one. For YesNo,
  // which has no Cancel, the answer is No.
  EXPECT_EQ(app.messageBox("later", "ending", platform::MessageBoxButtons::YesNo,
                           platform::MessageBoxIcon::Question),
            platform::MessageBoxResult::No);
  MSG quit;
  // Takes out a WM_QUIT if one is left in this thread's queue; it would otherwise end the next
  // message loop run on the thread.
  PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

TEST_F(ApplicationTest, RunShowsTheMainFormAndClosingItEndsTheLoop) {
  auto main = windows.createForm(style("MainFormOfTest"));
  app.setMainForm(*main);
  bool shownInLoop = false;
  app.post([&] {
    // The test never shows the form itself, so a true value here, read from inside the loop, means
    // that the run did it.
    shownInLoop = main->showing();
    PostMessageW(platform::win32::toHwnd(main->handle()), WM_CLOSE, 0, 0);
  });
  ASSERT_TRUE(runUntilTerminated());
  EXPECT_TRUE(shownInLoop);
  EXPECT_TRUE(app.terminated());
  EXPECT_FALSE(main->visible());
}

}  // namespace
