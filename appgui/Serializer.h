#pragma once
// The base of the XML-serialisable objects: one object is one element of an
// XML document (CSerializerDocument, SerializerDocument.h, holds the
// document with its root "document"). The static helpers read and write
// typed attributes: a reader answers true when the attribute is there and
// leaves the value untouched otherwise; a number reader converts whatever
// text it finds (non-numeric text reads as 0 and still counts as present).
//
// DOM failures that the COM wrappers raise as exceptions are raised here as
// CSerializerComError with the HRESULT.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/mfc/String.h"
#include "platform/msxml/XmlDom.h"
#include "platform/win32/base/Types.h"

class CSerializerDocument;
namespace OvOSAL {
class OvString;
}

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

  // Write and Read on a serializer document (its DOM document); false when
  // the document holds none.
  Node Save(CSerializerDocument& doc, const Node& parent);
  bool Load(CSerializerDocument& doc, const Node& element);

  // Raises E_FAIL when the document refuses the name.
  static Node CreateElement(Document& doc, const CString& name);
  // Raises E_POINTER for a missing node and E_FAIL when the DOM refuses.
  static Node AppendChild(const Node& parent, const Node& child);
  // False, value untouched, when the element or the attribute is missing.
  static bool GetAttribute(const Node& element, const wchar_t* name, CString& value);
  static bool GetAttribute(const Node& element, const wchar_t* name, OvOSAL::OvString& value);
  // The text converted as wcstol (base 10) does: non-numeric text reads as
  // 0 and still counts as present; values beyond 32 bits are clamped.
  static bool GetAttributeInt(const Node& element, const wchar_t* name, int& value);
  static bool GetAttributeInt(const Node& element, const wchar_t* name, long& value);
  // As wcstoul: "-1" reads as 4294967295; beyond 32 bits the largest value.
  static bool GetAttributeUInt(const Node& element, const wchar_t* name, uint32_t& value);
  static bool GetAttributeInt64(const Node& element, const wchar_t* name, int64_t& value);
  // As wcstod, with the point as decimal separator whatever the locale.
  static bool GetAttributeDouble(const Node& element, const wchar_t* name, double& value);
  // True when the number is not 0.
  static bool GetAttributeBool(const Node& element, const wchar_t* name, bool& value);
  // False, value untouched, also when the text is no UUID.
  static bool GetAttributeGuid(const Node& element, const wchar_t* name, GUID& value);

  static bool SetAttribute(const Node& element, const wchar_t* name, const CString& value);
  static bool SetAttribute(const Node& element, const wchar_t* name, const std::wstring& value);
  static bool SetAttribute(const Node& element, const wchar_t* name, const wchar_t* value);
  static bool SetAttribute(const Node& element, const wchar_t* name, const OvOSAL::OvString& value);
  static bool SetAttributeInt(const Node& element, const wchar_t* name, int value);  // "%i"
  static bool SetAttributeInt(const Node& element, const wchar_t* name, long value);
  static bool SetAttributeUInt(const Node& element, const wchar_t* name, uint32_t value);     // "%u"
  static bool SetAttributeInt64(const Node& element, const wchar_t* name, int64_t value);     // decimal
  static bool SetAttributeDouble(const Node& element, const wchar_t* name, double value);     // "%f"
  static bool SetAttributeBool(const Node& element, const wchar_t* name, bool value);         // "1" / "0"
  // Lower case, 36 characters, no braces.
  static bool SetAttributeGuid(const Node& element, const wchar_t* name, const GUID& value);

  // The element children of a node in document order (the DOM's "child::*").
  template <class Fn>
  static void ForEachChildElement(const Node& parent, Fn&& fn) {
    for (Node n = parent.IsNull() ? Node() : parent.GetFirstChild(); !n.IsNull(); n = n.GetNextSibling())
      if (IsElement(n)) fn(n);
  }
  // The first child node of that name; null when there is none.
  static Node FindChild(const Node& parent, const wchar_t* name);
  static bool IsElement(const Node& node);
};
