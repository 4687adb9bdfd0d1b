// Passwords never reach the log in the clear: an address the launcher logs
// (a login form sent with GET, a game-boot address) may carry the player's
// password as a query value. Values of the fields password, passwd and pwd
// (any letter case) are replaced by "***"; everything else stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace launcher {

std::string withSecretsHidden(std::string_view text);

}  // namespace launcher
