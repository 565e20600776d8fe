/*
 * Wraps the XML document for loading and walking, and reports load failures as DefaultException. A
 * caller loads the text, takes the first child and then steps through the siblings until a call
 * returns false. The walking methods leave their output node untouched when they return false.
 */
#include "skin/treelist/XMLReader.h"

#include <new>

namespace common::general::io {

// The DOM's lookup answers "not found" as a success, so its lower-case retry
// (made only when the lookup itself fails) never comes into play: names are
// matched exactly.
std::wstring XMLNode::GetAttribute(const std::wstring& name) const {
  // Stays empty when the node is null, so callers get an empty string and no error.
  std::wstring value;
  if (!m_node.IsNull()) m_node.GetAttribute(name, &value);
  return value;
}

XMLReader::XMLReader() {
  try {
    m_document = std::make_unique<sonvera::xml::Document>();
  } catch (const std::bad_alloc&) {
    // Callers thus see the same exception type for a failed allocation as for a failed load.
    DefaultException e;
    e.SetMessage("XMLReader::XMLReader () Could not instantiate the XML-Parser.\n");
    throw e;
  }
}

XMLReader::~XMLReader() = default;

void XMLReader::LoadXML(const std::wstring& text) {
  if (!m_document) return;
  if (m_document->LoadXML(text)) return;
  DefaultException e;
  e.SetMessage(
      "XMLReader::XMLReader () failed to load the given document.\n"
      "Please, verify that the document is well-formed!\n");
  // Reads the error state that the failed load above left in the document, so no other load may
  // come between.
  e.Append(FormatParseError());
  throw e;
}

std::wstring XMLReader::FormatParseError() const {
  if (!m_document) return std::wstring();
  const sonvera::xml::ParseError& p = m_document->GetParseError();
  wchar_t code[16];
  // The mask keeps 32 bits where long is wider: a code of -1 prints as ffffffff, at most eight
  // digits.
  swprintf(code, sizeof code / sizeof code[0], L"%lx", static_cast<unsigned long>(p.errorCode) & 0xFFFFFFFFul);
  return p.reason + L"\n\tCode = 0x" + code + L"\n\tSource = Line : " + std::to_wstring(p.line) + L"; Char : " +
         std::to_wstring(p.linepos) + L"\nText: \n" + p.srcText;
}

bool XMLReader::GetFirstChild(const XMLNode* parent, XMLNode& child) const {
  if (!m_document) return false;
  // Without a parent node the walk starts at the top of the document.
  sonvera::xml::Node first =
      (parent == nullptr || !parent->HasNode()) ? m_document->GetFirstChild() : parent->Get().GetFirstChild();
  if (first.IsNull()) return false;
  child = XMLNode(std::move(first));
  return true;
}

bool XMLReader::GetNextSibling(const XMLNode& node, XMLNode& next) const {
  if (!m_document || !node.HasNode()) return false;
  sonvera::xml::Node sibling = node.Get().GetNextSibling();
  if (sibling.IsNull()) return false;
  // Assigned only after the sibling has been fetched, so `node` and `next` may be the same object
  // in a loop.
  next = XMLNode(std::move(sibling));
  return true;
}

bool XMLReader::HasChildNodes(const XMLNode& node) const { return node.HasNode() && node.Get().HasChildNodes(); }

}  // namespace common::general::io
