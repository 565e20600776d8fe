#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com/Stream.h"
#include "platform/msxml/MsXml.h"
#include "platform/msxml/tests/MsXmlTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace {

using namespace sonvera::xml::testing;

std::wstring S(const wchar_t* p, int n) { return p ? std::wstring(p, static_cast<size_t>(n)) : L"(null)"; }

// Writes every event as one line; fails startElement number `failAt`.
class Recorder final : public ISAXContentHandler {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    *out = riid == IID_IUnknown || riid == IID_ISAXContentHandler ? this : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  STDMETHODIMP putDocumentLocator(ISAXLocator* l) override {
    locator = l != nullptr;
    return S_OK;
  }
  STDMETHODIMP startDocument() override { return Log(L"startDocument"); }
  STDMETHODIMP endDocument() override { return Log(L"endDocument"); }
  STDMETHODIMP startPrefixMapping(const wchar_t* p, int pn, const wchar_t* u, int un) override {
    return Log(L"prefix " + S(p, pn) + L"=" + S(u, un));
  }
  STDMETHODIMP endPrefixMapping(const wchar_t* p, int pn) override { return Log(L"endPrefix " + S(p, pn)); }
  STDMETHODIMP startElement(const wchar_t* u, int un, const wchar_t* l, int ln, const wchar_t* q, int qn,
                            ISAXAttributes* attributes) override {
    if (++starts == failAt) return E_FAIL;
    std::wstring line = L"start {" + S(u, un) + L"}" + S(l, ln) + L" " + S(q, qn);
    int count = 0;
    attributes->getLength(&count);
    for (int i = 0; i < count; ++i) {
      const wchar_t *qname, *value, *uri, *local;
      int qlen, vlen, ulen, llen;
      attributes->getQName(i, &qname, &qlen);
      attributes->getValue(i, &value, &vlen);
      attributes->getURI(i, &uri, &ulen);
      attributes->getLocalName(i, &local, &llen);
      line += L" [" + S(qname, qlen) + L"|{" + S(uri, ulen) + L"}" + S(local, llen) + L"=" + S(value, vlen) + L"]";
    }
    // The lookup the playlist elements make: empty namespace, local name.
    const wchar_t* id = nullptr;
    int idLength = 0;
    if (attributes->getValueFromName(L"", 0, L"id", 2, &id, &idLength) == S_OK) line += L" id=" + S(id, idLength);
    return Log(line);
  }
  STDMETHODIMP endElement(const wchar_t* u, int un, const wchar_t* l, int ln, const wchar_t* q, int qn) override {
    return Log(L"end {" + S(u, un) + L"}" + S(l, ln) + L" " + S(q, qn));
  }
  STDMETHODIMP characters(const wchar_t* c, int n) override {
    // Chunks are joined: how the parser splits text is its own affair.
    if (!events.empty() && events.back().rfind(L"text ", 0) == 0) {
      events.back() += S(c, n);
      return S_OK;
    }
    return Log(L"text " + S(c, n));
  }
  STDMETHODIMP ignorableWhitespace(const wchar_t* c, int n) override { return characters(c, n); }
  STDMETHODIMP processingInstruction(const wchar_t* t, int tn, const wchar_t* d, int dn) override {
    return Log(L"pi " + S(t, tn) + L" " + S(d, dn));
  }
  STDMETHODIMP skippedEntity(const wchar_t* n, int nn) override { return Log(L"skipped " + S(n, nn)); }

  HRESULT Log(const std::wstring& line) {
    events.push_back(line);
    return S_OK;
  }
  std::vector<std::wstring> events;
  int starts = 0;
  int failAt = -1;
  bool locator = false;
  ULONG refs = 1;
};

class Sax : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    reader = Make<ISAXXMLReader>(L"msxml2.SAXXMLReader", IID_ISAXXMLReader);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->putContentHandler(&recorder), S_OK);
  }
  void TearDown() override {
    if (reader) reader->Release();
    EXPECT_EQ(recorder.refs, 1u);  // the reader let its references go
    CoUninitialize();
  }
  HRESULT ParseText(const std::wstring& text) {
    recorder.events.clear();
    BstrVariant source(text);
    return reader->parse(source);
  }
  HRESULT ParseFile(const std::string& hostPath) {
    recorder.events.clear();
    // The form the document layer builds: "file://localhost/" and the path.
    const std::wstring url = L"file://localhost/" + sonvera::win32::HostToMappedPath(hostPath);
    return reader->parseURL(url.c_str());
  }
  ISAXXMLReader* reader = nullptr;
  Recorder recorder;
};

TEST_F(Sax, EventsInDocumentOrder) {
  ASSERT_EQ(ParseText(L"<?xml version='1.0'?>\n"
                      L"<!DOCTYPE list [<!ENTITY who 'Welt &amp; Co'>]>"
                      L"<list xmlns:m='urn:m' id='7'><m:item m:kind='a&lt;b' id='1'>Hallo &who;!</m:item>"
                      L"<?pi some data?><empty/><![CDATA[<raw>]]></list>"),
            S_OK);
  const std::vector<std::wstring> expected = {
      L"startDocument",
      L"prefix m=urn:m",
      L"start {}list list [id|{}id=7] id=7",
      L"start {urn:m}item m:item [m:kind|{urn:m}kind=a<b] [id|{}id=1] id=1",
      L"text Hallo Welt & Co!",
      L"end {urn:m}item m:item",
      L"pi pi some data",
      L"start {}empty empty",
      L"end {}empty empty",
      L"text <raw>",
      L"end {}list list",
      L"endPrefix m",
      L"endDocument",
  };
  EXPECT_EQ(recorder.events, expected);
  EXPECT_TRUE(recorder.locator);
}

TEST_F(Sax, FilesByUrlInTheirDeclaredEncoding) {
  const std::string latin = sonvera::testing::TestRoot() + "/sax latin1.xml";
  {
    std::ofstream out(latin, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r name=\"M\xfcller\">\xe4</r>";
  }
  ASSERT_EQ(ParseFile(latin), S_OK);
  ASSERT_GE(recorder.events.size(), 3u);
  EXPECT_EQ(recorder.events[1], L"start {}r r [name|{}name=M\u00fcller]");
  EXPECT_EQ(recorder.events[2], L"text \u00e4");

  const std::string wide = sonvera::testing::TestRoot() + "/sax-utf16.xml";
  {
    std::vector<BYTE> body = sonvera::win32::WideToUtf16LeBytes(L"<r>\u20ac\U0001F600</r>");
    std::ofstream out(wide, std::ios::binary);
    out << "\xff\xfe";
    out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
  }
  ASSERT_EQ(ParseFile(wide), S_OK);
  ASSERT_GE(recorder.events.size(), 3u);
  EXPECT_EQ(recorder.events[2], L"text \u20ac\U0001F600");

  // The URL's other forms, and what is refused.
  const std::wstring windowsPath = sonvera::win32::HostToMappedPath(wide);
  std::wstring slashed = windowsPath;
  for (wchar_t& c : slashed)
    if (c == L'\\') c = L'/';
  EXPECT_EQ(reader->parseURL((L"file:///" + slashed).c_str()), S_OK);
  EXPECT_EQ(reader->parseURL(windowsPath.c_str()), S_OK);
  EXPECT_EQ(reader->parseURL(L"http://127.0.0.1:1/x.xml"), E_INVALIDARG);
  EXPECT_FAILED(ParseFile(sonvera::testing::TestRoot() + "/no-such.xml"));
}

TEST_F(Sax, HandlerFailureAndMalformedTextEndTheParse) {
  recorder.failAt = 2;
  EXPECT_EQ(ParseText(L"<a><b/><c/></a>"), E_FAIL);
  // The refused element and everything after it are not reported.
  const std::vector<std::wstring> stopped = {L"startDocument", L"start {}a a"};
  EXPECT_EQ(recorder.events, stopped);

  recorder.failAt = -1;
  recorder.starts = 0;
  const HRESULT hr = ParseText(L"<a><b>text</c></a>");
  EXPECT_FAILED(hr);
  EXPECT_EQ(static_cast<unsigned>(hr) & 0xFFFFF000u, 0xC00CE000u);
  const std::vector<std::wstring> partial = {L"startDocument", L"start {}a a", L"start {}b b", L"text text"};
  EXPECT_EQ(recorder.events, partial);
  EXPECT_FAILED(ParseText(L""));

  // Without a handler there is nothing to parse for.
  EXPECT_EQ(reader->putContentHandler(nullptr), S_OK);
  EXPECT_EQ(ParseText(L"<a/>"), E_FAIL);
}

TEST_F(Sax, ExternalEntitiesAreRefusedAndBombsStop) {
  const std::string fifo = sonvera::testing::TestRoot() + "/sax.fifo";
  FifoWatch watch(fifo);
  ASSERT_TRUE(watch.Made());
  ConnectWatch network;
  const std::string port = std::to_string(network.Port());
  const std::string texts[] = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + fifo + "\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:" + port + "/e\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + fifo + "\"> %p;]><r/>",
        // Reached through an internal entity.
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + fifo + "\"><!ENTITY y \"<b>&x;</b>\">]><r>&y;</r>",
  };
  for (const std::string& text : texts) {
    EXPECT_FAILED(ParseText(sonvera::win32::Utf8ToWide(text))) << text;
    for (const std::wstring& e : recorder.events) EXPECT_EQ(e.find(L"root:"), std::wstring::npos);
  }
  // An external subset is not fetched; an entity it might declare is
  // reported as skipped.
  EXPECT_EQ(ParseText(sonvera::win32::Utf8ToWide("<!DOCTYPE r SYSTEM \"file://" + fifo + "\"><r/>")), S_OK);
  EXPECT_EQ(ParseText(sonvera::win32::Utf8ToWide("<!DOCTYPE r SYSTEM \"http://127.0.0.1:" + port +
                                                 "/d\"><r>&undeclared;</r>")),
            S_OK);
  const std::vector<std::wstring> skipped = {L"startDocument", L"start {}r r", L"skipped undeclared", L"end {}r r",
                                             L"endDocument"};
  EXPECT_EQ(recorder.events, skipped);
  EXPECT_FALSE(watch.Opened());
  EXPECT_FALSE(network.Connected());

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FAILED(ParseText(sonvera::win32::Utf8ToWide(BillionLaughs())));
  size_t delivered = 0;
  for (const std::wstring& e : recorder.events) delivered += e.size();
  EXPECT_LT(delivered, 10u * 1000 * 1000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

void WriteDocumentTo(IMXWriter* writer);

// Builds a small document through the writer the way the element layer does.
std::wstring WriteDocument(IMXWriter* writer, const std::vector<std::pair<std::wstring, std::wstring>>& attributes) {
  ISAXContentHandler* handler = nullptr;
  EXPECT_EQ(writer->QueryInterface(IID_ISAXContentHandler, reinterpret_cast<void**>(&handler)), S_OK);
  IMXAttributes* built = Make<IMXAttributes>(L"msxml2.SAXAttributes", IID_IMXAttributes);
  EXPECT_NE(built, nullptr);
  for (const auto& a : attributes)
    EXPECT_EQ(built->addAttribute(Bstr(L""), Bstr(L""), Bstr(a.first), Bstr(L"xmlns:string"), Bstr(a.second)), S_OK);
  ISAXAttributes* view = nullptr;
  EXPECT_EQ(built->QueryInterface(IID_ISAXAttributes, reinterpret_cast<void**>(&view)), S_OK);
  IMXAttributes* none = Make<IMXAttributes>(L"msxml2.SAXAttributes", IID_IMXAttributes);
  ISAXAttributes* empty = nullptr;
  none->QueryInterface(IID_ISAXAttributes, reinterpret_cast<void**>(&empty));
  EXPECT_EQ(handler->startDocument(), S_OK);
  EXPECT_EQ(handler->startElement(L"", 0, L"", 0, L"Playlist", 8, view), S_OK);
  EXPECT_EQ(handler->startElement(L"", 0, L"", 0, L"Entry", 5, empty), S_OK);
  EXPECT_EQ(handler->characters(L"Titel <1> & \"2\"", 15), S_OK);
  EXPECT_EQ(handler->endElement(L"", 0, L"", 0, L"Entry", 5), S_OK);
  EXPECT_EQ(handler->startElement(L"", 0, L"", 0, L"Entry", 5, empty), S_OK);
  EXPECT_EQ(handler->endElement(L"", 0, L"", 0, L"Entry", 5), S_OK);
  EXPECT_EQ(handler->endElement(L"", 0, L"", 0, L"Playlist", 8), S_OK);
  EXPECT_EQ(handler->endDocument(), S_OK);
  VARIANT output;
  EXPECT_EQ(writer->get_output(&output), S_OK);
  // A writer with a stream answers the stream: no text then.
  std::wstring text;
  if (output.vt == VT_BSTR) text.assign(output.bstrVal, SysStringLen(output.bstrVal));
  EXPECT_TRUE(output.vt == VT_BSTR || output.vt == VT_UNKNOWN);
  VariantClear(&output);
  empty->Release();
  none->Release();
  view->Release();
  built->Release();
  handler->Release();
  return text;
}

void WriteDocumentTo(IMXWriter* writer) { WriteDocument(writer, {{L"id", L"1"}}); }

TEST_F(Sax, WriterOutputParsesBackAndPassesXmllint) {
  IMXWriter* writer = Make<IMXWriter>(L"msxml2.MXXMLWriter", IID_IMXWriter);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->put_standalone(VARIANT_TRUE), S_OK);
  EXPECT_EQ(writer->put_byteOrderMark(VARIANT_FALSE), S_OK);
  EXPECT_EQ(writer->put_indent(VARIANT_FALSE), S_OK);
  const std::wstring tricky = std::wstring(L"a\"b<c>&d\te\nf \u00e4\U0001F600") + L'\x01' + L"g";
  const std::wstring text = WriteDocument(writer, {{L"Name", tricky}, {L"id", L"42"}});
  const std::wstring declaration = L"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>";
  ASSERT_EQ(text.compare(0, declaration.size(), declaration), 0) << text;
  // No indentation, no line breaks between the elements.
  const std::wstring body = text.substr(text.find(L"<Playlist"));
  EXPECT_EQ(body.find(L'\n'), std::wstring::npos) << body;
  EXPECT_NE(body.find(L"<Entry>Titel &lt;1&gt; &amp; \"2\"</Entry><Entry/></Playlist>"), std::wstring::npos) << body;

  // The file as the element layer saves it: FF FE, then UTF-16LE.
  const std::string path = sonvera::testing::TestRoot() + "/written.xml";
  {
    std::vector<BYTE> bytes = sonvera::win32::WideToUtf16LeBytes(text);
    std::ofstream out(path, std::ios::binary);
    out << "\xff\xfe";
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", path});
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  const auto name = sonvera::testing::RunTool({"xmllint", "--xpath", "string(/Playlist/@Name)", path});
  std::string named = name.out;
  if (!named.empty() && named.back() == '\n') named.pop_back();
  EXPECT_EQ(sonvera::win32::Utf8ToWide(named), L"a\"b<c>&d\te\nf \u00e4\U0001F600g");

  ASSERT_EQ(ParseFile(path), S_OK);
  ASSERT_GE(recorder.events.size(), 2u);
  EXPECT_EQ(recorder.events[1], L"start {}Playlist Playlist [Name|{}Name=a\"b<c>&d\te\nf \u00e4\U0001F600g] "
                                L"[id|{}id=42] id=42");

  // Indented: each element on a line of its own, by depth; still the same
  // document for xmllint.
  EXPECT_EQ(writer->put_indent(VARIANT_TRUE), S_OK);
  EXPECT_EQ(writer->put_standalone(VARIANT_FALSE), S_OK);
  const std::wstring indented = WriteDocument(writer, {{L"id", L"1"}});
  EXPECT_NE(indented.find(L"?>\r\n<Playlist id=\"1\">\r\n\t<Entry>Titel"), std::wstring::npos) << indented;
  EXPECT_NE(indented.find(L"</Entry>\r\n\t<Entry/>\r\n</Playlist>"), std::wstring::npos) << indented;
  EXPECT_EQ(indented.find(L"standalone"), std::wstring::npos);
  const auto lintIndented = sonvera::testing::RunTool({"xmllint", "--noout", "-"},
                                                      sonvera::win32::WideToUtf8(indented.substr(indented.find(L"<P"))));
  EXPECT_EQ(lintIndented.exitCode, 0) << lintIndented.err;

  // A mismatched end and a bad name are refused.
  ISAXContentHandler* handler = nullptr;
  writer->QueryInterface(IID_ISAXContentHandler, reinterpret_cast<void**>(&handler));
  handler->startDocument();
  EXPECT_EQ(handler->startElement(L"", 0, L"", 0, L"a b", 3, nullptr), E_INVALIDARG);
  EXPECT_EQ(handler->startElement(L"", 0, L"", 0, L"a", 1, nullptr), S_OK);
  EXPECT_EQ(handler->endElement(L"", 0, L"", 0, L"b", 1), E_INVALIDARG);
  handler->Release();
  writer->Release();
}

std::string StreamBytes(IStream* stream) {
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  std::string bytes;
  char buffer[4096];
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0) bytes.append(buffer, got);
  return bytes;
}

TEST_F(Sax, WriterToAStreamInTheNamedEncoding) {
  struct Case {
    const wchar_t* encoding;
    VARIANT_BOOL mark;
    const char* start;
  };
  const Case cases[] = {
      {L"UTF-16", VARIANT_TRUE, "\xff\xfe<\0?\0x\0m\0l\0"},
      {L"UTF-16", VARIANT_FALSE, "<\0?\0x\0m\0l\0"},
      {L"UTF-8", VARIANT_TRUE, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
  };
  for (const Case& c : cases) {
    IMXWriter* writer = Make<IMXWriter>(L"Msxml2.MXXMLWriter.6.0", IID_IMXWriter);
    ASSERT_NE(writer, nullptr);
    IStream* stream = SHCreateMemStream(nullptr, 0);
    VARIANT target;
    VariantInit(&target);
    target.vt = VT_UNKNOWN;
    target.punkVal = stream;
    ASSERT_EQ(writer->put_output(target), S_OK);
    EXPECT_EQ(writer->put_encoding(Bstr(c.encoding)), S_OK);
    EXPECT_EQ(writer->put_byteOrderMark(c.mark), S_OK);
    WriteDocumentTo(writer);
    const std::string bytes = StreamBytes(stream);
    const std::string start(c.start, c.encoding[4] == L'1' ? (c.mark ? 12 : 10) : std::strlen(c.start));
    EXPECT_EQ(bytes.compare(0, start.size(), start), 0) << sonvera::win32::WideToUtf8(c.encoding);
    const std::string path = sonvera::testing::TestRoot() + "/streamed.xml";
    {
      std::ofstream out(path, std::ios::binary);
      out << bytes;
    }
    const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", path});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    const auto text = sonvera::testing::RunTool({"xmllint", "--xpath", "string(/Playlist/Entry)", path});
    EXPECT_EQ(text.out.substr(0, 15), "Titel <1> & \"2\"");
    stream->Release();
    writer->Release();
  }
  IMXWriter* writer = Make<IMXWriter>(L"Msxml2.MXXMLWriter", IID_IMXWriter);
  IStream* stream = SHCreateMemStream(nullptr, 0);
  VARIANT target;
  VariantInit(&target);
  target.vt = VT_UNKNOWN;
  target.punkVal = stream;
  ASSERT_EQ(writer->put_output(target), S_OK);
  EXPECT_EQ(writer->put_encoding(Bstr(L"ISO-8859-1")), S_OK);
  ISAXContentHandler* handler = nullptr;
  writer->QueryInterface(IID_ISAXContentHandler, reinterpret_cast<void**>(&handler));
  handler->startDocument();
  EXPECT_EQ(handler->endDocument(), E_INVALIDARG);
  handler->Release();
  stream->Release();
  writer->Release();
}

TEST_F(Sax, AttributeBuilderLookups) {
  IMXAttributes* built = Make<IMXAttributes>(L"Msxml2.SAXAttributes.6.0", IID_IMXAttributes);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->addAttribute(Bstr(L""), Bstr(L""), Bstr(L"enabled"), Bstr(L"xmlns:string"), Bstr(L"TRUE")), S_OK);
  EXPECT_EQ(built->addAttribute(Bstr(L"urn:x"), Bstr(L"size"), Bstr(L"x:size"), Bstr(L"CDATA"), Bstr(L"2.5")), S_OK);
  ISAXAttributes* view = nullptr;
  ASSERT_EQ(built->QueryInterface(IID_ISAXAttributes, reinterpret_cast<void**>(&view)), S_OK);
  const wchar_t* value = nullptr;
  int length = 0;
  ASSERT_EQ(view->getValueFromName(L"", 0, L"enabled", 7, &value, &length), S_OK);
  EXPECT_EQ(S(value, length), L"TRUE");
  EXPECT_EQ(view->getValueFromName(L"", 0, L"Enabled", 7, &value, &length), E_INVALIDARG);
  ASSERT_EQ(view->getValueFromName(L"urn:x", 5, L"size", 4, &value, &length), S_OK);
  EXPECT_EQ(S(value, length), L"2.5");
  EXPECT_EQ(view->getValueFromName(L"", 0, L"size", 4, &value, &length), E_INVALIDARG);
  ASSERT_EQ(view->getValueFromQName(L"x:size", 6, &value, &length), S_OK);
  int index = -1;
  EXPECT_EQ(view->getIndexFromQName(L"x:size", 6, &index), S_OK);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(built->setValue(0, Bstr(L"0")), S_OK);
  ASSERT_EQ(view->getValue(0, &value, &length), S_OK);
  EXPECT_EQ(S(value, length), L"0");
  EXPECT_EQ(view->getValue(2, &value, &length), E_INVALIDARG);
  EXPECT_EQ(built->removeAttribute(0), S_OK);
  view->getLength(&length);
  EXPECT_EQ(length, 1);
  view->Release();
  built->Release();
}

}  // namespace
