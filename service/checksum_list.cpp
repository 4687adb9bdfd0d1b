/*
 * Guards one map with one mutex: each method holds the lock for its whole body and returns copies,
 * so no caller keeps a reference into the map. A find() followed by a set() is two steps, between
 * which another thread may write.
 */
#include "service/checksum_list.h"

namespace hbnhelper {

std::optional<std::string> SyncedChecksumMap::find(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void SyncedChecksumMap::set(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  entries_[key] = value;
}

void SyncedChecksumMap::assign(ChecksumMap entries) {
  std::lock_guard lock(mutex_);
  entries_ = std::move(entries);
}

void SyncedChecksumMap::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

ChecksumMap SyncedChecksumMap::snapshot() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::size_t SyncedChecksumMap::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace hbnhelper
