// The process-wide state of one launcher process, created by the start-up
// sequence and handed to every window and worker. Only the main thread
// writes it, except where a member says otherwise.
#pragma once

#include <memory>

#include "app/screen_flow.h"
#include "base/window_context.h"

namespace launcher {

class TDLGBG;
class Tpxwloginfrm;
class Tcheckupdate;
class Tpxwgamefrm;
class Tclearfrm;
class THbnDesktopAniS5;
class TThreadUpdateSelf;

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

// The process: what the windows see (WindowContext), the windows
// themselves, the screen flow that passes between them, the self-update's
// worker and the worker threads' owner.
class Runtime final : public WindowContext {
 public:
  Runtime(platform::Platform& platform, Edition edition);
  ~Runtime() override;

  UpdateRun* updateRun() override;

  // The windows: start-up makes them, the screen flow passes what goes
  // between them; no window reaches another through here.
  Windows windows;
  ScreenFlow screenFlow{*this};
  std::unique_ptr<TThreadUpdateSelf> updateWorker;
  // Last, so that its threads are cancelled and joined before anything they
  // use is destroyed.
  Workers workerThreads;
};

}  // namespace launcher
