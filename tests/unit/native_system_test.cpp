// The native system services of this build (Linux or Windows under Wine),
// on real files, processes and scripts in a scratch folder.
#include "tests/unit/native_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/file_bytes.h"
#include "common/paths.h"
#include "common/text.h"
#include "platform/plain_file.h"
#include "platform/posix/command_line.h"
#include "platform/posix/desktop_entry.h"
#include "platform/posix/replacement_script.h"
#include "platform/shared/ini_profile.h"
#include "platform/win32/replacement_script.h"
#include "tests/unit/file_links.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/win32_system.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/embedded_resources.h"
#include "platform/posix/network_adapters.h"
#include "platform/posix/posix_system.h"
#include "platform/posix/temp_folder.h"

extern char** environ;
#endif

namespace {

namespace fs = std::filesystem;
using launcher::fromPath;
using launcher::toPath;

using testsystem::nativeSystem;
using testsystem::ownProcessId;

// A fresh folder, removed with everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    path_ = fs::temp_directory_path() /
            ("native-test-" + std::to_string(ownProcessId()) + "-" + std::to_string(random()));
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }
  // As the program spells folders: UTF-8 with a trailing separator.
  std::string text() const { return fromPath(path_ / ""); }

 private:
  fs::path path_;
};

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeAll(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> splitOn(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  for (std::size_t end; (end = text.find(separator, pos)) != std::string::npos;
       pos = end + separator.size())
    parts.push_back(text.substr(pos, end - pos));
  parts.push_back(text.substr(pos));
  return parts;
}

// Waits (bounded) for a file that another process writes.
bool waitForFile(const fs::path& path) {
  for (int i = 0; i < 400; ++i) {
    std::error_code error;
    if (fs::exists(path, error) && fs::file_size(path, error) > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the writer finish
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// Sets an environment variable for the test's length.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
#ifdef _WIN32
    SetEnvironmentVariableA(name_.c_str(), value.c_str());
#else
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    setenv(name_.c_str(), value.c_str(), 1);
#endif
  }
  ~ScopedEnvironment() {
#ifdef _WIN32
    SetEnvironmentVariableA(name_.c_str(), nullptr);
#else
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
#endif
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// ---- profile files ----

TEST(IniProfileStoreTest, ReadsLikeTheProfileApi) {
  ScratchFolder dir;
  const std::string file = fromPath(dir / "launcher.ini");
  writeAll(dir / "launcher.ini",
           "[Setup]\r\nUserName = alice \r\nQuoted=\"  spaced  \"\r\nEmpty=\r\n"
           "[param]\r\ngx=5\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"setup", "USERNAME", "alice"},
      {"SETUP", "quoted", "  spaced  "},
      {"Setup", "Empty", ""},
      {"setup", "missing", "<default>"},
      {"nosuchsection", "gx", "<default>"},
      {"PARAM", "GX", "5"},
  };
  platform::IniProfileStore store;
  for (const Case& c : cases)
    EXPECT_EQ(store.readProfileString(file, c.section, c.key, "<default>"), c.expected)
        << c.section << "/" << c.key;
  EXPECT_EQ(store.readProfileString(fromPath(dir / "none.ini"), "setup", "a", "dflt"), "dflt");
  EXPECT_EQ(store.readValue(file, "setup", "quoted"), "\"  spaced  \"");
}

TEST(IniProfileStoreTest, WritesInPlaceAndKeepsEverythingElse) {
  ScratchFolder dir;
  const std::string fresh = fromPath(dir / "fresh.ini");
  const std::string file = fromPath(dir / "launcher.ini");
  writeAll(dir / "launcher.ini", "; kept\n[Setup]\nA=1\nB=2\n[param]\ngx=5\n");
  platform::IniProfileStore store;

  ASSERT_TRUE(store.writeProfileString(fresh, "Setup", "user", "bob"));
  EXPECT_EQ(readAll(dir / "fresh.ini"), "[Setup]\r\nuser=bob\r\n");

  ASSERT_TRUE(store.writeProfileString(file, "SETUP", "b", "3"));
  ASSERT_TRUE(store.writeProfileString(file, "setup", "C", "4"));
  EXPECT_EQ(readAll(dir / "launcher.ini"),
            "; kept\r\n[Setup]\r\nA=1\r\nB=3\r\nC=4\r\n[param]\r\ngx=5\r\n");

  EXPECT_FALSE(store.writeProfileString(fromPath(dir / "no" / "such.ini"), "s", "k", "v"));
}

TEST(IniProfileStoreTest, DeletesKeysAndListsSections) {
  ScratchFolder dir;
  const std::string file = fromPath(dir / "r.ini");
  writeAll(dir / "r.ini", "[A]\r\nx=1\r\ny=2\r\n[B\\C]\r\nx=3\r\n");
  platform::IniProfileStore store;
  EXPECT_TRUE(store.deleteProfileKey(file, "a", "X"));
  EXPECT_TRUE(store.deleteProfileKey(file, "b\\c", "nothere"));
  EXPECT_EQ(readAll(dir / "r.ini"), "[A]\r\ny=2\r\n[B\\C]\r\nx=3\r\n");
  EXPECT_EQ(store.sectionNames(file), (std::vector<std::string>{"A", "B\\C"}));
  EXPECT_TRUE(store.sectionNames(fromPath(dir / "none.ini")).empty());
}

// ---- whole-file saves ----

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(fromPath(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

platform::Bytes bytesOf(const std::string& text) {
  return platform::Bytes(text.begin(), text.end());
}

#ifndef _WIN32
unsigned modeOf(const fs::path& path) {
  struct stat facts {};
  EXPECT_EQ(lstat(path.c_str(), &facts), 0) << path;
  return facts.st_mode & 07777;
}
#endif

TEST(WholeFileTest, ASaveReplacesTheFileAndLeavesNothingBeside) {
  ScratchFolder dir;
  const fs::path state = dir / "state.ini";
  const fs::path script = dir / "script.sh";
  platform::IniProfileStore store;
  writeAll(state, "[setup]\r\nforcecopy=1\r\n[param]\r\ngx=5\r\n");
#ifndef _WIN32
  fs::permissions(state, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
  for (const char* version : {"1.0.8.1", "1.0.8.2"}) {
    ASSERT_TRUE(store.writeProfileString(fromPath(state), "setup", "forcecopy", "0"));
    ASSERT_TRUE(store.writeProfileString(fromPath(state), "setup", "lastver", version));
    launcher::writeFileBytes(script, bytesOf(std::string("echo ") + version), "script.sh");
  }
  EXPECT_EQ(readAll(state), "[setup]\r\nforcecopy=0\r\nlastver=1.0.8.2\r\n[param]\r\ngx=5\r\n");
  EXPECT_EQ(readAll(script), "echo 1.0.8.2");
  EXPECT_TRUE(store.deleteProfileKey(fromPath(state), "setup", "lastver"));
  EXPECT_EQ(readAll(state), "[setup]\r\nforcecopy=0\r\n[param]\r\ngx=5\r\n");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"script.sh", "state.ini"}));
#ifndef _WIN32
  EXPECT_EQ(modeOf(state), 0640u);   // the old file's mode is kept
  EXPECT_EQ(modeOf(script), 0600u);  // a new file is its owner's alone
#endif
}

// What makes a save fail, undone at the end of the case.
enum class Obstacle { ReadOnlyFile, ReadOnlyFolder, DiskFull };

class SaveObstacle {
 public:
  SaveObstacle(Obstacle obstacle, const fs::path& folder, const fs::path& file)
      : obstacle_(obstacle), folder_(folder), file_(file) {
    switch (obstacle_) {
      case Obstacle::ReadOnlyFile:
        fs::permissions(file_,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        break;
      case Obstacle::ReadOnlyFolder:
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        break;
      case Obstacle::DiskFull:
#ifndef _WIN32
        // Files may not grow beyond 64 bytes: a write past that fails with EFBIG.
        oldSignal_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &oldLimit_);
        {
          rlimit limit = oldLimit_;
          limit.rlim_cur = 64;
          setrlimit(RLIMIT_FSIZE, &limit);
        }
#endif
        break;
    }
  }
  ~SaveObstacle() {
    switch (obstacle_) {
      case Obstacle::ReadOnlyFile:
        fs::permissions(file_, fs::perms::owner_write, fs::perm_options::add);
        break;
      case Obstacle::ReadOnlyFolder:
        fs::permissions(folder_, fs::perms::owner_all);
        break;
      case Obstacle::DiskFull:
#ifndef _WIN32
        setrlimit(RLIMIT_FSIZE, &oldLimit_);
        signal(SIGXFSZ, oldSignal_);
#endif
        break;
    }
  }
  SaveObstacle(const SaveObstacle&) = delete;
  SaveObstacle& operator=(const SaveObstacle&) = delete;

  // Whether it stops this process (an administrator writes where others may not).
  static bool applies(Obstacle obstacle) {
#ifdef _WIN32
    return obstacle == Obstacle::ReadOnlyFile;
#else
    return obstacle == Obstacle::DiskFull || geteuid() != 0;
#endif
  }

 private:
  Obstacle obstacle_;
  fs::path folder_;
  fs::path file_;
#ifndef _WIN32
  sighandler_t oldSignal_ = SIG_DFL;
  rlimit oldLimit_{};
#endif
};

TEST(WholeFileTest, AFailedSaveLeavesTheOldFile) {
  const std::string old = "[setup]\r\nforcecopy=1\r\nlastver=1.0.8.0\r\n[param]\r\ngx=5\r\n";
  const std::string longValue(200, 'v');
  struct Case {
    const char* name;
    Obstacle obstacle;
  } cases[] = {
      {"read-only file", Obstacle::ReadOnlyFile},
      {"read-only folder", Obstacle::ReadOnlyFolder},
      {"disk full half-way", Obstacle::DiskFull},
  };
  for (const Case& c : cases) {
    if (!SaveObstacle::applies(c.obstacle)) continue;
    ScratchFolder dir;
    const fs::path state = dir / "state.ini";
    writeAll(state, old);
    platform::IniProfileStore store;
    bool saved = true;
    bool threw = false;
    {
      SaveObstacle obstacle(c.obstacle, dir.path(), state);
      saved = store.writeProfileString(fromPath(state), "setup", "lastver", longValue);
      try {
        launcher::writeFileBytes(state, bytesOf(longValue), "state.ini");
      } catch (const std::runtime_error&) {
        threw = true;
      }
    }
    EXPECT_FALSE(saved) << c.name;
    EXPECT_TRUE(threw) << c.name;
    EXPECT_EQ(readAll(state), old) << c.name;
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"state.ini"}) << c.name;
  }
}

#ifndef _WIN32

// Links planted at the fixed names of the temporary folder: a save replaces
// the link, the log refuses it, and the file it points to is never touched.
TEST(WholeFileTest, ALinkAtTheNameIsNeverFollowed) {
  ScratchFolder dir;
  const fs::path victim = dir / "victim";
  const std::string kept = "[victim]\r\nkept=1\r\n";
  writeAll(victim, kept);
  platform::IniProfileStore store;
  platform::posix::PosixSystem system;
  struct Case {
    const char* name;
    std::function<bool(const fs::path&)> write;  // true when the write succeeded
    bool succeeds;
    const char* content;
  } cases[] = {
      {"profile",
       [&](const fs::path& p) {
         return store.writeProfileString(fromPath(p), "setup", "forcecopy", "0");
       },
       true, "[victim]\r\nkept=1\r\n[setup]\r\nforcecopy=0\r\n"},  // read, not written
      {"bytes",
       [](const fs::path& p) {
         launcher::writeFileBytes(p, bytesOf("new"), "x");
         return true;
       },
       true, "new"},
      {"log",
       [&](const fs::path& p) {
         return system.appendExclusive(fromPath(p), bytesOf("line\r\n")) ==
                platform::AppendResult::Ok;
       },
       false, nullptr},
  };
  for (const Case& c : cases) {
    const fs::path planted = dir / c.name;
    fs::create_symlink(victim, planted);
    EXPECT_EQ(c.write(planted), c.succeeds) << c.name;
    EXPECT_EQ(readAll(victim), kept) << c.name;
    if (c.succeeds) {
      EXPECT_FALSE(fs::is_symlink(planted)) << c.name;
      EXPECT_EQ(readAll(planted), c.content) << c.name;
    }
  }
}

// ---- plain files ----

// What a file of its own is: a regular file, not a link to one, with no
// second name; anything else is refused with its reason and nothing read.
TEST(NativeSystemTest, OnlyAPlainFileIsReadAsOne) {
  ScratchFolder dir;
  writeAll(dir / "target", "elsewhere");
  fs::create_directory(dir / "folder");
  struct Case {
    const char* name;
    std::function<bool(const fs::path&)> make;  // false: this system makes no such thing
    const char* error;                          // nullptr: read whole
  };
  const Case cases[] = {
      {"plain", [](const fs::path& p) { return writeAll(p, "plain file"), true; }, nullptr},
      {"symbolic link",
       [&](const fs::path& p) { return testfiles::makeSymlink(dir / "target", p); },
       "a link, not a file of its own"},
      {"hard link", [&](const fs::path& p) { return testfiles::makeHardLink(dir / "target", p); },
       "a file with other names (hard links)"},
#ifndef _WIN32
      // A FIFO would hold up an ordinary open until someone writes into it.
      {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
       "not a regular file"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / c.name;
    if (!c.make(path)) {
      ADD_FAILURE() << "this system made no " << c.name;
      continue;
    }
    const platform::PlainFileRead read = platform::readPlainFile(path, 1024);
    if (c.error == nullptr) {
      ASSERT_TRUE(read.ok) << read.error;
      EXPECT_EQ(std::string(read.content.begin(), read.content.end()), "plain file");
    } else {
      EXPECT_FALSE(read.ok);
      EXPECT_EQ(read.error, c.error);
      EXPECT_TRUE(read.content.empty());
    }
  }
  EXPECT_FALSE(platform::readPlainFile(dir / "plain", 9).ok);  // over the limit
  EXPECT_FALSE(platform::readPlainFile(dir / "missing", 1024).ok);
  EXPECT_FALSE(platform::readPlainFile(dir / "folder", 1024).ok);
}

// ---- the temporary folder ----

TEST(NativeTempFolderTest, AFolderOthersCanWriteIsNotUsedDirectly) {
  const uid_t uid = geteuid();
  const bool root = uid == 0;
  constexpr uid_t kOtherUser = 65534;
  const std::string ownName =
      std::string(platform::posix::kTempFolderName) + "-" + std::to_string(uid);
  enum class Planted { Nothing, OwnFolder, WideFolder, ForeignFolder, Link, File };
  enum class Where { Shared, Own, Cache, Nowhere };
  struct Case {
    const char* name;
    unsigned sharedMode;
    bool sharedForeign;  // the shared folder belongs to another user
    Planted planted;     // what stands at the private folder's name beforehand
    bool cacheShared;    // the cache folder exists, writable by all
    Where expected;
  } cases[] = {
      {"only this user writes it", 0700, false, Planted::Nothing, false, Where::Shared},
      {"others only read it", 0755, false, Planted::Nothing, false, Where::Shared},
      {"sticky and shared: folder made", 01777, false, Planted::Nothing, false, Where::Own},
      {"sticky, group-writable", 01770, false, Planted::Nothing, false, Where::Own},
      {"own folder already there", 01777, false, Planted::OwnFolder, false, Where::Own},
      {"own folder open to others", 01777, false, Planted::WideFolder, false, Where::Cache},
      {"folder of another user", 01777, false, Planted::ForeignFolder, false, Where::Cache},
      {"a link at its name", 01777, false, Planted::Link, false, Where::Cache},
      {"a file at its name", 01777, false, Planted::File, false, Where::Cache},
      {"shared without the sticky bit", 0777, false, Planted::Nothing, false, Where::Cache},
      {"sticky, of another user", 01777, true, Planted::Nothing, false, Where::Cache},
      {"cache folder open to all too", 0777, false, Planted::Nothing, true, Where::Nowhere},
  };
  for (const Case& c : cases) {
    if (!root && (c.sharedForeign || c.planted == Planted::ForeignFolder)) continue;
    ScratchFolder dir;
    const fs::path shared = dir / "shared";
    const fs::path own = shared / ownName;
    const fs::path cache = dir / "cache";
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(shared);
    fs::create_directories(elsewhere);
    ASSERT_EQ(chmod(elsewhere.c_str(), 0700), 0);
    switch (c.planted) {
      case Planted::Nothing:
        break;
      case Planted::OwnFolder:
      case Planted::WideFolder:
      case Planted::ForeignFolder:
        fs::create_directory(own);
        ASSERT_EQ(chmod(own.c_str(), c.planted == Planted::WideFolder ? 0755 : 0700), 0);
        writeAll(own / "aa_updateself_orvuzqx_log.txt", "old line\r\n");
        if (c.planted == Planted::ForeignFolder) {
          ASSERT_EQ(chown(own.c_str(), kOtherUser, kOtherUser), 0);
        }
        break;
      case Planted::Link:
        fs::create_directory_symlink(elsewhere, own);
        break;
      case Planted::File:
        writeAll(own, "");
        break;
    }
    if (c.cacheShared) {
      fs::create_directories(cache / platform::posix::kTempFolderName);
      ASSERT_EQ(chmod((cache / platform::posix::kTempFolderName).c_str(), 0777), 0);
    }
    ASSERT_EQ(chmod(shared.c_str(), c.sharedMode), 0);
    if (c.sharedForeign) {
      ASSERT_EQ(chown(shared.c_str(), kOtherUser, kOtherUser), 0);
    }

    testing::internal::CaptureStderr();
    const std::string folder = platform::posix::userTempFolder(fromPath(shared), fromPath(cache));
    const std::string said = testing::internal::GetCapturedStderr();

    const std::string expected = c.expected == Where::Shared ? fromPath(shared / "")
                                 : c.expected == Where::Own  ? fromPath(own / "")
                                 : c.expected == Where::Cache
                                     ? fromPath(cache / platform::posix::kTempFolderName / "")
                                     : "";
    EXPECT_EQ(folder, expected) << c.name;
    if (c.expected == Where::Own || c.expected == Where::Cache) {
      struct stat facts {};
      ASSERT_EQ(lstat(folder.c_str(), &facts), 0) << c.name;
      EXPECT_TRUE(S_ISDIR(facts.st_mode)) << c.name;
      EXPECT_EQ(facts.st_uid, uid) << c.name;
      EXPECT_EQ(facts.st_mode & 07777, 0700u) << c.name;
    }
    if (c.planted == Planted::OwnFolder) {
      EXPECT_EQ(readAll(own / "aa_updateself_orvuzqx_log.txt"), "old line\r\n");
    }
    EXPECT_TRUE(fs::is_empty(elsewhere)) << c.name;
    // Only a refusal is reported, and it names what was refused.
    const bool refused = c.expected == Where::Cache || c.expected == Where::Nowhere;
    EXPECT_EQ(said.empty(), !refused) << c.name << ": " << said;
    if (refused) {
      const std::string named = c.planted == Planted::Nothing ? fromPath(shared) : fromPath(own);
      EXPECT_NE(said.find(named + " is not used"), std::string::npos) << c.name << ": " << said;
    }
    chmod(shared.c_str(), 0700);  // so that the scratch folder can go
  }
}

// The launcher asks once, from $TMPDIR and $XDG_CACHE_HOME, and its files
// then land in the private folder.
TEST(NativeTempFolderTest, TempPathKeepsTheLaunchersFilesPrivate) {
  ScratchFolder dir;
  const fs::path shared = dir / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const ScopedEnvironment tmp("TMPDIR", fromPath(shared));
  const ScopedEnvironment cache("XDG_CACHE_HOME", fromPath(dir / "cache"));
  platform::posix::PosixSystem system;
  const std::string folder = system.tempPath();
  EXPECT_EQ(folder, fromPath(shared /
                             (std::string(platform::posix::kTempFolderName) + "-" +
                              std::to_string(geteuid())) /
                             ""));
  const ScopedEnvironment moved("TMPDIR", fromPath(dir / "elsewhere"));
  EXPECT_EQ(system.tempPath(), folder);  // settled by the first call
  EXPECT_EQ(system.appendExclusive(folder + "aa_updateself_orvuzqx_log.txt", bytesOf("x\r\n")),
            platform::AppendResult::Ok);
  EXPECT_EQ(namesIn(shared),
            std::vector<std::string>{fromPath(toPath(folder).parent_path().filename())});
  chmod(shared.c_str(), 0700);
}

// ---- who may replace a file ----

TEST(NativeSystemTest, WritableByOthersLooksAtTheFileAndEveryFolderAboveIt) {
  ScratchFolder dir;  // in the system's temporary folder, sticky and open to all
  struct Step {
    std::string folder;
    unsigned mode;
  };
  struct Case {
    const char* name;
    std::vector<Step> folders;  // made in this order, below the scratch folder
    unsigned fileMode;
    bool expected;
  } cases[] = {
      {"a private folder", {{"a", 0700}}, 0755, false},
      {"others read the folder", {{"b", 0755}}, 0644, false},
      {"the file is group-writable", {{"c", 0700}}, 0775, true},
      {"its folder is open to others", {{"d", 0777}}, 0755, true},
      {"its folder is open but sticky", {{"e", 01777}}, 0755, true},
      {"a sticky open folder above", {{"f", 01777}, {"f/g", 0755}}, 0755, false},
      {"an open folder above", {{"h", 0777}, {"h/i", 0755}}, 0755, true},
      {"a group-writable folder above", {{"j", 0775}, {"j/k", 0700}}, 0755, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Step& step : c.folders) {
      fs::create_directory(dir / step.folder);
      ASSERT_EQ(chmod((dir / step.folder).c_str(), step.mode), 0);
    }
    const fs::path file = dir / (c.folders.back().folder + "/x");
    std::ofstream(file) << "x";
    ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
    platform::posix::PosixSystem system;
    EXPECT_EQ(system.writableByOthers(fromPath(file)), c.expected);
  }
  // A link at the name counts where it lies as well as where it leads.
  fs::create_directory(dir / "open");
  ASSERT_EQ(chmod((dir / "open").c_str(), 0777), 0);
  fs::create_symlink(dir / "a/x", dir / "open/link");
  fs::create_symlink(dir / "d/x", dir / "a/link");
  platform::posix::PosixSystem system;
  EXPECT_TRUE(system.writableByOthers(fromPath(dir / "open/link")));
  EXPECT_TRUE(system.writableByOthers(fromPath(dir / "a/link")));
  EXPECT_TRUE(system.writableByOthers(fromPath(dir / "a/missing")));
  for (const char* open : {"d", "e", "h", "open"}) chmod((dir / open).c_str(), 0700);
}

#endif  // !_WIN32

#ifdef _WIN32
// A file the user made in a folder of their own temporary folder: the
// user's and the system's alone.
TEST(NativeSystemTest, AFileInTheUsersTemporaryFolderIsNotWritableByOthers) {
  ScratchFolder dir;
  std::ofstream(dir / "x.exe") << "x";
  EXPECT_FALSE(nativeSystem()->writableByOthers(fromPath(dir / "x.exe")));
  EXPECT_TRUE(nativeSystem()->writableByOthers(fromPath(dir / "missing.exe")));
}
#endif

// ---- the log's exclusive append ----

// Something else holds the file open while we append.
class FileHolder {
 public:
  FileHolder(const fs::path& path, bool writer) {
#ifdef _WIN32
    handle_ = CreateFileW(path.c_str(), writer ? FILE_APPEND_DATA : GENERIC_READ,
                          FILE_SHARE_READ | (writer ? 0 : FILE_SHARE_WRITE), nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
#else
    fd_ = open(path.c_str(), (writer ? O_WRONLY | O_APPEND : O_RDONLY) | O_CREAT, 0666);
    EXPECT_GE(fd_, 0);
    if (writer) {  // as another writer of the log holds it
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      EXPECT_EQ(fcntl(fd_, F_OFD_SETLK, &lock), 0);
    }
#endif
  }
  ~FileHolder() {
#ifdef _WIN32
    CloseHandle(handle_);
#else
    close(fd_);
#endif
  }

 private:
#ifdef _WIN32
  HANDLE handle_;
#else
  int fd_;
#endif
};

TEST(NativeSystemTest, AppendIsBusyOnlyWhileAnotherWriterHoldsTheFile) {
  ScratchFolder dir;
  const auto system = nativeSystem();
  const platform::Bytes line{'a', 'b', '\r', '\n'};
  struct Case {
    bool writer;
    platform::AppendResult whileHeld;
  } cases[] = {{true, platform::AppendResult::Busy}, {false, platform::AppendResult::Ok}};
  for (const Case& c : cases) {
    const fs::path log = dir / (c.writer ? "writer.log" : "reader.log");
    {
      FileHolder holder(log, c.writer);
      EXPECT_EQ(system->appendExclusive(fromPath(log), line), c.whileHeld) << c.writer;
    }
    EXPECT_EQ(system->appendExclusive(fromPath(log), line), platform::AppendResult::Ok);
    EXPECT_EQ(readAll(log), c.writer ? "ab\r\n" : "ab\r\nab\r\n") << c.writer;
  }
  EXPECT_EQ(system->appendExclusive(fromPath(dir / "no" / "such.log"), line),
            platform::AppendResult::Failed);
}

// ---- the replacement scripts ----

TEST(ScriptTextTest, BatchScriptHasTheReplacementSteps) {
  const std::string stars = "echo ************************************************ >>%1";
  const std::vector<std::string> head = {stars,
                                         "TASKKILL /f /PID %2 >>%1 2>&1",
                                         "TASKKILL /f /im %3 >>%1 2>&1",
                                         "TASKKILL /f /im %3 >>%1 2>&1",
                                         "echo \"start copy file\" >>%1",
                                         "copy /Y %4 %5 >>%1 2>&1",
                                         "echo \"end copy file\" >>%1"};
  const std::vector<std::string> restart = {"echo \"start exe\" >>%1", "start \"\" %5"};
  const std::vector<std::string> tail = {"del /q %4", stars, "del /q %6aa_*.%7.kestro.tmp"};
  for (const bool withRestart : {true, false}) {
    std::vector<std::string> expected = head;
    if (withRestart) expected.insert(expected.end(), restart.begin(), restart.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    expected.push_back("");  // the last line ends with CR LF too
    const std::string text = platform::win32::win32ReplacementScript(withRestart);
    EXPECT_EQ(splitOn(text, "\r\n"), expected) << withRestart;
    EXPECT_EQ(text.find_first_of("\r\n"), text.find("\r\n"));  // no lone CR or LF
  }
  EXPECT_EQ(nativeSystem()->replacementScript(true).fileSuffix,
#ifdef _WIN32
            ".bat"
#else
            ".sh"
#endif
  );
}

#ifdef _WIN32

// The batch script started as the update starts it, with quoted arguments
// (the temporary folder ends in a backslash inside its quotes).
TEST(ScriptTextTest, BatchScriptReplacesTheExecutable) {
  ScratchFolder dir;
  const auto system = nativeSystem();
  const fs::path exe = dir / "launcher.exe";
  const fs::path download = dir / "download.bin";
  const fs::path log = dir / "update.log";
  writeAll(exe, "old");
  writeAll(download, "new");
  writeAll(dir / "aa_1.orvu.kestro.tmp", "t");
  writeAll(dir / "aa_1.other.kestro.tmp", "t");
  const platform::ScriptText script = system->replacementScript(false);
  writeAll(dir / ("aa_orvu_update_kestro_self" + script.fileSuffix),
           std::string(script.content.begin(), script.content.end()));
  const std::string dummyName = "kestro-dummy-" + std::to_string(ownProcessId()) + ".exe";
  ASSERT_NE(system->startScript(fromPath(dir / ("aa_orvu_update_kestro_self" + script.fileSuffix)),
                                {fromPath(log), "999999", dummyName, fromPath(download),
                                 fromPath(exe), dir.text(), "orvu"},
                                fromPath(dir.path())),
            0u);
  const std::string stars(48, '*');
  for (int i = 0; i < 400 && fs::exists(dir / "aa_1.orvu.kestro.tmp"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  const std::string text = readAll(log);
  EXPECT_FALSE(fs::exists(dir / "aa_1.orvu.kestro.tmp")) << text;
  EXPECT_TRUE(fs::exists(dir / "aa_1.other.kestro.tmp"));
  EXPECT_EQ(readAll(exe), "new");
  EXPECT_FALSE(fs::exists(download));
  EXPECT_NE(text.find("\"start copy file\""), std::string::npos) << text;
  EXPECT_NE(text.find(stars), text.rfind(stars)) << text;
}

#else

// A child process that is killed and waited for at the end at the latest.
class Child {
 public:
  explicit Child(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = 0;
  }
  ~Child() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      wait();
    }
  }
  pid_t pid() const { return pid_; }
  int wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
    return status;
  }

 private:
  pid_t pid_ = 0;
  bool waited_ = false;
};

bool killedBySigkill(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

TEST(ScriptTextTest, ShellScriptReplacesTheExecutable) {
  for (const bool restart : {false, true}) {
    ScratchFolder dir;
    const std::string tag = "orvu";
    const fs::path exe = dir / "launcher";
    const fs::path download = dir / "download.bin";
    const fs::path log = dir / "update.log";
    const fs::path started = dir / "started";
    writeAll(exe, "old");
    // The new "executable" leaves a mark when it is started.
    writeAll(download, "#!/bin/sh\necho yes > '" + started.string() + "'\n");
    fs::permissions(download, fs::perms::owner_read | fs::perms::owner_write);
    const std::vector<std::string> removed = {"aa_1." + tag + ".kestro.tmp",
                                              "aa_x y." + tag + ".kestro.tmp"};
    const std::vector<std::string> kept = {"aa_1.other.kestro.tmp", "bb_1." + tag + ".kestro.tmp",
                                           "aa_1." + tag + ".kestro.tmpx"};
    for (const auto& name : removed) writeAll(dir / name, "t");
    for (const auto& name : kept) writeAll(dir / name, "t");
    writeAll(dir / "script.sh", platform::posix::posixReplacementScript(restart));

    // The old launcher (by process id) and another copy of it (by file name).
    Child running({"/bin/sleep", "30"});
    const std::string dummyName = "kestro-dummy-" + std::to_string(getpid());
    fs::copy_file("/bin/sleep", dir / dummyName);
    Child sameName({(dir / dummyName).string(), "30"});
    ASSERT_GT(running.pid(), 0);
    ASSERT_GT(sameName.pid(), 0);

    Child script({"/bin/sh", (dir / "script.sh").string(), log.string(),
                  std::to_string(running.pid()), dummyName, download.string(), exe.string(),
                  dir.text(), tag});
    EXPECT_EQ(script.wait(), 0);

    EXPECT_TRUE(killedBySigkill(running.wait()));
    EXPECT_TRUE(killedBySigkill(sameName.wait()));
    EXPECT_EQ(readAll(exe), "#!/bin/sh\necho yes > '" + started.string() + "'\n");
    EXPECT_NE(fs::status(exe).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_FALSE(fs::exists(download));
    for (const auto& name : removed) EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;

    const std::string text = readAll(log);
    const std::string stars(48, '*');
    EXPECT_EQ(text.find(stars), 0u) << text;
    EXPECT_NE(text.rfind(stars), 0u) << text;
    const std::size_t copyStart = text.find("start copy file\n");
    const std::size_t copyEnd = text.find("end copy file\n");
    ASSERT_NE(copyStart, std::string::npos) << text;
    EXPECT_GT(copyEnd, copyStart) << text;
    EXPECT_EQ(text.find("start exe\n") != std::string::npos, restart) << text;
    if (restart) {
      EXPECT_TRUE(waitForFile(started));
    }
  }
}

#endif  // !_WIN32

// ---- command lines and launcher files ----

TEST(NativeCommandLineTest, SplitsAsWindowsDoes) {
  struct Case {
    const char* line;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {}},
      {"  -a  b ", {"-a", "b"}},
      {"\"C:\\Program Files\\x.exe\" -v", {"C:\\Program Files\\x.exe", "-v"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"a\\\\\"b c\"", {"a\\b c"}},  // 2 backslashes + quote: one backslash, quote groups
      {"a\\\"b", {"a\"b"}},          // 1 backslash + quote: literal quote
      {"C:\\dir\\ x", {"C:\\dir\\", "x"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::posix::splitCommandLine(c.line), c.expected) << c.line;
}

TEST(NativeDesktopEntryTest, QuotesExecArgumentsByTheFormat) {
  struct Case {
    const char* argument;
    const char* expected;  // before the file's own string escapes
  } cases[] = {
      {"/opt/game/run", "/opt/game/run"},
      {"/opt/my game/run", "\"/opt/my game/run\""},
      {"100%", "100%%"},
      {"a\"b$c`d\\e", "\"a\\\"b\\$c\\`d\\\\e\""},
      {"", "\"\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::posix::desktopExecArgument(c.argument), c.expected) << c.argument;
  EXPECT_EQ(platform::posix::desktopEntryText({"/opt/my game/run", "a\\b"}, "/opt/my game", "Game"),
            "[Desktop Entry]\nType=Application\nName=Game\n"
            "Exec=\"/opt/my game/run\" \"a\\\\\\\\b\"\nPath=/opt/my game\nTerminal=false\n");
}

// ---- shortcuts and the desktop ----

TEST(NativeSystemTest, WritesADesktopShortcut) {
  ScratchFolder dir;
  const auto system = nativeSystem();
#ifdef _WIN32
  const fs::path link = dir / "Game.lnk";
  system->writeShortcut(fromPath(link), "C:\\windows\\notepad.exe", "-x", "C:\\windows", "Game");
  EXPECT_TRUE(fs::exists(link));
  EXPECT_FALSE(system->desktopFolder().empty());
#else
  const ScopedEnvironment home("HOME", fromPath(dir.path()));
  const ScopedEnvironment config("XDG_CONFIG_HOME", fromPath(dir / "config"));
  EXPECT_EQ(system->desktopFolder(), fromPath(dir / "Desktop"));
  fs::create_directories(dir / "config");
  writeAll(dir / "config" / "user-dirs.dirs",
           "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  const std::string desktop = system->desktopFolder();
  EXPECT_EQ(desktop, fromPath(dir / "Schreibtisch"));

  fs::create_directories(toPath(desktop));
  system->writeShortcut(desktop + "/My Game.lnk", "/opt/my game/run", "-user \"a b\"",
                        "/opt/my game", "My Game");
  const fs::path entry = toPath(desktop) / "My Game.desktop";
  EXPECT_FALSE(fs::exists(toPath(desktop) / "My Game.lnk"));
  EXPECT_EQ(readAll(entry),
            "[Desktop Entry]\nType=Application\nName=My Game\n"
            "Exec=\"/opt/my game/run\" -user \"a b\"\nPath=/opt/my game\nTerminal=false\n");
  EXPECT_NE(fs::status(entry).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_THROW(system->writeShortcut(fromPath(dir / "no" / "x.lnk"), "/bin/true", "", "/", "x"),
               std::runtime_error);

  // A desktop set to the home folder is one switched off: there is none.
  writeAll(dir / "config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/\"\n");
  EXPECT_EQ(system->desktopFolder(), "");
  // The file is read through a link, as the shell reads it.
  writeAll(dir / "dotfiles-user-dirs", "XDG_DESKTOP_DIR=\"$HOME/Linked\"\n");
  fs::remove(dir / "config" / "user-dirs.dirs");
  fs::create_symlink(dir / "dotfiles-user-dirs", dir / "config" / "user-dirs.dirs");
  EXPECT_EQ(system->desktopFolder(), fromPath(dir / "Linked"));
#endif
}

#ifndef _WIN32
// The menu entry and its icon, in the data folder that $XDG_DATA_HOME names
// (else ~/.local/share), rewritten in place at every call.
TEST(NativeSystemTest, WritesTheMenuEntryWithTheProgramsIcon) {
  ScratchFolder dir;
  const ScopedEnvironment home("HOME", fromPath(dir / "home"));
  platform::posix::PosixSystem system(platform::posix::embeddedResources());
  const std::optional<platform::Bytes> icon = system.resource("MAINICON");
  ASSERT_TRUE(icon);
  for (const bool dataHomeSet : {false, true}) {
    const fs::path data = dataHomeSet ? dir / "data" : dir / "home" / ".local" / "share";
    const ScopedEnvironment dataHome("XDG_DATA_HOME", dataHomeSet ? fromPath(data) : "");
    const fs::path entry = data / "applications" / "kestro-launcher-zqx_t.desktop";
    const fs::path iconFile =
        data / "icons" / "hicolor" / "48x48" / "apps" / "kestro-launcher-zqx_t.png";
    for (const char* program : {"/opt/old/launcher", "/opt/my game/launcher"}) {
      system.writeMenuEntry("kestro-launcher-zqx_t", program, "", "/opt/my game", "My Game");
      EXPECT_EQ(readAll(entry),
                std::string("[Desktop Entry]\nType=Application\nName=My Game\nExec=") +
                    platform::posix::desktopExecArgument(program) +
                    "\nPath=/opt/my game\nIcon=kestro-launcher-zqx_t\nCategories=Game;\n"
                    "Terminal=false\n");
    }
    const std::string written = readAll(iconFile);
    EXPECT_EQ(written, std::string(icon->begin(), icon->end()));
  }
}
#endif

// ---- network adapters and drives ----

#ifndef _WIN32
TEST(NativeAdaptersTest, OnlyInterfacesBackedByADeviceAreAdapters) {
  ScratchFolder sysfs;
  // The kernel's folders: a device link for hardware, none for virtual ones.
  for (const char* name : {"eth0", "wlp2s0", "enx1"})
    fs::create_directories(sysfs / name / "device");
  for (const char* name : {"lo", "docker0", "veth3a", "ifb0", "tun0", "br-1"})
    fs::create_directories(sysfs / name);
  fs::create_directories(sysfs / "device");  // a folder only a name like ".." could reach

  const platform::Bytes mac1{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  const platform::Bytes mac2{0x00, 0x0C, 0x29, 0xAA, 0xBB, 0xCC};
  const platform::Bytes zero(6, 0);
  struct Case {
    platform::posix::LinkEntry link;
    bool adapter;
  };
  const Case cases[] = {
      {{"eth0", false, mac1}, true},     {{"wlp2s0", false, mac2}, true},
      {{"lo", true, zero}, false},        // loopback
      {{"eth0", true, mac1}, false},      // flagged loopback, whatever its folder
      {{"docker0", false, mac1}, false},  // bridge
      {{"veth3a", false, mac2}, false},   // container pair
      {{"ifb0", false, mac2}, false},     // traffic shaping
      {{"tun0", false, {}}, false},       // no hardware address at all
      {{"enx1", false, zero}, false},     // device, but an all-zero address
      {{"gone0", false, mac1}, false},    // vanished since the list was taken
      {{"..", false, mac1}, false},       // not an interface name
      {{"", false, mac1}, false},
  };
  for (const Case& c : cases) {
    const auto found = platform::posix::physicalAdapters({c.link}, fromPath(sysfs.path()));
    EXPECT_EQ(found.size(), c.adapter ? 1u : 0u) << "'" << c.link.name << "'";
    if (c.adapter && found.size() == 1) {
      EXPECT_EQ(found[0].name, c.link.name);
      EXPECT_EQ(found[0].hardwareAddress, c.link.hardwareAddress);
    }
  }

  // Several at once keep their order and their duplicates.
  std::vector<platform::posix::LinkEntry> all;
  for (const Case& c : cases) all.push_back(c.link);
  all.push_back({"eth0", false, mac1});
  const auto found = platform::posix::physicalAdapters(all, fromPath(sysfs.path()));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].name, "eth0");
  EXPECT_EQ(found[1].name, "wlp2s0");
  EXPECT_EQ(found[2].name, "eth0");
}

TEST(NativeAdaptersTest, TheMachinesListHoldsNoLoopbackOrVirtualInterface) {
  const auto adapters = platform::posix::listPhysicalAdapters();
  ASSERT_TRUE(adapters.has_value());
  for (const platform::NetworkAdapter& adapter : *adapters) {
    EXPECT_TRUE(fs::exists(fs::path("/sys/class/net") / adapter.name / "device")) << adapter.name;
    EXPECT_NE(adapter.name, "lo");
  }
}

TEST(NativeDrivesTest, TheDataFolderIsTheOneFixedDrive) {
  ScratchFolder dir;
  const auto system = nativeSystem();
  {
    const ScopedEnvironment data("XDG_DATA_HOME", fromPath(dir / "data"));
    const std::vector<std::string> drives = system->logicalDrives();
    ASSERT_EQ(drives, std::vector<std::string>{fromPath(dir / "data") + "/"});
    // Not created yet: still the drive, with the space of the file system below it.
    EXPECT_EQ(system->driveType(drives[0]), platform::DriveType::Fixed);
    const auto free = system->freeBytes(drives[0]);
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
    EXPECT_EQ(system->driveType(fromPath(dir / "elsewhere")), platform::DriveType::NoRootDir);
  }
  {
    const ScopedEnvironment home("HOME", fromPath(dir.path()));
    const ScopedEnvironment relative("XDG_DATA_HOME", "relative/data");  // not absolute: unused
    EXPECT_EQ(system->logicalDrives(),
              std::vector<std::string>{fromPath(dir / ".local" / "share") + "/"});
  }
  EXPECT_FALSE(system->freeBytes("no/such/relative/folder").has_value());
}
#endif

// ---- registry ----

TEST(NativeSystemTest, RegistryValuesAndSubkeys) {
  ScratchFolder dir;
  const auto system = nativeSystem();
#ifndef _WIN32
  const ScopedEnvironment config("XDG_CONFIG_HOME", fromPath(dir / "config"));
#endif
  const auto user = platform::RegistryRoot::CurrentUser;
  const std::string base = "Software\\KestroNativeTest" + std::to_string(ownProcessId());
  EXPECT_FALSE(system->readRegistryString(user, base, "Path").has_value());
  ASSERT_TRUE(system->writeRegistryString(user, base, "Path", "C:\\Games\\x"));
  ASSERT_TRUE(system->writeRegistryString(user, base + "\\One\\Deep", "v", "1"));
  ASSERT_TRUE(system->writeRegistryString(user, base + "\\Two", "v", "2"));
  EXPECT_EQ(system->readRegistryString(user, base, "path"), "C:\\Games\\x");
  EXPECT_FALSE(system->readRegistryString(platform::RegistryRoot::LocalMachine, base, "Path"));
  std::vector<std::string> subkeys = system->registrySubkeys(user, base);
  std::sort(subkeys.begin(), subkeys.end());
  EXPECT_EQ(subkeys, (std::vector<std::string>{"One", "Two"}));
  EXPECT_TRUE(system->deleteRegistryValue(user, base, "Path"));
  EXPECT_FALSE(system->deleteRegistryValue(user, base, "Path"));
  EXPECT_FALSE(system->readRegistryString(user, base, "Path").has_value());
#ifdef _WIN32
  RegDeleteTreeW(HKEY_CURRENT_USER, std::wstring(base.begin(), base.end()).c_str());
#else
  // A value of the Run key is an autostart entry as well.
  const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  const fs::path autostart = dir / "config" / "autostart" / "kestro-launcher-Game.desktop";
  ASSERT_TRUE(system->writeRegistryString(user, run, "Game", "\"/opt/my game/run\" -autorun"));
  EXPECT_EQ(readAll(autostart),
            "[Desktop Entry]\nType=Application\nName=Game\n"
            "Exec=\"/opt/my game/run\" -autorun\nTerminal=false\n");
  EXPECT_TRUE(system->deleteRegistryValue(user, run, "Game"));
  EXPECT_FALSE(fs::exists(autostart));

  // The runtime key names the runtimes the native service builds stand in
  // for, before whatever the file holds below it; only under HKLM.
  const auto machine = platform::RegistryRoot::LocalMachine;
  const std::string runtimes = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP";
  EXPECT_EQ(system->registrySubkeys(machine, runtimes),
            (std::vector<std::string>{"v2.0.50727", "v4"}));
  ASSERT_TRUE(system->writeRegistryString(machine, runtimes + "\\V4\\Full", "Install", "1"));
  ASSERT_TRUE(system->writeRegistryString(machine, runtimes + "\\v4.5", "Install", "1"));
  EXPECT_EQ(system->registrySubkeys(machine, "software\\microsoft\\net framework setup\\ndp\\"),
            (std::vector<std::string>{"v2.0.50727", "v4", "v4.5"}));
  EXPECT_TRUE(system->registrySubkeys(user, runtimes).empty());
#endif
}

// ---- processes ----

TEST(NativeSystemTest, StartsAScriptDetachedInItsFolder) {
  ScratchFolder dir;
  const auto system = nativeSystem();
#ifdef _WIN32
  writeAll(dir / "s.bat", "@echo %~1> out.txt\r\n");
  const std::string script = fromPath(dir / "s.bat");
#else
  writeAll(dir / "s.sh", "printf '%s\\n' \"$1\" > out.txt\n");
  const std::string script = fromPath(dir / "s.sh");
#endif
  EXPECT_NE(system->startScript(script, {"hello world", "x"}, fromPath(dir.path())), 0u);
  ASSERT_TRUE(waitForFile(dir / "out.txt"));
  std::string out = readAll(dir / "out.txt");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  EXPECT_EQ(out, "hello world");
  EXPECT_EQ(system->startScript(fromPath(dir / "missing" / "s"), {}, fromPath(dir / "missing")),
            0u);
}

// A program runs under its executable's file name, wherever it was started
// from: this test program does (on Windows in any letter case), a name that
// nothing runs does not.
TEST(NativeSystemTest, TellsWhetherAProgramOfAFileNameRuns) {
  const auto system = nativeSystem();
  const std::string self = system->executablePath();
  const std::string name = launcher::fileNameOf(self);
  ASSERT_FALSE(name.empty());
  EXPECT_TRUE(system->programRunning(self));
  EXPECT_TRUE(system->programRunning(fromPath(fs::temp_directory_path() / toPath(name))));
#ifdef _WIN32
  EXPECT_TRUE(system->programRunning(launcher::asciiUpper(self)));
#endif
  EXPECT_FALSE(system->programRunning(launcher::folderOf(self) + "no-such-program-4711.exe"));
}

TEST(NativeSystemTest, ShellExecuteStartsAProgramWithItsParameters) {
  ScratchFolder dir;
  const auto system = nativeSystem();
#ifdef _WIN32
  const fs::path program = dir / "p.bat";
  writeAll(program, "@echo %~1> out.txt\r\n");
#else
  const fs::path program = dir / "p.sh";
  writeAll(program, "#!/bin/sh\nprintf '%s\\n' \"$1\" > out.txt\n");
  fs::permissions(program, fs::perms::owner_all);
#endif
  EXPECT_TRUE(
      system->shellExecute("open", fromPath(program), "\"two words\" x", fromPath(dir.path())));
  ASSERT_TRUE(waitForFile(dir / "out.txt"));
  std::string out = readAll(dir / "out.txt");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  EXPECT_EQ(out, "two words");
}

#ifndef _WIN32
// The Windows programs the launcher names reach the desktop's own programs
// through xdg-open (a recording stand-in on PATH here); the platform's own
// scripts run under /bin/sh.
TEST(NativeSystemTest, ShellExecuteMapsTheWindowsProgramsToTheDesktopsOwn) {
  ScratchFolder dir;
  const fs::path opener = dir / "xdg-open";
  writeAll(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened.txt\"\n");
  fs::permissions(opener, fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  const ScopedEnvironment onPath("PATH", fromPath(dir.path()) + ":" + (path ? path : ""));
  const auto system = nativeSystem();

  struct Case {
    const char* file;
    std::string parameters;
  };
  const std::vector<Case> cases = {
      {"iexplore.exe", "http://127.0.0.1/a?b=1&c=2"},
      {"notepad", "/etc/hosts"},
      {"Explorer.exe", fromPath(dir.path()) + "/"},
  };
  std::string expected;
  for (const Case& c : cases) {
    EXPECT_TRUE(system->shellExecute("", c.file, c.parameters, "", platform::ShowMode::Normal, 7))
        << c.file;
    expected += c.parameters + "\n";
    ASSERT_TRUE(waitForFile(dir / "opened.txt"));
    for (int i = 0; i < 500 && readAll(dir / "opened.txt") != expected; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readAll(dir / "opened.txt"), expected) << c.file;
  }
  EXPECT_EQ(system->hostsFilePath(), "/etc/hosts");

  // A shell script that is not executable runs hidden under /bin/sh.
  const fs::path script = dir / "aa_1_2_kestro_clear_cache.sh";
  writeAll(script, "echo ran > ran.txt\nrm -f -- \"$0\"\n");
  EXPECT_TRUE(system->shellExecute("open", fromPath(script), "", fromPath(dir.path()),
                                   platform::ShowMode::Hidden));
  ASSERT_TRUE(waitForFile(dir / "ran.txt"));
  for (int i = 0; i < 500 && fs::exists(script); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(fs::exists(script));
}
#endif

// ---- environment, resources ----

TEST(NativeSystemTest, ExpandsEnvironmentVariables) {
  const ScopedEnvironment variable("KESTRO_TEST_VAR", "abc");
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"%KESTRO_TEST_VAR%", "abc"},
      {"x%KESTRO_TEST_VAR%y%KESTRO_TEST_VAR%", "xabcyabc"},
      {"%KESTRO_UNSET_VAR%\\x", "%KESTRO_UNSET_VAR%\\x"},
      {"100%", "100%"},
      {"%KESTRO_UNSET_VAR%%KESTRO_TEST_VAR%", "%KESTRO_UNSET_VAR%abc"},
      {"plain", "plain"},
  };
  const auto system = nativeSystem();
  for (const Case& c : cases) EXPECT_EQ(system->expandEnvironment(c.text), c.expected) << c.text;
}

TEST(NativeSystemTest, ResourcesAndPlainFacts) {
#ifdef _WIN32
  platform::win32::Win32System system;
#else
  static const unsigned char kLogo[] = {1, 2, 3};
  platform::posix::PosixSystem system({{"LOGO", kLogo, sizeof kLogo}});
  EXPECT_EQ(system.resource("logo"), (platform::Bytes{1, 2, 3}));
  EXPECT_EQ(system.toAnsi("\xE4\xB8\xAD"), (platform::Bytes{0xE4, 0xB8, 0xAD}));
#endif
  EXPECT_FALSE(system.resource("NO_SUCH_RESOURCE").has_value());
  EXPECT_EQ(system.processId(), ownProcessId());
  const std::string temp = system.tempPath();
  ASSERT_FALSE(temp.empty());
  EXPECT_TRUE(temp.back() == '/' || temp.back() == '\\') << temp;
  EXPECT_TRUE(fs::exists(toPath(system.executablePath())));
  const std::vector<std::string> drives = system.logicalDrives();
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(system.driveType(drives.front()), platform::DriveType::Fixed);
  EXPECT_TRUE(system.freeBytes(drives.front()).has_value());
  EXPECT_TRUE(system.networkAdapters().has_value());
}

}  // namespace
