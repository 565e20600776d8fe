#pragma once
// COM helpers of the XML layer: objects made from their ProgID, owned
// BSTRs and a scoped apartment for threads that have none.

#include "platform/com/ComApi.h"
#include "platform/com/OleAuto.h"

namespace OvPlaylist::detail {

// CLSIDFromProgID, CoCreateInstance for IUnknown, OleRun, QueryInterface.
template <class T>
HRESULT CreateFromProgId(const wchar_t* progId, REFIID iid, T** out) {
  *out = nullptr;
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(progId, &clsid);
  if (FAILED(hr)) return hr;
  IUnknown* unknown = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown));
  if (FAILED(hr)) return hr;
  hr = OleRun(unknown);
  if (SUCCEEDED(hr)) hr = unknown->QueryInterface(iid, reinterpret_cast<void**>(out));
  unknown->Release();
  return hr;
}

class CBstr {
 public:
  explicit CBstr(const wchar_t* text) : m_b(SysAllocString(text ? text : L"")) {}
  ~CBstr() { SysFreeString(m_b); }
  CBstr(const CBstr&) = delete;
  CBstr& operator=(const CBstr&) = delete;
  operator BSTR() const { return m_b; }

 private:
  BSTR m_b;
};

// Joins the multithreaded apartment when the thread is in none; a thread
// already in an apartment keeps it.
class CComScope {
 public:
  CComScope() : m_hr(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~CComScope() {
    if (SUCCEEDED(m_hr)) CoUninitialize();
  }
  CComScope(const CComScope&) = delete;
  CComScope& operator=(const CComScope&) = delete;

 private:
  HRESULT m_hr;
};

}  // namespace OvPlaylist::detail
