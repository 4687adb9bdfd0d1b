// The Win32 application object on the real message loop, beyond the
// platform contract (tests/backends/contract): the filter before a window's
// own handler, and the main form's part in the run.
#include <thread>
#include <vector>

#include "tests/backends/win32/ui_test_support.h"

namespace {

using win32_test::UiTest;

using ApplicationTest = UiTest;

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
    if (seen == 2) app.post([&] { app.terminate(); });
  });
  HWND target = platform::win32::toHwnd(form->handle());
  PostMessageW(target, WM_APP + 7, 0, 0);
  PostMessageW(target, WM_APP + 7, 0, 0);
  ASSERT_TRUE(runUntilTerminated());
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(delivered, 1);
}

TEST_F(ApplicationTest, RunShowsTheMainFormAndClosingItEndsTheLoop) {
  auto main = windows.createForm(style("MainFormOfTest"));
  app.setMainForm(*main);
  bool shownInLoop = false;
  app.post([&] {
    shownInLoop = main->showing();
    PostMessageW(platform::win32::toHwnd(main->handle()), WM_CLOSE, 0, 0);
  });
  ASSERT_TRUE(runUntilTerminated());
  EXPECT_TRUE(shownInLoop);
  EXPECT_TRUE(app.terminated());
  EXPECT_FALSE(main->visible());
}

}  // namespace
