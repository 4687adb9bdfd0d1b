// The update server's version answer: "version|checksum|restart mode|
// download address[|reserved[|server-info address]]", possibly enclosed in
// double quotes, pieces also separated by line breaks.
#pragma once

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

}  // namespace launcher
