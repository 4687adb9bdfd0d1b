/*
 * Accepts loopback connections through a chain of asynchronous accepts, one pending at a time. The
 * constructor binds and listens, start() queues the first accept and launches the thread, and
 * acceptNext() renews itself after each result, directly on success or through retryTimer_ after a
 * failure. close() ends the chain from inside that thread, so acceptor and timer are not used by
 * two threads at once.
 */
#include "service/listener.h"

#include <algorithm>
#include <asio/post.hpp>

namespace hbnhelper {

// Successive failures give 100, 200, 400, 800, 1600 and then 2000 ms.
std::chrono::milliseconds AcceptBackoff::failed() {
  next_ = next_ == std::chrono::milliseconds::zero() ? kFirst : std::min(next_ * 2, kLongest);
  return next_;
}

Listener::Listener(std::uint16_t port, int backlog, ContextChooser chooseContext, Handler handler,
                   ErrorHandler onAcceptError)
    : chooseContext_(std::move(chooseContext)),
      acceptor_(context_),
      handler_(std::move(handler)),
      onAcceptError_(std::move(onAcceptError)),
      retryTimer_(context_) {
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  acceptor_.open(endpoint.protocol());
#ifndef _WIN32
  // Lets a restarted service bind again while old connections linger; on
  // Windows the same option would let two programs share the port.
  acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
#endif
  acceptor_.bind(endpoint);
  acceptor_.listen(backlog);
  // Asked of the socket, since for port 0 the system chooses the number.
  port_ = acceptor_.local_endpoint().port();
}

Listener::~Listener() { close(); }

void Listener::start(platform::ThreadPriority priority) {
  // Queued before the thread starts, because run() returns at once when it has no work.
  acceptNext();
  thread_ = std::thread([this, priority] {
    platform::setCurrentThreadPriority(priority);
    context_.run();
  });
}

void Listener::acceptNext() {
  acceptor_.async_accept(chooseContext_ ? chooseContext_() : context_,
                         [this](const asio::error_code& error, asio::ip::tcp::socket socket) {
                           // is_open() also catches an accept that had already completed when
                           // close() ran.
                           if (error == asio::error::operation_aborted || !acceptor_.is_open()) {
                             return;
                           }
                           if (!error) {
                             backoff_.succeeded();
                             handler_(std::move(socket));
                             acceptNext();
                             return;
                           }
                           // Asked before failed(), which itself begins the episode; in the other
                           // order no error would be reported.
                           if (!backoff_.inEpisode() && onAcceptError_) onAcceptError_(error);
                           retryTimer_.expires_after(backoff_.failed());
                           retryTimer_.async_wait([this](const asio::error_code& waitError) {
                             if (!waitError && acceptor_.is_open()) acceptNext();
                           });
                         });
}

// Not to be called on the listener's own thread, which cannot join itself. A repeated call finds
// no thread and closes harmlessly again.
void Listener::close() {
  if (thread_.joinable()) {
    asio::post(context_, [this] {
      asio::error_code ignored;
      acceptor_.close(ignored);
      retryTimer_.cancel();
      context_.stop();
    });
    thread_.join();
  } else {
    asio::error_code ignored;
    acceptor_.close(ignored);
  }
}

}  // namespace hbnhelper
