#include "release/signing_key.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/file_bytes.h"
#include "common/paths.h"
#include "common/text.h"
#include "platform/posix/open_file.h"
#include "release/release_error.h"

namespace release {

namespace {

namespace fs = std::filesystem;

// A key file is a few hundred bytes; anything far larger is not one.
constexpr std::int64_t kKeyFileLimit = 64 * 1024;

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct SigFree {
  void operator()(ECDSA_SIG* sig) const { ECDSA_SIG_free(sig); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// Bytes that held a private key are wiped before they are freed.
class SecretBytes {
 public:
  explicit SecretBytes(platform::Bytes bytes) : bytes_(std::move(bytes)) {}
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes() {
    if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
  }
  const platform::Bytes& get() const { return bytes_; }

 private:
  platform::Bytes bytes_;
};

Bio memoryBio(const platform::Bytes& bytes) {
  Bio bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
  if (!bio) throw ReleaseError("out of memory");
  return bio;
}

// The curve's name as OpenSSL gives it; empty for a key that is not EC.
std::string curveOf(EVP_PKEY* key) {
  if (!EVP_PKEY_is_a(key, "EC")) return {};
  std::array<char, 80> name{};
  std::size_t length = 0;
  if (EVP_PKEY_get_group_name(key, name.data(), name.size(), &length) != 1) return {};
  return std::string(name.data(), length);
}

// A key of another kind or curve than the launcher checks is refused.
void requireP256(EVP_PKEY* key, const std::string& shownName) {
  const std::string curve = curveOf(key);
  if (curve == "prime256v1") return;
  const char* type = EVP_PKEY_get0_type_name(key);
  const std::string kind =
      curve.empty() ? std::string(type != nullptr ? type : "unknown") : "EC " + curve;
  throw ReleaseError(shownName + " holds a key of type " + kind +
                     "; the launcher checks P-256 (prime256v1) keys only");
}

// An encrypted key would otherwise make OpenSSL ask for a passphrase.
int noPassphrase(char*, int, int, void*) { return 0; }

platform::Bytes readKeyFile(const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(launcher::toPath(path), error))
    throw ReleaseError("no such key file: " + path);
  try {
    return launcher::readFileBytes(launcher::toPath(path), kKeyFileLimit);
  } catch (const std::runtime_error& failure) {
    throw ReleaseError("cannot read the key file " + path + ": " + failure.what());
  }
}

bool isPem(const platform::Bytes& bytes) {
  static constexpr std::string_view kBegin = "-----BEGIN ";
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return text.find(kBegin) != std::string_view::npos;
}

void writeAll(int fd, const platform::Bytes& bytes, const std::string& path) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ReleaseError("cannot write " + path + ": " + std::strerror(errno));
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace

void SigningKey::Free::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

SigningKey::SigningKey(EVP_PKEY* key, bool hasPrivate) : key_(key), hasPrivate_(hasPrivate) {}

SigningKey SigningKey::generate() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  if (key == nullptr) throw ReleaseError("OpenSSL could not make a P-256 key");
  return SigningKey(key, true);
}

SigningKey SigningKey::loadPrivate(const std::string& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) == 0 && (facts.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(facts.st_mode & 07777));
    throw ReleaseError("the key file " + path + " may be read by other users (mode " + mode +
                       "); keep it to its owner: chmod 600 " + path);
  }
  const SecretBytes bytes(readKeyFile(path));
  const Bio bio = memoryBio(bytes.get());
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr);
  if (key == nullptr)
    throw ReleaseError(path +
                       " holds no private key in PEM form without a passphrase (as keygen writes)");
  SigningKey loaded(key, true);
  requireP256(loaded.key_.get(), path);
  return loaded;
}

SigningKey SigningKey::publicFromHex(const std::string& text, const std::string& shownName,
                                     bool fromFile) {
  const platform::Bytes der = launcher::hexBytes(text);
  if (der.empty())
    throw ReleaseError(fromFile
                           ? shownName + " holds neither a PEM key nor a hexadecimal public key"
                           : "no such key file, and not a hexadecimal public key: " + text);
  const unsigned char* cursor = der.data();
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der.size()));
  SigningKey loaded(key, false);
  if (key == nullptr || cursor != der.data() + der.size())
    throw ReleaseError(shownName + " is not a DER public key (SubjectPublicKeyInfo)");
  requireP256(key, shownName);
  return loaded;
}

SigningKey SigningKey::loadPublic(const std::string& keyOrFile) {
  std::error_code error;
  if (!fs::is_regular_file(launcher::toPath(keyOrFile), error))
    return publicFromHex(keyOrFile, "the public key", false);
  const SecretBytes bytes(readKeyFile(keyOrFile));
  if (!isPem(bytes.get()))
    return publicFromHex(std::string(bytes.get().begin(), bytes.get().end()), keyOrFile, true);
  const Bio bio = memoryBio(bytes.get());
  if (EVP_PKEY* key = PEM_read_bio_PUBKEY(bio.get(), nullptr, noPassphrase, nullptr)) {
    SigningKey loaded(key, false);
    requireP256(key, keyOrFile);
    return loaded;
  }
  return loadPrivate(keyOrFile);
}

void SigningKey::savePrivate(const std::string& path) const {
  const Bio bio(BIO_new(BIO_s_secmem()));
  if (!bio ||
      PEM_write_bio_PrivateKey(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    throw ReleaseError("OpenSSL could not write the private key");
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  const SecretBytes pem(platform::Bytes(data, data + length));

  // O_EXCL: a key file already there (perhaps the only copy of the key the
  // launchers in the field check) is never overwritten; O_NOFOLLOW: nor is
  // the key written through a link planted at its name.
  platform::posix::OpenFile file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.get() < 0) {
    if (errno == EEXIST) throw ReleaseError(path + " already exists; a key file is never replaced");
    throw ReleaseError("cannot create " + path + ": " + std::strerror(errno));
  }
  try {
    // The mode is the owner's alone, whatever the umask let through.
    if (::fchmod(file.get(), 0600) != 0)
      throw ReleaseError("cannot set the mode of " + path + ": " + std::strerror(errno));
    writeAll(file.get(), pem.get(), path);
    if (::fsync(file.get()) != 0 || !file.close())
      throw ReleaseError("cannot write " + path + ": " + std::strerror(errno));
  } catch (...) {
    ::unlink(path.c_str());
    throw;
  }
}

platform::Bytes SigningKey::publicKeyDer() const {
  unsigned char* der = nullptr;
  const int length = i2d_PUBKEY(key_.get(), &der);
  if (length <= 0) throw ReleaseError("OpenSSL could not encode the public key");
  platform::Bytes bytes(der, der + length);
  OPENSSL_free(der);
  return bytes;
}

platform::Bytes SigningKey::sign(const platform::Bytes& data) const {
  if (!hasPrivate_) throw ReleaseError("signing needs the private key file");
  const std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  std::size_t derLength = 0;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key_.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &derLength, data.data(), data.size()) != 1)
    throw ReleaseError("OpenSSL could not sign");
  platform::Bytes der(derLength);
  if (EVP_DigestSign(ctx.get(), der.data(), &derLength, data.data(), data.size()) != 1)
    throw ReleaseError("OpenSSL could not sign");
  const unsigned char* cursor = der.data();
  const std::unique_ptr<ECDSA_SIG, SigFree> sig(
      d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(derLength)));
  if (!sig) throw ReleaseError("OpenSSL gave a signature it cannot read back");
  // r || s, each a big-endian number of the curve's 32 bytes.
  platform::Bytes signature(64);
  if (BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), signature.data(), 32) != 32 ||
      BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), signature.data() + 32, 32) != 32)
    throw ReleaseError("OpenSSL gave a signature longer than P-256's");
  return signature;
}

std::string hexText(const platform::Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0f];
  }
  return text;
}

}  // namespace release
