// The XML reader on MSXML 6 (3 where 6 is missing), the system's own parser
// reached through COM: no external entities, no DTD (a document with one is
// refused), element depth limited, no network.
#include <msxml2.h>
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <string>

#include "platform/win32/wide.h"
#include "platform/xml_reader.h"

namespace platform {

namespace {

// IXMLDOMDocument2 {2933BF95-7B36-11d2-B20E-00C04F983E60}
constexpr IID kIXMLDOMDocument2 = {
    0x2933BF95, 0x7B36, 0x11d2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// Owns one COM reference, received through out(), which hands over the address without releasing
// what is already there, so each instance is filled once. Copying is deleted because two owners
// would release the same reference twice.
template <class T>
struct Com {
  T* p = nullptr;
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p) p->Release();
  }
  T** out() { return &p; }
  T* operator->() const { return p; }
};

// A BSTR carries its own length, so both directions use the counted calls and a NUL inside the
// text does not cut it short. SysFreeString accepts null, so an instance that never received a
// string needs no check.
struct Bstr {
  BSTR b = nullptr;
  explicit Bstr(const std::wstring& s)
      : b(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
  Bstr() = default;
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(b); }
  std::wstring text() const { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }
};

// COM for this thread for the reader's lifetime (workers call it).
struct ComScope {
  // S_FALSE, for a thread where COM is already initialised, counts as success and must be balanced
  // too. RPC_E_CHANGED_MODE, from a thread in a single-threaded apartment, is a failure that adds
  // no count, so the destructor must not uninitialise then.
  HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  ~ComScope() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

void setProperty(IXMLDOMDocument2* document, const wchar_t* name, VARIANT value) {
  Bstr property(name);
  document->setProperty(property.b, value);  // an unknown property leaves the default
}

// Copies a node and, by recursion, its child elements; the root comes in at depth 1. False refuses
// the whole document, as every caller passes it up. Text of the node's own children is joined:
// <a>x<b>y</b>z</a> gives a the text "xz" and one child b with "y".
bool convert(IXMLDOMNode* node, int depth, XmlElement& out) {
  if (depth > kMaxXmlDepth) return false;
  Bstr name;
  if (FAILED(node->get_nodeName(&name.b))) return false;
  out.name = win32::narrow(name.text());
  Com<IXMLDOMNodeList> children;
  if (FAILED(node->get_childNodes(children.out())) || !children.p) return true;
  long count = 0;
  children->get_length(&count);
  for (long i = 0; i < count; ++i) {
    Com<IXMLDOMNode> child;
    if (FAILED(children->get_item(i, child.out())) || !child.p) continue;
    DOMNodeType type = NODE_INVALID;
    child->get_nodeType(&type);
    if (type == NODE_ELEMENT) {
      XmlElement element;
      if (!convert(child.p, depth + 1, element)) return false;
      out.children.push_back(std::move(element));
    } else if (type == NODE_TEXT || type == NODE_CDATA_SECTION) {
      Bstr text;
      if (SUCCEEDED(child->get_text(&text.b))) out.text += win32::narrow(text.text());
    } else if (type == NODE_ENTITY_REFERENCE) {
      // Skipping the reference like other node types would lose its text silently, so the document
      // is refused.
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<XmlElement> readXmlDocument(const Bytes& utf8) {
  const std::string text(utf8.begin(), utf8.end());
  // Refused before the parser sees it: no document type declaration.
  if (text.find("<!DOCTYPE") != std::string::npos || text.find("<!doctype") != std::string::npos)
    return std::nullopt;
  // Declared before every interface pointer, so it is destroyed last and COM is still initialised
  // when they are released.
  ComScope com;
  Com<IXMLDOMDocument2> document;
  bool created = false;
  for (const wchar_t* progId : {L"Msxml2.DOMDocument.6.0", L"Msxml2.DOMDocument.3.0"}) {
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(progId, &clsid))) continue;
    if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, kIXMLDOMDocument2,
                                   reinterpret_cast<void**>(document.out())))) {
      created = true;
      break;
    }
  }
  if (!created) return std::nullopt;
  document->put_async(VARIANT_FALSE);
  document->put_validateOnParse(VARIANT_FALSE);
  document->put_resolveExternals(VARIANT_FALSE);
  VARIANT on;
  VariantInit(&on);
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  // A plain copy is enough: a VT_BOOL holds no pointer that would need VariantCopy or
  // VariantClear.
  VARIANT off = on;
  off.boolVal = VARIANT_FALSE;
  VARIANT depth;
  VariantInit(&depth);
  depth.vt = VT_I4;
  depth.lVal = kMaxXmlDepth;
  setProperty(document.p, L"ProhibitDTD", on);
  setProperty(document.p, L"AllowDocumentFunction", off);
  setProperty(document.p, L"AllowXsltScript", off);
  setProperty(document.p, L"MaxElementDepth", depth);

  std::wstring wide = win32::widen(text);
  // loadXML takes the text itself; an encoding named in the declaration
  // would disagree with UTF-16, so the declaration is left out.
  if (wide.rfind(L"<?xml", 0) == 0) {
    const std::size_t end = wide.find(L"?>");
    if (end != std::wstring::npos) wide.erase(0, end + 2);
  }
  Bstr source(wide);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  // Malformed XML makes loadXML return S_FALSE, which FAILED lets through, so the flag has to be
  // checked as well.
  if (FAILED(document->loadXML(source.b, &loaded)) || loaded != VARIANT_TRUE) return std::nullopt;
  Com<IXMLDOMDocumentType> doctype;
  // Without a document type the call can still succeed and leave the pointer null, so the pointer
  // decides.
  if (SUCCEEDED(document->get_doctype(doctype.out())) && doctype.p) return std::nullopt;
  Com<IXMLDOMElement> root;
  if (FAILED(document->get_documentElement(root.out())) || !root.p) return std::nullopt;
  XmlElement element;
  if (!convert(root.p, 1, element)) return std::nullopt;
  return element;
}

}  // namespace platform
