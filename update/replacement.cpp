#include "update/replacement.h"

#include <filesystem>
#include <stdexcept>

#include "base/file_bytes.h"
#include "base/installation_confirmation.h"
#include "base/window_context.h"
#include "common/paths.h"
#include "common/text.h"

namespace launcher {

std::string scriptParameterString(const std::vector<std::string>& arguments) {
  std::string out;
  // The arguments a and b c give the text ` "a" "b c"`, with a leading blank; quotes inside a
  // value are not escaped.
  for (const std::string& a : arguments) out += " \"" + a + "\"";
  return out;
}

std::string scriptCommandLine(const std::string& scriptPath, const std::string& parameters) {
  return "\"" + scriptPath + "\" " + parameters;
}

void restartWithBatKillCopy(WindowContext& rt, bool restart) {
  rt.log.write("restartWithBatKillCopy");
  try {
    const std::string temp = folderOf(rt.system.tempPath());
    const platform::ScriptText script = rt.system.replacementScript(restart);
    const std::string scriptPath =
        temp + "aa" + "_" + rt.startup.editionTag + "_update_kestro_self" + script.fileSuffix;
    writeFileBytes(toPath(scriptPath), script.content, scriptPath);
    rt.system.sleep(1000);

    const std::string exe = rt.system.executablePath();
    // Only processes of this very executable are ended; the script gets
    // their ids (where it cannot look them up exactly itself).
    std::string others;
    for (const std::uint32_t id : rt.system.processesOfExecutable(exe)) {
      if (id == rt.system.processId()) continue;
      if (!others.empty()) others += ' ';
      others += std::to_string(id);
    }
    const std::vector<std::string> arguments = {rt.log.path(),
                                                std::to_string(rt.system.processId()),
                                                fileNameOf(exe),
                                                rt.update.getTmpFile(),
                                                exe,
                                                temp,
                                                rt.startup.editionTag,
                                                confirmationMarkPath(rt),
                                                others};
    // The attempt counts before it is made: a copy that fails, a build
    // that does not start and a launcher killed on the way all leave it on
    // record, and a build is tried only a few times.
    rt.update.recordInstallAttempt(rt.update.readyChecksum());
    const std::string parameters = scriptParameterString(arguments);
    rt.log.writef("restartWithBatKillCopy(%d):%s :%s :param=>: %s", restart ? 1 : 0, scriptPath,
                  folderOf(exe), parameters);
    const std::uint32_t pid = rt.system.startScript(scriptPath, arguments, folderOf(exe));
    rt.log.writef("run %s ==> %d", scriptCommandLine(scriptPath, parameters), pid);
  } catch (const std::exception& error) {
    rt.app.messageBox(error.what(), rt.profile.launcherTitle, platform::MessageBoxButtons::Ok,
                      platform::MessageBoxIcon::None);
    return;
  }
  rt.system.exitProcess(0);
}

void doCopyNow(WindowContext& rt) {
  rt.update.setCopyOnExit(false);
  if (rt.update.updatesEnabled()) restartWithBatKillCopy(rt, true);
}

void doCopyOnExit(WindowContext& rt) {
  if (!rt.update.copyOnExit()) return;
  rt.log.write("doCopyOnExit()");
  rt.update.setCopyOnExit(false);
  if (rt.update.updatesEnabled()) restartWithBatKillCopy(rt, false);
}

}  // namespace launcher
