// What the platform contract suite must do differently on each platform: a
// driver per platform (the fake, GTK under Xvfb, Win32 under Wine) gives the
// suite a fresh application and window factory, runs the message loop, gives
// input as a person would, answers questions, and tells what only the window
// system knows. The test bodies (platform_contract.cpp) are the same for all.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/forms.h"
#include "platform/system.h"

namespace contract {

// What a platform can tell the test about its windows. A case that needs one
// the platform lacks is skipped, with the driver's reason.
enum class Capability {
  Foreground,       // which form is active
  Stacking,         // the order of its top-level windows
  Iconify,          // minimising and restoring windows
  NavigationFrame,  // whether a navigation the browser asks about is a frame's
};

// The pages of the browser cases. A driver whose browser loads pages serves
// them; one whose browser control loads none here raises the events the
// control raises for them (control_events.h).
enum class Page {
  Plain,          // a page without frames
  Framed,         // a page holding one frame, named "side", that shows Inner
  Inner,          // the frame's document
  Missing,        // an address the server answers with 404
  FramedMissing,  // a page holding the frame "side" that shows Missing
  Opener,         // a page that opens Popup in a new window as it loads
  Popup,
};

class PlatformDriver {
 public:
  virtual ~PlatformDriver() = default;

  virtual platform::Application& app() = 0;
  virtual platform::WindowFactory& windows() = 0;
  // The platform's system services (the screen's facts are the suite's).
  virtual platform::System& system() = 0;
  // Empty when the platform has the capability; otherwise why it has not.
  virtual std::string lacks(Capability capability) const = 0;

  // Runs the application's message loop until something terminates it. A
  // safety bound of boundMs (virtual time on the fake) ends it otherwise:
  // false then. The bound is a net, never a measurement.
  virtual bool run(std::uint32_t boundMs) = 0;

  // Input as a person gives it. It reaches the application through the main
  // thread's queue, once the loop (or a question's loop) runs.
  virtual void pressKey(std::uint32_t virtualKey) = 0;
  // A press and release of a mouse button at a client point of a shown form.
  virtual void click(platform::Form& form, platform::MouseButton button,
                     platform::Point client) = 0;

  // The next message box stays up (timers and posted calls go on meanwhile)
  // until answerOpenQuestion() or the end of the run ends it.
  virtual void holdNextQuestion() = 0;
  // Presses a button of the message box that is up; false when none is.
  virtual bool answerOpenQuestion(platform::MessageBoxResult button) = 0;

  // The next modal form stays up (timers and posted calls go on meanwhile)
  // until it is hidden or the run ends.
  virtual void holdNextModal() = 0;

  // The given top-level windows in the window system's stacking order, top
  // first (Capability::Stacking).
  virtual std::vector<platform::WindowHandle> stacking(
      const std::vector<platform::WindowHandle>& windows) = 0;

  // ---- The browser ----
  // The address of one of the pages.
  virtual std::string address(Page page) = 0;
  // Loads the page in the browser as navigate() does and runs the loop
  // until the condition holds (false when a deadline passed first). Where the
  // control raises the events itself they have all been raised on return.
  virtual bool load(platform::Browser& browser, Page page,
                    const std::function<bool()>& settled) = 0;
  // What the browser went on with after its events: the addresses it
  // requested (a cancelled navigation never leaves) and the new windows it
  // opened, each in order.
  virtual std::vector<std::string> requested() = 0;
  virtual std::vector<std::string> opened() = 0;

  // Whether the condition on the window system holds once it has acted on
  // what was asked. Where a window manager acts after the call has returned
  // (X with a window manager), the driver runs the loop until it holds or a
  // deadline passes; elsewhere the answer is at once.
  virtual bool settlesTo(const std::function<bool()>& condition) { return condition(); }
};

using DriverMaker = std::unique_ptr<PlatformDriver> (*)();

// The suite's parameter. Its name is what a test's name ends with (CTest
// lists each case by it), so it never depends on where the program loaded.
struct Driver {
  const char* name;
  DriverMaker make;
};
inline void PrintTo(const Driver& driver, std::ostream* out) { *out << driver.name; }

}  // namespace contract
