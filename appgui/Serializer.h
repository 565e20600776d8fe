#pragma once
// The base of the XML-serialisable objects: one object is one element of an
// XML options document. Only what the interface base's own objects use is
// here (text and 32-bit number attributes, element creation, appending);
// the conversion subsystem's serializer document takes this over.
//
// DOM failures that the COM wrappers raise as exceptions are raised here as
// CSerializerComError with the HRESULT.

#include <stdexcept>

#include "platform/mfc/String.h"
#include "platform/msxml/XmlDom.h"
#include "platform/win32/base/Types.h"

class CSerializerComError : public std::runtime_error {
 public:
  explicit CSerializerComError(HRESULT hr);
  HRESULT Error() const { return m_hr; }

 private:
  HRESULT m_hr;
};

class CSerializer {
 public:
  using Document = sonvera::xml::Document;
  using Node = sonvera::xml::Node;

  // Creates this object's element, appends it under parent and writes the
  // object into it; returns the element.
  virtual Node Write(Document& doc, const Node& parent) = 0;
  virtual bool Read(const Node& element) = 0;
  virtual CString GetElementName() const = 0;
  // An element named GetElementName(); appended to parent when one is given.
  virtual Node CreateElement(Document& doc, const Node* parent);
  virtual ~CSerializer();

  // Raises E_FAIL when the document refuses the name.
  static Node CreateElement(Document& doc, const CString& name);
  // Raises E_POINTER for a missing node and E_FAIL when the DOM refuses.
  static Node AppendChild(const Node& parent, const Node& child);
  // False, value untouched, when the element or the attribute is missing.
  static bool GetAttribute(const Node& element, const wchar_t* name, CString& value);
  // The text converted as wcstol (base 10) does: non-numeric text reads as
  // 0 and still counts as present; values beyond 32 bits are clamped.
  static bool GetAttributeInt(const Node& element, const wchar_t* name, int& value);
  static bool SetAttribute(const Node& element, const wchar_t* name, const CString& value);
  static bool SetAttributeInt(const Node& element, const wchar_t* name, int value);  // "%i"
};
