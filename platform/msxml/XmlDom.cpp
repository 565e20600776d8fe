/*
 * Implements document and node handles over a libxml2 tree. A handle pairs a raw node pointer with
 * a shared reference to the tree's holder, so it stays usable after its Document loads another
 * text or is destroyed. Loading a text or first asking for the document node creates the holder,
 * and lookups copy it into the handles they return. The declaration is a handle with only a flag
 * set, which the walk places ahead of the document's children. New elements start detached and
 * enter the tree through AppendChild.
 */
#include "platform/msxml/XmlDom.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <vector>

#include "platform/msxml/LibxmlFree.h"
#include "platform/msxml/detail/Libxml.h"
#include "platform/win32/base/Text.h"

namespace sonvera::xml {

struct Node::Holder : detail::OwnedTree {
  using OwnedTree::OwnedTree;
};

namespace {

// Also used on the document: xmlDoc begins with the same fields as xmlNode, so type, children and
// parent can be read through this pointer.
xmlNodePtr AsNode(void* p) { return static_cast<xmlNodePtr>(p); }

using detail::OwnedWide;
using detail::QualifiedName;
using detail::XmlText;
using detail::Wide;
using detail::X;

// MSXML reports the declaration as a node; libxml2 keeps it as document
// properties only. It can stand only at the very start of the text.
bool StartsWithDeclaration(const std::wstring& text) {
  size_t at = (!text.empty() && text[0] == 0xFEFF) ? 1 : 0;
  // The length test keeps text[at + 5] in range: a bare "<?xml" has size 5 and is refused.
  if (text.compare(at, 5, L"<?xml") != 0 || text.size() <= at + 5) return false;
  // White space must follow, or "<?xml-stylesheet" would pass as a declaration.
  const wchar_t next = text[at + 5];
  return next == L' ' || next == L'\t' || next == L'\r' || next == L'\n';
}

}  // namespace

bool Node::SetAttribute(const std::wstring& name, const std::wstring& value) const {
  const xmlNodePtr n = AsNode(m_node);
  if (n == nullptr || n->type != XML_ELEMENT_NODE) return false;
  const std::string key = win32::WideToUtf8(name);
  if (xmlValidateName(X(key), 0) != 0) return false;
  // xmlSetProp overwrites an attribute that already has this name, so no duplicate arises.
  return xmlSetProp(n, X(key), X(XmlText(value))) != nullptr;
}

bool Node::AppendChild(const Node& child) const {
  const xmlNodePtr parent = AsNode(m_node);
  const xmlNodePtr c = AsNode(child.m_node);
  // Both handles must share one holder, since a tree frees only its own nodes.
  if (parent == nullptr || c == nullptr || m_doc == nullptr || child.m_doc != m_doc) return false;
  if (c->type != XML_ELEMENT_NODE) return false;
  // Starts at the parent itself, so appending an element to itself or to its own descendant is
  // refused; either would close a loop in the tree.
  for (xmlNodePtr up = parent; up != nullptr; up = up->parent)
    if (up == c) return false;
  if (parent->type == XML_DOCUMENT_NODE) {
    // Appending the current document element to its document again also ends here, because it
    // counts as the existing root.
    if (xmlDocGetRootElement(m_doc->doc) != nullptr) return false;
  } else if (parent->type != XML_ELEMENT_NODE) {
    return false;
  }
  // Detached first, so a moved child is never linked in two places.
  xmlUnlinkNode(c);
  return xmlAddChild(parent, c) == c;
}

std::wstring Node::GetNodeName() const {
  // Tested before m_node, which is null for the declaration.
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
    // Collects descendants too: <a>x<b>y</b></a> gives "xy". The string is newly allocated, unlike
    // n->content, which the tree owns.
    case XML_ELEMENT_NODE: return OwnedWide(xmlNodeGetContent(n));
    default: return std::wstring();
  }
}

bool Node::GetAttribute(const std::wstring& name, std::wstring* value) const {
  const xmlNodePtr n = AsNode(m_node);
  if (n == nullptr || n->type != XML_ELEMENT_NODE) return false;
  for (xmlAttrPtr a = n->properties; a != nullptr; a = a->next) {
    // Prefixes count: "id" does not match x:id.
    if (QualifiedName(a->name, a->ns) != name) continue;
    // A null value pointer makes this a plain existence test.
    if (value) *value = OwnedWide(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a)));
    return true;
  }
  return false;
}

// Only elements show their children: an entity reference's children are the
// entity's own replacement nodes (shared by every reference), and a DTD's are
// its declarations.
bool Node::IsElement() const {
  const xmlNodePtr n = AsNode(m_node);
  return !m_declaration && n != nullptr && n->type == XML_ELEMENT_NODE;
}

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
    // The declaration's sibling is the tree's real first child.
    next.m_node = m_doc->doc->children;
  } else if (m_node != nullptr) {
    next.m_node = AsNode(m_node)->next;
  }
  // The end of the walk carries no holder, so it compares equal to a default Node.
  if (next.m_node != nullptr) next.m_doc = m_doc;
  return next;
}

Document::Document() { detail::InitLibxml(); }

Document::~Document() = default;

bool Document::LoadXML(const std::wstring& text) {
  // Nodes handed out earlier still hold the old tree.
  m_doc.reset();
  m_declaration = false;
  const std::string utf8 = win32::WideToUtf8(text);
  // The text is wide, so its bytes are UTF-8 whatever its declaration says.
  xmlDocPtr doc = detail::ParseDocument(utf8, "UTF-8", true, &m_error);
  if (doc == nullptr) return false;
  m_doc = std::make_shared<Node::Holder>(doc);
  m_declaration = StartsWithDeclaration(text);
  return true;
}

Node Document::GetDocumentNode() {
  if (m_doc == nullptr) {
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (doc == nullptr) return Node();
    m_doc = std::make_shared<Node::Holder>(doc);
    // GetXML writes a declaration for this tree, but walking it shows none.
    m_declaration = false;
  }
  Node node;
  node.m_doc = m_doc;
  node.m_node = m_doc->doc;
  return node;
}

Node Document::CreateElement(const std::wstring& name) {
  const std::string key = win32::WideToUtf8(name);
  // Checked first, so a bad name does not create an empty tree.
  if (xmlValidateName(X(key), 0) != 0) return Node();
  if (GetDocumentNode().IsNull()) return Node();
  xmlNodePtr n = xmlNewDocNode(m_doc->doc, nullptr, X(key), nullptr);
  if (n == nullptr) return Node();
  // Freeing a document reaches only linked nodes, so the holder is told of this detached one.
  m_doc->Keep(n);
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
  // The buffer comes from libxml2's allocator and is released only after the copy above.
  sonvera::xml::LibxmlFree(out);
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
