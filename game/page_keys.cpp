/*
 * Runs one queued message through the game page's browser and answers whether the caller must
 * still dispatch it, asking keyHandOff only about key messages with small codes.
 */
#include "game/page_keys.h"

#include "game/game_rules.h"

namespace launcher {

bool handOffToPage(platform::Browser& browser, platform::Message& message, bool handledOnEntry) {
  namespace m = platform::msg;
  if (!browser.dialogMessage(message)) return false;
  if (browser.busy()) return true;
  if ((message.message == m::KeyDown || message.message == m::KeyUp) && message.wParam <= 255) {
    switch (keyHandOff(static_cast<std::uint32_t>(message.wParam))) {
      case KeyHandOff::Kept:
        return true;
      case KeyHandOff::Returned:
        // The caller's own value goes back unchanged, so an earlier decision about the message
        // stands.
        return handledOnEntry;
      case KeyHandOff::Accelerator:
        break;
    }
  }
  browser.translateAccelerator(message);
  return true;
}

}  // namespace launcher
