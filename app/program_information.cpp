#include "app/program_information.h"

#include "common/format.h"

namespace launcher {

namespace {

std::string usageText(const std::string& program, const Edition& edition) {
  const BuildProfile& p = edition.profile;
  std::string text = "usage: " + program + " [PARAMETERS]\n";
  text += format(
      "\nThe fast login client of %s (edition %s, version %s): the login page in a\n"
      "skinned window, the game window, self-update and cache tools.\n",
      p.gameTitle, p.operatorTag, edition.constants.currentVersion);
  text +=
      "\nPARAMETERS is one text of name=value pairs joined by '&':\n"
      "  noupdate=1   start without checking for a newer build\n"
      "  startani=1   start the desktop animation (editions that carry one)\n"
      "  autorun=1    started at logon (editions that start so)\n"
      "\n"
      "  --help       print this text and exit\n"
      "  --version    print the version and exit\n"
      "\nA launcher installed in a folder the player cannot write (by a package)\n"
      "leaves its updates to the package system.\n";
  text += "\nlog file: " + p.logFileName +
          " (in the temporary folder, or in the launcher's own folder there)\n";
  return text;
}

}  // namespace

std::optional<std::string> programInformation(const std::vector<std::string>& arguments,
                                              const std::string& program, const Edition& edition) {
  if (arguments.empty()) return std::nullopt;
  const std::string& first = arguments.front();
  if (first == "--help" || first == "-h") {
    Edition completed = edition;
    completeProfile(completed, std::nullopt);
    return usageText(program, completed);
  }
  if (first == "--version")
    return format("%s %s (edition %s)\n", program, edition.constants.currentVersion,
                  edition.profile.operatorTag);
  return std::nullopt;
}

}  // namespace launcher
