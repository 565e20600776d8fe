/*
 * Checks loading and saving of XML through CMsXmlManager with real files in the test folder. For
 * loading, the manager drives a Recorder tree: CreateChild picks the receiver of an element, and
 * ReadAttributes and OnEndElement put what arrived into one map held by the test. For saving, a
 * Writer tree is filled first and then handed to Save, which calls back for attributes and
 * children. The save test also has outside XML tools read the result, so that an error shared by
 * Save and Load cannot cancel itself out.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Base64Coder.h"
#include "playlists/MsXmlManager.h"
#include "playlists/tests/PlaylistTestUtil.h"

using OvOSAL::OvString;
using pltest::HostPath;
using pltest::ReadBytes;
using pltest::W;
using pltest::WinPath;
using pltest::WriteBytes;

namespace {

// An element that knows the children named in `known` (any depth) and
// records every text and end it receives.
class Recorder : public CMsXmlElement {
 public:
  Recorder(const wchar_t* name, std::map<std::wstring, std::wstring>* texts, std::vector<std::wstring> known)
      : CMsXmlElement(name), m_texts(texts), m_known(std::move(known)) {}
  bool WriteAttributes() override { return true; }
  bool ReadAttributes() override {
    BOOL b = 0;
    if (GetAttributeBool(L"enabled", b)) (*m_texts)[L"@enabled"] = b ? L"1" : L"0";
    // Starts at -1 so that a parsed 0 can be told from a variable the getter left alone.
    float f = -1;
    if (GetAttributeFloat(L"f", f)) (*m_texts)[L"@f"] = std::to_wstring(f);
    // The 16 bytes are the limit that the test with the overlong value exceeds.
    BYTE blob[16];
    int length = -1;
    // Each byte becomes one character, so zero bytes survive: 00 01 02 FA FB gives a string of
    // length 5. A refused attribute leaves no key at all, which the tests check with count().
    if (GetAttributeBase64(L"b64", blob, sizeof blob, length)) (*m_texts)[L"@b64"] = std::wstring(blob, blob + length);
    return true;
  }
  // Returning null is how a test makes an element unknown to the manager. Children get the same
  // list and the same map as their parent.
  IMsXmlElement* CreateChild(const OvString& name) override {
    for (const auto& k : m_known) {
      if (W(name) == k) {
        m_children.push_back(std::make_unique<Recorder>(k.c_str(), m_texts, m_known));
        return m_children.back().get();
      }
    }
    return nullptr;
  }
  // Text is stored only when the element ends, because it can come in pieces and go on after a
  // child. The key is the bare name, so the last element of a name to end wins.
  BOOL OnEndElement(const OvString&) override {
    (*m_texts)[W(GetName())] = W(GetText());
    return 1;
  }

 private:
  // Borrowed from the test and shared by the whole tree, so it must outlive the root.
  std::map<std::wstring, std::wstring>* m_texts;
  std::vector<std::wstring> m_known;
  // Owns the children whose raw pointers CreateChild hands out; those pointers stay valid when the
  // vector grows.
  std::vector<std::unique_ptr<Recorder>> m_children;
};

// Writes <name attr...>children text</name>.
class Writer : public CMsXmlElement {
 public:
  Writer(const wchar_t* name, const wchar_t* text) : CMsXmlElement(name, text) {}
  bool WriteAttributes() override {
    SetAttributeBool(L"on", true);
    SetAttributeInt(L"n", -42);
    SetAttributeFloat(L"f", 2.5f);
    // Five bytes with a zero among them: they encode to AAEC+vs=, which covers both the plus sign
    // and the padding.
    const BYTE data[] = {0, 1, 2, 250, 251};
    SetAttributeBase64(L"b64", data, sizeof data);
    // An empty blob must be reported as false, but the element still returns true and the save
    // goes on.
    EXPECT_FALSE(SetAttributeBase64(L"none", data, 0));
    return true;
  }
  bool ReadAttributes() override { return true; }
  bool WriteChildren() override {
    for (auto& c : children) WriteChild(*c);
    return true;
  }
  std::vector<std::unique_ptr<Writer>> children;
};

// Builds a little-endian UTF-16 file with its mark, low byte first: A becomes 41 00.
std::string Utf16File(const std::string& utf8) {
  std::wstring wide = sonvera::win32::Utf8ToWide(utf8);
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : wide) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  return bytes;
}

}  // namespace

TEST(MsXmlManager, TextsStayWithTheirElementsAndKeepLineBreaks) {
  const std::string name = "texts.xml";
  WriteBytes(HostPath(name),
             "<?xml version=\"1.0\"?><root><a>x<b>inner</b>y</a><c>line1\nline2\tend</c>"
             "<d>one &amp; <![CDATA[two]]> three</d></root>");
  std::map<std::wstring, std::wstring> texts;
  Recorder root(L"root", &texts, {L"a", L"b", L"c", L"d"});
  CMsXmlManager manager;
  EXPECT_TRUE(manager.Load(WinPath(name).c_str(), &root));
  EXPECT_EQ(texts[L"b"], L"inner");
  EXPECT_EQ(texts[L"a"], L"xy");  // text after the child goes to the parent
  EXPECT_EQ(texts[L"c"], L"line1\nline2\tend");
  EXPECT_EQ(texts[L"d"], L"one & two three");  // chunks joined
}

TEST(MsXmlManager, UnknownElementStopsAtTheNextStart) {
  const std::string name = "unknown.xml";
  WriteBytes(HostPath(name), "<root><a>1</a><x><a>inside</a></x><c>after</c></root>");
  std::map<std::wstring, std::wstring> texts;
  Recorder root(L"root", &texts, {L"a", L"c"});
  CMsXmlManager manager;
  EXPECT_FALSE(manager.Load(WinPath(name).c_str(), &root));
  // The a inside x is the next start, so reading ends there and "inside" never replaces the "1".
  EXPECT_EQ(texts[L"a"], L"1");
  // Uses count(), because operator[] would insert the key it asks for.
  EXPECT_EQ(texts.count(L"c"), 0u);

  // As the last element the unknown one stops nothing.
  const std::string last = "unknown-last.xml";
  WriteBytes(HostPath(last), "<root><a>1</a><c>2</c><x/></root>");
  std::map<std::wstring, std::wstring> texts2;
  Recorder root2(L"root", &texts2, {L"a", L"c"});
  CMsXmlManager manager2;
  EXPECT_TRUE(manager2.Load(WinPath(last).c_str(), &root2));
  EXPECT_EQ(texts2[L"c"], L"2");

  // The stop belongs to the document that had the unknown element: the
  // same manager reads the next file whole.
  std::map<std::wstring, std::wstring> texts3;
  Recorder root3(L"root", &texts3, {L"a", L"c"});
  EXPECT_TRUE(manager.Load(WinPath(last).c_str(), &root3));
  EXPECT_EQ(texts3[L"a"], L"1");
  EXPECT_EQ(texts3[L"c"], L"2");
}

TEST(MsXmlManager, RootOfAnotherNameIsStillTheRootButUnread) {
  const std::string name = "otherroot.xml";
  WriteBytes(HostPath(name), "<other enabled=\"true\"><a>v</a></other>");
  std::map<std::wstring, std::wstring> texts;
  Recorder root(L"root", &texts, {L"a"});
  CMsXmlManager manager;
  EXPECT_TRUE(manager.Load(WinPath(name).c_str(), &root));
  EXPECT_EQ(texts[L"a"], L"v");
  EXPECT_EQ(texts.count(L"@enabled"), 0u);
}

TEST(MsXmlElement, AttributeReaders) {
  struct Case {
    std::string attributes;
    // Expected values as std::to_wstring prints them, with six decimals. Unreadable values count
    // as read: "yes" gives false and "abc" gives 0.
    std::wstring enabled, f;
  } cases[] = {
      {"enabled=\"TRUE\" f=\"2.5\"", L"1", L"2.500000"},
      {"enabled=\"1\" f=\"0\"", L"1", L"0.000000"},
      {"enabled=\"yes\" f=\"abc\"", L"0", L"0.000000"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "attr" + std::to_string(n++) + ".xml";
    WriteBytes(HostPath(name), "<root " + c.attributes + "/>");
    std::map<std::wstring, std::wstring> texts;
    Recorder root(L"ROOT", &texts, {});  // the root's own name, case ignored
    CMsXmlManager manager;
    ASSERT_TRUE(manager.Load(WinPath(name).c_str(), &root));
    EXPECT_EQ(texts[L"@enabled"], c.enabled) << c.attributes;
    EXPECT_EQ(texts[L"@f"], c.f) << c.attributes;
  }
}

TEST(MsXmlManager, SavedFileIsUtf16WithMarkAndReadsBack) {
  Writer root(L"root", L"");
  root.children.push_back(std::make_unique<Writer>(L"t", L"a<b & \"c\"\nzwei\t\u00fc\u20ac"));
  const std::string name = "saved.xml";
  // The file exists beforehand, so Save has to replace its content.
  WriteBytes(HostPath(name), "old content");
  CMsXmlManager manager;
  ASSERT_TRUE(manager.Save(WinPath(name).c_str(), &root));
  const std::string bytes = ReadBytes(HostPath(name));
  // Two bytes of mark plus the five characters of "<?xml" at two bytes each.
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // The length is given because a plain literal would end at its first zero byte.
  EXPECT_EQ(bytes.substr(2, 10), std::string("<\0?\0x\0m\0l\0", 10));
  auto lint = sonvera::testing::RunTool({"xmllint", "--noout", HostPath(name)});
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  auto py = sonvera::testing::RunTool(
      {"/usr/bin/python3", "-c",
       "import sys,xml.etree.ElementTree as E; r=E.parse(sys.argv[1]).getroot();"
       "t=r.find('t'); sys.stdout.write(r.get('on')+'|'+r.get('n')+'|'+r.get('b64')+'|'+t.text.encode('unicode_escape').decode())",
       HostPath(name)});
  EXPECT_EQ(py.exitCode, 0) << py.err;
  // The script escapes the text, so line break, tab and non-ASCII characters compare as plain
  // ASCII.
  EXPECT_EQ(py.out, "true|-42|AAEC+vs=|a<b & \"c\"\\nzwei\\t\\xfc\\u20ac");

  std::map<std::wstring, std::wstring> texts;
  Recorder back(L"root", &texts, {L"t"});
  CMsXmlManager reader;
  ASSERT_TRUE(reader.Load(WinPath(name).c_str(), &back));
  EXPECT_EQ(texts[L"t"], L"a<b & \"c\"\nzwei\t\u00fc\u20ac");
  EXPECT_EQ(texts[L"@b64"], std::wstring(L"\x00\x01\x02\xfa\xfb", 5));
}

TEST(MsXmlManager, SaveIntoMissingFolderFailsAndLeavesNothing) {
  Writer root(L"root", L"x");
  CMsXmlManager manager;
  EXPECT_FALSE(manager.Save(WinPath("missing-folder/x.xml").c_str(), &root));
  EXPECT_FALSE(std::filesystem::exists(HostPath("missing-folder")));
  Writer bad(L"not a name", L"");  // the writer refuses it: nothing written
  EXPECT_FALSE(manager.Save(WinPath("badname.xml").c_str(), &bad));
  EXPECT_FALSE(std::filesystem::exists(HostPath("badname.xml")));
}

TEST(MsXmlManager, MissingAndBrokenFiles) {
  std::map<std::wstring, std::wstring> texts;
  Recorder root(L"root", &texts, {L"a"});
  CMsXmlManager manager;
  EXPECT_FALSE(manager.Load(WinPath("no-such.xml").c_str(), &root));
  // The facility separates a file that could not be opened from one that could not be parsed.
  EXPECT_EQ(HRESULT_FACILITY(manager.GetLoadResult()), FACILITY_WIN32);
  // The second a never ends, so OnEndElement is not called for it and "kept" stays in the map.
  WriteBytes(HostPath("broken.xml"), "<root><a>kept</a><a>cut");
  CMsXmlManager other;
  EXPECT_FALSE(other.Load(WinPath("broken.xml").c_str(), &root));
  EXPECT_NE(HRESULT_FACILITY(other.GetLoadResult()), FACILITY_WIN32);
  EXPECT_EQ(texts[L"a"], L"kept");
}

TEST(MsXmlElement, Base64AttributeLongerThanTheBufferFails) {
  const std::string name = "b64.xml";
  WriteBytes(HostPath(name), Utf16File("<root b64=\"" + std::string(40, 'A') + "\"/>"));
  std::map<std::wstring, std::wstring> texts;
  Recorder root(L"root", &texts, {});
  CMsXmlManager manager;
  // Load succeeds all the same, since ReadAttributes returns true whatever the getters say.
  ASSERT_TRUE(manager.Load(WinPath(name).c_str(), &root));
  EXPECT_EQ(texts.count(L"@b64"), 0u);  // 30 bytes do not fit 16
}
