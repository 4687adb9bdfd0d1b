// Checks of downloaded code, with each system's own cryptography: OpenSSL on
// Linux, CNG (BCrypt) and WinVerifyTrust on Windows.
#pragma once

#include <optional>

#include "platform/types.h"

namespace platform {

// ECDSA P-256 over SHA-256; signature is r || s (64 bytes); publicKey is a
// DER SubjectPublicKeyInfo. Any malformed input gives false.
bool verifyP256Signature(const Bytes& data, const Bytes& signature, const Bytes& publicKey);

// The subject of the certificate that signed the file with a valid
// Authenticode signature (no revocation look-ups); nullopt otherwise and on
// systems without Authenticode.
std::optional<Text> authenticodeSigner(const Text& path);

}  // namespace platform
