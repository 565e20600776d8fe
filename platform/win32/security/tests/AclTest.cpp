// ACLs and descriptors: building, merging, converting, evaluating.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/security/Security.h"

namespace {

using sonvera::win32::AsPsid;
using sonvera::win32::MakeSid;
using sonvera::win32::SidBytes;

// MakeSid takes the identifier authority and then the sub-authorities, so these three are S-1-1-0,
// S-1-2-0 and S-1-5-18. With one sub-authority each they take 8 + 4 = 12 bytes, which the size
// sums in BuildAndInspect rely on.
const SidBytes kEveryone = MakeSid(1, {0});
const SidBytes kLocal = MakeSid(2, {0});
const SidBytes kSystem = MakeSid(5, {18});

// The trustee refers to the SID by pointer, so the SidBytes passed in must outlive the returned
// entry. The constants above do.
EXPLICIT_ACCESS_W Entry(const SidBytes& sid, DWORD rights, ACCESS_MODE mode, DWORD inheritance) {
  EXPLICIT_ACCESS_W e{};
  e.grfAccessPermissions = rights;
  e.grfAccessMode = mode;
  e.grfInheritance = inheritance;
  BuildTrusteeWithSidW(&e.Trustee, AsPsid(sid));
  // Set after the build call, because that call fills in the trustee's type itself.
  e.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  return e;
}

// The index must be below AceCount. Deny entries are read through the same type, since allowed and
// denied ACEs share one layout and differ in Header.AceType. The pointer leads into the ACL, so it
// no longer fits its entry once DeleteAce has moved things.
ACCESS_ALLOWED_ACE* AceAt(PACL acl, DWORD i) {
  void* ace = nullptr;
  EXPECT_TRUE(GetAce(acl, i, &ace));
  return static_cast<ACCESS_ALLOWED_ACE*>(ace);
}

TEST(SecurityAcl, BuildAndInspect) {
  // The size is chosen for the "full" check below: the 8-byte header and two 20-byte entries use
  // 48 bytes, and the 16 left over cannot hold a third entry.
  BYTE buffer[64];
  PACL acl = reinterpret_cast<PACL>(buffer);
  ASSERT_TRUE(InitializeAcl(acl, sizeof buffer, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, CONTAINER_INHERIT_ACE, GENERIC_READ, AsPsid(kEveryone)));
  ASSERT_TRUE(AddAccessDeniedAce(acl, ACL_REVISION, FILE_WRITE_DATA, AsPsid(kSystem)));
  ACL_SIZE_INFORMATION info{};
  ASSERT_TRUE(GetAclInformation(acl, &info, sizeof info, AclSizeInformation));
  EXPECT_EQ(info.AceCount, 2u);
  // Each entry is 8 bytes of header and mask followed by a 12-byte SID, so the total is 8 + 20 +
  // 20 = 48.
  EXPECT_EQ(info.AclBytesInUse, sizeof(ACL) + (8 + 12) + (8 + 12));
  EXPECT_EQ(info.AclBytesInUse + info.AclBytesFree, sizeof buffer);
  EXPECT_EQ(AceAt(acl, 0)->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(AceAt(acl, 0)->Header.AceFlags, CONTAINER_INHERIT_ACE);
  EXPECT_EQ(AceAt(acl, 1)->Header.AceType, ACCESS_DENIED_ACE_TYPE);
  EXPECT_TRUE(EqualSid(&AceAt(acl, 1)->SidStart, AsPsid(kSystem)));
  void* none = nullptr;
  EXPECT_FALSE(GetAce(acl, 2, &none));
  // Full: no room for another entry.
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, AsPsid(kLocal)));
  EXPECT_EQ(GetLastError(), ERROR_ALLOTTED_SPACE_EXCEEDED);
  // Deleting entry 0 moves the deny entry down from index 1 to index 0 and frees 20 bytes. The
  // next add therefore has room, and its failure can come from the null SID alone.
  ASSERT_TRUE(DeleteAce(acl, 0));
  EXPECT_EQ(acl->AceCount, 1);
  EXPECT_EQ(AceAt(acl, 0)->Header.AceType, ACCESS_DENIED_ACE_TYPE);
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SID);
  // Four bytes cannot hold even the 8-byte ACL header.
  EXPECT_FALSE(InitializeAcl(acl, 4, ACL_REVISION));
}

TEST(SecurityAcl, SetEntriesInAclMergesAsWindowsDoes) {
  // Everyone, GENERIC_ALL, SET_ACCESS, inherited by folders and files: one
  // allow entry with object and container inheritance.
  EXPLICIT_ACCESS_W all = Entry(kEveryone, GENERIC_ALL, SET_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT);
  PACL acl = nullptr;
  // Every call builds a new ACL and leaves the old one as it was, so the test keeps one pointer
  // per step and frees them all at the end.
  ASSERT_EQ(SetEntriesInAclW(1, &all, nullptr, &acl), ERROR_SUCCESS);
  ASSERT_EQ(acl->AceCount, 1);
  EXPECT_EQ(AceAt(acl, 0)->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(AceAt(acl, 0)->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  EXPECT_EQ(AceAt(acl, 0)->Mask, GENERIC_ALL);
  EXPECT_TRUE(EqualSid(&AceAt(acl, 0)->SidStart, AsPsid(kEveryone)));

  // Entries accumulate in call order; a deny goes before the allows.
  EXPLICIT_ACCESS_W local = Entry(kLocal, GENERIC_READ, GRANT_ACCESS, NO_INHERITANCE);
  PACL acl2 = nullptr;
  ASSERT_EQ(SetEntriesInAclW(1, &local, acl, &acl2), ERROR_SUCCESS);
  EXPLICIT_ACCESS_W deny = Entry(kSystem, FILE_WRITE_DATA, DENY_ACCESS, NO_INHERITANCE);
  PACL acl3 = nullptr;
  ASSERT_EQ(SetEntriesInAclW(1, &deny, acl2, &acl3), ERROR_SUCCESS);
  ASSERT_EQ(acl3->AceCount, 3);
  // The resulting order is deny system, allow Everyone, allow local. The later steps index into
  // this order.
  EXPECT_EQ(AceAt(acl3, 0)->Header.AceType, ACCESS_DENIED_ACE_TYPE);
  EXPECT_TRUE(EqualSid(&AceAt(acl3, 1)->SidStart, AsPsid(kEveryone)));
  EXPECT_TRUE(EqualSid(&AceAt(acl3, 2)->SidStart, AsPsid(kLocal)));

  // GRANT adds to the trustee's entry; SET replaces; REVOKE removes.
  EXPLICIT_ACCESS_W more = Entry(kLocal, GENERIC_WRITE, GRANT_ACCESS, NO_INHERITANCE);
  PACL acl4 = nullptr;
  ASSERT_EQ(SetEntriesInAclW(1, &more, acl3, &acl4), ERROR_SUCCESS);
  ASSERT_EQ(acl4->AceCount, 3);
  // Still three entries: the new right was merged into the local entry at index 2 and no fourth
  // entry was added.
  EXPECT_EQ(AceAt(acl4, 2)->Mask, GENERIC_READ | GENERIC_WRITE);
  EXPLICIT_ACCESS_W set = Entry(kEveryone, GENERIC_READ, SET_ACCESS, NO_INHERITANCE);
  EXPLICIT_ACCESS_W revoke = Entry(kSystem, 0, REVOKE_ACCESS, NO_INHERITANCE);
  EXPLICIT_ACCESS_W both[] = {set, revoke};
  PACL acl5 = nullptr;
  // Starting from system, Everyone, local, the SET drops Everyone's old entry and appends the new
  // one, and the REVOKE drops the system entry. That leaves local at 0 and Everyone at 1.
  ASSERT_EQ(SetEntriesInAclW(2, both, acl4, &acl5), ERROR_SUCCESS);
  ASSERT_EQ(acl5->AceCount, 2);
  EXPECT_TRUE(EqualSid(&AceAt(acl5, 0)->SidStart, AsPsid(kLocal)));
  EXPECT_TRUE(EqualSid(&AceAt(acl5, 1)->SidStart, AsPsid(kEveryone)));
  // GENERIC_ALL is gone, so SET did not merge with the old mask as GRANT would have.
  EXPECT_EQ(AceAt(acl5, 1)->Mask, GENERIC_READ);

  // A trustee by name.
  EXPLICIT_ACCESS_W named{};
  // The builder just records the name. It is turned into a SID inside SetEntriesInAclW, which is
  // why the unknown name below fails there.
  BuildExplicitAccessWithNameW(&named, const_cast<LPWSTR>(L"Everyone"), GENERIC_EXECUTE, GRANT_ACCESS, 0);
  PACL acl6 = nullptr;
  ASSERT_EQ(SetEntriesInAclW(1, &named, nullptr, &acl6), ERROR_SUCCESS);
  EXPECT_TRUE(EqualSid(&AceAt(acl6, 0)->SidStart, AsPsid(kEveryone)));
  BuildExplicitAccessWithNameW(&named, const_cast<LPWSTR>(L"nobody-here-xyz"), GENERIC_EXECUTE, GRANT_ACCESS, 0);
  PACL bad = nullptr;
  EXPECT_EQ(SetEntriesInAclW(1, &named, nullptr, &bad), ERROR_NONE_MAPPED);
  // A failed call leaves the output pointer null, so there is nothing to free.
  EXPECT_EQ(bad, nullptr);
  for (PACL a : {acl, acl2, acl3, acl4, acl5, acl6}) LocalFree(a);
}

TEST(SecurityAcl, AbsoluteAndSelfRelativeCopiesHaveEqualDacls) {
  EXPLICIT_ACCESS_W all = Entry(kEveryone, GENERIC_ALL, SET_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT);
  PACL acl = nullptr;
  ASSERT_EQ(SetEntriesInAclW(1, &all, nullptr, &acl), ERROR_SUCCESS);
  SECURITY_DESCRIPTOR absolute;
  ASSERT_TRUE(InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION));
  // An absolute descriptor stores pointers to the ACL and the owner SID, so acl has to stay
  // allocated until the comparisons at the end are done.
  ASSERT_TRUE(SetSecurityDescriptorDacl(&absolute, TRUE, acl, FALSE));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&absolute, AsPsid(kSystem), FALSE));
  // The first constant selects the bits to change and the second gives their new values.
  // SE_DACL_PRESENT is refused next, as that bit follows from setting a DACL and not from this
  // call.
  ASSERT_TRUE(SetSecurityDescriptorControl(&absolute, SE_DACL_PROTECTED, SE_DACL_PROTECTED));
  EXPECT_FALSE(SetSecurityDescriptorControl(&absolute, SE_DACL_PRESENT, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  DWORD length = 0;
  // A null buffer with length 0 makes this a size query: it fails, but stores the needed length.
  EXPECT_FALSE(MakeSelfRelativeSD(&absolute, nullptr, &length));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> relative(length);
  ASSERT_TRUE(MakeSelfRelativeSD(&absolute, relative.data(), &length));
  EXPECT_EQ(GetSecurityDescriptorLength(relative.data()), length);
  EXPECT_TRUE(IsValidSecurityDescriptor(relative.data()));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(relative.data(), &control, &revision));
  EXPECT_TRUE(control & SE_SELF_RELATIVE);
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  // An absolute descriptor cannot be made absolute, nor a relative one relative.
  DWORD a = 0, d = 0, s = 0, o = 0, g = 0;
  EXPECT_FALSE(MakeAbsoluteSD(&absolute, nullptr, &a, nullptr, &d, nullptr, &s, nullptr, &o, nullptr, &g));
  EXPECT_EQ(GetLastError(), ERROR_BAD_DESCRIPTOR_FORMAT);
  EXPECT_FALSE(MakeSelfRelativeSD(relative.data(), nullptr, &length));
  EXPECT_EQ(GetLastError(), ERROR_BAD_DESCRIPTOR_FORMAT);

  // Another size query, for five parts at once. The SACL and group sizes stay 0 because the
  // descriptor has neither, so null may be passed for both in the real call.
  EXPECT_FALSE(MakeAbsoluteSD(relative.data(), nullptr, &a, nullptr, &d, nullptr, &s, nullptr, &o, nullptr, &g));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(d, acl->AclSize);
  EXPECT_EQ(o, GetLengthSid(AsPsid(kSystem)));
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(g, 0u);
  std::vector<BYTE> sdBuf(a), daclBuf(d), ownerBuf(o);
  // The new descriptor points into daclBuf and ownerBuf, so these vectors must live as long as
  // sdBuf is in use.
  ASSERT_TRUE(MakeAbsoluteSD(relative.data(), sdBuf.data(), &a, reinterpret_cast<PACL>(daclBuf.data()), &d, nullptr,
                             &s, ownerBuf.data(), &o, nullptr, &g));
  BOOL present = FALSE, defaulted = FALSE;
  PACL fromRelative = nullptr, fromAbsolute = nullptr, fromCopy = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(relative.data(), &present, &fromRelative, &defaulted));
  ASSERT_TRUE(GetSecurityDescriptorDacl(&absolute, &present, &fromAbsolute, &defaulted));
  ASSERT_TRUE(GetSecurityDescriptorDacl(sdBuf.data(), &present, &fromCopy, &defaulted));
  ASSERT_TRUE(present);
  // Equal sizes are asserted first so that memcmp stays within both ACLs.
  ASSERT_EQ(fromRelative->AclSize, fromAbsolute->AclSize);
  EXPECT_EQ(std::memcmp(fromRelative, fromAbsolute, fromAbsolute->AclSize), 0);
  EXPECT_EQ(std::memcmp(fromCopy, fromAbsolute, fromAbsolute->AclSize), 0);
  PSID owner = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorOwner(sdBuf.data(), &owner, &defaulted));
  EXPECT_TRUE(EqualSid(owner, AsPsid(kSystem)));
  LocalFree(acl);
}

TEST(SecurityAcl, EffectiveRightsFollowEntryOrder) {
  BYTE buffer[256];
  PACL acl = reinterpret_cast<PACL>(buffer);
  ASSERT_TRUE(InitializeAcl(acl, sizeof buffer, ACL_REVISION));
  SidBytes me = sonvera::win32::UserSid(getuid());
  // Entry order decides the outcome. The deny settles FILE_WRITE_DATA for this user, and the later
  // allow of read and write can then add just the read right.
  ASSERT_TRUE(AddAccessDeniedAce(acl, ACL_REVISION, FILE_WRITE_DATA, AsPsid(me)));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, FILE_READ_DATA | FILE_WRITE_DATA, AsPsid(kEveryone)));
  TRUSTEE_W trustee;
  ACCESS_MASK rights = 0;
  // The user is in Everyone, but the deny comes first.
  BuildTrusteeWithSidW(&trustee, AsPsid(me));
  ASSERT_EQ(GetEffectiveRightsFromAclW(acl, &trustee, &rights), ERROR_SUCCESS);
  EXPECT_EQ(rights, static_cast<ACCESS_MASK>(FILE_READ_DATA));
  // The local system account is in Everyone too but has no entry of its
  // own: it gets Everyone's rights, and no READ_CONTROL.
  BuildTrusteeWithSidW(&trustee, AsPsid(kSystem));
  ASSERT_EQ(GetEffectiveRightsFromAclW(acl, &trustee, &rights), ERROR_SUCCESS);
  EXPECT_EQ(rights, static_cast<ACCESS_MASK>(FILE_READ_DATA | FILE_WRITE_DATA));
  EXPECT_FALSE(rights & READ_CONTROL);
  BYTE empty[16];
  ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(empty), sizeof empty, ACL_REVISION));
  // The trustee is still the system account. An ACL without entries grants nothing, which is the
  // opposite of a null ACL.
  ASSERT_EQ(GetEffectiveRightsFromAclW(reinterpret_cast<PACL>(empty), &trustee, &rights), ERROR_SUCCESS);
  EXPECT_EQ(rights, 0u);
  BuildTrusteeWithSidW(&trustee, nullptr);
  EXPECT_EQ(GetEffectiveRightsFromAclW(acl, &trustee, &rights), ERROR_INVALID_SID);
}

TEST(SecurityAcl, GenericMaskMapping) {
  GENERIC_MAPPING mapping = FileGenericMapping();
  // DELETE is a standard right and not a generic one, so mapping must pass it through unchanged
  // while the two generic bits are replaced by file rights.
  DWORD mask = GENERIC_READ | GENERIC_EXECUTE | DELETE;
  MapGenericMask(&mask, &mapping);
  EXPECT_EQ(mask, static_cast<DWORD>(FILE_GENERIC_READ | FILE_GENERIC_EXECUTE | DELETE));
  mask = GENERIC_ALL;
  MapGenericMask(&mask, &mapping);
  EXPECT_EQ(mask, static_cast<DWORD>(FILE_ALL_ACCESS));
}

}  // namespace
