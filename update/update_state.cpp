#include "update/update_state.h"

#include <chrono>

#include "common/checksum.h"
#include "common/profile_file.h"

namespace launcher {

namespace {
const char* const kSetup = "setup";
}

UpdatePhase classifyUpdateState(std::int32_t state) {
  using namespace update_code;
  // The negative codes Failed and Aborted match neither test and so count as Settled, as do
  // UpToDate (2) and the codes from ReadyToRun (6) upwards.
  if (state == Starting || state == FetchingVersion) return UpdatePhase::Checking;
  if (state >= Downloading && state <= Stored) return UpdatePhase::Fetching;
  return UpdatePhase::Settled;
}

UpdateStatusRecord UpdateStatus::snapshot() const {
  std::lock_guard lock(mutex_);
  return record_;
}

void UpdateStatus::setState(std::int32_t state, std::string text) {
  std::lock_guard lock(mutex_);
  record_.FStatusText = std::move(text);
  record_.FState = state;
}

UpdateState::UpdateState(platform::System& system, LogWriter& log, int updateMode,
                         std::string initialVersion)
    : system_(system),
      log_(log),
      updateMode_(updateMode),
      currentVersion_(std::move(initialVersion)) {}

void UpdateState::setParamFilePath(std::string path) {
  std::lock_guard lock(mutex_);
  paramFilePath_ = std::move(path);
}

std::string UpdateState::paramFilePath() const {
  std::lock_guard lock(mutex_);
  return paramFilePath_;
}

void UpdateState::initloaclparam(std::mt19937& random) {
  random.seed(static_cast<std::mt19937::result_type>(
      std::chrono::steady_clock::now().time_since_epoch().count()));
  const ProfileFile file(system_, paramFilePath());
  StoredUpdateEntry entry;
  try {
    entry.forcecopy = file.readInteger(kSetup, "forcecopy", 0);
    entry.lastver = file.readString(kSetup, "lastver", "");
    entry.lastmd5 = file.readString(kSetup, "lastmd5", "");
    entry.lastsrcpath = file.readString(kSetup, "lastsrcpath", "");
    entry.lastupdatetmp = file.readString(kSetup, "lastupdatetmp", "");
  } catch (...) {
    // An unreadable file leaves the defaults.
  }
  {
    std::lock_guard lock(mutex_);
    stored_ = entry;
    if (!entry.lastver.empty()) currentVersion_ = entry.lastver;
    if (!entry.lastmd5.empty()) ownChecksum_ = entry.lastmd5;
  }
  log_.write(std::string(54, '='));
  log_.writef("initloaclparam(%d):%s:%s:%s:%s:%s:%s", entry.forcecopy, entry.lastver,
              currentVersion(), entry.lastmd5, ownChecksum(), entry.lastupdatetmp,
              entry.lastsrcpath);
}

std::string UpdateState::getTmpFile() {
  std::string path;
  {
    std::lock_guard lock(mutex_);
    path = downloadPath_;
  }
  log_.writef("getTmpFile:%s", path);
  return path;
}

void UpdateState::setDownloadPath(std::string path) {
  std::lock_guard lock(mutex_);
  downloadPath_ = std::move(path);
}

std::string UpdateState::currentVersion() const {
  std::lock_guard lock(mutex_);
  return currentVersion_;
}

void UpdateState::setCurrentVersion(std::string version) {
  std::lock_guard lock(mutex_);
  currentVersion_ = std::move(version);
}

std::string UpdateState::ownChecksum() const {
  std::lock_guard lock(mutex_);
  return ownChecksum_;
}

void UpdateState::setOwnChecksum(std::string checksum) {
  std::lock_guard lock(mutex_);
  ownChecksum_ = std::move(checksum);
}

StoredUpdateEntry UpdateState::stored() const {
  std::lock_guard lock(mutex_);
  return stored_;
}

void UpdateState::forgetStoredDownload() {
  std::lock_guard lock(mutex_);
  stored_.forcecopy = 0;
  stored_.lastupdatetmp.clear();
}

std::string UpdateState::serverInfoOverride() const {
  std::lock_guard lock(mutex_);
  return serverInfoOverride_;
}

void UpdateState::setServerInfoOverride(std::string address) {
  std::lock_guard lock(mutex_);
  serverInfoOverride_ = std::move(address);
}

std::string UpdateState::calSelfMd5(bool force) {
  if (!force && !ownChecksum().empty()) return ownChecksum();
  const std::string exe = system_.executablePath();
  const std::string checksum = calFileMd5(log_, exe);
  setOwnChecksum(checksum);
  log_.writef("calSelfMd5:%s:%s", checksum, exe);
  return checksum;
}

// Writes all five keys, empty ones included, so that nothing of an earlier entry remains beside
// the new one.
void UpdateState::writeEntry(const StoredUpdateEntry& entry) {
  ProfileFile file(system_, paramFilePath());
  file.writeInteger(kSetup, "forcecopy", entry.forcecopy);
  file.writeString(kSetup, "lastver", entry.lastver);
  file.writeString(kSetup, "lastmd5", entry.lastmd5);
  file.writeString(kSetup, "lastsrcpath", entry.lastsrcpath);
  file.writeString(kSetup, "lastupdatetmp", entry.lastupdatetmp);
}

void UpdateState::writeCheckPassedEntry(const std::string& serverChecksum) {
  StoredUpdateEntry entry;
  {
    std::lock_guard lock(mutex_);
    stored_.forcecopy = 0;
    stored_.lastupdatetmp.clear();
    entry = {0, currentVersion_, serverChecksum, "", ""};
  }
  entry.lastsrcpath = system_.executablePath();
  writeEntry(entry);
}

void UpdateState::writeStoredEntry(const std::string& serverChecksum) {
  // The 1 and the download path together are what reuseEarlierDownload looks for in a later run.
  // stored_ is not changed here; it takes up this entry at the next initloaclparam.
  StoredUpdateEntry entry{1, currentVersion(), serverChecksum, system_.executablePath(), ""};
  entry.lastupdatetmp = getTmpFile();
  writeEntry(entry);
}

}  // namespace launcher
