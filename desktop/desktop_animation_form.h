// THbnDesktopAniS5: the small borderless animated picture on the desktop
// that starts the launcher. Its window class is how a second animation
// process finds that one is already running.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/launcher_form.h"
#include "platform/forms.h"

namespace launcher {

class WindowContext;

class THbnDesktopAniS5 : public LauncherForm {
 public:
  // Creates the window and runs FormCreate.
  explicit THbnDesktopAniS5(WindowContext& runtime);
  ~THbnDesktopAniS5();

  // The program the animation starts: the launcher that made the copy.
  const std::string& launcherPath() const { return launcherPath_; }

  // Handlers.
  void FormCreate();
  bool FormWindowMessage(const platform::Message& message, std::intptr_t& result);
  void img1MouseDown(platform::MouseButton button, platform::Point clientPoint);
  void img1DblClick();
  void mniN1Click();
  void mnicloseClick();

 private:
  std::unique_ptr<platform::Image> img1;  // the animated picture

  // The picture's popup menu and the indices of its items.
  std::unique_ptr<platform::PopupMenu> pm1;
  int mniN1 = -1;
  int mniclose = -1;

  // Registers the running executable to start in animation mode at logon.
  void registerAutorun();
  // Opens the launcher through the shell; the animation goes on.
  void startLauncher();

  std::string launcherPath_;
};

// The resource holding the design picture of img1, and the one that
// replaces it when a build carries it.
inline constexpr char kAnimationPictureResource[] = "DESKTOPANI";
inline constexpr char kAnimationReplacementResource[] = "gifres";
// The key under HKEY_LOCAL_MACHINE whose values Windows starts at logon.
inline constexpr char kRunKey[] = "SOFTWARE\\MicroSoft\\Windows\\CurrentVersion\\Run";

}  // namespace launcher
