// What a message becomes in the diagnostic log: passwords hidden, layout
// controls escaped (a server's CR LF cannot start a line of its own) and the
// whole cut to a bounded length with a marker that gives the full length.
// Addresses from pages may be hundreds of kilobytes long; the log keeps
// their beginning, which is where a reader looks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace launcher {

// The longest message a log line carries, in bytes, before its marker.
inline constexpr std::size_t kMaxLogMessageBytes = 4096;

// A message over the limit ends in "...[cut: N bytes]", N the length of the
// escaped message; a cut never splits a character or an escape.
std::string logLineText(std::string_view message);

}  // namespace launcher
