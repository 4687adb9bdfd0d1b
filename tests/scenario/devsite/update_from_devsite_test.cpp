// The update worker's run against the development site, in-process on a free
// port, through the real HTTP client (libcurl); everything else is the fake
// platform. What the site serves is put in its root folder by each case.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/runtime.h"
#include "base/checksum.h"
#include "base/profile_file.h"
#include "common/crc_code.h"
#include "common/text.h"
#include "devsite/dev_site.h"
#include "platform/posix/curl_http.h"
#include "tests/support/edition_under_test.h"
#include "tests/support/fake_platform.h"
#include "tests/unit/signature_test_keys.h"
#include "tests/unit/test_files.h"
#include "update/update_worker.h"

namespace {

// The state file's record of a partial download once it is cleared: the
// download arrived whole, whatever its checks then said.
const std::string kNoPart = "[setup]\r\npartpath=\r\npartmd5=\r\npartvalidator=\r\n";

namespace fs = std::filesystem;

// Runs the real update worker against a site that serves files from a folder made for the test. A
// case puts a version answer and a build into that folder, then run() starts the worker, waits for
// it and pumps what it posted to the application. The results are read from the worker's status,
// the state file, the downloaded file and the log. The runtime, the folder and the fake system are
// shared by the runs of one test, so a test that loops over cases has to clear what an earlier
// case left behind.
std::string crcText(const std::string& data) {
  return launcher::checksumText(launcher::bufferCrc32(data.data(), data.size()).value);
}

class UpdateFromDevSiteTest : public ::testing::Test {
 protected:
  UpdateFromDevSiteTest() {
    fs::create_directories(root / "download");
    devsite::Options options;
    options.port = 0;
    options.root = root.string();
    options.delayMs = 60000;  // "slow": longer than any test waits
    site = std::make_unique<devsite::DevSite>(options);
    if (!site->start()) throw std::runtime_error("the development site did not start");
    platform.useHttp(&curl);
    rt.log.setPath(folder + "log.txt");
    rt.update.setParamFilePath(paramPath);
    rt.startup.editionTag = fake::editionTag(rt.profile);
    testfiles::write(exe, oldBuild);
    system.setExecutablePath(exe);
    rt.update.initloaclparam(rt.random);
  }
  ~UpdateFromDevSiteTest() override {
    worker.reset();
    site->stop();
    platform.useHttp(nullptr);
  }

  std::string address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(site->port()) + path;
  }
  // A download of this edition, named as start-up names it for a process.
  std::string downloadIn(const std::string& id) const {
    // For id 4711 the name is aa_4711.<edition tag>.kestro.tmp, with the same tag the constructor
    // gave to the start-up data.
    return folder + "aa_" + id + "." + fake::editionTag(rt.profile) + ".kestro.tmp";
  }
  // The site's version answer and the file it serves for download.
  void publish(const std::string& answer) {
    testfiles::write((root / "version.txt").string(), answer);
  }
  void serve(const std::string& name, const std::string& content) {
    testfiles::write((root / "download" / name).string(), content);
  }
  std::string answerFor(const std::string& checksum, const std::string& mode,
                        const std::string& download = "/download/launcher-new.exe") {
    // Four fields parted by bars: version, checksum, restart mode and the full download address.
    // The address must carry the site's port, which is known only after the site has started.
    return "1.0.9.0|" + checksum + "|" + mode + "|" + address(download);
  }
  launcher::TThreadUpdateSelf& makeWorker(const std::string& versionPath) {
    // The new worker is built before the assignment destroys the previous one. The returned
    // reference holds until the next call or until the worker is reset.
    worker =
        std::make_unique<launcher::TThreadUpdateSelf>(rt, address(versionPath), downloadPath, 1);
    return *worker;
  }
  // Runs the worker to its end on this thread; the exit code when it ended
  // the process.
  std::optional<int> run(const std::string& versionPath = kVersionPath) {
    launcher::TThreadUpdateSelf& w = makeWorker(versionPath);
    w.start();
    w.wait();
    try {
      // What the worker posted runs here, on the test's thread. The fake platform turns the end of
      // the process into an exception, so the test survives it and can compare the code. The
      // worker is kept, so its status can still be read.
      platform.application().pumpPosted();
    } catch (const fake::ProcessExit& e) {
      return e.code;
    }
    return std::nullopt;
  }
  std::string setting(const char* key) {
    // The default text tells a missing key or file apart from a key that is stored empty.
    return launcher::ProfileFile(system, paramPath).readString("setup", key, "<none>");
  }

  static constexpr const char* kVersionPath = "/zqxloginexeweb/orvu/loginver2.html?cldver=1_2";

  testfiles::ScratchFolder scratch{"devsite-update"};
  fs::path root = scratch.path();
  std::unique_ptr<devsite::DevSite> site;
  platform::posix::CurlHttp curl{platform::posix::CurlHttp::Proxy::None};
  fake::FakePlatform platform;
  fake::FakeSystem& system = platform.system();
  launcher::Runtime rt{platform, launcher::currentEdition()};
  std::string folder = system.tempFolder();
  std::string paramPath = folder + fake::completedEdition().profile.updateParamFileName;
  std::string downloadPath = downloadIn("4711");
  std::string exe = folder + "launcher.exe";
  std::string oldBuild = "old build of the launcher";
  std::string newBuild = std::string(300000, 'n') + "new build";
  std::unique_ptr<launcher::TThreadUpdateSelf> worker;
};

TEST_F(UpdateFromDevSiteTest, ACheckThatPassesDownloadsNothing) {
  // The quotes around the answer and the upper-case checksum must not matter: the checksum is that
  // of the file standing as the running launcher, so the check passes.
  publish("\"" + answerFor(launcher::asciiUpper(crcText(oldBuild)), "1") + "\"");
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(worker->status().FState, 2);
  EXPECT_EQ(worker->status().FStatusText, "版本检查通过");
  EXPECT_EQ(setting("forcecopy"), "0");
  EXPECT_FALSE(fs::exists(fake::toPath(downloadPath)));
}

TEST_F(UpdateFromDevSiteTest, ANewBuildIsDownloadedWithProgressAndAnnouncedByRestartMode) {
  struct Case {
    const char* mode;
    int state;
    bool exits;
  };
  const Case cases[] = {{"1", 7, false}, {"0", 6, false}, {"2", 8, true}};
  serve("launcher-new.exe", newBuild);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Each mode starts without a download, a state file or the copy-on-exit flag, so the values
    // checked below come from this run.
    fs::remove(fake::toPath(downloadPath));
    fs::remove(fake::toPath(paramPath));
    rt.update.setCopyOnExit(false);
    publish(answerFor(crcText(newBuild), c.mode));
    const std::optional<int> exitCode = run();
    const auto s = worker->status();
    EXPECT_EQ(s.FState, c.state) << s.FStatusText;
    EXPECT_EQ(exitCode.has_value(), c.exits);
    // The transfer reported the announced length and reached it.
    EXPECT_EQ(s.FWorkMax, static_cast<std::int64_t>(newBuild.size()));
    EXPECT_EQ(s.FWorkPos, s.FWorkMax);
    EXPECT_EQ(testfiles::read(downloadPath), newBuild);
    EXPECT_EQ(setting("forcecopy"), "1");
    EXPECT_EQ(setting("lastmd5"), crcText(newBuild));
    // Modes 1 and 0 leave the process running and the copy waits for its exit; mode 2 ends the
    // process itself and leaves the flag unset.
    EXPECT_EQ(rt.update.copyOnExit(), !c.exits);
  }
  // The fake system counts over all three runs, so one call in total means the other two modes
  // made none.
  EXPECT_EQ(system.scriptCalls().size(), 1u);  // restart mode 2 only
}

TEST_F(UpdateFromDevSiteTest, AnEarlierDownloadIsReusedWithoutATransfer) {
  // The site no longer has the file: only the earlier download can pass.
  const std::string earlier = downloadIn("1");
  testfiles::write(earlier, newBuild);
  // The state file names the earlier download with the announced version and checksum and the
  // current executable. Despite its name, lastmd5 holds the CRC text.
  testfiles::write(paramPath,
                   "[setup]\r\nforcecopy=1\r\nlastver=1.0.9.0\r\nlastmd5=" + crcText(newBuild) +
                       "\r\nlastsrcpath=" + exe + "\r\nlastupdatetmp=" + earlier + "\r\n");
  // The constructor made this call before the state file existed, so it is repeated now that there
  // is one.
  rt.update.initloaclparam(rt.random);
  publish(answerFor(crcText(newBuild), "1"));
  run();
  EXPECT_EQ(worker->status().FState, 7) << worker->status().FStatusText;
  EXPECT_EQ(rt.update.getTmpFile(), earlier);
}

// A download that announces no length: the bar's total is 0 (the window
// shows with an empty bar), and the download still completes.
TEST_F(UpdateFromDevSiteTest, ADownloadWithoutALengthAnnouncesZero) {
  serve("launcher-new.exe", newBuild);
  publish(answerFor(crcText(newBuild), "1", "/download/launcher-new.exe?scenario=chunked"));
  run();
  const auto s = worker->status();
  EXPECT_EQ(s.FState, 7) << s.FStatusText;
  EXPECT_EQ(s.FWorkMax, 0);
  EXPECT_EQ(testfiles::read(downloadPath), newBuild);
  const auto lines = testfiles::logMessages(folder + "log.txt");
  // An unknown length has to reach the log as 0; the second search makes sure that -1 isn't
  // written as well.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "开始下载(IdHTTPWorkBegin):0"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "开始下载(IdHTTPWorkBegin):-1"), lines.end());
}

// The real client stops a body above its limit, announced or not.
TEST_F(UpdateFromDevSiteTest, ADownloadAboveTheLimitFailsAndStoresNothing) {
  serve("launcher-new.exe", newBuild);
  rt.constants.updateDownloadLimit = 100000;
  for (const char* download :
       {"/download/launcher-new.exe", "/download/launcher-new.exe?scenario=chunked"}) {
    SCOPED_TRACE(download);
    publish(answerFor(crcText(newBuild), "1", download));
    run();
    EXPECT_EQ(worker->status().FState, -2);
    EXPECT_EQ(worker->status().FStatusText, "版本检查异常:answer larger than 100000 bytes");
    EXPECT_FALSE(fs::exists(fake::toPath(downloadPath)));
    // A build that announces its size is refused before anything is kept; one
    // that does not leaves at most the cleared record of its part.
    if (fs::exists(fake::toPath(paramPath))) {
      EXPECT_EQ(testfiles::read(paramPath), kNoPart);
    }
    EXPECT_FALSE(fs::exists(fake::toPath(downloadPath + ".part")));
  }
}

// A download that trickles, a byte every 100 ms, never trips the inactivity
// time-out; under a floor of 1 KB/s over a second it fails as a time-out
// (the check-update window closes on that as on any failure), and nothing
// is stored.
TEST_F(UpdateFromDevSiteTest, ATricklingDownloadFailsAsATimeOutAndStoresNothing) {
  serve("launcher-new.exe", newBuild);
  testfiles::write(paramPath, "[param]\r\ngx=1\r\n");
  publish(
      answerFor(crcText(newBuild), "1", "/download/launcher-new.exe?scenario=trickle&pause=100"));
  rt.transferLimits = {1024, 1000, 60000};
  makeWorker(kVersionPath).start();
  // Bounded: without the floor the download would take more than 8 hours.
  const auto settled = [this] {
    const std::int32_t state = worker->status().FState;
    return state != 0 && state != 1 && state != 3;
  };
  for (int i = 0; i < 3000 && !settled(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(settled()) << worker->status().FStatusText;
  worker->wait();
  const auto s = worker->status();
  EXPECT_EQ(s.FState, -2);
  EXPECT_TRUE(s.FStatusText.starts_with("版本检查异常:")) << s.FStatusText;
  EXPECT_GT(s.FWorkPos, 0);  // the trickle had begun
  EXPECT_LT(s.FWorkPos, static_cast<std::int64_t>(newBuild.size()));
  // Nothing stored; what arrived is kept, on record, for a later run to
  // resume (the site names the build by an ETag).
  const std::string part = downloadPath + ".part";
  EXPECT_TRUE(testfiles::read(paramPath).starts_with("[param]\r\ngx=1\r\n[setup]\r\n"));
  EXPECT_EQ(setting("partpath"), part);
  EXPECT_EQ(setting("partmd5"), crcText(newBuild));
  EXPECT_EQ(setting("lastmd5"), "<none>");
  EXPECT_EQ(testfiles::read(part), newBuild.substr(0, testfiles::read(part).size()));
  EXPECT_FALSE(fs::exists(fake::toPath(downloadPath)));
  EXPECT_FALSE(rt.update.copyOnExit());
}

TEST_F(UpdateFromDevSiteTest, FailuresStoreNothingAndLeaveTheStateFile) {
  struct Case {
    const char* name;
    std::string versionPath;
    std::string answer;
    int state;
    std::string statusPrefix;
  };
  serve("launcher-new.exe", newBuild);
  const Case cases[] = {
      {"checksum mismatch", kVersionPath, answerFor(crcText(newBuild + "x"), "1"), -2,
       "版本更新异常:下载后文件校验失败"},
      {"short answer", kVersionPath, "1.0.9.0|abc||x", -1, "版本检查异常:参数错误:"},
      {"server error", std::string(kVersionPath) + "&scenario=fail",
       answerFor(crcText(newBuild), "1"), -2, "版本检查异常:"},
      {"download missing", kVersionPath,
       answerFor(crcText(newBuild), "1", "/download/no-such-build.exe"), -2, "版本检查异常:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testfiles::write(paramPath, "[param]\r\ngx=1\r\n");
    publish(c.answer);
    run(c.versionPath);
    const auto s = worker->status();
    EXPECT_EQ(s.FState, c.state);
    EXPECT_TRUE(s.FStatusText.starts_with(c.statusPrefix)) << s.FStatusText;
    // A download that arrived whole leaves only its part's cleared record.
    EXPECT_EQ(testfiles::read(paramPath),
              c.state == -2 && c.statusPrefix.starts_with("版本更新异常")
                  ? "[param]\r\ngx=1\r\n" + kNoPart
                  : "[param]\r\ngx=1\r\n");
    EXPECT_FALSE(fs::exists(fake::toPath(downloadPath + ".part")));
    EXPECT_FALSE(fs::exists(fake::toPath(downloadPath)));
    EXPECT_FALSE(rt.update.copyOnExit());
  }
}

TEST_F(UpdateFromDevSiteTest, LeavingTheLauncherStopsAStalledDownload) {
  serve("launcher-new.exe", newBuild);
  const std::string stalled = "/download/launcher-new.exe?scenario=slow";
  publish(answerFor(crcText(newBuild), "1", stalled));
  // run() would wait for the end of the worker, and this one is meant to hang in its download.
  makeWorker(kVersionPath).start();
  // Wait until the worker has moved on to the download, then leave.
  for (int i = 0; i < 1000 && worker->status().FCurUrl.find("scenario=slow") == std::string::npos;
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(worker->status().FCurUrl.find("scenario=slow"), std::string::npos);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the request is on its way
  worker.reset();  // returns once the transfer is cancelled, long before the site answers
  // The worker is gone, so its last state is read from the runtime's shared status.
  EXPECT_EQ(rt.update.status.snapshot().FState, -2);
  EXPECT_FALSE(fs::exists(fake::toPath(downloadPath)));
  EXPECT_FALSE(fs::exists(fake::toPath(paramPath)));
}

TEST_F(UpdateFromDevSiteTest, WithASigningKeyOnlyTheSignedBuildIsStored) {
  struct Case {
    const char* name;
    std::string build;
    std::optional<std::string> signature;
    int state;
  };
  const Case cases[] = {
      {"genuine", testkeys::kSignedPayload, testkeys::kReleaseSignatureHex + "\n", 7},
      {"tampered, matching checksum", "tampered build of the launcher\n",
       testkeys::kReleaseSignatureHex, -1},
      {"signed for another version", testkeys::kSignedPayload, testkeys::kOtherVersionSignatureHex,
       -1},
      {"no signature", testkeys::kSignedPayload, std::nullopt, -1},
  };
  rt.constants.updateSigningKey = launcher::hexBytes(testkeys::kReleaseKeyHex);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(fake::toPath(downloadPath));
    fs::remove(fake::toPath(paramPath));
    fs::remove(root / "download" / "launcher-new.exe.sig");
    serve("launcher-new.exe", c.build);
    if (c.signature) serve("launcher-new.exe.sig", *c.signature);
    publish(answerFor(crcText(c.build), "1"));
    run();
    EXPECT_EQ(worker->status().FState, c.state) << worker->status().FStatusText;
    EXPECT_EQ(fs::exists(fake::toPath(downloadPath)), c.state == 7);
    if (c.state == -1) {
      EXPECT_EQ(worker->status().FStatusText, "版本更新异常:下载文件签名无效");
      EXPECT_EQ(testfiles::read(paramPath), kNoPart);
      EXPECT_FALSE(fs::exists(fake::toPath(downloadPath + ".part")));
    }
  }
}

}  // namespace
