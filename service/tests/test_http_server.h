// A small HTTP/1.1 server on 127.0.0.1 for tests: serves bodies the test
// sets, 404 for every other path, can stall an answer (headers sent, body
// withheld) until it stops, send a body without announcing its length or in
// pieces with a pause after each, and hold whole answers until the test
// releases them. One thread, any number of connections.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testing_http {

class TestHttpServer {
 public:
  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path) const;

  void setBody(const std::string& path, std::string body);
  // Answers with this status and body, announcing the given length (the
  // body's own when unset, none when negative), then closes: a length
  // above the body's cuts the answer short.
  void setAnswer(const std::string& path, int status, std::string body,
                 std::optional<std::int64_t> announced = std::nullopt);
  // The same answer with more header lines ("Name: value\r\n" each).
  void setAnswerWithHeaders(const std::string& path, int status, std::string body,
                            std::string headers);
  // The header lines of the latest request for the path, as they came.
  std::string requestHeaders(const std::string& path) const;
  // Sends the headers announcing a body, then nothing more.
  void setStalled(const std::string& path);
  // Sends the body with no Content-Length, ending it by closing.
  void setUnannounced(const std::string& path, std::string body);
  // Announces the body's length, then sends it piece bytes at a time with
  // the pause after each piece, until it ends or the client leaves.
  void setPaced(const std::string& path, std::string body, std::size_t piece,
                std::chrono::milliseconds pause);
  // Holds each request for the path, unanswered, until release(path).
  void setHeld(const std::string& path, std::string body);
  // Answers the held requests for the path.
  void release(const std::string& path);
  // The paths of the requests held now, in the order they came.
  std::vector<std::string> heldPaths() const;
  // The most requests that were held at the same time.
  std::size_t mostHeld() const;
  // How many requests asked for the path.
  int requests(const std::string& path) const;
  int totalRequests() const;

 private:
  struct Route {
    std::string body;
    bool stalled = false;
    bool announced = true;
    bool held = false;
    int status = 200;
    std::optional<std::int64_t> length{};  // the announced length, when not the body's
    std::size_t piece = 0;                 // paced when above 0
    std::chrono::milliseconds pause{0};
    std::string headers{};  // more header lines
  };
  struct Connection;
  void acceptNext();
  void answer(const std::shared_ptr<Connection>& connection);
  // Sends the route's body from offset on, a piece at a time.
  void sendPaced(const std::shared_ptr<Connection>& connection,
                 const std::shared_ptr<const Route>& route, std::size_t offset);

  asio::io_context context_;
  asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::map<std::string, std::string> requestHeaders_;
  std::map<std::string, int> counts_;
  std::vector<std::shared_ptr<Connection>> held_;  // stalled answers
  // Held requests: path and connection, in the order they came.
  std::vector<std::pair<std::string, std::shared_ptr<Connection>>> waiting_;
  std::size_t mostHeld_ = 0;
  std::thread thread_;
};

}  // namespace testing_http
