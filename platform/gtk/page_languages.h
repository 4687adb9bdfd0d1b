// The languages the launcher's views prefer, from the player's locale: pages
// read the first as navigator.language, servers get them as Accept-Language.
#pragma once

#include <string>
#include <vector>

namespace platform::gtk {

// Language tags ("zh-CN", "en") of locale names ("zh_CN.UTF-8", "en"), in
// their order, each once. The C and POSIX locales name no language; when no
// name does, Simplified Chinese ("zh-CN"), the game's own language.
std::vector<std::string> pageLanguages(const std::vector<std::string>& localeNames);

// The same of the process's locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
std::vector<std::string> pageLanguagesOfLocale();

}  // namespace platform::gtk
