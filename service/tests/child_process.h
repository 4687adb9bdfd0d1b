// A child process for the program's tests, started in a given folder and
// killed if still running at the end.
#pragma once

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

namespace testing_service {

using namespace std::chrono_literals;

class ChildProcess {
 public:
  // output: the file that takes the standard output (none: it is dropped).
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& folder, const std::filesystem::path& output = {}) {
#ifdef _WIN32
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    for (const auto& a : arguments) commandLine += L" " + platform::win32::widen(a);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    HANDLE out = INVALID_HANDLE_VALUE;
    if (!output.empty()) {
      SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
      out = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdOutput = out;
    }
    PROCESS_INFORMATION info{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                       out != INVALID_HANDLE_VALUE, CREATE_NO_WINDOW, nullptr, folder.c_str(),
                       &startup, &info)) {
      CloseHandle(info.hThread);
      process_ = info.hProcess;
    }
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
#else
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
    if (!started() || exitCode(0ms)) return;
#ifdef _WIN32
    TerminateProcess(process_, 1);
#else
    kill(pid_, SIGKILL);
#endif
    exitCode(10s);
#ifdef _WIN32
    CloseHandle(process_);
#endif
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

#ifndef _WIN32
  // Asks the process to end, as a service manager or Ctrl+C does.
  void terminate() { kill(pid_, SIGTERM); }
  // Ends it at once, as a crash or the task manager does.
  void killNow() {
    kill(pid_, SIGKILL);
    exitCode(std::chrono::seconds(10));
  }
#endif

#ifdef _WIN32
  bool started() const { return process_ != nullptr; }
#else
  bool started() const { return pid_ > 0; }
#endif

  // The exit code once the process has ended within the wait.
  std::optional<int> exitCode(std::chrono::milliseconds wait) {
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
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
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

}  // namespace testing_service
