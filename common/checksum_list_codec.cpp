/*
 * Packs a map of texts into a zlib stream and unpacks it again. Inside the stream each entry is
 * two records, key then value, and a record is one length byte followed by that many bytes.
 * Decoding first inflates the whole stream under a size cap and then walks the records; bad input
 * ends in a ListError.
 */
#include "common/checksum_list_codec.h"

#include <zlib.h>

#include <array>

namespace launcher {
namespace {

Bytes inflateAll(const Bytes& compressed, std::size_t maxInflated) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw ListError("inflateInit failed");
  Bytes out;
  std::array<std::uint8_t, 64 * 1024> buffer{};
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      const std::string reason = stream.msg != nullptr ? stream.msg : "truncated stream";
      inflateEnd(&stream);
      throw ListError("not a zlib stream: " + reason);
    }
    const std::size_t produced = buffer.size() - stream.avail_out;
    // Refused before the output grows: a small stream that inflates without
    // end never costs more than the cap.
    if (produced > maxInflated - out.size()) {
      inflateEnd(&stream);
      throw ListError("list too large");
    }
    out.insert(out.end(), buffer.data(), buffer.data() + produced);
    // Input used up with output room to spare means that the end is missing. A full buffer may
    // still have output waiting, so then the loop goes on.
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
      inflateEnd(&stream);
      throw ListError("not a zlib stream: truncated stream");
    }
  }
  inflateEnd(&stream);
  return out;
}

// Moves the position past the record: 03 61 62 63 gives "abc" and advances by 4.
std::string readRecord(const Bytes& data, std::size_t& at) {
  if (at >= data.size()) throw ListError("record cut short");
  const std::size_t length = data[at++];
  if (length > data.size() - at) throw ListError("record cut short");
  std::string text(data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + length));
  at += length;
  return text;
}

}  // namespace

ChecksumMap decodeChecksumList(const Bytes& compressed, std::size_t maxInflated) {
  const Bytes records = inflateAll(compressed, maxInflated);
  ChecksumMap entries;
  std::size_t at = 0;
  while (at < records.size()) {
    std::string key = readRecord(records, at);
    // An odd number of records fails here as cut short.
    std::string value = readRecord(records, at);
    if (!entries.emplace(std::move(key), std::move(value)).second) {
      throw ListError("duplicated key");
    }
  }
  return entries;
}

Bytes encodeRecords(const ChecksumMap& entries) {
  Bytes out;
  for (const auto& [key, value] : entries) {
    // One length byte holds at most 255, so a longer entry is left out whole, which keeps keys and
    // values paired.
    if (key.size() > 255 || value.size() > 255) continue;
    for (const std::string* text : {&key, &value}) {
      out.push_back(static_cast<std::uint8_t>(text->size()));
      out.insert(out.end(), text->begin(), text->end());
    }
  }
  return out;
}

Bytes zlibCompress(const Bytes& data) {
  // Room for the worst case; compress2 then sets the real size, to which the result is cut.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw ListError("compress failed");
  }
  out.resize(size);
  return out;
}

Bytes encodeChecksumList(const ChecksumMap& entries) {
  return zlibCompress(encodeRecords(entries));
}

}  // namespace launcher
