// Signature checks with the system's own cryptography: CNG (BCrypt) for the
// detached update signature, WinVerifyTrust for Authenticode.
#include "platform/signature_check.h"

#include <windows.h>
// clang-format off
#include <bcrypt.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>
// clang-format on

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/win32/wide.h"

namespace platform {

namespace {

// The DER header of a P-256 SubjectPublicKeyInfo, followed by 04 || X || Y.
constexpr std::array<unsigned char, 26> kP256SpkiHeader = {
    0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01,
    0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};

// Opens a CNG provider and closes it on destruction. A failed open leaves handle null, so callers
// test the handle and see no status code.
struct Algorithm {
  BCRYPT_ALG_HANDLE handle = nullptr;
  explicit Algorithm(LPCWSTR id) {
    if (BCryptOpenAlgorithmProvider(&handle, id, nullptr, 0) != 0) handle = nullptr;
  }
  ~Algorithm() {
    if (handle) BCryptCloseAlgorithmProvider(handle, 0);
  }
  Algorithm(const Algorithm&) = delete;
  Algorithm& operator=(const Algorithm&) = delete;
};

struct Key {
  BCRYPT_KEY_HANDLE handle = nullptr;
  ~Key() {
    if (handle) BCryptDestroyKey(handle);
  }
};

struct Hash {
  BCRYPT_HASH_HANDLE handle = nullptr;
  ~Hash() {
    if (handle) BCryptDestroyHash(handle);
  }
};

}  // namespace

struct Sha256::State {
  Algorithm sha{BCRYPT_SHA256_ALGORITHM};
  Hash hash;
  bool ok = false;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->ok =
      state_->sha.handle != nullptr &&
      BCryptCreateHash(state_->sha.handle, &state_->hash.handle, nullptr, 0, nullptr, 0, 0) == 0;
}
Sha256::~Sha256() = default;

void Sha256::add(const std::uint8_t* data, std::size_t size) {
  // BCrypt takes lengths as ULONG: large pieces go in slices.
  while (state_->ok && size > 0) {
    const ULONG slice = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
    state_->ok = BCryptHashData(state_->hash.handle, const_cast<PUCHAR>(data), slice, 0) == 0;
    data += slice;
    size -= slice;
  }
}

std::optional<Sha256Digest> Sha256::finish() {
  Sha256Digest digest{};
  if (!state_->ok || BCryptFinishHash(state_->hash.handle, digest.data(),
                                      static_cast<ULONG>(digest.size()), 0) != 0)
    return std::nullopt;
  state_->ok = false;
  return digest;
}

bool verifyP256Digest(const Sha256Digest& digest, const Bytes& signature, const Bytes& publicKey) {
  if (signature.size() != 64 || publicKey.size() != kP256SpkiHeader.size() + 65) return false;
  if (!std::equal(kP256SpkiHeader.begin(), kP256SpkiHeader.end(), publicKey.begin()) ||
      publicKey[kP256SpkiHeader.size()] != 0x04)
    return false;

  std::vector<unsigned char> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 64);
  BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, publicKey.data() + kP256SpkiHeader.size() + 1, 64);

  Algorithm ecdsa(BCRYPT_ECDSA_P256_ALGORITHM);
  Key key;
  if (!ecdsa.handle ||
      BCryptImportKeyPair(ecdsa.handle, nullptr, BCRYPT_ECCPUBLIC_BLOB, &key.handle, blob.data(),
                          static_cast<ULONG>(blob.size()), 0) != 0)
    return false;
  return BCryptVerifySignature(key.handle, nullptr, const_cast<PUCHAR>(digest.data()),
                               static_cast<ULONG>(digest.size()),
                               const_cast<PUCHAR>(signature.data()),
                               static_cast<ULONG>(signature.size()), 0) == 0;
}

namespace {

std::optional<Text> subjectOf(PCCERT_CONTEXT cert) {
  const DWORD length =
      CertNameToStrW(X509_ASN_ENCODING, &cert->pCertInfo->Subject, CERT_X500_NAME_STR, nullptr, 0);
  if (length <= 1) return std::nullopt;
  std::wstring name(length, L'\0');
  CertNameToStrW(X509_ASN_ENCODING, &cert->pCertInfo->Subject, CERT_X500_NAME_STR, name.data(),
                 length);
  name.resize(length - 1);
  return win32::narrow(name);
}

struct StoreCloser {
  void operator()(HCERTSTORE store) const { CertCloseStore(store, 0); }
};
struct MessageCloser {
  void operator()(HCRYPTMSG message) const { CryptMsgClose(message); }
};
struct CertificateFreer {
  void operator()(PCCERT_CONTEXT cert) const { CertFreeCertificateContext(cert); }
};

}  // namespace

std::optional<Text> embeddedAuthenticodeSigner(const Text& path) {
  const std::wstring file = win32::widen(path);
  HCERTSTORE rawStore = nullptr;
  HCRYPTMSG rawMessage = nullptr;
  DWORD encoding = 0, contentType = 0, formatType = 0;
  if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, file.c_str(),
                        CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED, CERT_QUERY_FORMAT_FLAG_BINARY,
                        0, &encoding, &contentType, &formatType, &rawStore, &rawMessage, nullptr))
    return std::nullopt;
  const std::unique_ptr<void, StoreCloser> store(rawStore);
  const std::unique_ptr<void, MessageCloser> message(rawMessage);
  DWORD size = 0;
  if (!CryptMsgGetParam(rawMessage, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) || size == 0)
    return std::nullopt;
  std::vector<std::uint8_t> buffer(size);
  if (!CryptMsgGetParam(rawMessage, CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &size))
    return std::nullopt;
  const auto* signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());
  CERT_INFO wanted{};
  wanted.Issuer = signer->Issuer;
  wanted.SerialNumber = signer->SerialNumber;
  const std::unique_ptr<const CERT_CONTEXT, CertificateFreer> cert(
      CertFindCertificateInStore(rawStore, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                 CERT_FIND_SUBJECT_CERT, &wanted, nullptr));
  if (!cert) return std::nullopt;
  return subjectOf(cert.get());
}

std::optional<Text> authenticodeSigner(const Text& path) {
  const std::wstring file = win32::widen(path);
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = file.c_str();
  WINTRUST_DATA trust{};
  trust.cbStruct = sizeof trust;
  trust.dwUIChoice = WTD_UI_NONE;
  // A revoked certificate anywhere in the chain refuses the file.
  trust.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  trust.dwUnionChoice = WTD_CHOICE_FILE;
  trust.pFile = &fileInfo;
  trust.dwStateAction = WTD_STATEACTION_VERIFY;
  // Revocation lists may be fetched: this runs on the update worker, which
  // has just downloaded the file and may wait.
  trust.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG verdict = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);

  std::optional<Text> signer;
  if (verdict == ERROR_SUCCESS) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(trust.hWVTStateData);
    CRYPT_PROVIDER_SGNR* sgnr =
        provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    if (sgnr && sgnr->csCertChain > 0 && sgnr->pasCertChain && sgnr->pasCertChain[0].pCert)
      signer = subjectOf(sgnr->pasCertChain[0].pCert);
  }
  trust.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  return signer;
}

}  // namespace platform
