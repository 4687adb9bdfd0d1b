// The program entry's logic: one process becomes the launcher, the desktop
// animation, or nothing, and ends through the same exit steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/startup_trace.h"
#include "common/build_profile.h"
#include "platform/platform.h"

namespace launcher {

class Runtime;

// Runs the whole process: start-up, message loop, exit steps, and ends the
// process with exit code 0. arguments are the command-line arguments after
// the program name; only the first is read. early are the phases the program
// entry reached before, for the start-up trace.
[[noreturn]] void runLauncher(platform::Platform& platform,
                              const std::vector<std::string>& arguments,
                              const std::vector<EarlyPhase>& early = {});
// The same for a given edition.
[[noreturn]] void runLauncher(platform::Platform& platform, Edition edition,
                              const std::vector<std::string>& arguments,
                              const std::vector<EarlyPhase>& early = {});

// The start-up steps up to the message loop; returns false when the process
// should go straight to the exit steps.
bool startUp(Runtime& runtime, const std::vector<std::string>& arguments);
// Frees the update worker and runs the exit steps.
void shutDown(Runtime& runtime);

// True when the executable's file name marks a debug build.
bool isDebugBuildName(const std::string& fileName);

// Starts a copy of the executable from the temporary folder in desktop
// animation mode.
void launchAnimationCopy(Runtime& runtime);

// The get-message hook: swallows right-button presses inside the login
// browser; everything else goes to the next hook.
std::intptr_t rightButtonFilter(Runtime& runtime, int code, std::uintptr_t wParam,
                                platform::Message* message);
bool isInLoginBrowser(Runtime& runtime, platform::WindowHandle window);
// A press of a mouse button or of a key: the player acting on what the
// message is aimed at.
bool isPlayerInput(const platform::Message& message);

inline constexpr std::uint32_t kFpuControlWord = 0x133F;
inline constexpr char kAnimationWindowClass[] = "THbnDesktopAniS5";
inline constexpr char kHotKeyAtomName[] = "MyHotKey";

}  // namespace launcher
