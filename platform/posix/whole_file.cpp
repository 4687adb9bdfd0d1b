// Whole-file saves on Linux: mkostemp beside the target, fsync, rename, and
// an fsync of the folder so that the rename itself outlives a crash.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/posix/open_file.h"

namespace platform {

namespace {

using posix::OpenFile;

// The fresh file is removed unless it was renamed over the target.
class FreshFile {
 public:
  explicit FreshFile(std::string path) : path_(std::move(path)) {}
  FreshFile(const FreshFile&) = delete;
  FreshFile& operator=(const FreshFile&) = delete;
  ~FreshFile() {
    if (!kept_) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Some file systems refuse to flush a folder; the save has succeeded anyway.
void flushFolder(const std::string& folder) {
  const OpenFile fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

// The fresh file is closed before it may be removed.
struct WholeFileWriter::Fresh {
  Fresh(std::string target, std::string folder, std::string path, int raw)
      : target(std::move(target)), folder(std::move(folder)), file(std::move(path)), fd(raw) {}
  std::string target;
  std::string folder;
  FreshFile file;
  OpenFile fd;
};

WholeFileWriter::WholeFileWriter(const std::filesystem::path& file) {
  state_ = WholeFileResult::CannotCreate;
  const std::string target = file.string();
  const std::string name = file.filename().string();
  if (name.empty() || name == "." || name == "..") return;
  const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";

  struct stat old {};
  const bool exists = ::lstat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return;
  const bool regular = exists && S_ISREG(old.st_mode);
  // A file that this user may not write stays as it is, as it would with
  // a rewrite in place.
  if (regular && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return;

  std::string pattern = folder + "/." + name + ".XXXXXX";
  const int raw = ::mkostemp(pattern.data(), O_CLOEXEC);  // mode 0600, never an existing name
  if (raw < 0) return;
  auto fresh = std::make_unique<Fresh>(target, folder, pattern, raw);
  if (regular) {
    // Ownership first: a change of owner clears the set-id bits.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fresh->fd.get(), old.st_uid, old.st_gid);
    }
    if (::fchmod(fresh->fd.get(), old.st_mode & 07777) != 0) return;
  }
  fresh_ = std::move(fresh);
  state_ = WholeFileResult::Ok;
}

WholeFileWriter::~WholeFileWriter() = default;

bool WholeFileWriter::write(std::string_view piece) {
  if (state_ != WholeFileResult::Ok) return false;
  if (!writeAll(fresh_->fd.get(), piece)) state_ = WholeFileResult::CannotWrite;
  return state_ == WholeFileResult::Ok;
}

WholeFileResult WholeFileWriter::commit() {
  if (state_ != WholeFileResult::Ok) return state_;
  state_ = WholeFileResult::CannotWrite;
  if (::fsync(fresh_->fd.get()) != 0 || !fresh_->fd.close()) return state_;
  if (::rename(fresh_->file.path().c_str(), fresh_->target.c_str()) != 0) return state_;
  fresh_->file.keep();
  flushFolder(fresh_->folder);
  state_ = WholeFileResult::Ok;
  return state_;
}

}  // namespace platform
