#include "login/promotion_settings.h"

#include <cstdint>
#include <limits>

#include "common/text.h"

namespace launcher {

namespace {

constexpr const char* kSection = "setup";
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

}  // namespace

bool isWebAddress(std::string_view text) {
  for (const std::string_view scheme : {"http://", "https://"})
    if (text.size() > scheme.size() && equalsIgnoreCase(text.substr(0, scheme.size()), scheme))
      return true;
  return false;
}

std::string fillPlaceholders(std::string_view text, std::string_view machineIdentity,
                             std::string_view promotionId) {
  return replaceAllIgnoreCase(replaceAllIgnoreCase(text, "{@mac}", machineIdentity), "{@pmid}",
                              promotionId);
}

int readWholeNumber(const std::string& text) {
  std::int64_t value = 0;
  if (!parseInteger(text, value)) return 0;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    return 0;
  return static_cast<int>(value);
}

void takeSettingsFileValues(const ProfileFile& file, BuildProfile& profile, LogWriter& log) {
  const bool sameBuild = file.readString(kSection, "pmver", kOldestStamp) == profile.buildStamp;
  for (const Setting& s : kSettings) {
    std::string& current = profile.*s.value;
    if (!sameBuild && !current.empty()) continue;
    const std::string value = file.readString(kSection, s.key, current);
    if (value.empty() || value == current) continue;
    if (s.address && !isWebAddress(value)) {
      log.writef("pm_config %s is not a web address, kept:%s", s.key, current);
      continue;
    }
    current = value;
  }
}

void writeSettingsFileValues(ProfileFile& file, const BuildProfile& profile) {
  file.writeString(kSection, "pmver", profile.buildStamp);
  for (const Setting& s : kSettings) file.writeString(kSection, s.key, profile.*s.value);
}

OneShotRequest readAndRewriteSettingsFile(ProfileFile& file, BuildProfile& profile,
                                          LogWriter& log) {
  OneShotRequest oneShot;
  std::string pm1Read = profile.loginPageUrl;
  try {
    takeSettingsFileValues(file, profile, log);
    pm1Read = file.readString(kSection, "pm_1", profile.loginPageUrl);
    // A boolean is a whole number: 0 is false; one that is not a number
    // gives the default (a request), one that overflows reads as 0.
    const std::string run1 = file.readString(kSection, "run_1", "");
    std::int64_t ignored = 0;
    oneShot.requested = parseInteger(run1, ignored) ? readWholeNumber(run1) != 0 : true;
    oneShot.address = pm1Read;
    if (oneShot.requested && !oneShot.address.empty() && !isWebAddress(oneShot.address)) {
      log.writef("pm_config pm_1 is not a web address, ignored:%s", oneShot.address);
      oneShot = {};
    }
  } catch (const std::exception&) {
    oneShot = {};
  }
  writeSettingsFileValues(file, profile);
  file.writeBool(kSection, "run_1", false);
  file.writeString(kSection, "pm_1", pm1Read);
  return oneShot;
}

}  // namespace launcher
