#include "platform/win32/security/ObjectSecurity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/files/FileHandle.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/security/AccountSid.h"

using namespace sonvera::win32;

namespace {

enum : uint32_t { kR = 4, kW = 2, kX = 1 };

DWORD AllowMask(uint32_t bits, bool directory) {
  DWORD mask = 0;
  if (bits & kR) mask |= FILE_GENERIC_READ;
  if (bits & kW) mask |= FILE_GENERIC_WRITE | (directory ? FILE_DELETE_CHILD : 0);
  if (bits & kX) mask |= FILE_GENERIC_EXECUTE;
  return mask;
}

// Deny entries name only the rights that differ between classes, never the
// READ_CONTROL or SYNCHRONIZE that every class's allow entry also carries.
DWORD DenyMask(uint32_t bits, bool directory) {
  DWORD mask = 0;
  if (bits & kR) mask |= FILE_READ_DATA | FILE_READ_EA;
  if (bits & kW) mask |= FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                         (directory ? FILE_DELETE_CHILD : 0);
  if (bits & kX) mask |= FILE_EXECUTE;
  return mask;
}

uint32_t BitsOfMask(DWORD mask) {
  GENERIC_MAPPING mapping = FileGenericMapping();
  MapGenericMask(&mask, &mapping);
  uint32_t bits = 0;
  if (mask & FILE_READ_DATA) bits |= kR;
  if (mask & (FILE_WRITE_DATA | FILE_APPEND_DATA)) bits |= kW;
  if (mask & FILE_EXECUTE) bits |= kX;
  return bits;
}

bool IsEveryUserSid(PSID sid) {
  static const SidBytes kEveryUser[] = {MakeSid(1, {0}), MakeSid(2, {0}), MakeSid(5, {4}), MakeSid(5, {11}),
                                        MakeSid(5, {32, 545})};
  for (const SidBytes& s : kEveryUser)
    if (EqualSid(AsPsid(s), sid)) return true;
  return false;
}

std::vector<BYTE> Pack(PSID owner, PSID group, PACL dacl, bool daclPresent) {
  std::vector<BYTE> absolute(sizeof(SECURITY_DESCRIPTOR));
  InitializeSecurityDescriptor(absolute.data(), SECURITY_DESCRIPTOR_REVISION);
  if (owner) SetSecurityDescriptorOwner(absolute.data(), owner, FALSE);
  if (group) SetSecurityDescriptorGroup(absolute.data(), group, FALSE);
  if (daclPresent) SetSecurityDescriptorDacl(absolute.data(), TRUE, dacl, FALSE);
  DWORD length = 0;
  MakeSelfRelativeSD(absolute.data(), nullptr, &length);
  std::vector<BYTE> out(length);
  MakeSelfRelativeSD(absolute.data(), out.data(), &length);
  return out;
}

std::mutex& ProviderLock() {
  static std::mutex lock;
  return lock;
}
std::map<int, ObjectSecurityProvider>& Providers() {
  static std::map<int, ObjectSecurityProvider> providers;
  return providers;
}
bool FindProvider(SE_OBJECT_TYPE type, ObjectSecurityProvider& out) {
  std::lock_guard<std::mutex> lock(ProviderLock());
  auto it = Providers().find(type);
  if (it == Providers().end()) return false;
  out = it->second;
  return true;
}

// Hands a self-relative descriptor out as one LocalAlloc block, with the
// part pointers into it.
DWORD HandOut(const std::vector<BYTE>& selfRelative, SECURITY_INFORMATION info, PSID* owner, PSID* group, PACL* dacl,
              PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
  if (!descriptor && (owner || group || dacl || sacl)) {
    // Without the descriptor the caller could not free the parts.
    return ERROR_INVALID_PARAMETER;
  }
  void* block = LocalAlloc(LMEM_FIXED, selfRelative.size());
  if (!block) return ERROR_NOT_ENOUGH_MEMORY;
  std::memcpy(block, selfRelative.data(), selfRelative.size());
  BOOL present = FALSE, defaulted = FALSE;
  if (owner) {
    *owner = nullptr;
    if (info & OWNER_SECURITY_INFORMATION) GetSecurityDescriptorOwner(block, owner, &defaulted);
  }
  if (group) {
    *group = nullptr;
    if (info & GROUP_SECURITY_INFORMATION) GetSecurityDescriptorGroup(block, group, &defaulted);
  }
  if (dacl) {
    *dacl = nullptr;
    if (info & DACL_SECURITY_INFORMATION) GetSecurityDescriptorDacl(block, &present, dacl, &defaulted);
  }
  if (sacl) {
    *sacl = nullptr;
    if (info & SACL_SECURITY_INFORMATION) GetSecurityDescriptorSacl(block, &present, sacl, &defaulted);
  }
  if (descriptor)
    *descriptor = block;
  else
    LocalFree(block);
  return ERROR_SUCCESS;
}

DWORD DescribeStat(const struct stat& st, SECURITY_INFORMATION info, std::vector<BYTE>& out) {
  out = DescriptorFromMode(st.st_uid, st.st_gid, st.st_mode, S_ISDIR(st.st_mode), info);
  return out.empty() ? ERROR_INVALID_SECURITY_DESCR : ERROR_SUCCESS;
}

// Applies owner, group and DACL to a host object through the given calls.
template <class Stat, class Chown, class Chmod>
DWORD ApplyToHost(SECURITY_INFORMATION info, PSID owner, PSID group, PACL dacl, Stat doStat, Chown doChown,
                  Chmod doChmod) {
  if (info & SACL_SECURITY_INFORMATION) return ERROR_NOT_SUPPORTED;
  struct stat st;
  if (!doStat(st)) return ErrorFromErrno(errno);
  uid_t newUid = static_cast<uid_t>(-1);
  gid_t newGid = static_cast<gid_t>(-1);
  if (info & OWNER_SECURITY_INFORMATION) {
    uint32_t uid = 0;
    if (!UidOfSid(owner, &uid)) return ERROR_INVALID_OWNER;
    newUid = uid;
  }
  if (info & GROUP_SECURITY_INFORMATION) {
    uint32_t gid = 0;
    if (!GidOfSid(group, &gid)) return ERROR_INVALID_PRIMARY_GROUP;
    newGid = gid;
  }
  uint32_t bits = 0;
  if (info & DACL_SECURITY_INFORMATION) {
    // Decide the mode before changing anything, so a refused DACL leaves
    // the object as it was.
    SidBytes ownerSid = UserSid(newUid != static_cast<uid_t>(-1) ? newUid : st.st_uid);
    SidBytes groupSid = GroupSid(newGid != static_cast<gid_t>(-1) ? newGid : st.st_gid);
    DWORD error = ModeFromDacl(dacl, AsPsid(ownerSid), AsPsid(groupSid), S_ISDIR(st.st_mode), &bits);
    if (error != ERROR_SUCCESS) return error;
  }
  if (newUid != static_cast<uid_t>(-1) || newGid != static_cast<gid_t>(-1)) {
    if (!doChown(newUid, newGid)) {
      if (errno != EPERM) return ErrorFromErrno(errno);
      return newUid != static_cast<uid_t>(-1) && newUid != st.st_uid ? ERROR_INVALID_OWNER : ERROR_ACCESS_DENIED;
    }
  }
  if (info & DACL_SECURITY_INFORMATION) {
    mode_t mode = static_cast<mode_t>((st.st_mode & 07000) | bits);
    if (!doChmod(mode)) return errno == EPERM ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
  }
  return ERROR_SUCCESS;
}

DWORD MapExisting(LPCWSTR name, std::string& host) {
  if (!name || !*name) return ERROR_INVALID_PARAMETER;
  if (!MapToHostPath(name, MapPurpose::Existing, host)) return GetLastError();
  return ERROR_SUCCESS;
}

bool DaclOf(PSECURITY_DESCRIPTOR descriptor, PACL* dacl) {
  BOOL present = FALSE, defaulted = FALSE;
  if (!GetSecurityDescriptorDacl(descriptor, &present, dacl, &defaulted)) return false;
  if (!present) *dacl = nullptr;
  return true;
}

}  // namespace

GENERIC_MAPPING FileGenericMapping() {
  return GENERIC_MAPPING{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
}

namespace sonvera::win32 {

std::vector<BYTE> DescriptorFromMode(uint32_t uid, uint32_t gid, uint32_t mode, bool directory,
                                     SECURITY_INFORMATION info) {
  SidBytes ownerSid = UserSid(uid);
  SidBytes groupSid = GroupSid(gid);
  uint32_t u = (mode >> 6) & 7, g = (mode >> 3) & 7, o = mode & 7;
  std::vector<BYTE> aclBuffer;
  if (info & DACL_SECURITY_INFORMATION) {
    aclBuffer.assign(1024, 0);
    PACL acl = reinterpret_cast<PACL>(aclBuffer.data());
    InitializeAcl(acl, static_cast<DWORD>(aclBuffer.size()), ACL_REVISION);
    SidBytes system = MakeSid(5, {18});
    DWORD systemMask = FILE_ALL_ACCESS;
    if (!directory && !((u | g | o) & kX)) systemMask &= ~FILE_EXECUTE;
    AddAccessAllowedAce(acl, ACL_REVISION, systemMask, AsPsid(system));
    uint32_t ownerDenied = (g | o) & ~u, groupDenied = o & ~g;
    if (ownerDenied && !ownerSid.empty())
      AddAccessDeniedAce(acl, ACL_REVISION, DenyMask(ownerDenied, directory), AsPsid(ownerSid));
    if (groupDenied && !groupSid.empty())
      AddAccessDeniedAce(acl, ACL_REVISION, DenyMask(groupDenied, directory), AsPsid(groupSid));
    if (!ownerSid.empty())
      AddAccessAllowedAce(acl, ACL_REVISION,
                          AllowMask(u, directory) | DELETE | READ_CONTROL | WRITE_DAC | WRITE_OWNER | SYNCHRONIZE |
                              FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                          AsPsid(ownerSid));
    if (g && !groupSid.empty()) AddAccessAllowedAce(acl, ACL_REVISION, AllowMask(g, directory), AsPsid(groupSid));
    if (o) {
      SidBytes everyone = MakeSid(1, {0});
      AddAccessAllowedAce(acl, ACL_REVISION, AllowMask(o, directory), AsPsid(everyone));
    }
    ACL_SIZE_INFORMATION size{};
    GetAclInformation(acl, &size, sizeof size, AclSizeInformation);
    acl->AclSize = static_cast<WORD>(size.AclBytesInUse);
    aclBuffer.resize(size.AclBytesInUse);
  }
  PACL dacl = aclBuffer.empty() ? nullptr : reinterpret_cast<PACL>(aclBuffer.data());
  return Pack((info & OWNER_SECURITY_INFORMATION) ? AsPsid(ownerSid) : nullptr,
              (info & GROUP_SECURITY_INFORMATION) ? AsPsid(groupSid) : nullptr, dacl,
              (info & DACL_SECURITY_INFORMATION) != 0);
}

DWORD ModeFromDacl(PACL dacl, PSID ownerSid, PSID groupSid, bool directory, uint32_t* mode) {
  (void)directory;
  if (!mode) return ERROR_INVALID_PARAMETER;
  if (!dacl) {
    *mode = 0777;
    return ERROR_SUCCESS;
  }
  if (!IsValidAcl(dacl)) return ERROR_INVALID_ACL;
  // granted/denied rwx bits of the owner, group and other classes
  uint32_t granted[3] = {0, 0, 0}, denied[3] = {0, 0, 0};
  SidBytes system = MakeSid(5, {18});
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    if (!GetAce(dacl, i, &raw)) return ERROR_INVALID_ACL;
    auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
    BYTE type = ace->Header.AceType;
    if (type != ACCESS_ALLOWED_ACE_TYPE && type != ACCESS_DENIED_ACE_TYPE) return ERROR_NOT_SUPPORTED;
    if (ace->Header.AceFlags & INHERIT_ONLY_ACE) continue;
    PSID sid = &ace->SidStart;
    if (!IsValidSid(sid)) return ERROR_INVALID_ACL;
    uint32_t bits = BitsOfMask(ace->Mask);
    bool classes[3] = {false, false, false};
    if (IsEveryUserSid(sid)) {
      classes[0] = classes[1] = classes[2] = true;
    } else if (ownerSid && EqualSid(sid, ownerSid)) {
      classes[0] = true;
    } else if (groupSid && EqualSid(sid, groupSid)) {
      classes[1] = true;
    } else if (EqualSid(sid, AsPsid(system))) {
      if (type == ACCESS_DENIED_ACE_TYPE && bits) return ERROR_NOT_SUPPORTED;
      continue;
    } else if (bits == 0) {
      continue;  // grants or denies nothing the mode holds
    } else {
      return ERROR_NOT_SUPPORTED;
    }
    for (int c = 0; c < 3; ++c) {
      if (!classes[c]) continue;
      if (type == ACCESS_ALLOWED_ACE_TYPE)
        granted[c] |= bits & ~denied[c];
      else
        denied[c] |= bits & ~granted[c];
    }
  }
  *mode = (granted[0] << 6) | (granted[1] << 3) | granted[2];
  return ERROR_SUCCESS;
}

bool ModeFromSecurityAttributes(const SECURITY_ATTRIBUTES* attributes, bool directory, uint32_t* mode) {
  if (!attributes || !attributes->lpSecurityDescriptor || !mode) return true;
  PACL dacl = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  if (!GetSecurityDescriptorDacl(attributes->lpSecurityDescriptor, &present, &dacl, &defaulted)) return false;
  if (!present) return true;
  SidBytes ownerSid = UserSid(geteuid());
  SidBytes groupSid = GroupSid(getegid());
  uint32_t bits = 0;
  DWORD error = ModeFromDacl(dacl, AsPsid(ownerSid), AsPsid(groupSid), directory, &bits);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return false;
  }
  *mode = bits;
  return true;
}

void RegisterObjectSecurityProvider(SE_OBJECT_TYPE type, ObjectSecurityProvider provider) {
  std::lock_guard<std::mutex> lock(ProviderLock());
  Providers()[type] = std::move(provider);
}

}  // namespace sonvera::win32

DWORD GetNamedSecurityInfoW(LPCWSTR objectName, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID* owner,
                            PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
  if (!objectName) return ERROR_INVALID_PARAMETER;
  std::vector<BYTE> sd;
  if (type == SE_FILE_OBJECT) {
    std::string host;
    if (DWORD error = MapExisting(objectName, host); error != ERROR_SUCCESS) return error;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return ErrorFromErrno(errno);
    if (DWORD error = DescribeStat(st, info, sd); error != ERROR_SUCCESS) return error;
  } else {
    ObjectSecurityProvider provider;
    if (!FindProvider(type, provider) || !provider.getByName) return ERROR_NOT_SUPPORTED;
    if (DWORD error = provider.getByName(objectName, info, sd); error != ERROR_SUCCESS) return error;
  }
  return HandOut(sd, info, owner, group, dacl, sacl, descriptor);
}

DWORD SetNamedSecurityInfoW(LPWSTR objectName, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID owner,
                            PSID group, PACL dacl, PACL sacl) {
  (void)sacl;
  if (!objectName) return ERROR_INVALID_PARAMETER;
  if ((info & OWNER_SECURITY_INFORMATION) && !IsValidSid(owner)) return ERROR_INVALID_OWNER;
  if ((info & GROUP_SECURITY_INFORMATION) && !IsValidSid(group)) return ERROR_INVALID_PRIMARY_GROUP;
  if ((info & DACL_SECURITY_INFORMATION) && dacl && !IsValidAcl(dacl)) return ERROR_INVALID_ACL;
  if (type == SE_FILE_OBJECT) {
    std::string host;
    if (DWORD error = MapExisting(objectName, host); error != ERROR_SUCCESS) return error;
    return ApplyToHost(
        info, owner, group, dacl, [&](struct stat& st) { return stat(host.c_str(), &st) == 0; },
        [&](uid_t u, gid_t g) { return chown(host.c_str(), u, g) == 0; },
        [&](mode_t m) { return chmod(host.c_str(), m) == 0; });
  }
  ObjectSecurityProvider provider;
  if (!FindProvider(type, provider) || !provider.setByName) return ERROR_NOT_SUPPORTED;
  if (info & SACL_SECURITY_INFORMATION) return ERROR_NOT_SUPPORTED;
  return provider.setByName(objectName, info, owner, group, dacl);
}

DWORD GetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID* owner, PSID* group,
                      PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
  if (!handle || handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  std::vector<BYTE> sd;
  if (type == SE_FILE_OBJECT) {
    int fd = HostDescriptorOfFile(handle);
    if (fd < 0) return ERROR_INVALID_HANDLE;
    struct stat st;
    if (fstat(fd, &st) != 0) return ErrorFromErrno(errno);
    if (DWORD error = DescribeStat(st, info, sd); error != ERROR_SUCCESS) return error;
  } else {
    ObjectSecurityProvider provider;
    if (!FindProvider(type, provider) || !provider.getByHandle) return ERROR_NOT_SUPPORTED;
    if (DWORD error = provider.getByHandle(handle, info, sd); error != ERROR_SUCCESS) return error;
  }
  return HandOut(sd, info, owner, group, dacl, sacl, descriptor);
}

DWORD SetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID owner, PSID group,
                      PACL dacl, PACL sacl) {
  (void)sacl;
  if (!handle || handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  if ((info & OWNER_SECURITY_INFORMATION) && !IsValidSid(owner)) return ERROR_INVALID_OWNER;
  if ((info & GROUP_SECURITY_INFORMATION) && !IsValidSid(group)) return ERROR_INVALID_PRIMARY_GROUP;
  if ((info & DACL_SECURITY_INFORMATION) && dacl && !IsValidAcl(dacl)) return ERROR_INVALID_ACL;
  if (type == SE_FILE_OBJECT) {
    int fd = HostDescriptorOfFile(handle);
    if (fd < 0) return ERROR_INVALID_HANDLE;
    return ApplyToHost(
        info, owner, group, dacl, [&](struct stat& st) { return fstat(fd, &st) == 0; },
        [&](uid_t u, gid_t g) { return fchown(fd, u, g) == 0; }, [&](mode_t m) { return fchmod(fd, m) == 0; });
  }
  ObjectSecurityProvider provider;
  if (!FindProvider(type, provider) || !provider.setByHandle) return ERROR_NOT_SUPPORTED;
  if (info & SACL_SECURITY_INFORMATION) return ERROR_NOT_SUPPORTED;
  return provider.setByHandle(handle, info, owner, group, dacl);
}

BOOL GetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR descriptor, DWORD length,
                      LPDWORD lengthNeeded) {
  if (!lengthNeeded) return FailWith(ERROR_INVALID_PARAMETER);
  std::string host;
  if (DWORD error = MapExisting(fileName, host); error != ERROR_SUCCESS) return FailWith(error);
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return FailWithErrno();
  std::vector<BYTE> sd;
  if (DWORD error = DescribeStat(st, info, sd); error != ERROR_SUCCESS) return FailWith(error);
  *lengthNeeded = static_cast<DWORD>(sd.size());
  if (!descriptor || length < sd.size()) return FailWith(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(descriptor, sd.data(), sd.size());
  return TRUE;
}

BOOL SetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR descriptor) {
  if (!IsValidSecurityDescriptor(descriptor)) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  PSID owner = nullptr, group = nullptr;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
  GetSecurityDescriptorGroup(descriptor, &group, &defaulted);
  if (!DaclOf(descriptor, &dacl)) return FALSE;
  std::wstring name = fileName ? fileName : L"";
  DWORD error = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, info, owner, group, dacl, nullptr);
  if (error != ERROR_SUCCESS) return FailWith(error);
  return TRUE;
}
