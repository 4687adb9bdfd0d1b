// The self-update's memory: the update parameter file (section "setup"),
// the process-wide update parameters, and the worker's status record.
// Texts shared between the worker thread and the main thread are
// synchronised values; readers take copies.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>

#include "base/log.h"
#include "common/synchronized.h"
#include "platform/system.h"

namespace launcher {

// The five keys of section "setup" as last written, and the keys kept
// beside them:
// - ownver: the version text of the running build as an installation
//   confirmed it (the version its signed answer named), empty until one
//   did. Only a confirmed installation raises it, never a version answer.
// - failedmd5, failedcount: the checksum of a build whose installation was
//   begun and not yet confirmed, and how often it was begun. The count is
//   raised before the replacement script runs and the record cleared once
//   that build has shown its login window, so a failed copy, a build that
//   does not start and a launcher killed on the way all count.
// - partpath, partmd5, partvalidator: a download cut off before it was
//   whole (the launcher quit or was killed, the network went away): its
//   file, the build's checksum the answer named, and the server's validator
//   (ETag, else Last-Modified) of the build. A later run that is offered the
//   same build with the same validator asks for the rest only.
struct StoredUpdateEntry {
  std::int64_t forcecopy = 0;
  std::string lastver;
  std::string lastmd5;
  std::string lastsrcpath;
  std::string lastupdatetmp;
  std::string ownver;
  std::string failedmd5;
  std::int64_t failedcount = 0;
  std::string partpath{};
  std::string partmd5{};
  std::string partvalidator{};
};

// How often an installation of one build is begun before the launcher leaves
// that build alone (until the version page names another).
inline constexpr std::int64_t kInstallAttempts = 3;

// The worker's published progress.
struct UpdateStatusRecord {
  std::string FUrl;
  std::string FCurUrl;
  std::int64_t FWorkMax = -1;
  std::int64_t FWorkPos = -1;
  bool FStarted = false;
  std::string FStatusText;
  std::int32_t FState = 0;
};

// The worker's state codes (FState), with the numbers the windows and the
// log have always shown.
namespace update_code {
inline constexpr std::int32_t Aborted = -2;         // a failure, after its result line
inline constexpr std::int32_t Failed = -1;          // a failure; FStatusText says which
inline constexpr std::int32_t Starting = 0;         // constructed, not yet run
inline constexpr std::int32_t FetchingVersion = 1;  // asking the version page
inline constexpr std::int32_t UpToDate = 2;         // the running build is the newest
inline constexpr std::int32_t Downloading = 3;      // fetching the new build
inline constexpr std::int32_t Downloaded = 4;       // received, being tested
inline constexpr std::int32_t Stored = 5;           // tested and stored
inline constexpr std::int32_t ReadyToRun = 6;       // stored; ask whether to run it
inline constexpr std::int32_t ReadyToInstall = 7;   // stored; ask whether to install it now
inline constexpr std::int32_t RestartingNow = 8;    // stored; replacing and restarting now
}  // namespace update_code

// How the windows read a state code.
enum class UpdatePhase { Checking, Fetching, Settled };
UpdatePhase classifyUpdateState(std::int32_t state);

// The self-update's worker as the login window drives it: started when the
// login page is shown, or passed as up to date when updating is off, and
// read for its status record. update/ implements it (TThreadUpdateSelf).
class UpdateRun {
 public:
  virtual ~UpdateRun() = default;
  virtual void start() = 0;
  virtual void skipAsUpToDate() = 0;
  virtual UpdateStatusRecord status() const = 0;

 protected:
  UpdateRun() = default;
  UpdateRun(const UpdateRun&) = default;
  UpdateRun& operator=(const UpdateRun&) = default;
};

class UpdateStatus : public Synchronized<UpdateStatusRecord> {
 public:
  UpdateStatusRecord snapshot() const { return get(); }
  void setState(std::int32_t state, std::string text);
};

class UpdateState {
 public:
  UpdateState(platform::System& system, LogWriter& log, int updateMode, std::string initialVersion);

  int updateMode() const { return updateMode_; }
  bool updatesEnabled() const { return updateMode_ == 1 || updateMode_ == 2; }

  // Path of the update parameter file; set by start-up before any worker.
  void setParamFilePath(std::string path);
  std::string paramFilePath() const;

  // Reads section "setup" of the update parameter file into the stored
  // copies and takes over lastver and lastmd5; logs the result. Reseeds the
  // given random generator first.
  void initloaclparam(std::mt19937& random);

  // The download file path; logs "getTmpFile:%s".
  std::string getTmpFile();
  // The same path, without a log line.
  std::string downloadPath() const { return downloadPath_.get(); }
  void setDownloadPath(std::string path);

  std::string currentVersion() const;
  void setCurrentVersion(std::string version);
  std::string ownChecksum() const;
  void setOwnChecksum(std::string checksum);
  StoredUpdateEntry stored() const;
  // Drops the stored download from memory (it failed its checks); the next
  // entry written replaces it in the file too.
  void forgetStoredDownload();
  std::string serverInfoOverride() const;
  void setServerInfoOverride(std::string address);

  // The checksum of the build that waits in the download file for its
  // installation (set with the copy-on-exit flag).
  std::string readyChecksum() const { return readyChecksum_.get(); }
  void setReadyChecksum(std::string checksum) { readyChecksum_.set(std::move(checksum)); }

  bool copyOnExit() const { return copyOnExit_.load(); }
  void setCopyOnExit(bool on) { copyOnExit_.store(on); }

  // The checksum of the running executable, read again when forced or not
  // yet known; logs "calSelfMd5:%s:%s" when it reads.
  std::string calSelfMd5(bool force);

  // The two entries the worker writes; throw std::runtime_error when the
  // file cannot be written.
  void writeCheckPassedEntry(const std::string& serverChecksum);
  void writeStoredEntry(const std::string& serverChecksum);

  // The version the running build may count as its own when it weighs a
  // signed build: ownver, or the built-in version until an installation
  // confirmed one.
  std::string trustedOwnVersion() const;
  // Before the replacement script runs: one more attempt at installing the
  // build with this checksum (the count restarts for another build).
  // Throws std::runtime_error when the file cannot be written.
  void recordInstallAttempt(const std::string& checksum);
  // The running build has shown its login window: when it is the build of
  // the attempt on record, the attempt succeeded; the record is cleared and
  // its version becomes ownver. True when it was that build.
  bool confirmInstalledBuild(const std::string& ownChecksum);
  // A download that may be resumed by a later run is on record (written at
  // once: the process may be killed at any moment); forgetPart() clears the
  // record. Throw std::runtime_error when the file cannot be written.
  void recordPart(const std::string& path, const std::string& checksum,
                  const std::string& validator);
  void forgetPart();

  UpdateStatus status;

 private:
  void writeEntry(const StoredUpdateEntry& entry);

  platform::System& system_;
  LogWriter& log_;
  const int updateMode_;
  const std::string builtInVersion_;
  Synchronized<std::string> paramFilePath_{".\\aa_updateself_param.ini"};
  Synchronized<std::string> currentVersion_;
  Synchronized<std::string> ownChecksum_;
  Synchronized<std::string> downloadPath_;
  Synchronized<std::string> serverInfoOverride_;
  Synchronized<std::string> readyChecksum_;
  Synchronized<StoredUpdateEntry> stored_;
  std::atomic<bool> copyOnExit_{false};
};

}  // namespace launcher
