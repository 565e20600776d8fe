#pragma once
// A small XML document over libxml2 in place of the MSXML DOM: load a wide
// text, walk its nodes, read names, texts and attributes; create elements,
// append them, set attributes and write the document out as text.
// Documents and nodes are used on one thread; a node keeps its document
// alive.

#include <memory>
#include <string>

namespace sonvera::xml {

struct ParseError {
  std::wstring reason;   // the parser's message, without its trailing line feed
  long errorCode = 0;    // libxml2's error number
  long line = 0;         // 1-based
  long linepos = 0;      // 1-based column
  std::wstring srcText;  // the source line the error is on
};

class Document;

class Node {
 public:
  Node() = default;
  bool IsNull() const { return m_node == nullptr && !m_declaration; }
  // "#text", "#comment", "#cdata-section", the element's or processing
  // instruction's name (with its prefix), "xml" for the declaration.
  std::wstring GetNodeName() const;
  // The node's text: the content of text, CDATA, comment and processing
  // instruction nodes, the concatenated text of an element.
  std::wstring GetText() const;
  // False when the element has no attribute of exactly that name.
  bool GetAttribute(const std::wstring& name, std::wstring* value) const;
  bool HasChildNodes() const;
  // An element node (node type 1).
  bool IsElement() const;
  Node GetFirstChild() const;
  Node GetNextSibling() const;
  // Element nodes only. Characters XML 1.0 cannot carry (most controls,
  // U+FFFE, U+FFFF, lone surrogates) are left out, so that the written
  // document always parses again.
  bool SetAttribute(const std::wstring& name, const std::wstring& value) const;
  // Appends child (an element of the same document, not an ancestor of this
  // node) as the last child of this element, or as the document element of
  // the document node when it has none yet. A child already in the tree is
  // moved. False when the nodes do not fit together.
  bool AppendChild(const Node& child) const;
  bool operator==(const Node& other) const {
    return m_node == other.m_node && m_declaration == other.m_declaration && m_doc == other.m_doc;
  }

 private:
  friend class Document;
  struct Holder;
  std::shared_ptr<Holder> m_doc;
  void* m_node = nullptr;  // xmlNodePtr
  bool m_declaration = false;
};

class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Replaces the content by the parsed text. On failure the document is
  // empty and GetParseError tells why.
  bool LoadXML(const std::wstring& text);
  const ParseError& GetParseError() const { return m_error; }
  // The first node at document level (the declaration when there is one).
  Node GetFirstChild() const;

  // The document itself as a node ("#document"), the parent for its
  // document element. An empty document gets an empty tree first.
  Node GetDocumentNode();
  // A new element of this document, not yet in the tree; null when the
  // name is no XML name.
  Node CreateElement(const std::wstring& name);
  // The document as UTF-8 text with an XML declaration, not indented ("" when
  // empty).
  std::string GetXML() const;

 private:
  std::shared_ptr<Node::Holder> m_doc;
  bool m_declaration = false;
  ParseError m_error;
};

}  // namespace sonvera::xml
