// The orvu edition's own values: its completed profile, its constants and
// texts, and the names start-up gives its files. The rest of the suite reads
// these from the edition under test; here they are written out, so that a
// slip in orvu's profile or in its completion shows. Built into the unit
// tests of every edition made from orvu's profile (see edition.cmake).
#include "editions/orvu/orvu_edition.h"

#include <gtest/gtest.h>

#include <regex>

#include "app/runtime.h"
#include "app/startup.h"
#include "common/format.h"
#include "tests/support/fake_platform.h"

namespace {

using launcher::Edition;
using launcher::UiText;

Edition completedOrvu() {
  Edition e = launcher::orvuEdition();
  launcher::completeProfile(e, std::nullopt);
  return e;
}

TEST(OrvuEditionTest, CompletionFillsItsCodesIntoNamesAddressesAndTitles) {
  const Edition e = completedOrvu();
  EXPECT_EQ(e.constants.settingsFileName, "orvu_pm_config.ini");
  EXPECT_EQ(e.profile.logFileName, "aa_updateself_orvuzqx_log.txt");
  EXPECT_EQ(e.profile.updateParamFileName, "aa_updateself_orvuzqx_param.ini");
  EXPECT_TRUE(e.profile.versionPageUrl.ends_with("/zqxloginexeweb/orvu/loginver2.html"));
  EXPECT_EQ(e.profile.gameTitle, "orvuSaltmere");
  EXPECT_EQ(e.profile.zoneTitlePattern, "orvu-Saltmere-%s区");
  EXPECT_EQ(launcher::format(e.profile.zoneTitlePattern, "12"), "orvu-Saltmere-12区");
  EXPECT_EQ(e.profile.launcherTitle, "orvuSaltmere极速登录器");
}

TEST(OrvuEditionTest, ConstantsAndSwitches) {
  const Edition e = launcher::orvuEdition();
  EXPECT_EQ(e.constants.updateMode, 1);
  EXPECT_EQ(e.constants.currentVersion, "1.0.8.0");
  EXPECT_EQ(e.constants.clientFolderName, "\\vtkngame\\zqx\\");
  EXPECT_EQ(e.constants.serviceProgramOld, "zqxhelper.exe");
  EXPECT_EQ(e.constants.serviceProgramNew, "zqxhelper4.exe");
  EXPECT_EQ(e.constants.animationCopyParams, " startani=1&noupdate=1");
  EXPECT_EQ(e.constants.autorunParams, " autorun=1&noupdate=1&startani=1");
  EXPECT_EQ(e.constants.browserDocumentMode, 0u);  // the browser control's own mode
  EXPECT_EQ(e.profile.animationCopyName, "kestro_ZqxDesktopAniS5.exe");
  EXPECT_EQ(e.profile.autorunValueName, "kestro_vantoro_zqx_loginexe_5");
  EXPECT_EQ(e.profile.buildStamp, "201406101653");
  EXPECT_EQ(e.profile.launcherMode, 5);
  EXPECT_FALSE(e.profile.desktopAnimation);
  EXPECT_FALSE(e.profile.autorun);
  EXPECT_FALSE(e.profile.autorunGameStart);
  EXPECT_FALSE(e.profile.clientFolder);
  EXPECT_EQ(e.profile.airLoginPageUrl, e.profile.loginPageUrl);
}

TEST(OrvuEditionTest, UiTextsKeepTheirOrder) {
  const Edition e = launcher::orvuEdition();
  EXPECT_EQ(e.texts[UiText::CheckUpdateCaption], "自动更新");
  EXPECT_EQ(e.texts[UiText::StatusCheckingBeforeStart], "正在检查更新");
  EXPECT_EQ(
      e.texts[UiText::ClearWarning],
      "该操作会删除缓存中所有的文件和状态，是否继续\r清理缓存？\r若继续，在输入框中输入\"YES\":");
  EXPECT_EQ(e.texts[UiText::GameTitleNoPattern], "%s[%s区]");
  EXPECT_EQ(e.texts[UiText::QuestionRunNewVersion],
            "《%s》极速登录器更新完成，是否运行新版登陆器？");
  EXPECT_EQ(e.texts[UiText::QuestionUpdateNow],
            "新版《%s》极速登录器已经下载完成，还没更新，是否要现在更新成新版登录器？");
  EXPECT_EQ(e.texts[UiText::ExitQuestion], "正在游戏中，是否确认退出游戏《Saltmere》？");
  EXPECT_EQ(e.texts[UiText::MenuQuit], " 退出");
  EXPECT_EQ(e.texts[UiText::TrayButtonHint], "快捷键F9");
  EXPECT_EQ(e.texts[UiText::FlashQuestionCaption], "提示");
}

// Start-up puts the log, the update state file and the download into the
// temporary folder under the edition's names.
TEST(OrvuEditionTest, StartUpNamesItsFilesInTheTemporaryFolder) {
  fake::FakePlatform platform;
  launcher::Runtime rt(platform, launcher::orvuEdition());
  ASSERT_TRUE(launcher::startUp(rt, {}));
  const std::string folder = platform.system().tempFolder();
  EXPECT_EQ(rt.log.path(), folder + "aa_updateself_orvuzqx_log.txt");
  EXPECT_EQ(rt.update.paramFilePath(), folder + "aa_updateself_orvuzqx_param.ini");
  EXPECT_EQ(rt.startup.downloadPath, folder + "aa_4711.zqx_orvu.kestro.tmp");
  EXPECT_EQ(rt.startup.editionTag, "zqx_orvu");
  EXPECT_TRUE(std::regex_match(rt.startup.versionUrl,
                               std::regex(".*/zqxloginexeweb/orvu/loginver2\\.html\\?cldver="
                                          "[0-9]+_[0-9]+")))
      << rt.startup.versionUrl;
  launcher::shutDown(rt);
}

}  // namespace
