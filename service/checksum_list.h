// The service's checksum lists: the codec (common/checksum_list_codec.h) and
// a map shared between its threads.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/checksum_list_codec.h"
#include "service/frame.h"

namespace hbnhelper {

using launcher::ChecksumMap;
using launcher::decodeChecksumList;
using launcher::encodeChecksumList;
using launcher::encodeRecords;
using launcher::kMaxListBytes;
using launcher::ListError;
using launcher::zlibCompress;

// A map from resource path to checksum text, safe to use from several threads.
class SyncedChecksumMap {
 public:
  std::optional<std::string> find(const std::string& key) const;
  void set(const std::string& key, const std::string& value);
  void assign(ChecksumMap entries);
  void clear();
  ChecksumMap snapshot() const;
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  ChecksumMap entries_;
};

}  // namespace hbnhelper
