#include "login/login_page_keys.h"

namespace launcher {

bool handOffToLoginPage(const platform::Application& app, platform::Browser& browser,
                        platform::Message& message) {
  namespace m = platform::msg;
  if (message.message != m::KeyDown && message.message != m::KeyUp) return false;
  if (message.wParam == platform::vk::F5) return false;
  const platform::WindowHandle page = browser.handle();
  if (page == 0 || browser.failure()) return false;
  platform::WindowHandle window = message.window;
  while (window != 0 && window != page) window = app.parentWindow(window);
  if (window == 0) return false;
  return browser.translateAccelerator(message);
}

}  // namespace launcher
