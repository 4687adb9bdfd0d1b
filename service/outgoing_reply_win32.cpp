// Replies on Windows: TransmitFile sends the head and a piece of the file in
// one overlapped call, completed through the socket's I/O completion port.
#include <mswsock.h>
#include <windows.h>
#include <winsock2.h>

#include <algorithm>
#include <asio/windows/overlapped_ptr.hpp>
#include <asio/write.hpp>

#include "service/outgoing_reply.h"

namespace hbnhelper {
namespace {

// One TransmitFile call sends at most this much of the file, so that a slow
// client's progress is seen piece by piece.
constexpr std::uint64_t kPiece = 1024 * 1024;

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
  if (!reply.file || reply.fileLength == 0) {
    asio::async_write(
        socket, asio::buffer(reply.head.data() + reply.sent, reply.head.size() - reply.sent),
        [&reply, handler = std::move(handler)](const asio::error_code& error, std::size_t n) {
          reply.sent += n;
          handler(error);
        });
    return;
  }
  const std::size_t headLeft =
      reply.sent < reply.head.size() ? reply.head.size() - static_cast<std::size_t>(reply.sent) : 0;
  const std::uint64_t offset = reply.sent + headLeft - reply.head.size();
  const std::uint64_t piece = std::min(reply.fileLength - offset, kPiece);
  asio::windows::overlapped_ptr operation(
      socket.get_executor(), [&reply, headLeft, piece, handler = std::move(handler)](
                                 const asio::error_code& error, std::size_t n) {
        if (error) {
          handler(error);
        } else if (n < headLeft + piece) {
          // The file ended early (it was cut short while being sent).
          handler(asio::error_code(kFileShorterThanAnnounced, replyCategory()));
        } else {
          reply.sent += headLeft + piece;
          handler(error);
        }
      });
  OVERLAPPED* overlapped = operation.get();
  overlapped->Offset = static_cast<DWORD>(offset);
  overlapped->OffsetHigh = static_cast<DWORD>(offset >> 32);
  TRANSMIT_FILE_BUFFERS buffers{};
  buffers.Head = reply.head.data() + (reply.head.size() - headLeft);
  buffers.HeadLength = static_cast<DWORD>(headLeft);
  const BOOL ok =
      TransmitFile(socket.native_handle(), static_cast<HANDLE>(reply.file->handle()),
                   static_cast<DWORD>(piece), 0, overlapped, headLeft > 0 ? &buffers : nullptr, 0);
  const DWORD lastError = WSAGetLastError();
  if (!ok && lastError != ERROR_IO_PENDING && lastError != WSA_IO_PENDING) {
    operation.complete(asio::error_code(static_cast<int>(lastError), asio::system_category()), 0);
  } else {
    operation.release();
  }
}

}  // namespace hbnhelper
