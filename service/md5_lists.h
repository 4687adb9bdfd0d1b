// The two checksum lists of the service and the rules around them: the
// server's list (what the content server publishes) and the local list (what
// the copies on disk were fetched as), loaded once per process by initmd5,
// consulted by getfile, saved to "updatelist.dat" by the saving thread.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/http.h"
#include "service/checksum_list.h"
#include "service/resource_http.h"
#include "service/service_log.h"

namespace hbnhelper {

inline constexpr std::string_view MD5FILE_NAME = "updatelist.dat";

class Md5Lists {
 public:
  Md5Lists(std::filesystem::path workDir, ServiceLog& log);

  // True for the first caller only: an initmd5 request is accepted once.
  bool acceptLoad();
  // Downloads and decodes the lists (a second try when the first download
  // fails). Throws std::runtime_error when both downloads fail; the lists
  // then stay not ready.
  // A list larger than kMaxListBytes is refused like one that cannot be
  // decoded.
  void load(const std::string& url, ResourceHttp& http, const platform::HttpOptions& options);

  bool ready() const;
  // Whether a file that exists must be fetched again (case rules as the
  // client names paths).
  bool needsFetch(const std::string& path) const;
  // After a download stored under name: the local list takes the server's
  // checksum for it.
  void recordDownload(const std::string& name);

  // Saves the local list when the lists are ready and it changed.
  void saveIfChanged();
  // Writes the local list: records to ".tmp", compressed to ".zlib", renamed
  // over "updatelist.dat" (so a crash leaves the old list or the new one),
  // then the text dump ".txt". true when the new list took its place.
  bool save();

  const SyncedChecksumMap& serverMap() const { return serverMD5Map_; }
  const SyncedChecksumMap& localMap() const { return localMD5Map_; }

 private:
  std::filesystem::path file(std::string_view suffix) const;

  std::filesystem::path workDir_;
  ServiceLog& log_;
  SyncedChecksumMap serverMD5Map_;
  SyncedChecksumMap localMD5Map_;
  std::atomic<bool> isLoadedMd5ListFlag_{false};
  mutable std::mutex loadedMutex_;
  bool isMD5Loadde_ = false;
  std::mutex changeMutex_;
  bool localmd5Change_ = false;
};

}  // namespace hbnhelper
