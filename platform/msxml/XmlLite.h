#pragma once
// The pull reader of XmlLite over libxml2's text reader: CreateXmlReader,
// IXmlReader on an IStream of bytes (their encoding from a byte-order mark
// or the declaration). Document type definitions are prohibited unless the
// caller allows them; even then no external entity or DTD is loaded.

#include "platform/com/OleAuto.h"
#include "platform/com/Unknown.h"

SONVERA_GUID(IID_IXmlReader, 0x7279FC81, 0x709D, 0x4095, 0xB6, 0x3D, 0x69, 0xFE, 0x4B, 0x0D, 0x90, 0x30);

// Read errors: 0xC00CEE00 | libxml2's error number; a prohibited DTD:
#define WC_E_DTDPROHIBITED SONVERA_HR(0xC00CEE2D)
#define XML_E_READER_NO_INPUT SONVERA_HR(0xC00CEF07)

typedef enum XmlNodeType {
  XmlNodeType_None = 0,
  XmlNodeType_Element = 1,
  XmlNodeType_Attribute = 2,
  XmlNodeType_Text = 3,
  XmlNodeType_CDATA = 4,
  XmlNodeType_ProcessingInstruction = 7,
  XmlNodeType_Comment = 8,
  XmlNodeType_DocumentType = 10,
  XmlNodeType_Whitespace = 13,
  XmlNodeType_EndElement = 15,
  XmlNodeType_XmlDeclaration = 17,
} XmlNodeType;

typedef enum XmlReaderProperty {
  XmlReaderProperty_MultiLanguage = 0,
  XmlReaderProperty_ConformanceLevel = 1,
  XmlReaderProperty_RandomAccess = 2,
  XmlReaderProperty_XmlResolver = 3,
  XmlReaderProperty_DtdProcessing = 4,
  XmlReaderProperty_ReadState = 5,
  XmlReaderProperty_MaxElementDepth = 6,
  XmlReaderProperty_MaxEntityExpansion = 7,
} XmlReaderProperty;

typedef enum DtdProcessing {
  DtdProcessing_Prohibit = 0,
  DtdProcessing_Parse = 1,
} DtdProcessing;

// Texts handed out stay valid until the next Read or Move call.
struct IXmlReader : IUnknown {
  // An IStream (or ISequentialStream) of the document's bytes; null resets.
  STDMETHOD(SetInput)(IUnknown* input) PURE;
  STDMETHOD(GetProperty)(UINT property, LONG_PTR* value) PURE;
  // XmlReaderProperty_DtdProcessing; others E_INVALIDARG.
  STDMETHOD(SetProperty)(UINT property, LONG_PTR value) PURE;
  // S_OK with the next node, S_FALSE at the end, a failing HRESULT on an
  // error (and on every Read after it).
  STDMETHOD(Read)(XmlNodeType* nodeType) PURE;
  STDMETHOD(GetNodeType)(XmlNodeType* nodeType) PURE;
  STDMETHOD(MoveToFirstAttribute)() PURE;
  STDMETHOD(MoveToNextAttribute)() PURE;
  // S_FALSE when the element has no such attribute.
  STDMETHOD(MoveToAttributeByName)(LPCWSTR localName, LPCWSTR namespaceUri) PURE;
  STDMETHOD(MoveToElement)() PURE;
  STDMETHOD(GetQualifiedName)(LPCWSTR* name, UINT* length) PURE;
  STDMETHOD(GetNamespaceUri)(LPCWSTR* uri, UINT* length) PURE;
  STDMETHOD(GetLocalName)(LPCWSTR* name, UINT* length) PURE;
  STDMETHOD(GetPrefix)(LPCWSTR* prefix, UINT* length) PURE;
  STDMETHOD(GetValue)(LPCWSTR* value, UINT* length) PURE;
  STDMETHOD(ReadValueChunk)(WCHAR* buffer, UINT count, UINT* read) PURE;
  STDMETHOD(GetBaseUri)(LPCWSTR* uri, UINT* length) PURE;
  STDMETHOD_(BOOL, IsDefault)() PURE;
  STDMETHOD_(BOOL, IsEmptyElement)() PURE;
  STDMETHOD(GetLineNumber)(UINT* line) PURE;
  STDMETHOD(GetLinePosition)(UINT* column) PURE;
  STDMETHOD(GetAttributeCount)(UINT* count) PURE;
  STDMETHOD(GetDepth)(UINT* depth) PURE;
  STDMETHOD_(BOOL, IsEOF)() PURE;

 protected:
  ~IXmlReader() = default;
};

struct IMalloc;
// `malloc` is not used (the reader allocates from the C++ heap).
HRESULT CreateXmlReader(REFIID riid, void** reader, IMalloc* malloc);
