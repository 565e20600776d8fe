/*
 * Checks loading XML from a text, stepping through its nodes, reading attributes and the exception
 * that reports a failed load. A reader needs a successful LoadXML before its nodes can be visited;
 * GetFirstChild and GetNextSibling then fill a node of the caller and answer whether there was
 * one. LoadError turns the exception into its message, so failures can be compared as text.
 */
#include "skin/treelist/XMLReader.h"

#include <gtest/gtest.h>

using common::general::DefaultException;
using common::general::io::XMLNode;
using common::general::io::XMLReader;

namespace {

// Gives the message of the DefaultException, or the marker "(loaded)" when LoadXML returns
// normally. Exceptions of other types pass through to the test.
std::wstring LoadError(XMLReader& reader, const std::wstring& text) {
  try {
    reader.LoadXML(text);
  } catch (const DefaultException& e) {
    return e.GetMessage();
  }
  return L"(loaded)";
}

TEST(XMLReader, AnEmptyTextThrowsWithTheParseError) {
  XMLReader reader;
  const std::wstring message = LoadError(reader, L"");
  const std::wstring head =
      L"XMLReader::XMLReader () failed to load the given document.\nPlease, verify that the document is well-formed!\n";
  ASSERT_EQ(message.compare(0, head.size(), head), 0) << message;
  // Only the fixed head is compared in full; the rest is searched for pieces, so the parser's
  // exact wording, code and column stay open.
  EXPECT_NE(message.find(L"empty"), std::wstring::npos) << message;
  EXPECT_NE(message.find(L"\n\tCode = 0x"), std::wstring::npos) << message;
  EXPECT_NE(message.find(L"\n\tSource = Line : 1; Char : "), std::wstring::npos) << message;
}

TEST(XMLReader, TheErrorNamesLineColumnAndSourceLine) {
  XMLReader reader;
  const std::wstring message = LoadError(reader, L"<textblock>\nfish < chips</textblock>");
  EXPECT_NE(message.find(L"Source = Line : 2; Char : "), std::wstring::npos) << message;
  EXPECT_NE(message.find(L"\nText: \nfish < chips</textblock>"), std::wstring::npos) << message;
}

TEST(XMLReader, FirstChildWithoutParentIsTheDocumentsFirstNode) {
  XMLReader reader;
  reader.LoadXML(L"<?xml version=\"1.0\"?><!--c--><textblock>x</textblock>");
  XMLNode node;
  ASSERT_TRUE(reader.GetFirstChild(nullptr, node));
  EXPECT_EQ(node.GetNodeName(), L"xml");
  // Start and result are the same object here, so the reader has to use the start before it
  // overwrites it.
  ASSERT_TRUE(reader.GetNextSibling(node, node));  // steps in place
  EXPECT_EQ(node.GetNodeName(), L"#comment");
  ASSERT_TRUE(reader.GetNextSibling(node, node));
  EXPECT_EQ(node.GetNodeName(), L"textblock");
  EXPECT_TRUE(reader.HasChildNodes(node));
  XMLNode text;
  // Never filled, so it stands for the empty node in the checks below.
  XMLNode none;
  ASSERT_TRUE(reader.GetFirstChild(&node, text));
  EXPECT_EQ(text.GetNodeName(), L"#text");
  EXPECT_EQ(text.GetText(), L"x");
  EXPECT_FALSE(reader.GetNextSibling(text, text));
  EXPECT_FALSE(reader.GetNextSibling(none, text));
  EXPECT_FALSE(reader.HasChildNodes(none));
  EXPECT_TRUE(reader.GetFirstChild(&none, text));  // an empty parent means the document
  EXPECT_EQ(text.GetNodeName(), L"xml");
}

TEST(XMLReader, AttributeNamesAreMatchedExactly) {
  XMLReader reader;
  // XML names are case-sensitive, so Foreground and foreground are two attributes of one element.
  // A name that is not there reads as an empty text and is no error.
  reader.LoadXML(L"<hyperlink content=\"lower\" navigateurl=\"u\" Foreground=\"F\" foreground=\"f\"/>");
  XMLNode node;
  ASSERT_TRUE(reader.GetFirstChild(nullptr, node));
  EXPECT_EQ(node.GetAttribute(L"Content"), L"");
  EXPECT_EQ(node.GetAttribute(L"content"), L"lower");
  EXPECT_EQ(node.GetAttribute(L"Foreground"), L"F");
  EXPECT_EQ(node.GetAttribute(L"missing"), L"");
  EXPECT_EQ(XMLNode().GetAttribute(L"Content"), L"");
  EXPECT_EQ(XMLNode().GetNodeName(), L"");
}

TEST(XMLReader, NavigationWithoutDocumentAnswersFalse) {
  XMLReader reader;
  XMLNode node;
  EXPECT_FALSE(reader.GetFirstChild(nullptr, node));
  // The element is never closed, so the load fails and there is still no document to walk. The
  // same reader must accept a good text afterwards.
  EXPECT_NE(LoadError(reader, L"<a>"), L"(loaded)");
  EXPECT_FALSE(reader.GetFirstChild(nullptr, node));
  reader.LoadXML(L"<a/>");
  EXPECT_TRUE(reader.GetFirstChild(nullptr, node));
}

TEST(XMLReader, DefaultExceptionWidensAndAppends) {
  DefaultException e;
  // The narrow byte E4 must become the one wide character U+00E4. Append then adds wide text
  // behind it, and a null pointer adds nothing.
  e.SetMessage("A\xe4.\n");
  e.Append(std::wstring(L"\u20ac"));
  e.Append(L"!");
  e.Append(static_cast<const wchar_t*>(nullptr));
  EXPECT_EQ(e.GetMessage(), std::wstring(L"A\u00e4.\n\u20ac!"));
}

}  // namespace
