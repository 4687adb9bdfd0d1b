#include "update/streamed_download.h"

#include <stdexcept>
#include <string_view>

#include "base/file_bytes.h"

namespace launcher {
namespace {

constexpr std::size_t kWriteSize = 256 * 1024;

}  // namespace

StreamedDownload::StreamedDownload(std::optional<std::filesystem::path> part, bool withDigest)
    : part_(std::move(part)) {
  if (part_) {
    writer_ = std::make_unique<platform::WholeFileWriter>(*part_);
    pending_.reserve(kWriteSize);
  }
  if (withDigest) sha_ = std::make_unique<platform::Sha256>();
}

bool StreamedDownload::take(const std::uint8_t* data, std::size_t size) {
  crc_.add(data, size);
  if (sha_) sha_->add(data, size);
  if (writer_) {
    pending_.append(reinterpret_cast<const char*>(data), size);
    if (pending_.size() >= kWriteSize) flush();
  }
  size_ += static_cast<std::int64_t>(size);
  return true;
}

void StreamedDownload::flush() {
  // After a failed write the writer keeps its failure and takes no more.
  writer_->write(pending_);
  pending_.clear();
}

std::optional<platform::Sha256Digest> StreamedDownload::digest() {
  if (!sha_) return std::nullopt;
  std::optional<platform::Sha256Digest> result = sha_->finish();
  sha_.reset();
  return result;
}

void StreamedDownload::commitPart(const std::string& shownName) {
  if (!writer_) throw std::runtime_error("Cannot create file \"" + shownName + "\"");
  flush();
  const platform::WholeFileResult result = writer_->commit();
  writer_.reset();  // an uncommitted fresh file is gone from here on
  throwIfNotSaved(result, shownName);
}

}  // namespace launcher
