#include "platform/win32/security/Accounts.h"

#include <pwd.h>
#include <shadow.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/security/AccountSid.h"

using namespace sonvera::win32;

namespace {

struct Account {
  std::wstring name;
  std::wstring fullName;
  std::wstring home;
  uint32_t uid;
  uint32_t gid;
  DWORD flags;
  bool admin;
};

bool HasLoginShell(const char* shell) {
  if (!shell || !*shell) return false;
  std::string s = shell;
  size_t slash = s.rfind('/');
  std::string base = slash == std::string::npos ? s : s.substr(slash + 1);
  return base != "nologin" && base != "false" && base != "sync" && base != "shutdown" && base != "halt";
}

bool IsInteractive(const passwd& pw) {
  return pw.pw_uid >= 1000 && pw.pw_uid != 65534 && HasLoginShell(pw.pw_shell);
}

std::vector<Account> InteractiveAccounts() {
  std::vector<Account> out;
  std::set<uid_t> seen;
  // getpwent is not thread-safe; serialise our own use of it.
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  setpwent();
  while (passwd* pw = getpwent()) {
    if (!IsInteractive(*pw) || !seen.insert(pw->pw_uid).second) continue;
    Account a;
    a.name = Utf8ToWide(pw->pw_name);
    std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
    a.fullName = Utf8ToWide(gecos.substr(0, gecos.find(',')));
    a.home = pw->pw_dir && *pw->pw_dir == '/' ? HostToMappedPath(pw->pw_dir) : std::wstring();
    a.uid = pw->pw_uid;
    a.gid = pw->pw_gid;
    a.flags = UF_SCRIPT | UF_NORMAL_ACCOUNT | UF_DONT_EXPIRE_PASSWD;
    out.push_back(std::move(a));
  }
  endpwent();
  for (Account& a : out) {
    a.admin = IsAdministratorAccount(a.uid);
    // A locked password disables the account; only root can see it.
    std::string name = WideToUtf8(a.name);
    spwd buf{};
    spwd* sp = nullptr;
    std::vector<char> storage(4096);
    if (getspnam_r(name.c_str(), &buf, storage.data(), storage.size(), &sp) == 0 && sp && sp->sp_pwdp &&
        sp->sp_pwdp[0] == '!')
      a.flags |= UF_ACCOUNTDISABLE;
  }
  return out;
}

bool IsThisMachine(LPCWSTR server) {
  if (!server || !*server) return true;
  std::wstring s = server;
  while (!s.empty() && s[0] == L'\\') s.erase(0, 1);
  std::wstring self = MachineName();
  if (s == L"." || s == L"localhost") return true;
  if (s.size() != self.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (static_cast<wchar_t>(std::towupper(s[i])) != self[i]) return false;
  return true;
}

// Strings go after the fixed records in the same block.
struct StringArea {
  std::vector<std::wstring> texts;
  size_t chars = 0;
  void Add(const std::wstring& t) {
    texts.push_back(t);
    chars += t.size() + 1;
  }
};

size_t RecordSize(DWORD level) {
  switch (level) {
    case 0: return sizeof(USER_INFO_0);
    case 1: return sizeof(USER_INFO_1);
    case 3: return sizeof(USER_INFO_3);
    default: return 0;
  }
}

struct Policy {
  ACCESS_MASK access;
};
std::mutex g_policyLock;
std::set<Policy*>& Policies() {
  static std::set<Policy*> policies;
  return policies;
}

}  // namespace

NET_API_STATUS NetUserEnum(LPCWSTR serverName, DWORD level, DWORD filter, LPBYTE* buffer, DWORD preferredMaxLength,
                           LPDWORD entriesRead, LPDWORD totalEntries, LPDWORD resume) {
  if (!buffer || !entriesRead || !totalEntries) return ERROR_INVALID_PARAMETER;
  *buffer = nullptr;
  *entriesRead = 0;
  *totalEntries = 0;
  size_t recordSize = RecordSize(level);
  if (!recordSize) return ERROR_INVALID_LEVEL;
  if (!IsThisMachine(serverName)) return NERR_InvalidComputer;
  std::vector<Account> accounts;
  // Only normal accounts exist here; other filters match nothing.
  if (filter == 0 || (filter & FILTER_NORMAL_ACCOUNT)) accounts = InteractiveAccounts();
  size_t start = resume ? *resume : 0;
  if (start > accounts.size()) start = accounts.size();
  size_t remaining = accounts.size() - start;
  size_t batch = remaining;
  if (preferredMaxLength != MAX_PREFERRED_LENGTH) {
    size_t perEntry = recordSize + 64 * sizeof(WCHAR);
    batch = std::min(remaining, std::max<size_t>(1, preferredMaxLength / perEntry));
  }
  *totalEntries = static_cast<DWORD>(accounts.size());
  StringArea strings;
  for (size_t i = start; i < start + batch; ++i) {
    const Account& a = accounts[i];
    strings.Add(a.name);
    if (level >= 1) {
      strings.Add(a.home);
      strings.Add(L"");
      strings.Add(L"");
    }
    if (level == 3) {
      strings.Add(a.fullName);
      strings.Add(L"");
      strings.Add(L"");
      strings.Add(L"");
      strings.Add(L"\\\\*");
      strings.Add(L"");
      strings.Add(L"");
    }
  }
  size_t fixed = recordSize * batch;
  fixed = (fixed + 7) & ~size_t{7};
  auto* block = static_cast<BYTE*>(std::calloc(1, fixed + strings.chars * sizeof(WCHAR) + 8));
  if (!block) return ERROR_NOT_ENOUGH_MEMORY;
  auto* text = reinterpret_cast<WCHAR*>(block + fixed);
  size_t next = 0;
  auto place = [&]() {
    const std::wstring& t = strings.texts[next++];
    WCHAR* at = text;
    std::wmemcpy(text, t.c_str(), t.size() + 1);
    text += t.size() + 1;
    return at;
  };
  for (size_t i = 0; i < batch; ++i) {
    const Account& a = accounts[start + i];
    DWORD priv = a.admin ? USER_PRIV_ADMIN : USER_PRIV_USER;
    if (level == 0) {
      reinterpret_cast<USER_INFO_0*>(block)[i].usri0_name = place();
    } else if (level == 1) {
      USER_INFO_1& u = reinterpret_cast<USER_INFO_1*>(block)[i];
      u.usri1_name = place();
      u.usri1_password = nullptr;
      u.usri1_priv = priv;
      u.usri1_home_dir = place();
      u.usri1_comment = place();
      u.usri1_flags = a.flags;
      u.usri1_script_path = place();
    } else {
      USER_INFO_3& u = reinterpret_cast<USER_INFO_3*>(block)[i];
      u.usri3_name = place();
      u.usri3_password = nullptr;
      u.usri3_priv = priv;
      u.usri3_home_dir = place();
      u.usri3_comment = place();
      u.usri3_flags = a.flags;
      u.usri3_script_path = place();
      u.usri3_full_name = place();
      u.usri3_usr_comment = place();
      u.usri3_parms = place();
      u.usri3_workstations = place();
      u.usri3_logon_server = place();
      u.usri3_profile = place();
      u.usri3_home_dir_drive = place();
      u.usri3_acct_expires = TIMEQ_FOREVER;
      u.usri3_max_storage = USER_MAXSTORAGE_UNLIMITED;
      u.usri3_units_per_week = 168;
      SidBytes userSid = UserSid(a.uid), groupSid = GroupSid(a.gid);
      u.usri3_user_id = userSid.empty() ? 0 : *GetSidSubAuthority(AsPsid(userSid), 4);
      u.usri3_primary_group_id = groupSid.empty() ? 0 : *GetSidSubAuthority(AsPsid(groupSid), 4);
      u.usri3_password_expired = 0;
    }
  }
  *buffer = block;
  *entriesRead = static_cast<DWORD>(batch);
  bool more = start + batch < accounts.size();
  if (resume) *resume = more ? static_cast<DWORD>(start + batch) : 0;
  return more ? ERROR_MORE_DATA : NERR_Success;
}

NET_API_STATUS NetApiBufferFree(LPVOID buffer) {
  std::free(buffer);
  return NERR_Success;
}

NTSTATUS LsaOpenPolicy(PLSA_UNICODE_STRING systemName, PLSA_OBJECT_ATTRIBUTES attributes, ACCESS_MASK access,
                       PLSA_HANDLE policy) {
  (void)attributes;
  if (!policy) return STATUS_INVALID_PARAMETER;
  if (systemName && systemName->Buffer && systemName->Length) {
    std::wstring name(systemName->Buffer, systemName->Length / sizeof(WCHAR));
    if (!IsThisMachine(name.c_str())) return STATUS_INVALID_PARAMETER;
  }
  constexpr ACCESS_MASK kWriteRights = POLICY_TRUST_ADMIN | POLICY_CREATE_ACCOUNT | POLICY_CREATE_SECRET |
                                       POLICY_CREATE_PRIVILEGE | POLICY_SET_DEFAULT_QUOTA_LIMITS |
                                       POLICY_SET_AUDIT_REQUIREMENTS | POLICY_AUDIT_LOG_ADMIN | POLICY_SERVER_ADMIN |
                                       0x10000000u /* GENERIC_ALL */ | 0x40000000u /* GENERIC_WRITE */;
  if ((access & kWriteRights) && geteuid() != 0) return STATUS_ACCESS_DENIED;
  auto* p = new Policy{access};
  std::lock_guard<std::mutex> lock(g_policyLock);
  Policies().insert(p);
  *policy = p;
  return STATUS_SUCCESS;
}

NTSTATUS LsaEnumerateAccountRights(LSA_HANDLE policy, PSID account, PLSA_UNICODE_STRING* rights, PULONG count) {
  if (!rights || !count) return STATUS_INVALID_PARAMETER;
  {
    std::lock_guard<std::mutex> lock(g_policyLock);
    if (!Policies().count(static_cast<Policy*>(policy))) return STATUS_INVALID_HANDLE;
  }
  if (!IsValidSid(account)) return STATUS_INVALID_PARAMETER;
  uint32_t uid = 0;
  if (!UidOfSid(account, &uid)) return STATUS_OBJECT_NAME_NOT_FOUND;
  passwd pwBuf{};
  passwd* pw = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(uid, &pwBuf, buf.data(), buf.size(), &pw) != 0 || !pw) return STATUS_OBJECT_NAME_NOT_FOUND;
  const wchar_t* right = HasLoginShell(pw->pw_shell) ? L"SeInteractiveLogonRight" : L"SeDenyInteractiveLogonRight";
  size_t chars = std::wcslen(right);
  auto* block = static_cast<BYTE*>(std::calloc(1, sizeof(LSA_UNICODE_STRING) + (chars + 1) * sizeof(WCHAR)));
  if (!block) return STATUS_NO_MEMORY;
  auto* entry = reinterpret_cast<LSA_UNICODE_STRING*>(block);
  auto* text = reinterpret_cast<WCHAR*>(block + sizeof(LSA_UNICODE_STRING));
  std::wmemcpy(text, right, chars + 1);
  entry->Buffer = text;
  entry->Length = static_cast<USHORT>(chars * sizeof(WCHAR));
  entry->MaximumLength = static_cast<USHORT>((chars + 1) * sizeof(WCHAR));
  *rights = entry;
  *count = 1;
  return STATUS_SUCCESS;
}

NTSTATUS LsaFreeMemory(PVOID buffer) {
  std::free(buffer);
  return STATUS_SUCCESS;
}

NTSTATUS LsaClose(LSA_HANDLE policy) {
  std::lock_guard<std::mutex> lock(g_policyLock);
  auto it = Policies().find(static_cast<Policy*>(policy));
  if (it == Policies().end()) return STATUS_INVALID_HANDLE;
  delete *it;
  Policies().erase(it);
  return STATUS_SUCCESS;
}

ULONG LsaNtStatusToWinError(NTSTATUS status) {
  switch (status) {
    case STATUS_SUCCESS: return ERROR_SUCCESS;
    case STATUS_ACCESS_DENIED: return ERROR_ACCESS_DENIED;
    case STATUS_INVALID_HANDLE: return ERROR_INVALID_HANDLE;
    case STATUS_INVALID_PARAMETER: return ERROR_INVALID_PARAMETER;
    case STATUS_OBJECT_NAME_NOT_FOUND: return ERROR_FILE_NOT_FOUND;
    case STATUS_NO_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    case STATUS_NO_SUCH_PRIVILEGE: return ERROR_NO_SUCH_PRIVILEGE;
    default: return ERROR_GEN_FAILURE;
  }
}
