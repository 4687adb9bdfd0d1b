#include "service/resource_downloads.h"

#include <functional>
#include <stdexcept>
#include <thread>

#include "common/paths.h"
#include "service/c_file.h"
#include "service/download_watchdog.h"
#include "service/hbnhelper.h"
#include "service/own_files.h"
#include "service/safe_path.h"

namespace hbnhelper {
namespace {

constexpr std::string_view kRefused = "路径不在工作目录内:";
constexpr std::string_view kServiceFile = "拒绝访问服务自身的文件:";

// The file a download is received in; deleted unless kept. What was to be
// logged about it is logged once it is gone.
class StagedFile {
 public:
  StagedFile(std::filesystem::path path, ServiceLog& log) : path_(std::move(path)), log_(log) {}
  ~StagedFile() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    if (!logWhenGone_.empty()) log_.log(logWhenGone_);
  }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void keep() { path_.clear(); }
  void logWhenGone(std::string line) { logWhenGone_ = std::move(line); }

 private:
  std::filesystem::path path_;
  ServiceLog& log_;
  std::string logWhenGone_;
};

// A received file being sent: the staged file goes when the last reply that
// sends it is done (it is still open, and on Windows an open file's name
// stays until it is closed).
struct Received {
  Received(std::filesystem::path path, ServiceLog& log) : staged(std::move(path), log) {}
  StagedFile staged;
  std::shared_ptr<const ReadOnlyFile> file;  // closed before the staged file goes
};

// Where a download is received: next to its target, so that the finished
// file only needs renaming; in the working folder when the target has no
// folder yet that can be made.
std::filesystem::path stagingPath(const std::filesystem::path& workDir,
                                  const std::optional<std::filesystem::path>& target) {
  const std::string unique =
      ".part" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  if (target) {
    std::error_code error;
    std::filesystem::create_directories(target->parent_path(), error);
    if (!error) {
      std::filesystem::path staged = *target;
      staged += unique;
      return staged;
    }
  }
  return workDir / ("download" + unique);
}

}  // namespace

ResourceDownloads::ResourceDownloads(HbnHelper& service) : service_(service) {}

void ResourceDownloads::fetch(Owner owner, const std::string& name, const std::string& url,
                              Deliver deliver) {
  std::shared_ptr<Download> download;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    const Key key{url, name};
    if (const auto it = running_.find(key); it != running_.end() && !it->second->cancel) {
      it->second->waiters.push_back(Waiter{owner, std::move(deliver)});
      return;
    }
    download = std::make_shared<Download>();
    download->name = name;
    download->url = url;
    download->waiters.push_back(Waiter{owner, std::move(deliver)});
    running_[key] = download;
  }
  service_.downloads().submit(owner, [this, download] { run(download); });
}

void ResourceDownloads::leave(Owner owner) {
  std::lock_guard lock(mutex_);
  for (auto& [key, download] : running_) {
    std::erase_if(download->waiters, [owner](const Waiter& w) { return w.owner == owner; });
    if (download->waiters.empty()) download->cancel = true;
  }
}

void ResourceDownloads::cancelAll() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  for (auto& [key, download] : running_) {
    download->waiters.clear();
    download->cancel = true;
  }
}

std::size_t ResourceDownloads::active() const {
  std::lock_guard lock(mutex_);
  return running_.size();
}

void ResourceDownloads::run(const std::shared_ptr<Download>& download) {
  Outcome outcome;
  if (download->cancel) {
    outcome.error = "cancelled";
  } else {
    try {
      outcome = receive(*download);
    } catch (const std::exception& e) {
      // Whatever went wrong before the answer (memory, the disk) fails this
      // download only.
      outcome = Outcome{};
      outcome.error = e.what();
    }
  }
  finish(download, outcome);
}

ResourceDownloads::Outcome ResourceDownloads::receive(Download& download) {
  Outcome outcome;
  const std::string& name = download.name;
  const std::filesystem::path& workDir = service_.settings().workDir;
  const auto target = resolveInside(workDir, name);
  const bool storable = target && !isServiceFile(workDir, *target);
  auto received = std::make_shared<Received>(stagingPath(workDir, storable ? target : std::nullopt),
                                             service_.log());
  const std::filesystem::path& staged = received->staged.path();
  DownloadResult result;
  {
    CFile out = openCFile(staged, "wb");
    if (!out) {
      outcome.error = "cannot create " + launcher::fromPath(staged.filename());
      return outcome;
    }
    DownloadWatchdog::Watch watch(service_.watchdog(), download.cancel);
    platform::HttpProgress progress;
    progress.onBegin = [&watch](std::int64_t) { watch.touch(); };
    progress.onWork = [&watch](std::int64_t) { watch.touch(); };
    const BodySink sink = [file = out.get()](const std::uint8_t* data, std::size_t size) {
      return std::fwrite(data, 1, size, file) == size;
    };
    result = service_.http().get(download.url, service_.downloadOptions(&download.cancel), progress,
                                 service_.settings().maxDownloadBytes, sink);
    if (download.cancel && result.ok) {
      result.ok = false;
      result.error = "cancelled";
    }
    if (std::fflush(out.get()) != 0 && result.ok) {
      result.ok = false;
      result.error = "cannot write " + launcher::fromPath(staged.filename());
    }
  }
  if (!result.ok || result.received == 0 || !storable) {
    if (result.ok && result.received != 0) outcome.refusal = target ? kServiceFile : kRefused;
    outcome.error = result.error;
    return outcome;
  }
  {
    // Nobody waits any more: nothing else happens.
    std::lock_guard lock(mutex_);
    if (download.waiters.empty()) {
      outcome.error = "cancelled";
      return outcome;
    }
  }
  received->file = ReadOnlyFile::open(staged);
  if (!received->file || received->file->size() < result.received) {
    outcome.error = "cannot open " + launcher::fromPath(staged.filename());
    return outcome;
  }
  outcome.length = result.received;
  outcome.file = std::shared_ptr<const ReadOnlyFile>(received, received->file.get());
  // The file is open: it can be sent from under its new name, or from the
  // staged name until the last reply is out when it cannot take its place.
  try {
    std::filesystem::rename(staged, *target);
    received->staged.keep();
  } catch (const std::exception& e) {
    // The received file goes (a folder in the way, say): it is not left
    // behind on every try.
    received->staged.logWhenGone(std::string("loader:") + e.what());
    return outcome;
  }
  service_.lists().recordDownload(name);
  service_.log().log("下载文件成功" + name);
  service_.log().log("创建文件成功" + name);
  return outcome;
}

void ResourceDownloads::finish(const std::shared_ptr<Download>& download, const Outcome& outcome) {
  std::vector<Waiter> waiters;
  {
    std::lock_guard lock(mutex_);
    const auto it = running_.find(Key{download->url, download->name});
    if (it != running_.end() && it->second == download) running_.erase(it);
    waiters.swap(download->waiters);
  }
  for (const auto& waiter : waiters) waiter.deliver(outcome);
}

}  // namespace hbnhelper
