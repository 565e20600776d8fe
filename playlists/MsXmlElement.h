#pragma once
// The XML element layer: a document is a tree of element objects that know
// their tag name, read their attributes, create the objects of their
// children while a document is read (CMsXmlManager::Load) and write
// themselves, their attributes, children and text (CMsXmlManager::Save).

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

struct ISAXAttributes;
struct IMXAttributes;
struct ISAXContentHandler;

class IMsXmlElement {
 public:
  virtual ~IMsXmlElement() = default;
  // True when the element takes the start tag (its attributes read).
  virtual BOOL OnStartElement(const OvOSAL::OvString& localName, ISAXAttributes* attributes) = 0;
  // The object of a child element, or null for an element it does not know.
  virtual IMsXmlElement* GetChildElement(const OvOSAL::OvString& localName, ISAXAttributes* attributes) = 0;
  virtual BOOL OnEndElement(const OvOSAL::OvString& /*localName*/) { return 1; }
  virtual bool Write(ISAXContentHandler* handler) = 0;
  virtual OvOSAL::OvString GetText() const { return m_sText; }
  virtual void SetText(const OvOSAL::OvString& text) { m_sText = text; }

 protected:
  OvOSAL::OvString m_sText;
};

class CMsXmlElement : public IMsXmlElement {
 public:
  explicit CMsXmlElement(const wchar_t* name);
  CMsXmlElement(const wchar_t* name, const wchar_t* text);
  ~CMsXmlElement() override = default;
  CMsXmlElement(const CMsXmlElement&) = delete;
  CMsXmlElement& operator=(const CMsXmlElement&) = delete;

  // Takes a start tag of its own name (case ignored) and reads its
  // attributes through ReadAttributes.
  BOOL OnStartElement(const OvOSAL::OvString& localName, ISAXAttributes* attributes) override;
  IMsXmlElement* GetChildElement(const OvOSAL::OvString& localName, ISAXAttributes* attributes) override;
  // Start tag with the attributes of WriteAttributes, the children of
  // WriteChildren, the text, the end tag. A failing writer call throws
  // CMsXmlComError, which ends the whole save.
  bool Write(ISAXContentHandler* handler) override;

  virtual bool WriteAttributes() = 0;
  virtual bool ReadAttributes() = 0;
  virtual IMsXmlElement* CreateChild(const OvOSAL::OvString& /*localName*/) { return nullptr; }
  virtual bool WriteChildren() { return false; }
  virtual OvOSAL::OvString GetName() const { return m_sName; }
  virtual void SetName(const OvOSAL::OvString& name) { m_sName = name; }

  // Inside WriteChildren: writes a child through the document's writer.
  bool WriteChild(IMsXmlElement& child);

  // Inside ReadAttributes (false elsewhere and for a missing attribute,
  // the output then unchanged).
  bool GetAttribute(const wchar_t* name, OvOSAL::OvString& value) const;
  // "true" and "1" (case ignored) give 1, anything else 0.
  bool GetAttributeBool(const wchar_t* name, BOOL& value) const;
  bool GetAttributeFlag(const wchar_t* name, BYTE& value) const;
  bool GetAttributeInt(const wchar_t* name, int& value) const;
  bool GetAttributeUInt(const wchar_t* name, unsigned& value) const;
  bool GetAttributeChar(const wchar_t* name, BYTE& value) const;
  bool GetAttributeFloat(const wchar_t* name, float& value) const;
  // `length` is 0 first; true when the whole value decoded into `buffer`.
  bool GetAttributeBase64(const wchar_t* name, BYTE* buffer, int capacity, int& length) const;

  // Inside WriteAttributes (false elsewhere).
  bool SetAttribute(const wchar_t* name, const wchar_t* value);
  bool SetAttributeBool(const wchar_t* name, bool value);
  bool SetAttributeInt(const wchar_t* name, int value);
  bool SetAttributeFloat(const wchar_t* name, float value);
  // Base64 with line breaks; false for no data.
  bool SetAttributeBase64(const wchar_t* name, const BYTE* data, int size);

 private:
  OvOSAL::OvString m_sName;
  ISAXAttributes* m_pReadAttributes = nullptr;
  IMXAttributes* m_pWriteAttributes = nullptr;
  ISAXContentHandler* m_pHandler = nullptr;
};

// A failing call of the XML writer or attribute builder while a document is
// written.
struct CMsXmlComError {
  HRESULT hr;
};
