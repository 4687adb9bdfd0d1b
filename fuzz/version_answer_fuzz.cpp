// Fuzz target: an update server's version answer, read as the update
// worker reads it: the enclosing quotes, the pieces, the restart mode, the
// download address and its signature's address encoded for the request,
// and the answer escaped for the log.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "common/text_controls.h"
#include "fuzz/fuzz_check.h"
#include "update/encode_uri.h"
#include "update/version_answer.h"

namespace {

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

std::string joined(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& piece : pieces) out += (out.empty() ? "" : "|") + piece;
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An encoded address holds only the characters encodeURI keeps and %XX
// escapes in upper case, and decodes back to the address.
void checkEncoded(const std::string& address) {
  std::string encoded;
  try {
    encoded = launcher::encodeDownloadUrl(address);
  } catch (const std::invalid_argument&) {
    FUZZ_CHECK(!launcher::isValidUtf8(address));
    return;
  }
  FUZZ_CHECK(launcher::isValidUtf8(address));
  std::string decoded;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const auto c = static_cast<unsigned char>(encoded[i]);
    FUZZ_CHECK(c > 0x20 && c < 0x7F && c != '"' && c != '<' && c != '>' && c != '\\');
    if (c != '%') {
      decoded += encoded[i];
      continue;
    }
    FUZZ_CHECK(i + 2 < encoded.size());
    const int high = hexValue(encoded[i + 1]), low = hexValue(encoded[i + 2]);
    FUZZ_CHECK(high >= 0 && low >= 0);
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  FUZZ_CHECK(decoded == address);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);

  const std::string text = launcher::removeEnclosingQuotes(body);
  FUZZ_CHECK(text == body || "\"" + text + "\"" == body);

  const std::vector<std::string> pieces = launcher::splitVersionAnswer(text);
  // The pieces are non-empty parts of the text, in its order, and none
  // starts with a line break.
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    FUZZ_CHECK(!piece.empty() && !isLineBreak(piece.front()));
    const std::size_t found = text.find(piece, at);
    FUZZ_CHECK(found != std::string::npos);
    at = found + piece.size();
    // Only a quoted run holds a separator.
    if (piece.find_first_of("\"'") == std::string::npos)
      FUZZ_CHECK(piece.find_first_of("|\r\n") == std::string::npos);
  }
  // The pieces joined again read as the same pieces.
  FUZZ_CHECK(launcher::splitVersionAnswer(joined(pieces)) == pieces);

  for (const std::string& piece : pieces) {
    const int mode = launcher::restartModeOf(piece);
    const auto reference = fuzz::referenceInteger(piece);
    const bool fits = reference && *reference >= INT32_MIN && *reference <= INT32_MAX;
    FUZZ_CHECK(mode == (fits ? static_cast<int>(*reference) : 0));
  }

  // The worker takes an answer of four pieces or more without controls.
  const bool taken = pieces.size() >= 4 &&
                     std::none_of(pieces.begin(), pieces.end(), [](const std::string& piece) {
                       return launcher::holdsAsciiControls(piece);
                     });
  if (taken) {
    checkEncoded(pieces[3]);
    checkEncoded(pieces[3] + ".sig");
  }

  // The answer as the log gets it: one line, and no longer than asked.
  for (const std::size_t limit : {std::string::npos, std::size_t{0}, std::size_t{7}, size / 2}) {
    const std::string escaped = launcher::withLayoutControlsEscaped(text, limit);
    FUZZ_CHECK(escaped.size() <= limit);
    FUZZ_CHECK(!launcher::holdsAsciiControls(escaped));
  }
  return 0;
}
