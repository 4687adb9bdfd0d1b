// The zqxhelper program itself: the single-instance rule across processes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/wide.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "child_process.h"
#include "eventually.h"
#include "native_http.h"
#include "program_copy.h"
#include "service/running_process.h"
#include "service_fixture.h"
#include "temp_folder.h"

namespace hbnhelper {
namespace {

using namespace std::chrono_literals;
using testing_files::readFile;
using testing_files::TempFolder;
using testing_service::ChildProcess;

TEST(ServiceProgramTest, ASecondCopyEndsAtOnceWhileTheFirstRuns) {
  // A copy under a name of its own, so that no other test or service counts.
  TempFolder bin, firstFolder, secondFolder;
  const std::filesystem::path source = ZQXHELPER_PATH;
  // The end of the temporary folder's name makes the program's name unique. The folder's name must
  // have at least 15 characters, or substr throws.
  const std::string name = "zqxhelper-" + bin.path().filename().string().substr(15);
  const auto program = bin.path() / (name + source.extension().string());
  std::filesystem::copy_file(source, program);
  EXPECT_FALSE(otherProcessNamed(name));

  // Every call picks a port, so the two copies are not given one shared pair. The second copy's
  // end then has to come from the process check and not from a port already taken.
  const auto port = [] { return std::to_string(testing_http::refusedPort()); };
  ChildProcess first(program, {port(), port()}, firstFolder.path());
  ASSERT_TRUE(first.started());
  // The second copy may start only once the first is known to be up, or it would be open which of
  // the two counts as the duplicate.
  ASSERT_TRUE(testing_files::eventually(
      [&] {
        return readFile(firstFolder.path() / "debugLog.txt").find("启动等待监听") !=
               std::string::npos;
      },
      20s, 50ms))
      << readFile(firstFolder.path() / "debugLog.txt");
  EXPECT_TRUE(otherProcessNamed(name));

  ChildProcess second(program, {port(), port()}, secondFolder.path());
  ASSERT_TRUE(second.started());
  // The duplicate ends with code 0, not with an error code. If it still ran after 20 seconds, the
  // result would be nullopt and the comparison would fail.
  EXPECT_EQ(second.exitCode(20s), 0);
  const std::string log = readFile(secondFolder.path() / "debugLog.txt");
  EXPECT_NE(log.find("启动失败，重复进程"), std::string::npos) << log;
  EXPECT_EQ(log.find("启动成功"), std::string::npos) << log;
  EXPECT_FALSE(first.exitCode(0ms).has_value());
}

using testing_service::logHolds;
using testing_service::privateCopy;

// Here both copies share ports and folder, so both write to the same debugLog.txt. The first
// copy's line must survive the second one's start, and the second one's refusal must be in the
// same file.
TEST(ServiceProgramTest, ASecondCopyInTheSameFolderLeavesTheRunningCopysLog) {
  TempFolder bin, folder;
  const auto program = privateCopy(bin);
  const std::string mainPort = std::to_string(testing_http::refusedPort());
  const std::string policyPort = std::to_string(testing_http::refusedPort());
  ChildProcess first(program, {mainPort, policyPort}, folder.path());
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(testing_files::eventually([&] { return logHolds(folder.path(), "启动等待监听"); },
                                        20s, 50ms));

  ChildProcess second(program, {mainPort, policyPort}, folder.path());
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.exitCode(20s), 0);
  EXPECT_TRUE(logHolds(folder.path(), "启动等待监听"));
  EXPECT_TRUE(logHolds(folder.path(), "启动失败，重复进程"));
  // The running copy's later lines still reach the file.
  testing_service::ServiceClient client(static_cast<std::uint16_t>(std::stoi(mainPort)));
  EXPECT_TRUE(testing_files::eventually([&] { return logHolds(folder.path(), "启动一个客户端"); },
                                        20s, 50ms));
}

#ifndef _WIN32
// The save period of 3600000 ms is one hour, so a changed list on disk within this test can come
// only from the termination. The list on disk says "old" and the server's says "new", which makes
// a.swf outdated and has it downloaded.
TEST(ServiceProgramTest, TerminationSavesTheChangedListAndEndsInOrder) {
  TempFolder bin, folder;
  const auto program = privateCopy(bin);
  testing_http::TestHttpServer content;
  content.setBody("/list.dat", testing_service::listBytes({{"a.swf", "new"}}));
  content.setBody("/cdn/a.swf", "new");
  testing_files::writeFile(folder.path() / "updatelist.dat",
                           testing_service::listBytes({{"a.swf", "old"}}));
  testing_files::writeFile(folder.path() / "a.swf", "old");
  const std::string mainPort = std::to_string(testing_http::refusedPort());
  ChildProcess service(
      program, {mainPort, std::to_string(testing_http::refusedPort()), "--save-period-ms=3600000"},
      folder.path());
  ASSERT_TRUE(service.started());
  ASSERT_TRUE(testing_files::eventually([&] { return logHolds(folder.path(), "启动等待监听"); },
                                        20s, 50ms));
  testing_service::ServiceClient client(static_cast<std::uint16_t>(std::stoi(mainPort)));
  client.sendFrame("initmd5," + content.url("/list.dat"));
  const auto reply = client.getFile("a.swf", content.url("/cdn/"));
  ASSERT_TRUE(reply.has_value());
  // The reply can arrive before the file is stored. Ending the service only after this line makes
  // sure that there is a finished change to save.
  ASSERT_TRUE(testing_files::eventually(
      [&] { return logHolds(folder.path(), "创建文件成功a.swf"); }, 20s, 50ms));

  service.terminate();
  EXPECT_EQ(service.exitCode(20s), 0);
  const std::string saved = readFile(folder.path() / "updatelist.dat");
  // The decoded entries are compared, not the compressed bytes.
  EXPECT_EQ(decodeChecksumList(Bytes(saved.begin(), saved.end())), (ChecksumMap{{"a.swf", "new"}}));
}
#endif

TEST(ServiceProgramTest, ThisProcessIsNotAnotherOne) {
  const std::string own = ownProcessName();
  EXPECT_FALSE(own.empty());
  EXPECT_FALSE(otherProcessNamed(own + "-no-such-program"));
}

}  // namespace
}  // namespace hbnhelper
