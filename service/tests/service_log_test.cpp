// The service's log: lines from many threads, written by one writer.
#include "service/service_log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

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

}  // namespace
}  // namespace hbnhelper
