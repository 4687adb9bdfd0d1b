// The service on 127.0.0.1 with real clients and a local content server.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "service_fixture.h"

namespace hbnhelper {
namespace {

using testing_service::expectReply;
using testing_service::kFailure;
using testing_service::kPolicyRequest;
using testing_service::listBytes;
using testing_service::ServiceTest;

using namespace std::chrono_literals;
using testing_files::eventually;
using testing_files::readFile;
using testing_files::TempFolder;
using testing_files::writeFile;
using testing_service::bytesOf;
using testing_service::ServiceClient;

// The log file is filled before start() because the last check asks whether text from an earlier
// run outlives a new start.
TEST_F(ServiceTest, StartsListeningAndLogsItsSteps) {
  writeFile(at("debugLog.txt"), "old lines\r\n");
  start();
  for (const char* step : {"启动成功", "启动843安全策略监听成功", "启动安全策略监听成功",
                           "启动监听成功", "启动等待监听", "启动MD5保存"}) {
    EXPECT_TRUE(logged(step)) << step;
  }
  EXPECT_FALSE(logged("old lines"));
}

// Both policy ports must behave alike. The answer is read by its exact length first, so the
// closing is checked only after the whole policy has arrived.
TEST_F(ServiceTest, PolicyPortsAnswerThePolicyAndClose) {
  start();
  for (const auto port : {service->listeningPorts().policy, service->listeningMasterPolicyPort()}) {
    ServiceClient client(port);
    client.sendText(kPolicyRequest);
    const auto answer = client.readBytes(policyText("res.test").size());
    ASSERT_TRUE(answer.has_value()) << port;
    EXPECT_EQ(*answer, bytesOf(policyText("res.test")));
    EXPECT_TRUE(client.closedByPeer());
  }
}

// Unlike the policy ports, the main port must not close after the policy, since the same
// connection goes on to carry framed requests.
TEST_F(ServiceTest, PolicyRequestOnTheMainPortKeepsTheConnectionForRequests) {
  writeFile(at("ui/a.swf"), "AAA");
  start();
  ServiceClient client(mainPort());
  client.sendText(kPolicyRequest);
  const auto answer = client.readBytes(policyText("res.test").size());
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, bytesOf(policyText("res.test")));

  // Sent on the same client: a reply here shows that the policy request was consumed completely,
  // as leftover bytes would be read as the start of the next frame.
  expectReply(client.getFile("ui/a.swf", cdn()), "ui/a.swf", bytesOf("AAA"));
}

// The disk holds "AAA" and the content server "net", so the reply's bytes tell which source was
// used.
TEST_F(ServiceTest, ExistingFileIsServedFromDiskWithoutDownload) {
  writeFile(at("ui/a.swf"), "AAA");
  content.setBody("/cdn/ui/a.swf", "net");
  start();
  ServiceClient client(mainPort());
  expectReply(client.getFile("ui/a.swf", cdn()), "ui/a.swf", bytesOf("AAA"));
  EXPECT_EQ(content.totalRequests(), 0);
  for (const char* line :
       {"请求加载资源ui/a.swf", "准备读取文件ui/a.swf", "读取文件完毕ui/a.swf"}) {
    EXPECT_TRUE(logged(line)) << line;
  }
}

TEST_F(ServiceTest, MissingFileIsDownloadedStoredAndThenServedFromDisk) {
  content.setBody("/cdn/ui/map/b.swf", "BBBB");
  start();
  ServiceClient client(mainPort());
  expectReply(client.getFile("ui/map/b.swf", cdn()), "ui/map/b.swf", bytesOf("BBBB"));
  // The reply may arrive before the file is stored, hence the polling. It is an ASSERT because the
  // second request below only means something once the file is on disk.
  ASSERT_TRUE(eventually([&] { return readFile(at("ui/map/b.swf")) == "BBBB"; }));
  EXPECT_TRUE(eventually([&] { return logged("创建文件成功ui/map/b.swf"); }));
  EXPECT_TRUE(logged("下载文件成功ui/map/b.swf"));

  // The count of 1 afterwards covers both requests, so this one was answered without a second
  // download.
  expectReply(client.getFile("ui/map/b.swf", cdn()), "ui/map/b.swf", bytesOf("BBBB"));
  EXPECT_EQ(content.requests("/cdn/ui/map/b.swf"), 1);
}

// Two ways to fail: missing.swf has no route and gets a 404 at once, while stall.swf gets headers
// announcing a body that never comes, so its reply depends on the service giving up by itself.
TEST_F(ServiceTest, FailedDownloadsGiveTheFailureReply) {
  content.setStalled("/cdn/ui/stall.swf");
  start();
  ServiceClient client(mainPort());
  for (const std::string path : {"ui/missing.swf", "ui/stall.swf"}) {
    expectReply(client.getFile(path, cdn()), path, kFailure);
    EXPECT_FALSE(std::filesystem::exists(at(path))) << path;
    EXPECT_TRUE(eventually([&] { return logged("下载文件失败Callback" + path); })) << path;
  }
}

// A missing reply can't be waited for directly. A second request follows on the same connection
// instead: had the empty file been answered, that reply would be read first and its name would not
// match a.swf.
TEST_F(ServiceTest, EmptyFileIsNeverSent) {
  writeFile(at("empty.swf"), "");
  writeFile(at("a.swf"), "A");
  start();
  ServiceClient client(mainPort());
  client.sendFrame("getfile,empty.swf," + cdn());
  expectReply(client.getFile("a.swf", cdn()), "a.swf", bytesOf("A"));
  EXPECT_TRUE(logged("文件下载失败data.Length==0{1}empty.swf"));
}

// The first request fixes "/one/" as the prefix that is cut from addresses to get a file name. An
// address under "/two/" does not begin with it, so nothing is cut.
TEST_F(ServiceTest, TheFirstPrefixOfAConnectionNamesItsDownloads) {
  content.setBody("/one/x.swf", "X");
  content.setBody("/two/y.swf", "Y");
  start();
  ServiceClient client(mainPort());
  expectReply(client.getFile("x.swf", content.url("/one/")), "x.swf", bytesOf("X"));
  // The second prefix is used for the address only; the name keeps the
  // whole address, which is no path inside the folder.
  expectReply(client.getFile("y.swf", content.url("/two/")), content.url("/two/y.swf"), kFailure);
  // One request shows that the download itself took place; the failure comes from the name, not
  // from the address.
  EXPECT_EQ(content.requests("/two/y.swf"), 1);
  EXPECT_FALSE(std::filesystem::exists(at("y.swf")));
}

// Every file exists on disk as "disk" and on the server as "net", so each reply shows whether the
// lists caused a new download.
TEST_F(ServiceTest, ChecksumListsDecideWhatIsFetchedAgain) {
  content.setBody("/list.dat",
                  listBytes({{"ui/a.swf", "AAA1"}, {"ui/b.swf", "bbb2"}, {"ui/c.swf", "ccc3"}}));
  // Against the server's list this one has a.swf in other letter case, an outdated b.swf and no
  // c.swf; d.swf is in neither list.
  writeFile(at("updatelist.dat"), listBytes({{"ui/a.swf", "aaa1"}, {"ui/b.swf", "old"}}));
  for (const char* name : {"a", "b", "c", "d"}) {
    writeFile(at(std::string("ui/") + name + ".swf"), "disk");
    content.setBody(std::string("/cdn/ui/") + name + ".swf", "net");
  }
  start();
  ServiceClient client(mainPort());
  // No reply is awaited here. Frames of one connection are handled in order, so the lists are
  // loaded before the first getfile below is decided.
  client.sendFrame("initmd5," + content.url("/list.dat"));

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ui/a.swf", "disk"},  // same checksum, letter case aside
      {"ui/b.swf", "net"},   // checksums differ
      {"ui/c.swf", "net"},   // not in the local list
      {"ui/d.swf", "disk"},  // not in the server's list
  };
  for (const auto& [path, from] : cases) {
    expectReply(client.getFile(path, cdn()), path, bytesOf(from));
  }
  EXPECT_TRUE(logged("加载md5list列表完成."));

  // The saving thread writes the local list with the new checksums.
  const ChecksumMap expected = {{"ui/a.swf", "aaa1"}, {"ui/b.swf", "bbb2"}, {"ui/c.swf", "ccc3"}};
  // Saving runs on its own thread, so the file is polled. The entry for a.swf keeps its local
  // spelling "aaa1", and d.swf stays out because no list names it.
  EXPECT_TRUE(eventually([&] {
    const std::string saved = readFile(at("updatelist.dat"));
    try {
      return decodeChecksumList(Bytes(saved.begin(), saved.end())) == expected;
    } catch (const ListError&) {
      // An absent or unreadable list counts as not saved yet, so the polling goes on instead of
      // ending the test.
      return false;
    }
  }));
  // The text copy joins each name and its checksum without separators, in name order: "ui/a.swf"
  // and "aaa1", then "ui/b.swf" and "bbb2", and so on.
  EXPECT_TRUE(eventually([&] {
    return readFile(at("updatelist.dat.txt")) == "ui/a.swfaaa1ui/b.swfbbb2ui/c.swfccc3";
  }));
}

TEST_F(ServiceTest, AListThatCouldNotTakeTheOldOnesPlaceIsSavedNextRound) {
  content.setBody("/list.dat", listBytes({{"ui/c.swf", "ccc3"}}));
  content.setBody("/cdn/ui/c.swf", "net");
  // A folder where the list belongs: no new list can be renamed over it.
  std::filesystem::create_directories(at("updatelist.dat/held"));
  // The folder has to be in place before the start, so that the very first attempt to store the
  // list already fails.
  start();
  ServiceClient client(mainPort());
  client.sendFrame("initmd5," + content.url("/list.dat"));
  expectReply(client.getFile("ui/c.swf", cdn()), "ui/c.swf", bytesOf("net"));
  // Loading failed to put the list in place once; a saving round fails again.
  ASSERT_TRUE(eventually([&] {
    // Two messages are needed: with one alone, the folder could be removed before the saving
    // thread had made its own failed attempt.
    const auto lines = logMessages();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
             return l.starts_with("saveMD5File move ERROR");
           }) >= 2;
  }));
  // The folder contains another one, so it takes remove_all to clear the place.
  std::filesystem::remove_all(at("updatelist.dat"));
  // No request is sent after the folder is gone. The list can appear only if the failed save was
  // remembered as still to be done.
  EXPECT_TRUE(eventually([&] {
    const std::string saved = readFile(at("updatelist.dat"));
    try {
      return decodeChecksumList(Bytes(saved.begin(), saved.end())) ==
             ChecksumMap{{"ui/c.swf", "ccc3"}};
    } catch (const ListError&) {
      return false;
    }
  }));
}

// The second initmd5 comes from another connection, so the rule is checked for the whole service
// and not just for one client.
TEST_F(ServiceTest, OnlyTheFirstInitMd5IsAccepted) {
  const std::string list = listBytes({{"a.swf", "1"}});
  content.setBody("/list.dat", list);
  content.setBody("/other.dat", listBytes({{"a.swf", "2"}}));
  writeFile(at("a.swf"), "A");
  start();
  ServiceClient first(mainPort());
  first.sendFrame("initmd5," + content.url("/list.dat"));
  // This reply also works as a barrier: once it is here, the initmd5 frame sent before it has been
  // dealt with. The same holds for the second client, which makes the request counts below final.
  expectReply(first.getFile("a.swf", cdn()), "a.swf", bytesOf("A"));
  ServiceClient second(mainPort());
  second.sendFrame("initmd5," + content.url("/other.dat"));
  expectReply(second.getFile("a.swf", cdn()), "a.swf", bytesOf("A"));

  EXPECT_EQ(content.requests("/list.dat"), 1);
  EXPECT_EQ(content.requests("/other.dat"), 0);
  // With no local list, the downloaded one is kept unchanged.
  EXPECT_EQ(readFile(at("updatelist.dat")), list);
}

TEST_F(ServiceTest, UnreadableListsAreHandledOneByOne) {
  // A server list with a duplicated key is dropped; a broken local list is
  // deleted and not rebuilt from a list that could not be read.
  Bytes duplicated;
  // The list is built by hand to get the key in twice. Each text is one length byte followed by
  // its characters, so "a.swf" becomes 5 and five characters, and "1" becomes 1 and one character.
  for (const char* t : {"a.swf", "1", "a.swf", "2"}) {
    duplicated.push_back(static_cast<std::uint8_t>(std::strlen(t)));
    duplicated.insert(duplicated.end(), t, t + std::strlen(t));
  }
  // Properly compressed, so that unpacking succeeds and the duplicated key is what makes the list
  // unreadable.
  const Bytes z = zlibCompress(duplicated);
  content.setBody("/list.dat", std::string(z.begin(), z.end()));
  writeFile(at("updatelist.dat"), "not zlib");
  writeFile(at("a.swf"), "A");
  start();
  ServiceClient client(mainPort());
  client.sendFrame("initmd5," + content.url("/list.dat"));
  expectReply(client.getFile("a.swf", cdn()), "a.swf", bytesOf("A"));

  // The whole server list is dropped, not just the second entry, yet the lists still count as
  // ready. With no checksums to compare, a.swf comes from disk and nothing is downloaded.
  EXPECT_EQ(service->lists().serverMap().size(), 0u);
  EXPECT_TRUE(service->lists().ready());
  EXPECT_TRUE(loggedStart("服务器MD5 解析 错误:"));
  EXPECT_TRUE(loggedStart("加载localMD5 异常:"));
  EXPECT_TRUE(logged("加载localMD5 异常 删除再成功"));
  EXPECT_EQ(content.requests("/cdn/a.swf"), 0);
}

// The counterpart of the test above: here the server's list is readable, so it takes the place of
// the broken local one byte for byte, and a.swf then counts as up to date.
TEST_F(ServiceTest, BrokenLocalListIsRebuiltFromTheServersList) {
  const std::string list = listBytes({{"a.swf", "1"}});
  content.setBody("/list.dat", list);
  writeFile(at("updatelist.dat"), "broken");
  writeFile(at("a.swf"), "A");
  start();
  ServiceClient client(mainPort());
  client.sendFrame("initmd5," + content.url("/list.dat"));
  expectReply(client.getFile("a.swf", cdn()), "a.swf", bytesOf("A"));
  EXPECT_EQ(readFile(at("updatelist.dat")), list);
  EXPECT_EQ(service->lists().localMap().find("a.swf"), "1");
}

// The path has no route, so each attempt gets a 404. Waiting for the closing first makes the count
// final: 2 means one repeated attempt before the connection is given up.
TEST_F(ServiceTest, FailedListDownloadEndsTheConnectionAndLeavesListsNotReady) {
  start();
  ServiceClient client(mainPort());
  client.sendFrame("initmd5," + content.url("/no-list.dat"));
  EXPECT_TRUE(client.closedByPeer());
  EXPECT_EQ(content.requests("/no-list.dat"), 2);
  EXPECT_FALSE(service->lists().ready());
}

// Deletions bring no reply, so the getfile for keep.swf serves as the barrier: when it is
// answered, the three frames before it have been handled and the disk can be checked.
TEST_F(ServiceTest, DeletesFilesAndFolders) {
  for (const char* f : {"ui/a.swf", "ui/sub/b.swf", "ui/sub/deep/c.swf", "keep.swf"}) {
    writeFile(at(f), "x");
  }
  start();
  ServiceClient client(mainPort());
  client.sendFrame("delfile,ui/a.swf");
  client.sendFrame("delpath,ui\\sub");
  client.sendFrame("delfile,ui");  // a folder: not deleted by delfile
  expectReply(client.getFile("keep.swf", cdn()), "keep.swf", bytesOf("x"));
  EXPECT_FALSE(std::filesystem::exists(at("ui/a.swf")));
  EXPECT_FALSE(std::filesystem::exists(at("ui/sub")));
  EXPECT_TRUE(std::filesystem::exists(at("ui")));
  EXPECT_TRUE(logged("请求删除资源ui/a.swf"));
  EXPECT_TRUE(logged("请求删除目录ui\\sub"));
  EXPECT_TRUE(loggedStart("请求删除资源ui error ："));
}

TEST_F(ServiceTest, PathsOutsideTheWorkingFolderAreRefused) {
  TempFolder outside;
  writeFile(outside.path() / "secret.txt", "secret");
  // Both temporary folders lie side by side in the system's temporary folder, so one step up and
  // the other folder's name lead from the working folder to the outside file.
  const std::string up = "../" + outside.path().filename().string();
  std::error_code linkError;
  // Creating a link can fail for lack of rights. The error code keeps the test running, and the
  // cases that go through "away" are then left out.
  std::filesystem::create_directory_symlink(outside.path(), at("away"), linkError);
  start();
  ServiceClient client(mainPort());

  // Covers parent steps with either slash, one of them behind a folder name, then absolute, drive,
  // share and device paths, and reserved device names, also with an extension.
  std::vector<std::string> forms = {
      up + "/secret.txt",
      "..\\" + outside.path().filename().string() + "\\secret.txt",
      "ui/../" + up + "/secret.txt",
      (outside.path() / "secret.txt").string(),
      "C:\\windows\\win.ini",
      "C:secret.txt",
      "\\\\127.0.0.1\\share\\secret.txt",
      "\\\\?\\C:\\secret.txt",
      "\\\\.\\pipe\\x",
      "/etc/passwd",
      "CON",
      "ui/nul.swf",
  };
  if (!linkError) forms.push_back("away/secret.txt");
  for (const auto& path : forms) {
    expectReply(client.getFile(path, cdn()), path, kFailure);
  }
  // Zero requests show that a refused path is not tried as a download either.
  EXPECT_EQ(content.totalRequests(), 0);

  // The last three forms name the parent folder, the working folder itself and an empty path; none
  // of them may delete anything.
  std::vector<std::string> deletions = {"delfile," + up + "/secret.txt", "delpath," + up,
                                        "delpath,..", "delpath,.", "delpath,"};
  if (!linkError) deletions.push_back("delpath,away");
  for (const auto& request : deletions) client.sendFrame(request);
  writeFile(at("a.swf"), "A");
  // The answer shows that the deletions sent before it on this connection have been handled, so
  // the checks on the disk are not too early.
  expectReply(client.getFile("a.swf", cdn()), "a.swf", bytesOf("A"));
  EXPECT_EQ(readFile(outside.path() / "secret.txt"), "secret");
  EXPECT_TRUE(std::filesystem::exists(work.path()));
  EXPECT_TRUE(loggedStart("路径不在工作目录内:"));
}

TEST_F(ServiceTest, BadFramesEndOnlyTheirConnection) {
  writeFile(at("a.swf"), "A");
  start();
  // The length is four bytes, lowest first: 01 04 00 00 is 0x0401, or 1025, one above the limit,
  // and four FF bytes are -1 as a signed number.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"negative length", Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
      {"length over 1024", Bytes{0x01, 0x04, 0x00, 0x00}},
  };
  // Opened before the bad clients and used after them, to show that an existing connection is not
  // affected; "later" does the same for a new one.
  ServiceClient healthy(mainPort());
  for (const auto& [name, bytes] : cases) {
    ServiceClient bad(mainPort());
    bad.sendBytes(bytes);
    EXPECT_TRUE(bad.closedByPeer()) << name;
  }
  {
    ServiceClient cut(mainPort());
    // Announces 20 bytes, sends three and closes, so the service meets the end of the connection
    // in the middle of a frame.
    cut.sendBytes(Bytes{20, 0, 0, 0, 'g', 'e', 't'});
    cut.close();
  }
  EXPECT_TRUE(eventually([&] { return logged("请求帧不完整"); }));
  expectReply(healthy.getFile("a.swf", cdn()), "a.swf", bytesOf("A"));
  ServiceClient later(mainPort());
  expectReply(later.getFile("a.swf", cdn()), "a.swf", bytesOf("A"));
}

TEST_F(ServiceTest, EndsAfterTheLastClientHasBeenGoneForTheExitTime) {
  Settings s = settings();
  // Sets the scale for the sleeps below: 2000 ms and 2500 ms are both longer than the exit time,
  // so a wrongly running countdown would have ended the service by then.
  s.exitTime = 1500ms;
  start(std::move(s));
  // No client yet: the service waits however long it takes.
  std::this_thread::sleep_for(2000ms);
  EXPECT_FALSE(service->ended());

  auto first = std::make_unique<ServiceClient>(mainPort());
  // The client must be counted before it leaves; otherwise the service might never have seen one,
  // and no countdown would start.
  ASSERT_TRUE(eventually([&] { return service->runCount() == 1; }));
  first.reset();
  // A client that comes back within the exit time keeps it running.
  ServiceClient second(mainPort());
  std::this_thread::sleep_for(2500ms);
  EXPECT_FALSE(service->ended());
  // One, not two: the first client was taken off the count when it left.
  EXPECT_EQ(service->runCount(), 1);

  second.close();
  EXPECT_TRUE(eventually([&] { return service->ended(); }));
  EXPECT_TRUE(logged("客户端断开连接"));
}

TEST_F(ServiceTest, SecondCopyEndsAtOnce) {
  Settings s = settings();
  // Stands in for the check for another running copy, so the test needs no second process.
  s.otherInstanceRunning = [] { return true; };
  service = std::make_unique<HbnHelper>(std::move(s), *http);
  EXPECT_FALSE(service->start());
  EXPECT_TRUE(logged("启动失败，重复进程"));
  EXPECT_FALSE(logged("启动成功"));
  // Both ports are still 0, so nothing was opened for listening.
  EXPECT_EQ(service->listeningPorts(), (Ports{0, 0}));
}

}  // namespace
}  // namespace hbnhelper
