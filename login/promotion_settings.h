// The four promotion settings (login page, AIR login page, ad-report address,
// promotion id) as the login window's set-up settles them: the settings file
// beside the launcher with its build-stamp rule and its one-shot address,
// and the "{@mac}" / "{@pmid}" placeholders.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/log.h"
#include "base/profile_file.h"
#include "common/build_profile.h"

namespace launcher {

// The longest text the placeholders may fill a setting to. The browser
// control of Windows takes addresses of up to 2083 characters; a few
// kilobytes leave room for any real promotion address, while a file with
// "{@mac}" repeated by the thousand cannot make a login address of
// megabytes that every reload of the page asks for again.
inline constexpr std::size_t kMaxFilledBytes = 8192;

// Every "{@mac}" becomes the machine identity, then every "{@pmid}" the
// promotion id; letter case is ignored and replaced text is not searched
// again. nullopt when a placeholder was found and the filled text would be
// longer than kMaxFilledBytes: the caller keeps the text unfilled.
std::optional<std::string> fillPlaceholders(std::string_view text, std::string_view machineIdentity,
                                            std::string_view promotionId);

struct OneShotRequest {
  bool requested = false;  // run_1
  std::string address;     // pm_1
};

// The build-stamp rule: for pm, airpm, adurl and pmid in this order, the
// file's value is taken when the file was written by this build or the
// setting is still empty, and replaces the setting when it is not empty.
// An address that is not a web address keeps the previous value and is
// logged.
void takeSettingsFileValues(const ProfileValues& file, BuildProfile& profile, LogWriter& log);

// The settings file's keys (pmver, the four settings, pm_1, run_1) in one
// read step.
ProfileValues readSettingsFileValues(const ProfileFile& file);

// Writes this build's stamp and the four settings back, in one step.
void writeSettingsFileValues(ProfileFile& file, const BuildProfile& profile);

// The whole read-and-rewrite of the set-up, one read step and one write
// step: the rule above, the one-shot request, and in every case (a failed
// read included) the rewrite with run_1 cleared and pm_1 as it was read.
// Throws only when the rewrite fails.
OneShotRequest readAndRewriteSettingsFile(ProfileFile& file, BuildProfile& profile, LogWriter& log);

}  // namespace launcher
