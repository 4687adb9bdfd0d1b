// Plain files on Linux: opened with O_NOFOLLOW (a symbolic link at the name
// fails with ELOOP), then fstat of the open file: a regular file with one
// link. O_NONBLOCK keeps a FIFO at the name from holding up the open.
#include "platform/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/open_file.h"

namespace platform {
namespace {

using posix::OpenFile;

PlainFileRead refused(std::string why) { return {false, {}, std::move(why)}; }

}  // namespace

PlainFileRead readPlainFile(const std::filesystem::path& file, std::int64_t limit) {
  const OpenFile fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ELOOP) return refused("a link, not a file of its own");
    return refused(std::string("cannot open: ") + std::strerror(errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return refused("cannot read its kind");
  if (!S_ISREG(info.st_mode)) return refused("not a regular file");
  if (info.st_nlink != 1) return refused("a file with other names (hard links)");
  if (info.st_size > limit) return refused("larger than " + std::to_string(limit) + " bytes");
  PlainFileRead read;
  read.content.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < read.content.size()) {
    const ssize_t n = ::read(fd.get(), read.content.data() + done, read.content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return refused("cannot read it whole");
    done += static_cast<std::size_t>(n);
  }
  read.ok = true;
  return read;
}

}  // namespace platform
