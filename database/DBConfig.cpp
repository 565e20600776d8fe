// The database file and the engine's configuration: the folder of the
// database file, its creation, the registry values of the engine (through
// the layer's file-backed registry), the character set and the collation
// clause, the database identifier and path.
//
// Differences from the Windows program, on purpose: the database folder is
// made for its owner alone (no rights for the local-logon group), the
// folder-rights repair restores the owner's full rights instead of adding
// LocalSystem (the server runs as the user here), and the character set of
// new databases comes only from an allow-list (UTF8).

#include <cwctype>
#include <vector>

#include "config/SecurityAttributes.h"
#include "database/DBAccessMap.h"
#include "database/EngineLog.h"
#include "platform/mfc/String.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"

namespace ovdba {

using OvOSAL::OvCriticalSectionLock;
using OvOSAL::OvPath;

namespace {

const wchar_t* const kConfigKey = L"Software\\Orvel\\Common\\Database\\Config";
const wchar_t* const kDatabaseFileName = L"orvel.fdb";
constexpr const wchar_t* kSource = L"Source\\DBAccess";

// Character sets a new database may be created with.
const wchar_t* const kAllowedCharsets[] = {L"UTF8"};

bool HasNonAscii(const OvString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (static_cast<unsigned>(text[i]) > 127) return true;
  return false;
}

bool IsFolder(const wchar_t* path) {
  const DWORD a = GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

OvString WithSeparator(OvString folder) {
  if (folder.GetLength() > 0 && folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
  return folder;
}

OvString WindowsUserName() {
  wchar_t buffer[257] = {};
  DWORD size = 256;
  if (!GetUserNameW(buffer, &size)) return OvString();
  return OvString(buffer);
}

}  // namespace

// ---- registry ------------------------------------------------------------------------------
HRESULT CDBAccessMap::RegQueryValueDB(const wchar_t* valueName, OvString& value, const wchar_t* key, HKEY root) {
  std::vector<BYTE> buffer(1024);
  for (;;) {
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD type = 0;
    HKEY h = nullptr;
    const wchar_t* keyName = key ? key : kConfigKey;
    CLogEntry(4) << L"RegQueryValueDB : " << valueName << L" " << keyName;
    LSTATUS rc = RegOpenKeyExW(root, keyName, 0, KEY_READ, &h);
    if (rc != ERROR_SUCCESS) {
      CLogEntry(4) << L"RegOpenKey : failed error: " << rc;
      return rc == ERROR_ACCESS_DENIED ? OVDB_E_REG_ACCESSDENIED : OVDB_E_FAIL;
    }
    rc = RegQueryValueExW(h, valueName, nullptr, &type, buffer.data(), &size);
    RegCloseKey(h);
    if (rc == ERROR_MORE_DATA && buffer.size() < 65536 * 4) {
      buffer.resize(size + sizeof(wchar_t));
      continue;
    }
    if (rc != ERROR_SUCCESS || type != REG_SZ) {
      CLogEntry(4) << L"RegQueryValueDB : failed error: " << rc << L" size: " << size << L" Type: " << type;
      return rc == ERROR_ACCESS_DENIED ? OVDB_E_REG_ACCESSDENIED : OVDB_E_FAIL;
    }
    CLogEntry(4) << L"RegQueryValueDB : successful";
    std::wstring text(reinterpret_cast<const wchar_t*>(buffer.data()), size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    value = text.c_str();
    return 0;
  }
}

HRESULT CDBAccessMap::RegQueryValueDB(const wchar_t* valueName, BYTE* buffer, DWORD* size, const wchar_t* key,
                                      HKEY root) {
  HKEY h = nullptr;
  const wchar_t* keyName = key ? key : kConfigKey;
  CLogEntry(4) << L"RegQueryValueDB : " << valueName << L" " << keyName;
  LSTATUS rc = RegOpenKeyExW(root, keyName, 0, KEY_READ, &h);
  if (rc != ERROR_SUCCESS) {
    CLogEntry(4) << L"RegOpenKey : failed error: " << rc;
    return rc == ERROR_ACCESS_DENIED ? OVDB_E_REG_ACCESSDENIED : OVDB_E_FAIL;
  }
  DWORD type = 0;
  rc = RegQueryValueExW(h, valueName, nullptr, &type, buffer, size);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS) {
    CLogEntry(4) << L"RegQueryValueDB : failed error: " << rc << L" size: " << (size ? *size : 0) << L" Type: "
                 << type;
    return rc == ERROR_ACCESS_DENIED ? OVDB_E_REG_ACCESSDENIED : OVDB_E_FAIL;
  }
  CLogEntry(4) << L"RegQueryValueDB : successful";
  return 0;
}

HRESULT CDBAccessMap::RegSetValueDB(const wchar_t* valueName, DWORD type, const BYTE* data, DWORD size, HKEY root) {
  HKEY h = nullptr;
  LSTATUS rc = RegOpenKeyExW(root, kConfigKey, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &h);
  if (rc == ERROR_ACCESS_DENIED) return OVDB_E_REG_ACCESSDENIED;
  if (rc != ERROR_SUCCESS) {
    rc = RegCreateKeyExW(root, kConfigKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    if (rc == ERROR_ACCESS_DENIED) return OVDB_E_REG_ACCESSDENIED;
    if (rc != ERROR_SUCCESS) return OVDB_E_FAIL;
  }
  rc = RegSetValueExW(h, valueName, 0, type, data, size);
  RegFlushKey(h);
  RegCloseKey(h);
  if (rc == ERROR_ACCESS_DENIED) return OVDB_E_REG_ACCESSDENIED;
  return rc == ERROR_SUCCESS ? 0 : OVDB_E_FAIL;
}

HRESULT CDBAccessMap::RegSetValueDB(const wchar_t* valueName, const OvString& value, HKEY root) {
  return RegSetValueDB(valueName, REG_SZ, reinterpret_cast<const BYTE*>(static_cast<const wchar_t*>(value)),
                       static_cast<DWORD>((value.GetLength() + 1) * sizeof(wchar_t)), root);
}

HRESULT CDBAccessMap::RegDeleteValueDB(const wchar_t* valueName, HKEY root) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, kConfigKey, 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS) return OVDB_E_FAIL;
  LSTATUS rc = RegDeleteValueW(h, valueName);
  RegFlushKey(h);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS) {
    CLogEntry(2) << L"Could not remove value: \"" << valueName << L"\" Error " << rc;
    return OVDB_E_FAIL;
  }
  return 0;
}

// ---- folders ---------------------------------------------------------------------------------
HRESULT CDBAccessMap::CheckDirectory(const OvString& folderIn, bool restrictToOwner, bool applyToParent) {
  OvString folder = folderIn;
  folder.TrimRight(L'\\');
  folder.TrimRight(L' ');
  if (folder.GetLength() <= 3) {
    CLogEntry(3) << L"CDBAccessMap::CheckDirectory Error called witch:\"" << folder << L"\"";
    OvString root = folder;
    if (root.GetLength() == 2) root += L'\\';
    return GetDriveTypeW(root) == DRIVE_FIXED ? 0 : OVDB_E_FAIL;
  }
  CLogEntry(4) << L"CDBAccessMap::CheckDirectory going to find directory: " << folder;
  if (IsFolder(folder)) return 0;
  CLogEntry(4) << L"CDBAccessMap::CheckDirectory going to find directory: " << folder << L" GetLastError: "
               << ::GetLastError();
  CSecurityAttributes sa;
  if (restrictToOwner) CSecurityAttributes::PrivateFolder(sa);
  HRESULT noted = 0;
  auto create = [&]() { return CreateDirectoryW(folder, sa.HasDescriptor() ? sa.Get() : nullptr) != FALSE; };
  if (!create()) {
    OvString parent = folder;
    const int cut = parent.ReverseFind(L'\\');
    bool parentOk = false;
    if (cut > 0) {
      parent = parent.Left(cut);
      parentOk = CheckDirectory(parent, restrictToOwner && applyToParent, false) == 0;
    }
    if (!parentOk || !create()) {
      const DWORD e = ::GetLastError();
      if (!IsFolder(folder)) {
        CLogEntry(2) << L"CreateDirectory " << folder << L" failed (second try), last error: " << e;
        noted = e == ERROR_ACCESS_DENIED ? OVDB_E_ACCESSDENIED : OVDB_E_CREATE_DBFOLDER;
      }
    }
  }
  if (!IsFolder(folder)) {
    CLogEntry(4) << L"CDBAccessMap::CheckDirectory could not create or find: " << folder;
    return noted ? noted : OVDB_E_FAIL;
  }
  if (restrictToOwner && sa.HasDescriptor()) sa.ApplyToObject(folder, SE_FILE_OBJECT, 2);
  return 0;
}

void CDBAccessMap::VerifyDBFolder(OvString& folder, const OvString& userName) {
  const HKEY root = userName.IsEmpty() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  OvString stored;
  if (RegQueryValueDB(L"DBLocation", stored, nullptr, root) == 0 && !stored.IsEmpty()) {
    std::vector<wchar_t> expanded(static_cast<size_t>(stored.GetLength()) + 128);
    for (;;) {
      const DWORD n = ExpandEnvironmentStringsW(stored, expanded.data(), static_cast<DWORD>(expanded.size()));
      if (n == 0) {
        expanded.assign(stored.GetLength() + 1, 0);
        std::copy(static_cast<const wchar_t*>(stored), static_cast<const wchar_t*>(stored) + stored.GetLength(),
                  expanded.begin());
        break;
      }
      if (n <= expanded.size()) break;
      expanded.resize(n + 2);
    }
    folder = WithSeparator(OvString(expanded.data()));
    CLogEntry(4) << L"CDBAccessMap::VerifyDBFolder got file: " << folder << L" from registry";
    if (IsFolder(folder)) return;
  }
  CLogEntry(4) << L"going to create new DB-file";
  wchar_t base[MAX_PATH] = {};
  const int first = userName.IsEmpty() ? CSIDL_COMMON_APPDATA : CSIDL_APPDATA;
  const int second = userName.IsEmpty() ? CSIDL_COMMON_DOCUMENTS : CSIDL_PERSONAL;
  if (FAILED(SHGetFolderPathW(nullptr, first | CSIDL_FLAG_CREATE, nullptr, 0, base)) || !base[0]) {
    base[0] = 0;
    if (FAILED(SHGetFolderPathW(nullptr, second | CSIDL_FLAG_CREATE, nullptr, 0, base))) base[0] = 0;
  }
  OvString baseFolder = base;
  if (baseFolder.IsEmpty()) {
    for (wchar_t d = L'a'; d <= L'y'; ++d) {
      wchar_t rootPath[4] = {d, L':', L'\\', 0};
      if (GetDriveTypeW(rootPath) == DRIVE_FIXED || d == L'y') {
        baseFolder = rootPath;
        break;
      }
    }
  }
  if (baseFolder.IsEmpty())
    ThrowEngineError(L"VerifyDBFolder", L"could not create directory path", OVDB_E_CREATE_DBFOLDER);
  HRESULT hr = CheckDirectory(baseFolder, false, false);
  if (hr != 0) ThrowEngineError(L"VerifyDBFolder", OvString(L"could not create directory ") + baseFolder, hr);
  folder = WithSeparator(baseFolder);
  if (userName.IsEmpty()) {
    folder += L"ORVEL\\Common\\Database\\";
  } else {
    folder += L"ORVEL\\Common\\Database.";
    folder += userName;
    folder += L"\\";
  }
  hr = CheckDirectory(folder, true, false);
  if (hr != 0) ThrowEngineError(L"VerifyDBFolder", OvString(L"could not create directory ") + folder, hr);
  if (HasNonAscii(folder)) {
    wchar_t shortPath[MAX_PATH] = {};
    if (GetShortPathNameW(folder, shortPath, MAX_PATH) && IsFolder(shortPath)) {
      folder = WithSeparator(OvString(shortPath));
      CLogEntry(4) << L"Converted to 8.3-compatible path: " << folder;
    }
  }
  RegSetValueDB(L"DBLocation", folder, root);
}

void CDBAccessMap::VerifyDBFolder() {
  OvCriticalSectionLock lock(m_lock);
  if (!m_dbFile.IsEmpty()) return;
  CLogEntry(4) << L"CDBAccessMap::VerifyDBFolder";
  DWORD flag = 0;
  DWORD size = sizeof flag;
  if (RegQueryValueDB(L"UserDependantDB", reinterpret_cast<BYTE*>(&flag), &size, nullptr, HKEY_CURRENT_USER) != 0 ||
      size != sizeof flag)
    flag = 0;
  m_dwUserDependent = flag;
  OvString user;
  if (m_dwUserDependent) {
    user = WindowsUserName();
    if (user.IsEmpty()) ThrowEngineError(L"CDBAccessMap::VerifyDBFolder", L"Could not get user name!", OVDB_E_FAIL);
    m_strUserName = user;
  }
  OvString folder;
  VerifyDBFolder(folder, user);
  if (m_dwUserDependent) {
    OvString shared;
    VerifyDBFolder(shared, OvString());
    if (folder.CompareNoCase(shared) == 0)
      ThrowEngineError(L"CDBAccessMap::VerifyDBFolder", L"Could not create user dependant DB-File!", OVDB_E_FAIL);
  }
  m_dbFile = folder + kDatabaseFileName;
}

OvPath CDBAccessMap::GetDatabaseFile() {
  OvCriticalSectionLock lock(m_lock);
  VerifyDBFolder();
  return m_dbFile;
}

bool CDBAccessMap::ConvertDBDirTo83(CErrorStatus& status) {
  if (!status.TryFlag(CErrorStatus::rfShortPathTried)) return false;
  OvCriticalSectionLock lock(m_lock);
  if (m_dbFile.IsEmpty()) return false;
  OvString folder = m_dbFile.GetRootAndDir();
  if (!HasNonAscii(folder)) return false;
  wchar_t shortPath[MAX_PATH] = {};
  if (!GetShortPathNameW(folder, shortPath, MAX_PATH) || !IsFolder(shortPath) || folder.CompareNoCase(shortPath) == 0)
    return false;
  OvString converted = WithSeparator(OvString(shortPath));
  m_dbFile = converted + kDatabaseFileName;
  CLogEntry(4) << L"Converted to 8.3-compatible path : \"" << converted << L"\"";
  const HRESULT hr = RegSetValueDB(L"DBLocation", converted, m_dwUserDependent ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE);
  CLogEntry(4) << L"CheckDBDirForInternationalChars wrote to registry: " << hr;
  return true;
}

bool CDBAccessMap::CheckRightsOnDBDir(CErrorStatus& status) {
  if (!status.TryFlag(CErrorStatus::rfFolderRightsChecked)) return false;
  OvCriticalSectionLock lock(m_lock);
  if (m_dbFile.IsEmpty()) return false;
  OvString folder = m_dbFile.GetRootAndDir();
  folder.TrimRight(L'\\');
  if (folder.IsEmpty()) return false;
  CSecurityAttributes current(folder, SE_FILE_OBJECT);
  if (!current.HasDescriptor()) {
    CLogEntry(3) << L"CDBAccessMap::CheckRightsOnDBDir() could not get attributes of DB dir. Last error: "
                 << ::GetLastError();
    return false;
  }
  // The server runs as the program's user: that account needs full rights.
  CSID owner(0);
  if (!CSID::InitCurrentUser(owner)) return false;
  ACCESS_MASK rights = 0;
  const DWORD rc = current.GetEffectiveRights(owner, &rights);
  if (rc != ERROR_SUCCESS) {
    CLogEntry(3) << L"CDBAccessMap::CheckRightsOnDBDir() could not GetEffectiveRightsFromDAcl error: " << rc;
    return false;
  }
  const ACCESS_MASK needed = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE;
  if ((rights & needed) == needed) return false;  // nothing to repair
  CSecurityAttributes owned;
  if (!CSecurityAttributes::PrivateFolder(owned) || !owned.ApplyToObject(folder, SE_FILE_OBJECT, 2)) {
    CLogEntry(3) << L"CDBAccessMap::CheckRightsOnDBDir() SetNamedSecurityInfo failed";
    return false;
  }
  return true;
}

bool CDBAccessMap::CreateDatabaseFile(CErrorStatus& status) {
  OvCriticalSectionLock lock(m_lock);
  if (!status.TryFlag(CErrorStatus::rfDatabaseCreated)) return false;
  for (;;) {
    try {
      OvPath file = GetDatabaseFile();
      const std::string params = "PAGE_SIZE 16384 DEFAULT CHARACTER SET " + ToUtf8(GetCharset());
      CLogEntry(2) << L"going to create DB-file @: " << GetIbppServerName() << L" : " << file.ToString()
                   << L" and parameters: " << params;
      IBPP::Database db = CreateDatabaseObject(params);
      db->Create(3);
      try {
        db->Disconnect();
      } catch (const IBPP::Exception&) {
      }
      return true;
    } catch (const IBPP::Exception& e) {
      if (!HandleException(e, status)) return false;
      status.CountRetry();  // a creation retry counts twice
      if (!status.MayRetry()) return false;
    }
  }
}

OvString CDBAccessMap::GetCharset() {
  OvCriticalSectionLock lock(m_lock);
  if (m_strCharset.IsEmpty()) {
    OvString value;
    if (RegQueryValueDB(L"Charset21", value, nullptr, HKEY_LOCAL_MACHINE) == 0) {
      value.Trim();
      for (const wchar_t* allowed : kAllowedCharsets) {
        if (value.CompareNoCase(allowed) == 0) m_strCharset = allowed;
      }
      if (m_strCharset.IsEmpty()) CLogEntry(3) << L"CDBAccessMap::GetCharset refused character set \"" << value << L"\"";
    }
    if (m_strCharset.IsEmpty()) m_strCharset = L"UTF8";
  }
  return m_strCharset;
}

OvString CDBAccessMap::GetCollation_intern(int number) {
  OvCriticalSectionLock lock(m_lock);
  if (number != 1) return OvString();
  if (m_strCollation[1].IsEmpty()) {
    OvString value;
    if (RegQueryValueDB(L"Collation 1", value, nullptr, HKEY_LOCAL_MACHINE) != 0)
      CLogEntry(4) << L"CDBAccessMap::GetCollation_intern could not find collation" << L"Collation 1"
                   << L" in registry!";
    // Whatever the registry holds, paths compare with the program's own collation.
    m_strCollation[1] = L" COLLATE UTF8_FILESYS_OV";
  }
  return m_strCollation[1];
}

OvString CDBAccessMap::GetCollation(int number) {
  TOVDBPtr<CDBAccessMap> map;
  if (!GetInstance(map, true)) return number == 1 ? OvString(L" COLLATE UTF8_FILESYS_OV") : OvString();
  return map->GetCollation_intern(number);
}

// ---- identifier and path -------------------------------------------------------------------------
HRESULT CDBAccessMap::GetDatabaseGUID(CStringT<wchar_t>& guid) {
  CErrorStatus status;
  return RunOnThreadConnection(status, [&](CDBAccess& access) -> HRESULT {
    {
      IBPP::Transaction tr = access.StartReadTransaction();
      IBPP::Statement st = access.CreateStatement(tr, kSource);
      st->Execute("SELECT C_DBInfoGUID FROM T_DatabaseInfo;");
      std::string value;
      if (st->Fetch() && !st->Get(1, value) && !value.empty()) {
        guid = sonvera::win32::Utf8ToWide(value).c_str();
        st.clear();
        tr->Commit();
        return 0;
      }
    }
    GUID g{};
    if (FAILED(CoCreateGuid(&g))) return OVDB_E_FAIL;
    wchar_t text[64];
    std::swprintf(text, 64, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(g.Data1),
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    CSqlParameters params;
    params.Add(text);
    access.ExecuteInWriteTransaction(
        L"INSERT INTO T_DatabaseInfo(C_DBInfoGUID,C_DBInfoSetupTime) VALUES(?, getExactTimestampUTC());", params);
    guid = text;
    return 0;
  });
}

HRESULT CDBAccessMap::GetDatabasePath(OvPath& path) {
  CErrorStatus status;
  return RunOnThreadConnection(status, [&](CDBAccess&) -> HRESULT {
    path = GetDatabaseFile();
    return 0;
  });
}

HRESULT CDBAccessMap::OVDBGetDatabaseFilePath(OvPath& path) {
  try {
    path = GetDatabaseFile();
    return 0;
  } catch (const IBPP::Exception& e) {
    CLogEntry(2) << L"CDBAccessMap::OVDBGetDatabaseFilePath : " << e.ErrorMessage();
    return OVDB_E_FAIL;
  }
}

}  // namespace ovdba
