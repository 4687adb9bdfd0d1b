// The batch script that clears the browser cache, the Flash plug-in's stored
// objects and the DNS cache, then deletes itself. Pure text, so that it is
// built and checked on every platform.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::win32 {

struct BatchCacheScriptInput {
  std::string systemDrive;  // the expansion of %SystemDrive%, as "C:"
  std::string homeFolder;   // the expansion of %HOMEDRIVE%%HOMEPATH%
  bool homeExists = false;  // the home folder is a folder on this machine
  std::string scriptPath;
  bool browserCache = false;
  bool flashObjects = false;
};

struct BatchCacheScript {
  std::string content;  // in the script's code page, lines ended CR LF
  std::vector<std::string> omitted;
};

// Converts UTF-8 text to the code page the command processor reads the
// script in; nullopt when a character has no exact counterpart there (a
// best-fit or '?' stand-in would change what a path names).
using CodePageEncoder = std::function<std::optional<std::string>(std::string_view utf8)>;

// The lines, in order: with browserCache `cd /d "<system drive>"` and the
// RunDll32 call that empties the browser's temporary files; with
// flashObjects `cd /d "<home>"` and `del "<home>\*.sol" /s `; always
// `ipconfig /flushdns ` and the script's own deletion. Every '%' of a path
// is doubled, so that the command processor reads it as itself.
//
// The Flash lines delete recursively, so they are left out (and the reason
// is given in omitted) unless the home folder is set, exists, is not the
// root of a drive or share, holds no '"', and converts to the code page
// without loss. A system drive that cannot be written is left out of its
// cd line. A script path that does not convert is deleted as "%~f0", the
// script's own full path as the command processor knows it.
BatchCacheScript win32CacheScript(const BatchCacheScriptInput& input,
                                  const CodePageEncoder& encode);

// Whether a Windows path names the root of a drive or of a share
// ("C:", "C:\", "\", "\\server\share").
bool isWindowsRootFolder(std::string_view path);

}  // namespace platform::win32
