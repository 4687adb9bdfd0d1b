// The login browser's navigation rules applied: the hand-over to the game
// window (the screen flow's), the AIR hand-over, the account page and the
// log of the rest.
#include "base/window_context.h"
#include "common/new_window_policy.h"
#include "login/login_form.h"
#include "login/login_navigation_rules.h"

namespace launcher {

void Tpxwloginfrm::wbrwsrwth1BeforeNavigate2(platform::NavigationRequest& request) {
  const std::string address = request.url;
  request.cancel = false;
  runtime_.log.writef("login before navigate:%s", address);
  const platform::Rect web = wbrwsrwth1->browser().bounds();
  runtime_.log.writef("web window size:%d,%d,%d,%d", web.left, web.top, web.width, web.height);
  try {
    runtime_.system.debugOutput(address);
    if (FAccountProbe) {
      FAccountProbe = false;
      ProbeAccountField();
    }
    const LoginNavigationDecision d = decideLoginNavigation(address, runtime_.profile);
    switch (d.rule) {
      case LoginRule::Game:
        runtime_.log.writef("login stop jumpurl:%s", address);
        if (d.cancel) request.cancel = true;
        runtime_.flow.enterGame(d);
        return;
      case LoginRule::Air:
        request.cancel = true;
        StartAirClient(address);
        return;
      case LoginRule::AccountPage:
        runtime_.log.writef("login get account:%s", address);
        FAccountProbe = true;
        return;
      case LoginRule::Other:
        runtime_.log.writef("login jumpurl:%s", address);
        return;
    }
  } catch (const std::exception& e) {
    runtime_.log.writef("login jumpurl:%s [error:%s]", address, std::string(e.what()));
  }
}

void Tpxwloginfrm::wbrwsrwth1NewWindow3(platform::NewWindowRequest& request) {
  if (!newWindowAllowed(request.url)) {
    request.cancel = true;
    runtime_.log.writef("login NewWindow refused:%s", request.url);
    return;
  }
  const LaunchLimiter::Verdict verdict = launches_.admit(request.url, runtime_.app.tickCount());
  if (verdict == LaunchLimiter::Verdict::Allowed) return;
  request.cancel = true;
  runtime_.log.writef("login NewWindow refused, %s:%s", LaunchLimiter::reason(verdict),
                      request.url);
}

}  // namespace launcher
