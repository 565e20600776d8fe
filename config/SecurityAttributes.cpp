#include "config/SecurityAttributes.h"

#include <cstring>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/security/Security.h"

namespace {

void FreeLocal(void*& block) {
  if (block) LocalFree(block);
  block = nullptr;
}

template <typename T>
void FreeLocalAs(T*& block) {
  void* raw = block;
  FreeLocal(raw);
  block = nullptr;
}

DWORD ApplyInformation(int mode) {
  if (mode == 1) return DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION;
  if (mode == 2) return DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
  return DACL_SECURITY_INFORMATION;
}

// Owner `ownerRights`, everyone `everyoneRights` (0: no entry), inherited.
bool BuildOwnerDescriptor(CSecurityAttributes& attributes, DWORD ownerRights, DWORD everyoneRights) {
  CSID owner(-1);
  if (!CSID::InitCurrentUser(owner)) return false;
  if (!attributes.AddAccessEntry(owner, ownerRights, SET_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT)) return false;
  if (everyoneRights && !attributes.AddAccessEntry(0, everyoneRights, SET_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT))
    return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- CSID

CSID::CSID(int kind) { Init(kind); }

CSID::~CSID() { Free(); }

void CSID::Free() {
  if (m_sid) FreeSid(m_sid);
  m_sid = nullptr;
  m_trusteeType = TRUSTEE_IS_INVALID;
}

void CSID::Init(int kind) {
  Free();
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  SID_IDENTIFIER_AUTHORITY local = SECURITY_LOCAL_SID_AUTHORITY;
  SID_IDENTIFIER_AUTHORITY creator = SECURITY_CREATOR_SID_AUTHORITY;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  BOOL ok = FALSE;
  TRUSTEE_TYPE type = TRUSTEE_IS_WELL_KNOWN_GROUP;
  switch (kind) {
    case 0: ok = AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &m_sid); break;
    case 1: ok = AllocateAndInitializeSid(&local, 1, SECURITY_LOCAL_RID, 0, 0, 0, 0, 0, 0, 0, &m_sid); break;
    case 2: ok = AllocateAndInitializeSid(&creator, 1, SECURITY_CREATOR_OWNER_RID, 0, 0, 0, 0, 0, 0, 0, &m_sid); break;
    case 3:
      ok = AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                    &m_sid);
      type = TRUSTEE_IS_GROUP;
      break;
    case 4: ok = AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &m_sid); break;
    default: return;
  }
  if (!ok) {
    m_sid = nullptr;
    return;
  }
  m_trusteeType = type;
}

bool CSID::InitCurrentUser(CSID& sid) {
  sid.Free();
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD needed = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 256);
  BOOL ok = GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &needed);
  CloseHandle(token);
  if (!ok) return false;
  PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  if (!IsValidSid(user)) return false;
  // Copied into a SID of our own so that FreeSid releases it like the others.
  PISID source = static_cast<PISID>(user);
  DWORD sub[8] = {};
  BYTE count = source->SubAuthorityCount;
  if (count == 0 || count > 8) return false;
  for (BYTE i = 0; i < count; ++i) sub[i] = *GetSidSubAuthority(user, i);
  SID_IDENTIFIER_AUTHORITY authority = source->IdentifierAuthority;
  if (!AllocateAndInitializeSid(&authority, count, sub[0], sub[1], sub[2], sub[3], sub[4], sub[5], sub[6], sub[7],
                                &sid.m_sid)) {
    sid.m_sid = nullptr;
    return false;
  }
  sid.m_trusteeType = TRUSTEE_IS_USER;
  return true;
}

// ------------------------------------------------------ CSecurityAttributes

CSecurityAttributes::CSecurityAttributes() = default;

CSecurityAttributes::CSecurityAttributes(int kind, DWORD permissions, ACCESS_MODE mode, DWORD inheritance,
                                         WORD controlBits) {
  if (AddAccessEntry(kind, permissions, mode, inheritance) && controlBits != 0) SetControl(controlBits, controlBits);
}

CSecurityAttributes::CSecurityAttributes(const SECURITY_ATTRIBUTES* other) {
  if (!other || other == reinterpret_cast<const SECURITY_ATTRIBUTES*>(static_cast<intptr_t>(-1))) return;
  if (!other->lpSecurityDescriptor) return;
  CopyFrom(other->lpSecurityDescriptor);
}

CSecurityAttributes::CSecurityAttributes(const wchar_t* objectName, SE_OBJECT_TYPE type) {
  if (!objectName) return;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = GetNamedSecurityInfoW(objectName, type, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                      nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return;
  CopyFrom(descriptor);
  LocalFree(descriptor);
}

CSecurityAttributes::~CSecurityAttributes() { FreeAll(); }

void CSecurityAttributes::FreeAll() {
  FreeLocal(m_descriptor);
  FreeLocalAs(m_dacl);
  FreeLocalAs(m_sacl);
  FreeLocal(m_owner);
  FreeLocal(m_group);
}

bool CSecurityAttributes::CopyFrom(PSECURITY_DESCRIPTOR source) {
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(source, &control, &revision)) return false;
  void* selfRelative = source;
  void* temporary = nullptr;
  if (!(control & SE_SELF_RELATIVE)) {
    DWORD length = 0;
    MakeSelfRelativeSD(source, nullptr, &length);
    if (length == 0) return false;
    temporary = LocalAlloc(LPTR, length);
    if (!temporary) return false;
    if (!MakeSelfRelativeSD(source, temporary, &length)) {
      LocalFree(temporary);
      return false;
    }
    selfRelative = temporary;
  }
  bool ok = false;
  do {
    m_descriptor = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
    if (!m_descriptor) break;
    DWORD absoluteLength = SECURITY_DESCRIPTOR_MIN_LENGTH, daclLength = 0, saclLength = 0, ownerLength = 0,
          groupLength = 0;
    MakeAbsoluteSD(selfRelative, nullptr, &absoluteLength, nullptr, &daclLength, nullptr, &saclLength, nullptr,
                   &ownerLength, nullptr, &groupLength);
    if (daclLength == 0 && saclLength == 0 && ownerLength == 0 && groupLength == 0) {
      // Nothing but the header: an empty absolute descriptor of our own.
      ok = InitializeSecurityDescriptor(m_descriptor, SECURITY_DESCRIPTOR_REVISION) != FALSE;
      break;
    }
    if (daclLength) m_dacl = static_cast<PACL>(LocalAlloc(LPTR, daclLength));
    if (saclLength) m_sacl = static_cast<PACL>(LocalAlloc(LPTR, saclLength));
    if (ownerLength) m_owner = LocalAlloc(LPTR, ownerLength);
    if (groupLength) m_group = LocalAlloc(LPTR, groupLength);
    if ((daclLength && !m_dacl) || (saclLength && !m_sacl) || (ownerLength && !m_owner) || (groupLength && !m_group))
      break;
    absoluteLength = SECURITY_DESCRIPTOR_MIN_LENGTH;
    ok = MakeAbsoluteSD(selfRelative, m_descriptor, &absoluteLength, m_dacl, &daclLength, m_sacl, &saclLength,
                        m_owner, &ownerLength, m_group, &groupLength) != FALSE;
  } while (false);
  if (temporary) LocalFree(temporary);
  if (!ok) FreeAll();
  return ok;
}

SECURITY_ATTRIBUTES* CSecurityAttributes::Get() {
  if (!m_descriptor) return nullptr;
  m_attributes.nLength = sizeof(SECURITY_ATTRIBUTES);
  m_attributes.lpSecurityDescriptor = m_descriptor;
  m_attributes.bInheritHandle = FALSE;
  return &m_attributes;
}

bool CSecurityAttributes::AddAccessEntry(int kind, DWORD permissions, ACCESS_MODE mode, DWORD inheritance) {
  CSID sid(kind);
  if (sid.IsEmpty()) return false;
  return AddAccessEntry(sid, permissions, mode, inheritance);
}

bool CSecurityAttributes::AddAccessEntry(const CSID& sid, DWORD permissions, ACCESS_MODE mode, DWORD inheritance) {
  if (sid.IsEmpty()) return false;
  EXPLICIT_ACCESS_W entry{};
  entry.grfAccessPermissions = permissions;
  entry.grfAccessMode = mode;
  entry.grfInheritance = inheritance;
  entry.Trustee.pMultipleTrustee = nullptr;
  entry.Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entry.Trustee.TrusteeType = sid.GetTrusteeType();
  entry.Trustee.ptstrName = static_cast<LPWSTR>(sid.GetSid());
  return MergeAccessEntry(&entry);
}

bool CSecurityAttributes::EnsureDescriptor() {
  if (m_descriptor) return true;
  m_descriptor = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
  if (!m_descriptor) return false;
  if (!InitializeSecurityDescriptor(m_descriptor, SECURITY_DESCRIPTOR_REVISION)) {
    FreeLocal(m_descriptor);
    return false;
  }
  return true;
}

bool CSecurityAttributes::MergeAccessEntry(const EXPLICIT_ACCESS_W* entry) {
  if (!entry) return false;
  PACL merged = nullptr;
  EXPLICIT_ACCESS_W copy = *entry;
  DWORD error = SetEntriesInAclW(1, &copy, m_dacl, &merged);
  if (error != ERROR_SUCCESS || !merged) {
    SetLastError(error);
    return false;
  }
  if (!EnsureDescriptor()) {
    LocalFree(merged);
    return false;
  }
  FreeLocalAs(m_dacl);
  m_dacl = merged;
  return SetSecurityDescriptorDacl(m_descriptor, TRUE, m_dacl, FALSE) != FALSE;
}

DWORD CSecurityAttributes::GetEffectiveRights(const CSID& sid, ACCESS_MASK* rights) const {
  if (sid.IsEmpty()) return ERROR_INVALID_HANDLE;
  TRUSTEE_W trustee{};
  trustee.TrusteeForm = TRUSTEE_IS_SID;
  trustee.TrusteeType = sid.GetTrusteeType();
  trustee.ptstrName = static_cast<LPWSTR>(sid.GetSid());
  return GetEffectiveRightsFromAclW(m_dacl, &trustee, rights);
}

bool CSecurityAttributes::ApplyToObject(const wchar_t* name, SE_OBJECT_TYPE type, int mode) const {
  if (!name) return false;
  std::wstring copy(name);
  DWORD error = SetNamedSecurityInfoW(copy.data(), type, ApplyInformation(mode), nullptr, nullptr, m_dacl, nullptr);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return false;
  }
  return true;
}

bool CSecurityAttributes::ApplyToHandle(HANDLE handle, SE_OBJECT_TYPE type, int mode) const {
  if (!handle) return false;
  DWORD error = SetSecurityInfo(handle, type, ApplyInformation(mode), nullptr, nullptr, m_dacl, nullptr);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return false;
  }
  return true;
}

bool CSecurityAttributes::SetControl(WORD bitsOfInterest, WORD bitsToSet) {
  if (!m_descriptor) return false;
  return SetSecurityDescriptorControl(m_descriptor, bitsOfInterest, bitsToSet) != FALSE;
}

bool CSecurityAttributes::SharedFolder(CSecurityAttributes& attributes) {
  if (BuildOwnerDescriptor(attributes, GENERIC_ALL, GENERIC_READ | GENERIC_EXECUTE)) return true;
  attributes.FreeAll();
  return false;
}

bool CSecurityAttributes::SharedFile(CSecurityAttributes& attributes) {
  if (BuildOwnerDescriptor(attributes, GENERIC_READ | GENERIC_WRITE | DELETE, GENERIC_READ)) return true;
  attributes.FreeAll();
  return false;
}

bool CSecurityAttributes::PrivateFolder(CSecurityAttributes& attributes) {
  if (BuildOwnerDescriptor(attributes, GENERIC_ALL, 0)) return true;
  attributes.FreeAll();
  return false;
}

bool CSecurityAttributes::PrivateFile(CSecurityAttributes& attributes) {
  if (BuildOwnerDescriptor(attributes, GENERIC_READ | GENERIC_WRITE | DELETE, 0)) return true;
  attributes.FreeAll();
  return false;
}

// ------------------------------------------------------ IsUserInBuiltinGroup

bool IsUserInBuiltinGroup(DWORD relativeId) {
  using AllocateFn = BOOL (*)(PSID_IDENTIFIER_AUTHORITY, BYTE, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                              DWORD, PSID*);
  using CheckFn = BOOL (*)(HANDLE, PSID, PBOOL);
  using FreeFn = PVOID (*)(PSID);
  // The check runs through the functions of advapi32 bound by name, as the
  // program did where they might be missing. Unlike the original, a check
  // that cannot run answers "not a member": it guards administrative steps.
  HMODULE module = LoadLibraryW(L"advapi32.dll");
  if (!module) return false;
  auto allocate = reinterpret_cast<AllocateFn>(GetProcAddress(module, "AllocateAndInitializeSid"));
  auto check = reinterpret_cast<CheckFn>(GetProcAddress(module, "CheckTokenMembership"));
  auto free = reinterpret_cast<FreeFn>(GetProcAddress(module, "FreeSid"));
  bool member = false;
  if (allocate && check && free) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID group = nullptr;
    if (allocate(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, relativeId, 0, 0, 0, 0, 0, 0, &group)) {
      BOOL isMember = FALSE;
      member = check(nullptr, group, &isMember) && isMember;
      free(group);
    }
  }
  FreeLibrary(module);
  return member;
}
