// The log shared by two writers that do not share a lock in memory, as two
// launcher processes (or the launcher and its animation copy) write it.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "base/log.h"
#include "common/paths.h"
#include "tests/unit/test_files.h"
#ifdef _WIN32
#include "platform/win32/win32_system.h"
using NativeSystem = platform::win32::Win32System;
#else
#include "platform/posix/posix_system.h"
using NativeSystem = platform::posix::PosixSystem;
#endif

namespace {

TEST(NativeLogTest, TwoWritersWithTheirOwnLocksLoseNoLine) {
  const testfiles::ScratchFolder scratch("native-log");
  const std::filesystem::path& dir = scratch.path();
  const std::string path = launcher::fromPath(dir / "aa_updateself_orvuzqx_log.txt");

  constexpr int kLines = 200;
  auto writer = [&](char tag) {
    NativeSystem system;
    launcher::LogWriter log(system);
    log.setPath(path);
    for (int i = 0; i < kLines; ++i) log.write(std::string(64, tag));
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  a.join();
  b.join();

  const auto messages = testfiles::logMessages(path);
  EXPECT_EQ(messages.size(), 2u * kLines);
  for (const std::string& m : messages)
    EXPECT_TRUE(m == std::string(64, 'a') || m == std::string(64, 'b')) << m;
}

}  // namespace
