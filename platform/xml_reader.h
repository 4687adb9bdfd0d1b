// A small, safe XML reader for answers of remote services: libxml2 on
// Linux, MSXML (the system's own, through COM) on Windows. Neither loads an
// external entity or a DTD, a document with a document type declaration is
// refused, and elements nested deeper than kMaxXmlDepth are refused.
#pragma once

#include <optional>
#include <vector>

#include "platform/types.h"

namespace platform {

inline constexpr int kMaxXmlDepth = 64;

struct XmlElement {
  Text name;  // the qualified name as written
  Text text;  // the element's own text and CDATA, children's left out
  std::vector<XmlElement> children;
};

// The root element of a UTF-8 document; nullopt when the bytes are not a
// well-formed document or are refused as above.
std::optional<XmlElement> readXmlDocument(const Bytes& utf8);

}  // namespace platform
