// Tcheckupdate: the small borderless check-update window, the player's view
// of the update worker: a status line and a progress bar, polled by a timer.
#pragma once

#include <memory>

#include "base/launcher_form.h"
#include "platform/application.h"
#include "platform/forms.h"

namespace launcher {

class WindowContext;

class Tcheckupdate : public LauncherForm {
 public:
  explicit Tcheckupdate(WindowContext& runtime);
  ~Tcheckupdate();

  void FormCreate();
  void FormShow();
  // One poll of the worker's status record.
  void tmr1Timer();
  // Starts the poll (start-up does, just before the message loop).
  void startPolling();
  // The stacking step's part: while it is up, above the login window.
  void keepOnTop();

 private:
  // The question of a new version that is ready: OK puts it in place and
  // ends the program.
  void askToRunNewVersion(bool run);
  void showBlockingLogin();
  void showOverLogin();
  void setLoginEnabled(bool enabled);

  std::unique_ptr<platform::Label> lbl1;
  std::unique_ptr<platform::ProgressBar> pb1;
  // The poll of the worker's status record, every 500 ms; disabled until
  // the start-up sequence enables it just before the message loop.
  std::unique_ptr<platform::Timer> tmr1;
};

}  // namespace launcher
