#include "platform/win32/security/Acl.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/security/AccountSid.h"
#include "platform/win32/security/detail/Identity.h"

using namespace sonvera::win32;

namespace {

DWORD Align4(DWORD n) { return (n + 3u) & ~3u; }

BYTE* AclBytes(PACL acl) { return reinterpret_cast<BYTE*>(acl); }

// Walks the ACEs; false when the ACL's ACEs do not fit its size.
bool AceOffsets(PACL acl, std::vector<DWORD>& offsets, DWORD* end) {
  offsets.clear();
  DWORD pos = sizeof(ACL);
  for (WORD i = 0; i < acl->AceCount; ++i) {
    if (pos + sizeof(ACE_HEADER) > acl->AclSize) return false;
    auto* header = reinterpret_cast<ACE_HEADER*>(AclBytes(acl) + pos);
    if (header->AceSize < sizeof(ACE_HEADER) || pos + header->AceSize > acl->AclSize) return false;
    offsets.push_back(pos);
    pos += header->AceSize;
  }
  if (end) *end = pos;
  return true;
}

BOOL AddKnownAce(PACL acl, DWORD revision, BYTE type, DWORD flags, DWORD mask, PSID sid) {
  if (!IsValidAcl(acl)) return FailWith(ERROR_INVALID_ACL);
  if (!IsValidSid(sid)) return FailWith(ERROR_INVALID_SID);
  if (revision != ACL_REVISION && revision != ACL_REVISION_DS) return FailWith(ERROR_UNKNOWN_REVISION);
  if (flags & ~static_cast<DWORD>(VALID_INHERIT_FLAGS | SUCCESSFUL_ACCESS_ACE_FLAG | FAILED_ACCESS_ACE_FLAG))
    return FailWith(ERROR_INVALID_FLAGS);
  std::vector<DWORD> offsets;
  DWORD end = 0;
  AceOffsets(acl, offsets, &end);
  DWORD size = 8 + GetLengthSid(sid);
  if (end + size > acl->AclSize) return FailWith(ERROR_ALLOTTED_SPACE_EXCEEDED);
  auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(AclBytes(acl) + end);
  ace->Header.AceType = type;
  ace->Header.AceFlags = static_cast<BYTE>(flags);
  ace->Header.AceSize = static_cast<WORD>(size);
  ace->Mask = mask;
  std::memcpy(&ace->SidStart, sid, GetLengthSid(sid));
  acl->AceCount++;
  if (revision > acl->AclRevision) acl->AclRevision = static_cast<BYTE>(revision);
  return TRUE;
}

struct SdParts {
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  PSID owner = nullptr;
  PSID group = nullptr;
  PACL sacl = nullptr;
  PACL dacl = nullptr;
};

bool ReadParts(PSECURITY_DESCRIPTOR descriptor, SdParts& parts) {
  if (!descriptor) return false;
  auto* abs = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  if (abs->Revision != SECURITY_DESCRIPTOR_REVISION) return false;
  parts.control = abs->Control;
  if (abs->Control & SE_SELF_RELATIVE) {
    auto* rel = static_cast<SECURITY_DESCRIPTOR_RELATIVE*>(descriptor);
    BYTE* base = static_cast<BYTE*>(descriptor);
    parts.owner = rel->Owner ? base + rel->Owner : nullptr;
    parts.group = rel->Group ? base + rel->Group : nullptr;
    parts.sacl = (rel->Control & SE_SACL_PRESENT) && rel->Sacl ? reinterpret_cast<PACL>(base + rel->Sacl) : nullptr;
    parts.dacl = (rel->Control & SE_DACL_PRESENT) && rel->Dacl ? reinterpret_cast<PACL>(base + rel->Dacl) : nullptr;
  } else {
    parts.owner = abs->Owner;
    parts.group = abs->Group;
    parts.sacl = (abs->Control & SE_SACL_PRESENT) ? abs->Sacl : nullptr;
    parts.dacl = (abs->Control & SE_DACL_PRESENT) ? abs->Dacl : nullptr;
  }
  return true;
}

SECURITY_DESCRIPTOR* Absolute(PSECURITY_DESCRIPTOR descriptor) {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  if (!sd || sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return nullptr;
  }
  if (sd->Control & SE_SELF_RELATIVE) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return nullptr;
  }
  return sd;
}

DWORD AclLength(PACL acl) { return acl ? acl->AclSize : 0; }

bool ResolveTrustee(PTRUSTEE_W trustee, SidBytes& sid) {
  if (!trustee) return false;
  if (trustee->TrusteeForm == TRUSTEE_IS_SID) {
    PSID s = reinterpret_cast<PSID>(trustee->ptstrName);
    if (!IsValidSid(s)) return false;
    sid.assign(static_cast<BYTE*>(s), static_cast<BYTE*>(s) + GetLengthSid(s));
    return true;
  }
  if (trustee->TrusteeForm == TRUSTEE_IS_NAME && trustee->ptstrName) {
    std::wstring name = trustee->ptstrName;
    if (name == L"CURRENT_USER") {
      sid = detail::ProcessIdentity().user;
      return !sid.empty();
    }
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD sidLength = sizeof buffer;
    WCHAR domain[256];
    DWORD domainLength = 256;
    SID_NAME_USE use;
    if (!LookupAccountNameW(nullptr, name.c_str(), buffer, &sidLength, domain, &domainLength, &use)) return false;
    sid.assign(buffer, buffer + sidLength);
    return true;
  }
  return false;
}

struct AceCopy {
  BYTE type;
  BYTE flags;
  DWORD mask;
  SidBytes sid;
};

std::vector<AceCopy> CopyAces(PACL acl) {
  std::vector<AceCopy> out;
  if (!acl) return out;
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* raw = nullptr;
    if (!GetAce(acl, i, &raw)) break;
    auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
    PSID sid = &ace->SidStart;
    out.push_back({ace->Header.AceType, ace->Header.AceFlags, ace->Mask,
                   SidBytes(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid))});
  }
  return out;
}

}  // namespace

BOOL InitializeAcl(PACL acl, DWORD length, DWORD revision) {
  if (!acl) return FailWith(ERROR_INVALID_PARAMETER);
  if (revision != ACL_REVISION && revision != ACL_REVISION_DS) return FailWith(ERROR_UNKNOWN_REVISION);
  if (length < sizeof(ACL) || length > 0xFFFCu) return FailWith(ERROR_INSUFFICIENT_BUFFER);
  acl->AclRevision = static_cast<BYTE>(revision);
  acl->Sbz1 = 0;
  acl->AclSize = static_cast<WORD>(length & ~3u);
  acl->AceCount = 0;
  acl->Sbz2 = 0;
  return TRUE;
}

BOOL IsValidAcl(PACL acl) {
  if (!acl || acl->AclSize < sizeof(ACL)) return FALSE;
  if (acl->AclRevision < ACL_REVISION || acl->AclRevision > ACL_REVISION_DS) return FALSE;
  std::vector<DWORD> offsets;
  return AceOffsets(acl, offsets, nullptr) ? TRUE : FALSE;
}

BOOL AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid) {
  return AddKnownAce(acl, revision, ACCESS_ALLOWED_ACE_TYPE, 0, mask, sid);
}
BOOL AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid) {
  return AddKnownAce(acl, revision, ACCESS_ALLOWED_ACE_TYPE, flags, mask, sid);
}
BOOL AddAccessDeniedAce(PACL acl, DWORD revision, DWORD mask, PSID sid) {
  return AddKnownAce(acl, revision, ACCESS_DENIED_ACE_TYPE, 0, mask, sid);
}
BOOL AddAccessDeniedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid) {
  return AddKnownAce(acl, revision, ACCESS_DENIED_ACE_TYPE, flags, mask, sid);
}

BOOL AddAce(PACL acl, DWORD revision, DWORD startIndex, LPVOID aceList, DWORD aceListLength) {
  if (!IsValidAcl(acl)) return FailWith(ERROR_INVALID_ACL);
  if (!aceList) return FailWith(ERROR_INVALID_PARAMETER);
  std::vector<DWORD> offsets;
  DWORD end = 0;
  AceOffsets(acl, offsets, &end);
  // Count the ACEs in the list and check they tile it exactly.
  DWORD count = 0, pos = 0;
  while (pos < aceListLength) {
    auto* header = reinterpret_cast<ACE_HEADER*>(static_cast<BYTE*>(aceList) + pos);
    if (header->AceSize < sizeof(ACE_HEADER) || pos + header->AceSize > aceListLength) return FailWith(ERROR_INVALID_PARAMETER);
    pos += header->AceSize;
    ++count;
  }
  if (end + aceListLength > acl->AclSize) return FailWith(ERROR_ALLOTTED_SPACE_EXCEEDED);
  DWORD insertAt = startIndex >= offsets.size() ? end : offsets[startIndex];
  std::memmove(AclBytes(acl) + insertAt + aceListLength, AclBytes(acl) + insertAt, end - insertAt);
  std::memcpy(AclBytes(acl) + insertAt, aceList, aceListLength);
  acl->AceCount = static_cast<WORD>(acl->AceCount + count);
  if (revision > acl->AclRevision) acl->AclRevision = static_cast<BYTE>(revision);
  return TRUE;
}

BOOL GetAce(PACL acl, DWORD index, LPVOID* ace) {
  if (!acl || !ace) return FailWith(ERROR_INVALID_PARAMETER);
  std::vector<DWORD> offsets;
  if (!AceOffsets(acl, offsets, nullptr)) return FailWith(ERROR_INVALID_ACL);
  if (index >= offsets.size()) return FailWith(ERROR_INVALID_PARAMETER);
  *ace = AclBytes(acl) + offsets[index];
  return TRUE;
}

BOOL DeleteAce(PACL acl, DWORD index) {
  if (!IsValidAcl(acl)) return FailWith(ERROR_INVALID_ACL);
  std::vector<DWORD> offsets;
  DWORD end = 0;
  AceOffsets(acl, offsets, &end);
  if (index >= offsets.size()) return FailWith(ERROR_INVALID_PARAMETER);
  DWORD start = offsets[index];
  DWORD size = reinterpret_cast<ACE_HEADER*>(AclBytes(acl) + start)->AceSize;
  std::memmove(AclBytes(acl) + start, AclBytes(acl) + start + size, end - start - size);
  acl->AceCount--;
  return TRUE;
}

BOOL GetAclInformation(PACL acl, LPVOID information, DWORD length, ACL_INFORMATION_CLASS kind) {
  if (!IsValidAcl(acl)) return FailWith(ERROR_INVALID_ACL);
  if (!information) return FailWith(ERROR_INVALID_PARAMETER);
  if (kind == AclRevisionInformation) {
    if (length < sizeof(ACL_REVISION_INFORMATION)) return FailWith(ERROR_INSUFFICIENT_BUFFER);
    static_cast<ACL_REVISION_INFORMATION*>(information)->AclRevision = acl->AclRevision;
    return TRUE;
  }
  if (kind == AclSizeInformation) {
    if (length < sizeof(ACL_SIZE_INFORMATION)) return FailWith(ERROR_INSUFFICIENT_BUFFER);
    std::vector<DWORD> offsets;
    DWORD end = 0;
    AceOffsets(acl, offsets, &end);
    auto* info = static_cast<ACL_SIZE_INFORMATION*>(information);
    info->AceCount = acl->AceCount;
    info->AclBytesInUse = end;
    info->AclBytesFree = acl->AclSize - end;
    return TRUE;
  }
  return FailWith(ERROR_INVALID_PARAMETER);
}

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
  if (!descriptor) return FailWith(ERROR_INVALID_PARAMETER);
  if (revision != SECURITY_DESCRIPTOR_REVISION) return FailWith(ERROR_UNKNOWN_REVISION);
  std::memset(descriptor, 0, sizeof(SECURITY_DESCRIPTOR));
  static_cast<SECURITY_DESCRIPTOR*>(descriptor)->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor) {
  SdParts parts;
  if (!ReadParts(descriptor, parts)) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  if (parts.owner && !IsValidSid(parts.owner)) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  if (parts.group && !IsValidSid(parts.group)) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  if (parts.dacl && !IsValidAcl(parts.dacl)) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  if (parts.sacl && !IsValidAcl(parts.sacl)) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  return TRUE;
}

DWORD GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR descriptor) {
  SdParts parts;
  if (!ReadParts(descriptor, parts)) return 0;
  DWORD length = sizeof(SECURITY_DESCRIPTOR_RELATIVE);
  if (parts.control & SE_SELF_RELATIVE) {
    // The extent of the furthest part.
    auto* rel = static_cast<SECURITY_DESCRIPTOR_RELATIVE*>(descriptor);
    if (parts.owner) length = std::max(length, rel->Owner + GetLengthSid(parts.owner));
    if (parts.group) length = std::max(length, rel->Group + GetLengthSid(parts.group));
    if (parts.sacl) length = std::max(length, rel->Sacl + AclLength(parts.sacl));
    if (parts.dacl) length = std::max(length, rel->Dacl + AclLength(parts.dacl));
    return length;
  }
  length = sizeof(SECURITY_DESCRIPTOR);
  if (parts.owner) length += Align4(GetLengthSid(parts.owner));
  if (parts.group) length += Align4(GetLengthSid(parts.group));
  length += AclLength(parts.sacl) + AclLength(parts.dacl);
  return length;
}

BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, PSECURITY_DESCRIPTOR_CONTROL control,
                                  LPDWORD revision) {
  if (!control || !revision) return FailWith(ERROR_INVALID_PARAMETER);
  SdParts parts;
  if (!ReadParts(descriptor, parts)) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  *control = parts.control;
  *revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, SECURITY_DESCRIPTOR_CONTROL bitsOfInterest,
                                  SECURITY_DESCRIPTOR_CONTROL bitsToSet) {
  constexpr WORD kChangeable = SE_DACL_AUTO_INHERIT_REQ | SE_SACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED |
                               SE_SACL_AUTO_INHERITED | SE_DACL_PROTECTED | SE_SACL_PROTECTED;
  SdParts parts;
  if (!ReadParts(descriptor, parts)) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  if ((bitsOfInterest & ~kChangeable) || (bitsToSet & ~kChangeable)) return FailWith(ERROR_INVALID_PARAMETER);
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  sd->Control = static_cast<WORD>((sd->Control & ~bitsOfInterest) | (bitsToSet & bitsOfInterest));
  return TRUE;
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted) {
  SECURITY_DESCRIPTOR* sd = Absolute(descriptor);
  if (!sd) return FALSE;
  if (present && dacl && !IsValidAcl(dacl)) return FailWith(ERROR_INVALID_ACL);
  sd->Control = static_cast<WORD>(sd->Control & ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
  if (present) {
    sd->Control |= SE_DACL_PRESENT;
    if (defaulted) sd->Control |= SE_DACL_DEFAULTED;
    sd->Dacl = dacl;
  } else {
    sd->Dacl = nullptr;
  }
  return TRUE;
}

BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL present, PACL* dacl, LPBOOL defaulted) {
  if (!present || !dacl || !defaulted) return FailWith(ERROR_INVALID_PARAMETER);
  SdParts parts;
  if (!ReadParts(descriptor, parts)) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  *present = (parts.control & SE_DACL_PRESENT) ? TRUE : FALSE;
  *dacl = parts.dacl;
  *defaulted = (parts.control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
  return TRUE;
}

BOOL SetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL sacl, BOOL defaulted) {
  SECURITY_DESCRIPTOR* sd = Absolute(descriptor);
  if (!sd) return FALSE;
  if (present && sacl && !IsValidAcl(sacl)) return FailWith(ERROR_INVALID_ACL);
  sd->Control = static_cast<WORD>(sd->Control & ~(SE_SACL_PRESENT | SE_SACL_DEFAULTED));
  if (present) {
    sd->Control |= SE_SACL_PRESENT;
    if (defaulted) sd->Control |= SE_SACL_DEFAULTED;
    sd->Sacl = sacl;
  } else {
    sd->Sacl = nullptr;
  }
  return TRUE;
}

BOOL GetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL present, PACL* sacl, LPBOOL defaulted) {
  if (!present || !sacl || !defaulted) return FailWith(ERROR_INVALID_PARAMETER);
  SdParts parts;
  if (!ReadParts(descriptor, parts)) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  *present = (parts.control & SE_SACL_PRESENT) ? TRUE : FALSE;
  *sacl = parts.sacl;
  *defaulted = (parts.control & SE_SACL_DEFAULTED) ? TRUE : FALSE;
  return TRUE;
}

BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID owner, BOOL defaulted) {
  SECURITY_DESCRIPTOR* sd = Absolute(descriptor);
  if (!sd) return FALSE;
  if (owner && !IsValidSid(owner)) return FailWith(ERROR_INVALID_SID);
  sd->Owner = owner;
  sd->Control = static_cast<WORD>((sd->Control & ~SE_OWNER_DEFAULTED) | (defaulted ? SE_OWNER_DEFAULTED : 0));
  return TRUE;
}

BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID* owner, LPBOOL defaulted) {
  if (!owner || !defaulted) return FailWith(ERROR_INVALID_PARAMETER);
  SdParts parts;
  if (!ReadParts(descriptor, parts)) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  *owner = parts.owner;
  *defaulted = (parts.control & SE_OWNER_DEFAULTED) ? TRUE : FALSE;
  return TRUE;
}

BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID group, BOOL defaulted) {
  SECURITY_DESCRIPTOR* sd = Absolute(descriptor);
  if (!sd) return FALSE;
  if (group && !IsValidSid(group)) return FailWith(ERROR_INVALID_SID);
  sd->Group = group;
  sd->Control = static_cast<WORD>((sd->Control & ~SE_GROUP_DEFAULTED) | (defaulted ? SE_GROUP_DEFAULTED : 0));
  return TRUE;
}

BOOL GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID* group, LPBOOL defaulted) {
  if (!group || !defaulted) return FailWith(ERROR_INVALID_PARAMETER);
  SdParts parts;
  if (!ReadParts(descriptor, parts)) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  *group = parts.group;
  *defaulted = (parts.control & SE_GROUP_DEFAULTED) ? TRUE : FALSE;
  return TRUE;
}

BOOL MakeSelfRelativeSD(PSECURITY_DESCRIPTOR absolute, PSECURITY_DESCRIPTOR selfRelative, LPDWORD length) {
  if (!length) return FailWith(ERROR_INVALID_PARAMETER);
  SdParts parts;
  if (!ReadParts(absolute, parts)) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  if (parts.control & SE_SELF_RELATIVE) return FailWith(ERROR_BAD_DESCRIPTOR_FORMAT);
  DWORD need = sizeof(SECURITY_DESCRIPTOR_RELATIVE);
  DWORD saclAt = 0, daclAt = 0, ownerAt = 0, groupAt = 0;
  if (parts.sacl) { saclAt = need; need += AclLength(parts.sacl); }
  if (parts.dacl) { daclAt = need; need += AclLength(parts.dacl); }
  if (parts.owner) { ownerAt = need; need += Align4(GetLengthSid(parts.owner)); }
  if (parts.group) { groupAt = need; need += Align4(GetLengthSid(parts.group)); }
  if (!selfRelative || *length < need) {
    *length = need;
    return FailWith(ERROR_INSUFFICIENT_BUFFER);
  }
  BYTE* out = static_cast<BYTE*>(selfRelative);
  std::memset(out, 0, need);
  auto* rel = reinterpret_cast<SECURITY_DESCRIPTOR_RELATIVE*>(out);
  rel->Revision = SECURITY_DESCRIPTOR_REVISION;
  rel->Control = static_cast<WORD>(parts.control | SE_SELF_RELATIVE);
  if (parts.sacl) std::memcpy(out + saclAt, parts.sacl, AclLength(parts.sacl));
  if (parts.dacl) std::memcpy(out + daclAt, parts.dacl, AclLength(parts.dacl));
  if (parts.owner) std::memcpy(out + ownerAt, parts.owner, GetLengthSid(parts.owner));
  if (parts.group) std::memcpy(out + groupAt, parts.group, GetLengthSid(parts.group));
  rel->Sacl = saclAt;
  rel->Dacl = daclAt;
  rel->Owner = ownerAt;
  rel->Group = groupAt;
  *length = need;
  return TRUE;
}

BOOL MakeAbsoluteSD(PSECURITY_DESCRIPTOR selfRelative, PSECURITY_DESCRIPTOR absolute, LPDWORD absoluteLength,
                    PACL dacl, LPDWORD daclLength, PACL sacl, LPDWORD saclLength, PSID owner, LPDWORD ownerLength,
                    PSID primaryGroup, LPDWORD primaryGroupLength) {
  if (!absoluteLength || !daclLength || !saclLength || !ownerLength || !primaryGroupLength)
    return FailWith(ERROR_INVALID_PARAMETER);
  SdParts parts;
  if (!ReadParts(selfRelative, parts)) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  if (!(parts.control & SE_SELF_RELATIVE)) return FailWith(ERROR_BAD_DESCRIPTOR_FORMAT);
  DWORD needSd = sizeof(SECURITY_DESCRIPTOR), needDacl = AclLength(parts.dacl), needSacl = AclLength(parts.sacl);
  DWORD needOwner = parts.owner ? GetLengthSid(parts.owner) : 0;
  DWORD needGroup = parts.group ? GetLengthSid(parts.group) : 0;
  bool fits = absolute && *absoluteLength >= needSd && (!needDacl || (dacl && *daclLength >= needDacl)) &&
              (!needSacl || (sacl && *saclLength >= needSacl)) && (!needOwner || (owner && *ownerLength >= needOwner)) &&
              (!needGroup || (primaryGroup && *primaryGroupLength >= needGroup));
  if (!fits) {
    *absoluteLength = needSd;
    *daclLength = needDacl;
    *saclLength = needSacl;
    *ownerLength = needOwner;
    *primaryGroupLength = needGroup;
    return FailWith(ERROR_INSUFFICIENT_BUFFER);
  }
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(absolute);
  std::memset(sd, 0, sizeof *sd);
  sd->Revision = SECURITY_DESCRIPTOR_REVISION;
  sd->Control = static_cast<WORD>(parts.control & ~SE_SELF_RELATIVE);
  if (needDacl) { std::memcpy(dacl, parts.dacl, needDacl); sd->Dacl = dacl; }
  if (needSacl) { std::memcpy(sacl, parts.sacl, needSacl); sd->Sacl = sacl; }
  if (needOwner) { std::memcpy(owner, parts.owner, needOwner); sd->Owner = owner; }
  if (needGroup) { std::memcpy(primaryGroup, parts.group, needGroup); sd->Group = primaryGroup; }
  *absoluteLength = needSd;
  *daclLength = needDacl;
  *saclLength = needSacl;
  *ownerLength = needOwner;
  *primaryGroupLength = needGroup;
  return TRUE;
}

void MapGenericMask(PDWORD mask, PGENERIC_MAPPING mapping) {
  if (!mask || !mapping) return;
  DWORD m = *mask;
  if (m & GENERIC_READ) m |= mapping->GenericRead;
  if (m & GENERIC_WRITE) m |= mapping->GenericWrite;
  if (m & GENERIC_EXECUTE) m |= mapping->GenericExecute;
  if (m & GENERIC_ALL) m |= mapping->GenericAll;
  *mask = m & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
}

void BuildTrusteeWithSidW(PTRUSTEE_W trustee, PSID sid) {
  if (!trustee) return;
  trustee->pMultipleTrustee = nullptr;
  trustee->MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
  trustee->TrusteeForm = TRUSTEE_IS_SID;
  trustee->TrusteeType = TRUSTEE_IS_UNKNOWN;
  trustee->ptstrName = reinterpret_cast<LPWSTR>(sid);
}

void BuildTrusteeWithNameW(PTRUSTEE_W trustee, LPWSTR name) {
  if (!trustee) return;
  trustee->pMultipleTrustee = nullptr;
  trustee->MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
  trustee->TrusteeForm = TRUSTEE_IS_NAME;
  trustee->TrusteeType = TRUSTEE_IS_UNKNOWN;
  trustee->ptstrName = name;
}

void BuildExplicitAccessWithNameW(PEXPLICIT_ACCESS_W access, LPWSTR trusteeName, DWORD permissions,
                                  ACCESS_MODE mode, DWORD inheritance) {
  if (!access) return;
  access->grfAccessPermissions = permissions;
  access->grfAccessMode = mode;
  access->grfInheritance = inheritance;
  BuildTrusteeWithNameW(&access->Trustee, trusteeName);
}

DWORD SetEntriesInAclW(ULONG count, PEXPLICIT_ACCESS_W entries, PACL oldAcl, PACL* newAcl) {
  if (!newAcl || (count && !entries)) return ERROR_INVALID_PARAMETER;
  *newAcl = nullptr;
  if (oldAcl && !IsValidAcl(oldAcl)) return ERROR_INVALID_ACL;
  std::vector<AceCopy> aces = CopyAces(oldAcl);
  for (ULONG i = 0; i < count; ++i) {
    const EXPLICIT_ACCESS_W& e = entries[i];
    if (e.grfAccessMode == NOT_USED_ACCESS) continue;
    SidBytes sid;
    if (!ResolveTrustee(const_cast<PTRUSTEE_W>(&e.Trustee), sid))
      return e.Trustee.TrusteeForm == TRUSTEE_IS_NAME ? ERROR_NONE_MAPPED : ERROR_INVALID_PARAMETER;
    auto sameTrustee = [&](const AceCopy& a) {
      return !(a.flags & INHERITED_ACE) && a.sid == sid &&
             (a.type == ACCESS_ALLOWED_ACE_TYPE || a.type == ACCESS_DENIED_ACE_TYPE);
    };
    BYTE flags = static_cast<BYTE>(e.grfInheritance & VALID_INHERIT_FLAGS & ~INHERITED_ACE);
    switch (e.grfAccessMode) {
      case SET_ACCESS:
      case REVOKE_ACCESS:
        std::erase_if(aces, sameTrustee);
        if (e.grfAccessMode == SET_ACCESS) aces.push_back({ACCESS_ALLOWED_ACE_TYPE, flags, e.grfAccessPermissions, sid});
        break;
      case GRANT_ACCESS: {
        // Granted rights are no longer denied; they join an existing allow
        // entry with the same inheritance.
        for (AceCopy& a : aces)
          if (sameTrustee(a) && a.type == ACCESS_DENIED_ACE_TYPE) a.mask &= ~e.grfAccessPermissions;
        std::erase_if(aces, [&](const AceCopy& a) { return sameTrustee(a) && a.type == ACCESS_DENIED_ACE_TYPE && !a.mask; });
        bool merged = false;
        for (AceCopy& a : aces)
          if (sameTrustee(a) && a.type == ACCESS_ALLOWED_ACE_TYPE && a.flags == flags) {
            a.mask |= e.grfAccessPermissions;
            merged = true;
            break;
          }
        if (!merged) aces.push_back({ACCESS_ALLOWED_ACE_TYPE, flags, e.grfAccessPermissions, sid});
        break;
      }
      case DENY_ACCESS:
        aces.push_back({ACCESS_DENIED_ACE_TYPE, flags, e.grfAccessPermissions, sid});
        break;
      default:
        return ERROR_INVALID_PARAMETER;  // audit entries belong in a SACL
    }
  }
  // Canonical order: explicit denies, explicit allows, then inherited entries.
  std::vector<AceCopy> ordered;
  for (const AceCopy& a : aces)
    if (!(a.flags & INHERITED_ACE) && a.type == ACCESS_DENIED_ACE_TYPE) ordered.push_back(a);
  for (const AceCopy& a : aces)
    if (!(a.flags & INHERITED_ACE) && a.type != ACCESS_DENIED_ACE_TYPE) ordered.push_back(a);
  for (const AceCopy& a : aces)
    if (a.flags & INHERITED_ACE) ordered.push_back(a);
  DWORD size = sizeof(ACL);
  for (const AceCopy& a : ordered) size += 8 + static_cast<DWORD>(a.sid.size());
  if (size > 0xFFFCu) return ERROR_ALLOTTED_SPACE_EXCEEDED;
  auto* acl = static_cast<PACL>(LocalAlloc(LPTR, size));
  if (!acl) return ERROR_NOT_ENOUGH_MEMORY;
  InitializeAcl(acl, size, oldAcl ? std::max<DWORD>(oldAcl->AclRevision, ACL_REVISION) : ACL_REVISION);
  for (const AceCopy& a : ordered) {
    if (!AddKnownAce(acl, acl->AclRevision, a.type, a.flags, a.mask, AsPsid(a.sid))) {
      DWORD error = GetLastError();
      LocalFree(acl);
      return error;
    }
  }
  *newAcl = acl;
  return ERROR_SUCCESS;
}

DWORD GetEffectiveRightsFromAclW(PACL acl, PTRUSTEE_W trustee, PACCESS_MASK rights) {
  if (!rights || !trustee) return ERROR_INVALID_PARAMETER;
  if (acl && !IsValidAcl(acl)) return ERROR_INVALID_ACL;
  SidBytes sid;
  if (!ResolveTrustee(trustee, sid)) return trustee->TrusteeForm == TRUSTEE_IS_NAME ? ERROR_NONE_MAPPED : ERROR_INVALID_SID;
  detail::Identity identity = detail::IdentityOfTrustee(AsPsid(sid));
  *rights = detail::EvaluateAcl(acl, identity, nullptr, 0xFFFFFFFFu);
  return ERROR_SUCCESS;
}
