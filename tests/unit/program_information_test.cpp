// What the launcher answers to --help and --version before it opens any
// window, and which arguments start it as usual.
#include "app/program_information.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/build_profile.h"

namespace {

TEST(ProgramInformation, HelpAndVersionAnswerOtherArgumentsStartTheLauncher) {
  const launcher::Edition edition = launcher::currentEdition();
  const std::string version = edition.constants.currentVersion;
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> answerHolds;  // empty: no answer, the launcher starts
  };
  const Case cases[] = {
      {{"--help"}, {"usage: kestro-launcher [PARAMETERS]", "noupdate=1", version, "\nlog file: "}},
      {{"-h"}, {"usage: kestro-launcher"}},
      {{"--version"}, {"kestro-launcher " + version, edition.profile.operatorTag}},
      {{"--help", "noupdate=1"}, {"usage:"}},
      {{}, {}},
      {{"noupdate=1"}, {}},
      {{"noupdate=1", "--help"}, {}},  // the parameters come first
      {{"--helpme"}, {}},
      {{"startani=1&--version"}, {}},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> answer =
        launcher::programInformation(c.arguments, "kestro-launcher", edition);
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
    ASSERT_EQ(answer.has_value(), !c.answerHolds.empty()) << shown;
    for (const std::string& part : c.answerHolds)
      EXPECT_NE(answer->find(part), std::string::npos) << shown << ": " << *answer;
  }
  // The help names the titles completed, never a placeholder.
  const std::string help = *launcher::programInformation({"--help"}, "x", edition);
  EXPECT_EQ(help.find("%s"), std::string::npos) << help;
  launcher::Edition completed = edition;
  launcher::completeProfile(completed, std::nullopt);
  EXPECT_NE(help.find("\nlog file: " + completed.profile.logFileName + " "), std::string::npos)
      << help;
}

}  // namespace
