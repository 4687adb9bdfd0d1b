// What ties the launcher to the player's machine: the client folder, the
// machine identity, the installed managed runtimes, the resource cache
// service programs written out of the program's resources, the AIR update
// movie and the desktop shortcut.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"

namespace launcher {

class WindowContext;

// The folder for the settings file and the service, with its trailing
// separator. Scans the fixed drives in order: the first one that already
// holds the client folder name wins; otherwise the one with the most free
// space (the earlier one on a tie). With 512 MB or less the client folder
// switch is cleared. With the switch on and a launcher file beside the
// executable, or with the switch off, the executable's folder is used.
void chooseClientFolder(WindowContext& rt);

// The drive root joined with a client folder name written with either
// separator ("\vtkngame\zqx\"), ending in a separator.
std::string clientFolderOnDrive(const std::string& driveRoot, const std::string& folderName);

// The adapters' hardware addresses, each as upper-case hexadecimal digits,
// sorted without regard to letter case and joined with nothing between.
std::string machineIdentityText(const std::vector<platform::NetworkAdapter>& adapters);
// Throws std::runtime_error when the adapters cannot be listed.
std::string readMachineIdentity(platform::System& system);

// The version in a runtime key name: up to three characters after a leading
// lower-case "v", read as a decimal number with a full stop ("v2.0.50727"
// gives 2.0, "v4" gives 4); anything else is 0.
double runtimeVersionOfKey(const std::string& keyName);
// Sets the runtime-2 flag and the newest runtime version from the registry.
void detectRuntime(WindowContext& rt);

// Writes both service builds into the client folder (launcher mode 5,
// runtime 2 or later, client folder switch on) and chooses the one to start.
void installServicePrograms(WindowContext& rt);
// Writes the AIR update movie beside the executable.
void writeUpdateMovie(WindowContext& rt);
// Starts the chosen service program, hidden, by its full path, when it is
// there. Returns whether a start was asked for.
bool startServiceProgram(WindowContext& rt);

// Writes resource `name` to path: under a temporary name first, its size
// checked, then renamed over path. A program is made executable for everyone
// who may read it (where files carry such a permission). false when anything
// failed (nothing is left behind then).
enum class ResourceFileKind { Data, Program };
bool writeResourceFile(platform::System& system, const std::string& name, const std::string& path,
                       ResourceFileKind kind = ResourceFileKind::Data);

// The launcher's shortcut on the desktop, named after the launcher title,
// and its entry in the applications menu. A failure of either is logged and
// goes no further.
void writeDesktopShortcut(WindowContext& rt);

// The menu entry's name for an edition tag: "kestro-launcher-<tag>".
std::string menuEntryName(const std::string& editionTag);

}  // namespace launcher
