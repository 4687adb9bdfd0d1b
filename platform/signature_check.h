// Checks of downloaded code, with each system's own cryptography: OpenSSL on
// Linux, CNG (BCrypt) and WinVerifyTrust on Windows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/types.h"

namespace platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

// The SHA-256 of data that arrives in pieces (a download, as it comes).
// Safe to use from a worker; one object per thread.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void add(const std::uint8_t* data, std::size_t size);
  // The digest of all that was added; nullopt when the system's
  // cryptography failed. Nothing may be added afterwards.
  std::optional<Sha256Digest> finish();

 private:
  struct State;  // the back end's hash object
  std::unique_ptr<State> state_;
};

// Whether signature, r || s (64 bytes) of ECDSA P-256 over SHA-256, was made
// by publicKey (a DER SubjectPublicKeyInfo) for the data whose SHA-256 is
// digest. Any malformed input gives false.
bool verifyP256Digest(const Sha256Digest& digest, const Bytes& signature, const Bytes& publicKey);

// The SHA-256 of data held whole.
inline std::optional<Sha256Digest> sha256Of(const Bytes& data) {
  Sha256 hash;
  hash.add(data.data(), data.size());
  return hash.finish();
}

// The same check for data held whole.
inline bool verifyP256Signature(const Bytes& data, const Bytes& signature, const Bytes& publicKey) {
  const std::optional<Sha256Digest> digest = sha256Of(data);
  return digest && verifyP256Digest(*digest, signature, publicKey);
}

// The subject of the certificate that signed the file with a valid
// Authenticode signature, revocation checked along the whole chain; nullopt
// otherwise and on systems without Authenticode.
std::optional<Text> authenticodeSigner(const Text& path);
// The subject of the certificate that the file's embedded Authenticode
// signature names as its signer, whether or not the signature still
// verifies (an expired certificate without a time stamp, say); nullopt for
// an unsigned file and on systems without Authenticode.
std::optional<Text> embeddedAuthenticodeSigner(const Text& path);

}  // namespace platform
