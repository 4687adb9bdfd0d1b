#include "update/update_worker.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "base/checksum.h"
#include "base/file_bytes.h"
#include "base/window_context.h"
#include "common/crc_code.h"
#include "common/paths.h"
#include "common/text.h"
#include "common/text_controls.h"
#include "platform/plain_file.h"
#include "platform/thread_priority.h"
#include "update/encode_uri.h"
#include "update/replacement.h"
#include "update/resume_decision.h"
#include "update/update_signature.h"
#include "update/version_answer.h"
#include "update/version_order.h"

namespace launcher {

namespace {
constexpr std::uint32_t kStepPauseMs = 10;
constexpr std::uint32_t kRestartPauseMs = 500;
constexpr std::uint32_t kConnectTimeoutMs = 15000;
constexpr std::uint32_t kInactivityTimeoutMs = 30000;
// The file the download goes to before it has passed its checks.
std::filesystem::path partPathOf(const std::string& downloadPath) {
  std::filesystem::path part = toPath(downloadPath);
  part += ".part";
  return part;
}

// A download without the signature this build requires is never stored.
constexpr const char* kRefusedText = "版本更新异常:下载文件签名无效";
}  // namespace

using namespace update_code;

TThreadUpdateSelf::TThreadUpdateSelf(WindowContext& runtime, std::string versionUrl,
                                     std::string downloadPath, int updateMode)
    : runtime_(runtime), status_(runtime.update.status), updateMode_(updateMode) {
  httpOptions.connectTimeoutMs = kConnectTimeoutMs;
  httpOptions.inactivityTimeoutMs = kInactivityTimeoutMs;
  httpOptions.limits = runtime.transferLimits;
  httpOptions.cancel = &cancel_;
  runtime_.update.setDownloadPath(std::move(downloadPath));
  status_.update([&](UpdateStatusRecord& r) {
    r.FUrl = std::move(versionUrl);
    r.FCurUrl.clear();
    r.FStatusText = "启动版本检查";
    r.FState = Starting;
    r.FStarted = false;
  });
  runtime_.update.setCopyOnExit(false);
  resetWork();
}

TThreadUpdateSelf::~TThreadUpdateSelf() {
  // A transfer in progress is aborted, so that leaving the launcher never
  // waits on a slow or stalled server.
  cancel_ = true;
  // The join cannot be left out: destroying a std::thread that is still joinable ends the process,
  // and the run still uses this object's members.
  wait();
}

void TThreadUpdateSelf::start() {
  // The exchange tests and marks in one atomic step, so two callers cannot both create a thread.
  // The flag is not cleared again, so a worker runs at most once.
  if (startedThread_.exchange(true)) return;
  thread_ = std::thread([this] {
    // An exception that left the thread's function would end the process through std::terminate.
    try {
      Execute();
    } catch (...) {
      // The run guards itself; only the end of the process passes here.
    }
  });
}

void TThreadUpdateSelf::wait() {
  // A worker that was not started, or was already joined, is not joinable, so waiting again is
  // harmless.
  if (thread_.joinable()) thread_.join();
}

void TThreadUpdateSelf::resetWork() {
  // -1 marks counters without a transfer. The steps reset them before a request, so that the
  // figures of the previous one do not show under the new state.
  status_.update([](UpdateStatusRecord& r) {
    r.FWorkMax = -1;
    r.FWorkPos = -1;
  });
}

void TThreadUpdateSelf::skipAsUpToDate() {
  // FStarted is set although no thread runs, so the record reads like that of a finished check;
  // FStatusText keeps its earlier wording.
  status_.update([](UpdateStatusRecord& r) {
    r.FState = UpToDate;
    r.FStarted = true;
  });
}

UpdateStatusRecord TThreadUpdateSelf::status() const { return status_.snapshot(); }

void TThreadUpdateSelf::setState(std::int32_t state, std::string text) {
  status_.setState(state, std::move(text));
}

void TThreadUpdateSelf::IdHTTPWorkBegin(std::int64_t total) {
  // A resumed download shows the whole build, the kept bytes done.
  const std::int64_t kept = resumedBytes_;
  if (total > 0) total += kept;
  status_.update([total, kept](UpdateStatusRecord& r) {
    r.FWorkMax = total;
    r.FWorkPos = kept;
  });
  runtime_.log.writef("开始下载(IdHTTPWorkBegin):%d", total);
}

void TThreadUpdateSelf::IdHTTPWork(std::int64_t count) {
  const std::int64_t pos = count + resumedBytes_;
  status_.update([pos](UpdateStatusRecord& r) { r.FWorkPos = pos; });
}

void TThreadUpdateSelf::IdHTTPWorkEnd() {
  std::int64_t pos = 0;
  // The position is set to the announced maximum, whatever count was last reported, and is copied
  // out so that logging happens after the update.
  status_.update([&pos](UpdateStatusRecord& r) { pos = r.FWorkPos = r.FWorkMax; });
  runtime_.log.writef("结束下载(IdHTTPWorkEnd):%d", pos);
}

platform::Bytes TThreadUpdateSelf::get(const std::string& url, std::int64_t limit,
                                       std::function<bool(const std::uint8_t*, std::size_t)> sink,
                                       std::int64_t rangeFrom, const std::string& ifRange,
                                       std::function<bool(const platform::HttpResult&)> onHead) {
  platform::HttpProgress progress;
  progress.onBegin = [this](std::int64_t total) { IdHTTPWorkBegin(total); };
  progress.onWork = [this](std::int64_t count) { IdHTTPWork(count); };
  progress.onEnd = [this] { IdHTTPWorkEnd(); };
  platform::HttpOptions options = httpOptions;
  options.maxBodyBytes = limit;
  options.bodySink = std::move(sink);
  options.rangeFrom = rangeFrom;
  options.ifRange = ifRange;
  options.onHead = std::move(onHead);
  platform::HttpResult result = runtime_.platform.http().get(url, options, progress);
  if (!result.ok) {
    if (result.status != 0 && result.error.empty())
      throw HttpFailure("HTTP/1.1 " + std::to_string(result.status), result.status,
                        result.tooLarge);
    throw HttpFailure(result.error.empty() ? "request failed" : result.error, result.status,
                      result.tooLarge);
  }
  return std::move(result.body);
}

// With an update-signing key in this build, the site publishes the download's
// signature beside it (its address + ".sig", hexadecimal r || s). A stored
// download is checked against the signature fetched again from the current
// answer's address: the signature covers the content, not the address.
std::string TThreadUpdateSelf::checkDetachedSignature(
    const std::optional<platform::Sha256Digest>& digest, const VersionAnswer& answer) {
  const platform::Bytes& key = runtime_.constants.updateSigningKey;
  if (key.empty()) return {};
  platform::Bytes signatureText;
  try {
    signatureText = get(encodeDownloadUrl(answer.downloadUrl + ".sig"), kSmallAnswerLimit);
  } catch (const std::exception& error) {
    return std::string("no signature: ") + error.what();
  }
  const platform::Bytes signature =
      hexBytes(std::string(signatureText.begin(), signatureText.end()));
  if (!digest) return "signature does not match";
  // What was signed: the build bound to the version text it is offered as.
  const std::optional<platform::Sha256Digest> message =
      platform::sha256Of(signedUpdateMessage(answer.version, *digest));
  if (!message || !runtime_.system.verifySignature(*message, signature, key))
    return "signature does not match";
  return {};
}

// A code-signed launcher installs only builds validly signed by its own
// publisher. Its own signature need not verify any more (an expired
// certificate without a time stamp): the publisher it names still decides.
std::string TThreadUpdateSelf::checkPublisher(const std::string& path) {
  const auto ownSigner = runtime_.system.embeddedCodeSigner(runtime_.system.executablePath());
  if (!ownSigner) return {};
  const auto signer = runtime_.system.codeSigner(path);
  if (signer == ownSigner) return {};
  return "publisher " + signer.value_or("(unsigned)") + " is not " + *ownSigner;
}

std::string TThreadUpdateSelf::refusalOf(const std::optional<platform::Sha256Digest>& digest,
                                         const VersionAnswer& answer, const std::string& path) {
  if (std::string refusal = checkDetachedSignature(digest, answer); !refusal.empty())
    return refusal;
  return checkPublisher(path);
}

bool TThreadUpdateSelf::isOwnDownloadName(const std::string& path) const {
  const std::string folder = folderOf(runtime_.system.tempPath());
  if (folder.empty() || folderOf(path) != folder) return false;
  const std::string name = fileNameOf(path);
  const std::string suffix = "." + runtime_.startup.editionTag + ".kestro.tmp";
  // The size test demands at least one character between prefix and suffix and keeps the two from
  // overlapping. With the edition tag "x" the suffix has 13 characters, so the shortest accepted
  // name has 17.
  return name.size() > 3 + suffix.size() && name.starts_with("aa_") && name.ends_with(suffix);
}

// The download is written beside its final name and moved over it only when
// complete and trusted, so that no partial or foreign executable is ever
// left under that name.
bool TThreadUpdateSelf::storeDownload(StreamedDownload& download, const std::string& path) {
  const std::filesystem::path partial = partPathOf(path);
  std::error_code ec;
  try {
    // The pieces went to the ".part" file of the name asked for then.
    if (download.part() != partial) throw std::runtime_error("Cannot create file \"" + path + "\"");
    download.commitPart(path);
  } catch (const std::runtime_error&) {
    std::filesystem::remove(partial, ec);
    throw;
  }
  if (const std::string refusal = checkPublisher(fromPath(partial)); !refusal.empty()) {
    runtime_.log.writef("下载文件签名校验失败:%s", refusal);
    std::filesystem::remove(partial, ec);
    return false;
  }
  std::filesystem::rename(partial, toPath(path), ec);
  if (ec) {
    std::filesystem::remove(partial, ec);
    throw std::runtime_error("Cannot create file \"" + path + "\"");
  }
  return true;
}

bool TThreadUpdateSelf::isOwnPartName(const std::string& path) const {
  constexpr std::string_view kPart = ".part";
  return path.ends_with(kPart) && isOwnDownloadName(path.substr(0, path.size() - kPart.size()));
}

void TThreadUpdateSelf::removePart(StreamedDownload& download) {
  download.close();
  std::error_code ec;
  if (download.part()) std::filesystem::remove(*download.part(), ec);
}

void TThreadUpdateSelf::keepPartOnlyOnRecord(StreamedDownload& download) {
  if (!download.part()) return;
  if (runtime_.update.stored().partpath != fromPath(*download.part())) removePart(download);
}

void TThreadUpdateSelf::dropKeptPart() {
  const std::string kept = runtime_.update.stored().partpath;
  if (kept.empty()) return;
  std::error_code ec;
  if (isOwnPartName(kept) && std::filesystem::remove(toPath(kept), ec))
    runtime_.log.writef("删除不能继续的下载文件:%s", kept);
  runtime_.update.forgetPart();
}

std::optional<platform::Bytes> TThreadUpdateSelf::takeKeptPart(const VersionAnswer& answer,
                                                               const std::filesystem::path& own) {
  namespace fs = std::filesystem;
  const StoredUpdateEntry stored = runtime_.update.stored();
  if (stored.partpath.empty()) return std::nullopt;
  std::error_code ec;
  const std::int64_t limit = runtime_.constants.updateDownloadLimit;
  KeptPart kept{stored.partmd5, stored.partvalidator, 0};
  if (isOwnPartName(stored.partpath)) {
    const auto size = fs::file_size(toPath(stored.partpath), ec);
    if (!ec) kept.size = static_cast<std::int64_t>(size);
  }
  if (!isOwnPartName(stored.partpath) || !mayResume(kept, answer.expected, limit)) {
    dropKeptPart();
    return std::nullopt;
  }
  // Under this run's name, a start of another launcher takes it for the
  // download of a live process and leaves it.
  if (toPath(stored.partpath) != own) fs::rename(toPath(stored.partpath), own, ec);
  platform::PlainFileRead file;
  if (!ec) file = platform::readPlainFile(own, limit);
  if (ec || !file.ok || static_cast<std::int64_t>(file.content.size()) != kept.size) {
    runtime_.log.writef("上次的下载不能继续:%s:%s", stored.partpath,
                        ec        ? ec.message()
                        : file.ok ? "changed"
                                  : file.error);
    if (!ec) fs::remove(own, ec);
    dropKeptPart();
    return std::nullopt;
  }
  try {
    runtime_.update.recordPart(fromPath(own), stored.partmd5, stored.partvalidator);
  } catch (const std::runtime_error& error) {
    runtime_.log.writef("下载记录不能写入:%s", error.what());
  }
  return std::move(file.content);
}

TThreadUpdateSelf::Step TThreadUpdateSelf::checkVersion(VersionAnswer& answer) {
  LogWriter& log = runtime_.log;
  UpdateState& update = runtime_.update;
  resetWork();
  std::string url;
  status_.update([&url](UpdateStatusRecord& r) {
    r.FCurUrl = r.FUrl;
    url = r.FUrl;
  });
  setState(FetchingVersion, "获得版本信息");
  log.writef("启动自动升级:%s", url);

  const platform::Bytes body = get(url, kSmallAnswerLimit);
  const std::string bodyText(body.begin(), body.end());
  runtime_.system.sleep(kStepPauseMs);
  log.writef("获得版本信息:%s", bodyText);

  const VersionAnswerReading reading = readVersionAnswer(bodyText);
  if (reading.problem == VersionAnswerProblem::TooFewPieces) {
    setState(Failed, format("版本检查异常:参数错误:%s", reading.text));
    return Step::Finished;
  }
  if (reading.problem == VersionAnswerProblem::ControlCharacters) {
    setState(Failed, format("版本检查异常:参数错误:%s", withLayoutControlsEscaped(reading.text)));
    return Step::Finished;
  }
  const std::vector<std::string>& pieces = reading.pieces;
  const std::string ownVersion = update.trustedOwnVersion();
  answer.shownVersion = update.currentVersion();
  answer.version = pieces[kVersionPiece];
  update.setCurrentVersion(pieces[kVersionPiece]);
  answer.expected = asciiLower(pieces[kChecksumPiece]);
  const std::string own = update.calSelfMd5(true);
  if (answer.expected == own) {
    setState(UpToDate, "版本检查通过");
    update.writeCheckPassedEntry(answer.expected);
    log.writef("版本检查通过,并且修改配置文件:%s:%s", answer.expected, own);
    return Step::Finished;
  }
  log.writef("版本检查有差异:%s:%s", answer.expected, own);
  answer.restartMode = restartModeOf(pieces[kRestartModePiece]);
  answer.downloadUrl = pieces[kDownloadPiece];
  if (refuseOlderSignedBuild(answer, ownVersion) == Step::Finished) {
    // The refused version is not taken, in memory or in the file.
    update.setCurrentVersion(answer.shownVersion);
    return Step::Finished;
  }
  if (pieces.size() > kServerInfoPiece) update.setServerInfoOverride(pieces[kServerInfoPiece]);
  return leaveFailedBuild(answer);
}

// The version page comes over plain HTTP: whoever can rewrite it could hand
// out an older release with its genuine signature. The signature binds a
// build to its version text, and a build that is not newer is refused.
TThreadUpdateSelf::Step TThreadUpdateSelf::refuseOlderSignedBuild(const VersionAnswer& answer,
                                                                  const std::string& ownVersion) {
  if (runtime_.constants.updateSigningKey.empty()) return Step::Next;
  if (isNewerVersion(answer.version, ownVersion)) return Step::Next;
  runtime_.log.writef("拒绝不比当前版本新的版本:%s:%s", answer.version, ownVersion);
  setState(update_code::Failed, "版本更新异常:拒绝旧版本");
  return Step::Finished;
}

TThreadUpdateSelf::Step TThreadUpdateSelf::leaveFailedBuild(const VersionAnswer& answer) {
  const StoredUpdateEntry stored = runtime_.update.stored();
  if (stored.failedmd5 != answer.expected || stored.failedcount <= 0) return Step::Next;
  if (stored.failedcount < kInstallAttempts) {
    runtime_.log.writef("新版本安装失败过%d次,再试:%s", stored.failedcount, answer.expected);
    return Step::Next;
  }
  runtime_.log.writef("新版本安装失败%d次,不再尝试,直到版本信息给出别的版本:%s", stored.failedcount,
                      answer.expected);
  // The kept download will not be installed: it goes.
  std::error_code ec;
  if (!stored.lastupdatetmp.empty() && isOwnDownloadName(stored.lastupdatetmp))
    std::filesystem::remove(toPath(stored.lastupdatetmp), ec);
  setState(update_code::Failed, "版本更新异常:更新源文件不能覆盖");
  return Step::Finished;
}

// A partial download is named after the download file of the process that
// wrote it: "aa_<process id>.<edition tag>.kestro.tmp.part", and the fresh
// file of a save in progress carries that name with a prefix or a suffix.
// One whose process has ended was cut off (killed, or the session ended) and
// is removed; one of a process that runs (this edition from another folder,
// say, or a process that took over a dead one's id) stays.
void TThreadUpdateSelf::removeStalePartials() {
  namespace fs = std::filesystem;
  const std::string folder = folderOf(runtime_.system.tempPath());
  if (folder.empty()) return;
  const std::string middle = "." + runtime_.startup.editionTag + ".kestro.tmp.part";
  // The download on record is kept for this run to resume, or to remove
  // once the answer shows it cannot be.
  const std::string kept = runtime_.update.stored().partpath;
  const std::filesystem::path keptName = kept.empty() ? fs::path{} : toPath(kept).filename();
  std::error_code ec;
  for (fs::directory_iterator it(toPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (!kept.empty() && it->path().filename() == keptName) continue;
    std::string name = fromPath(it->path().filename());
    if (name.starts_with(".")) name.erase(0, 1);
    if (!name.starts_with("aa_")) continue;
    const std::size_t at = name.find(middle);
    if (at == std::string::npos || at <= 3) continue;
    const std::string pid = name.substr(3, at - 3);
    if (pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto id = static_cast<std::uint32_t>(std::stoul(pid));
    if (id == runtime_.system.processId() || runtime_.system.processAlive(id)) continue;
    std::error_code removed;
    if (it->is_regular_file(removed) && fs::remove(it->path(), removed))
      runtime_.log.writef("删除残留的下载文件:%s", fromPath(it->path()));
  }
}

TThreadUpdateSelf::Step TThreadUpdateSelf::reuseEarlierDownload(const VersionAnswer& answer) {
  LogWriter& log = runtime_.log;
  UpdateState& update = runtime_.update;
  const StoredUpdateEntry stored = update.stored();
  if (stored.forcecopy != 1 || stored.lastupdatetmp.empty()) return Step::Next;
  log.writef("上次还没更新:%s", stored.lastupdatetmp);
  std::error_code ec;
  if (stored.lastmd5 != answer.expected || calFileMd5(log, stored.lastsrcpath) == stored.lastmd5 ||
      !std::filesystem::exists(toPath(stored.lastupdatetmp), ec) ||
      calFileMd5(log, stored.lastupdatetmp) != stored.lastmd5)
    return Step::Next;

  // The state file and a CRC-32 are easily forged: a stored build must be
  // one of the launcher's own downloads, a file of its own (a link with the
  // download's name would have the replacement copy whatever it leads to),
  // and pass the checks of a fresh one, made on the bytes read here.
  std::string refusal;
  if (!isOwnDownloadName(stored.lastupdatetmp)) {
    refusal = "not one of the launcher's downloads";
  } else {
    const platform::PlainFileRead file = platform::readPlainFile(
        toPath(stored.lastupdatetmp), runtime_.constants.updateDownloadLimit);
    if (!file.ok) {
      refusal = file.error;
    } else if (checksumText(bufferCrc32(file.content.data(), file.content.size()).value) !=
               stored.lastmd5) {
      refusal = "changed while it was checked";
    } else {
      refusal = refusalOf(platform::sha256Of(file.content), answer, stored.lastupdatetmp);
    }
  }
  if (!refusal.empty()) {
    log.writef("上次下载的文件校验失败,重新下载:%s:%s", stored.lastupdatetmp, refusal);
    update.forgetStoredDownload();
    if (isOwnDownloadName(stored.lastupdatetmp))
      std::filesystem::remove(toPath(stored.lastupdatetmp), ec);
    return Step::Next;
  }
  log.write("上次下载的是最新版本并且文件还存在,目标程序也不是最新版本");
  update.setReadyChecksum(stored.lastmd5);
  update.setCopyOnExit(true);
  update.setDownloadPath(stored.lastupdatetmp);
  setState(ReadyToInstall, "新版本更新完成,需要立即重启");
  return Step::Finished;
}

TThreadUpdateSelf::Step TThreadUpdateSelf::downloadAndTest(
    const VersionAnswer& answer, std::optional<StreamedDownload>& download) {
  LogWriter& log = runtime_.log;
  resetWork();
  status_.update([&answer](UpdateStatusRecord& r) { r.FCurUrl = answer.downloadUrl; });
  setState(Downloading, "下载新版本");
  log.writef("开始下载:%s", answer.downloadUrl);
  std::optional<std::filesystem::path> part;
  if (runtime_.update.updatesEnabled()) part = partPathOf(runtime_.update.downloadPath());
  download.emplace(part, !runtime_.constants.updateSigningKey.empty());
  StreamedDownload& d = *download;
  // A download cut off in an earlier run goes on where it stopped.
  std::optional<platform::Bytes> kept;
  if (part) kept = takeKeptPart(answer, *part);
  const StoredUpdateEntry stored = runtime_.update.stored();
  const std::int64_t limit = runtime_.constants.updateDownloadLimit;
  const std::string url = encodeDownloadUrl(answer.downloadUrl);
  bool askAgain = false;
  auto onHead = [&](const platform::HttpResult& head) {
    resumedBytes_ = 0;
    if (kept) {
      const KeptPart keptPart{stored.partmd5, stored.partvalidator,
                              static_cast<std::int64_t>(kept->size())};
      const ResumeChoice choice = resumeChoiceOf(keptPart, answer.expected, head);
      if (choice == ResumeChoice::AskAgain) {
        askAgain = true;
        return false;
      }
      if (choice == ResumeChoice::Resume) {
        if (!d.resumeFrom(*kept)) {
          askAgain = true;
          return false;
        }
        log.writef("继续下载:%d:%s", keptPart.size, answer.downloadUrl);
        resumedBytes_ = keptPart.size;
        return true;
      }
    }
    d.startAfresh();
    // Put on record at once, so that a run killed the next moment can be
    // resumed; without a validator nothing could tell the build is the same.
    try {
      if (part && !head.validator.empty())
        runtime_.update.recordPart(fromPath(*part), answer.expected, head.validator);
      else
        runtime_.update.forgetPart();
    } catch (const std::runtime_error& error) {
      log.writef("下载记录不能写入:%s", error.what());
    }
    return true;
  };
  // The whole build, kept bytes and all, stays within the limit; the
  // request's own limit is the whole build's, as the answer may be whole.
  bool tooLarge = false;
  auto sink = [&d, &tooLarge, limit](const std::uint8_t* data, std::size_t size) {
    tooLarge = limit > 0 && d.size() + static_cast<std::int64_t>(size) > limit;
    return !tooLarge && d.take(data, size);
  };
  try {
    if (kept) {
      const auto have = static_cast<std::int64_t>(kept->size());
      get(url, limit, sink, have, stored.partvalidator, onHead);
    } else {
      get(url, limit, sink, 0, {}, onHead);
    }
  } catch (const HttpFailure& failure) {
    // A range the server refused (asked past its end: a part longer than
    // the build), or a piece of something else: the whole build, afresh.
    if (kept && (askAgain || failure.status == 416)) {
      log.writef("上次的下载不能继续,重新下载:%s:%s", answer.downloadUrl, failure.what());
      kept.reset();
      try {
        get(url, limit, sink, 0, {}, onHead);
      } catch (const HttpFailure& again) {
        if (tooLarge || again.tooLarge) runtime_.update.forgetPart();
        keepPartOnlyOnRecord(*download);
        throw;
      }
    } else {
      // A build larger than this launcher takes is not worth keeping.
      if (tooLarge || failure.tooLarge) runtime_.update.forgetPart();
      keepPartOnlyOnRecord(*download);
      throw;
    }
  }
  // Whole: nothing to resume any more, whatever the checks say.
  try {
    runtime_.update.forgetPart();
  } catch (const std::runtime_error& error) {
    log.writef("下载记录不能写入:%s", error.what());
  }
  log.writef("下载结束:%s", answer.downloadUrl);
  runtime_.system.sleep(kStepPauseMs);
  setState(Downloaded, "新版本下载完成");

  const std::string received = calBufferMd5(log, download->crc(), download->size());
  log.writef("新版本下载完成:%s:%s", answer.expected, received);
  if (received != answer.expected) {
    removePart(*download);
    setState(Failed, "版本更新异常:下载后文件校验失败");
    return Step::Failed;
  }
  if (const std::string refusal = checkDetachedSignature(download->digest(), answer);
      !refusal.empty()) {
    log.writef("下载文件签名校验失败:%s", refusal);
    removePart(*download);
    // A version the signature does not vouch for is not taken.
    runtime_.update.setCurrentVersion(answer.shownVersion);
    setState(Failed, kRefusedText);
    return Step::Finished;
  }
  return Step::Next;
}

TThreadUpdateSelf::Step TThreadUpdateSelf::storeAndSettle(const VersionAnswer& answer,
                                                          StreamedDownload& download) {
  UpdateState& update = runtime_.update;
  runtime_.system.sleep(kStepPauseMs);
  bool saved = false;
  bool refused = false;
  if (update.updatesEnabled()) {
    saved = storeDownload(download, update.getTmpFile());
    refused = !saved;
  }
  runtime_.system.sleep(kStepPauseMs);
  if (refused) {
    setState(Failed, kRefusedText);
    return Step::Finished;
  }
  if (!saved) {
    setState(Failed, "版本更新异常:更新源文件不能覆盖");
    return Step::Finished;
  }
  update.setReadyChecksum(answer.expected);
  update.setCopyOnExit(true);
  setState(Stored, "新版本更新完成,检查是否重启");
  update.writeStoredEntry(answer.expected);
  if (answer.restartMode == 2) {
    setState(RestartingNow, "新版本更新完成,立即重启");
    runtime_.system.sleep(kRestartPauseMs);
    // The replacement may have to show a message box: it runs on the main
    // thread. Should the loop end first, the exit steps replace without a
    // restart, as the copy-on-exit flag is still set.
    WindowContext& rt = runtime_;
    rt.app.post([&rt] { doCopyNow(rt); });
  } else if (answer.restartMode == 1) {
    setState(ReadyToInstall, "新版本更新完成,需要立即重启");
  } else {
    setState(ReadyToRun, "新版本更新完成");
  }
  return Step::Finished;
}

void TThreadUpdateSelf::Execute() {
  LogWriter& log = runtime_.log;
  log.write("启动线程");
  // The check and download never compete with the windows for the processor.
  platform::setCurrentThreadPriority(platform::ThreadPriority::Lowest);
  status_.update([](UpdateStatusRecord& r) { r.FStarted = true; });

  Step step = Step::Next;
  try {
    VersionAnswer answer;
    std::optional<StreamedDownload> download;
    removeStalePartials();
    step = checkVersion(answer);
    if (step == Step::Next) step = reuseEarlierDownload(answer);
    // The answer came and asks for no download: a kept one goes.
    if (step != Step::Next) dropKeptPart();
    if (step == Step::Next) step = downloadAndTest(answer, download);
    if (step == Step::Next) step = storeAndSettle(answer, *download);
  } catch (const std::exception& error) {
    setState(Failed, std::string("版本检查异常:") + error.what());
    step = Step::Failed;
  }

  const UpdateStatusRecord last = status_.snapshot();
  log.writef("版本更新结果:%d:%s", last.FState, last.FStatusText);
  if (step == Step::Failed) status_.update([](UpdateStatusRecord& r) { r.FState = Aborted; });
}

}  // namespace launcher
