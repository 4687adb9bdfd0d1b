// The launcher program's file properties, read as the shell reads them
// (GetFileVersionInfo, the block its translation names): the product (the
// completed launcher title), the edition and the version text of the
// edition it was built for, the version numbers of that text, and the
// program's icon.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/build_profile.h"
#include "platform/win32/wide.h"

namespace {

using platform::win32::narrow;
using platform::win32::widen;

class VersionInfo {
 public:
  explicit VersionInfo(const std::wstring& file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return;
    data_.resize(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, data_.data())) data_.clear();
  }
  bool present() const { return !data_.empty(); }

  // A value of the string block the first translation names.
  std::optional<std::string> text(const wchar_t* name) const {
    struct Translation {
      WORD language;
      WORD codePage;
    };
    Translation* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof(Translation))
      return std::nullopt;
    wchar_t block[64];
    std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
                  translation->codePage, name);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(data_.data(), block, reinterpret_cast<void**>(&value), &length) ||
        length == 0)
      return std::nullopt;
    return narrow(std::wstring_view(value, length - 1));  // the length counts the terminator
  }

  const VS_FIXEDFILEINFO* fixed() const {
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void**>(&info), &length) ||
        length < sizeof(VS_FIXEDFILEINFO))
      return nullptr;
    return info;
  }

 private:
  std::vector<unsigned char> data_;
};

TEST(VersionResourceTest, FilePropertiesNameTheEditionsProductAndVersion) {
  launcher::Edition e = launcher::currentEdition();
  launcher::completeProfile(e, std::nullopt);
  const std::wstring program = widen(LAUNCHER_PROGRAM_FILE);
  const VersionInfo info(program);
  ASSERT_TRUE(info.present()) << LAUNCHER_PROGRAM_FILE;

  const std::string edition = LAUNCHER_EDITION_NAME;
  const std::string& version = e.constants.currentVersion;
  const std::pair<const wchar_t*, std::string> cases[] = {
      {L"ProductName", e.profile.launcherTitle},
      {L"FileDescription", e.profile.launcherTitle + " (" + edition + " edition)"},
      {L"Edition", edition},
      {L"ProductVersion", version},
      {L"FileVersion", version},
      {L"OriginalFilename", "launcher.exe"},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(info.text(name).value_or("(none)"), expected) << narrow(name);

  // The numbers the shell shows beside the text.
  unsigned parts[4] = {0, 0, 0, 0};
  char rest = 0;
  const int read = std::sscanf(version.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2],
                               &parts[3], &rest);
  ASSERT_GE(read, 1) << "this test reads version texts of whole numbers: " << version;
  const VS_FIXEDFILEINFO* fixed = info.fixed();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(parts[1], parts[0])));
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(parts[3], parts[2])));
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

  // The icon the shell shows for the file.
  const HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  EXPECT_NE(FindResourceW(module, L"MAINICON", RT_GROUP_ICON), nullptr);
  FreeLibrary(module);
}

// The sizes of the images in an icon group resource (its directory: a
// 6-byte header, then 14-byte entries whose first byte is the width, 0 for
// 256).
std::vector<int> iconSizes(HMODULE module, const wchar_t* name) {
  HRSRC found = FindResourceW(module, name, RT_GROUP_ICON);
  if (!found) return {};
  const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
  const DWORD size = SizeofResource(module, found);
  if (!data || size < 6) return {};
  const int count = data[4] | (data[5] << 8);
  std::vector<int> sizes;
  for (int i = 0; i < count && 6u + 14u * (i + 1) <= size; ++i) {
    const int width = data[6 + 14 * i];
    sizes.push_back(width == 0 ? 256 : width);
  }
  return sizes;
}

// What the program asks of the system: the player's own rights (no
// elevation prompt at start: a browser host with others' pages and Flash
// must not run elevated, and a logon never starts such a program from the
// Run key), and an icon image drawn for every place of the shell (the
// notification area's 16 and 20 pixels, the title bar's 24, the taskbar's
// 32 and 48, the large view's 256), so that none is a larger one scaled
// down.
TEST(VersionResourceTest, TheProgramRunsWithThePlayersRightsAndHasAnIconForEverySize) {
  const std::wstring program = widen(LAUNCHER_PROGRAM_FILE);
  const HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(iconSizes(module, L"MAINICON"), (std::vector<int>{16, 20, 24, 32, 48, 256}));

  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(found, nullptr);
  const auto* text = static_cast<const char*>(LockResource(LoadResource(module, found)));
  const std::string manifest(text, SizeofResource(module, found));
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos) << manifest;
  EXPECT_EQ(manifest.find("requireAdministrator"), std::string::npos);
  FreeLibrary(module);
}

}  // namespace
