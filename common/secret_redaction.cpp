/*
 * Copies a text and puts three asterisks in place of the value of each password field it
 * recognises, leaving the name readable. A name counts only at a field start, in any letter case,
 * with "=" right after it: "?u=a&PWD=x1&n=2" becomes "?u=a&PWD=***&n=2".
 */
#include "common/secret_redaction.h"

#include <array>
#include <cctype>

namespace launcher {
namespace {

constexpr std::array<std::string_view, 3> kSecretFields{"password", "passwd", "pwd"};

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Where a field name may start: the text's start or after ?, & or ;.
bool fieldStart(std::string_view text, std::size_t at) {
  return at == 0 || text[at - 1] == '?' || text[at - 1] == '&' || text[at - 1] == ';';
}

bool valueEnd(char c) {
  return c == '&' || c == ';' || c == '#' || std::isspace(static_cast<unsigned char>(c));
}

}  // namespace

std::string withSecretsHidden(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool hidden = false;
    if (fieldStart(text, i)) {
      for (const std::string_view field : kSecretFields) {
        const std::size_t equals = i + field.size();
        if (equals < text.size() && text[equals] == '=' &&
            sameLetters(text.substr(i, field.size()), field)) {
          out.append(text.substr(i, field.size() + 1));
          std::size_t end = equals + 1;
          while (end < text.size() && !valueEnd(text[end])) ++end;
          // An empty value gets no asterisks, so the output still shows that it was empty.
          if (end > equals + 1) out += "***";
          // Resumes at the delimiter, not after it: the main loop copies it, and a field following
          // "&" or ";" is then seen as a field start.
          i = end;
          hidden = true;
          break;
        }
      }
    }
    if (!hidden) out += text[i++];
  }
  return out;
}

}  // namespace launcher
