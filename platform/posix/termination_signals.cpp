#include "platform/posix/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace platform::posix {

namespace {

// The pipe between the signal handler and the watcher. A process has one set
// of signal handlers, so this is process-wide by nature; only one
// TerminationSignals may exist at a time.
int gPipe[2] = {-1, -1};
struct sigaction gOldTerm, gOldInt, gOldHup;

void onSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
  errno = saved;
}

constexpr unsigned char kStop = 0;

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> callback)
    : onSignal_(std::move(callback)) {
  if (gPipe[0] != -1) throw std::logic_error("termination signals are already watched");
  if (::pipe(gPipe) != 0) throw std::runtime_error("pipe failed");
  ::fcntl(gPipe[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(gPipe[1], F_SETFD, FD_CLOEXEC);
  watcher_ = std::thread([this] {
    unsigned char byte = 0;
    for (;;) {
      const ssize_t n = ::read(gPipe[0], &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || byte == kStop) return;
      onSignal_(byte);
    }
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &gOldTerm);
  ::sigaction(SIGINT, &action, &gOldInt);
  // The terminal or the session going away: the same orderly end, so that
  // the exit steps (a download's partial file among them) still run.
  ::sigaction(SIGHUP, &action, &gOldHup);
}

TerminationSignals::~TerminationSignals() {
  ::sigaction(SIGTERM, &gOldTerm, nullptr);
  ::sigaction(SIGINT, &gOldInt, nullptr);
  ::sigaction(SIGHUP, &gOldHup, nullptr);
  [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &kStop, 1);
  watcher_.join();
  ::close(gPipe[0]);
  ::close(gPipe[1]);
  gPipe[0] = gPipe[1] = -1;
}

}  // namespace platform::posix
