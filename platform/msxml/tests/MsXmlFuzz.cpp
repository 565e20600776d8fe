// Bounded fuzz runs of the MSXML classes on mutated documents: "dom" loads,
// walks, selects, edits and writes DOM documents; "sax" parses with the SAX
// reader into the XML writer and reads the same bytes with the pull reader.
// Run as `msxml_fuzz <mode> [iterations] [seed]`; exits non-zero on a
// broken invariant (a sanitizer report ends the run by itself).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/com/Stream.h"
#include "platform/msxml/MsXml.h"
#include "platform/msxml/XmlLite.h"
#include "platform/win32/base/Text.h"

namespace {

const char kAlphabet[] = "<>/\"'=&;:#![]?- \t\nabcxyz019\xc3\xa4\xe2\x82\xac\xff\x01%()*@|.";

const char* const kSeeds[] = {
    "<?xml version=\"1.0\"?><document versionMajor=\"1\" versionMinor=\"0\"><Job Name=\"a &amp; b\" "
    "Id=\"3\"><TimeSpan From=\"1\" To=\"2\"/>text<![CDATA[<raw>]]><!-- c --><?pi x?></Job></document>",
    "<!DOCTYPE r [<!ENTITY e 'inner &amp; more'><!ATTLIST r d CDATA 'def'>]><r xmlns:p='urn:p' p:a='1'>&e;"
    "<p:x y='&e;'>&#x20AC;&#65;</p:x></r>",
    "<Tips><Language ID=\"0x407\" CodePage=\"1252\"/><Frame Size=\"1\"/><Content><Tip><Topic>T</Topic>"
    "<Text>Eins</Text></Tip></Content></Tips>",
};

const wchar_t* const kXPaths[] = {
    L"/document",  L"//*",          L"//@*",        L"//text()", L"/*/*[1]/@Name", L"//node()[last()]",
    L"//*[@Id>2]", L"count(//*)",   L"//p:x",       L"..",       L"//*[contains(., 'a')]/..",
    L"/*[",        L"//comment()|//processing-instruction()",
};

std::string Mutate(std::string s, std::mt19937& rng) {
  const size_t alphabetSize = sizeof kAlphabet - 1;
  const int edits = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < edits; ++i) {
    const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 6) {
      case 0: s.insert(at, 1, kAlphabet[rng() % alphabetSize]); break;
      case 1:
        if (at < s.size()) s.erase(at, 1 + rng() % 6);
        break;
      case 2:
        if (at < s.size()) s[at] = static_cast<char>(rng());
        break;
      case 3:
        if (at < s.size()) s.insert(at, s.substr(at, rng() % 60));
        break;
      case 4: s.insert(at, "&e;"); break;
      default: s.insert(at, std::string(rng() % 100, kAlphabet[rng() % alphabetSize])); break;
    }
  }
  return s;
}

BSTR B(const std::wstring& s) { return SysAllocStringLen(s.data(), static_cast<UINT>(s.size())); }

template <class I>
I* Make(const wchar_t* progId, REFIID iid) {
  CLSID clsid;
  void* object = nullptr;
  if (FAILED(CLSIDFromProgID(progId, &clsid)) || FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, &object)))
    return nullptr;
  return static_cast<I*>(object);
}

bool LoadXml(IXMLDOMDocument2* doc, const std::wstring& text) {
  BSTR b = B(text);
  VARIANT_BOOL ok = VARIANT_FALSE;
  doc->loadXML(b, &ok);
  SysFreeString(b);
  return ok == VARIANT_TRUE;
}

std::wstring Xml(IXMLDOMNode* node) {
  BSTR xml = nullptr;
  node->get_xml(&xml);
  std::wstring out = xml ? std::wstring(xml, SysStringLen(xml)) : std::wstring();
  SysFreeString(xml);
  return out;
}

// Walks the tree, reads every name and text, and edits some nodes.
void Walk(IXMLDOMNode* node, std::mt19937& rng, int depth, long* nodes) {
  if (depth > 40 || ++*nodes > 5000) return;
  BSTR text = nullptr;
  node->get_nodeName(&text);
  SysFreeString(text);
  text = nullptr;
  node->get_text(&text);
  SysFreeString(text);
  VARIANT value;
  node->get_nodeTypedValue(&value);
  VariantClear(&value);
  IXMLDOMNamedNodeMap* attributes = nullptr;
  if (node->get_attributes(&attributes) == S_OK) {
    LONG count = 0;
    attributes->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
      IXMLDOMNode* a = nullptr;
      if (attributes->get_item(i, &a) == S_OK) {
        a->get_text(&text);
        SysFreeString(text);
        text = nullptr;
        a->Release();
      }
    }
    attributes->Release();
    IXMLDOMElement* element = nullptr;
    if (rng() % 4 == 0 && node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element)) == S_OK) {
      VARIANT v;
      VariantInit(&v);
      v.vt = VT_BSTR;
      std::wstring random;
      for (int i = 0; i < 6; ++i) random += static_cast<wchar_t>(rng() % 0x11000);
      v.bstrVal = B(random);
      BSTR name = B(rng() % 2 ? L"Name" : L"x:y");
      element->setAttribute(name, v);
      SysFreeString(name);
      VariantClear(&v);
      element->Release();
    }
  }
  IXMLDOMNode* child = nullptr;
  node->get_firstChild(&child);
  while (child) {
    Walk(child, rng, depth + 1, nodes);
    IXMLDOMNode* next = nullptr;
    child->get_nextSibling(&next);
    if (rng() % 16 == 0) node->removeChild(child, nullptr);
    child->Release();
    child = next;
  }
}

int FuzzDom(long iterations, std::mt19937& rng) {
  IXMLDOMDocument2* doc = Make<IXMLDOMDocument2>(L"msxml2.domdocument", IID_IXMLDOMDocument2);
  IXMLDOMDocument2* again = Make<IXMLDOMDocument2>(L"Msxml2.DOMDocument.6.0", IID_IXMLDOMDocument2);
  if (!doc || !again) return 2;
  VARIANT ns;
  VariantInit(&ns);
  ns.vt = VT_BSTR;
  ns.bstrVal = B(L"xmlns:p='urn:p'");
  doc->setProperty(ns.bstrVal, ns);  // the name is wrong on purpose first
  BSTR property = B(L"SelectionNamespaces");
  doc->setProperty(property, ns);
  SysFreeString(property);
  VariantClear(&ns);
  long loaded = 0;
  for (long i = 0; i < iterations; ++i) {
    const std::string text = Mutate(kSeeds[rng() % 3], rng);
    doc->put_preserveWhiteSpace(rng() % 2 ? VARIANT_TRUE : VARIANT_FALSE);
    if (!LoadXml(doc, sonvera::win32::Utf8ToWide(text))) {
      IXMLDOMParseError* error = nullptr;
      doc->get_parseError(&error);
      LONG code = 0;
      error->get_errorCode(&code);
      BSTR reason = nullptr;
      error->get_reason(&reason);
      SysFreeString(reason);
      error->Release();
      if (code == 0) {
        std::fprintf(stderr, "iteration %ld: a failed load without an error code\n", i);
        return 1;
      }
      continue;
    }
    ++loaded;
    long nodes = 0;
    IXMLDOMNode* kept = nullptr;
    BSTR all = B(L"//*");
    doc->selectSingleNode(all, &kept);  // outlives the reload below
    SysFreeString(all);
    for (int q = 0; q < 3; ++q) {
      BSTR expression = B(kXPaths[rng() % (sizeof kXPaths / sizeof kXPaths[0])]);
      IXMLDOMNodeList* list = nullptr;
      if (doc->selectNodes(expression, &list) == S_OK) {
        IXMLDOMNode* n = nullptr;
        while (list->nextNode(&n) == S_OK) {
          Xml(n);
          n->Release();
        }
        list->Release();
      }
      SysFreeString(expression);
    }
    Walk(doc, rng, 0, &nodes);
    // Whatever the document holds now writes out as text that parses again
    // (as long as it still has a document element).
    const std::wstring written = Xml(doc);
    IXMLDOMElement* root = nullptr;
    const bool rooted = doc->get_documentElement(&root) == S_OK;
    if (root) root->Release();
    if (rooted && !LoadXml(again, written)) {
      std::fprintf(stderr, "iteration %ld: written text does not parse again:\n%s\n", i,
                   sonvera::win32::WideToUtf8(written).c_str());
      return 1;
    }
    LoadXml(doc, L"<empty/>");
    if (kept) {
      Xml(kept);
      kept->Release();
    }
  }
  doc->Release();
  again->Release();
  std::printf("dom: %ld of %ld loaded\n", loaded, iterations);
  return loaded > 0 ? 0 : 1;
}

// Checks that elements nest and passes every event on to the writer.
class Relay final : public ISAXContentHandler {
 public:
  explicit Relay(ISAXContentHandler* writer) : m_writer(writer) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    *out = riid == IID_IUnknown || riid == IID_ISAXContentHandler ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  STDMETHODIMP putDocumentLocator(ISAXLocator* l) override { return m_writer->putDocumentLocator(l); }
  STDMETHODIMP startDocument() override { return m_writer->startDocument(); }
  STDMETHODIMP endDocument() override {
    if (!m_open.empty()) broken = true;
    return m_writer->endDocument();
  }
  STDMETHODIMP startPrefixMapping(const wchar_t*, int, const wchar_t*, int) override { return S_OK; }
  STDMETHODIMP endPrefixMapping(const wchar_t*, int) override { return S_OK; }
  STDMETHODIMP startElement(const wchar_t* u, int un, const wchar_t* l, int ln, const wchar_t* q, int qn,
                            ISAXAttributes* a) override {
    m_open.emplace_back(q, static_cast<size_t>(qn));
    int count = 0;
    a->getLength(&count);
    for (int i = 0; i < count; ++i) {
      const wchar_t* v;
      int vl;
      if (FAILED(a->getValue(i, &v, &vl))) broken = true;
    }
    return m_writer->startElement(u, un, l, ln, q, qn, a);
  }
  STDMETHODIMP endElement(const wchar_t* u, int un, const wchar_t* l, int ln, const wchar_t* q, int qn) override {
    if (m_open.empty() || m_open.back() != std::wstring(q, static_cast<size_t>(qn))) broken = true;
    if (!m_open.empty()) m_open.pop_back();
    return m_writer->endElement(u, un, l, ln, q, qn);
  }
  STDMETHODIMP characters(const wchar_t* c, int n) override { return m_writer->characters(c, n); }
  STDMETHODIMP ignorableWhitespace(const wchar_t* c, int n) override { return m_writer->characters(c, n); }
  STDMETHODIMP processingInstruction(const wchar_t* t, int tn, const wchar_t* d, int dn) override {
    // Names libxml2 accepts as targets ("xml-stylesheet") the writer accepts too.
    return m_writer->processingInstruction(t, tn, d, dn);
  }
  STDMETHODIMP skippedEntity(const wchar_t*, int) override { return S_OK; }
  bool broken = false;

 private:
  ISAXContentHandler* m_writer;
  std::vector<std::wstring> m_open;
};

int FuzzSax(long iterations, std::mt19937& rng) {
  ISAXXMLReader* reader = Make<ISAXXMLReader>(L"Msxml2.SAXXMLReader.6.0", IID_ISAXXMLReader);
  IMXWriter* writer = Make<IMXWriter>(L"msxml2.MXXMLWriter", IID_IMXWriter);
  IXMLDOMDocument2* check = Make<IXMLDOMDocument2>(L"msxml2.domdocument", IID_IXMLDOMDocument2);
  if (!reader || !writer || !check) return 2;
  ISAXContentHandler* output = nullptr;
  writer->QueryInterface(IID_ISAXContentHandler, reinterpret_cast<void**>(&output));
  writer->put_omitXMLDeclaration(VARIANT_TRUE);
  long parsed = 0;
  for (long i = 0; i < iterations; ++i) {
    const std::string text = Mutate(kSeeds[rng() % 3], rng);
    writer->put_indent(rng() % 2 ? VARIANT_TRUE : VARIANT_FALSE);
    Relay relay(output);
    reader->putContentHandler(&relay);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = B(sonvera::win32::Utf8ToWide(text));
    const HRESULT hr = reader->parse(source);
    VariantClear(&source);
    reader->putContentHandler(nullptr);
    if (relay.broken) {
      std::fprintf(stderr, "iteration %ld: elements did not nest:\n%s\n", i, text.c_str());
      return 1;
    }
    if (hr == S_OK) {
      ++parsed;
      VARIANT out;
      writer->get_output(&out);
      const std::wstring written(out.bstrVal, SysStringLen(out.bstrVal));
      VariantClear(&out);
      if (!LoadXml(check, written)) {
        std::fprintf(stderr, "iteration %ld: the writer's text does not parse:\n%s\n", i,
                     sonvera::win32::WideToUtf8(written).c_str());
        return 1;
      }
    }
    // The pull reader on the same bytes, to its end or its first error.
    IXmlReader* pull = nullptr;
    CreateXmlReader(IID_IXmlReader, reinterpret_cast<void**>(&pull), nullptr);
    if (rng() % 2) pull->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Parse);
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(text.data()), static_cast<UINT>(text.size()));
    pull->SetInput(stream);
    stream->Release();
    XmlNodeType type;
    int guard = 0;
    while (pull->Read(&type) == S_OK && ++guard < 100000) {
      LPCWSTR s = nullptr;
      UINT n = 0;
      pull->GetLocalName(&s, &n);
      pull->GetValue(&s, &n);
      if (pull->MoveToFirstAttribute() == S_OK) {
        do pull->GetValue(&s, &n);
        while (pull->MoveToNextAttribute() == S_OK);
        pull->MoveToElement();
      }
    }
    pull->Release();
  }
  output->Release();
  writer->Release();
  reader->Release();
  check->Release();
  std::printf("sax: %ld of %ld parsed\n", parsed, iterations);
  return parsed > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: msxml_fuzz dom|sax [iterations] [seed]\n");
    return 2;
  }
  const long iterations = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 5000;
  std::mt19937 rng(argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 20261228u);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  int result = 2;
  if (std::strcmp(argv[1], "dom") == 0) result = FuzzDom(iterations, rng);
  if (std::strcmp(argv[1], "sax") == 0) result = FuzzSax(iterations, rng);
  CoUninitialize();
  return result;
}
