/*
 * Cuts each locale name down to language and territory, checks and recases them, and collects the
 * distinct tags in order of preference; the GLib lookup at the end only supplies names to that
 * conversion.
 */
#include "platform/gtk/page_languages.h"

#include <glib.h>

#include <algorithm>

namespace platform::gtk {
namespace {

bool isLetters(const std::string& text, std::size_t least, std::size_t most) {
  if (text.size() < least || text.size() > most) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

std::string lower(std::string text) {
  for (char& c : text) c = g_ascii_tolower(c);
  return text;
}
std::string upper(std::string text) {
  for (char& c : text) c = g_ascii_toupper(c);
  return text;
}

// language[_TERRITORY][.codeset][@modifier] as a tag; empty when it names no
// language (C, POSIX) or is not a locale name.
std::string tagOf(std::string name) {
  // With no dot or @ the search gives npos, and substr then keeps the whole name.
  name = name.substr(0, name.find_first_of(".@"));
  const std::size_t underscore = name.find('_');
  const std::string language = name.substr(0, underscore);
  // The length range already turns away C (one letter) and POSIX (five).
  if (!isLetters(language, 2, 3) || language == "C") return {};
  if (underscore == std::string::npos) return lower(language);
  const std::string territory = name.substr(underscore + 1);
  // A malformed territory drops the whole name, not just the territory.
  if (!isLetters(territory, 2, 2)) return {};
  return lower(language) + "-" + upper(territory);
}

}  // namespace

std::vector<std::string> pageLanguages(const std::vector<std::string>& localeNames) {
  std::vector<std::string> tags;
  for (const std::string& name : localeNames) {
    const std::string tag = tagOf(name);
    // zh_CN.UTF-8, zh_CN and zh give zh-CN and zh: the second name repeats the first's tag.
    if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
  }
  if (tags.empty()) tags.push_back("zh-CN");
  return tags;
}

std::vector<std::string> pageLanguagesOfLocale() {
  std::vector<std::string> names;
  // GLib owns this null-terminated array, so the names are copied out.
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name)
    names.emplace_back(*name);
  return pageLanguages(names);
}

}  // namespace platform::gtk
