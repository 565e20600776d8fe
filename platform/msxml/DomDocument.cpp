// The DOM document as a COM class: one wrapper object per handed-out node,
// each holding the tree it belongs to (so a node outlives a reload of its
// document) and a reference to its document object.

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <atomic>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "platform/msxml/LibxmlFree.h"
#include "platform/msxml/MsXml.h"
#include "platform/msxml/detail/Classes.h"
#include "platform/msxml/detail/Files.h"
#include "platform/msxml/detail/Libxml.h"
#include "platform/win32/base/Text.h"

namespace sonvera::xml::detail {

namespace {

using Tree = std::shared_ptr<OwnedTree>;

// Asked through QueryInterface to find our own node object behind an
// IXMLDOMNode a caller hands back; no other object answers it.
SONVERA_GUID(IID_NodeImplementation, 0x6E0C2B51, 0x3F0A, 0x4D7B, 0x9A, 0x61, 0x51, 0x7D, 0x2E, 0x40, 0xB3, 0x9C);

// Error codes of the parse error object: MSXML's facility with libxml2's
// number below it.
constexpr LONG kParseErrorBase = static_cast<LONG>(0xC00CE000u);

// Allocates with an explicit length, so embedded null characters survive. Empty text still gives a
// non-null BSTR of length zero. The receiver owns the string.
BSTR Bstr(const std::wstring& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

// A null BSTR counts as empty text, as COM convention has it. The length comes from the BSTR's
// prefix and not from a terminator.
std::wstring FromBstr(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

std::string Utf8Of(BSTR text) { return win32::WideToUtf8(FromBstr(text)); }

// Turns a scalar VARIANT into attribute text and returns false for types not listed, by-reference
// ones included, leaving *text alone. The buffer is ample: a 64-bit integer needs at most 20
// characters with its sign.
bool VariantText(const VARIANT& value, std::wstring* text) {
  wchar_t buffer[64];
  switch (value.vt) {
    case VT_BSTR: *text = FromBstr(value.bstrVal); return true;
    case VT_BOOL: *text = value.boolVal ? L"true" : L"false"; return true;
    case VT_I2: swprintf(buffer, 64, L"%d", value.iVal); break;
    case VT_I4: swprintf(buffer, 64, L"%d", static_cast<int>(value.lVal)); break;
    case VT_INT: swprintf(buffer, 64, L"%d", value.intVal); break;
    case VT_UI4: swprintf(buffer, 64, L"%u", static_cast<unsigned>(value.ulVal)); break;
    case VT_UINT: swprintf(buffer, 64, L"%u", value.uintVal); break;
    case VT_I8: swprintf(buffer, 64, L"%lld", static_cast<long long>(value.llVal)); break;
    case VT_UI8: swprintf(buffer, 64, L"%llu", static_cast<unsigned long long>(value.ullVal)); break;
    // %g keeps six significant digits, so 1234567 is written as 1.23457e+06.
    case VT_R4: swprintf(buffer, 64, L"%g", static_cast<double>(value.fltVal)); break;
    // Seventeen significant digits are enough to read the same double back; the price is that 0.1
    // is written as 0.10000000000000001.
    case VT_R8: swprintf(buffer, 64, L"%.17g", value.dblVal); break;
    default: return false;
  }
  *text = buffer;
  return true;
}

// VariantInit overwrites without freeing, so *out must not own a string or an interface when it
// arrives here.
void SetBstr(VARIANT* out, const std::wstring& text) {
  VariantInit(out);
  out->vt = VT_BSTR;
  out->bstrVal = Bstr(text);
}

// The node's markup in UTF-8, written as xmllint writes a selected node.
std::string NodeMarkup(xmlDocPtr doc, xmlNodePtr node) {
  // The serializer writes through an output buffer layered over this memory buffer. The two are
  // released separately, which is why the early return below frees only the first.
  xmlBufferPtr buffer = xmlBufferCreate();
  if (buffer == nullptr) return std::string();
  xmlOutputBufferPtr output = xmlOutputBufferCreateBuffer(buffer, nullptr);
  if (output == nullptr) {
    xmlBufferFree(buffer);
    return std::string();
  }
  xmlNodeDumpOutput(output, doc, node, 0, 0, "UTF-8");
  // Closing flushes pending bytes into the memory buffer and frees the output object. It has to
  // come before the content is read, or the end of the markup could be missing.
  xmlOutputBufferClose(output);
  std::string out(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  return out;
}

// The whole document; the declaration names no encoding, because the text
// is handed out as wide characters, not as bytes.
std::string DocumentMarkup(xmlDocPtr doc) {
  if (doc->children == nullptr) return std::string();  // an empty document has no text at all
  xmlChar* out = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc, &out, &size, "UTF-8", 0);
  std::string text = out ? std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(size)) : std::string();
  sonvera::xml::LibxmlFree(out);
  // The declaration <?xml version="1.0" encoding="UTF-8"?> becomes <?xml version="1.0"?>, with the
  // leading blank removed along with the attribute.
  const std::string named = " encoding=\"UTF-8\"";
  const size_t end = text.find("?>");
  if (text.compare(0, 5, "<?xml") == 0 && end != std::string::npos) {
    // The match must lie before the first "?>". The same characters further down, in a text or a
    // comment, belong to the document and are left there.
    const size_t at = text.find(named);
    if (at != std::string::npos && at < end) text.erase(at, named.size());
  }
  return text;
}

// Translates libxml2's node types to the DOM's numbers. Types without a DOM counterpart, such as
// element declarations inside a DTD, come out as NODE_INVALID.
DOMNodeType TypeOf(xmlNodePtr n) {
  switch (n->type) {
    case XML_ELEMENT_NODE: return NODE_ELEMENT;
    case XML_ATTRIBUTE_NODE: return NODE_ATTRIBUTE;
    case XML_TEXT_NODE: return NODE_TEXT;
    case XML_CDATA_SECTION_NODE: return NODE_CDATA_SECTION;
    case XML_ENTITY_REF_NODE: return NODE_ENTITY_REFERENCE;
    case XML_ENTITY_DECL: return NODE_ENTITY;
    case XML_PI_NODE: return NODE_PROCESSING_INSTRUCTION;
    case XML_COMMENT_NODE: return NODE_COMMENT;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return NODE_DOCUMENT;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE: return NODE_DOCUMENT_TYPE;
    case XML_DOCUMENT_FRAG_NODE: return NODE_DOCUMENT_FRAGMENT;
    case XML_NOTATION_NODE: return NODE_NOTATION;
    default: return NODE_INVALID;
  }
}

// The children a caller walks: those of elements and of the document. An
// entity reference's children are the entity's own nodes, shared by every
// reference, and an attribute's are its value; neither is walked.
bool Walkable(xmlNodePtr n) { return n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE; }

// Nodes a caller may see as siblings: not the DTD's internals.
xmlNodePtr Visible(xmlNodePtr n) { return n; }

// Declared ahead because the template below and Wrap deal in pointers to the document before its
// class is complete.
class DocumentObject;
IXMLDOMNode* Wrap(DocumentObject* owner, const Tree& tree, xmlNodePtr node);

// The IXMLDOMNode calls, shared by the node wrapper and the document.
template <class Interface>
class NodeBase : public Interface {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  // The new count is taken into a local because the object may be gone after the delete. The
  // decrement is atomic, so just one caller can see it reach zero.
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  // Nodes without a name of their own get the DOM's fixed names. Elements and attributes report
  // prefix and local name together, such as "p:item", and other kinds report libxml2's name field.
  STDMETHODIMP get_nodeName(BSTR* name) override {
    if (!name) return E_INVALIDARG;
    xmlNodePtr n = Target();
    std::wstring text;
    switch (n->type) {
      case XML_TEXT_NODE: text = L"#text"; break;
      case XML_CDATA_SECTION_NODE: text = L"#cdata-section"; break;
      case XML_COMMENT_NODE: text = L"#comment"; break;
      case XML_DOCUMENT_NODE: text = L"#document"; break;
      case XML_DOCUMENT_FRAG_NODE: text = L"#document-fragment"; break;
      case XML_ELEMENT_NODE:
      case XML_ATTRIBUTE_NODE: text = QualifiedName(n->name, n->ns); break;
      default: text = Wide(n->name); break;
    }
    *name = Bstr(text);
    return S_OK;
  }
  // Kinds without a value, such as elements and the document, give VT_NULL and S_FALSE. An
  // element's text is reached through get_text instead.
  STDMETHODIMP get_nodeValue(VARIANT* value) override {
    if (!value) return E_INVALIDARG;
    VariantInit(value);
    xmlNodePtr n = Target();
    switch (n->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
      case XML_COMMENT_NODE:
      case XML_PI_NODE:
      case XML_ATTRIBUTE_NODE: SetBstr(value, OwnedWide(xmlNodeGetContent(n))); return S_OK;
      default: value->vt = VT_NULL; return S_FALSE;
    }
  }
  STDMETHODIMP get_nodeType(DOMNodeType* type) override {
    if (!type) return E_INVALIDARG;
    *type = TypeOf(Target());
    return S_OK;
  }
  // libxml2 points an attribute's parent at its element, but in the DOM an attribute has no
  // parent, so that link is hidden. A detached node also gives null and S_FALSE.
  STDMETHODIMP get_parentNode(IXMLDOMNode** parent) override {
    xmlNodePtr n = Target();
    return Hand(n->type == XML_ATTRIBUTE_NODE ? nullptr : n->parent, parent);
  }
  STDMETHODIMP get_childNodes(IXMLDOMNodeList** children) override;
  STDMETHODIMP get_firstChild(IXMLDOMNode** child) override {
    xmlNodePtr n = Target();
    return Hand(Walkable(n) ? n->children : nullptr, child);
  }
  STDMETHODIMP get_lastChild(IXMLDOMNode** child) override {
    xmlNodePtr n = Target();
    return Hand(Walkable(n) ? n->last : nullptr, child);
  }
  // libxml2 chains the attributes of an element through prev and next. These two methods hide that
  // chain, since DOM attributes are not siblings.
  STDMETHODIMP get_previousSibling(IXMLDOMNode** sibling) override {
    xmlNodePtr n = Target();
    return Hand(n->type == XML_ATTRIBUTE_NODE || n->type == XML_DOCUMENT_NODE ? nullptr : n->prev, sibling);
  }
  STDMETHODIMP get_nextSibling(IXMLDOMNode** sibling) override {
    xmlNodePtr n = Target();
    return Hand(n->type == XML_ATTRIBUTE_NODE || n->type == XML_DOCUMENT_NODE ? nullptr : n->next, sibling);
  }
  STDMETHODIMP get_attributes(IXMLDOMNamedNodeMap** attributes) override;
  STDMETHODIMP appendChild(IXMLDOMNode* child, IXMLDOMNode** added) override;
  STDMETHODIMP removeChild(IXMLDOMNode* child, IXMLDOMNode** removed) override;
  // The answer is given twice: VARIANT_FALSE comes with S_FALSE, so a caller testing only for
  // failure has to read *has.
  STDMETHODIMP hasChildNodes(VARIANT_BOOL* has) override {
    if (!has) return E_INVALIDARG;
    xmlNodePtr n = Target();
    *has = Walkable(n) && n->children != nullptr ? VARIANT_TRUE : VARIANT_FALSE;
    return *has ? S_OK : S_FALSE;
  }
  STDMETHODIMP get_ownerDocument(IXMLDOMDocument** document) override;
  // Joins the text of all descendants: for <a>x<b>y</b></a> the result on a is "xy".
  STDMETHODIMP get_text(BSTR* text) override {
    if (!text) return E_INVALIDARG;
    *text = Bstr(OwnedWide(xmlNodeGetContent(Target())));
    return S_OK;
  }
  // Replaces the content according to the node's kind: an element loses all its children and gets
  // at most one text node, an attribute is set again through its element, and character data is
  // overwritten in place. Other kinds, the document among them, give E_FAIL.
  STDMETHODIMP put_text(BSTR text) override {
    xmlNodePtr n = Target();
    const std::string value = XmlText(FromBstr(text));
    if (Walkable(n)) {
      if (n->type == XML_DOCUMENT_NODE) return E_FAIL;
      // The old children are unlinked, not freed: wrappers may still hold them.
      while (xmlNodePtr c = n->children) {
        xmlUnlinkNode(c);
        // Once unlinked, the child can no longer be reached from the document, so it is handed to
        // the tree, which the wrappers share.
        m_tree->Keep(c);
      }
      // An empty value leaves the element with no children at all, not with an empty text node.
      if (!value.empty()) {
        xmlNodePtr t = xmlNewDocText(n->doc, X(value));
        if (t == nullptr) return E_OUTOFMEMORY;
        // The loop above has emptied the child list, so the new text node is both its first and
        // its last entry.
        n->children = n->last = t;
        t->parent = n;
      }
      return S_OK;
    }
    if (n->type == XML_ATTRIBUTE_NODE) {
      // Literal text: xmlNodeSetContent would read entity references in it.
      if (n->parent == nullptr) return E_FAIL;
      // xmlSetNsProp finds the existing attribute by name and namespace and replaces its value
      // within the same xmlAttr, so wrappers that point at it stay valid.
      return xmlSetNsProp(n->parent, n->ns, n->name, X(value)) ? S_OK : E_OUTOFMEMORY;
    }
    if (n->type != XML_TEXT_NODE && n->type != XML_CDATA_SECTION_NODE && n->type != XML_COMMENT_NODE &&
        n->type != XML_PI_NODE)
      return E_FAIL;
    // For these four kinds libxml2 stores the content as given and parses no entity references in
    // it.
    xmlNodeSetContent(n, X(value));
    return S_OK;
  }
  // The typed value is the node's text as a string, with no conversion to numbers or dates. The
  // document and entity references have none and give VT_NULL.
  STDMETHODIMP get_nodeTypedValue(VARIANT* value) override {
    if (!value) return E_INVALIDARG;
    xmlNodePtr n = Target();
    if (n->type == XML_DOCUMENT_NODE || n->type == XML_ENTITY_REF_NODE) {
      VariantInit(value);
      value->vt = VT_NULL;
      return S_FALSE;
    }
    SetBstr(value, OwnedWide(xmlNodeGetContent(n)));
    return S_OK;
  }
  // The document is written with its declaration, any other node as a fragment. Both come back as
  // UTF-8 and are widened for the BSTR.
  STDMETHODIMP get_xml(BSTR* xml) override {
    if (!xml) return E_INVALIDARG;
    xmlNodePtr n = Target();
    std::string text = n->type == XML_DOCUMENT_NODE ? DocumentMarkup(m_tree->doc) : NodeMarkup(m_tree->doc, n);
    // libxml2 writes an attribute with the space that separates it in a tag.
    if (n->type == XML_ATTRIBUTE_NODE && !text.empty() && text[0] == ' ') text.erase(0, 1);
    *xml = Bstr(win32::Utf8ToWide(text));
    return S_OK;
  }
  STDMETHODIMP selectNodes(BSTR expression, IXMLDOMNodeList** nodes) override;
  STDMETHODIMP selectSingleNode(BSTR expression, IXMLDOMNode** node) override;

  // The libxml2 node this object stands for. The shared methods read its type at once, so an
  // override must not return null.
  virtual xmlNodePtr Target() const = 0;
  // The document object that new wrappers hold a reference to, and whose namespace prefixes XPath
  // queries use.
  virtual DocumentObject* Owner() = 0;
  const Tree& GetTree() const { return m_tree; }

 protected:
  // Protected, so outside code cannot delete an object directly; its life ends in Release.
  virtual ~NodeBase() = default;
  HRESULT Hand(xmlNodePtr n, IXMLDOMNode** out);
  HRESULT Select(BSTR expression, std::vector<xmlNodePtr>* found);

  // Set by the derived constructors. A node wrapper keeps the tree it was made with, while the
  // document replaces its own on each load. Comparing these pointers tells whether two objects
  // belong to the same tree.
  Tree m_tree;
  // An object starts with one reference, which belongs to whoever called new. Methods can
  // therefore store a new object in an out parameter without calling AddRef.
  std::atomic<ULONG> m_refs{1};
};

class NodeObject;

// Finds the node object of this layer behind an interface a caller passes in.
NodeObject* Implementation(IXMLDOMNode* node);

// Wraps a node of any kind, not just elements. It derives from IXMLDOMElement because that
// interface contains IXMLDOMNode. Wrap makes a fresh object each time, so two wrappers can stand
// for one node and comparing their interface pointers does not tell whether the nodes are the
// same.
class NodeObject final : public NodeBase<IXMLDOMElement> {
 public:
  NodeObject(DocumentObject* owner, Tree tree, xmlNodePtr node);

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IID_NodeImplementation) {
      *out = this;  // not counted: only Implementation asks, and it holds the node already
      return S_OK;
    }
    // The element interface is granted by the kind of the wrapped node, so a text or attribute
    // wrapper answers E_NOINTERFACE to it although the class implements its methods.
    if (riid == IID_IUnknown || riid == IID_IXMLDOMNode ||
        (riid == IID_IXMLDOMElement && m_node->type == XML_ELEMENT_NODE)) {
      *out = static_cast<IXMLDOMElement*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }

  STDMETHODIMP get_tagName(BSTR* name) override { return get_nodeName(name); }
  // A missing attribute gives VT_NULL with S_FALSE, which keeps it apart from an attribute that is
  // present but empty: that one gives an empty string and S_OK.
  STDMETHODIMP getAttribute(BSTR name, VARIANT* value) override {
    if (!value) return E_INVALIDARG;
    VariantInit(value);
    value->vt = VT_NULL;
    xmlAttrPtr a = FindAttribute(FromBstr(name));
    if (a == nullptr) return S_FALSE;
    SetBstr(value, OwnedWide(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a))));
    return S_OK;
  }
  STDMETHODIMP setAttribute(BSTR name, VARIANT value) override {
    if (m_node->type != XML_ELEMENT_NODE) return E_FAIL;
    std::wstring text;
    if (!VariantText(value, &text)) return DISP_E_TYPEMISMATCH;
    const std::wstring key = FromBstr(name);
    const std::string utf8Key = win32::WideToUtf8(key);
    // xmlValidateQName returns zero for a valid name, and its second argument of zero allows no
    // blanks around it. An empty name, "a b" and "1x" are refused before the tree is touched.
    if (xmlValidateQName(X(utf8Key), 0) != 0) return E_FAIL;
    // The value is taken as text (an existing attribute keeps its place),
    // so markup characters in it are escaped when the document is written.
    return xmlSetProp(m_node, X(utf8Key), X(XmlText(text))) != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  // The attribute is taken out of its element but handed to the tree instead of being freed,
  // because a wrapper from getNamedItem may still point at it.
  STDMETHODIMP removeAttribute(BSTR name) override {
    xmlAttrPtr a = FindAttribute(FromBstr(name));
    if (a == nullptr) return S_FALSE;
    xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(a));
    m_tree->Keep(reinterpret_cast<xmlNodePtr>(a));
    return S_OK;
  }

  xmlNodePtr Target() const override { return m_node; }
  DocumentObject* Owner() override { return m_owner; }

 private:
  ~NodeObject() override;
  // Compares the whole qualified name, case included: asking for "id" does not find "p:id".
  xmlAttrPtr FindAttribute(const std::wstring& name) const {
    // The properties field exists only in the element layout of a node. An attribute has a
    // different struct, so the type must be tested before the field is read.
    if (m_node->type != XML_ELEMENT_NODE) return nullptr;
    for (xmlAttrPtr a = m_node->properties; a != nullptr; a = a->next)
      if (QualifiedName(a->name, a->ns) == name) return a;
    return nullptr;
  }

  // A counted reference kept by hand: the constructor adds it and the destructor gives it back.
  DocumentObject* m_owner;
  // Borrowed from the tree in m_tree, which must stay alive as long as this pointer is used.
  xmlNodePtr m_node;
};

// The result carries no reference of its own and may be used only while the caller holds the
// interface it passed in. Null, the document and foreign objects give null, which appendChild and
// removeChild turn into E_INVALIDARG.
NodeObject* Implementation(IXMLDOMNode* node) {
  if (node == nullptr) return nullptr;
  void* found = nullptr;
  if (FAILED(node->QueryInterface(IID_NodeImplementation, &found))) return nullptr;
  return static_cast<NodeObject*>(found);
}

// A snapshot of node pointers taken when the list was made. Nodes appended later do not appear in
// it, and nodes removed later stay in it, since removal does not free them.
class NodeList final : public sonvera::com::SingleInterfaceObject<IXMLDOMNodeList, IID_IXMLDOMNodeList> {
 public:
  NodeList(DocumentObject* owner, Tree tree, std::vector<xmlNodePtr> nodes);
  // Indexes run from 0 to length - 1. In a list of three, index 3 or -1 gives null with S_FALSE,
  // which is not a failure code.
  STDMETHODIMP get_item(LONG index, IXMLDOMNode** node) override {
    if (!node) return E_INVALIDARG;
    *node = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= m_nodes.size()) return S_FALSE;
    *node = Wrap(m_owner, m_tree, m_nodes[static_cast<size_t>(index)]);
    return *node ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP get_length(LONG* length) override {
    if (!length) return E_INVALIDARG;
    *length = static_cast<LONG>(m_nodes.size());
    return S_OK;
  }
  // The position moves only after a node was handed out, so calls at the end keep giving S_FALSE
  // until reset.
  STDMETHODIMP nextNode(IXMLDOMNode** node) override {
    HRESULT hr = get_item(static_cast<LONG>(m_next), node);
    if (hr == S_OK) ++m_next;
    return hr;
  }
  STDMETHODIMP reset() override {
    m_next = 0;
    return S_OK;
  }

 protected:
  ~NodeList() override;

 private:
  DocumentObject* m_owner;
  Tree m_tree;
  std::vector<xmlNodePtr> m_nodes;
  size_t m_next = 0;
};

// Unlike NodeList this is a live view: each call walks the element's attribute chain again, so
// attributes set or removed in between are seen, and an index may then mean a different attribute.
class AttributeMap final : public sonvera::com::SingleInterfaceObject<IXMLDOMNamedNodeMap, IID_IXMLDOMNamedNodeMap> {
 public:
  AttributeMap(DocumentObject* owner, Tree tree, xmlNodePtr element);
  STDMETHODIMP getNamedItem(BSTR name, IXMLDOMNode** node) override {
    if (!node) return E_INVALIDARG;
    *node = nullptr;
    const std::wstring wanted = FromBstr(name);
    for (xmlAttrPtr a = m_element->properties; a != nullptr; a = a->next) {
      if (QualifiedName(a->name, a->ns) != wanted) continue;
      *node = Wrap(m_owner, m_tree, reinterpret_cast<xmlNodePtr>(a));
      return *node ? S_OK : E_OUTOFMEMORY;
    }
    return S_FALSE;
  }
  // Counts along the chain, so visiting all attributes by index takes quadratic time. A negative
  // index matches nothing and gives S_FALSE.
  STDMETHODIMP get_item(LONG index, IXMLDOMNode** node) override {
    if (!node) return E_INVALIDARG;
    *node = nullptr;
    LONG at = 0;
    for (xmlAttrPtr a = m_element->properties; a != nullptr; a = a->next, ++at) {
      if (at != index) continue;
      *node = Wrap(m_owner, m_tree, reinterpret_cast<xmlNodePtr>(a));
      return *node ? S_OK : E_OUTOFMEMORY;
    }
    return S_FALSE;
  }
  STDMETHODIMP get_length(LONG* length) override {
    if (!length) return E_INVALIDARG;
    LONG count = 0;
    for (xmlAttrPtr a = m_element->properties; a != nullptr; a = a->next) ++count;
    *length = count;
    return S_OK;
  }

 protected:
  ~AttributeMap() override;

 private:
  DocumentObject* m_owner;
  Tree m_tree;
  xmlNodePtr m_element;
};

// Holds copies of the error and the URL as they were when get_parseError was called, so a later
// load does not change an object already handed out.
class ParseErrorObject final : public sonvera::com::SingleInterfaceObject<IXMLDOMParseError, IID_IXMLDOMParseError> {
 public:
  ParseErrorObject(const ParseError& error, std::wstring url) : m_error(error), m_url(std::move(url)) {}
  // Zero means no error and stays zero. Otherwise the low twelve bits of libxml2's number are put
  // under the base: 76 (0x4C) gives 0xC00CE04C, and 5000 (0x1388) keeps only 0x388 and gives
  // 0xC00CE388.
  STDMETHODIMP get_errorCode(LONG* code) override {
    if (!code) return E_INVALIDARG;
    *code = m_error.errorCode == 0 ? 0 : static_cast<LONG>(kParseErrorBase | (m_error.errorCode & 0xFFF));
    return S_OK;
  }
  STDMETHODIMP get_url(BSTR* url) override { return Text(m_url, url); }
  STDMETHODIMP get_reason(BSTR* reason) override { return Text(m_error.reason, reason); }
  STDMETHODIMP get_srcText(BSTR* text) override { return Text(m_error.srcText, text); }
  STDMETHODIMP get_line(LONG* line) override { return Number(m_error.line, line); }
  STDMETHODIMP get_linepos(LONG* column) override { return Number(m_error.linepos, column); }
  STDMETHODIMP get_filepos(LONG* position) override { return Number(0, position); }

 private:
  // Empty text is reported as a null BSTR with S_FALSE, unlike Bstr, which would allocate an empty
  // string.
  static HRESULT Text(const std::wstring& text, BSTR* out) {
    if (!out) return E_INVALIDARG;
    *out = text.empty() ? nullptr : Bstr(text);
    return text.empty() ? S_FALSE : S_OK;
  }
  static HRESULT Number(long value, LONG* out) {
    if (!out) return E_INVALIDARG;
    *out = static_cast<LONG>(value);
    return S_OK;
  }
  ParseError m_error;
  std::wstring m_url;
};

// The document node, its load and save calls and its settings. The tree is held through a shared
// pointer that each load replaces, so wrappers of the former tree keep working on that one while
// new calls see the new one.
class DocumentObject final : public NodeBase<IXMLDOMDocument2> {
 public:
  DocumentObject() {
    // The library is initialized before the first libxml2 call. The empty document made next gives
    // Target a node to return before anything is loaded.
    InitLibxml();
    m_tree = std::make_shared<OwnedTree>(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  }

  // The document does not answer IID_NodeImplementation, so it cannot be passed as a child to
  // appendChild or removeChild.
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IXMLDOMNode || riid == IID_IXMLDOMDocument ||
        riid == IID_IXMLDOMDocument2) {
      *out = static_cast<IXMLDOMDocument2*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }

  // Made directly as a NodeObject, not through Wrap, because the caller needs the element
  // interface. A document without a root gives null and S_FALSE.
  STDMETHODIMP get_documentElement(IXMLDOMElement** element) override {
    if (!element) return E_INVALIDARG;
    *element = nullptr;
    xmlNodePtr root = xmlDocGetRootElement(m_tree->doc);
    if (root == nullptr) return S_FALSE;
    *element = new NodeObject(this, m_tree, root);
    return S_OK;
  }
  STDMETHODIMP createElement(BSTR name, IXMLDOMElement** element) override {
    if (!element) return E_INVALIDARG;
    *element = nullptr;
    const std::string key = Utf8Of(name);
    if (xmlValidateQName(X(key), 0) != 0) return E_FAIL;
    xmlNodePtr n = xmlNewDocNode(m_tree->doc, nullptr, X(key), nullptr);
    if (n == nullptr) return E_OUTOFMEMORY;
    // The new element belongs to the document but has no parent yet, so the tree is told of it.
    // Without this nothing but the wrapper would know the node if it is never appended.
    m_tree->Keep(n);
    *element = new NodeObject(this, m_tree, n);
    return S_OK;
  }
  STDMETHODIMP createTextNode(BSTR text, IXMLDOMNode** node) override {
    if (!node) return E_INVALIDARG;
    *node = nullptr;
    xmlNodePtr n = xmlNewDocText(m_tree->doc, X(XmlText(FromBstr(text))));
    if (n == nullptr) return E_OUTOFMEMORY;
    // As with createElement, the text node is linked nowhere until appendChild.
    m_tree->Keep(n);
    *node = new NodeObject(this, m_tree, n);
    return S_OK;
  }
  STDMETHODIMP get_parseError(IXMLDOMParseError** error) override {
    if (!error) return E_INVALIDARG;
    *error = new ParseErrorObject(m_error, m_url);
    return S_OK;
  }
  STDMETHODIMP get_async(VARIANT_BOOL* async) override { return Flag(m_async, async); }
  STDMETHODIMP put_async(VARIANT_BOOL async) override {
    m_async = async != VARIANT_FALSE;
    return S_OK;
  }
  // Reads a file named by a path or URL. A source that cannot be read is not a failure code: the
  // call returns S_FALSE with *loaded false, and the reason waits in get_parseError.
  STDMETHODIMP load(VARIANT source, VARIANT_BOOL* loaded) override {
    if (loaded) *loaded = VARIANT_FALSE;
    if (source.vt != VT_BSTR) return E_INVALIDARG;
    m_url = FromBstr(source.bstrVal);
    std::wstring path;
    std::string bytes;
    // A URL that maps to no file path takes the same branch as a failed read. The particular
    // HRESULT is dropped there.
    HRESULT hr = WindowsPathOfUrl(m_url, &path) ? ReadWholeFile(path, &bytes) : E_ACCESSDENIED;
    if (FAILED(hr)) {
      // The former content must not remain visible after a failed load, so the tree is replaced
      // before the error is recorded.
      Empty();
      m_error = ParseError();
      m_error.errorCode = XML_IO_LOAD_ERROR;
      m_error.reason = L"The system cannot locate the object specified.";
      return S_FALSE;
    }
    // The bytes go in as they are: a byte-order mark or the declaration
    // names their encoding.
    return Parse(bytes, nullptr, loaded);
  }
  // The wide text is converted to UTF-8 first, so the parser is told that encoding outright. The
  // URL is cleared because the text has no origin, and get_url then gives S_FALSE.
  STDMETHODIMP loadXML(BSTR text, VARIANT_BOOL* loaded) override {
    if (loaded) *loaded = VARIANT_FALSE;
    m_url.clear();
    return Parse(Utf8Of(text), "UTF-8", loaded);
  }
  STDMETHODIMP save(VARIANT destination) override {
    if (destination.vt != VT_BSTR) return E_INVALIDARG;
    std::wstring path;
    if (!WindowsPathOfUrl(FromBstr(destination.bstrVal), &path)) return E_INVALIDARG;
    // A document that names its own encoding is written back in it; one that names none is written
    // as UTF-8.
    const char* encoding = m_tree->doc->encoding ? reinterpret_cast<const char*>(m_tree->doc->encoding) : "UTF-8";
    xmlChar* out = nullptr;
    int size = 0;
    // The last argument turns formatting off, so no indentation is added and the text nodes are
    // written as they stand.
    xmlDocDumpFormatMemoryEnc(m_tree->doc, &out, &size, encoding, 0);
    if (out == nullptr) return E_FAIL;  // an encoding the converter does not know
    HRESULT hr = WriteWholeFile(path, out, static_cast<size_t>(size));
    sonvera::xml::LibxmlFree(out);
    return hr;
  }
  STDMETHODIMP get_validateOnParse(VARIANT_BOOL* validate) override { return Flag(m_validate, validate); }
  STDMETHODIMP put_validateOnParse(VARIANT_BOOL validate) override {
    m_validate = validate != VARIANT_FALSE;
    return S_OK;
  }
  STDMETHODIMP get_resolveExternals(VARIANT_BOOL* resolve) override { return Flag(m_resolve, resolve); }
  STDMETHODIMP put_resolveExternals(VARIANT_BOOL resolve) override {
    m_resolve = resolve != VARIANT_FALSE;
    return S_OK;
  }
  STDMETHODIMP get_preserveWhiteSpace(VARIANT_BOOL* preserve) override { return Flag(m_preserve, preserve); }
  STDMETHODIMP put_preserveWhiteSpace(VARIANT_BOOL preserve) override {
    m_preserve = preserve != VARIANT_FALSE;
    return S_OK;
  }
  // Property names and the two language names are compared exactly, case included. An unknown name
  // or a wrong VARIANT type gives E_INVALIDARG, a refused string value E_FAIL.
  STDMETHODIMP setProperty(BSTR name, VARIANT value) override {
    const std::wstring key = FromBstr(name);
    if (key == L"SelectionLanguage") {
      if (value.vt != VT_BSTR) return E_INVALIDARG;
      const std::wstring language = FromBstr(value.bstrVal);
      if (language != L"XPath" && language != L"XSLPattern") return E_FAIL;
      m_language = language;
      return S_OK;
    }
    if (key == L"NewParser" || key == L"ProhibitDTD") {
      if (value.vt != VT_BOOL) return E_INVALIDARG;
      (key == L"NewParser" ? m_newParser : m_prohibitDtd) = value.boolVal != VARIANT_FALSE;
      return S_OK;
    }
    if (key == L"SelectionNamespaces") {
      if (value.vt != VT_BSTR) return E_INVALIDARG;
      // Parsed into a local list first, because ParseNamespaces may have added pairs before it
      // meets a mistake. On E_FAIL the former mappings stay in force.
      std::vector<std::pair<std::string, std::string>> parsed;
      if (!ParseNamespaces(FromBstr(value.bstrVal), &parsed)) return E_FAIL;
      m_namespaces = std::move(parsed);
      // The text is kept beside the parsed pairs so that getProperty returns it exactly as it was
      // set.
      m_namespaceText = FromBstr(value.bstrVal);
      return S_OK;
    }
    return E_INVALIDARG;
  }
  // An unknown name gives E_INVALIDARG with *value already set to VT_EMPTY.
  STDMETHODIMP getProperty(BSTR name, VARIANT* value) override {
    if (!value) return E_INVALIDARG;
    const std::wstring key = FromBstr(name);
    VariantInit(value);
    if (key == L"SelectionLanguage") {
      SetBstr(value, m_language);
    } else if (key == L"SelectionNamespaces") {
      SetBstr(value, m_namespaceText);
    } else if (key == L"NewParser" || key == L"ProhibitDTD") {
      value->vt = VT_BOOL;
      value->boolVal = (key == L"NewParser" ? m_newParser : m_prohibitDtd) ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
      return E_INVALIDARG;
    }
    return S_OK;
  }

  // xmlDoc and xmlNode begin with the same fields, from the type through children, last, parent,
  // next, prev and doc, so the cast holds for those. Fields after them, such as ns, content or
  // properties, must not be read before the type has ruled out a document.
  xmlNodePtr Target() const override { return reinterpret_cast<xmlNodePtr>(m_tree->doc); }
  DocumentObject* Owner() override { return this; }
  // Read at each query, so a change of SelectionNamespaces also affects later queries on nodes
  // that were handed out before it.
  const std::vector<std::pair<std::string, std::string>>& Namespaces() const { return m_namespaces; }

 private:
  ~DocumentObject() override = default;

  static HRESULT Flag(bool value, VARIANT_BOOL* out) {
    if (!out) return E_INVALIDARG;
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  // A failed load leaves an empty document, as MSXML does.
  void Empty() { m_tree = std::make_shared<OwnedTree>(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"))); }

  // The common end of load and loadXML: it parses the bytes, applies the DTD setting, records the
  // error and swaps the tree. A document that does not parse gives S_FALSE and leaves an empty
  // tree; *loaded becomes true only on success.
  HRESULT Parse(const std::string& bytes, const char* encoding, VARIANT_BOOL* loaded) {
    ParseError error;
    xmlDocPtr doc = ParseDocument(bytes, encoding, m_preserve, &error);
    // libxml2 sets intSubset when the document has a DOCTYPE, even one without an internal part.
    if (doc != nullptr && m_prohibitDtd && doc->intSubset != nullptr) {
      // No OwnedTree holds this document yet, so it is freed directly. Setting the pointer to null
      // sends the code below down the same path as a failed parse.
      xmlFreeDoc(doc);
      doc = nullptr;
      error = ParseError();
      error.errorCode = XML_ERR_DOCTYPE_NOT_FINISHED;
      error.reason = L"DTD is prohibited.";
      error.line = 1;
      error.linepos = 1;
    }
    // Stored on success as well, so the error of an earlier load does not linger.
    m_error = error;
    if (doc == nullptr) {
      Empty();
      return S_FALSE;
    }
    // Nodes handed out earlier still hold the former tree. They can be read, but appendChild and
    // removeChild on the new document refuse them because the tree pointers differ.
    m_tree = std::make_shared<OwnedTree>(doc);
    if (loaded) *loaded = VARIANT_TRUE;
    return S_OK;
  }

  // "xmlns:a='uri' xmlns:b=\"uri\"", separated by white space.
  static bool ParseNamespaces(const std::wstring& text, std::vector<std::pair<std::string, std::string>>* out) {
    // For xmlns:a='u' the prefix starts at 6, the equals sign is at 7, the quote at 8 and the
    // closing quote at 10. That yields the prefix "a" and the URI "u", and the scan goes on at 11.
    size_t at = 0;
    while (true) {
      while (at < text.size() && iswspace(text[at])) ++at;
      // The single successful end: nothing but white space is left. Empty text therefore succeeds
      // with no pairs, which clears the mappings.
      if (at >= text.size()) return true;
      if (text.compare(at, 6, L"xmlns:") != 0) return false;
      at += 6;
      size_t equals = text.find(L'=', at);
      if (equals == std::wstring::npos || equals + 1 >= text.size()) return false;
      const std::wstring prefix = text.substr(at, equals - at);
      const wchar_t quote = text[equals + 1];
      if (quote != L'\'' && quote != L'"') return false;
      // Searches for the same kind of quote that opened the value, so a URI in double quotes may
      // contain an apostrophe.
      size_t end = text.find(quote, equals + 2);
      if (end == std::wstring::npos || prefix.empty()) return false;
      // The length leaves out the equals sign and the opening quote; in the example above it is 10
      // - 7 - 2 = 1. An empty URI is accepted, an empty prefix is not.
      out->emplace_back(win32::WideToUtf8(prefix), win32::WideToUtf8(text.substr(equals + 2, end - equals - 2)));
      at = end + 1;
    }
  }

  ParseError m_error;
  std::wstring m_url;
  bool m_async = true;
  bool m_validate = true;
  bool m_resolve = false;
  bool m_preserve = false;
  bool m_newParser = false;
  bool m_prohibitDtd = false;
  std::wstring m_language = L"XPath";
  std::wstring m_namespaceText;
  std::vector<std::pair<std::string, std::string>> m_namespaces;
};

NodeObject::NodeObject(DocumentObject* owner, Tree tree, xmlNodePtr node) : m_owner(owner), m_node(node) {
  // m_tree belongs to the base class, so it cannot stand in this constructor's initializer list.
  m_tree = std::move(tree);
  // Keeps the document object alive while a node is held, even after the caller has released the
  // document. There is no reference cycle, since the document stores no pointers to its wrappers.
  m_owner->AddRef();
}
// This may destroy the document object. The wrapper's own share of the tree is dropped afterwards,
// when the base class is destroyed, so the node's memory outlasts this call.
NodeObject::~NodeObject() { m_owner->Release(); }

NodeList::NodeList(DocumentObject* owner, Tree tree, std::vector<xmlNodePtr> nodes)
    : m_owner(owner), m_tree(std::move(tree)), m_nodes(std::move(nodes)) {
  // The list counts the document itself, because it may outlive the node or document it was asked
  // from and still has to make wrappers.
  m_owner->AddRef();
}
NodeList::~NodeList() { m_owner->Release(); }

AttributeMap::AttributeMap(DocumentObject* owner, Tree tree, xmlNodePtr element)
    : m_owner(owner), m_tree(std::move(tree)), m_element(element) {
  // Needed for the same reason as in NodeList: the map creates attribute wrappers long after
  // get_attributes has returned.
  m_owner->AddRef();
}
AttributeMap::~AttributeMap() { m_owner->Release(); }

// Returns a counted interface in either case: the document with one reference added, or a new
// wrapper that starts with one. Null stays null.
IXMLDOMNode* Wrap(DocumentObject* owner, const Tree& tree, xmlNodePtr node) {
  if (node == nullptr) return nullptr;
  // The document object stands for its document node only while it still holds that tree. Walking
  // up from a node of a replaced tree must not end in the newly loaded document, so that tree's
  // document node gets a wrapper of its own.
  if (node->type == XML_DOCUMENT_NODE && owner->GetTree() == tree) {
    owner->AddRef();
    return owner;
  }
  return new NodeObject(owner, tree, node);
}

// The common exit of the navigation methods: a null node becomes a null interface with S_FALSE, so
// the callers can pass a missing neighbour straight on.
template <class Interface>
HRESULT NodeBase<Interface>::Hand(xmlNodePtr n, IXMLDOMNode** out) {
  if (!out) return E_INVALIDARG;
  *out = Wrap(Owner(), m_tree, Visible(n));
  return *out ? S_OK : S_FALSE;
}

// Succeeds for every kind of node. One whose children are not walked gets an empty list, not null.
template <class Interface>
HRESULT NodeBase<Interface>::get_childNodes(IXMLDOMNodeList** children) {
  if (!children) return E_INVALIDARG;
  std::vector<xmlNodePtr> nodes;
  xmlNodePtr n = Target();
  if (Walkable(n))
    for (xmlNodePtr c = n->children; c != nullptr; c = c->next) nodes.push_back(c);
  *children = new NodeList(Owner(), m_tree, std::move(nodes));
  return S_OK;
}

// Only elements have a map; an element without attributes gets an empty one, other nodes null and
// S_FALSE.
template <class Interface>
HRESULT NodeBase<Interface>::get_attributes(IXMLDOMNamedNodeMap** attributes) {
  if (!attributes) return E_INVALIDARG;
  *attributes = nullptr;
  xmlNodePtr n = Target();
  if (n->type != XML_ELEMENT_NODE) return S_FALSE;
  *attributes = new AttributeMap(Owner(), m_tree, n);
  return S_OK;
}

// Moves a node to the end of this node's children. All checks come before the first change, so a
// refused call leaves the tree as it was.
template <class Interface>
HRESULT NodeBase<Interface>::appendChild(IXMLDOMNode* child, IXMLDOMNode** added) {
  if (added) *added = nullptr;
  NodeObject* object = Implementation(child);
  // A node from another document, or from this one before a reload, has a different tree. Linking
  // it in would mix nodes that are owned apart.
  if (object == nullptr || object->GetTree() != m_tree) return E_INVALIDARG;
  xmlNodePtr parent = Target();
  xmlNodePtr c = object->Target();
  switch (c->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE: break;
    default: return E_INVALIDARG;
  }
  // Starts at the parent itself, so a node can be appended neither to itself nor to one of its
  // descendants. Either would close a loop in the tree.
  for (xmlNodePtr up = parent; up != nullptr; up = up->parent)
    if (up == c) return E_INVALIDARG;
  if (parent->type == XML_DOCUMENT_NODE) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE || c->type == XML_ENTITY_REF_NODE)
      return E_FAIL;
    // A document may have one root element. Appending the present root again is allowed and moves
    // it behind the comments and processing instructions.
    if (c->type == XML_ELEMENT_NODE && xmlDocGetRootElement(m_tree->doc) != nullptr &&
        xmlDocGetRootElement(m_tree->doc) != c)
      return E_FAIL;
  } else if (parent->type != XML_ELEMENT_NODE) {
    return E_FAIL;
  }
  // Must come before parent->last is read. With children A and B, appending B again first makes A
  // the last child, and B is then linked after A; otherwise B would become its own neighbour.
  xmlUnlinkNode(c);
  // Linked by hand: xmlAddChild merges adjacent text nodes and frees the
  // added one, which a wrapper still points at.
  c->parent = parent;
  c->next = nullptr;
  c->prev = parent->last;
  if (parent->last != nullptr) {
    parent->last->next = c;
  } else {
    parent->children = c;
  }
  parent->last = c;
  if (added) {
    // The caller gets back the interface it passed in, with a reference added, and not a second
    // wrapper.
    child->AddRef();
    *added = child;
  }
  return S_OK;
}

template <class Interface>
HRESULT NodeBase<Interface>::removeChild(IXMLDOMNode* child, IXMLDOMNode** removed) {
  if (removed) *removed = nullptr;
  NodeObject* object = Implementation(child);
  if (object == nullptr || object->GetTree() != m_tree) return E_INVALIDARG;
  xmlNodePtr c = object->Target();
  // An attribute's parent is its element, so the parent test alone would let one through.
  // Attributes are removed with removeAttribute.
  if (c->type == XML_ATTRIBUTE_NODE || c->parent != Target()) return E_INVALIDARG;
  // The document type stays: entity references of the tree point into it.
  if (c->type == XML_DTD_NODE) return E_FAIL;
  xmlUnlinkNode(c);
  // The removed subtree stays with the tree, so its wrappers remain usable and it can be appended
  // again.
  m_tree->Keep(c);
  if (removed) {
    child->AddRef();
    *removed = child;
  }
  return S_OK;
}

template <class Interface>
HRESULT NodeBase<Interface>::get_ownerDocument(IXMLDOMDocument** document) {
  if (!document) return E_INVALIDARG;
  DocumentObject* owner = Owner();
  // The shared code is compiled for both classes, whose pointer types are unrelated in one of
  // them, so the addresses are compared as void pointers. They are equal only for the document
  // object, which has no owner document.
  if (static_cast<void*>(owner) == static_cast<void*>(this)) {
    *document = nullptr;
    return S_FALSE;
  }
  owner->AddRef();
  *document = owner;
  return S_OK;
}

// Installed on each XPath context to swallow its messages. A bad expression shows up solely as the
// E_FAIL from Select.
void IgnoreXPathError(void*, xmlErrorPtr) {}

// Evaluates an XPath expression with this node as the starting point and collects the matching
// nodes. The pointers in *found are borrowed from the tree. An expression such as count(//a)
// yields a number and not a node set, so it gives E_FAIL.
template <class Interface>
HRESULT NodeBase<Interface>::Select(BSTR expression, std::vector<xmlNodePtr>* found) {
  const std::string text = Utf8Of(expression);
  xmlXPathContextPtr context = xmlXPathNewContext(m_tree->doc);
  if (context == nullptr) return E_OUTOFMEMORY;
  context->node = Target();
  context->error = &IgnoreXPathError;
  // The context is new for each query, so the prefixes are registered each time. An expression
  // with a prefix that is not registered fails to evaluate.
  for (const auto& ns : Owner()->Namespaces()) xmlXPathRegisterNs(context, X(ns.first), X(ns.second));
  xmlXPathObjectPtr result = xmlXPathEvalExpression(X(text), context);
  HRESULT hr = E_FAIL;  // not an expression, or one that selects no nodes
  if (result != nullptr && result->type == XPATH_NODESET) {
    hr = S_OK;
    // An empty selection may come as a null set. That is still S_OK, with nothing added to *found.
    if (xmlNodeSetPtr set = result->nodesetval) {
      for (int i = 0; i < set->nodeNr; ++i) {
        xmlNodePtr n = set->nodeTab[i];
        // Namespace nodes are xmlNs records, not nodes, and MSXML shows none.
        if (n == nullptr || n->type == XML_NAMESPACE_DECL) continue;
        found->push_back(n);
      }
    }
  }
  // Frees the result and its array but not the tree's nodes, so the collected pointers stay valid.
  // A null result is accepted.
  xmlXPathFreeObject(result);
  xmlXPathFreeContext(context);
  return hr;
}

// No match is a success with an empty list, whereas selectSingleNode reports it as null with
// S_FALSE.
template <class Interface>
HRESULT NodeBase<Interface>::selectNodes(BSTR expression, IXMLDOMNodeList** nodes) {
  if (!nodes) return E_INVALIDARG;
  *nodes = nullptr;
  std::vector<xmlNodePtr> found;
  HRESULT hr = Select(expression, &found);
  if (FAILED(hr)) return hr;
  *nodes = new NodeList(Owner(), m_tree, std::move(found));
  return S_OK;
}

// Runs the full query and takes the first entry, so it costs as much as selectNodes.
template <class Interface>
HRESULT NodeBase<Interface>::selectSingleNode(BSTR expression, IXMLDOMNode** node) {
  if (!node) return E_INVALIDARG;
  *node = nullptr;
  std::vector<xmlNodePtr> found;
  HRESULT hr = Select(expression, &found);
  if (FAILED(hr)) return hr;
  if (found.empty()) return S_FALSE;
  *node = Wrap(Owner(), m_tree, found.front());
  return S_OK;
}

}  // namespace

// The document starts with one reference and QueryInterface adds the caller's. Release then gives
// up the first: on success the caller is the sole holder, and for an interface the document does
// not support the count drops to zero and the object is destroyed.
HRESULT CreateDomDocument(REFIID riid, void** out) {
  DocumentObject* document = new DocumentObject;
  HRESULT hr = document->QueryInterface(riid, out);
  document->Release();
  return hr;
}

}  // namespace sonvera::xml::detail
