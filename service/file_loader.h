// One client of the main port: reads its frames, answers getfile from the
// disk or by download, runs initmd5, delfile and delpath. Runs on the
// connection's own thread; downloads wait in the service's download queue
// and run on its workers.
#pragma once

#include <array>
#include <asio/ip/tcp.hpp>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "service/frame.h"
#include "service/resource_http.h"

namespace hbnhelper {

class HbnHelper;

class FileLoader {
 public:
  FileLoader(HbnHelper& service, asio::ip::tcp::socket socket);
  ~FileLoader();
  FileLoader(const FileLoader&) = delete;
  FileLoader& operator=(const FileLoader&) = delete;

  // Serves requests until the peer closes or an error ends the connection;
  // then closes the socket, drops its waiting downloads and waits for its
  // running ones.
  void serve();
  // From another thread: ends serve() soon.
  void abort();
  const std::string& peer() const { return peer_; }

 private:
  // A download of this connection while it runs on a worker.
  struct RunningDownload {
    std::atomic<bool> cancel{false};
  };

  void handle(const Request& request);
  void getFile(const std::string& path, const std::string& prefix);
  void fetch(const std::string& path, const std::string& prefix);
  // On a worker of the download queue.
  void download(const std::string& name, const std::string& url);
  // Answers the client; true when the received file took its target's place.
  bool downloaded(const std::string& name, const std::optional<std::filesystem::path>& target,
                  bool storable, const DownloadResult& result, const std::filesystem::path& staged);
  void failed(const std::string& name, const std::string& reason);
  void initMd5(const std::string& url);
  void deleteFile(const std::string& path, bool folder);
  // Refuses (with a log line) a path that names one of the service's own
  // files; true when refused.
  bool refusedAsServiceFile(const std::filesystem::path& file, const std::string& path);
  // Sends a reply frame unless the connection is gone; data must not be empty.
  void send(const std::string& name, const Bytes& data);
  // Sends a reply frame whose data is the first size bytes of the file.
  // false when the file gave fewer bytes: the frame cannot be completed.
  bool sendFile(const std::string& name, std::FILE* file, std::uint64_t size);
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
  bool downloadsEnded_ = false;
  std::list<RunningDownload> running_;
};

}  // namespace hbnhelper
