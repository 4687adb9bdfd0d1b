// The login window's set-up at creation, in its fixed order: client folder
// and machine identity, size and layout, the settings file and the
// placeholders, the ad report, the local programs and the desktop shortcut,
// then the Flash check (from the message loop) and the stacking step.
#include <filesystem>
#include <string>
#include <system_error>

#include "base/button_faces.h"
#include "base/profile_file.h"
#include "base/window_context.h"
#include "common/ini_document.h"
#include "common/paths.h"
#include "common/text.h"
#include "login/ad_report_worker.h"
#include "login/local_programs.h"
#include "login/login_form.h"
#include "login/promotion_settings.h"

namespace launcher {

namespace {

// A key of section iesetup as a whole number; missing, not a number or too
// large is 0.
int layoutValue(const IniDocument& ini, const char* key) {
  return readWholeNumber(ini.value("iesetup", key, "0"));
}

bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(toPath(path), error);
}

}  // namespace

void Tpxwloginfrm::FormCreate() {
  oneShotRequested_ = false;
  oneShotAddress_.clear();
  runtime_.shared.serviceProgram = runtime_.constants.serviceProgramOld;
  try {
    chooseClientFolder(runtime_);
  } catch (const std::exception&) {
  }
  try {
    runtime_.shared.machineIdentity = readMachineIdentity(runtime_.system);
  } catch (const std::exception&) {
  }

  const platform::Size background = runtime_.shared.backgroundImageSize;
  if (background.width > 0 && background.height > 0) {
    platform::Rect bounds = form_->bounds();
    bounds.width = background.width;
    bounds.height = background.height;
    form_->setBounds(bounds);
  }
  runtime_.log.writef("app param:(%s):(%s)", runtime_.shared.clientFolder,
                      runtime_.shared.machineIdentity);

  try {
    applyBuiltInLayout();
    if (loadFaces(*smgbtnclose, "CLOSE")) loadFaces(*smgbtnmini, "MINI");
  } catch (const std::exception&) {
    // The remaining layout and faces keep their design values.
  }

  for (platform::ImageButton* button : {smgbtnmainweb.get(), smgbtnkefu.get(), smgbtnbbs.get(),
                                        smgbtnchongzhi.get(), smgbtnother.get()})
    button->setVisible(false);

  try {
    readSettingsFile();
  } catch (const std::exception&) {
  }
  fillPlaceholderSettings();
  if (oneShotRequested_ && !oneShotAddress_.empty())
    runtime_.profile.loginPageUrl = oneShotAddress_;

  TSendAdInfo::start(runtime_);

  loginBrowserRect = wbrwsrwth1->browser().bounds();
  runtime_.log.writef("back web window size:%d,%d,%d,%d", loginBrowserRect.left,
                      loginBrowserRect.top, loginBrowserRect.width, loginBrowserRect.height);

  form_->setDoubleBuffered(true);
  platform::Rect check = wbrwsrwthcheckflashver->browser().bounds();
  check.left = 0;
  check.width = 0;
  wbrwsrwthcheckflashver->browser().setBounds(check);

  detectRuntime(runtime_);
  if (runtime_.profile.launcherMode == 5) {
    try {
      installServicePrograms(runtime_);
    } catch (const std::exception&) {
    }
  }

  const std::string exeFolder = folderOf(runtime_.system.executablePath());
  const bool updaterHere = fileExists(exeFolder + runtime_.profile.updaterProgram);
  if (!updaterHere && !fileExists(exeFolder + runtime_.constants.serviceProgramOld) &&
      !runtime_.profile.loginPageUrl.empty()) {
    writeDesktopShortcut(runtime_);
  } else {
    try {
      writeUpdateMovie(runtime_);
    } catch (const std::exception&) {
    }
  }

  if (runtime_.profile.launcherMode == 6 &&
      (updaterHere || runtime_.profile.loginPageUrl.empty())) {
    if (updaterHere) {
      try {
        readSettingsFileAgain();
      } catch (const std::exception&) {
      }
    }
    runtime_.profile.loginPageUrl = runtime_.profile.airLoginPageUrl;
  }

  if (runtime_.profile.launcherMode == 5) startServiceProgram(runtime_);

  FNavCount = 0;
  // The check page loads once the windows exist, from the message loop.
  runtime_.app.post([this] { startFlashCheck(); });
  stackWindows();
}

// The settings file beside the launcher (or in the client folder): read by
// the build-stamp rule, then rewritten. With the client folder switch off
// only an existing file is read and written.
void Tpxwloginfrm::readSettingsFile() {
  if (runtime_.shared.clientFolder.empty()) return;
  const std::string path = runtime_.shared.clientFolder + runtime_.constants.settingsFileName;
  if (!runtime_.profile.clientFolder && !fileExists(path)) return;
  ProfileFile file(runtime_.system, path);
  const OneShotRequest oneShot = readAndRewriteSettingsFile(file, runtime_.profile, runtime_.log);
  oneShotRequested_ = oneShot.requested;
  oneShotAddress_ = oneShot.address;
}

// Launcher mode 6 beside the updater program: the settings file once more,
// by the build-stamp rule, and its four settings written back (the one-shot
// keys are left alone). The file holds the settings as they were before
// their placeholders were filled, so a value taken from it is filled now:
// the AIR login page must not reach the browser with a "{@mac}" in it.
void Tpxwloginfrm::readSettingsFileAgain() {
  if (runtime_.shared.clientFolder.empty()) return;
  const std::string path = runtime_.shared.clientFolder + runtime_.constants.settingsFileName;
  if (!runtime_.profile.clientFolder && !fileExists(path)) return;
  BuildProfile& p = runtime_.profile;
  const BuildProfile before = p;
  ProfileFile file(runtime_.system, path);
  takeSettingsFileValues(readSettingsFileValues(file), p, runtime_.log);
  writeSettingsFileValues(file, p);
  for (std::string BuildProfile::*setting :
       {&BuildProfile::adReportUrl, &BuildProfile::loginPageUrl, &BuildProfile::airLoginPageUrl}) {
    if (p.*setting != before.*setting) fillPlaceholdersIn(p.*setting);
  }
}

void Tpxwloginfrm::fillPlaceholderSettings() {
  BuildProfile& p = runtime_.profile;
  for (std::string* text : {&p.adReportUrl, &p.loginPageUrl, &p.airLoginPageUrl, &oneShotAddress_})
    fillPlaceholdersIn(*text);
}

void Tpxwloginfrm::fillPlaceholdersIn(std::string& text) {
  std::optional<std::string> filled =
      fillPlaceholders(text, runtime_.shared.machineIdentity, runtime_.profile.promotionId);
  if (filled) {
    text = std::move(*filled);
    return;
  }
  runtime_.log.writef("placeholders not filled, the text would pass %d bytes:%s",
                      static_cast<int>(kMaxFilledBytes), text);
}

void Tpxwloginfrm::applyBuiltInLayout() {
  const auto bytes = runtime_.system.resource("MEMCONFIG");
  if (!bytes) return;
  const std::string text(bytes->begin(), bytes->end());
  if (text.empty() || !isValidUtf8(text)) return;
  runtime_.log.writef("config ini:%s", text);
  const IniDocument ini = IniDocument::parse(text);

  const int x = layoutValue(ini, "x"), y = layoutValue(ini, "y");
  const int w = layoutValue(ini, "w"), h = layoutValue(ini, "h");
  if (x != 0 && y != 0 && w != 0 && h != 0) wbrwsrwth1->browser().setBounds({x, y, w, h});

  const int verx = layoutValue(ini, "verx"), very = layoutValue(ini, "very");
  if (verx != 0 && very != 0) {
    if (verx < 0 || very < 0) {
      lblVer->setVisible(false);
    } else {
      platform::Rect r = lblVer->bounds();
      r.left = verx;
      r.top = very;
      lblVer->setBounds(r);
    }
  }

  const auto moveTo = [&](platform::Control& control, const char* keyX, const char* keyY) {
    const int left = layoutValue(ini, keyX), top = layoutValue(ini, keyY);
    if (left == 0 || top == 0) return;
    platform::Rect r = control.bounds();
    r.left = left;
    r.top = top;
    control.setBounds(r);
  };
  moveTo(*smgbtnclose, "closex", "closey");
  moveTo(*smgbtnmini, "minx", "miny");
}

// Loads the pressed, hover and normal faces in this order; a face that is
// neither a bitmap nor a PNG ends the loading there.
// The pressed, hover and normal faces, then the picture's size: a face that
// is no picture ends the set-up's layout step there.
bool Tpxwloginfrm::loadFaces(platform::ImageButton& button, const std::string& name) {
  using Face = platform::ImageButton::Face;
  const ButtonFace faces[] = {
      {name + "DOWN", Face::Down}, {name + "OVER", Face::Over}, {name + "UP", Face::Normal}};
  if (!loadButtonFaces(runtime_, button, faces)) return false;
  button.repaint();
  button.setAutoSize(true);
  return true;
}

}  // namespace launcher
