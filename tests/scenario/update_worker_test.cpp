// The update worker's run against a fake update server.
#include "update/update_worker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>

#include "app/runtime.h"
#include "base/checksum.h"
#include "base/profile_file.h"
#include "common/crc_code.h"
#include "common/text.h"
#include "tests/support/edition_under_test.h"
#include "tests/support/launcher_sandbox.h"
#include "tests/unit/file_links.h"
#include "tests/unit/signature_test_keys.h"
#include "tests/unit/test_files.h"

namespace {

using platform::HttpResult;

// Uses the launcher's own checksum functions, so announced and stored checksums have the spelling
// that the worker compares.
std::string crcText(const std::string& data) {
  return launcher::checksumText(launcher::bufferCrc32(data.data(), data.size()).value);
}

// A download of the edition under test in a folder, named as start-up names
// it for a process: "aa_<id>.<edition tag>.kestro.tmp". The worker reuses or
// removes only downloads of its own edition.
std::string downloadIn(const std::string& dir, const std::string& id) {
  // The tag has to be that of the edition under test; under another tag the worker would not take
  // the file for its own.
  return dir + "aa_" + id + "." + fake::editionTag(launcher::currentEdition().profile) +
         ".kestro.tmp";
}

// The state file of an earlier download that waits to be installed over the
// executable at srcpath.
std::string storedEntry(const std::string& checksum, const std::string& srcpath,
                        const std::string& download) {
  // forcecopy=1 marks a download as waiting, and lastsrcpath names the executable it is meant for.
  // The version is the one answerFor announces, so the checksum and the files decide what happens.
  return "[setup]\r\nforcecopy=1\r\nlastver=1.0.9.0\r\nlastmd5=" + checksum +
         "\r\nlastsrcpath=" + srcpath + "\r\nlastupdatetmp=" + download + "\r\n";
}

// Appends four bytes to data so that its CRC-32 becomes the given one: what
// anyone who can write a stored download can do.
std::string withForgedCrc(std::string data, std::uint32_t target) {
  // The usual lookup table of the reflected CRC-32, one entry for each byte value. The top bytes
  // of its 256 entries all differ, which the search further down depends on.
  std::uint32_t table[256];
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  // CRC-32 inverts its register at the end. Inverting the result gives back the register as it
  // stood after the data; the target is treated the same way on the next line.
  const std::uint32_t forward = ~launcher::bufferCrc32(data.data(), data.size()).value;
  std::uint32_t backward = ~target;
  // Runs the register back over four zero bytes. A forward step shifts the register right by eight
  // and XORs in a table entry, so the top byte of the result comes from that entry alone and
  // identifies it. Undoing the XOR and shifting left restores the older bits, and the entry's
  // index is the missing low byte.
  for (int step = 0; step < 4; ++step) {
    std::uint32_t index = 0;
    while (table[index] >> 24 != backward >> 24) ++index;
    backward = ((backward ^ table[index]) << 8) | index;
  }
  // Feeding four bytes has the same effect as XORing them into the register and then feeding four
  // zero bytes. The difference between the two registers is therefore exactly the four bytes to
  // append.
  const std::uint32_t patch = backward ^ forward;
  // Lowest byte first, because the CRC takes in its bytes through the low end of the register.
  for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((patch >> (8 * i)) & 0xFF));
  return data;
}

// Gives each test a sandbox with an old build as the running executable and a fake server. A test
// first sets the server's answers and any state file, then calls worker(), and then either Execute
// on its own thread or start and wait for a real one.
class UpdateWorkerTest : public ::testing::Test {
 protected:
  UpdateWorkerTest() {
    testfiles::write(exe, oldBuild);
    system.setExecutablePath(exe);
  }

  void answer(const std::string& body) { http.setBody(kVersionUrl, body); }
  std::string answerFor(const std::string& checksum, const std::string& mode) {
    return "1.0.9.0|" + checksum + "|" + mode + "|" + kDownloadUrl;
  }
  // initloaclparam reads the state file, so a test that plants one must write it before calling
  // this.
  std::unique_ptr<launcher::TThreadUpdateSelf> worker() {
    rt.update.initloaclparam(rt.random);
    return std::make_unique<launcher::TThreadUpdateSelf>(rt, kVersionUrl, downloadPath, 1);
  }
  std::vector<std::string> log() { return sandbox.log(); }
  bool logged(const std::string& line) { return sandbox.logged(line); }
  std::string setting(const char* key) {
    return launcher::ProfileFile(system, paramPath).readString("setup", key, "<none>");
  }

  static constexpr const char* kVersionUrl =
      "http://127.0.0.1:18090/zqxloginexeweb/orvu/loginver2.html?cldver=1_2";
  // Holds a Chinese character and a space on purpose. The fake serves the build under the encoded
  // form below, where the character becomes its UTF-8 bytes %E6%96%B0 and the space %20, so the
  // worker has to encode the address before it asks.
  static constexpr const char* kDownloadUrl = "http://127.0.0.1:18090/dl/新 launcher.exe";
  static constexpr const char* kEncodedDownloadUrl =
      "http://127.0.0.1:18090/dl/%E6%96%B0%20launcher.exe";

  // Declared first, since the references and paths below are taken from it.
  fake::LauncherSandbox sandbox;
  fake::FakePlatform& platform = sandbox.platform;
  fake::FakeSystem& system = sandbox.system;
  fake::FakeHttp& http = sandbox.http;
  launcher::Runtime& rt = sandbox.rt;
  std::string folder = sandbox.folder;
  std::string paramPath = sandbox.paramPath;
  // The download name of the current run. Downloads left by an earlier run get the id "1" in these
  // tests.
  std::string downloadPath = downloadIn(folder, "4711");
  std::string exe = folder + "launcher.exe";
  std::string oldBuild = "old build of the launcher";
  // 40009 bytes long, which the size limit test further down relies on.
  std::string newBuild = std::string(40000, 'n') + "new build";
};

TEST_F(UpdateWorkerTest, ACheckThatPassesRecordsItAndDownloadsNothing) {
  // The answer comes in quotes and with the checksum in upper case; neither may make the check
  // fail.
  answer("\"" + answerFor(launcher::asciiUpper(crcText(oldBuild)), "1") + "\"");
  auto w = worker();
  w->Execute();
  const auto s = w->status();
  EXPECT_EQ(s.FState, 2);
  EXPECT_TRUE(s.FStarted);
  EXPECT_EQ(s.FStatusText, "版本检查通过");
  EXPECT_EQ(rt.update.currentVersion(), "1.0.9.0");
  // A passed check leaves nothing to install, so forcecopy is 0 and the download name is emptied.
  EXPECT_EQ(setting("forcecopy"), "0");
  EXPECT_EQ(setting("lastver"), "1.0.9.0");
  // The checksum is stored as crcText spells it, whatever case the server sent.
  EXPECT_EQ(setting("lastmd5"), crcText(oldBuild));
  EXPECT_EQ(setting("lastsrcpath"), exe);
  EXPECT_EQ(setting("lastupdatetmp"), "");
  // The one request is for the version page.
  EXPECT_EQ(http.requests().size(), 1u);
  EXPECT_TRUE(
      logged("版本检查通过,并且修改配置文件:" + crcText(oldBuild) + ":" + crcText(oldBuild)));
  EXPECT_EQ(log().back(), "版本更新结果:2:版本检查通过");
}

TEST_F(UpdateWorkerTest, ANewBuildIsDownloadedTestedStoredAndAnnouncedByRestartMode) {
  struct Case {
    const char* mode;
    int state;
    const char* text;
  };
  // Mode 1 ends in state 7, which asks for a restart, and mode 2 in state 8, which restarts at
  // once. Mode 0 and an unknown mode such as "x" both end in state 6, where the build just waits.
  const Case cases[] = {{"1", 7, "新版本更新完成,需要立即重启"},
                        {"0", 6, "新版本更新完成"},
                        {"x", 6, "新版本更新完成"},
                        {"2", 8, "新版本更新完成,立即重启"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // A sandbox for each case, so that no state file, download or request count carries over. The
    // fixture's own sandbox stays unused here.
    fake::LauncherSandbox box;
    fake::FakePlatform& p = box.platform;
    launcher::Runtime& r = box.rt;
    const std::string dir = box.folder;
    testfiles::write(dir + "launcher.exe", oldBuild);
    p.system().setExecutablePath(dir + "launcher.exe");
    p.fakeHttp().setBody(kVersionUrl, answerFor(crcText(newBuild), c.mode));
    p.fakeHttp().setBody(kEncodedDownloadUrl, newBuild);
    r.update.initloaclparam(r.random);
    launcher::TThreadUpdateSelf w(r, kVersionUrl, downloadIn(dir, "4711"), 1);

    // The run on its own thread; what it hands to the main thread runs there.
    w.start();
    // The worker must have finished before the posted calls are run, otherwise a call posted late
    // would be missed.
    w.wait();
    std::optional<int> exitCode;
    try {
      // In mode 2 the posted call ends the process, which arrives here as ProcessExit; in the
      // other modes nothing is thrown.
      p.application().pumpPosted();
    } catch (const fake::ProcessExit& e) {
      exitCode = e.code;
    }
    const auto s = w.status();
    EXPECT_EQ(s.FState, c.state);
    EXPECT_EQ(s.FStatusText, c.text);
    EXPECT_EQ(s.FWorkMax, static_cast<std::int64_t>(newBuild.size()));
    EXPECT_EQ(s.FWorkPos, s.FWorkMax);
    EXPECT_EQ(testfiles::read(downloadIn(dir, "4711")), newBuild);
    // No partial file may remain beside the finished download.
    EXPECT_FALSE(std::filesystem::exists(fake::toPath(downloadIn(dir, "4711") + ".part")));
    launcher::ProfileFile param(p.system(), box.paramPath);
    EXPECT_EQ(param.readString("setup", "forcecopy", ""), "1");
    EXPECT_EQ(param.readString("setup", "lastmd5", ""), crcText(newBuild));
    EXPECT_EQ(param.readString("setup", "lastupdatetmp", ""), downloadIn(dir, "4711"));
    if (c.state == 8) {
      // Replacement and restart at once: the script runs and the process ends.
      EXPECT_EQ(exitCode, 0);
      ASSERT_EQ(p.system().scriptCalls().size(), 1u);
      // The script has taken over the replacement, so none is left for the exit.
      EXPECT_FALSE(r.update.copyOnExit());
    } else {
      EXPECT_FALSE(exitCode.has_value());
      // The running executable is still the old build; the replacement waits until the launcher
      // exits.
      EXPECT_TRUE(r.update.copyOnExit());
    }
  }
}

// What a download leaves in the folder besides the build itself: its
// ".part" file or the fresh file a save fills.
std::vector<std::string> leftovers(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(fake::toPath(dir))) {
    const std::string name = entry.path().filename().string();
    if (name.find(".part") != std::string::npos) found.push_back(name);
  }
  return found;
}

// A build many times the memory the worker may take goes to its file as it
// arrives, byte for byte, with every check and log line as for a small one.
TEST_F(UpdateWorkerTest, ALargeBuildGoesToItsFileAsItArrives) {
  std::string large(24 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 131 % 251);
  const std::string crc = crcText(large);
  answer(answerFor(crc, "1"));
  http.setBody(kEncodedDownloadUrl, large);
  http.setChunkSize(64 * 1024);
  auto w = worker();
  w->Execute();

  EXPECT_EQ(w->status().FState, 7);
  EXPECT_TRUE(testfiles::read(downloadPath) == large);
  EXPECT_TRUE(leftovers(folder).empty());
  const auto requests = http.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].streamed);  // the version page, a few bytes
  EXPECT_TRUE(requests[1].streamed);
  const std::string size = std::to_string(large.size());
  const std::vector<std::string> expected = {
      "开始下载:" + std::string(kDownloadUrl),
      "开始下载(IdHTTPWorkBegin):" + size,
      "结束下载(IdHTTPWorkEnd):" + size,
      "下载结束:" + std::string(kDownloadUrl),
      "calBufferMd5:" + crc,
      "新版本下载完成:" + crc + ":" + crc,
      "getTmpFile:" + downloadPath,
  };
  const auto lines = log();
  auto from = std::find(lines.begin(), lines.end(), expected.front());
  ASSERT_NE(from, lines.end());
  EXPECT_EQ(std::vector<std::string>(
                from, from + std::min<std::ptrdiff_t>(lines.end() - from, expected.size())),
            expected);
}

TEST_F(UpdateWorkerTest, AValidEarlierDownloadIsReusedWithoutATransfer) {
  const std::string earlier = downloadIn(folder, "1");
  testfiles::write(earlier, newBuild);
  testfiles::write(paramPath, storedEntry(crcText(newBuild), exe, earlier));
  // Mode 2 would give state 8 after a fresh download, but the expected state is 7: a reused build
  // does not restart the launcher by itself.
  answer(answerFor(crcText(newBuild), "2"));  // the restart mode plays no part
  auto w = worker();
  w->Execute();
  EXPECT_EQ(w->status().FState, 7);
  EXPECT_EQ(http.requestCount(kEncodedDownloadUrl), 0);
  // The file to install is the earlier one, not the name reserved for this run.
  EXPECT_EQ(rt.update.getTmpFile(), earlier);
  EXPECT_TRUE(rt.update.copyOnExit());
  EXPECT_TRUE(logged("上次下载的是最新版本并且文件还存在,目标程序也不是最新版本"));
}

TEST_F(UpdateWorkerTest, AStoredDownloadOutsideTheLaunchersOwnNamesIsDownloadedAfresh) {
  // A state file pointing at some other file with the right checksum.
  const std::string planted = folder + "elsewhere.exe";
  // The content and the checksum are right, so the file's name is the one reason to turn it down.
  testfiles::write(planted, newBuild);
  testfiles::write(paramPath, storedEntry(crcText(newBuild), exe, planted));
  answer(answerFor(crcText(newBuild), "1"));
  http.setBody(kEncodedDownloadUrl, newBuild);
  auto w = worker();
  w->Execute();
  EXPECT_EQ(w->status().FState, 7);
  EXPECT_EQ(http.requestCount(kEncodedDownloadUrl), 1);
  EXPECT_EQ(rt.update.getTmpFile(), downloadPath);
  // The state file no longer points at the planted file but at the new download.
  EXPECT_EQ(setting("lastupdatetmp"), downloadPath);
  EXPECT_TRUE(std::filesystem::exists(fake::toPath(planted)));  // not ours to delete
  EXPECT_TRUE(logged("上次下载的文件校验失败,重新下载:" + planted +
                     ":not one of the launcher's downloads"));
}

// A link named like a stored download, leading to a build with the right
// checksum: the replacement would copy whatever it leads to over the
// launcher. It is not reused (refused as no file of its own, where the
// checks before did not find it missing already) and the build is
// downloaded afresh; what the link led to stays as it was.
TEST_F(UpdateWorkerTest, AStoredDownloadThatIsALinkIsDownloadedAfresh) {
  const std::pair<const char*, bool (*)(const std::filesystem::path&, const std::filesystem::path&)>
      cases[] = {{"symbolic link", &testfiles::makeSymlink},
                 {"hard link", &testfiles::makeHardLink}};
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    fake::LauncherSandbox box;
    launcher::Runtime& r = box.rt;
    const std::string dir = box.folder;
    const std::string planted = dir + "planted.exe";
    const std::string link = downloadIn(dir, "1");
    const std::string fresh = downloadIn(dir, "4711");
    testfiles::write(dir + "launcher.exe", oldBuild);
    box.system.setExecutablePath(dir + "launcher.exe");
    testfiles::write(planted, newBuild);
    if (!make(fake::toPath(planted), fake::toPath(link))) {
      ADD_FAILURE() << "this system made no " << name;
      continue;
    }
    testfiles::write(box.paramPath, storedEntry(crcText(newBuild), dir + "launcher.exe", link));
    box.http.setBody(kVersionUrl, answerFor(crcText(newBuild), "1"));
    box.http.setBody(kEncodedDownloadUrl, newBuild);
    r.update.initloaclparam(r.random);
    launcher::TThreadUpdateSelf w(r, kVersionUrl, fresh, 1);
    w.Execute();
    EXPECT_EQ(w.status().FState, 7);
    EXPECT_FALSE(box.logged("上次下载的是最新版本并且文件还存在,目标程序也不是最新版本"));
    EXPECT_EQ(box.http.requestCount(kEncodedDownloadUrl), 1);
    EXPECT_EQ(r.update.getTmpFile(), fresh);
    EXPECT_EQ(testfiles::read(fresh), newBuild);
    EXPECT_EQ(testfiles::read(planted), newBuild);
  }
}

TEST_F(UpdateWorkerTest, AnswersAndDownloadsAreBounded) {
  struct Case {
    const char* name;
    std::string versionAnswer;
    std::int64_t downloadLimit;
    std::string status;
  };
  const std::string newCrc = crcText(newBuild);
  // The first answer is valid apart from its padding: 65536 spaces after the fields push it over
  // the limit of 65536 bytes, while the download limit is far away. In the second row the 40009
  // bytes of the build exceed a limit of 1000.
  const Case cases[] = {
      {"version page over 64 KB", answerFor(newCrc, "1") + std::string(64 * 1024, ' '),
       64 * 1024 * 1024, "版本检查异常:answer larger than 65536 bytes"},
      {"download over the edition's limit", answerFor(newCrc, "1"), 1000,
       "版本检查异常:answer larger than 1000 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::LauncherSandbox box;
    fake::FakePlatform& p = box.platform;
    launcher::Runtime& r = box.rt;
    const std::string dir = box.folder;
    r.constants.updateDownloadLimit = c.downloadLimit;
    p.fakeHttp().setBody(kVersionUrl, c.versionAnswer);
    p.fakeHttp().setBody(kEncodedDownloadUrl, newBuild);
    r.update.initloaclparam(r.random);
    launcher::TThreadUpdateSelf w(r, kVersionUrl, downloadIn(dir, "4711"), 1);
    w.Execute();
    EXPECT_EQ(w.status().FState, -2);
    EXPECT_EQ(w.status().FStatusText, c.status);
    // Neither a download nor a state file may appear, so the next start finds nothing half done.
    EXPECT_FALSE(std::filesystem::exists(fake::toPath(downloadIn(dir, "4711"))));
    EXPECT_FALSE(std::filesystem::exists(fake::toPath(box.paramPath)));
  }
}

TEST_F(UpdateWorkerTest, FailuresLeaveTheStateFileAsItWas) {
  struct Case {
    const char* name;
    std::function<void(fake::FakeHttp&)> server;
    int state;
    std::string text;
  };
  const std::string newCrc = crcText(newBuild);
  const Case cases[] = {
      {"checksum mismatch",
       [&](fake::FakeHttp& h) {
         h.setBody(kVersionUrl, answerFor(newCrc, "1"));
         h.setBody(kEncodedDownloadUrl, newBuild + "tampered");
       },
       -2, "版本更新异常:下载后文件校验失败"},
      {"short answer", [&](fake::FakeHttp& h) { h.setBody(kVersionUrl, "1.0.9.0|abc||x"); }, -1,
       "版本检查异常:参数错误:1.0.9.0|abc||x"},
      {"version page error", [&](fake::FakeHttp& h) { h.setStatus(kVersionUrl, 500); }, -2, ""},
      {"download unreachable",
       [&](fake::FakeHttp& h) {
         h.setBody(kVersionUrl, answerFor(newCrc, "1"));
         h.setUnreachable(kEncodedDownloadUrl);
       },
       -2, ""},
      {"download cut short",
       [&](fake::FakeHttp& h) {
         h.setBody(kVersionUrl, answerFor(newCrc, "1"));
         h.setBody(kEncodedDownloadUrl, newBuild);
         h.setAnnouncedLength(kEncodedDownloadUrl, static_cast<std::int64_t>(newBuild.size()) + 1);
       },
       -2,
       "版本检查异常:answer shorter than announced: " + std::to_string(newBuild.size()) + " of " +
           std::to_string(newBuild.size() + 1) + " bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::LauncherSandbox box;
    fake::FakePlatform& p = box.platform;
    launcher::Runtime& r = box.rt;
    const std::string dir = box.folder;
    testfiles::write(box.paramPath, "[param]\r\ngx=1\r\n");
    c.server(p.fakeHttp());
    r.update.initloaclparam(r.random);
    launcher::TThreadUpdateSelf w(r, kVersionUrl, downloadIn(dir, "4711"), 1);
    w.Execute();
    const auto s = w.status();
    EXPECT_EQ(s.FState, c.state);
    if (c.text.empty()) {
      EXPECT_TRUE(s.FStatusText.starts_with("版本检查异常:")) << s.FStatusText;
    } else {
      EXPECT_EQ(s.FStatusText, c.text);
    }
    EXPECT_EQ(testfiles::read(box.paramPath), "[param]\r\ngx=1\r\n");
    EXPECT_FALSE(std::filesystem::exists(fake::toPath(downloadIn(dir, "4711"))));
    EXPECT_TRUE(leftovers(dir).empty());
    EXPECT_FALSE(r.update.copyOnExit());
    // The last line is written before the state becomes -2.
    const auto lines = box.log();
    EXPECT_TRUE(lines.back().starts_with("版本更新结果:-1:")) << lines.back();
  }
}

// A version text with a quoted CR LF and INI lines in it: were it taken, the
// check-passed entry would write [param], gx= and gy= into the state file,
// and the log would hold lines of the server's making. The answer is
// refused; its text reaches the log and the status escaped.
TEST_F(UpdateWorkerTest, AnAnswerWithLineBreaksInsideAPieceIsRefused) {
  testfiles::write(paramPath, "[param]\r\ngx=10\r\n");
  const std::string version = "'1.0.9.0\r\n[param]\r\ngx=-32000\r\ngy=-32000\r\n'";
  answer(version + "|" + crcText(oldBuild) + "|1|" + kDownloadUrl);
  auto w = worker();
  w->Execute();
  const auto s = w->status();
  const std::string escaped = "'1.0.9.0\\r\\n[param]\\r\\ngx=-32000\\r\\ngy=-32000\\r\\n'|" +
                              crcText(oldBuild) + "|1|" + kDownloadUrl;
  EXPECT_EQ(s.FState, -1);
  EXPECT_EQ(s.FStatusText, "版本检查异常:参数错误:" + escaped);
  EXPECT_EQ(testfiles::read(paramPath), "[param]\r\ngx=10\r\n");
  EXPECT_EQ(rt.update.currentVersion(), rt.constants.currentVersion);
  EXPECT_TRUE(logged("获得版本信息:" + escaped));
  for (const std::string& line : log())
    EXPECT_FALSE(line.starts_with("[param]") || line.starts_with("gx=") || line.starts_with("gy="))
        << line;
}

// A server that never answers until the transfer is cancelled.
class StalledHttp : public platform::Http {
 public:
  platform::HttpResult get(const platform::Text&, const platform::HttpOptions& options,
                           const platform::HttpProgress&) override {
    // Held except while waiting, so waitUntilWaiting can take the lock and see the flag.
    std::unique_lock lock(mutex_);
    waiting_ = true;
    changed_.notify_all();
    // Setting the cancel flag does not wake the condition variable, so the flag is polled every 5
    // ms. Without a flag in the options this loop would not end.
    while (!(options.cancel && options.cancel->load()))
      changed_.wait_for(lock, std::chrono::milliseconds(5));
    return {false, 0, {}, "cancelled"};
  }
  void waitUntilWaiting() {
    std::unique_lock lock(mutex_);
    // The predicate covers a request that arrived before this call. The limit of ten seconds keeps
    // a worker that never asks from hanging the test.
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return waiting_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;
};

TEST_F(UpdateWorkerTest, LeavingTheLauncherStopsAStalledTransfer) {
  // Declared before the worker and so destroyed after it; the worker's thread may still be inside
  // get until the worker is gone.
  StalledHttp stalled;
  platform.useHttp(&stalled);
  auto w = worker();
  w->start();
  // Makes sure that the cancellation meets a running transfer and not a worker that has yet to
  // begin.
  stalled.waitUntilWaiting();
  w.reset();  // returns once the transfer is cancelled
  // The worker no longer exists, so its last state is read from the runtime.
  EXPECT_EQ(rt.update.status.snapshot().FState, -2);
  EXPECT_FALSE(std::filesystem::exists(fake::toPath(downloadPath)));
  // Takes the pointer out of the platform before the stalled object goes out of scope.
  platform.useHttp(nullptr);
}

TEST_F(UpdateWorkerTest, EveryRequestHasTimeOuts) {
  answer(answerFor(crcText(oldBuild), "1"));
  auto w = worker();
  w->Execute();
  ASSERT_FALSE(http.requests().empty());
  EXPECT_GT(http.requests()[0].connectTimeoutMs, 0u);
  EXPECT_GT(http.requests()[0].inactivityTimeoutMs, 0u);
  // A server that sends a byte now and then is stopped by these.
  EXPECT_GT(http.requests()[0].limits.lowSpeedBytesPerSecond, 0u);
  EXPECT_GT(http.requests()[0].limits.lowSpeedPeriodMs, 0u);
  EXPECT_GT(http.requests()[0].limits.deadlineMs, 0u);
  EXPECT_TRUE(http.requests()[0].cancellable);
}

}  // namespace

namespace {

class SignedUpdateTest : public UpdateWorkerTest {
 protected:
  SignedUpdateTest() {
    rt.constants.updateSigningKey = launcher::hexBytes(testkeys::kReleaseKeyHex);
  }
  // The server announces the checksum of whatever it serves.
  void serve(const std::string& build, std::optional<std::string> signatureHex,
             const std::string& version = "1.0.9.0") {
    answer(version + "|" + crcText(build) + "|1|" + kDownloadUrl);
    http.setBody(kEncodedDownloadUrl, build);
    if (signatureHex) http.setBody(std::string(kEncodedDownloadUrl) + ".sig", *signatureHex);
  }
  void expectRefused(launcher::TThreadUpdateSelf& w) {
    EXPECT_EQ(w.status().FState, -1);
    EXPECT_EQ(w.status().FStatusText, "版本更新异常:下载文件签名无效");
    EXPECT_FALSE(std::filesystem::exists(fake::toPath(downloadPath)));
    EXPECT_FALSE(std::filesystem::exists(fake::toPath(paramPath)));
    EXPECT_FALSE(rt.update.copyOnExit());
  }
};

TEST_F(SignedUpdateTest, AGenuineSignedBuildIsStored) {
  serve(testkeys::kSignedPayload, testkeys::kReleaseSignatureHex + "\n");
  auto w = worker();
  w->Execute();
  EXPECT_EQ(w->status().FState, 7);
  EXPECT_EQ(testfiles::read(downloadPath), testkeys::kSignedPayload);
}

TEST_F(SignedUpdateTest, ATamperedBuildWithAMatchingChecksumIsRefused) {
  serve("tampered build of the launcher\n", testkeys::kReleaseSignatureHex);
  auto w = worker();
  w->Execute();
  expectRefused(*w);
}

// An earlier download waiting to be installed must pass the signature check
// again (against the signature the site publishes now) before it is reused.
TEST_F(SignedUpdateTest, AStoredDownloadIsReusedOnlyWhenItsSignatureHolds) {
  struct Case {
    const char* name;
    std::string stored;
    std::optional<std::string> signature;
    bool reused;
  };
  const std::uint32_t genuineCrc =
      launcher::bufferCrc32(testkeys::kSignedPayload.data(), testkeys::kSignedPayload.size()).value;
  const Case cases[] = {
      {"valid", testkeys::kSignedPayload, testkeys::kReleaseSignatureHex, true},
      {"tampered with a matching checksum",
       withForgedCrc("tampered build of the launcher\n", genuineCrc),
       testkeys::kReleaseSignatureHex, false},
      {"signed as another version", testkeys::kSignedPayload, testkeys::kOtherVersionSignatureHex,
       false},
      {"unsigned", testkeys::kSignedPayload, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(crcText(c.stored), crcText(testkeys::kSignedPayload));
    fake::LauncherSandbox box;
    fake::FakePlatform& p = box.platform;
    launcher::Runtime& r = box.rt;
    const std::string dir = box.folder;
    r.constants.updateSigningKey = launcher::hexBytes(testkeys::kReleaseKeyHex);
    testfiles::write(dir + "launcher.exe", oldBuild);
    p.system().setExecutablePath(dir + "launcher.exe");
    const std::string earlier = downloadIn(dir, "1");
    testfiles::write(earlier, c.stored);
    testfiles::write(box.paramPath, storedEntry(crcText(c.stored), dir + "launcher.exe", earlier));
    p.fakeHttp().setBody(kVersionUrl, answerFor(crcText(testkeys::kSignedPayload), "1"));
    // A fresh download is genuine and signed only where the site signs it.
    p.fakeHttp().setBody(kEncodedDownloadUrl, testkeys::kSignedPayload);
    if (c.signature) p.fakeHttp().setBody(std::string(kEncodedDownloadUrl) + ".sig", *c.signature);
    r.update.initloaclparam(r.random);
    const std::string fresh = downloadIn(dir, "4711");
    launcher::TThreadUpdateSelf w(r, kVersionUrl, fresh, 1);
    w.Execute();
    const auto lines = box.log();
    const bool refusedLogged =
        std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
          return line.starts_with("上次下载的文件校验失败,重新下载:" + earlier + ":");
        });
    if (c.reused) {
      EXPECT_EQ(w.status().FState, 7);
      EXPECT_EQ(p.fakeHttp().requestCount(kEncodedDownloadUrl), 0);
      EXPECT_EQ(r.update.getTmpFile(), earlier);
      EXPECT_FALSE(refusedLogged);
    } else {
      // Refused, forgotten and deleted; the fresh download takes its place
      // when it passes, and the stored one is never installed.
      EXPECT_TRUE(refusedLogged);
      EXPECT_FALSE(std::filesystem::exists(fake::toPath(earlier)));
      EXPECT_EQ(p.fakeHttp().requestCount(kEncodedDownloadUrl), 1);
      EXPECT_NE(r.update.getTmpFile(), earlier);
      const bool freshPasses = c.signature == testkeys::kReleaseSignatureHex;
      EXPECT_EQ(w.status().FState, freshPasses ? 7 : -1);
      EXPECT_EQ(r.update.copyOnExit(), freshPasses);
      if (freshPasses) {
        EXPECT_EQ(testfiles::read(fresh), testkeys::kSignedPayload);
      }
    }
  }
}

// A missing signature counts as an invalid one: the state is -1 with the signature message, not
// the -2 of a failed transfer.
TEST_F(SignedUpdateTest, ABuildWithoutItsSignatureIsRefused) {
  serve(testkeys::kSignedPayload, std::nullopt);
  auto w = worker();
  w->Execute();
  expectRefused(*w);
}

// The launcher's own signature decides by the publisher it names, also once
// it no longer verifies (an expired certificate without a time stamp): the
// download must still be validly signed by that publisher.
TEST_F(UpdateWorkerTest, ACodeSignedLauncherTakesOnlyUpdatesFromItsPublisher) {
  struct Case {
    const char* name;
    bool ownSignatureExpired;
    std::optional<std::string> downloadSigner;
    bool stored;
  };
  const Case cases[] = {{"same publisher", false, "CN=The Maker", true},
                        {"unsigned", false, std::nullopt, false},
                        {"other publisher", false, "CN=Someone Else", false},
                        {"own expired, same publisher", true, "CN=The Maker", true},
                        {"own expired, unsigned", true, std::nullopt, false},
                        {"own expired, other publisher", true, "CN=Someone Else", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::LauncherSandbox box;
    fake::FakePlatform& p = box.platform;
    launcher::Runtime& r = box.rt;
    const std::string dir = box.folder;
    testfiles::write(dir + "launcher.exe", oldBuild);
    p.system().setExecutablePath(dir + "launcher.exe");
    if (c.ownSignatureExpired) {
      p.system().setEmbeddedCodeSigner(dir + "launcher.exe", "CN=The Maker");
    } else {
      p.system().setCodeSigner(dir + "launcher.exe", "CN=The Maker");
    }
    const std::string download = downloadIn(dir, "4711");
    p.system().setCodeSigner(download, c.downloadSigner);
    p.fakeHttp().setBody(kVersionUrl, answerFor(crcText(newBuild), "1"));
    p.fakeHttp().setBody(kEncodedDownloadUrl, newBuild);
    r.update.initloaclparam(r.random);
    launcher::TThreadUpdateSelf w(r, kVersionUrl, download, 1);
    w.Execute();
    EXPECT_EQ(w.status().FState, c.stored ? 7 : -1);
    EXPECT_EQ(std::filesystem::exists(fake::toPath(download)), c.stored);
    EXPECT_FALSE(std::filesystem::exists(fake::toPath(download + ".part")));
    EXPECT_EQ(std::filesystem::exists(fake::toPath(box.paramPath)), c.stored);
  }
}

}  // namespace

namespace {

TEST_F(UpdateWorkerTest, ACodeSignedLauncherReusesOnlyAStoredBuildFromItsPublisher) {
  struct Case {
    const char* name;
    std::optional<std::string> storedSigner;
    bool reused;
  };
  // The same rule as for fresh downloads, applied to a file left by an earlier run: the checksum
  // matches in each row and the signer decides.
  const Case cases[] = {{"same publisher", "CN=The Maker", true},
                        {"unsigned", std::nullopt, false},
                        {"other publisher", "CN=Someone Else", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::LauncherSandbox box;
    fake::FakePlatform& p = box.platform;
    launcher::Runtime& r = box.rt;
    const std::string dir = box.folder;
    testfiles::write(dir + "launcher.exe", oldBuild);
    p.system().setExecutablePath(dir + "launcher.exe");
    p.system().setCodeSigner(dir + "launcher.exe", "CN=The Maker");
    const std::string earlier = downloadIn(dir, "1");
    testfiles::write(earlier, newBuild);
    p.system().setCodeSigner(earlier, c.storedSigner);
    testfiles::write(box.paramPath, storedEntry(crcText(newBuild), dir + "launcher.exe", earlier));
    p.fakeHttp().setBody(kVersionUrl, answerFor(crcText(newBuild), "1"));
    r.update.initloaclparam(r.random);
    launcher::TThreadUpdateSelf w(r, kVersionUrl, downloadIn(dir, "4711"), 1);
    w.Execute();
    EXPECT_EQ(r.update.getTmpFile() == earlier, c.reused);
    // A refused stored build sends the worker to the server, where the transfer fails and gives
    // -2. A reused one needs no transfer and gives 7.
    EXPECT_EQ(w.status().FState, c.reused ? 7 : -2);  // no fresh download is served here
    // The refused file is deleted, not just passed over.
    EXPECT_EQ(std::filesystem::exists(fake::toPath(earlier)), c.reused);
  }
}

}  // namespace

namespace {

// Restart mode 2 with a replacement script that cannot be written: the
// message box about it comes up on the main thread (the fake fails the test
// otherwise), and the launcher goes on running.
TEST_F(UpdateWorkerTest, ARestartThatCannotWriteItsScriptSaysSoOnTheMainThread) {
  answer(answerFor(crcText(newBuild), "2"));
  http.setBody(kEncodedDownloadUrl, newBuild);
  // A directory that already has the script's name makes creating the script file fail.
  std::filesystem::create_directory(
      fake::toPath(folder + "aa_" + rt.startup.editionTag + "_update_kestro_self.bat"));
  auto w = worker();
  w->start();
  w->wait();
  // The worker has done its part and reports state 8; the restart itself is still waiting on the
  // main thread.
  EXPECT_EQ(w->status().FState, 8);
  // Queued before the posted calls run, because the box appears during them.
  platform.application().queueAnswer(platform::MessageBoxResult::Ok);
  // A successful restart would throw ProcessExit here; none may come, as the launcher stays
  // running.
  EXPECT_NO_THROW(platform.application().pumpPosted());
  ASSERT_EQ(platform.application().messageBoxes().size(), 1u);
  EXPECT_NE(platform.application().messageBoxes()[0].text.find("Cannot create file"),
            std::string::npos);
  EXPECT_TRUE(system.scriptCalls().empty());
  EXPECT_FALSE(system.exitCode().has_value());
}

}  // namespace

namespace {

// An older release with its genuine signature, a release offered under a
// version text it was not signed for, and the running version itself: all
// refused without a download, and neither the state file nor the shown
// version takes the refused text. A newer release is taken.
TEST_F(SignedUpdateTest, OnlyANewerReleaseSignedForItsVersionIsTaken) {
  struct Case {
    const char* name;
    std::string ownver;  // the confirmed version on record, empty: the built-in one
    std::string version;
    std::string signature;
    int state;
    const char* text;
    int downloads;
  };
  const Case cases[] = {
      {"newer", "", "1.0.9.0", testkeys::kReleaseSignatureHex, 7, "新版本更新完成,需要立即重启", 1},
      {"older, genuine signature", "", "1.0.7.0", testkeys::kOlderReleaseSignatureHex, -1,
       "版本更新异常:拒绝旧版本", 0},
      {"older than the confirmed version", "1.0.9.5", "1.0.9.0", testkeys::kReleaseSignatureHex, -1,
       "版本更新异常:拒绝旧版本", 0},
      {"the running version", "1.0.9.0", "1.0.9.0.0", testkeys::kReleaseSignatureHex, -1,
       "版本更新异常:拒绝旧版本", 0},
      {"not a version", "", "1.0.9.0-beta", testkeys::kReleaseSignatureHex, -1,
       "版本更新异常:拒绝旧版本", 0},
      {"signed for another version", "", "1.0.9.0", testkeys::kOtherVersionSignatureHex, -1,
       "版本更新异常:下载文件签名无效", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::LauncherSandbox box;
    fake::FakePlatform& p = box.platform;
    launcher::Runtime& r = box.rt;
    r.constants.updateSigningKey = launcher::hexBytes(testkeys::kReleaseKeyHex);
    testfiles::write(box.folder + "launcher.exe", oldBuild);
    p.system().setExecutablePath(box.folder + "launcher.exe");
    if (!c.ownver.empty())
      testfiles::write(box.paramPath, "[setup]\r\nownver=" + c.ownver + "\r\n");
    p.fakeHttp().setBody(
        kVersionUrl, c.version + "|" + crcText(testkeys::kSignedPayload) + "|1|" + kDownloadUrl);
    p.fakeHttp().setBody(kEncodedDownloadUrl, testkeys::kSignedPayload);
    p.fakeHttp().setBody(std::string(kEncodedDownloadUrl) + ".sig", c.signature);
    r.update.initloaclparam(r.random);
    const std::string shownBefore = r.update.currentVersion();
    launcher::TThreadUpdateSelf w(r, kVersionUrl, downloadIn(box.folder, "4711"), 1);
    w.Execute();
    EXPECT_EQ(w.status().FState, c.state);
    EXPECT_EQ(w.status().FStatusText, c.text);
    EXPECT_EQ(p.fakeHttp().requestCount(kEncodedDownloadUrl), c.downloads);
    launcher::ProfileFile param(p.system(), box.paramPath);
    if (c.state == 7) {
      EXPECT_EQ(param.readString("setup", "lastver", ""), c.version);
      EXPECT_TRUE(r.update.copyOnExit());
    } else {
      EXPECT_EQ(param.readString("setup", "lastver", "<none>"), "<none>");
      EXPECT_EQ(r.update.currentVersion(), shownBefore);
      EXPECT_FALSE(r.update.copyOnExit());
      EXPECT_FALSE(std::filesystem::exists(fake::toPath(downloadIn(box.folder, "4711"))));
    }
    if (c.downloads == 0) {
      const auto lines = box.log();
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.starts_with("拒绝不比当前版本新的版本:" + c.version + ":");
      }));
    }
  }
}

// Without a signing key the checksum decides, as it always has: an older
// version text is installed like any other.
TEST_F(UpdateWorkerTest, WithoutASigningKeyAnOlderVersionTextIsTaken) {
  answer("1.0.1.0|" + crcText(newBuild) + "|1|" + kDownloadUrl);
  http.setBody(kEncodedDownloadUrl, newBuild);
  auto w = worker();
  w->Execute();
  EXPECT_EQ(w->status().FState, 7);
  EXPECT_EQ(testfiles::read(downloadPath), newBuild);
}

// The record of a build whose installation was begun and not confirmed:
// tried again until the third attempt, then left alone (its kept download
// removed) until the version page names another build.
TEST_F(UpdateWorkerTest, ABuildThatFailedToInstallIsTriedThreeTimesInAll) {
  struct Case {
    const char* name;
    std::string failedmd5;
    int failedcount;
    bool left;
  };
  const std::string expected = crcText(newBuild);
  const Case cases[] = {
      {"never tried", "", 0, false},        {"failed once", expected, 1, false},
      {"failed twice", expected, 2, false}, {"failed three times", expected, 3, true},
      {"failed often", expected, 7, true},  {"another build failed", "0badc0de", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::LauncherSandbox box;
    fake::FakePlatform& p = box.platform;
    launcher::Runtime& r = box.rt;
    const std::string dir = box.folder;
    testfiles::write(dir + "launcher.exe", oldBuild);
    p.system().setExecutablePath(dir + "launcher.exe");
    const std::string earlier = downloadIn(dir, "1");
    testfiles::write(earlier, newBuild);
    testfiles::write(box.paramPath, storedEntry(expected, dir + "launcher.exe", earlier) +
                                        "failedmd5=" + c.failedmd5 + "\r\nfailedcount=" +
                                        std::to_string(c.failedcount) + "\r\n");
    p.fakeHttp().setBody(kVersionUrl, answerFor(expected, "2"));
    p.fakeHttp().setBody(kEncodedDownloadUrl, newBuild);
    r.update.initloaclparam(r.random);
    launcher::TThreadUpdateSelf w(r, kVersionUrl, downloadIn(dir, "4711"), 1);
    w.Execute();
    EXPECT_EQ(p.fakeHttp().requestCount(kEncodedDownloadUrl), 0);
    const auto lines = box.log();
    const bool leftLogged = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.starts_with("新版本安装失败" + std::to_string(c.failedcount) + "次,不再尝试");
    });
    EXPECT_EQ(leftLogged, c.left);
    if (c.left) {
      EXPECT_EQ(w.status().FState, -1);
      EXPECT_EQ(w.status().FStatusText, "版本更新异常:更新源文件不能覆盖");
      EXPECT_FALSE(r.update.copyOnExit());
      EXPECT_FALSE(std::filesystem::exists(fake::toPath(earlier)));
    } else {
      // The kept download is reused: asked about, installed at the latest on exit.
      EXPECT_EQ(w.status().FState, 7);
      EXPECT_TRUE(r.update.copyOnExit());
      EXPECT_EQ(r.update.readyChecksum(), expected);
    }
  }
}

// Partial downloads of launchers that no longer run (killed, or their
// session ended) are removed at the next run; those of a running process
// (a launcher of this edition in another folder), the run's own, other
// editions' and other files stay.
TEST_F(UpdateWorkerTest, PartialDownloadsOfEndedRunsAreRemoved) {
  const std::string tag = rt.startup.editionTag;
  system.setProcessAlive(555);
  const std::string gone1 = folder + ".aa_321." + tag + ".kestro.tmp.part.Ab12Cd";
  const std::string gone2 = folder + "aa_322." + tag + ".kestro.tmp.part";
  const std::string gone3 = folder + "aa_323." + tag + ".kestro.tmp.part.323-1.tmp";
  const std::string running = folder + ".aa_555." + tag + ".kestro.tmp.part.Zz99Yy";
  const std::string own =
      folder + ".aa_" + std::to_string(system.processId()) + "." + tag + ".kestro.tmp.part.Qq11Ww";
  const std::string other = folder + ".aa_321.other_tag.kestro.tmp.part.Ab12Cd";
  const std::string kept = downloadIn(folder, "321");
  const std::string unrelated = folder + "aa_321_notes.txt";
  for (const std::string& f : {gone1, gone2, gone3, running, own, other, kept, unrelated})
    testfiles::write(f, "x");
  answer(answerFor(crcText(oldBuild), "1"));
  auto w = worker();
  w->Execute();
  for (const std::string& f : {gone1, gone2, gone3})
    EXPECT_FALSE(std::filesystem::exists(fake::toPath(f))) << f;
  for (const std::string& f : {running, own, other, kept, unrelated})
    EXPECT_TRUE(std::filesystem::exists(fake::toPath(f))) << f;
  EXPECT_TRUE(logged("删除残留的下载文件:" + gone1));
}

// A download server of one build with a validator. With ranges it answers
// "Range: bytes=N-" with the rest (206), past the end with 416; cutAt above
// 0 ends the first answer after that many bytes, as a lost network would.
struct BuildServer {
  std::string build;
  std::string etag = "\"b1\"";
  bool ranges = true;
  std::size_t cutAt = 0;

  HttpResult operator()(const fake::HttpRequest& request) {
    HttpResult answer;
    answer.ok = true;
    answer.status = 200;
    answer.validator = etag;
    std::string body = build;
    if (ranges && request.rangeFrom > 0) {
      const auto from = static_cast<std::size_t>(request.rangeFrom);
      if (from >= build.size()) {
        answer.ok = false;
        answer.status = 416;
        return answer;
      }
      answer.status = 206;
      answer.rangeStart = request.rangeFrom;
      answer.fullLength = static_cast<std::int64_t>(build.size());
      body = build.substr(from);
    }
    if (cutAt > 0) {
      body.resize(std::min(body.size(), cutAt));
      cutAt = 0;
    }
    answer.body.assign(body.begin(), body.end());
    return answer;
  }
};

class ResumedDownloadTest : public UpdateWorkerTest {
 protected:
  ResumedDownloadTest() {
    for (std::size_t i = 0; i < newBuild.size(); ++i) newBuild[i] = static_cast<char>(i * 7 % 253);
    answer(answerFor(crcText(newBuild), "1"));
  }
  // A run cut off after cut bytes: the part stays, on record.
  void cutOffRun(std::size_t cut) {
    server->build = newBuild;
    server->cutAt = cut;
    // The length announced is the whole build's: the answer ends short.
    http.setAnnouncedLength(kEncodedDownloadUrl, static_cast<std::int64_t>(newBuild.size()));
    serve();
    auto w = worker();
    w->Execute();
    ASSERT_EQ(w->status().FState, -2);
    ASSERT_EQ(setting("partpath"), downloadPath + ".part");
    ASSERT_EQ(testfiles::read(downloadPath + ".part"), newBuild.substr(0, cut));
    http.clear();
    answer(answerFor(crcText(newBuild), "1"));
  }
  void serve() {
    http.setRequestHandler(kEncodedDownloadUrl,
                           [s = server](const fake::HttpRequest& r) { return (*s)(r); });
  }
  // The next run: another process, another download name.
  std::unique_ptr<launcher::TThreadUpdateSelf> laterRun() {
    downloadPath = downloadIn(folder, "4712");
    return worker();
  }
  std::vector<fake::HttpRequest> downloads() {
    std::vector<fake::HttpRequest> found;
    for (const auto& r : http.requests())
      if (r.url == kEncodedDownloadUrl) found.push_back(r);
    return found;
  }
  void expectInstalledWhole(launcher::TThreadUpdateSelf& w) {
    EXPECT_EQ(w.status().FState, 7);
    EXPECT_TRUE(testfiles::read(downloadPath) == newBuild);
    EXPECT_TRUE(logged("新版本下载完成:" + crcText(newBuild) + ":" + crcText(newBuild)));
    EXPECT_TRUE(leftovers(folder).empty()) << leftovers(folder).front();
    EXPECT_EQ(setting("partpath"), "");
  }

  std::shared_ptr<BuildServer> server = std::make_shared<BuildServer>();
};

// The later run asks for the rest only and checks the build whole: the kept
// bytes count in its checksum.
TEST_F(ResumedDownloadTest, ACutOffDownloadGoesOnWhereItStopped) {
  cutOffRun(15000);
  EXPECT_EQ(setting("partmd5"), crcText(newBuild));
  EXPECT_EQ(setting("partvalidator"), "22623122");  // "b1", quotes and all
  serve();
  auto w = laterRun();
  w->Execute();
  const auto asked = downloads();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].rangeFrom, 15000);
  EXPECT_EQ(asked[0].ifRange, "\"b1\"");
  EXPECT_TRUE(logged("继续下载:15000:" + std::string(kDownloadUrl)));
  // The progress is the whole build's, the kept bytes done.
  EXPECT_TRUE(logged("开始下载(IdHTTPWorkBegin):" + std::to_string(newBuild.size())));
  EXPECT_TRUE(logged("结束下载(IdHTTPWorkEnd):" + std::to_string(newBuild.size())));
  expectInstalledWhole(*w);
}

// A server without ranges, a changed validator, another build offered or a
// part as long as the build: the build comes whole, afresh.
TEST_F(ResumedDownloadTest, WhatCannotGoOnStartsAfresh) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::int64_t> ranges;  // the download requests' ranges
  };
  const Case cases[] = {
      {"no ranges", [this] { server->ranges = false; }, {15000}},
      {"a changed validator", [this] { server->etag = "\"b2\""; }, {15000, 0}},
      {"another build",
       [this] {
         newBuild += "another";
         server->build = newBuild;
         answer(answerFor(crcText(newBuild), "1"));
       },
       {0}},
      {"a part as long as the build",
       [this] { testfiles::write(downloadPath + ".part", newBuild); },
       {static_cast<std::int64_t>(40009), 0}},
  };
  const std::string original = newBuild;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    newBuild = original;
    downloadPath = downloadIn(folder, "4711");
    *server = BuildServer{};
    cutOffRun(15000);
    c.change();
    serve();
    auto w = laterRun();
    w->Execute();
    std::vector<std::int64_t> ranges;
    for (const auto& r : downloads()) ranges.push_back(r.rangeFrom);
    EXPECT_EQ(ranges, c.ranges);
    expectInstalledWhole(*w);
    http.clear();
    answer(answerFor(crcText(original), "1"));
    std::filesystem::remove(fake::toPath(downloadPath));
  }
}

// The whole build, kept bytes and all, stays within the edition's limit; a
// build beyond it is not kept.
TEST_F(ResumedDownloadTest, AResumedBuildStaysWithinTheLimit) {
  cutOffRun(15000);
  rt.constants.updateDownloadLimit = static_cast<std::int64_t>(newBuild.size()) - 1;
  serve();
  auto w = laterRun();
  w->Execute();
  EXPECT_EQ(w->status().FState, -2);
  EXPECT_EQ(w->status().FStatusText, "版本检查异常:the body could not be stored");
  EXPECT_TRUE(leftovers(folder).empty());
  EXPECT_EQ(setting("partpath"), "");
}

// A kept part whose bytes were changed fails the whole build's check, and
// goes: the next run does not resume it again.
TEST_F(ResumedDownloadTest, AKeptPartThatWasChangedFailsTheCheckAndGoes) {
  cutOffRun(15000);
  testfiles::write(downloadPath + ".part", std::string(15000, 'x'));
  serve();
  auto w = laterRun();
  w->Execute();
  EXPECT_EQ(w->status().FState, -2);
  EXPECT_TRUE(logged("版本更新结果:-1:版本更新异常:下载后文件校验失败"));
  EXPECT_TRUE(leftovers(folder).empty());
  EXPECT_EQ(setting("partpath"), "");
  EXPECT_FALSE(std::filesystem::exists(fake::toPath(downloadPath)));
}

// A later run that needs no download (up to date) removes the kept part; a
// run that cannot reach the version page leaves it for the next.
TEST_F(ResumedDownloadTest, AKeptPartGoesOnceNoDownloadIsAskedFor) {
  cutOffRun(15000);
  const std::string part = downloadPath + ".part";
  http.setUnreachable(kVersionUrl);
  worker()->Execute();
  EXPECT_TRUE(std::filesystem::exists(fake::toPath(part)));
  answer(answerFor(crcText(oldBuild), "1"));
  auto w = laterRun();
  w->Execute();
  EXPECT_EQ(w->status().FState, 2);
  EXPECT_FALSE(std::filesystem::exists(fake::toPath(part)));
  EXPECT_TRUE(logged("删除不能继续的下载文件:" + part));
  EXPECT_EQ(setting("partpath"), "");
}

// A download server that sends the first half of the build, then waits
// until the transfer is cancelled; other addresses go to the fake.
class HalfwayHttp : public platform::Http {
 public:
  HalfwayHttp(platform::Http& others, std::string url, std::string build)
      : others_(others), url_(std::move(url)), build_(std::move(build)) {}
  platform::HttpResult get(const platform::Text& url, const platform::HttpOptions& options,
                           const platform::HttpProgress& progress) override {
    if (url != url_) return others_.get(url, options, progress);
    HttpResult head;
    head.status = 200;
    head.validator = "\"b1\"";
    if (options.onHead && !options.onHead(head)) return {false, 200, {}, "not wanted"};
    const auto* data = reinterpret_cast<const std::uint8_t*>(build_.data());
    options.bodySink(data, build_.size() / 2);
    std::unique_lock lock(mutex_);
    waiting_ = true;
    changed_.notify_all();
    while (!(options.cancel && options.cancel->load()))
      changed_.wait_for(lock, std::chrono::milliseconds(5));
    return {false, 200, {}, "cancelled"};
  }
  void waitUntilWaiting() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return waiting_; });
  }

 private:
  platform::Http& others_;
  std::string url_;
  std::string build_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;
};

// Leaving the launcher during a download keeps what arrived, on record, and
// the next run asks for the rest.
TEST_F(ResumedDownloadTest, LeavingDuringADownloadKeepsThePartForTheNextRun) {
  HalfwayHttp halfway(http, kEncodedDownloadUrl, newBuild);
  platform.useHttp(&halfway);
  auto w = worker();
  w->start();
  halfway.waitUntilWaiting();
  w.reset();  // the exit steps: the transfer is cancelled
  platform.useHttp(nullptr);
  const std::string part = downloadPath + ".part";
  EXPECT_EQ(testfiles::read(part), newBuild.substr(0, newBuild.size() / 2));
  EXPECT_EQ(setting("partpath"), part);

  server->build = newBuild;
  serve();
  auto later = laterRun();
  later->Execute();
  const auto asked = downloads();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].rangeFrom, static_cast<std::int64_t>(newBuild.size() / 2));
  expectInstalledWhole(*later);
}

}  // namespace
