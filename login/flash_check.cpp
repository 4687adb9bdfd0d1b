#include "login/flash_check.h"

#include <stdexcept>

#include "base/window_context.h"
#include "common/format.h"
#include "common/query.h"
#include "common/text.h"
#include "login/login_form.h"
#include "login/promotion_settings.h"

namespace launcher {

FlashVerdict readFlashVerdict(const std::string& address) {
  FlashVerdict verdict;
  verdict.version = getParamValue(address, "fls_v");
  const std::string full = getParamValue(address, "fls_rv");
  for (std::size_t i = 0; i < full.size();) {
    // Only "%20" is decoded, so "WIN%2011" becomes "WIN 11"; other escapes stay as they are. Near
    // the end compare looks at fewer characters and finds no match.
    if (full.compare(i, 3, "%20") == 0) {
      verdict.fullVersion += ' ';
      i += 3;
    } else {
      verdict.fullVersion += full[i++];
    }
  }
  return verdict;
}

bool isFlashVerdict(const std::string& address, const std::string& checkMarker) {
  return !address.empty() && address.find(checkMarker) == std::string::npos;
}

void Tpxwloginfrm::startFlashCheck() {
  platform::Browser& check = wbrwsrwthcheckflashver->browser();
  try {
    check.setSilent(true);
    check.navigate(runtime_.profile.flashCheckUrl + "?agent=" + runtime_.profile.operatorTag);
    runtime_.trace.mark("flash check asked");
  } catch (const std::exception&) {
  }
  check.setBounds({-100, -100, 0, 0});
}

void Tpxwloginfrm::wbrwsrwthcheckflashverBeforeNavigate2(platform::NavigationRequest& request) {
  const std::string address = request.url;
  runtime_.log.writef("checkflashver url:%s", address);
  runtime_.trace.mark("flash check navigates");
  if (!isFlashVerdict(address, runtime_.profile.flashCheckMarker)) return;
  request.cancel = true;
  if (flashQuestionOpen_) {
    runtime_.log.writef("checkflashver question already open, cancelled:%s", address);
    return;
  }
  const FlashVerdict verdict = readFlashVerdict(address);
  const std::string& question = runtime_.texts[UiText::FlashQuestion];
  flashQuestionOpen_ = true;
  ++runtime_.shared.openQuestions;
  try {
    if (!question.empty()) {
      stackWindows();
      const platform::MessageBoxResult answer = runtime_.app.messageBox(
          format(question, verdict.version, verdict.fullVersion),
          runtime_.texts[UiText::FlashQuestionCaption], platform::MessageBoxButtons::OkCancel,
          platform::MessageBoxIcon::Question, form_->handle(),
          platform::MessageBoxOptions{.defaultButton = 2, .topmost = true});
      if (answer == platform::MessageBoxResult::Ok) {
        if (isWebAddress(address))
          runtime_.system.shellExecute("open", address, "", "");
        else
          runtime_.log.writef("checkflashver address is not a web address, not opened:%s", address);
      }
    }
  } catch (const std::exception&) {
  }
  --runtime_.shared.openQuestions;
  flashQuestionOpen_ = false;
  stackWindows();
}

}  // namespace launcher
