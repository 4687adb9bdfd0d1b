/*
 * Requests the profile's ad-report address on a background worker and logs a shortened answer. The
 * body is capped while it is received, and adReportLogLine then cuts it to one line. A blank
 * address, a failed request or a caught exception still ends in a log line, with an empty answer.
 */
#include "login/ad_report_worker.h"

#include <algorithm>
#include <atomic>

#include "base/window_context.h"
#include "common/text.h"
#include "common/utf8.h"
#include "platform/http.h"

namespace launcher {

namespace {

constexpr std::int64_t kMaxAnswerBytes = 64 * 1024;
constexpr std::size_t kLoggedCharacters = 200;

}  // namespace

std::string adReportLogLine(const std::string& address, const std::string& answer) {
  std::string shown;
  std::size_t characters = 0;
  // Counts characters, not bytes, so a multi-byte character is never split; "a\r\nb" becomes "a b"
  // and counts as three.
  for (std::size_t i = 0; i < answer.size() && characters < kLoggedCharacters;) {
    // A character at a time; a byte that starts none counts as one.
    const std::size_t length = std::max<std::size_t>(utf8CharAt(answer, i).length, 1);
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
  // The worker holds rt by reference, so rt must outlive it; the address and limits are its own
  // copies.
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
