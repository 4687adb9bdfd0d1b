// Characters that change how a text is laid out rather than what it says:
// line breaks and the other control characters (C0, DEL, C1), the line and
// paragraph separators, and the bidirectional marks, embeddings, overrides
// and isolates (U+202E shows the rest of a title reversed). Texts from pages
// and servers may hold any of them; these helpers take them out of titles,
// escape them in the log and find them before a value reaches a file.
#pragma once

#include <string>
#include <string_view>

namespace launcher {

// The text without those characters, for titles and hints. Bytes that are
// not UTF-8 are left as they are.
std::string withoutLayoutControls(std::string_view text);

// The text with each of those characters written as an escape: CR as \r,
// LF as \n, TAB as \t, other bytes below 0x80 as \xNN and the rest as
// \uNNNN. A line written with it cannot end early or begin another one.
// At most maxBytes bytes: the text then ends before the first character or
// escape that would not fit whole.
std::string withLayoutControlsEscaped(std::string_view text,
                                      std::size_t maxBytes = std::string::npos);

// True when the text holds a byte below 0x20 or DEL (a line break among
// them): such a text cannot be one value of a line-based file.
bool holdsAsciiControls(std::string_view text);

}  // namespace launcher
