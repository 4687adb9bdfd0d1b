// Paths named by clients stay inside the working folder.
#include "service/safe_path.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace hbnhelper {
namespace {

using testing_files::TempFolder;

// Both sides are compared in normal form, so "./ui//a.swf" and "ui/a.swf" count as equal. A
// leading dot in a name, as in "ui/.hidden", is no reason to refuse it.
TEST(SafePathTest, AcceptsRelativePathsInsideTheFolder) {
  TempFolder root;
  const std::vector<std::pair<std::string, std::filesystem::path>> cases = {
      {"a.swf", "a.swf"},
      {"ui/a.swf", "ui/a.swf"},
      {"ui\\map\\b.swf", "ui/map/b.swf"},
      {"./ui//a.swf", "ui/a.swf"},
      {"地图/c.swf", std::filesystem::path(u8"地图/c.swf")},
      {"ui/.hidden", "ui/.hidden"},
  };
  for (const auto& [requested, relative] : cases) {
    const auto resolved = resolveInside(root.path(), requested);
    ASSERT_TRUE(resolved.has_value()) << requested;
    EXPECT_EQ(resolved->lexically_normal(), (root.path() / relative).lexically_normal())
        << requested;
  }
}

TEST(SafePathTest, RefusesEveryFormThatCouldLeadOutside) {
  TempFolder root;
  // Windows forms such as drives, shares, device names, streams and trailing dots or blanks are
  // refused on every platform. "ui/.." is refused although it would end at the folder itself. The
  // text with \x01 is split in two because a following b would be read as another hexadecimal
  // digit.
  const std::vector<std::string> refused = {
      "",
      ".",
      "ui/..",
      "..",
      "../x",
      "ui/../../x",
      "..\\x",
      "ui\\..\\..\\x",
      "/etc/passwd",
      "\\windows\\win.ini",
      "C:\\windows\\win.ini",
      "c:/x",
      "C:x",
      "\\\\server\\share\\x",
      "//server/share/x",
      "\\\\?\\C:\\x",
      "\\\\.\\pipe\\x",
      "CON",
      "nul.txt",
      "ui/com1",
      "LPT9.swf",
      "conin$",
      "a.swf:stream",
      "a.",
      "ui/..../x",
      "a ",
      "a\x01"
      "b",
      "a\xff",
      "a*?",
  };
  for (const auto& requested : refused) {
    EXPECT_FALSE(resolveInside(root.path(), requested).has_value()) << requested;
  }
}

TEST(SafePathTest, FollowsLinksThatExist) {
  TempFolder root;
  TempFolder outside;
  std::error_code error;
  std::filesystem::create_directory_symlink(outside.path(), root.path() / "away", error);
  // Creating links can need a special right, as on Windows, so the test is skipped where that
  // fails.
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  std::filesystem::create_directory(root.path() / "real");
  std::filesystem::create_directory_symlink(root.path() / "real", root.path() / "near");

  // The text "away/x.swf" looks harmless, and only following the link shows that it leads out. The
  // file need not exist: x.swf is in neither folder, yet "near/x.swf" is accepted.
  EXPECT_FALSE(resolveInside(root.path(), "away/x.swf").has_value());
  EXPECT_FALSE(resolveInside(root.path(), "away").has_value());
  EXPECT_TRUE(resolveInside(root.path(), "near/x.swf").has_value());
}

}  // namespace
}  // namespace hbnhelper
