#include "login/ad_report_worker.h"

#include <atomic>

#include "base/window_context.h"
#include "common/text.h"
#include "platform/http.h"

namespace launcher {

namespace {

constexpr std::int64_t kMaxAnswerBytes = 64 * 1024;
constexpr std::size_t kLoggedCharacters = 200;

}  // namespace

std::string adReportLogLine(const std::string& address, const std::string& answer) {
  std::string shown;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < answer.size() && characters < kLoggedCharacters;) {
    const unsigned char lead = static_cast<unsigned char>(answer[i]);
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 1;
    if (i + length > answer.size()) length = answer.size() - i;
    if (answer[i] == '\r' && i + 1 < answer.size() && answer[i + 1] == '\n') {
      shown += ' ';
      i += 2;
    } else if (answer[i] == '\r' || answer[i] == '\n') {
      shown += ' ';
      ++i;
    } else {
      shown.append(answer, i, length);
      i += length;
    }
    ++characters;
  }
  return "sendad:" + address + ":" + shown;
}

void TSendAdInfo::start(WindowContext& rt) {
  const std::string address = rt.profile.adReportUrl;
  const platform::TransferLimits limits = rt.transferLimits;
  rt.workers.start([&rt, address, limits](const std::atomic<bool>& cancel) {
    std::string answer;
    try {
      if (!trim(address).empty()) {
        platform::HttpOptions options;
        options.cancel = &cancel;
        options.maxBodyBytes = kMaxAnswerBytes;
        options.limits = limits;
        const platform::HttpResult result = rt.platform.http().get(address, options, {});
        if (result.ok) answer.assign(result.body.begin(), result.body.end());
      }
    } catch (const std::exception&) {
      answer.clear();
    }
    rt.log.write(adReportLogLine(address, answer));
  });
}

}  // namespace launcher
