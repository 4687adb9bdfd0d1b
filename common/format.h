// Title patterns: "%s" takes the next text argument, "%d" the next whole
// number, "%%" gives one percent sign. An argument of the wrong kind, a
// missing argument or an unknown placeholder is a FormatError, which ends
// the step that formats.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace launcher {

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using FormatArg = std::variant<std::string, std::int64_t>;

std::string formatPattern(std::string_view pattern, const std::vector<FormatArg>& args);

namespace detail {
template <class T>
FormatArg toFormatArg(T&& value) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, bool>) {
    return std::int64_t{value ? 1 : 0};
  } else if constexpr (std::is_integral_v<D>) {
    return static_cast<std::int64_t>(value);
  } else {
    return std::string(std::forward<T>(value));
  }
}
}  // namespace detail

// format("a%sb%d", text, number)
template <class... Args>
std::string format(std::string_view pattern, Args&&... args) {
  return formatPattern(pattern, {detail::toFormatArg(std::forward<Args>(args))...});
}

}  // namespace launcher
