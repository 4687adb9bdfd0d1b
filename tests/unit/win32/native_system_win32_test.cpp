// The Windows back end's own system services (what the POSIX one does its
// own way), on real files, processes and scripts in a scratch folder under
// Wine: who may replace a file, the batch replacement script, shell links,
// program names in any letter case.
#include <gtest/gtest.h>
#include <windows.h>
// clang-format off
#include <aclapi.h>
// clang-format on

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/paths.h"
#include "common/text.h"
#include "platform/win32/win32_system.h"
#include "tests/unit/native_system.h"
#include "tests/unit/native_test_support.h"

// ---- the steps this back end takes its own way ----

namespace nativetest {

std::optional<std::string> environmentVariable(const std::string& name) {
  const DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::string value(size, '\0');
  value.resize(GetEnvironmentVariableA(name.c_str(), value.data(), size));
  return value;
}

void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
  SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
}

FileHolder::FileHolder(const fs::path& path, bool writer)
    : handle_(reinterpret_cast<std::intptr_t>(
          CreateFileW(path.c_str(), writer ? FILE_APPEND_DATA : GENERIC_READ,
                      FILE_SHARE_READ | (writer ? 0 : FILE_SHARE_WRITE), nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr))) {
  EXPECT_NE(reinterpret_cast<HANDLE>(handle_), INVALID_HANDLE_VALUE);
}

FileHolder::~FileHolder() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

fs::path writeEchoScript(const fs::path& folder, const std::string& stem, bool) {
  const fs::path script = folder / (stem + ".bat");
  writeAll(script, "@echo %~1> out.txt\r\n");
  return script;
}

bool obstacleApplies(Obstacle obstacle) { return obstacle == Obstacle::ReadOnlyFile; }

// No file size limit here: DiskFull does not apply.
FileSizeLimit::FileSizeLimit(std::uint64_t) {}
FileSizeLimit::~FileSizeLimit() = default;

void removeRegistryKey(const std::string& key) {
  RegDeleteTreeW(HKEY_CURRENT_USER, std::wstring(key.begin(), key.end()).c_str());
}

}  // namespace nativetest

namespace {

using namespace nativetest;
using launcher::fromPath;
using testsystem::nativeSystem;
using testsystem::ownProcessId;

// ---- who may replace a file ----

// A file the user made in a folder of their own temporary folder: the
// user's and the system's alone.
TEST(NativeSystemTest, AFileInTheUsersTemporaryFolderIsNotWritableByOthers) {
  ScratchFolder dir;
  std::ofstream(dir / "x.exe") << "x";
  EXPECT_FALSE(nativeSystem()->writableByOthers(fromPath(dir / "x.exe")));
  EXPECT_TRUE(nativeSystem()->writableByOthers(fromPath(dir / "missing.exe")));
}

// The client folder and the folder above it made for the player alone: a
// protected list with no entry handed down from the drive's root, and what
// is written inside is the player's.
TEST(NativeSystemTest, PrivateFoldersCarryTheirOwnProtectedList) {
  ScratchFolder dir;
  const auto system = nativeSystem();
  system->createPrivateFolders(fromPath(dir / "vtkngame" / "zqx") + "\\");
  // Wine keeps no access list of its own for a file; Windows does.
  const bool keepsLists =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
  for (const fs::path& folder : {dir / "vtkngame", dir / "vtkngame" / "zqx"}) {
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    if (!keepsLists) continue;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, &dacl, nullptr, &descriptor),
              ERROR_SUCCESS);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    EXPECT_NE(control & SE_DACL_PROTECTED, 0) << folder;
    ASSERT_NE(dacl, nullptr);
    EXPECT_EQ(dacl->AceCount, 3) << folder;  // the system, the administrators, the player
    LocalFree(descriptor);
  }
  std::ofstream(dir / "vtkngame" / "zqx" / "zqxhelper.exe") << "x";
  EXPECT_FALSE(system->writableByOthers(fromPath(dir / "vtkngame" / "zqx" / "zqxhelper.exe")));
  // An existing folder is left as it is; a file in the way fails.
  system->createPrivateFolders(fromPath(dir / "vtkngame" / "zqx"));
  std::ofstream(dir / "file") << "x";
  EXPECT_THROW(system->createPrivateFolders(fromPath(dir / "file" / "sub")), std::runtime_error);
}

// ---- the replacement script ----

TEST(ScriptTextTest, TheNativeReplacementScriptIsABatchFile) {
  EXPECT_EQ(nativeSystem()->replacementScript(true).fileSuffix, ".bat");
}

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

// ---- shortcuts ----

TEST(NativeSystemTest, WritesADesktopShortcut) {
  ScratchFolder dir;
  const auto system = nativeSystem();
  const fs::path link = dir / "Game.lnk";
  system->writeShortcut(fromPath(link), "C:\\windows\\notepad.exe", "-x", "C:\\windows", "Game");
  EXPECT_TRUE(fs::exists(link));
  EXPECT_FALSE(system->desktopFolder().empty());
}

// ---- processes ----

// A program runs under its executable's file name in any letter case.
TEST(NativeSystemTest, AProgramIsFoundByItsNameInAnyLetterCase) {
  const auto system = nativeSystem();
  EXPECT_TRUE(system->programRunning(launcher::asciiUpper(system->executablePath())));
}

}  // namespace
