#include "service/file_loader.h"

#include <asio/write.hpp>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "common/paths.h"
#include "common/text.h"
#include "service/c_file.h"
#include "service/download_watchdog.h"
#include "service/hbnhelper.h"
#include "service/safe_path.h"

namespace hbnhelper {
namespace {

bool readWholeFile(const std::filesystem::path& path, Bytes& data) {
  const CFile file = openCFile(path, "rb");
  if (!file) return false;
  // Unbuffered: the data goes straight from the system into the reply.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file.get());
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
  data.resize(static_cast<std::size_t>(size));
  return std::fread(data.data(), 1, data.size(), file.get()) == data.size();
}

// Replaces the file through a private temporary in the same folder, so that
// a reader never sees half of it.
void replaceFile(const std::filesystem::path& target, const Bytes& data) {
  std::filesystem::create_directories(target.parent_path());
  const std::size_t unique = std::hash<std::thread::id>{}(std::this_thread::get_id());
  std::filesystem::path staged = target;
  staged += ".part" + std::to_string(unique);
  {
    std::ofstream out(staged, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(staged, ignored);
      throw std::runtime_error("cannot write " + launcher::fromPath(target.filename()));
    }
  }
  std::filesystem::rename(staged, target);
}

bool isWebAddress(std::string_view address) {
  return launcher::startsWith(launcher::asciiLower(address.substr(0, 8)), "http://") ||
         launcher::startsWith(launcher::asciiLower(address.substr(0, 8)), "https://");
}

constexpr std::string_view kRefused = "路径不在工作目录内:";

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
    }
  }
  std::lock_guard lock(downloadsMutex_);
  for (auto& download : downloads_) download.cancel = true;
}

void FileLoader::close() {
  {
    std::lock_guard lock(socketMutex_);
    if (!socketOpen_) return;
    asio::error_code ignored;
    // Wakes a writer that waits on a client that no longer reads.
    socket_.shutdown(asio::socket_base::shutdown_both, ignored);
  }
  std::lock_guard sendLock(sendMutex_);
  closed_ = true;
  std::lock_guard lock(socketMutex_);
  asio::error_code error;
  socket_.close(error);
  socketOpen_ = false;
  if (error) service_.log().log("socket error close error" + error.message());
}

void FileLoader::endDownloads() {
  std::list<Download> downloads;
  {
    std::lock_guard lock(downloadsMutex_);
    for (auto& download : downloads_) download.cancel = true;
    downloads.splice(downloads.end(), downloads_);
  }
  for (auto& download : downloads) {
    if (download.thread.joinable()) download.thread.join();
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
  std::error_code error;
  if (std::filesystem::is_regular_file(*file, error) && !service_.lists().needsFetch(path)) {
    lines.add("准备读取文件" + path);
    Bytes data;
    const bool read = readWholeFile(*file, data);
    lines.add("读取文件完毕" + path);
    log.log(lines);
    if (!read) {
      send(path, failureData());
    } else if (data.empty()) {
      log.log("文件下载失败data.Length==0{1}" + path);
      log.console(peer_ + "文件下载失败data.Length==0" + path);
    } else {
      send(path, data);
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
  const std::string address = prefix + path;
  if (!isWebAddress(address)) {
    downloaded(address, cdn, false, {});
    return;
  }
  std::lock_guard lock(downloadsMutex_);
  if (aborted_) return;
  downloads_.remove_if([](Download& d) {
    if (!d.finished) return false;
    d.thread.join();
    return true;
  });
  Download& download = downloads_.emplace_back();
  download.thread = std::thread([this, &download, address, cdn] {
    DownloadWatchdog::Watch watch(service_.watchdog(), download.cancel);
    platform::HttpProgress progress;
    progress.onBegin = [&watch](std::int64_t) { watch.touch(); };
    progress.onWork = [&watch](std::int64_t) { watch.touch(); };
    const platform::HttpResult result =
        service_.http().get(address, service_.downloadOptions(&download.cancel), progress);
    downloaded(address, cdn, result.ok && !download.cancel, result.body);
    download.finished = true;
  });
}

void FileLoader::downloaded(const std::string& address, const std::string& cdn, bool ok,
                            const Bytes& data) {
  {
    std::lock_guard lock(sendMutex_);
    if (closed_) return;
  }
  ServiceLog& log = service_.log();
  std::string name = address;
  if (const auto at = cdn.empty() ? std::string::npos : name.find(cdn); at != std::string::npos) {
    name.erase(at, cdn.size());
  }
  const auto file = resolveInside(service_.settings().workDir, name);
  if (!ok || data.empty() || !file) {
    if (ok && !data.empty()) log.both(std::string(kRefused) + name, peer_);
    send(name, failureData());
    log.log("下载文件失败Callback" + name);
    return;
  }
  send(name, data);
  try {
    replaceFile(*file, data);
    service_.lists().recordDownload(name);
    log.log("下载文件成功" + name);
    log.log("创建文件成功" + name);
  } catch (const std::exception& e) {
    log.log(std::string("loader:") + e.what());
  }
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

void FileLoader::sendRaw(const std::string& bytes) {
  std::lock_guard lock(sendMutex_);
  if (closed_) return;
  asio::error_code error;
  asio::write(socket_, asio::buffer(bytes), error);
}

}  // namespace hbnhelper
