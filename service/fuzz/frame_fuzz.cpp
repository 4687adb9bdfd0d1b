// Fuzz target: arbitrary bytes through the frame reader in pieces, and
// every frame through the request parser and the path check.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "service/frame.h"
#include "service/safe_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the piece size, as a socket would cut the stream.
  const std::size_t piece = data[0] % 64 + 1;
  ++data;
  --size;
  hbnhelper::FrameReader reader;
  static const std::filesystem::path root = std::filesystem::temp_directory_path();
  for (std::size_t at = 0; at < size; at += piece) {
    reader.push(data + at, std::min(piece, size - at));
    while (reader.hasEvent()) {
      const auto event = reader.pop();
      if (event.kind != hbnhelper::FrameReader::Kind::Frame) continue;
      if (event.text.size() > hbnhelper::kMaxFrameBody) __builtin_trap();
      const auto request = hbnhelper::parseRequest(event.text);
      if (!request.path.empty()) {
        const auto resolved = hbnhelper::resolveInside(root, request.path);
        if (resolved && resolved->lexically_normal().string().rfind(root.string(), 0) != 0) {
          __builtin_trap();  // a path that left the folder
        }
        (void)hbnhelper::encodeReply(request.path, hbnhelper::failureData());
      }
    }
  }
  return 0;
}
