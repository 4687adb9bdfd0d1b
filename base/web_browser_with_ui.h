// TWebBrowserWithUI: the one browser class of the launcher (the login
// browser, the Flash check browser and the game browser). It is the
// platform's embedded browser plus the answers to the browser's questions
// about the host's user interface, taken from the four switches of its
// UISettings. The switches are read at each question, so a change acts on
// the next document (host information) or the next right-click (menu).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/browser.h"
#include "platform/forms.h"
#include "platform/types.h"

namespace launcher {

// DOCHOSTUIFLAG_* bits the host information may carry.
namespace dochostui {
inline constexpr std::uint32_t No3DBorder = 0x4;      // DOCHOSTUIFLAG_NO3DBORDER
inline constexpr std::uint32_t ScrollNo = 0x8;        // DOCHOSTUIFLAG_SCROLL_NO
inline constexpr std::uint32_t FlatScrollbar = 0x80;  // DOCHOSTUIFLAG_FLAT_SCROLLBAR
}  // namespace dochostui

// The four host UI switches of one browser.
class TEnhancedWebBrowserUI {
 public:
  bool EnableScrollBars = true;
  bool EnableFlatScrollBars = false;
  bool EnableContextMenu = true;
  bool Enable3DBorder = true;
};

class TWebBrowserWithUI final : public platform::BrowserUiHost {
 public:
  // Creates the platform browser on the form at the given client rectangle
  // and makes this object its UI host.
  TWebBrowserWithUI(platform::Form& owner, const platform::Rect& bounds);
  ~TWebBrowserWithUI() override;
  TWebBrowserWithUI(const TWebBrowserWithUI&) = delete;
  TWebBrowserWithUI& operator=(const TWebBrowserWithUI&) = delete;

  platform::Browser& browser() { return *browser_; }
  const platform::Browser& browser() const { return *browser_; }
  platform::WindowHandle handle() const { return browser_->handle(); }

  // Built from 0 at each call: scroll bars off adds SCROLL_NO, flat scroll
  // bars on adds FLAT_SCROLLBAR, 3-D border off adds NO3DBORDER.
  std::uint32_t hostInfoFlags() const override;
  // true: the browser shows its own context menu; false: none is shown.
  bool browserShowsContextMenu() const override;

  TEnhancedWebBrowserUI UISettings;

 private:
  // Declared after UISettings so that the browser, which asks this object
  // its questions, goes first.
  std::unique_ptr<platform::Browser> browser_;
};

}  // namespace launcher
