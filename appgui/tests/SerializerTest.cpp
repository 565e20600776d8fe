// The serializer document and the typed attribute helpers: files written
// and judged by xmllint, read back by a fresh document, the readers' rules
// for odd texts, roots that do not fit, and enciphered files.
#include "appgui/SerializerDocument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/OvString.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace {

using Node = sonvera::xml::Node;

std::string HostFile(const std::string& name) { return sonvera::testing::TestRoot() + "/serializer-" + name; }
std::wstring WinFile(const std::string& name) { return sonvera::win32::HostToMappedPath(HostFile(name)); }

std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteHost(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string XPath(const std::string& file, const std::string& expr) {
  const auto r = sonvera::testing::RunTool({"xmllint", "--xpath", expr, file});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string out = r.out;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

const GUID kGuid = {0x1A2B3C4Du, 0x5E6F, 0x7A8B, {0x9C, 0xAD, 0xBE, 0xCF, 0xD0, 0xE1, 0xF2, 0x03}};

// One object with a value of every attribute kind and a child object.
class CSample : public CSerializer {
 public:
  CString text = L"a<&\"> \u00e4\u20ac";
  bool flag = true;
  int number = -42;
  uint32_t unsignedNumber = 4294967295u;
  int64_t bigNumber = -9007199254740993LL;
  double fraction = 1.0 / 12.0;
  GUID guid = kGuid;
  CSample* child = nullptr;

  Node Write(Document& doc, const Node& parent) override {
    Node e = CreateElement(doc, &parent);
    SetAttribute(e, L"Text", text);
    SetAttributeBool(e, L"Flag", flag);
    SetAttributeInt(e, L"Number", number);
    SetAttributeUInt(e, L"Unsigned", unsignedNumber);
    SetAttributeInt64(e, L"Big", bigNumber);
    SetAttributeDouble(e, L"Fraction", fraction);
    SetAttributeGuid(e, L"Guid", guid);
    if (child != nullptr) child->Write(doc, e);
    return e;
  }
  bool Read(const Node& e) override {
    GetAttribute(e, L"Text", text);
    GetAttributeBool(e, L"Flag", flag);
    GetAttributeInt(e, L"Number", number);
    GetAttributeUInt(e, L"Unsigned", unsignedNumber);
    GetAttributeInt64(e, L"Big", bigNumber);
    GetAttributeDouble(e, L"Fraction", fraction);
    GetAttributeGuid(e, L"Guid", guid);
    if (child != nullptr) {
      Node c = FindChild(e, L"Sample");
      if (c.IsNull() || !child->Read(c)) return false;
    }
    return true;
  }
  CString GetElementName() const override { return L"Sample"; }
};

TEST(SerializerDocument, PlainFileIsWellFormedHoldsTheValuesAndReadsBack) {
  CSerializerDocument doc;
  doc.versionMajor = 3;
  doc.versionMinor = 7;
  ASSERT_TRUE(doc.CreateDocument());
  CSample inner;
  inner.text = L"inner";
  inner.number = 5;
  CSample outer;
  outer.child = &inner;
  ASSERT_FALSE(outer.Save(doc, doc.root).IsNull());
  ASSERT_TRUE(doc.Save(WinFile("plain.xml").c_str(), false));

  const std::string file = HostFile("plain.xml");
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", file});
  ASSERT_TRUE(lint.started);
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  EXPECT_EQ(XPath(file, "string(/document/@versionMajor)"), "3");
  EXPECT_EQ(XPath(file, "string(/document/@versionMinor)"), "7");
  EXPECT_EQ(XPath(file, "string(/document/Sample/@Text)"), "a<&\"> \u00e4\u20ac");
  EXPECT_EQ(XPath(file, "string(/document/Sample/@Flag)"), "1");
  EXPECT_EQ(XPath(file, "string(/document/Sample/@Number)"), "-42");
  EXPECT_EQ(XPath(file, "string(/document/Sample/@Unsigned)"), "4294967295");
  EXPECT_EQ(XPath(file, "string(/document/Sample/@Big)"), "-9007199254740993");
  EXPECT_EQ(XPath(file, "string(/document/Sample/@Fraction)"), "0.083333");
  EXPECT_EQ(XPath(file, "string(/document/Sample/@Guid)"), "1a2b3c4d-5e6f-7a8b-9cad-becfd0e1f203");
  EXPECT_EQ(XPath(file, "string(/document/Sample/Sample/@Text)"), "inner");
  // Nothing is left beside the file.
  EXPECT_EQ(std::fopen((file + ".new").c_str(), "rb"), nullptr);

  CSerializerDocument back;
  ASSERT_TRUE(back.Load(WinFile("plain.xml").c_str(), false));
  EXPECT_EQ(back.versionMajor, 3);
  EXPECT_EQ(back.versionMinor, 7);
  CSample readInner;
  readInner.text = L"";
  CSample read;
  read.text = L"";
  read.flag = false;
  read.number = 0;
  read.unsignedNumber = 0;
  read.bigNumber = 0;
  read.fraction = 0;
  read.guid = GUID{};
  read.child = &readInner;
  Node element = CSerializer::FindChild(back.root, L"Sample");
  ASSERT_TRUE(read.Load(back, element));
  EXPECT_STREQ(read.text.GetString(), L"a<&\"> \u00e4\u20ac");
  EXPECT_TRUE(read.flag);
  EXPECT_EQ(read.number, -42);
  EXPECT_EQ(read.unsignedNumber, 4294967295u);
  EXPECT_EQ(read.bigNumber, -9007199254740993LL);
  EXPECT_DOUBLE_EQ(read.fraction, 0.083333);
  EXPECT_EQ(0, std::memcmp(&read.guid, &kGuid, sizeof kGuid));
  EXPECT_STREQ(readInner.text.GetString(), L"inner");
  EXPECT_EQ(readInner.number, 5);
}

struct ReaderCase {
  const wchar_t* text;
  bool boolValue;
  int intValue;
  uint32_t uintValue;
  double doubleValue;
};

TEST(SerializerDocument, ReadersConvertWhateverTextIsThere) {
  const ReaderCase cases[] = {
      {L"2", true, 2, 2u, 2.0},
      {L"0", false, 0, 0u, 0.0},
      {L"", false, 0, 0u, 0.0},
      {L"abc", false, 0, 0u, 0.0},
      {L"0x10", false, 0, 0u, 0.0},
      {L"-1", true, -1, 4294967295u, -1.0},
      {L" 12.75 kg", true, 12, 12u, 12.75},
      {L"99999999999", true, 2147483647, 4294967295u, 99999999999.0},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "text \"" << std::string(c.text, c.text + std::wcslen(c.text)) << "\"");
    CSerializerDocument doc;
    ASSERT_TRUE(doc.CreateDocument());
    ASSERT_TRUE(CSerializer::SetAttribute(doc.root, L"V", c.text));
    bool b = !c.boolValue;
    int i = 12345;
    uint32_t u = 12345;
    double d = 12345;
    EXPECT_TRUE(CSerializer::GetAttributeBool(doc.root, L"V", b));
    EXPECT_TRUE(CSerializer::GetAttributeInt(doc.root, L"V", i));
    EXPECT_TRUE(CSerializer::GetAttributeUInt(doc.root, L"V", u));
    EXPECT_TRUE(CSerializer::GetAttributeDouble(doc.root, L"V", d));
    EXPECT_EQ(b, c.boolValue);
    EXPECT_EQ(i, c.intValue);
    EXPECT_EQ(u, c.uintValue);
    EXPECT_DOUBLE_EQ(d, c.doubleValue);
  }
}

TEST(SerializerDocument, OvStringTextsGoBothWays) {
  CSerializerDocument doc;
  ASSERT_TRUE(doc.CreateDocument());
  ASSERT_TRUE(CSerializer::SetAttribute(doc.root, L"T", OvOSAL::OvString(L"Sender \u00e4")));
  OvOSAL::OvString back(L"alt");
  ASSERT_TRUE(CSerializer::GetAttribute(doc.root, L"T", back));
  EXPECT_STREQ(static_cast<const wchar_t*>(back), L"Sender \u00e4");
  OvOSAL::OvString kept(L"bleibt");
  EXPECT_FALSE(CSerializer::GetAttribute(doc.root, L"fehlt", kept));
  EXPECT_STREQ(static_cast<const wchar_t*>(kept), L"bleibt");
}

TEST(SerializerDocument, MissingAttributesAndBadGuidsLeaveTheValue) {
  CSerializerDocument doc;
  ASSERT_TRUE(doc.CreateDocument());
  ASSERT_TRUE(CSerializer::SetAttribute(doc.root, L"G", L"not-a-uuid"));
  bool b = true;
  int i = 7;
  uint32_t u = 8;
  int64_t l = 9;
  double d = 1.5;
  CString s = L"keep";
  GUID g = kGuid;
  EXPECT_FALSE(CSerializer::GetAttributeBool(doc.root, L"X", b));
  EXPECT_FALSE(CSerializer::GetAttributeInt(doc.root, L"X", i));
  EXPECT_FALSE(CSerializer::GetAttributeUInt(doc.root, L"X", u));
  EXPECT_FALSE(CSerializer::GetAttributeInt64(doc.root, L"X", l));
  EXPECT_FALSE(CSerializer::GetAttributeDouble(doc.root, L"X", d));
  EXPECT_FALSE(CSerializer::GetAttribute(doc.root, L"X", s));
  EXPECT_FALSE(CSerializer::GetAttributeGuid(doc.root, L"G", g));
  EXPECT_FALSE(CSerializer::GetAttributeInt(Node(), L"X", i));
  EXPECT_FALSE(CSerializer::SetAttributeInt(doc.root, nullptr, 1));
  EXPECT_TRUE(b);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(u, 8u);
  EXPECT_EQ(l, 9);
  EXPECT_EQ(d, 1.5);
  EXPECT_STREQ(s.GetString(), L"keep");
  EXPECT_EQ(0, std::memcmp(&g, &kGuid, sizeof kGuid));
}

TEST(SerializerDocument, RootMustBeDocumentAndMissingVersionsStay) {
  CSerializerDocument other;
  EXPECT_FALSE(other.LoadXml(L"<jobs versionMajor=\"2\"/>"));
  WriteHost(HostFile("wrongroot.xml"), "<?xml version=\"1.0\"?><jobs/>");
  EXPECT_FALSE(other.Load(WinFile("wrongroot.xml").c_str(), false));

  CSerializerDocument bare;
  ASSERT_TRUE(bare.LoadXml(L"<document><x/></document>"));
  EXPECT_EQ(bare.versionMajor, 1);
  EXPECT_EQ(bare.versionMinor, 0);
  EXPECT_EQ(bare.root.GetNodeName(), L"document");

  CSerializerDocument versioned;
  ASSERT_TRUE(versioned.LoadXml(L"<!-- c --><document versionMajor=\"4\" versionMinor=\"2\"/>"));
  EXPECT_EQ(versioned.versionMajor, 4);
  EXPECT_EQ(versioned.versionMinor, 2);

  CSerializerDocument broken;
  EXPECT_FALSE(broken.LoadXml(L"<document>"));
  WriteHost(HostFile("empty.xml"), "");
  EXPECT_FALSE(broken.Load(WinFile("empty.xml").c_str(), false));
  EXPECT_FALSE(broken.Load(WinFile("empty.xml").c_str(), true));
  EXPECT_FALSE(broken.Load(WinFile("missing.xml").c_str(), false));
}

TEST(SerializerDocument, ReadsUtf16AndLatinFiles) {
  // UTF-16 with its mark, as other writers save documents.
  const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><document v=\"\u20ac\"/>";
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  WriteHost(HostFile("utf16.xml"), bytes);
  CSerializerDocument doc;
  ASSERT_TRUE(doc.Load(WinFile("utf16.xml").c_str(), false));
  CString v;
  ASSERT_TRUE(CSerializer::GetAttribute(doc.root, L"v", v));
  EXPECT_STREQ(v.GetString(), L"\u20ac");

  WriteHost(HostFile("latin.xml"), "<?xml version=\"1.0\" encoding=\"windows-1252\"?><document v=\"\xE4\x80\"/>");
  CSerializerDocument latin;
  ASSERT_TRUE(latin.Load(WinFile("latin.xml").c_str(), false));
  ASSERT_TRUE(CSerializer::GetAttribute(latin.root, L"v", v));
  EXPECT_STREQ(v.GetString(), L"\u00e4\u20ac");
}

TEST(SerializerDocument, EncipheredFileReadsBackAndIsNoPlainXml) {
  CSerializerDocument doc;
  ASSERT_TRUE(doc.CreateDocument());
  CSample sample;
  sample.text = L"secret \u00fc";
  ASSERT_FALSE(sample.Save(doc, doc.root).IsNull());
  ASSERT_TRUE(doc.Save(WinFile("cipher.xml").c_str(), true));
  const std::string bytes = ReadHost(HostFile("cipher.xml"));
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find("secret"), std::string::npos);
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", HostFile("cipher.xml")});
  ASSERT_TRUE(lint.started);
  EXPECT_NE(lint.exitCode, 0);

  CSerializerDocument plainRead;
  EXPECT_FALSE(plainRead.Load(WinFile("cipher.xml").c_str(), false));
  CSerializerDocument back;
  ASSERT_TRUE(back.Load(WinFile("cipher.xml").c_str(), true));
  CSample read;
  read.text = L"";
  ASSERT_TRUE(read.Read(CSerializer::FindChild(back.root, L"Sample")));
  EXPECT_STREQ(read.text.GetString(), L"secret \u00fc");
}

TEST(SerializerDocument, SaveWithoutDocumentOrIntoAMissingFolderFailsAndKeepsTheFile) {
  CSerializerDocument none;
  EXPECT_FALSE(none.Save(WinFile("none.xml").c_str(), false));
  CSerializerDocument doc;
  ASSERT_TRUE(doc.CreateDocument());
  EXPECT_FALSE(doc.Save(WinFile("no-such-folder/x.xml").c_str(), false));
  WriteHost(HostFile("kept.xml"), "<document old=\"1\"/>");
  ASSERT_TRUE(doc.Save(WinFile("kept.xml").c_str(), false));
  EXPECT_EQ(ReadHost(HostFile("kept.xml")).find("old"), std::string::npos);
}

}  // namespace
