// The AIR hand-over and the account probe of the login page.
#include "app/runtime.h"
#include "common/query.h"
#include "common/text.h"
#include "login/login_form.h"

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
  runtime_.system.shellExecute("open", runtime_.profile.updaterProgram, address,
                               folderOf(runtime_.system.executablePath()));
  form_->close();
}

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
