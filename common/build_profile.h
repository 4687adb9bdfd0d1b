// The build profile of one edition: everything that differs between the
// operators' editions, compiled in. The profile completion fills the codes
// into the texts that carry placeholders and applies the built-in settings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

struct BuildProfile {
  std::string animationCopyName;
  std::string autorunValueName;
  std::string flashCheckUrl;
  std::string flashCheckMarker;
  std::string accountFieldName;
  std::string updaterProgram;
  std::string productCode;
  std::string operatorTag;
  std::string platformBrand;
  std::string gameBootMarker;
  std::string loginGameBootMarker;
  std::string airGameBootMarker;
  std::string passThroughMarker;
  std::string logFileName;
  std::string updateParamFileName;
  std::string versionPageUrl;
  std::string gameTitle;
  std::string zoneTitlePattern;
  std::string loginPageMarker;
  std::string accountPageMarker;
  std::string loginPageUrl;     // setting pm
  std::string airLoginPageUrl;  // setting airpm
  std::string buildStamp;
  std::string forumUrl;
  std::string rechargeUrl;
  std::string serviceUrl;
  std::string homePageUrl;
  std::string launcherTitle;
  std::string serverInfoUrlPattern;
  std::string adReportUrl;  // setting adurl
  bool autorunGameStart = false;
  bool autorun = false;
  int launcherMode = 5;
  bool clientFolder = false;
  bool desktopAnimation = false;
  bool closeToHide = false;
  std::string promotionId;  // setting pmid
  std::string adChannelId;
};

// Edition constants kept outside the profile record.
struct EditionConstants {
  int updateMode = 1;
  std::string currentVersion;  // initial current version text
  std::string settingsFileName;
  std::string clientFolderName;
  std::string serviceProgramOld;  // for the older managed runtime
  std::string serviceProgramNew;  // for the newer one
  std::string airUpdateMovie;
  std::string animationCopyParams;
  std::string autorunParams;
  // A public key (DER SubjectPublicKeyInfo, P-256) that every downloaded
  // update must be signed with; empty: no detached signature is required.
  std::vector<std::uint8_t> updateSigningKey;
  // The largest new executable the self-update takes; a download announced
  // or received above it fails.
  std::int64_t updateDownloadLimit = 64 * 1024 * 1024;
  // The document mode of the Windows browser control for this program
  // (a FEATURE_BROWSER_EMULATION value, such as 11001 for IE 11 edge mode);
  // 0: the control's own default mode, which the operator's pages are made
  // for. Linux has no such setting.
  std::uint32_t browserDocumentMode = 0;
};

// The user-visible texts the windows set at run time, in their fixed order.
enum class UiText : std::size_t {
  CheckUpdateCaption,
  CheckUpdateLabel,
  StatusStarting,
  StatusFetchingInfo,
  StatusUpToDate,
  StatusDownloading,
  StatusDownloaded,
  StatusUpdated,
  StatusRunNewVersion,
  QuestionRunNewVersion,
  QuestionRunNewVersionCaption,
  StatusUpdateNow,
  QuestionUpdateNow,
  QuestionUpdateNowCaption,
  StatusCheckingBeforeStart,
  ClearBrowserCacheCheck,
  ClearFlashCacheCheck,
  ClearWarning,
  ClearDialogCaption,
  ClearLogBrowserCache,
  ClearLogApiError,
  ClearLogApi,
  ClearLogFlashCache,
  ClearLogDnsCache,
  ExitQuestion,
  ExitQuestionCaption,
  GameTitleNoPattern,
  PageLoadedDebug,
  MenuReload,
  MenuShowHide,
  MenuClearCache,
  MenuOpenHosts,
  MenuQuit,
  MenuResetWindow,
  MenuStartGame,
  MenuStopAnimation,
  TrayButtonHint,
  FlashQuestion,
  FlashQuestionCaption,
  StatusNoBrowser,
  Count
};

inline constexpr std::size_t kUiTextCount = static_cast<std::size_t>(UiText::Count);

class UiTexts {
 public:
  explicit UiTexts(std::array<std::string, kUiTextCount> texts) : texts_(std::move(texts)) {}
  const std::string& operator[](UiText which) const {
    return texts_[static_cast<std::size_t>(which)];
  }
  const std::array<std::string, kUiTextCount>& all() const { return texts_; }

 private:
  std::array<std::string, kUiTextCount> texts_;
};

struct Edition {
  BuildProfile profile;
  EditionConstants constants;
  UiTexts texts;
};

// The edition this program was built for (editions/<tag>/edition.cpp).
Edition currentEdition();

// Completes the profile once at start-up: file names, version page address
// and titles get their codes; the built-in settings text (the MEMCONFIG
// resource, if any) may override the login page, AIR login page, ad-report
// address and promotion id. A missing or unreadable text changes nothing.
void completeProfile(Edition& edition,
                     const std::optional<std::vector<std::uint8_t>>& builtInSettings);

}  // namespace launcher
