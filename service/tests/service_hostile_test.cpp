// Hostile and careless clients of the main port: paths that would forge log
// lines, clients that send nothing or only part of a frame, more clients than
// the service has room for, and what killed or failed runs leave behind.
#include <gtest/gtest.h>

#include <algorithm>

#include "service_fixture.h"

namespace hbnhelper {
namespace {

using namespace std::chrono_literals;
using testing_files::eventually;
using testing_files::readFile;
using testing_files::TempFolder;
using testing_files::writeFile;
using testing_service::bytesOf;
using testing_service::expectReply;
using testing_service::kFailure;
using testing_service::listBytes;
using testing_service::ServiceClient;
using testing_service::ServiceTest;

TEST_F(ServiceTest, PathsCannotForgeLogLines) {
  writeFile(at("a.swf"), "A");
  start();
  ServiceClient client(mainPort());
  const std::string forged = "a.swf\r\n12:00:00  启动成功";
  expectReply(client.getFile(forged, cdn()), forged, kFailure);
  client.sendFrame("delfile," + forged);
  client.sendFrame("delpath,x\n12:00:00  启动成功\u2028");
  expectReply(client.getFile("a.swf", cdn()), "a.swf", bytesOf("A"));
  EXPECT_TRUE(eventually([&] { return logged("请求删除目录x\\n12:00:00  启动成功\\u2028"); }));
  const auto lines = logMessages();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "启动成功"), 1);
  EXPECT_TRUE(logged("请求加载资源a.swf\\r\\n12:00:00  启动成功"));
  EXPECT_TRUE(logged("请求删除资源a.swf\\r\\n12:00:00  启动成功"));
  for (const auto& line : lines) {
    EXPECT_FALSE(line.starts_with("12:00:00")) << line;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
  }
  EXPECT_EQ(readFile(at("a.swf")), "A");
}

TEST_F(ServiceTest, ClientsThatDoNotSendAWholeRequestInTimeAreClosed) {
  Settings s = settings();
  s.requestTimeout = 300ms;
  writeFile(at("a.swf"), "A");
  start(std::move(s));
  struct Case {
    const char* what;
    Bytes sent;
    const char* logLine;
  };
  const Case cases[] = {
      {"nothing", {}, "客户端未发送请求,超时关闭连接"},
      {"half a length", {10, 0}, "请求帧不完整,超时关闭连接"},
      {"a length and part of the body", {10, 0, 0, 0, 'g', 'e', 't'}, "请求帧不完整,超时关闭连接"},
      {"part of a policy request", bytesOf("<pol"), "请求帧不完整,超时关闭连接"},
  };
  for (const auto& c : cases) {
    ServiceClient client(mainPort());
    if (!c.sent.empty()) client.sendBytes(c.sent);
    EXPECT_TRUE(client.closedByPeer()) << c.what;
    EXPECT_TRUE(eventually([&] { return logged(c.logLine); })) << c.what;
  }
  // A frame that trickles in, a byte at a time, is not whole in time either.
  ServiceClient slow(mainPort());
  const std::string body = "getfile,a.swf," + cdn();
  Bytes frame{static_cast<std::uint8_t>(body.size()), 0, 0, 0};
  frame.insert(frame.end(), body.begin(), body.end());
  bool closed = false;
  for (std::size_t i = 0; i < frame.size() && !closed; ++i) {
    try {
      slow.sendBytes({frame[i]});
    } catch (const std::exception&) {
      closed = true;
    }
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(closed || slow.closedByPeer());
  EXPECT_TRUE(eventually([&] { return service->runCount() == 0; }));
}

TEST_F(ServiceTest, AClientBetweenTwoRequestsKeepsItsConnection) {
  Settings s = settings();
  s.requestTimeout = 300ms;
  writeFile(at("a.swf"), "A");
  start(std::move(s));
  ServiceClient client(mainPort());
  client.sendBytes(bytesOf(testing_service::kPolicyRequest));
  EXPECT_TRUE(client.readBytes(service->policy().size()).has_value());
  expectReply(client.getFile("a.swf", cdn()), "a.swf", bytesOf("A"));
  std::this_thread::sleep_for(1200ms);  // four times the request time
  expectReply(client.getFile("a.swf", cdn()), "a.swf", bytesOf("A"));
  EXPECT_FALSE(loggedStart("客户端未发送请求"));
  EXPECT_FALSE(loggedStart("请求帧不完整"));
}

TEST_F(ServiceTest, AtTheClientLimitTheClientIdleLongestMakesRoom) {
  Settings s = settings();
  s.maxClients = 4;
  writeFile(at("a.swf"), "A");
  start(std::move(s));
  std::vector<std::unique_ptr<ServiceClient>> silent;
  for (int i = 0; i < 3; ++i) {
    silent.push_back(std::make_unique<ServiceClient>(mainPort()));
    ASSERT_TRUE(eventually([&] { return service->runCount() == i + 1; }));
  }
  // An active client: it asked after the silent ones came.
  ServiceClient active(mainPort());
  expectReply(active.getFile("a.swf", cdn()), "a.swf", bytesOf("A"));
  std::vector<std::unique_ptr<ServiceClient>> newcomers;
  for (int i = 0; i < 3; ++i) {
    newcomers.push_back(std::make_unique<ServiceClient>(mainPort()));
    expectReply(newcomers.back()->getFile("a.swf", cdn()), "a.swf", bytesOf("A"));
    // The silent one that came first went, and it alone.
    EXPECT_TRUE(silent[i]->closedByPeer()) << i;
    EXPECT_TRUE(eventually([&] { return service->runCount() == 4; }));
  }
  expectReply(active.getFile("a.swf", cdn()), "a.swf", bytesOf("A"));
  EXPECT_TRUE(logged("连接数已满,关闭空闲最久的客户端"));
}

TEST(ClientLimitTest, LeavesAReserveOfDescriptors) {
  const std::pair<std::uint64_t, std::size_t> cases[] = {
      {0, 0},  // no limit
      {1024, 768},
      {4096, 3072},
      {300, 44},
      {200, 16},  // a few clients are always served
      {1048576, 786432},
  };
  for (const auto& [descriptors, clients] : cases) {
    EXPECT_EQ(clientLimitFor(descriptors), clients) << descriptors;
  }
}

TEST_F(ServiceTest, WhatAnEarlierRunLeftBehindGoesAtStart) {
  const std::vector<std::string> leftovers = {"res/a.swf.part140213418395200", "download.part77",
                                              "updatelist.dat.tmp", "updatelist.dat.zlib",
                                              "deep/er/b.png.part1"};
  const std::vector<std::string> kept = {"res/a.swf", "keep.part", "x.partial1", "c.part1x",
                                         "updatelist.dat"};
  for (const auto& name : leftovers) writeFile(at(name), "left over");
  for (const auto& name : kept) writeFile(at(name), "kept");
#ifndef _WIN32
  // A link is not followed out of the folder, nor removed.
  TempFolder outside;
  writeFile(outside.path() / "other.part5", "not ours");
  std::filesystem::create_directory_symlink(outside.path(), at("outside"));
#endif
  start();
  for (const auto& name : leftovers) {
    EXPECT_FALSE(std::filesystem::exists(at(name))) << name;
    EXPECT_TRUE(logged("删除残留文件" + name)) << name;
  }
  for (const auto& name : kept) EXPECT_EQ(readFile(at(name)), "kept") << name;
#ifndef _WIN32
  EXPECT_EQ(readFile(outside.path() / "other.part5"), "not ours");
#endif
}

#ifndef _WIN32
TEST_F(ServiceTest, ASaveOnAFullDiskLeavesNoTemporary) {
  // The list's records go to a file whose writes fail as on a full disk.
  std::filesystem::create_symlink("/dev/full", at("updatelist.dat.tmp"));
  content.setBody("/list.dat", listBytes({{"a.swf", "new"}}));
  content.setBody("/cdn/a.swf", "new");
  writeFile(at("updatelist.dat"), listBytes({{"a.swf", "old"}}));
  writeFile(at("a.swf"), "old");
  start();
  ServiceClient client(mainPort());
  client.sendFrame("initmd5," + content.url("/list.dat"));
  expectReply(client.getFile("a.swf", cdn()), "a.swf", bytesOf("new"));
  EXPECT_TRUE(eventually([&] { return loggedStart("saveMD5File ERROR"); }));
  std::error_code error;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(at("updatelist.dat.tmp"))));
  EXPECT_FALSE(std::filesystem::exists(at("updatelist.dat.zlib"), error));
  EXPECT_EQ(readFile(at("updatelist.dat")), listBytes({{"a.swf", "old"}}));
}
#endif

}  // namespace
}  // namespace hbnhelper
