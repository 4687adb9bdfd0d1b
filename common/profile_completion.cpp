#include <string>

#include "common/build_profile.h"
#include "common/format.h"
#include "common/ini_document.h"
#include "common/text.h"

namespace launcher {

namespace {

// Reads section "setup" of the built-in settings text: a non-empty value of
// pm, airpm, adurl or pmid replaces the compiled setting.
void applyBuiltInSettings(BuildProfile& profile, const std::vector<std::uint8_t>& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  if (text.empty() || !isValidUtf8(text)) return;
  const IniDocument ini = IniDocument::parse(text);
  struct Setting {
    const char* key;
    std::string* value;
  };
  for (const Setting& s :
       {Setting{"pm", &profile.loginPageUrl}, Setting{"airpm", &profile.airLoginPageUrl},
        Setting{"adurl", &profile.adReportUrl}, Setting{"pmid", &profile.promotionId}}) {
    const std::string v = ini.value("setup", s.key, *s.value);
    if (!v.empty()) *s.value = v;
  }
}

}  // namespace

void completeProfile(Edition& edition,
                     const std::optional<std::vector<std::uint8_t>>& builtInSettings) {
  BuildProfile& p = edition.profile;
  EditionConstants& c = edition.constants;
  c.settingsFileName = p.operatorTag + "_" + c.settingsFileName;
  p.logFileName = format(p.logFileName, p.operatorTag, p.productCode);
  p.updateParamFileName = format(p.updateParamFileName, p.operatorTag, p.productCode);
  p.versionPageUrl = format(p.versionPageUrl, p.operatorTag);
  p.gameTitle = format(p.gameTitle, p.platformBrand);
  p.zoneTitlePattern = format(p.zoneTitlePattern, p.platformBrand);
  p.launcherTitle = format(p.launcherTitle, p.platformBrand);
  try {
    if (builtInSettings) applyBuiltInSettings(p, *builtInSettings);
  } catch (...) {
    // An unreadable built-in settings text leaves the compiled settings.
  }
}

}  // namespace launcher
