// Putting a downloaded executable in place of the running one: a script in
// the temporary folder kills what is left of the launcher, copies the
// download over its executable, optionally starts it again and deletes the
// download files; the launcher starts it hidden and ends at once.
#pragma once

#include <string>
#include <vector>

namespace launcher {

class Runtime;

// Writes and starts the replacement script, then ends the process. Returns
// only when something failed before that (the error was shown in a message
// box).
void restartWithBatKillCopy(Runtime& runtime, bool restart);
// The file a newly installed build creates once it has shown its login
// window, for the replacement script that waits for it: the temporary folder
// + "aa_" + edition tag + "_update_kestro_self.confirmed".
std::string confirmationMarkPath(Runtime& runtime);
// On the login window's first show: when this build is the one whose
// installation is on record, the installation succeeded; the record is
// cleared and the waiting script is told through the confirmation mark.
void confirmInstallation(Runtime& runtime);

// Replace and restart now (clears the copy-on-exit flag first).
void doCopyNow(Runtime& runtime);
// At exit: replace without restart if a download is waiting.
void doCopyOnExit(Runtime& runtime);

// The script's arguments, each as " \"value\"", concatenated.
std::string scriptParameterString(const std::vector<std::string>& arguments);
// The command line that starts the script, as the log shows it: its path in
// quotes (always: a blank, '&' or '^' in the temporary folder would otherwise
// cut it or start something else), one blank and the parameter string. How
// the platform hands it to its script interpreter is the platform's concern.
std::string scriptCommandLine(const std::string& scriptPath, const std::string& parameters);

// Writes a shortcut on the user's desktop. fileName must end in ".lnk" (any
// case); otherwise std::runtime_error "快捷方式的扩展名必须是 'LNK'!" and nothing
// is written. Without a desktop folder nothing is written either, and the log
// says so.
void createShortcut(Runtime& runtime, const std::string& target, const std::string& arguments,
                    const std::string& fileName, const std::string& description);

}  // namespace launcher
