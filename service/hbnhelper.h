// The resource cache service: the policy listeners, the main listener whose
// clients (one FileLoader each) are served by an event loop on a small pool
// of threads (one per core), the shared downloads and their queue, the
// checksum lists and their saving thread, and the exit timer that ends the
// service once the last client has been gone for a while.
#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"
#include "service/download_queue.h"
#include "service/download_watchdog.h"
#include "service/listener.h"
#include "service/md5_lists.h"
#include "service/outgoing_reply.h"
#include "service/port_table.h"
#include "service/resource_downloads.h"
#include "service/resource_http.h"
#include "service/service_log.h"

namespace hbnhelper {

inline constexpr std::string_view kConsoleBanner = "dedur0.3";

struct Settings {
  std::filesystem::path workDir;  // absolute; files are kept here
  Ports ports;
  std::uint16_t masterPolicyPort = kMasterPolicyPort;
  std::string policyDomain;
  // True when another process of the same name runs (the single-instance
  // rule); none: no check.
  std::function<bool()> otherInstanceRunning;
  std::FILE* console = nullptr;
  // checkExitTime: the wait after the last client before the service ends.
  std::chrono::milliseconds exitTime{15000};
  std::chrono::milliseconds savePeriod{60000};
  // A client of a policy port that has not been answered within this time
  // (it sent nothing) is closed.
  std::chrono::milliseconds policyTimeout{10000};
  // Request and read time-outs of downloads, and the watchdog's stall time.
  std::chrono::milliseconds downloadTimeout{45000};
  std::chrono::milliseconds watchdogTick{1000};
  // Downloads running at once, in all and per connection; the rest wait.
  // The client asks for a few resources at a time (a browser keeps about six
  // connections per server); eight in all keep the threads, sockets and open
  // files of downloads to a few dozen however many requests come.
  std::size_t maxDownloads = 8;
  std::size_t maxDownloadsPerConnection = 4;
  // The largest resource taken. Downloads go to disk, so this guards the
  // disk, not memory: game resources are a few MB, and a reply's length
  // field holds at most 2 GB.
  std::uint64_t maxDownloadBytes = 256u * 1024 * 1024;
  // A reply that the client takes nothing of for this long ends the
  // connection (a client that stopped reading holds nothing for longer).
  std::chrono::milliseconds writeTimeout{45000};
  // Threads of the event loop that serves the clients; 0: one per core.
  unsigned loopThreads = 0;
  // A client that has sent no byte this long after its connection was
  // accepted, or only part of a frame for this long, is closed: a request
  // frame is at most 1 KB, which any client sends in well under a second,
  // and the game client connects to ask. Between two requests a
  // connection stays open as long as its client keeps it.
  std::chrono::milliseconds requestTimeout{30000};
  // The most clients served at once (the program takes what its
  // descriptor limit leaves, clientLimitFor); 0: no limit. A new client
  // at the limit closes the one idle longest.
  std::size_t maxClients = 0;
};

// The clients that a limit of open descriptors leaves room for. The
// reserve covers what the service opens besides its clients (listeners,
// the event loops, the log, the downloads with their files, files being
// sent, policy clients): a quarter of the limit, at least 256, so that a
// new client always finds a descriptor; at least 16 clients are served.
std::size_t clientLimitFor(std::uint64_t descriptorLimit);

class FileLoader;

class HbnHelper {
 public:
  HbnHelper(Settings settings, ResourceHttp& http);
  ~HbnHelper();
  HbnHelper(const HbnHelper&) = delete;
  HbnHelper& operator=(const HbnHelper&) = delete;

  // Starts the service; false when it ended at once (another copy runs, or
  // the policy or main port cannot be opened).
  bool start();
  // Blocks until the service has shut down (idle exit or requestShutdown).
  void waitUntilEnded();
  void requestShutdown();
  bool ended() const;

  // The ports really listened on (0 when not listening).
  Ports listeningPorts() const;
  std::uint16_t listeningMasterPolicyPort() const;
  int runCount() const;

  // For the connections.
  const Settings& settings() const { return settings_; }
  ServiceLog& log() { return log_; }
  Md5Lists& lists() { return lists_; }
  ResourceHttp& http() { return http_; }
  DownloadWatchdog& watchdog() { return watchdog_; }
  DownloadQueue& downloads() { return downloads_; }
  ResourceDownloads& resourceDownloads() { return resourceDownloads_; }
#ifdef __linux__
  const OpenFolder& workFolder() const { return workFolder_; }
#endif
  // The event loop for the next client.
  asio::io_context& nextLoop();
  // Blocking work of the connections (the lists' loading, deletions).
  asio::thread_pool& chores() { return chores_; }
  // A connection has ended (called once per FileLoader).
  void clientEnded(std::uint64_t id);
  const std::string& policy() const { return policy_; }
  platform::HttpOptions downloadOptions(const std::atomic<bool>* cancel) const;
  // updatelisturl: the list address of the accepted initmd5.
  void setUpdateListUrl(const std::string& url);

 private:
  void startClient(asio::ip::tcp::socket socket);
  // At the client limit: closes the client idle longest.
  void closeLongestIdle();
  // One client fewer; the last one gone starts the idle exit timer.
  void clientGone();
  void servePolicy(asio::ip::tcp::socket socket);
  void saveLoop();
  void shutDown();
  void shutDownOnce();

  Settings settings_;
  ResourceHttp& http_;
  ServiceLog log_;
  Md5Lists lists_;
  DownloadWatchdog watchdog_;
  std::string policy_;
#ifdef __linux__
  OpenFolder workFolder_{settings_.workDir};
#endif

  // runCount, the exit timer and the end request.
  mutable std::mutex stateMutex_;
  std::condition_variable stateChanged_;
  int runCount_ = 0;
  std::optional<std::chrono::steady_clock::time_point> exitDeadline_;
  bool endflag_ = false;
  bool shutDown_ = false;
  std::once_flag shutDownOnce_;

  std::mutex urlMutex_;
  std::string updatelisturl_;

  // What a connection's pending work may hold on to lives longer than the
  // event loop: it goes first, with what is left in it.
  ResourceDownloads resourceDownloads_{*this};
  // One event loop per thread, each serving its share of the clients, so
  // that a connection's steps never wait for another thread's wake-up.
  struct Loop {
    Loop();
    asio::io_context context{1};
    asio::executor_work_guard<asio::io_context::executor_type> work{context.get_executor()};
    std::thread thread;
  };
  std::vector<std::unique_ptr<Loop>> loops_;
  std::atomic<std::size_t> nextLoop_{0};
  asio::thread_pool chores_{2};
  DownloadQueue downloads_;

  std::mutex clientsMutex_;
  std::map<std::uint64_t, std::weak_ptr<FileLoader>> clients_;
  std::uint64_t nextClientId_ = 0;

  std::unique_ptr<Listener> masterPolicyListener_;
  std::unique_ptr<Listener> policyListener_;
  std::unique_ptr<Listener> mainListener_;
  std::thread saveThread_;
};

}  // namespace hbnhelper
