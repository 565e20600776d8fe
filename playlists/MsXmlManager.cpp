#include "playlists/MsXmlManager.h"

#include <string>

#include "platform/win32/base/Text.h"
#include "platform/win32/kernel/Interlocked.h"
#include "playlists/detail/ComObjects.h"
#include "playlists/detail/PlaylistFiles.h"

using OvOSAL::OvString;

HRESULT CMsXmlManager::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_ISAXContentHandler) {
    *out = static_cast<ISAXContentHandler*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CMsXmlManager::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_nRefs)); }

ULONG CMsXmlManager::Release() {
  const LONG left = InterlockedDecrement(&m_nRefs);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

bool CMsXmlManager::Load(const wchar_t* path, IMsXmlElement* root) {
  m_hrLoad = E_INVALIDARG;
  if (root == nullptr || path == nullptr) return false;
  OvPlaylist::detail::CComScope apartment;
  ISAXXMLReader* reader = nullptr;
  m_hrLoad = OvPlaylist::detail::CreateFromProgId(L"msxml2.SAXXMLReader", IID_ISAXXMLReader, &reader);
  if (FAILED(m_hrLoad)) return false;
  // The reader's reference must never bring the count to 0: the caller owns
  // this object.
  AddRef();
  m_hrLoad = reader->putContentHandler(this);
  if (SUCCEEDED(m_hrLoad)) {
    m_pRoot = root;
    m_Stack.clear();
    m_Texts.clear();
    m_nDepth = -1;
    m_bAbort = 0;  // an unknown element stops only its own document
    // Escaped, so that "#", "%" and spaces in the path stay part of it.
    const std::wstring url = OvPlaylist::detail::FileUrlOfPath(path);
    m_hrLoad = reader->parseURL(url.c_str());
  }
  reader->Release();
  // Elements a failed parse left open get no end: drop them.
  m_Stack.clear();
  m_Texts.clear();
  m_nDepth = -1;
  m_pRoot = nullptr;
  return SUCCEEDED(m_hrLoad);
}

bool CMsXmlManager::Save(const wchar_t* path, IMsXmlElement* root) {
  if (root == nullptr || path == nullptr) return false;
  OvPlaylist::detail::CComScope apartment;
  IMXWriter* writer = nullptr;
  if (FAILED(OvPlaylist::detail::CreateFromProgId(L"msxml2.MXXMLWriter", IID_IMXWriter, &writer))) return false;
  bool ok = false;
  ISAXContentHandler* handler = nullptr;
  try {
    auto check = [](HRESULT hr) {
      if (FAILED(hr)) throw CMsXmlComError{hr};
    };
    check(writer->put_standalone(VARIANT_TRUE));
    check(writer->put_byteOrderMark(VARIANT_FALSE));
    check(writer->put_indent(VARIANT_FALSE));
    check(writer->QueryInterface(IID_ISAXContentHandler, reinterpret_cast<void**>(&handler)));
    check(handler->startDocument());
    if (root->Write(handler)) {
      check(handler->endDocument());
      VARIANT output;
      VariantInit(&output);
      check(writer->get_output(&output));
      if (output.vt == VT_BSTR) {
        const std::wstring text(output.bstrVal, SysStringLen(output.bstrVal));
        const std::vector<BYTE> le = sonvera::win32::WideToUtf16LeBytes(text);
        std::string bytes = "\xFF\xFE";
        bytes.append(reinterpret_cast<const char*>(le.data()), le.size());
        ok = OvPlaylist::detail::ReplaceFile(path, bytes);
      }
      VariantClear(&output);
    }
  } catch (const CMsXmlComError&) {
    ok = false;
  }
  if (handler) handler->Release();
  writer->Release();
  return ok;
}

HRESULT CMsXmlManager::OnStartElement(const wchar_t*, int, const wchar_t* localName, int localNameLength,
                                      const wchar_t*, int, ISAXAttributes* attributes) {
  // Nothing after the element that stopped the reading is read.
  if (m_bAbort) return E_FAIL;
  const OvString name(localName ? localName : L"", localName ? localNameLength : 0);
  IMsXmlElement* element = nullptr;
  if (m_nDepth == -1) {
    // The first element is the root whatever its name; a root of another
    // name only keeps its attributes unread.
    m_nDepth = 0;
    element = m_pRoot;
    if (element) element->OnStartElement(name, attributes);
  } else {
    IMsXmlElement* parent = m_Stack.empty() ? nullptr : m_Stack.back();
    ++m_nDepth;
    if (parent) element = parent->GetChildElement(name, attributes);
    if (element)
      element->OnStartElement(name, attributes);
    else
      m_bAbort = 1;
  }
  m_Stack.push_back(element);
  m_Texts.emplace_back();
  return S_OK;
}

HRESULT CMsXmlManager::OnEndElement(const wchar_t*, int, const wchar_t* localName, int localNameLength,
                                    const wchar_t*, int) {
  if (m_nDepth == -1 || m_Stack.empty()) return S_OK;
  IMsXmlElement* element = m_Stack.back();
  if (element) {
    element->SetText(m_Texts.back());
    element->OnEndElement(OvString(localName ? localName : L"", localName ? localNameLength : 0));
  }
  --m_nDepth;
  m_Stack.pop_back();
  m_Texts.pop_back();
  return S_OK;
}

HRESULT CMsXmlManager::OnCharacters(const wchar_t* chars, int length) {
  // The text belongs to the innermost open element: text after a child's
  // end is its parent's again. Line feeds and tabs are text like any other.
  if (!m_Texts.empty() && chars && length > 0) m_Texts.back() += OvString(chars, length);
  return S_OK;
}
