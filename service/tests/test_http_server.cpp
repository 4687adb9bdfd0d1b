/*
 * Serves scripted answers from a thread of its own while a test sets routes and reads counters
 * from outside. The setters fill a map from path to route; once a request's headers are read,
 * answer() copies the route for its path and chooses how to reply. The mutex guards what both
 * sides touch: routes, request headers, counts and held requests. Once the thread runs, sockets
 * are used on it alone, so release() and the destructor post their work to it.
 */
#include "test_http_server.h"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>
#include <istream>

namespace testing_http {

// Lives as long as a shared_ptr to it does: pending handlers capture one, and held_ and waiting_
// store one. When the last goes, the socket closes.
struct TestHttpServer::Connection {
  explicit Connection(asio::io_context& context) : socket(context), pause(context) {}
  asio::ip::tcp::socket socket;
  asio::steady_timer pause;  // between the pieces of a paced body
  asio::streambuf request;
  std::string response;
};

TestHttpServer::TestHttpServer() : acceptor_(context_) {
  // Port 0 lets the system pick a free port, known only after the bind.
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
  acceptor_.open(endpoint.protocol());
  acceptor_.bind(endpoint);
  acceptor_.listen();
  port_ = acceptor_.local_endpoint().port();
  // The first accept is queued before the thread starts, since run() returns at once when the
  // context has no work.
  acceptNext();
  thread_ = std::thread([this] { context_.run(); });
}

TestHttpServer::~TestHttpServer() {
  asio::post(context_, [this] {
    asio::error_code ignored;
    acceptor_.close(ignored);
    for (auto& held : held_) held->socket.close(ignored);
    for (auto& held : waiting_) held.second->socket.close(ignored);
    // Paced answers may still have timers or writes pending; stop() makes run() return without
    // waiting for them, so that join() can finish.
    context_.stop();
  });
  thread_.join();
}

std::string TestHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestHttpServer::setBody(const std::string& path, std::string body) {
  setAnswer(path, 200, std::move(body));
}

void TestHttpServer::setAnswerWithHeaders(const std::string& path, int status, std::string body,
                                          std::string headers) {
  // setAnswer() locks the mutex itself, and std::mutex is not recursive, so it must return before
  // the lock below. It replaces the whole route, so the headers come after it.
  setAnswer(path, status, std::move(body));
  std::lock_guard lock(mutex_);
  routes_[path].headers = std::move(headers);
}

std::string TestHttpServer::requestHeaders(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto it = requestHeaders_.find(path);
  return it == requestHeaders_.end() ? std::string() : it->second;
}

void TestHttpServer::setAnswer(const std::string& path, int status, std::string body,
                               std::optional<std::int64_t> announced) {
  std::lock_guard lock(mutex_);
  Route route{std::move(body)};
  route.status = status;
  // With a body of 3 bytes, 10 announces 10 and sends 3, unset announces 3, and -1 leaves the
  // header out.
  if (announced && *announced < 0) {
    route.announced = false;
  } else {
    route.length = announced;
  }
  routes_[path] = std::move(route);
}

void TestHttpServer::setStalled(const std::string& path) {
  std::lock_guard lock(mutex_);
  routes_[path] = Route{{}, true};
}

void TestHttpServer::setUnannounced(const std::string& path, std::string body) {
  setAnswer(path, 200, std::move(body), -1);
}

void TestHttpServer::setPaced(const std::string& path, std::string body, std::size_t piece,
                              std::chrono::milliseconds pause) {
  std::lock_guard lock(mutex_);
  Route route{std::move(body)};
  // A piece of 0 marks a route as not paced in answer(), and sendPaced() would not advance with
  // it, so 1 is the least.
  route.piece = std::max<std::size_t>(piece, 1);
  route.pause = pause;
  routes_[path] = std::move(route);
}

void TestHttpServer::setHeld(const std::string& path, std::string body) {
  std::lock_guard lock(mutex_);
  routes_[path] = Route{std::move(body), false, true, true};
}

// Returns before the answers are sent. The route stays held, so a request that arrives afterwards
// waits for another release.
void TestHttpServer::release(const std::string& path) {
  asio::post(context_, [this, path] {
    std::vector<std::shared_ptr<Connection>> released;
    std::string body;
    {
      std::lock_guard lock(mutex_);
      std::erase_if(waiting_, [&](const auto& held) {
        if (held.first != path) return false;
        released.push_back(held.second);
        return true;
      });
      // The body is the one set at the time of the release, not when the request came.
      body = routes_[path].body;
    }
    for (const auto& connection : released) {
      connection->response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body;
      // asio::buffer() only points at the string, so the text lives in the connection, and the
      // handler's shared_ptr keeps it there until the write ends.
      asio::async_write(connection->socket, asio::buffer(connection->response),
                        [connection](const asio::error_code&, std::size_t) {
                          asio::error_code ignored;
                          connection->socket.shutdown(asio::socket_base::shutdown_send, ignored);
                        });
    }
  });
}

std::vector<std::string> TestHttpServer::heldPaths() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& held : waiting_) out.push_back(held.first);
  return out;
}

std::size_t TestHttpServer::mostHeld() const {
  std::lock_guard lock(mutex_);
  return mostHeld_;
}

int TestHttpServer::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

int TestHttpServer::totalRequests() const {
  std::lock_guard lock(mutex_);
  int total = 0;
  for (const auto& [path, count] : counts_) total += count;
  return total;
}

void TestHttpServer::acceptNext() {
  auto connection = std::make_shared<Connection>(context_);
  acceptor_.async_accept(connection->socket, [this, connection](const asio::error_code& error) {
    if (error) return;
    asio::async_read_until(connection->socket, connection->request, "\r\n\r\n",
                           [this, connection](const asio::error_code& readError, std::size_t) {
                             if (!readError) answer(connection);
                           });
    // Accepting again without waiting for the request lets several clients be served, or held, at
    // once.
    acceptNext();
  });
}

void TestHttpServer::answer(const std::shared_ptr<Connection>& connection) {
  std::istream in(&connection->request);
  std::string method, path;
  in >> method >> path;
  // getline() drops the \n but leaves the \r, so a line of just \r is the blank one that ends the
  // headers. Adding \n back keeps each line as it was sent.
  std::string line, headers;
  std::getline(in, line);  // the rest of the request line
  while (std::getline(in, line) && line != "\r") headers += line + "\n";
  Route route;
  bool found = false;
  {
    std::lock_guard lock(mutex_);
    ++counts_[path];
    requestHeaders_[path] = headers;
    const auto it = routes_.find(path);
    if (it != routes_.end()) {
      // A copy, so that the reply is built without the lock and a later setter changes only later
      // requests.
      route = it->second;
      found = true;
    }
  }
  if (found && route.held) {
    std::lock_guard lock(mutex_);
    waiting_.emplace_back(path, connection);
    mostHeld_ = std::max(mostHeld_, waiting_.size());
    return;
  }
  if (found && route.piece > 0) {
    connection->response =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(route.body.size()) +
        "\r\nConnection: close\r\n\r\n";
    // The headers above needed the body's size, so the move comes after them. Sharing the route
    // keeps the body in place for the writes still to come.
    auto paced = std::make_shared<const Route>(std::move(route));
    asio::async_write(connection->socket, asio::buffer(connection->response),
                      [this, connection, paced](const asio::error_code& error, std::size_t) {
                        if (!error) sendPaced(connection, paced, 0);
                      });
    return;
  }
  if (found && route.stalled) {
    connection->response = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
    // Without this reference the connection would go once the headers are written, closing the
    // socket and ending the stall.
    held_.push_back(connection);
  } else if (found) {
    const std::string statusLine = "HTTP/1.1 " + std::to_string(route.status) +
                                   (route.status == 200 ? " OK" : " Answer") + "\r\n";
    const std::string length = route.announced
                                   ? "Content-Length: " +
                                         std::to_string(route.length.value_or(
                                             static_cast<std::int64_t>(route.body.size()))) +
                                         "\r\n"
                                   : "";
    connection->response =
        statusLine + length + route.headers + "Connection: close\r\n\r\n" + route.body;
  } else {
    connection->response =
        "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
  }
  asio::async_write(
      connection->socket, asio::buffer(connection->response),
      [connection, stalled = found && route.stalled](const asio::error_code&, std::size_t) {
        if (stalled) return;
        asio::error_code ignored;
        connection->socket.shutdown(asio::socket_base::shutdown_send, ignored);
      });
}

void TestHttpServer::sendPaced(const std::shared_ptr<Connection>& connection,
                               const std::shared_ptr<const Route>& route, std::size_t offset) {
  if (offset >= route->body.size()) {
    asio::error_code ignored;
    connection->socket.shutdown(asio::socket_base::shutdown_send, ignored);
    return;
  }
  // For 10 bytes in pieces of 4 the calls send 4, 4 and 2 from offsets 0, 4 and 8; the one at
  // offset 10 ends the answer, after a last pause.
  const std::size_t length = std::min(route->piece, route->body.size() - offset);
  asio::async_write(
      connection->socket, asio::buffer(route->body.data() + offset, length),
      [this, connection, route, next = offset + length](const asio::error_code& error,
                                                        std::size_t) {
        if (error) return;  // the client has left
        connection->pause.expires_after(route->pause);
        connection->pause.async_wait([this, connection, route, next](const asio::error_code& e) {
          if (!e) sendPaced(connection, route, next);
        });
      });
}

}  // namespace testing_http
