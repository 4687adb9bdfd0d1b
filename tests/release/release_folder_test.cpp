// The release tool's publish: the folder it writes is what a static web
// server serves as the update host, read back with the launcher's own
// reading of the answer and its own signature check; what it refuses leaves
// the folder as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/checksum.h"
#include "common/build_profile.h"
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

// The path of this edition's version page below the host.
std::string versionPagePath() {
  launcher::Edition edition = launcher::currentEdition();
  launcher::completeProfile(edition, std::nullopt);
  const std::string& url = edition.profile.versionPageUrl;
  return url.substr(url.find('/', url.find("://") + 3) + 1);
}

std::vector<std::string> filesBelow(const fs::path& root) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& item : fs::recursive_directory_iterator(root, error))
    if (item.is_regular_file()) files.push_back(fs::relative(item.path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

class ReleaseFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("release_folder_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    build = path("launcher-new");
    testfiles::write(build, "the new build\n");
    site = path("site");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::string build;
  std::string site;
};

TEST_F(ReleaseFolderTest, TheFolderHoldsTheBuildItsSignatureAndTheAnswerAtTheirPaths) {
  const Outcome made = run({"keygen", path("operator.pem")});
  ASSERT_EQ(made.code, 0) << made.err;
  const std::string publicHex = made.out.substr(0, made.out.find('\n'));
  const std::string address = "http://update.example.net:8080/download/orvu-1.0.9.0.bin";

  const Outcome published = run({"publish", "--key", path("operator.pem"), site, build, "1.0.9.0",
                                 address, "2", "r", "http://h/info.xml?zone=%s"});
  ASSERT_EQ(published.code, 0) << published.err;
  const std::string page = versionPagePath();
  std::vector<std::string> expected{"download/orvu-1.0.9.0.bin", "download/orvu-1.0.9.0.bin.sig",
                                    page};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesBelow(site), expected);

  // The build as it is, and a signature the launcher's check takes.
  const std::string served = testfiles::read(site + "/download/orvu-1.0.9.0.bin");
  EXPECT_EQ(served, testfiles::read(build));
  const std::string signature = testfiles::read(site + "/download/orvu-1.0.9.0.bin.sig");
  EXPECT_EQ(signature, testfiles::read(build + ".sig"));
  const platform::Bytes bytes(served.begin(), served.end());
  const std::optional<platform::Sha256Digest> digest = platform::sha256Of(bytes);
  ASSERT_TRUE(digest);
  EXPECT_TRUE(platform::verifyP256Signature(launcher::signedUpdateMessage("1.0.9.0", *digest),
                                            launcher::hexBytes(signature),
                                            launcher::hexBytes(publicHex)));

  // The answer, as the update worker reads it.
  const launcher::VersionAnswerReading reading =
      launcher::readVersionAnswer(testfiles::read(site + "/" + page));
  EXPECT_EQ(reading.problem, launcher::VersionAnswerProblem::None);
  const std::string checksum = launcher::checksumText(launcher::fileCrc32(build).value);
  EXPECT_EQ(reading.pieces, (std::vector<std::string>{"1.0.9.0", checksum, "2", address, "r",
                                                      "http://h/info.xml?zone=%s"}));
  // The same answer as the version command gives.
  const Outcome version =
      run({"version", build, "1.0.9.0", address, "2", "r", "http://h/info.xml?zone=%s"});
  EXPECT_EQ(testfiles::read(site + "/" + page), version.out);

  // Readable by the web server.
  for (const std::string& file : expected)
    EXPECT_NE(fs::status(site + "/" + file).permissions() & fs::perms::others_read, fs::perms::none)
        << file;
}

// Without --key, a signature made before is published, and without one the
// operator is told; a page of another edition's path is taken with --page.
TEST_F(ReleaseFolderTest, ASignatureMadeBeforeIsPublishedAndNoneIsNamed) {
  const Outcome unsigned_ = run({"publish", "--page", "/other/ver.html", site, build, "1.0.9.0",
                                 "https://cdn.example.net/a/b-c_d~e.exe"});
  ASSERT_EQ(unsigned_.code, 0) << unsigned_.err;
  EXPECT_EQ(filesBelow(site), (std::vector<std::string>{"a/b-c_d~e.exe", "other/ver.html"}));
  EXPECT_NE(unsigned_.err.find("does not exist"), std::string::npos) << unsigned_.err;

  ASSERT_EQ(run({"keygen", path("operator.pem")}).code, 0);
  ASSERT_EQ(run({"sign", build, path("operator.pem"), "1.0.9.0"}).code, 0);
  const Outcome signed_ = run({"publish", "--page", "/other/ver.html", site, build, "1.0.9.0",
                               "https://cdn.example.net/a/b-c_d~e.exe"});
  ASSERT_EQ(signed_.code, 0) << signed_.err;
  EXPECT_EQ(testfiles::read(site + "/a/b-c_d~e.exe.sig"), testfiles::read(build + ".sig"));
}

// A path a web server would serve otherwise than it is written (escapes,
// queries, blanks), or one that leaves the folder, is refused, and so is
// what the version command refuses; nothing is written then.
TEST_F(ReleaseFolderTest, WhatAServerWouldNotServeAsWrittenIsRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  const Case cases[] = {
      {{"1.0.9.0", "http://h/download/../../etc/passwd"}, "\"..\""},
      {{"1.0.9.0", "http://h/download/./a"}, "\"..\""},
      {{"1.0.9.0", "http://h/download//a"}, "empty"},
      {{"1.0.9.0", "http://h/download/new%20build"}, "'%'"},
      {{"1.0.9.0", "http://h/download/new build"}, "' '"},
      {{"1.0.9.0", "http://h/download/new?x=1"}, "'?'"},
      {{"1.0.9.0", "http://h/download/new#x"}, "'#'"},
      {{"1.0.9.0", "http://h/"}, "names no file"},
      {{"1.0.9.0", "http://h"}, "names no file"},
      {{"1.0.9.0", "ftp://h/new"}, "not an http or https"},
      {{"1.0.9.0", "http://h/" + versionPagePath()}, "version page's own path"},
      {{"1|0", "http://h/new"}, "version"},
      {{"1.0.9.0", "http://h/new", "5"}, "restart"},
      {{"--page", "../up.html", "1.0.9.0", "http://h/new"}, "--page"},
      {{"1.0.9.0"}, "publish takes"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"publish"};
    std::vector<std::string> rest = c.args;
    if (rest.front() == "--page") {
      args.insert(args.end(), rest.begin(), rest.begin() + 2);
      rest.erase(rest.begin(), rest.begin() + 2);
    }
    args.push_back(site);
    args.push_back(build);
    args.insert(args.end(), rest.begin(), rest.end());
    const Outcome refused = run(args);
    EXPECT_EQ(refused.code, 2) << c.args.back();
    EXPECT_NE(refused.err.find(c.reason), std::string::npos)
        << c.args.back() << ": " << refused.err;
    EXPECT_FALSE(fs::exists(site)) << c.args.back();
  }
  // A build the launcher would not take, and a key that is not there.
  testfiles::write(path("empty"), "");
  EXPECT_EQ(run({"publish", site, path("empty"), "1.0.9.0", "http://h/new"}).code, 2);
  EXPECT_EQ(run({"publish", site, path("none"), "1.0.9.0", "http://h/new"}).code, 2);
  EXPECT_EQ(
      run({"publish", "--key", path("none.pem"), site, build, "1.0.9.0", "http://h/new"}).code, 2);
  EXPECT_FALSE(fs::exists(site));
}

TEST(ReleaseToolAnswers, HelpAndVersionGoToStandardOutput) {
  for (const char* option : {"--help", "-h", "--version"}) {
    const Outcome answered = run({option});
    EXPECT_EQ(answered.code, 0) << option;
    EXPECT_TRUE(answered.err.empty()) << option << ": " << answered.err;
    EXPECT_NE(answered.out.find("launcher-release"), std::string::npos) << option;
  }
  EXPECT_NE(run({"--help"}).out.find("publish"), std::string::npos);
  EXPECT_NE(run({"--version"}).out.find(launcher::currentEdition().constants.currentVersion),
            std::string::npos);
  // No command, or an unknown one, is still refused on standard error.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--helpme"}}) {
    const Outcome refused = run(args);
    EXPECT_EQ(refused.code, 2);
    EXPECT_TRUE(refused.out.empty());
    EXPECT_NE(refused.err.find("usage:"), std::string::npos);
  }
}

}  // namespace
