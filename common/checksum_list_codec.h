// Checksum lists, as the content server publishes them and the resource
// cache service keeps them: a zlib stream whose content is a run of records,
// a key record (a resource path) and then a value record (its checksum
// text), each one length byte and that many bytes of UTF-8. A key that
// occurs twice makes the whole list invalid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace launcher {

using Bytes = std::vector<std::uint8_t>;
using ChecksumMap = std::map<std::string, std::string>;

class ListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest list taken, compressed or inflated. A record is at most
// 1 + 127 bytes of key and 1 + 127 of checksum, about 60 bytes in practice
// (a resource path and 8 hexadecimal digits): 32 MB holds more than 130,000
// records of the largest size and half a million real ones, several times
// the files of a whole game client, while a hostile list stops well before
// it costs memory that matters.
inline constexpr std::size_t kMaxListBytes = 32u * 1024 * 1024;

// Throws ListError for data that is not zlib, inflates to more than
// maxInflated bytes, is not whole records or has a duplicated key.
ChecksumMap decodeChecksumList(const Bytes& compressed, std::size_t maxInflated = kMaxListBytes);
// The records of every entry, uncompressed. Entries whose key or value is
// longer than a length byte can say are left out.
Bytes encodeRecords(const ChecksumMap& entries);
// A zlib stream of data at the default level; throws ListError on failure.
Bytes zlibCompress(const Bytes& data);

// The zlib stream of every entry's records.
Bytes encodeChecksumList(const ChecksumMap& entries);

}  // namespace launcher
