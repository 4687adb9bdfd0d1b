// One client of the main port: reads its frames, answers getfile from the
// disk or by download, runs initmd5, delfile and delpath. Runs on the
// connection's own thread; downloads finish on threads of their own.
#pragma once

#include <array>
#include <asio/ip/tcp.hpp>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "service/frame.h"

namespace hbnhelper {

class HbnHelper;

class FileLoader {
 public:
  FileLoader(HbnHelper& service, asio::ip::tcp::socket socket);
  ~FileLoader();
  FileLoader(const FileLoader&) = delete;
  FileLoader& operator=(const FileLoader&) = delete;

  // Serves requests until the peer closes or an error ends the connection;
  // then closes the socket and waits for this connection's downloads.
  void serve();
  // From another thread: ends serve() soon.
  void abort();
  const std::string& peer() const { return peer_; }

 private:
  struct Download {
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::thread thread;
  };

  void handle(const Request& request);
  void getFile(const std::string& path, const std::string& prefix);
  void fetch(const std::string& path, const std::string& prefix);
  void downloaded(const std::string& address, const std::string& prefix, bool ok,
                  const Bytes& data);
  void initMd5(const std::string& url);
  void deleteFile(const std::string& path, bool folder);
  // Sends a reply frame unless the connection is gone; data must not be empty.
  void send(const std::string& name, const Bytes& data);
  void sendRaw(const std::string& bytes);
  void close();
  void endDownloads();

  HbnHelper& service_;
  asio::ip::tcp::socket socket_;
  std::string peer_;
  std::array<std::uint8_t, 4096> buffer_{};
  FrameReader reader_;

  std::mutex sendMutex_;  // the socket's writes, closing, cdn_
  bool closed_ = false;
  std::string cdn_;

  std::mutex socketMutex_;  // shutting down and closing the socket
  bool socketOpen_ = true;
  std::atomic<bool> aborted_{false};

  std::mutex downloadsMutex_;
  std::list<Download> downloads_;
};

}  // namespace hbnhelper
