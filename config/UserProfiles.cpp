// The profile side of the configuration manager: switching between the
// shared and the per-user configuration, the copy of the user data in the
// next run, the count of interactive accounts, and the removal of the
// configuration.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigurationManager.h"
#include "foundation/TextCase.h"
#include "platform/shell/FileOperations.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/registry/Registry.h"
#include "platform/win32/security/Security.h"
#include "platform/win32/system/SystemInfo.h"

using OvOSAL::OvCriticalSectionLock;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

const wchar_t kUserProfiles[] = L"UserProfiles";
// Source and destination of a pending copy, kept in the shared ini. They count only as a pair: if
// either is empty, nothing is pending.
const wchar_t kCopySrc[] = L"CopyProfilesSrc";
const wchar_t kCopyDst[] = L"CopyProfilesDst";
const wchar_t kUserDirectories[] = L"UserDirectories";

// The folder's text without trailing separators.
OvString FolderText(const OvPath& folder) {
  // Text made of separators alone ends up empty, which DeleteTree and GetFolderSize test for
  // before they build a search pattern from it.
  OvString text(folder.ToString());
  while (text.GetLength() > 0 && (text.EndsWith(L"\\") || text.EndsWith(L"/")))
    text = text.Left(text.GetLength() - 1);
  return text;
}

// A folder given as text, with exactly one trailing backslash.
OvPath FolderOf(const OvString& text) { return OvPath(FolderText(OvPath(text)) + L"\\"); }

// The local LSA policy, closed when the last reference goes.
struct LsaPolicy {
  LSA_HANDLE handle = nullptr;
  ~LsaPolicy() {
    if (handle) LsaClose(handle);
  }
};
using LsaPolicyHolder = std::shared_ptr<LsaPolicy>;

bool OpenLsaPolicy(LsaPolicyHolder& holder) {
  LSA_OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof(attributes);
  LSA_HANDLE handle = nullptr;
  NTSTATUS status = LsaOpenPolicy(nullptr, &attributes,
                                  GENERIC_READ | GENERIC_EXECUTE | POLICY_LOOKUP_NAMES | POLICY_VIEW_LOCAL_INFORMATION,
                                  &handle);
  // A failure leaves the holder empty. HasAccountRight then answers false with `held` false, so
  // CountInteractiveAccounts goes on and counts the account as not denied.
  if (!LSA_SUCCESS(status) || !handle) {
    holder.reset();
    return false;
  }
  holder = std::make_shared<LsaPolicy>();
  holder->handle = handle;
  return true;
}

// The return value says whether the rights could be read, `held` whether `right` is among them. An
// account without rights of its own makes the enumeration fail, so it also ends with false and
// `held` false.
bool HasAccountRight(const LsaPolicyHolder& holder, const wchar_t* account, const wchar_t* right, bool& held) {
  held = false;
  if (!holder || !holder->handle) return false;
  BYTE sid[1024];
  DWORD sidSize = sizeof(sid);
  wchar_t domain[2048];
  DWORD domainSize = 2048;
  SID_NAME_USE use{};
  if (!LookupAccountNameW(nullptr, account, sid, &sidSize, domain, &domainSize, &use)) return false;
  PLSA_UNICODE_STRING rights = nullptr;
  ULONG count = 0;
  if (!LSA_SUCCESS(LsaEnumerateAccountRights(holder->handle, sid, &rights, &count))) return false;
  std::wstring wanted(right);
  for (ULONG i = 0; i < count; ++i) {
    // Length is in bytes and the buffer need not be zero-terminated, so the character count is
    // worked out from it.
    std::wstring name(rights[i].Buffer, rights[i].Length / sizeof(WCHAR));
    if (name == wanted) held = true;
  }
  LsaFreeMemory(rights);
  return true;
}

// Account name (lower case) -> its DWORD under the Winlogon UserList key.
std::map<std::wstring, DWORD> ReadSpecialAccounts() {
  std::map<std::wstring, DWORD> accounts;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\SpecialAccounts\\UserList",
                    0, KEY_READ, &key) != ERROR_SUCCESS)
    return accounts;
  for (DWORD index = 0;; ++index) {
    wchar_t name[1025];
    // The name length and the data size are both overwritten by the call, so they start afresh in
    // each round.
    DWORD nameChars = 1025;
    DWORD type = 0, value = 0, size = sizeof(value);
    LSTATUS status = RegEnumValueW(key, index, name, &nameChars, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    // Data of another size than a DWORD is passed over and the enumeration goes on.
    if (status != ERROR_SUCCESS || size != sizeof(DWORD)) continue;
    accounts[sonvera::text::Lower(name)] = value;
  }
  RegCloseKey(key);
  return accounts;
}

}  // namespace

// Counts the enabled accounts that may log on at the machine. The result is -1 on systems before
// NT, and a partial count when the enumeration breaks off with an error.
int CountInteractiveAccounts() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  if (GetVersionExW(&version) && version.dwPlatformId < VER_PLATFORM_WIN32_NT) return -1;
  std::map<std::wstring, DWORD> special = ReadSpecialAccounts();
  int count = 0;
  DWORD resume = 0;
  NET_API_STATUS status;
  // Accounts arrive in portions: ERROR_MORE_DATA asks for another round, and `resume` carries the
  // position, so it has to live outside the loop. Each portion has its own buffer to free.
  do {
    LPBYTE buffer = nullptr;
    DWORD read = 0, total = 0;
    status = NetUserEnum(nullptr, 3, FILTER_NORMAL_ACCOUNT, &buffer, MAX_PREFERRED_LENGTH, &read, &total, &resume);
    if (status != NERR_Success && status != ERROR_MORE_DATA) break;
    LsaPolicyHolder policy;
    OpenLsaPolicy(policy);
    const USER_INFO_3* users = reinterpret_cast<const USER_INFO_3*>(buffer);
    for (DWORD i = 0; i < read; ++i) {
      const USER_INFO_3& user = users[i];
      if (user.usri3_flags & UF_ACCOUNTDISABLE) continue;
      // An expired password rules an account out unless the account is marked as having a password
      // that does not expire.
      if (!(user.usri3_flags & UF_DONT_EXPIRE_PASSWD) && user.usri3_password_expired) continue;
      const std::wstring lower = sonvera::text::Lower(user.usri3_name);
      auto listed = special.find(lower);
      // A listed 0 hides an account from the logon screen; accounts that are not listed are
      // counted.
      if (listed != special.end() && listed->second == 0) continue;
      // For this name the default is reversed: missing from the list or listed with 0 it is left
      // out, and only a non-zero entry lets it count.
      if (lower == L"administrator" && (listed == special.end() || listed->second == 0)) continue;
      bool denied = false;
      HasAccountRight(policy, user.usri3_name, L"SeDenyInteractiveLogonRight", denied);
      if (denied) continue;
      ++count;
    }
    if (buffer) NetApiBufferFree(buffer);
  } while (status == ERROR_MORE_DATA);
  return count;
}

// ---- switching profiles ----

bool OvConfigurationManager::SetUseUserProfiles(bool perUser) {
  OvCriticalSectionLock lock(m_lock, true);
  GetProfileFlags();
  profileFlags |= eProfileChoiceMade;
  if (perUser == UsesUserProfiles()) return false;
  // Only the two paths are noted here; ApplyPendingProfileCopy does the copying. The source is the
  // folder used before the switch, so it is read before perUserChoice changes.
  if (ConfirmUserProfileSwitch(perUser)) {
    OvPath source(GetUserConfigDir());
    OvPath destination = ComputeUserDir(perUser);
    SetPendingProfileCopy(source.ToString(), destination.ToString());
  }
  perUserChoice = perUser ? 1 : 0;
  StoreProfileFlags(true);
  return true;
}

// Two empty strings cancel a pending copy.
void OvConfigurationManager::SetPendingProfileCopy(const OvString& source, const OvString& destination) {
  COVIniFile ini = OpenCommonProgramIni();
  ini.WriteString(kUserProfiles, kCopySrc, source);
  ini.WriteString(kUserProfiles, kCopyDst, destination);
}

void OvConfigurationManager::ApplyPendingProfileCopy() {
  if (profileCopyChecked) return;
  OvCriticalSectionLock lock(m_lock, true);
  // Tested again because another thread may have done the work between the first test and the
  // taking of the lock.
  if (profileCopyChecked) return;
  profileCopyChecked = true;
  COVIniFile ini = OpenCommonProgramIni();
  OvString source = ini.GetStringOv(kUserProfiles, kCopySrc, L"");
  OvString destination = ini.GetStringOv(kUserProfiles, kCopyDst, L"");
  if (source.IsEmpty() || destination.IsEmpty()) return;
  // Cleared before the copy starts, so an interrupted copy is not repeated.
  SetPendingProfileCopy(OvString(), OvString());
  ini = COVIniFile();
  Reset();
  // Both come from the shared ini: only the program's own folders are copied
  // from and into.
  if (!IsOwnFolder(FolderOf(source)) || !IsOwnFolder(FolderOf(destination))) {
    OvString line;
    line.Format(L"Pending profile copy refused: %s -> %s.\n", static_cast<const wchar_t*>(source),
                static_cast<const wchar_t*>(destination));
    Trace(line);
    return;
  }
  OvString src = FolderText(FolderOf(source)), dst = FolderText(FolderOf(destination));
  // This removes the destination only if it is empty. Copying a folder to a name that does not
  // exist creates it under that name, whereas an existing folder would receive the source as a
  // subfolder.
  RemoveDirectoryW(dst);
  OvPath parent(dst + L"\\");
  if (!parent.GotoParent() || parent.IsEmpty()) return;
  std::wstring from(static_cast<const wchar_t*>(src)), to(static_cast<const wchar_t*>(dst));
  // The shell expects lists of paths closed by an extra zero; c_str() supplies one terminator and
  // this adds the other.
  from.push_back(L'\0');
  to.push_back(L'\0');
  SHFILEOPSTRUCTW operation{};
  operation.hwnd = nullptr;  // no main window in this layer
  operation.wFunc = FO_COPY;
  operation.pFrom = from.c_str();
  operation.pTo = to.c_str();
  // The copies take on the permissions of their new place, and missing folders are created without
  // asking.
  operation.fFlags = FOF_NOCOPYSECURITYATTRIBS | FOF_NOCONFIRMMKDIR;
  SHFileOperationW(&operation);
}

// ---- logon users ----

void OvConfigurationManager::CheckLogonUsers() {
  if (GetProfileFlags() & eProfileSeveralLogonUsers) return;
  OvCriticalSectionLock lock(m_lock, true);
  if (profileFlags & eProfileSeveralLogonUsers) return;
  // Only a positive answer is kept in profileFlags; with fewer than two accounts the next call
  // counts again. The -1 of older systems also falls below 2.
  if (CountInteractiveAccounts() >= 2) {
    Trace(OvString(L"There are more than one user on Logon\r\n"));
    profileFlags |= eProfileSeveralLogonUsers;
  }
}

bool OvConfigurationManager::HasSeveralLogonUsers() {
  CheckLogonUsers();
  return (GetProfileFlags() & eProfileSeveralLogonUsers) != 0;
}

// ---- user folders and removal ----

int OvConfigurationManager::GetUserDirectoryCount() {
  // Without user profiles everyone shares one folder, so the answer is 1 without a look at the
  // ini.
  if (!UsesUserProfiles()) return 1;
  COVIniFile ini = OpenCommonProgramIni();
  IniStringArray keys, values;
  if (!ini.GetSectionEntries(kUserDirectories, keys, values)) return 0;
  return static_cast<int>(keys.size());
}

// Works depth first, and each level passes the own-folder test again. The result depends on the
// final RemoveDirectoryW: a file that MayDeleteFile keeps, or that cannot be deleted, leaves its
// folder and the folders above it in place, and the call returns false.
bool OvConfigurationManager::DeleteTree(const OvPath& folder) {
  OvString text = FolderText(folder);
  OvPath own(text + L"\\");
  // Only the program's own folders are ever emptied.
  if (text.IsEmpty() || own.IsRoot() || !IsOwnFolder(own)) {
    OvString line;
    line.Format(L"::RemoveDirectory(%s) refused: not a configuration folder.\n", static_cast<const wchar_t*>(text));
    Trace(line);
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(text + L"\\*", &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      OvString name(data.cFileName);
      if (name == L"." || name == L"..") continue;
      OvString child = text + L"\\" + name;
      // Tested before the directory attribute because a link to a folder carries both. DeleteFileW
      // fails on such a link, and RemoveDirectoryW then removes the link alone.
      if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link is removed itself, never followed.
        if (!DeleteFileW(child)) RemoveDirectoryW(child);
      } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteTree(OvPath(child + L"\\"));
      } else if (MayDeleteFile(name)) {
        DeleteFileW(child);
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  // Clears what the loop left behind, so that the code read below belongs to RemoveDirectoryW.
  SetLastError(ERROR_SUCCESS);
  if (RemoveDirectoryW(text)) return true;
  DWORD error = GetLastError();
  if (error == ERROR_SUCCESS) return true;
  OvString line;
  line.Format(L"::RemoveDirectory(%s) failed. Last Error %i", static_cast<const wchar_t*>(text), static_cast<int>(error));
  Trace(line);
  // Formatting and tracing may change the last error, so it is put back for the caller.
  SetLastError(error);
  return false;
}

// Adds up file sizes through all subfolders; a folder that cannot be listed counts as 0. Sizes
// come in two halves: high 1 and low 5 make 4294967301 bytes.
ULONGLONG OvConfigurationManager::GetFolderSize(const OvPath& folder) {
  OvString text = FolderText(folder);
  if (text.IsEmpty()) return 0;
  ULONGLONG total = 0;
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(text + L"\\*", &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    OvString name(data.cFileName);
    if (name == L"." || name == L"..") continue;
    // Skipping links keeps the walk inside the folder and out of endless loops.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      total += GetFolderSize(OvPath(text + L"\\" + name + L"\\"));
    else
      total += (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return total;
}

ULONGLONG OvConfigurationManager::GetUserDirectoriesSize() {
  if (UsesUserProfiles()) return 0;
  COVIniFile ini = OpenCommonProgramIni();
  IniStringArray keys, values;
  if (!ini.GetSectionEntries(kUserDirectories, keys, values)) return 0;
  ULONGLONG total = 0;
  for (const OvString& value : values) {
    OvPath folder = FolderOf(value);
    // Entries naming a folder that is not the program's own add nothing.
    if (IsOwnFolder(folder)) total += GetFolderSize(folder);
  }
  return total;
}

bool OvConfigurationManager::RemoveUserDirectories(bool deleteFolders) {
  COVIniFile ini = OpenCommonProgramIni();
  IniStringArray keys, values;
  // No readable section means there is nothing to remove, which counts as success.
  if (!ini.GetSectionEntries(kUserDirectories, keys, values)) return true;
  bool result = true;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (deleteFolders) {
      OvPath folder = FolderOf(values[i]);
      // An entry that names no folder of ours is dropped without touching
      // the folder it names.
      if (IsOwnFolder(folder) && !DeleteTree(folder)) {
        // The entry stays in the ini when its folder could not be removed, so a later call can try
        // again; the remaining entries are still handled.
        result = false;
        continue;
      }
    }
    ini.WriteString(kUserDirectories, keys[i], nullptr);
  }
  return result;
}

bool OvConfigurationManager::RemoveAllConfiguration() {
  Reset();
  // Kept in a variable so that the common folder is deleted even when a user folder failed; true
  // needs both.
  bool users = RemoveUserDirectories(true);
  Reset();
  bool common = DeleteTree(GetCommonConfigDir());
  return users && common;
}
