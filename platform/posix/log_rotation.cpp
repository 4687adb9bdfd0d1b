// The log's move aside, one process at a time: an advisory lock on a lock
// file beside the log ("<log>.lock"), which every process that writes the
// log takes before it moves the file, and the size looked at again under it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/open_file.h"
#include "platform/posix/posix_system.h"

namespace platform::posix {

bool PosixSystem::moveAsideIfFull(const Text& path, const Text& olderPath,
                                  std::uintmax_t fullBytes) {
  const Text lockPath = path + ".lock";
  // O_NOFOLLOW: a link planted at the lock's name leads nowhere.
  const OpenFile lock(::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (lock.get() < 0) return false;
  // Held by another process only for a look at the size and a rename.
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uintmax_t>(status.st_size) < fullBytes) {
    return false;  // moved by another process meanwhile, or never full
  }
  return std::rename(path.c_str(), olderPath.c_str()) == 0;  // closing releases the lock
}

}  // namespace platform::posix
