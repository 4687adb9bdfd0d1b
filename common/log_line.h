// What a message becomes in the diagnostic log: passwords hidden, layout
// controls escaped (a server's CR LF cannot start a line of its own) and the
// whole cut to a bounded length with a marker that gives the full length.
// Addresses from pages may be hundreds of kilobytes long; the log keeps
// their beginning, which is where a reader looks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace launcher {

// The longest message a log line carries, in bytes, before its marker.
inline constexpr std::size_t kMaxLogMessageBytes = 4096;

// A message over the limit ends in "...[cut: N bytes]", N the length of the
// escaped message; a cut never splits a character or an escape.
std::string logLineText(std::string_view message);
// The same, appended to out (a line being built), without a text of its own
// for the common message that shows as it is.
void appendLogLineText(std::string& out, std::string_view message);

// A log file that has reached this size moves to its older name (replacing
// the one before) and the next line starts a new file: the log and one
// older file hold the last runs and stay below 10 MB together, however much
// a page, a server or a client makes the program log.
inline constexpr std::uintmax_t kLogRotateBytes = 4 * 1024 * 1024;

// The name a full log moves to: ".old" before the file name's extension
// (aa_x_log.txt: aa_x_log.old.txt), or at its end.
std::string olderLogName(std::string_view path);

}  // namespace launcher
