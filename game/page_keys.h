// The hand-off of a queued message to the game page, in the order the game
// window's message filter makes it: the browser's dialog-message step, then
// the page's accelerator step, except for the keys the page keeps for itself
// and the keys that are dispatched again in the usual way.
#pragma once

#include "platform/browser.h"
#include "platform/types.h"

namespace launcher {

// Returns whether the message is handled (not to be dispatched again);
// handledOnEntry is what the message filter was given.
bool handOffToPage(platform::Browser& browser, platform::Message& message, bool handledOnEntry);

}  // namespace launcher
