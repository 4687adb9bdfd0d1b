// Putting a downloaded executable in place of the running one: a script in
// the temporary folder kills what is left of the launcher, copies the
// download over its executable, optionally starts it again and deletes the
// download files; the launcher starts it hidden and ends at once.
#pragma once

#include <string>
#include <vector>

#include "base/desktop_shortcut.h"

namespace launcher {

class WindowContext;

// Writes and starts the replacement script, then ends the process. Returns
// only when something failed before that (the error was shown in a message
// box).
void restartWithBatKillCopy(WindowContext& runtime, bool restart);
// Replace and restart now (clears the copy-on-exit flag first).
void doCopyNow(WindowContext& runtime);
// At exit: replace without restart if a download is waiting.
void doCopyOnExit(WindowContext& runtime);

// The script's arguments, each as " \"value\"", concatenated.
std::string scriptParameterString(const std::vector<std::string>& arguments);
// The command line that starts the script, as the log shows it: its path in
// quotes (always: a blank, '&' or '^' in the temporary folder would otherwise
// cut it or start something else), one blank and the parameter string. How
// the platform hands it to its script interpreter is the platform's concern.
std::string scriptCommandLine(const std::string& scriptPath, const std::string& parameters);
}  // namespace launcher
