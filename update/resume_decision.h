// Whether a download kept from an earlier run may go on where it stopped.
// The kept bytes are a beginning of the build the answer named then; they
// are worth keeping only while the server still offers that build (the
// same checksum in the version answer) with the same validator (its ETag,
// else its Last-Modified), and the server sends the rest from exactly the
// byte that follows them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/http.h"

namespace launcher {

struct KeptPart {
  std::string checksum;   // the build's checksum in the answer it was asked for
  std::string validator;  // the server's validator of it then
  std::int64_t size = 0;  // the bytes kept
};

// Before the request: whether to ask for the rest at all (Range from
// kept.size, If-Range the validator). limit: the largest build taken.
bool mayResume(const KeptPart& kept, const std::string& offeredChecksum, std::int64_t limit);

enum class ResumeChoice {
  Resume,    // the answer is the rest of the kept build: append it
  Afresh,    // the answer is the whole build: it replaces the kept bytes
  AskAgain,  // the answer is no use (a piece of another build, a range
             // refused): ask again for the whole build
};

// Once the answer's status and headers are in (also for an answer that is
// not 2xx).
ResumeChoice resumeChoiceOf(const KeptPart& kept, const std::string& offeredChecksum,
                            const platform::HttpResult& head);

}  // namespace launcher
