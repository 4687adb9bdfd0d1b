#include "login/server_info_worker.h"

#include <atomic>

#include "app/runtime.h"
#include "game/game_form.h"
#include "platform/http.h"

namespace launcher {

namespace {

constexpr std::int64_t kMaxAnswerBytes = 64 * 1024;

// Shows the name as both titles of the game window (cleaned as every title
// is), on the main thread.
void showServerName(Runtime& rt, const std::string& zone, const std::string& name) {
  if (rt.shared.currentZone.get() != zone) {
    rt.log.writef("server info for zone %s came after the zone changed", zone);
    return;
  }
  if (rt.windows.game) rt.windows.game->setTitles(name);
}

}  // namespace

void TGetServerInfo::start(Runtime& rt) {
  const std::string zone = rt.shared.currentZone.get();
  const std::string override = rt.update.serverInfoOverride();
  const std::string pattern = rt.profile.serverInfoUrlPattern;
  rt.workers.start([&rt, zone, override, pattern](const std::atomic<bool>& cancel) {
    try {
      const std::string address = serverInfoAddress(override, pattern, zone);
      if (address.empty()) return;
      platform::HttpOptions options;
      options.cancel = &cancel;
      options.maxBodyBytes = kMaxAnswerBytes;
      const platform::HttpResult result = rt.platform.http().get(address, options, {});
      if (!result.ok) return;
      const std::optional<ServerInfoAnswer> answer = readServerInfoAnswer(result.body);
      if (!answer || !answer->code || !serverInfoAccepted(*answer->code, zone) ||
          answer->serverName.empty())
        return;
      const std::string name = answer->serverName;
      rt.app.post([&rt, zone, name] { showServerName(rt, zone, name); });
    } catch (const std::exception&) {
      // Any failure leaves the titles as they are.
    }
  });
}

}  // namespace launcher
