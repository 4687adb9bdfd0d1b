// The profile completion on a profile of the test's own, and the edition
// under test completed. The literal values of an edition's profile are
// checked by that edition's tests (editions/<name>/).
#include "common/build_profile.h"

#include <gtest/gtest.h>

#include <string_view>

#include "common/format.h"
#include "tests/support/edition_under_test.h"

namespace {

using launcher::Edition;

// Copies the characters one for one, with no conversion and no terminator, so the deliberately
// broken UTF-8 of one case below reaches the completion unchanged.
platform::Bytes bytes(std::string_view text) { return platform::Bytes(text.begin(), text.end()); }

// Each call completes an Edition object of its own, so settings applied for one case cannot carry
// over into the next. Passing std::nullopt stands for a program without a settings resource.
Edition completed(std::optional<platform::Bytes> settings) {
  Edition e = launcher::currentEdition();
  launcher::completeProfile(e, settings);
  return e;
}

// An edition of the test's own: operator "op", product "pc", brand "Br".
Edition sampleEdition() {
  Edition e{{}, {}, launcher::UiTexts({})};
  e.profile.operatorTag = "op";
  e.profile.productCode = "pc";
  e.profile.platformBrand = "Br";
  // The first placeholder takes the operator tag and the second the product code, so "op" and "pc"
  // give "aa_updateself_oppc_log.txt". The order matters: nothing separates the two codes in the
  // finished name.
  e.profile.logFileName = "aa_updateself_%s%s_log.txt";
  e.profile.updateParamFileName = "aa_updateself_%s%s_param.ini";
  e.profile.versionPageUrl = "http://h/pcloginexeweb/%s/loginver2.html";
  e.profile.gameTitle = "%sGame";
  // This pattern is formatted twice. Completion fills the first %s with the brand and turns %%s
  // into %s, which is left for the zone: "%s-Game-%%s区" becomes "Br-Game-%s区", and a later pass
  // with "12" gives "Br-Game-12区".
  e.profile.zoneTitlePattern = "%s-Game-%%s区";
  e.profile.launcherTitle = "%sGame极速登录器";
  e.profile.loginPageUrl = "http://h/login.html?";
  // There is no placeholder here; completion puts the operator tag and an underscore in front of
  // the name instead.
  e.constants.settingsFileName = "pm_config.ini";
  return e;
}

TEST(BuildProfileTest, CompletionFillsCodesIntoNamesAddressesAndTitles) {
  Edition e = sampleEdition();
  launcher::completeProfile(e, std::nullopt);
  EXPECT_EQ(e.constants.settingsFileName, "op_pm_config.ini");
  EXPECT_EQ(e.profile.logFileName, "aa_updateself_oppc_log.txt");
  EXPECT_EQ(e.profile.updateParamFileName, "aa_updateself_oppc_param.ini");
  EXPECT_EQ(e.profile.versionPageUrl, "http://h/pcloginexeweb/op/loginver2.html");
  EXPECT_EQ(e.profile.gameTitle, "BrGame");
  EXPECT_EQ(e.profile.zoneTitlePattern, "Br-Game-%s区");
  EXPECT_EQ(launcher::format(e.profile.zoneTitlePattern, "12"), "Br-Game-12区");
  EXPECT_EQ(e.profile.launcherTitle, "BrGame极速登录器");
  EXPECT_EQ(e.profile.loginPageUrl, "http://h/login.html?");  // no codes to fill
}

// Every placeholder of the edition under test is filled by the completion,
// and the zone title pattern takes the zone.
TEST(BuildProfileTest, TheEditionUnderTestCompletesWithEveryCodeFilled) {
  const Edition e = fake::completedEdition();
  const launcher::BuildProfile& p = e.profile;
  // The zone title pattern is missing from this list because it must still hold a placeholder
  // after completion. The check rejects every percent sign, so a percent-encoded character in the
  // version page address would fail here too.
  for (const std::string& name :
       {e.constants.settingsFileName, p.logFileName, p.updateParamFileName, p.versionPageUrl,
        p.gameTitle, p.launcherTitle}) {
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find('%'), std::string::npos) << name;
  }
  EXPECT_TRUE(e.constants.settingsFileName.starts_with(p.operatorTag + "_"));
  // An edition may leave the pattern empty, and then there is no zone title to check.
  if (!p.zoneTitlePattern.empty()) {
    const std::string title = launcher::format(p.zoneTitlePattern, "12");
    EXPECT_NE(title.find("12"), std::string::npos) << p.zoneTitlePattern;
    EXPECT_EQ(title.find('%'), std::string::npos) << p.zoneTitlePattern;
  }
}

TEST(BuildProfileTest, BuiltInSettingsOverrideOnlyNonEmptySetupValues) {
  // The expected values come from the profile before completion. The cases that keep them
  // therefore also require completion to leave these four fields as they are when no setting
  // replaces them.
  const launcher::BuildProfile compiled = launcher::currentEdition().profile;
  const std::string& pm = compiled.loginPageUrl;
  const std::string& airpm = compiled.airLoginPageUrl;
  const std::string& adurl = compiled.adReportUrl;
  const std::string& pmid = compiled.promotionId;
  struct Case {
    const char* name;
    std::optional<platform::Bytes> text;
    std::string pm, airpm, adurl, pmid;
  };
  // Section and key names match in either case, lines may end in CR LF or LF, and the last line
  // needs no ending. The section name must match as a whole: [iesetup] does not count as [setup].
  // A value that is not valid UTF-8 is ignored like an empty one.
  const Case cases[] = {
      {"no resource", std::nullopt, pm, airpm, adurl, pmid},
      {"edition text, no setup section",
       bytes("[iesetup]\r\nx=299\r\nlogingame_url=\r\ng_sendad_url="), pm, airpm, adurl, pmid},
      {"empty pm keeps", bytes("[SETUP]\r\npm=\r\n"), pm, airpm, adurl, pmid},
      {"pm replaces", bytes("[SETUP]\r\npm=x"), "x", airpm, adurl, pmid},
      {"all four", bytes("[setup]\nPM=a\nairpm=b\nadurl=c\npmid=d\n"), "a", "b", "c", "d"},
      {"not utf-8", bytes("[setup]\npm=\xff\xfe"), pm, airpm, adurl, pmid},
      {"empty text", bytes(""), pm, airpm, adurl, pmid},
  };
  // The name completed without settings is the reference, since no setup value may influence it.
  const std::string logFileName = completed(std::nullopt).profile.logFileName;
  for (const Case& c : cases) {
    const Edition e = completed(c.text);
    EXPECT_EQ(e.profile.loginPageUrl, c.pm) << c.name;
    EXPECT_EQ(e.profile.airLoginPageUrl, c.airpm) << c.name;
    EXPECT_EQ(e.profile.adReportUrl, c.adurl) << c.name;
    EXPECT_EQ(e.profile.promotionId, c.pmid) << c.name;
    // File names and titles are completed all the same.
    EXPECT_EQ(e.profile.logFileName, logFileName) << c.name;
  }
}

TEST(BuildProfileTest, EveryUiTextIsSet) {
  const Edition e = launcher::currentEdition();
  for (std::size_t i = 0; i < launcher::kUiTextCount; ++i)
    EXPECT_FALSE(e.texts.all()[i].empty()) << "text " << i;
}

}  // namespace
