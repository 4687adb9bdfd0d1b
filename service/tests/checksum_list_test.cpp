// Checksum lists: zlib streams of length-prefixed key and value records.
#include "service/checksum_list.h"

#include <gtest/gtest.h>

namespace hbnhelper {
namespace {

Bytes records(std::initializer_list<std::string> texts) {
  Bytes out;
  for (const auto& t : texts) {
    out.push_back(static_cast<std::uint8_t>(t.size()));
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

TEST(ChecksumListTest, DecodesWhatItEncodes) {
  const ChecksumMap entries = {{"ui/a.swf", "0a1b2c3d"}, {"地图/b.swf", "ffee"}, {"c", ""}};
  EXPECT_EQ(decodeChecksumList(zlibCompress(encodeRecords(entries))), entries);
  EXPECT_EQ(decodeChecksumList(zlibCompress({})), ChecksumMap{});
}

TEST(ChecksumListTest, RecordsAreLengthByteAndText) {
  EXPECT_EQ(encodeRecords({{"ab", "c"}}), (Bytes{2, 'a', 'b', 1, 'c'}));
}

TEST(ChecksumListTest, RefusesListsThatAreNotWholeOrNotUnique) {
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"duplicated key", zlibCompress(records({"a", "1", "b", "2", "a", "3"}))},
      {"key without value", zlibCompress(records({"a", "1", "b"}))},
      {"record longer than data", zlibCompress(Bytes{5, 'a', 'b'})},
      {"not zlib", Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"empty file", Bytes{}},
  };
  for (const auto& [name, data] : cases) {
    EXPECT_THROW(decodeChecksumList(data), ListError) << name;
  }
  Bytes cut = zlibCompress(records({"a", "1", "b", "2"}));
  cut.resize(cut.size() - 3);
  EXPECT_THROW(decodeChecksumList(cut), ListError) << "stream cut short";
}

TEST(ChecksumListTest, ListsAreTakenUpToTheCapOnly) {
  // 600 records of 10 bytes each: 6,000 bytes once inflated.
  ChecksumMap entries;
  // Appended rather than "k" + text: GCC 12 at -O3 reports a false overlap there.
  for (int i = 100; i < 700; ++i)
    entries.emplace(std::string("k").append(std::to_string(i)), "abcd");
  const Bytes list = zlibCompress(encodeRecords(entries));
  EXPECT_EQ(decodeChecksumList(list, 6000), entries);
  EXPECT_THROW(decodeChecksumList(list, 5999), ListError);
  // A stream of zeros that inflates far past the cap.
  EXPECT_THROW(decodeChecksumList(zlibCompress(Bytes(4 * 1024 * 1024, 0)), 256 * 1024), ListError);
}

}  // namespace
}  // namespace hbnhelper
