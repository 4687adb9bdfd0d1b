// One listening socket on 127.0.0.1 with its own thread and io_context. The
// accept loop runs until close(); every accepted socket goes to the handler
// on the listener's thread.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/thread_priority.h"

namespace hbnhelper {

// The pause after failed accepts. An accept that fails for want of
// resources (too many open files, no buffer space) would fail again at once
// while the connection waits in the backlog, so the loop waits 100 ms, twice
// as long after every further failure, at most 2 s; the first success ends
// the episode.
class AcceptBackoff {
 public:
  static constexpr std::chrono::milliseconds kFirst{100};
  static constexpr std::chrono::milliseconds kLongest{2000};

  // After a failure: the wait before the next accept.
  std::chrono::milliseconds failed();
  void succeeded() { next_ = std::chrono::milliseconds::zero(); }
  // True from the first failure until the next success.
  bool inEpisode() const { return next_ != std::chrono::milliseconds::zero(); }

 private:
  std::chrono::milliseconds next_{0};
};

class Listener {
 public:
  using Handler = std::function<void(asio::ip::tcp::socket)>;
  // Told of the first failed accept of every episode of failures.
  using ErrorHandler = std::function<void(const asio::error_code&)>;

  // The event loop that the next accepted socket will belong to.
  using ContextChooser = std::function<asio::io_context&()>;

  // Binds and listens (port 0: any free port); throws asio::system_error.
  // Accepted sockets belong to the context that chooseContext gives for
  // each, or without it to the listener's own context, where the handler
  // may start asynchronous work.
  Listener(std::uint16_t port, int backlog, ContextChooser chooseContext, Handler handler,
           ErrorHandler onAcceptError = nullptr);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  std::uint16_t port() const { return port_; }
  // Starts the accept loop on the listener's own thread, at the given
  // priority (the system may refuse a raise; the loop runs all the same).
  void start(platform::ThreadPriority priority = platform::ThreadPriority::Normal);
  // Ends the accept loop and waits for the thread.
  void close();

  // The io_context of the listener's thread, for work that belongs to it.
  asio::io_context& context() { return context_; }

 private:
  void acceptNext();

  asio::io_context context_;
  ContextChooser chooseContext_;
  asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  Handler handler_;
  ErrorHandler onAcceptError_;
  AcceptBackoff backoff_;
  asio::steady_timer retryTimer_;
  std::thread thread_;
};

}  // namespace hbnhelper
