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

#include "eventually.h"
#include "native_http.h"
#include "service/running_process.h"
#include "service_fixture.h"
#include "temp_folder.h"

namespace hbnhelper {
namespace {

using namespace std::chrono_literals;
using testing_files::readFile;
using testing_files::TempFolder;

// A child process started in a given folder; killed if still running at the end.
class ChildProcess {
 public:
  // A failed start throws nothing: the handle or process id keeps its initial value, and started()
  // then returns false. Tests check that before they use the other methods.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& folder) {
#ifdef _WIN32
    // The program's path is quoted because it may hold blanks. The arguments are appended as they
    // are, so they must hold neither blanks nor quotes. CreateProcessW may write into the command
    // line, hence a string of its own and not a constant.
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    for (const auto& a : arguments) commandLine += L" " + platform::win32::widen(a);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &info)) {
      CloseHandle(info.hThread);
      process_ = info.hProcess;
    }
#else
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder changes in the child alone, and the test process keeps its own. The tests look
    // for debugLog.txt in this folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The pointers in argv point into these strings, so the vector must be complete before the
    // first pointer is taken: a later insertion could move the texts. By convention the first
    // entry is the program itself, and a null pointer ends the list.
    std::vector<std::string> texts{program.string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
      pid_ = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
#endif
  }
  ~ChildProcess() {
    // The call with no wait also collects a child that has already ended. After that its process
    // id may belong to another process, so no signal may be sent to it.
    if (!started() || exitCode(0ms)) return;
#ifdef _WIN32
    TerminateProcess(process_, 1);
#else
    kill(pid_, SIGKILL);
#endif
    // Waiting after the kill collects the child, which would otherwise stay behind as a zombie on
    // POSIX systems. The wait is bounded, so a stuck child cannot hang the test run.
    exitCode(10s);
#ifdef _WIN32
    CloseHandle(process_);
#endif
  }
  // A copy would kill and wait for the same process a second time.
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

#ifndef _WIN32
  // Asks the process to end, as a service manager or Ctrl+C does.
  void terminate() { kill(pid_, SIGTERM); }
#endif

#ifdef _WIN32
  bool started() const { return process_ != nullptr; }
#else
  bool started() const { return pid_ > 0; }
#endif

  // The exit code once the process has ended within the wait.
  std::optional<int> exitCode(std::chrono::milliseconds wait) {
    // On POSIX systems a child can be collected only once, and a second waitpid for it fails. The
    // kept code lets callers ask again, as the destructor does after a test has already read it.
    if (code_) return code_;
#ifdef _WIN32
    if (WaitForSingleObject(process_, static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process_, &code);
      code_ = static_cast<int>(code);
    }
#else
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      int status = 0;
      // With WNOHANG the call returns 0 while the child runs, so the loop asks every 20 ms. The
      // deadline is checked after the call, so even a wait of 0 ms looks once.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // An end by a signal gives -1, which a test expecting exit code 0 sees as a failure.
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(20ms);
    }
#endif
    return code_;
  }

 private:
#ifdef _WIN32
  HANDLE process_ = nullptr;
#else
  pid_t pid_ = 0;
#endif
  std::optional<int> code_;
};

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

// A copy of the program under a name of its own, so that no other test or
// service counts as another copy of it.
std::filesystem::path privateCopy(const TempFolder& bin) {
  const std::filesystem::path source = ZQXHELPER_PATH;
  const std::string name = "zqxhelper-" + bin.path().filename().string().substr(15);
  const auto program = bin.path() / (name + source.extension().string());
  std::filesystem::copy_file(source, program);
  return program;
}

bool logHolds(const std::filesystem::path& folder, const std::string& text) {
  return readFile(folder / "debugLog.txt").find(text) != std::string::npos;
}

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
