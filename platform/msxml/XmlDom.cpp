#include "platform/msxml/XmlDom.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <mutex>

#include "platform/win32/base/Text.h"

namespace sonvera::xml {

struct Node::Holder {
  explicit Holder(xmlDocPtr d) : doc(d) {}
  ~Holder() { xmlFreeDoc(doc); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  xmlDocPtr doc;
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

}  // namespace

std::wstring Node::GetNodeName() const {
  if (m_declaration) return L"xml";
  const xmlNodePtr n = AsNode(m_node);
  if (n == nullptr) return std::wstring();
  switch (n->type) {
    case XML_TEXT_NODE: return L"#text";
    case XML_CDATA_SECTION_NODE: return L"#cdata-section";
    case XML_COMMENT_NODE: return L"#comment";
    case XML_ELEMENT_NODE: return QualifiedName(n->name, n->ns);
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
