// TThreadUpdateSelf: the one self-update worker of a process. Created
// suspended by the start-up sequence and started by the login window's first
// show, it asks the update server for the newest version, downloads and tests
// a new executable when the checksums differ, stores it and decides how the
// replacement happens. It publishes its progress only through the status
// record of the update state, and reaches the windows only through a call
// posted to the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/update_state.h"
#include "platform/http.h"
#include "update/streamed_download.h"

namespace launcher {

class WindowContext;

class TThreadUpdateSelf final : public UpdateRun {
 public:
  // Stores the version page address, the download file path and the update
  // mode; state 0 "启动版本检查", not started, counters reset, copy-on-exit
  // cleared.
  TThreadUpdateSelf(WindowContext& runtime, std::string versionUrl, std::string downloadPath,
                    int updateMode);
  // Stops a transfer in progress and waits for the run to end; a worker
  // never started never runs.
  ~TThreadUpdateSelf() override;
  TThreadUpdateSelf(const TThreadUpdateSelf&) = delete;
  TThreadUpdateSelf& operator=(const TThreadUpdateSelf&) = delete;

  // Starts the run on its own thread; a second call does nothing.
  void start() override;
  // Waits for a started run to end.
  void wait();
  // The run itself (on the worker thread).
  void Execute();

  // Counters back to -1.
  void resetWork();
  // Marks the check as passed without running (updating is off).
  void skipAsUpToDate() override;

  UpdateStatusRecord status() const override;
  int updateMode() const { return updateMode_; }

  // Time-outs of every request of the run.
  platform::HttpOptions httpOptions;

  // The largest version page (and signature) answer taken.
  static constexpr std::int64_t kSmallAnswerLimit = 64 * 1024;

 private:
  // What a step of the run came to: go on with the next step, or the run
  // is over (settled, or failed with its state already set).
  enum class Step { Next, Finished, Failed };

  // What the version page said.
  struct VersionAnswer {
    std::string version;       // the version text
    std::string shownVersion;  // the current version text before the answer
    std::string expected;      // the server's checksum, lower case
    int restartMode = 0;
    std::string downloadUrl;
  };

  // Asks the version page and compares its checksum with the running
  // executable's. Next when a new build is announced.
  Step checkVersion(VersionAnswer& answer);
  // Takes an earlier download that was never installed, when it is still
  // the newest and passes the same checks as a fresh one.
  Step reuseEarlierDownload(const VersionAnswer& answer);
  // Fetches the new build and tests its checksum and signatures.
  // The build goes by in pieces: to its checksums and, when it is to be
  // stored, to its ".part" file.
  Step downloadAndTest(const VersionAnswer& answer, std::optional<StreamedDownload>& download);
  // Stores the tested build and settles how it replaces the running one.
  Step storeAndSettle(const VersionAnswer& answer, StreamedDownload& download);

  // A request that failed, with the status of its answer (0 when none).
  struct HttpFailure : std::runtime_error {
    HttpFailure(const std::string& what, int status, bool tooLarge)
        : std::runtime_error(what), status(status), tooLarge(tooLarge) {}
    int status;
    bool tooLarge;  // the answer was larger than the limit
  };
  // GET with the transfer handlers attached; throws HttpFailure. With a
  // sink the body goes to it piece by piece and nothing comes back; with
  // rangeFrom above 0 only the rest from that byte is asked for (while the
  // server's validator is ifRange); onHead sees the answer's head first.
  platform::Bytes get(const std::string& url, std::int64_t limit,
                      std::function<bool(const std::uint8_t*, std::size_t)> sink = {},
                      std::int64_t rangeFrom = 0, const std::string& ifRange = {},
                      std::function<bool(const platform::HttpResult&)> onHead = {});
  void IdHTTPWorkBegin(std::int64_t total);
  void IdHTTPWork(std::int64_t count);
  void IdHTTPWorkEnd();
  void setState(std::int32_t state, std::string text);
  // Why a build may not be installed: its detached signature (when this
  // build requires one) or, for a code-signed launcher, the publisher of the
  // file at path. Empty when it passes.
  // digest: the build's SHA-256, nullopt when it could not be taken.
  std::string refusalOf(const std::optional<platform::Sha256Digest>& digest,
                        const VersionAnswer& answer, const std::string& path);
  // The signature binds the build's digest to the answer's version text.
  std::string checkDetachedSignature(const std::optional<platform::Sha256Digest>& digest,
                                     const VersionAnswer& answer);
  // A signed build must be newer than the running one; Finished (refused)
  // or Next.
  Step refuseOlderSignedBuild(const VersionAnswer& answer, const std::string& ownVersion);
  // A build whose installation failed too often is left alone; Finished
  // (left) or Next.
  Step leaveFailedBuild(const VersionAnswer& answer);
  // Removes the partial downloads of this edition whose process has ended.
  void removeStalePartials();
  std::string checkPublisher(const std::string& path);
  // Whether path names one of this edition's downloads in the temporary
  // folder (the only files the launcher ever installs).
  bool isOwnDownloadName(const std::string& path) const;
  // Whether path names one of this edition's partial downloads.
  bool isOwnPartName(const std::string& path) const;
  // The download kept from an earlier run when this answer's build may go
  // on from it: moved to this run's ".part" file (own), put on record under
  // that name, and read whole. A kept part that cannot be resumed is
  // removed and forgotten.
  std::optional<platform::Bytes> takeKeptPart(const VersionAnswer& answer,
                                              const std::filesystem::path& own);
  // No download in this run: a kept one will not be resumed and goes.
  void dropKeptPart();
  // A download that failed: its ".part" file stays only when it is on
  // record, to be resumed.
  void keepPartOnlyOnRecord(StreamedDownload& download);
  // The download was not stored: its ".part" file goes.
  void removePart(StreamedDownload& download);
  // Puts the download's ".part" file in place and moves it to its final
  // name; false (nothing stored) when it fails the publisher check.
  bool storeDownload(StreamedDownload& download, const std::string& path);

  WindowContext& runtime_;
  UpdateStatus& status_;
  const int updateMode_;
  std::atomic<bool> cancel_{false};
  // The bytes a resumed download kept from an earlier run (worker thread
  // only): its progress counts them.
  std::int64_t resumedBytes_ = 0;
  std::atomic<bool> startedThread_{false};
  std::thread thread_;
};

}  // namespace launcher
