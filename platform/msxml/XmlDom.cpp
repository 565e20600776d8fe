#include "platform/msxml/XmlDom.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <mutex>
#include <vector>

#include "platform/win32/base/Text.h"

namespace sonvera::xml {

struct Node::Holder {
  explicit Holder(xmlDocPtr d) : doc(d) {}
  ~Holder() {
    // Elements created but never put into the tree (or taken out of it) are
    // not freed with the document. Roots are collected first, because
    // freeing one frees the created elements below it.
    std::vector<xmlNodePtr> roots;
    for (xmlNodePtr n : created)
      if (n->parent == nullptr) roots.push_back(n);
    for (xmlNodePtr n : roots) xmlFreeNode(n);
    xmlFreeDoc(doc);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  xmlDocPtr doc;
  std::vector<xmlNodePtr> created;
};

namespace {

xmlNodePtr AsNode(void* p) { return static_cast<xmlNodePtr>(p); }

std::wstring Wide(const xmlChar* s) {
  return s ? win32::Utf8ToWide(reinterpret_cast<const char*>(s)) : std::wstring();
}

std::wstring OwnedWide(xmlChar* s) {
  std::wstring out = Wide(s);
  xmlFree(s);
  return out;
}

std::wstring QualifiedName(const xmlChar* name, const xmlNs* ns) {
  std::wstring out;
  if (ns != nullptr && ns->prefix != nullptr) out = Wide(ns->prefix) + L':';
  return out + Wide(name);
}

// MSXML reports the declaration as a node; libxml2 keeps it as document
// properties only. It can stand only at the very start of the text.
bool StartsWithDeclaration(const std::wstring& text) {
  size_t at = (!text.empty() && text[0] == 0xFEFF) ? 1 : 0;
  if (text.compare(at, 5, L"<?xml") != 0 || text.size() <= at + 5) return false;
  const wchar_t next = text[at + 5];
  return next == L' ' || next == L'\t' || next == L'\r' || next == L'\n';
}

std::wstring SourceLine(const std::string& utf8, long line) {
  if (line < 1) return std::wstring();
  size_t start = 0;
  for (long n = 1; n < line; ++n) {
    start = utf8.find('\n', start);
    if (start == std::string::npos) return std::wstring();
    ++start;
  }
  size_t end = utf8.find('\n', start);
  if (end == std::string::npos) end = utf8.size();
  return win32::Utf8ToWide(std::string_view(utf8).substr(start, end - start));
}

bool XmlChar(wchar_t c) {
  const auto u = static_cast<unsigned long>(c);
  return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
         (u >= 0x10000 && u <= 0x10FFFF);
}

std::string XmlText(const std::wstring& text) {
  std::wstring kept;
  kept.reserve(text.size());
  for (wchar_t c : text)
    if (XmlChar(c)) kept.push_back(c);
  return win32::WideToUtf8(kept);
}

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

}  // namespace

bool Node::SetAttribute(const std::wstring& name, const std::wstring& value) const {
  const xmlNodePtr n = AsNode(m_node);
  if (n == nullptr || n->type != XML_ELEMENT_NODE) return false;
  const std::string key = win32::WideToUtf8(name);
  if (xmlValidateName(X(key), 0) != 0) return false;
  return xmlSetProp(n, X(key), X(XmlText(value))) != nullptr;
}

bool Node::AppendChild(const Node& child) const {
  const xmlNodePtr parent = AsNode(m_node);
  const xmlNodePtr c = AsNode(child.m_node);
  if (parent == nullptr || c == nullptr || m_doc == nullptr || child.m_doc != m_doc) return false;
  if (c->type != XML_ELEMENT_NODE) return false;
  for (xmlNodePtr up = parent; up != nullptr; up = up->parent)
    if (up == c) return false;
  if (parent->type == XML_DOCUMENT_NODE) {
    if (xmlDocGetRootElement(m_doc->doc) != nullptr) return false;
  } else if (parent->type != XML_ELEMENT_NODE) {
    return false;
  }
  xmlUnlinkNode(c);
  return xmlAddChild(parent, c) == c;
}

std::wstring Node::GetNodeName() const {
  if (m_declaration) return L"xml";
  const xmlNodePtr n = AsNode(m_node);
  if (n == nullptr) return std::wstring();
  switch (n->type) {
    case XML_TEXT_NODE: return L"#text";
    case XML_CDATA_SECTION_NODE: return L"#cdata-section";
    case XML_COMMENT_NODE: return L"#comment";
    case XML_ELEMENT_NODE: return QualifiedName(n->name, n->ns);
    case XML_DOCUMENT_NODE: return L"#document";
    default: return Wide(n->name);
  }
}

std::wstring Node::GetText() const {
  const xmlNodePtr n = AsNode(m_node);
  if (n == nullptr) return std::wstring();
  switch (n->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return Wide(n->content);
    case XML_ELEMENT_NODE: return OwnedWide(xmlNodeGetContent(n));
    default: return std::wstring();
  }
}

bool Node::GetAttribute(const std::wstring& name, std::wstring* value) const {
  const xmlNodePtr n = AsNode(m_node);
  if (n == nullptr || n->type != XML_ELEMENT_NODE) return false;
  for (xmlAttrPtr a = n->properties; a != nullptr; a = a->next) {
    if (QualifiedName(a->name, a->ns) != name) continue;
    if (value) *value = OwnedWide(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a)));
    return true;
  }
  return false;
}

// Only elements show their children: an entity reference's children are the
// entity's own replacement nodes (shared by every reference), and a DTD's are
// its declarations.
bool Node::HasChildNodes() const {
  const xmlNodePtr n = AsNode(m_node);
  return n != nullptr && n->type == XML_ELEMENT_NODE && n->children != nullptr;
}

Node Node::GetFirstChild() const {
  Node child;
  if (!HasChildNodes()) return child;
  child.m_doc = m_doc;
  child.m_node = AsNode(m_node)->children;
  return child;
}

Node Node::GetNextSibling() const {
  Node next;
  if (m_doc == nullptr) return next;
  if (m_declaration) {
    next.m_node = m_doc->doc->children;
  } else if (m_node != nullptr) {
    next.m_node = AsNode(m_node)->next;
  }
  if (next.m_node != nullptr) next.m_doc = m_doc;
  return next;
}

Document::Document() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

Document::~Document() = default;

bool Document::LoadXML(const std::wstring& text) {
  m_doc.reset();
  m_declaration = false;
  m_error = ParseError();
  const std::string utf8 = win32::WideToUtf8(text);
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) {
    m_error.reason = L"Out of memory";
    m_error.errorCode = XML_ERR_NO_MEMORY;
    return false;
  }
  // No network, no DTD loading, no entity substitution; the parser's own
  // messages go to the error record instead of stderr.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8", options);
  const bool wellFormed = doc != nullptr && ctxt->wellFormed;
  if (!wellFormed) {
    const xmlError* e = xmlCtxtGetLastError(ctxt);
    if (e != nullptr && e->code != XML_ERR_OK) {
      m_error.reason = Wide(reinterpret_cast<const xmlChar*>(e->message));
      while (!m_error.reason.empty() && (m_error.reason.back() == L'\n' || m_error.reason.back() == L'\r'))
        m_error.reason.pop_back();
      m_error.errorCode = e->code;
      m_error.line = e->line;
      m_error.linepos = e->int2;
    } else {
      m_error.reason = L"Document is empty";
      m_error.errorCode = XML_ERR_DOCUMENT_EMPTY;
      m_error.line = 1;
      m_error.linepos = 1;
    }
    m_error.srcText = SourceLine(utf8, m_error.line);
    if (doc != nullptr) xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
    return false;
  }
  xmlFreeParserCtxt(ctxt);
  m_doc = std::make_shared<Node::Holder>(doc);
  m_declaration = StartsWithDeclaration(text);
  return true;
}

Node Document::GetDocumentNode() {
  if (m_doc == nullptr) {
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (doc == nullptr) return Node();
    m_doc = std::make_shared<Node::Holder>(doc);
    m_declaration = false;
  }
  Node node;
  node.m_doc = m_doc;
  node.m_node = m_doc->doc;
  return node;
}

Node Document::CreateElement(const std::wstring& name) {
  const std::string key = win32::WideToUtf8(name);
  if (xmlValidateName(X(key), 0) != 0) return Node();
  if (GetDocumentNode().IsNull()) return Node();
  xmlNodePtr n = xmlNewDocNode(m_doc->doc, nullptr, X(key), nullptr);
  if (n == nullptr) return Node();
  m_doc->created.push_back(n);
  Node node;
  node.m_doc = m_doc;
  node.m_node = n;
  return node;
}

std::string Document::GetXML() const {
  if (m_doc == nullptr) return std::string();
  xmlChar* out = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(m_doc->doc, &out, &size, "UTF-8", 0);
  std::string text = out ? std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(size)) : std::string();
  xmlFree(out);
  return text;
}

Node Document::GetFirstChild() const {
  Node first;
  if (m_doc == nullptr) return first;
  if (m_declaration) {
    first.m_declaration = true;
  } else {
    first.m_node = m_doc->doc->children;
  }
  if (!first.IsNull()) first.m_doc = m_doc;
  return first;
}

}  // namespace sonvera::xml
