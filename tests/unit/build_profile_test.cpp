#include "common/build_profile.h"

#include <gtest/gtest.h>

#include <string_view>

#include "common/format.h"

namespace {

using launcher::Edition;
using launcher::UiText;

platform::Bytes bytes(std::string_view text) { return platform::Bytes(text.begin(), text.end()); }

Edition completed(std::optional<platform::Bytes> settings) {
  Edition e = launcher::currentEdition();
  launcher::completeProfile(e, settings);
  return e;
}

TEST(BuildProfileTest, CompletionFillsCodesIntoNamesAddressesAndTitles) {
  const Edition e = completed(std::nullopt);
  EXPECT_EQ(e.constants.settingsFileName, "orvu_pm_config.ini");
  EXPECT_EQ(e.profile.logFileName, "aa_updateself_orvuzqx_log.txt");
  EXPECT_EQ(e.profile.updateParamFileName, "aa_updateself_orvuzqx_param.ini");
  EXPECT_TRUE(e.profile.versionPageUrl.ends_with("/zqxloginexeweb/orvu/loginver2.html"));
  EXPECT_EQ(e.profile.gameTitle, "orvuSaltmere");
  EXPECT_EQ(e.profile.zoneTitlePattern, "orvu-Saltmere-%s区");
  EXPECT_EQ(launcher::format(e.profile.zoneTitlePattern, "12"), "orvu-Saltmere-12区");
  EXPECT_EQ(e.profile.launcherTitle, "orvuSaltmere极速登录器");
}

TEST(BuildProfileTest, BuiltInSettingsOverrideOnlyNonEmptySetupValues) {
  const std::string compiledPm = launcher::currentEdition().profile.loginPageUrl;
  struct Case {
    const char* name;
    std::optional<platform::Bytes> text;
    std::string pm, airpm, adurl, pmid;
  };
  const Case cases[] = {
      {"no resource", std::nullopt, compiledPm, compiledPm, "", ""},
      {"edition text, no setup section",
       bytes("[iesetup]\r\nx=299\r\nlogingame_url=\r\ng_sendad_url="), compiledPm, compiledPm, "",
       ""},
      {"empty pm keeps", bytes("[SETUP]\r\npm=\r\n"), compiledPm, compiledPm, "", ""},
      {"pm replaces", bytes("[SETUP]\r\npm=x"), "x", compiledPm, "", ""},
      {"all four", bytes("[setup]\nPM=a\nairpm=b\nadurl=c\npmid=d\n"), "a", "b", "c", "d"},
      {"not utf-8", bytes("[setup]\npm=\xff\xfe"), compiledPm, compiledPm, "", ""},
      {"empty text", bytes(""), compiledPm, compiledPm, "", ""},
  };
  for (const Case& c : cases) {
    const Edition e = completed(c.text);
    EXPECT_EQ(e.profile.loginPageUrl, c.pm) << c.name;
    EXPECT_EQ(e.profile.airLoginPageUrl, c.airpm) << c.name;
    EXPECT_EQ(e.profile.adReportUrl, c.adurl) << c.name;
    EXPECT_EQ(e.profile.promotionId, c.pmid) << c.name;
    // File names and titles are completed all the same.
    EXPECT_EQ(e.profile.logFileName, "aa_updateself_orvuzqx_log.txt") << c.name;
  }
}

TEST(BuildProfileTest, UiTextsKeepTheirOrder) {
  const Edition e = launcher::currentEdition();
  for (const std::string& text : e.texts.all()) EXPECT_FALSE(text.empty());
  EXPECT_EQ(e.texts[UiText::CheckUpdateCaption], "自动更新");
  EXPECT_EQ(e.texts[UiText::StatusCheckingBeforeStart], "正在检查更新");
  EXPECT_EQ(
      e.texts[UiText::ClearWarning],
      "该操作会删除缓存中所有的文件和状态，是否继续\r清理缓存？\r若继续，在输入框中输入\"YES\":");
  EXPECT_EQ(e.texts[UiText::GameTitleNoPattern], "%s[%s区]");
  EXPECT_EQ(e.texts[UiText::MenuQuit], " 退出");
  EXPECT_EQ(e.texts[UiText::TrayButtonHint], "快捷键F9");
  EXPECT_EQ(e.texts[UiText::FlashQuestionCaption], "提示");
}

TEST(BuildProfileTest, EditionConstants) {
  const Edition e = launcher::currentEdition();
  EXPECT_EQ(e.constants.updateMode, 1);
  EXPECT_EQ(e.constants.currentVersion, "1.0.8.0");
  EXPECT_EQ(e.constants.clientFolderName.size(), 14u);
  EXPECT_EQ(e.profile.launcherMode, 5);
  EXPECT_FALSE(e.profile.desktopAnimation);
}

}  // namespace
