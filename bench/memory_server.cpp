// The load generators' ceiling: a trivial server that answers every request
// at once from memory with the same 50 KB of data, getfile frames on one
// port and HTTP GET on another, one event loop per thread. The data lies in
// an in-memory file and goes out with sendfile, the cheapest way there is,
// so that the server costs the machine as little as possible. Measured with the
// same drivers as the servers under test, it shows how many requests the
// drivers themselves can make and take on this machine.
//
// Usage: memory_server --frame-port <port> --http-port <port> [--threads <t>]
//                      [--size <bytes>]
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Shared {
  std::size_t size = 0;
  int memoryFile = -1;
  std::string httpHeader;
};

// Sends a head from memory and then the whole in-memory file, on a
// non-blocking socket, waiting for the socket when it is full.
class Sender {
 public:
  template <typename Done>
  static void send(asio::ip::tcp::socket& socket, const Shared& shared, const std::string& head,
                   std::size_t& sent, Done done) {
    const std::size_t total = head.size() + shared.size;
    while (sent < total) {
      ssize_t n;
      if (sent < head.size()) {
        n = ::send(socket.native_handle(), head.data() + sent, head.size() - sent,
                   MSG_NOSIGNAL | MSG_MORE);
      } else {
        off_t offset = static_cast<off_t>(sent - head.size());
        n = ::sendfile(socket.native_handle(), shared.memoryFile, &offset, total - sent);
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        socket.async_wait(asio::ip::tcp::socket::wait_write,
                          [&socket, &shared, &head, &sent, done](const asio::error_code& e) {
                            if (!e) send(socket, shared, head, sent, done);
                          });
        return;
      }
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
    done();
  }
};

class FrameConnection : public std::enable_shared_from_this<FrameConnection> {
 public:
  FrameConnection(asio::ip::tcp::socket socket, const Shared& shared)
      : socket_(std::move(socket)), shared_(shared) {}

  void start() { readRequest(); }

 private:
  // Reads what comes (one call takes a whole frame) until a frame is whole.
  void readRequest() {
    if (input_.size() >= 4) {
      const auto* b = reinterpret_cast<const std::uint8_t*>(input_.data());
      const std::size_t n = b[0] | b[1] << 8 | b[2] << 16 | std::size_t{b[3]} << 24;
      if (n > 1024) return;
      if (input_.size() >= 4 + n) {
        body_ = input_.substr(4, n);
        input_.erase(0, 4 + n);
        reply();
        return;
      }
    }
    auto self = shared_from_this();
    socket_.async_read_some(asio::buffer(chunk_),
                            [self](const asio::error_code& e, std::size_t got) {
                              if (e) return;
                              self->input_.append(self->chunk_.data(), got);
                              self->readRequest();
                            });
  }

  void reply() {
    // getfile,<name>,<prefix>: the name is the second field.
    const std::string& text = body_;
    const auto first = text.find(',');
    const auto second = text.find(',', first + 1);
    const std::string name = text.substr(first + 1, second - first - 1);
    const auto size = static_cast<std::uint32_t>(shared_.size);
    header_ = {static_cast<char>(name.size()), static_cast<char>(name.size() >> 8)};
    header_ += name;
    for (int i = 0; i < 4; ++i) header_.push_back(static_cast<char>(size >> (8 * i)));
    sent_ = 0;
    auto self = shared_from_this();
    Sender::send(socket_, shared_, header_, sent_, [self] { self->readRequest(); });
  }

  asio::ip::tcp::socket socket_;
  const Shared& shared_;
  std::array<char, 4096> chunk_{};
  std::string input_;
  std::string body_;
  std::string header_;
  std::size_t sent_ = 0;
};

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(asio::ip::tcp::socket socket, const Shared& shared)
      : socket_(std::move(socket)), shared_(shared) {}

  void start() { readRequest(); }

 private:
  void readRequest() {
    auto self = shared_from_this();
    asio::async_read_until(socket_, input_, "\r\n\r\n",
                           [self](const asio::error_code& e, std::size_t size) {
                             if (e) return;
                             self->input_.consume(size);
                             self->sent_ = 0;
                             Sender::send(self->socket_, self->shared_, self->shared_.httpHeader,
                                          self->sent_, [self] { self->readRequest(); });
                           });
  }

  asio::ip::tcp::socket socket_;
  const Shared& shared_;
  asio::streambuf input_;
  std::size_t sent_ = 0;
};

template <typename Connection>
void acceptNext(asio::ip::tcp::acceptor& acceptor,
                std::vector<std::unique_ptr<asio::io_context>>& loops, std::size_t& turn,
                const Shared& shared) {
  asio::io_context& loop = *loops[turn++ % loops.size()];
  acceptor.async_accept(loop, [&acceptor, &loops, &turn, &shared](const asio::error_code& e,
                                                                  asio::ip::tcp::socket socket) {
    if (!e) {
      socket.set_option(asio::ip::tcp::no_delay(true));
      socket.non_blocking(true);
      std::make_shared<Connection>(std::move(socket), shared)->start();
    }
    acceptNext<Connection>(acceptor, loops, turn, shared);
  });
}

}  // namespace

int main(int argc, char** argv) {
  unsigned short framePort = 18490;
  unsigned short httpPort = 18491;
  unsigned threads = 2;
  std::size_t size = 51200;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (key == "--frame-port") framePort = static_cast<unsigned short>(std::stoi(value));
    if (key == "--http-port") httpPort = static_cast<unsigned short>(std::stoi(value));
    if (key == "--threads") threads = static_cast<unsigned>(std::stoi(value));
    if (key == "--size") size = static_cast<std::size_t>(std::stoul(value));
  }
  Shared shared;
  shared.size = size;
  shared.memoryFile = memfd_create("memory_server", 0);
  const std::string body(size, 'm');
  if (shared.memoryFile < 0 ||
      ::write(shared.memoryFile, body.data(), body.size()) != static_cast<ssize_t>(body.size())) {
    std::perror("memory file");
    return 1;
  }
  shared.httpHeader =
      "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
      std::to_string(size) + "\r\n\r\n";
  std::vector<std::unique_ptr<asio::io_context>> loops;
  for (unsigned i = 0; i < threads; ++i) loops.push_back(std::make_unique<asio::io_context>(1));
  asio::io_context acceptContext(1);
  const auto address = asio::ip::make_address_v4("127.0.0.1");
  asio::ip::tcp::acceptor frames(acceptContext, {address, framePort});
  asio::ip::tcp::acceptor http(acceptContext, {address, httpPort});
  frames.listen(1024);
  http.listen(1024);
  // Each port deals its clients to the loops in turn.
  std::size_t frameTurn = 0;
  std::size_t httpTurn = 0;
  acceptNext<FrameConnection>(frames, loops, frameTurn, shared);
  acceptNext<HttpConnection>(http, loops, httpTurn, shared);
  std::vector<std::thread> running;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
  for (auto& loop : loops) {
    work.push_back(asio::make_work_guard(*loop));
    running.emplace_back([&loop] { loop->run(); });
  }
  acceptContext.run();
  for (auto& thread : running) thread.join();
}
