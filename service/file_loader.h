// One client of the main port: reads its frames, answers getfile from the
// disk or by download, runs initmd5, delfile and delpath. Everything of one
// connection runs on its event loop (one of the service's, each run by one
// thread), one step after the other, so its requests are taken in the order
// they came; nothing on the loop waits: replies go out as the socket takes them (files straight
// from the disk), downloads run in the download queue, the checksum lists'
// loading and deletions on the service's chore threads, and the connection
// takes its next request when they are done.
#pragma once

#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "service/frame.h"
#include "service/outgoing_reply.h"
#include "service/resource_downloads.h"
#include "service/service_log.h"

namespace hbnhelper {

class HbnHelper;

class FileLoader : public std::enable_shared_from_this<FileLoader> {
 public:
  // The socket belongs to the service's event loop.
  FileLoader(HbnHelper& service, asio::ip::tcp::socket socket, std::uint64_t id);
  ~FileLoader();
  FileLoader(const FileLoader&) = delete;
  FileLoader& operator=(const FileLoader&) = delete;

  // Starts serving. When the connection has ended (the peer closed, an
  // error, abort()), the service is told through clientEnded(id).
  void start();
  // From any thread: ends the connection soon.
  void abort();
  // True once abort() was called or the connection has ended.
  bool aborting() const { return aborted_; }
  // When the connection last received or sent a whole request or reply
  // (its acceptance at first), from any thread: the one idle longest is
  // closed first when connections run short.
  std::chrono::steady_clock::time_point lastActive() const {
    return std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(lastActive_.load(std::memory_order_relaxed)));
  }
  const std::string& peer() const { return peer_; }

 private:
  using Clock = std::chrono::steady_clock;

  void readMore();
  void received(const asio::error_code& error, std::size_t size);
  void touch();
  // Closes a connection that has sent no byte, or only part of a frame,
  // for the request time: a timer runs only while one is awaited and is
  // moved on lazily, so a request that arrives whole costs it nothing.
  void watchRequest();
  // Takes the next requests while nothing holds the connection up.
  void handleEvents();
  void handle(const Request& request);
  void getFile(const std::string& path, const std::string& prefix);
#ifdef __linux__
  // The file when the path names an existing regular file below a folder,
  // reached without links and not to be fetched again; else nullptr.
  std::shared_ptr<const ReadOnlyFile> openPlainFile(const std::string& path);
#endif
  // Answers with the opened file (the failure reply without one).
  void serveFromDisk(const std::string& path, ServiceLog::Batch lines,
                     std::shared_ptr<const ReadOnlyFile> opened);
  void fetch(const std::string& path, const std::string& prefix);
  void delivered(const std::string& name, const ResourceDownloads::Outcome& outcome);
  void failed(const std::string& name, const std::string& reason);
  void initMd5(const std::string& url);
  void deleteFile(const std::string& path, bool folder);
  // Runs blocking work on a chore thread; the connection takes no request
  // until it is done. An exception from it ends the connection.
  void runChore(std::function<void()> work);
  // Refuses (with a log line) a path that names one of the service's own
  // files; true when refused.
  bool refusedAsServiceFile(const std::filesystem::path& file, const std::string& path);

  void queueReply(OutgoingReply reply);
  // A reply from memory; data must not be empty.
  void queueReply(const std::string& name, const Bytes& data);
  void queueRaw(const std::string& bytes);
  void writeNext();
  void writeFailed(const asio::error_code& error);
  void watchWrite();
  void writesDone();
  // No more requests: the connection closes once its replies are out.
  void finish();
  void closeNow();

  HbnHelper& service_;
  const std::uint64_t id_;
  // The connection's event loop, run by one thread: its handlers never run
  // at the same time.
  asio::io_context::executor_type loop_;
  asio::ip::tcp::socket socket_;
  std::string peer_;
  std::array<std::uint8_t, 4096> buffer_{};
  FrameReader reader_;
  std::string cdn_;

  bool reading_ = false;
  bool handling_ = false;  // inside handleEvents
  bool choreRunning_ = false;
  bool finishing_ = false;
  bool ended_ = false;
  std::atomic<bool> aborted_{false};  // also cancels the lists' download
  std::atomic<Clock::rep> lastActive_;

  // The request awaited since: the acceptance (no byte yet) or the start
  // of the frame that is not whole yet.
  bool anyByte_ = false;
  Clock::time_point awaitedSince_;
  asio::steady_timer requestTimer_;
  bool requestTimerArmed_ = false;

  std::deque<OutgoingReply> outgoing_;
  bool writing_ = false;  // waiting for the socket to take more
  // A write that makes no progress until writeDeadline_ ends the connection.
  asio::steady_timer writeTimer_;
  Clock::time_point writeDeadline_{};
  bool writeTimerArmed_ = false;
};

}  // namespace hbnhelper
