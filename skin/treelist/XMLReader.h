#pragma once
// The markup engine's XML reader: loads a text into a DOM document and walks
// its nodes. Errors are thrown as common::general::DefaultException. A reader
// and its nodes belong to the thread that made them.

#include <memory>
#include <string>

#include "platform/msxml/XmlDom.h"
#include "skin/treelist/DefaultException.h"

namespace common::general::io {

using common::general::DefaultException;

// A counted reference to one DOM node, or to none.
class XMLNode {
 public:
  XMLNode() = default;
  explicit XMLNode(sonvera::xml::Node node) : m_node(std::move(node)) {}
  bool HasNode() const { return !m_node.IsNull(); }
  // "#text" for text nodes; empty without a node.
  std::wstring GetNodeName() const { return m_node.GetNodeName(); }
  std::wstring GetText() const { return m_node.GetText(); }
  // Looked up exactly as written; empty when absent.
  std::wstring GetAttribute(const std::wstring& name) const;
  const sonvera::xml::Node& Get() const { return m_node; }

 private:
  sonvera::xml::Node m_node;
};

class XMLReader {
 public:
  XMLReader();
  virtual ~XMLReader();
  XMLReader(const XMLReader&) = delete;
  XMLReader& operator=(const XMLReader&) = delete;

  // Replaces the document's content; throws when the text is not well-formed.
  void LoadXML(const std::wstring& text);
  // The parent's first child, or the document's first node when parent is
  // null or holds no node.
  bool GetFirstChild(const XMLNode* parent, XMLNode& child) const;
  // node and next may be the same object: it then steps forward in place.
  bool GetNextSibling(const XMLNode& node, XMLNode& next) const;
  bool HasChildNodes(const XMLNode& node) const;

  // "reason\n\tCode = 0x..\n\tSource = Line : n; Char : n\nText: \nsource line".
  std::wstring FormatParseError() const;

 private:
  std::unique_ptr<sonvera::xml::Document> m_document;
};

}  // namespace common::general::io
