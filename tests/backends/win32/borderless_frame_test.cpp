// The borderless, resizable form (the game window's kind) as the real window
// procedure answers the system: no frame of the system's own, resize zones
// where the player sees the window's edges, maximised over the work area of
// its monitor, and the title bar's menu under its button.
#include <memory>
#include <optional>

#include "game/frame_geometry.h"
#include "platform/win32/ui/handles.h"
#include "tests/backends/win32/ui_test_support.h"

namespace {

using platform::win32::toHwnd;

constexpr platform::Rect kBounds{120, 90, 400, 300};

class BorderlessFrameTest : public win32_test::UiTest {
 protected:
  BorderlessFrameTest() {
    platform::FormStyle s = style("TBorderlessFrame");
    s.bounds = kBounds;
    s.resizable = true;
    s.minimumSize = {130, 50};
    form = windows.createForm(s);
    hwnd = toHwnd(form->handle());
  }

  // The zones as the game window answers them, or none while its size is
  // fixed (the default answer then).
  void answerZones(const bool& fixed) {
    platform::FormEvents events;
    events.onWindowMessage = [this, &fixed](const platform::Message& m, std::intptr_t& result) {
      if (m.message != platform::msg::NcHitTest || fixed) return false;
      const auto zone = launcher::resizeZoneAt(*form, m.lParam);
      if (zone) result = *zone;
      return zone.has_value();
    };
    form->setEvents(events);
  }

  LRESULT hitTestAtClient(int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
  }

  RECT workAreaOfMonitor() {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
    monitor = info.rcMonitor;
    return info.rcWork;
  }

  std::unique_ptr<platform::Form> form;
  HWND hwnd = nullptr;
  RECT monitor{};
};

TEST_F(BorderlessFrameTest, ClientAreaIsTheWholeWindow) {
  form->show();
  RECT window{};
  GetWindowRect(hwnd, &window);
  EXPECT_EQ(window.left, kBounds.left);
  EXPECT_EQ(window.right - window.left, kBounds.width);
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, kBounds.width);
  EXPECT_EQ(client.bottom, kBounds.height);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  EXPECT_EQ(origin.x, window.left);
  EXPECT_EQ(origin.y, window.top);
  EXPECT_EQ(form->clientSize(), (platform::Size{kBounds.width, kBounds.height}));

  // Asked directly, the window keeps no border for itself.
  NCCALCSIZE_PARAMS params{};
  params.rgrc[0] = window;
  EXPECT_EQ(SendMessageW(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params)), 0);
  EXPECT_TRUE(EqualRect(&params.rgrc[0], &window));
}

// Client points against the window procedure's answers: a window whose size
// is free resizes from its outer pixels; one whose size is fixed answers
// "client" everywhere, so that the system resizes it from no edge.
TEST_F(BorderlessFrameTest, ResizeZonesLieAtTheEdgesTheWindowShows) {
  bool fixed = false;
  answerZones(fixed);
  form->show();
  const int w = kBounds.width;
  const int h = kBounds.height;
  const struct {
    int x, y;
    LRESULT free;
  } cases[] = {
      {0, 0, HTTOPLEFT},
      {5, 5, HTTOPLEFT},
      {9, 9, HTTOPLEFT},
      {10, 2, HTTOP},
      {50, 2, HTTOP},
      {50, 3, HTCLIENT},
      {50, 5, HTCLIENT},
      {w - 1, 0, HTTOPRIGHT},
      {w - 10, 9, HTTOPRIGHT},
      {0, h / 2, HTLEFT},
      {2, h / 2, HTLEFT},
      {3, h / 2, HTCLIENT},
      {w - 1, h / 2, HTRIGHT},
      {w - 3, h / 2, HTRIGHT},
      {w - 4, h / 2, HTCLIENT},
      {w / 2, h - 1, HTBOTTOM},
      {w / 2, h - 4, HTCLIENT},
      {0, h - 1, HTBOTTOMLEFT},
      {w - 1, h - 1, HTBOTTOMRIGHT},
      {w / 2, h / 2, HTCLIENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    fixed = false;
    EXPECT_EQ(hitTestAtClient(c.x, c.y), c.free);
    fixed = true;
    EXPECT_EQ(hitTestAtClient(c.x, c.y), HTCLIENT);
  }
}

// Maximised, the window covers the work area of its monitor, no more and no
// less; the handler sees that area on the screen, the system gets the
// position relative to the monitor.
TEST_F(BorderlessFrameTest, MaximisedCoversTheWorkAreaOfItsMonitorExactly) {
  std::optional<platform::MinMaxInfo> seen;
  platform::FormEvents events;
  events.onWindowMessage = [&](const platform::Message& m, std::intptr_t&) {
    if (m.message == platform::msg::GetMinMaxInfo)
      seen = *reinterpret_cast<const platform::MinMaxInfo*>(m.lParam);
    return false;
  };
  form->setEvents(events);
  form->show();
  const RECT work = workAreaOfMonitor();
  const int workWidth = work.right - work.left;
  const int workHeight = work.bottom - work.top;

  MINMAXINFO asked{};
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&asked));
  EXPECT_EQ(asked.ptMaxPosition.x, work.left - monitor.left);
  EXPECT_EQ(asked.ptMaxPosition.y, work.top - monitor.top);
  EXPECT_EQ(asked.ptMaxSize.x, workWidth);
  EXPECT_EQ(asked.ptMaxSize.y, workHeight);
  EXPECT_GE(asked.ptMaxTrackSize.x, workWidth);
  EXPECT_EQ(asked.ptMinTrackSize.x, 130);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->maxPosition, (platform::Point{work.left, work.top}));
  EXPECT_EQ(seen->maxSize, (platform::Size{workWidth, workHeight}));

  form->setWindowState(platform::WindowState::Maximized);
  RECT window{};
  GetWindowRect(hwnd, &window);
  EXPECT_TRUE(EqualRect(&window, &work))
      << window.left << "," << window.top << " " << window.right << "," << window.bottom;
  EXPECT_EQ(form->clientSize(), (platform::Size{workWidth, workHeight}));

  form->setWindowState(platform::WindowState::Normal);
  EXPECT_EQ(form->bounds(), kBounds);
}

// Bounds given while maximised are where the restore puts the window: the
// game window's restore button places it before restoring, and a restore
// that went where the window lay before maximising (the maximise button
// moves it to the corner first) would save that corner as its place.
TEST_F(BorderlessFrameTest, BoundsGivenWhileMaximisedAreWhereTheRestoreGoes) {
  form->show();
  form->setBounds({0, 0, kBounds.width, kBounds.height});
  form->setWindowState(platform::WindowState::Maximized);
  const RECT work = workAreaOfMonitor();
  const platform::Rect place{150, 120, 500, 320};
  form->setBounds(place);
  EXPECT_EQ(form->windowState(), platform::WindowState::Maximized);
  RECT window{};
  GetWindowRect(hwnd, &window);
  EXPECT_TRUE(EqualRect(&window, &work)) << "a maximised window keeps its work area";
  form->setWindowState(platform::WindowState::Normal);
  EXPECT_EQ(form->bounds(), place);
}

// The menu opens at the bottom-left corner of its button, owned by the
// window the player sees, which stays active.
TEST_F(BorderlessFrameTest, MenuOpensUnderItsButtonAndItsFormStaysActive) {
  form->show();
  auto button = form->createImageButton({kBounds.width - 92, 2, 18, 18});
  auto menu = form->createPopupMenu();
  menu->addItem("first", {});
  menu->addItem("second", {});

  POINT corner{kBounds.width - 92, 20};
  ClientToScreen(hwnd, &corner);
  std::optional<RECT> shown;
  HWND owner = nullptr;
  int polls = 0;
  auto watch = app.createTimer();
  watch->setInterval(10);
  watch->setOnTimer([&] {
    ++polls;
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (popup == nullptr || !IsWindowVisible(popup)) {
      if (polls > 1000) EndMenu();  // a safety net: the menu never came up
      return;
    }
    RECT r{};
    GetWindowRect(popup, &r);
    shown = r;
    owner = GetForegroundWindow();
    EndMenu();
  });
  menu->popup(launcher::belowControl(*form, *button));
  watch->setEnabled(false);

  ASSERT_TRUE(shown.has_value()) << "the menu never showed";
  EXPECT_EQ(shown->left, corner.x);
  EXPECT_EQ(shown->top, corner.y);
  EXPECT_EQ(owner, hwnd);
  EXPECT_EQ(GetForegroundWindow(), hwnd);
  EXPECT_EQ(GetActiveWindow(), hwnd);
}

}  // namespace
