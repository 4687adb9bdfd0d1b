#include "update/version_order.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace launcher {

namespace {

// The numbers of a version text; nullopt when it is not one.
std::optional<std::vector<std::uint64_t>> versionNumbers(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view piece =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (piece.empty() || piece.size() > 18) return std::nullopt;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    numbers.push_back(number);
    if (dot == std::string_view::npos) return numbers;
    start = dot + 1;
  }
}

}  // namespace

std::optional<int> compareVersions(std::string_view a, std::string_view b) {
  const auto left = versionNumbers(a);
  const auto right = versionNumbers(b);
  if (!left || !right) return std::nullopt;
  const std::size_t count = std::max(left->size(), right->size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t x = i < left->size() ? (*left)[i] : 0;
    const std::uint64_t y = i < right->size() ? (*right)[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool isNewerVersion(std::string_view candidate, std::string_view current) {
  const std::optional<int> order = compareVersions(candidate, current);
  return order && *order > 0;
}

}  // namespace launcher
