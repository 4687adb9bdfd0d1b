// UTF-16 conversions through glibc's iconv.
#include "platform/shared/utf16_text.h"

#include <iconv.h>

#include <cerrno>

namespace platform {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::optional<std::string> convert(std::string_view text) {
    if (!valid()) return std::nullopt;
    std::string in(text);
    std::string out(text.size() * 2 + 16, '\0');
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    std::size_t done = 0;
    while (inLeft > 0) {
      char* outPtr = out.data() + done;
      std::size_t outLeft = out.size() - done;
      const std::size_t result = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      done = out.size() - outLeft;
      if (result != static_cast<std::size_t>(-1)) break;
      if (errno != E2BIG) return std::nullopt;  // EILSEQ, EINVAL: not well-formed
      out.resize(out.size() * 2);
    }
    out.resize(done);
    return out;
  }

 private:
  iconv_t cd_;
};

const char* utf16Name(ByteOrder order) {
  return order == ByteOrder::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

}  // namespace

std::optional<std::string> utf8FromUtf16(std::string_view bytes, ByteOrder order) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  return Converter("UTF-8", utf16Name(order)).convert(bytes);
}

std::optional<std::string> utf16FromUtf8(std::string_view utf8, ByteOrder order) {
  return Converter(utf16Name(order), "UTF-8").convert(utf8);
}

}  // namespace platform
