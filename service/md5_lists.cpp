#include "service/md5_lists.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "common/text.h"

namespace hbnhelper {
namespace {

using Clock = std::chrono::steady_clock;

long long millisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

Bytes readFile(const std::filesystem::path& path) {
  std::error_code error;
  // On failure file_size returns the largest possible value, so the error check keeps a missing
  // file from being called too large; opening it below then reports the failure.
  if (std::filesystem::file_size(path, error) > kMaxListBytes && !error) {
    throw std::runtime_error("list too large");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.filename().string());
  Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path.filename().string());
  return data;
}

// A file that could not be written whole (a full disk) is removed rather
// than left to hold its part of the disk.
void writeFile(const std::filesystem::path& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.close();
  if (!out) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    throw std::runtime_error("cannot write " + path.filename().string());
  }
}

void removeQuietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

Md5Lists::Md5Lists(std::filesystem::path workDir, ServiceLog& log)
    : workDir_(std::move(workDir)), log_(log) {}

std::filesystem::path Md5Lists::file(std::string_view suffix) const {
  return workDir_ / (std::string(MD5FILE_NAME) + std::string(suffix));
}

// exchange is atomic, so of several simultaneous requests exactly one sees the old false. Nothing
// here sets the flag back, even after a failed load.
bool Md5Lists::acceptLoad() { return !isLoadedMd5ListFlag_.exchange(true); }

bool Md5Lists::ready() const {
  std::lock_guard lock(loadedMutex_);
  return isMD5Loadde_;
}

void Md5Lists::load(const std::string& url, ResourceHttp& http,
                    const platform::HttpOptions& options) {
  log_.log("{开始加载md5list列表...");
  auto start = Clock::now();
  Bytes body;
  const BodySink sink = [&body](const std::uint8_t* data, std::size_t size) {
    body.insert(body.end(), data, data + size);
    return true;
  };
  // A compressed list is never larger than the list it holds (but for a
  // few bytes of framing).
  constexpr std::uint64_t kMaxDownload = kMaxListBytes + 64 * 1024;
  DownloadResult list = http.get(url, options, {}, kMaxDownload, sink);
  if (!list.ok) {
    body.clear();
    list = http.get(url, options, {}, kMaxDownload, sink);
  }
  if (!list.ok) throw std::runtime_error("md5list download failed: " + list.error);
  log_.log("下载MD5耗时:" + std::to_string(millisecondsSince(start)));

  start = Clock::now();
  serverMD5Map_.clear();
  localMD5Map_.clear();
  bool serverDecoded = false;
  try {
    serverMD5Map_.assign(decodeChecksumList(body));
    serverDecoded = true;
  } catch (const std::exception& e) {
    serverMD5Map_.clear();
    log_.log(std::string("服务器MD5 解析 错误:") + e.what());
  }
  log_.log("加载serverMD5耗时:" + std::to_string(millisecondsSince(start)));

  bool localLoaded = false;
  const auto localFile = file("");
  std::error_code error;
  if (std::filesystem::exists(localFile, error)) {
    start = Clock::now();
    try {
      localMD5Map_.assign(decodeChecksumList(readFile(localFile)));
      localLoaded = true;
      log_.log("加载localMD5耗时:" + std::to_string(millisecondsSince(start)));
    } catch (const std::exception& e) {
      log_.log(std::string("加载localMD5 异常:") + e.what());
      std::error_code removeError;
      std::filesystem::remove(localFile, removeError);
      if (removeError) {
        log_.log("加载localMD5 异常 删除再异常:" + removeError.message());
      } else {
        log_.log("加载localMD5 异常 删除再成功");
      }
    }
  }
  if (!localLoaded && serverDecoded) {
    // The copies already on disk are taken to be those of this list.
    localMD5Map_.assign(serverMD5Map_.snapshot());
    try {
      const auto staged = file(".zlib");
      writeFile(staged, body);
      std::filesystem::rename(staged, localFile);
    } catch (const std::exception& e) {
      removeQuietly(file(".zlib"));
      log_.log(std::string("saveMD5File move ERROR") + e.what());
    }
  }
  {
    std::lock_guard lock(loadedMutex_);
    isMD5Loadde_ = true;
  }
  log_.log("加载md5list列表完成.");
}

// A path the server does not list is not fetched again; one missing only from the local list is.
// Checksums are compared without regard to case, so AB12 and ab12 count as equal.
bool Md5Lists::needsFetch(const std::string& path) const {
  if (!ready()) return false;
  const std::string key = launcher::asciiLower(path);
  const auto server = serverMD5Map_.find(key);
  if (!server) return false;
  const auto local = localMD5Map_.find(key);
  if (!local) return true;
  return !launcher::equalsIgnoreCase(*server, *local);
}

void Md5Lists::recordDownload(const std::string& name) {
  if (!ready()) return;
  const auto server = serverMD5Map_.find(name);
  if (!server) return;
  localMD5Map_.set(name, *server);
  // saveIfChanged holds this lock for its whole save. A download recorded meanwhile may be missing
  // from the snapshot being written, but it waits here and raises the flag after the save has
  // cleared it, so the next round writes it.
  std::lock_guard lock(changeMutex_);
  localmd5Change_ = true;
}

void Md5Lists::saveIfChanged() {
  std::lock_guard changeLock(changeMutex_);
  {
    // Held only for the check, so that ready() does not wait for the disk during a save.
    std::lock_guard loadedLock(loadedMutex_);
    if (!isMD5Loadde_) return;
  }
  if (!localmd5Change_) return;
  // A list that could not take the old one's place (another program holding
  // the file, say) is tried again next round rather than forgotten.
  if (save()) localmd5Change_ = false;
}

bool Md5Lists::save() {
  const ChecksumMap entries = localMD5Map_.snapshot();
  const auto records = file(".tmp");
  const auto staged = file(".zlib");
  bool stagedWhole = false;
  try {
    const Bytes encoded = encodeRecords(entries);
    writeFile(records, encoded);
    writeFile(staged, zlibCompress(encoded));
    stagedWhole = true;
  } catch (const std::exception& e) {
    // Neither temporary is of use after a failure.
    removeQuietly(records);
    removeQuietly(staged);
    log_.log(std::string("saveMD5File ERROR") + e.what());
  }
  // Only a whole new list may take the old one's place.
  bool replaced = false;
  if (stagedWhole) {
    try {
      std::filesystem::rename(staged, file(""));
      replaced = true;
    } catch (const std::exception& e) {
      removeQuietly(staged);
      log_.log(std::string("saveMD5File move ERROR") + e.what());
    }
  }
  try {
    Bytes text;
    for (const auto& [key, value] : entries) {
      text.insert(text.end(), key.begin(), key.end());
      text.insert(text.end(), value.begin(), value.end());
    }
    writeFile(file(".txt"), text);
  } catch (const std::exception& e) {
    log_.log(std::string("saveMD5File txt ERROR") + e.what());
  }
  return replaced;
}

}  // namespace hbnhelper
