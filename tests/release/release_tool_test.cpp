// The operators' release tool: what it writes is what the launcher reads and
// checks, and input the launcher would refuse or misread is refused here.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/checksum.h"
#include "common/crc_code.h"
#include "common/text.h"
#include "platform/signature_check.h"
#include "release/release_command.h"
#include "tests/release/release_run.h"
#include "tests/unit/test_files.h"
#include "update/update_signature.h"
#include "update/version_answer.h"

namespace {

namespace fs = std::filesystem;

using release_test::Outcome;
using release_test::run;

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A key file of another kind than P-256, as OpenSSL writes one.
void writeForeignKey(const std::string& path, const char* type, const char* parameter) {
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      parameter != nullptr ? EVP_PKEY_Q_keygen(nullptr, nullptr, type, parameter)
                           : EVP_PKEY_Q_keygen(nullptr, nullptr, type),
      EVP_PKEY_free);
  ASSERT_TRUE(key);
  const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  ASSERT_EQ(PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr),
            1);
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  testfiles::write(path, std::string(data, static_cast<std::size_t>(length)));
  ::chmod(path.c_str(), 0600);
}

class ReleaseToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("release_tool_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    build = path("launcher-new");
    testfiles::write(build, "the new build\n");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // keygen into a new file; its printed public key.
  std::string keygen(const std::string& name) {
    const Outcome made = run({"keygen", path(name)});
    EXPECT_EQ(made.code, 0) << made.err;
    return firstLine(made.out);
  }

  fs::path dir_;
  std::string build;
};

// Each key, signature and answer below is checked with the launcher's own
// code (its signature check, its reading of the answer), not with the tool's.
TEST_F(ReleaseToolTest, SignaturesMadeWithAKeyHoldForThatKeyAlone) {
  const std::string publicHex = keygen("operator.pem");
  struct stat facts {};
  ASSERT_EQ(::stat(path("operator.pem").c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0600u);

  ASSERT_EQ(run({"sign", build, path("operator.pem"), "1.0.9.0"}).code, 0);
  const platform::Bytes signature = launcher::hexBytes(testfiles::read(build + ".sig"));
  const std::string content = testfiles::read(build);
  // What the launcher checks: the build bound to the version it is offered as.
  const auto digest = platform::sha256Of(platform::Bytes(content.begin(), content.end()));
  ASSERT_TRUE(digest);
  EXPECT_TRUE(platform::verifyP256Signature(launcher::signedUpdateMessage("1.0.9.0", *digest),
                                            signature, launcher::hexBytes(publicHex)));
  EXPECT_FALSE(platform::verifyP256Signature(launcher::signedUpdateMessage("1.0.9.1", *digest),
                                             signature, launcher::hexBytes(publicHex)));
  EXPECT_FALSE(platform::verifyP256Signature(platform::Bytes(content.begin(), content.end()),
                                             signature, launcher::hexBytes(publicHex)));

  const std::string otherHex = keygen("other.pem");
  struct Case {
    std::string publicKey;
    bool changed;         // the build changed after signing
    std::string version;  // the version it is checked as
    int code;
  };
  const Case cases[] = {
      {publicHex, false, "1.0.9.0", 0},
      {path("operator.pem"), false, "1.0.9.0", 0},  // the key file stands for its public half
      {otherHex, false, "1.0.9.0", 1},
      {publicHex, true, "1.0.9.0", 1},
      {publicHex, false, "1.0.8.0", 1},  // a genuine signature offered as another version
      {publicHex, false, "1.0.9", 1},    // the same version, another text
  };
  for (const Case& c : cases) {
    testfiles::write(build, c.changed ? "the new build, changed\n" : "the new build\n");
    const Outcome verified = run({"verify", build, c.publicKey, c.version});
    EXPECT_EQ(verified.code, c.code)
        << c.publicKey << " changed=" << c.changed << " " << c.version << verified.out;
  }
}

TEST_F(ReleaseToolTest, TheAnswerReadsBackFieldByField) {
  const launcher::CrcResult crc = launcher::fileCrc32(build);
  const std::string checksum = launcher::checksumText(crc.value);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> pieces;
  };
  const std::string address = "http://127.0.0.1:18190/download/launcher new.exe";
  const Case cases[] = {
      {{"1.0.9.0", address}, {"1.0.9.0", checksum, "1", address}},
      {{"1.0.9.0", address, "2"}, {"1.0.9.0", checksum, "2", address}},
      {{"2.0 测试", "https://h/a.exe", "0", "r", "http://h/info.xml?zone=%s"},
       {"2.0 测试", checksum, "0", "https://h/a.exe", "r", "http://h/info.xml?zone=%s"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"version", build};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome answered = run(args);
    ASSERT_EQ(answered.code, 0) << answered.err;
    const launcher::VersionAnswerReading reading = launcher::readVersionAnswer(answered.out);
    EXPECT_EQ(reading.problem, launcher::VersionAnswerProblem::None);
    EXPECT_EQ(reading.pieces, c.pieces) << answered.out;
  }
}

// Bad input: refused with exit code 2 and a message that names the fault;
// nothing is written.
TEST_F(ReleaseToolTest, BadInputIsRefusedWithItsReason) {
  keygen("operator.pem");
  testfiles::write(path("empty"), "");
  testfiles::write(path("not-a-key.pem"),
                   "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
  ::chmod(path("not-a-key.pem").c_str(), 0600);
  testfiles::write(path("open.pem"), testfiles::read(path("operator.pem")));
  ::chmod(path("open.pem").c_str(), 0644);
  writeForeignKey(path("p384.pem"), "EC", "P-384");
  writeForeignKey(path("ed25519.pem"), "ED25519", nullptr);
  // The public half of the P-384 key, as hexadecimal DER.
  std::string p384Hex;
  {
    const std::string pem = testfiles::read(path("p384.pem"));
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(key.get(), &der);
    ASSERT_GT(length, 0);
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < length; ++i) {
      p384Hex += kDigits[der[i] >> 4];
      p384Hex += kDigits[der[i] & 15];
    }
    OPENSSL_free(der);
  }
  const std::string key = path("operator.pem");
  const std::string missing = path("missing.exe");
  const std::string address = "http://127.0.0.1:18190/download/launcher-new";

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      // Commands and their arguments.
      {{}, "usage:"},
      {{"upload", build}, "usage:"},  // no such command
      {{"keygen"}, "keygen takes one argument"},
      {{"keygen", key}, "already exists"},
      {{"version", build, "1.0"}, "version takes the file"},
      // A missing or empty file.
      {{"sign", build, key}, "sign takes three arguments"},
      {{"verify", build, key}, "verify takes three arguments"},
      {{"sign", missing, key, "1.0"}, "no such file: " + missing},
      {{"version", missing, "1.0", address}, "no such file: " + missing},
      {{"verify", missing, key, "1.0"}, "no such file: " + missing},
      {{"sign", path("empty"), key, "1.0"}, "is empty"},
      {{"sign", dir_.string(), key, "1.0"}, "not a plain file"},
      // Keys that are missing, open to others, not keys, or not P-256.
      {{"sign", build, path("missing.pem"), "1.0"}, "no such key file"},
      {{"sign", build, path("open.pem"), "1.0"}, "may be read by other users (mode 0644)"},
      {{"sign", build, path("not-a-key.pem"), "1.0"}, "holds no private key"},
      {{"sign", build, path("p384.pem"), "1.0"}, "key of type EC secp384r1"},
      {{"sign", build, path("ed25519.pem"), "1.0"}, "key of type ED25519"},
      {{"verify", build, p384Hex, "1.0"}, "key of type EC secp384r1"},
      {{"verify", build, "3059zz", "1.0"}, "not a hexadecimal public key"},
      {{"verify", build, "30590102", "1.0"}, "is not a DER public key"},
      // Version texts a launcher with a signing key cannot weigh.
      {{"sign", build, key, "1.0 beta"}, "the version text is not numbers separated by dots"},
      {{"sign", build, key, "1..0"}, "the version text is not numbers separated by dots"},
      {{"sign", build, key, ""}, "the version text is not numbers separated by dots"},
      // Version texts the launcher would refuse or read otherwise.
      {{"version", build, "", address}, "the version text is empty"},
      {{"version", build, "1.0|9", address}, "the version text holds \"|\""},
      {{"version", build, "1.0\n9", address}, "the version text holds a line break"},
      {{"version", build, "1.0\x7f", address}, "the version text holds a line break"},
      {{"version", build, "'1.0'", address}, "the version text holds a quote"},
      {{"version", build, "\"1.0", address}, "the version text holds a quote"},
      {{"version", build, " 1.0", address}, "the version text begins or ends with a blank"},
      {{"version", build, "1.0\xff", address}, "the version text is not UTF-8"},
      // Addresses that are not http(s), or that the answer would not carry whole.
      {{"version", build, "1.0", "ftp://h/new.exe"}, "not an http or https address"},
      {{"version", build, "1.0", "h/new.exe"}, "not an http or https address"},
      {{"version", build, "1.0", "http://"}, "not an http or https address"},
      {{"version", build, "1.0", "http://h/it's.exe"}, "the download address holds a quote"},
      {{"version", build, "1.0", "http://h/a|b.exe"}, "the download address holds \"|\""},
      {{"version", build, "1.0", "http://h/\xed\xa0\x80.exe"}, "is not UTF-8"},
      // Addresses whose signature would not be at the address + ".sig".
      {{"version", build, "1.0", "http://h/new.exe?v=2"}, "has a query or a fragment"},
      {{"version", build, "1.0", "http://h/new.exe#top"}, "has a query or a fragment"},
      // An answer longer than the launcher reads.
      {{"version", build, "1.0", address, "2", "r", "http://h/" + std::string(70000, 'a')},
       "the launcher reads at most 65536"},
      // The optional fields.
      {{"version", build, "1.0", address, "3"}, "the restart mode is not 0, 1 or 2: 3"},
      {{"version", build, "1.0", address, "x"}, "the restart mode is not 0, 1 or 2: x"},
      {{"version", build, "1.0", address, "2", "", "http://h/i.xml"}, "the reserved is empty"},
      {{"version", build, "1.0", address, "2", "r", "file:///etc/passwd"},
       "the server-info address is not an http or https address"},
  };
  for (const Case& c : cases) {
    const fs::path signature = build + ".sig";
    fs::remove(signature);
    const Outcome refused = run(c.args);
    std::string shown;
    for (const std::string& arg : c.args) shown += "[" + arg + "]";
    EXPECT_EQ(refused.code, 2) << shown;
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << shown << ": " << refused.err;
    EXPECT_EQ(refused.out, "") << shown;
    EXPECT_FALSE(fs::exists(signature)) << shown;
  }
}

}  // namespace
