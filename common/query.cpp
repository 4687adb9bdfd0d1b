/*
 * Cuts the text down to a single pair, then checks that pair's name before returning its value.
 */
#include "common/query.h"

#include "common/text.h"

namespace launcher {

std::string getParamValue(std::string_view text, std::string_view key) {
  const std::string pattern = std::string(key) + "=";
  const std::size_t found = text.find(pattern);
  std::string_view rest = found == std::string_view::npos ? text : text.substr(found);
  if (const std::size_t amp = rest.find('&'); amp != std::string_view::npos)
    rest = rest.substr(0, amp);
  const std::size_t eq = rest.find('=');
  const std::string_view name = eq == std::string_view::npos ? rest : rest.substr(0, eq);
  // After a failed search rest is the first pair: key "id" gets 7 from "ID=7&a=1" but nothing from
  // "a=1&ID=7".
  if (!equalsIgnoreCase(name, key)) return {};
  return eq == std::string_view::npos ? std::string() : std::string(rest.substr(eq + 1));
}

}  // namespace launcher
