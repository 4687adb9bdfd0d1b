// Fuzz target: a server-info answer through the XML reader and the answer
// reader, as the worker reads it. A document read holds names and texts of
// well-formed UTF-8 no deeper than the reader's limit; the answer's code is
// the reference reading of its element's text; a code is accepted only as
// 1 or as the zone's number; the zone goes into the request address as one
// percent-encoded query value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/query.h"
#include "common/text.h"
#include "fuzz/fuzz_check.h"
#include "login/server_info_answer.h"
#include "platform/xml_reader.h"

namespace {

using platform::XmlElement;

void checkElement(const XmlElement& element, int depth) {
  FUZZ_CHECK(depth <= platform::kMaxXmlDepth);
  FUZZ_CHECK(!element.name.empty() && launcher::isValidUtf8(element.name));
  FUZZ_CHECK(launcher::isValidUtf8(element.text));
  for (const XmlElement& child : element.children) checkElement(child, depth + 1);
}

// The first element of that name below the root in document order.
const XmlElement* firstInOrder(const XmlElement& root, const std::string& name) {
  std::vector<const XmlElement*> stack;
  for (auto child = root.children.rbegin(); child != root.children.rend(); ++child)
    stack.push_back(&*child);
  while (!stack.empty()) {
    const XmlElement* element = stack.back();
    stack.pop_back();
    if (element->name == name) return element;
    for (auto child = element->children.rbegin(); child != element->children.rend(); ++child)
      stack.push_back(&*child);
  }
  return nullptr;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The zone's value in the request address: unreserved characters and %XX
// escapes only, decoding back to the zone.
void checkAddress(const std::string& zone) {
  const std::string address =
      launcher::serverInfoAddress("", "http://127.0.0.1:18090/serverinfo.xml?zoneid=%s", zone);
  const std::string value = launcher::getParamValue(address, "zoneid");
  FUZZ_CHECK(address == "http://127.0.0.1:18090/serverinfo.xml?zoneid=" + value);
  std::string decoded;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c != '%') {
      FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                 c == '-' || c == '_' || c == '.' || c == '~');
      decoded += c;
      continue;
    }
    FUZZ_CHECK(i + 2 < value.size());
    const int high = hexValue(value[i + 1]), low = hexValue(value[i + 2]);
    FUZZ_CHECK(high >= 0 && low >= 0);
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  FUZZ_CHECK(decoded == zone);
}

void checkAccepted(std::int64_t code, const std::string& zone) {
  if (!launcher::serverInfoAccepted(code, zone)) return;
  if (code == 1) return;
  FUZZ_CHECK(!zone.empty() && zone.find_first_not_of("0123456789") == std::string::npos);
  FUZZ_CHECK(fuzz::referenceInteger(zone) == code);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::Bytes body(data, data + size);
  const std::optional<XmlElement> root = platform::readXmlDocument(body);
  const std::optional<launcher::ServerInfoAnswer> answer = launcher::readServerInfoAnswer(body);
  FUZZ_CHECK(root.has_value() == answer.has_value());
  if (!root) return 0;
  checkElement(*root, 1);

  const XmlElement* code = launcher::findElement(*root, "code");
  FUZZ_CHECK(code == firstInOrder(*root, "code"));
  const XmlElement* name = launcher::findElement(*root, "server_name");
  FUZZ_CHECK(name == firstInOrder(*root, "server_name"));
  FUZZ_CHECK(answer->serverName == (name ? name->text : std::string()));
  if (code == nullptr) {
    FUZZ_CHECK(!answer->code.has_value());
  } else {
    const std::string text = launcher::trim(code->text);
    const bool decimal = text.find_first_not_of("+-0123456789") == std::string::npos;
    const auto reference = decimal ? fuzz::referenceInteger(text) : std::nullopt;
    FUZZ_CHECK(answer->code == reference);
  }

  // The zones a player may be in, and texts of the server's own.
  const std::string codeText = code ? code->text : std::string();
  for (const std::string& zone :
       {std::string(), std::string("12"), std::string("007"), codeText, answer->serverName}) {
    if (answer->code) checkAccepted(*answer->code, zone);
    checkAddress(zone);
  }
  // An address override of the server's own may not take the zone.
  try {
    (void)launcher::serverInfoAddress(answer->serverName, "http://h/?z=%s", "12");
  } catch (const launcher::FormatError&) {
  }
  return 0;
}
