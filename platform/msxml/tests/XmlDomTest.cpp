/*
 * Loads literal texts into a Document and walks the tree through Node handles by first child, next
 * sibling, name, text and attribute. A walk ends at a null Node, which still answers calls. A
 * failed load leaves its reason, position and source line in GetParseError. The later tests settle
 * what becomes of entities, of references to outside files and of a declared encoding.
 */
#include "platform/msxml/XmlDom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using sonvera::xml::Document;
using sonvera::xml::Node;

namespace {

// Collects the names of n and of the siblings after it, up to the null node that GetNextSibling
// gives past the last one. A null n gives an empty list, and siblings before n are not visited, so
// callers pass a first child.
std::vector<std::wstring> Names(Node n) {
  std::vector<std::wstring> out;
  for (; !n.IsNull(); n = n.GetNextSibling()) out.push_back(n.GetNodeName());
  return out;
}

TEST(XmlDom, WalksNodesWithTheirNamesAndTexts) {
  Document doc;
  // Has one child of each kind, with text both at the start and after <b/>, so the walk below must
  // find six nodes, two of them #text.
  ASSERT_TRUE(doc.LoadXML(L"<a x=\"1\"> t <!--c--><![CDATA[d]]><?pi data?><b/>\u00e4</a>"));
  Node root = doc.GetFirstChild();
  EXPECT_EQ(root.GetNodeName(), L"a");
  EXPECT_TRUE(root.GetNextSibling().IsNull());
  EXPECT_EQ(Names(root.GetFirstChild()),
            (std::vector<std::wstring>{L"#text", L"#comment", L"#cdata-section", L"pi", L"b", L"#text"}));
  Node text = root.GetFirstChild();
  EXPECT_EQ(text.GetText(), L" t ");  // white space is kept
  EXPECT_FALSE(text.HasChildNodes());
  EXPECT_TRUE(root.HasChildNodes());
  Node last = root.GetFirstChild();
  while (!last.GetNextSibling().IsNull()) last = last.GetNextSibling();
  EXPECT_EQ(last.GetText(), L"\u00e4");
}

TEST(XmlDom, AttributesAreMatchedExactly) {
  Document doc;
  ASSERT_TRUE(doc.LoadXML(L"<a Content=\"x &amp; &lt;y&gt;\" empty=\"\"/>"));
  Node root = doc.GetFirstChild();
  std::wstring v;
  EXPECT_TRUE(root.GetAttribute(L"Content", &v));
  EXPECT_EQ(v, L"x & <y>");
  EXPECT_FALSE(root.GetAttribute(L"content", &v));
  // An attribute that is present but empty returns true, which is how a caller tells it from a
  // missing one.
  EXPECT_TRUE(root.GetAttribute(L"empty", &v));
  EXPECT_EQ(v, L"");
  // The root has no children, so this asks a null node for an attribute; the answer must be false,
  // not a crash.
  EXPECT_FALSE(root.GetFirstChild().GetAttribute(L"Content", &v));
}

TEST(XmlDom, TheDeclarationIsTheFirstNode) {
  Document doc;
  ASSERT_TRUE(doc.LoadXML(L"<?xml version=\"1.0\"?>\n<!--c--><a/>"));
  // The line break between the declaration and the comment gives no node at document level.
  EXPECT_EQ(Names(doc.GetFirstChild()), (std::vector<std::wstring>{L"xml", L"#comment", L"a"}));
  EXPECT_FALSE(doc.GetFirstChild().HasChildNodes());
}

TEST(XmlDom, ParseErrorsTellLineAndColumn) {
  struct Case {
    const wchar_t* text;
    long line;
  };
  const Case cases[] = {{L"", 1}, {L"<a>\n<b></a>", 2}, {L"<a>x < y</a>", 1}, {L"<a>&unknown;</a>", 1}};
  for (const Case& c : cases) {
    Document doc;
    EXPECT_FALSE(doc.LoadXML(c.text)) << c.text;
    EXPECT_FALSE(doc.GetParseError().reason.empty()) << c.text;
    EXPECT_NE(doc.GetParseError().errorCode, 0) << c.text;
    EXPECT_EQ(doc.GetParseError().line, c.line) << c.text;
    EXPECT_GT(doc.GetParseError().linepos, 0) << c.text;
    EXPECT_TRUE(doc.GetFirstChild().IsNull()) << c.text;
  }
  Document doc;
  EXPECT_FALSE(doc.LoadXML(L"<a>\n<b></a>"));
  // Only the line with the error is kept, not the whole input.
  EXPECT_EQ(doc.GetParseError().srcText, L"<b></a>");
}

TEST(XmlDom, AFailedLoadEmptiesTheDocument) {
  Document doc;
  ASSERT_TRUE(doc.LoadXML(L"<a/>"));
  Node kept = doc.GetFirstChild();
  EXPECT_FALSE(doc.LoadXML(L"<a"));
  EXPECT_TRUE(doc.GetFirstChild().IsNull());
  EXPECT_EQ(kept.GetNodeName(), L"a");  // a node keeps its own document alive
}

TEST(XmlDom, EntitiesAreNeitherSubstitutedNorWalked) {
  Document doc;
  // The DOCTYPE is a node ahead of <r> and has no children, so the loop below stops at <r>, the
  // first node that has some.
  ASSERT_TRUE(doc.LoadXML(L"<!DOCTYPE r [<!ENTITY e \"<b>x</b>\">]><r>&e;</r>"));
  Node root = doc.GetFirstChild();
  while (!root.IsNull() && !root.HasChildNodes()) root = root.GetNextSibling();  // past the DOCTYPE
  ASSERT_FALSE(root.IsNull());
  Node ref = root.GetFirstChild();
  // The reference stays in the tree as one node named after its entity. It shows no children, so
  // the <b> in the definition never turns up in a walk.
  EXPECT_EQ(ref.GetNodeName(), L"e");
  EXPECT_FALSE(ref.HasChildNodes());
  EXPECT_TRUE(ref.GetFirstChild().IsNull());
  EXPECT_TRUE(ref.GetNextSibling().IsNull());
  // Nested definitions that would multiply the text are refused outright.
  EXPECT_FALSE(doc.LoadXML(
      L"<!DOCTYPE r [<!ENTITY a \"haha\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      L"<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><r>&c;</r>"));
}

TEST(XmlDom, NoExternalEntityIsRead) {
  Document doc;
  const std::wstring text = L"<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>";
  // Either outcome passes: a refused load shows nothing, and an accepted one must not contain the
  // file's text, whose first line normally begins with "root:".
  if (doc.LoadXML(text)) {
    Node root = doc.GetFirstChild();
    while (!root.IsNull() && !root.HasChildNodes()) root = root.GetNextSibling();  // past the DOCTYPE
    ASSERT_FALSE(root.IsNull());
    EXPECT_EQ(root.GetText().find(L"root:"), std::wstring::npos);
  }
}

// A reference to an external entity fails the load, so no reader of the
// tree can take the unread reference for the text.
TEST(XmlDom, AReferenceToAnExternalEntityFailsTheLoad) {
  Document doc;
  EXPECT_FALSE(doc.LoadXML(L"<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n<r>&e;</r>"));
  EXPECT_NE(doc.GetParseError().reason.find(L"'e'"), std::wstring::npos) << doc.GetParseError().reason;
  EXPECT_EQ(doc.GetParseError().line, 2);
  EXPECT_EQ(doc.GetParseError().srcText, L"<r>&e;</r>");
  EXPECT_TRUE(doc.GetFirstChild().IsNull());
  // Declared but not referenced, it does no harm.
  EXPECT_TRUE(doc.LoadXML(L"<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r/>"));
}

}  // namespace

namespace {

// The text is wide already: a declared encoding must not re-decode it.
TEST(XmlDom, ADeclaredEncodingDoesNotChangeTheText) {
  // ISO-8859-1 has no euro sign, so converting the text by the declared name could not return it
  // intact.
  const wchar_t* declarations[] = {L"ISO-8859-1", L"UTF-16", L"windows-1252", L"UTF-8"};
  for (const wchar_t* encoding : declarations) {
    Document doc;
    const std::wstring text =
        std::wstring(L"<?xml version=\"1.0\" encoding=\"") + encoding + L"\"?><a>\u00e4\u20ac</a>";
    ASSERT_TRUE(doc.LoadXML(text)) << encoding;
    // The declaration is the first node, so <a> is its next sibling.
    Node root = doc.GetFirstChild().GetNextSibling();
    EXPECT_EQ(root.GetText(), L"\u00e4\u20ac") << encoding;
  }
}

}  // namespace
