/*
 * Keeps the self-update's memory in two places: section "setup" of the parameter file and
 * synchronised copies in the object. initloaclparam fills the copies from the file, so
 * setParamFilePath has to come before it if the default path is not meant. The install-attempt and
 * partial-download records go to the file first and to memory after, so a write that throws leaves
 * memory as it was. The check-passed and stored entries are saved for a later run to load.
 */
#include "base/update_state.h"

#include <chrono>

#include "base/checksum.h"
#include "base/profile_file.h"
#include "common/text.h"

namespace launcher {

namespace {
const char* const kSetup = "setup";
}

// Codes 0 and 1 are Checking and 3 to 5 are Fetching, which relies on Downloading, Downloaded and
// Stored staying consecutive. The rest is Settled: UpToDate (2), 6 to 8 and the negative failures.
UpdatePhase classifyUpdateState(std::int32_t state) {
  using namespace update_code;
  if (state == Starting || state == FetchingVersion) return UpdatePhase::Checking;
  if (state >= Downloading && state <= Stored) return UpdatePhase::Fetching;
  return UpdatePhase::Settled;
}

// Text and code change within one update call, so a snapshot does not pair a new code with the old
// text.
void UpdateStatus::setState(std::int32_t state, std::string text) {
  update([&](UpdateStatusRecord& r) {
    r.FStatusText = std::move(text);
    r.FState = state;
  });
}

UpdateState::UpdateState(platform::System& system, LogWriter& log, int updateMode,
                         std::string initialVersion)
    : system_(system),
      log_(log),
      updateMode_(updateMode),
      builtInVersion_(initialVersion),
      currentVersion_(std::move(initialVersion)) {}

namespace {

// A validator is kept in hexadecimal: an ETag is quoted, and the file's
// reader takes quotes away.
std::string validatorToHex(const std::string& validator) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : validator) {
    // High digit first: a quote, 0x22, becomes "22".
    hex += kDigits[(static_cast<unsigned char>(c) >> 4) & 0xF];
    hex += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

std::string validatorFromHex(const std::string& hex) {
  const std::vector<unsigned char> bytes = hexBytes(hex);
  // Two digits make one byte, so a text of three digits can never match and gives an empty
  // validator instead of a damaged one.
  if (bytes.size() * 2 != hex.size()) return {};
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

void UpdateState::setParamFilePath(std::string path) { paramFilePath_.set(std::move(path)); }

std::string UpdateState::paramFilePath() const { return paramFilePath_.get(); }

void UpdateState::initloaclparam(std::mt19937& random) {
  random.seed(static_cast<std::mt19937::result_type>(
      std::chrono::steady_clock::now().time_since_epoch().count()));
  const ProfileFile file(system_, paramFilePath());
  StoredUpdateEntry entry;
  try {
    const ProfileValues values = file.read(
        kSetup, {"forcecopy", "lastver", "lastmd5", "lastsrcpath", "lastupdatetmp", "ownver",
                 "failedmd5", "failedcount", "partpath", "partmd5", "partvalidator"});
    entry.forcecopy = values.readInteger("forcecopy", 0);
    entry.lastver = values.readString("lastver", "");
    entry.lastmd5 = values.readString("lastmd5", "");
    entry.lastsrcpath = values.readString("lastsrcpath", "");
    entry.lastupdatetmp = values.readString("lastupdatetmp", "");
    entry.ownver = values.readString("ownver", "");
    entry.failedmd5 = values.readString("failedmd5", "");
    entry.failedcount = values.readInteger("failedcount", 0);
    entry.partpath = values.readString("partpath", "");
    entry.partmd5 = values.readString("partmd5", "");
    entry.partvalidator = validatorFromHex(values.readString("partvalidator", ""));
  } catch (...) {
    // An unreadable file leaves the defaults.
  }
  stored_.set(entry);
  // An empty lastver keeps the version given to the constructor; an empty lastmd5 leaves the
  // checksum to be worked out by calSelfMd5.
  if (!entry.lastver.empty()) currentVersion_.set(entry.lastver);
  if (!entry.lastmd5.empty()) ownChecksum_.set(entry.lastmd5);
  log_.write(std::string(54, '='));
  log_.writef("initloaclparam(%d):%s:%s:%s:%s:%s:%s", entry.forcecopy, entry.lastver,
              currentVersion(), entry.lastmd5, ownChecksum(), entry.lastupdatetmp,
              entry.lastsrcpath);
}

std::string UpdateState::getTmpFile() {
  const std::string path = downloadPath_.get();
  log_.writef("getTmpFile:%s", path);
  return path;
}

void UpdateState::setDownloadPath(std::string path) { downloadPath_.set(std::move(path)); }

std::string UpdateState::currentVersion() const { return currentVersion_.get(); }

void UpdateState::setCurrentVersion(std::string version) {
  currentVersion_.set(std::move(version));
}

std::string UpdateState::ownChecksum() const { return ownChecksum_.get(); }

void UpdateState::setOwnChecksum(std::string checksum) { ownChecksum_.set(std::move(checksum)); }

StoredUpdateEntry UpdateState::stored() const { return stored_.get(); }

void UpdateState::forgetStoredDownload() {
  // Only the flag and the file path go; lastver, lastmd5 and the failure and part records stay.
  stored_.update([](StoredUpdateEntry& entry) {
    entry.forcecopy = 0;
    entry.lastupdatetmp.clear();
  });
}

std::string UpdateState::serverInfoOverride() const { return serverInfoOverride_.get(); }

void UpdateState::setServerInfoOverride(std::string address) {
  serverInfoOverride_.set(std::move(address));
}

// Once initloaclparam has taken over lastmd5, an unforced call returns that text without reading
// the executable. An empty result counts as not known, so the next call reads again.
std::string UpdateState::calSelfMd5(bool force) {
  if (!force && !ownChecksum().empty()) return ownChecksum();
  const std::string exe = system_.executablePath();
  const std::string checksum = calFileMd5(log_, exe);
  setOwnChecksum(checksum);
  log_.writef("calSelfMd5:%s:%s", checksum, exe);
  return checksum;
}

// Names five keys only. Blank ownver, failed and part fields in the entry passed in are therefore
// not written.
void UpdateState::writeEntry(const StoredUpdateEntry& entry) {
  ProfileFile file(system_, paramFilePath());
  file.write(kSetup, ProfileWrites()
                         .writeInteger("forcecopy", entry.forcecopy)
                         .writeString("lastver", entry.lastver)
                         .writeString("lastmd5", entry.lastmd5)
                         .writeString("lastsrcpath", entry.lastsrcpath)
                         .writeString("lastupdatetmp", entry.lastupdatetmp));
}

// Does not use currentVersion(), which initloaclparam may have replaced with lastver.
std::string UpdateState::trustedOwnVersion() const {
  const std::string confirmed = stored().ownver;
  return confirmed.empty() ? builtInVersion_ : confirmed;
}

void UpdateState::recordInstallAttempt(const std::string& checksum) {
  StoredUpdateEntry entry = stored();
  // With "A" on record at 2, another attempt at "A" makes 3, while an attempt at "B" starts over
  // and makes 1.
  if (entry.failedmd5 != checksum) entry.failedcount = 0;
  entry.failedmd5 = checksum;
  ++entry.failedcount;
  ProfileFile file(system_, paramFilePath());
  file.write(kSetup, ProfileWrites()
                         .writeString("failedmd5", entry.failedmd5)
                         .writeInteger("failedcount", entry.failedcount));
  stored_.set(entry);
}

// With failedmd5 and lastmd5 both "A", failedcount 1 and lastver "2.0", a run whose checksum is
// "A" gets ownver "2.0". If lastmd5 differs or lastver is empty, ownver keeps its value, but the
// record is still cleared and the result is true.
bool UpdateState::confirmInstalledBuild(const std::string& ownChecksum) {
  StoredUpdateEntry entry = stored();
  if (entry.failedcount <= 0 || entry.failedmd5.empty() || entry.failedmd5 != ownChecksum)
    return false;
  // The attempt on record installed the build that the stored entry
  // describes: its version, taken from a checked answer, is now our own.
  if (entry.lastmd5 == ownChecksum && !entry.lastver.empty()) entry.ownver = entry.lastver;
  entry.failedmd5.clear();
  entry.failedcount = 0;
  ProfileFile file(system_, paramFilePath());
  file.write(kSetup, ProfileWrites()
                         .writeString("ownver", entry.ownver)
                         .writeString("failedmd5", "")
                         .writeInteger("failedcount", 0));
  stored_.set(entry);
  return true;
}

void UpdateState::recordPart(const std::string& path, const std::string& checksum,
                             const std::string& validator) {
  ProfileFile file(system_, paramFilePath());
  file.write(kSetup, ProfileWrites()
                         .writeString("partpath", path)
                         .writeString("partmd5", checksum)
                         .writeString("partvalidator", validatorToHex(validator)));
  // The copy in memory holds the validator as received; only the file has it in hexadecimal.
  stored_.update([&](StoredUpdateEntry& entry) {
    entry.partpath = path;
    entry.partmd5 = checksum;
    entry.partvalidator = validator;
  });
}

void UpdateState::forgetPart() {
  // With no part on record there is nothing to clear, and the file is not written.
  if (stored().partpath.empty()) return;
  recordPart("", "", "");
}

void UpdateState::writeCheckPassedEntry(const std::string& serverChecksum) {
  forgetStoredDownload();
  // The values follow the field order of StoredUpdateEntry, so reordering its fields would shift
  // them. lastver is whatever currentVersion() holds at this moment.
  StoredUpdateEntry entry{0, currentVersion(), serverChecksum, system_.executablePath(), "", "", "",
                          0};
  writeEntry(entry);
}

void UpdateState::writeStoredEntry(const std::string& serverChecksum) {
  // The leading 1 is forcecopy, which marks a download as waiting. stored() does not change here;
  // the entry shows there after the next initloaclparam.
  StoredUpdateEntry entry{1, currentVersion(), serverChecksum, system_.executablePath(), "", "", "",
                          0};
  // The path has to be set with setDownloadPath beforehand, or an empty one is stored.
  entry.lastupdatetmp = getTmpFile();
  writeEntry(entry);
}

}  // namespace launcher
