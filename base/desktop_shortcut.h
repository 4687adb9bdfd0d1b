// The launcher's shortcut on the player's desktop, which the login window
// writes at start-up and the self-update's replacement keeps.
#pragma once

#include <string>

namespace launcher {

class WindowContext;

// Writes a shortcut on the user's desktop. fileName must end in ".lnk" (any
// case); otherwise std::runtime_error "快捷方式的扩展名必须是 'LNK'!" and nothing
// is written. Without a desktop folder nothing is written either, and the log
// says so.
void createShortcut(WindowContext& runtime, const std::string& target, const std::string& arguments,
                    const std::string& fileName, const std::string& description);

}  // namespace launcher
