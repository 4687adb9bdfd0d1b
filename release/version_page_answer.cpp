#include "release/version_page_answer.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "common/text.h"
#include "common/text_controls.h"
#include "release/release_error.h"
#include "update/encode_uri.h"
#include "update/update_worker.h"
#include "update/version_answer.h"

namespace release {

namespace {

struct FieldName {
  const char* name;
  const char* use;
};

// The pieces by position, as the update worker takes them.
constexpr std::array<FieldName, 6> kFieldNames{{
    {"version text", "becomes the launcher's current version"},
    {"checksum", "the download's CRC-32; a launcher whose own equals it is up to date"},
    {"restart mode", ""},
    {"download address", "fetched, with its signature at the address + .sig"},
    {"reserved", "read and ignored"},
    {"server-info address", "the launcher's server-info address from then on"},
}};

const char* restartModeUse(const std::string& piece) {
  switch (launcher::restartModeOf(piece)) {
    case 2:
      return "replace and restart at once";
    case 1:
      return "ask whether to update now";
    default:
      return "ask whether to run the new version";
  }
}

// Checks that hold for every field: the answer is split at "|" and line
// breaks, a quote starts a run that those do not split, empty pieces are
// dropped, and a control character makes the launcher refuse the answer.
void checkField(const std::string& value, const char* name) {
  const std::string field(name);
  if (value.empty())
    throw ReleaseError("the " + field +
                       " is empty: the launcher drops an empty field and reads the next one in "
                       "its place");
  if (!launcher::isValidUtf8(value)) throw ReleaseError("the " + field + " is not UTF-8 text");
  if (launcher::holdsAsciiControls(value))
    throw ReleaseError("the " + field +
                       " holds a line break or another control character, which makes the "
                       "launcher refuse the answer");
  if (value.find('|') != std::string::npos)
    throw ReleaseError("the " + field + " holds \"|\", which separates the answer's fields");
  if (value.find_first_of("\"'") != std::string::npos)
    throw ReleaseError("the " + field +
                       " holds a quote character, which makes the launcher read the fields "
                       "after it as part of this one (in an address, write ' as %27 and \" as "
                       "%22)");
  if (value != launcher::trim(value))
    throw ReleaseError("the " + field + " begins or ends with a blank");
}

void checkWebAddress(const std::string& value, const char* name) {
  checkField(value, name);
  if (!launcher::isWebAddress(value))
    throw ReleaseError("the " + std::string(name) + " is not an http or https address: " + value);
  try {
    launcher::encodeDownloadUrl(value);
  } catch (const std::invalid_argument&) {
    throw ReleaseError("the " + std::string(name) + " cannot be encoded as an address");
  }
}

}  // namespace

std::string composeVersionAnswer(const ReleaseFields& f) {
  checkField(f.version, kFieldNames[launcher::kVersionPiece].name);
  checkField(f.checksum, kFieldNames[launcher::kChecksumPiece].name);
  if (f.checksum.size() != 8 ||
      f.checksum.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw ReleaseError("the checksum is not 8 hexadecimal digits: " + f.checksum);
  if (f.restartMode != "0" && f.restartMode != "1" && f.restartMode != "2")
    throw ReleaseError("the restart mode is not 0, 1 or 2: " + f.restartMode);
  checkWebAddress(f.downloadUrl, kFieldNames[launcher::kDownloadPiece].name);
  // The signature is fetched from the download's address + ".sig": with a
  // query or a fragment that would not be the address beside the build.
  if (f.downloadUrl.find_first_of("?#") != std::string::npos)
    throw ReleaseError(
        "the download address has a query or a fragment, so its signature's address would not be "
        "the address + \".sig\": " +
        f.downloadUrl);

  std::vector<std::string> fields{f.version, f.checksum, f.restartMode, f.downloadUrl};
  if (!f.reserved.empty() || !f.serverInfoUrl.empty()) {
    checkField(f.reserved, kFieldNames[launcher::kReservedPiece].name);
    fields.push_back(f.reserved);
  }
  if (!f.serverInfoUrl.empty()) {
    checkWebAddress(f.serverInfoUrl, kFieldNames[launcher::kServerInfoPiece].name);
    fields.push_back(f.serverInfoUrl);
  }

  std::string answer;
  for (const std::string& field : fields) {
    if (!answer.empty()) answer += '|';
    answer += field;
  }
  // What the launcher will make of it, by its own reading: every field back
  // in its place, nothing refused.
  const launcher::VersionAnswerReading reading = launcher::readVersionAnswer(answer);
  if (reading.problem != launcher::VersionAnswerProblem::None || reading.pieces != fields)
    throw ReleaseError("the launcher would not read this answer as written: " + answer);
  // Published with its line end; the launcher reads no more than its limit.
  if (static_cast<std::int64_t>(answer.size()) + 1 > launcher::TThreadUpdateSelf::kSmallAnswerLimit)
    throw ReleaseError("the answer is " + std::to_string(answer.size() + 1) +
                       " bytes long; the launcher reads at most " +
                       std::to_string(launcher::TThreadUpdateSelf::kSmallAnswerLimit));
  return answer;
}

std::string describeVersionAnswer(const std::string& answer) {
  const launcher::VersionAnswerReading reading = launcher::readVersionAnswer(answer);
  std::string text;
  for (std::size_t i = 0; i < reading.pieces.size(); ++i) {
    const std::string& piece = reading.pieces[i];
    const bool named = i < kFieldNames.size();
    text += std::to_string(i) + "  " + (named ? kFieldNames[i].name : "(not read)") + ": " +
            launcher::withLayoutControlsEscaped(piece);
    if (named) {
      const char* use =
          i == launcher::kRestartModePiece ? restartModeUse(piece) : kFieldNames[i].use;
      text += std::string("  (") + use + ")";
    }
    text += '\n';
  }
  return text;
}

}  // namespace release
