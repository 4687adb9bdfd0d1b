// Fuzz target: the query reader, with the keys the program asks for and
// with any key. A value is a piece of the text between "key=" (the key in
// any case) and the next "&" or the text's end; the exact-case "key=" that
// comes first in the text decides; a pair put in front is the one read.
//
// Input: the key (up to "\" and one other character), then the text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/query.h"
#include "common/text.h"
#include "fuzz/fuzz_check.h"

namespace {

void check(const std::string& text, const std::string& key) {
  const std::string value = launcher::getParamValue(text, key);
  FUZZ_CHECK(value.size() <= text.size());
  FUZZ_CHECK(value.find('&') == std::string::npos);
  if (!value.empty()) {
    // Somewhere the text holds key=value, then "&" or its end.
    bool found = false;
    for (std::size_t at = text.find('=' + value); at != std::string::npos && !found;
         at = text.find('=' + value, at + 1)) {
      const std::size_t end = at + 1 + value.size();
      found = at >= key.size() &&
              launcher::equalsIgnoreCase(std::string_view(text).substr(at - key.size(), key.size()),
                                         key) &&
              (end == text.size() || text[end] == '&');
    }
    FUZZ_CHECK(found);
  }
  // The rest holds for keys as the program names them: without "&" or "=".
  if (key.find_first_of("&=") != std::string::npos) return;
  const std::size_t exact = text.find(key + "=");
  if (exact != std::string::npos) {
    const std::string_view after = std::string_view(text).substr(exact + key.size() + 1);
    FUZZ_CHECK(value == after.substr(0, after.find('&')));
  }
  // A pair put in front is read, whatever follows.
  const std::string first = value.empty() ? "v" : value;
  FUZZ_CHECK(launcher::getParamValue(key + "=" + first + "&" + text, key) == first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string key = input.ConsumeRandomLengthString(32);
  const std::string text = input.ConsumeRemainingBytesAsString();
  check(text, key);
  for (const char* known : {"zoneid", "screen", "account", "server", "playername", "restart",
                            "noupdate", "startani", "autorun", "pid", "qid", "thisdomain"})
    check(text, known);
  return 0;
}
