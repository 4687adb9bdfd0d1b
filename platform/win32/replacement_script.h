// The batch script that replaces the running executable with a downloaded
// one, and the command line that runs it. Pure text, so that both are built
// and checked on every platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::win32 {

// Arguments: %1 log path, %2 process id, %3 executable file name, %4 download
// file path, %5 executable full path, %6 temporary folder, %7 edition tag,
// %8 confirmation mark (used by the POSIX script), %9 the ids of the
// processes running the executable, separated by blanks. With restart the
// new executable is started after the copy (or the old one after a failed
// step). Lines end CR LF, the last one included.
std::string win32ReplacementScript(bool restart);

// One text as the command processor's command line takes it literally: in
// double quotes (so blanks, '&', '^', '|', '<', '>' and '(' stay text), with
// every '%' written as "%%cd:~,%". The command line expands %name% even
// inside quotes; in that form the first '%' has no name after it and stays,
// and "%cd:~,%" is an empty piece of the always-defined CD variable, so a
// '%' comes back as itself and never joins another into a variable name.
// nullopt for a text that quotes cannot hold: one with a '"', CR, LF or NUL.
std::optional<std::string> cmdQuoted(std::string_view text);

// The command line of cmd.exe that runs a batch script with its arguments:
//   cmd.exe /d /v:off /s /c ""<script>"  "<argument 1>" "<argument 2>" ..."
// /d skips the AutoRun commands of the registry, /v:off keeps '!' literal
// whatever the registry's default, and /s makes cmd take everything between
// the first and the last quote as the command. Between the script and the
// first argument stand two blanks, as each argument brings its own.
// nullopt when the path or an argument cannot be quoted (see cmdQuoted).
std::optional<std::string> batchCommandLine(std::string_view scriptPath,
                                            const std::vector<std::string>& arguments);

}  // namespace platform::win32
