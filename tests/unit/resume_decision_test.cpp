/*
 * Two tables pin the rules for continuing a partly downloaded build. mayResume decides, before a
 * request is sent, whether the rest may be asked for; resumeChoiceOf then judges the status,
 * validator and range of the answer. The kept part is described by its checksum, its validator and
 * its byte count, and both functions compare the first with the checksum now offered.
 */
#include "update/resume_decision.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using launcher::KeptPart;
using launcher::ResumeChoice;

// Builds just the fields of an answer that the decision reads. A rangeStart of -1 stands for an
// answer without a Content-Range, and a fullLength of -1 for a length the server did not give.
platform::HttpResult head(int status, std::string validator, std::int64_t rangeStart,
                          std::int64_t fullLength) {
  platform::HttpResult result;
  result.status = status;
  result.validator = std::move(validator);
  result.rangeStart = rangeStart;
  result.fullLength = fullLength;
  return result;
}

TEST(ResumeDecisionTest, OnlyTheRestOfTheSameBuildIsAppended) {
  // With 1000 bytes kept, bytes 0 to 999 are on disk, so the rest has to begin at byte 1000
  // exactly.
  const KeptPart kept{"0badc0de", "\"v1\"", 1000};
  struct Case {
    const char* what;
    std::string offered;
    platform::HttpResult answer;
    ResumeChoice choice;
  };
  // A 200 brings the whole build, so it can be used from its first byte even when the validator
  // changed. A 206 that does not fit is of no use by itself, hence AskAgain. A known full length
  // must exceed the kept 1000 bytes: 5000 resumes, 1000 and 800 do not.
  const Case cases[] = {
      {"same build, same validator, the rest", "0badc0de", head(206, "\"v1\"", 1000, 5000),
       ResumeChoice::Resume},
      {"the rest, of an unknown length", "0badc0de", head(206, "\"v1\"", 1000, -1),
       ResumeChoice::Resume},
      {"no ranges: the whole build", "0badc0de", head(200, "\"v1\"", -1, -1), ResumeChoice::Afresh},
      {"a whole build of a changed validator", "0badc0de", head(200, "\"v2\"", -1, -1),
       ResumeChoice::Afresh},
      {"a piece of a changed validator", "0badc0de", head(206, "\"v2\"", 1000, 5000),
       ResumeChoice::AskAgain},
      {"a piece without a validator", "0badc0de", head(206, "", 1000, 5000),
       ResumeChoice::AskAgain},
      {"a piece, but another build is offered", "12345678", head(206, "\"v1\"", 1000, 5000),
       ResumeChoice::AskAgain},
      {"a piece from another byte", "0badc0de", head(206, "\"v1\"", 999, 5000),
       ResumeChoice::AskAgain},
      {"a piece without its Content-Range", "0badc0de", head(206, "\"v1\"", -1, -1),
       ResumeChoice::AskAgain},
      {"the part is as long as the build", "0badc0de", head(206, "\"v1\"", 1000, 1000),
       ResumeChoice::AskAgain},
      {"the part is longer than the build", "0badc0de", head(206, "\"v1\"", 1000, 800),
       ResumeChoice::AskAgain},
      {"the range refused", "0badc0de", head(416, "\"v1\"", -1, -1), ResumeChoice::AskAgain},
      {"another answer that is no build", "0badc0de", head(204, "\"v1\"", -1, -1),
       ResumeChoice::AskAgain},
  };
  for (const Case& c : cases)
    EXPECT_EQ(launcher::resumeChoiceOf(kept, c.offered, c.answer), c.choice) << c.what;
}

TEST(ResumeDecisionTest, TheRestIsAskedForOnlyForTheSameBuildWithAValidator) {
  struct Case {
    const char* what;
    KeptPart kept;
    std::string offered;
    std::int64_t limit;
    bool ask;
  };
  // A limit of 0 sets no bound, as the date row shows: 10 bytes kept still resume. Otherwise the
  // kept size must stay below the limit, so 100 of 100 is refused. The validator goes into a
  // request header, so one containing CR LF is turned down.
  const Case cases[] = {
      {"same build, a validator", {"0badc0de", "\"v1\"", 10}, "0badc0de", 100, true},
      {"a date as the validator",
       {"0badc0de", "Sun, 03 Jan 2027 05:00:00 GMT", 10},
       "0badc0de",
       0,
       true},
      {"another build", {"0badc0de", "\"v1\"", 10}, "12345678", 100, false},
      {"no checksum on record", {"", "\"v1\"", 10}, "", 100, false},
      {"no validator", {"0badc0de", "", 10}, "0badc0de", 100, false},
      {"a validator that would end the header",
       {"0badc0de", "\"v1\"\r\nX: y", 10},
       "0badc0de",
       100,
       false},
      {"nothing kept", {"0badc0de", "\"v1\"", 0}, "0badc0de", 100, false},
      {"as much kept as the largest build", {"0badc0de", "\"v1\"", 100}, "0badc0de", 100, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(launcher::mayResume(c.kept, c.offered, c.limit), c.ask) << c.what;
}

}  // namespace
