// Prints the names an edition's completed profile gives the launcher's files,
// folders and windows, and its switches, as shell assignments for the
// end-to-end scripts (eval "$("$EDITION_NAMES")"), so that a script expects
// what the launcher it runs was built with. One program per edition built.
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>

#include "common/build_profile.h"
#include "game/game_rules.h"

namespace {

// The text in single quotes, as the shell reads it back.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// "\vtkngame\zqx\" as a relative path of this system: "vtkngame/zqx".
std::string relativeFolder(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  const std::size_t first = name.find_first_not_of('/');
  const std::size_t last = name.find_last_not_of('/');
  return first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
}

}  // namespace

int main() {
  launcher::Edition e = launcher::currentEdition();
  launcher::completeProfile(e, std::nullopt);
  const launcher::BuildProfile& p = e.profile;
  const launcher::EditionConstants& c = e.constants;
  const auto line = [](const char* name, const std::string& value) {
    std::cout << name << '=' << quoted(value) << '\n';
  };
  line("EDITION_LOG", p.logFileName);
  line("EDITION_STATE", p.updateParamFileName);
  line("EDITION_SETTINGS", c.settingsFileName);
  line("EDITION_TAG", p.productCode + "_" + p.operatorTag);
  line("EDITION_STAMP", p.buildStamp);
  line("EDITION_VERSION", c.currentVersion);
  line("EDITION_UPDATER", p.updaterProgram);
  line("EDITION_SERVICE_OLD", c.serviceProgramOld);
  line("EDITION_SERVICE_NEW", c.serviceProgramNew);
  line("EDITION_CLIENT_FOLDER", relativeFolder(c.clientFolderName));
  line("EDITION_ANIMATION_COPY", p.animationCopyName);
  line("EDITION_AUTORUN_VALUE", p.autorunValueName);
  line("EDITION_LAUNCHER_TITLE", p.launcherTitle);
  line("EDITION_ZONE12_TITLE",
       launcher::handOverTitle({p.zoneTitlePattern, false}, p.gameTitle, "12"));
  line("EDITION_LAUNCHER_MODE", std::to_string(p.launcherMode));
  line("EDITION_CLIENT_FOLDER_SWITCH", p.clientFolder ? "1" : "0");
  line("EDITION_DESKTOP_ANIMATION", p.desktopAnimation ? "1" : "0");
  line("EDITION_CLOSE_TO_HIDE", p.closeToHide ? "1" : "0");
  return 0;
}
