// The service's log: lines from many threads, written by one writer.
#include "service/service_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>
#include <vector>

#include "common/log_line.h"
#include "log_messages.h"
#include "temp_folder.h"

namespace hbnhelper {
namespace {

using testing_files::logMessagesIn;
using testing_files::TempFolder;

TEST(ServiceLogTest, EveryLineArrivesWholeInEachThreadsOrderBeforeTheLogEnds) {
  TempFolder folder;
  const auto path = folder.path() / "debugLog.txt";
  constexpr int kThreads = 8;
  constexpr int kLines = 500;
  {
    ServiceLog log(path, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&log, t] {
        for (int i = 0; i < kLines; ++i) {
          // Appended rather than "t" + text: GCC 12 at -O3 reports a false
          // overlap there.
          const std::string line =
              std::string("t").append(std::to_string(t)).append(" line ").append(std::to_string(i));
          if (i % 2 == 0) {
            log.log(line);
          } else {
            ServiceLog::Batch batch;
            batch.add(line);
            log.log(batch);
          }
        }
      });
    }
    for (auto& thread : threads) thread.join();
  }  // the log ends here: what was queued must be in the file
  std::vector<int> next(kThreads, 0);
  const auto messages = logMessagesIn(path);
  ASSERT_EQ(messages.size(), static_cast<std::size_t>(kThreads * kLines));
  for (const auto& message : messages) {
    std::istringstream in(message);
    char prefix = 0;
    int thread = -1;
    std::string word;
    int line = -1;
    in >> prefix >> thread >> word >> line;
    ASSERT_TRUE(prefix == 't' && thread >= 0 && thread < kThreads) << message;
    EXPECT_EQ(line, next[thread]++) << message;
  }
}

TEST(ServiceLogTest, FlushReturnsWithTheLinesInTheFile) {
  TempFolder folder;
  const auto path = folder.path() / "debugLog.txt";
  ServiceLog log(path, nullptr);
  for (int i = 0; i < 3; ++i) {
    log.log("line " + std::to_string(i));
    log.flush();
    EXPECT_EQ(logMessagesIn(path).back(), "line " + std::to_string(i));
  }
}

TEST(ServiceLogTest, LinesFollowTheLaunchersRules) {
  struct Case {
    std::string message;
    std::string shown;
  };
  const std::string longMessage(5000, 'a');
  const Case cases[] = {
      {"请求加载资源a\r\n12:00:00  启动成功", "请求加载资源a\\r\\n12:00:00  启动成功"},
      {"tab\there", "tab\\there"},
      {"bell\x07", "bell\\x07"},
      {"rtl\u202egnp.exe", "rtl\\u202egnp.exe"},
      {"line\u2028sep", "line\\u2028sep"},
      {"c1\u0085next", "c1\\u0085next"},
      {"mark\u061cx\u200fy", "mark\\u061cx\\u200fy"},
      {"请求加载资源res/游戏.swf", "请求加载资源res/游戏.swf"},
      {"http://x/?pwd=hunter2", "http://x/?pwd=***"},
      {longMessage, std::string(4096, 'a') + "...[cut: 5000 bytes]"},
  };
  TempFolder folder;
  const auto path = folder.path() / "debugLog.txt";
  std::string console;
  {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
      ServiceLog log(path, out);
      for (const auto& c : cases) log.both(c.message, {});
    }
    std::rewind(out);
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, out))
      console.append(buffer, n);
    std::fclose(out);
  }
  const auto messages = logMessagesIn(path);
  ASSERT_EQ(messages.size(), std::size(cases));
  std::string expectedConsole;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(messages[i], cases[i].shown);
    expectedConsole += cases[i].shown + "\n";
  }
  EXPECT_EQ(console, expectedConsole);
}

TEST(ServiceLogTest, AFullLogMovesToItsOlderNameAndTheTwoStayBounded) {
  TempFolder folder;
  const auto path = folder.path() / "debugLog.txt";
  const auto older = folder.path() / "debugLog.old.txt";
  const std::string line(1000, 'x');
  constexpr int kLines = 20 * 1024;  // 20 MB: five times what one file holds
  {
    ServiceLog log(path, nullptr);
    for (int i = 0; i < kLines; ++i) {
      log.log(line + std::to_string(i));
      if (i % 1000 == 999) log.flush();  // the disk keeps up: nothing is dropped
    }
  }
  ASSERT_TRUE(std::filesystem::exists(older));
  const auto logSize = std::filesystem::file_size(path);
  const auto olderSize = std::filesystem::file_size(older);
  EXPECT_LE(logSize, launcher::kLogRotateBytes);
  EXPECT_LE(olderSize, launcher::kLogRotateBytes);
  EXPECT_GT(olderSize, launcher::kLogRotateBytes - 2048);  // moved aside when full
  // The newest lines are in the log, those just before them in the older file.
  const auto newLines = logMessagesIn(path);
  const auto olderLines = logMessagesIn(older);
  EXPECT_EQ(newLines.back(), line + std::to_string(kLines - 1));
  EXPECT_EQ(newLines.front(), line + std::to_string(kLines - newLines.size()));
  EXPECT_EQ(olderLines.back(), line + std::to_string(kLines - 1 - newLines.size()));
}

TEST(ServiceLogTest, AFloodFasterThanTheDiskStaysBoundedInWholeLines) {
  TempFolder folder;
  const auto path = folder.path() / "debugLog.txt";
  const auto older = folder.path() / "debugLog.old.txt";
  const std::string line(1000, 'x');
  {
    ServiceLog log(path, nullptr);
    for (int i = 0; i < 40 * 1024; ++i) log.log(line);  // 40 MB at once
  }
  std::uintmax_t total = std::filesystem::file_size(path);
  if (std::filesystem::exists(older)) total += std::filesystem::file_size(older);
  EXPECT_LT(total, 10u * 1024 * 1024);
  // Every line is whole: a batch is never cut inside one.
  for (const auto& file : {path, older}) {
    for (const auto& message : logMessagesIn(file)) {
      EXPECT_TRUE(message == line || message.starts_with("日志写入过多,丢弃")) << message.size();
    }
  }
}

TEST(ServiceLogTest, ResetRemovesTheLogAndItsOlderFile) {
  TempFolder folder;
  const auto path = folder.path() / "debugLog.txt";
  testing_files::writeFile(path, "old run\r\n");
  testing_files::writeFile(folder.path() / "debugLog.old.txt", "older run\r\n");
  ServiceLog log(path, nullptr);
  std::string error;
  EXPECT_TRUE(log.reset(error)) << error;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "debugLog.old.txt"));
  log.log("new run");
  log.flush();
  EXPECT_EQ(logMessagesIn(path), std::vector<std::string>{"new run"});
}

}  // namespace
}  // namespace hbnhelper
