/*
 * Drives the DOM document through its COM interfaces: creation, building, loading, saving, XPath
 * selection, error records, external entities and object lifetimes. The fixture gives each test a
 * fresh document inside an initialized COM apartment and wraps load and save so that tests can
 * pass host paths. Test files are written under the test root. The external xmllint tool serves as
 * the independent judge of saved files and of XPath results, so it has to be installed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/msxml/MsXml.h"
#include "platform/msxml/tests/MsXmlTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace {

using namespace sonvera::xml::testing;

// The fixture owns one reference in doc. A test may release it and put another document or null
// there, and TearDown releases whatever it finds.
class DomDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    // COM has to be initialized before the document is created, and the document released before
    // CoUninitialize, so TearDown runs in the reverse order.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    doc = MakeDocument(L"msxml2.domdocument");
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override {
    if (doc) doc->Release();
    CoUninitialize();
  }
  // The result is judged by the flag alone, not the HRESULT. It starts as false, so a call that
  // fails without writing it counts as a failed load.
  bool LoadXml(const std::wstring& text) {
    Bstr b(text);
    VARIANT_BOOL ok = VARIANT_FALSE;
    doc->loadXML(b, &ok);
    return ok == VARIANT_TRUE;
  }
  bool LoadFile(const std::string& hostPath) {
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    // The document expects a Windows path, so the host path is mapped first. VariantClear frees
    // this string, because the variant's type says it holds a BSTR.
    source.bstrVal = SysAllocString(sonvera::win32::HostToMappedPath(hostPath).c_str());
    VARIANT_BOOL ok = VARIANT_FALSE;
    doc->load(source, &ok);
    VariantClear(&source);
    return ok == VARIANT_TRUE;
  }
  // Returns the HRESULT itself, so that tests can compare it with S_OK.
  HRESULT Save(const std::string& hostPath) {
    VARIANT target;
    VariantInit(&target);
    target.vt = VT_BSTR;
    target.bstrVal = SysAllocString(sonvera::win32::HostToMappedPath(hostPath).c_str());
    HRESULT hr = doc->save(target);
    VariantClear(&target);
    return hr;
  }
  IXMLDOMDocument2* doc = nullptr;
};

TEST_F(DomDocument, EveryProgIdOfTheReadersCreatesADocument) {
  // The last entry repeats an earlier one in lower case, so the lookup must ignore case.
  for (const wchar_t* progId : {L"Msxml2.DOMDocument.6.0", L"Msxml2.DOMDocument.4.0", L"MSXML2.DOMDocument",
                                L"MSXML2.DOMDocument.3.0", L"MSXML.DOMDocument", L"Microsoft.XMLDOM",
                                L"msxml2.domdocument"}) {
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK) << progId;
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
    EXPECT_EQ(OleRun(object), S_OK);
    IXMLDOMDocument* plain = nullptr;
    // Each step asks the object before it for the next interface, and every successful call adds a
    // reference; hence the three releases at the end of the loop.
    ASSERT_EQ(object->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void**>(&plain)), S_OK);
    IXMLDOMDocument2* second = nullptr;
    ASSERT_EQ(plain->QueryInterface(IID_IXMLDOMDocument2, reinterpret_cast<void**>(&second)), S_OK);
    VARIANT on;
    VariantInit(&on);
    on.vt = VT_BOOL;
    on.boolVal = VARIANT_TRUE;
    EXPECT_EQ(second->setProperty(Bstr(L"NewParser"), on), S_OK);
    EXPECT_EQ(second->setProperty(Bstr(L"SelectionLanguage"), BstrVariant(L"XPath")), S_OK);
    // Unknown property names must be reported, not silently accepted like the known ones above.
    EXPECT_EQ(second->setProperty(Bstr(L"NoSuchProperty"), on), E_INVALIDARG);
    EXPECT_EQ(plain->put_async(VARIANT_FALSE), S_OK);
    EXPECT_EQ(plain->put_validateOnParse(VARIANT_FALSE), S_OK);
    EXPECT_EQ(plain->put_resolveExternals(VARIANT_FALSE), S_OK);
    EXPECT_EQ(plain->put_preserveWhiteSpace(VARIANT_TRUE), S_OK);
    second->Release();
    plain->Release();
    object->Release();
  }
}

TEST_F(DomDocument, BuiltDocumentSavesWellFormedAndReadsBack) {
  IXMLDOMElement* root = nullptr;
  ASSERT_EQ(doc->createElement(Bstr(L"document"), &root), S_OK);
  // The null second argument means that the caller does not want the appended node back, so there
  // is no extra reference to release.
  ASSERT_EQ(doc->appendChild(root, nullptr), S_OK);
  EXPECT_EQ(root->setAttribute(Bstr(L"versionMajor"), BstrVariant(L"1")), S_OK);
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  // The integer has to be stored as its decimal text; it is read back below as "-7".
  number.lVal = -7;
  EXPECT_EQ(root->setAttribute(Bstr(L"versionMinor"), number), S_OK);
  IXMLDOMElement* job = nullptr;
  ASSERT_EQ(doc->createElement(Bstr(L"Job"), &job), S_OK);
  ASSERT_EQ(root->appendChild(job, nullptr), S_OK);
  // Holds every character that needs escaping, a literal "&amp;" that must come back as those five
  // characters, and U+0001, which XML cannot carry. The value expected from xmllint further down
  // is the same without U+0001.
  const std::wstring tricky = std::wstring(L"a<&\"'>\u00e4&amp;\u20ac") + L'\x01' + L"\U0001F600";
  EXPECT_EQ(job->setAttribute(Bstr(L"Name"), BstrVariant(tricky)), S_OK);
  // Two text nodes in a row stay two nodes, each still usable.
  IXMLDOMNode* t1 = nullptr;
  IXMLDOMNode* t2 = nullptr;
  ASSERT_EQ(doc->createTextNode(Bstr(L"x<y"), &t1), S_OK);
  ASSERT_EQ(doc->createTextNode(Bstr(L"z"), &t2), S_OK);
  EXPECT_EQ(job->appendChild(t1, nullptr), S_OK);
  EXPECT_EQ(job->appendChild(t2, nullptr), S_OK);
  EXPECT_EQ(Text(t1), L"x<y");
  // The element's text joins both nodes: "x<y" and "z" give "x<yz".
  EXPECT_EQ(Text(job), L"x<yz");
  // A second document element is refused, an ancestor cannot become a child.
  IXMLDOMElement* other = nullptr;
  ASSERT_EQ(doc->createElement(Bstr(L"other"), &other), S_OK);
  EXPECT_FAILED(doc->appendChild(other, nullptr));
  // Job sits below root, so this would close a cycle in the tree.
  EXPECT_FAILED(job->appendChild(root, nullptr));
  // The refused element never entered the tree, but the test still owns its reference.
  other->Release();
  IXMLDOMElement* unnamed = nullptr;
  // A name with a space is not a valid XML name, and no element may be handed out.
  EXPECT_EQ(doc->createElement(Bstr(L"no name"), &unnamed), E_FAIL);
  EXPECT_EQ(unnamed, nullptr);
  t1->Release();
  t2->Release();
  job->Release();
  root->Release();

  const std::string path = sonvera::testing::TestRoot() + "/built.xml";
  ASSERT_EQ(Save(path), S_OK);
  // xmllint exits with 0 only if it could parse the file, which makes it a check of
  // well-formedness by another program.
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", path});
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  // string() yields the attribute value with its escapes resolved, so it can be compared with the
  // characters that were set.
  const auto name = sonvera::testing::RunTool({"xmllint", "--xpath", "string(/document/Job/@Name)", path});
  std::string named = name.out;
  if (!named.empty() && named.back() == '\n') named.pop_back();  // some versions end with a line feed
  EXPECT_EQ(sonvera::win32::Utf8ToWide(named), std::wstring(L"a<&\"'>\u00e4&amp;\u20ac\U0001F600"));

  // The file is read back by a new document, so nothing can come from the one that wrote it. The
  // old one is released before doc is overwritten, and TearDown takes care of the new one.
  IXMLDOMDocument2* back = MakeDocument(L"Msxml2.DOMDocument.6.0");
  doc->Release();
  doc = back;
  ASSERT_TRUE(LoadFile(path));
  IXMLDOMNode* found = nullptr;
  ASSERT_EQ(doc->selectSingleNode(Bstr(L"/document"), &found), S_OK);
  DOMNodeType type = NODE_INVALID;
  found->get_nodeType(&type);
  EXPECT_EQ(type, NODE_ELEMENT);
  IXMLDOMElement* element = nullptr;
  ASSERT_EQ(found->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element)), S_OK);
  VARIANT value;
  EXPECT_EQ(element->getAttribute(Bstr(L"versionMinor"), &value), S_OK);
  EXPECT_EQ(std::wstring(value.bstrVal), L"-7");
  VariantClear(&value);
  // Attribute names are case-sensitive. A missing one is not an error: the result is S_FALSE with
  // a VT_NULL value.
  EXPECT_EQ(element->getAttribute(Bstr(L"VersionMinor"), &value), S_FALSE);
  EXPECT_EQ(value.vt, VT_NULL);
  element->Release();
  found->Release();
  // No match gives S_FALSE. The variable still holds the released node's address here, so the null
  // check below shows that the call cleared it.
  EXPECT_EQ(doc->selectSingleNode(Bstr(L"/nothing"), &found), S_FALSE);
  EXPECT_EQ(found, nullptr);
}

TEST_F(DomDocument, FilesKeepTheirDeclaredEncoding) {
  const std::string path = sonvera::testing::TestRoot() + "/latin1.xml";
  {
    // The inner block closes the stream, so the file is complete on disk before it is loaded.
    std::ofstream out(path, std::ios::binary);
    // In ISO-8859-1 each of these letters is a single byte; FC is U+00FC, the text expected below.
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r t=\"\xe4\xf6\">\xfc</r>\n";
  }
  ASSERT_TRUE(LoadFile(path));
  IXMLDOMElement* root = nullptr;
  ASSERT_EQ(doc->get_documentElement(&root), S_OK);
  EXPECT_EQ(Text(root), L"\u00fc");
  root->Release();
  const std::string copy = sonvera::testing::TestRoot() + "/latin1-copy.xml";
  ASSERT_EQ(Save(copy), S_OK);
  std::ifstream in(copy, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_NE(bytes.str().find("encoding=\"ISO-8859-1\""), std::string::npos) << bytes.str();
  // The raw bytes E4 F6 show that the copy really is written in ISO-8859-1 and does not merely
  // declare it; in UTF-8 the letters would be C3 A4 C3 B6.
  EXPECT_NE(bytes.str().find("\xe4\xf6"), std::string::npos) << bytes.str();
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", copy});
  EXPECT_EQ(lint.exitCode, 0) << lint.err;

  // UTF-16 with a byte-order mark.
  const std::string wide = sonvera::testing::TestRoot() + "/utf16.xml";
  {
    std::vector<BYTE> body = sonvera::win32::WideToUtf16LeBytes(L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>\u20ac</r>");
    std::ofstream out(wide, std::ios::binary);
    out << "\xff\xfe";
    // In UTF-16 each ASCII character has a zero byte, at which streaming a C string would stop, so
    // the body is written with its length. The mark FF FE before it stands for little-endian.
    out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
  }
  ASSERT_TRUE(LoadFile(wide));
  BSTR text = nullptr;
  doc->get_text(&text);
  EXPECT_EQ(std::wstring(text), L"\u20ac");
  SysFreeString(text);
  // A text given as wide characters that declares an encoding is saved in it.
  for (const wchar_t* declared : {L"UTF-16", L"ISO-8859-1", L"UTF-8"}) {
    // The text is already in wide characters, so the declared encoding must not be used to decode
    // it; it matters only for the save.
    ASSERT_TRUE(LoadXml(std::wstring(L"<?xml version='1.0' encoding='") + declared + L"'?><r>\u00e4</r>"));
    const std::string saved = sonvera::testing::TestRoot() + "/declared.xml";
    ASSERT_EQ(Save(saved), S_OK);
    const auto check = sonvera::testing::RunTool({"xmllint", "--xpath", "string(/r)", saved});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    // xmllint prints UTF-8 whatever the file's encoding, so U+00E4 appears as C3 A4 in all three
    // rounds. Comparing two bytes leaves out a trailing line feed.
    EXPECT_EQ(check.out.substr(0, 2), "\xc3\xa4") << sonvera::win32::WideToUtf8(declared);
  }
  // A file that cannot be opened must fill the error record just as a syntax error does.
  EXPECT_FALSE(LoadFile(sonvera::testing::TestRoot() + "/missing.xml"));
  EXPECT_NE(ErrorOf(doc).errorCode, 0);
}

TEST_F(DomDocument, ParseErrorPositions) {
  // One malformed text and the error record expected for it; line and column count from 1.
  struct Case {
    const wchar_t* text;
    LONG line;
    LONG linepos;
    const wchar_t* srcText;
  };
  const Case cases[] = {
      {L"<a>\n  <b></a>", 2, 10, L"  <b></a>"},
      {L"<a x='1' x='2'/>", 1, 15, L"<a x='1' x='2'/>"},
      {L"<a>&undefined;</a>", 1, 15, L"<a>&undefined;</a>"},
      {L"<?xml version='1.0'?>\n<r>\n<s>\n</r>", 4, 5, L"</r>"},
      {L"<a></a><b/>", 1, 8, L"<a></a><b/>"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(LoadXml(c.text)) << c.text;
    const ErrorRecord e = ErrorOf(doc);
    EXPECT_NE(e.errorCode, 0) << c.text;
    EXPECT_FALSE(e.reason.empty()) << c.text;
    EXPECT_EQ(e.line, c.line) << c.text;
    EXPECT_EQ(e.linepos, c.linepos) << c.text;
    EXPECT_EQ(e.srcText, c.srcText) << c.text;
    // A failed load leaves an empty document.
    IXMLDOMElement* root = reinterpret_cast<IXMLDOMElement*>(1);
    // S_FALSE means there is no document element; not even the part read before the error, such as
    // the complete <a></a> of the last case, may remain.
    EXPECT_EQ(doc->get_documentElement(&root), S_FALSE);
  }
  EXPECT_FALSE(LoadXml(L""));
  EXPECT_NE(ErrorOf(doc).errorCode, 0);
  // A successful load must also reset the error code left by the failure before it.
  EXPECT_TRUE(LoadXml(L"<ok/>"));
  EXPECT_EQ(ErrorOf(doc).errorCode, 0);
}

TEST_F(DomDocument, WhiteSpaceTextIsDroppedUnlessPreserved) {
  const std::wstring text = L"<a> <b/> <c>  </c></a>";
  for (bool preserve : {false, true}) {
    // Set before the load it is meant to govern, as white space is kept or dropped when the text
    // is read.
    doc->put_preserveWhiteSpace(preserve ? VARIANT_TRUE : VARIANT_FALSE);
    ASSERT_TRUE(LoadXml(text));
    IXMLDOMNodeList* children = nullptr;
    ASSERT_EQ(doc->selectNodes(Bstr(L"/a/node()"), &children), S_OK);
    LONG length = 0;
    children->get_length(&length);
    // Preserved, the children of a are a space, b, a space and c, which makes 4; without the white
    // space only b and c are left. The blanks inside c are not children of a and do not count.
    EXPECT_EQ(length, preserve ? 4 : 2);
    children->Release();
  }
}

TEST_F(DomDocument, XPathSelectionsEqualXmllint) {
  // Mixes attributes, nested elements, a comment, a processing instruction, CDATA, an escaped
  // ampersand and a non-ASCII letter, so the comparison covers how each kind of node is written as
  // well as which nodes are selected.
  const std::string fixture =
      "<?xml version=\"1.0\"?>\n"
      "<doc a=\"1\">\n"
      "  <item id=\"1\" kind=\"song\">First &amp; <b>bold</b></item>\n"
      "  <item id=\"2\" kind=\"clip\">Second<sub n=\"x\"/></item>\n"
      "  <!-- a comment -->\n"
      "  <group><item id=\"3\">Third \xc3\xa4</item><?pi data?></group>\n"
      "  <section><![CDATA[<raw>]]></section>\n"
      "</doc>\n";
  const std::string path = sonvera::testing::TestRoot() + "/xpath.xml";
  {
    std::ofstream out(path, std::ios::binary);
    out << fixture;
  }
  // xmllint keeps white space by default, so the document must do the same or elements with
  // indented content would print differently.
  doc->put_preserveWhiteSpace(VARIANT_TRUE);
  ASSERT_TRUE(LoadFile(path));
  const char* expressions[] = {
      "/doc/item",
      "//item[@id='2']",
      "//@id",
      "//item/text()",
      "/doc/item[last()]/@kind",
      "//comment()",
      "//processing-instruction()",
      "//*[starts-with(name(),'s')]",
      "/doc/*[position()>1]",
      "//item[contains(., 'Third')]",
      "//group/item | //sub",
      "//section/text()",
      "/doc/item[1]/following-sibling::*",
      "//b/ancestor::*",
      "//*[@n]/..",
  };
  // Each selection is written out one node per line and must equal xmllint's output byte for byte,
  // which also fixes the order. For "//group/item | //sub" the sub element comes first, because it
  // stands earlier in the document.
  for (const char* expression : expressions) {
    const auto lint = sonvera::testing::RunTool({"xmllint", "--xpath", expression, path});
    ASSERT_EQ(lint.exitCode, 0) << expression << lint.err;
    IXMLDOMNodeList* nodes = nullptr;
    ASSERT_EQ(doc->selectNodes(Bstr(sonvera::win32::Utf8ToWide(expression)), &nodes), S_OK) << expression;
    std::string ours;
    IXMLDOMNode* node = nullptr;
    // nextNode returns something other than S_OK at the end of the list, and each node it hands
    // out is released in the loop.
    while (nodes->nextNode(&node) == S_OK) {
      DOMNodeType type = NODE_INVALID;
      node->get_nodeType(&type);
      BSTR xml = nullptr;
      node->get_xml(&xml);
      // xmllint writes an attribute with the space that sets it apart in a tag.
      if (type == NODE_ATTRIBUTE) ours += ' ';
      ours += sonvera::win32::WideToUtf8(xml ? xml : L"");
      ours += '\n';
      SysFreeString(xml);
      node->Release();
    }
    nodes->Release();
    EXPECT_EQ(ours, lint.out) << expression;
  }
  // An empty selection, an expression that yields no nodes, a bad one.
  IXMLDOMNodeList* nodes = nullptr;
  // Unlike selectSingleNode, an empty selection still succeeds and hands out a list. The length
  // starts at -1, so a 0 must have been written by the call.
  ASSERT_EQ(doc->selectNodes(Bstr(L"//nothing"), &nodes), S_OK);
  LONG length = -1;
  nodes->get_length(&length);
  EXPECT_EQ(length, 0);
  nodes->Release();
  // count() is a valid expression but yields a number, not nodes; the next one is a syntax error.
  // Both give E_FAIL.
  EXPECT_EQ(doc->selectNodes(Bstr(L"count(//item)"), &nodes), E_FAIL);
  EXPECT_EQ(doc->selectNodes(Bstr(L"//item[@id="), &nodes), E_FAIL);
  // Relative to a node, and with a namespace of the selection.
  ASSERT_TRUE(LoadXml(L"<r xmlns:p='urn:p'><p:x>1</p:x><x>2</x></r>"));
  // The query's prefix q differs from the document's p; they match because both stand for urn:p.
  EXPECT_EQ(doc->setProperty(Bstr(L"SelectionNamespaces"), BstrVariant(L"xmlns:q='urn:p'")), S_OK);
  IXMLDOMNode* found = nullptr;
  ASSERT_EQ(doc->selectSingleNode(Bstr(L"/r/q:x"), &found), S_OK);
  EXPECT_EQ(Text(found), L"1");
  IXMLDOMNode* relative = nullptr;
  IXMLDOMNode* root = nullptr;
  ASSERT_EQ(doc->selectSingleNode(Bstr(L"/r"), &root), S_OK);
  // Evaluated from r, the unprefixed name matches only the x without a namespace, so the text is
  // "2" and not the "1" of p:x.
  ASSERT_EQ(root->selectSingleNode(Bstr(L"x"), &relative), S_OK);
  EXPECT_EQ(Text(relative), L"2");
  relative->Release();
  root->Release();
  found->Release();
}

TEST_F(DomDocument, ExternalEntitiesAndDtdsAreNeverLoaded) {
  const std::string fifo = sonvera::testing::TestRoot() + "/entity.fifo";
  FifoWatch watch(fifo);
  // If the FIFO could not be made, the check at the end that nobody opened it would pass without
  // proving anything.
  ASSERT_TRUE(watch.Made());
  ConnectWatch network;
  const std::string port = std::to_string(network.Port());
  // Covers general entities in content, in an attribute value and behind an internal entity, and
  // parameter entities inside the DTD, over file and http addresses.
  const std::string texts[] = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + fifo + "\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:" + port + "/e\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + fifo + "\"> %p;]><r/>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"http://127.0.0.1:" + port + "/p\"> %p;]><r/>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + fifo + "\">]><r a='&x;'/>",
        // Reached through an internal entity.
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + fifo + "\"><!ENTITY y \"<b>&x;</b>\">]><r>&y;</r>",
  };
  // The second round asks for external entities and validation outright; the outcome must be the
  // same.
  for (VARIANT_BOOL resolve : {VARIANT_FALSE, VARIANT_TRUE}) {
    doc->put_resolveExternals(resolve);
    doc->put_validateOnParse(resolve);
    for (const std::string& text : texts) {
      EXPECT_FALSE(LoadXml(sonvera::win32::Utf8ToWide(text))) << text;
      EXPECT_NE(ErrorOf(doc).errorCode, 0) << text;
      BSTR xml = nullptr;
      doc->get_xml(&xml);
      // Entries for root in the passwd file start with "root:", so finding it would mean the first
      // entity's content reached the document.
      EXPECT_EQ(std::wstring(xml ? xml : L"").find(L"root:"), std::wstring::npos);
      SysFreeString(xml);
    }
    // An external DTD subset is not read, and the document itself is fine.
    EXPECT_TRUE(LoadXml(sonvera::win32::Utf8ToWide("<!DOCTYPE r SYSTEM \"file://" + fifo + "\"><r/>")));
    EXPECT_TRUE(LoadXml(sonvera::win32::Utf8ToWide("<!DOCTYPE r SYSTEM \"http://127.0.0.1:" + port + "/d\"><r/>")));
  }
  // Checked after both rounds, so a single open or connection in any case above fails the test.
  EXPECT_FALSE(watch.Opened());
  EXPECT_FALSE(network.Connected());
  // Internal entities still read.
  ASSERT_TRUE(LoadXml(L"<!DOCTYPE r [<!ENTITY x 'inner'>]><r>&x;</r>"));
  BSTR text = nullptr;
  doc->get_text(&text);
  EXPECT_EQ(std::wstring(text), L"inner");
  SysFreeString(text);
  // With ProhibitDTD any document type declaration fails.
  VARIANT on;
  VariantInit(&on);
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  // Set last because the cases above need document type declarations. The text that has just
  // loaded must now fail.
  ASSERT_EQ(doc->setProperty(Bstr(L"ProhibitDTD"), on), S_OK);
  EXPECT_FALSE(LoadXml(L"<!DOCTYPE r [<!ENTITY x 'inner'>]><r>&x;</r>"));
}

TEST_F(DomDocument, EntityExpansionBombFailsQuickly) {
  // The clock covers both parses below, and the limit at the end applies to their sum.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(LoadXml(sonvera::win32::Utf8ToWide(BillionLaughs())));
  EXPECT_NE(ErrorOf(doc).errorCode, 0);
  // Quadratic blow-up: one large entity referenced many times.
  std::string big = "<!DOCTYPE r [<!ENTITY a '" + std::string(50000, 'a') + "'>]><r>";
  // 50,000 references to an entity of 50,000 characters: about 200,000 characters of input would
  // become 2.5 billion if fully expanded.
  for (int i = 0; i < 50000; ++i) big += "&a;";
  big += "</r>";
  // Entities are not substituted at load, so this either loads as
  // references or fails; either way it must not take long.
  VARIANT_BOOL ok = VARIANT_TRUE;
  doc->loadXML(Bstr(sonvera::win32::Utf8ToWide(big)), &ok);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(DomDocument, NodesOutliveReloadsAndRemoval) {
  ASSERT_TRUE(LoadXml(L"<r><a x='1'>t</a><b/></r>"));
  IXMLDOMNode* a = nullptr;
  ASSERT_EQ(doc->selectSingleNode(Bstr(L"/r/a"), &a), S_OK);
  IXMLDOMNamedNodeMap* attributes = nullptr;
  ASSERT_EQ(a->get_attributes(&attributes), S_OK);
  IXMLDOMNode* x = nullptr;
  ASSERT_EQ(attributes->getNamedItem(Bstr(L"x"), &x), S_OK);
  IXMLDOMNode* upper = reinterpret_cast<IXMLDOMNode*>(1);
  // The pointer starts as a non-null dummy, so the null check below shows that a failed lookup
  // clears it.
  EXPECT_EQ(attributes->getNamedItem(Bstr(L"X"), &upper), S_FALSE);
  EXPECT_EQ(upper, nullptr);
  IXMLDOMNode* parent = nullptr;
  ASSERT_EQ(a->get_parentNode(&parent), S_OK);
  ASSERT_EQ(parent->removeChild(a, nullptr), S_OK);
  // The node is no longer a child of this parent, so a second removal is refused and the node
  // stays usable.
  EXPECT_EQ(parent->removeChild(a, nullptr), E_INVALIDARG);
  // The reload replaces the document's content, while the removed node and its old tree must live
  // on through the references held here.
  ASSERT_TRUE(LoadXml(L"<other/>"));
  EXPECT_EQ(Text(a), L"t");
  BSTR xml = nullptr;
  a->get_xml(&xml);
  // The attribute was written with single quotes in the source; the serialized form uses double
  // quotes.
  EXPECT_EQ(std::wstring(xml), L"<a x=\"1\">t</a>");
  SysFreeString(xml);
  // The text is taken as characters, not markup, so the ampersand needs no escaping and reads back
  // unchanged.
  EXPECT_EQ(a->put_text(Bstr(L"new & text")), S_OK);
  EXPECT_EQ(Text(a), L"new & text");
  parent->Release();
  attributes->Release();
  a->Release();
  doc->Release();
  // Null keeps TearDown from releasing the document a second time.
  doc = nullptr;
  // The attribute still holds its tree and document.
  BSTR value = nullptr;
  // By now every other reference is released, so x alone has to keep its element, the old tree and
  // that document alive.
  x->get_text(&value);
  EXPECT_EQ(std::wstring(value), L"1");
  SysFreeString(value);
  x->Release();
}

}  // namespace
