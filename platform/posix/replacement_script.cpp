#include "platform/posix/replacement_script.h"

namespace platform::posix {

// Notes on the steps:
// - The script runs in its own session and may outlive the launcher; it
//   needs nothing from it but its arguments.
// - Processes are found by their executable, read from /proc/<pid>/exe and
//   compared with the launcher's full path: another program of the same file
//   name, or another copy of the launcher elsewhere, is never touched.
//   Neither pkill -x (which matches the 15-character command name) nor
//   pkill -f (a pattern over whole command lines, which would also match
//   this script's own arguments) says that. A replaced executable reads as
//   "<path> (deleted)"; the suffix is cut off. Processes of other users
//   cannot be read and are left alone. $9, the ids the launcher gathered,
//   serves the Windows script; here /proc says it at the moment of the kill.
// - The replacement completes whole or not at all: the new build is copied
//   beside the executable under a temporary name, takes the executable's
//   mode (and is executable by its owner, whatever the old file was),
//   reaches the disk, and is renamed over it in one step. A failed
//   step leaves the executable as it was, keeps the download (the launcher
//   counts the attempt and tries it again only a few times), logs the step,
//   starts the old build once when a start was asked for, and ends.
// - With a start, the previous executable is kept beside the new one (a
//   hard link, or a copy where the file system has none) until the new build
//   confirms that it showed its login window by creating the mark $8. When
//   it ends first, or has not confirmed within 60 s, it is ended, the
//   previous build is put back and started, and the download is kept.
// - Only the '*' of the last line is a pattern: the folder and the tag are
//   quoted, so they match literally.
std::string posixReplacementScript(bool restart) {
  std::string script =
      "#!/bin/sh\n"
      "# $1 log, $2 process id, $3 executable file name, $4 downloaded file,\n"
      "# $5 executable path, $6 temporary folder, $7 edition tag,\n"
      "# $8 confirmation mark, $9 process ids of the executable\n"
      "echo '************************************************' >>\"$1\"\n"
      "kill -9 \"$2\" >>\"$1\" 2>&1\n"
      "for round in 1 2; do\n"
      "  for proc in /proc/[0-9]*; do\n"
      "    exe=$(readlink \"$proc/exe\" 2>/dev/null) || continue\n"
      "    exe=${exe% (deleted)}\n"
      "    if [ \"$exe\" = \"$5\" ]; then\n"
      "      kill -9 \"${proc#/proc/}\" >>\"$1\" 2>&1\n"
      "    fi\n"
      "  done\n"
      "done\n"
      "new=\"$5.update-$$\"\n"
      "previous=\"$5.previous\"\n"
      "restart=" +
      std::string(restart ? "1" : "0") +
      "\n"
      "failed() {\n"
      "  echo \"replacement failed: $1; the executable is unchanged\" >>\"$log\"\n"
      "  rm -f -- \"$new\"\n"
      "  [ \"$restart\" = 1 ] && rm -f -- \"$previous\"\n"
      "  if [ \"$restart\" = 1 ]; then\n"
      "    echo \"start exe\" >>\"$log\"\n"
      "    nohup \"$exe_path\" >/dev/null 2>&1 &\n"
      "  fi\n"
      "  echo '************************************************' >>\"$log\"\n"
      "  exit 1\n"
      "}\n"
      "log=$1\n"
      "exe_path=$5\n"
      "echo \"start copy file\" >>\"$1\"\n"
      "cp -- \"$4\" \"$new\" >>\"$1\" 2>&1 || failed \"copy file\"\n"
      "{ chmod --reference=\"$5\" -- \"$new\" && chmod u+x -- \"$new\"; } >>\"$1\" 2>&1 ||\n"
      "  failed \"set the mode\"\n"
      "sync -- \"$new\" >>\"$1\" 2>&1 || failed \"write to the disk\"\n"
      "if [ \"$restart\" = 1 ]; then\n"
      "  rm -f -- \"$previous\"\n"
      "  ln -- \"$5\" \"$previous\" 2>/dev/null || cp -p -- \"$5\" \"$previous\" >>\"$1\" 2>&1 ||\n"
      "    failed \"keep the previous build\"\n"
      "fi\n"
      "mv -f -- \"$new\" \"$5\" >>\"$1\" 2>&1 || failed \"move into place\"\n"
      "echo \"end copy file\" >>\"$1\"\n";
  if (restart) {
    script +=
        "echo \"start exe\" >>\"$1\"\n"
        "rm -f -- \"$8\"\n"
        "nohup \"$5\" >/dev/null 2>&1 &\n"
        "child=$!\n"
        "confirmed=0\n"
        "waited=0\n"
        "while [ \"$waited\" -lt 300 ]; do\n"
        "  [ -e \"$8\" ] && { confirmed=1; break; }\n"
        "  state=$(sed -n 's/^.*) \\(.\\).*$/\\1/p' \"/proc/$child/stat\" 2>/dev/null)\n"
        "  [ -z \"$state\" ] || [ \"$state\" = Z ] && break\n"
        "  sleep 0.2\n"
        "  waited=$((waited + 1))\n"
        "done\n"
        "[ -e \"$8\" ] && confirmed=1\n"
        "rm -f -- \"$8\"\n"
        "if [ \"$confirmed\" = 1 ]; then\n"
        "  rm -f -- \"$previous\"\n"
        "else\n"
        "  echo \"new build did not show its login window; the previous build is put back\" "
        ">>\"$1\"\n"
        "  kill -9 \"$child\" >>\"$1\" 2>&1\n"
        "  wait \"$child\" 2>/dev/null\n"
        "  if mv -f -- \"$previous\" \"$5\" >>\"$1\" 2>&1; then\n"
        "    echo \"start exe\" >>\"$1\"\n"
        "    nohup \"$5\" >/dev/null 2>&1 &\n"
        "  else\n"
        "    echo \"replacement failed: put back the previous build\" >>\"$1\"\n"
        "  fi\n"
        "  echo '************************************************' >>\"$1\"\n"
        "  exit 1\n"
        "fi\n";
  }
  script +=
      "rm -f -- \"$4\"\n"
      "echo '************************************************' >>\"$1\"\n"
      "rm -f -- \"$6\"aa_*.\"$7\".kestro.tmp\n";
  return script;
}

}  // namespace platform::posix
