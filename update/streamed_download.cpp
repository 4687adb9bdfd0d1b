#include "update/streamed_download.h"

#include <stdexcept>

namespace launcher {

StreamedDownload::StreamedDownload(std::optional<std::filesystem::path> part, bool withDigest)
    : part_(std::move(part)), withDigest_(withDigest) {
  if (withDigest_) sha_ = std::make_unique<platform::Sha256>();
}

StreamedDownload::~StreamedDownload() = default;

void StreamedDownload::open(std::ios::openmode mode) {
  file_ = std::ofstream();
  opened_ = false;
  failed_ = false;
  file_.open(*part_, std::ios::binary | std::ios::out | mode);
  opened_ = file_.is_open();
  failed_ = !opened_;
}

void StreamedDownload::startAfresh() {
  crc_ = Crc32();
  sha_.reset();
  if (withDigest_) sha_ = std::make_unique<platform::Sha256>();
  size_ = resumedAt_ = 0;
  if (part_) open(std::ios::trunc);
}

bool StreamedDownload::resumeFrom(const platform::Bytes& kept) {
  if (!part_) return false;
  open(std::ios::app);
  if (!opened_) return false;
  crc_ = Crc32();
  crc_.add(kept.data(), kept.size());
  sha_.reset();
  if (withDigest_) {
    sha_ = std::make_unique<platform::Sha256>();
    sha_->add(kept.data(), kept.size());
  }
  size_ = resumedAt_ = static_cast<std::int64_t>(kept.size());
  return true;
}

bool StreamedDownload::take(const std::uint8_t* data, std::size_t size) {
  crc_.add(data, size);
  if (sha_) sha_->add(data, size);
  // Each piece reaches the file as it comes (one write, as large as the
  // carrier's piece): a process killed the next moment keeps it.
  if (opened_ && !failed_) {
    file_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    file_.flush();
    if (!file_) failed_ = true;
  }
  size_ += static_cast<std::int64_t>(size);
  return true;
}

std::optional<platform::Sha256Digest> StreamedDownload::digest() {
  if (!sha_) return std::nullopt;
  std::optional<platform::Sha256Digest> result = sha_->finish();
  sha_.reset();
  return result;
}

void StreamedDownload::close() {
  if (file_.is_open()) file_.close();
  opened_ = false;
}

void StreamedDownload::commitPart(const std::string& shownName) {
  if (!part_ || !opened_) throw std::runtime_error("Cannot create file \"" + shownName + "\"");
  file_.close();
  const bool written = !failed_ && !file_.fail();
  opened_ = false;
  if (!written) throw std::runtime_error("Cannot write file \"" + shownName + "\"");
}

}  // namespace launcher
