// The POSIX shell script that clears the browser's cache and stored site
// data, the Flash plug-in's stored objects and the resolver's DNS cache, then
// deletes itself: the same steps as the Windows batch script, run by
// /bin/sh. Pure text, so that it is built and checked on every platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {

struct ShellCacheScriptInput {
  std::string homeFolder;
  bool homeExists = false;
  // The browser engine's folders of cached pages and stored site data; each
  // is emptied, not removed.
  std::vector<std::string> browserFolders;
  bool browserCache = false;
  bool flashObjects = false;
};

struct ShellCacheScript {
  std::string content;
  std::vector<std::string> omitted;
};

// Every path is single-quoted. A folder that is not absolute, or is "/", is
// left out with its reason, as is the Flash step when the home folder is
// not set, is "/", or does not exist. The Flash plug-in keeps its stored
// objects (*.sol) under ~/.macromedia on this system. The DNS step flushes
// systemd-resolved's cache and nscd's hosts cache where they run; the last
// line removes the script ("$0") whatever became of the steps before.
ShellCacheScript posixCacheScript(const ShellCacheScriptInput& input);

// text in single quotes, a quote inside written as '\''.
std::string shellQuoted(std::string_view text);

}  // namespace platform::posix
