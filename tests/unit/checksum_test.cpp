/*
 * Pins the text that the launcher's file, buffer and own-executable checksums return, and the log
 * lines they leave. Despite the Md5 names, the values are CRC-32 in eight lowercase hex digits,
 * and an empty string means no checksum. The log is read back in order, so the sequence of calls
 * counts.
 */
#include "base/checksum.h"

#include <gtest/gtest.h>

#include "app/runtime.h"
#include "tests/support/launcher_sandbox.h"
#include "tests/unit/test_files.h"

namespace {

class ChecksumTest : public ::testing::Test {
 protected:
  // Must stay first: the members below are initialised from it, in declaration order.
  fake::LauncherSandbox sandbox;
  fake::FakePlatform& platform = sandbox.platform;
  launcher::Runtime& rt = sandbox.rt;
  std::string folder = sandbox.folder;
  std::string logPath = sandbox.logPath;
};

TEST_F(ChecksumTest, FileChecksumsAndTheirLogLines) {
  testfiles::write(folder + "abc.bin", "abc");
  testfiles::write(folder + "empty.bin", "");
  struct Case {
    std::string path;
    std::string expected;
  };
  // An empty file still has a checksum, all zeros, while a missing one gives an empty string.
  const Case cases[] = {{folder + "abc.bin", "352441c2"},
                        {folder + "empty.bin", "00000000"},
                        {folder + "missing.bin", ""},
                        {folder, ""}};  // a folder is not a file
  std::vector<std::string> expectedLog;
  for (const Case& c : cases) {
    EXPECT_EQ(launcher::calFileMd5(rt.log, c.path), c.expected) << c.path;
    // Failures are logged too, with nothing between the two colons.
    expectedLog.push_back("calFileMd5:" + c.expected + ":" + c.path);
  }
  EXPECT_EQ(testfiles::logMessages(logPath), expectedLog);
}

// Unlike an empty file, a buffer of length zero gives no checksum.
TEST_F(ChecksumTest, BufferChecksumNeedsData) {
  EXPECT_EQ(launcher::calBufferMd5(rt.log, "abc", 3), "352441c2");
  EXPECT_EQ(launcher::calBufferMd5(rt.log, "abc", 0), "");
  EXPECT_EQ(launcher::calBufferMd5(rt.log, nullptr, 3), "");
  EXPECT_EQ(testfiles::logMessages(logPath),
            (std::vector<std::string>{"calBufferMd5:352441c2", "calBufferMd5:", "calBufferMd5:"}));
}

TEST_F(ChecksumTest, OwnChecksumIsReadOnceUnlessForced) {
  const std::string exe = folder + "self.exe";
  testfiles::write(exe, "abc");
  platform.system().setExecutablePath(exe);
  EXPECT_EQ(rt.update.calSelfMd5(false), "352441c2");
  testfiles::write(exe, "changed");  // not read again without force
  EXPECT_EQ(rt.update.calSelfMd5(false), "352441c2");
  EXPECT_NE(rt.update.calSelfMd5(true), "352441c2");
  EXPECT_EQ(testfiles::logMessages(logPath).size(), 4u);  // two reads, two lines each
  EXPECT_EQ(testfiles::logMessages(logPath)[1], "calSelfMd5:352441c2:" + exe);
}

}  // namespace
