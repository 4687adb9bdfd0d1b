// What a careless or hostile client or server can make the service do:
// oversized and oddly named downloads, many downloads at once, silent policy
// clients, the service's own files, and files that cannot take their place.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "common/paths.h"
#include "service/resource_address.h"
#include "service_fixture.h"

namespace hbnhelper {
namespace {

using namespace std::chrono_literals;
using testing_files::eventually;
using testing_files::readFile;
using testing_files::writeFile;
using testing_service::bytesOf;
using testing_service::expectReply;
using testing_service::kFailure;
using testing_service::listBytes;
using testing_service::ServiceClient;
using testing_service::ServiceTest;

// Files whose names hold ".part": what a download leaves behind.
std::vector<std::string> partFiles(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Names that begin with "download" count as well as those holding ".part", at any depth below
    // the folder.
    if (name.find(".part") != std::string::npos || name.starts_with("download")) {
      out.push_back(name);
    }
  }
  return out;
}

TEST_F(ServiceTest, DownloadsOverTheSizeLimitFailAndLeaveNothing) {
  Settings s = settings();
  // The limit is 65536 bytes. A body of exactly that size must pass, and one of 204800 bytes must
  // fail, whether or not the server announces its length.
  s.maxDownloadBytes = 64 * 1024;
  const std::string fits(64 * 1024, 'f');
  const std::string over(200 * 1024, 'o');
  content.setBody("/cdn/fits.swf", fits);
  content.setBody("/cdn/announced.swf", over);
  content.setUnannounced("/cdn/unannounced.swf", over);
  content.setUnannounced("/cdn/unannounced-fits.swf", fits);
  start(std::move(s));
  ServiceClient client(mainPort());

  const std::vector<std::pair<std::string, bool>> cases = {
      {"fits.swf", true},
      {"announced.swf", false},    // Content-Length over the limit
      {"unannounced.swf", false},  // no length: stopped as it passes the limit
      {"unannounced-fits.swf", true},
  };
  for (const auto& [path, stored] : cases) {
    expectReply(client.getFile(path, cdn()), path, stored ? bytesOf(fits) : kFailure);
    if (stored) {
      // The reply may come before the file is in place, so its content is polled for. A failed
      // download must leave no file under the requested name at all.
      EXPECT_TRUE(eventually([&, p = path] { return readFile(at(p)) == fits; })) << path;
    } else {
      EXPECT_FALSE(std::filesystem::exists(at(path))) << path;
      EXPECT_TRUE(eventually([&, p = path] {
        return logged("下载错误:" + p + " answer larger than 65536 bytes");
      })) << path;
    }
  }
  EXPECT_TRUE(eventually([&] { return partFiles(work.path()).empty(); }));
}

TEST_F(ServiceTest, NamesArePercentEncodedInTheAddressOnly) {
  // An unescaped # would start a fragment, and the server would be asked for /cdn/res/a. That
  // address holds other data, so the mistake would show in the reply and in the request count at
  // the end.
  content.setBody("/cdn/res/a%23b.bin", "hash");
  content.setBody("/cdn/res/a", "wrong file");
  content.setBody("/cdn/ui/a%20b.swf", "blank");
  content.setBody("/cdn/ui/%E5%9C%B0%E5%9B%BE.swf", "map");
  content.setBody("/cdn/ui/sub/c.swf", "backslash");
  start();
  ServiceClient client(mainPort());
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      // name, stored as, data
      {"res/a#b.bin", "res/a#b.bin", "hash"},
      {"ui/a b.swf", "ui/a b.swf", "blank"},
      {"ui/地图.swf", "ui/地图.swf", "map"},
      {"ui\\sub\\c.swf", "ui/sub/c.swf", "backslash"},
  };
  for (const auto& [name, stored, data] : cases) {
    // The reply repeats the name just as the client wrote it, with its backslashes, while the file
    // is stored under forward slashes.
    expectReply(client.getFile(name, cdn()), name, bytesOf(data));
    EXPECT_TRUE(eventually([&, s = stored, d = data] {
      return readFile(work.path() / launcher::toPath(s)) == d;
    })) << name;
  }
  EXPECT_EQ(content.requests("/cdn/res/a"), 0);
}

TEST(ResourceAddressTest, EncodesWhatAPathCannotHold) {
  // Encoding works on UTF-8 bytes, so one Chinese character becomes three escapes. A percent sign
  // stays only when two hexadecimal digits follow: "a%20b" is kept, while "100%" and "5%zz" get
  // %25.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ui/a.swf", "ui/a.swf"},
      {"res/a#b.bin", "res/a%23b.bin"},
      {"a b?c", "a%20b%3Fc"},
      {"地", "%E5%9C%B0"},
      {"ui\\a.swf", "ui/a.swf"},
      {"a%20b", "a%20b"},  // an escape already made
      {"100%", "100%25"},
      {"5%zz", "5%25zz"},
      {"a\"<>|^`{}[]", "a%22%3C%3E%7C%5E%60%7B%7D%5B%5D"},
      {"-._~!$&'()*+;=:@", "-._~!$&'()*+;=:@"},
  };
  for (const auto& [path, encoded] : cases) EXPECT_EQ(percentEncodePath(path), encoded) << path;
  EXPECT_EQ(resourceAddress("http://h/cdn/", "a b"), "http://h/cdn/a%20b");
}

TEST_F(ServiceTest, FailedDownloadsLogTheirReason) {
  start();
  ServiceClient client(mainPort());
  expectReply(client.getFile("ui/missing.swf", cdn()), "ui/missing.swf", kFailure);
  EXPECT_TRUE(eventually([&] { return logged("下载错误:ui/missing.swf HTTP status 404"); }));
}

TEST_F(ServiceTest, AFileThatCannotTakeItsPlaceLeavesNoPartFile) {
  content.setBody("/cdn/ui/a.swf", "net");
  // This makes ui/a.swf a folder that is not empty, so a downloaded file of that name cannot be
  // moved into its place.
  writeFile(at("ui/a.swf/inside.txt"), "a folder in the way");
  start();
  ServiceClient client(mainPort());
  // The client gets the data although it cannot be stored. The second round shows that a failed
  // store does not spoil later requests for the same name.
  for (int round = 0; round < 2; ++round) {
    expectReply(client.getFile("ui/a.swf", cdn()), "ui/a.swf", bytesOf("net"));
  }
  EXPECT_TRUE(eventually([&] {
    const auto lines = logMessages();
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.starts_with("loader:"); }) == 2;
  }));
  // Checked once and without waiting, so the part files must be gone by the time both failures are
  // in the log.
  EXPECT_EQ(partFiles(work.path()), std::vector<std::string>{});
  EXPECT_EQ(readFile(at("ui/a.swf/inside.txt")), "a folder in the way");
}

TEST_F(ServiceTest, DownloadsAreBoundedOverallAndPerConnection) {
  Settings s = settings();
  // Two connections with one download each reach the overall limit of two, so both limits are at
  // work in this test.
  s.maxDownloads = 2;
  s.maxDownloadsPerConnection = 1;
  s.downloadTimeout = 20s;  // held answers must not time out
  for (const char* name : {"a1", "a2", "a3", "b1", "b2"}) {
    content.setHeld(std::string("/cdn/") + name + ".swf", name);
  }
  writeFile(at("disk.swf"), "disk");
  start(std::move(s));
  ServiceClient a(mainPort());
  ServiceClient b(mainPort());
  for (const char* name : {"a1", "a2", "a3"})
    a.sendFrame(std::string("getfile,") + name + ".swf," + cdn());
  // Connection a has asked for three files, but only one request may reach the content server.
  // Waiting for it here makes sure that a has its download before b asks.
  ASSERT_TRUE(eventually([&] { return content.heldPaths().size() == 1; }));
  for (const char* name : {"b1", "b2"})
    b.sendFrame(std::string("getfile,") + name + ".swf," + cdn());
  // One download of each connection runs; the rest wait.
  ASSERT_TRUE(eventually([&] {
    // The exact comparison also proves that a2, a3 and b2 have not been requested yet.
    return content.heldPaths() == std::vector<std::string>{"/cdn/a1.swf", "/cdn/b1.swf"};
  }));
  // A file on disk is served at once meanwhile, on any connection.
  ServiceClient c(mainPort());
  expectReply(c.getFile("disk.swf", cdn()), "disk.swf", bytesOf("disk"));

  // Each connection's downloads start, and are answered, in the order asked.
  for (const auto& [client, names] :
       std::vector<std::pair<ServiceClient*, std::vector<std::string>>>{{&a, {"a1", "a2", "a3"}},
                                                                        {&b, {"b1", "b2"}}}) {
    // Releasing one answer frees the connection's only place, and the next name must then appear
    // at the content server. For a this goes a1, a2, a3, while b1 is still held and uses the other
    // place.
    for (const auto& name : names) {
      const std::string path = "/cdn/" + name + ".swf";
      ASSERT_TRUE(eventually([&] {
        const auto held = content.heldPaths();
        return std::find(held.begin(), held.end(), path) != held.end();
      })) << name;
      content.release(path);
      expectReply(client->readReply(), name + ".swf", bytesOf(name));
    }
  }
  // Two downloads did run side by side, and there was no moment with more, even while one ended
  // and the next began.
  EXPECT_EQ(content.mostHeld(), 2u);
}

TEST_F(ServiceTest, SilentPolicyClientsAreClosed) {
  Settings s = settings();
  s.policyTimeout = 200ms;
  start(std::move(s));
  // The clients send nothing, so only the 200 ms limit can end their connections. It has to hold
  // on the policy port and on the master policy port.
  for (const auto port : {service->listeningPorts().policy, service->listeningMasterPolicyPort()}) {
    ServiceClient silent(port);
    EXPECT_TRUE(silent.closedByPeer()) << port;
  }
}

TEST_F(ServiceTest, TheServicesOwnFilesAreNeitherServedNorReplacedNorDeleted) {
  const std::string list = listBytes({{"a.swf", "1"}});
  content.setBody("/list.dat", list);
  // The content server does offer a file under one of the service's own names. A refused request
  // must therefore not turn into a download, which the request count further down confirms.
  content.setBody("/cdn/updatelist.dat.txt", "from the server");
  start();
  ServiceClient client(mainPort());
  client.sendFrame("initmd5," + content.url("/list.dat"));
  writeFile(at("updatelist.dat.txt"), "dump");
  // The names cover another letter case, a leading "./" and files that belong to the list, so
  // comparing the plain text with two fixed names would not be enough.
  for (const std::string name :
       {"debugLog.txt", "DEBUGLOG.TXT", "./updatelist.dat", "updatelist.dat.tmp",
        "updatelist.dat.zlib", "updatelist.dat.txt"}) {
    expectReply(client.getFile(name, cdn()), name, kFailure);
    client.sendFrame("delfile," + name);
    EXPECT_TRUE(eventually([&] { return logged("拒绝访问服务自身的文件:" + name); })) << name;
  }
  writeFile(at("a.swf"), "A");
  // This answer comes after the delfile frames on the same connection, so those have been taken
  // before the files are checked. It also shows that ordinary files are still served.
  expectReply(client.getFile("a.swf", cdn()), "a.swf", bytesOf("A"));
  EXPECT_EQ(content.requests("/cdn/updatelist.dat.txt"), 0);
  EXPECT_EQ(readFile(at("updatelist.dat")), list);
  EXPECT_EQ(readFile(at("updatelist.dat.txt")), "dump");
  // The log goes on in its own file.
  EXPECT_TRUE(logged("请求加载资源a.swf"));
  EXPECT_TRUE(logged("启动成功"));
}

#ifndef _WIN32
// Deeper down, the service's own files can be named only through links;
// files reached through links that stay inside are served.
TEST_F(ServiceTest, TheServicesOwnFilesAreRefusedUnderEveryOtherName) {
  writeFile(at("updatelist.dat.txt"), "dump");
  writeFile(at("res/a.swf"), "A");
  std::filesystem::create_directories(at("links"));
  // The links give the same file other names in different ways. A symbolic link can be resolved to
  // its target, but a hard link is an equal second name with no target to follow, so it can be
  // recognised only by the file's identity.
  std::filesystem::create_symlink(at("updatelist.dat.txt"), at("links/dump.swf"));
  std::filesystem::create_hard_link(at("updatelist.dat.txt"), at("links/hard.swf"));
  std::filesystem::create_directory_symlink(work.path(), at("links/top"));
  std::filesystem::create_directory_symlink(at("res"), at("links/res"));
  start();
  ServiceClient client(mainPort());
  const std::vector<std::pair<std::string, std::string>> cases = {
      // name, data ("" for the failure reply)
      {"links/dump.swf", ""},
      {"links/hard.swf", ""},
      {"links/top/updatelist.dat.txt", ""},
      {"links/top/debugLog.txt", ""},
      {"links/res/a.swf", "A"},
      {"links/top/res/a.swf", "A"},
      {"res/a.swf", "A"},
  };
  for (const auto& [name, data] : cases) {
    expectReply(client.getFile(name, cdn()), name, data.empty() ? kFailure : bytesOf(data));
  }
  // Neither a refused name nor a file found through a link may lead to a request to the content
  // server.
  EXPECT_EQ(content.totalRequests(), 0);
}
#endif

TEST_F(ServiceTest, ASecondCopyLeavesTheLogAlone) {
  writeFile(at("debugLog.txt"), "00:00:00  the running copy's line\r\n");
  Settings s = settings();
  // The answer is supplied by the test, so no second process is needed to reach the duplicate
  // case.
  s.otherInstanceRunning = [] { return true; };
  service = std::make_unique<HbnHelper>(std::move(s), *http);
  // The service is made by hand because the fixture's start() expects success. No thread is
  // running, so the destructor has nothing to join.
  EXPECT_FALSE(service->start());
  // The earlier line must still be there, which shows that a refused copy adds to the log and does
  // not empty it.
  EXPECT_TRUE(logged("the running copy's line"));
  EXPECT_TRUE(logged("启动失败，重复进程"));
}

TEST_F(ServiceTest, ShuttingDownSavesAChangedList) {
  content.setBody("/list.dat", listBytes({{"a.swf", "new"}}));
  // The list and the file on disk are both "old", while the server's list says "new". The file
  // therefore counts as outdated, and its download changes the list in memory.
  writeFile(at("updatelist.dat"), listBytes({{"a.swf", "old"}}));
  writeFile(at("a.swf"), "old");
  content.setBody("/cdn/a.swf", "new");
  Settings s = settings();
  s.savePeriod = 1h;  // only the shutdown saves
  start(std::move(s));
  ServiceClient client(mainPort());
  client.sendFrame("initmd5," + content.url("/list.dat"));
  expectReply(client.getFile("a.swf", cdn()), "a.swf", bytesOf("new"));
  ASSERT_TRUE(eventually([&] { return logged("下载文件成功a.swf"); }));

  service->requestShutdown();
  // The join returns once waitUntilEnded() has returned, and only then is the list read from disk.
  // The fixture's destructor requests the shutdown again but skips the second join.
  runner.join();
  const std::string saved = readFile(at("updatelist.dat"));
  EXPECT_EQ(decodeChecksumList(Bytes(saved.begin(), saved.end())), (ChecksumMap{{"a.swf", "new"}}));
}

TEST(AcceptBackoffTest, WaitsLongerAfterEveryFailureUntilASuccess) {
  AcceptBackoff backoff;
  EXPECT_FALSE(backoff.inEpisode());
  // The wait doubles from 100 ms and stops at 2000 ms: after 1600 the next would be 3200, which is
  // cut to 2000 and stays there. One success brings it back to 100.
  const std::vector<int> expected = {100, 200, 400, 800, 1600, 2000, 2000};
  for (const int ms : expected) EXPECT_EQ(backoff.failed(), std::chrono::milliseconds(ms));
  EXPECT_TRUE(backoff.inEpisode());
  backoff.succeeded();
  EXPECT_FALSE(backoff.inEpisode());
  EXPECT_EQ(backoff.failed(), 100ms);
}

#ifndef _WIN32
// While it lives, this process can open no further descriptor: the limit is
// lowered to the highest one open and the gaps below it are filled.
class NoFreeDescriptors {
 public:
  NoFreeDescriptors() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    int highest = 0;
    // The folder lists this process's open descriptors by number. The one used for reading the
    // folder is listed too, so the highest number found may be that one, which is closed again
    // after the loop.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    }
    rlimit lowered = saved_;
    // Descriptors count from 0, so with 12 as the highest the limit must be 13. Only the soft
    // limit is lowered, which lets an ordinary process raise it again afterwards.
    lowered.rlim_cur = static_cast<rlim_t>(highest + 1);
    setrlimit(RLIMIT_NOFILE, &lowered);
    // open() takes the lowest free number, so repeating it fills each gap below the limit until it
    // fails. The service runs in this same process and has none left either.
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) {
      fillers_.push_back(fd);
    }
  }
  ~NoFreeDescriptors() {
    // Only the descriptors opened here are closed. Those of the service and the test stay open
    // throughout.
    for (const int fd : fillers_) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &saved_);
  }
  NoFreeDescriptors(const NoFreeDescriptors&) = delete;
  NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

 private:
  rlimit saved_{};
  std::vector<int> fillers_;
};

TEST_F(ServiceTest, AcceptErrorsAreLoggedOncePerEpisodeAndTheClientIsServedLater) {
  start();
  // A client that asks for nothing: the service opens no file for it that
  // it could close while descriptors are scarce.
  ServiceClient first(mainPort());
  ASSERT_TRUE(eventually([&] { return logged("启动一个客户端"); }));
  const auto logFile = at("debugLog.txt");
  const auto sizeBefore = std::filesystem::file_size(logFile);
  asio::io_context context;
  asio::ip::tcp::socket late(context);
  // The late client's socket gets its descriptor now, while there still are some. Connecting needs
  // no further one, and the system completes the connection before the service accepts it.
  late.open(asio::ip::tcp::v4());
  {
    const NoFreeDescriptors none;
    late.connect({asio::ip::make_address_v4("127.0.0.1"), mainPort()});
    // The failure's line (the size needs no descriptor to read); the loop
    // goes on failing for a while after it.
    ASSERT_TRUE(eventually([&] { return std::filesystem::file_size(logFile) > sizeBefore; }));
    // The first waits between tries are 100 and 200 ms, so more tries fail within this time.
    // Without them, a single line in the log would prove nothing about the rule.
    std::this_thread::sleep_for(500ms);
  }
  // Reading the log opens the file and needs a descriptor, so it must come after the block that
  // holds them all.
  const auto lines = logMessages();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("接受连接失败"); }),
            1);
  // Once descriptors are free again, the waiting client is accepted.
  EXPECT_TRUE(eventually([&] { return service->runCount() == 2; }));
  late.close();
}
#endif

}  // namespace
}  // namespace hbnhelper
