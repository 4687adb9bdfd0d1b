#include "login/server_info_answer.h"

#include "base/profile_file.h"
#include "common/format.h"
#include "common/percent_encoding.h"
#include "common/text.h"

namespace launcher {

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
  return format(chosen, percentEncode(zone));
}

}  // namespace launcher
