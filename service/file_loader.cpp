#include "service/file_loader.h"

#include <asio/bind_executor.hpp>
#include <asio/post.hpp>
#include <stdexcept>
#include <system_error>

#include "common/text.h"
#include "service/hbnhelper.h"
#include "service/own_files.h"
#include "service/resource_address.h"
#include "service/safe_path.h"

namespace hbnhelper {
namespace {

// The largest data a reply frame's length can announce.
constexpr std::uint64_t kMaxReplyData = 0x7FFFFFFF;
// Replies waiting to go out before the connection takes no more requests: a
// client that sends requests without reading holds a few open files at most.
constexpr std::size_t kMaxQueuedReplies = 4;

constexpr std::string_view kRefused = "路径不在工作目录内:";
constexpr std::string_view kServiceFile = "拒绝访问服务自身的文件:";

asio::io_context::executor_type loopOf(asio::ip::tcp::socket& socket) {
  // The cast holds only for a socket made on an io_context; a socket of another execution context
  // must not be passed in.
  return static_cast<asio::io_context&>(
             asio::query(socket.get_executor(), asio::execution::context))
      .get_executor();
}

}  // namespace

FileLoader::FileLoader(HbnHelper& service, asio::ip::tcp::socket socket, std::uint64_t id)
    : service_(service),
      id_(id),
      loop_(loopOf(socket)),
      socket_(std::move(socket)),
      lastActive_(Clock::now().time_since_epoch().count()),
      awaitedSince_(Clock::now()),
      requestTimer_(loop_),
      writeTimer_(loop_) {
  asio::error_code error;
  const auto endpoint = socket_.remote_endpoint(error);
  if (!error) peer_ = endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

FileLoader::~FileLoader() = default;

void FileLoader::start() {
  asio::post(loop_, [self = shared_from_this()] {
    asio::error_code error;
    self->socket_.set_option(asio::ip::tcp::no_delay(true), error);
#ifndef _WIN32
    // Replies are sent as far as the socket takes them, never waiting in a call.
    if (!error) self->socket_.non_blocking(true, error);
#endif
    if (error) {
      self->service_.log().both(error.message(), self->peer_);
      self->closeNow();
      return;
    }
    self->watchRequest();
    self->readMore();
  });
}

void FileLoader::abort() {
  // Set before the post, so that a list load on a chore thread can see it even while the loop is
  // busy. It also keeps the errors that follow from the closing out of the log.
  aborted_ = true;
  asio::post(loop_, [self = shared_from_this()] { self->closeNow(); });
}

void FileLoader::readMore() {
  // One read at a time, as each read fills the same buffer_. After finish() or closeNow() no new
  // read begins.
  if (reading_ || ended_ || finishing_) return;
  reading_ = true;
  socket_.async_read_some(
      asio::buffer(buffer_),
      asio::bind_executor(
          loop_, [self = shared_from_this()](const asio::error_code& error, std::size_t size) {
            self->received(error, size);
          }));
}

void FileLoader::received(const asio::error_code& error, std::size_t size) {
  reading_ = false;
  if (ended_) return;
  if (error == asio::error::eof) {
    if (reader_.midFrame()) service_.log().both("请求帧不完整", peer_);
    service_.log().both("客户端断开连接", peer_);
    // The peer has gone: what is still queued for it goes nowhere.
    closeNow();
    return;
  }
  if (error) {
    if (!aborted_) service_.log().both(error.message(), peer_);
    closeNow();
    return;
  }
  const bool wasMidFrame = reader_.midFrame();
  const std::uint64_t eventsBefore = reader_.eventCount();
  reader_.push(buffer_.data(), size);
  anyByte_ = true;
  touch();
  // A frame began in these bytes: its deadline starts now.
  if (reader_.midFrame() && (!wasMidFrame || reader_.eventCount() != eventsBefore)) {
    awaitedSince_ = Clock::now();
    watchRequest();
  }
  handleEvents();
}

void FileLoader::touch() {
  lastActive_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

void FileLoader::watchRequest() {
  if (requestTimerArmed_ || ended_) return;
  requestTimerArmed_ = true;
  requestTimer_.expires_at(awaitedSince_ + service_.settings().requestTimeout);
  requestTimer_.async_wait(
      asio::bind_executor(loop_, [self = shared_from_this()](const asio::error_code&) {
        self->requestTimerArmed_ = false;
        if (self->ended_ || self->finishing_) return;
        const bool awaiting = !self->anyByte_ || self->reader_.midFrame();
        if (!awaiting) return;  // between requests: the client keeps it as long as it likes
        if (!self->reading_) {
          // The connection holds the rest back itself (a chore, replies not
          // taken yet): the client's time starts again when it reads.
          self->awaitedSince_ = Clock::now();
          self->watchRequest();
          return;
        }
        if (Clock::now() < self->awaitedSince_ + self->service_.settings().requestTimeout) {
          self->watchRequest();
          return;
        }
        self->service_.log().both(
            self->anyByte_ ? "请求帧不完整,超时关闭连接" : "客户端未发送请求,超时关闭连接",
            self->peer_);
        self->closeNow();
      }));
}

void FileLoader::handleEvents() {
  if (handling_) return;  // a reply queued by a request; the loop below goes on
  handling_ = true;
  try {
    // The conditions are tested again before each request, since the one before may have changed
    // them: after an initmd5 that starts a chore, a getfile behind it stays in reader_. With four
    // replies queued the next request waits until writesDone(), which comes when the queue is
    // empty. Finished downloads are queued regardless of this limit.
    while (!ended_ && !finishing_ && !choreRunning_ && outgoing_.size() < kMaxQueuedReplies &&
           reader_.hasEvent()) {
      const FrameReader::Event event = reader_.pop();
      switch (event.kind) {
        case FrameReader::Kind::PolicyRequest:
          queueRaw(service_.policy());
          break;
        case FrameReader::Kind::Frame:
          handle(parseRequest(event.text));
          break;
        case FrameReader::Kind::Error:
          service_.log().both(event.text, peer_);
          // Replies queued before the bad frame still go out; nothing after it is taken.
          finish();
          break;
      }
    }
  } catch (const std::exception& e) {
    // An error ends this connection only.
    service_.log().both(e.what(), peer_);
    closeNow();
  }
  handling_ = false;
  // Reading goes on only when reader_ has nothing left and nothing holds the connection up.
  // Otherwise the bytes stay in the socket, and TCP slows the client down.
  if (!ended_ && !finishing_ && !choreRunning_ && !reader_.hasEvent() &&
      outgoing_.size() < kMaxQueuedReplies) {
    readMore();
  }
}

void FileLoader::handle(const Request& request) {
  switch (request.command) {
    case Command::GetFile:
      getFile(request.path, request.prefix);
      break;
    case Command::InitMd5:
      initMd5(request.url);
      break;
    case Command::DeleteFile:
      deleteFile(request.path, false);
      break;
    case Command::DeletePath:
      deleteFile(request.path, true);
      break;
    case Command::Ignored:
      break;
  }
}

bool FileLoader::refusedAsServiceFile(const std::filesystem::path& file, const std::string& path) {
  if (!isServiceFile(service_.settings().workDir, file)) return false;
  service_.log().both(std::string(kServiceFile) + path, peer_);
  return true;
}

void FileLoader::getFile(const std::string& path, const std::string& prefix) {
  ServiceLog& log = service_.log();
  const std::filesystem::path& workDir = service_.settings().workDir;
  // The lines of a request served from disk go to the log in one write.
  ServiceLog::Batch lines;
  lines.add("请求加载资源" + path);
#ifdef __linux__
  // Most requests name a plain file below a folder: opened in one call that
  // proves it lies inside without links, it needs no closer look.
  if (auto opened = openPlainFile(path)) {
    serveFromDisk(path, std::move(lines), std::move(opened));
    return;
  }
#endif
  bool throughLink = false;
  const auto file = resolveInside(workDir, path, &throughLink);
  if (!file) {
    log.log(lines);
    log.both(std::string(kRefused) + path, peer_);
    queueReply(path, failureData());
    return;
  }
  // The service's own files lie directly in the working folder; on POSIX
  // systems a path deeper down can name one only through a symbolic link
  // or as a hard link (told by the opened file's link count below).
#ifdef _WIN32
  const bool mayBeOwn = true;
  (void)throughLink;
#else
  const std::filesystem::path relative = file->lexically_relative(workDir);
  // For the working folder /w, /w/a.txt gives "a.txt", one part, and may be an own file;
  // /w/img/a.png gives two parts and may not, unless a link was followed.
  const bool mayBeOwn = throughLink || std::distance(relative.begin(), relative.end()) == 1;
#endif
  if (mayBeOwn && isServiceFile(workDir, *file)) {
    log.log(lines);
    refusedAsServiceFile(*file, path);
    queueReply(path, failureData());
    return;
  }
  // A path the lists want fetched again skips the disk even when the file exists.
  if (!service_.lists().needsFetch(path)) {
    auto opened = ReadOnlyFile::open(*file);
    // The costlier comparison is made only for a file with more than one name. It comes after
    // opening because the link count is read from the opened file.
    if (opened && !mayBeOwn && opened->linkCount() > 1 && isServiceFile(workDir, *file)) {
      log.log(lines);
      refusedAsServiceFile(*file, path);
      queueReply(path, failureData());
      return;
    }
    std::error_code error;
    // A regular file that exists but cannot be opened also goes this way: opened is null, and the
    // client gets the failure reply instead of a download.
    if (opened || std::filesystem::is_regular_file(*file, error)) {
      serveFromDisk(path, std::move(lines), std::move(opened));
      return;
    }
  }
  log.log(lines);
  // A deeper path that gets here has not been compared with the service's own files yet, as the
  // check above needs an opened file. It has to be done before a download is asked for.
  if (!mayBeOwn && refusedAsServiceFile(*file, path)) {
    queueReply(path, failureData());
    return;
  }
  fetch(path, prefix);
}

#ifdef __linux__
// A nullptr is no refusal: getFile() then goes the longer way through resolveInside(), which
// decides. "a.txt" has no slash and always goes that way, "img/a.png" can be opened here.
std::shared_ptr<const ReadOnlyFile> FileLoader::openPlainFile(const std::string& path) {
  const auto relative = relativeInside(path);
  // Directly in the folder lie the service's own files: those get the
  // closer look.
  if (!relative || relative->find('/') == std::string::npos) return nullptr;
  if (service_.lists().needsFetch(path)) return nullptr;
  auto opened = ReadOnlyFile::openBeneath(service_.workFolder(), *relative);
  // Another name of the file (a hard link) could be one of the service's own.
  if (opened && opened->linkCount() > 1) return nullptr;
  return opened;
}
#endif

void FileLoader::serveFromDisk(const std::string& path, ServiceLog::Batch lines,
                               std::shared_ptr<const ReadOnlyFile> opened) {
  ServiceLog& log = service_.log();
  lines.add("准备读取文件" + path);
  lines.add("读取文件完毕" + path);
  log.log(lines);
  // A file of 2147483647 bytes is still sent; one byte more gets the failure reply, since the
  // frame could not announce its length.
  if (!opened || opened->size() > kMaxReplyData) {
    queueReply(path, failureData());
  } else if (opened->size() == 0) {
    log.log("文件下载失败data.Length==0{1}" + path);
    log.console(peer_ + "文件下载失败data.Length==0" + path);
  } else {
    // Taken out first because opened is moved away inside the reply, which needs the length after
    // that.
    const std::uint64_t size = opened->size();
    queueReply(OutgoingReply{replyHeader(path, static_cast<std::size_t>(size)), std::move(opened),
                             size, 0, path});
  }
}

void FileLoader::fetch(const std::string& path, const std::string& prefix) {
  if (cdn_.empty()) cdn_ = prefix;
  // The name is the address as the client wrote it without the
  // connection's prefix; the request goes out with the path encoded.
  std::string name = prefix + path;
  if (!launcher::isWebAddress(name)) {
    failed(name, "not a web address");
    return;
  }
  if (const auto at = name.find(cdn_); at != std::string::npos) name.erase(at, cdn_.size());
  service_.resourceDownloads().fetch(
      this, name, resourceAddress(prefix, path),
      [self = shared_from_this(), name](const ResourceDownloads::Outcome& outcome) {
        asio::post(self->loop_, [self, name, outcome] { self->delivered(name, outcome); });
      });
}

void FileLoader::delivered(const std::string& name, const ResourceDownloads::Outcome& outcome) {
  // leave() cannot take back an outcome that is already posted to the loop, so one may still
  // arrive after the end.
  if (ended_ || finishing_) return;
  // A refusal is logged on its own and does not decide the reply: that depends on whether there is
  // a file.
  if (!outcome.refusal.empty()) service_.log().both(outcome.refusal + name, peer_);
  if (!outcome.file) {
    failed(name, outcome.error);
    return;
  }
  queueReply(OutgoingReply{replyHeader(name, static_cast<std::size_t>(outcome.length)),
                           outcome.file, outcome.length, 0, name});
}

void FileLoader::failed(const std::string& name, const std::string& reason) {
  queueReply(name, failureData());
  service_.log().log("下载文件失败Callback" + name);
  if (!reason.empty()) service_.log().log("下载错误:" + name + " " + reason);
}

void FileLoader::initMd5(const std::string& url) {
  Md5Lists& lists = service_.lists();
  // When the load is not accepted, the request ends here without a reply or a log line, and the
  // next one is taken.
  if (!lists.acceptLoad()) return;
  service_.setUpdateListUrl(url);
  // The plain this is enough here and in deleteFile(), because runChore() holds a shared_ptr to
  // the object while the work runs. That also keeps aborted_ alive, whose address goes into the
  // download options.
  runChore([this, url] {
    service_.lists().load(url, service_.http(), service_.downloadOptions(&aborted_));
  });
}

void FileLoader::deleteFile(const std::string& path, bool folder) {
  ServiceLog& log = service_.log();
  log.log((folder ? "请求删除目录" : "请求删除资源") + path);
  const auto target = resolveInside(service_.settings().workDir, path);
  if (!target) {
    log.both(std::string(kRefused) + path, peer_);
    return;
  }
  if (refusedAsServiceFile(*target, path)) return;
  runChore([this, path, folder, target = *target] {
    try {
      // Looks at the target itself without following it: a symbolic link to a folder does not
      // count as a folder. A missing target is an error for a folder, but passes silently for a
      // file, as remove() then just returns false.
      const auto status = std::filesystem::symlink_status(target);
      if (folder) {
        if (!std::filesystem::is_directory(status)) throw std::runtime_error("not a folder");
        std::filesystem::remove_all(target);
      } else {
        if (std::filesystem::is_directory(status)) throw std::runtime_error("a folder");
        std::filesystem::remove(target);
      }
    } catch (const std::exception& e) {
      // Caught here so that a failed deletion only leaves a log line; an exception that reached
      // runChore() would end the connection.
      service_.log().log("请求删除资源" + path + " error ：" + e.what());
    }
  });
}

void FileLoader::runChore(std::function<void()> work) {
  // Set on the loop before the work is posted, so handleEvents() stops right after the current
  // request.
  choreRunning_ = true;
  asio::post(service_.chores(), [self = shared_from_this(), work = std::move(work)] {
    std::string error;
    try {
      work();
    } catch (const std::exception& e) {
      error = e.what();
      // An empty string stands for success below, so an exception without a message needs some
      // text.
      if (error.empty()) error = "error";
    }
    asio::post(self->loop_, [self, error] {
      self->choreRunning_ = false;
      // The connection may have closed while the work ran; the flag is cleared, but nothing more
      // is started.
      if (self->ended_) return;
      if (!error.empty()) {
        self->service_.log().both(error, self->peer_);
        self->closeNow();
        return;
      }
      // Takes the requests that waited in reader_, and reads on when there are none.
      self->handleEvents();
    });
  });
}

void FileLoader::queueReply(OutgoingReply reply) {
  outgoing_.push_back(std::move(reply));
  // While a write is under way, its own chain reaches the new reply. Otherwise writeNext() starts
  // here, and on POSIX systems it may have sent and removed the reply before it returns.
  if (!writing_) writeNext();
}

void FileLoader::queueReply(const std::string& name, const Bytes& data) {
  OutgoingReply reply;
  reply.head = encodeReply(name, data);
  reply.name = name;
  queueReply(std::move(reply));
}

void FileLoader::queueRaw(const std::string& bytes) {
  OutgoingReply reply;
  // The bytes go out as they are, without the frame that encodeReply() builds.
  reply.head.assign(bytes.begin(), bytes.end());
  queueReply(std::move(reply));
}

void FileLoader::writeNext() {
  if (ended_) return;
#ifdef _WIN32
  if (outgoing_.empty()) {
    // Cleared before writesDone(), which may queue new replies: queueReply() starts a write only
    // while writing_ is false.
    writing_ = false;
    writesDone();
    return;
  }
  writing_ = true;
  // Each piece gets the full write time, so a large reply may take longer in all as long as its
  // pieces keep going out.
  writeDeadline_ = Clock::now() + service_.settings().writeTimeout;
  watchWrite();
  sendPiece(socket_, outgoing_.front(),
            asio::bind_executor(loop_, [self = shared_from_this()](const asio::error_code& error) {
              if (self->ended_) return;
              if (error) {
                self->writeFailed(error);
                return;
              }
              // An unfinished reply stays at the front, and the next writeNext() sends its next
              // piece.
              if (self->outgoing_.front().complete()) self->outgoing_.pop_front();
              self->writeNext();
            }));
#else
  while (!outgoing_.empty()) {
    OutgoingReply& reply = outgoing_.front();
    const std::uint64_t before = reply.sent;
    const asio::error_code error = sendNow(socket_, reply);
    if (error == asio::error::would_block) {
      // Waits for the socket; a peer that takes nothing for the write time
      // loses the connection.
      if (!writing_ || reply.sent != before) {
        writeDeadline_ = Clock::now() + service_.settings().writeTimeout;
      }
      writing_ = true;
      watchWrite();
      // This waits for readiness only and sends nothing itself; writeNext() then tries the same
      // reply again from where it stopped.
      socket_.async_wait(asio::ip::tcp::socket::wait_write,
                         asio::bind_executor(
                             loop_, [self = shared_from_this()](const asio::error_code& waitError) {
                               if (self->ended_) return;
                               if (waitError) {
                                 self->writeFailed(waitError);
                                 return;
                               }
                               self->writeNext();
                             }));
      return;
    }
    if (error) {
      writeFailed(error);
      return;
    }
    outgoing_.pop_front();
  }
  // Cleared first, so that a reply queued from writesDone() starts a write of its own. When the
  // replies went out during handleEvents(), handling_ makes the nested call return, and the outer
  // loop goes on.
  writing_ = false;
  writesDone();
#endif
}

void FileLoader::writeFailed(const asio::error_code& error) {
  // An error of replyCategory() concerns the reply's own data, not the socket, and is logged with
  // the reply's name.
  if (error.category() == replyCategory() && !outgoing_.empty()) {
    // The frame's length is out already: only closing can end it.
    service_.log().both("读取文件不完整" + outgoing_.front().name, peer_);
  } else if (!aborted_ && !finishing_) {
    service_.log().both(error.message(), peer_);
  }
  closeNow();
}

void FileLoader::watchWrite() {
  // One timer wait serves many writes: a later deadline does not touch it, the handler compares
  // when it fires. With a write time of 10 s, a write begun at 0 s and renewed at 4 s has its
  // deadline at 14 s; the timer fires at 10 s, sees that and waits 4 s more.
  if (writeTimerArmed_) return;
  writeTimerArmed_ = true;
  writeTimer_.expires_at(writeDeadline_);
  writeTimer_.async_wait(
      asio::bind_executor(loop_, [self = shared_from_this()](const asio::error_code&) {
        self->writeTimerArmed_ = false;
        // Also covers the timer cancelled by closeNow(). When no write is waiting, the timer stays
        // off until the next watchWrite().
        if (self->ended_ || !self->writing_) return;
        if (Clock::now() < self->writeDeadline_) {
          self->watchWrite();
          return;
        }
        self->service_.log().both("发送超时,客户端不再接收", self->peer_);
        self->closeNow();
      }));
}

void FileLoader::writesDone() {
  touch();
  if (finishing_) {
    closeNow();
    return;
  }
  handleEvents();
}

void FileLoader::finish() {
  if (finishing_ || ended_) return;
  // From here on no request is taken, no read begins and delivered() drops its outcomes, so
  // outgoing_ can only shrink.
  finishing_ = true;
  // Downloads still running are not waited for.
  service_.resourceDownloads().leave(this);
  // With a write under way, writesDone() closes the connection later.
  if (!writing_ && outgoing_.empty()) closeNow();
}

void FileLoader::closeNow() {
  if (ended_) return;
  ended_ = true;
  aborted_ = true;
  asio::error_code error;
  socket_.shutdown(asio::socket_base::shutdown_both, error);
  socket_.close(error);
  if (error) service_.log().log("socket error close error" + error.message());
  writeTimer_.cancel();
  requestTimer_.cancel();
  outgoing_.clear();
  service_.resourceDownloads().leave(this);
  service_.clientEnded(id_);
}

}  // namespace hbnhelper
