#include "config/WriteProtHandler.h"

#include <atomic>
#include <vector>

#include "foundation/OvPath.h"
#include "foundation/TextCase.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/security/Security.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring StripTrailingSeparators(std::wstring text) {
  while (text.size() > 3 && IsSeparator(text.back())) text.pop_back();
  return text;
}

// The folder that holds `path` (with its trailing separator); empty when
// the text has no separator.
std::wstring FolderOf(const std::wstring& path) {
  std::wstring text = path;
  while (!text.empty() && IsSeparator(text.back())) text.pop_back();
  size_t slash = text.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return std::wstring();
  return text.substr(0, slash + 1);
}


bool RealProtectedMedia(const wchar_t* root) {
  if (GetDriveTypeW(root) == DRIVE_CDROM) return true;
  DWORD flags = 0;
  if (GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
      (flags & FILE_READ_ONLY_VOLUME))
    return true;
  return false;
}

std::atomic<write_prot_detail::ProtectedMediaProbe> g_mediaProbe{nullptr};

bool IsProtectedMedia(const wchar_t* root) {
  write_prot_detail::ProtectedMediaProbe probe = g_mediaProbe.load();
  return probe ? probe(root) : RealProtectedMedia(root);
}

// The descriptor a read-only file would have without its read-only
// attribute. On Windows the attribute and the DACL are separate; here the
// attribute is the owner's write bit, so the DACL of a read-only file
// denies its owner the write that Windows would grant.
bool DescriptorWithoutReadOnly(PSECURITY_DESCRIPTOR descriptor, std::vector<BYTE>& out) {
  PSID owner = nullptr, group = nullptr;
  PACL dacl = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner) return false;
  if (!GetSecurityDescriptorGroup(descriptor, &group, &defaulted) || !group) return false;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl) return false;
  uint32_t uid = 0, gid = 0, mode = 0;
  if (!sonvera::win32::UidOfSid(owner, &uid) || !sonvera::win32::GidOfSid(group, &gid)) return false;
  if (sonvera::win32::ModeFromDacl(dacl, owner, group, false, &mode) != ERROR_SUCCESS) return false;
  out = sonvera::win32::DescriptorFromMode(uid, gid, mode | 0200, false,
                                           OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                               DACL_SECURITY_INFORMATION);
  return !out.empty();
}

}  // namespace

void write_prot_detail::SetProtectedMediaProbe(ProtectedMediaProbe probe) { g_mediaProbe.store(probe); }

// ------------------------------------------------------------ CheckFileAccess

int CheckFileAccess(const wchar_t* path, int rights) {
  if (!path || !*path) return eFileAccessUnknown;
  std::wstring name(path);
  if (name.size() > 3) {
    name = StripTrailingSeparators(name);
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(name.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return eFileAccessNoSuchPath;
    FindClose(find);
  }

  const SECURITY_INFORMATION info = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  GetFileSecurityW(name.c_str(), info, nullptr, 0, &needed);
  if (needed == 0) return eFileAccessUnknown;
  std::vector<BYTE> descriptor(needed);
  if (!GetFileSecurityW(name.c_str(), info, descriptor.data(), needed, &needed)) return eFileAccessUnknown;
  DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    std::vector<BYTE> unprotected;
    if (!DescriptorWithoutReadOnly(descriptor.data(), unprotected)) return eFileAccessUnknown;
    descriptor.swap(unprotected);
  }

  // AccessCheck wants an impersonation token: take the process's own for
  // the moment it takes to open it, and revert at once.
  if (!ImpersonateSelf(SecurityImpersonation)) return eFileAccessUnknown;
  HANDLE token = nullptr;
  BOOL opened = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token);
  RevertToSelf();
  if (!opened) return eFileAccessUnknown;

  GENERIC_MAPPING mapping{};
  if (rights & eFileRightRead) mapping.GenericRead = FILE_GENERIC_READ;
  if (rights & eFileRightWrite)
    mapping.GenericWrite = FILE_GENERIC_WRITE;
  else if (rights & eFileRightWriteData)
    mapping.GenericWrite = FILE_WRITE_DATA | FILE_APPEND_DATA;
  if (rights & eFileRightExecute) mapping.GenericExecute = FILE_GENERIC_EXECUTE;
  mapping.GenericAll = mapping.GenericRead | mapping.GenericWrite | mapping.GenericExecute;
  DWORD desired = GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE;
  MapGenericMask(&desired, &mapping);

  int result = eFileAccessUnknown;
  DWORD privilegesLength = 0, granted = 0;
  BOOL status = FALSE;
  AccessCheck(descriptor.data(), token, desired, &mapping, nullptr, &privilegesLength, &granted, &status);
  if (privilegesLength > 0) {
    std::vector<BYTE> privileges((privilegesLength / 20 + 1) * 20);
    privilegesLength = static_cast<DWORD>(privileges.size());
    if (AccessCheck(descriptor.data(), token, desired, &mapping, reinterpret_cast<PPRIVILEGE_SET>(privileges.data()),
                    &privilegesLength, &granted, &status))
      result = (status && (granted & desired) == desired) ? eFileAccessGranted : eFileAccessDenied;
  }
  CloseHandle(token);
  return result;
}

// ------------------------------------------------------- CCheckedFileOnStack

CWriteProtHandler::CCheckedFileOnStack::CCheckedFileOnStack(const wchar_t* path_, DWORD removed, int result_)
    : path(path_ ? path_ : L""), removedAttributes(removed), result(result_) {}

CWriteProtHandler::CCheckedFileOnStack::~CCheckedFileOnStack() {
  if (removedAttributes == 0) return;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesW(path.c_str(), attributes | removedAttributes);
}

// ---------------------------------------------------------- CWriteProtHandler

CWriteProtHandler::CWriteProtHandler(int multipleFiles_, IWriteProtHandlerUI* ui_)
    : multipleFiles(multipleFiles_), ui(ui_) {}

CWriteProtHandler::~CWriteProtHandler() {
  // Newest first, so that a path recorded twice ends with its first state.
  while (!checkedFiles.empty()) checkedFiles.pop_back();
}

IWriteProtHandlerUI* CWriteProtHandler::SetUI(IWriteProtHandlerUI* newUi) {
  IWriteProtHandlerUI* previous = ui;
  ui = newUi;
  return previous;
}

bool CWriteProtHandler::FindChecked(const wchar_t* path, int* result) const {
  if (!path) return false;
  std::wstring wanted(path);
  for (const auto& record : checkedFiles) {
    if (sonvera::text::EqualsNoCase(record->path, wanted)) {
      if (result) *result = record->result;
      return true;
    }
  }
  return false;
}

bool CWriteProtHandler::Record(const wchar_t* path, DWORD removed, bool decision) {
  checkedFiles.push_back(std::make_shared<CCheckedFileOnStack>(path, removed, decision ? 1 : 0));
  return decision;
}

bool CWriteProtHandler::CheckWriteAccess(const wchar_t* path) { return CheckWriteAccess(path, multipleFiles, false); }

bool CWriteProtHandler::CheckWriteAccess(const wchar_t* path, int multiple, bool noAsk) {
  if (cancelled) return false;
  if (!path || !*path) return false;
  int known = 0;
  if (FindChecked(path, &known)) return known != 0;
  bool decision = true;

  // Media.
  OvOSAL::OvPath whole(path);
  std::wstring root(static_cast<const wchar_t*>(whole.GetRoot()));
  if (!root.empty() && !IsSeparator(root.back())) root += L'\\';
  const wchar_t* rootArg = root.empty() ? nullptr : root.c_str();
  while (IsProtectedMedia(rootArg)) {
    if (noAsk || skipAllProtectedMedia || !ui ||
        !ui->AskWriteProtectedMedia(rootArg ? rootArg : L"", multiple, &skipAllProtectedMedia, &cancelled)) {
      decision = false;
      break;
    }
  }
  if (!decision) return Record(path, 0, false);

  // Access: the file, or its nearest existing folder below the root.
  std::wstring target(path);
  int rights = eFileRightRead | eFileRightWrite;
  int state = CheckFileAccess(target.c_str(), rights);
  while (state == eFileAccessNoSuchPath) {
    std::wstring folder = FolderOf(target);
    if (folder.empty() || PathIsRootW(folder.c_str())) break;
    target = folder;
    rights = eFileRightRead | eFileRightWriteData;
    state = CheckFileAccess(target.c_str(), rights);
  }
  // An answer that could not be found out counts as denied: the user is
  // asked (the original went on as if access were granted).
  while ((state == eFileAccessDenied || state == eFileAccessUnknown) && decision) {
    if (skipAllAccessDenied || noAsk || !ui ||
        !ui->AskAccessDenied(target.c_str(), multiple, &skipAllAccessDenied, &cancelled)) {
      decision = false;
      break;
    }
    state = CheckFileAccess(target.c_str(), rights);
  }

  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !decision) return Record(path, 0, decision);

  DWORD toClear = 0;
  const bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if ((attributes & FILE_ATTRIBUTE_READONLY) && !isFolder) {
    if (noAsk || noToAllReadOnly)
      decision = false;
    else if (yesToAllReadOnly)
      toClear |= FILE_ATTRIBUTE_READONLY;
    else if (ui && ui->AskClearReadOnly(target.c_str(), multiple, &noToAllReadOnly, &yesToAllReadOnly, &cancelled))
      toClear |= FILE_ATTRIBUTE_READONLY;
    else
      decision = false;
  }
  if (decision && (attributes & FILE_ATTRIBUTE_SYSTEM) && !isFolder) {
    if (noAsk || noToAllSystem)
      decision = false;
    else if (yesToAllSystem)
      toClear |= FILE_ATTRIBUTE_SYSTEM;
    else if (ui && ui->AskClearSystem(target.c_str(), multiple, &noToAllSystem, &yesToAllSystem, &cancelled))
      toClear |= FILE_ATTRIBUTE_SYSTEM;
    else
      decision = false;
  }
  // A read-only bit the user agreed to clear is cleared even when the
  // system question was refused; it comes back with the record.
  DWORD removed = 0;
  if (toClear) {
    if (SetFileAttributesW(target.c_str(), attributes & ~toClear)) {
      // Only what is really gone is recorded (and restored later).
      DWORD now = GetFileAttributesW(target.c_str());
      removed = now == INVALID_FILE_ATTRIBUTES ? toClear : (toClear & ~now);
    }
    // A bit that could not be cleared still stands in the way.
    if (removed != toClear) decision = false;
  }
  // Attributes are only cleared on an existing file, so the target is the
  // path as given and the record restores them there.
  return Record(path, removed, decision);
}
