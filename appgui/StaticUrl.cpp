#include "appgui/StaticUrl.h"

#include <atomic>
#include <cwchar>

#include "appgui/JorvoDialog.h"
#include "config/IniFile.h"

namespace {

std::atomic<CStaticUrl::SettingsReader> g_reader{nullptr};

// Three comma-separated numbers for red, green and blue; the colour stays
// as it was when the key is missing or not three numbers.
void ReadColor(COVIniFile& ini, const wchar_t* section, const wchar_t* key, COLORREF* color) {
  const OvOSAL::OvString text = ini.GetString(section, key, L"");
  int r = 0, g = 0, b = 0;
  if (std::swscanf(static_cast<const wchar_t*>(text), L"%d , %d , %d", &r, &g, &b) == 3)
    *color = RGB(r & 0xFF, g & 0xFF, b & 0xFF);
}

}  // namespace

void CStaticUrl::SetWebSettingsReader(SettingsReader reader) { g_reader.store(reader); }

CStaticUrl::CStaticUrl() = default;
CStaticUrl::~CStaticUrl() = default;

void CStaticUrl::SetUrl(const wchar_t* url) {
  m_url = url != nullptr ? url : L"";
  if (GetSafeHwnd() != nullptr) SetWindowText(m_url);
}

bool CStaticUrl::Init(const wchar_t* skinFile, const wchar_t* section, const wchar_t* webKey) {
  if (webKey != nullptr) {
    const SettingsReader reader = g_reader.load();
    const std::wstring url = reader != nullptr ? reader(L"WEB", webKey) : std::wstring();
    const std::wstring title = reader != nullptr ? reader(L"WEB", (std::wstring(webKey) + L"_Title").c_str())
                                                 : std::wstring();
    if (url.empty() && title.empty()) return false;
    m_url = url.c_str();
    if (!title.empty()) m_title = title.c_str();
  }
  if (skinFile != nullptr) {
    OvOSAL::OvString path = GetSkinSubPath(L"OVGUI\\");
    path += skinFile;
    COVIniFile ini(static_cast<const wchar_t*>(path));
    if (!ini.IsLoaded()) return false;
    const wchar_t* s = section != nullptr ? section : L"";
    ReadColor(ini, s, L"textColor", &m_textColor);
    ReadColor(ini, s, L"backColor", &m_backColor);
    m_eraseBackground = ini.GetInt(s, L"eraseBkgnd", 0) != 0;
  }
  return true;
}
