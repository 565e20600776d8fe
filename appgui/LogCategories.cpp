/*
 * Builds logger names from a category text, a dot and the object's name, and looks the loggers up
 * through OvLog4CPlus. GetLogger keeps its answer until SetName, while GetSubLogger asks anew.
 */
#include "appgui/LogCategories.h"

#include <string>

#include "foundation/OvLog4CPlus.h"
#include "platform/win32/base/Text.h"

using OvOSAL::OvString;

const wchar_t* GetLogCategoryText(int category) {
  switch (category) {
    case eLogWebradio:
      return L"Webradio";
    case eLogGUI:
      return L"GUI";
    case eLogPlaylist:
      return L"Playlist";
    case eLogDatabase:
      return L"Database";
    case eLogPlayEngine:
      return L"PlayEngine";
    default:
      return L"";
  }
}

CJorvoLogBase::CJorvoLogBase(int category, const OvString& name) : m_nCategory(category), m_strName(name) {}

OvString CJorvoLogBase::GetLoggerName() const {
  // A category outside the table leaves its part empty: 1 with the name "Job" gives ".Job".
  OvString name(GetLogCategoryText(m_nCategory));
  name += L".";
  name += m_strName;
  return name;
}

log4cplus::Logger& CJorvoLogBase::GetLogger() {
  if (!m_bResolved) {
    const OvString name = GetLoggerName();
    m_logger = ovlog4cplus::OvLog4CPlus::GetLogger(sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(name)).c_str());
    m_bResolved = true;
  }
  return m_logger;
}

log4cplus::Logger CJorvoLogBase::GetSubLogger(const wchar_t* suffix) {
  OvString name = GetLoggerName();
  name += L".";
  // A null suffix counts as empty, so the name then ends in a dot.
  name += suffix != nullptr ? suffix : L"";
  return ovlog4cplus::OvLog4CPlus::GetLogger(sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(name)).c_str());
}

void CJorvoLogBase::SetName(const OvString& name) {
  m_strName = name;
  // Without this GetLogger would go on answering the logger of the old name.
  m_bResolved = false;
}
