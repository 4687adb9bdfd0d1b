// The new build as it arrives: its CRC-32 and, when this build checks
// signatures, its SHA-256 are taken piece by piece, and when it is to be
// stored the pieces go straight to its ".part" file. The ".part" file holds
// exactly the bytes received so far, in order, whatever ends the process, so
// that a later run can ask for the rest only (resumeFrom). No copy of the
// build is held in memory beyond what was kept from an earlier run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "common/crc_code.h"
#include "platform/signature_check.h"
#include "platform/types.h"

namespace launcher {

class StreamedDownload {
 public:
  // part: the ".part" file to fill, none when the build is not to be
  // stored; withDigest: the SHA-256 is wanted. Nothing is written before
  // startAfresh() or resumeFrom().
  StreamedDownload(std::optional<std::filesystem::path> part, bool withDigest);
  // What arrived stays in the ".part" file (for a later run to resume).
  ~StreamedDownload();
  StreamedDownload(const StreamedDownload&) = delete;
  StreamedDownload& operator=(const StreamedDownload&) = delete;

  // The build from its first byte: the ".part" file is emptied (made).
  void startAfresh();
  // The build goes on after kept, the bytes of the ".part" file from an
  // earlier run: they count in the checksums and the size, and what comes
  // is appended. False (nothing changed) when the file cannot be opened.
  bool resumeFrom(const platform::Bytes& kept);

  // The HTTP sink. A ".part" file that cannot be written does not stop the
  // download: the failure is reported where the build is stored.
  bool take(const std::uint8_t* data, std::size_t size);

  std::uint32_t crc() const { return crc_.value(); }
  std::int64_t size() const { return size_; }
  // The bytes that came from an earlier run.
  std::int64_t resumedAt() const { return resumedAt_; }
  // The SHA-256 of all that arrived (once); nullopt when it was not wanted
  // or the system's cryptography failed.
  std::optional<platform::Sha256Digest> digest();

  // The file the pieces went to, when there is one.
  const std::optional<std::filesystem::path>& part() const { return part_; }
  // Closes the ".part" file (Windows removes no open file); it takes no
  // more.
  void close();
  // Puts the ".part" file on the disk whole. Throws std::runtime_error
  // "Cannot create file \"<shownName>\"" when it could not be made, "Cannot
  // write file \"<shownName>\"" when the build did not all reach the disk.
  void commitPart(const std::string& shownName);

 private:
  void open(std::ios::openmode mode);

  std::optional<std::filesystem::path> part_;
  std::ofstream file_;
  bool opened_ = false;
  // After a failed write the file takes no more: what it holds stays a
  // beginning of the build.
  bool failed_ = false;
  bool withDigest_ = false;
  std::unique_ptr<platform::Sha256> sha_;
  Crc32 crc_;
  std::int64_t size_ = 0;
  std::int64_t resumedAt_ = 0;
};

}  // namespace launcher
