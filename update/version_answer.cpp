/*
 * Takes the version answer apart: the outer quotes come off, the rest is cut into pieces, and the
 * restart mode piece is read as a number.
 */
#include "update/version_answer.h"

#include "common/profile_file.h"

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

}  // namespace launcher
