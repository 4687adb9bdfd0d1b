// The POSIX back end's own system services (what the Windows one has no
// counterpart of, or does its own way), on real files, processes and scripts
// in a scratch folder: links and plain files, the private temporary folder,
// who may replace a file, the shell replacement script, desktop entries,
// network adapters and drives, the registry's desktop stand-ins, and the
// desktop's programs behind the Windows ones.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/file_bytes.h"
#include "common/paths.h"
#include "platform/plain_file.h"
#include "platform/posix/desktop_entry.h"
#include "platform/posix/embedded_resources.h"
#include "platform/posix/network_adapters.h"
#include "platform/posix/posix_system.h"
#include "platform/posix/replacement_script.h"
#include "platform/posix/temp_folder.h"
#include "platform/shared/ini_profile.h"
#include "tests/unit/file_links.h"
#include "tests/unit/native_system.h"
#include "tests/unit/native_test_support.h"

extern char** environ;

// ---- the steps this back end takes its own way ----

namespace nativetest {

std::optional<std::string> environmentVariable(const std::string& name) {
  if (const char* value = std::getenv(name.c_str())) return std::string(value);
  return std::nullopt;
}

void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
}

FileHolder::FileHolder(const fs::path& path, bool writer)
    : handle_(open(path.c_str(), (writer ? O_WRONLY | O_APPEND : O_RDONLY) | O_CREAT, 0666)) {
  EXPECT_GE(handle_, 0);
  if (writer) {  // as another writer of the log holds it
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    EXPECT_EQ(fcntl(static_cast<int>(handle_), F_OFD_SETLK, &lock), 0);
  }
}

FileHolder::~FileHolder() { close(static_cast<int>(handle_)); }

fs::path writeEchoScript(const fs::path& folder, const std::string& stem, bool executable) {
  const fs::path script = folder / (stem + ".sh");
  writeAll(script,
           std::string(executable ? "#!/bin/sh\n" : "") + "printf '%s\\n' \"$1\" > out.txt\n");
  if (executable) fs::permissions(script, fs::perms::owner_all);
  return script;
}

bool obstacleApplies(Obstacle obstacle) { return obstacle == Obstacle::DiskFull || geteuid() != 0; }

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  // A write past the limit fails with EFBIG instead of ending the process.
  oldSignal_ = signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  oldSoft_ = limit.rlim_cur;
  oldHard_ = limit.rlim_max;
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  const rlimit limit{static_cast<rlim_t>(oldSoft_), static_cast<rlim_t>(oldHard_)};
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, oldSignal_);
}

// The registry lives in the config folder, which each test points into its
// scratch folder.
void removeRegistryKey(const std::string&) {}

}  // namespace nativetest

namespace {

using namespace nativetest;
using launcher::fromPath;
using launcher::toPath;
using testsystem::nativeSystem;

unsigned modeOf(const fs::path& path) {
  struct stat facts {};
  EXPECT_EQ(lstat(path.c_str(), &facts), 0) << path;
  return facts.st_mode & 07777;
}

// ---- whole-file saves ----

// A save keeps the old file's mode; a new file is its owner's alone.
TEST(WholeFileTest, ASaveKeepsTheModeOfTheFileItReplaces) {
  ScratchFolder dir("native-save");
  const fs::path state = dir / "state.ini";
  const fs::path script = dir / "script.sh";
  platform::IniProfileStore store;
  writeAll(state, "[setup]\r\nforcecopy=1\r\n[param]\r\ngx=5\r\n");
  fs::permissions(state, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  for (const char* version : {"1.0.8.1", "1.0.8.2"}) {
    ASSERT_TRUE(store.writeProfileString(fromPath(state), "setup", "forcecopy", "0"));
    ASSERT_TRUE(store.writeProfileString(fromPath(state), "setup", "lastver", version));
    launcher::writeFileBytes(script, bytesOf(std::string("echo ") + version), "script.sh");
  }
  EXPECT_TRUE(store.deleteProfileKey(fromPath(state), "setup", "lastver"));
  EXPECT_EQ(modeOf(state), 0640u);   // the old file's mode is kept
  EXPECT_EQ(modeOf(script), 0600u);  // a new file is its owner's alone
}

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
      // A FIFO would hold up an ordinary open until someone writes into it.
      {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
       "not a regular file"},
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

// ---- the replacement script ----

TEST(ScriptTextTest, TheNativeReplacementScriptIsAShellScript) {
  EXPECT_EQ(nativeSystem()->replacementScript(true).fileSuffix, ".sh");
}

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

// The shell script run for real. The executable is a copy of sleep, so that
// a process runs from it; a copy of sleep of the same file name elsewhere
// must survive. The new build is a script that confirms its start (the mark
// $8), or one that ends at once without confirming. Whatever happens, the
// executable ends up whole: the new build, or the old one byte for byte.
TEST(ScriptTextTest, ShellScriptReplacesTheExecutableWholeOrNotAtAll) {
  const std::string sleepBytes = readAll("/bin/sleep");
  struct Case {
    const char* name;
    bool restart;
    enum { Confirms, EndsAtOnce, Missing } newBuild;
    bool replaced;       // the executable is the new build afterwards
    int starts;          // "start exe" lines in the log
    const char* logged;  // a line the log must hold
  };
  const Case cases[] = {
      {"no restart", false, Case::Confirms, true, 0, "end copy file"},
      {"restart, confirmed", true, Case::Confirms, true, 1, "end copy file"},
      {"restart, the new build ends at once", true, Case::EndsAtOnce, false, 2,
       "new build did not show its login window; the previous build is put back"},
      {"restart, no download", true, Case::Missing, false, 1,
       "replacement failed: copy file; the executable is unchanged"},
      {"no restart, no download", false, Case::Missing, false, 0,
       "replacement failed: copy file; the executable is unchanged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    const std::string tag = "orvu";
    const fs::path exe = dir / "launcher";
    const fs::path download = dir / "download.bin";
    const fs::path log = dir / "update.log";
    const fs::path started = dir / "started";
    const fs::path mark = dir / "confirmed";
    fs::copy_file("/bin/sleep", exe);
    fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    const std::string newBuild =
        c.newBuild == Case::EndsAtOnce
            ? "#!/bin/sh\nexit 3\n"
            : "#!/bin/sh\necho yes > '" + started.string() + "'\n: > '" + mark.string() + "'\n";
    if (c.newBuild != Case::Missing) {
      writeAll(download, newBuild);
      fs::permissions(download, fs::perms::owner_read | fs::perms::owner_write);
    }
    const std::vector<std::string> removed = {"aa_1." + tag + ".kestro.tmp",
                                              "aa_x y." + tag + ".kestro.tmp"};
    const std::vector<std::string> kept = {"aa_1.other.kestro.tmp", "bb_1." + tag + ".kestro.tmp",
                                           "aa_1." + tag + ".kestro.tmpx"};
    for (const auto& name : removed) writeAll(dir / name, "t");
    for (const auto& name : kept) writeAll(dir / name, "t");
    writeAll(dir / "script.sh", platform::posix::posixReplacementScript(c.restart));

    // The old launcher (by process id), another process of its executable,
    // and another program of the same file name in another folder.
    Child running({"/bin/sleep", "30"});
    Child sameExecutable({exe.string(), "30"});
    fs::create_directory(dir / "other");
    fs::copy_file("/bin/sleep", dir / "other" / "launcher");
    Child sameName({(dir / "other" / "launcher").string(), "30"});
    ASSERT_GT(running.pid(), 0);
    ASSERT_GT(sameExecutable.pid(), 0);
    ASSERT_GT(sameName.pid(), 0);
    // The executable runs: wait until /proc says so before the script looks.
    ASSERT_TRUE(waitFor([&] {
      std::error_code error;
      return fs::read_symlink("/proc/" + std::to_string(sameExecutable.pid()) + "/exe", error) ==
             exe;
    }));

    Child script({"/bin/sh", (dir / "script.sh").string(), log.string(),
                  std::to_string(running.pid()), "launcher", download.string(), exe.string(),
                  dir.text(), tag, mark.string(), ""});
    const int status = script.wait();
    EXPECT_EQ(WIFEXITED(status) && WEXITSTATUS(status) == 0, c.replaced) << status;

    EXPECT_TRUE(killedBySigkill(running.wait()));
    EXPECT_TRUE(killedBySigkill(sameExecutable.wait()));
    EXPECT_EQ(kill(sameName.pid(), 0), 0) << "another program of the same name was ended";
    EXPECT_EQ(readAll(exe) == newBuild, c.replaced);
    if (!c.replaced) {
      EXPECT_TRUE(readAll(exe) == sleepBytes) << "the old build is not whole";
    }
    // The executable keeps its mode.
    EXPECT_EQ(fs::status(exe).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
    // A download that was not installed is kept for another attempt.
    EXPECT_EQ(fs::exists(download), !c.replaced && c.newBuild != Case::Missing);
    for (const auto& name : removed) EXPECT_EQ(fs::exists(dir / name), !c.replaced) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
    // Nothing of the replacement is left beside the executable.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.starts_with("launcher.")) << "left behind: " << name;
    }
    EXPECT_FALSE(fs::exists(mark));

    const std::string text = readAll(log);
    const std::string stars(48, '*');
    EXPECT_EQ(text.find(stars), 0u) << text;
    EXPECT_NE(text.rfind(stars), 0u) << text;
    ASSERT_NE(text.find("start copy file\n"), std::string::npos) << text;
    EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    std::size_t starts = 0;
    for (std::size_t at = text.find("start exe\n"); at != std::string::npos;
         at = text.find("start exe\n", at + 1))
      ++starts;
    EXPECT_EQ(starts, static_cast<std::size_t>(c.starts)) << text;
    if (c.restart && c.replaced) {
      EXPECT_TRUE(waitForFile(started));
    }
  }
}

// ---- shortcuts and the desktop ----

TEST(NativeSystemTest, WritesADesktopEntryForAShortcut) {
  ScratchFolder dir;
  const auto system = nativeSystem();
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
}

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

// Runs a program found on PATH; its exit code (-1 when it could not run),
// with what it printed in output.
int runTool(const std::vector<std::string>& argv, std::string& output) {
  const fs::path log =
      fs::temp_directory_path() / ("desktop-entry-tool-" + std::to_string(getpid()) + ".txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<std::string> texts = argv;
  std::vector<char*> args;
  for (auto& t : texts) args.push_back(t.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
  output = readAll(log);
  fs::remove(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The client folder and those made above it are their owner's alone; a
// folder that exists keeps its mode, and a file in the way fails.
TEST(NativeSystemTest, PrivateFoldersAreTheOwnersAlone) {
  ScratchFolder dir;
  fs::create_directories(dir / "shared");
  fs::permissions(dir / "shared", fs::perms::all);
  platform::posix::PosixSystem system;
  system.createPrivateFolders(fromPath(dir / "shared" / "vtkngame" / "zqx") + "/");
  EXPECT_EQ(modeOf(dir / "shared"), 0777u);
  EXPECT_EQ(modeOf(dir / "shared" / "vtkngame"), 0700u);
  EXPECT_EQ(modeOf(dir / "shared" / "vtkngame" / "zqx"), 0700u);
  system.createPrivateFolders(fromPath(dir / "shared" / "vtkngame" / "zqx"));
  writeAll(dir / "file", "x");
  EXPECT_THROW(system.createPrivateFolders(fromPath(dir / "file" / "sub")), std::runtime_error);
}

// One argument of a Windows command line, as the Run key's value holds it.
std::string commandLineArgument(const std::string& argument) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

// Every entry the launcher writes (the desktop shortcut, the menu entry and
// the autostart entry) for a program in an oddly named folder: valid by
// desktop-file-validate and started by GLib as a desktop starts it, in its
// folder with its arguments; a name with a control character gets no entry.
TEST(NativeSystemTest, EntriesForOddFoldersAreValidAndStart) {
  std::string ignored;
  if (runTool({"desktop-file-validate", "--help"}, ignored) != 0 ||
      runTool({"gio", "version"}, ignored) != 0)
    GTEST_SKIP() << "needs desktop-file-validate and gio";
  ScratchFolder dir;
  const ScopedEnvironment home("HOME", fromPath(dir / "home"));
  const ScopedEnvironment data("XDG_DATA_HOME", fromPath(dir / "data"));
  const ScopedEnvironment config("XDG_CONFIG_HOME", fromPath(dir / "config"));
  const fs::path marker = dir / "started.txt";
  const ScopedEnvironment markerName("DESKTOP_ENTRY_MARKER", fromPath(marker));
  platform::posix::PosixSystem system;
  fs::create_directories(dir / "Desktop");
  const std::string arguments = "-user \"a b\" 100%";
  struct Case {
    std::string folder;
    bool written;
  };
  const Case cases[] = {
      {"plain", true},         {"my game", true},     {"100%", true},
      {"a%%b", true},          {"%u %f", true},       {"quote\"s", true},
      {"dollar$HOME", true},   {"back\\slash", true}, {"semi;colon=eq", true},
      {"tick`and'apos", true}, {"hash#tilde~", true}, {"游戏 ünï", true},
      {"line\nbreak", false},  {"tab\there", false},  {"esc\x1b[31m", false},
      {"del\x7f", false},
  };
  for (const Case& c : cases) {
    const fs::path folder = dir / "games" / c.folder;
    fs::create_directories(folder);
    const fs::path program = folder / "run";
    writeAll(program, "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > \"$DESKTOP_ENTRY_MARKER\"\n");
    fs::permissions(program, fs::perms::owner_all);
    const fs::path shortcut = dir / "Desktop" / "Game.desktop";
    const fs::path menu = dir / "data" / "applications" / "kestro-launcher-zqx_t.desktop";
    const fs::path autostart = dir / "config" / "autostart" / "kestro-launcher-Game.desktop";
    for (const auto& entry : {shortcut, menu, autostart}) fs::remove(entry);
    if (!c.written) {
      EXPECT_THROW(system.writeShortcut(fromPath(dir / "Desktop" / "Game.lnk"), fromPath(program),
                                        arguments, fromPath(folder), "Game"),
                   std::runtime_error)
          << c.folder;
      EXPECT_THROW(system.writeMenuEntry("kestro-launcher-zqx_t", fromPath(program), arguments,
                                         fromPath(folder), "Game"),
                   std::runtime_error)
          << c.folder;
      EXPECT_FALSE(system.writeRegistryString(
          platform::RegistryRoot::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
          "Game", commandLineArgument(fromPath(program)) + " " + arguments))
          << c.folder;
      EXPECT_FALSE(fs::exists(shortcut) || fs::exists(menu) || fs::exists(autostart)) << c.folder;
      continue;
    }
    system.writeShortcut(fromPath(dir / "Desktop" / "Game.lnk"), fromPath(program), arguments,
                         fromPath(folder), "Game");
    system.writeMenuEntry("kestro-launcher-zqx_t", fromPath(program), arguments, fromPath(folder),
                          "Game");
    ASSERT_TRUE(system.writeRegistryString(
        platform::RegistryRoot::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
        "Game", commandLineArgument(fromPath(program)) + " " + arguments))
        << c.folder;
    // The autostart entry names no folder: the program starts where the
    // session does.
    const std::vector<std::pair<fs::path, std::string>> entries = {
        {shortcut, fromPath(folder)},
        {menu, fromPath(folder)},
        {autostart, fromPath(fs::current_path())}};
    for (const auto& [entry, expectedFolder] : entries) {
      std::string output;
      EXPECT_EQ(runTool({"desktop-file-validate", fromPath(entry)}, output), 0)
          << c.folder << ": " << output << readAll(entry);
      EXPECT_EQ(output, "") << c.folder;
      fs::remove(marker);
      EXPECT_EQ(runTool({"gio", "launch", fromPath(entry)}, output), 0)
          << c.folder << ": " << output << readAll(entry);
      bool started = false;
      for (int i = 0; i < 200 && !started; ++i) {
        started = readAll(marker).find("100%\n") != std::string::npos;
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      EXPECT_EQ(readAll(marker), expectedFolder + "\n-user\na b\n100%\n")
          << c.folder << ": " << readAll(entry);
    }
  }
}

// ---- network adapters and drives ----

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

// ---- registry ----

// The Run key's values are autostart entries, and the runtime key names the
// runtimes the native service builds stand in for.
TEST(NativeSystemTest, TheRunKeyAndTheRuntimeKeyOnTheDesktop) {
  ScratchFolder dir("native-registry");
  const auto system = nativeSystem();
  const ScopedEnvironment config("XDG_CONFIG_HOME", fromPath(dir / "config"));
  const auto user = platform::RegistryRoot::CurrentUser;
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
}

// ---- processes ----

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

// A desktop without its opener opens nothing: the call fails and says so on
// standard error, naming what was to be opened.
TEST(NativeSystemTest, ShellExecuteWithoutAnOpenerFailsAndSaysSo) {
  ScratchFolder dir;
  const ScopedEnvironment onPath("PATH", fromPath(dir.path()));
  const auto system = nativeSystem();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(system->shellExecute("", "notepad", "/etc/hosts", "", platform::ShowMode::Normal));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("launcher: xdg-open could not be started to open /etc/hosts"),
            std::string::npos)
      << said;
}

// ---- resources ----

TEST(NativeSystemTest, EmbeddedResourcesAndTheAnsiCodePage) {
  static const unsigned char kLogo[] = {1, 2, 3};
  platform::posix::PosixSystem system({{"LOGO", kLogo, sizeof kLogo}});
  EXPECT_EQ(system.resource("logo"), (platform::Bytes{1, 2, 3}));
  EXPECT_EQ(system.toAnsi("\xE4\xB8\xAD"), (platform::Bytes{0xE4, 0xB8, 0xAD}));
  EXPECT_FALSE(system.resource("NO_SUCH_RESOURCE").has_value());
}

}  // namespace
