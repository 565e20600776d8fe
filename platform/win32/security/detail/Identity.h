#pragma once
// The SIDs that stand for one host identity: what a token holds and what
// an ACL is evaluated against.

#include <cstdint>
#include <vector>

#include "platform/win32/security/Acl.h"
#include "platform/win32/security/AccountSid.h"

namespace sonvera::win32::detail {

struct GroupEntry {
  SidBytes sid;
  DWORD attributes;  // SE_GROUP_* bits
};

struct Identity {
  uint32_t uid = 0;
  uint32_t gid = 0;
  std::vector<uint32_t> gids;  // primary first, then supplementary
  SidBytes user;
  std::vector<GroupEntry> groups;
  bool administrator = false;
  bool elevated = false;  // effective uid 0
};

// The calling process's effective identity (euid, egid, getgroups).
Identity ProcessIdentity();
// A host user's identity from the password and group databases.
bool IdentityOfUid(uint32_t uid, Identity& out);
// The identity a SID stands for when it is a trustee: a user's identity,
// or for a group or well-known SID just that SID (plus Everyone).
Identity IdentityOfTrustee(PSID sid);

bool IdentityHasSid(const Identity& identity, PSID sid);

// Evaluates ACEs in order for the identity: an allow entry grants what no
// earlier entry denied, a deny entry denies what no earlier entry granted.
// Inherit-only entries are skipped. Masks are mapped with `mapping` when
// given. A null ACL grants `all`.
ACCESS_MASK EvaluateAcl(PACL acl, const Identity& identity, const GENERIC_MAPPING* mapping, ACCESS_MASK all);

}  // namespace sonvera::win32::detail
