#pragma once
// Security identifiers. A SID has the Windows binary layout (revision 1,
// sub-authority count, 6-byte big-endian authority, 32-bit sub-authorities),
// so it can be copied, compared, stored and sent as Windows code expects.
//
// Host accounts get SIDs by a fixed rule (see AccountSid.h): the machine's
// own domain S-1-5-21-<m1>-<m2>-<m3> from /etc/machine-id, user RID
// 1000 + 2*uid, group RID 1001 + 2*gid. The same uid always gives the same
// SID on one machine, and a SID names a user or a group, never both.

#include <string>

#include "platform/win32/base/Types.h"

typedef PVOID PSID;

typedef struct _SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
} SID_IDENTIFIER_AUTHORITY, *PSID_IDENTIFIER_AUTHORITY;

typedef struct _SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
} SID, *PISID;

typedef enum _SID_NAME_USE {
  SidTypeUser = 1,
  SidTypeGroup,
  SidTypeDomain,
  SidTypeAlias,
  SidTypeWellKnownGroup,
  SidTypeDeletedAccount,
  SidTypeInvalid,
  SidTypeUnknown,
  SidTypeComputer,
  SidTypeLabel
} SID_NAME_USE, *PSID_NAME_USE;

typedef enum _WELL_KNOWN_SID_TYPE {
  WinNullSid = 0,
  WinWorldSid = 1,
  WinLocalSid = 2,
  WinCreatorOwnerSid = 3,
  WinCreatorGroupSid = 4,
  WinCreatorOwnerServerSid = 5,
  WinCreatorGroupServerSid = 6,
  WinNtAuthoritySid = 7,
  WinDialupSid = 8,
  WinNetworkSid = 9,
  WinBatchSid = 10,
  WinInteractiveSid = 11,
  WinServiceSid = 12,
  WinAnonymousSid = 13,
  WinProxySid = 14,
  WinEnterpriseControllersSid = 15,
  WinSelfSid = 16,
  WinAuthenticatedUserSid = 17,
  WinRestrictedCodeSid = 18,
  WinTerminalServerSid = 19,
  WinRemoteLogonIdSid = 20,
  WinLogonIdsSid = 21,
  WinLocalSystemSid = 22,
  WinLocalServiceSid = 23,
  WinNetworkServiceSid = 24,
  WinBuiltinDomainSid = 25,
  WinBuiltinAdministratorsSid = 26,
  WinBuiltinUsersSid = 27,
  WinBuiltinGuestsSid = 28
} WELL_KNOWN_SID_TYPE;

#define SID_REVISION 1
#define SID_MAX_SUB_AUTHORITIES 15
#define SECURITY_MAX_SID_SIZE 68

#define SECURITY_NULL_SID_AUTHORITY {{0, 0, 0, 0, 0, 0}}
#define SECURITY_WORLD_SID_AUTHORITY {{0, 0, 0, 0, 0, 1}}
#define SECURITY_LOCAL_SID_AUTHORITY {{0, 0, 0, 0, 0, 2}}
#define SECURITY_CREATOR_SID_AUTHORITY {{0, 0, 0, 0, 0, 3}}
#define SECURITY_NT_AUTHORITY {{0, 0, 0, 0, 0, 5}}

#define SECURITY_NULL_RID 0x00000000u
#define SECURITY_WORLD_RID 0x00000000u
#define SECURITY_LOCAL_RID 0x00000000u
#define SECURITY_CREATOR_OWNER_RID 0x00000000u
#define SECURITY_CREATOR_GROUP_RID 0x00000001u
#define SECURITY_INTERACTIVE_RID 0x00000004u
#define SECURITY_AUTHENTICATED_USER_RID 0x0000000Bu
#define SECURITY_LOCAL_SYSTEM_RID 0x00000012u
#define SECURITY_LOCAL_SERVICE_RID 0x00000013u
#define SECURITY_NETWORK_SERVICE_RID 0x00000014u
#define SECURITY_NT_NON_UNIQUE 0x00000015u
#define SECURITY_BUILTIN_DOMAIN_RID 0x00000020u
#define DOMAIN_ALIAS_RID_ADMINS 0x00000220u
#define DOMAIN_ALIAS_RID_USERS 0x00000221u
#define DOMAIN_ALIAS_RID_GUESTS 0x00000222u

// Allocates a SID of `count` (1..8) sub-authorities; free it with FreeSid.
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD sub0, DWORD sub1,
                              DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7,
                              PSID* sid);
PVOID FreeSid(PSID sid);
BOOL InitializeSid(PSID sid, PSID_IDENTIFIER_AUTHORITY authority, BYTE count);
BOOL IsValidSid(PSID sid);
DWORD GetLengthSid(PSID sid);
DWORD GetSidLengthRequired(UCHAR subAuthorityCount);
BOOL CopySid(DWORD destinationLength, PSID destination, PSID source);
BOOL EqualSid(PSID a, PSID b);
BOOL EqualPrefixSid(PSID a, PSID b);
PSID_IDENTIFIER_AUTHORITY GetSidIdentifierAuthority(PSID sid);
UCHAR* GetSidSubAuthorityCount(PSID sid);
PDWORD GetSidSubAuthority(PSID sid, DWORD index);
// The well-known SIDs this layer knows (world, local, creator owner/group,
// interactive, authenticated users, local system/service, network service,
// builtin domain, administrators, users, guests). Others fail with
// ERROR_INVALID_PARAMETER. A domain SID argument is not needed for these.
BOOL CreateWellKnownSid(WELL_KNOWN_SID_TYPE type, PSID domainSid, PSID sid, DWORD* size);
BOOL IsWellKnownSid(PSID sid, WELL_KNOWN_SID_TYPE type);

// "S-1-5-21-…" text forms. ConvertSidToStringSidW returns memory to be
// freed with LocalFree; ConvertStringSidToSidW also accepts the SDDL
// abbreviations "WD", "LS"... of the well-known SIDs above and the current
// machine's "BA" (administrators), "BU" (users), "SY" (local system).
BOOL ConvertSidToStringSidW(PSID sid, LPWSTR* text);
BOOL ConvertStringSidToSidW(LPCWSTR text, PSID* sid);

// Names of SIDs: host users and groups (their domain is the machine name
// in upper case), the builtin aliases ("BUILTIN\Administrators",
// "BUILTIN\Users") and the well-known groups ("Everyone", "LOCAL",
// "NT AUTHORITY\SYSTEM", …). A system name other than null, empty or this
// machine fails with ERROR_NONE_MAPPED. Buffer sizes are in characters for
// names and bytes for SIDs; too small gives ERROR_INSUFFICIENT_BUFFER with
// the sizes needed (including the terminating zero for names).
BOOL LookupAccountSidW(LPCWSTR systemName, PSID sid, LPWSTR name, LPDWORD nameLength, LPWSTR domain,
                       LPDWORD domainLength, PSID_NAME_USE use);
BOOL LookupAccountNameW(LPCWSTR systemName, LPCWSTR accountName, PSID sid, LPDWORD sidLength, LPWSTR domain,
                        LPDWORD domainLength, PSID_NAME_USE use);

namespace sonvera::win32 {
// The text form of a SID ("S-1-1-0"); empty for an invalid SID.
std::wstring SidToString(PSID sid);
}  // namespace sonvera::win32
