// The release tool's Authenticode signing and check, through osslsigncode,
// with certificates the test makes: what it signs osslsigncode itself takes
// for that publisher alone, and what it refuses is left as it was.
#include "release/authenticode.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "release/program_run.h"
#include "release/release_command.h"
#include "tests/release/release_run.h"
#include "tests/unit/test_files.h"

namespace {

namespace fs = std::filesystem;

using release_test::Outcome;
using release_test::run;

// Writes the value lowest byte first, as PE headers store numbers: 0x60000020 becomes 20 00 00 60.
// It overwrites in place, so the string must already reach at + 3.
void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}
// The two-byte form of put32: 0x8664 becomes 64 86.
void put16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// The smallest Windows program (PE32+, one section holding a "ret"), as a
// linker lays one out.
std::string smallestWindowsProgram() {
  // 0x200 bytes of headers and 0x200 of section data. Fields not set below stay zero.
  std::string bytes(0x400, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  // The DOS header holds at 0x3C the offset of the PE header, here directly behind it at 0x40.
  put32(bytes, 0x3C, 0x40);
  std::size_t at = 0x40;
  // The length is given because the literal would otherwise end at its first zero byte.
  bytes.replace(at, 4, std::string("PE\0\0", 4));
  at += 4;
  put16(bytes, at, 0x8664);       // x86-64
  put16(bytes, at + 2, 1);        // one section
  // 112 bytes of fixed PE32+ fields and 16 data directories of 8 bytes: 112 + 128 = 240. The
  // section table is looked for this far on, so the number must agree with the offset used for it
  // below.
  put16(bytes, at + 16, 240);     // optional header's size
  put16(bytes, at + 18, 0x0022);  // executable, large addresses
  const std::size_t optional = at + 20;
  put16(bytes, optional, 0x20B);
  // The section's own address in memory, so the program starts at the "ret" stored at file offset
  // 0x200.
  put32(bytes, optional + 16, 0x1000);  // entry point
  put32(bytes, optional + 24, 0x40000000);
  put32(bytes, optional + 32, 0x1000);  // section alignment
  put32(bytes, optional + 36, 0x200);   // file alignment
  put16(bytes, optional + 48, 6);
  // One 0x1000 page for the headers and one for the section.
  put32(bytes, optional + 56, 0x2000);  // image size
  put32(bytes, optional + 60, 0x200);   // headers' size
  put16(bytes, optional + 68, 2);       // GUI
  // All 16 stay zero. One of them is where a signature's place and size are recorded, so the
  // program counts as unsigned.
  put32(bytes, optional + 108, 16);     // data directories
  // 0x58 + 240 = 0x148; the 40-byte entry ends at 0x170, within the 0x200 bytes of headers.
  const std::size_t section = optional + 240;
  bytes.replace(section, 5, ".text");
  // In order: size in memory, address in memory, size in the file, offset in the file.
  put32(bytes, section + 8, 0x1000);
  put32(bytes, section + 12, 0x1000);
  put32(bytes, section + 16, 0x200);
  put32(bytes, section + 20, 0x200);
  put32(bytes, section + 36, 0x60000020);
  bytes[0x200] = static_cast<char>(0xC3);
  return bytes;
}

// The freeing function is part of the type, so the pointer carries no deleter state. It must
// return void, which BIO_free_all does and BIO_free does not.
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;

// A self-signed code-signing certificate of that publisher and its key, as
// PEM files.
void makePublisher(const std::string& name, const std::string& certificate,
                   const std::string& key) {
  Owned<EVP_PKEY, EVP_PKEY_free> pkey(EVP_RSA_gen(2048));
  ASSERT_TRUE(pkey);
  Owned<X509, X509_free> cert(X509_new());
  // X.509 counts versions from zero, so 2 means version 3, the one that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Valid from an hour ago, so it already holds when the check runs, and for 30 days from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
  X509_set_pubkey(cert.get(), pkey.get());
  // Points into the certificate, which goes on owning it, so it is not wrapped in Owned.
  X509_NAME* subject = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
  // Copies the name, so the subject must be complete by now. Issuer and subject being equal lets
  // the same file serve as the root it is checked against.
  X509_set_issuer_name(cert.get(), subject);
  X509V3_CTX context;
  X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
  Owned<X509_EXTENSION, X509_EXTENSION_free> usage(
      X509V3_EXT_conf_nid(nullptr, &context, NID_ext_key_usage, "codeSigning"));
  // Adds a copy at the end; the original is still freed by its owner.
  X509_add_ext(cert.get(), usage.get(), -1);
  // Signing comes last because the signature covers every field set above.
  ASSERT_GT(X509_sign(cert.get(), pkey.get(), EVP_sha256()), 0);
  // Both files are flushed and closed when their BIOs are freed on return, so the caller can read
  // them at once.
  Owned<BIO, BIO_free_all> certOut(BIO_new_file(certificate.c_str(), "w"));
  ASSERT_EQ(PEM_write_bio_X509(certOut.get(), cert.get()), 1);
  Owned<BIO, BIO_free_all> keyOut(BIO_new_file(key.c_str(), "w"));
  // No cipher and no passphrase, so signing never has to ask for one.
  ASSERT_EQ(
      PEM_write_bio_PrivateKey(keyOut.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
}

std::vector<std::uint8_t> bytesOf(const std::string& path) {
  const std::string text = testfiles::read(path);
  return {text.begin(), text.end()};
}

// Gives each test its own folder with an unsigned program and two unrelated publishers, so that a
// check can fail for the wrong publisher as well as hold for the right one.
class AuthenticodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping ends SetUp here with dir_ still empty, yet TearDown runs all the same; that is why
    // it tests dir_ before removing anything.
    if (!release::findProgram("osslsigncode"))
      GTEST_SKIP() << "osslsigncode is not installed (scripts/packages.sh installs it)";
    // The process number and the test's name keep tests that run side by side apart.
    dir_ = fs::temp_directory_path() /
           ("authenticode_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    exe = path("launcher.exe");
    testfiles::write(exe, smallestWindowsProgram());
    // Mode 0744. The owner's execute bit is the one looked for again after signing.
    fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    makePublisher("Saltmere Operator", path("operator.crt"), path("operator.key"));
    makePublisher("Someone Else", path("other.crt"), path("other.key"));
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // osslsigncode's own check, apart from the tool's.
  int osslVerify(const std::string& certificate) {
    // Dereferenced without a test, since SetUp skips when the program is not found.
    return release::runProgram(*release::findProgram("osslsigncode"),
                               {"verify", "-in", exe, "-CAfile", certificate})
        .exitCode;
  }

  fs::path dir_;
  std::string exe;
};

TEST_F(AuthenticodeTest, ASignedProgramHoldsForItsPublisherAlone) {
  EXPECT_FALSE(release::carriesAuthenticode(bytesOf(exe)));
  // Exit code 1 says that the check was made and did not hold; 2, in the tests below, that the
  // tool refused the command.
  const Outcome unsignedCheck = run({"verify", exe, "--certificate", path("operator.crt")});
  EXPECT_EQ(unsignedCheck.code, 1);
  EXPECT_NE(unsignedCheck.out.find("no Authenticode signature"), std::string::npos);

  const Outcome signedNow = run({"authenticode", exe, path("operator.crt"), path("operator.key")});
  // Fatal, because everything after it needs a signed program.
  ASSERT_EQ(signedNow.code, 0) << signedNow.err;
  EXPECT_TRUE(release::carriesAuthenticode(bytesOf(exe)));
  EXPECT_FALSE(fs::exists(exe + ".authenticode.tmp"));
  // The program keeps its mode.
  EXPECT_NE(fs::status(exe).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(osslVerify(path("operator.crt")), 0);
  EXPECT_NE(osslVerify(path("other.crt")), 0);

  const Outcome holds = run({"verify", exe, "--certificate", path("operator.crt")});
  EXPECT_EQ(holds.code, 0) << holds.out << holds.err;
  EXPECT_NE(holds.err.find("Saltmere Operator"), std::string::npos) << holds.err;
  EXPECT_EQ(run({"verify", exe, "--certificate", path("other.crt")}).code, 1);

  // Signed again by another publisher: that signature replaces the first.
  ASSERT_EQ(run({"authenticode", exe, path("other.crt"), path("other.key")}).code, 0);
  EXPECT_EQ(run({"verify", exe, "--certificate", path("other.crt")}).code, 0);
  EXPECT_EQ(run({"verify", exe, "--certificate", path("operator.crt")}).code, 1);

  // A byte changed after signing breaks the signature.
  std::string bytes = testfiles::read(exe);
  // The byte after the "ret", inside the section and so covered by the signature. The file keeps
  // its length, and the certificate is the one that held just before, so only this byte can make
  // the check fail.
  bytes[0x201] = 'x';
  testfiles::write(exe, bytes);
  EXPECT_EQ(run({"verify", exe, "--certificate", path("other.crt")}).code, 1);
}

TEST_F(AuthenticodeTest, RefusedSigningLeavesTheProgramAsItWas) {
  testfiles::write(path("notes.txt"), "not a program\n");
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  // Most rows fail on a single argument. In the row with the other publisher's key both files are
  // good in themselves and only the pair is wrong.
  const Case cases[] = {
      {{path("notes.txt"), path("operator.crt"), path("operator.key")}, "not a Windows program"},
      {{exe, path("none.crt"), path("operator.key")}, "no certificate"},
      {{exe, path("operator.crt"), path("none.key")}, "no private key"},
      {{exe, path("operator.crt"), path("operator.key"), "ftp://ts.example"}, "time-stamp"},
      {{exe, path("operator.crt"), path("operator.key"), "http://ts\n.example"}, "time-stamp"},
      // A key that is not the certificate's: osslsigncode refuses it.
      {{exe, path("operator.crt"), path("other.key")}, "could not sign"},
      {{exe, path("operator.crt")}, "takes the program"},
  };
  // Read once before the loop, so a change made by one row would also show in the rows after it.
  const std::string before = testfiles::read(exe);
  for (const Case& c : cases) {
    std::vector<std::string> args{"authenticode"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome refused = run(args);
    EXPECT_EQ(refused.code, 2) << c.reason;
    EXPECT_NE(refused.err.find(c.reason), std::string::npos) << c.reason << ": " << refused.err;
    EXPECT_EQ(testfiles::read(exe), before) << c.reason;
    EXPECT_FALSE(fs::exists(exe + ".authenticode.tmp")) << c.reason;
  }
  // The first row names this file instead of the program, so the comparison in the loop does not
  // cover it.
  EXPECT_EQ(testfiles::read(path("notes.txt")), "not a program\n");
}

TEST_F(AuthenticodeTest, WithoutOsslsigncodeTheToolSaysHowToInstallIt) {
  // Copied into a string, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  fs::create_directories(path("empty-bin"));
  ::setenv("PATH", path("empty-bin").c_str(), 1);
  // Both commands run while PATH names only the empty folder. PATH is put back before anything is
  // checked, so later tests in this process find osslsigncode again.
  const Outcome refused = run({"authenticode", exe, path("operator.crt"), path("operator.key")});
  const Outcome unchecked = run({"verify", exe, "--certificate", path("operator.crt")});
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("apt-get install osslsigncode"), std::string::npos) << refused.err;
  // An unsigned program needs no osslsigncode to be found unsigned.
  EXPECT_EQ(unchecked.code, 1);
}

}  // namespace
