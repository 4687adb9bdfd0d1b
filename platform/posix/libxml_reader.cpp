// The XML reader on libxml2: no network, no DTD loading, no entity
// substitution; a document type declaration is refused outright.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>

#include "platform/xml_reader.h"

namespace platform {

namespace {

using Document = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

Text textOf(const xmlChar* text) {
  return text ? Text(reinterpret_cast<const char*>(text)) : Text();
}

// Copies node and its subtree into out; a false from any level abandons the whole document. Text
// pieces around child elements are joined, so for <a>x<b>y</b>z</a> the text of a is "xz" and b
// keeps "y".
bool convert(const xmlNode* node, int depth, XmlElement& out) {
  if (depth > kMaxXmlDepth) return false;
  // An element in a default namespace has a namespace but no prefix, so it keeps its plain name.
  out.name = node->ns && node->ns->prefix ? textOf(node->ns->prefix) + ":" + textOf(node->name)
                                          : textOf(node->name);
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    switch (child->type) {
      case XML_ELEMENT_NODE: {
        XmlElement element;
        if (!convert(child, depth + 1, element)) return false;
        out.children.push_back(std::move(element));
        break;
      }
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        out.text += textOf(child->content);
        break;
      default:
        break;  // comments, processing instructions, entity references
    }
  }
  return true;
}

}  // namespace

std::optional<XmlElement> readXmlDocument(const Bytes& utf8) {
  // xmlReadMemory takes the size as an int; a larger buffer would be cut by the cast below.
  if (utf8.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  constexpr int kOptions =
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
  // XML_PARSE_NOCDATA delivers CDATA sections as text nodes. The document is freed on each return
  // path.
  Document document(xmlReadMemory(reinterpret_cast<const char*>(utf8.data()),
                                  static_cast<int>(utf8.size()), nullptr, "UTF-8", kOptions),
                    xmlFreeDoc);
  // The check comes after parsing, because a document type declaration shows up as a subset of the
  // parsed document.
  if (!document || document->intSubset != nullptr || document->extSubset != nullptr)
    return std::nullopt;
  const xmlNode* root = xmlDocGetRootElement(document.get());
  if (root == nullptr) return std::nullopt;
  XmlElement element;
  // The root counts as depth 1, so exactly kMaxXmlDepth nested levels are accepted.
  if (!convert(root, 1, element)) return std::nullopt;
  return element;
}

}  // namespace platform
