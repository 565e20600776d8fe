#pragma once
// The MSXML COM classes over libxml2: the DOM document (IXMLDOMDocument2 and
// its nodes), the SAX reader (ISAXXMLReader feeding an ISAXContentHandler),
// the XML writer (IMXWriter, itself a content handler) and the attribute
// builder (IMXAttributes / ISAXAttributes). Created through CoCreateInstance
// after CLSIDFromProgID with the ProgIDs MSXML registers ("Msxml2.DOMDocument.6.0",
// "msxml2.domdocument", "Microsoft.XMLDOM", "Msxml2.SAXXMLReader.6.0",
// "msxml2.MXXMLWriter", "msxml2.SAXAttributes", ...); the classes are the
// layer's own, found without any registration.
//
// There is no IDispatch here: the interfaces derive from IUnknown directly
// and declare only the calls this program makes, in MSXML's order.
//
// No document ever loads an external entity, an external DTD or anything
// over the network, whatever resolveExternals says; a reference to an
// external entity fails the load. libxml2's limits on entity expansion stay
// in force, so a document that multiplies entities fails as well.

#include "platform/com/ComApi.h"
#include "platform/com/OleAuto.h"
#include "platform/com/Unknown.h"

SONVERA_GUID(CLSID_DOMDocument, 0x2933BF90, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60);
SONVERA_GUID(CLSID_DOMDocument30, 0xF5078F32, 0xC551, 0x11D3, 0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21);
SONVERA_GUID(CLSID_DOMDocument40, 0x88D969C0, 0xF192, 0x11D4, 0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5);
SONVERA_GUID(CLSID_DOMDocument60, 0x88D96A05, 0xF192, 0x11D4, 0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5);
SONVERA_GUID(CLSID_SAXXMLReader60, 0x88D96A0C, 0xF192, 0x11D4, 0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5);
SONVERA_GUID(CLSID_MXXMLWriter60, 0x88D96A0F, 0xF192, 0x11D4, 0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5);
SONVERA_GUID(CLSID_SAXAttributes60, 0x88D96A0E, 0xF192, 0x11D4, 0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5);

SONVERA_GUID(IID_IXMLDOMNode, 0x2933BF80, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60);
SONVERA_GUID(IID_IXMLDOMNodeList, 0x2933BF82, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60);
SONVERA_GUID(IID_IXMLDOMNamedNodeMap, 0x2933BF83, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60);
SONVERA_GUID(IID_IXMLDOMElement, 0x2933BF86, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60);
SONVERA_GUID(IID_IXMLDOMDocument, 0x2933BF81, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60);
SONVERA_GUID(IID_IXMLDOMDocument2, 0x2933BF95, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60);
SONVERA_GUID(IID_IXMLDOMParseError, 0x3EFAA426, 0x272F, 0x11D2, 0x83, 0x6F, 0x00, 0x00, 0xF8, 0x7A, 0x77, 0x82);
SONVERA_GUID(IID_ISAXXMLReader, 0xA4F96ED0, 0xF829, 0x476E, 0x81, 0xC0, 0xCD, 0xC7, 0xBD, 0x2A, 0x08, 0x02);
SONVERA_GUID(IID_ISAXContentHandler, 0x1545CDFA, 0x9E4E, 0x4497, 0xA8, 0xA4, 0x2B, 0xF7, 0xD0, 0x11, 0x2C, 0x44);
SONVERA_GUID(IID_ISAXAttributes, 0xF078ABE1, 0x45D2, 0x4832, 0x91, 0xEA, 0x44, 0x66, 0xCE, 0x2F, 0x25, 0xC9);
SONVERA_GUID(IID_ISAXLocator, 0x9B7E472A, 0x0DE4, 0x4640, 0xBF, 0xF3, 0x84, 0xD3, 0x8A, 0x05, 0x1C, 0x31);
SONVERA_GUID(IID_IMXWriter, 0x4D7FF4BA, 0x1565, 0x4EA8, 0x94, 0xE1, 0x6E, 0x72, 0x4A, 0x46, 0xF9, 0x8D);
SONVERA_GUID(IID_IMXAttributes, 0xF10D27CC, 0x3EC0, 0x415C, 0x8E, 0xD8, 0x77, 0xAB, 0x1C, 0x5E, 0x72, 0x62);

typedef enum tagDOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12,
} DOMNodeType;

struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;
struct IXMLDOMDocument;

struct IXMLDOMNode : IUnknown {
  STDMETHOD(get_nodeName)(BSTR* name) PURE;
  // Text, CDATA, comment, processing instruction and attribute nodes: their
  // text as VT_BSTR; other nodes VT_NULL.
  STDMETHOD(get_nodeValue)(VARIANT* value) PURE;
  STDMETHOD(get_nodeType)(DOMNodeType* type) PURE;
  // S_FALSE and null where there is none (also below).
  STDMETHOD(get_parentNode)(IXMLDOMNode** parent) PURE;
  STDMETHOD(get_childNodes)(IXMLDOMNodeList** children) PURE;
  STDMETHOD(get_firstChild)(IXMLDOMNode** child) PURE;
  STDMETHOD(get_lastChild)(IXMLDOMNode** child) PURE;
  STDMETHOD(get_previousSibling)(IXMLDOMNode** sibling) PURE;
  STDMETHOD(get_nextSibling)(IXMLDOMNode** sibling) PURE;
  // Elements only; S_FALSE and null for other nodes.
  STDMETHOD(get_attributes)(IXMLDOMNamedNodeMap** attributes) PURE;
  // A child of another document is refused (E_INVALIDARG); one already in
  // the tree is moved. `added` may be null.
  STDMETHOD(appendChild)(IXMLDOMNode* child, IXMLDOMNode** added) PURE;
  STDMETHOD(removeChild)(IXMLDOMNode* child, IXMLDOMNode** removed) PURE;
  STDMETHOD(hasChildNodes)(VARIANT_BOOL* has) PURE;
  STDMETHOD(get_ownerDocument)(IXMLDOMDocument** document) PURE;
  // All text below the node, concatenated.
  STDMETHOD(get_text)(BSTR* text) PURE;
  STDMETHOD(put_text)(BSTR text) PURE;
  // Without a data type: the text as VT_BSTR (elements, attributes, texts).
  STDMETHOD(get_nodeTypedValue)(VARIANT* value) PURE;
  // The node and everything below it as markup.
  STDMETHOD(get_xml)(BSTR* xml) PURE;
  // XPath 1.0 from this node; an expression that does not select nodes
  // fails (E_FAIL), an empty selection is an empty list.
  STDMETHOD(selectNodes)(BSTR expression, IXMLDOMNodeList** nodes) PURE;
  // The first selected node in document order; S_FALSE and null for none.
  STDMETHOD(selectSingleNode)(BSTR expression, IXMLDOMNode** node) PURE;

 protected:
  ~IXMLDOMNode() = default;
};

struct IXMLDOMNodeList : IUnknown {
  // S_FALSE and null past the end.
  STDMETHOD(get_item)(LONG index, IXMLDOMNode** node) PURE;
  STDMETHOD(get_length)(LONG* length) PURE;
  STDMETHOD(nextNode)(IXMLDOMNode** node) PURE;
  STDMETHOD(reset)() PURE;

 protected:
  ~IXMLDOMNodeList() = default;
};

struct IXMLDOMNamedNodeMap : IUnknown {
  // By qualified name, exactly as written (case matters); S_FALSE and null
  // when there is none.
  STDMETHOD(getNamedItem)(BSTR name, IXMLDOMNode** node) PURE;
  STDMETHOD(get_item)(LONG index, IXMLDOMNode** node) PURE;
  STDMETHOD(get_length)(LONG* length) PURE;

 protected:
  ~IXMLDOMNamedNodeMap() = default;
};

struct IXMLDOMElement : IXMLDOMNode {
  STDMETHOD(get_tagName)(BSTR* name) PURE;
  // VT_BSTR, or VT_NULL with S_FALSE when the element has no such attribute.
  STDMETHOD(getAttribute)(BSTR name, VARIANT* value) PURE;
  // The value as text (VT_BSTR, numbers and VT_BOOL converted).
  STDMETHOD(setAttribute)(BSTR name, VARIANT value) PURE;
  STDMETHOD(removeAttribute)(BSTR name) PURE;

 protected:
  ~IXMLDOMElement() = default;
};

struct IXMLDOMParseError : IUnknown {
  // 0 after a successful load; otherwise a failing HRESULT-like code
  // (0xC00CE000 | libxml2's error number).
  STDMETHOD(get_errorCode)(LONG* code) PURE;
  STDMETHOD(get_url)(BSTR* url) PURE;
  STDMETHOD(get_reason)(BSTR* reason) PURE;
  STDMETHOD(get_srcText)(BSTR* text) PURE;
  STDMETHOD(get_line)(LONG* line) PURE;
  STDMETHOD(get_linepos)(LONG* column) PURE;
  STDMETHOD(get_filepos)(LONG* position) PURE;

 protected:
  ~IXMLDOMParseError() = default;
};

struct IXMLDOMDocument : IXMLDOMNode {
  STDMETHOD(get_documentElement)(IXMLDOMElement** element) PURE;
  // E_FAIL for a name that is no XML name.
  STDMETHOD(createElement)(BSTR name, IXMLDOMElement** element) PURE;
  STDMETHOD(createTextNode)(BSTR text, IXMLDOMNode** node) PURE;
  STDMETHOD(get_parseError)(IXMLDOMParseError** error) PURE;
  STDMETHOD(get_async)(VARIANT_BOOL* async) PURE;
  // Loading is always synchronous; the flag is kept.
  STDMETHOD(put_async)(VARIANT_BOOL async) PURE;
  // `source`: VT_BSTR with a Windows path or a "file://" URL. Other URLs
  // fail. S_FALSE and VARIANT_FALSE when the text is not well-formed (the
  // parse error says why); the bytes are read in their declared encoding.
  STDMETHOD(load)(VARIANT source, VARIANT_BOOL* loaded) PURE;
  STDMETHOD(loadXML)(BSTR text, VARIANT_BOOL* loaded) PURE;
  // Writes the document to a Windows path in its declared encoding (UTF-8
  // when it declares none).
  STDMETHOD(save)(VARIANT destination) PURE;
  STDMETHOD(get_validateOnParse)(VARIANT_BOOL* validate) PURE;
  // Kept, not acted on: there is no validation.
  STDMETHOD(put_validateOnParse)(VARIANT_BOOL validate) PURE;
  STDMETHOD(get_resolveExternals)(VARIANT_BOOL* resolve) PURE;
  // Kept, not acted on: externals are never loaded.
  STDMETHOD(put_resolveExternals)(VARIANT_BOOL resolve) PURE;
  STDMETHOD(get_preserveWhiteSpace)(VARIANT_BOOL* preserve) PURE;
  // Off (the default): text nodes of white space only are dropped on load.
  STDMETHOD(put_preserveWhiteSpace)(VARIANT_BOOL preserve) PURE;

 protected:
  ~IXMLDOMDocument() = default;
};

struct IXMLDOMDocument2 : IXMLDOMDocument {
  // "SelectionLanguage" ("XPath"; "XSLPattern" is taken as XPath),
  // "NewParser", "ProhibitDTD", "SelectionNamespaces" (xmlns:p='uri' list).
  // Other names E_INVALIDARG.
  STDMETHOD(setProperty)(BSTR name, VARIANT value) PURE;
  STDMETHOD(getProperty)(BSTR name, VARIANT* value) PURE;

 protected:
  ~IXMLDOMDocument2() = default;
};

// SAX.
struct ISAXAttributes;

struct ISAXLocator : IUnknown {
  STDMETHOD(getColumnNumber)(int* column) PURE;
  STDMETHOD(getLineNumber)(int* line) PURE;
  STDMETHOD(getPublicId)(const wchar_t** id) PURE;
  STDMETHOD(getSystemId)(const wchar_t** id) PURE;

 protected:
  ~ISAXLocator() = default;
};

// Texts come as pointer and length (not terminated); a failing answer of any
// callback ends the parse with that HRESULT.
struct ISAXContentHandler : IUnknown {
  STDMETHOD(putDocumentLocator)(ISAXLocator* locator) PURE;
  STDMETHOD(startDocument)() PURE;
  STDMETHOD(endDocument)() PURE;
  STDMETHOD(startPrefixMapping)(const wchar_t* prefix, int prefixLength, const wchar_t* uri, int uriLength) PURE;
  STDMETHOD(endPrefixMapping)(const wchar_t* prefix, int prefixLength) PURE;
  STDMETHOD(startElement)(const wchar_t* uri, int uriLength, const wchar_t* localName, int localNameLength,
                          const wchar_t* qName, int qNameLength, ISAXAttributes* attributes) PURE;
  STDMETHOD(endElement)(const wchar_t* uri, int uriLength, const wchar_t* localName, int localNameLength,
                        const wchar_t* qName, int qNameLength) PURE;
  STDMETHOD(characters)(const wchar_t* chars, int length) PURE;
  STDMETHOD(ignorableWhitespace)(const wchar_t* chars, int length) PURE;
  STDMETHOD(processingInstruction)(const wchar_t* target, int targetLength, const wchar_t* data, int dataLength) PURE;
  STDMETHOD(skippedEntity)(const wchar_t* name, int nameLength) PURE;

 protected:
  ~ISAXContentHandler() = default;
};

// Values point into the attribute set and stay valid while it lives
// unchanged. E_INVALIDARG for an index out of range or a name not there.
struct ISAXAttributes : IUnknown {
  STDMETHOD(getLength)(int* length) PURE;
  STDMETHOD(getURI)(int index, const wchar_t** uri, int* length) PURE;
  STDMETHOD(getLocalName)(int index, const wchar_t** name, int* length) PURE;
  STDMETHOD(getQName)(int index, const wchar_t** name, int* length) PURE;
  STDMETHOD(getName)(int index, const wchar_t** uri, int* uriLength, const wchar_t** localName,
                     int* localNameLength, const wchar_t** qName, int* qNameLength) PURE;
  STDMETHOD(getIndexFromName)(const wchar_t* uri, int uriLength, const wchar_t* localName, int localNameLength,
                              int* index) PURE;
  STDMETHOD(getIndexFromQName)(const wchar_t* qName, int qNameLength, int* index) PURE;
  STDMETHOD(getType)(int index, const wchar_t** type, int* length) PURE;
  STDMETHOD(getValue)(int index, const wchar_t** value, int* length) PURE;
  STDMETHOD(getValueFromName)(const wchar_t* uri, int uriLength, const wchar_t* localName, int localNameLength,
                              const wchar_t** value, int* valueLength) PURE;
  STDMETHOD(getValueFromQName)(const wchar_t* qName, int qNameLength, const wchar_t** value, int* valueLength) PURE;

 protected:
  ~ISAXAttributes() = default;
};

struct ISAXXMLReader : IUnknown {
  STDMETHOD(getContentHandler)(ISAXContentHandler** handler) PURE;
  STDMETHOD(putContentHandler)(ISAXContentHandler* handler) PURE;
  // `source`: VT_BSTR with the XML text, or VT_UNKNOWN of an IStream with
  // its bytes.
  STDMETHOD(parse)(VARIANT source) PURE;
  // "file://localhost/X:\dir\name.xml", "file:///X:/dir/name.xml" or a plain
  // Windows path; other schemes E_INVALIDARG. A text that is not
  // well-formed ends, after the events up to the error, with a failing
  // 0xC00CE000 | libxml2's error number; a callback's failure ends it with
  // that HRESULT. Internal entities arrive as characters; a reference to an
  // external one fails the parse.
  STDMETHOD(parseURL)(const wchar_t* url) PURE;

 protected:
  ~ISAXXMLReader() = default;
};

// The writer turns content-handler calls into text; QueryInterface gives its
// ISAXContentHandler. get_output answers the text so far as VT_BSTR, or the
// stream it writes to.
struct IMXWriter : IUnknown {
  // VT_EMPTY: a string (the default). VT_UNKNOWN: an IStream that
  // endDocument and flush write the text to, encoded as `encoding` says:
  // "UTF-16" (little-endian, after a byte-order mark when asked) or "UTF-8";
  // for other encodings those calls fail with E_INVALIDARG.
  STDMETHOD(put_output)(VARIANT destination) PURE;
  STDMETHOD(get_output)(VARIANT* destination) PURE;
  // The encoding named in the declaration ("UTF-16" by default).
  STDMETHOD(put_encoding)(BSTR encoding) PURE;
  STDMETHOD(get_encoding)(BSTR* encoding) PURE;
  // FF FE before UTF-16 bytes written to a stream (on by default). A string
  // output has no bytes to mark: its caller writes the mark with them.
  STDMETHOD(put_byteOrderMark)(VARIANT_BOOL mark) PURE;
  STDMETHOD(get_byteOrderMark)(VARIANT_BOOL* mark) PURE;
  // Each element on a line of its own, nested elements indented by a tab.
  STDMETHOD(put_indent)(VARIANT_BOOL indent) PURE;
  STDMETHOD(get_indent)(VARIANT_BOOL* indent) PURE;
  // standalone="yes" in the declaration.
  STDMETHOD(put_standalone)(VARIANT_BOOL standalone) PURE;
  STDMETHOD(get_standalone)(VARIANT_BOOL* standalone) PURE;
  STDMETHOD(put_omitXMLDeclaration)(VARIANT_BOOL omit) PURE;
  STDMETHOD(get_omitXMLDeclaration)(VARIANT_BOOL* omit) PURE;
  STDMETHOD(flush)() PURE;

 protected:
  ~IMXWriter() = default;
};

// QueryInterface gives its ISAXAttributes.
struct IMXAttributes : IUnknown {
  STDMETHOD(addAttribute)(BSTR uri, BSTR localName, BSTR qName, BSTR type, BSTR value) PURE;
  STDMETHOD(clear)() PURE;
  STDMETHOD(removeAttribute)(int index) PURE;
  STDMETHOD(setValue)(int index, BSTR value) PURE;

 protected:
  ~IMXAttributes() = default;
};

namespace sonvera::xml {
// Registers the classes above with the COM layer; linking platform_msxml
// does it at start, so only programs that load the layer dynamically call it.
void RegisterMsXmlClasses();
}  // namespace sonvera::xml
