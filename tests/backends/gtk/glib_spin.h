// Running the GLib main loop from a test until something has happened.
#pragma once

#include <glib.h>

#include <chrono>
#include <thread>

namespace gtk_test {

// Runs the GLib main loop until the condition holds or the deadline (15 s
// unless given) passed.
template <class Condition>
bool spinUntil(Condition condition,
               std::chrono::steady_clock::duration deadline = std::chrono::seconds(15)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace gtk_test
