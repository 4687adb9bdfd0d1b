// THbnDesktopAniS5: the small borderless animated picture on the desktop
// that starts the launcher. Its window class is how a second animation
// process finds that one is already running.
#pragma once

#include <memory>

#include "app/launcher_form.h"
#include "platform/forms.h"

namespace launcher {

class Runtime;

class THbnDesktopAniS5 : public LauncherForm {
 public:
  explicit THbnDesktopAniS5(Runtime& runtime);
  ~THbnDesktopAniS5();

 public:
  std::unique_ptr<platform::Image> img1;  // the animated picture

  // The picture's popup menu and the indices of its items.
  std::unique_ptr<platform::PopupMenu> pm1;
  int mniN1 = -1;
  int mniclose = -1;
};

}  // namespace launcher
