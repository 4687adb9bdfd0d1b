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

#ifndef LAUNCHER_EDITION_DIR
#error "LAUNCHER_EDITION_DIR names the edition's folder"
#endif
#ifndef LAUNCHER_HELPER_RESOURCE
#error "LAUNCHER_HELPER_RESOURCE names the service program as the build embeds it"
#endif

namespace {

TEST(ProgramResourcesTest, TheBuiltInSettingsTextIsCarriedByteForByte) {
#ifdef _WIN32
  platform::win32::Win32System system;
#else
  platform::posix::PosixSystem system(platform::posix::embeddedResources());
#endif
  const auto memconfig = system.resource("MEMCONFIG");
  ASSERT_TRUE(memconfig.has_value());
  const std::string expected = testfiles::read(LAUNCHER_EDITION_DIR "/MEMCONFIG.ini");
  EXPECT_EQ(std::string(memconfig->begin(), memconfig->end()), expected);
  EXPECT_TRUE(expected.starts_with("[iesetup]\r\nx=299\r\n"));
  EXPECT_TRUE(expected.ends_with("g_sendad_url="));
  EXPECT_FALSE(system.resource("NO_SUCH_RESOURCE").has_value());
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
