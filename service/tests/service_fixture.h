// The service on 127.0.0.1 in this process, a local content server and a
// fresh working folder: the fixture of the service's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "eventually.h"
#include "log_messages.h"
#include "service/hbnhelper.h"
#include "service_client.h"
#include "temp_folder.h"
#include "test_http_server.h"

namespace testing_service {

using namespace std::chrono_literals;
using hbnhelper::Bytes;
using hbnhelper::ChecksumMap;
using hbnhelper::HbnHelper;
using hbnhelper::Settings;
using testing_files::TempFolder;
using testing_http::TestHttpServer;

// A failed request is still answered with a normal reply frame, whose data is this single byte.
inline const Bytes kFailure{0xFF};
// The length is given so that the closing zero byte belongs to the string: 22 characters and the
// zero make 23. Without it the text would end before the zero.
inline const std::string kPolicyRequest("<policy-file-request/>\0", 23);

// Builds a checksum list as the service reads it: the encoded records, compressed with zlib.
inline std::string listBytes(const ChecksumMap& entries) {
  const Bytes b = hbnhelper::zlibCompress(hbnhelper::encodeRecords(entries));
  return std::string(b.begin(), b.end());
}

class ServiceTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the service goes before the HTTP client it was
  // given by reference, and the folder goes last.
  TempFolder work;
  TestHttpServer content;
  std::unique_ptr<hbnhelper::ResourceHttp> http = hbnhelper::nativeResourceHttp();
  std::unique_ptr<HbnHelper> service;
  std::thread runner;

  ~ServiceTest() override {
    // The thread sits in waitUntilEnded(), so the shutdown must be requested before the join. A
    // test that has already joined leaves the thread not joinable, and the join is skipped.
    if (service) service->requestShutdown();
    if (runner.joinable()) runner.join();
  }

  Settings settings() const {
    Settings s;
    s.workDir = work.path();
    // Port 0 lets the system choose a free port, so tests do not collide. The real numbers come
    // from listeningPorts() after the start.
    s.ports = {0, 0};
    s.masterPolicyPort = 0;
    s.policyDomain = "res.test";
    s.exitTime = 60s;
    s.savePeriod = 100ms;
    s.downloadTimeout = 1000ms;
    s.watchdogTick = 100ms;
    return s;
  }

  void start(Settings s) {
    service = std::make_unique<HbnHelper>(std::move(s), *http);
    // On failure this leaves only start(), not the calling test, and no thread is begun.
    ASSERT_TRUE(service->start());
    runner = std::thread([this] { service->waitUntilEnded(); });
  }
  void start() { start(settings()); }

  std::uint16_t mainPort() const { return service->listeningPorts().main; }
  std::string cdn() const { return content.url("/cdn/"); }
  std::filesystem::path at(const std::string& relative) const { return work.path() / relative; }

  std::vector<std::string> logMessages() const {
    // Flushing first brings lines still held by the log into the file that is read next.
    if (service) service->log().flush();
    return testing_files::logMessagesIn(work.path() / "debugLog.txt");
  }
  bool logged(const std::string& message) const {
    const auto lines = logMessages();
    return std::find(lines.begin(), lines.end(), message) != lines.end();
  }
  bool loggedStart(const std::string& start) const {
    const auto lines = logMessages();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.starts_with(start); });
  }
};

inline void expectReply(const std::optional<Reply>& reply, const std::string& name,
                        const Bytes& data) {
  ASSERT_TRUE(reply.has_value()) << name;
  EXPECT_EQ(reply->name, name);
  EXPECT_EQ(reply->data, data) << name;
}

}  // namespace testing_service
