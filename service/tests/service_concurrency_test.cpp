// Many clients on the service's few threads: requests taken in each
// connection's order while others are served, one download shared by all who
// ask for the same missing file, and clients that stop reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "service_fixture.h"

namespace hbnhelper {
namespace {

using namespace std::chrono_literals;
using testing_files::eventually;
using testing_files::readFile;
using testing_files::writeFile;
using testing_service::bytesOf;
using testing_service::expectReply;
using testing_service::ServiceClient;
using testing_service::ServiceTest;

// The bytes repeat only every 251 positions, which fits no power-of-two buffer size, so lost or
// shifted blocks show up. With the seed 'a' (97) the first bytes are 97 and 104, and position 36
// gives 98, as 252 % 251 is 1. Another seed gives another content, so mixed-up files are noticed
// too.
std::string patterned(std::size_t size, char seed) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>(seed + i * 7 % 251);
  return out;
}

// Only whole messages count, so a name that merely begins the same way is not included.
std::size_t countLogged(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

TEST_F(ServiceTest, PipelinedRequestsOfSeveralClientsAreAnsweredInEachOnesOrder) {
  // Sizes around the socket's buffer and the reply queue's limit.
  const std::vector<std::size_t> sizes = {1, 10, 4096,  65536, 3 * 1024 * 1024, 7, 100000,
                                          2, 1,  50000, 1,     1024 * 1024};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    writeFile(at("res/f" + std::to_string(i) + ".swf"),
              patterned(sizes[i], static_cast<char>('a' + i)));
  }
  Settings s = settings();
  s.loopThreads = 1;  // every connection on the same thread
  start(std::move(s));
  std::vector<std::thread> clients;
  // Each thread raises only its own element, so no lock is needed. The main thread reads the
  // counts after the joins.
  std::vector<int> whole(3, 0);
  for (int c = 0; c < 3; ++c) {
    clients.emplace_back([&, c] {
      ServiceClient client(mainPort());
      // All requests at once, before any reply is read.
      for (std::size_t i = 0; i < sizes.size(); ++i) {
        // The client reads nothing while it sends, so the service has to keep later requests
        // waiting while large replies are still going out.
        client.sendFrame("getfile,res/f" + std::to_string(i) + ".swf," + cdn());
      }
      for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto reply = client.readReply();
        const std::string name = "res/f" + std::to_string(i) + ".swf";
        if (reply && reply->name == name &&
            reply->data == bytesOf(patterned(sizes[i], static_cast<char>('a' + i)))) {
          ++whole[c];
        }
      }
    });
  }
  for (auto& t : clients) t.join();
  // Each of the three clients must get all 12 replies, whole and in the order asked. A reply out
  // of order fails the name check and is not counted.
  EXPECT_EQ(whole, std::vector<int>(3, static_cast<int>(sizes.size())));
  EXPECT_EQ(content.totalRequests(), 0);
}

TEST_F(ServiceTest, ClientsAskingForTheSameMissingFileShareOneDownload) {
  const std::string body = patterned(200 * 1024, 'x');
  content.setHeld("/cdn/ui/big.swf", body);
  start();
  std::vector<std::unique_ptr<ServiceClient>> clients;
  for (int i = 0; i < 60; ++i) {
    clients.push_back(std::make_unique<ServiceClient>(mainPort()));
    clients.back()->sendFrame("getfile,ui/big.swf," + cdn());
  }
  // All 60 requests must have arrived before the download is released. A later one could find the
  // finished file on disk and would prove nothing about sharing.
  ASSERT_TRUE(
      eventually([&] { return countLogged(logMessages(), "请求加载资源ui/big.swf") == 60; }));
  ASSERT_TRUE(eventually([&] { return content.heldPaths().size() == 1; }));
  content.release("/cdn/ui/big.swf");
  for (auto& client : clients) expectReply(client->readReply(), "ui/big.swf", bytesOf(body));
  // One request to the content server and one stored file serve all 60 clients.
  EXPECT_EQ(content.requests("/cdn/ui/big.swf"), 1);
  EXPECT_EQ(readFile(at("ui/big.swf")), body);
  EXPECT_EQ(countLogged(logMessages(), "创建文件成功ui/big.swf"), 1u);
}

TEST_F(ServiceTest, ASharedDownloadEndsOnlyWhenNobodyWaitsForItAnyMore) {
  content.setHeld("/cdn/kept.swf", "kept");
  content.setHeld("/cdn/dropped.swf", "dropped");
  start();
  ServiceClient leaving(mainPort());
  ServiceClient staying(mainPort());
  ServiceClient alsoLeaving(mainPort());
  // Each file has two waiting clients: kept.swf has leaving and staying, dropped.swf has leaving
  // and alsoLeaving. When the two leave, the first file still has one client waiting and the
  // second has none.
  for (auto* client : {&leaving, &staying}) client->sendFrame("getfile,kept.swf," + cdn());
  for (auto* client : {&leaving, &alsoLeaving}) client->sendFrame("getfile,dropped.swf," + cdn());
  ASSERT_TRUE(eventually([&] {
    const auto lines = logMessages();
    return countLogged(lines, "请求加载资源kept.swf") == 2 &&
           countLogged(lines, "请求加载资源dropped.swf") == 2 && content.heldPaths().size() == 2;
  }));
  leaving.close();
  alsoLeaving.close();
  // The service must have noticed both closed connections before the files are released. Otherwise
  // dropped.swf could finish while its clients still counted as waiting, and would be stored.
  ASSERT_TRUE(eventually([&] { return service->runCount() == 1; }));
  content.release("/cdn/kept.swf");
  content.release("/cdn/dropped.swf");
  // One client still waited for the first file: it is answered and stored.
  expectReply(staying.readReply(), "kept.swf", bytesOf("kept"));
  EXPECT_TRUE(eventually([&] { return readFile(at("kept.swf")) == "kept"; }));
  // Nobody waited for the second: nothing else happens.
  EXPECT_TRUE(eventually([&] { return service->resourceDownloads().active() == 0; }));
  // The check comes after the number of active downloads has reached 0, so a file cannot turn up
  // later from a download still running.
  EXPECT_FALSE(std::filesystem::exists(at("dropped.swf")));
  EXPECT_EQ(content.requests("/cdn/kept.swf"), 1);
  EXPECT_EQ(content.requests("/cdn/dropped.swf"), 1);
}

TEST_F(ServiceTest, AClientThatStopsReadingLosesItsConnectionAfterTheWriteTime) {
  // Far more than the sockets' buffers take.
  const std::size_t size = 32 * 1024 * 1024;
  writeFile(at("huge.swf"), std::string(size, 'h'));
  writeFile(at("small.swf"), "small");
  Settings s = settings();
  // The short write time makes the silent client fail within the test. With a single loop thread,
  // the other client's answer also proves that a stuck reply does not block the thread.
  s.writeTimeout = 500ms;
  s.loopThreads = 1;
  start(std::move(s));
  ServiceClient silent(mainPort());
  silent.sendFrame("getfile,huge.swf," + cdn());
  ASSERT_TRUE(eventually([&] { return logged("读取文件完毕huge.swf"); }));
  // Others are served while the reply waits for the silent client.
  ServiceClient other(mainPort());
  expectReply(other.getFile("small.swf", cdn()), "small.swf", bytesOf("small"));
  EXPECT_TRUE(eventually([&] { return logged("发送超时,客户端不再接收"); }));
  EXPECT_TRUE(eventually([&] { return service->runCount() == 1; }));
  // What the silent client gets is cut short: the connection is gone.
  std::size_t received = 0;
  while (const auto piece = silent.readSome()) received += *piece;
  // Data already in the sockets' buffers still arrives after the connection has been dropped, so
  // some bytes are expected, but not all of them.
  EXPECT_LT(received, size);
  expectReply(other.getFile("small.swf", cdn()), "small.swf", bytesOf("small"));
}

TEST_F(ServiceTest, AClientThatLeavesInTheMiddleOfAReplyEndsOnlyItsConnection) {
  const std::size_t size = 32 * 1024 * 1024;
  writeFile(at("huge.swf"), std::string(size, 'h'));
  writeFile(at("small.swf"), "small");
  start();
  for (int round = 0; round < 3; ++round) {
    ServiceClient leaving(mainPort());
    leaving.sendFrame("getfile,huge.swf," + cdn());
    // Reading one piece first makes sure that the reply is under way when the client closes.
    ASSERT_TRUE(leaving.readSome().has_value());
    leaving.close();
  }
  ServiceClient other(mainPort());
  expectReply(other.getFile("small.swf", cdn()), "small.swf", bytesOf("small"));
  // Only the last client remains, so all three broken connections have been cleared away.
  EXPECT_TRUE(eventually([&] { return service->runCount() == 1; }));
}

}  // namespace
}  // namespace hbnhelper
