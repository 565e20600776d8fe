#pragma once
// Security of files and folders (and, through providers, of other objects).
//
// A file's descriptor is made from its POSIX ownership and mode:
//   owner  = the owner's SID, group = the group's SID (AccountSid.h)
//   DACL   = allow SYSTEM all (the superuser; without FILE_EXECUTE for a
//            file that has no x bit at all), deny owner / group what a
//            class below it has but it lacks (POSIX classes are exclusive),
//            allow owner, group and Everyone their r/w/x rights.
// r = FILE_GENERIC_READ, w = FILE_GENERIC_WRITE (a folder's w adds
// FILE_DELETE_CHILD), x = FILE_GENERIC_EXECUTE (traverse for folders); the
// owner also holds DELETE, READ_CONTROL, WRITE_DAC and WRITE_OWNER.
//
// Setting a DACL evaluates it, in order, for three classes: the owner (owner
// SID and the "every user" SIDs Everyone, LOCAL, INTERACTIVE, Authenticated
// Users, BUILTIN\Users), the group (group SID and the every-user SIDs) and
// others (the every-user SIDs), and sets rwx from what each class is
// granted. Setuid, setgid and sticky bits are kept. Entries that the mode
// cannot express are refused with ERROR_NOT_SUPPORTED and nothing changes:
// rights for another user or group, for Administrators, and deny entries
// for SYSTEM. Allow entries for SYSTEM are accepted (root has every right
// anyway), as are entries granting no read, write or execute right.
// Inherit-only entries are accepted and have no effect: POSIX folders pass
// nothing on, and a DACL set on a folder is not propagated to its contents.
// A null DACL means everyone may do everything (mode 0777). A SACL cannot be
// set (ERROR_NOT_SUPPORTED) and is returned empty when asked for.
// Owner and group changes are chown(2): ERROR_INVALID_OWNER when the owner
// cannot be set (not root), ERROR_INVALID_PRIMARY_GROUP for a SID that is no
// host group.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/win32/files/FileApi.h"
#include "platform/win32/security/Acl.h"

typedef enum _SE_OBJECT_TYPE {
  SE_UNKNOWN_OBJECT_TYPE = 0,
  SE_FILE_OBJECT,
  SE_SERVICE,
  SE_PRINTER,
  SE_REGISTRY_KEY,
  SE_LMSHARE,
  SE_KERNEL_OBJECT,
  SE_WINDOW_OBJECT,
  SE_DS_OBJECT,
  SE_DS_OBJECT_ALL,
  SE_PROVIDER_DEFINED_OBJECT,
  SE_WMIGUID_OBJECT,
  SE_REGISTRY_WOW64_32KEY
} SE_OBJECT_TYPE;

// Windows paths (mapped through the file layer). Returns a Win32 error code;
// the descriptor is self-relative, one LocalAlloc block holding the parts
// the other pointers point into.
DWORD GetNamedSecurityInfoW(LPCWSTR objectName, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID* owner,
                            PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor);
DWORD SetNamedSecurityInfoW(LPWSTR objectName, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID owner,
                            PSID group, PACL dacl, PACL sacl);
// File handles from CreateFileW, or objects of a registered provider.
DWORD GetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID* owner, PSID* group,
                      PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor);
DWORD SetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID owner, PSID group,
                      PACL dacl, PACL sacl);
BOOL GetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR descriptor, DWORD length,
                      LPDWORD lengthNeeded);
BOOL SetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR descriptor);

// The mapping of file rights, for MapGenericMask and AccessCheck.
GENERIC_MAPPING FileGenericMapping();

namespace sonvera::win32 {

// The descriptor (self-relative) for an object with POSIX ownership and mode.
std::vector<BYTE> DescriptorFromMode(uint32_t uid, uint32_t gid, uint32_t mode, bool directory,
                                     SECURITY_INFORMATION info);
// The rwx bits (mask 0777) a DACL stands for, by the rule above. Returns
// ERROR_SUCCESS, ERROR_NOT_SUPPORTED or ERROR_INVALID_ACL.
DWORD ModeFromDacl(PACL dacl, PSID ownerSid, PSID groupSid, bool directory, uint32_t* mode);
// The mode a SECURITY_ATTRIBUTES asks for when an object is created by the
// calling process (owner = caller, group = caller's group), for areas that
// create files, folders or shared objects. False with ERROR_NOT_SUPPORTED
// when the DACL cannot be expressed; true without touching `mode` when the
// attributes carry no DACL (the default applies).
bool ModeFromSecurityAttributes(const SECURITY_ATTRIBUTES* attributes, bool directory, uint32_t* mode);

// Other object types (registry keys, kernel objects) register how their
// security is read and written. Every function returns a Win32 error code;
// `get` fills a self-relative descriptor.
struct ObjectSecurityProvider {
  std::function<DWORD(std::wstring_view name, SECURITY_INFORMATION info, std::vector<BYTE>& descriptor)> getByName;
  std::function<DWORD(std::wstring_view name, SECURITY_INFORMATION info, PSID owner, PSID group, PACL dacl)> setByName;
  std::function<DWORD(HANDLE handle, SECURITY_INFORMATION info, std::vector<BYTE>& descriptor)> getByHandle;
  std::function<DWORD(HANDLE handle, SECURITY_INFORMATION info, PSID owner, PSID group, PACL dacl)> setByHandle;
};
// Without a provider, these object types fail with ERROR_NOT_SUPPORTED.
void RegisterObjectSecurityProvider(SE_OBJECT_TYPE type, ObjectSecurityProvider provider);

}  // namespace sonvera::win32
