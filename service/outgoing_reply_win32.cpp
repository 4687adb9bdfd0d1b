// Replies on Windows: the head and a piece of the file read at its offset go
// out in one gathered overlapped send, 64 KB of file at a time.
//
// TransmitFile (the head and the file in one call, no copy) was the first
// choice; under Wine a transmit to a client that has left in the middle
// never completes and holds the event loop's thread, and the tests run
// there, so the pieces are copied.
#include <windows.h>
#include <winsock2.h>

#include <algorithm>
#include <array>
#include <asio/post.hpp>
#include <asio/write.hpp>

#include "service/outgoing_reply.h"

namespace hbnhelper {
namespace {

// The file's bytes read and sent at a time: what a reply holds in memory.
constexpr std::uint64_t kPiece = 64 * 1024;

class ReplyCategory : public asio::error_category {
 public:
  const char* name() const noexcept override { return "reply"; }
  std::string message(int) const override { return "file shorter than announced"; }
};

}  // namespace

const asio::error_category& replyCategory() {
  static const ReplyCategory category;
  return category;
}

void prepareSendingThread() {}

std::shared_ptr<const ReadOnlyFile> ReadOnlyFile::open(const std::filesystem::path& path) {
  // Shared for deleting too: a download may replace the file while it is
  // being sent.
  HANDLE handle = CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  auto file = std::make_shared<ReadOnlyFile>(Opened{});
  file->handle_ = handle;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return nullptr;
  }
  file->size_ = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  file->links_ = info.nNumberOfLinks;
  return file;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

void sendPiece(asio::ip::tcp::socket& socket, OutgoingReply& reply,
               std::function<void(const asio::error_code&)> handler) {
  const std::size_t headLeft =
      reply.sent < reply.head.size() ? reply.head.size() - static_cast<std::size_t>(reply.sent) : 0;
  const std::uint64_t offset = reply.sent + headLeft - reply.head.size();
  const auto want = static_cast<std::size_t>(std::min(reply.fileLength - offset, kPiece));
  reply.piece.resize(want);
  if (want > 0) {
    // A positional read: the file may be sent to several clients at once.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(reply.file->handle()), reply.piece.data(),
                  static_cast<DWORD>(want), &got, &at) ||
        got != want) {
      // The file ended early (it was cut short while being sent).
      asio::post(socket.get_executor(), [handler = std::move(handler)] {
        handler(asio::error_code(kFileShorterThanAnnounced, replyCategory()));
      });
      return;
    }
  }
  const std::array<asio::const_buffer, 2> buffers{
      asio::buffer(reply.head.data() + (reply.head.size() - headLeft), headLeft),
      asio::buffer(reply.piece)};
  asio::async_write(
      socket, buffers,
      [&reply, handler = std::move(handler)](const asio::error_code& error, std::size_t n) {
        reply.sent += n;
        handler(error);
      });
}

}  // namespace hbnhelper
