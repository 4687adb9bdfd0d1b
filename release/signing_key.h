// The operator's update-signing key: a P-256 key pair, made and used with
// OpenSSL. The private half lives in a PEM file (PKCS #8) that only its
// owner may read; the public half goes to the build as hexadecimal DER
// (SubjectPublicKeyInfo), the form -DUPDATE_SIGNING_KEY takes.
#pragma once

#include <openssl/types.h>

#include <memory>
#include <string>

#include "platform/types.h"

namespace release {

class SigningKey {
 public:
  // A new key pair.
  static SigningKey generate();
  // The private key of a file that keygen wrote. Refused: a missing or
  // unreadable file, one that other users may read, one that holds no
  // private key, a key that is not P-256.
  static SigningKey loadPrivate(const std::string& path);
  // A public key given as its hexadecimal DER, or as a file holding that
  // text, a PEM public key or a PEM private key. Refused unless P-256.
  static SigningKey loadPublic(const std::string& keyOrFile);

  // Writes the private key to a new file of mode 0600; an existing file is
  // never replaced.
  void savePrivate(const std::string& path) const;
  // DER SubjectPublicKeyInfo of the public half.
  platform::Bytes publicKeyDer() const;
  // ECDSA over SHA-256 of data, as r || s (32 bytes each): the detached
  // signature the launcher checks. Needs the private half.
  platform::Bytes sign(const platform::Bytes& data) const;

 private:
  struct Free {
    void operator()(EVP_PKEY* key) const;
  };
  explicit SigningKey(EVP_PKEY* key, bool hasPrivate);
  static SigningKey publicFromHex(const std::string& text, const std::string& shownName,
                                  bool fromFile);

  std::unique_ptr<EVP_PKEY, Free> key_;
  bool hasPrivate_ = false;
};

// Lower-case hexadecimal digits of the bytes.
std::string hexText(const platform::Bytes& bytes);

}  // namespace release
