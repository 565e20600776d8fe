/*
 * Decides where configuration and data live for all users and for the current user, creates those
 * folders, seeds them with default files and hands out paths and open ini files. GetInstance takes
 * the factory's manager or publishes a default one for the process. The main folder paths are
 * worked out on first use under the lock and cached until Reset, an empty path meaning not yet
 * computed. The choice between personal and shared profiles is kept in the common program ini, so
 * finding the user's folder first needs the common one. Nested getters re-enter the lock on the
 * same thread, which a critical section allows.
 */
#include "config/ConfigurationManager.h"
#include "config/SecurityAttributes.h"
#include "config/detail/FoundationIni.h"
#include "foundation/TextCase.h"
#include "foundation/detail/ConfigFolders.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "config/IniFileReader.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Files.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/security/Security.h"
#include "platform/win32/system/SystemInfo.h"

using OvOSAL::OvCriticalSectionLock;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

std::atomic<OvConfigurationManager*> g_manager{nullptr};
std::atomic<OvConfigurationManagerFactory*> g_factory{nullptr};

const wchar_t kUserProfiles[] = L"UserProfiles";
const wchar_t kUseUserProfiles[] = L"UseUserProfiles";
const wchar_t kCopySrc[] = L"CopyProfilesSrc";
const wchar_t kCopyDst[] = L"CopyProfilesDst";
const wchar_t kUserDirectories[] = L"UserDirectories";
const wchar_t kFallbackConfig[] = L"C:\\Orvel\\Configuration\\";

OvString WithBackslash(OvString text) {
  OvPath::VerifyTrailingPathSeparator(text);
  return text;
}

// The shared descriptors. Windows gives every local user full access to
// the shared folders; here the owner has full access and everyone else may
// read (and enter folders), so one user cannot rewrite another's settings.
CSecurityAttributes& SharedFolderAttributes() {
  // Created once on first use and not deleted, so destructors running at exit can still use it.
  // ApplyDacl recognises the shared descriptor by its address.
  static CSecurityAttributes* shared = [] {
    auto* attributes = new CSecurityAttributes;  // lives until exit
    CSecurityAttributes::SharedFolder(*attributes);
    return attributes;
  }();
  return *shared;
}

// Files get no execute bit.
CSecurityAttributes& SharedFileAttributes() {
  static CSecurityAttributes* shared = [] {
    auto* attributes = new CSecurityAttributes;
    CSecurityAttributes::SharedFile(*attributes);
    return attributes;
  }();
  return *shared;
}

// Sets the DACL of `security` on a file or folder. The manager's shared
// descriptor stands for two: the folder form and the file form.
void ApplyDacl(const OvPath& path, const SECURITY_ATTRIBUTES* security, bool directory) {
  if (!security || !security->lpSecurityDescriptor) return;
  OvString text(path.ToString());
  OvPath::RemoveTrailingPathSeparator(text);
  // Compared by address, not content: a caller that passes SharedSecurity() gets the folder form
  // for folders and the form without execute rights for files, while any other descriptor is
  // applied unchanged to both.
  if (security == SharedFolderAttributes().Get()) {
    (directory ? SharedFolderAttributes() : SharedFileAttributes()).ApplyToObject(text, SE_FILE_OBJECT, 0);
    return;
  }
  CSecurityAttributes(security).ApplyToObject(text, SE_FILE_OBJECT, 0);
}

// The text of a path with "." and ".." resolved, '/' as '\', one trailing
// backslash, lower case; empty when ".." climbs above the root or the path
// has no root.
std::wstring CanonicalFolderKey(const OvString& text) {
  // Works on the text alone; the disk is not consulted and links are not followed.
  // C:/Orvel/./Data/../Configuration becomes c:\orvel\configuration\.
  std::wstring path(static_cast<const wchar_t*>(text));
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  std::wstring root;
  size_t pos = 0;
  if (path.size() >= 2 && path[1] == L':') {
    root = path.substr(0, 2);
    pos = 2;
  } else if (path.rfind(L"\\\\", 0) == 0) {
    size_t server = path.find(L'\\', 2);
    if (server == std::wstring::npos) return {};
    size_t share = path.find(L'\\', server + 1);
    root = path.substr(0, share == std::wstring::npos ? path.size() : share);
    pos = root.size();
  } else {
    return {};
  }
  std::vector<std::wstring> parts;
  while (pos < path.size()) {
    size_t next = path.find(L'\\', pos);
    if (next == std::wstring::npos) next = path.size();
    std::wstring part = path.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty() || part == L".") continue;
    if (part == L"..") {
      if (parts.empty()) return {};
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::wstring key = root + L"\\";
  for (const std::wstring& part : parts) key += part + L"\\";
  return sonvera::text::Lower(key);
}

// The error is handed back separately because CreateFolderTree treats a refused path differently
// from a missing one, and a later API call could overwrite the thread's last error.
bool ProbeAttributes(const OvPath& path, DWORD& attributes, DWORD& error) {
  OvString text(path.ToString());
  OvPath::RemoveTrailingPathSeparator(text);
  SetLastError(ERROR_SUCCESS);
  attributes = GetFileAttributesW(text);
  error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
  return attributes != INVALID_FILE_ATTRIBUTES;
}

// A file or folder name given to the path operations stays inside the
// folder it is put in: no drive, no leading separator, no ".." component.
bool IsSafeName(const OvString& name) {
  std::wstring text(static_cast<const wchar_t*>(name));
  if (text.find(L':') != std::wstring::npos) return false;
  if (!text.empty() && (text[0] == L'\\' || text[0] == L'/')) return false;
  // Whole components are compared: a\..\b is refused, while a..b passes. The loop runs up to and
  // including the end of the text, so the last component is checked too. An empty name passes.
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t next = text.find_first_of(L"\\/", pos);
    if (next == std::wstring::npos) next = text.size();
    if (text.compare(pos, next - pos, L"..") == 0) return false;
    pos = next + 1;
  }
  return true;
}

OvPath ParentOf(const OvPath& path) {
  OvPath parent(path);
  if (!parent.IsDirectory()) {
    parent.SetFileNameAndExt(OvString());
    return parent;
  }
  if (!parent.GotoParent()) return OvPath();
  return parent;
}

}  // namespace

// ---- construction and process-wide access ----

OvConfigurationManager::OvConfigurationManager() {
  wchar_t name[257] = {};
  DWORD size = 257;
  if (GetUserNameW(name, &size)) m_userName = name;
}

OvConfigurationManager::~OvConfigurationManager() { OvConfigurationManager::Reset(); }

OvConfigurationManager* OvConfigurationManager::GetInstance() {
  if (OvConfigurationManagerFactory* factory = g_factory.load()) {
    // A factory that returns null is passed over in favour of the default manager.
    if (OvConfigurationManager* manager = factory->GetConfigurationManager()) return manager;
  }
  return CreateDefault();
}

OvConfigurationManager* OvConfigurationManager::CreateDefault() {
  // Two threads may both get past this check and construct a manager; Publish keeps the first and
  // deletes the other.
  if (OvConfigurationManager* current = g_manager.load()) return current;
  return Publish(new OvConfigurationManager());
}

namespace {
// The foundation's crash guard, trace logs and performance monitor ask for
// the configuration folders through this once a manager is published.
std::wstring PublishedConfigFolder(bool userFolder) {
  // Reads the pointer rather than calling GetInstance, so a log or crash handler asking for a
  // folder does not itself create a manager. The answer is empty before publication and after
  // DestroyInstance.
  OvConfigurationManager* manager = g_manager.load();
  if (!manager) return {};
  OvString folder((userFolder ? manager->GetUserConfigDir() : manager->GetCommonConfigDir()).ToString());
  OvPath::VerifyTrailingPathSeparator(folder);
  return std::wstring(static_cast<const wchar_t*>(folder));
}
}  // namespace

// Takes ownership of the argument. When another manager is already published, the new one is
// deleted and the published one returned, so callers must go on with the return value. Passing the
// published manager again changes nothing. The folder and ini sources are installed only by the
// call that wins.
OvConfigurationManager* OvConfigurationManager::Publish(OvConfigurationManager* manager) {
  OvConfigurationManager* expected = nullptr;
  if (g_manager.compare_exchange_strong(expected, manager)) {
    OvOSAL::detail::SetConfigFolderSource(&PublishedConfigFolder);
    config_detail::InstallFoundationIniSource();
    return manager;
  }
  if (expected != manager) delete manager;
  return expected;
}

// The pointer is cleared before the destructor runs, so a call to PublishedConfigFolder made from
// then on finds no manager.
void OvConfigurationManager::DestroyInstance() { delete g_manager.exchange(nullptr); }

void OvConfigurationManager::SetFactory(OvConfigurationManagerFactory* factory) { g_factory.store(factory); }

OvConfigurationManagerFactory* OvConfigurationManager::GetFactory() { return g_factory.load(); }

const SECURITY_ATTRIBUTES* OvConfigurationManager::SharedSecurity() { return SharedFolderAttributes().Get(); }

// ---- hooks ----

void OvConfigurationManager::OnDefaultFileMissing(const wchar_t*) {}
void OvConfigurationManager::OnCreateFolderFailed(const wchar_t*, DWORD) {}
bool OvConfigurationManager::ConfirmUserProfileSwitch(bool) { return false; }
void OvConfigurationManager::Trace(const OvString&) {}
bool OvConfigurationManager::StripIniQuotes() { return true; }

bool OvConfigurationManager::MayDeleteFile(const wchar_t* fileName) {
  return !fileName || OvString(fileName).CompareNoCase(L"Installation.ini") != 0;
}

OvPath OvConfigurationManager::GetSpecialFolder(OvPath::ESpecialFolders folder) { return OvPath(folder); }

// Tells installations apart by the drive and last folder name of the program folder; the result is
// appended to the configuration roots. A colon cannot appear in a Windows folder name, so it
// becomes an underscore: C: turns into C_.
OvString OvConfigurationManager::GetInstallationKey() {
  OvPath folder = GetSpecialFolder(OvPath::eApplicationFolder);
  OvString key(L"Orvel\\");
  key += folder.GetRoot();
  key += folder.GetDirLastComponent();
  key.Replace(L':', L'_');
  return key;
}

// ---- folder creation and default files ----

bool OvConfigurationManager::CreateFolderTree(const OvPath& path, bool silent, const SECURITY_ATTRIBUTES* security,
                                              bool repair) {
  // An empty path fails and a root is taken as present. A missing chain is built from the top down
  // by recursion: if C:\A exists and C:\A\B\C is wanted, creating C fails, the nested call makes
  // B, and C is tried again.
  if (path.IsEmpty()) return false;
  if (path.IsRoot()) return true;
  OvString text(path.ToString());
  OvPath::RemoveTrailingPathSeparator(text);
  DWORD attributes = 0, error = 0;
  if (ProbeAttributes(path, attributes, error)) {
    // Whatever already stands at the path ends the work with true and keeps its permissions; a
    // plain file there is also reported through the hook unless silent.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && !silent) OnCreateFolderFailed(text, ERROR_FILE_EXISTS);
    return true;
  }
  OvPath parent = ParentOf(OvPath(WithBackslash(text)));
  if (error == ERROR_ACCESS_DENIED) {
    if (repair && security) {
      // The parent is dealt with first, since its new rights may already make the path readable;
      // the path's own DACL is replaced only if access is still refused.
      if (!parent.IsEmpty() && CreateFolderTree(parent, silent, security, repair)) ApplyDacl(parent, security, true);
      if (!ProbeAttributes(path, attributes, error) && error == ERROR_ACCESS_DENIED) ApplyDacl(path, security, true);
      // The retry passes repair as false, so a second refusal ends in an error instead of endless
      // recursion.
      return CreateFolderTree(path, silent, security, false);
    }
    if (!silent) OnCreateFolderFailed(text, ERROR_ACCESS_DENIED);
    return false;
  }
  if (!CreateDirectoryW(text, nullptr)) {
    if (parent.IsEmpty() || !CreateFolderTree(parent, silent, security, repair)) return false;
    // Another process or thread may have made the folder in between, which counts as success.
    if (!CreateDirectoryW(text, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      if (!silent) OnCreateFolderFailed(text, GetLastError());
      return false;
    }
  }
  ApplyDacl(path, security, true);
  return true;
}

// Copies a file from the program folder, or from a subfolder of it. True means the destination now
// exists, by this copy or from before; an existing file is never overwritten, so changed settings
// survive.
bool OvConfigurationManager::CopyDefaultFile(const OvPath& destination, const OvString& fileName,
                                             const wchar_t* subFolder, const SECURITY_ATTRIBUTES* security) {
  OvPath source = GetSpecialFolder(OvPath::eApplicationFolder);
  if (source.IsEmpty()) return false;
  if (subFolder && *subFolder && !source.AppendDir(subFolder)) return false;
  if (!source.SetFileNameAndExt(fileName)) return false;
  OvPath folder(destination.GetRootAndDir());
  if (!CreateFolderTree(folder, false, security, false)) return false;
  if (CopyFileW(source, destination, TRUE)) {
    ApplyDacl(destination, security, false);
    return true;
  }
  DWORD error = GetLastError();
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

void OvConfigurationManager::PrepareFile(const OvPath& path, const OvString& name, int preparation,
                                         const SECURITY_ATTRIBUTES* security) {
  switch (preparation) {
    case ePrepareFolder:
      CreateFolderTree(path, false, security, false);
      break;
    case ePrepareDefaultOrEmpty: {
      // The copy's result does not matter here: CREATE_NEW below makes an empty file only if none
      // exists. After a successful copy, or when the file was there before, it fails with an
      // exists error, which is expected and not traced.
      CopyDefaultFile(path, name, nullptr, security);
      HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
      if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
          OvString line;
          line.Format(L"Creating configuration file failed. Last Error %u\n", error);
          Trace(line);
        }
      } else {
        CloseHandle(file);
        ApplyDacl(path, security, false);
      }
      break;
    }
    case ePrepareDefaultRequired:
      // Reported whatever the cause of the failure, a destination folder that cannot be created
      // included; a file that is already there is no failure.
      if (!CopyDefaultFile(path, name, nullptr, security)) OnDefaultFileMissing(name);
      break;
    case ePrepareDefaultOptional:
      CopyDefaultFile(path, name, nullptr, security);
      break;
    case ePrepareDefaultFolder: {
      // Here name is a folder under the program folder. Its files are copied one by one into path,
      // those already present are kept and subfolders are skipped.
      if (!IsSafeName(name)) break;
      OvPath source = GetSpecialFolder(OvPath::eApplicationFolder);
      if (source.IsEmpty() || !source.AppendDir(name)) break;
      OvString pattern(source.GetRootAndDir());
      pattern += L"*.*";
      WIN32_FIND_DATAW data{};
      HANDLE find = FindFirstFileW(pattern, &data);
      if (find == INVALID_HANDLE_VALUE) break;
      do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        OvPath target(path.GetRootAndDir());
        target.SetFileNameAndExt(OvString(data.cFileName));
        CopyDefaultFile(target, OvString(data.cFileName), name, security);
      } while (FindNextFileW(find, &data));
      FindClose(find);
      break;
    }
    default:
      break;
  }
}

// ---- the all-users folders and program ini ----

OvPath OvConfigurationManager::ComputeCommonConfigDir() {
  OvPath folder = GetSpecialFolder(OvPath::eCommonAppData);
  if (folder.IsEmpty()) {
    folder = GetSpecialFolder(OvPath::eCommonDocuments);
    if (!folder.IsEmpty())
      folder.AppendDir(L"Orvel\\Configuration");
    else
      folder = kFallbackConfig;
  }
  folder.AppendDir(GetInstallationKey());
  // Repair is allowed here, so a folder that refuses access is given the shared permissions and
  // tried once more.
  CreateFolderTree(folder, false, SharedSecurity(), true);
  return folder;
}

const OvPath& OvConfigurationManager::GetCommonConfigDir() {
  if (m_commonConfigDir.IsEmpty()) {
    OvCriticalSectionLock lock(m_lock, true);
    // Checked again under the lock, since another thread may have filled the path while this one
    // waited. The other cached getters follow the same pattern. The returned reference points at
    // the member, which Reset empties.
    if (m_commonConfigDir.IsEmpty()) {
      m_commonConfigDir = ComputeCommonConfigDir();
      if (!profileCopyChecked) {
        ApplyPendingProfileCopy();
        // The copy resets the caches; hand out the folder computed again.
        if (m_commonConfigDir.IsEmpty()) m_commonConfigDir = ComputeCommonConfigDir();
      }
    }
  }
  return m_commonConfigDir;
}

const OvPath& OvConfigurationManager::GetCommonProgramIni() {
  if (m_commonProgramIniPath.IsEmpty()) {
    OvCriticalSectionLock lock(m_lock, true);
    if (m_commonProgramIniPath.IsEmpty()) {
      OvPath path(GetCommonConfigDir());
      path.SetFileNameAndExt(GetSpecialFolder(OvPath::eApplicationFile).GetFileName() + L".ini");
      m_commonProgramIniPath = path;
      OvString line;
      line.Format(L"GetCommonProgramIni(): %s.\n", static_cast<const wchar_t*>(path));
      Trace(line);
    }
  }
  return m_commonProgramIniPath;
}

COVIniFile OvConfigurationManager::OpenCommonProgramIni() {
  OvCriticalSectionLock lock(m_lock, true);
  if (!m_commonProgramIni.IsLoaded()) {
    const OvPath& path = GetCommonProgramIni();
    m_commonProgramIni = COVIniFile(path, StripIniQuotes(), 0, SharedSecurity());
  }
  return m_commonProgramIni;
}

COVIniFile OvConfigurationManager::OpenCommonIni(const wchar_t* name, int preparation) {
  if (!name) return COVIniFile();
  OvPath path = GetCommonFilePath(name, preparation);
  return COVIniFile(path, StripIniQuotes(), 0, SharedSecurity());
}

OvPath OvConfigurationManager::GetCommonFilePath(const wchar_t* name, int preparation) {
  OvString text(name ? name : L"");
  // A null name has become an empty one, which passes the check and leaves the path at the folder
  // itself; a refused name gives an empty path and ERROR_INVALID_NAME.
  if (!IsSafeName(text)) {
    SetLastError(ERROR_INVALID_NAME);
    return OvPath();
  }
  OvPath path(GetCommonConfigDir());
  path.SetFileNameAndExt(text);
  PrepareFile(path, text, preparation, SharedSecurity());
  return path;
}

const OvPath& OvConfigurationManager::GetCommonDataDir() {
  if (m_commonDataDir.IsEmpty()) {
    OvCriticalSectionLock lock(m_lock, true);
    if (m_commonDataDir.IsEmpty()) {
      OvPath program = GetSpecialFolder(OvPath::eApplicationFolder);
      OvPath result(program);
      result.AppendDir(L"_Content");
      // Tried silently, because other candidates follow: a folder on the drive of the common shell
      // folder, and at last the program folder itself.
      if (!CreateFolderTree(result, true, nullptr, true)) {
        // The fragment takes the place of the shell folder: the folder lies
        // at the root of that folder's drive.
        OvPath common = GetSpecialFolder(OvPath::eCommonAppData);
        OvPath base;
        if (!common.IsEmpty()) {
          base = common.GetRoot() + L"\\Orvel\\";
        } else {
          OvPath documents = GetSpecialFolder(OvPath::eCommonDocuments);
          base = documents.IsEmpty() ? OvPath(kFallbackConfig) : OvPath(documents.GetRoot() + L"\\Orvel\\Configuration\\");
        }
        base.AppendDir(GetInstallationKey());
        result = CreateFolderTree(base, true, nullptr, true) ? base : program;
      }
      CreateFolderTree(result, false, SharedSecurity(), false);
      m_commonDataDir = result;
      OvString line;
      line.Format(L"GetCommonDataDir(): %s.\n", static_cast<const wchar_t*>(result));
      Trace(line);
    }
  }
  return m_commonDataDir;
}

OvPath OvConfigurationManager::GetCommonDataFilePath(const OvString& name, int preparation) {
  if (!IsSafeName(name)) {
    SetLastError(ERROR_INVALID_NAME);
    return OvPath();
  }
  OvPath path(GetCommonDataDir());
  path.SetFileNameAndExt(name);
  PrepareFile(path, name, preparation, SharedSecurity());
  return path;
}

// ---- profile flags ----

int OvConfigurationManager::GetProfileFlags() {
  if (!(profileFlags & eProfileFlagsRead)) {
    OvCriticalSectionLock lock(m_lock, true);
    if (!(profileFlags & eProfileFlagsRead)) {
      COVIniFile ini = OpenCommonProgramIni();
      int flags = static_cast<int>(ini.GetUInt(kUserProfiles, kUseUserProfiles, 1));
      // The ini wins over the installer: Install.cfg is read only while the ini does not record
      // that a choice was made.
      if (!(flags & eProfileChoiceMade)) {
        // The installer's choice, "UserShareConfigAndData" in [install] of
        // Install.cfg beside the program (read-only, never written).
        OvPath cfg = GetSpecialFolder(OvPath::eApplicationFolder);
        cfg.SetFileNameAndExt(OvString(L"Install.cfg"));
        COVIniFileReader reader;
        int value = -1;
        if (reader.LoadFromFile(cfg)) value = reader.GetInt(L"install", L"UserShareConfigAndData", -1);
        // Here -1 stands for a missing file or entry. A 1 turns user profiles on; any other number
        // records the choice but leaves the profile bit as the ini had it.
        if (value != -1) {
          flags |= eProfileChoiceMade;
          if (value == 1) flags |= eProfileUserProfiles;
        }
      }
      flags |= eProfileFlagsRead;
      perUserChoice = (flags & eProfileUserProfiles) ? 1 : 0;
      // Stored last, since its read bit lets later callers skip the lock and the loading above.
      profileFlags = flags;
    }
  }
  return profileFlags;
}

void OvConfigurationManager::StoreProfileFlags(bool save) {
  OvCriticalSectionLock lock(m_lock, true);
  // The switch is taken from perUserChoice and goes into the ini only. profileFlags keeps its
  // value, so UsesUserProfiles answers as before until Reset makes the flags be read again.
  int flags = GetProfileFlags();
  if (perUserChoice)
    flags |= eProfileUserProfiles;
  else
    flags &= ~eProfileUserProfiles;
  COVIniFile ini = OpenCommonProgramIni();
  ini.WriteUInt(kUserProfiles, kUseUserProfiles, static_cast<unsigned>(flags));
  if (save) ini.Save();
}

bool OvConfigurationManager::UsesUserProfiles() { return (GetProfileFlags() & eProfileUserProfiles) != 0; }

bool OvConfigurationManager::IsUserProfileChoiceMade() { return (GetProfileFlags() & eProfileChoiceMade) != 0; }

// ---- the user folders ----

bool OvConfigurationManager::IsOwnFolder(const OvPath& path) {
  std::wstring key = CanonicalFolderKey(path.ToString());
  if (key.empty()) return false;
  std::vector<OvPath> roots;
  OvString installation = GetInstallationKey();
  auto add = [&](OvPath base, const wchar_t* sub) {
    if (base.IsEmpty()) return;
    if (sub) base.AppendDir(sub);
    base.AppendDir(installation);
    roots.push_back(base);
  };
  add(GetSpecialFolder(OvPath::eAppData), nullptr);
  add(GetSpecialFolder(OvPath::eMyDocuments), L"Orvel\\Configuration");
  add(OvPath(kFallbackConfig), nullptr);
  add(GetSpecialFolder(OvPath::eCommonAppData), nullptr);
  add(GetSpecialFolder(OvPath::eCommonDocuments), L"Orvel\\Configuration");
  // The member is used rather than its getter, so this check does not itself trigger the
  // computation of the common folder.
  if (!m_commonConfigDir.IsEmpty()) roots.push_back(m_commonConfigDir);
  for (const OvPath& root : roots) {
    std::wstring rootKey = CanonicalFolderKey(root.ToString());
    if (!rootKey.empty() && key.compare(0, rootKey.size(), rootKey) == 0) return true;
  }
  return false;
}

// Shared mode uses UserData below the common folder for everybody. Per-user mode takes the folder
// recorded for this user name in the common ini, otherwise application data, then documents, then
// the fixed path.
OvPath OvConfigurationManager::ComputeUserDir(bool perUser) {
  if (!perUser) {
    OvPath folder(GetCommonConfigDir());
    folder.AppendDir(L"UserData");
    CreateFolderTree(folder, false, SharedSecurity(), true);
    return folder;
  }
  OvPath folder;
  if (!m_userName.IsEmpty()) {
    COVIniFile ini = OpenCommonProgramIni();
    OvString entry = ini.GetStringOv(kUserDirectories, m_userName, L"");
    // The shared ini can be written by others: a folder outside the
    // program's own folders is not taken.
    if (!entry.IsEmpty()) {
      OvPath candidate(WithBackslash(entry));
      if (IsOwnFolder(candidate)) {
        CreateFolderTree(candidate, false, nullptr, false);
        return candidate;
      }
      OvString line;
      line.Format(L"UserDirectories entry ignored: %s.\n", static_cast<const wchar_t*>(entry));
      Trace(line);
    }
  }
  folder = GetSpecialFolder(OvPath::eAppData);
  if (folder.IsEmpty()) {
    folder = GetSpecialFolder(OvPath::eMyDocuments);
    if (!folder.IsEmpty())
      folder.AppendDir(L"Orvel\\Configuration");
    else
      folder = kFallbackConfig;
  }
  folder.AppendDir(GetInstallationKey());
  // The folder is recorded only when it could be provided, so a failed attempt does not bind the
  // user to it on the next start.
  if (CreateFolderTree(folder, false, nullptr, false) && !m_userName.IsEmpty()) {
    COVIniFile ini = OpenCommonProgramIni();
    ini.WriteString(kUserDirectories, m_userName, folder);
  }
  return folder;
}

const OvPath& OvConfigurationManager::GetUserConfigDir() {
  if (m_userConfigDir.IsEmpty()) {
    OvCriticalSectionLock lock(m_lock, true);
    if (m_userConfigDir.IsEmpty()) {
      OvPath folder = ComputeUserDir(UsesUserProfiles());
      m_userConfigDir = folder;
      OvString line;
      line.Format(L"GetUserConfigDir(): %s.\n", static_cast<const wchar_t*>(folder));
      Trace(line);
    }
  }
  return m_userConfigDir;
}

const OvPath& OvConfigurationManager::GetUserProgramIni() {
  if (m_userProgramIniPath.IsEmpty()) {
    OvCriticalSectionLock lock(m_lock, true);
    if (m_userProgramIniPath.IsEmpty()) {
      // Passes true whatever the profile flag says, unlike GetUserConfigDir, so in shared mode the
      // two can lie in different folders.
      OvPath path = ComputeUserDir(true);
      path.SetFileNameAndExt(GetSpecialFolder(OvPath::eApplicationFile).GetFileName() + L".ini");
      m_userProgramIniPath = path;
      OvString line;
      line.Format(L"GetUserProgramIni(): %s.\n", static_cast<const wchar_t*>(path));
      Trace(line);
    }
  }
  return m_userProgramIniPath;
}

COVIniFile OvConfigurationManager::OpenUserProgramIni() {
  OvCriticalSectionLock lock(m_lock, true);
  if (!m_userProgramIni.IsLoaded()) {
    const OvPath& path = GetUserProgramIni();
    m_userProgramIni = COVIniFile(path, StripIniQuotes(), 0, UsesUserProfiles() ? nullptr : SharedSecurity());
  }
  return m_userProgramIni;
}

OvPath OvConfigurationManager::GetUserFilePath(const wchar_t* name, int preparation) {
  OvString text(name ? name : L"");
  if (!IsSafeName(text)) {
    SetLastError(ERROR_INVALID_NAME);
    return OvPath();
  }
  OvPath path = ComputeUserDir(true);
  // For a default folder the name is a directory to copy into, so it becomes part of the folder
  // path instead of the file name.
  if (preparation == ePrepareDefaultFolder)
    path.AppendDir(text);
  else
    path.SetFileNameAndExt(text);
  // A null descriptor leaves the files of a personal profile with the permissions they inherit; in
  // shared mode they get the shared ones.
  PrepareFile(path, text, preparation, UsesUserProfiles() ? nullptr : SharedSecurity());
  return path;
}

COVIniFile OvConfigurationManager::OpenUserIni(const wchar_t* name, int preparation) {
  if (!name) return COVIniFile();
  OvPath path = GetUserFilePath(name, preparation);
  return COVIniFile(path, StripIniQuotes(), 0, nullptr);
}

// ---- reset ----

void OvConfigurationManager::Reset() {
  // The order matters: the flags are stored while the common ini and its path are still at hand,
  // then the paths are emptied and the files closed, and the cache is flushed last so that it
  // comes after all writes.
  OvCriticalSectionLock lock(m_lock, true);
  // Flags never read have nothing to store; reading them here would make
  // the folders from a destructor, where the subclass's hooks are gone.
  if (profileFlags & eProfileFlagsRead) StoreProfileFlags(false);
  // From here on each getter computes its path anew, and references handed out earlier show an
  // empty path. profileCopyChecked is left alone, so a profile copy check already done is not
  // repeated.
  m_commonProgramIniPath = OvString();
  m_userConfigDir = OvString();
  m_userProgramIniPath = OvString();
  m_commonDataDir = OvString();
  m_commonConfigDir = OvString();
  profileFlags = 0;
  m_commonProgramIni.Close();
  m_userProgramIni.Close();
  FlushIniCache(true);
}
