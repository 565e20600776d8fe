#pragma once
// Small helpers of the MSXML class tests.

#include <gtest/gtest.h>

#include <string>

#include "platform/msxml/MsXml.h"

#define EXPECT_FAILED(expr) EXPECT_TRUE(FAILED(expr)) << #expr

namespace sonvera::xml::testing {

// A BSTR freed at the end of the full expression or scope.
class Bstr {
 public:
  explicit Bstr(const std::wstring& text) : m_text(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { SysFreeString(m_text); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return m_text; }

 private:
  BSTR m_text;
};

// A VT_BSTR variant for calls that take a VARIANT by value; the string is
// freed at the end of the full expression.
struct BstrVariant {
  explicit BstrVariant(const std::wstring& text) {
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
  ~BstrVariant() { VariantClear(&value); }
  operator VARIANT() const { return value; }
  VARIANT value;
};

template <class I>
I* Make(const wchar_t* progId, REFIID iid) {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(progId, &clsid))) return nullptr;
  void* object = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, &object))) return nullptr;
  return static_cast<I*>(object);
}

inline IXMLDOMDocument2* MakeDocument(const wchar_t* progId) {
  return Make<IXMLDOMDocument2>(progId, IID_IXMLDOMDocument2);
}

inline std::wstring Text(IXMLDOMNode* node) {
  BSTR text = nullptr;
  if (node == nullptr || FAILED(node->get_text(&text))) return L"<failed>";
  std::wstring out = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
  SysFreeString(text);
  return out;
}

struct ErrorRecord {
  LONG errorCode = 0;
  LONG line = 0;
  LONG linepos = 0;
  std::wstring reason;
  std::wstring srcText;
};

inline ErrorRecord ErrorOf(IXMLDOMDocument* doc) {
  ErrorRecord record;
  IXMLDOMParseError* error = nullptr;
  if (FAILED(doc->get_parseError(&error))) return record;
  error->get_errorCode(&record.errorCode);
  error->get_line(&record.line);
  error->get_linepos(&record.linepos);
  BSTR text = nullptr;
  error->get_reason(&text);
  record.reason = text ? text : L"";
  SysFreeString(text);
  text = nullptr;
  error->get_srcText(&text);
  record.srcText = text ? text : L"";
  SysFreeString(text);
  error->Release();
  return record;
}

// Ten levels of ten references each: 10^9 copies when expanded.
inline std::string BillionLaughs() {
  std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol0 \"lol\">\n";
  for (int level = 1; level <= 9; ++level) {
    text += "<!ENTITY lol" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) text += "&lol" + std::to_string(level - 1) + ";";
    text += "\">\n";
  }
  return text + "]>\n<lolz>&lol9;</lolz>\n";
}

}  // namespace sonvera::xml::testing
