// Whole-file saves on Linux: mkostemp beside the target, fsync, rename, and
// an fsync of the folder so that the rename itself outlives a crash.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

WholeFileResult writeWholeFile(const std::filesystem::path& file, std::string_view content) {
  const std::string target = file.string();
  const std::string name = file.filename().string();
  if (name.empty() || name == "." || name == "..") return WholeFileResult::CannotCreate;
  const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";

  struct stat old {};
  const bool exists = ::lstat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return WholeFileResult::CannotCreate;
  const bool regular = exists && S_ISREG(old.st_mode);
  // A file that this user may not write stays as it is, as it would with
  // a rewrite in place.
  if (regular && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    return WholeFileResult::CannotCreate;

  std::string pattern = folder + "/." + name + ".XXXXXX";
  const int raw = ::mkostemp(pattern.data(), O_CLOEXEC);  // mode 0600, never an existing name
  if (raw < 0) return WholeFileResult::CannotCreate;
  FreshFile fresh(pattern);
  OpenFile fd(raw);

  if (regular) {
    // Ownership first: a change of owner clears the set-id bits.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd.get(), old.st_uid, old.st_gid);
    }
    if (::fchmod(fd.get(), old.st_mode & 07777) != 0) return WholeFileResult::CannotCreate;
  }
  if (!writeAll(fd.get(), content) || ::fsync(fd.get()) != 0 || !fd.close())
    return WholeFileResult::CannotWrite;
  if (::rename(fresh.path().c_str(), target.c_str()) != 0) return WholeFileResult::CannotWrite;
  fresh.keep();
  flushFolder(folder);
  return WholeFileResult::Ok;
}

}  // namespace platform
