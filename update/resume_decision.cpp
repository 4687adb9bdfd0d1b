#include "update/resume_decision.h"

#include <algorithm>

namespace launcher {
namespace {

// A validator goes back to the server in a header: printable characters only.
bool sendable(const std::string& validator) {
  return !validator.empty() && validator.size() <= 256 &&
         std::all_of(validator.begin(), validator.end(),
                     [](char c) { return c >= 0x20 && c <= 0x7e; });
}

}  // namespace

bool mayResume(const KeptPart& kept, const std::string& offeredChecksum, std::int64_t limit) {
  return kept.size > 0 && (limit <= 0 || kept.size < limit) && !kept.checksum.empty() &&
         kept.checksum == offeredChecksum && sendable(kept.validator);
}

ResumeChoice resumeChoiceOf(const KeptPart& kept, const std::string& offeredChecksum,
                            const platform::HttpResult& head) {
  if (head.status == 200) return ResumeChoice::Afresh;
  if (head.status != 206) return ResumeChoice::AskAgain;
  if (kept.checksum.empty() || kept.checksum != offeredChecksum) return ResumeChoice::AskAgain;
  if (head.validator.empty() || head.validator != kept.validator) return ResumeChoice::AskAgain;
  if (head.rangeStart != kept.size) return ResumeChoice::AskAgain;
  if (head.fullLength >= 0 && head.fullLength <= kept.size) return ResumeChoice::AskAgain;
  return ResumeChoice::Resume;
}

}  // namespace launcher
