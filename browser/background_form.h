// TDLGBG: the layered background window under the login window. Its
// per-pixel-alpha picture gives the launcher its outline; the player drags
// the launcher by it and the login window follows its top-left corner.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/launcher_form.h"
#include "platform/application.h"
#include "platform/forms.h"

namespace launcher {

class WindowContext;

class TDLGBG : public LauncherForm {
 public:
  explicit TDLGBG(WindowContext& runtime);
  ~TDLGBG();

  // Loads a picture resource and makes it the window's layered content at
  // the given opacity in percent (outside 0..100 counts as 100).
  void DrawLayeredImage(const std::string& resourceName, int opacityPercent);
  // Moves the login window to this window's top-left corner.
  void FollowBackground(bool force);
  // The stacking step's part: on top of the other windows (the login
  // window goes above it next).
  void stackBelowLogin();

  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormResize();
  void FormMouseDown(platform::MouseButton button, platform::Point point);
  void WMMove();
  void tmr1Timer();

 private:
  friend struct FormInspector;  // the tests' view of the blend

  // Blend operation, flags, constant opacity, alpha format.
  std::array<std::uint8_t, 4> FBlend{0, 0, 255, 1};

  // Moves the login window to this window's corner, shown or not.
  void placeLogin(bool force);

  // The follow step, every 10 ms, enabled from the start.
  std::unique_ptr<platform::Timer> tmr1;
};

}  // namespace launcher
