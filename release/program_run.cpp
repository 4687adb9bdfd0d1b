/*
 * Finds a program on the PATH and runs it as a child whose standard output and error both flow
 * into one pipe. runProgram opens the pipe, spawns the child, closes its own write end, reads
 * until end of file and only then waits for the exit status; that order keeps the two processes
 * from blocking each other. A failure to start becomes a ReleaseError, while a child that starts
 * and then fails is reported through the result's exit code.
 */
#include "release/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "release/release_error.h"

extern char** environ;

namespace release {

namespace {

// One end of a pipe, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// posix_spawn's file actions, destroyed when they go.
class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

}  // namespace

std::optional<std::string> findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  // An unset and an empty PATH are treated alike. With "/opt/bin::/bin" the loop sees "/opt/bin",
  // an empty entry and "/bin", which has no colon after it and so ends the search.
  std::string_view folders = path != nullptr && *path != '\0' ? path : "/usr/bin:/bin";
  while (true) {
    const std::size_t end = folders.find(':');
    const std::string_view folder = folders.substr(0, end);
    // An empty entry is the working folder, which a tool that signs
    // releases does not search.
    if (!folder.empty() && folder.front() == '/') {
      const std::string candidate = std::string(folder) + "/" + name;
      std::error_code error;
      if (std::filesystem::is_regular_file(candidate, error) &&
          ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (end == std::string_view::npos) return std::nullopt;
    folders.remove_prefix(end + 1);
  }
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments) {
  int ends[2];
  // Both ends close in the child at exec; the duplicates placed on 1 and 2 do not inherit the flag
  // and stay open.
  if (::pipe2(ends, O_CLOEXEC) != 0)
    throw ReleaseError("cannot run " + program + ": " + std::strerror(errno));
  Descriptor readEnd(ends[0]);
  Descriptor writeEnd(ends[1]);

  std::vector<std::string> texts{program};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // Pointers are taken only once texts has its final size: growing the vector could move the
  // strings and leave argv dangling.
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  SpawnActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), 1);
  ::posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), 2);
  pid_t child = 0;
  const int failure =
      ::posix_spawn(&child, program.c_str(), actions.get(), nullptr, argv.data(), environ);
  if (failure != 0) throw ReleaseError("cannot run " + program + ": " + std::strerror(failure));
  // As long as this process holds a write end, read cannot report end of file and the loop below
  // would not finish.
  writeEnd.reset();

  ProgramResult result;
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(readEnd.get(), buffer, sizeof buffer);
    if (got > 0) {
      result.output.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace release
