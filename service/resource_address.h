// The address of a resource on the content server: the prefix the client
// sends, then the local path percent-encoded, so that a blank, "#", "?" or a
// non-ASCII name reaches the server as the path it names.
#pragma once

#include <string>
#include <string_view>

namespace hbnhelper {

// Keeps letters, digits, "-._~", "/", and the characters a path may hold as
// they are ("!$&'()*+;=:@"); turns "\" into "/" (a local path's separator);
// keeps a "%" that starts an escape already made ("%20"); writes every other
// byte as "%XX".
std::string percentEncodePath(std::string_view path);

// prefix followed by the encoded path.
std::string resourceAddress(std::string_view prefix, std::string_view path);

}  // namespace hbnhelper
