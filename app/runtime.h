// The process-wide state of one launcher process, created by the start-up
// sequence and handed to every window and worker. Only the main thread
// writes it, except where a member says otherwise.
#pragma once

#include <memory>
#include <random>
#include <string>

#include "app/screen_flow.h"
#include "app/startup_trace.h"
#include "app/workers.h"
#include "base/log.h"
#include "common/build_profile.h"
#include "common/synchronized.h"
#include "platform/platform.h"
#include "update/update_state.h"

namespace launcher {

class TDLGBG;
class Tpxwloginfrm;
class Tcheckupdate;
class Tpxwgamefrm;
class Tclearfrm;
class THbnDesktopAniS5;
class TThreadUpdateSelf;

struct StartupState {
  bool updating = true;  // read by the login window's first show
  bool animationStart = false;
  bool autorunStart = false;  // read by the desktop animation window
  // Installed by the package system (a folder the player cannot write): it
  // updates the launcher and carries its menu entry.
  bool packageManaged = false;
  std::string editionTag;  // "zqx_" + operator tag
  std::string tempFolder;  // with its trailing separator; empty when unknown
  std::string downloadPath;
  std::string versionUrl;
  int hotKeyId = 0;
  platform::HookHandle messageHook = 0;
};

// State shared between the windows, on the main thread.
struct SharedState {
  bool inGame = false;                    // the game window has the player
  bool debug = false;                     // the cache dialog's DEBUG word: F12 opens the login page
  Synchronized<std::string> currentZone;  // also read by the server-info worker
  // Questions of the login window now open (the Flash question); while one
  // is up the stacking step leaves the question in front.
  int openQuestions = 0;
  platform::Size backgroundImageSize;  // recorded when the background is drawn
  std::string clientFolder;
  std::string machineIdentity;
  bool runtime2 = false;       // a managed runtime of version 2 or later
  double newestRuntime = 0;    // the highest runtime version found
  std::string serviceProgram;  // the resource cache service build to start
};

// The windows of the process; each is created once and lives for the run.
struct Windows {
  Windows();
  ~Windows();
  std::unique_ptr<TDLGBG> background;
  std::unique_ptr<Tpxwloginfrm> login;
  std::unique_ptr<Tcheckupdate> checkUpdate;
  std::unique_ptr<Tpxwgamefrm> game;
  std::unique_ptr<Tclearfrm> clear;
  std::unique_ptr<THbnDesktopAniS5> animation;
};

class Runtime {
 public:
  Runtime(platform::Platform& platform, Edition edition);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  platform::Platform& platform;
  platform::System& system;
  platform::Application& app;

  Edition edition;
  BuildProfile& profile;
  EditionConstants& constants;
  const UiTexts& texts;

  StartupState startup;
  SharedState shared;
  LogWriter log;
  UpdateState update;
  std::mt19937 random;
  // The limits of the launcher's own transfers (start-up may take others
  // from the environment, see app/transfer_limits_setting.h); each worker
  // copies them when it starts.
  platform::TransferLimits transferLimits;
  // The start-up's phases, for the benchmark (off unless asked for).
  StartupTrace trace{system};

  // The windows: start-up makes them, the screen flow passes what goes
  // between them; no window reaches another through here.
  Windows windows;
  ScreenFlow flow{*this};
  std::unique_ptr<TThreadUpdateSelf> updateWorker;
  // Last, so that its threads are cancelled and joined before anything they
  // use is destroyed.
  Workers workers;
};

}  // namespace launcher
