// Signature checks with OpenSSL. Linux executables carry no Authenticode
// signatures, so only the detached update signature is checked here.
#include "platform/signature_check.h"

#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace platform {

namespace {
// Verifies an ECDSA signature over the SHA-256 digest of the data, repacking the raw 64 bytes as
// DER for OpenSSL; the deleters free what was allocated on every return.
struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct SigFree {
  void operator()(ECDSA_SIG* p) const { ECDSA_SIG_free(p); }
};
struct BnFree {
  void operator()(BIGNUM* p) const { BN_free(p); }
};
}  // namespace

bool verifyP256Signature(const Bytes& data, const Bytes& signature, const Bytes& publicKey) {
  // Exactly two 32-byte big-endian numbers; the length check keeps the read at offset 32 in
  // bounds.
  if (signature.size() != 64 || publicKey.empty()) return false;
  // d2i_PUBKEY advances the pointer it is given, hence a separate variable.
  const unsigned char* keyBytes = publicKey.data();
  std::unique_ptr<EVP_PKEY, PkeyFree> key(
      d2i_PUBKEY(nullptr, &keyBytes, static_cast<long>(publicKey.size())));
  if (!key || EVP_PKEY_get_bits(key.get()) != 256 || !EVP_PKEY_is_a(key.get(), "EC")) return false;

  // r || s to the DER form OpenSSL verifies.
  std::unique_ptr<BIGNUM, BnFree> r(BN_bin2bn(signature.data(), 32, nullptr));
  std::unique_ptr<BIGNUM, BnFree> s(BN_bin2bn(signature.data() + 32, 32, nullptr));
  std::unique_ptr<ECDSA_SIG, SigFree> sig(ECDSA_SIG_new());
  if (!r || !s || !sig || ECDSA_SIG_set0(sig.get(), r.get(), s.get()) != 1) return false;
  // ECDSA_SIG_set0 took ownership on success, so keeping these would free both numbers twice.
  r.release();
  s.release();
  // Null makes i2d_ECDSA_SIG allocate the buffer. The length varies: an r starting with 0x80 takes
  // 33 bytes, a zero keeping it positive.
  unsigned char* der = nullptr;
  const int derLength = i2d_ECDSA_SIG(sig.get(), &der);
  if (derLength <= 0) return false;
  const Bytes derSignature(der, der + derLength);
  OPENSSL_free(der);

  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
    return false;
  // A mismatch gives 0 and some errors a negative value, so only 1 passes.
  return EVP_DigestVerify(ctx.get(), derSignature.data(), derSignature.size(), data.data(),
                          data.size()) == 1;
}

std::optional<Text> authenticodeSigner(const Text&) { return std::nullopt; }

}  // namespace platform
