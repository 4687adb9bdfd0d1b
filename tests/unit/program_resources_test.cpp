// The program's raw-data resources through the native lookup: RCDATA entries
// on Windows, the embedded table elsewhere. The test program carries the
// edition's resources as the launcher does.
#include <gtest/gtest.h>

#include "tests/unit/test_files.h"
#ifdef _WIN32
#include "platform/win32/win32_system.h"
#else
#include "platform/posix/embedded_resources.h"
#include "platform/posix/posix_system.h"
#endif

#ifndef LAUNCHER_MEMCONFIG_FILE
#error "LAUNCHER_MEMCONFIG_FILE names the file of the edition's built-in settings (empty: none)"
#endif
#ifndef LAUNCHER_HELPER_RESOURCE
#error "LAUNCHER_HELPER_RESOURCE names the service program as the build embeds it"
#endif

namespace {

// The edition's built-in settings text is its file, byte for byte; an edition
// without one has no such resource.
TEST(ProgramResourcesTest, TheBuiltInSettingsTextIsCarriedByteForByte) {
#ifdef _WIN32
  platform::win32::Win32System system;
#else
  platform::posix::PosixSystem system(platform::posix::embeddedResources());
#endif
  const std::string file = LAUNCHER_MEMCONFIG_FILE;
  const auto memconfig = system.resource("MEMCONFIG");
  EXPECT_FALSE(system.resource("NO_SUCH_RESOURCE").has_value());
  if (file.empty()) {
    EXPECT_FALSE(memconfig.has_value());
    return;
  }
  ASSERT_TRUE(memconfig.has_value());
  const std::string expected = testfiles::read(file);
  ASSERT_FALSE(expected.empty()) << file;
  EXPECT_EQ(std::string(memconfig->begin(), memconfig->end()), expected);
}

// The two builds of the resource cache service are this build's zqxhelper,
// whole: a program of this system (ELF here, PE under Windows), with the
// service's own usage text, byte for byte the file the build took.
TEST(ProgramResourcesTest, TheServiceBuildsAreThisBuildsZqxhelper) {
#ifdef _WIN32
  platform::win32::Win32System system;
  const std::string magic = "MZ";
#else
  platform::posix::PosixSystem system(platform::posix::embeddedResources());
  const std::string magic =
      "\x7F"
      "ELF";
#endif
  const std::string expected = testfiles::read(LAUNCHER_HELPER_RESOURCE);
  ASSERT_GT(expected.size(), 4096u) << LAUNCHER_HELPER_RESOURCE;
  for (const char* name : {"RESHELPER", "RESHELPER4"}) {
    const auto helper = system.resource(name);
    ASSERT_TRUE(helper.has_value()) << name;
    const std::string bytes(helper->begin(), helper->end());
    EXPECT_TRUE(bytes.starts_with(magic)) << name;
    EXPECT_NE(bytes.find("usage: zqxhelper"), std::string::npos) << name;
    EXPECT_TRUE(bytes == expected)
        << name << ": " << bytes.size() << " bytes, the program has " << expected.size();
  }
}

}  // namespace
