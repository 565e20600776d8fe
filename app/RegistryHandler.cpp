#include "app/RegistryHandler.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "app/FeatureDefinition.h"
#include "app/OptionsPages.h"
#include "app/Raradado.h"
#include "app/detail/AppStrings.h"
#include "appgui/InformationDlg.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/SecurityAttributes.h"
#include "foundation/OvFileSystemItem.h"
#include "media/detail/OrvelFM.h"
#include "platform/com/ComApi.h"
#include "platform/crt/Printf.h"
#include "platform/shell/AssociationRegistration.h"
#include "platform/shell/ShellFolder.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/VersionInfo.h"
#include "platform/win32/system/SystemInfo.h"
#include "platform/win32/dialogs/Dialogs.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// The file-type table: registrable rows first with their texts and icons,
// then the rows that only get a ProgID (which removal deletes).
const SFileTypeRow kRows[] = {
    {L".wav", L"WAVE-Audio", L"Wave-Audio.ico", true, true},
    {L".mp3", L"MP3-Audio", L"MP3-Audio.ico", true, true},
    {L".mpg", L"MP2-Audio", L"MP2-Audio.ico", true, true},
    {L".mpeg", L"MP2-Audio", L"MP2-Audio.ico", true, true},
    {L".wma", L"Win-Media-Audio", L"Windows Media Audio.ico", true, true},
    {L".ogg", L"Ogg Vorbis", L"OggVorbis-Audio.ico", true, true},
    {L".cda", L"CD-Audio", L"CD Audio.ico", true, true},
    {L".aac", L"AAC-Audio", L"AAC-Audio.ico", true, true},
    {L".mp4", L"AAC-Audio", L"MP4-Audio.ico", true, true},
    {L".m4a", L"AAC-Audio", L"M4A-Audio.ico", true, true},
    {L".au", L"Sun-Audio", nullptr, true, true},
    {L".aif", L"Apple AIF", nullptr, true, true},
    {L".snd", L"SND-File", nullptr, true, true},
    {L".asf", nullptr, nullptr, false, true},
    {L".avi", nullptr, nullptr, false, true},
    {L".ovv", nullptr, nullptr, false, true},
    {L".wmv", nullptr, nullptr, false, true},
    {L".mp2", L"MP2-Audio", L"MP2-Audio.ico", true, true},
    {L".mpa", L"MP2-Audio", L"MP2-Audio.ico", true, true},
    {L".vuz", L"ORVEL Playlist", nullptr, true, true},
    {L".m3u", L"WinAmp-Playlist", L"Playlist.ico", true, true},
    {L".pls", L"WinAmp-Playlist", nullptr, true, true},
    {L".pla", L"MTP-Playlist", L"Playlist.ico", true, false},
    {L".aus", L"ORVEL-AudioFX", nullptr, true, false},
    {L".cue", L"Cue-Sheet", nullptr, true, true},
    {L".mov", nullptr, nullptr, false, true},
    {L".flac", L"FLAC Audio", L"Free Lossless Audio.ico", true, true},
    {L".ovpl", L"ORVEL Playlist", nullptr, true, true},
    {L".xspf", L"XML Shareable Playlist Format", nullptr, true, true},
    {L".jpg", nullptr, nullptr, false, false},
    {L".jfif", nullptr, nullptr, false, false},
    {L".jpeg", nullptr, nullptr, false, false},
    {L".jpe", nullptr, nullptr, false, false},
    {L".bmp", nullptr, nullptr, false, false},
    {L".dib", nullptr, nullptr, false, false},
    {L".rle", nullptr, nullptr, false, false},
    {L".jpx", nullptr, nullptr, false, false},
    {L".txt", nullptr, nullptr, false, false},
    {L".xml", nullptr, nullptr, false, false},
    {L".vis", nullptr, nullptr, false, false},
    {L".ovs", nullptr, nullptr, false, false},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 41, "41 file types");

constexpr wchar_t kFileExts[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";
constexpr wchar_t kAudioScannerKey[] = L"Software\\Orvel\\Common\\Database\\AudioScanner\\";
constexpr wchar_t kRegisteredApplications[] = L"Software\\RegisteredApplications";
constexpr UINT kTextOpenWith = 34217;
constexpr UINT kTextPlayWith = 34218;
constexpr UINT kTextShowWith = 34219;
constexpr UINT kTextRestore = 62204;
constexpr UINT kTextNeedsAdmin = 64531;

// 0 when the version cannot be read.
DWORD WindowsMajorVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExW(&info) ? info.dwMajorVersion : 0;
}

bool IsVistaOrLater() { return WindowsMajorVersion() >= 6; }

std::wstring ProgramFilePath() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(path, n) : std::wstring();
}

OvString ProgramName() {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  return app ? OvString(static_cast<const wchar_t*>(app->GetProgramText())) : OvString(L"sonvera");
}

OvString ConfigValue(const wchar_t* section, const wchar_t* key) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  return app ? OvString(static_cast<const wchar_t*>(app->GetConfigString(section, key, L""))) : OvString();
}

OvString Format(UINT id, const wchar_t* a, const wchar_t* b = nullptr) {
  OvString format = app_detail::LoadAppString(id);
  wchar_t text[1024];
  sonvera::crt::swprintf_win(text, 1024, static_cast<const wchar_t*>(format), a, b ? b : a);
  return OvString(text);
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
  return true;
}

LSTATUS SetString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return status;
}

// The value as text, up to `chars` characters; empty when it cannot be read.
std::wstring ReadString(HKEY root, const std::wstring& path, const wchar_t* name, DWORD chars = MAX_PATH) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  std::vector<wchar_t> buffer(chars + 1, 0);
  DWORD bytes = chars * sizeof(wchar_t);
  DWORD type = 0;
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  return buffer.data();
}

bool KeyHasSubkeys(HKEY key) {
  DWORD subKeys = 0;
  return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr) == ERROR_SUCCESS &&
         subKeys > 0;
}

bool KeyIsEmpty(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD subKeys = 0, values = 0;
  bool empty = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                                nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
               subKeys == 0 && values == 0;
  RegCloseKey(key);
  return empty;
}

// Deletes a key without subkeys, then each parent that became empty.
void DeleteWithEmptyParents(HKEY root, std::wstring path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  const bool hasSubkeys = KeyHasSubkeys(key);
  RegCloseKey(key);
  if (hasSubkeys || RegDeleteKeyW(root, path.c_str()) != ERROR_SUCCESS) return;
  for (;;) {
    const size_t cut = path.rfind(L'\\');
    if (cut == std::wstring::npos || cut == 0) return;
    path.erase(cut);
    if (!KeyIsEmpty(root, path) || RegDeleteKeyW(root, path.c_str()) != ERROR_SUCCESS) return;
  }
}

// Deletes every value of the key whose text matches (or, with `keepEqual`,
// differs from) the ProgID; values that cannot be read as text stay.
void DeleteValuesOf(HKEY key, const std::wstring& progId, bool deleteEqual) {
  for (DWORD index = 0;;) {
    wchar_t name[MAX_PATH];
    DWORD nameChars = MAX_PATH;
    wchar_t data[MAX_PATH / 2 + 1] = {};
    DWORD bytes = MAX_PATH;  // 260 bytes of data, as text
    DWORD type = 0;
    LSTATUS status = RegEnumValueW(key, index, name, &nameChars, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes);
    if (status == ERROR_NO_MORE_ITEMS) return;
    const bool readable = status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ);
    if (readable && (std::wstring(data) == progId) == deleteEqual && RegDeleteValueW(key, name) == ERROR_SUCCESS)
      continue;  // the next value moved into this index
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return;
    ++index;
  }
}

void NotifyShell() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

// The command of the program's verbs: the program path quoted, so that a
// path with blanks stays one argument, then the quoted file. Builds before
// wrote the path bare (`quoted` false); such a command is still the
// program's when the associations are checked.
std::wstring VerbCommand(const std::wstring& program, bool quoted = true) {
  return quoted ? L"\"" + program + L"\" \"%1\"" : program + L" \"%1\"";
}

std::wstring ProgramKeyPath() {
  return L"Software\\" + std::wstring(static_cast<const wchar_t*>(GetMakerName())) + L"\\" +
         std::wstring(static_cast<const wchar_t*>(GetProgramKeyName())) + L"\\";
}

std::wstring CapabilitiesPath() { return ProgramKeyPath() + L"Capabilities\\"; }

IApplicationAssociationRegistration* CreateAssociationRegistration() {
  IApplicationAssociationRegistration* registration = nullptr;
  if (FAILED(SHCreateAssociationRegistration(IID_IApplicationAssociationRegistration,
                                             reinterpret_cast<void**>(&registration))))
    return nullptr;
  return registration;
}

}  // namespace

OvString GetProgramKeyName() {
  const OvPath& folder = OvConfigurationManager::GetInstance()->GetCommonConfigDir();
  std::wstring path = std::wstring(static_cast<const wchar_t*>(folder.ToString()));
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  COVIniFile install((path + L"install.cfg").c_str());
  if (!install.IsLoaded()) return OvString(L"sonvera");
  return install.GetString(L"install", L"RegKey", L"sonvera");
}

OvString GetMakerName() {
  OvString maker = CFeatureDefinition::GetInstance()->GetFeatureString(4);
  return maker.IsEmpty() ? OvString(L"Orvel") : maker;
}

void GetServicePath(wchar_t* buffer, size_t size) {
  if (!buffer || size == 0) return;
  wchar_t addOn[256] = {};
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) app->GetConfigStringToBuffer(L"Service", L"ID_ADDON", L"", addOn, 256);
  wchar_t path[128];
  if (addOn[0])
    swprintf(path, 128, L"%ls/%ls", L"/audio/sonvera/tessaro", addOn);
  else
    swprintf(path, 128, L"%ls", L"/audio/sonvera/tessaro");
  path[127] = 0;
  std::wcsncpy(buffer, path, size);
  buffer[size - 1] = 0;
}

void ReadProfileString(OvString& out, const wchar_t* section, const wchar_t* key, const wchar_t* def) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  out = app ? OvString(static_cast<const wchar_t*>(app->GetProfileIniString(section, key, def))) : OvString(def);
}

// ---------------------------------------------------------------------------

CRegistryHandler& CRaradaDoApp::GetRegistryHandler() {
  if (!m_pRegistryHandler) m_pRegistryHandler = new CRegistryHandler();
  return *m_pRegistryHandler;
}

CRegistryHandler::CRegistryHandler() = default;
CRegistryHandler::~CRegistryHandler() = default;

const SFileTypeRow* CRegistryHandler::GetFileTypeRows(size_t& count) {
  count = sizeof(kRows) / sizeof(kRows[0]);
  return kRows;
}

const SFileTypeRow* CRegistryHandler::FindFileTypeRow(const wchar_t* extension) {
  if (!extension) return nullptr;
  for (const SFileTypeRow& row : kRows)
    if (EqualNoCase(row.extension, extension)) return &row;
  return nullptr;
}

std::vector<const SFileTypeRow*> CRegistryHandler::FindChosenFileTypeRows(const wchar_t* chosen) {
  // Whole extensions only: "aus" chooses ".aus" and not ".au" as well.
  std::vector<const SFileTypeRow*> rows;
  const std::wstring text = chosen ? chosen : L"";
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && !std::iswalnum(static_cast<wint_t>(text[at]))) ++at;
    size_t end = at;
    while (end < text.size() && std::iswalnum(static_cast<wint_t>(text[end]))) ++end;
    if (end > at) {
      const SFileTypeRow* row = FindFileTypeRow((L"." + text.substr(at, end - at)).c_str());
      if (row && std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
    }
    at = end;
  }
  return rows;
}

OvString CRegistryHandler::GetProgIDPrefix() {
  OvString prefix = CFeatureDefinition::GetInstance()->GetProductId();
  prefix.MakeUpper();
  // The interface language's "ID" of Localizations.ini; this program has
  // German resources only, which have no entry.
  return prefix + L"_";
}

OvString CRegistryHandler::GetProgID(const SFileTypeRow& row) { return GetProgIDPrefix() + row.extension; }

void CRegistryHandler::RegisterVerb(const wchar_t* progId, const wchar_t* typeName, const wchar_t* extension,
                                    const wchar_t* verb, const wchar_t* verbText, const wchar_t* programPath,
                                    bool takeOver) {
  const std::wstring verbKey = std::wstring(progId) + L"\\shell\\" + verb;
  DeleteWithEmptyParents(HKEY_CLASSES_ROOT, verbKey + L"\\ddeexec");
  if (SetString(HKEY_CLASSES_ROOT, progId, nullptr, typeName ? typeName : L"") != ERROR_SUCCESS) return;
  if (SetString(HKEY_CLASSES_ROOT, verbKey + L"\\command", nullptr, VerbCommand(programPath)) != ERROR_SUCCESS)
    return;
  if (SetString(HKEY_CLASSES_ROOT, verbKey, nullptr, verbText) != ERROR_SUCCESS) return;
  if (!extension || !*extension) return;
  const std::wstring owner = ReadString(HKEY_CLASSES_ROOT, extension, nullptr);
  const bool othersOwn = !owner.empty() && owner != progId;
  const bool ownWhenFree =
      EqualNoCase(extension, L".vuz") || EqualNoCase(extension, L".ovpl") || EqualNoCase(extension, L".xspf");
  if (othersOwn ? takeOver : ownWhenFree) SetString(HKEY_CLASSES_ROOT, extension, nullptr, progId);
}

void CRegistryHandler::RegisterApplication() {
  const bool vista = IsVistaOrLater();
  const OvString name = ProgramName();
  const std::wstring program = ProgramFilePath();
  const std::wstring capabilities = CapabilitiesPath();
  if (vista) {
    HKEY key = nullptr;
    if (OpenProgramKey(&key) != ERROR_SUCCESS) {
      if (CreateProgramKey(&key) == ERROR_SUCCESS) RegCloseKey(key);
      key = nullptr;
      OpenProgramKey(&key);
    }
    if (key) RegCloseKey(key);
    SetString(HKEY_LOCAL_MACHINE, capabilities, L"ApplicationDescription", static_cast<const wchar_t*>(name));
    if (SetString(HKEY_LOCAL_MACHINE, capabilities, L"ApplicationName", static_cast<const wchar_t*>(name)) ==
        ERROR_SUCCESS) {
      HKEY sub = nullptr;
      if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, (capabilities + L"FileAssociations\\").c_str(), 0, nullptr, 0,
                          KEY_ALL_ACCESS, nullptr, &sub, nullptr) == ERROR_SUCCESS)
        RegCloseKey(sub);
    }
    HKEY mime = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, (capabilities + L"MimeAssociations\\").c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &mime, nullptr) == ERROR_SUCCESS)
      RegCloseKey(mime);
  }
  std::wstring programFolder = program.substr(0, program.rfind(L'\\'));
  for (const SFileTypeRow& row : kRows) {
    if (!row.registrable) continue;
    const std::wstring progId = static_cast<const wchar_t*>(GetProgID(row));
    RegisterVerb(progId.c_str(), row.typeName, row.extension, L"open",
                 Format(kTextOpenWith, static_cast<const wchar_t*>(name)), program.c_str(), false);
    const int mediaClass =
        media_detail::COrvelFM::GetMediaClass(media_detail::COrvelFM::LookupFileType(row.extension));
    const UINT playText = mediaClass == 1 ? kTextPlayWith : mediaClass == 3 ? kTextShowWith : kTextOpenWith;
    RegisterVerb(progId.c_str(), row.typeName, row.extension, L"play",
                 Format(playText, static_cast<const wchar_t*>(name)), program.c_str(), false);
    const std::wstring icon =
        row.iconFile ? programFolder + L"\\Icons\\" + row.iconFile : program + L",0";
    SetString(HKEY_CLASSES_ROOT, progId + L"\\DefaultIcon", nullptr, icon);
    if (vista && row.typeName) {
      SetString(HKEY_LOCAL_MACHINE, capabilities + L"FileAssociations\\", row.extension, progId);
      HKEY mime = nullptr;
      if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, (capabilities + L"MimeAssociations\\").c_str(), 0, nullptr, 0,
                          KEY_ALL_ACCESS, nullptr, &mime, nullptr) == ERROR_SUCCESS)
        RegCloseKey(mime);
    }
  }
  if (vista) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRegisteredApplications, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS &&
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRegisteredApplications, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return;
    std::wstring value = capabilities.substr(0, capabilities.size() - 1);
    RegSetValueExW(key, static_cast<const wchar_t*>(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
}

void CRegistryHandler::RegisterSelectedFileTypes() {
  const std::vector<const SFileTypeRow*> chosen =
      FindChosenFileTypeRows(static_cast<const wchar_t*>(ConfigValue(L"Install", L"Filetypes")));
  for (const SFileTypeRow& row : kRows)
    if (std::find(chosen.begin(), chosen.end(), &row) != chosen.end()) ClaimFileType(row);
  NotifyShell();
}

void CRegistryHandler::ClaimFileType(const SFileTypeRow& row) {
  const std::wstring progId = static_cast<const wchar_t*>(GetProgID(row));
  const DWORD major = WindowsMajorVersion();
  if (major >= 6) {
    if (IApplicationAssociationRegistration* registration = CreateAssociationRegistration()) {
      registration->SetAppAsDefault(static_cast<const wchar_t*>(ProgramName()), row.extension, AT_FILEEXTENSION);
      registration->Release();
    }
  } else if (major > 0) {
    const std::wstring path = std::wstring(kFileExts) + row.extension;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      DeleteValuesOf(key, progId, false);
    } else if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                               nullptr) != ERROR_SUCCESS) {
      key = nullptr;
    }
    if (key) {
      RegSetValueExW(key, L"ProgID", 0, REG_SZ, reinterpret_cast<const BYTE*>(progId.c_str()),
                     static_cast<DWORD>((progId.size() + 1) * sizeof(wchar_t)));
      RegCloseKey(key);
    }
  }
  NotifyShell();
}

void CRegistryHandler::UnregisterFileTypes() {
  const DWORD major = WindowsMajorVersion();
  if (major > 0 && major < 6) {
    for (const SFileTypeRow& row : kRows) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(kFileExts) + row.extension).c_str(), 0, KEY_ALL_ACCESS,
                        &key) != ERROR_SUCCESS)
        continue;
      DeleteValuesOf(key, static_cast<const wchar_t*>(GetProgID(row)), true);
      RegCloseKey(key);
    }
  }
  NotifyShell();
}

void CRegistryHandler::UnregisterApplication() {
  for (const SFileTypeRow& row : kRows) {
    const std::wstring progId = static_cast<const wchar_t*>(GetProgID(row));
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, progId.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      RegDeleteTreeW(HKEY_CLASSES_ROOT, progId.c_str());
      RegDeleteKeyW(HKEY_CLASSES_ROOT, progId.c_str());
    }
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, row.extension, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      DeleteValuesOf(key, progId, true);
      RegCloseKey(key);
    }
  }
  if (IsVistaOrLater()) {
    std::wstring capabilities = CapabilitiesPath();
    capabilities.pop_back();
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, capabilities.c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, capabilities.c_str());
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRegisteredApplications, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, static_cast<const wchar_t*>(ProgramName()));
      RegCloseKey(key);
    }
  }
}

void CRegistryHandler::ShowDefaultProgramsUI() {}

// ---- the program's key ----

LSTATUS CRegistryHandler::OpenProgramKey(HKEY* key) {
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, ProgramKeyPath().c_str(), 0, KEY_QUERY_VALUE, key);
}

LSTATUS CRegistryHandler::CreateProgramKey(HKEY* key) {
  // The key keeps the default security, its creator's alone: giving every
  // locally logged-on user full access would let anyone change what the
  // program reads from it.
  return RegCreateKeyExW(HKEY_LOCAL_MACHINE, ProgramKeyPath().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_ALL_ACCESS, nullptr, key, nullptr);
}

bool CRegistryHandler::ReadProgramValue(const wchar_t* name, void* buffer, DWORD bufferSize, DWORD* size) {
  HKEY key = nullptr;
  if (OpenProgramKey(&key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD needed = 0;
  bool ok = RegQueryValueExW(key, name, nullptr, &type, nullptr, &needed) == ERROR_SUCCESS && type == REG_BINARY &&
            needed > 0;
  if (ok) {
    if (size) *size = needed;
    if (buffer) {
      DWORD got = bufferSize;
      LSTATUS status = RegQueryValueExW(key, name, nullptr, nullptr, static_cast<BYTE*>(buffer), &got);
      ok = status == ERROR_SUCCESS || status == ERROR_MORE_DATA;
    }
  }
  RegCloseKey(key);
  return ok;
}

bool CRegistryHandler::WriteProgramValue(const wchar_t* name, const void* data, DWORD size) {
  HKEY key = nullptr;
  if (CreateProgramKey(&key) != ERROR_SUCCESS) return false;
  const bool ok = RegSetValueExW(key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

bool CRegistryHandler::GetCoverEditorPath(OvPath& path) {
  const OvString configured = ConfigValue(L"install", L"CoverEditorPath");
  path = OvPath(configured);
  return !configured.IsEmpty() && GetFileAttributesW(configured) != INVALID_FILE_ATTRIBUTES;
}

std::vector<OvString> CRegistryHandler::SplitBurnerKeys(const OvString& configured) {
  std::vector<OvString> names;
  const std::wstring text = static_cast<const wchar_t*>(configured);
  if (text.empty()) return {OvString(L"ORVEL_OVCDR"), OvString(L"ORVEL_OVCDR_Base"), OvString(L"Tarvik_Kelmo_ovcdr")};
  size_t at = 0;
  while (at < text.size()) {
    const size_t comma = text.find(L',', at);
    std::wstring part;
    if (comma != std::wstring::npos && comma != at) {
      part = text.substr(at, comma - at);
      at = comma + 1;
    } else {
      part = text.substr(at);
      at = text.size();
    }
    if (part.empty()) continue;
    size_t first = 0, last = part.size();
    while (first < last && std::iswspace(static_cast<wint_t>(part[first]))) ++first;
    while (last > first && std::iswspace(static_cast<wint_t>(part[last - 1]))) --last;
    names.emplace_back(part.substr(first, last - first).c_str());
  }
  return names;
}

bool CRegistryHandler::GetBurnerPath(OvString& path) {
  const OvString configured = ConfigValue(L"install", L"BurnerPath");
  if (!configured.IsEmpty()) {
    path = configured;
    if (GetFileAttributesW(configured) != INVALID_FILE_ATTRIBUTES) return true;
  }
  for (const OvString& name : SplitBurnerKeys(ConfigValue(L"install", L"BurnerRegKeys"))) {
    const std::wstring keyPath = L"Software\\Orvel\\" + std::wstring(static_cast<const wchar_t*>(name));
    const std::wstring folder = ReadString(HKEY_LOCAL_MACHINE, keyPath, L"ProgramPath");
    const std::wstring file = ReadString(HKEY_LOCAL_MACHINE, keyPath, L"ProgramEXE");
    if (folder.empty() && file.empty()) continue;
    std::wstring candidate = folder;
    if (!candidate.empty() && candidate.back() != L'\\') candidate += L'\\';
    candidate += file;
    if (GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES &&
        !(GetFileAttributesW(candidate.c_str()) & FILE_ATTRIBUTE_DIRECTORY)) {
      path = candidate.c_str();
      return true;
    }
  }
  return false;
}

bool CRegistryHandler::GetWaveEditorPath(OvPath& path) {
  const std::wstring stored = ReadString(HKEY_LOCAL_MACHINE, ProgramKeyPath(), L"MevrixPath");
  if (!stored.empty() && GetFileAttributesW(stored.c_str()) != INVALID_FILE_ATTRIBUTES) {
    path = OvPath(stored.c_str());
    return true;
  }
  const OvString configured = ConfigValue(L"install", L"MevrixPath");
  if (!configured.IsEmpty() && GetFileAttributesW(configured) != INVALID_FILE_ATTRIBUTES) {
    path = OvPath(configured);
    return true;
  }
  return false;
}

void CRegistryHandler::LoadPhotoEditorPath() {
  OvString value;
  ReadProfileString(value, L"Path", L"Pixvane", L"");
  if (value.IsEmpty()) return;
  // Longer paths are cut to the buffer; such a path cannot name a program
  // the launcher could start anyway.
  std::wcsncpy(m_photoEditorPath, value, 129);
  m_photoEditorPath[129] = 0;
}

void CRegistryHandler::RegisterAudioScanner(bool registering) {
  const std::wstring program = ProgramFilePath();
  const OvString name = CFeatureDefinition::GetInstance()->GetFeatureString(1);
  BYTE version[52] = {};
  DWORD handle = 0;
  const DWORD infoSize = GetFileVersionInfoSizeW(program.c_str(), &handle);
  if (infoSize > 0) {
    std::vector<BYTE> info(infoSize);
    void* fixed = nullptr;
    UINT fixedSize = 0;
    if (GetFileVersionInfoW(program.c_str(), 0, infoSize, info.data()) &&
        VerQueryValueW(info.data(), L"\\", &fixed, &fixedSize) && fixed && fixedSize >= sizeof version)
      std::memcpy(version, fixed, sizeof version);
  }
  auto productVersion = [](const BYTE* block) {
    DWORD ms = 0, ls = 0;
    std::memcpy(&ms, block + 16, 4);  // dwProductVersionMS
    std::memcpy(&ls, block + 20, 4);  // dwProductVersionLS
    return (static_cast<unsigned long long>(ms) << 32) | ls;
  };
  bool write = false;
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAudioScannerKey, 0, KEY_READ, &key);
  if (status == ERROR_SUCCESS) {
    const std::wstring storedPath = ReadString(HKEY_LOCAL_MACHINE, kAudioScannerKey, L"Path");
    if (registering) {
      BYTE stored[52] = {};
      DWORD size = sizeof stored;
      DWORD type = 0;
      const bool read = RegQueryValueExW(key, L"Version", nullptr, &type, stored, &size) == ERROR_SUCCESS &&
                        type == REG_BINARY && size >= 24;
      write = !read || productVersion(stored) < productVersion(version) ||
              (!storedPath.empty() && GetFileAttributesW(storedPath.c_str()) == INVALID_FILE_ATTRIBUTES);
      RegCloseKey(key);
    } else {
      RegCloseKey(key);
      // Another program's registration stays.
      if (EqualNoCase(storedPath, program)) {
        const std::wstring path = std::wstring(kAudioScannerKey).substr(0, std::wcslen(kAudioScannerKey) - 1);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
      }
      return;
    }
  } else if (status == ERROR_FILE_NOT_FOUND) {
    if (!registering) return;
    write = true;
  } else {
    return;
  }
  if (!write) return;
  SetString(HKEY_LOCAL_MACHINE, kAudioScannerKey, L"Path", program);
  SetString(HKEY_LOCAL_MACHINE, kAudioScannerKey, L"Name", static_cast<const wchar_t*>(name));
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAudioScannerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    RegSetValueExW(key, L"Version", 0, REG_BINARY, version, sizeof version);
    RegCloseKey(key);
  }
}

// ---- check and restore ----

bool CRegistryHandler::HasUserChoiceKey(const wchar_t* extension) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(kFileExts) + extension).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

LSTATUS CRegistryHandler::GetUserChoice(const wchar_t* extension, wchar_t* buffer) {
  HKEY key = nullptr;
  LSTATUS status =
      RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(kFileExts) + extension).c_str(), 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) return status;
  for (DWORD index = 0;; ++index) {
    wchar_t name[MAX_PATH];
    DWORD nameChars = MAX_PATH;
    wchar_t data[MAX_PATH / 2 + 1] = {};
    DWORD bytes = MAX_PATH;
    DWORD type = 0;
    status = RegEnumValueW(key, index, name, &nameChars, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) std::wcsncpy(buffer, data, MAX_PATH);
  }
  buffer[MAX_PATH - 1] = 0;
  RegCloseKey(key);
  return ERROR_SUCCESS;
}

bool CRegistryHandler::IsDefaultFor(const wchar_t* progId, const wchar_t* extension) {
  const DWORD major = WindowsMajorVersion();
  if (major == 0) return false;
  if (major >= 6) {
    IApplicationAssociationRegistration* registration = CreateAssociationRegistration();
    if (!registration) return false;
    BOOL isDefault = FALSE;
    const HRESULT hr = registration->QueryAppIsDefault(extension, AT_FILEEXTENSION, AL_EFFECTIVE,
                                                       static_cast<const wchar_t*>(ProgramName()), &isDefault);
    registration->Release();
    return SUCCEEDED(hr) && isDefault;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(kFileExts) + extension).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  bool any = false, all = true;
  for (DWORD index = 0;; ++index) {
    wchar_t name[MAX_PATH];
    DWORD nameChars = MAX_PATH;
    wchar_t data[MAX_PATH / 2 + 1] = {};
    DWORD bytes = MAX_PATH;
    DWORD type = 0;
    LSTATUS status = RegEnumValueW(key, index, name, &nameChars, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes);
    if (status == ERROR_NO_MORE_ITEMS) break;
    any = true;
    if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && std::wstring(data) != progId)
      all = false;
  }
  RegCloseKey(key);
  return any && all;
}

LSTATUS CRegistryHandler::ReadClassesRootValue(const wchar_t* keyPath, wchar_t* buffer, DWORD chars,
                                               const wchar_t* valueName) {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_CLASSES_ROOT, keyPath, 0, KEY_QUERY_VALUE, &key);
  if (status != ERROR_SUCCESS) return status;
  DWORD bytes = chars * sizeof(wchar_t);
  status = RegQueryValueExW(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(key);
  if (status == ERROR_SUCCESS && chars > 0) buffer[chars - 1] = 0;
  return status;
}

bool CRegistryHandler::CheckFileType(const wchar_t*, const wchar_t* extension, bool& owned, bool& isDefault) {
  owned = false;
  isDefault = false;
  std::wstring program = ProgramFilePath();
  if (program.empty() || !extension || !*extension) return false;
  if (WindowsMajorVersion() < 6) {
    wchar_t shortPath[MAX_PATH];
    const DWORD n = GetShortPathNameW(program.c_str(), shortPath, MAX_PATH);
    if (n > 0 && n < MAX_PATH) program.assign(shortPath, n);
  }
  const SFileTypeRow* row = FindFileTypeRow(extension);
  const std::wstring progId =
      static_cast<const wchar_t*>(row ? GetProgID(*row) : GetProgIDPrefix() + OvString(extension));
  isDefault = IsDefaultFor(progId.c_str(), extension);
  if (!isDefault && ReadString(HKEY_CLASSES_ROOT, extension, nullptr) == progId) {
    wchar_t value[400] = {};
    const std::wstring path = progId + L"\\shell\\open\\command";
    if (ReadClassesRootValue(path.c_str(), value, 400, nullptr) == ERROR_SUCCESS)
      owned = EqualNoCase(value, VerbCommand(program)) || EqualNoCase(value, VerbCommand(program, false));
  }
  return true;
}

int CRegistryHandler::CheckAssociations(bool ask) {
  bool asked = false, restoreAll = false;
  int result = 0;
  const bool vista = IsVistaOrLater();
  CRaradaDoApp* app = CRaradaDoApp::Get();
  auto marked = [app](const std::wstring& key) {
    return !key.empty() && app && app->GetProfileIniInt(L"FILETYPE", key.c_str(), 0) != 0;
  };
  auto mark = [app, &marked](const std::wstring& key) {
    if (!key.empty() && app && !marked(key)) app->WriteProfileIniInt(L"FILETYPE", key.c_str(), 1);
  };
  for (const SFileTypeRow& row : kRows) {
    if (!row.checked) continue;
    const std::wstring progId = static_cast<const wchar_t*>(GetProgID(row));
    bool owned = false, isDefault = false;
    if (!CheckFileType(nullptr, row.extension, owned, isDefault)) continue;
    wchar_t choice[MAX_PATH] = {};
    const bool hasChoice = GetUserChoice(row.extension, choice) == ERROR_SUCCESS;
    if (isDefault) mark(hasChoice && choice[0] ? std::wstring(choice) : progId);
    if (owned) mark(ReadString(HKEY_CLASSES_ROOT, row.extension, nullptr));
    const bool takenOver = owned && !isDefault && !vista && HasUserChoiceKey(row.extension) && hasChoice &&
                           choice[0] && progId != choice;
    const bool lost = !owned && !isDefault;
    if (!ask || !marked(progId) || !(takenOver || lost)) continue;
    if (restoreAll) {
      ClaimFileType(row);
    } else if (!asked) {
      int stored = 0;
      result = CBaseInformationDlg<>::FindStoredAnswer(kTextRestore, &stored) == 0 ? 0 : 1;
      const OvString name = ProgramName();
      const int answer = CBaseInformationDlg<>::ShowFromAnyThread(
          Format(kTextRestore, static_cast<const wchar_t*>(name)), kTextRestore,
          MB_YESNO | MB_ICONQUESTION | MBX_OFFERDONTSHOW, -1, nullptr, nullptr);
      asked = true;
      if (answer == IDYES) {
        if (!vista && !IsUserInBuiltinGroup(544)) {
          CBaseInformationDlg<>::ShowFromAnyThread(Format(kTextNeedsAdmin, static_cast<const wchar_t*>(name)), 0,
                                                   MB_OK | MB_ICONWARNING | MBX_SYSTEMBOX, -1, nullptr, nullptr);
          return 1;
        }
        ClaimFileType(row);
        restoreAll = true;
      }
    }
  }
  return result;
}

// ---- the option pages' view ----

namespace {

class CHandlerFileTypes : public IFileTypeRegistration {
 public:
  explicit CHandlerFileTypes(CRegistryHandler& handler) : m_handler(handler) {}
  bool CheckFileType(const wchar_t* extension) override {
    bool owned = false, isDefault = false;
    return m_handler.CheckFileType(nullptr, extension, owned, isDefault) && (owned || isDefault);
  }
  void ClaimFileType(const wchar_t* extension) override {
    if (const SFileTypeRow* row = CRegistryHandler::FindFileTypeRow(extension)) m_handler.ClaimFileType(*row);
  }
  bool IsDefaultFor(const wchar_t* extension) override {
    const SFileTypeRow* row = CRegistryHandler::FindFileTypeRow(extension);
    return row && m_handler.IsDefaultFor(m_handler.GetProgID(*row), extension);
  }
  void ReleaseUserChoice(const wchar_t* extension) override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(kFileExts) + extension).c_str(), 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS)
      return;
    RegDeleteValueW(key, L"ProgID");
    RegCloseKey(key);
    NotifyShell();
  }
  std::wstring GetProgID(const wchar_t* extension) override {
    const SFileTypeRow* row = CRegistryHandler::FindFileTypeRow(extension);
    return row ? std::wstring(static_cast<const wchar_t*>(m_handler.GetProgID(*row))) : std::wstring();
  }
  void CheckAssociations() override {
    m_handler.CheckAssociations(false);
    NotifyShell();
  }
  void ShowDefaultProgramsUI() override { m_handler.ShowDefaultProgramsUI(); }

 private:
  CRegistryHandler& m_handler;
};

}  // namespace

std::unique_ptr<IFileTypeRegistration> MakeFileTypeRegistration(CRegistryHandler& handler) {
  return std::make_unique<CHandlerFileTypes>(handler);
}
