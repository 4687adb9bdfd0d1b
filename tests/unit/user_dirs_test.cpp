// The XDG user folders as xdg-user-dir reads user-dirs.dirs (the shell
// sources it: the last assignment holds, quotes and escapes as the shell
// takes them).
#include "platform/posix/user_dirs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(UserDirsTest, TheDesktopFolderAsXdgUserDirReadsIt) {
  const std::string home = "/home/player";
  struct Case {
    const char* text;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      // As xdg-user-dirs-update writes it.
      {"# This file is written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n",
       "/home/player/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOME/桌面\"", "/home/player/桌面"},
      {"XDG_DESKTOP_DIR=\"${HOME}/Bureau\"", "/home/player/Bureau"},
      {"XDG_DESKTOP_DIR=\"/srv/desk/\"", "/srv/desk"},
      {"XDG_DESKTOP_DIR=\"$HOME/\"", "/home/player"},
      {"XDG_DESKTOP_DIR=\"$HOME\"", "/home/player"},
      {"  XDG_DESKTOP_DIR=$HOME/Desk # unquoted, with a comment", "/home/player/Desk"},
      // The shell's escapes inside double quotes; a blank stays.
      {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\" \\$1\"", "/home/player/My \"Desk\" $1"},
      // The last assignment holds; one of nothing brings the default back.
      {"XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\"\n", "/home/player/B"},
      {"XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"\"\n", std::nullopt},
      // Lines the format does not allow, and other keys, are not read.
      {"XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"Desktop\"\n", "/home/player/A"},
      {"XDG_DESKTOP_DIR=\"$HOMEDesk\"", std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOME/open", std::nullopt},
      {"# XDG_DESKTOP_DIR=\"$HOME/Commented\"", std::nullopt},
      {"MY_XDG_DESKTOP_DIR=\"$HOME/Other\"\nXDG_DESKTOP_DIRS=\"/x\"", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::posix::userDirFromText(c.text, "DESKTOP", home), c.folder) << c.text;
  EXPECT_EQ(
      platform::posix::userDirFromText("XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", "DOWNLOAD", home),
      "/home/player/Downloads");
}

}  // namespace
