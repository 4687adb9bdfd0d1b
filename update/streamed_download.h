// The new build as it arrives: its CRC-32 and, when this build checks
// signatures, its SHA-256 are taken piece by piece, and when it is to be
// stored the pieces go straight to its ".part" file (a whole-file save
// committed only once the build has passed its checks). No copy of the
// build is held in memory, whatever its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/crc_code.h"
#include "platform/signature_check.h"
#include "platform/whole_file.h"

namespace launcher {

class StreamedDownload {
 public:
  // part: the ".part" file to fill, none when the build is not to be
  // stored; withDigest: the SHA-256 is wanted.
  StreamedDownload(std::optional<std::filesystem::path> part, bool withDigest);

  // The HTTP sink. A ".part" file that cannot be written does not stop the
  // download: the failure is reported where the build is stored.
  bool take(const std::uint8_t* data, std::size_t size);

  std::uint32_t crc() const { return crc_.value(); }
  std::int64_t size() const { return size_; }
  // The SHA-256 of all that arrived (once); nullopt when it was not wanted
  // or the system's cryptography failed.
  std::optional<platform::Sha256Digest> digest();

  // The file the pieces went to, when there is one.
  const std::optional<std::filesystem::path>& part() const { return part_; }
  // Puts the ".part" file in place. Throws std::runtime_error "Cannot create
  // file \"<shownName>\"" when it could not be made, "Cannot write file
  // \"<shownName>\"" when the build did not all reach the disk.
  void commitPart(const std::string& shownName);

 private:
  // Writes what is pending to the file.
  void flush();

  std::optional<std::filesystem::path> part_;
  std::unique_ptr<platform::WholeFileWriter> writer_;
  // Pieces gathered for the next write: a transfer hands a few kilobytes at
  // a time, a write of each would cost more than the transfer.
  std::string pending_;
  std::unique_ptr<platform::Sha256> sha_;
  Crc32 crc_;
  std::int64_t size_ = 0;
};

}  // namespace launcher
