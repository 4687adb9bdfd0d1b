/*
 * Checks the CRC-32 of buffers and files against known values. Success is reported apart from the
 * value, because 0 is a valid result for empty input.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/crc_code.h"
#include "tests/unit/test_files.h"

namespace {

TEST(CrcTest, BufferValuesMatchTheIeeeCrc) {
  struct Case {
    std::string data;
    std::uint32_t crc;
  };
  // 123456789 is the customary CRC-32 check input. The lone zero byte is built by count, as a C
  // string would end before it.
  const Case cases[] = {{"", 0x00000000u},
                        {"abc", 0x352441C2u},
                        {"123456789", 0xCBF43926u},
                        {std::string(1, '\0'), 0xD202EF8Du}};
  for (const Case& c : cases) {
    const auto r = launcher::bufferCrc32(c.data.data(), c.data.size());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.value, c.crc) << c.data;
  }
}

TEST(CrcTest, FileCrcReadsWholeFilesAndFailsOnMissingOnes) {
  const testfiles::ScratchFolder scratch("crc");
  const std::filesystem::path& dir = scratch.path();
  const auto write = [&](const char* name, const std::string& content) {
    // The temporary stream closes at the end of this statement, so the content is written before
    // the path is used.
    std::ofstream(dir / name, std::ios::binary) << content;
    return (dir / name).string();
  };
  EXPECT_EQ(launcher::fileCrc32(write("abc", "abc")).value, 0x352441C2u);
  const auto empty = launcher::fileCrc32(write("empty", ""));
  EXPECT_TRUE(empty.ok);
  EXPECT_EQ(empty.value, 0u);
  EXPECT_FALSE(launcher::fileCrc32((dir / "missing").string()).ok);
}

}  // namespace
