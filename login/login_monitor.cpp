// Loading the login page and watching it load: the first show starts the
// first load and the update worker; the 200 ms monitor and the browser's
// events decide when the page counts as loaded, wait briefly for the update
// check's verdict and then put the browser back in its place.
#include <algorithm>
#include <optional>

#include "base/installation_confirmation.h"
#include "base/placement.h"
#include "base/update_state.h"
#include "base/window_context.h"
#include "login/login_form.h"

namespace launcher {

namespace {

// Milliseconds from tick a to tick b, across the counter's wrap-around.
std::int32_t ticksFrom(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::int32_t>(b - a);
}

constexpr std::int32_t kSettleAfterDownloadMs = 500;
constexpr std::int32_t kQuietAfterEventMs = 1000;
constexpr std::int32_t kWaitForUpdateMs = 200;
// A page not loaded by 3000 + 1000 x FNavCount ms after FRefTick is settled
// or refreshed; FNavCount counts at most this many loads for the deadline.
constexpr std::int32_t kReloadBaseMs = 3000;
constexpr std::int32_t kReloadStepMs = 1000;
constexpr std::int32_t kMaxNavCount = 20;

}  // namespace

// A system without the browser control (or with it switched off) has no
// login page to show: the window says so where the page would be, the log
// names the cause once, and nothing is loaded, watched or reloaded in a
// browser that is not there.
bool Tpxwloginfrm::browserMissing() {
  platform::Browser& browser = wbrwsrwth1->browser();
  const std::optional<platform::Text> why = browser.failure();
  if (!why) return false;
  if (!lblNoBrowser) {
    runtime_.log.write("login browser missing: " + *why);
    const platform::Rect page = loginBrowserRect.width > 0 ? loginBrowserRect : browser.bounds();
    lblNoBrowser = form_->createLabel({page.left + 24, page.top + page.height / 3,
                                       std::max(page.width - 48, 1), page.height / 3});
    lblNoBrowser->setFont(
        platform::Font{.face = "宋体",
                       .heightPixels = 16,
                       .bold = true,
                       .color = 0x00C4E6F4});  // cream: red 244, green 230, blue 196
    lblNoBrowser->setTransparent(true);
    lblNoBrowser->setCaption(runtime_.texts[UiText::StatusNoBrowser]);
    browser.setVisible(false);
  }
  return true;
}

void Tpxwloginfrm::LoginWeb(const std::string& address) {
  if (browserMissing()) return;
  try {
    runtime_.log.write("LoginWeb:" + address);
    runtime_.trace.mark("login page asked");
    FMonitoredUrl = address;
    pageLoadedAnew();
    FDownloadCount = 0;
    FRefTick = runtime_.app.tickCount();
    ++FNavCount;
    if (FLoadState <= 0) FLoadState = 0;
    runtime_.log.write("timer check start");
    tmr1->setEnabled(true);
    wbrwsrwth1->browser().navigate(address);
    try {
      wbrwsrwth1->browser().setSilent(true);
    } catch (const std::exception&) {
    }
  } catch (const std::exception&) {
    // A failed start leaves what was done; the monitor or a reload goes on.
  }
}

void Tpxwloginfrm::FormShow() {
  if (!loginShown_) {
    runtime_.trace.mark("login shown");
    try {
      TEnhancedWebBrowserUI& ui = wbrwsrwth1->UISettings;
      ui.EnableScrollBars = false;
      ui.EnableFlatScrollBars = false;
      ui.Enable3DBorder = false;
      ui.EnableContextMenu = false;

      form_->setBounds(centredOnScreen(form_->bounds(), runtime_.system.screenSize()));

      if (runtime_.startup.updating && runtime_.updateRun()) {
        runtime_.log.write("UpdateSelfThread.Start");
        try {
          runtime_.updateRun()->start();
        } catch (const std::exception&) {
        }
      } else if (runtime_.updateRun()) {
        runtime_.updateRun()->skipAsUpToDate();
      }
      loginShown_ = true;
      // A build just installed has now shown its login window: the
      // replacement script that waits for that keeps it.
      confirmInstallation(runtime_);
      showVersion(runtime_.update.currentVersion());
      wbrwsrwth1->browser().setSilent(true);
      runtime_.log.write("call LoginWeb:" + runtime_.profile.loginPageUrl);
      runtime_.shared.inGame = false;
    } catch (const std::exception&) {
      loginShown_ = true;
    }
    LoginWeb(runtime_.profile.loginPageUrl);
  }
  stackWindows();
}

void Tpxwloginfrm::tmr1Timer() {
  try {
    // The player went in game before the page settled: nothing is left to
    // watch until the login page is asked for again.
    if (runtime_.shared.inGame) {
      runtime_.log.write("timer check stop(in game)");
      tmr1->setEnabled(false);
      return;
    }
    const std::uint32_t now = runtime_.app.tickCount();
    if (FLoadState > 0) {
      if (settleTick_ == 0) settleTick_ = now == 0 ? 1 : now;
      const std::int32_t state =
          runtime_.updateRun() ? runtime_.updateRun()->status().FState : update_code::UpToDate;
      if (classifyUpdateState(state) == UpdatePhase::Checking &&
          ticksFrom(settleTick_, now) <= kWaitForUpdateMs) {
        if (!waitNoticeLogged_) {
          waitNoticeLogged_ = true;
          runtime_.log.write("timer check login DownloadOk,wait update ver info!");
        }
        return;
      }
      runtime_.log.write("timer check stop");
      tmr1->setEnabled(false);
      runtime_.log.writef("timer check login DownloadOk(show_web):state===============%d", state);
      platform::Browser& browser = wbrwsrwth1->browser();
      platform::Rect r = browser.bounds();
      r.width = loginBrowserRect.width;
      browser.setBounds(r);
      r.left = loginBrowserRect.left;
      browser.setBounds(r);
      r.height = loginBrowserRect.height;
      browser.setBounds(r);
      r.top = loginBrowserRect.top;
      browser.setBounds(r);
      const platform::Rect placed = browser.bounds();
      runtime_.log.writef("web window size:%d,%d,%d,%d", placed.left, placed.top, placed.width,
                          placed.height);
    } else {
      settleTick_ = 0;
      if (ticksFrom(FRefTick, now) > kSettleAfterDownloadMs && FDownloadCount >= 1 &&
          FLoadState >= 0) {
        FLoadState = 1;
        runtime_.log.write("timer check login DownloadComplete set load ok(500)!!!****");
      } else if (ticksFrom(FRefTick, now) > kReloadBaseMs + kReloadStepMs * FNavCount) {
        reloadPendingPage(now);
      }
    }
  } catch (const std::exception&) {
    // A failed tick is dropped; the next one tries again.
  }
}

// The deadline of a page that has not become loaded: one with a completed
// download and no error counts as loaded; any other is asked for again,
// unless the player is in the game. Each reload moves the deadline one second
// later. The reload navigates to the watched address rather than refreshing:
// a first load that failed at the network level (the connection closed
// without an answer) committed no page, and a refresh of no page asks the
// server for nothing.
void Tpxwloginfrm::reloadPendingPage(std::uint32_t now) {
  if (FDownloadCount >= 1 && FLoadState >= 0) {
    FLoadState = 1;
    runtime_.log.write("timer check login DownloadComplete set load ok(3000+1000+n)!!!****");
    return;
  }
  if (runtime_.shared.inGame || FLoadState > 0) return;
  // What the player typed or clicked into the page stays theirs: the reload
  // command and F5 still reload, the monitor does not.
  if (playerInPage_) {
    if (!reloadWithheldLogged_) {
      reloadWithheldLogged_ = true;
      runtime_.log.write("timer check login no Refresh: the player is on the page");
    }
    return;
  }
  runtime_.log.write("timer check login do:Refresh");
  FRefTick = now;
  FNavCount = std::min(FNavCount + 1, kMaxNavCount);
  FLoadState = 0;
  FDownloadCount = 0;
  pageLoadedAnew();
  if (FMonitoredUrl.empty())
    wbrwsrwth1->browser().refresh();
  else
    wbrwsrwth1->browser().navigate(FMonitoredUrl);
}

void Tpxwloginfrm::notePlayerInput() { playerInPage_ = true; }

void Tpxwloginfrm::pageLoadedAnew() {
  playerInPage_ = false;
  reloadWithheldLogged_ = false;
}

void Tpxwloginfrm::wbrwsrwth1DownloadBegin() { runtime_.log.write("login DownloadBegin"); }

void Tpxwloginfrm::wbrwsrwth1DownloadComplete() {
  FRefTick = runtime_.app.tickCount() + kQuietAfterEventMs;
  ++FDownloadCount;
  runtime_.log.write("login DownloadComplete==" + std::to_string(FDownloadCount));
}

void Tpxwloginfrm::wbrwsrwth1StatusTextChange(const std::string& text) {
  if (text.empty()) return;
  FRefTick = runtime_.app.tickCount() + kQuietAfterEventMs;
  runtime_.log.writef("login url StatusText:%s", text);
}

void Tpxwloginfrm::wbrwsrwth1NavigateError(const std::string& address, const std::string& frame,
                                           std::int32_t statusCode, bool topLevel) {
  // An error of a frame or a part of the page leaves the page's own load.
  if (!topLevel || !frame.empty()) {
    runtime_.log.writef("login frame(%s) url(%s) error:%d", frame, address, statusCode);
    return;
  }
  tmr1->setEnabled(true);
  FLoadState = -1;
  FDownloadCount = 0;
  // The automatic reload's delay runs from the error, however long the page
  // had been settled: the player sees the server's answer first. The error's
  // page is a new one, not the one the player had typed into.
  FRefTick = runtime_.app.tickCount();
  pageLoadedAnew();
  runtime_.log.writef("login url(%s) error:%d", address, statusCode);
  StartAirClient(address);
}

void Tpxwloginfrm::wbrwsrwth1DocumentComplete(const std::string& address, bool topLevel) {
  try {
    platform::Browser& browser = wbrwsrwth1->browser();
    const platform::ReadyState ready = browser.readyState();
    if (ready == platform::ReadyState::Complete) {
      runtime_.log.writef("login DownloadOk[%d,%d]", static_cast<int>(ready), FLoadState);
      runtime_.trace.mark("login page complete");
      if (FLoadState >= 0) FLoadState = 1;
    }
    if (FAccountProbe && FLoadState > 0 && (topLevel || !browser.busy())) ProbeAccountField();
    StartAirClient(address);
  } catch (const std::exception&) {
  }
}

}  // namespace launcher
