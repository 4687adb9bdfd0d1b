// Whole-file saves that a crash cannot tear.
//
// The new content goes to a fresh file beside the target (a unique name,
// created exclusively), is flushed to the disk and then renamed over the
// target in one step: a reader, or the next run after a crash, finds either
// the old content or the new, never a mix or an empty file. A link standing
// at the target's name is replaced, never followed. The new file keeps the
// old one's permissions; a file that did not exist is readable and writable
// by its owner only. On every failure the target is left as it was and the
// fresh file is removed.
//
// Portable: each back end supplies its own implementation.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

namespace platform {

enum class WholeFileResult {
  Ok,
  CannotCreate,  // no file could be made beside the target, or the target may not be written
  CannotWrite,   // the content did not all reach the disk, or the rename failed
};

// The same save for content that arrives in pieces (a download): the fresh
// file is made at once, takes each piece as it comes, and is flushed and
// renamed over the target only by commit(). Left uncommitted, it is removed.
class WholeFileWriter {
 public:
  explicit WholeFileWriter(const std::filesystem::path& file);
  ~WholeFileWriter();
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  // Ok while every step has succeeded; else the first failure.
  WholeFileResult state() const { return state_; }
  // False once a piece has not all reached the file (state() says why).
  bool write(std::string_view piece);
  // Flushes and renames; the first failure when a step had failed before.
  WholeFileResult commit();

 private:
  struct Fresh;  // the back end's open fresh file
  std::unique_ptr<Fresh> fresh_;
  WholeFileResult state_ = WholeFileResult::Ok;
};

// The whole content at once: a writer that takes it as one piece.
inline WholeFileResult writeWholeFile(const std::filesystem::path& file, std::string_view content) {
  WholeFileWriter writer(file);
  writer.write(content);
  return writer.commit();
}

}  // namespace platform
