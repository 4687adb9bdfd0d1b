#include "service/file_loader.h"

#include <asio/write.hpp>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "common/paths.h"
#include "common/text.h"
#include "service/c_file.h"
#include "service/download_watchdog.h"
#include "service/hbnhelper.h"
#include "service/resource_address.h"
#include "service/safe_path.h"

namespace hbnhelper {
namespace {

// The largest data a reply frame's length can announce.
constexpr std::uint64_t kMaxReplyData = 0x7FFFFFFF;
constexpr std::size_t kSendPiece = 64 * 1024;

bool isWebAddress(std::string_view address) {
  return launcher::startsWith(launcher::asciiLower(address.substr(0, 8)), "http://") ||
         launcher::startsWith(launcher::asciiLower(address.substr(0, 8)), "https://");
}

constexpr std::string_view kRefused = "路径不在工作目录内:";
constexpr std::string_view kServiceFile = "拒绝访问服务自身的文件:";

// The files the service keeps for itself in its working folder.
bool isServiceFile(const std::filesystem::path& workDir, const std::filesystem::path& file) {
  const std::string list(MD5FILE_NAME);
  const std::string own[] = {std::string(kLogFileName), list, list + ".tmp", list + ".zlib",
                             list + ".txt"};
  const std::filesystem::path relative = file.lexically_relative(workDir);
  const bool directlyInside = std::distance(relative.begin(), relative.end()) == 1;
  std::error_code error;
  const bool exists = std::filesystem::exists(file, error);
  for (const auto& name : own) {
    if (directlyInside && launcher::equalsIgnoreCase(launcher::fromPath(relative), name)) {
      return true;
    }
    // Another spelling of the same file (a short name, a link).
    if (exists && std::filesystem::equivalent(file, workDir / name, error)) return true;
  }
  return false;
}

// A file of the download being received; deleted unless kept.
class StagedFile {
 public:
  explicit StagedFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~StagedFile() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void keep() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

// Where a download is received: next to its target, so that the finished
// file only needs renaming; in the working folder when the target has no
// folder yet that can be made.
std::filesystem::path stagingPath(const std::filesystem::path& workDir,
                                  const std::optional<std::filesystem::path>& target) {
  const std::string unique =
      ".part" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  if (target) {
    std::error_code error;
    std::filesystem::create_directories(target->parent_path(), error);
    if (!error) {
      std::filesystem::path staged = *target;
      staged += unique;
      return staged;
    }
  }
  return workDir / ("download" + unique);
}

}  // namespace

FileLoader::FileLoader(HbnHelper& service, asio::ip::tcp::socket socket)
    : service_(service), socket_(std::move(socket)) {
  asio::error_code error;
  const auto endpoint = socket_.remote_endpoint(error);
  if (!error) peer_ = endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

FileLoader::~FileLoader() {
  close();
  endDownloads();
}

void FileLoader::serve() {
  try {
    for (;;) {
      asio::error_code error;
      const std::size_t received = socket_.read_some(asio::buffer(buffer_), error);
      if (error == asio::error::eof || (error && aborted_)) {
        if (reader_.midFrame()) service_.log().both("请求帧不完整", peer_);
        service_.log().both("客户端断开连接", peer_);
        break;
      }
      if (error) throw std::system_error(error);
      reader_.push(buffer_.data(), received);
      while (reader_.hasEvent()) {
        const FrameReader::Event event = reader_.pop();
        switch (event.kind) {
          case FrameReader::Kind::PolicyRequest:
            sendRaw(service_.policy());
            break;
          case FrameReader::Kind::Frame:
            handle(parseRequest(event.text));
            break;
          case FrameReader::Kind::Error:
            throw std::runtime_error(event.text);
        }
      }
    }
  } catch (const std::exception& e) {
    service_.log().both(e.what(), peer_);
  }
  close();
  endDownloads();
}

void FileLoader::abort() {
  aborted_ = true;
  {
    std::lock_guard lock(socketMutex_);
    if (socketOpen_) {
      asio::error_code ignored;
      socket_.shutdown(asio::socket_base::shutdown_both, ignored);
#ifdef _WIN32
      // Winsock ends another thread's blocking receive only when the socket
      // is closed; the connection's thread then sees the error and ends.
      socket_.close(ignored);
      socketOpen_ = false;
#endif
    }
  }
  std::lock_guard lock(downloadsMutex_);
  for (auto& download : running_) download.cancel = true;
}

void FileLoader::close() {
  {
    std::lock_guard lock(socketMutex_);
    if (socketOpen_) {
      asio::error_code ignored;
      // Wakes a writer that waits on a client that no longer reads.
      socket_.shutdown(asio::socket_base::shutdown_both, ignored);
    }
  }
  std::lock_guard sendLock(sendMutex_);
  closed_ = true;
  std::lock_guard lock(socketMutex_);
  if (!socketOpen_) return;
  asio::error_code error;
  socket_.close(error);
  socketOpen_ = false;
  if (error) service_.log().log("socket error close error" + error.message());
}

void FileLoader::endDownloads() {
  {
    std::lock_guard lock(downloadsMutex_);
    downloadsEnded_ = true;
    for (auto& download : running_) download.cancel = true;
  }
  service_.downloads().cancel(this);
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
  // The lines of a request served from disk go to the log in one write.
  ServiceLog::Batch lines;
  lines.add("请求加载资源" + path);
  const auto file = resolveInside(service_.settings().workDir, path);
  if (!file) {
    log.log(lines);
    log.both(std::string(kRefused) + path, peer_);
    send(path, failureData());
    return;
  }
  if (isServiceFile(service_.settings().workDir, *file)) {
    log.log(lines);
    refusedAsServiceFile(*file, path);
    send(path, failureData());
    return;
  }
  std::error_code error;
  if (std::filesystem::is_regular_file(*file, error) && !service_.lists().needsFetch(path)) {
    lines.add("准备读取文件" + path);
    const CFile opened = openCFile(*file, "rb");
    const std::uint64_t size = opened ? std::filesystem::file_size(*file, error) : 0;
    if (!opened || error || size > kMaxReplyData) {
      lines.add("读取文件完毕" + path);
      log.log(lines);
      send(path, failureData());
    } else if (size == 0) {
      lines.add("读取文件完毕" + path);
      log.log(lines);
      log.log("文件下载失败data.Length==0{1}" + path);
      log.console(peer_ + "文件下载失败data.Length==0" + path);
    } else {
      // The file is read as it is sent; its lines go out before the answer.
      lines.add("读取文件完毕" + path);
      log.log(lines);
      // A file that shrank while it was sent leaves a frame that cannot end.
      if (!sendFile(path, opened.get(), size)) throw std::runtime_error("读取文件不完整" + path);
    }
    return;
  }
  log.log(lines);
  fetch(path, prefix);
}

void FileLoader::fetch(const std::string& path, const std::string& prefix) {
  std::string cdn;
  {
    std::lock_guard lock(sendMutex_);
    if (cdn_.empty()) cdn_ = prefix;
    cdn = cdn_;
  }
  // The name is the address as the client wrote it without the
  // connection's prefix; the request goes out with the path encoded.
  std::string name = prefix + path;
  if (!isWebAddress(name)) {
    failed(name, "not a web address");
    return;
  }
  if (const auto at = cdn.empty() ? std::string::npos : name.find(cdn); at != std::string::npos) {
    name.erase(at, cdn.size());
  }
  service_.downloads().submit(
      this, [this, name, url = resourceAddress(prefix, path)] { download(name, url); });
}

void FileLoader::download(const std::string& name, const std::string& url) {
  std::list<RunningDownload>::iterator entry;
  {
    std::lock_guard lock(downloadsMutex_);
    if (downloadsEnded_) return;
    entry = running_.emplace(running_.end());
  }
  struct Unregister {
    FileLoader& loader;
    std::list<RunningDownload>::iterator entry;
    ~Unregister() {
      std::lock_guard lock(loader.downloadsMutex_);
      loader.running_.erase(entry);
    }
  } unregister{*this, entry};

  try {
    const std::filesystem::path& workDir = service_.settings().workDir;
    const auto target = resolveInside(workDir, name);
    const bool storable = target && !isServiceFile(workDir, *target);
    StagedFile staged(stagingPath(workDir, storable ? target : std::nullopt));
    DownloadResult result;
    {
      CFile out = openCFile(staged.path(), "wb");
      if (!out) {
        failed(name, "cannot create " + launcher::fromPath(staged.path().filename()));
        return;
      }
      DownloadWatchdog::Watch watch(service_.watchdog(), entry->cancel);
      platform::HttpProgress progress;
      progress.onBegin = [&watch](std::int64_t) { watch.touch(); };
      progress.onWork = [&watch](std::int64_t) { watch.touch(); };
      const BodySink sink = [file = out.get()](const std::uint8_t* data, std::size_t size) {
        return std::fwrite(data, 1, size, file) == size;
      };
      result = service_.http().get(url, service_.downloadOptions(&entry->cancel), progress,
                                   service_.settings().maxDownloadBytes, sink);
      if (entry->cancel && result.ok) {
        result.ok = false;
        result.error = "cancelled";
      }
      if (std::fflush(out.get()) != 0 && result.ok) {
        result.ok = false;
        result.error = "cannot write " + launcher::fromPath(staged.path().filename());
      }
    }
    if (downloaded(name, target, storable, result, staged.path())) staged.keep();
  } catch (const std::exception& e) {
    // Whatever went wrong before the answer (memory, the disk) fails this
    // request only.
    failed(name, e.what());
  }
}

bool FileLoader::downloaded(const std::string& name,
                            const std::optional<std::filesystem::path>& target, bool storable,
                            const DownloadResult& result, const std::filesystem::path& staged) {
  {
    std::lock_guard lock(sendMutex_);
    if (closed_) return false;
  }
  ServiceLog& log = service_.log();
  if (!result.ok || result.received == 0 || !storable) {
    if (result.ok && result.received != 0) {
      log.both(std::string(target ? kServiceFile : kRefused) + name, peer_);
    }
    failed(name, result.error);
    return false;
  }
  {
    const CFile in = openCFile(staged, "rb");
    if (!in) {
      failed(name, "cannot open " + launcher::fromPath(staged.filename()));
      return false;
    }
    if (!sendFile(name, in.get(), result.received)) {
      // The frame's length is out already: only closing can end it.
      log.both("读取文件不完整" + name, peer_);
      std::lock_guard lock(socketMutex_);
      asio::error_code ignored;
      if (socketOpen_) socket_.shutdown(asio::socket_base::shutdown_both, ignored);
      return false;
    }
  }
  // The answer is out: what fails from here on is only logged.
  try {
    std::filesystem::rename(staged, *target);
  } catch (const std::exception& e) {
    // The received file goes (a folder in the way, say): it is not left
    // behind on every try.
    std::error_code ignored;
    std::filesystem::remove(staged, ignored);
    log.log(std::string("loader:") + e.what());
    return false;
  }
  service_.lists().recordDownload(name);
  log.log("下载文件成功" + name);
  log.log("创建文件成功" + name);
  return true;
}

void FileLoader::failed(const std::string& name, const std::string& reason) {
  {
    std::lock_guard lock(sendMutex_);
    if (closed_) return;
  }
  send(name, failureData());
  service_.log().log("下载文件失败Callback" + name);
  if (!reason.empty()) service_.log().log("下载错误:" + name + " " + reason);
}

void FileLoader::initMd5(const std::string& url) {
  Md5Lists& lists = service_.lists();
  if (!lists.acceptLoad()) return;
  service_.setUpdateListUrl(url);
  lists.load(url, service_.http(), service_.downloadOptions(&aborted_));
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
  try {
    const auto status = std::filesystem::symlink_status(*target);
    if (folder) {
      if (!std::filesystem::is_directory(status)) throw std::runtime_error("not a folder");
      std::filesystem::remove_all(*target);
    } else {
      if (std::filesystem::is_directory(status)) throw std::runtime_error("a folder");
      std::filesystem::remove(*target);
    }
  } catch (const std::exception& e) {
    log.log("请求删除资源" + path + " error ：" + e.what());
  }
}

void FileLoader::send(const std::string& name, const Bytes& data) {
  const Bytes header = replyHeader(name, data.size());
  std::lock_guard lock(sendMutex_);
  if (closed_) return;
  asio::error_code error;
  const std::array buffers{asio::buffer(header), asio::buffer(data)};
  asio::write(socket_, buffers, error);
}

bool FileLoader::sendFile(const std::string& name, std::FILE* file, std::uint64_t size) {
  const Bytes header = replyHeader(name, static_cast<std::size_t>(size));
  std::vector<std::uint8_t> piece(
      static_cast<std::size_t>(std::min<std::uint64_t>(size, kSendPiece)));
  std::lock_guard lock(sendMutex_);
  if (closed_) return true;
  asio::error_code error;
  asio::write(socket_, asio::buffer(header), error);
  for (std::uint64_t left = size; left > 0 && !error;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
    if (std::fread(piece.data(), 1, want, file) != want) return false;
    asio::write(socket_, asio::buffer(piece.data(), want), error);
    left -= want;
  }
  return true;
}

void FileLoader::sendRaw(const std::string& bytes) {
  std::lock_guard lock(sendMutex_);
  if (closed_) return;
  asio::error_code error;
  asio::write(socket_, asio::buffer(bytes), error);
}

}  // namespace hbnhelper
