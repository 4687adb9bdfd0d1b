#include "platform/posix/replacement_script.h"

namespace platform::posix {

// Notes on the steps:
// - The script runs in its own session and may outlive the launcher; it
//   needs nothing from it but its arguments.
// - Processes are found by the file name of their executable, read from
//   /proc/<pid>/exe. Neither pkill -x (which matches the 15-character
//   command name) nor pkill -f (a pattern over whole command lines, which
//   would also match this script's own arguments) says exactly that. A
//   replaced executable reads as "<path> (deleted)"; the suffix is cut off.
//   Processes of other users cannot be read and are left alone.
// - cp -f removes a destination it cannot open (a running executable gives
//   "text file busy") and copies anew; a new file takes the download's mode,
//   so the executable bit is set again afterwards.
// - Only the '*' of the last line is a pattern: the folder and the tag are
//   quoted, so they match literally.
std::string posixReplacementScript(bool restart) {
  std::string script =
      "#!/bin/sh\n"
      "# $1 log, $2 process id, $3 executable file name, $4 downloaded file,\n"
      "# $5 executable path, $6 temporary folder, $7 edition tag\n"
      "echo '************************************************' >>\"$1\"\n"
      "kill -9 \"$2\" >>\"$1\" 2>&1\n"
      "for round in 1 2; do\n"
      "  for proc in /proc/[0-9]*; do\n"
      "    exe=$(readlink \"$proc/exe\" 2>/dev/null) || continue\n"
      "    exe=${exe% (deleted)}\n"
      "    if [ \"${exe##*/}\" = \"$3\" ]; then\n"
      "      kill -9 \"${proc#/proc/}\" >>\"$1\" 2>&1\n"
      "    fi\n"
      "  done\n"
      "done\n"
      "echo \"start copy file\" >>\"$1\"\n"
      "cp -f -- \"$4\" \"$5\" >>\"$1\" 2>&1\n"
      "chmod +x -- \"$5\" >>\"$1\" 2>&1\n"
      "echo \"end copy file\" >>\"$1\"\n";
  if (restart) {
    script +=
        "echo \"start exe\" >>\"$1\"\n"
        "nohup \"$5\" >/dev/null 2>&1 &\n";
  }
  script +=
      "rm -f -- \"$4\"\n"
      "echo '************************************************' >>\"$1\"\n"
      "rm -f -- \"$6\"aa_*.\"$7\".kestro.tmp\n";
  return script;
}

}  // namespace platform::posix
