// The downloads of missing resources, shared: every connection that asks
// for the same address under the same name while its download runs waits
// for that one download instead of starting its own. A download runs in the
// service's download queue (counted against the connection that asked
// first), streams to a ".part" file beside its target, takes the target's
// place and is then sent to every connection still waiting, from the file.
// A download that no connection waits for any more is cancelled.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service/outgoing_reply.h"
#include "service/resource_http.h"

namespace hbnhelper {

class HbnHelper;

class ResourceDownloads {
 public:
  // A connection, as the key of its waits and of its share of the queue.
  using Owner = const void*;

  struct Outcome {
    // The received file and its length; none when the download failed.
    std::shared_ptr<const ReadOnlyFile> file;
    std::uint64_t length = 0;
    std::string error;  // why it failed, for the log
    // Set when the answer came but the name may not be stored: the log
    // line's start (the name follows).
    std::string refusal;
  };
  // Called once on a worker thread when the download ended.
  using Deliver = std::function<void(const Outcome&)>;

  explicit ResourceDownloads(HbnHelper& service);
  ResourceDownloads(const ResourceDownloads&) = delete;
  ResourceDownloads& operator=(const ResourceDownloads&) = delete;

  // Waits for the download of url stored as name, starting it unless it runs.
  void fetch(Owner owner, const std::string& name, const std::string& url, Deliver deliver);
  // The owner is gone: its waits end without a delivery.
  void leave(Owner owner);
  // Shutting down: every download is cancelled, no delivery is made.
  void cancelAll();

  // How many downloads run or wait now.
  std::size_t active() const;

 private:
  struct Waiter {
    Owner owner;
    Deliver deliver;
  };
  struct Download {
    std::string name;
    std::string url;
    std::vector<Waiter> waiters;
    std::atomic<bool> cancel{false};
  };
  using Key = std::pair<std::string, std::string>;  // address, name

  void run(const std::shared_ptr<Download>& download);
  Outcome receive(Download& download);
  // Ends the download and hands the outcome to those still waiting.
  void finish(const std::shared_ptr<Download>& download, const Outcome& outcome);

  HbnHelper& service_;
  mutable std::mutex mutex_;
  std::map<Key, std::shared_ptr<Download>> running_;
  bool stopped_ = false;
};

}  // namespace hbnhelper
