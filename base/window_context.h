// What a window sees of the launcher beyond its own folder: the platform,
// the edition, the log, the state the windows share, the self-update's
// status, the worker threads' owner and the screen flow's entry points.
// app/ (Runtime) makes it, implements the flow and makes the windows; no
// window reaches another one through here. Only the main thread writes it,
// except where a member says otherwise.
#pragma once

#include <random>
#include <string>

#include "base/log.h"
#include "base/startup_trace.h"
#include "base/update_state.h"
#include "base/window_flow.h"
#include "base/workers.h"
#include "common/build_profile.h"
#include "common/synchronized.h"
#include "platform/platform.h"

namespace launcher {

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

class WindowContext {
 public:
  // flow and workers belong to the maker (app/'s Runtime), which may make
  // them after this.
  WindowContext(platform::Platform& platform, Edition edition, WindowFlow& flow, Workers& workers);
  virtual ~WindowContext();
  WindowContext(const WindowContext&) = delete;
  WindowContext& operator=(const WindowContext&) = delete;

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

  // What passes between the windows.
  WindowFlow& flow;
  // The owner of the worker threads, which joins them at exit.
  Workers& workers;
  // The self-update's worker once start-up has made it; null before and
  // after.
  virtual UpdateRun* updateRun() = 0;
};

}  // namespace launcher
