// The checksum over a downloaded executable's worth of bytes, zlib's CRC-32
// against the plain byte-at-a-time table, and log lines per second written
// to a real file.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

#include "base/checksum.h"
#include "base/log.h"
#include "common/crc_code.h"
#include "platform/posix/posix_system.h"

namespace {

std::vector<unsigned char> randomBytes(std::size_t size) {
  std::vector<unsigned char> data(size);
  std::mt19937 gen(42);
  for (auto& b : data) b = static_cast<unsigned char>(gen());
  return data;
}

// The reflected 0xEDB88320 table, one byte at a time.
std::uint32_t tableCrc32(const unsigned char* data, std::size_t length) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < length; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

constexpr std::size_t kFiveMb = 5 * 1024 * 1024;

void BM_CalBufferMd5_Zlib(benchmark::State& state) {
  const auto data = randomBytes(kFiveMb);
  platform::posix::PosixSystem system;
  launcher::LogWriter log(system);  // no path: the line is dropped, only the sum is timed
  for (auto _ : state)
    benchmark::DoNotOptimize(launcher::calBufferMd5(log, data.data(), data.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_CalBufferMd5_Zlib)->Unit(benchmark::kMillisecond);

void BM_ByteTableCrc32(benchmark::State& state) {
  const auto data = randomBytes(kFiveMb);
  if (tableCrc32(data.data(), data.size()) != launcher::bufferCrc32(data.data(), data.size()).value)
    state.SkipWithError("table and zlib disagree");
  for (auto _ : state) benchmark::DoNotOptimize(tableCrc32(data.data(), data.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_ByteTableCrc32)->Unit(benchmark::kMillisecond);

// With two threads both write to the one file; the first thread makes the
// folder before the timed loop (which starts and ends together on every
// thread) and removes it after.
void BM_WriteLog(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "bench_writelog";
  const std::string path = (dir / "aa_updateself_bench_log.txt").string();
  std::error_code error;
  if (state.thread_index() == 0) {
    std::filesystem::create_directories(dir, error);
    std::filesystem::remove(path, error);
  }
  platform::posix::PosixSystem system;
  launcher::LogWriter log(system);
  log.setPath(path);
  for (auto _ : state) log.write("initloaclparam(0):1.0.8.0:1.0.8.0::::");
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) std::filesystem::remove_all(dir, error);
}
BENCHMARK(BM_WriteLog)->Threads(1)->Threads(2);

}  // namespace

BENCHMARK_MAIN();
