#include "login/promotion_settings.h"

#include <cstdint>
#include <limits>

#include "common/text.h"

namespace launcher {

namespace {

constexpr const char* kSection = "setup";
// The stamp a file without pmver is taken to carry, so such a file matches only a build whose own
// stamp is 20140221.
constexpr const char* kOldestStamp = "20140221";

struct Setting {
  const char* key;
  std::string BuildProfile::*value;
  bool address;
};

constexpr Setting kSettings[] = {
    {"pm", &BuildProfile::loginPageUrl, true},
    {"airpm", &BuildProfile::airLoginPageUrl, true},
    {"adurl", &BuildProfile::adReportUrl, true},
    {"pmid", &BuildProfile::promotionId, false},
};

// The form of a whole number, whatever its size.
bool looksLikeWholeNumber(const std::string& text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A sign or prefix alone is no number: "-", "$" and "0x" end here, while "-$1F" goes on to the
  // digit check.
  if (i >= text.size()) return false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit =
        (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    if (!digit) return false;
  }
  return true;
}

}  // namespace

// One pass over the text, so that no replacement is searched again.
std::optional<std::string> fillPlaceholders(std::string_view text, std::string_view machineIdentity,
                                            std::string_view promotionId) {
  constexpr std::string_view kMac = "{@mac}", kPmid = "{@pmid}";
  std::string out;
  bool filled = false;
  for (std::size_t i = 0; i < text.size();) {
    if (equalsIgnoreCase(text.substr(i, kMac.size()), kMac)) {
      out += machineIdentity;
      i += kMac.size();
      filled = true;
    } else if (equalsIgnoreCase(text.substr(i, kPmid.size()), kPmid)) {
      out += promotionId;
      i += kPmid.size();
      filled = true;
    } else {
      out += text[i++];
    }
    if (filled && out.size() > kMaxFilledBytes) return std::nullopt;
  }
  return out;
}

ProfileValues readSettingsFileValues(const ProfileFile& file) {
  return file.read(kSection, {"pmver", "pm", "airpm", "adurl", "pmid", "pm_1", "run_1"});
}

void takeSettingsFileValues(const ProfileValues& file, BuildProfile& profile, LogWriter& log) {
  const bool sameBuild = file.readString("pmver", kOldestStamp) == profile.buildStamp;
  for (const Setting& s : kSettings) {
    std::string& current = profile.*s.value;
    if (!sameBuild && !current.empty()) continue;
    const std::string value = file.readString(s.key, current);
    if (value.empty() || value == current) continue;
    if (s.address && !isWebAddress(value)) {
      log.writef("pm_config %s is not a web address, kept:%s", s.key, current);
      continue;
    }
    current = value;
  }
}

ProfileWrites settingsFileValues(const BuildProfile& profile) {
  ProfileWrites writes;
  writes.writeString("pmver", profile.buildStamp);
  for (const Setting& s : kSettings) writes.writeString(s.key, profile.*s.value);
  return writes;
}

void writeSettingsFileValues(ProfileFile& file, const BuildProfile& profile) {
  file.write(kSection, settingsFileValues(profile));
}

OneShotRequest readAndRewriteSettingsFile(ProfileFile& file, BuildProfile& profile,
                                          LogWriter& log) {
  OneShotRequest oneShot;
  std::string pm1Read = profile.loginPageUrl;
  try {
    const ProfileValues values = readSettingsFileValues(file);
    takeSettingsFileValues(values, profile, log);
    pm1Read = values.readString("pm_1", profile.loginPageUrl);
    // A boolean is a whole number: 0 is false; one that is not a number
    // gives the default (a request), one that overflows reads as 0.
    const std::string run1 = values.readString("run_1", "");
    oneShot.requested = looksLikeWholeNumber(run1) ? readWholeNumber(run1) != 0 : true;
    oneShot.address = pm1Read;
    if (oneShot.requested && !oneShot.address.empty() && !isWebAddress(oneShot.address)) {
      log.writef("pm_config pm_1 is not a web address, ignored:%s", oneShot.address);
      oneShot = {};
    }
  } catch (const std::exception&) {
    oneShot = {};
  }
  file.write(kSection,
             settingsFileValues(profile).writeBool("run_1", false).writeString("pm_1", pm1Read));
  return oneShot;
}

}  // namespace launcher
