#include "appgui/Serializer.h"

#include <climits>
#include <cwchar>
#include <string>

#include "platform/win32/base/Errors.h"

namespace {

std::string HrText(HRESULT hr) {
  char text[32];
  std::snprintf(text, sizeof text, "HRESULT 0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace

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

bool CSerializer::SetAttribute(const Node& element, const wchar_t* name, const CString& value) {
  if (element.IsNull() || name == nullptr) return false;
  return element.SetAttribute(name, std::wstring(value.GetString()));
}

bool CSerializer::SetAttributeInt(const Node& element, const wchar_t* name, int value) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%i", value);
  return SetAttribute(element, name, CString(text));
}
