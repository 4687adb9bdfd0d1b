// The update server's version answer: "version|checksum|restart mode|
// download address[|reserved[|server-info address]]", possibly enclosed in
// double quotes, pieces also separated by line breaks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// Removes one pair of enclosing double quotes when the text is at least
// three characters long and starts and ends with one.
std::string removeEnclosingQuotes(std::string_view body);
// Splits at "|", CR and LF; line breaks at the start of a piece are skipped;
// separators inside a run quoted with " or ' do not split (the quotes stay);
// empty pieces are dropped.
std::vector<std::string> splitVersionAnswer(std::string_view text);
// A restart mode piece: its whole number, or 0 when it is not one.
int restartModeOf(const std::string& piece);

// The positions of the pieces the update worker reads.
enum VersionAnswerPiece : std::size_t {
  kVersionPiece = 0,
  kChecksumPiece = 1,
  kRestartModePiece = 2,
  kDownloadPiece = 3,
  kReservedPiece = 4,
  kServerInfoPiece = 5,
};

// Why the update worker refuses an answer, if it does.
enum class VersionAnswerProblem {
  None,
  TooFewPieces,       // fewer than four pieces
  ControlCharacters,  // a piece holds a line break or another control character
};

// A version page's body as the update worker reads it: the text after the
// enclosing quotes are removed, its pieces, and what is wrong with it.
struct VersionAnswerReading {
  std::string text;
  std::vector<std::string> pieces;
  VersionAnswerProblem problem = VersionAnswerProblem::None;
};
VersionAnswerReading readVersionAnswer(std::string_view body);

}  // namespace launcher
