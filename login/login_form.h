// Tpxwloginfrm: the borderless, skinned login window over the background
// window. Its background colour is its transparent colour, so only its
// controls and the login browser cover the background picture.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "base/launcher_form.h"
#include "base/web_browser_with_ui.h"
#include "common/launch_limiter.h"
#include "platform/application.h"
#include "platform/forms.h"

namespace launcher {

class WindowContext;

class Tpxwloginfrm : public LauncherForm {
 public:
  explicit Tpxwloginfrm(WindowContext& runtime);
  ~Tpxwloginfrm();

  // The application's handler of errors that escape every other handler:
  // it drops them, with no message and no log line.
  void ApplicationException(const std::exception& error);

  // Set-up at creation: size, layout from the built-in settings, faces.
  void FormCreate();
  // The window-stacking step (the screen flow's).
  void stackWindows();
  void FormActivate();
  void FormClose();

  // Starts loading an address in the login browser and arms the monitor.
  void LoginWeb(const std::string& address);

  // What the other windows may ask of the login window.
  // The version label: "ver:" and the current version text.
  void showVersion(const std::string& version);
  // Blocks (or frees) the player's input while the check-update window is up.
  void setBlocked(bool blocked);
  // The outer rectangle, for windows placed over it.
  platform::Rect outerBounds() const;
  // Moves the login window's top left corner there (the background window
  // drags it along); unless forced, only when it is elsewhere.
  void moveTo(platform::Point topLeft, bool force);
  // Stops the login page's load (the hand-over does).
  void stopPage();
  // The tray icon's hint (a client command names the player there).
  void setTrayHint(const std::string& hint);
  // Shows the login window (the background window's show handler does).
  void show();
  // The login browser's window, which the right-button filter looks for.
  platform::WindowHandle pageWindow() const;
  // The login page's keys (login_page_keys.h), from the application's
  // message filter: true when the page took the message.
  bool PageKeyMessage(platform::Message& message);
  // The player clicked or typed into the login page: the automatic reload
  // leaves the page as it is until it loads again (the message filter tells).
  void notePlayerInput();
  // The source of the login page, for the cache dialog.
  void pageSource(std::function<void(const platform::Text& html)> done);
  void FormShow();
  void tmr1Timer();
  void wbrwsrwth1DownloadBegin();
  void wbrwsrwth1DownloadComplete();
  void wbrwsrwth1StatusTextChange(const std::string& text);
  // topLevel: the event is the page's own, not one of its frames'; frame:
  // the frame's name, when it has one.
  void wbrwsrwth1NavigateError(const std::string& address, const std::string& frame,
                               std::int32_t statusCode, bool topLevel);
  void wbrwsrwth1DocumentComplete(const std::string& address, bool topLevel);

  // The player's commands (login_commands.cpp). The tray menu and the game
  // window's menu, buttons and keys share them.
  void smgbtnkefuClick();
  void smgbtnmainwebClick();
  void smgbtnchongzhiClick();
  void smgbtnbbsClick();
  void smgother1Click();
  void smgbtnminiClick();
  void smgbtncloseClick();
  void mniNreloadwebClick();
  void mniNShowHideClick();
  void trycn1DblClick();
  void mniNclearClick();
  void mniHOSTS1Click();
  void NcloseClick();
  // The quit question, in front of the window the player sees.
  void ConfirmExit();

  // The navigation rules of the login browser: the hand-over to the game
  // window, the AIR hand-over, the account page, and the log of the rest.
  void wbrwsrwth1BeforeNavigate2(platform::NavigationRequest& request);
  // A new window the login page asks for: only a web address is let out.
  void wbrwsrwth1NewWindow3(platform::NewWindowRequest& request);

  // The AIR hand-over: the maker's updater program beside the launcher gets
  // the address and the launcher closes; at most once per run. A program
  // that is missing or does not start leaves the player on the login screen.
  void StartAirClient(const std::string& address);
  // Reads the account field of a loaded login page into the debug output.
  void ProbeAccountField();

  // The Flash check: loads the check page in the invisible browser; every
  // navigation that leaves it is a verdict that asks the player.
  void startFlashCheck();
  void wbrwsrwthcheckflashverBeforeNavigate2(platform::NavigationRequest& request);

 private:
  friend struct FormInspector;  // the tests' view of the page monitor

  void applyBuiltInLayout();
  void readSettingsFile();
  void readSettingsFileAgain();
  void fillPlaceholderSettings();
  // Fills the placeholders of one setting; a text they would make too long
  // stays as it is, and the log says so.
  void fillPlaceholdersIn(std::string& text);
  void reloadPendingPage(std::uint32_t now);
  // A new page in the login browser: what the player did was in the old one.
  void pageLoadedAnew();
  bool loadFaces(platform::ImageButton& button, const std::string& name);

  // The monitor's process-wide state (main thread only).
  std::uint32_t settleTick_ = 0;  // 0 while the page is not loaded
  bool waitNoticeLogged_ = false;
  bool loginShown_ = false;
  bool airHandedOff_ = false;
  LaunchLimiter launches_;  // the new windows the login page opens

  // The settings file's one-shot login page for this run.
  bool oneShotRequested_ = false;
  std::string oneShotAddress_;

  bool flashQuestionOpen_ = false;

  // Opens an address in the browser program (its start page when empty).
  void openInBrowserProgram(const std::string& address);

  // 0: the page load is pending; 1: the page counts as loaded; -1: the last
  // navigation failed.
  std::int32_t FLoadState = 0;
  std::uint32_t FRefTick = 0;  // tick of the settle rule
  std::int32_t FNavCount = 0;
  std::int32_t FDownloadCount = 0;
  // The address the page monitor watches (the last one LoginWeb loaded);
  // the automatic reload asks for it again.
  std::string FMonitoredUrl;
  bool FAccountProbe = false;  // the account probe runs at the next chance
  // The player has clicked or typed into the page since it last loaded; the
  // automatic reload then never replaces it (logged once).
  bool playerInPage_ = false;
  bool reloadWithheldLogged_ = false;
  // The browser's rectangle after set-up, re-applied once the page is shown.
  platform::Rect loginBrowserRect;

  // Without a browser control: true, and the status text stands where the
  // page would (the log names the cause once).
  bool browserMissing();

  std::unique_ptr<platform::Label> lblVer;
  std::unique_ptr<platform::Label> lblNoBrowser;  // made when the browser control is missing

  std::unique_ptr<platform::ImageButton> smgbtnkefu;
  std::unique_ptr<platform::ImageButton> smgbtnother;
  std::unique_ptr<platform::ImageButton> smgbtnmainweb;
  std::unique_ptr<platform::ImageButton> smgbtnchongzhi;
  std::unique_ptr<platform::ImageButton> smgbtnbbs;
  std::unique_ptr<platform::ImageButton> smgbtnmini;
  std::unique_ptr<platform::ImageButton> smgbtnclose;

  std::unique_ptr<TWebBrowserWithUI> wbrwsrwth1;
  std::unique_ptr<TWebBrowserWithUI> wbrwsrwthcheckflashver;

  // The page monitor, every 200 ms, disabled at creation.
  std::unique_ptr<platform::Timer> tmr1;

  // The tray icon's popup menu and the indices of its items.
  std::unique_ptr<platform::PopupMenu> pm1;
  int mniNreloadweb = -1;
  int mniNShowHide = -1;
  int mniNclear = -1;
  int mniHOSTS1 = -1;
  int N2 = -1;
  int Nclose = -1;

  // Visible from the start, with pm1 as its menu.
  std::unique_ptr<platform::TrayIcon> trycn1;
};

}  // namespace launcher
