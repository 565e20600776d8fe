// The XmlLite pull reader over libxml2's streaming text reader. Nodes come
// as the text is parsed, so a reader sees everything before an error.

#include <libxml/xmlreader.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/com/Stream.h"
#include "platform/msxml/XmlLite.h"
#include "platform/msxml/detail/Libxml.h"

namespace sonvera::xml::detail {

namespace {

// Base of the read errors; the low byte carries the libxml2 code. The cast is needed because the
// value does not fit a positive HRESULT.
constexpr HRESULT kReadFailure = static_cast<HRESULT>(0xC00CEE00u);

// Holds the whole input in m_bytes and steps a libxml2 reader over it. Three fields track the
// state: m_failure is the first error seen, which may still be waiting behind good nodes, m_ended
// says that it has been returned, and m_eof marks a clean end. SetInput starts over with all of
// them, but the DTD setting survives.
class PullReader final : public sonvera::com::SingleInterfaceObject<IXmlReader, IID_IXmlReader> {
 public:
  PullReader() { InitLibxml(); }

  STDMETHODIMP SetInput(IUnknown* input) override {
    // The old input goes first, so after any failure below Read answers XML_E_READER_NO_INPUT
    // instead of continuing the former document.
    Close();
    if (input == nullptr) return S_OK;
    ISequentialStream* stream = nullptr;
    if (FAILED(input->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&stream))) &&
        FAILED(input->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream))))
      return E_NOINTERFACE;
    char buffer[65536];
    HRESULT hr = S_OK;
    while (true) {
      ULONG got = 0;
      hr = stream->Read(buffer, sizeof buffer, &got);
      if (FAILED(hr)) break;
      // Appended before the end test, since a stream may return its last bytes together with
      // S_FALSE.
      m_bytes.append(buffer, got);
      if (got == 0 || hr == S_FALSE) {
        hr = S_OK;
        break;
      }
      // Keeps the size within the int that xmlReaderForMemory takes. The test follows the append,
      // so the total can pass 1073741824 by at most one 65536-byte buffer, still below the int
      // limit of 2147483647.
      if (m_bytes.size() > (1u << 30)) {
        hr = E_OUTOFMEMORY;
        break;
      }
    }
    // Balances the QueryInterface above; from here on the reader needs only m_bytes.
    stream->Release();
    if (FAILED(hr)) {
      m_bytes.clear();
      return hr;
    }
    m_reader = xmlReaderForMemory(m_bytes.data(), static_cast<int>(m_bytes.size()), nullptr, nullptr, kSafeOptions);
    // Empty input is reported as a document error, 0xC00CEE00 | 4 = 0xC00CEE04, and not as lack of
    // memory.
    if (m_reader == nullptr) return m_bytes.empty() ? kReadFailure | XML_ERR_DOCUMENT_EMPTY : E_OUTOFMEMORY;
    // The handler gets a raw pointer to this object, which stays valid because the destructor
    // frees the reader through Close.
    xmlTextReaderSetStructuredErrorHandler(m_reader, &OnError, this);
    return S_OK;
  }
  STDMETHODIMP GetProperty(UINT property, LONG_PTR* value) override {
    if (!value) return E_INVALIDARG;
    if (property != XmlReaderProperty_DtdProcessing) return E_INVALIDARG;
    *value = m_dtd;
    return S_OK;
  }
  STDMETHODIMP SetProperty(UINT property, LONG_PTR value) override {
    if (property != XmlReaderProperty_DtdProcessing) return E_INVALIDARG;
    if (value != DtdProcessing_Prohibit && value != DtdProcessing_Parse) return E_INVALIDARG;
    // Consulted when Read meets the document type node, so it may be set before or after SetInput.
    m_dtd = value;
    return S_OK;
  }
  STDMETHODIMP Read(XmlNodeType* nodeType) override {
    if (nodeType) *nodeType = XmlNodeType_None;
    if (m_reader == nullptr) return XML_E_READER_NO_INPUT;
    // Errors are final: libxml2 is not called again, and the same code is returned until SetInput.
    if (m_ended) return m_failure;
    if (m_eof) return S_FALSE;
    while (true) {
      // libxml2 parses ahead: an error may be known while nodes before it
      // are still to come, so it counts only once the reader stops.
      const int step = xmlTextReaderRead(m_reader);
      // A recoverable error lets the reader run to the end of the text. The end is then reported
      // as that failure and not as S_FALSE.
      if (step == 0 && SUCCEEDED(m_failure)) {
        m_eof = true;
        return S_FALSE;
      }
      if (step <= 0) {
        // The reader stopped without reporting an error through OnError, so a general code,
        // 0xC00CEE01, stands in; m_failure must not stay S_OK here.
        if (SUCCEEDED(m_failure)) m_failure = kReadFailure | XML_ERR_INTERNAL_ERROR;
        m_ended = true;
        return m_failure;
      }
      const XmlNodeType type = TypeOf(xmlTextReaderNodeType(m_reader));
      if (type == XmlNodeType_DocumentType && m_dtd == DtdProcessing_Prohibit) {
        // Replaces a parse error that may already be recorded. Nodes ahead of the document type,
        // such as comments, have been delivered by then.
        m_failure = WC_E_DTDPROHIBITED;
        m_ended = true;
        return m_failure;
      }
      // Entity references (only possible where a DTD is allowed) and the
      // DTD's internals are not shown.
      if (type == XmlNodeType_None) continue;
      if (nodeType) *nodeType = type;
      return S_OK;
    }
  }
  STDMETHODIMP GetNodeType(XmlNodeType* nodeType) override {
    if (!nodeType) return E_INVALIDARG;
    *nodeType = m_reader && !m_eof ? TypeOf(xmlTextReaderNodeType(m_reader)) : XmlNodeType_None;
    return S_OK;
  }
  STDMETHODIMP MoveToFirstAttribute() override { return Move(xmlTextReaderMoveToFirstAttribute); }
  STDMETHODIMP MoveToNextAttribute() override { return Move(xmlTextReaderMoveToNextAttribute); }
  STDMETHODIMP MoveToAttributeByName(LPCWSTR localName, LPCWSTR namespaceUri) override {
    if (!localName) return E_INVALIDARG;
    if (m_reader == nullptr) return E_PENDING;
    const std::string name = Utf8(localName, wcslen(localName));
    const std::string uri = namespaceUri ? Utf8(namespaceUri, wcslen(namespaceUri)) : std::string();
    // An empty namespace is no namespace: the attribute is looked up by name.
    const int found = uri.empty() ? xmlTextReaderMoveToAttribute(m_reader, X(name))
                                  : xmlTextReaderMoveToAttributeNs(m_reader, X(name), X(uri));
    // libxml2 answers 1 for found, 0 for not found and -1 for an error.
    if (found < 0) return E_FAIL;
    return found == 1 ? S_OK : S_FALSE;
  }
  STDMETHODIMP MoveToElement() override {
    if (m_reader == nullptr) return E_PENDING;
    // S_FALSE also when the reader was not on an attribute and so had nowhere to move.
    return xmlTextReaderMoveToElement(m_reader) == 1 ? S_OK : S_FALSE;
  }
  STDMETHODIMP GetQualifiedName(LPCWSTR* name, UINT* length) override {
    return Text(m_qualified, m_reader ? xmlTextReaderConstName(m_reader) : nullptr, name, length, true);
  }
  STDMETHODIMP GetNamespaceUri(LPCWSTR* uri, UINT* length) override {
    return Text(m_uri, m_reader ? xmlTextReaderConstNamespaceUri(m_reader) : nullptr, uri, length, false);
  }
  STDMETHODIMP GetLocalName(LPCWSTR* name, UINT* length) override {
    return Text(m_local, m_reader ? xmlTextReaderConstLocalName(m_reader) : nullptr, name, length, true);
  }
  STDMETHODIMP GetPrefix(LPCWSTR* prefix, UINT* length) override {
    return Text(m_prefix, m_reader ? xmlTextReaderConstPrefix(m_reader) : nullptr, prefix, length, false);
  }
  STDMETHODIMP GetValue(LPCWSTR* value, UINT* length) override {
    return Text(m_value, m_reader ? xmlTextReaderConstValue(m_reader) : nullptr, value, length, false);
  }
  STDMETHODIMP ReadValueChunk(WCHAR* buffer, UINT count, UINT* read) override {
    if (read) *read = 0;
    // Reports zero characters and S_FALSE, so a caller's chunk loop ends on its first call.
    return buffer || count == 0 ? S_FALSE : E_INVALIDARG;  // whole values come through GetValue
  }
  STDMETHODIMP GetBaseUri(LPCWSTR* uri, UINT* length) override {
    if (!uri) return E_INVALIDARG;
    *uri = L"";
    if (length) *length = 0;
    return S_OK;
  }
  STDMETHODIMP_(BOOL) IsDefault() override { return m_reader && xmlTextReaderIsDefault(m_reader) == 1; }
  STDMETHODIMP_(BOOL) IsEmptyElement() override {
    // True for <a/> but not for <a></a>. No end element follows the first form, so callers that
    // track nesting must ask here.
    return m_reader && !m_eof && xmlTextReaderIsEmptyElement(m_reader) == 1;
  }
  STDMETHODIMP GetLineNumber(UINT* line) override {
    if (!line) return E_INVALIDARG;
    *line = m_reader ? static_cast<UINT>(xmlTextReaderGetParserLineNumber(m_reader)) : 0;
    return S_OK;
  }
  STDMETHODIMP GetLinePosition(UINT* column) override {
    if (!column) return E_INVALIDARG;
    *column = m_reader ? static_cast<UINT>(xmlTextReaderGetParserColumnNumber(m_reader)) : 0;
    return S_OK;
  }
  STDMETHODIMP GetAttributeCount(UINT* count) override {
    if (!count) return E_INVALIDARG;
    // libxml2 returns -1 on an error; the clamp below keeps that from becoming a huge UINT.
    const int n = m_reader ? xmlTextReaderAttributeCount(m_reader) : 0;
    *count = n > 0 ? static_cast<UINT>(n) : 0;
    return S_OK;
  }
  STDMETHODIMP GetDepth(UINT* depth) override {
    if (!depth) return E_INVALIDARG;
    const int d = m_reader ? xmlTextReaderDepth(m_reader) : 0;
    *depth = d > 0 ? static_cast<UINT>(d) : 0;
    return S_OK;
  }
  STDMETHODIMP_(BOOL) IsEOF() override { return m_eof; }

 private:
  ~PullReader() override { Close(); }

  void Close() {
    // The reader may still refer to m_bytes, so it must be freed before they are cleared.
    if (m_reader) xmlFreeTextReader(m_reader);
    m_reader = nullptr;
    m_bytes.clear();
    m_failure = S_OK;
    m_eof = false;
    m_ended = false;
  }

  static void OnError(void* self, xmlErrorPtr error) {
    auto* reader = static_cast<PullReader*>(self);
    // Warnings do not make a document fail.
    if (error == nullptr || error->level < XML_ERR_ERROR) return;
    // The first error wins, as later ones often follow from it. A mismatched end tag, code 76 or
    // 0x4C, becomes 0xC00CEE4C.
    if (SUCCEEDED(reader->m_failure)) reader->m_failure = kReadFailure | (error->code & 0xFF);
  }

  static XmlNodeType TypeOf(int type) {
    switch (type) {
      case XML_READER_TYPE_ELEMENT: return XmlNodeType_Element;
      case XML_READER_TYPE_ATTRIBUTE: return XmlNodeType_Attribute;
      case XML_READER_TYPE_TEXT: return XmlNodeType_Text;
      case XML_READER_TYPE_CDATA: return XmlNodeType_CDATA;
      case XML_READER_TYPE_PROCESSING_INSTRUCTION: return XmlNodeType_ProcessingInstruction;
      case XML_READER_TYPE_COMMENT: return XmlNodeType_Comment;
      case XML_READER_TYPE_DOCUMENT_TYPE: return XmlNodeType_DocumentType;
      case XML_READER_TYPE_WHITESPACE:
      case XML_READER_TYPE_SIGNIFICANT_WHITESPACE: return XmlNodeType_Whitespace;
      case XML_READER_TYPE_END_ELEMENT: return XmlNodeType_EndElement;
      // Read skips whatever maps to None, so a node type added to libxml2 stays hidden until it
      // gets a case here.
      default: return XmlNodeType_None;
    }
  }

  // Shared by the two attribute steps; S_FALSE means there is no first or next attribute.
  HRESULT Move(int (*move)(xmlTextReaderPtr)) {
    if (m_reader == nullptr) return E_PENDING;
    const int moved = move(m_reader);
    if (moved < 0) return E_FAIL;
    return moved == 1 ? S_OK : S_FALSE;
  }

  // Converts into the caller's store and hands out a pointer to it. With needed set, as for the
  // two name getters, a missing string gives S_FALSE; a missing prefix, namespace or value is
  // still S_OK.
  static HRESULT Text(std::wstring& store, const xmlChar* text, LPCWSTR* out, UINT* length, bool needed) {
    if (!out) return E_INVALIDARG;
    store = Wide(text);
    *out = store.c_str();
    if (length) *length = static_cast<UINT>(store.size());
    return text != nullptr || !needed ? S_OK : S_FALSE;
  }

  std::string m_bytes;
  xmlTextReaderPtr m_reader = nullptr;
  LONG_PTR m_dtd = DtdProcessing_Prohibit;
  HRESULT m_failure = S_OK;
  bool m_eof = false;
  bool m_ended = false;  // by an error, which every later Read repeats
  // One store for each getter, so fetching a value does not disturb a name fetched before it.
  std::wstring m_qualified, m_uri, m_local, m_prefix, m_value;
};

}  // namespace

}  // namespace sonvera::xml::detail

HRESULT CreateXmlReader(REFIID riid, void** reader, IMalloc*) {
  if (!reader) return E_INVALIDARG;
  *reader = nullptr;
  auto* object = new sonvera::xml::detail::PullReader;
  HRESULT hr = object->QueryInterface(riid, reader);
  // Drops the creating reference. After a successful QueryInterface the caller's reference keeps
  // the object; after a failed one this destroys it.
  object->Release();
  return hr;
}
