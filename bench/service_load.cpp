// Load driver for the resource cache service, and for an HTTP server given
// the same work: N concurrent clients on 127.0.0.1 each send requests one
// after the other (the next request goes out when the reply is whole),
// cycling through a list of files; getfile frames to the service, GET
// requests on kept-alive connections to an HTTP server. Both are measured
// the same way. Reports requests/s, MB/s of reply data and the p50/p99
// latency.
//
// Usage: service_load --port <port> --clients <n> --seconds <s>
//                     --files <count> [--threads <t>] [--prefix <content prefix>]
//                     [--http]
// The files are named res/f000.swf, res/f001.swf, ... in the server's folder.
#include <algorithm>
#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Holds the defaults for switches that are not given. Each client keeps a reference to the one
// instance in main, so it has to outlive them.
struct Options {
  unsigned short port = 8485;
  int clients = 64;
  int seconds = 10;
  int files = 100;
  int threads = 2;
  std::string prefix = "http://127.0.0.1:1/";
  bool http = false;
};

// The number is padded to at least three digits: 7 gives res/f007.swf and 1000 gives
// res/f1000.swf. The buffer has room for any int.
std::string fileName(int index) {
  char name[32];
  std::snprintf(name, sizeof(name), "res/f%03d.swf", index);
  return name;
}

// Puts the body's length in front of it as four bytes, lowest first, not counting those four: a
// body of 300 bytes (0x12C) starts with 2C 01 00 00.
std::vector<std::uint8_t> frameOf(const std::string& body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                static_cast<std::uint8_t>(n >> 16),
                                static_cast<std::uint8_t>(n >> 24)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// One client connection: request, reply header, reply data, again.
class Client : public std::enable_shared_from_this<Client> {
 public:
  Client(asio::io_context& context, const Options& options, int first,
         const std::atomic<bool>& running)
      : socket_(context), options_(options), next_(first), running_(running) {}

  // The connect blocks and throws on failure. Without no_delay the system could hold a small
  // request back to merge it with later data, which would show up as latency.
  void start(const asio::ip::tcp::endpoint& endpoint) {
    socket_.connect(endpoint);
    socket_.set_option(asio::ip::tcp::no_delay(true));
    send();
  }

  std::vector<double> latenciesMs;
  std::uint64_t bytes = 0;
  std::uint64_t failures = 0;

 private:
  void send() {
    // The one place where a client stops: a request already under way is still finished and
    // counted. With no new operation started, the client's event loop runs out of work and its
    // thread ends.
    if (!running_) return;
    name_ = fileName(next_);
    // Wraps to the first file after the last, so the count of files must be at least 1.
    next_ = (next_ + 1) % options_.files;
    if (options_.http) {
      const std::string text = "GET /" + name_ + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
      request_.assign(text.begin(), text.end());
    } else {
      request_ = frameOf("getfile," + name_ + "," + options_.prefix);
    }
    // The service's reply header is as long as the name plus six bytes, so its size is known
    // before the reply comes: 18 bytes for res/f000.swf. It must be set here, because readHeader
    // reads exactly as much as this buffer holds.
    header_.resize(2 + name_.size() + 4);
    // The clock starts once the request is built, so only sending, the server's work and receiving
    // are timed.
    started_ = Clock::now();
    // Each pending handler holds this pointer and so keeps the client alive. The request is a
    // member for a like reason: its bytes must stay in place until the write is complete.
    auto self = shared_from_this();
    asio::async_write(socket_, asio::buffer(request_),
                      [self](const asio::error_code& e, std::size_t) {
                        if (e) return;
                        if (self->options_.http) {
                          self->readHttpHeader();
                        } else {
                          self->readHeader();
                        }
                      });
  }

  void readHeader() {
    auto self = shared_from_this();
    asio::async_read(socket_, asio::buffer(header_),
                     [self](const asio::error_code& e, std::size_t) {
                       if (!e) self->readData();
                     });
  }

  void readData() {
    // The last four header bytes are the data size, lowest byte first: 10 27 00 00 means 10000.
    // The top byte is widened before the shift, so that a value of 0x80 or more does not end up in
    // the sign bit of an int.
    const std::size_t at = header_.size() - 4;
    const std::size_t size = header_[at] | header_[at + 1] << 8 | header_[at + 2] << 16 |
                             std::size_t{header_[at + 3]} << 24;
    data_.resize(size);
    auto self = shared_from_this();
    asio::async_read(socket_, asio::buffer(data_),
                     [self, size](const asio::error_code& e, std::size_t) {
                       if (e) return;
                       // A reply of the single byte 0xFF counts as a failure; its latency and its
                       // byte are still recorded.
                       self->done(size, size == 1 && self->data_[0] == 0xFF);
                     });
  }

  // An HTTP answer: the status line and headers, then Content-Length bytes
  // (part of which may have come with the headers).
  void readHttpHeader() {
    auto self = shared_from_this();
    // The read may take in more than the headers. headerSize ends just after the blank line, and
    // whatever follows it stays in input_ as the start of the body.
    asio::async_read_until(
        socket_, input_, "\r\n\r\n", [self](const asio::error_code& e, std::size_t headerSize) {
          if (e) return;
          std::string head(
              asio::buffers_begin(self->input_.data()),
              asio::buffers_begin(self->input_.data()) + static_cast<std::ptrdiff_t>(headerSize));
          self->input_.consume(headerSize);
          // Header names may come in any case, so the whole head is lowered and compared with
          // lower-case texts.
          for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          const bool ok = head.starts_with("http/1.1 200");
          const auto at = head.find("content-length:");
          // 15 is the length of "content-length:"; strtoull skips the blank after it and stops at
          // the line end. An answer without this header is taken to have no body.
          const std::size_t size =
              at == std::string::npos ? 0 : std::strtoull(head.c_str() + at + 15, nullptr, 10);
          // Only the rest of the body is read from the socket: with 10000 bytes announced and 1500
          // already buffered, 8500 remain. If nothing remains, the empty read completes without
          // waiting for data.
          const std::size_t buffered = std::min(size, self->input_.size());
          self->input_.consume(buffered);
          self->data_.resize(size - buffered);
          asio::async_read(self->socket_, asio::buffer(self->data_),
                           [self, size, ok](const asio::error_code& e2, std::size_t) {
                             if (!e2) self->done(size, !ok);
                           });
        });
  }

  // Closes the cycle for both protocols and starts the next request. The results need no lock: a
  // client's handlers all run on its context's one thread, and main reads them after joining the
  // threads.
  void done(std::size_t size, bool failed) {
    const auto elapsed = Clock::now() - started_;
    latenciesMs.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
    if (failed) ++failures;
    bytes += size;
    send();
  }

  asio::ip::tcp::socket socket_;
  const Options& options_;
  int next_;
  const std::atomic<bool>& running_;
  std::string name_;
  std::vector<std::uint8_t> request_;
  std::vector<std::uint8_t> header_;
  std::vector<std::uint8_t> data_;
  asio::streambuf input_;
  Clock::time_point started_;
};

// Expects ascending order and rounds the position down: for 200 values and p = 0.99, 0.99 × 199 =
// 197.01 picks index 197.
double percentile(std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
  return sorted[index];
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    // This switch has no value, so it is handled before the key and value pairs below.
    if (std::string(argv[i]) == "--http") {
      options.http = true;
      continue;
    }
    // A last key without a value ends the parsing; an unknown key is skipped together with its
    // value.
    if (i + 1 >= argc) break;
    const std::string key = argv[i];
    const std::string value = argv[++i];
    if (key == "--port") options.port = static_cast<unsigned short>(std::stoi(value));
    if (key == "--clients") options.clients = std::stoi(value);
    if (key == "--seconds") options.seconds = std::stoi(value);
    if (key == "--files") options.files = std::stoi(value);
    if (key == "--threads") options.threads = std::stoi(value);
    if (key == "--prefix") options.prefix = value;
  }
  // One event loop per thread, the clients dealt out in turn.
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  // At least one context is made, since the clients are dealt out modulo their number and the stop
  // timer sits on the first. The hint 1 fits, as just one thread runs each context.
  for (int i = 0; i < std::max(options.threads, 1); ++i) {
    contexts.push_back(std::make_unique<asio::io_context>(1));
  }
  std::atomic<bool> running{true};
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), options.port);
  std::vector<std::shared_ptr<Client>> clients;
  for (int i = 0; i < options.clients; ++i) {
    // Steps of 7 spread the starting files, so that the clients do not all ask for the same one at
    // once: with 100 files, client 15 starts at 105 % 100 = 5.
    clients.push_back(std::make_shared<Client>(*contexts[i % contexts.size()], options,
                                               (i * 7) % options.files, running));
    clients.back()->start(endpoint);
  }
  // Taken after all clients are connected, so connecting is not part of the measured time.
  const auto begin = Clock::now();
  asio::steady_timer stop(*contexts[0], std::chrono::seconds(options.seconds));
  stop.async_wait([&](const asio::error_code&) { running = false; });
  std::vector<std::thread> threads;
  for (auto& context : contexts) threads.emplace_back([&context] { context->run(); });
  for (auto& t : threads) t.join();
  // The real time is used instead of the requested one, because the last replies arrive after the
  // stop and are counted too.
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();

  std::vector<double> all;
  std::uint64_t bytes = 0, failures = 0;
  for (const auto& c : clients) {
    all.insert(all.end(), c->latenciesMs.begin(), c->latenciesMs.end());
    bytes += c->bytes;
    failures += c->failures;
  }
  std::sort(all.begin(), all.end());
  std::printf(
      "requests %zu failures %llu seconds %.2f req_per_s %.0f mb_per_s %.1f "
      "p50_ms %.3f p99_ms %.3f\n",
      all.size(), static_cast<unsigned long long>(failures), seconds,
      static_cast<double>(all.size()) / seconds,
      static_cast<double>(bytes) / seconds / (1024.0 * 1024.0), percentile(all, 0.50),
      percentile(all, 0.99));
  // Succeeds only if at least one reply came and none of them was a failure.
  return failures == 0 && !all.empty() ? 0 : 1;
}
