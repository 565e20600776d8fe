#pragma once
// A small read-only XML document over libxml2 in place of the MSXML DOM:
// load a wide text, walk its nodes, read names, texts and attributes.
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
  Node GetFirstChild() const;
  Node GetNextSibling() const;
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

 private:
  std::shared_ptr<Node::Holder> m_doc;
  bool m_declaration = false;
  ParseError m_error;
};

}  // namespace sonvera::xml
