#include "service/listener.h"

#include <asio/post.hpp>

namespace hbnhelper {

Listener::Listener(std::uint16_t port, int backlog, asio::io_context* clientContext,
                   Handler handler)
    : clientContext_(clientContext != nullptr ? *clientContext : context_),
      acceptor_(context_),
      handler_(std::move(handler)) {
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  acceptor_.open(endpoint.protocol());
#ifndef _WIN32
  // Lets a restarted service bind again while old connections linger; on
  // Windows the same option would let two programs share the port.
  acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
#endif
  acceptor_.bind(endpoint);
  acceptor_.listen(backlog);
  port_ = acceptor_.local_endpoint().port();
}

Listener::~Listener() { close(); }

void Listener::start(platform::ThreadPriority priority) {
  acceptNext();
  thread_ = std::thread([this, priority] {
    platform::setCurrentThreadPriority(priority);
    context_.run();
  });
}

void Listener::acceptNext() {
  acceptor_.async_accept(clientContext_,
                         [this](const asio::error_code& error, asio::ip::tcp::socket socket) {
                           if (error == asio::error::operation_aborted || !acceptor_.is_open()) {
                             return;
                           }
                           if (!error) handler_(std::move(socket));
                           acceptNext();
                         });
}

void Listener::close() {
  if (thread_.joinable()) {
    asio::post(context_, [this] {
      asio::error_code ignored;
      acceptor_.close(ignored);
      context_.stop();
    });
    thread_.join();
  } else {
    asio::error_code ignored;
    acceptor_.close(ignored);
  }
}

}  // namespace hbnhelper
