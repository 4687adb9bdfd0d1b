#include "app/startup.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/runtime.h"
#include "app/transfer_limits_setting.h"
#include "base/file_bytes.h"
#include "base/web_browser_with_ui.h"
#include "browser/background_form.h"
#include "common/format.h"
#include "common/paths.h"
#include "common/query.h"
#include "common/text.h"
#include "desktop/desktop_animation_form.h"
#include "game/game_form.h"
#include "login/login_form.h"
#include "tools/clear_form.h"
#include "update/check_update_form.h"
#include "update/replacement.h"
#include "update/update_worker.h"

namespace launcher {

// The match is case-sensitive: login_2024_upx_.exe passes through its two fragments, while the
// last two names must match whole.
bool isDebugBuildName(const std::string& name) {
  return (name.find("_upx_") != std::string::npos && name.find("login_20") != std::string::npos) ||
         name == "gamelogin.exe" || name == "pxwlogin_upx.exe";
}

namespace {

void readParameterString(Runtime& rt, const std::string& parameters) {
  if (getParamValue(parameters, "noupdate") == "1") rt.startup.updating = false;
  if (getParamValue(parameters, "startani") == "1") rt.startup.animationStart = true;
  if (getParamValue(parameters, "autorun") == "1") rt.startup.autorunStart = true;
}

void askDebugBuildQuestion(Runtime& rt) {
  if (!isDebugBuildName(fileNameOf(rt.system.executablePath()))) return;
  const std::string text = format("%s(%s:%s)调试版：是否关闭自动更新??", rt.profile.operatorTag,
                                  rt.profile.gameTitle, rt.profile.loginPageUrl);
  // Only Yes changes the flag, so No does not turn updating back on after noupdate=1.
  if (rt.app.messageBox(text, "hint", platform::MessageBoxButtons::YesNo,
                        platform::MessageBoxIcon::Question) == platform::MessageBoxResult::Yes)
    rt.startup.updating = false;
}

// Makes only the animation form, so the login and game pointers stay null and no hot key or
// message hook is set; shutDown then skips both.
void runAnimationMode(Runtime& rt) {
  rt.app.setMainFormOnTaskbar(false);
  rt.app.setShowMainForm(false);
  rt.windows.animation = std::make_unique<THbnDesktopAniS5>(rt);
  platform::Form& form = rt.windows.animation->form();
  rt.app.setMainForm(form);
  form.show();
  form.setZOrder(platform::ZOrder::Bottom);
}

void runLauncherMode(Runtime& rt) {
  if (rt.app.findWindowByClass(kAnimationWindowClass) == 0 && rt.profile.desktopAnimation)
    launchAnimationCopy(rt);

  rt.trace.mark("windows begin");
  rt.windows.background = std::make_unique<TDLGBG>(rt);
  rt.app.setMainForm(rt.windows.background->form());
  rt.trace.mark("background window created");
  rt.windows.login = std::make_unique<Tpxwloginfrm>(rt);
  rt.trace.mark("login window created");
  rt.windows.checkUpdate = std::make_unique<Tcheckupdate>(rt);
  rt.windows.game = std::make_unique<Tpxwgamefrm>(rt);
  rt.trace.mark("game window created");
  rt.windows.clear = std::make_unique<Tclearfrm>(rt);
  rt.trace.mark("windows created");

  rt.startup.hotKeyId = rt.app.globalAddAtom(kHotKeyAtomName) - 0xC000;
  if (rt.profile.launcherMode != 6)
    rt.app.registerHotKey(rt.app.handle(), rt.startup.hotKeyId, 0, platform::vk::F9);

  Tpxwgamefrm& game = *rt.windows.game;
  Tpxwloginfrm& login = *rt.windows.login;
  // The game window's filter sees every message first (the launcher's keys,
  // the game page's hand-off); what it leaves goes to the login page's keys.
  // Input aimed at the login page tells the login window the player is on it.
  rt.app.setMessageFilter([&rt, &game, &login](platform::Message& message, bool& handled) {
    if (isPlayerInput(message) && isInLoginBrowser(rt, message.window)) login.notePlayerInput();
    game.ApplicationMessage(message, handled);
    if (!handled && login.PageKeyMessage(message)) handled = true;
  });
  rt.app.setExceptionHandler([&login](const std::exception& e) { login.ApplicationException(e); });
  rt.windows.checkUpdate->startPolling();
  rt.startup.messageHook = rt.app.installGetMessageHook(
      [&rt](int code, std::uintptr_t wParam, platform::Message* message) {
        return rightButtonFilter(rt, code, wParam, message);
      });
}

}  // namespace

bool startUp(Runtime& rt, const std::vector<std::string>& arguments) {
  BuildProfile& profile = rt.profile;
  rt.startup.editionTag = profile.productCode + "_" + profile.operatorTag;

  std::optional<platform::Bytes> builtInSettings;
  try {
    builtInSettings = rt.system.resource("MEMCONFIG");
  } catch (...) {
    // Without the built-in settings the compiled values stand.
  }
  completeProfile(rt.edition, builtInSettings);

  rt.startup.updating = true;
  rt.startup.animationStart = false;
  rt.startup.autorunStart = false;
  if (!arguments.empty()) readParameterString(rt, arguments.front());

  askDebugBuildQuestion(rt);
  rt.random.seed(static_cast<std::mt19937::result_type>(
      std::chrono::system_clock::now().time_since_epoch().count()));

  rt.startup.tempFolder = rt.system.tempPath();
  rt.log.setPath(rt.startup.tempFolder + profile.logFileName);
  rt.update.setParamFilePath(rt.startup.tempFolder + profile.updateParamFileName);
  rt.update.initloaclparam(rt.random);
  takeTransferLimitsFromEnvironment(rt);
  rt.startup.packageManaged = rt.system.packageManaged();
  if (rt.startup.packageManaged) {
    // The check counts as passed at once, as with noupdate=1: the
    // check-update window lets the player through.
    rt.startup.updating = false;
    rt.log.write("self-update off: the package system updates this launcher (" +
                 rt.system.executablePath() + ")");
  }

  rt.startup.downloadPath = rt.startup.tempFolder + "aa" + "_" +
                            std::to_string(rt.system.processId()) + "." + rt.startup.editionTag +
                            ".kestro.tmp";
  rt.startup.versionUrl = profile.versionPageUrl + "?cldver=";
  if (!rt.update.updatesEnabled()) return false;

  std::uniform_int_distribution<std::int32_t> below(0, 2147483646);
  rt.startup.versionUrl +=
      std::to_string(rt.app.tickCount()) + "_" + std::to_string(below(rt.random));

  rt.updateWorker = std::make_unique<TThreadUpdateSelf>(
      rt, rt.startup.versionUrl, rt.startup.downloadPath, rt.update.updateMode());
  if (!rt.startup.updating) rt.updateWorker->skipAsUpToDate();

  rt.system.setFpuControlWord(kFpuControlWord);

  if (rt.startup.animationStart && profile.desktopAnimation) {
    if (rt.app.findWindowByClass(kAnimationWindowClass) != 0) return false;
    runAnimationMode(rt);
  } else {
    runLauncherMode(rt);
  }
  return true;
}

// Also runs after a failed or partial start, so each step must cope with state that was never set:
// a null worker, a zero hot key id, a zero hook.
void shutDown(Runtime& rt) {
  // Every worker's transfer is cancelled and its thread joined first.
  rt.workers.cancelAndJoin();
  // Clear the process-wide reference first, then wait for the worker.
  std::unique_ptr<TThreadUpdateSelf> worker = std::move(rt.updateWorker);
  // rt.updateWorker is already null while this destructor runs, so code that checks it sees no
  // worker.
  worker.reset();
  if (rt.startup.hotKeyId != 0 && rt.profile.launcherMode != 6)
    rt.app.unregisterHotKey(rt.app.handle(), rt.startup.hotKeyId);
  if (rt.startup.messageHook != 0) {
    rt.app.removeGetMessageHook(rt.startup.messageHook);
    rt.startup.messageHook = 0;
  }
  doCopyOnExit(rt);
}

void runLauncher(platform::Platform& platform, const std::vector<std::string>& arguments,
                 const std::vector<EarlyPhase>& early) {
  runLauncher(platform, currentEdition(), arguments, early);
}

void runLauncher(platform::Platform& platform, Edition edition,
                 const std::vector<std::string>& arguments, const std::vector<EarlyPhase>& early) {
  Runtime rt(platform, std::move(edition));
  for (const EarlyPhase& phase : early) rt.trace.markAt(phase.name, phase.at);
  rt.trace.mark("runtime ready");
  try {
    if (startUp(rt, arguments)) {
      rt.trace.mark("loop");
      rt.app.run();
    }
  } catch (...) {
    // Whatever escapes start-up or the loop still ends through the exit steps.
  }
  shutDown(rt);
  // The last exit step ends the process here: no window is torn down after
  // the loop, so none of their handlers can run on a half-destroyed form.
  rt.system.exitProcess(0);
  std::abort();  // not reached: exitProcess does not return
}

namespace {

// The largest executable the animation copy is made of.
constexpr std::int64_t kExecutableLimit = 512LL << 20;

// Copies the running executable to target through a file beside it, which
// takes target's name only once it holds the same bytes. Returns why not;
// empty when the copy is in place.
std::string copyExecutable(const std::string& source, const std::string& target) {
  namespace fs = std::filesystem;
  // Lies in target's folder, so the final rename stays on one volume, and a copy that fails
  // earlier leaves an older target untouched.
  const fs::path part = toPath(target + ".part");
  std::error_code ec;
  if (!fs::copy_file(toPath(source), part, fs::copy_options::overwrite_existing, ec))
    return ec.message();
  try {
    if (readFileBytes(part, kExecutableLimit) != readFileBytes(toPath(source), kExecutableLimit)) {
      fs::remove(part, ec);
      return "the copy differs from the executable";
    }
  } catch (const std::exception& e) {
    fs::remove(part, ec);
    return e.what();
  }
  fs::rename(part, toPath(target), ec);
  if (ec) {
    // remove overwrites ec, so the rename's message is taken first.
    const std::string why = ec.message();
    fs::remove(part, ec);
    return why;
  }
  return {};
}

}  // namespace

// The copy is started only once it is complete and equal to the running
// executable; otherwise the failure is logged and no animation starts.
void launchAnimationCopy(Runtime& rt) {
  const std::string folder = folderOf(rt.system.tempPath());
  const std::string copyPath = folder + rt.profile.animationCopyName;
  const std::string exe = rt.system.executablePath();
  if (const std::string why = copyExecutable(exe, copyPath); !why.empty()) {
    rt.log.writef("launchAnimationCopy copy failed:%s [error:%s]", copyPath, why);
    return;
  }
  if (!rt.system.writeProfileString(copyPath + ".ini", "setup", "srcpath", exe))
    rt.log.writef("launchAnimationCopy srcpath not written:%s", copyPath + ".ini");
  rt.system.shellExecute("open", copyPath, rt.constants.animationCopyParams, folder);
}

bool isInLoginBrowser(Runtime& rt, platform::WindowHandle window) {
  if (window == 0 || !rt.windows.login || !rt.windows.login->form().showing()) return false;
  const platform::WindowHandle browser = rt.windows.login->pageWindow();
  for (platform::WindowHandle w = window; w != 0; w = rt.app.parentWindow(w))
    if (w == browser) return true;
  return false;
}

bool isPlayerInput(const platform::Message& message) {
  namespace m = platform::msg;
  return message.message == m::LButtonDown || message.message == m::RButtonDown ||
         message.message == m::KeyDown;
}

std::intptr_t rightButtonFilter(Runtime& rt, int code, std::uintptr_t wParam,
                                platform::Message* message) {
  if (message != nullptr && message->message == platform::msg::RButtonDown &&
      isInLoginBrowser(rt, message->window)) {
    // The hook sees the message before the loop gets it, and turning it into Null is what discards
    // the press. The next hook is not called for it.
    message->message = platform::msg::Null;
    return 1;
  }
  return rt.app.callNextHook(rt.startup.messageHook, code, wParam, message);
}

}  // namespace launcher
