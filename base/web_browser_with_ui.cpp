/*
 * Answers the embedded browser's questions about its host from UISettings, and is registered as UI
 * host from construction to destruction.
 */
#include "base/web_browser_with_ui.h"

namespace launcher {

TWebBrowserWithUI::TWebBrowserWithUI(platform::Form& owner, const platform::Rect& bounds)
    : browser_(owner.createBrowser(bounds)) {
  browser_->setUiHost(this);
}

TWebBrowserWithUI::~TWebBrowserWithUI() { browser_->setUiHost(nullptr); }

std::uint32_t TWebBrowserWithUI::hostInfoFlags() const {
  // Scroll bars and 3-D border both off give 0x8 | 0x4 = 0xC.
  std::uint32_t flags = 0;
  if (!UISettings.EnableScrollBars) flags |= dochostui::ScrollNo;
  if (UISettings.EnableFlatScrollBars) flags |= dochostui::FlatScrollbar;
  if (!UISettings.Enable3DBorder) flags |= dochostui::No3DBorder;
  return flags;
}

bool TWebBrowserWithUI::browserShowsContextMenu() const { return UISettings.EnableContextMenu; }

}  // namespace launcher
