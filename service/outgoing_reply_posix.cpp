// Replies on POSIX systems: send() for the head, sendfile() for the file on
// Linux (pread() and send() elsewhere), on a non-blocking socket.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "service/outgoing_reply.h"

#ifdef __linux__
#include <linux/openat2.h>
#include <sys/sendfile.h>
#include <sys/syscall.h>
#endif

namespace hbnhelper {
namespace {

// The most one call hands to the socket; the socket takes what fits in its
// buffer and says how much.
constexpr std::size_t kPiece = 1024 * 1024;

class ReplyCategory : public asio::error_category {
 public:
  const char* name() const noexcept override { return "reply"; }
  std::string message(int) const override { return "file shorter than announced"; }
};

#ifndef MSG_NOSIGNAL
constexpr int MSG_NOSIGNAL = 0;
#endif
#ifndef MSG_MORE
constexpr int MSG_MORE = 0;
#endif

// Sends file bytes from offset; the count sent, or -1 with errno.
ssize_t sendFileBytes(int socket, int file, std::uint64_t offset, std::size_t count) {
#ifdef __linux__
  off_t at = static_cast<off_t>(offset);
  return ::sendfile(socket, file, &at, count);
#else
  std::array<char, 64 * 1024> buffer;
  const ssize_t got =
      ::pread(file, buffer.data(), std::min(count, buffer.size()), static_cast<off_t>(offset));
  if (got <= 0) return got;
  return ::send(socket, buffer.data(), static_cast<std::size_t>(got), MSG_NOSIGNAL);
#endif
}

}  // namespace

const asio::error_category& replyCategory() {
  static const ReplyCategory category;
  return category;
}

void prepareSendingThread() {
  // A signal raised by a call is sent to the calling thread: blocked here, it
  // stays pending and the call returns EPIPE.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

namespace {

// Non-blocking, so that a FIFO in the folder cannot hold the caller.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

}  // namespace

#ifdef __linux__
OpenFolder::OpenFolder(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::shared_ptr<const ReadOnlyFile> ReadOnlyFile::openBeneath(const OpenFolder& folder,
                                                              const std::string& relative) {
#ifdef SYS_openat2
  if (folder.descriptor() < 0) return nullptr;
  open_how how{};
  how.flags = static_cast<std::uint64_t>(kOpenFlags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
  const int fd = static_cast<int>(
      ::syscall(SYS_openat2, folder.descriptor(), relative.c_str(), &how, sizeof(how)));
  return adopt(fd);
#else
  (void)folder;
  (void)relative;
  return nullptr;
#endif
}
#endif

std::shared_ptr<const ReadOnlyFile> ReadOnlyFile::open(const std::filesystem::path& path) {
  return adopt(::open(path.c_str(), kOpenFlags));
}

std::shared_ptr<const ReadOnlyFile> ReadOnlyFile::adopt(int fd) {
  if (fd < 0) return nullptr;
  auto file = std::make_shared<ReadOnlyFile>(Opened{});
  file->fd_ = fd;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  file->size_ = static_cast<std::uint64_t>(status.st_size);
  file->links_ = static_cast<std::uint64_t>(status.st_nlink);
  return file;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

asio::error_code sendNow(asio::ip::tcp::socket& socket, OutgoingReply& reply) {
  const int fd = socket.native_handle();
  while (!reply.complete()) {
    ssize_t n;
    if (reply.sent < reply.head.size()) {
      const int flags = MSG_NOSIGNAL | (reply.fileLength > 0 ? MSG_MORE : 0);
      n = ::send(fd, reply.head.data() + reply.sent, reply.head.size() - reply.sent, flags);
    } else {
      const std::uint64_t offset = reply.sent - reply.head.size();
      const auto count =
          static_cast<std::size_t>(std::min<std::uint64_t>(reply.fileLength - offset, kPiece));
      n = sendFileBytes(fd, reply.file->descriptor(), offset, count);
      if (n == 0) return {kFileShorterThanAnnounced, replyCategory()};
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return asio::error::would_block;
      return {errno, asio::system_category()};
    }
    reply.sent += static_cast<std::uint64_t>(n);
  }
  return {};
}

}  // namespace hbnhelper
