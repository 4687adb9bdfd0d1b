// One call of a back end's main loop (an event's handler, a posted call, a
// timer, a hook, the filter), run so that the loop goes on whatever it
// throws: a std::exception goes to the application's exception handler,
// when there is one (a handler that throws in turn is dropped: nothing is
// left to report to); anything else is dropped. Every back end's loop goes
// through here, so they all treat an escaping exception alike.
#pragma once

#include <functional>

#include "platform/application.h"

namespace platform {

void runGuarded(const std::function<void()>& call, const ExceptionHandler& handler);

}  // namespace platform
