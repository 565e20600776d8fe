/*
 * Runs the pull reader from CreateXmlReader over byte strings and turns its nodes into text lines
 * that can be compared as a list. ReadAll creates the reader, sets the DTD mode, hands over a
 * memory stream and calls Read until the result is no longer S_OK. The tests look at node order,
 * errors halfway, and DTDs both prohibited and allowed. The last one drives the reader directly,
 * without any input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/Stream.h"
#include "platform/msxml/XmlLite.h"
#include "platform/msxml/tests/MsXmlTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"

namespace {

using namespace sonvera::xml::testing;

// Reads every node into one line each, as far as the reader goes; the last
// line is the HRESULT that ended the reading.
std::vector<std::wstring> ReadAll(const std::string& bytes, LONG_PTR dtd = DtdProcessing_Prohibit) {
  std::vector<std::wstring> lines;
  IXmlReader* reader = nullptr;
  EXPECT_EQ(CreateXmlReader(IID_IXmlReader, reinterpret_cast<void**>(&reader), nullptr), S_OK);
  if (!reader) return lines;
  // Prohibit is the reader's default, so it is not set here, and the tests that rely on it check
  // the default as well.
  if (dtd != DtdProcessing_Prohibit) {
    EXPECT_EQ(reader->SetProperty(XmlReaderProperty_DtdProcessing, dtd), S_OK);
  }
  IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  EXPECT_EQ(reader->SetInput(stream), S_OK);
  // The reader holds its own reference to the stream from SetInput on, so this one can go before
  // the reading starts.
  stream->Release();
  XmlNodeType type;
  HRESULT hr;
  // S_FALSE is the normal end and becomes 00000001; a failure ends the loop the same way and
  // leaves its code as the last line.
  while ((hr = reader->Read(&type)) == S_OK) {
    LPCWSTR text = nullptr;
    UINT length = 0;
    // The number of the node type leads the line: 1 for an element, 3 for text, 15 for an end
    // element. <Topic> thus gives "1 Topic".
    std::wstring line = std::to_wstring(type) + L" ";
    if (type == XmlNodeType_Element || type == XmlNodeType_EndElement) {
      reader->GetLocalName(&text, &length);
      line += std::wstring(text, length);
      if (type == XmlNodeType_Element) {
        // The slash marks an element for which no end element node will follow.
        if (reader->IsEmptyElement()) line += L"/";
        // Attributes read as the tip store reads them: by name.
        if (reader->MoveToAttributeByName(L"ID", nullptr) == S_OK) {
          reader->GetValue(&text, &length);
          line += L" ID=" + std::wstring(text, length);
        }
        // Puts the reader back on the element after the look at its attribute; without an ID it is
        // still there.
        reader->MoveToElement();
      }
    } else {
      reader->GetValue(&text, &length);
      line += std::wstring(text, length);
    }
    lines.push_back(line);
  }
  wchar_t code[16];
  swprintf(code, 16, L"%08X", static_cast<unsigned>(hr));
  lines.push_back(code);
  reader->Release();
  return lines;
}

TEST(XmlReader, TipFileNodesInOrder) {
  // The bytes FC and DF are the u umlaut and the sharp s in ISO-8859-1, so the expected text shows
  // that a byte stream is decoded by its declared encoding. The literal is split before the "e"
  // because that is a hex digit too and would become part of the escape.
  const std::string tips =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
      "<Tips><Language ID=\"0x407\" CodePage=\"1252\"/><Frame Size=\"1\"/>"
      "<Content><Tip><Topic>Gr\xfc\xdf" "e</Topic><Text>Eins &amp; zwei</Text></Tip></Content></Tips>";
  const std::vector<std::wstring> expected = {
      L"1 Tips",        L"1 Language/ ID=0x407",   L"1 Frame/",  L"1 Content", L"1 Tip",      L"1 Topic",
      L"3 Gr\u00fc\u00dfe", L"15 Topic", L"1 Text", L"3 Eins & zwei", L"15 Text", L"15 Tip", L"15 Content",
      L"15 Tips",       L"00000001",
  };
  EXPECT_EQ(ReadAll(tips), expected);
}

TEST(XmlReader, ErrorsEndTheReadingAfterWhatCameBefore) {
  // The parser reads ahead by a block, so nodes well before the error come.
  std::string text = "<a>";
  for (int i = 0; i < 2000; ++i) text += "<b>x</b>";
  text += "<c></a>";
  const std::vector<std::wstring> lines = ReadAll(text);
  ASSERT_GE(lines.size(), 1000u);
  EXPECT_EQ(lines[0], L"1 a");
  EXPECT_EQ(lines[1], L"1 b");
  EXPECT_EQ(lines[2], L"3 x");
  // At most one line for <a>, one for <c>, three for each of the 2000 <b>x</b> and one for the
  // result, 6003 in all.
  EXPECT_LE(lines.size(), 1u + 1 + 3 * 2000 + 1);
  EXPECT_EQ(lines.back().substr(0, 5), L"C00CE");
  EXPECT_EQ(ReadAll("").back().substr(0, 5), L"C00CE");
}

TEST(XmlReader, DocumentTypeDefinitionsAreProhibited) {
  const std::vector<std::wstring> refused = ReadAll("<!DOCTYPE r [<!ENTITY x 'y'>]><r>&x;</r>");
  // A single line means that the first Read failed, before any node was delivered.
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0], L"C00CEE2D");
  // libxml2 finds the bomb in the subset already; it fails before any node.
  const std::vector<std::wstring> bombed = ReadAll(BillionLaughs());
  ASSERT_EQ(bombed.size(), 1u);
  EXPECT_EQ(bombed[0].substr(0, 5), L"C00CE");

  // Allowed, a DTD still loads nothing from outside.
  const std::string fifo = sonvera::testing::TestRoot() + "/reader.fifo";
  // The pipe and the listening port are set up before the reading, so that any attempt to open or
  // connect is noticed. The three texts try an external entity, an external subset and an external
  // parameter entity; whether they parse does not matter.
  FifoWatch watch(fifo);
  ASSERT_TRUE(watch.Made());
  ConnectWatch network;
  const std::string port = std::to_string(network.Port());
  ReadAll("<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + fifo + "\">]><r>&x;</r>", DtdProcessing_Parse);
  ReadAll("<!DOCTYPE r SYSTEM \"http://127.0.0.1:" + port + "/d\"><r/>", DtdProcessing_Parse);
  ReadAll("<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + fifo + "\"> %p;]><r/>", DtdProcessing_Parse);
  EXPECT_FALSE(watch.Opened());
  EXPECT_FALSE(network.Connected());
  const std::vector<std::wstring> bomb = ReadAll(BillionLaughs(), DtdProcessing_Parse);
  size_t delivered = 0;
  for (const std::wstring& line : bomb) delivered += line.size();
  // With DTDs allowed, nested entities must still not grow without limit: all lines together stay
  // under a million characters.
  EXPECT_LT(delivered, 1000u * 1000);
}

TEST(XmlReader, WithoutInputAndBadProperties) {
  IXmlReader* reader = nullptr;
  ASSERT_EQ(CreateXmlReader(IID_IXmlReader, reinterpret_cast<void**>(&reader), nullptr), S_OK);
  XmlNodeType type;
  EXPECT_EQ(reader->Read(&type), XML_E_READER_NO_INPUT);
  EXPECT_EQ(reader->SetProperty(XmlReaderProperty_DtdProcessing, 7), E_INVALIDARG);
  EXPECT_EQ(reader->SetProperty(XmlReaderProperty_MaxElementDepth, 7), E_INVALIDARG);
  // Starting at -1 shows that GetProperty really writes the value, and the refused 7 must have
  // left the default in place.
  LONG_PTR value = -1;
  EXPECT_EQ(reader->GetProperty(XmlReaderProperty_DtdProcessing, &value), S_OK);
  EXPECT_EQ(value, DtdProcessing_Prohibit);
  reader->Release();
}

}  // namespace
