#include "config/RegistrySettings.h"

#include "config/detail/SettingsIni.h"
#include "foundation/TextCase.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

// ---------------------------------------------------------------------------
// CJorvoDRBase

CJorvoDRBase::CJorvoDRBase(const wchar_t* section, const wchar_t* key, int flags)
    : m_strSection(section), m_strKey(key), m_nFlags(flags) {}

CJorvoDRBase::~CJorvoDRBase() = default;

void CJorvoDRBase::OpenIniFile(COVIniFile& ini) const { settings_detail::OpenSettingsIni(ini, IsPerUser()); }

bool CJorvoDRBase::IsSameSetting(const CJorvoDRBase& other) const {
  return sonvera::text::EqualsNoCase(static_cast<const wchar_t*>(m_strSection), static_cast<const wchar_t*>(other.m_strSection)) &&
         sonvera::text::EqualsNoCase(static_cast<const wchar_t*>(m_strKey), static_cast<const wchar_t*>(other.m_strKey));
}

// ---------------------------------------------------------------------------
// CRegistryListening

void CRegistryListening::CAccu::FireChanged(CJorvoDRBase* setting) {
  EnterCriticalSection(&m_readerLock);
  const bool outermost = m_nReaders++ == 0;
  LeaveCriticalSection(&m_readerLock);
  if (outermost) LockList();
  // The list's own walk: a listener may leave the list, or remove another,
  // while it is told. The list lock is recursive: a nested notification on
  // the walking thread walks without waiting.
  CallListeners([setting](IRegistryListener* listener) { listener->OnSettingChanged(setting); });
  EnterCriticalSection(&m_readerLock);
  --m_nReaders;
  LeaveCriticalSection(&m_readerLock);
  if (outermost) UnlockList();
}

CRegistryListening::~CRegistryListening() { delete m_pAccu; }

void CRegistryListening::AddListener(IRegistryListener* listener) {
  if (!m_pAccu) m_pAccu = new CAccu();
  m_pAccu->AddListener(listener);
}

void CRegistryListening::RemoveListener(IRegistryListener* listener) {
  if (m_pAccu) m_pAccu->RemoveListener(listener);
}

void CRegistryListening::FireChanged(CJorvoDRBase* setting) {
  if (m_pAccu) m_pAccu->FireChanged(setting);
}

// ---------------------------------------------------------------------------
// Numbers

CRegBOOL::CRegBOOL(const wchar_t* section, const wchar_t* key, int def, int flags)
    : CJorvoDRBase(section, key, flags), m_nValue(def), m_nDefault(def) {}

void CRegBOOL::Load() {
  COVIniFile ini;
  OpenIniFile(ini);
  m_nValue = ini.GetInt(m_strSection, m_strKey, m_nValue);
  MarkLoaded();
}

void CRegBOOL::Store() {
  if (!MayStore(m_nValue == m_nDefault)) return;
  COVIniFile ini;
  OpenIniFile(ini);
  ini.WriteUInt(m_strSection, m_strKey, static_cast<unsigned>(m_nValue));
}

CRegInt::CRegInt(const wchar_t* section, const wchar_t* key, int def, int flags)
    : CJorvoDRBase(section, key, flags), m_nValue(def), m_nDefault(def) {}

void CRegInt::Load() {
  COVIniFile ini;
  OpenIniFile(ini);
  m_nValue = ini.GetInt(m_strSection, m_strKey, m_nValue);
  MarkLoaded();
}

void CRegInt::Store() {
  if (!MayStore(m_nValue == m_nDefault)) return;
  COVIniFile ini;
  OpenIniFile(ini);
  ini.WriteInt(m_strSection, m_strKey, m_nValue);
}

CRegInt64::CRegInt64(const wchar_t* section, const wchar_t* key, LONGLONG def, int flags)
    : CJorvoDRBase(section, key, flags), m_nValue(def), m_nDefault(def) {}

void CRegInt64::Load() {
  COVIniFile ini;
  OpenIniFile(ini);
  m_nValue = ini.GetInt64(m_strSection, m_strKey, m_nValue);
  MarkLoaded();
}

void CRegInt64::Store() {
  if (!MayStore(m_nValue == m_nDefault)) return;
  COVIniFile ini;
  OpenIniFile(ini);
  ini.WriteInt64(m_strSection, m_strKey, m_nValue);
}

CRegDouble::CRegDouble(const wchar_t* section, const wchar_t* key, double def, int flags)
    : CJorvoDRBase(section, key, flags), m_dValue(def), m_dDefault(def) {}

void CRegDouble::Load() {
  COVIniFile ini;
  OpenIniFile(ini);
  m_dValue = ini.GetDouble(m_strSection, m_strKey, m_dValue);
  MarkLoaded();
}

void CRegDouble::Store() {
  // Compared bit for bit with the default: any change counts.
  if (!MayStore(m_dValue == m_dDefault)) return;
  COVIniFile ini;
  OpenIniFile(ini);
  ini.WriteDouble(m_strSection, m_strKey, m_dValue);
}

// ---------------------------------------------------------------------------
// Texts and paths

CRegString::CRegString(const wchar_t* section, const wchar_t* key, const wchar_t* def, int flags)
    : CJorvoDRBase(section, key, flags), OvString(def ? def : L""), m_strDefault(def ? def : L"") {}

void CRegString::Load() {
  COVIniFile ini;
  OpenIniFile(ini);
  OvString current(*static_cast<OvString*>(this));
  OvString::operator=(ini.GetString(m_strSection, m_strKey, current));
  MarkLoaded();
}

void CRegString::Store() {
  const OvString& value = *this;
  if (!MayStore(value == m_strDefault)) return;
  COVIniFile ini;
  OpenIniFile(ini);
  ini.WriteString(m_strSection, m_strKey, value);
}

CRegPath::CRegPath(const OvString& section, const OvString& key, OvPath def, int flags)
    : CJorvoDRBase(section, key, flags), OvPath(def), m_strDefault(def.ToString()) {}

void CRegPath::Load() {
  COVIniFile ini;
  OpenIniFile(ini);
  OvString text = ini.GetString(m_strSection, m_strKey, ToString());
  OvPath::operator=(text);
  MarkLoaded();
}

void CRegPath::Store() {
  const OvString& text = ToString();
  if (!MayStore(text == m_strDefault)) return;
  COVIniFile ini;
  OpenIniFile(ini);
  ini.WriteString(m_strSection, m_strKey, text);
}

// ---------------------------------------------------------------------------
// Enumerations

int CRegEnumBase::ReadNumber(int def) {
  COVIniFile ini;
  OpenIniFile(ini);
  return ini.GetInt(m_strSection, m_strKey, def);
}

void CRegEnumBase::WriteNumber(int number) {
  COVIniFile ini;
  OpenIniFile(ini);
  ini.WriteUInt(m_strSection, m_strKey, static_cast<unsigned>(number));
}
