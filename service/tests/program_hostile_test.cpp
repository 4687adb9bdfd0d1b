// The zqxhelper program against careless starts and hostile clients: its
// help, copies started at the same moment, silent and half-frame clients at
// its defaults, more clients than it has descriptors, a client asking without
// end, and what a killed run leaves behind.
#include <gtest/gtest.h>

#include <asio/connect.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "child_process.h"
#include "eventually.h"
#include "native_http.h"
#include "program_copy.h"
#include "service_fixture.h"
#include "temp_folder.h"

namespace hbnhelper {
namespace {

using namespace std::chrono_literals;
using testing_files::eventually;
using testing_files::readFile;
using testing_files::TempFolder;
using testing_files::writeFile;
using testing_service::bytesOf;
using testing_service::ChildProcess;
using testing_service::expectReply;
using testing_service::ServiceClient;

using testing_service::logHolds;
using testing_service::privateCopy;

std::string freePort() { return std::to_string(testing_http::refusedPort()); }

bool serving(const std::filesystem::path& folder) {
  return eventually([&] { return logHolds(folder, "启动等待监听"); }, 20s, 20ms);
}

TEST(ServiceProgramTest, HelpAndVersionPrintAndEndWithoutServing) {
  TempFolder bin;
  const auto program = privateCopy(bin);
  const std::pair<std::string, std::string> cases[] = {
      {"--help", "usage: zqxhelper"},
      {"--version", "zqxhelper dedur0.3"},
  };
  for (const auto& [argument, printed] : cases) {
    TempFolder folder, outputFolder;
    const auto output = outputFolder.path() / "stdout.txt";
    ChildProcess child(program, {argument}, folder.path(), output);
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.exitCode(10s), 0) << argument;
    EXPECT_NE(readFile(output).find(printed), std::string::npos) << readFile(output);
    // Nothing was started: no log, no banner.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "debugLog.txt")) << argument;
    EXPECT_FALSE(readFile(output).starts_with("dedur0.3")) << argument;
  }
}

TEST(ServiceProgramTest, OfTwoCopiesStartedTogetherExactlyOneServes) {
  TempFolder bin;
  const auto program = privateCopy(bin);
  for (int round = 0; round < 5; ++round) {
    TempFolder a, b;
    const std::vector<std::string> ports{freePort(), freePort()};
    ChildProcess first(program, ports, a.path());
    ChildProcess second(program, ports, b.path());
    ASSERT_TRUE(first.started() && second.started());
    // One ends at once; the other serves on.
    ASSERT_TRUE(eventually([&] { return first.exitCode(0ms) || second.exitCode(0ms); }, 20s))
        << round;
    const bool firstEnded = first.exitCode(0ms).has_value();
    ChildProcess& ended = firstEnded ? first : second;
    const std::filesystem::path& endedFolder = firstEnded ? a.path() : b.path();
    const std::filesystem::path& servingFolder = firstEnded ? b.path() : a.path();
    EXPECT_EQ(ended.exitCode(0ms), 0) << round;
    EXPECT_TRUE(logHolds(endedFolder, "启动失败，重复进程")) << round;
    EXPECT_FALSE(logHolds(endedFolder, "启动成功")) << round;
    ASSERT_TRUE(serving(servingFolder)) << readFile(servingFolder / "debugLog.txt");
    EXPECT_FALSE((firstEnded ? second : first).exitCode(0ms).has_value()) << round;
    ServiceClient client(static_cast<std::uint16_t>(std::stoi(ports[0])));
    EXPECT_TRUE(eventually([&] { return logHolds(servingFolder, "启动一个客户端"); }, 20s, 20ms));
  }
}

#ifndef _WIN32
TEST(ServiceProgramTest, SilentAndHalfFrameClientsAreClosedAtTheDefaultTimeButIdleOnesStay) {
  TempFolder bin, folder;
  const auto program = privateCopy(bin);
  writeFile(folder.path() / "res/a.swf", "A");
  const std::string port = freePort();
  ChildProcess service(program, {port, freePort()}, folder.path());
  ASSERT_TRUE(service.started());
  ASSERT_TRUE(serving(folder.path()));
  const auto mainPort = static_cast<std::uint16_t>(std::stoi(port));

  ServiceClient between(mainPort);
  expectReply(between.getFile("res/a.swf", "http://127.0.0.1:1/"), "res/a.swf", bytesOf("A"));
  std::vector<std::unique_ptr<ServiceClient>> halves;
  for (int i = 0; i < 50; ++i) {
    halves.push_back(std::make_unique<ServiceClient>(mainPort));
    halves.back()->sendBytes({40, 0, 0, 0, 'g', 'e', 't'});
  }
  const auto start = std::chrono::steady_clock::now();
  // Every half-frame client goes within 40 s; the idle one stays.
  for (auto& half : halves) {
    while (!half->closedByPeer()) {
      ASSERT_LT(std::chrono::steady_clock::now() - start, 40s);
    }
  }
  std::this_thread::sleep_until(start + 35s);
  expectReply(between.getFile("res/a.swf", "http://127.0.0.1:1/"), "res/a.swf", bytesOf("A"));
  EXPECT_TRUE(logHolds(folder.path(), "请求帧不完整,超时关闭连接"));
}

// Raises this process's descriptor limit so that it can hold the test's
// connections; false when the system does not allow it.
bool allowDescriptors(rlim_t wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < wanted) return false;
  if (limit.rlim_cur >= wanted) return true;
  limit.rlim_cur = wanted;
  return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

TEST(ServiceProgramTest, SilentConnectionsBeyondTheDescriptorLimitLockNobodyOut) {
  if (!allowDescriptors(1500)) GTEST_SKIP() << "needs 1,500 descriptors";
  TempFolder bin, folder;
  const auto program = privateCopy(bin);
  writeFile(folder.path() / "res/a.swf", "A");
  const std::string port = freePort();
  // The service runs with at most 1,024 descriptors, soft and hard.
  ChildProcess service(
      "/bin/sh", {"-c", "ulimit -n 1024 && exec \"$0\" \"$@\"", program.string(), port, freePort()},
      folder.path());
  ASSERT_TRUE(service.started());
  ASSERT_TRUE(serving(folder.path()));
  const auto mainPort = static_cast<std::uint16_t>(std::stoi(port));

  // Connected in groups that the service takes in before the next comes, so
  // that none is lost in a full accept queue.
  const auto accepted = [&] {
    const std::string log = readFile(folder.path() / "debugLog.txt");
    std::size_t count = 0;
    for (auto at = log.find("启动一个客户端"); at != std::string::npos;
         at = log.find("启动一个客户端", at + 1)) {
      ++count;
    }
    return count;
  };
  asio::io_context context;
  std::vector<std::unique_ptr<asio::ip::tcp::socket>> silent;
  std::size_t connected = 0;
  while (silent.size() < 1100) {
    for (int i = 0; i < 50; ++i) {
      silent.push_back(std::make_unique<asio::ip::tcp::socket>(context));
      silent.back()->async_connect({asio::ip::make_address_v4("127.0.0.1"), mainPort},
                                   [&connected](const asio::error_code& error) {
                                     if (!error) ++connected;
                                   });
    }
    context.restart();
    context.run_for(10s);
    ASSERT_EQ(connected, silent.size());
    ASSERT_TRUE(eventually([&] { return accepted() >= connected; }, 10s))
        << accepted() << " of " << connected << " taken in";
  }
  EXPECT_TRUE(logHolds(folder.path(), "连接数已满,关闭空闲最久的客户端"));
  // A client that comes now is served at once (within the client's wait).
  ServiceClient client(mainPort);
  expectReply(client.getFile("res/a.swf", "http://127.0.0.1:1/"), "res/a.swf", bytesOf("A"));
  EXPECT_FALSE(service.exitCode(0ms).has_value());
}

TEST(ServiceProgramTest, AClientAskingWithoutEndKeepsTheLogBounded) {
  TempFolder bin, folder;
  const auto program = privateCopy(bin);
  // A long name makes long lines: three of about 900 bytes per request.
  const std::string name = "res/" + std::string(880, 'n') + ".swf";
  writeFile(folder.path() / name, "A");
  const std::string port = freePort();
  ChildProcess service(program, {port, freePort()}, folder.path());
  ASSERT_TRUE(service.started());
  ASSERT_TRUE(serving(folder.path()));
  ServiceClient client(static_cast<std::uint16_t>(std::stoi(port)));
  // At least 15 s of asking, and at least enough requests to fill more than
  // the two files (three lines of about 900 bytes each), however busy the
  // machine.
  constexpr int kEnough = 10 * 1024 * 1024 / 2700 + 1000;
  const auto end = std::chrono::steady_clock::now() + 15s;
  int requests = 0;
  while (std::chrono::steady_clock::now() < end || requests < kEnough) {
    const auto reply = client.getFile(name, "http://127.0.0.1:1/");
    ASSERT_TRUE(reply.has_value());
    ++requests;
  }
  const auto log = folder.path() / "debugLog.txt";
  const auto older = folder.path() / "debugLog.old.txt";
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(older); }, 10s));
  // The writer may be moving the log aside right now: a log not yet made
  // again holds nothing.
  std::uintmax_t total = 0;
  for (const auto& file : {log, older}) {
    std::error_code missing;
    const std::uintmax_t size = std::filesystem::file_size(file, missing);
    if (!missing) total += size;
  }
  EXPECT_LT(total, 10u * 1024 * 1024);
}

TEST(ServiceProgramTest, ADownloadKilledMidwayLeavesNothingAfterTheNextStart) {
  TempFolder bin, folder;
  const auto program = privateCopy(bin);
  testing_http::TestHttpServer content;
  content.setStalled("/cdn/res/big.swf");
  const std::string port = freePort();
  const auto staging = [&] {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
      if (entry.path().filename().string().find(".part") != std::string::npos) {
        found.push_back(entry.path());
      }
    }
    return found;
  };
  {
    ChildProcess service(program, {port, freePort()}, folder.path());
    ASSERT_TRUE(serving(folder.path()));
    ServiceClient client(static_cast<std::uint16_t>(std::stoi(port)));
    client.sendFrame("getfile,res/big.swf," + content.url("/cdn/"));
    ASSERT_TRUE(eventually([&] { return !staging().empty(); }, 10s));
    service.killNow();
  }
  const auto left = staging();
  ASSERT_EQ(left.size(), 1u);
  // The killed run's log is still there until the next run starts its own.
  ChildProcess again(program, {port, freePort()}, folder.path());
  EXPECT_TRUE(eventually(
      [&] { return logHolds(folder.path(), "删除残留文件res/" + left[0].filename().string()); },
      20s));
  EXPECT_TRUE(staging().empty());
}
#endif

}  // namespace
}  // namespace hbnhelper
