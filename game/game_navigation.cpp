// The game browser's navigation rules and the game page's client commands.
#include <filesystem>

#include "base/window_context.h"
#include "common/new_window_policy.h"
#include "common/paths.h"
#include "common/text.h"
#include "common/text_controls.h"
#include "game/game_form.h"

namespace launcher {

void Tpxwgamefrm::wbrwsrwth_gameBeforeNavigate2(platform::NavigationRequest& request) {
  request.cancel = false;
  const std::string address = request.url;
  try {
    runtime_.system.debugOutput(address);
    const GameNavigationDecision d = decideGameNavigation(address, runtime_.profile);
    switch (d.rule) {
      case GameRule::ReturnToLogin: {
        runtime_.log.writef("game stop jumpurl:%s", address);
        request.cancel = true;
        wbrwsrwth_game->browser().stop();
        runtime_.flow.returnToLogin();
        break;
      }
      case GameRule::GameBoot:
        runtime_.log.writef("game find gameboot jumpurl:%s", address);
        runtime_.flow.changeZone(d.zone);
        break;
      case GameRule::Other:
        runtime_.log.writef("game jumpurl:%s", address);
        break;
    }
  } catch (const std::exception& e) {
    runtime_.log.writef("game jumpurl:%s [error:%s]", address, std::string(e.what()));
  }
}

// The older new-window event carries no address: the newer one decides.
void Tpxwgamefrm::wbrwsrwth_gameNewWindow2(platform::NewWindowRequest&) {}

void Tpxwgamefrm::wbrwsrwth_gameNewWindow3(platform::NewWindowRequest& request) {
  request.cancel = false;
  try {
    const std::string address = request.url;
    runtime_.log.writef("game NewWindow:%s", address);
    const std::optional<ClientCommand> command = readClientCommand(address);
    if (!command) {
      // Web addresses and blank windows the page fills open; nothing that
      // reaches local files, runs script or starts another program does.
      if (!newWindowAllowed(address)) {
        request.cancel = true;
        runtime_.log.writef("game NewWindow refused:%s", address);
        return;
      }
      const LaunchLimiter::Verdict verdict = launches_.admit(address, runtime_.app.tickCount());
      if (verdict != LaunchLimiter::Verdict::Allowed) {
        request.cancel = true;
        runtime_.log.writef("game NewWindow refused, %s:%s", LaunchLimiter::reason(verdict),
                            address);
      }
      return;
    }
    request.cancel = true;
    carryOutClientCommand(*command);
  } catch (const std::exception&) {
    // A failed command ends here; what it did stays done.
  }
}

void Tpxwgamefrm::carryOutClientCommand(const ClientCommand& command) {
  applyScreen(command.screen);
  runtime_.shared.currentZone.set(command.server);
  const std::string hint =
      runtime_.profile.launcherTitle + ":" + withoutLayoutControls(command.playerName);
  runtime_.flow.namePlayer(hint);
  if (!command.server.empty())
    setTitles(clientCommandTitle(FZoneTitlePattern, runtime_.profile.platformBrand,
                                 runtime_.profile.gameTitle, command.server, command.playerName));
  if (command.startService) startResourceCacheService();
}

void Tpxwgamefrm::applyScreen(const std::string& value) {
  const platform::Size screen = runtime_.system.screenSize();
  const ScreenDecision d = decideScreen(value, screen, runtime_.system.workArea().height);
  switch (d.action) {
    case ScreenAction::None:
      return;
    case ScreenAction::FreeSize:
      // Gives back edge resizing and dragging without changing the present size.
      FFixedSize = false;
      return;
    case ScreenAction::Maximise: {
      FFixedSize = false;
      PlaceWindow(true);
      // Maximising resizes the window: that size is not to be saved.
      const bool firstShown = FFirstShown;
      FFirstShown = false;
      // For Maximize, WMSysCommand merely focuses the page and returns false, so the window state
      // has to be set here.
      if (!WMSysCommand(platform::sc::Maximize))
        form_->setWindowState(platform::WindowState::Maximized);
      smgbtnmax->setVisible(false);
      smgbtnhuifu->setVisible(true);
      // Restores the earlier value instead of setting true: a command that arrives before the
      // first show must leave FormShow's first-time placing and loading still to be done.
      FFirstShown = firstShown;
      LayoutTitleBar();
      return;
    }
    case ScreenAction::FixSize: {
      // From here WMNCHitTest and FormMouseDown refuse resizing and dragging, until a FreeSize or
      // Maximise decision clears the flag.
      FFixedSize = true;
      // The state goes back to Normal first, so the bounds set below are those of an unmaximised
      // window. Left and top are kept.
      form_->setWindowState(platform::WindowState::Normal);
      platform::Rect r = form_->bounds();
      r.width = d.size.width;
      r.height = d.size.height;
      form_->setBounds(r);
      smgbtnmax->setVisible(true);
      smgbtnhuifu->setVisible(false);
      form_->show();
      LayoutTitleBar();
      return;
    }
  }
}

namespace {

bool isFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(toPath(path), error);
}

// The service's path in folder: its Windows name, or beside a launcher whose
// own name has no ".exe" (a Linux build) the same name without it, the name
// such a build gives its programs.
std::string servicePath(const std::string& folder, const std::string& program,
                        const std::string& launcherPath) {
  const std::string path = folder + program;
  constexpr std::string_view kExe = ".exe";
  const auto windowsName = [&](const std::string& name) {
    return endsWith(asciiLower(name), kExe);
  };
  if (isFile(path) || !windowsName(program) || windowsName(launcherPath)) return path;
  const std::string native = path.substr(0, path.size() - kExe.size());
  return isFile(native) ? native : path;
}

}  // namespace

// The resource cache service, by its full path in the client folder, with a
// hidden window; only when the program is there and not running already, and
// within what the page may start.
void Tpxwgamefrm::startResourceCacheService() {
  const std::string launcherPath = runtime_.system.executablePath();
  std::string folder = runtime_.shared.clientFolder;
  if (folder.empty()) folder = folderOf(launcherPath);
  const std::string program = runtime_.shared.serviceProgram.empty()
                                  ? runtime_.constants.serviceProgramOld
                                  : runtime_.shared.serviceProgram;
  const std::string path = servicePath(folder, program, launcherPath);
  if (program.empty() || !isFile(path)) {
    runtime_.log.writef("resource cache service not found:%s", path);
    return;
  }
  if (runtime_.system.programRunning(path)) {
    runtime_.log.writef("resource cache service already running:%s", path);
    return;
  }
  if (const LaunchLimiter::Verdict verdict = launches_.admit(path, runtime_.app.tickCount());
      verdict != LaunchLimiter::Verdict::Allowed) {
    runtime_.log.writef("resource cache service refused, %s:%s", LaunchLimiter::reason(verdict),
                        path);
    return;
  }
  if (runtime_.system.startProgram(path, {}, folder) == 0)
    runtime_.log.writef("resource cache service did not start:%s", path);
}

}  // namespace launcher
