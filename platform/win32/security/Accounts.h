#pragma once
// Local accounts (NetUserEnum) and account rights (the LSA policy) from the
// host's password and group databases.
//
// Interactive accounts are those with uid >= 1000 (not 65534, "nobody") and
// a login shell (not nologin, false or empty). Root is not listed: it plays
// the part of the built-in Administrator, which Windows hides from logon.
// An account whose password is locked in /etc/shadow ("!") is disabled
// (UF_ACCOUNTDISABLE) when the shadow file is readable (root only);
// passwords never expire here (UF_DONT_EXPIRE_PASSWD).
//
// Account rights: a user with a login shell holds SeInteractiveLogonRight,
// one without holds SeDenyInteractiveLogonRight; groups and well-known SIDs
// hold no rights of their own (STATUS_OBJECT_NAME_NOT_FOUND, as Windows
// answers for an account without explicit rights).

#include "platform/win32/security/Sid.h"

typedef DWORD NET_API_STATUS;
#define NERR_Success 0u
#define NERR_BufTooSmall 2123u
#define NERR_InvalidComputer 2351u
#define MAX_PREFERRED_LENGTH (static_cast<DWORD>(-1))

#define FILTER_TEMP_DUPLICATE_ACCOUNT 0x0001u
#define FILTER_NORMAL_ACCOUNT 0x0002u

#define UF_SCRIPT 0x0001u
#define UF_ACCOUNTDISABLE 0x0002u
#define UF_LOCKOUT 0x0010u
#define UF_PASSWD_NOTREQD 0x0020u
#define UF_PASSWD_CANT_CHANGE 0x0040u
#define UF_NORMAL_ACCOUNT 0x0200u
#define UF_DONT_EXPIRE_PASSWD 0x10000u

#define USER_PRIV_GUEST 0u
#define USER_PRIV_USER 1u
#define USER_PRIV_ADMIN 2u
#define TIMEQ_FOREVER (static_cast<DWORD>(-1))
#define USER_MAXSTORAGE_UNLIMITED (static_cast<DWORD>(-1))

typedef struct _USER_INFO_0 {
  LPWSTR usri0_name;
} USER_INFO_0, *PUSER_INFO_0, *LPUSER_INFO_0;

typedef struct _USER_INFO_1 {
  LPWSTR usri1_name;
  LPWSTR usri1_password;
  DWORD usri1_password_age;
  DWORD usri1_priv;
  LPWSTR usri1_home_dir;
  LPWSTR usri1_comment;
  DWORD usri1_flags;
  LPWSTR usri1_script_path;
} USER_INFO_1, *PUSER_INFO_1, *LPUSER_INFO_1;

typedef struct _USER_INFO_3 {
  LPWSTR usri3_name;
  LPWSTR usri3_password;
  DWORD usri3_password_age;
  DWORD usri3_priv;
  LPWSTR usri3_home_dir;
  LPWSTR usri3_comment;
  DWORD usri3_flags;
  LPWSTR usri3_script_path;
  DWORD usri3_auth_flags;
  LPWSTR usri3_full_name;
  LPWSTR usri3_usr_comment;
  LPWSTR usri3_parms;
  LPWSTR usri3_workstations;
  DWORD usri3_last_logon;
  DWORD usri3_last_logoff;
  DWORD usri3_acct_expires;
  DWORD usri3_max_storage;
  DWORD usri3_units_per_week;
  PBYTE usri3_logon_hours;
  DWORD usri3_bad_pw_count;
  DWORD usri3_num_logons;
  LPWSTR usri3_logon_server;
  DWORD usri3_country_code;
  DWORD usri3_code_page;
  DWORD usri3_user_id;
  DWORD usri3_primary_group_id;
  LPWSTR usri3_profile;
  LPWSTR usri3_home_dir_drive;
  DWORD usri3_password_expired;
} USER_INFO_3, *PUSER_INFO_3, *LPUSER_INFO_3;

// Levels 0, 1 and 3; the server must be null, empty or this machine. With a
// preferred length other than MAX_PREFERRED_LENGTH the accounts come in
// batches: ERROR_MORE_DATA while more follow, resumed through `resume`.
NET_API_STATUS NetUserEnum(LPCWSTR serverName, DWORD level, DWORD filter, LPBYTE* buffer, DWORD preferredMaxLength,
                           LPDWORD entriesRead, LPDWORD totalEntries, LPDWORD resume);
NET_API_STATUS NetApiBufferFree(LPVOID buffer);

// LSA
typedef LONG NTSTATUS;
typedef PVOID LSA_HANDLE, *PLSA_HANDLE;
#define STATUS_SUCCESS (static_cast<NTSTATUS>(0x00000000))
#define STATUS_ACCESS_DENIED (static_cast<NTSTATUS>(0xC0000022u))
#define STATUS_INVALID_HANDLE (static_cast<NTSTATUS>(0xC0000008u))
#define STATUS_INVALID_PARAMETER (static_cast<NTSTATUS>(0xC000000Du))
#define STATUS_OBJECT_NAME_NOT_FOUND (static_cast<NTSTATUS>(0xC0000034u))
#define STATUS_NO_MEMORY (static_cast<NTSTATUS>(0xC0000017u))
#define STATUS_NO_SUCH_PRIVILEGE (static_cast<NTSTATUS>(0xC0000060u))
#define LSA_SUCCESS(status) ((status) >= 0)

typedef struct _LSA_UNICODE_STRING {
  USHORT Length;         // bytes, without terminator
  USHORT MaximumLength;  // bytes
  PWSTR Buffer;
} LSA_UNICODE_STRING, *PLSA_UNICODE_STRING;

typedef struct _LSA_OBJECT_ATTRIBUTES {
  ULONG Length;
  HANDLE RootDirectory;
  PLSA_UNICODE_STRING ObjectName;
  ULONG Attributes;
  PVOID SecurityDescriptor;
  PVOID SecurityQualityOfService;
} LSA_OBJECT_ATTRIBUTES, *PLSA_OBJECT_ATTRIBUTES;

#define POLICY_VIEW_LOCAL_INFORMATION 0x00000001u
#define POLICY_VIEW_AUDIT_INFORMATION 0x00000002u
#define POLICY_GET_PRIVATE_INFORMATION 0x00000004u
#define POLICY_TRUST_ADMIN 0x00000008u
#define POLICY_CREATE_ACCOUNT 0x00000010u
#define POLICY_CREATE_SECRET 0x00000020u
#define POLICY_CREATE_PRIVILEGE 0x00000040u
#define POLICY_SET_DEFAULT_QUOTA_LIMITS 0x00000080u
#define POLICY_SET_AUDIT_REQUIREMENTS 0x00000100u
#define POLICY_AUDIT_LOG_ADMIN 0x00000200u
#define POLICY_SERVER_ADMIN 0x00000400u
#define POLICY_LOOKUP_NAMES 0x00000800u
#define POLICY_ALL_ACCESS 0x000F0FFFu

// Reading the policy is open to every account; write access (creating
// accounts or privileges, administering the server) needs root
// (STATUS_ACCESS_DENIED otherwise).
NTSTATUS LsaOpenPolicy(PLSA_UNICODE_STRING systemName, PLSA_OBJECT_ATTRIBUTES attributes, ACCESS_MASK access,
                       PLSA_HANDLE policy);
NTSTATUS LsaEnumerateAccountRights(LSA_HANDLE policy, PSID account, PLSA_UNICODE_STRING* rights, PULONG count);
NTSTATUS LsaFreeMemory(PVOID buffer);
NTSTATUS LsaClose(LSA_HANDLE policy);
ULONG LsaNtStatusToWinError(NTSTATUS status);
