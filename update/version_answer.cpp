#include "update/version_answer.h"

#include <algorithm>

#include "base/profile_file.h"
#include "common/text_controls.h"

namespace launcher {

std::string removeEnclosingQuotes(std::string_view body) {
  if (body.size() >= 3 && body.front() == '"' && body.back() == '"')
    body = body.substr(1, body.size() - 2);
  return std::string(body);
}

std::vector<std::string> splitVersionAnswer(std::string_view text) {
  const auto isLineBreak = [](char c) { return c == '\r' || c == '\n'; };
  std::vector<std::string> pieces;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isLineBreak(text[i])) ++i;
    std::string piece;
    char quote = 0;
    // A quote left open runs to the end of the text: a|"b|c gives two pieces, a and "b|c.
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '|' || isLineBreak(c)) {
        break;
      }
      piece += c;
    }
    if (i < text.size()) ++i;  // the separator
    if (!piece.empty()) pieces.push_back(std::move(piece));
  }
  return pieces;
}

int restartModeOf(const std::string& piece) {
  std::int64_t value = 0;
  // The range is tested before the cast, as 4294967298 could otherwise wrap to 2, the immediate
  // restart.
  if (!parseInteger(piece, value) || value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int>(value);
}

// A quoted run keeps line breaks inside a piece; such a version or address
// would end its line in the state file or the log and begin lines of the
// server's making.
VersionAnswerReading readVersionAnswer(std::string_view body) {
  VersionAnswerReading reading;
  reading.text = removeEnclosingQuotes(body);
  reading.pieces = splitVersionAnswer(reading.text);
  if (reading.pieces.size() < 4)
    reading.problem = VersionAnswerProblem::TooFewPieces;
  else if (std::any_of(reading.pieces.begin(), reading.pieces.end(),
                       [](const std::string& piece) { return holdsAsciiControls(piece); }))
    reading.problem = VersionAnswerProblem::ControlCharacters;
  return reading;
}

}  // namespace launcher
