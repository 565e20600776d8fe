/*
 * Builds or changes trees with CreateElement, SetAttribute and AppendChild, writes them with
 * GetXML and loads the result into a second Document to compare. CreateElement only makes a node
 * that belongs to its document; AppendChild gives it a place, and the top element goes under
 * GetDocumentNode. Misuse shows as a null Node or as false. GetXML gives UTF-8 while LoadXML takes
 * wide text, hence the conversion between the two.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/msxml/XmlDom.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"

using sonvera::xml::Document;
using sonvera::xml::Node;

namespace {

TEST(XmlDomWrite, BuiltTreeIsWellFormedAndReadsBack) {
  Document doc;
  Node top = doc.CreateElement(L"document");
  ASSERT_FALSE(top.IsNull());
  ASSERT_TRUE(doc.GetDocumentNode().AppendChild(top));
  Node child = doc.CreateElement(L"Item");
  ASSERT_TRUE(top.AppendChild(child));
  // Markup characters and a character XML cannot carry at all.
  EXPECT_TRUE(child.SetAttribute(L"Text", std::wstring(L"a<&\"'>\u00e4\u20ac") + L'\x01' + L"\U0001F600b"));
  EXPECT_TRUE(child.SetAttribute(L"Text2", L""));
  const std::string xml = doc.GetXML();
  // The dash makes xmllint read from standard input, and it exits with 0 only if the text parses.
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "-"}, xml);
  ASSERT_TRUE(lint.started);
  EXPECT_EQ(lint.exitCode, 0) << lint.err << xml;

  Document back;
  ASSERT_TRUE(back.LoadXML(sonvera::win32::Utf8ToWide(xml)));
  Node root = back.GetFirstChild();
  // If the output begins with a declaration, that is the first node and the element comes after
  // it.
  if (root.GetNodeName() == L"xml") root = root.GetNextSibling();
  ASSERT_EQ(root.GetNodeName(), L"document");
  Node item = root.GetFirstChild();
  while (!item.IsNull() && item.GetNodeName() != L"Item") item = item.GetNextSibling();
  ASSERT_FALSE(item.IsNull());
  std::wstring text;
  ASSERT_TRUE(item.GetAttribute(L"Text", &text));
  // U+0001 is dropped, because XML 1.0 does not allow it, while its neighbours and the character
  // beyond U+FFFF come back unchanged.
  EXPECT_EQ(text, L"a<&\"'>\u00e4\u20ac\U0001F600b");
  ASSERT_TRUE(item.GetAttribute(L"Text2", &text));
  EXPECT_EQ(text, L"");
}

TEST(XmlDomWrite, NodesThatDoNotFitAreRefused) {
  Document doc;
  EXPECT_TRUE(doc.CreateElement(L"1bad").IsNull());
  EXPECT_TRUE(doc.CreateElement(L"a b").IsNull());
  Node a = doc.CreateElement(L"a");
  Node b = doc.CreateElement(L"b");
  EXPECT_FALSE(a.SetAttribute(L"no name", L"x"));
  ASSERT_TRUE(a.AppendChild(b));
  EXPECT_FALSE(b.AppendChild(a));  // a cycle
  EXPECT_FALSE(a.AppendChild(a));
  Document other;
  Node foreign = other.CreateElement(L"c");
  // A node can only join the tree of the document that created it.
  EXPECT_FALSE(a.AppendChild(foreign));
  EXPECT_FALSE(Node().AppendChild(a));
  ASSERT_TRUE(doc.GetDocumentNode().AppendChild(a));
  EXPECT_FALSE(doc.GetDocumentNode().AppendChild(doc.CreateElement(L"second")));  // one document element
  EXPECT_EQ(doc.GetDocumentNode().GetNodeName(), L"#document");
  EXPECT_EQ(doc.GetFirstChild().GetNodeName(), L"a");
  // Elements never put into a tree are freed with the document (checked by
  // the sanitizer builds).
  doc.CreateElement(L"loose").AppendChild(doc.CreateElement(L"below"));
}

TEST(XmlDomWrite, LoadedDocumentTakesNewElements) {
  Document doc;
  ASSERT_TRUE(doc.LoadXML(L"<r x=\"1\"/>"));
  Node r = doc.GetFirstChild();
  ASSERT_TRUE(r.AppendChild(doc.CreateElement(L"k")));
  // The loaded value 1 must be replaced; a second x on the same element would not be well formed.
  ASSERT_TRUE(r.SetAttribute(L"x", L"2"));
  Document back;
  ASSERT_TRUE(back.LoadXML(sonvera::win32::Utf8ToWide(doc.GetXML())));
  // The loaded text had no declaration, but GetXML puts one in front, so the root is the second
  // node.
  Node root = back.GetFirstChild().GetNextSibling();
  std::wstring x;
  ASSERT_TRUE(root.GetAttribute(L"x", &x));
  EXPECT_EQ(x, L"2");
  EXPECT_EQ(root.GetFirstChild().GetNodeName(), L"k");
  // An empty document gives an empty text, without even a declaration.
  EXPECT_EQ(Document().GetXML(), "");
}

}  // namespace
