// The application object's configuration files and identity: the all-users
// program ini behind the application's profile reads, the installation
// configuration with its exported copies, and the program's name and version.

#include <cwchar>

#include "app/JorvoConfigIni.h"
#include "app/Raradado.h"
#include "app/RegistryHandler.h"
#include "app/detail/AppStrings.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/ProgramPath.h"
#include "config/SecurityAttributes.h"
#include "config/TextFormat.h"
#include "foundation/OvPath.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/process/VersionInfo.h"

namespace {

// The profile functions below ask for the ini again at each call and keep no object between calls.
// The configuration manager must exist by then, as its pointer is used directly.
COVIniFile CommonIni() { return OvConfigurationManager::GetInstance()->OpenCommonProgramIni(); }

// The text is copied into the result while the path object is still alive; returning the bare
// pointer would leave it dangling. ProgramFolderFile copies for the same reason.
std::wstring CommonConfigFile(const wchar_t* name) {
  OvOSAL::OvPath path = OvConfigurationManager::GetInstance()->GetCommonFilePath(name, 0);
  return static_cast<const wchar_t*>(path.ToString());
}

std::wstring ProgramFolderFile(const wchar_t* name) {
  return static_cast<const wchar_t*>(GetFilePathInProgramFolder(name));
}

}  // namespace

// ---- all-users program ini ----

int CRaradaDoApp::GetProfileIniInt(LPCTSTR section, LPCTSTR entry, int defaultValue) {
  return CommonIni().GetInt(section, entry, defaultValue);
}

// A null default is passed on as empty text. The other string reads here, of the ini and of the
// installation configuration, do the same.
CString CRaradaDoApp::GetProfileIniString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue) {
  return CString(static_cast<const wchar_t*>(CommonIni().GetString(section, entry, defaultValue ? defaultValue : L"")));
}

DWORD CRaradaDoApp::GetProfileIniStringToBuffer(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue, LPWSTR buffer,
                                                DWORD size) {
  return CommonIni().GetString(section, entry, defaultValue ? defaultValue : L"", buffer, size);
}

// Changes the value in a local ini object and then saves it. Without Save the change would be lost
// with the object; a failed write skips the save and gives FALSE. The other WriteProfileIni
// functions follow this pattern.
BOOL CRaradaDoApp::WriteProfileIniInt(LPCTSTR section, LPCTSTR entry, int value) {
  COVIniFile ini = CommonIni();
  return ini.WriteInt(section, entry, value) && ini.Save();
}

BOOL CRaradaDoApp::WriteProfileIniString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
  COVIniFile ini = CommonIni();
  return ini.WriteString(section, entry, value) && ini.Save();
}

UINT CRaradaDoApp::GetProfileIniUInt(LPCTSTR section, LPCTSTR entry, UINT defaultValue) {
  return CommonIni().GetUInt(section, entry, defaultValue);
}

BOOL CRaradaDoApp::WriteProfileIniUInt(LPCTSTR section, LPCTSTR entry, UINT value) {
  COVIniFile ini = CommonIni();
  return ini.WriteUInt(section, entry, value) && ini.Save();
}

double CRaradaDoApp::GetProfileIniDouble(LPCTSTR section, LPCTSTR entry, double defaultValue) {
  return CommonIni().GetDouble(section, entry, defaultValue);
}

BOOL CRaradaDoApp::WriteProfileIniDouble(LPCTSTR section, LPCTSTR entry, double value) {
  COVIniFile ini = CommonIni();
  return ini.WriteDouble(section, entry, value) && ini.Save();
}

BOOL CRaradaDoApp::GetProfileIniBinary(LPCTSTR section, LPCTSTR entry, void* buffer, UINT* size) {
  return CommonIni().GetBinary(section, entry, buffer, size, nullptr, 0);
}

BOOL CRaradaDoApp::WriteProfileIniBinary(LPCTSTR section, LPCTSTR entry, const void* data, UINT size) {
  COVIniFile ini = CommonIni();
  return ini.WriteBinary(section, entry, data, size) && ini.Save();
}

// ---- installation configuration ----

CJorvoConfigIni& CRaradaDoApp::GetInstallConfig() {
  // Opened on first use and kept in the member; later calls return the same object, so a value
  // written through one function is seen by the reads of another.
  if (m_pInstallConfig == nullptr) {
    m_pInstallConfig = new CJorvoConfigIni();
    // The exchange folder holds copies of the configuration: its owner only.
    std::wstring exchange = CommonConfigFile(L"__ExtXchg");
    // The security attributes are filled before CreateDirectoryW because they take effect when the
    // folder is created; a folder that already exists keeps the rights it has.
    CSecurityAttributes folderSecurity;
    CSecurityAttributes::PrivateFolder(folderSecurity);
    // An existing folder is the normal case from the second start on and is no error. On any other
    // failure the common configuration folder itself serves for the exchange.
    if (!CreateDirectoryW(exchange.c_str(), folderSecurity.Get()) && GetLastError() != ERROR_ALREADY_EXISTS)
      exchange = static_cast<const wchar_t*>(OvConfigurationManager::GetInstance()->GetCommonConfigDir().ToString());
    // Three places come together here: Install.cfg from the program's folder, Installation.ini
    // from the common folder, and the folder for the exported copies.
    m_pInstallConfig->Open(ProgramFolderFile(L"Install.cfg"), CommonConfigFile(L"Installation.ini"), exchange);
  }
  return *m_pInstallConfig;
}

CString CRaradaDoApp::GetConfigString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue) {
  return CString(static_cast<const wchar_t*>(
      GetInstallConfig().File().GetString(section, entry, defaultValue ? defaultValue : L"")));
}

DWORD CRaradaDoApp::GetConfigStringToBuffer(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue, LPWSTR buffer,
                                            DWORD size) {
  return GetInstallConfig().File().GetString(section, entry, defaultValue ? defaultValue : L"", buffer, size);
}

// Nothing is written or saved unless the configuration was loaded, which keeps a file that could
// not be read from being replaced by one holding just this value. The other WriteConfig functions
// have the same guard, while the reads go ahead without it.
BOOL CRaradaDoApp::WriteConfigString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
  CJorvoConfigIni& config = GetInstallConfig();
  if (!config.IsLoaded()) return FALSE;
  return config.File().WriteString(section, entry, value) && config.File().Save();
}

UINT CRaradaDoApp::GetConfigUInt(LPCTSTR section, LPCTSTR entry, UINT defaultValue) {
  return GetInstallConfig().File().GetUInt(section, entry, defaultValue);
}

BOOL CRaradaDoApp::WriteConfigUInt(LPCTSTR section, LPCTSTR entry, UINT value) {
  CJorvoConfigIni& config = GetInstallConfig();
  if (!config.IsLoaded()) return FALSE;
  return config.File().WriteUInt(section, entry, value) && config.File().Save();
}

int CRaradaDoApp::GetConfigInt(LPCTSTR section, LPCTSTR entry, int defaultValue) {
  return GetInstallConfig().File().GetInt(section, entry, defaultValue);
}

BOOL CRaradaDoApp::WriteConfigInt(LPCTSTR section, LPCTSTR entry, int value) {
  CJorvoConfigIni& config = GetInstallConfig();
  if (!config.IsLoaded()) return FALSE;
  return config.File().WriteInt(section, entry, value) && config.File().Save();
}

BOOL CRaradaDoApp::GetConfigBinary(LPCTSTR section, LPCTSTR entry, void* buffer, UINT* size) {
  return GetInstallConfig().File().GetBinary(section, entry, buffer, size, nullptr, 0);
}

BOOL CRaradaDoApp::WriteConfigBinary(LPCTSTR section, LPCTSTR entry, const void* data, UINT size) {
  CJorvoConfigIni& config = GetInstallConfig();
  if (!config.IsLoaded()) return FALSE;
  return config.File().WriteBinary(section, entry, data, size) && config.File().Save();
}

// Merges an Install.upd lying in the program's folder into the installation configuration. True
// means that a file was there and its merge succeeded; false covers both "no update" and "merge
// failed".
bool CRaradaDoApp::ApplyInstallUpdate() {
  const std::wstring update = ProgramFolderFile(L"Install.upd");
  if (GetFileAttributesW(update.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  // The merge has to finish before the file is deleted below, so its result is kept for the
  // return.
  const bool merged = GetInstallConfig().MergeAndSave(update.c_str());
  // Deleted in any case: a broken update is not tried at every start.
  DeleteFileW(update.c_str());
  return merged;
}

int CRaradaDoApp::ExportConfigCopy(std::wstring& path) { return GetInstallConfig().AddExternItem(path); }
bool CRaradaDoApp::ImportConfigCopies(int id, bool remove) { return GetInstallConfig().ImportExternItem(id, remove); }
void CRaradaDoApp::RefreshConfigCopies(int id) { GetInstallConfig().RefreshCopies(id); }
bool CRaradaDoApp::GetConfigCopyPath(int id, std::wstring& path) { return GetInstallConfig().GetExternItemPath(id, path); }

// ---- identity ----

CString CRaradaDoApp::GetProgramText() {
  // This install.cfg lies in the common folder and is not the Install.cfg of the program's folder
  // that GetInstallConfig opens.
  COVIniFile install(CommonConfigFile(L"install.cfg").c_str());
  OvOSAL::OvString product = GetProductName();
  // A program file without version record (a test program) is still ours.
  if (product.IsEmpty()) product = L"sonvera";
  // The product name serves twice: as the whole answer when the file cannot be loaded, and as the
  // default when it has no ProgramText entry.
  if (!install.IsLoaded()) return CString(static_cast<const wchar_t*>(product));
  return CString(static_cast<const wchar_t*>(install.GetString(L"WEB", L"ProgramText", product)));
}

void CRaradaDoApp::GetProductPath(wchar_t* buffer, size_t capacity) { GetServicePath(buffer, capacity); }

void CRaradaDoApp::ReadProgramVersion() {
  // A filled text marks the version as already read, so the program file is examined once and
  // m_majorVersion stays in step with the text.
  if (!m_versionText.empty()) return;
  const std::wstring program = GetProgramPath();
  DWORD handle = 0;
  // A size of 0 means there is no version record, which leads to the build's numbers at the end.
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &handle);
  wchar_t text[48];
  if (size != 0) {
    std::vector<BYTE> block(size, 0);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // `fixed` points into `block` and is valid only as long as that buffer lives, so text and
    // major number are taken inside this branch.
    if (GetFileVersionInfoW(program.c_str(), 0, size, block.data()) &&
        VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &length) && fixed != nullptr) {
      swprintf(text, 48, L"%i.%i.%i.%i", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
               HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
      m_versionText = text;
      m_majorVersion = HIWORD(fixed->dwFileVersionMS);
      return;
    }
  }
  // A program file without version record (a test program) has the build's
  // own numbers.
  swprintf(text, 48, L"%i.%i.%i.%i", SONVERA_VERSION_MAJOR, SONVERA_VERSION_MINOR, SONVERA_VERSION_PATCH, 0);
  m_versionText = text;
  // Set together with the text, as in the branch above, so that the two describe the same version.
  m_majorVersion = SONVERA_VERSION_MAJOR;
}

CString CRaradaDoApp::GetVersionString() {
  // Fills m_versionText on the first call; GetShortVersion needs the same step before it reads the
  // member.
  ReadProgramVersion();
  return CString(m_versionText.c_str());
}

CString CRaradaDoApp::GetShortVersion() {
  ReadProgramVersion();
  std::wstring version = m_versionText;
  size_t at = version.rfind(L'.');
  if (at != std::wstring::npos) version.erase(at);
  at = version.rfind(L'.');
  // Removes one character, the dot itself, whereas the erase above cuts everything from the dot to
  // the end.
  if (at != std::wstring::npos) version.erase(at, 1);
  return CString(version.c_str());
}

CString CRaradaDoApp::GetPlaylistTerm(bool plural) {
  // An empty string resource is replaced by a fixed word, so a caller gets a usable term in any
  // case.
  OvOSAL::OvString term = app_detail::LoadAppString(plural ? app_detail::eStrPlaylists : app_detail::eStrPlaylist);
  if (term.IsEmpty()) term = L"Playliste";
  return CString(static_cast<const wchar_t*>(term));
}
