// The log shared by two writers that do not share a lock in memory, as two
// launcher processes (or the launcher and its animation copy) write it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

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

// Writers that find the log full at the same moment: one moves it aside,
// and the history it holds survives in the older file.
TEST(NativeLogTest, WritersFindingTheLogFullAtOnceKeepItsHistory) {
  const testfiles::ScratchFolder scratch("native-log-rotation");
  const std::filesystem::path& dir = scratch.path();
  const std::string path = launcher::fromPath(dir / "aa_updateself_orvuzqx_log.txt");
  const std::string older = launcher::LogWriter::olderLogPath(path);
  constexpr int kWriters = 8;
  for (int round = 0; round < 10; ++round) {
    {
      std::ofstream full(launcher::toPath(path), std::ios::binary | std::ios::trunc);
      const std::string line = "2026-03-07 09:05:03 history\r\n";
      for (std::uintmax_t size = 0; size < launcher::LogWriter::kRotateBytes; size += line.size())
        full << line;
    }
    std::error_code ignored;
    std::filesystem::remove(launcher::toPath(older), ignored);
    std::atomic<int> ready{0};
    auto writer = [&](int index) {
      NativeSystem system;
      launcher::LogWriter log(system);
      log.setPath(path);
      ++ready;
      while (ready < kWriters) std::this_thread::yield();
      log.write("writer " + std::to_string(index));
    };
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) writers.emplace_back(writer, i);
    for (auto& w : writers) w.join();

    const auto kept = testfiles::logMessages(older);
    ASSERT_FALSE(kept.empty()) << round;
    EXPECT_EQ(kept.front(), "history") << round;
    EXPECT_GE(std::filesystem::file_size(launcher::toPath(older)),
              launcher::LogWriter::kRotateBytes)
        << round;
    // Every writer's line is in the new log.
    EXPECT_EQ(testfiles::logMessages(path).size(), static_cast<std::size_t>(kWriters)) << round;
  }
}

}  // namespace
