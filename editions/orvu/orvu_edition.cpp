// Edition orvu: the orvu operator's edition of the Saltmere fast login client.
// The login and update hosts are build options (LOGIN_HOST, UPDATE_HOST).
#include "editions/orvu/orvu_edition.h"

#include "common/build_profile.h"
#include "common/text.h"

#ifndef LAUNCHER_LOGIN_HOST
#define LAUNCHER_LOGIN_HOST "127.0.0.1:18090"
#endif
#ifndef LAUNCHER_UPDATE_HOST
#define LAUNCHER_UPDATE_HOST "127.0.0.1:18090"
#endif
// Hexadecimal DER SubjectPublicKeyInfo of the update-signing key; empty when
// this build carries none.
#ifndef LAUNCHER_UPDATE_SIGNING_KEY
#define LAUNCHER_UPDATE_SIGNING_KEY ""
#endif
// The build's version text, EDITION_VERSION of the edition's edition.cmake
// (the Windows version resource shows the same).
#ifndef LAUNCHER_EDITION_VERSION
#define LAUNCHER_EDITION_VERSION "1.0.8.0"
#endif

namespace launcher {

namespace {
// Built during static initialization, so orvuEdition() must not be called from another source
// file's static initializer.
const std::string kLoginHost = LAUNCHER_LOGIN_HOST;
const std::string kUpdateHost = LAUNCHER_UPDATE_HOST;

// The "%s" places stay open here; completeProfile fills them with this profile's own codes, so
// code that needs finished names must run after it.
BuildProfile orvuProfile() {
  BuildProfile p;
  p.animationCopyName = "kestro_ZqxDesktopAniS5.exe";
  p.autorunValueName = "kestro_vantoro_zqx_loginexe_5";
  p.flashCheckUrl = "http://" + kUpdateHost + "/checkflashver/zqx_checkflashver.php";
  p.flashCheckMarker = "checkflashver.php";
  p.accountFieldName = "";
  p.updaterProgram = "vtupdatezqx.exe";
  p.productCode = "zqx";
  p.operatorTag = "orvu";
  p.platformBrand = "orvu";
  // Markers are searched for as substrings. "kestro_" stands directly before "gameboot", so an
  // address with "kestro_airgameboot.php?" does not match this one.
  p.gameBootMarker = "kestro_gameboot.php?";
  p.loginGameBootMarker = "kestro_gameboot.php?";
  p.airGameBootMarker = "kestro_airgameboot.php?";
  p.passThroughMarker = "&iswd=1";
  // Takes two codes, brand before product: "aa_updateself_orvuzqx_log.txt".
  p.logFileName = "aa_updateself_%s%s_log.txt";
  p.updateParamFileName = "aa_updateself_%s%s_param.ini";
  p.versionPageUrl = "http://" + kUpdateHost + "/zqxloginexeweb/%s/loginver2.html";
  p.gameTitle = "%sSaltmere";
  // Formatted twice, hence the doubled percent sign: completion gives "orvu-Saltmere-%s区", and
  // zone 12 later makes it "orvu-Saltmere-12区".
  p.zoneTitlePattern = "%s-Saltmere-%%s区";
  p.loginPageMarker = "/" + kLoginHost + "/mini/login.html?";
  p.accountPageMarker = kLoginHost + "/mini/login.html?";
  p.loginPageUrl = "http://" + kLoginHost + "/mini/login.html?";
  // A copy, so it must follow the line above; an edition that later changes one address has to set
  // the other itself.
  p.airLoginPageUrl = p.loginPageUrl;
  p.buildStamp = "201406101653";
  p.forumUrl = "";
  p.rechargeUrl = "";
  p.serviceUrl = "";
  p.homePageUrl = "";
  p.launcherTitle = "%sSaltmere极速登录器";
  p.serverInfoUrlPattern = "";
  p.adReportUrl = "";
  p.autorunGameStart = false;
  p.autorun = false;
  p.launcherMode = 5;
  p.clientFolder = false;
  p.desktopAnimation = false;
  p.closeToHide = false;
  p.promotionId = "";
  p.adChannelId = "";
  return p;
}

EditionConstants orvuConstants() {
  EditionConstants c;
  c.updateMode = 1;
  c.currentVersion = LAUNCHER_EDITION_VERSION;
  // Completion puts the brand in front: "orvu_pm_config.ini".
  c.settingsFileName = "pm_config.ini";
  c.clientFolderName = "\\vtkngame\\zqx\\";
  c.serviceProgramOld = "zqxhelper.exe";
  c.serviceProgramNew = "zqxhelper4.exe";
  c.airUpdateMovie = "update.swf";
  c.animationCopyParams = " startani=1&noupdate=1";
  c.autorunParams = " autorun=1&noupdate=1&startani=1";
  // The build option is hexadecimal text; the constants carry the decoded key.
  c.updateSigningKey = hexBytes(LAUNCHER_UPDATE_SIGNING_KEY);
  return c;
}

// Texts are matched to UiText by position alone, so an entry added, dropped or moved here needs
// the same change in that enumeration. Equal texts such as "提示" fill separate places and cannot be
// merged.
UiTexts orvuTexts() {
  return UiTexts({
      "自动更新",
      "检查更新",
      "正在启动检查更新",
      "正在获取最新版信息",
      "已经是最新版,不需要更新",
      "正在下载最新版",
      "最新版下载成功",
      "最新版更新成功",
      "最新版更新成功,是否需要运行新版本？",
      "《%s》极速登录器更新完成，是否运行新版登陆器？",
      "提示",
      "最新版更新成功,是否需要运行新版本？",
      "新版《%s》极速登录器已经下载完成，还没更新，是否要现在更新成新版登录器？",
      "提示",
      "正在检查更新",
      "清理浏览器缓存",
      "清理FLASH缓存",
      "该操作会删除缓存中所有的文件和状态，是否继续\r清理缓存？\r若继续，在输入框中输入\"YES\":",
      "清理缓存",
      "清理浏览器缓存",
      "API清理浏览器缓存(error):",
      "API清理浏览器缓存:",
      "清理flash缓存",
      "清理dns缓存",
      "正在游戏中，是否确认退出游戏《Saltmere》？",
      "提示",
      "%s[%s区]",
      "网页加载完毕！",
      "刷新",
      "隐藏/显示",
      "清理缓存",
      "打开HOSTS",
      " 退出",
      "重置窗口",
      "启动游戏",
      "停止动画",
      "快捷键F9",
      "您安装的flash版本过低,点击确定下载新版flash安装文件,点击取消可以继续游戏,"
      "但是游戏中无法使用右键!!您当前flash版本为:%s(%s)",
      "提示",
      "无法打开登录页面：系统中没有可用的浏览器控件（Internet Explorer 组件未安装或已被停用）。"
      "请启用后重新启动登录器。",
  });
}
}  // namespace

// Returns a fresh value on each call, so a test edition can change its copy freely before
// completion.
Edition orvuEdition() { return Edition{orvuProfile(), orvuConstants(), orvuTexts()}; }

}  // namespace launcher
