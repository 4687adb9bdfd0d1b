// The browser cases' pages as the Windows browser control raises their
// events, for the drivers whose browser loads no page here (the fake, and
// Wine's control, which never renders one): each event goes to the browser
// through the driver's way of raising it, and what the handlers wrote back
// (a cancel) decides what the control would do next, as it decides it there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/backends/contract/platform_driver.h"

namespace contract {

// One way of raising the control's events on a browser. The ones with a
// cancel flag return what the handlers left in it.
class ControlEvents {
 public:
  virtual ~ControlEvents() = default;
  virtual bool beforeNavigate2(const std::string& url, const std::string& frame, bool topLevel) = 0;
  virtual void downloadBegin() = 0;
  virtual void downloadComplete() = 0;
  virtual void documentComplete(const std::string& url, bool topLevel) = 0;
  virtual bool navigateError(const std::string& url, const std::string& frame, std::int32_t status,
                             bool topLevel) = 0;
  virtual bool newWindow2() = 0;
  virtual bool newWindow3(const std::string& url, const std::string& referrer) = 0;
};

// The name of the pages' frame.
inline constexpr const char* kFrameName = "side";

// The address of each page on a site that does not exist.
std::string controlPageAddress(Page page);

// Raises the page's events in the control's order. A navigation that is not
// cancelled is added to requested, a new window that is not to opened.
void raiseControlPage(ControlEvents& events, Page page, std::vector<std::string>& requested,
                      std::vector<std::string>& opened);

}  // namespace contract
