// A client of the service's main port for tests: sends frames, reads reply
// frames, every wait bounded.
#pragma once

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <chrono>
#include <optional>
#include <string>

#include "service/frame.h"

namespace testing_service {

using hbnhelper::Bytes;

struct Reply {
  std::string name;
  Bytes data;
};

class ServiceClient {
 public:
  static constexpr std::chrono::seconds kWait{10};

  explicit ServiceClient(std::uint16_t port) : socket_(context_) {
    socket_.connect({asio::ip::make_address_v4("127.0.0.1"), port});
  }

  void sendBytes(const Bytes& bytes) { asio::write(socket_, asio::buffer(bytes)); }
  void sendText(std::string_view text) {
    asio::write(socket_, asio::buffer(text.data(), text.size()));
  }
  void sendFrame(std::string_view body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    Bytes bytes{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    bytes.insert(bytes.end(), body.begin(), body.end());
    sendBytes(bytes);
  }

  // Exactly count bytes; nullopt when the connection ends or the wait is over.
  std::optional<Bytes> readBytes(std::size_t count) {
    Bytes out(count);
    bool done = false;
    asio::error_code result;
    asio::async_read(socket_, asio::buffer(out), [&](const asio::error_code& e, std::size_t) {
      result = e;
      done = true;
    });
    if (!finishedInTime(done) || result) return std::nullopt;
    return out;
  }

  // Whatever arrives next (up to 1 MB): its size; nullopt when the
  // connection ends or the wait is over.
  std::optional<std::size_t> readSome() {
    Bytes buffer(1024 * 1024);
    std::optional<std::size_t> got;
    bool done = false;
    socket_.async_read_some(asio::buffer(buffer), [&](const asio::error_code& e, std::size_t n) {
      if (!e) got = n;
      done = true;
    });
    if (!finishedInTime(done)) return std::nullopt;
    return got;
  }

  std::optional<Reply> readReply() {
    const auto nameLength = readBytes(2);
    if (!nameLength) return std::nullopt;
    const auto name = readBytes((*nameLength)[0] | (*nameLength)[1] << 8);
    const auto dataLength = readBytes(4);
    if (!name || !dataLength) return std::nullopt;
    const std::size_t size = (*dataLength)[0] | (*dataLength)[1] << 8 | (*dataLength)[2] << 16 |
                             std::size_t{(*dataLength)[3]} << 24;
    const auto data = readBytes(size);
    if (!data) return std::nullopt;
    return Reply{std::string(name->begin(), name->end()), *data};
  }

  std::optional<Reply> getFile(const std::string& path, const std::string& prefix) {
    sendFrame("getfile," + path + "," + prefix);
    return readReply();
  }

  // True when the service closes the connection (within the wait).
  bool closedByPeer() {
    Bytes one(1);
    bool done = false;
    asio::error_code result;
    socket_.async_read_some(asio::buffer(one), [&](const asio::error_code& e, std::size_t) {
      result = e;
      done = true;
    });
    context_.restart();
    context_.run_for(kWait);
    if (!done) {
      socket_.cancel();
      context_.restart();
      context_.run();
      return false;
    }
    return result == asio::error::eof || result == asio::error::connection_reset;
  }

  void close() {
    asio::error_code ignored;
    socket_.shutdown(asio::socket_base::shutdown_both, ignored);
    socket_.close(ignored);
  }

 private:
  // Runs the read started just before for at most kWait. A read still
  // unfinished then is cancelled (and its handler run), and false returned.
  bool finishedInTime(const bool& done) {
    context_.restart();
    context_.run_for(kWait);
    if (done) return true;
    socket_.cancel();
    context_.restart();
    context_.run();
    return false;
  }

  asio::io_context context_;
  asio::ip::tcp::socket socket_;
};

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace testing_service
