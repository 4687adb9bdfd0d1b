// Tpxwloginfrm: the borderless, skinned login window over the background
// window. Its background colour is its transparent colour, so only its
// controls and the login browser cover the background picture.
#pragma once

#include <exception>
#include <memory>

#include "browser/web_browser_with_ui.h"
#include "platform/application.h"
#include "platform/forms.h"

namespace launcher {

class Runtime;

class Tpxwloginfrm {
 public:
  explicit Tpxwloginfrm(Runtime& runtime);
  ~Tpxwloginfrm();
  Tpxwloginfrm(const Tpxwloginfrm&) = delete;
  Tpxwloginfrm& operator=(const Tpxwloginfrm&) = delete;

  platform::Form& form() { return *form_; }

  // The application's handler of errors that escape every other handler:
  // it drops them, with no message and no log line.
  void ApplicationException(const std::exception& error);

 private:
  Runtime& runtime_;
  std::unique_ptr<platform::Form> form_;  // outlives the components below

 public:
  std::unique_ptr<platform::Label> lblVer;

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
