#include "login/server_info_worker.h"

#include <atomic>

#include "base/window_context.h"
#include "platform/http.h"

namespace launcher {

namespace {

constexpr std::int64_t kMaxAnswerBytes = 64 * 1024;

}  // namespace

void TGetServerInfo::start(WindowContext& rt) {
  const std::string zone = rt.shared.currentZone.get();
  const std::string override = rt.update.serverInfoOverride();
  const std::string pattern = rt.profile.serverInfoUrlPattern;
  const platform::TransferLimits limits = rt.transferLimits;
  rt.workers.start([&rt, zone, override, pattern, limits](const std::atomic<bool>& cancel) {
    try {
      const std::string address = serverInfoAddress(override, pattern, zone);
      if (address.empty()) return;
      platform::HttpOptions options;
      options.cancel = &cancel;
      options.maxBodyBytes = kMaxAnswerBytes;
      options.limits = limits;
      const platform::HttpResult result = rt.platform.http().get(address, options, {});
      if (!result.ok) return;
      const std::optional<ServerInfoAnswer> answer = readServerInfoAnswer(result.body);
      if (!answer || !answer->code || !serverInfoAccepted(*answer->code, zone) ||
          answer->serverName.empty())
        return;
      const std::string name = answer->serverName;
      // Both titles of the game window, on the main thread.
      rt.app.post([&rt, zone, name] { rt.flow.showServerName(zone, name); });
    } catch (const std::exception&) {
      // Any failure leaves the titles as they are.
    }
  });
}

}  // namespace launcher
