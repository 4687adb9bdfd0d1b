// The game window's frame: layout of the title bar, placement and the saved
// position, resize zones, dragging, system commands and the application-wide
// message filter. Maximised, the window covers the work area of its monitor,
// which the platform answers for every borderless form.
#include <string>

#include "base/profile_file.h"
#include "base/window_context.h"
#include "game/frame_geometry.h"
#include "game/game_form.h"
#include "game/page_keys.h"

namespace launcher {
namespace {

constexpr const char* kSection = "param";

// Parses into 64 bits first, so that a number beyond int, such as 3000000000, meets the range test
// instead of being cut down by the cast. A failure gives nullopt, which chooseGamePlacement
// replaces with the default for that one value.
std::optional<int> savedNumber(const ProfileValues& values, const char* key) {
  const std::string text = values.readString(key, "");
  std::int64_t value = 0;
  if (text.empty() || !parseInteger(text, value) || value < INT32_MIN || value > INT32_MAX)
    return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

void Tpxwgamefrm::LayoutTitleBar() {
  const platform::Size size = form_->clientSize();
  const int w = size.width;
  const int h = size.height;
  const int t = titleimage->bounds().height;
  // With w = 1000, h = 700 and a title image 30 high the page gets {3, 30, 994, 667}. The 3 pixels
  // left free at the sides and the bottom are the strips resizeZone answers for.
  wbrwsrwth_game->browser().setBounds({3, t, w - 6, h - t - 3});

  auto placeLeftOf = [](platform::ImageButton& button, int right) {
    platform::Rect r = button.bounds();
    r.left = right - r.width;
    button.setBounds(r);
    return r.left;
  };
  const int closeLeft = placeLeftOf(*smgbtnclose, w - 2);
  const int maxLeft = placeLeftOf(*smgbtnmax, closeLeft);
  // Takes the same slot as smgbtnmax, since the two are shown in turn; the next button lines up on
  // smgbtnmax alone.
  placeLeftOf(*smgbtnhuifu, closeLeft);
  const int minLeft = placeLeftOf(*smgbtnmin, maxLeft);
  const int trayLeft = placeLeftOf(*smgbtntuopan, minLeft);
  const int menuLeft = placeLeftOf(*smgbtnmenu, trayLeft);

  // Ends 2 pixels short of the leftmost button, so ApplicationMessage does not take a double-click
  // on a button for one on the title.
  FTitleRect = {32, 1, menuLeft - 2, t - 1};
}

void Tpxwgamefrm::PlaceWindow(bool useSaved) {
  const platform::Size screen = runtime_.system.screenSize();
  const int workHeight = runtime_.system.workArea().height;
  SavedPlacement saved;
  if (useSaved) {
    const ProfileValues values = ProfileFile(runtime_.system, runtime_.update.paramFilePath())
                                     .read(kSection, {"gx", "gy", "gw", "gh"});
    saved.left = savedNumber(values, "gx");
    saved.top = savedNumber(values, "gy");
    saved.width = savedNumber(values, "gw");
    saved.height = savedNumber(values, "gh");
  }
  form_->setBounds(useSaved
                       ? chooseGamePlacement(saved, screen, workHeight, runtime_.system.monitors())
                       : defaultGamePlacement(screen));
  smgbtnmax->setVisible(true);
  smgbtnhuifu->setVisible(false);
  LayoutTitleBar();
}

void Tpxwgamefrm::FormResize() {
  LayoutTitleBar();
  // Saves only while FFirstShown is set and the window is normal, so the file keeps the last
  // normal placement for PlaceWindow(true). applyScreen clears FFirstShown around maximising for
  // the same reason.
  if (!FFirstShown || form_->windowState() != platform::WindowState::Normal) return;
  const platform::Rect r = form_->bounds();
  // One step: a resize rewrites the file once, whatever it holds besides.
  runtime_.system.writeProfileValues(runtime_.update.paramFilePath(), kSection,
                                     {{"gx", std::to_string(r.left)},
                                      {"gy", std::to_string(r.top)},
                                      {"gw", std::to_string(r.width)},
                                      {"gh", std::to_string(r.height)}});
}

std::optional<std::intptr_t> Tpxwgamefrm::WMNCHitTest(const platform::Message& message) {
  if (FFixedSize || maximisedLook()) return std::nullopt;
  return resizeZoneAt(*form_, message.lParam);
}

void Tpxwgamefrm::FormMouseDown(platform::MouseButton, platform::Point) {
  if (FFixedSize || maximisedLook()) return;
  form_->beginMoveDrag();
}

// True means the command is done here; false leaves it to the caller, which is why applyScreen
// sets the window state itself after a false answer.
bool Tpxwgamefrm::WMSysCommand(std::uintptr_t command) {
  switch (command) {
    case platform::sc::Minimize:
      runtime_.app.minimize();
      return true;
    case platform::sc::Maximize:
      FocusGamePage();
      return false;
    case platform::sc::Restore:
      PlaceWindow(true);
      FocusGamePage();
      return false;
    default:
      return false;
  }
}

std::optional<platform::Point> Tpxwgamefrm::titleBarPoint(const platform::Message& message) const {
  // lParam: the point in the client coordinates of the window it is aimed
  // at, two unsigned 16-bit halves.
  const platform::Point p{static_cast<int>(message.lParam & 0xFFFF),
                          static_cast<int>((message.lParam >> 16) & 0xFFFF)};
  if (message.window == form_->handle()) return p;
  for (const platform::Control* control :
       {static_cast<const platform::Control*>(stlbr_title.get()),
        static_cast<const platform::Control*>(titleimage.get())}) {
    if (message.window == control->handle()) {
      // A control's point counts from its own corner, so its position is added: (5, 4) in a
      // control at (10, 2) becomes (15, 6), comparable with FTitleRect.
      const platform::Rect r = control->bounds();
      return platform::Point{p.x + r.left, p.y + r.top};
    }
  }
  return std::nullopt;
}

void Tpxwgamefrm::ApplicationMessage(platform::Message& msg, bool& handled) {
  namespace m = platform::msg;
  const bool onEntry = handled;

  if (msg.message == m::LButtonDblClk) {
    // Only a double-click on this window's own title bar toggles.
    if (const auto p = titleBarPoint(msg); p && form_->showing() && FTitleRect.contains(*p)) {
      // The visible button serves as the state: it decides whether the double-click maximises or
      // restores.
      if (smgbtnmax->visible())
        smgbtnmaxClick();
      else if (smgbtnhuifu->visible())
        smgbtnhuifuClick();
    }
    // Ends here wherever the double-click fell: the page is not offered it, and handled keeps the
    // value it came with.
    return;
  }

  // The high half of a hot-key message's lParam is the virtual key code. Neither this test nor the
  // key tests below return, so the same message still goes on to the page.
  if (msg.message == m::HotKey &&
      ((static_cast<std::uintptr_t>(msg.lParam) >> 16) & 0xFFFF) == platform::vk::F9 &&
      runtime_.profile.launcherMode != 6)
    runtime_.flow.showOrHide();

  if (msg.message == m::KeyDown) {
    if (msg.wParam == platform::vk::F5) runtime_.flow.reloadLoginPageKey();
    if (msg.wParam == platform::vk::F12 && runtime_.shared.debug)
      runtime_.system.shellExecute("open", runtime_.profile.loginPageUrl, "", "");
  }

  // Without a browser there is no page to offer the message to, so it is reported as unhandled
  // whatever the value on entry.
  if (!wbrwsrwth_game) {
    handled = false;
    return;
  }
  handled = handOffToPage(wbrwsrwth_game->browser(), msg, onEntry);
}

}  // namespace launcher
