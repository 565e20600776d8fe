// The SAX reader over libxml2's SAX2 parser, the attribute set it hands to
// content handlers (also the SAXAttributes class), and the XML writer.

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <atomic>
#include <cwchar>
#include <string_view>
#include <string>
#include <vector>

#include "platform/com/Stream.h"
#include "platform/msxml/MsXml.h"
#include "platform/msxml/detail/Classes.h"
#include "platform/msxml/detail/Files.h"
#include "platform/msxml/detail/Libxml.h"
#include "platform/win32/base/Text.h"

namespace sonvera::xml::detail {

namespace {

// Turns XML into content-handler calls and content-handler calls into XML text. Reader gathers its
// whole input as bytes, runs libxml2's SAX2 parser over them and passes what it reports to the
// ISAXContentHandler, which has to be set before a parse. The static callbacks reach their parse
// through a Run record hung on the parser context; the first failing HRESULT stored there stops
// the parser and becomes the result. Each start tag gets an AttributeSet of its own. Writer
// implements the same handler interface and collects markup in a buffer, which stays as the string
// output or is encoded to a stream by flush and endDocument.
constexpr HRESULT kParseFailure = static_cast<HRESULT>(0xC00CE000u);

// The length comes from the BSTR itself, so embedded null characters survive; a null BSTR counts
// as the empty string.
std::wstring FromBstr(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// Handler texts are not terminated, so the length decides where they end. A null pointer or a
// length of zero or less gives an empty string.
std::wstring Span(const wchar_t* text, int length) {
  if (text == nullptr || length <= 0) return std::wstring();
  return std::wstring(text, static_cast<size_t>(length));
}

std::wstring U(const xmlChar* s) { return Wide(s); }

// One attribute set type serves the reader (filled per element) and the
// SAXAttributes class the writer's callers build.
class AttributeSet final : public ISAXAttributes, public IMXAttributes {
 public:
  // addAttribute fills this by position, so the order of the fields has to match its brace list.
  struct Entry {
    std::wstring uri, localName, qName, type, value;
  };

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Both bases bring an IUnknown of their own. IUnknown is answered through the same base each
    // time, so that callers comparing identities get equal pointers, and the casts adjust the
    // address for the interface asked for.
    if (riid == IID_IUnknown || riid == IID_IMXAttributes) {
      *out = static_cast<IMXAttributes*>(this);
    } else if (riid == IID_ISAXAttributes) {
      *out = static_cast<ISAXAttributes*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because m_refs no longer exists after the delete.
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  // ISAXAttributes
  STDMETHODIMP getLength(int* length) override {
    if (!length) return E_POINTER;
    *length = static_cast<int>(m_entries.size());
    return S_OK;
  }
  STDMETHODIMP getURI(int index, const wchar_t** uri, int* length) override {
    return Field(index, &Entry::uri, uri, length);
  }
  STDMETHODIMP getLocalName(int index, const wchar_t** name, int* length) override {
    return Field(index, &Entry::localName, name, length);
  }
  STDMETHODIMP getQName(int index, const wchar_t** name, int* length) override {
    return Field(index, &Entry::qName, name, length);
  }
  STDMETHODIMP getName(int index, const wchar_t** uri, int* uriLength, const wchar_t** localName,
                       int* localNameLength, const wchar_t** qName, int* qNameLength) override {
    HRESULT hr = Field(index, &Entry::uri, uri, uriLength);
    if (SUCCEEDED(hr)) hr = Field(index, &Entry::localName, localName, localNameLength);
    if (SUCCEEDED(hr)) hr = Field(index, &Entry::qName, qName, qNameLength);
    return hr;
  }
  STDMETHODIMP getIndexFromName(const wchar_t* uri, int uriLength, const wchar_t* localName, int localNameLength,
                                int* index) override {
    if (!index) return E_POINTER;
    *index = FindByName(uri, uriLength, localName, localNameLength);
    // On a miss the caller's index has already been set to -1.
    return *index < 0 ? E_INVALIDARG : S_OK;
  }
  STDMETHODIMP getIndexFromQName(const wchar_t* qName, int qNameLength, int* index) override {
    if (!index) return E_POINTER;
    *index = FindByQName(qName, qNameLength);
    return *index < 0 ? E_INVALIDARG : S_OK;
  }
  STDMETHODIMP getType(int index, const wchar_t** type, int* length) override {
    return Field(index, &Entry::type, type, length);
  }
  STDMETHODIMP getValue(int index, const wchar_t** value, int* length) override {
    return Field(index, &Entry::value, value, length);
  }
  STDMETHODIMP getValueFromName(const wchar_t* uri, int uriLength, const wchar_t* localName, int localNameLength,
                                const wchar_t** value, int* valueLength) override {
    if (!value || !valueLength) return E_POINTER;
    // A name that is not found gives index -1, which Field refuses with E_INVALIDARG like any
    // other index out of range.
    return Field(FindByName(uri, uriLength, localName, localNameLength), &Entry::value, value, valueLength);
  }
  STDMETHODIMP getValueFromQName(const wchar_t* qName, int qNameLength, const wchar_t** value,
                                 int* valueLength) override {
    if (!value || !valueLength) return E_POINTER;
    return Field(FindByQName(qName, qNameLength), &Entry::value, value, valueLength);
  }

  // IMXAttributes
  STDMETHODIMP addAttribute(BSTR uri, BSTR localName, BSTR qName, BSTR type, BSTR value) override {
    // Names are not compared with those already there: a second entry of the same name is
    // appended, and lookups by name go on finding the earlier one.
    m_entries.push_back({FromBstr(uri), FromBstr(localName), FromBstr(qName), FromBstr(type), FromBstr(value)});
    return S_OK;
  }
  STDMETHODIMP clear() override {
    m_entries.clear();
    return S_OK;
  }
  STDMETHODIMP removeAttribute(int index) override {
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) return E_INVALIDARG;
    // The entries behind it move down by one, so indexes a caller holds for them are then one too
    // high.
    m_entries.erase(m_entries.begin() + index);
    return S_OK;
  }
  STDMETHODIMP setValue(int index, BSTR value) override {
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) return E_INVALIDARG;
    m_entries[static_cast<size_t>(index)].value = FromBstr(value);
    return S_OK;
  }

  // Lets the reader put its converted strings straight in, without making BSTRs for addAttribute.
  std::vector<Entry>& Entries() { return m_entries; }

 private:
  // Private, so that the object can end only through Release and not on the stack or by a delete
  // elsewhere.
  ~AttributeSet() = default;

  // All the getters end here; the member pointer picks the string. The text handed out is the
  // stored string itself, not a copy, so changing or removing the entry can invalidate it.
  HRESULT Field(int index, std::wstring Entry::*field, const wchar_t** text, int* length) const {
    if (!text || !length) return E_POINTER;
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) return E_INVALIDARG;
    const std::wstring& value = m_entries[static_cast<size_t>(index)].*field;
    *text = value.c_str();
    *length = static_cast<int>(value.size());
    return S_OK;
  }
  // The writer's callers give only qualified names; an attribute without a
  // local name is found by its qualified name when it has no prefix.
  int FindByName(const wchar_t* uri, int uriLength, const wchar_t* localName, int localNameLength) const {
    const std::wstring u = Span(uri, uriLength);
    const std::wstring l = Span(localName, localNameLength);
    for (size_t i = 0; i < m_entries.size(); ++i) {
      const Entry& e = m_entries[i];
      // An entry with only the qualified name "id" is found as local name "id" with an empty URI.
      // One with only "a:id" is not found as "id", because the whole qualified name is compared.
      const std::wstring& local = e.localName.empty() ? e.qName : e.localName;
      if (e.uri == u && local == l) return static_cast<int>(i);
    }
    return -1;
  }
  int FindByQName(const wchar_t* qName, int qNameLength) const {
    const std::wstring q = Span(qName, qNameLength);
    for (size_t i = 0; i < m_entries.size(); ++i)
      if (m_entries[i].qName == q) return static_cast<int>(i);
    return -1;
  }

  std::vector<Entry> m_entries;
  // Starts at one for whoever creates the set; that reference must be released even when
  // QueryInterface has handed out another.
  std::atomic<ULONG> m_refs{1};
};

// Where the parse is; valid while the reader parses.
class Locator final : public sonvera::com::SingleInterfaceObject<ISAXLocator, IID_ISAXLocator> {
 public:
  STDMETHODIMP getColumnNumber(int* column) override {
    if (!column) return E_POINTER;
    *column = m_ctxt && m_ctxt->input ? m_ctxt->input->col : 0;
    return m_ctxt ? S_OK : E_FAIL;
  }
  STDMETHODIMP getLineNumber(int* line) override {
    if (!line) return E_POINTER;
    *line = m_ctxt && m_ctxt->input ? m_ctxt->input->line : 0;
    return m_ctxt ? S_OK : E_FAIL;
  }
  STDMETHODIMP getPublicId(const wchar_t** id) override {
    if (!id) return E_POINTER;
    *id = L"";
    return S_OK;
  }
  STDMETHODIMP getSystemId(const wchar_t** id) override {
    if (!id) return E_POINTER;
    *id = m_url.c_str();
    return S_OK;
  }
  // Borrowed from Parse, which sets it before the handler sees the locator and clears it before
  // the context is freed.
  xmlParserCtxtPtr m_ctxt = nullptr;
  // Empty for a parse from a string or stream. getSystemId hands out a pointer into it, so it
  // stays unchanged once the handler has the locator.
  std::wstring m_url;
};

class Reader final : public sonvera::com::SingleInterfaceObject<ISAXXMLReader, IID_ISAXXMLReader> {
 public:
  STDMETHODIMP getContentHandler(ISAXContentHandler** handler) override {
    if (!handler) return E_POINTER;
    *handler = m_handler;
    if (m_handler) m_handler->AddRef();
    return S_OK;
  }
  STDMETHODIMP putContentHandler(ISAXContentHandler* handler) override {
    // The new handler is counted before the old one is released; otherwise setting the same
    // handler again could destroy it in between.
    if (handler) handler->AddRef();
    if (m_handler) m_handler->Release();
    m_handler = handler;
    return S_OK;
  }
  STDMETHODIMP parse(VARIANT source) override {
    // The text is converted to UTF-8 here, so its encoding is named outright: a declaration inside
    // it may still say UTF-16, which no longer describes these bytes.
    if (source.vt == VT_BSTR) return Parse(win32::WideToUtf8(FromBstr(source.bstrVal)), "UTF-8", L"");
    if (source.vt == VT_UNKNOWN && source.punkVal) {
      IStream* stream = nullptr;
      if (FAILED(source.punkVal->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream))))
        return E_INVALIDARG;
      std::string bytes;
      char buffer[65536];
      HRESULT hr = S_OK;
      while (true) {
        ULONG got = 0;
        hr = stream->Read(buffer, sizeof buffer, &got);
        if (FAILED(hr)) break;
        // Appended before the end is tested, since the read that answers S_FALSE can still have
        // delivered the last bytes.
        bytes.append(buffer, got);
        if (got == 0 || hr == S_FALSE) {
          hr = S_OK;
          break;
        }
        // Stops a stream that does not end: once more than 1,073,741,824 bytes have been gathered,
        // reading is given up. This stays below the INT32_MAX limit in Parse.
        if (bytes.size() > (1u << 30)) {
          hr = E_OUTOFMEMORY;
          break;
        }
      }
      // Released before the result is looked at, so the failing and the successful path both give
      // the reference back.
      stream->Release();
      if (FAILED(hr)) return hr;
      // With no encoding named, the parser finds it from the byte-order mark or the declaration.
      return Parse(bytes, nullptr, L"");
    }
    return E_INVALIDARG;
  }
  STDMETHODIMP parseURL(const wchar_t* url) override {
    if (!url) return E_INVALIDARG;
    std::wstring path;
    if (!WindowsPathOfUrl(url, &path)) return E_INVALIDARG;
    std::string bytes;
    HRESULT hr = ReadWholeFile(path, &bytes);
    if (FAILED(hr)) return hr;
    // The URL goes along as the caller wrote it, not as the converted path, because the locator
    // reports it as the system id.
    return Parse(bytes, nullptr, url);
  }

 private:
  ~Reader() override {
    if (m_handler) m_handler->Release();
  }

  // The state of one parse, living on the stack of Parse. It holds the handler the parse began
  // with, so putContentHandler called from a callback takes effect only for the next parse.
  struct Run {
    Reader* reader;
    xmlParserCtxtPtr ctxt;
    ISAXContentHandler* handler;
    HRESULT failure = S_OK;
    // The prefixes each open element mapped, for endPrefixMapping.
    std::vector<std::vector<std::wstring>> prefixes;
  };

  static Run* RunOf(void* ctx) {
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    // libxml2 passes the parser context as ctx; its _private leads to the EntityGuard, whose owner
    // is the Run. This holds only from the GuardEntities call in Parse until _private is cleared
    // there.
    return static_cast<Run*>(static_cast<EntityGuard*>(ctxt->_private)->owner);
  }
  static void Fail(Run* run, HRESULT hr) {
    // Only the first failure is kept, so a callback that still runs while the parser winds down
    // cannot replace the cause.
    if (SUCCEEDED(run->failure)) run->failure = hr;
    // This only makes xmlParseDocument return early; the HRESULT itself travels back in
    // run->failure.
    xmlStopParser(run->ctxt);
  }
  // The return value tells the callback whether to go on. S_FALSE counts as success, as with
  // SUCCEEDED.
  static bool Check(Run* run, HRESULT hr) {
    if (FAILED(hr)) Fail(run, hr);
    return SUCCEEDED(hr);
  }

  static void OnStartDocument(void* ctx) {
    // libxml2's own start makes the document record that entity
    // declarations of the internal subset are kept in.
    xmlSAX2StartDocument(ctx);
    Run* run = RunOf(ctx);
    Check(run, run->handler->startDocument());
  }
  static void OnEndDocument(void* ctx) {
    Run* run = RunOf(ctx);
    // libxml2 ends the document after a fatal error too; MSXML does not.
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    // Parse reports a refused external entity as a failure even if the context still counts as
    // well-formed, so the handler must not be told of a finished document either.
    const bool refused = static_cast<EntityGuard*>(ctxt->_private)->refused;
    if (SUCCEEDED(run->failure) && ctxt->wellFormed && !refused) Check(run, run->handler->endDocument());
  }
  static void OnStartElement(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                             int namespaceCount, const xmlChar** namespaces, int attributeCount, int,
                             const xmlChar** attributes) {
    Run* run = RunOf(ctx);
    std::vector<std::wstring> mapped;
    for (int i = 0; i < namespaceCount; ++i) {
      // The array holds pairs of prefix and URI: the second mapping, i = 1, is at positions 2 and
      // 3.
      const std::wstring p = U(namespaces[2 * i]);
      const std::wstring u = U(namespaces[2 * i + 1]);
      if (!Check(run, run->handler->startPrefixMapping(p.c_str(), static_cast<int>(p.size()), u.c_str(),
                                                      static_cast<int>(u.size()))))
        return;
      mapped.push_back(p);
    }
    // Pushed for elements without mappings too, as an empty list, because OnEndElement takes one
    // list off for each end tag.
    run->prefixes.push_back(std::move(mapped));
    // A new set for each element, so a handler that takes its own reference can keep the
    // attributes after the call without later elements overwriting them.
    AttributeSet* set = new AttributeSet;
    for (int i = 0; i < attributeCount; ++i) {
      // Each attribute takes five pointers: local name, prefix, URI, start of value, end of value.
      // The second one therefore begins at position 5, with its value between the pointers at 8
      // and 9.
      const xmlChar** a = attributes + 5 * i;
      AttributeSet::Entry e;
      e.localName = U(a[0]);
      // Prefix "a" and local name "id" give "a:id"; without a prefix the qualified name is the
      // local name.
      e.qName = a[1] ? U(a[1]) + L':' + e.localName : e.localName;
      e.uri = U(a[2]);
      // Every attribute is reported as CDATA, even where the internal subset declares another
      // type.
      e.type = L"CDATA";
      // The value is not terminated; its length is the distance between the two pointers.
      e.value = win32::Utf8ToWide(
          std::string_view(reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3])));
      set->Entries().push_back(std::move(e));
    }
    const std::wstring l = U(localName);
    const std::wstring q = prefix ? U(prefix) + L':' + l : l;
    const std::wstring u = U(uri);
    // The answer is not branched on, because the set has to be released whether or not the handler
    // failed.
    Check(run, run->handler->startElement(u.c_str(), static_cast<int>(u.size()), l.c_str(), static_cast<int>(l.size()),
                                          q.c_str(), static_cast<int>(q.size()), set));
    set->Release();
  }
  static void OnEndElement(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    Run* run = RunOf(ctx);
    const std::wstring l = U(localName);
    const std::wstring q = prefix ? U(prefix) + L':' + l : l;
    const std::wstring u = U(uri);
    // The element ends before its prefixes do, the reverse of the start, where the mappings come
    // before startElement.
    if (!Check(run, run->handler->endElement(u.c_str(), static_cast<int>(u.size()), l.c_str(),
                                             static_cast<int>(l.size()), q.c_str(), static_cast<int>(q.size()))))
      return;
    if (run->prefixes.empty()) return;
    for (const std::wstring& p : run->prefixes.back())
      if (!Check(run, run->handler->endPrefixMapping(p.c_str(), static_cast<int>(p.size())))) return;
    // Removed only after the loop, which reads this very list by reference.
    run->prefixes.pop_back();
  }
  static void OnCharacters(void* ctx, const xmlChar* chars, int length) {
    Run* run = RunOf(ctx);
    // The incoming length counts UTF-8 bytes, the outgoing one wide characters: "é" arrives with
    // length 2 and is passed on with length 1.
    const std::wstring text =
        win32::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(chars), static_cast<size_t>(length)));
    Check(run, run->handler->characters(text.c_str(), static_cast<int>(text.size())));
  }
  // A reference to an entity that may be declared in the external subset,
  // which is never read.
  static void OnSkippedEntity(void* ctx, const xmlChar* name) {
    Run* run = RunOf(ctx);
    const std::wstring n = U(name);
    Check(run, run->handler->skippedEntity(n.c_str(), static_cast<int>(n.size())));
  }
  static void OnProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
    Run* run = RunOf(ctx);
    const std::wstring t = U(target);
    const std::wstring d = U(data);
    Check(run, run->handler->processingInstruction(t.c_str(), static_cast<int>(t.size()), d.c_str(),
                                                   static_cast<int>(d.size())));
  }

  // Each path that gets past creating the context runs through the clean-up at the end, so a new
  // error case should set hr rather than return.
  HRESULT Parse(const std::string& bytes, const char* encoding, const std::wstring& url) {
    if (!m_handler) return E_FAIL;
    InitLibxml();
    // libxml2 takes the size as an int, so the cast below is only valid up to this limit.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return E_OUTOFMEMORY;
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
    // Empty input gives no context and is reported as a parse error: libxml2's number 4 makes
    // 0xC00CE004. For other input a null context is taken as lack of memory.
    if (ctxt == nullptr) return bytes.empty() ? kParseFailure | XML_ERR_DOCUMENT_EMPTY : E_OUTOFMEMORY;
    // Internal entities are given as text, as MSXML's reader gives them; the
    // guard keeps external ones out, and libxml2's expansion limits hold.
    xmlCtxtUseOptions(ctxt, kSafeOptions | XML_PARSE_NOENT);
    if (encoding != nullptr) {
      if (xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding)) xmlSwitchToEncoding(ctxt, handler);
    }
    // The table is changed after xmlCtxtUseOptions, which may alter entries in it too. The entries
    // for declaring and looking up entities are not replaced here, as internal entities depend on
    // them.
    xmlSAXHandlerPtr sax = ctxt->sax;
    sax->startDocument = &OnStartDocument;
    sax->endDocument = &OnEndDocument;
    sax->startElementNs = &OnStartElement;
    sax->endElementNs = &OnEndElement;
    // The older element callbacks are cleared so that elements arrive only through the
    // namespace-aware pair.
    sax->startElement = nullptr;
    sax->endElement = nullptr;
    sax->characters = &OnCharacters;
    // CDATA sections and ignorable white space go out as plain characters, so a handler sees
    // neither the section's borders nor an ignorableWhitespace call from this reader.
    sax->cdataBlock = &OnCharacters;
    sax->ignorableWhitespace = &OnCharacters;
    sax->processingInstruction = &OnProcessingInstruction;
    // ISAXContentHandler has no call for comments, so they are dropped.
    sax->comment = nullptr;
    sax->reference = &OnSkippedEntity;
    sax->setDocumentLocator = nullptr;
    EntityGuard guard;
    Run run{this, ctxt, m_handler, S_OK, {}};
    // The links have to be complete before the parser runs, since every callback starts by
    // following them in RunOf. Guard and run are locals and must outlive xmlParseDocument.
    guard.owner = &run;
    GuardEntities(ctxt, &guard);

    ISAXContentHandler* handler = m_handler;
    handler->AddRef();  // the handler may replace itself while the parse runs
    Locator* locator = new Locator;
    locator->m_ctxt = ctxt;
    locator->m_url = url;
    // The locator comes before startDocument. If the handler refuses it, nothing is parsed, but
    // the clean-up below still runs.
    HRESULT hr = handler->putDocumentLocator(locator);
    if (SUCCEEDED(hr)) {
      xmlParseDocument(ctxt);
      // A callback's own HRESULT comes first, because stopping the parser can leave an error in
      // the context as well; the refused entity comes next, and libxml2's error last.
      if (FAILED(run.failure)) {
        hr = run.failure;
      } else if (guard.refused) {
        hr = kParseFailure | XML_IO_NETWORK_ATTEMPT;
      } else if (!ctxt->wellFormed) {
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        // The mask keeps the error number within the low twelve bits, clear of the fixed prefix: a
        // mismatched end tag, number 76, gives 0xC00CE04C.
        hr = kParseFailure | ((e != nullptr ? e->code : XML_ERR_INTERNAL_ERROR) & 0xFFF);
      }
    }
    // A handler may have kept the locator. With the pointer cleared, its later position calls
    // answer 0 and E_FAIL instead of reading a freed context.
    locator->m_ctxt = nullptr;
    locator->Release();
    handler->Release();
    // xmlFreeParserCtxt does not free the document that xmlSAX2StartDocument made, so that is done
    // separately.
    if (ctxt->myDoc != nullptr) {
      xmlFreeDoc(ctxt->myDoc);
      ctxt->myDoc = nullptr;
    }
    ctxt->_private = nullptr;
    xmlFreeParserCtxt(ctxt);
    return hr;
  }

  // A counted reference, null until putContentHandler is called.
  ISAXContentHandler* m_handler = nullptr;
};

bool Writable(wchar_t c) { return XmlChar(c); }

// Markup gathers in m_text as the calls come in. A start tag is left without its closing bracket
// until the next call shows whether the element is empty, and m_open holds the elements still to
// be ended, outermost first.
class Writer final : public IMXWriter, public ISAXContentHandler {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IMXWriter) {
      *out = static_cast<IMXWriter*>(this);
    } else if (riid == IID_ISAXContentHandler) {
      *out = static_cast<ISAXContentHandler*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  // IMXWriter
  // VT_EMPTY: the output is a string again; VT_UNKNOWN: an IStream (or
  // ISequentialStream) that endDocument and flush write the bytes to, in the
  // encoding named (UTF-16 little-endian, with the byte-order mark when asked,
  // or UTF-8; others are refused when written).
  STDMETHODIMP put_output(VARIANT destination) override {
    if (destination.vt != VT_EMPTY && !(destination.vt == VT_UNKNOWN && destination.punkVal)) return E_INVALIDARG;
    ISequentialStream* stream = nullptr;
    // Either interface will do, because IStream derives from ISequentialStream. The reference
    // QueryInterface gives is the one m_stream keeps.
    if (destination.vt == VT_UNKNOWN &&
        FAILED(destination.punkVal->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&stream))) &&
        FAILED(destination.punkVal->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream))))
      return E_NOINTERFACE;
    // The old stream is released only once the new one is held, so giving the same stream again
    // works and a refused destination changes nothing.
    if (m_stream) m_stream->Release();
    m_stream = stream;
    // Text not yet written is dropped, so flush before changing the output if it is wanted. The
    // new destination also gets a byte-order mark of its own.
    m_text.clear();
    m_markWritten = false;
    return S_OK;
  }
  STDMETHODIMP get_output(VARIANT* destination) override {
    if (!destination) return E_POINTER;
    VariantInit(destination);
    // Finishes a pending start tag so that the answer does not break off inside it. If this is
    // called between the start and end of an empty element, the result is <a></a> rather than
    // <a/>.
    CloseStartTag();
    if (m_stream) {
      destination->vt = VT_UNKNOWN;
      destination->punkVal = m_stream;
      m_stream->AddRef();
      return S_OK;
    }
    destination->vt = VT_BSTR;
    // The buffer is left as it is: asking again later gives the whole text from the start, not
    // just what was added.
    destination->bstrVal = SysAllocStringLen(m_text.data(), static_cast<UINT>(m_text.size()));
    // A null string is an error only when there was text to copy.
    return destination->bstrVal || m_text.empty() ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP put_encoding(BSTR encoding) override {
    const std::wstring name = FromBstr(encoding);
    // The name is put between quotes in the declaration without escaping, so characters such as a
    // quote or a space are kept out here.
    for (wchar_t c : name)
      if (!(iswalnum(c) || c == L'-' || c == L'_' || c == L'.')) return E_INVALIDARG;
    if (name.empty()) return E_INVALIDARG;
    m_encoding = name;
    return S_OK;
  }
  STDMETHODIMP get_encoding(BSTR* encoding) override {
    if (!encoding) return E_POINTER;
    *encoding = SysAllocString(m_encoding.c_str());
    return S_OK;
  }
  STDMETHODIMP put_byteOrderMark(VARIANT_BOOL mark) override { return Put(&m_bom, mark); }
  STDMETHODIMP get_byteOrderMark(VARIANT_BOOL* mark) override { return Get(m_bom, mark); }
  STDMETHODIMP put_indent(VARIANT_BOOL indent) override { return Put(&m_indent, indent); }
  STDMETHODIMP get_indent(VARIANT_BOOL* indent) override { return Get(m_indent, indent); }
  STDMETHODIMP put_standalone(VARIANT_BOOL standalone) override { return Put(&m_standalone, standalone); }
  STDMETHODIMP get_standalone(VARIANT_BOOL* standalone) override { return Get(m_standalone, standalone); }
  STDMETHODIMP put_omitXMLDeclaration(VARIANT_BOOL omit) override { return Put(&m_omit, omit); }
  STDMETHODIMP get_omitXMLDeclaration(VARIANT_BOOL* omit) override { return Get(m_omit, omit); }
  STDMETHODIMP flush() override {
    CloseStartTag();
    return WritePending();
  }

  // ISAXContentHandler
  STDMETHODIMP putDocumentLocator(ISAXLocator*) override { return S_OK; }
  STDMETHODIMP startDocument() override {
    // A string output starts afresh with each document; with a stream, text still waiting there
    // has yet to be written and is kept.
    if (!m_stream) m_text.clear();
    m_open.clear();
    m_startOpen = false;
    m_wroteElement = false;
    // The declaration settings and the encoding name are read here, so they have to be set before
    // startDocument to show in it.
    if (!m_omit) {
      m_text += L"<?xml version=\"1.0\" encoding=\"" + m_encoding + L"\"";
      if (m_standalone) m_text += L" standalone=\"yes\"";
      m_text += L"?>\r\n";
    }
    return S_OK;
  }
  STDMETHODIMP endDocument() override {
    CloseStartTag();
    return WritePending();
  }
  STDMETHODIMP startPrefixMapping(const wchar_t*, int, const wchar_t*, int) override { return S_OK; }
  STDMETHODIMP endPrefixMapping(const wchar_t*, int) override { return S_OK; }
  STDMETHODIMP startElement(const wchar_t*, int, const wchar_t* localName, int localNameLength, const wchar_t* qName,
                            int qNameLength, ISAXAttributes* attributes) override {
    std::wstring name = Span(qName, qNameLength);
    if (name.empty()) name = Span(localName, localNameLength);
    // Checked before the buffer is touched, so a refused element name leaves the output and the
    // parent's state as they were.
    if (!ValidName(name)) return E_INVALIDARG;
    CloseStartTag();
    if (!m_open.empty()) m_open.back().children = true;
    // The first outermost element gets no line break, as the declaration already ends with one. An
    // element with two open ancestors starts after a line break and two tabs.
    if (m_indent && (!m_open.empty() || m_wroteElement)) NewLine(m_open.size());
    m_wroteElement = true;
    m_text += L'<';
    m_text += name;
    if (attributes) {
      int count = 0;
      HRESULT hr = attributes->getLength(&count);
      if (FAILED(hr)) return hr;
      for (int i = 0; i < count; ++i) {
        const wchar_t* q = nullptr;
        const wchar_t* v = nullptr;
        int ql = 0, vl = 0;
        hr = attributes->getQName(i, &q, &ql);
        // An attribute without a qualified name is written under its local name.
        if (SUCCEEDED(hr) && ql == 0) hr = attributes->getLocalName(i, &q, &ql);
        if (SUCCEEDED(hr)) hr = attributes->getValue(i, &v, &vl);
        if (FAILED(hr)) return hr;
        const std::wstring attributeName = Span(q, ql);
        if (!ValidName(attributeName)) return E_INVALIDARG;
        m_text += L' ';
        m_text += attributeName;
        m_text += L"=\"";
        Escape(v, vl, true);
        m_text += L'"';
      }
    }
    // Pushed only now, so that the indentation above counted the ancestors and not the element
    // itself.
    m_open.push_back({name, false, false});
    m_startOpen = true;
    return S_OK;
  }
  STDMETHODIMP endElement(const wchar_t*, int, const wchar_t* localName, int localNameLength, const wchar_t* qName,
                          int qNameLength) override {
    std::wstring name = Span(qName, qNameLength);
    if (name.empty()) name = Span(localName, localNameLength);
    // End tags must match the innermost open element by the name it was written with; anything
    // else is refused without changing the output.
    if (m_open.empty() || m_open.back().name != name) return E_INVALIDARG;
    const Open element = m_open.back();
    m_open.pop_back();
    // Nothing came since the start tag, so the element is closed in its short form.
    if (m_startOpen) {
      m_text += L"/>";
      m_startOpen = false;
      return S_OK;
    }
    // The element is already off the stack, so the depth equals that of its start tag. Where it
    // held text, no line break is added, since that would become part of the content.
    if (m_indent && element.children && !element.text) NewLine(m_open.size());
    m_text += L"</" + name + L">";
    return S_OK;
  }
  STDMETHODIMP characters(const wchar_t* chars, int length) override {
    if (length < 0 || (length > 0 && !chars)) return E_INVALIDARG;
    CloseStartTag();
    // An empty text still closes the start tag, giving <a></a>, but does not count as text for the
    // indentation.
    if (!m_open.empty() && length > 0) m_open.back().text = true;
    Escape(chars, length, false);
    return S_OK;
  }
  STDMETHODIMP ignorableWhitespace(const wchar_t* chars, int length) override { return characters(chars, length); }
  STDMETHODIMP processingInstruction(const wchar_t* target, int targetLength, const wchar_t* data,
                                     int dataLength) override {
    const std::wstring t = Span(target, targetLength);
    const std::wstring d = Span(data, dataLength);
    // Data containing the closing mark would end the instruction early, and there is no way to
    // escape it, so it is refused.
    if (!ValidName(t) || d.find(L"?>") != std::wstring::npos) return E_INVALIDARG;
    CloseStartTag();
    m_text += L"<?" + t;
    if (!d.empty()) m_text += L' ' + d;
    m_text += L"?>";
    return S_OK;
  }
  STDMETHODIMP skippedEntity(const wchar_t*, int) override { return S_OK; }

 private:
  // children and text decide in endElement whether the end tag gets a line of its own.
  struct Open {
    std::wstring name;
    bool children;
    bool text;
  };
  ~Writer() {
    if (m_stream) m_stream->Release();
  }

  // The text not yet written goes to the stream, encoded.
  HRESULT WritePending() {
    // A string output has nothing to send, and an endDocument right after a flush finds an empty
    // buffer and writes nothing.
    if (!m_stream || m_text.empty()) return S_OK;
    const std::wstring_view pending = m_text;
    std::vector<BYTE> bytes;
    if (wcscasecmp(m_encoding.c_str(), L"UTF-16") == 0) {
      if (m_bom && !m_markWritten) bytes = {0xFF, 0xFE};
      const std::vector<BYTE> body = win32::WideToUtf16LeBytes(pending);
      bytes.insert(bytes.end(), body.begin(), body.end());
    } else if (wcscasecmp(m_encoding.c_str(), L"UTF-8") == 0) {
      const std::string body = win32::WideToUtf8(pending);
      bytes.assign(body.begin(), body.end());
    } else {
      // The text stays in the buffer, so the caller can name a supported encoding and flush again.
      return E_INVALIDARG;
    }
    size_t done = 0;
    while (done < bytes.size()) {
      ULONG wrote = 0;
      const HRESULT hr = m_stream->Write(bytes.data() + done, static_cast<ULONG>(bytes.size() - done), &wrote);
      if (FAILED(hr)) return hr;
      // A stream that takes nothing yet reports success would keep this loop running forever; it
      // is treated as full.
      if (wrote == 0) return STG_E_MEDIUMFULL;
      done += wrote;
    }
    // Set after UTF-8 output as well, so that a later change to UTF-16 does not put a mark in the
    // middle of the stream.
    m_markWritten = true;
    m_text.clear();  // what is written is not kept
    return S_OK;
  }

  // Any value other than VARIANT_FALSE switches the flag on; Get always answers with one of the
  // two standard values.
  static HRESULT Put(bool* flag, VARIANT_BOOL value) {
    *flag = value != VARIANT_FALSE;
    return S_OK;
  }
  static HRESULT Get(bool flag, VARIANT_BOOL* out) {
    if (!out) return E_POINTER;
    *out = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // A name the written text can carry: no markup or space inside it.
  static bool ValidName(const std::wstring& name) {
    const std::string utf8 = win32::WideToUtf8(name);
    // xmlValidateQName answers 0 for a valid name, and its second argument of 0 refuses
    // surrounding blanks. "a:b" passes; "a b" and "1a" do not.
    return !name.empty() && xmlValidateQName(reinterpret_cast<const xmlChar*>(utf8.c_str()), 0) == 0;
  }
  void CloseStartTag() {
    if (!m_startOpen) return;
    m_text += L'>';
    m_startOpen = false;
  }
  void NewLine(size_t depth) {
    m_text += L"\r\n";
    m_text.append(depth, L'\t');
  }
  // Markup characters as references; in attribute values also the white
  // space that a reader would otherwise normalise. Characters XML cannot
  // carry are left out, so the output always parses again.
  void Escape(const wchar_t* chars, int length, bool attribute) {
    for (int i = 0; i < length; ++i) {
      const wchar_t c = chars[i];
      switch (c) {
        case L'&': m_text += L"&amp;"; continue;
        case L'<': m_text += L"&lt;"; continue;
        // Escaping this one as well keeps the sequence ]]> out of text, where XML does not allow
        // it.
        case L'>': m_text += L"&gt;"; continue;
        case L'"':
          if (attribute) {
            m_text += L"&quot;";
            continue;
          }
          break;
        case L'\t':
        case L'\n':
        case L'\r':
          // Tabs and line feeds in element text stay as they are. A carriage return is escaped
          // there too, because a parser would turn it into a line feed.
          if (attribute || c == L'\r') {
            m_text += c == L'\t' ? L"&#9;" : c == L'\n' ? L"&#10;" : L"&#13;";
            continue;
          }
          break;
        default: break;
      }
      // Reached only by characters not replaced above: each replacement uses continue to go to the
      // next character, while break falls through to here.
      if (Writable(c)) m_text += c;
    }
  }

  // With a string output the whole document so far, with a stream only the part not yet written.
  std::wstring m_text;
  ISequentialStream* m_stream = nullptr;
  bool m_markWritten = false;
  std::wstring m_encoding = L"UTF-16";
  bool m_bom = true;
  bool m_indent = false;
  bool m_standalone = false;
  bool m_omit = false;
  bool m_startOpen = false;
  // Tells a first outermost element from later ones, when m_open is empty in both cases.
  bool m_wroteElement = false;
  std::vector<Open> m_open;
  std::atomic<ULONG> m_refs{1};
};

template <class T, class I>
HRESULT Make(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  T* object = new T;
  HRESULT hr = static_cast<I*>(object)->QueryInterface(riid, out);
  static_cast<I*>(object)->Release();
  return hr;
}

}  // namespace

HRESULT CreateSaxReader(REFIID riid, void** out) { return Make<Reader, ISAXXMLReader>(riid, out); }
HRESULT CreateXmlWriter(REFIID riid, void** out) { return Make<Writer, IMXWriter>(riid, out); }
HRESULT CreateSaxAttributes(REFIID riid, void** out) { return Make<AttributeSet, IMXAttributes>(riid, out); }

}  // namespace sonvera::xml::detail
