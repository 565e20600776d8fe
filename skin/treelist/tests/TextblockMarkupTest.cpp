#include "skin/treelist/TextblockMarkup.h"

#include <gtest/gtest.h>

#include <cwchar>

#include "platform/msxml/XmlDom.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"

namespace {

LOGFONTW Font(LONG height, const wchar_t* face) {
  LOGFONTW f{};
  f.lfHeight = height;
  wcsncpy(f.lfFaceName, face, LF_FACESIZE - 1);
  return f;
}

TEST(TextblockMarkup, WrapperWritesTheDocumentAsTheLooksExpect) {
  const LOGFONTW tahoma = Font(-12, L"Tahoma");
  struct Case {
    const wchar_t* text;
    unsigned flags;
    const LOGFONTW* font;
    const wchar_t* want;
  };
  const Case cases[] = {
      {L"Hi", 0, nullptr, L"<textblock fontfamily=\"Arial\" fontsize=\"14\"   >Hi</textblock>"},
      {L"Hi", 0x1, &tahoma, L"<textblock fontfamily=\"Tahoma\" fontsize=\"-12\" textalignment=\"center\"  >Hi</textblock>"},
      {L"", 0x2, nullptr, L"<textblock fontfamily=\"Arial\" fontsize=\"14\" textalignment=\"right\"  ></textblock>"},
      {L"x", 0x3 | 0x8, nullptr,
       L"<textblock fontfamily=\"Arial\" fontsize=\"14\" textalignment=\"center|bottom\"  >x</textblock>"},
      {L"x", 0x8, nullptr, L"<textblock fontfamily=\"Arial\" fontsize=\"14\" textalignment=\"bottom\"  >x</textblock>"},
  };
  for (const Case& c : cases) EXPECT_EQ(markup::WrapInTextblock(c.text, c.flags, c.font), c.want) << c.text;
}

// Captions may hold any character: the document stays well-formed, as the
// public XML checker judges, and reads back to the caption and face as given.
TEST(TextblockMarkup, WrappedTextIsWellFormedAndReadsBackUnchanged) {
  const LOGFONTW odd = Font(10, L"A\"<&>B");
  const std::wstring texts[] = {
      L"fish & chips",
      L"1 < 2 > 0",
      L"<hyperlink NavigateURL=\"http://x\" Content=\"evil\"/>",
      L"</textblock><textblock>",
      L"quote \" and &amp; as written",
      L"\u00c4rger \u20ac \U0001F3B5",
      L"]]> <!-- --> <?pi?>",
  };
  for (const std::wstring& text : texts) {
    const std::wstring doc = markup::WrapInTextblock(text, 0x1, &odd);
    const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "-"}, sonvera::win32::WideToUtf8(doc));
    ASSERT_TRUE(lint.started);
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    sonvera::xml::Document parsed;
    ASSERT_TRUE(parsed.LoadXML(doc));
    sonvera::xml::Node root = parsed.GetFirstChild();
    EXPECT_EQ(root.GetNodeName(), L"textblock");
    EXPECT_EQ(root.GetText(), text);
    std::wstring face;
    EXPECT_TRUE(root.GetAttribute(L"fontfamily", &face));
    EXPECT_EQ(face, L"A\"<&>B");
    // Nothing in the caption becomes an element of its own.
    for (sonvera::xml::Node n = root.GetFirstChild(); !n.IsNull(); n = n.GetNextSibling())
      EXPECT_EQ(n.GetNodeName(), L"#text");
  }
}

TEST(TextblockMarkup, CharactersXmlCannotCarryAreLeftOut) {
  const std::wstring text = std::wstring(L"a\x01" L"b\tc\x1f") + wchar_t(0xFFFE) + L"d";
  const std::wstring doc = markup::WrapInTextblock(text, 0, nullptr);
  EXPECT_EQ(sonvera::testing::RunTool({"xmllint", "--noout", "-"}, sonvera::win32::WideToUtf8(doc)).exitCode, 0);
  EXPECT_EQ(markup::EscapeMarkupText(text), L"ab\tcd");
}

TEST(TextblockMarkup, TextNodesAreCutIntoWordsAndSpaces) {
  struct Case {
    const wchar_t* text;
    const wchar_t* want;  // words in brackets, "_" for a space
  };
  const Case cases[] = {
      {L"a  b", L"[a]_[]_[b]"},
      {L"a ", L"[a]_"},
      {L" a", L"[]_[a]"},
      {L"x\ny", L"[x y]"},
      {L"x\ny z", L"[xy]_[z]"},
      {L"t\tab", L"[tab]"},
      {L"a\t b\n", L"[a]_[b]"},
      {L"one", L"[one]"},
      {L" ", L"[]_"},
  };
  for (const Case& c : cases) {
    std::wstring got;
    for (const markup::TextPiece& p : markup::SplitTextNode(c.text)) got += p.space ? L"_" : L"[" + p.text + L"]";
    EXPECT_EQ(got, c.want) << c.text;
  }
}

}  // namespace
