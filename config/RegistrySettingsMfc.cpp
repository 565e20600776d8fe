#include "config/RegistrySettingsMfc.h"

#include "platform/crt/Printf.h"
#include "platform/crt/Scanf.h"

CRegCString::CRegCString(const wchar_t* section, const wchar_t* key, const wchar_t* def, int flags)
    : CJorvoDRBase(section, key, flags), CString(def ? def : L""), m_strDefault(def ? def : L"") {}

CRegCString::CRegCString(const wchar_t* section, const wchar_t* key, const CString& def, int flags)
    : CJorvoDRBase(section, key, flags), CString(def), m_strDefault(def) {}

void CRegCString::Load() {
  COVIniFile ini;
  OpenIniFile(ini);
  CString current(*static_cast<CString*>(this));
  OvOSAL::OvString text = ini.GetString(m_strSection, m_strKey, current.GetString());
  CString::operator=(static_cast<const wchar_t*>(text));
  MarkLoaded();
}

void CRegCString::Store() {
  const CString& value = *this;
  if (!MayStore(value.Compare(m_strDefault) == 0)) return;
  COVIniFile ini;
  OpenIniFile(ini);
  ini.WriteString(m_strSection, m_strKey, value.GetString());
}

CRegCRect::CRegCRect(const wchar_t* section, const wchar_t* key, const RECT* def, int flags)
    : CJorvoDRBase(section, key, flags),
      CRect(def ? *def : RECT{0, 0, 0, 0}),
      m_rcDefault(def ? *def : RECT{0, 0, 0, 0}) {}

void CRegCRect::Load() {
  COVIniFile ini;
  OpenIniFile(ini);
  OvOSAL::OvString text = ini.GetString(m_strSection, m_strKey, L"NotFound");
  // "%i" takes decimal, "0x" hexadecimal and leading-0 octal numbers.
  int l = 0, t = 0, r = 0, b = 0;
  if (sonvera::crt::swscanf_win(text, L"%i,%i,%i,%i", &l, &t, &r, &b) == 4) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  MarkLoaded();
}

void CRegCRect::Store() {
  const bool holdsDefault =
      left == m_rcDefault.left && top == m_rcDefault.top && right == m_rcDefault.right && bottom == m_rcDefault.bottom;
  if (!MayStore(holdsDefault)) return;
  wchar_t text[64];
  sonvera::crt::swprintf_win(text, 64, L"%i,%i,%i,%i", static_cast<int>(left), static_cast<int>(top),
                             static_cast<int>(right), static_cast<int>(bottom));
  COVIniFile ini;
  OpenIniFile(ini);
  ini.WriteString(m_strSection, m_strKey, text);
}

namespace {

CTime DefaultTime(const CTime* def) { return def ? *def : CTime(2000, 1, 1, 0, 0, 0, -1); }

}  // namespace

CRegCTime::CRegCTime(const wchar_t* section, const wchar_t* key, const CTime* def, int flags)
    : CJorvoDRBase(section, key, flags), CTime(DefaultTime(def)), m_tDefault(GetTime()) {}

void CRegCTime::Load() {
  COVIniFile ini;
  OpenIniFile(ini);
  BYTE bytes[8] = {};
  unsigned size = sizeof bytes;
  if (ini.GetBinary(m_strSection, m_strKey, bytes, &size, nullptr, 0) && size == sizeof bytes) {
    ULONGLONG value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    CTime::operator=(CTime(static_cast<__time64_t>(value)));
  }
  MarkLoaded();
}

void CRegCTime::Store() {
  if (!MayStore(GetTime() == m_tDefault)) return;
  BYTE bytes[8];
  ULONGLONG value = static_cast<ULONGLONG>(GetTime());
  for (BYTE& b : bytes) {
    b = static_cast<BYTE>(value & 0xFF);
    value >>= 8;
  }
  COVIniFile ini;
  OpenIniFile(ini);
  ini.WriteBinary(m_strSection, m_strKey, bytes, sizeof bytes);
}
