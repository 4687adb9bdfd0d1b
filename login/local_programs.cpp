#include "login/local_programs.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "base/desktop_shortcut.h"
#include "base/file_bytes.h"
#include "base/window_context.h"
#include "common/paths.h"
#include "common/percent_encoding.h"
#include "common/text.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMegabyte = 1048576;
constexpr std::uint64_t kFreeMegabytesNeeded = 512;
constexpr const char* kRuntimeKey = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP";

// With the error code, a path that cannot be read counts as missing instead of throwing; a folder
// is not a file here.
bool fileExists(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(toPath(path), error);
}

bool folderExists(const std::string& path) {
  std::error_code error;
  return fs::is_directory(toPath(path), error);
}

std::string withSeparator(const fs::path& folder) {
  std::string text = fromPath(folder);
  if (text.empty() || (text.back() != '\\' && text.back() != '/'))
    text += static_cast<char>(fs::path::preferred_separator);
  return text;
}

// Free megabytes, to the nearest whole number with halves to the even one.
std::uint64_t roundedMegabytes(std::uint64_t bytes) {
  const std::uint64_t whole = bytes / kMegabyte, rest = bytes % kMegabyte;
  // With a limit of 512, exactly 512.5 MB rounds to the even 512 and is refused, while one byte
  // more gives 513 and passes. An exact 513.5 MB gives 514.
  if (rest * 2 > kMegabyte || (rest * 2 == kMegabyte && whole % 2 == 1)) return whole + 1;
  return whole;
}

}  // namespace

std::string clientFolderOnDrive(const std::string& driveRoot, const std::string& folderName) {
  fs::path path = toPath(driveRoot);
  std::string part;
  // The added separator closes the last part, so no extra step is needed after the loop.
  for (const char c : folderName + "\\") {
    if (c == '\\' || c == '/') {
      // Empty parts are skipped, so leading or doubled separators add nothing. Joining a part that
      // began with a separator would replace the path built so far instead of extending it.
      if (!part.empty()) path /= toPath(part);
      part.clear();
    } else {
      part += c;
    }
  }
  return withSeparator(path);
}

void chooseClientFolder(WindowContext& rt) {
  const std::string& name = rt.constants.clientFolderName;
  const std::string exeFolder = folderOf(rt.system.executablePath());
  rt.shared.clientFolder.clear();

  std::optional<std::string> bestDrive;
  std::uint64_t bestFree = 0;
  for (const std::string& root : rt.system.logicalDrives()) {
    if (rt.system.driveType(root) != platform::DriveType::Fixed) continue;
    const std::string candidate = clientFolderOnDrive(root, name);
    if (folderExists(candidate)) {
      bestDrive = root;
      bestFree = rt.system.freeBytes(root).value_or(0);
      rt.log.writef("check has dir:(%s)", candidate);
      break;
    }
    const std::optional<std::uint64_t> free = rt.system.freeBytes(root);
    if (free && *free > bestFree) {
      bestDrive = root;
      bestFree = *free;
    }
  }

  if (!bestDrive || roundedMegabytes(bestFree) <= kFreeMegabytesNeeded)
    rt.profile.clientFolder = false;
  else
    rt.shared.clientFolder = clientFolderOnDrive(*bestDrive, name);

  if (rt.profile.clientFolder) {
    for (const std::string& file :
         {rt.profile.updaterProgram, rt.constants.settingsFileName, rt.constants.serviceProgramNew,
          rt.constants.serviceProgramOld}) {
      if (fileExists(exeFolder + file)) {
        rt.shared.clientFolder = exeFolder;
        return;
      }
    }
    // Only the player (and the administrators and the system) may write it,
    // whatever a drive's root lets every user do: the service programs are
    // written into it and started from it. Throws: the folder stays chosen.
    rt.system.createPrivateFolders(rt.shared.clientFolder);
  } else {
    rt.shared.clientFolder = exeFolder;
  }
}

std::string machineIdentityText(const std::vector<platform::NetworkAdapter>& adapters) {
  std::vector<std::string> addresses;
  for (const platform::NetworkAdapter& adapter : adapters) {
    std::string text;
    for (const std::uint8_t byte : adapter.hardwareAddress) {
      if (!text.empty()) text += '-';
      text += upperHexDigit(byte >> 4);
      text += upperHexDigit(byte);
    }
    if (!text.empty()) addresses.push_back(text);
  }
  std::sort(addresses.begin(), addresses.end(), [](const std::string& a, const std::string& b) {
    return asciiLower(a) < asciiLower(b);
  });
  std::string joined;
  for (const std::string& a : addresses)
    for (const char c : a)
      if (c != '-' && c != ' ') joined += c;
  return joined;
}

std::string readMachineIdentity(platform::System& system) {
  const auto adapters = system.networkAdapters();
  // A failed listing throws, whereas an empty list gives an empty identity.
  if (!adapters) throw std::runtime_error("the network adapters cannot be listed");
  for (const platform::NetworkAdapter& adapter : *adapters)
    system.debugOutput("adapter " + adapter.name + ": " + machineIdentityText({adapter}) + "\n");
  return machineIdentityText(*adapters);
}

double runtimeVersionOfKey(const std::string& keyName) {
  if (keyName.empty() || keyName.front() != 'v') return 0;
  // Three characters hold one digit, the stop and one digit: "v3.5" gives 3.5 and "v4.0.30319"
  // gives 4.0. "v10.0" is cut to "10.", which still passes and gives 10.
  const std::string text = keyName.substr(1, 3);
  // Digits, optionally one full stop and more digits; nothing else.
  std::size_t i = 0, digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0 || i != text.size()) return 0;
  return std::strtod(text.c_str(), nullptr);
}

void detectRuntime(WindowContext& rt) {
  rt.shared.runtime2 = false;
  rt.shared.newestRuntime = 0;
  for (const std::string& key :
       rt.system.registrySubkeys(platform::RegistryRoot::LocalMachine, kRuntimeKey)) {
    const double version = runtimeVersionOfKey(key);
    if (version >= 2) rt.shared.runtime2 = true;
    if (version > rt.shared.newestRuntime) rt.shared.newestRuntime = version;
  }
}

bool writeResourceFile(platform::System& system, const std::string& name, const std::string& path,
                       ResourceFileKind kind) {
  const std::optional<platform::Bytes> data = system.resource(name);
  if (!data) return false;
  const fs::path target = toPath(path);
  // The temporary file lies in the target's own folder, so the final rename need not cross drives
  // and the target's name never shows a half-written file.
  fs::path temporary = target;
  temporary += ".part";
  std::error_code error;
  try {
    writeFileBytes(temporary, *data, fromPath(temporary.filename()));
  } catch (const std::exception&) {
    fs::remove(temporary, error);
    return false;
  }
  // The size check catches a short write before the target is touched.
  if (fs::file_size(temporary, error) != data->size() || error) {
    fs::remove(temporary, error);
    return false;
  }
  if (kind == ResourceFileKind::Program) {
    // The service is started by its path: where that needs an execute
    // permission, it gets one (a no-op where files have none).
    const fs::perms mode = fs::status(temporary, error).permissions();
    // Execute follows read: a file with mode 0644 becomes 0755 and one with 0640 becomes 0750.
    fs::perms exec = fs::perms::owner_exec;
    if ((mode & fs::perms::group_read) != fs::perms::none) exec |= fs::perms::group_exec;
    if ((mode & fs::perms::others_read) != fs::perms::none) exec |= fs::perms::others_exec;
    if (!error) fs::permissions(temporary, exec, fs::perm_options::add, error);
    if (error) {
      fs::remove(temporary, error);
      return false;
    }
  }
  fs::rename(temporary, target, error);
  if (error) {
    fs::remove(temporary, error);
    return false;
  }
  return true;
}

namespace {

// Deletes the file (a running program cannot be deleted) and writes the
// resource in its place when the place is free. true when it was written.
bool replaceWithResource(platform::System& system, const std::string& name, const std::string& path,
                         ResourceFileKind kind) {
  std::error_code error;
  fs::remove(toPath(path), error);
  // The path decides, not the error of the removal: a file that was never there leaves the place
  // just as free as a deleted one.
  if (fileExists(path)) return false;
  return writeResourceFile(system, name, path, kind);
}

}  // namespace

namespace {

// A client folder that someone else may write (one made by another user, or
// by an older launcher with what the drive's root hands down) could have a
// service program replaced between its writing and its start: nothing is
// written or started there.
bool clientFolderTrusted(WindowContext& rt, const std::string& checked) {
  if (!rt.system.writableByOthers(checked)) return true;
  rt.log.writef("client folder writable by others, service not used:%s", checked);
  return false;
}

std::string withoutSeparator(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

}  // namespace

void installServicePrograms(WindowContext& rt) {
  if (!rt.shared.runtime2 || rt.shared.clientFolder.empty() || !rt.profile.clientFolder) return;
  if (!clientFolderTrusted(rt, withoutSeparator(rt.shared.clientFolder))) return;
  if (replaceWithResource(rt.system, "RESHELPER",
                          rt.shared.clientFolder + rt.constants.serviceProgramOld,
                          ResourceFileKind::Program))
    rt.shared.serviceProgram = rt.constants.serviceProgramOld;
  if (replaceWithResource(rt.system, "RESHELPER4",
                          rt.shared.clientFolder + rt.constants.serviceProgramNew,
                          ResourceFileKind::Program) &&
      rt.shared.newestRuntime >= 4)
    rt.shared.serviceProgram = rt.constants.serviceProgramNew;
}

void writeUpdateMovie(WindowContext& rt) {
  if (rt.profile.launcherMode != 6 || !rt.profile.clientFolder) return;
  replaceWithResource(rt.system, "RESUPDATER",
                      folderOf(rt.system.executablePath()) + rt.constants.airUpdateMovie,
                      ResourceFileKind::Data);
}

bool startServiceProgram(WindowContext& rt) {
  if (rt.profile.launcherMode != 5 || !rt.shared.runtime2 || rt.shared.clientFolder.empty() ||
      !rt.profile.clientFolder)
    return false;
  const std::string path = rt.shared.clientFolder + rt.shared.serviceProgram;
  if (!fileExists(path)) return false;
  if (!clientFolderTrusted(rt, path)) return false;
  rt.system.startProgram(path, {}, rt.shared.clientFolder);
  return true;
}

std::string menuEntryName(const std::string& editionTag) { return "kestro-launcher-" + editionTag; }

void writeDesktopShortcut(WindowContext& rt) {
  const std::string program = rt.system.executablePath();
  try {
    createShortcut(rt, program, "", rt.profile.launcherTitle + ".lnk", rt.profile.launcherTitle);
  } catch (const std::exception& error) {
    rt.log.writef("desktop shortcut error:%s", std::string(error.what()));
  }
  // The applications menu's entry (where the platform has one), kept
  // current with the shortcut, under a name of the edition's. A launcher of
  // the package system has the package's entry, of the same name, instead.
  if (rt.startup.packageManaged) {
    rt.log.write("menu entry: the package's own (" + menuEntryName(rt.startup.editionTag) + ")");
    return;
  }
  try {
    rt.system.writeMenuEntry(menuEntryName(rt.startup.editionTag), program, "", folderOf(program),
                             rt.profile.launcherTitle);
  } catch (const std::exception& error) {
    rt.log.writef("menu entry error:%s", std::string(error.what()));
  }
}

}  // namespace launcher
