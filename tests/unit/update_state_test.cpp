/*
 * Covers the update state kept in the [setup] section of the parameter file, and the progress
 * record shared between threads. initloaclparam loads the section, setters change the values in
 * memory, and the write calls store them together as one entry. The tests observe this through the
 * getters, the log and a second reader of the same file. The remaining tests check how state codes
 * map to phases and that a snapshot is consistent while another thread is writing.
 */
#include <gtest/gtest.h>

#include "app/runtime.h"
#include "base/profile_file.h"
#include "tests/support/launcher_sandbox.h"
#include "tests/unit/test_files.h"

namespace {

using launcher::UpdatePhase;

class UpdateStateTest : public ::testing::Test {
 protected:
  std::vector<std::string> log() { return sandbox.log(); }

  // Has to stay the first data member: the references and paths below are initialised from it, and
  // members are initialised in the order of declaration.
  fake::LauncherSandbox sandbox;
  fake::FakePlatform& platform = sandbox.platform;
  launcher::Runtime& rt = sandbox.rt;
  std::string folder = sandbox.folder;
  std::string paramPath = sandbox.paramPath;
};

// The edition's own version stands until the state file names another.
TEST_F(UpdateStateTest, InitWithoutFileKeepsTheDefaults) {
  // Read before the init call, so that the comparison is with the edition's value and not with
  // something the call may have set.
  const std::string version = rt.constants.currentVersion;
  ASSERT_FALSE(version.empty());
  rt.update.initloaclparam(rt.random);
  EXPECT_EQ(rt.update.currentVersion(), version);
  EXPECT_EQ(rt.update.ownChecksum(), "");
  // The log line gives forcecopy in parentheses, then lastver, the version in force, two checksum
  // fields, lastupdatetmp and lastsrcpath. Without a file only the version in force is filled in.
  EXPECT_EQ(log(), (std::vector<std::string>{std::string(54, '='),
                                             "initloaclparam(0)::" + version + "::::"}));
}

TEST_F(UpdateStateTest, InitTakesOverVersionAndChecksumWhenPresent) {
  const std::string own = rt.constants.currentVersion;
  struct Case {
    std::string file;
    std::string version;
    std::string checksum;
    std::string line;
  };
  // The section name matches in either case. A forcecopy that is not a number counts as 0, and a
  // file without lastver leaves the edition's own version standing.
  const Case cases[] = {
      {"[setup]\r\nlastver=1.0.9.0\r\n", "1.0.9.0", "", "initloaclparam(0):1.0.9.0:1.0.9.0::::"},
      {"[SETUP]\r\nforcecopy=1\r\nlastver=2.0\r\nlastmd5=0badf00d\r\nlastsrcpath=C:\\a.exe\r\n"
       "lastupdatetmp=C:\\t.tmp\r\n",
       "2.0", "0badf00d", "initloaclparam(1):2.0:2.0:0badf00d:0badf00d:C:\\t.tmp:C:\\a.exe"},
      {"[setup]\r\nforcecopy=x\r\n", own, "", "initloaclparam(0)::" + own + "::::"},
  };
  for (const Case& c : cases) {
    // Each case gets its own platform and runtime, so a version or checksum loaded by one case
    // cannot pass for the result of the next.
    fake::FakePlatform p;
    launcher::Runtime r(p, launcher::currentEdition());
    const std::string folderP = p.system().tempFolder();
    r.log.setPath(folderP + "log.txt");
    r.update.setParamFilePath(folderP + "param.ini");
    testfiles::write(folderP + "param.ini", c.file);
    r.update.initloaclparam(r.random);
    EXPECT_EQ(r.update.currentVersion(), c.version) << c.file;
    EXPECT_EQ(r.update.ownChecksum(), c.checksum) << c.file;
    EXPECT_EQ(testfiles::logMessages(folderP + "log.txt").back(), c.line) << c.file;
  }
}

TEST_F(UpdateStateTest, EntriesWriteAllFiveKeysAndKeepTheGameWindowsPosition) {
  // The [param] section belongs to the window position. It is put there to show that writing
  // [setup] leaves its neighbours alone.
  testfiles::write(paramPath, "[param]\r\ngx=10\r\ngy=20\r\n[setup]\r\nforcecopy=1\r\n");
  rt.update.initloaclparam(rt.random);
  rt.update.setDownloadPath(folder + "aa_4711.zqx_orvu.kestro.tmp");
  rt.update.setCurrentVersion("1.0.9.0");
  const std::string exe = platform.system().executablePath();
  launcher::ProfileFile file(platform.system(), paramPath);

  // initloaclparam read the file in one step; each entry is one step.
  using Steps = fake::FakeSystem::ProfileSteps;
  // The pair counts reads, then writes. It goes from {1, 0} to {1, 1} although five keys are
  // stored, so an entry reaches the file in a single write.
  EXPECT_EQ(platform.system().profileSteps(paramPath), (Steps{1, 0}));
  rt.update.writeStoredEntry("0badf00d");
  EXPECT_EQ(platform.system().profileSteps(paramPath), (Steps{1, 1}));
  EXPECT_EQ(file.readString("setup", "forcecopy", "?"), "1");
  EXPECT_EQ(file.readString("setup", "lastver", "?"), "1.0.9.0");
  EXPECT_EQ(file.readString("setup", "lastmd5", "?"), "0badf00d");
  EXPECT_EQ(file.readString("setup", "lastsrcpath", "?"), exe);
  EXPECT_EQ(file.readString("setup", "lastupdatetmp", "?"), folder + "aa_4711.zqx_orvu.kestro.tmp");

  // After a passed check the entry turns forcecopy from 1 to 0 and blanks lastupdatetmp, while
  // lastsrcpath still names the running executable.
  rt.update.writeCheckPassedEntry("12345678");
  EXPECT_EQ(file.readString("setup", "forcecopy", "?"), "0");
  EXPECT_EQ(file.readString("setup", "lastmd5", "?"), "12345678");
  EXPECT_EQ(file.readString("setup", "lastsrcpath", "?"), exe);
  EXPECT_EQ(file.readString("setup", "lastupdatetmp", "?"), "");
  // The copy in memory has to follow the file; it was loaded as 1 at the start.
  EXPECT_EQ(rt.update.stored().forcecopy, 0);
  EXPECT_EQ(file.readString("param", "gx", "?"), "10");
  EXPECT_EQ(file.readString("param", "gy", "?"), "20");
}

TEST_F(UpdateStateTest, AFailedWriteIsAnError) {
  // Setting the path succeeds even though the folder does not exist; the error appears only when
  // the entry is written.
  rt.update.setParamFilePath(folder + "no-such-folder/param.ini");
  EXPECT_THROW(rt.update.writeCheckPassedEntry("12345678"), std::runtime_error);
}

TEST_F(UpdateStateTest, GetTmpFileLogsThePath) {
  rt.update.setDownloadPath("X:\\aa_1.zqx_orvu.kestro.tmp");
  EXPECT_EQ(rt.update.getTmpFile(), "X:\\aa_1.zqx_orvu.kestro.tmp");
  EXPECT_EQ(log().back(), "getTmpFile:X:\\aa_1.zqx_orvu.kestro.tmp");
}

TEST(UpdatePhaseTest, ReadersClassifyEveryCode) {
  // Code 2 lies between the checking codes 0 and 1 and the fetching codes 3 to 5, yet it is
  // Settled, so a simple threshold cannot replace the mapping.
  const std::pair<int, UpdatePhase> cases[] = {
      {0, UpdatePhase::Checking}, {1, UpdatePhase::Checking}, {2, UpdatePhase::Settled},
      {3, UpdatePhase::Fetching}, {4, UpdatePhase::Fetching}, {5, UpdatePhase::Fetching},
      {6, UpdatePhase::Settled},  {7, UpdatePhase::Settled},  {8, UpdatePhase::Settled},
      {-1, UpdatePhase::Settled}, {-2, UpdatePhase::Settled}};
  for (const auto& [state, phase] : cases) EXPECT_EQ(launcher::classifyUpdateState(state), phase);
}

TEST(UpdateStatusTest, SnapshotsAreNeverTorn) {
  launcher::UpdateStatus status;
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (std::int64_t i = 0; !stop; ++i)
      status.update([i](launcher::UpdateStatusRecord& r) {
        // All three fields derive from the same i, so a mix of two updates shows. For i = 123,
        // both numbers are 123 and the text has 23 characters.
        r.FWorkMax = i;
        r.FWorkPos = i;
        r.FStatusText = std::string(static_cast<std::size_t>(i % 50), 'x');
      });
  });
  for (int i = 0; i < 20000; ++i) {
    const auto s = status.snapshot();
    ASSERT_EQ(s.FWorkMax, s.FWorkPos);
    // The writer stores no negative number, so a negative FWorkMax means the snapshot came before
    // the first update and the text length has nothing to match.
    ASSERT_TRUE(s.FWorkMax < 0 ||
                s.FStatusText.size() == static_cast<std::size_t>(s.FWorkMax % 50));
  }
  // Must precede the join, since the writer loops until it sees the flag.
  stop = true;
  writer.join();
}

}  // namespace
