#include "update/version_answer.h"

#include <gtest/gtest.h>

#include "update/encode_uri.h"

namespace {

using Pieces = std::vector<std::string>;

TEST(VersionAnswerTest, QuotesAndPieces) {
  struct Case {
    const char* body;
    Pieces pieces;
  };
  const Case cases[] = {
      {"1.0.9.0|0BADF00D|1|http://h/new.exe", {"1.0.9.0", "0BADF00D", "1", "http://h/new.exe"}},
      // Enclosing double quotes are removed...
      {"\"1.0.9.0|abc|2|http://h/a.exe\"", {"1.0.9.0", "abc", "2", "http://h/a.exe"}},
      // ...but not from a text of two characters.
      {"\"\"", {"\"\""}},
      // Line breaks separate too and are skipped at the start of a piece.
      {"1.0\r\n\r\nabc\n2|u|r|http://h/info.xml\r\n",
       {"1.0", "abc", "2", "u", "r", "http://h/info.xml"}},
      // An empty field disappears and moves the later ones forward.
      {"1.0|abc||http://h/a.exe", {"1.0", "abc", "http://h/a.exe"}},
      // Separators inside quotes do not split; the quotes stay.
      {"1.0|'a|b'|\"c\nd\"|u", {"1.0", "'a|b'", "\"c\nd\"", "u"}},
      {"", {}},
      {"|||\r\n", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(launcher::splitVersionAnswer(launcher::removeEnclosingQuotes(c.body)), c.pieces)
        << c.body;
}

TEST(VersionAnswerTest, WhatTheWorkerRefuses) {
  using launcher::VersionAnswerProblem;
  const std::pair<const char*, VersionAnswerProblem> cases[] = {
      {"1.0|abc|2|http://h/a.exe", VersionAnswerProblem::None},
      {"\"1.0|abc|2|http://h/a.exe\"", VersionAnswerProblem::None},
      {"1.0|abc||http://h/a.exe", VersionAnswerProblem::TooFewPieces},
      {"", VersionAnswerProblem::TooFewPieces},
      // A quoted run keeps its line break, and the answer is refused.
      {"'1.0\n2'|abc|2|http://h/a.exe", VersionAnswerProblem::ControlCharacters},
      {"1.0\t|abc|2|http://h/a.exe", VersionAnswerProblem::ControlCharacters},
  };
  for (const auto& [body, problem] : cases)
    EXPECT_EQ(launcher::readVersionAnswer(body).problem, problem) << body;
}

TEST(VersionAnswerTest, RestartModeIsAWholeNumberOrZero) {
  const std::pair<const char*, int> cases[] = {{"2", 2}, {"1", 1}, {"0", 0},   {"7", 7},
                                               {"x", 0}, {"", 0},  {"1.5", 0}, {"-1", -1}};
  for (const auto& [piece, mode] : cases) EXPECT_EQ(launcher::restartModeOf(piece), mode) << piece;
}

TEST(EncodeDownloadUrlTest, GivesWhatEncodeUriGives) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://h:8/a/b.exe?x=1&y=2#f", "http://h:8/a/b.exe?x=1&y=2#f"},
      {"http://h/new version.exe", "http://h/new%20version.exe"},
      {"http://h/登录器.exe", "http://h/%E7%99%BB%E5%BD%95%E5%99%A8.exe"},
      {"-_.!~*'();/?:@&=+$,#", "-_.!~*'();/?:@&=+$,#"},
      {"100%", "100%25"},
      {"a\"b<c>d\\e^f`g{h}i|j[k]", "a%22b%3Cc%3Ed%5Ce%5Ef%60g%7Bh%7Di%7Cj%5Bk%5D"},
      {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(launcher::encodeDownloadUrl(in), out) << in;
  EXPECT_THROW(launcher::encodeDownloadUrl("http://h/\xff"), std::invalid_argument);
  EXPECT_THROW(launcher::encodeDownloadUrl("\xED\xA0\x80"), std::invalid_argument);  // a surrogate
}

}  // namespace
