// The AIR hand-over and the account probe of the login page.
#include <filesystem>

#include "base/window_context.h"
#include "common/command_line_argument.h"
#include "common/paths.h"
#include "common/query.h"
#include "common/text.h"
#include "login/login_form.h"
#include "login/login_navigation_rules.h"

namespace launcher {

void Tpxwloginfrm::StartAirClient(const std::string& address) {
  const std::string& marker = runtime_.profile.airGameBootMarker;
  if (address.empty() || marker.empty() || address.find(marker) == std::string::npos ||
      airHandedOff_)
    return;
  FLoadState = 1;
  airHandedOff_ = true;
  runtime_.log.writef("进入air版本客户端(%s):%s:%s:%s", address, getParamValue(address, "pid"),
                      getParamValue(address, "qid"), getParamValue(address, "thisdomain"));
  // The updater beside the launcher, by its full path, with the address as
  // one quoted argument that it reads back as it is, whatever its last
  // characters. Whatever stops it leaves the player here.
  const std::string folder = folderOf(runtime_.system.executablePath());
  const std::string program = folder + runtime_.profile.updaterProgram;
  std::error_code error;
  if (!isSafeQuotedArgument(address)) {
    runtime_.log.writef("air client address refused:%s", address);
  } else if (runtime_.profile.updaterProgram.empty() ||
             !std::filesystem::is_regular_file(toPath(program), error)) {
    runtime_.log.writef("air client program not found:%s", program);
  } else if (!runtime_.system.shellExecute("open", program, quotedCommandLineArgument(address),
                                           folder)) {
    runtime_.log.writef("air client program did not start:%s", program);
  } else {
    form_->close();
    return;
  }
  airHandedOff_ = false;
}

// Does nothing while the page is loading or before FLoadState has become positive. The field's
// value arrives through the callback, which uses this form, and an absent or empty field gives no
// output.
void Tpxwloginfrm::ProbeAccountField() {
  try {
    platform::Browser& browser = wbrwsrwth1->browser();
    if (browser.busy() || FLoadState <= 0) return;
    runtime_.system.debugOutput(runtime_.texts[UiText::PageLoadedDebug]);
    browser.elementValue(runtime_.profile.accountFieldName,
                         [this](bool found, const platform::Text& value) {
                           if (found && !value.empty()) runtime_.system.debugOutput(value);
                         });
  } catch (const std::exception&) {
  }
}

}  // namespace launcher
