// The cache clearing scripts of both platforms: the batch script's lines for
// awkward home folders, and the shell script run for real in a scratch home.
#include "platform/posix/cache_script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/cache_script.h"
#include "tests/unit/test_files.h"

namespace {

using platform::win32::BatchCacheScriptInput;
using platform::win32::win32CacheScript;

// Code page 1252 for the letters these tests use: ASCII and Latin-1 convert,
// anything else has no counterpart.
std::optional<std::string> latin1(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      // A two-byte sequence carries the low two bits of its lead and six bits of its second byte:
      // C3 BC gives (3 << 6) | 0x3C = 0xFC, the one byte for "ü". The pre-increment consumes the
      // second byte, so the loop does not meet it again as a lead.
      const auto next = static_cast<unsigned char>(utf8[++i]);
      out += static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
    } else {
      // One character outside the range fails the whole text, not just that character; a lead byte
      // with nothing after it ends here too. The tests use this to reach the script's branches for
      // text the code page cannot hold.
      return std::nullopt;
    }
  }
  return out;
}

// Splits on CR LF and returns the lines without it. Text after the last CR LF fails the
// expectation and is dropped, so a script whose final line is unterminated cannot pass for a
// complete one. Empty text gives no lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    if (end == std::string::npos) break;
    out.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return out;
}

// A request with both boxes ticked and a fixed script path; tests change only the field they are
// about. Because the path is fixed, the self-deletion line is the same text in each test that
// leaves it alone.
BatchCacheScriptInput input(std::string home, bool exists = true) {
  BatchCacheScriptInput in;
  in.systemDrive = "C:";
  in.homeFolder = std::move(home);
  in.homeExists = exists;
  in.scriptPath = "C:\\Users\\player\\AppData\\Local\\Temp\\aa_5000_77_kestro_clear_cache.bat";
  in.browserCache = true;
  in.flashObjects = true;
  return in;
}

TEST(BatchCacheScript, BothBoxesTickedGiveTheSixLines) {
  const auto script = win32CacheScript(input("C:\\Users\\player"), latin1);
  // The comparison is exact, so order and the trailing spaces count. Self-deletion comes last
  // because the command processor reads a batch file from disk as it goes, and lines after it
  // could no longer be read.
  EXPECT_EQ(
      lines(script.content),
      (std::vector<std::string>{
          "cd /d \"C:\"",
          "RunDll32.exe InetCpl.cpl,ClearMyTracksByProcess 8 ",
          "cd /d \"C:\\Users\\player\"",
          "del \"C:\\Users\\player\\*.sol\" /s ",
          "ipconfig /flushdns ",
          "del /q \"C:\\Users\\player\\AppData\\Local\\Temp\\aa_5000_77_kestro_clear_cache.bat\"",
      }));
  EXPECT_TRUE(script.omitted.empty());
}

TEST(BatchCacheScript, WithNeitherBoxOnlyTheFlushAndTheSelfDeletion) {
  BatchCacheScriptInput in = input("C:\\Users\\player");
  in.browserCache = false;
  in.flashObjects = false;
  EXPECT_EQ(lines(win32CacheScript(in, latin1).content),
            (std::vector<std::string>{"ipconfig /flushdns ",
                                      "del /q \"C:\\Users\\player\\AppData\\Local\\Temp\\"
                                      "aa_5000_77_kestro_clear_cache.bat\""}));
}

// The Flash lines delete *.sol in the home folder and every folder below it,
// so a home folder that is not plainly one user's folder leaves them out.
TEST(BatchCacheScript, HomeFoldersDecideTheFlashLines) {
  struct Case {
    std::string home;
    bool exists;
    std::vector<std::string> flashLines;  // empty: left out
  };
  // A percent sign is doubled because a batch file would otherwise expand it as a variable, while
  // "&" needs nothing inside quotes. A trailing backslash on the home folder must not lead to a
  // doubled separator before "*.sol". A share's root is refused like a drive's root, but a folder
  // below it is accepted. A double quote in the name would end the quoted argument early, so that
  // folder is refused.
  const std::vector<Case> cases = {
      {"C:\\Users\\player",
       true,
       {"cd /d \"C:\\Users\\player\"", "del \"C:\\Users\\player\\*.sol\" /s "}},
      {"C:\\Users\\player\\",
       true,
       {"cd /d \"C:\\Users\\player\"", "del \"C:\\Users\\player\\*.sol\" /s "}},
      {"C:\\Users\\Tom & Jerry",
       true,
       {"cd /d \"C:\\Users\\Tom & Jerry\"", "del \"C:\\Users\\Tom & Jerry\\*.sol\" /s "}},
      {"C:\\Users\\100%player%",
       true,
       {"cd /d \"C:\\Users\\100%%player%%\"", "del \"C:\\Users\\100%%player%%\\*.sol\" /s "}},
      {"C:\\Users\\J\xC3\xBCrgen",
       true,
       {"cd /d \"C:\\Users\\J\xFCrgen\"", "del \"C:\\Users\\J\xFCrgen\\*.sol\" /s "}},
      {"C:\\Users\\\xE7\x8E\xA9\xE5\xAE\xB6", true, {}},  // no counterpart in the code page
      {"C:\\", true, {}},
      {"C:", true, {}},
      {"D:/", true, {}},
      {"\\", true, {}},
      {"\\\\server\\share", true, {}},
      {"\\\\server\\share\\player",
       true,
       {"cd /d \"\\\\server\\share\\player\"", "del \"\\\\server\\share\\player\\*.sol\" /s "}},
      {"", true, {}},
      {"   ", true, {}},
      {"%HOMEDRIVE%%HOMEPATH%", false, {}},  // unset: the text stays unexpanded
      {"C:\\Users\\gone", false, {}},
      {"C:\\Users\\a\"b", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("home folder: " + c.home);
    BatchCacheScriptInput in = input(c.home, c.exists);
    // With the browser part off, the Flash lines, if there are any, open the script, so the
    // expected list is just those lines followed by the two that remain in each case.
    in.browserCache = false;
    const auto script = win32CacheScript(in, latin1);
    std::vector<std::string> expected = c.flashLines;
    expected.push_back("ipconfig /flushdns ");
    expected.push_back(
        "del /q \"C:\\Users\\player\\AppData\\Local\\Temp\\aa_5000_77_kestro_clear_cache.bat\"");
    EXPECT_EQ(lines(script.content), expected);
    // A refused home folder is reported, not silently skipped: one omitted entry for the Flash
    // part, none when its lines were written.
    EXPECT_EQ(script.omitted.size(), c.flashLines.empty() ? 1u : 0u);
  }
}

TEST(BatchCacheScript, TheScriptPathIsWrittenAsTheCommandProcessorReadsIt) {
  struct Case {
    std::string path;
    std::string line;
  };
  // "%~f0" is the command processor's own expansion for the full path of the running batch file,
  // so it works where the path cannot be spelled in the code page.
  const std::vector<Case> cases = {
      {"C:\\users\\p\\Temp\\tmp a&b%c\\aa_1_2_kestro_clear_cache.bat",
       "del /q \"C:\\users\\p\\Temp\\tmp a&b%%c\\aa_1_2_kestro_clear_cache.bat\""},
      {"C:\\users\\p\\Temp\\tmp \xC3\xBC\\aa_1_2_kestro_clear_cache.bat",
       "del /q \"C:\\users\\p\\Temp\\tmp \xFC\\aa_1_2_kestro_clear_cache.bat\""},
      // Without an exact counterpart the script names itself.
      {"C:\\users\\\xE7\x8E\xA9\\aa_1_2_kestro_clear_cache.bat", "del /q \"%~f0\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    BatchCacheScriptInput in = input("C:\\Users\\player");
    in.scriptPath = c.path;
    in.browserCache = in.flashObjects = false;
    // Only the last line is compared, since the self-deletion closes the script whatever stands
    // before it.
    EXPECT_EQ(lines(win32CacheScript(in, latin1).content).back(), c.line);
  }
}

TEST(BatchCacheScript, RootFolders) {
  // Drive letters count in either case and with either slash, and a share counts with or without
  // its trailing separator. One more path component makes it an ordinary folder, and a relative
  // name is no root.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"C:", true},
      {"c:\\", true},
      {"C:/", true},
      {"\\", true},
      {"\\\\srv\\share", true},
      {"\\\\srv\\share\\", true},
      {"C:\\Users", false},
      {"\\\\srv\\share\\u", false},
      {"relative", false},
  };
  for (const auto& [path, root] : cases)
    EXPECT_EQ(platform::win32::isWindowsRootFolder(path), root) << path;
}

// ---- the POSIX shell script ----

using platform::posix::posixCacheScript;
using platform::posix::ShellCacheScriptInput;

TEST(ShellCacheScript, RefusedFoldersAreLeftOutWithTheirReason) {
  struct Case {
    std::string home;
    bool exists;
    bool kept;
  };
  const std::vector<Case> cases = {{"/home/player", true, true}, {"/home/it's me", true, true},
                                   {"/", true, false},           {"", true, false},
                                   {"  ", true, false},          {"relative", true, false},
                                   {"/home/gone", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.home);
    ShellCacheScriptInput in;
    in.homeFolder = c.home;
    in.homeExists = c.exists;
    in.flashObjects = true;
    in.browserCache = true;
    // The root and the relative name must be refused and the third folder kept, whatever the home
    // folder is: the browser folders are judged separately from it.
    in.browserFolders = {"/", "cache", "/home/player/.cache/launcher"};
    const auto script = posixCacheScript(in);
    EXPECT_EQ(script.content.find(".macromedia") != std::string::npos, c.kept);
    // The two refused browser folders are counted in each case; a refused home folder adds the
    // Flash part as the third.
    EXPECT_EQ(script.omitted.size(), c.kept ? 2u : 3u);  // two browser folders refused
    EXPECT_NE(script.content.find("find '/home/player/.cache/launcher' -mindepth 1 -delete"),
              std::string::npos);
    // The closing quote and space in the searched text matter: they match the bare root only, not
    // the accepted folder, whose quoted path also begins with a slash.
    EXPECT_EQ(script.content.find("find '/' "), std::string::npos);
    EXPECT_TRUE(script.content.ends_with("rm -f -- \"$0\"\n"));
  }
  ShellCacheScriptInput quoted;
  quoted.homeFolder = "/home/it's me";
  quoted.homeExists = true;
  quoted.flashObjects = true;
  // Nothing can be escaped inside single quotes in a shell, so the quote in the name is written by
  // closing the string, adding \' and opening it again: it's becomes 'it'\''s'.
  EXPECT_NE(posixCacheScript(quoted).content.find("find '/home/it'\\''s me/.macromedia'"),
            std::string::npos);
}

#ifndef _WIN32
// The script run by /bin/sh in a scratch home: the browser folder is emptied,
// only *.sol files go from the Flash folder, nothing else is touched, and the
// script removes itself though a folder it was to empty is missing.
TEST(ShellCacheScript, RunsAndRemovesItself) {
  const testfiles::ScratchFolder scratch("cache-script");
  namespace fs = std::filesystem;
  // The space, "&", "%" and the non-ASCII letter would split or alter the commands if the script
  // left a path unquoted.
  const fs::path home = scratch.path() / "home a&b%c \xC3\xBC";
  const fs::path cache = home / ".cache" / "launcher";
  const fs::path flash = home / ".macromedia" / "Flash_Player" / "#SharedObjects" / "X";
  fs::create_directories(cache / "WebKitCache");
  fs::create_directories(flash);
  // The file lies one level down, so emptying the cache has to remove subfolders along with their
  // contents.
  testfiles::write((cache / "WebKitCache" / "entry").string(), "x");
  testfiles::write((flash / "game.sol").string(), "x");
  testfiles::write((flash / "keep.txt").string(), "x");
  testfiles::write((home / "top.sol").string(), "x");  // not the plug-in's: stays

  ShellCacheScriptInput in;
  in.homeFolder = home.string();
  in.homeExists = true;
  in.browserCache = true;
  in.flashObjects = true;
  // The second folder is never created. The script must carry on past it, still end with status 0
  // and still reach its last line.
  in.browserFolders = {cache.string(), (home / "missing").string()};
  const fs::path script = scratch.path() / "aa_1_2_kestro_clear_cache.sh";
  testfiles::write(script.string(), posixCacheScript(in).content);

  const std::string command = "/bin/sh '" + script.string() + "' >/dev/null 2>&1";
  // An assertion that stops the test, because the checks below say nothing about a script that did
  // not run to a successful end.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_FALSE(fs::exists(script));
  // The cache folder itself must survive with nothing in it, which is what "-mindepth 1" in the
  // find command provides.
  EXPECT_TRUE(fs::exists(cache));
  EXPECT_TRUE(fs::is_empty(cache));
  EXPECT_FALSE(fs::exists(flash / "game.sol"));
  EXPECT_TRUE(fs::exists(flash / "keep.txt"));
  EXPECT_TRUE(fs::exists(home / "top.sol"));
}
#endif

}  // namespace
