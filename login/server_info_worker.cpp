#include "login/server_info_worker.h"

#include <atomic>

#include "app/runtime.h"
#include "common/format.h"
#include "common/profile_file.h"
#include "common/text.h"
#include "game/game_form.h"
#include "platform/http.h"

namespace launcher {

namespace {

constexpr std::int64_t kMaxAnswerBytes = 64 * 1024;

std::string percentEncoded(const std::string& text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 0xF];
    }
  }
  return out;
}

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

const platform::XmlElement* findElement(const platform::XmlElement& root, const std::string& name) {
  for (const platform::XmlElement& child : root.children) {
    if (child.name == name) return &child;
    if (const platform::XmlElement* found = findElement(child, name)) return found;
  }
  return nullptr;
}

std::optional<ServerInfoAnswer> readServerInfoAnswer(const platform::Bytes& body) {
  const std::optional<platform::XmlElement> root = platform::readXmlDocument(body);
  if (!root) return std::nullopt;
  ServerInfoAnswer answer;
  if (const platform::XmlElement* code = findElement(*root, "code")) {
    std::int64_t value = 0;
    const std::string text = trim(code->text);
    // Decimal digits only, optionally signed.
    if (!text.empty() && text.find_first_not_of("+-0123456789") == std::string::npos &&
        parseInteger(text, value))
      answer.code = value;
  }
  if (const platform::XmlElement* name = findElement(*root, "server_name"))
    answer.serverName = name->text;
  return answer;
}

bool serverInfoAccepted(std::int64_t code, const std::string& zone) {
  if (code == 1) return true;
  std::int64_t zoneNumber = 0;
  if (zone.empty() || zone.find_first_not_of("0123456789") != std::string::npos ||
      zone.size() > 18 || !parseInteger(zone, zoneNumber))
    return false;
  return code == zoneNumber;
}

std::string serverInfoAddress(const std::string& override, const std::string& pattern,
                              const std::string& zone) {
  const std::string chosen = trim(override).empty() ? pattern : override;
  if (trim(chosen).empty()) return {};
  return format(chosen, percentEncoded(zone));
}

void TGetServerInfo::start(Runtime& rt) {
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
      rt.app.post([&rt, zone, name] { showServerName(rt, zone, name); });
    } catch (const std::exception&) {
      // Any failure leaves the titles as they are.
    }
  });
}

}  // namespace launcher
