// What an update-signing key signs: a build's bytes bound to its version
// text, so that a genuine signature of one release cannot be handed out
// with another version text, and an old release cannot pass for a new one.
//
// The signed message (ECDSA P-256 over the SHA-256 of it):
//   "launcher-update-signature-1" 0x00  (28 bytes, a fixed prefix)
//   the version text, as the version page gives it (UTF-8)  0x00
//   the SHA-256 of the build (32 bytes)
// The version text never holds a NUL (the answer is text), so the message
// splits in one way only.
#pragma once

#include <string_view>

#include "platform/signature_check.h"
#include "platform/types.h"

namespace launcher {

platform::Bytes signedUpdateMessage(std::string_view versionText,
                                    const platform::Sha256Digest& buildDigest);

}  // namespace launcher
