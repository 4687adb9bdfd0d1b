/*
 * Builds the script as text, one line per step. It never looks at the disk, so the caller reports
 * whether the home folder exists. A step refused because of its path adds a reason to the omitted
 * list, and the steps after it are still written.
 */
#include "platform/posix/cache_script.h"

#include <algorithm>

namespace platform::posix {
namespace {

bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return c == ' ' || c == '\t'; });
}

// Stops at one character, so "///" becomes "/" and can still be recognised as the root.
std::string withoutTrailingSlashes(std::string text) {
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

// Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped quote
// and reopens it: a'b becomes 'a'\''b'.
std::string shellQuoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

ShellCacheScript posixCacheScript(const ShellCacheScriptInput& input) {
  ShellCacheScript script;
  const auto line = [&script](std::string_view text) { script.content.append(text) += '\n'; };
  line("#!/bin/sh");
  line("# Clears the launcher's caches, then removes itself.");

  if (input.browserCache) {
    for (const std::string& raw : input.browserFolders) {
      const std::string folder = withoutTrailingSlashes(raw);
      // Tested after stripping, so "//" is refused like "/", and an empty path fails the first
      // test.
      if (!folder.starts_with('/') || folder == "/") {
        script.omitted.push_back("emptying " + raw + ": not a folder of its own");
        continue;
      }
      // With -mindepth 1 the folder itself survives.
      line("find " + shellQuoted(folder) + " -mindepth 1 -delete 2>/dev/null");
    }
  }

  if (input.flashObjects) {
    const std::string home = withoutTrailingSlashes(input.homeFolder);
    std::string refused;
    if (blank(input.homeFolder))
      refused = "the home folder is not set";
    else if (home == "/" || !home.starts_with('/'))
      refused = "the home folder is the root or not absolute";
    else if (!input.homeExists)
      refused = "the home folder does not exist";
    if (refused.empty())
      line("find " + shellQuoted(home + "/.macromedia") +
           " -type f -name '*.sol' -delete 2>/dev/null");
    else
      script.omitted.push_back("deleting *.sol in " + input.homeFolder + ": " + refused);
  }

  line(
      "if command -v resolvectl >/dev/null 2>&1; then resolvectl flush-caches >/dev/null 2>&1; fi");
  line("if command -v nscd >/dev/null 2>&1; then nscd -i hosts >/dev/null 2>&1; fi");
  // The shell expands $0 at run time; -- keeps a name starting with a dash from being read as an
  // option.
  line("rm -f -- \"$0\"");
  return script;
}

}  // namespace platform::posix
