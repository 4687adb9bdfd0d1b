// The self-update's download of an executable (10 MB unless the first
// argument gives another size in MB): the update worker's run (version page,
// download streamed to its file with the checksum taken as it arrives, store)
// through the real libcurl client, against curl(1) fetching the same file
// in the same run, with the worker's peak memory above the idle process.
//
// The server runs in a child process, so that its buffers do not count.
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "base/checksum.h"
#include "common/crc_code.h"
#include "platform/posix/curl_http.h"
#include "tests/support/fake_platform.h"
#include "update/update_worker.h"

namespace {

constexpr int kRounds = 5;

// Reads the highest resident memory so far from Linux's process status. stol skips the blanks
// after "VmHWM:" and stops before the unit; -1 means that the line was not found.
long peakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Writing 5 sets the peak back to the current resident size. The temporary stream is flushed and
// closed at the end of the statement, so the reset is done on return.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Sorts its own copy, so the caller's order stays. The list must not be empty; five rounds give
// index 2, the middle one.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t kSize = static_cast<std::size_t>(argc > 1 ? std::atoi(argv[1]) : 10) << 20;
  if (kSize == 0) return 2;
  std::string build(kSize, '\0');
  std::mt19937 gen(7);
  for (char& c : build) c = static_cast<char>(gen());
  const std::string crc =
      launcher::checksumText(launcher::bufferCrc32(build.data(), build.size()).value);

  // The child binds a free port and tells it through a pipe.
  int portPipe[2];
  if (pipe(portPipe) != 0) return 1;
  const pid_t server = fork();
  if (server == 0) {
    httplib::Server site;
    std::string answer;
    site.Get(
        "/zqxloginexeweb/orvu/loginver2.html",
        [&](const httplib::Request&, httplib::Response& r) { r.set_content(answer, "text/html"); });
    site.Get("/dl/new.exe", [&](const httplib::Request&, httplib::Response& r) {
      r.set_content(build, "application/octet-stream");
    });
    const int bound = site.bind_to_any_port("127.0.0.1");
    answer = "1.0.9.0|" + crc + "|1|http://127.0.0.1:" + std::to_string(bound) + "/dl/new.exe";
    [[maybe_unused]] const ssize_t n = write(portPipe[1], &bound, sizeof bound);
    site.listen_after_bind();
    _exit(0);
  }
  int port = 0;
  if (read(portPipe[0], &port, sizeof port) != sizeof port) return 1;
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  const std::string versionUrl = base + "/zqxloginexeweb/orvu/loginver2.html?cldver=1_1";
  build.clear();
  build.shrink_to_fit();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  std::vector<double> curlTimes, workerTimes;
  long peakAbove = 0;
  for (int round = 0; round < kRounds; ++round) {
    const auto c0 = std::chrono::steady_clock::now();
    // curl(1) saves the file as the worker does, in the same kind of folder
    // (the worker also flushes it to the disk before it is put in place).
    const std::string saved = std::filesystem::temp_directory_path() / "update_download.curl";
    const std::string cmd = "curl -s -o '" + saved + "' " + base + "/dl/new.exe";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "curl failed\n");
    curlTimes.push_back(seconds(std::chrono::steady_clock::now() - c0));
    std::filesystem::remove(saved);

    fake::FakePlatform platform;
    platform::posix::CurlHttp http(platform::posix::CurlHttp::Proxy::None);
    platform.useHttp(&http);
    {
      launcher::Runtime rt(platform, launcher::currentEdition());
      const std::string dir = platform.system().tempFolder();
      rt.log.setPath(dir + "log.txt");
      rt.update.setParamFilePath(dir + "param.ini");
      launcher::TThreadUpdateSelf worker(rt, versionUrl, dir + "aa_1.zqx_orvu.kestro.tmp", 1);
      resetPeak();
      const long idle = peakRssKb();
      const auto w0 = std::chrono::steady_clock::now();
      worker.Execute();
      workerTimes.push_back(seconds(std::chrono::steady_clock::now() - w0));
      peakAbove = std::max(peakAbove, peakRssKb() - idle);
      if (worker.status().FState != 7)
        std::fprintf(stderr, "worker ended in state %d\n", worker.status().FState);
    }
    platform.useHttp(nullptr);
  }
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);

  const double mb = kSize / 1048576.0;
  const double curlRate = mb / median(curlTimes), workerRate = mb / median(workerTimes);
  std::printf("update download of %.0f MB, median of %d rounds\n", mb, kRounds);
  std::printf("  curl(1)        %8.1f ms  %8.1f MB/s\n", median(curlTimes) * 1000, curlRate);
  std::printf(
      "  update worker  %8.1f ms  %8.1f MB/s  (%.2fx curl; version page, checksum and store "
      "included)\n",
      median(workerTimes) * 1000, workerRate, workerRate / curlRate);
  std::printf("  worker peak memory above idle: %.1f MB (%.2fx the file)\n", peakAbove / 1024.0,
              peakAbove / 1024.0 / mb);
  return 0;
}
