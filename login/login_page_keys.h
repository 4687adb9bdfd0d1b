// The login page's keys: a key aimed at the page (its browser's window or
// one inside it) passes the page's accelerator step first, as a browser
// hands keys to its document: Tab moves between the form's fields, Enter
// sends it, Ctrl+C and Ctrl+V copy and paste. F5 is the launcher's own
// reload, never the page's. A key the page does not take is dispatched as
// usual.
#pragma once

#include "platform/application.h"
#include "platform/browser.h"
#include "platform/types.h"

namespace launcher {

// True when the page took the message (it is not dispatched again).
bool handOffToLoginPage(const platform::Application& app, platform::Browser& browser,
                        platform::Message& message);

}  // namespace launcher
