/*
 * Turns a path text named by a client into a path below a root folder, or refuses it. Both public
 * functions first split the text with componentsOf, which applies the text rules to each
 * component, so they accept the same texts. relativeInside then only joins the components again.
 * resolveInside appends them to root one at a time, looks for links on the way, and compares real
 * locations only when it has met one.
 */
#include "service/safe_path.h"

#include <array>
#include <system_error>
#include <vector>

#include "common/paths.h"
#include "common/text.h"

namespace hbnhelper {
namespace {

bool isReservedDeviceName(std::string_view component) {
  // The part before the first dot counts: "nul.txt" is the device too.
  const std::string stem = launcher::asciiUpper(component.substr(0, component.find('.')));
  static constexpr std::array<std::string_view, 6> kNames{"CON", "PRN",    "AUX",
                                                          "NUL", "CONIN$", "CONOUT$"};
  // A name may have blanks before its dot: "nul .txt" leaves "NUL ", which equals a listed name
  // only once trimmed.
  const std::string trimmed = launcher::trim(stem);
  for (const auto name : kNames) {
    if (trimmed == name) return true;
  }
  // "com1.log" is refused through its stem "COM1"; the length check lets "common" and "com10"
  // pass.
  if (stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' &&
      stem[3] <= '9') {
    return true;
  }
  return false;
}

bool isAcceptableComponent(std::string_view c) {
  if (c == "..") return false;
  // back() needs a non-empty component; componentsOf skips empty ones before it calls this.
  if (c.back() == '.' || c.back() == ' ') return false;
  for (const unsigned char ch : c) {
    if (ch < 0x20 || ch == 0x7F) return false;
    if (ch == ':' || ch == '*' || ch == '?' || ch == '"' || ch == '<' || ch == '>' || ch == '|') {
      return false;
    }
  }
  return !isReservedDeviceName(c);
}

// Compares whole path elements, not characters, so "/srv/rootx" is not within "/srv/root".
// Something must remain after root's elements, hence root itself does not count as within.
bool isWithin(const std::filesystem::path& root, const std::filesystem::path& candidate) {
  auto r = root.begin();
  auto c = candidate.begin();
  for (; r != root.end(); ++r, ++c) {
    if (r->empty()) continue;  // the empty element after a trailing separator
    if (c == candidate.end() || *r != *c) return false;
  }
  return c != candidate.end();
}

}  // namespace

namespace {

// The request's components, when its text is acceptable.
std::optional<std::vector<std::string_view>> componentsOf(std::string_view requested) {
  if (requested.empty() || !launcher::isValidUtf8(requested)) return std::nullopt;
  // Has to be checked before splitting: empty components are skipped below, so "/a" would
  // otherwise pass as "a".
  if (requested.front() == '/' || requested.front() == '\\') return std::nullopt;
  std::vector<std::string_view> components;
  std::size_t start = 0;
  // The views in the result point into the caller's text and live no longer than it. "ui//./a.swf"
  // yields "ui" and "a.swf". After the last component start becomes size + 1, which ends the loop.
  while (start <= requested.size()) {
    std::size_t end = requested.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = requested.size();
    const std::string_view component = requested.substr(start, end - start);
    if (!component.empty() && component != ".") {
      if (!isAcceptableComponent(component)) return std::nullopt;
      components.push_back(component);
    }
    start = end + 1;
  }
  // Texts such as "." or "./" name root itself.
  if (components.empty()) return std::nullopt;
  return components;
}

}  // namespace

std::optional<std::string> relativeInside(std::string_view requested) {
  const auto components = componentsOf(requested);
  if (!components) return std::nullopt;
  std::string out;
  for (const auto component : *components) {
    if (!out.empty()) out += '/';
    out += component;
  }
  return out;
}

std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& root,
                                                   std::string_view requested,
                                                   bool* throughLinkOut) {
  if (throughLinkOut != nullptr) *throughLinkOut = false;
  const auto found = componentsOf(requested);
  if (!found) return std::nullopt;
  const std::vector<std::string_view>& components = *found;

  std::filesystem::path lexical = root;
  bool throughLink = false;
  for (const auto component : components) {
    lexical /= launcher::toPath(component);
    // Only links can lead elsewhere; what does not exist yet is no link.
    std::error_code error;
    if (!throughLink && std::filesystem::is_symlink(lexical, error)) throughLink = true;
  }
  if (!throughLink) return lexical;
  // Set before the check below, so the caller sees true even when the path is then refused.
  if (throughLinkOut != nullptr) *throughLinkOut = true;

  std::error_code error;
  // Root is resolved too, since links in its own path would make the two differ from the start.
  // The weak form accepts a tail that does not exist yet.
  const std::filesystem::path realRoot = std::filesystem::weakly_canonical(root, error);
  if (error) return std::nullopt;
  const std::filesystem::path real = std::filesystem::weakly_canonical(lexical, error);
  if (error || !isWithin(realRoot, real)) return std::nullopt;
  // The caller gets the path as named, with its links unresolved; the real one serves only for the
  // comparison.
  return lexical;
}

}  // namespace hbnhelper
