#include "online/WebStreamFileInfo.h"

#include <cwchar>
#include <string>

#include "foundation/TextCase.h"
#include "platform/win32/base/Text.h"

CWebStreamFileInfo::CWebStreamFileInfo() { SetStation(&m_station); }

CWebStreamFileInfo::CWebStreamFileInfo(const CWebBrowserLink& link) {
  const std::wstring address = static_cast<const wchar_t*>(link.GetURL());
  m_station.kind = StreamKindOfAddress(address.c_str());
  m_station.format = m_station.kind == CRadioDef::eKindMP3   ? L"MP3"
                     : m_station.kind == CRadioDef::eKindOGG ? L"OGG"
                                                             : L"WM";
  m_station.address = sonvera::win32::WideToUtf8(address);
  m_station.webPage = address;
  std::wstring title = static_cast<const wchar_t*>(link.GetTitle());
  if (title.empty()) {
    const size_t slash = address.find_last_of(L'/');
    title = slash == std::wstring::npos ? address : address.substr(slash + 1);
  }
  m_station.name = title;
  m_station.myTitle = title;
  SetFileType(eTypeWebStream);
  SetPathText(address.c_str());
  SetTitle(title.c_str());
  SetStation(&m_station);
}

CWebStreamFileInfo::CWebStreamFileInfo(const CWebStreamFileInfo& other) : CFileInfo(&other), m_station(other.m_station) {
  SetStation(&m_station);
}

CWebStreamFileInfo::~CWebStreamFileInfo() { SetStation(nullptr); }

CFileInfo* CWebStreamFileInfo::Clone() const { return new CWebStreamFileInfo(*this); }

int CWebStreamFileInfo::StreamKindOfAddress(const wchar_t* address) {
  const size_t length = address != nullptr ? std::wcslen(address) : 0;
  if (length < 3) return CRadioDef::eKindWM;
  const std::wstring_view last(address + length - 3, 3);
  if (sonvera::text::EqualsNoCase(last, L"mp3")) return CRadioDef::eKindMP3;
  if (sonvera::text::EqualsNoCase(last, L"ogg")) return CRadioDef::eKindOGG;
  return CRadioDef::eKindWM;
}

bool IsKnownStreamType(const CRadioDef* station) {
  if (station == nullptr) return false;
  return station->kind == CRadioDef::eKindWM || station->kind == CRadioDef::eKindMP3 ||
         station->kind == CRadioDef::eKindOGG;
}
