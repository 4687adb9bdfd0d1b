// One listening socket on 127.0.0.1 with its own thread and io_context. The
// accept loop runs until close(); every accepted socket goes to the handler
// on the listener's thread.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/thread_priority.h"

namespace hbnhelper {

class Listener {
 public:
  using Handler = std::function<void(asio::ip::tcp::socket)>;

  // Binds and listens (port 0: any free port); throws asio::system_error.
  // Accepted sockets belong to clientContext (for blocking calls on
  // connection threads), or with nullptr to the listener's own context, where
  // the handler may start asynchronous work.
  Listener(std::uint16_t port, int backlog, asio::io_context* clientContext, Handler handler);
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
  asio::io_context& clientContext_;
  asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  Handler handler_;
  std::thread thread_;
};

}  // namespace hbnhelper
