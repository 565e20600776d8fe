#include "platform/win32/security/Token.h"

#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/security/detail/Identity.h"

using namespace sonvera::win32;

namespace {

struct Privilege {
  DWORD luid;
  const wchar_t* name;
};

// The LUIDs Windows gives its well-known privileges.
constexpr Privilege kPrivileges[] = {
    {2, L"SeCreateTokenPrivilege"},      {3, L"SeAssignPrimaryTokenPrivilege"},
    {4, L"SeLockMemoryPrivilege"},       {5, L"SeIncreaseQuotaPrivilege"},
    {6, L"SeMachineAccountPrivilege"},   {7, L"SeTcbPrivilege"},
    {8, L"SeSecurityPrivilege"},         {9, L"SeTakeOwnershipPrivilege"},
    {10, L"SeLoadDriverPrivilege"},      {11, L"SeSystemProfilePrivilege"},
    {12, L"SeSystemtimePrivilege"},      {13, L"SeProfileSingleProcessPrivilege"},
    {14, L"SeIncreaseBasePriorityPrivilege"}, {15, L"SeCreatePagefilePrivilege"},
    {16, L"SeCreatePermanentPrivilege"}, {17, L"SeBackupPrivilege"},
    {18, L"SeRestorePrivilege"},         {19, L"SeShutdownPrivilege"},
    {20, L"SeDebugPrivilege"},           {21, L"SeAuditPrivilege"},
    {22, L"SeSystemEnvironmentPrivilege"}, {23, L"SeChangeNotifyPrivilege"},
    {24, L"SeRemoteShutdownPrivilege"},  {25, L"SeUndockPrivilege"},
    {26, L"SeSyncAgentPrivilege"},       {27, L"SeEnableDelegationPrivilege"},
    {28, L"SeManageVolumePrivilege"},    {29, L"SeImpersonatePrivilege"},
    {30, L"SeCreateGlobalPrivilege"},
};
constexpr DWORD kChangeNotify = 23;

// Which privileges the process token holds and which are enabled; shared by
// every handle to the process token and the impersonation copies made from it.
struct PrivilegeState {
  std::mutex lock;
  std::map<DWORD, DWORD> held;  // luid -> SE_PRIVILEGE_* attributes
};

class Token : public KernelObject {
 public:
  detail::Identity identity;
  TOKEN_TYPE type = TokenPrimary;
  SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
  DWORD access = 0;
  std::shared_ptr<PrivilegeState> privileges;
};

std::shared_ptr<PrivilegeState> ProcessPrivileges() {
  static std::shared_ptr<PrivilegeState> state = [] {
    auto s = std::make_shared<PrivilegeState>();
    if (geteuid() == 0) {
      for (const Privilege& p : kPrivileges) s->held[p.luid] = 0;
    }
    s->held[kChangeNotify] = SE_PRIVILEGE_ENABLED | SE_PRIVILEGE_ENABLED_BY_DEFAULT;
    return s;
  }();
  return state;
}

thread_local std::shared_ptr<Token> t_impersonation;

std::shared_ptr<Token> NewProcessToken() {
  auto token = std::make_shared<Token>();
  token->identity = detail::ProcessIdentity();
  token->privileges = ProcessPrivileges();
  return token;
}

HANDLE Publish(std::shared_ptr<Token> token, DWORD access) {
  // Each handle carries its own granted access over a shared token state.
  auto view = std::make_shared<Token>(*token);
  view->access = access;
  return RegisterHandle(view);
}

std::shared_ptr<Token> TokenOf(HANDLE handle) {
  auto token = LookupHandleAs<Token>(handle);
  if (!token) SetLastError(ERROR_INVALID_HANDLE);
  return token;
}

DWORD MapAccess(DWORD access) {
  GENERIC_MAPPING mapping{TOKEN_READ, 0x000200E0u, 0x00020000u, TOKEN_ALL_ACCESS};
  MapGenericMask(&access, &mapping);
  if (access & MAXIMUM_ALLOWED) access = (access & ~MAXIMUM_ALLOWED) | TOKEN_ALL_ACCESS;
  return access;
}

// Writes SID_AND_ATTRIBUTES entries and their SIDs into one buffer.
struct Layout {
  BYTE* base;
  DWORD next;
  PSID Put(const SidBytes& sid) {
    PSID at = base + next;
    std::memcpy(at, sid.data(), sid.size());
    next += static_cast<DWORD>((sid.size() + 7) & ~size_t{7});
    return at;
  }
};

DWORD SidSpace(const SidBytes& sid) { return static_cast<DWORD>((sid.size() + 7) & ~size_t{7}); }

}  // namespace

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token) {
  if (!token) return FailWith(ERROR_INVALID_PARAMETER);
  if (process != CurrentProcessPseudoHandle()) {
    if (!LookupHandle(process)) return FailWith(ERROR_INVALID_HANDLE);
    return FailWith(ERROR_ACCESS_DENIED);
  }
  *token = Publish(NewProcessToken(), MapAccess(desiredAccess));
  return *token ? TRUE : FALSE;
}

BOOL OpenThreadToken(HANDLE thread, DWORD desiredAccess, BOOL openAsSelf, PHANDLE token) {
  (void)openAsSelf;
  if (!token) return FailWith(ERROR_INVALID_PARAMETER);
  if (thread != CurrentThreadPseudoHandle()) {
    if (!LookupHandle(thread)) return FailWith(ERROR_INVALID_HANDLE);
    return FailWith(ERROR_ACCESS_DENIED);
  }
  if (!t_impersonation) return FailWith(ERROR_NO_TOKEN);
  *token = Publish(t_impersonation, MapAccess(desiredAccess));
  return *token ? TRUE : FALSE;
}

BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level) {
  if (level < SecurityAnonymous || level > SecurityDelegation) return FailWith(ERROR_BAD_IMPERSONATION_LEVEL);
  auto token = NewProcessToken();
  token->type = TokenImpersonation;
  token->level = level;
  t_impersonation = token;
  return TRUE;
}

BOOL RevertToSelf() {
  t_impersonation.reset();
  return TRUE;
}

BOOL DuplicateToken(HANDLE existing, SECURITY_IMPERSONATION_LEVEL level, PHANDLE newToken) {
  if (!newToken) return FailWith(ERROR_INVALID_PARAMETER);
  auto source = TokenOf(existing);
  if (!source) return FALSE;
  if (!(source->access & TOKEN_DUPLICATE)) return FailWith(ERROR_ACCESS_DENIED);
  if (level < SecurityAnonymous || level > SecurityDelegation) return FailWith(ERROR_BAD_IMPERSONATION_LEVEL);
  auto copy = std::make_shared<Token>(*source);
  copy->type = TokenImpersonation;
  copy->level = level;
  *newToken = Publish(copy, TOKEN_IMPERSONATE | TOKEN_QUERY);
  return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID information, DWORD length,
                         PDWORD returnLength) {
  if (!returnLength) return FailWith(ERROR_INVALID_PARAMETER);
  auto t = TokenOf(token);
  if (!t) return FALSE;
  if (!(t->access & TOKEN_QUERY)) return FailWith(ERROR_ACCESS_DENIED);
  const detail::Identity& id = t->identity;
  BYTE* out = static_cast<BYTE*>(information);
  auto need = [&](DWORD size) {
    *returnLength = size;
    if (!information || length < size) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return false;
    }
    return true;
  };
  switch (kind) {
    case TokenUser:
    case TokenOwner:
    case TokenPrimaryGroup: {
      const SidBytes& sid = kind == TokenPrimaryGroup ? GroupSid(id.gid) : id.user;
      DWORD header = kind == TokenUser ? sizeof(TOKEN_USER) : sizeof(PSID);
      header = (header + 7) & ~7u;
      if (!need(header + SidSpace(sid))) return FALSE;
      std::memset(out, 0, header);
      Layout layout{out, header};
      PSID placed = layout.Put(sid);
      if (kind == TokenUser) {
        reinterpret_cast<TOKEN_USER*>(out)->User.Sid = placed;
        reinterpret_cast<TOKEN_USER*>(out)->User.Attributes = 0;
      } else {
        *reinterpret_cast<PSID*>(out) = placed;
      }
      return TRUE;
    }
    case TokenGroups: {
      DWORD header = static_cast<DWORD>(offsetof(TOKEN_GROUPS, Groups) + sizeof(SID_AND_ATTRIBUTES) * id.groups.size());
      header = (header + 7) & ~7u;
      DWORD size = header;
      for (const detail::GroupEntry& g : id.groups) size += SidSpace(g.sid);
      if (!need(size)) return FALSE;
      auto* groups = reinterpret_cast<TOKEN_GROUPS*>(out);
      groups->GroupCount = static_cast<DWORD>(id.groups.size());
      Layout layout{out, header};
      for (size_t i = 0; i < id.groups.size(); ++i) {
        groups->Groups[i].Sid = layout.Put(id.groups[i].sid);
        groups->Groups[i].Attributes = id.groups[i].attributes;
      }
      return TRUE;
    }
    case TokenPrivileges: {
      std::lock_guard<std::mutex> lock(t->privileges->lock);
      DWORD size = static_cast<DWORD>(offsetof(TOKEN_PRIVILEGES, Privileges) +
                                      sizeof(LUID_AND_ATTRIBUTES) * t->privileges->held.size());
      if (!need(size)) return FALSE;
      auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(out);
      privileges->PrivilegeCount = static_cast<DWORD>(t->privileges->held.size());
      size_t i = 0;
      for (const auto& [luid, attributes] : t->privileges->held) {
        privileges->Privileges[i].Luid = {luid, 0};
        privileges->Privileges[i].Attributes = attributes;
        ++i;
      }
      return TRUE;
    }
    case TokenType:
      if (!need(sizeof(TOKEN_TYPE))) return FALSE;
      *reinterpret_cast<TOKEN_TYPE*>(out) = t->type;
      return TRUE;
    case TokenImpersonationLevel:
      if (t->type != TokenImpersonation) return FailWith(ERROR_INVALID_PARAMETER);
      if (!need(sizeof(SECURITY_IMPERSONATION_LEVEL))) return FALSE;
      *reinterpret_cast<SECURITY_IMPERSONATION_LEVEL*>(out) = t->level;
      return TRUE;
    case TokenElevationType:
      if (!need(sizeof(TOKEN_ELEVATION_TYPE))) return FALSE;
      // No split tokens here: every token is the account's full token.
      *reinterpret_cast<TOKEN_ELEVATION_TYPE*>(out) = TokenElevationTypeDefault;
      return TRUE;
    case TokenElevation:
      if (!need(sizeof(TOKEN_ELEVATION))) return FALSE;
      reinterpret_cast<TOKEN_ELEVATION*>(out)->TokenIsElevated = id.elevated ? 1 : 0;
      return TRUE;
    case TokenSessionId:
      if (!need(sizeof(DWORD))) return FALSE;
      *reinterpret_cast<DWORD*>(out) = 1;  // the interactive session
      return TRUE;
    default:
      return FailWith(ERROR_INVALID_PARAMETER);
  }
}

BOOL CheckTokenMembership(HANDLE token, PSID sid, PBOOL isMember) {
  if (!isMember) return FailWith(ERROR_INVALID_PARAMETER);
  if (!IsValidSid(sid)) return FailWith(ERROR_INVALID_SID);
  std::shared_ptr<Token> t;
  if (!token) {
    t = t_impersonation ? t_impersonation : NewProcessToken();
  } else {
    t = TokenOf(token);
    if (!t) return FALSE;
    if (t->type != TokenImpersonation) return FailWith(ERROR_NO_IMPERSONATION_TOKEN);
    if (!(t->access & TOKEN_QUERY)) return FailWith(ERROR_ACCESS_DENIED);
  }
  *isMember = detail::IdentityHasSid(t->identity, sid) ? TRUE : FALSE;
  return TRUE;
}

BOOL IsUserAnAdmin() { return IsAdministratorAccount(geteuid()) ? TRUE : FALSE; }

BOOL LookupPrivilegeValueW(LPCWSTR systemName, LPCWSTR name, PLUID luid) {
  if (!name || !luid) return FailWith(ERROR_INVALID_PARAMETER);
  if (systemName && *systemName) return FailWith(ERROR_NONE_MAPPED);
  for (const Privilege& p : kPrivileges) {
    const wchar_t* a = p.name;
    const wchar_t* b = name;
    while (*a && *b && std::towlower(*a) == std::towlower(*b)) ++a, ++b;
    if (!*a && !*b) {
      *luid = {p.luid, 0};
      return TRUE;
    }
  }
  return FailWith(ERROR_NO_SUCH_PRIVILEGE);
}

BOOL LookupPrivilegeNameW(LPCWSTR systemName, PLUID luid, LPWSTR name, LPDWORD length) {
  if (!luid || !length) return FailWith(ERROR_INVALID_PARAMETER);
  if (systemName && *systemName) return FailWith(ERROR_NONE_MAPPED);
  for (const Privilege& p : kPrivileges) {
    if (luid->HighPart != 0 || luid->LowPart != p.luid) continue;
    DWORD n = static_cast<DWORD>(std::wcslen(p.name));
    if (!name || *length < n + 1) {
      *length = n + 1;
      return FailWith(ERROR_INSUFFICIENT_BUFFER);
    }
    std::wmemcpy(name, p.name, n + 1);
    *length = n;
    return TRUE;
  }
  return FailWith(ERROR_NO_SUCH_PRIVILEGE);
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState, DWORD bufferLength,
                           PTOKEN_PRIVILEGES previousState, PDWORD returnLength) {
  auto t = TokenOf(token);
  if (!t) return FALSE;
  if (!(t->access & TOKEN_ADJUST_PRIVILEGES)) return FailWith(ERROR_ACCESS_DENIED);
  if (!disableAll && !newState) return FailWith(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(t->privileges->lock);
  std::map<DWORD, DWORD>& held = t->privileges->held;
  std::map<DWORD, DWORD> before = held;
  bool all = true;
  if (disableAll) {
    for (auto& [luid, attributes] : held) attributes &= ~SE_PRIVILEGE_ENABLED;
  } else {
    for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
      const LUID_AND_ATTRIBUTES& entry = newState->Privileges[i];
      auto it = entry.Luid.HighPart == 0 ? held.find(entry.Luid.LowPart) : held.end();
      if (it == held.end()) {
        all = false;
        continue;
      }
      if (entry.Attributes & SE_PRIVILEGE_REMOVED) {
        held.erase(it);
      } else if (entry.Attributes & SE_PRIVILEGE_ENABLED) {
        it->second |= SE_PRIVILEGE_ENABLED;
      } else {
        it->second &= ~SE_PRIVILEGE_ENABLED;
      }
    }
  }
  if (previousState || returnLength) {
    // The previous state lists the privileges whose state changed.
    std::vector<std::pair<DWORD, DWORD>> changed;
    for (const auto& [luid, attributes] : before) {
      auto it = held.find(luid);
      if (it == held.end() || it->second != attributes) changed.push_back({luid, attributes});
    }
    DWORD size = static_cast<DWORD>(offsetof(TOKEN_PRIVILEGES, Privileges) + sizeof(LUID_AND_ATTRIBUTES) * changed.size());
    if (returnLength) *returnLength = size;
    if (previousState) {
      if (bufferLength < size) {
        held = before;
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
      }
      previousState->PrivilegeCount = static_cast<DWORD>(changed.size());
      for (size_t i = 0; i < changed.size(); ++i) {
        previousState->Privileges[i].Luid = {changed[i].first, 0};
        previousState->Privileges[i].Attributes = changed[i].second;
      }
    }
  }
  SetLastError(all ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  return TRUE;
}

BOOL AccessCheck(PSECURITY_DESCRIPTOR descriptor, HANDLE clientToken, DWORD desiredAccess,
                 PGENERIC_MAPPING mapping, PPRIVILEGE_SET privileges, LPDWORD privilegesLength,
                 LPDWORD grantedAccess, LPBOOL accessStatus) {
  if (!mapping || !privilegesLength || !grantedAccess || !accessStatus) return FailWith(ERROR_INVALID_PARAMETER);
  auto t = TokenOf(clientToken);
  if (!t) return FALSE;
  if (t->type != TokenImpersonation) return FailWith(ERROR_NO_IMPERSONATION_TOKEN);
  if (t->level < SecurityIdentification) return FailWith(ERROR_BAD_IMPERSONATION_LEVEL);
  if (!(t->access & TOKEN_QUERY)) return FailWith(ERROR_ACCESS_DENIED);
  if (desiredAccess & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL))
    return FailWith(ERROR_GENERIC_NOT_MAPPED);
  if (!IsValidSecurityDescriptor(descriptor)) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  PSID owner = nullptr, group = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
  GetSecurityDescriptorGroup(descriptor, &group, &defaulted);
  if (!owner || !group) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  constexpr DWORD kPrivilegeSetSize = sizeof(PRIVILEGE_SET);
  if (!privileges || *privilegesLength < kPrivilegeSetSize) {
    *privilegesLength = kPrivilegeSetSize;
    return FailWith(ERROR_INSUFFICIENT_BUFFER);
  }
  privileges->PrivilegeCount = 0;
  privileges->Control = 0;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  constexpr ACCESS_MASK kEverything = 0x01FFFFFFu & ~ACCESS_SYSTEM_SECURITY;
  ACCESS_MASK granted = present && dacl ? detail::EvaluateAcl(dacl, t->identity, mapping, kEverything)
                                        : (mapping->GenericAll | STANDARD_RIGHTS_ALL);
  if (detail::IdentityHasSid(t->identity, owner)) granted |= READ_CONTROL | WRITE_DAC;
  DWORD wanted = desiredAccess;
  if (wanted & MAXIMUM_ALLOWED) {
    wanted &= ~MAXIMUM_ALLOWED;
    if ((granted & wanted) == wanted && granted) {
      *grantedAccess = granted;
      *accessStatus = TRUE;
      return TRUE;
    }
  } else if (wanted && (granted & wanted) == wanted) {
    *grantedAccess = wanted;
    *accessStatus = TRUE;
    return TRUE;
  }
  *grantedAccess = 0;
  *accessStatus = FALSE;
  SetLastError(ERROR_ACCESS_DENIED);
  return TRUE;
}
