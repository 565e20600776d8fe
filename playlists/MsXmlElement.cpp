/*
 * Moves attributes, children and text between element objects and the SAX interfaces of MSXML. On
 * reading, OnStartElement lends the parser's attributes to ReadAttributes, where the Get methods
 * work; on writing, Write lends an attribute builder to WriteAttributes and then the document's
 * handler to WriteChildren. Each of these pointers is null outside its phase, which is how the
 * helpers know to return false. Failing writer calls travel as CMsXmlComError up to
 * CMsXmlManager::Save.
 */
#include "playlists/MsXmlElement.h"

#include <cwchar>
#include <string>
#include <vector>

#include "foundation/Base64Coder.h"
#include "platform/msxml/MsXml.h"
#include "playlists/detail/ComObjects.h"

using OvOSAL::OvString;
using OvPlaylist::detail::CBstr;

namespace {

// Only failure codes throw; S_FALSE passes.
void Check(HRESULT hr) {
  if (FAILED(hr)) throw CMsXmlComError{hr};
}

int Length(const OvString& s) { return s.GetLength(); }

}  // namespace

CMsXmlElement::CMsXmlElement(const wchar_t* name) : m_sName(name ? name : L"") {}

CMsXmlElement::CMsXmlElement(const wchar_t* name, const wchar_t* text) : m_sName(name ? name : L"") {
  m_sText = text ? text : L"";
}

BOOL CMsXmlElement::OnStartElement(const OvString& localName, ISAXAttributes* attributes) {
  if (localName.CompareNoCase(GetName()) != 0) return 0;
  // The attributes are borrowed from the parser for this call, so the pointer is not kept and no
  // reference is taken.
  m_pReadAttributes = attributes;
  ReadAttributes();
  m_pReadAttributes = nullptr;
  return 1;
}

// A null from CreateChild makes CMsXmlManager stop reading the document at this element.
IMsXmlElement* CMsXmlElement::GetChildElement(const OvString& localName, ISAXAttributes*) {
  return CreateChild(localName);
}

bool CMsXmlElement::Write(ISAXContentHandler* handler) {
  if (handler == nullptr) return false;
  IMXAttributes* built = nullptr;
  if (FAILED(OvPlaylist::detail::CreateFromProgId(L"msxml2.SAXAttributes", IID_IMXAttributes, &built))) return false;
  // Releases the builder on every way out, including the exceptions thrown below.
  struct Release {
    IMXAttributes*& p;
    ~Release() { p->Release(); }
  } release{built};

  m_pWriteAttributes = built;
  try {
    WriteAttributes();
  } catch (...) {
    m_pWriteAttributes = nullptr;
    throw;
  }
  m_pWriteAttributes = nullptr;

  ISAXAttributes* attributes = nullptr;
  Check(built->QueryInterface(IID_ISAXAttributes, reinterpret_cast<void**>(&attributes)));
  // Taken once, so that start and end tag agree even if WriteChildren changes the name.
  const OvString name = GetName();
  HRESULT hr = handler->startElement(L"", 0, L"", 0, name, Length(name), attributes);
  // Released before the check, so that a throw does not leak the reference.
  attributes->Release();
  Check(hr);
  m_pHandler = handler;
  try {
    WriteChildren();
  } catch (...) {
    m_pHandler = nullptr;
    throw;
  }
  m_pHandler = nullptr;
  const OvString text = GetText();
  if (!text.IsEmpty()) Check(handler->characters(text, Length(text)));
  hr = handler->endElement(L"", 0, L"", 0, name, Length(name));
  Check(hr);
  // Stricter than Check: S_FALSE from the end tag gives false, and for the root Save then writes
  // no file.
  return hr == S_OK;
}

bool CMsXmlElement::WriteChild(IMsXmlElement& child) {
  if (m_pHandler == nullptr) return false;
  return child.Write(m_pHandler);
}

bool CMsXmlElement::GetAttribute(const wchar_t* name, OvString& value) const {
  if (m_pReadAttributes == nullptr || name == nullptr) return false;
  const wchar_t* text = nullptr;
  int length = 0;
  if (FAILED(m_pReadAttributes->getValueFromName(L"", 0, name, static_cast<int>(wcslen(name)), &text, &length)) ||
      text == nullptr)
    return false;
  // Built from the returned length, as SAX strings need not end with a null character.
  value = OvString(text, length);
  return true;
}

bool CMsXmlElement::GetAttributeBool(const wchar_t* name, BOOL& value) const {
  OvString text;
  if (!GetAttribute(name, text)) return false;
  value = text.CompareNoCase(L"true") == 0 || text.CompareNoCase(L"1") == 0 ? 1 : 0;
  return true;
}

bool CMsXmlElement::GetAttributeFlag(const wchar_t* name, BYTE& value) const {
  BOOL b = 0;
  if (!GetAttributeBool(name, b)) return false;
  value = static_cast<BYTE>(b);
  return true;
}

// True means that the attribute exists, not that it is a number: "12abc" gives 12 and "abc" gives
// 0.
bool CMsXmlElement::GetAttributeInt(const wchar_t* name, int& value) const {
  OvString text;
  if (!GetAttribute(name, text)) return false;
  value = static_cast<int>(wcstol(text, nullptr, 10));
  return true;
}

bool CMsXmlElement::GetAttributeUInt(const wchar_t* name, unsigned& value) const {
  OvString text;
  if (!GetAttribute(name, text)) return false;
  value = static_cast<unsigned>(wcstoul(text, nullptr, 10));
  return true;
}

// Reads a decimal number, not a character: "65" gives 65. Only the low byte is kept, so "300"
// gives 44.
bool CMsXmlElement::GetAttributeChar(const wchar_t* name, BYTE& value) const {
  OvString text;
  if (!GetAttribute(name, text)) return false;
  value = static_cast<BYTE>(wcstol(text, nullptr, 10));
  return true;
}

bool CMsXmlElement::GetAttributeFloat(const wchar_t* name, float& value) const {
  OvString text;
  if (!GetAttribute(name, text)) return false;
  value = static_cast<float>(wcstod(text, nullptr));
  return true;
}

bool CMsXmlElement::GetAttributeBase64(const wchar_t* name, BYTE* buffer, int capacity, int& length) const {
  length = 0;
  if (buffer == nullptr || capacity <= 0) return false;
  OvString text;
  if (!GetAttribute(name, text)) return false;
  // Base64 is ASCII; anything else is outside the alphabet.
  std::string narrow;
  narrow.reserve(static_cast<size_t>(text.GetLength()));
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t c = text[i];
    // A plain cast could turn a foreign character into a valid one, 0x141 into 'A' (0x41), and a
    // null would cut the text short; '?' makes both invalid.
    narrow.push_back(c > 0 && c < 0x80 ? static_cast<char>(c) : '?');
  }
  CBase64Coder coder;
  // The size is known before anything is decoded, so a value too long for `buffer` leaves it
  // untouched.
  const int size = coder.GetDecodedSize(narrow.c_str());
  if (size < 0 || size > capacity) return false;
  length = coder.Decode(narrow.c_str(), buffer, capacity);
  return length == size;
}

bool CMsXmlElement::SetAttribute(const wchar_t* name, const wchar_t* value) {
  if (m_pWriteAttributes == nullptr || name == nullptr) return false;
  CBstr empty(L""), qName(name), type(L"xmlns:string"), text(value);
  Check(m_pWriteAttributes->addAttribute(empty, empty, qName, type, text));
  return true;
}

bool CMsXmlElement::SetAttributeBool(const wchar_t* name, bool value) {
  return SetAttribute(name, value ? L"true" : L"false");
}

bool CMsXmlElement::SetAttributeInt(const wchar_t* name, int value) {
  wchar_t text[16];
  swprintf(text, 16, L"%i", value);
  return SetAttribute(name, text);
}

bool CMsXmlElement::SetAttributeFloat(const wchar_t* name, float value) {
  // Wide enough for the largest float, which %f writes with 39 digits before the point and 6
  // after. Small values lose precision: 0.0000001 is written as 0.000000.
  wchar_t text[400];
  swprintf(text, 400, L"%f", static_cast<double>(value));
  return SetAttribute(name, text);
}

bool CMsXmlElement::SetAttributeBase64(const wchar_t* name, const BYTE* data, int size) {
  if (m_pWriteAttributes == nullptr || data == nullptr || size <= 0) return false;
  CBase64Coder coder;
  std::string text(static_cast<size_t>(coder.GetEncodedSize(size)), '\0');
  const int n = coder.Encode(data, text.data(), size);
  std::wstring wide;
  wide.reserve(static_cast<size_t>(n));
  // The last of the n characters is left out: n = 9 copies 8. The cast through unsigned char
  // prevents sign extension.
  for (int i = 0; i + 1 < n; ++i) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(text[i])));
  return SetAttribute(name, wide.c_str());
}
