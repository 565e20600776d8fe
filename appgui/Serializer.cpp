#include "appgui/Serializer.h"

#include <charconv>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <string>

#include "appgui/SerializerDocument.h"
#include "foundation/Guid.h"
#include "foundation/OvString.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/system/Uuid.h"

namespace {

std::string HrText(HRESULT hr) {
  char text[32];
  std::snprintf(text, sizeof text, "HRESULT 0x%08X", static_cast<unsigned>(hr));
  return text;
}

// The text after leading white space, its sign and the decimal digits that
// follow (as the C runtime's wcsto* read them); false when no digit follows.
bool ParseMagnitude(const wchar_t* text, bool& negative, unsigned long long& magnitude, bool& overflow) {
  while (*text != 0 && std::iswspace(static_cast<wint_t>(*text))) ++text;
  negative = false;
  if (*text == L'+' || *text == L'-') negative = *text++ == L'-';
  magnitude = 0;
  overflow = false;
  bool any = false;
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    any = true;
    const unsigned digit = static_cast<unsigned>(*text - L'0');
    if (magnitude > (ULLONG_MAX - digit) / 10) overflow = true;
    else magnitude = magnitude * 10 + digit;
  }
  return any;
}

}  // namespace

CSerializer::Node CSerializer::Save(CSerializerDocument& doc, const Node& parent) {
  if (doc.document == nullptr) return Node();
  return Write(*doc.document, parent);
}

bool CSerializer::Load(CSerializerDocument& doc, const Node& element) {
  (void)doc;
  return Read(element);
}

bool CSerializer::IsElement(const Node& node) { return node.IsElement(); }

CSerializer::Node CSerializer::FindChild(const Node& parent, const wchar_t* name) {
  if (parent.IsNull() || name == nullptr) return Node();
  for (Node n = parent.GetFirstChild(); !n.IsNull(); n = n.GetNextSibling())
    if (n.GetNodeName() == name) return n;
  return Node();
}

CSerializerComError::CSerializerComError(HRESULT hr) : std::runtime_error(HrText(hr)), m_hr(hr) {}

CSerializer::~CSerializer() = default;

CSerializer::Node CSerializer::CreateElement(Document& doc, const Node* parent) {
  Node element = CreateElement(doc, GetElementName());
  if (parent != nullptr) AppendChild(*parent, element);
  return element;
}

CSerializer::Node CSerializer::CreateElement(Document& doc, const CString& name) {
  Node element = doc.CreateElement(std::wstring(name.GetString()));
  if (element.IsNull()) throw CSerializerComError(E_FAIL);
  return element;
}

CSerializer::Node CSerializer::AppendChild(const Node& parent, const Node& child) {
  if (parent.IsNull() || child.IsNull()) throw CSerializerComError(E_POINTER);
  if (!parent.AppendChild(child)) throw CSerializerComError(E_FAIL);
  return child;
}

bool CSerializer::GetAttribute(const Node& element, const wchar_t* name, CString& value) {
  if (element.IsNull() || name == nullptr) return false;
  std::wstring text;
  if (!element.GetAttribute(name, &text)) return false;
  value = CString(text.c_str());
  return true;
}

bool CSerializer::GetAttributeInt(const Node& element, const wchar_t* name, int& value) {
  CString text;
  if (!GetAttribute(element, name, text)) return false;
  const long long n = std::wcstoll(text.GetString(), nullptr, 10);
  value = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
  return true;
}

bool CSerializer::GetAttributeInt(const Node& element, const wchar_t* name, long& value) {
  int n = 0;
  if (!GetAttributeInt(element, name, n)) return false;
  value = n;
  return true;
}

bool CSerializer::GetAttributeUInt(const Node& element, const wchar_t* name, uint32_t& value) {
  CString text;
  if (!GetAttribute(element, name, text)) return false;
  bool negative = false, overflow = false;
  unsigned long long magnitude = 0;
  if (!ParseMagnitude(text.GetString(), negative, magnitude, overflow)) {
    value = 0;
  } else if (overflow || magnitude > 0xFFFFFFFFull) {
    value = 0xFFFFFFFFu;
  } else {
    // A negative number wraps as a 32-bit unsigned long does on Windows.
    value = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude)) : static_cast<uint32_t>(magnitude);
  }
  return true;
}

bool CSerializer::GetAttributeInt64(const Node& element, const wchar_t* name, int64_t& value) {
  CString text;
  if (!GetAttribute(element, name, text)) return false;
  value = static_cast<int64_t>(std::wcstoll(text.GetString(), nullptr, 10));
  return true;
}

bool CSerializer::GetAttributeDouble(const Node& element, const wchar_t* name, double& value) {
  CString text;
  if (!GetAttribute(element, name, text)) return false;
  // from_chars does not look at the locale; the text is narrowed first
  // (only ASCII can be part of a number).
  const wchar_t* w = text.GetString();
  while (*w != 0 && std::iswspace(static_cast<wint_t>(*w))) ++w;
  std::string narrow;
  for (; *w != 0 && *w < 0x80; ++w) narrow.push_back(static_cast<char>(*w));
  const char* begin = narrow.c_str();
  if (*begin == '+') ++begin;
  double parsed = 0;
  const auto result = std::from_chars(begin, narrow.c_str() + narrow.size(), parsed);
  value = result.ec == std::errc() ? parsed : 0.0;
  return true;
}

bool CSerializer::GetAttributeBool(const Node& element, const wchar_t* name, bool& value) {
  CString text;
  if (!GetAttribute(element, name, text)) return false;
  value = std::wcstol(text.GetString(), nullptr, 10) != 0;
  return true;
}

bool CSerializer::GetAttributeGuid(const Node& element, const wchar_t* name, GUID& value) {
  CString text;
  if (!GetAttribute(element, name, text)) return false;
  CGuid guid;
  if (!guid.FromString(text.GetString())) return false;
  value = guid.GetUUID();
  return true;
}

bool CSerializer::SetAttribute(const Node& element, const wchar_t* name, const std::wstring& value) {
  if (element.IsNull() || name == nullptr) return false;
  return element.SetAttribute(name, value);
}

bool CSerializer::SetAttribute(const Node& element, const wchar_t* name, const wchar_t* value) {
  return SetAttribute(element, name, std::wstring(value != nullptr ? value : L""));
}

bool CSerializer::GetAttribute(const Node& element, const wchar_t* name, OvOSAL::OvString& value) {
  CString text;
  if (!GetAttribute(element, name, text)) return false;
  value = text.GetString();
  return true;
}

bool CSerializer::SetAttribute(const Node& element, const wchar_t* name, const OvOSAL::OvString& value) {
  return SetAttribute(element, name, static_cast<const wchar_t*>(value));
}

bool CSerializer::SetAttributeInt(const Node& element, const wchar_t* name, long value) {
  return SetAttributeInt(element, name, static_cast<int>(value));
}

bool CSerializer::SetAttributeUInt(const Node& element, const wchar_t* name, uint32_t value) {
  return SetAttribute(element, name, std::to_wstring(value));
}

bool CSerializer::SetAttributeInt64(const Node& element, const wchar_t* name, int64_t value) {
  return SetAttribute(element, name, std::to_wstring(static_cast<long long>(value)));
}

bool CSerializer::SetAttributeDouble(const Node& element, const wchar_t* name, double value) {
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return false;
  return SetAttribute(element, name, std::wstring(text, result.ptr));
}

bool CSerializer::SetAttributeBool(const Node& element, const wchar_t* name, bool value) {
  return SetAttribute(element, name, std::wstring(value ? L"1" : L"0"));
}

bool CSerializer::SetAttributeGuid(const Node& element, const wchar_t* name, const GUID& value) {
  if (element.IsNull() || name == nullptr) return false;
  RPC_WSTR text = nullptr;
  UUID uuid = value;
  if (UuidToStringW(&uuid, &text) != RPC_S_OK || text == nullptr) return false;
  CString lower(reinterpret_cast<const wchar_t*>(text));
  RpcStringFreeW(&text);
  lower.MakeLower();
  return SetAttribute(element, name, lower);
}

bool CSerializer::SetAttribute(const Node& element, const wchar_t* name, const CString& value) {
  if (element.IsNull() || name == nullptr) return false;
  return element.SetAttribute(name, std::wstring(value.GetString()));
}

bool CSerializer::SetAttributeInt(const Node& element, const wchar_t* name, int value) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%i", value);
  return SetAttribute(element, name, CString(text));
}
