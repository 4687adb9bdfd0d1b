#include "base/desktop_shortcut.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "base/window_context.h"
#include "common/paths.h"
#include "common/text.h"

namespace launcher {

void createShortcut(WindowContext& rt, const std::string& target, const std::string& arguments,
                    const std::string& fileName, const std::string& description) {
  const std::string desktop = rt.system.desktopFolder();
  const std::filesystem::path link = toPath(desktop) / toPath(fileName);
  if (asciiUpper(fromPath(link.extension())) != ".LNK")
    throw std::runtime_error("快捷方式的扩展名必须是 'LNK'!");
  // A user without a desktop folder (none made yet, or one switched off)
  // gets no shortcut, and no folder is made for it.
  std::error_code ec;
  if (desktop.empty() || !std::filesystem::is_directory(toPath(desktop), ec)) {
    rt.log.writef("no desktop folder, desktop shortcut skipped:%s", desktop);
    return;
  }
  rt.system.writeShortcut(fromPath(link), target, arguments, folderOf(target), description);
}

}  // namespace launcher
