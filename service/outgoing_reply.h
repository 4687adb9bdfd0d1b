// A reply on its way to the client: the frame's header (or a whole small
// reply) from memory, then the data from a file, sent on Linux straight from
// the system's file cache without a copy through this process (on Windows in
// 64 KB pieces). Sending goes piece by piece as the socket takes it, so a
// client that reads slowly holds no more than the socket's own buffer.
#pragma once

#include <asio/ip/tcp.hpp>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "service/frame.h"

namespace hbnhelper {

#ifdef __linux__
// The working folder held open, so that files inside it are opened in one
// call that checks the whole way to them.
class OpenFolder {
 public:
  // Not open (descriptor -1) when the folder cannot be opened.
  explicit OpenFolder(const std::filesystem::path& path);
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  int descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};
#endif

// A file opened for reading, shared by the replies that send it. It stays
// readable when it is renamed, replaced or deleted while open.
class ReadOnlyFile {
  struct Opened {};

 public:
  // nullptr when the path names no regular file that can be opened.
  static std::shared_ptr<const ReadOnlyFile> open(const std::filesystem::path& path);
#ifdef __linux__
  // Opens relative (components joined by '/') inside the folder in one call
  // that takes no symbolic link on the way and cannot leave the folder
  // (openat2). nullptr when that fails for any reason, a link met or a
  // system without the call included: the caller then looks closer.
  static std::shared_ptr<const ReadOnlyFile> openBeneath(const OpenFolder& folder,
                                                         const std::string& relative);
#endif
  explicit ReadOnlyFile(Opened) {}
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  std::uint64_t size() const { return size_; }
  // How many names the file has (more than one: a hard link to it exists).
  std::uint64_t linkCount() const { return links_; }
#ifdef _WIN32
  void* handle() const { return handle_; }
#else
  int descriptor() const { return fd_; }
#endif

 private:
#ifndef _WIN32
  // Takes an open descriptor: the file, or nullptr (closing it) when it is
  // no regular file.
  static std::shared_ptr<const ReadOnlyFile> adopt(int fd);
#endif
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  std::uint64_t size_ = 0;
  std::uint64_t links_ = 1;
};

struct OutgoingReply {
  Bytes head;
  std::shared_ptr<const ReadOnlyFile> file;  // none: the head is the whole reply
  std::uint64_t fileLength = 0;              // the first fileLength bytes of the file
  std::uint64_t sent = 0;                    // of head and file together
  std::string name;                          // the reply's name, for the log
#ifdef _WIN32
  Bytes piece{};  // the piece of the file on its way
#endif

  std::uint64_t total() const { return head.size() + fileLength; }
  bool complete() const { return sent == total(); }
};

// A file that ended before fileLength bytes could be sent: the frame's
// length is out already, so only closing the connection can end it.
const asio::error_category& replyCategory();
inline constexpr int kFileShorterThanAnnounced = 1;

// Makes a send on this thread to a connection that the peer closed fail with
// an error instead of raising a signal that ends the process (sendfile has
// no flag for it). Called once by every thread that sends replies.
void prepareSendingThread();

#ifdef _WIN32
// Sends the next piece of the reply (what is left of the head with up to
// 64 KB of the file) and advances `sent`; the handler runs on the socket's
// event loop when the piece is out.
void sendPiece(asio::ip::tcp::socket& socket, OutgoingReply& reply,
               std::function<void(const asio::error_code&)> handler);
#else
// Sends as much of the reply as the socket takes now without waiting (the
// socket is in non-blocking mode): the head with send(MSG_MORE), then the file
// with sendfile. Returns no error when the reply is complete,
// asio::error::would_block when the socket is full (wait until it is
// writable, then call again), or the error that ends the connection.
asio::error_code sendNow(asio::ip::tcp::socket& socket, OutgoingReply& reply);
#endif

}  // namespace hbnhelper
