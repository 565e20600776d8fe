#include "platform/win32/security/detail/Identity.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/security/Token.h"

namespace sonvera::win32::detail {

namespace {

constexpr DWORD kEnabled = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;

void FillGroups(Identity& id) {
  id.user = UserSid(id.uid);
  id.groups.clear();
  // The groups every local, interactive user is in.
  id.groups.push_back({MakeSid(1, {0}), kEnabled});          // Everyone
  id.groups.push_back({MakeSid(2, {0}), kEnabled});          // LOCAL
  id.groups.push_back({MakeSid(5, {4}), kEnabled});          // INTERACTIVE
  id.groups.push_back({MakeSid(5, {11}), kEnabled});         // Authenticated Users
  id.groups.push_back({MakeSid(5, {32, 545}), kEnabled});    // BUILTIN\Users
  for (uint32_t g : id.gids) {
    SidBytes sid = GroupSid(g);
    if (!sid.empty()) id.groups.push_back({sid, kEnabled});
  }
  if (id.administrator) id.groups.push_back({MakeSid(5, {32, 544}), kEnabled | SE_GROUP_OWNER});
  if (id.uid == 0) id.groups.push_back({MakeSid(5, {18}), kEnabled});  // the superuser passes every check
}

DWORD MapMask(DWORD mask, const GENERIC_MAPPING* mapping) {
  if (!mapping) return mask;
  DWORD m = mask;
  MapGenericMask(&m, const_cast<GENERIC_MAPPING*>(mapping));
  return m;
}

}  // namespace

Identity ProcessIdentity() {
  Identity id;
  id.uid = geteuid();
  id.gid = getegid();
  id.gids.push_back(id.gid);
  int n = getgroups(0, nullptr);
  if (n > 0) {
    std::vector<gid_t> list(static_cast<size_t>(n));
    n = getgroups(n, list.data());
    for (int i = 0; i < n; ++i)
      if (std::find(id.gids.begin(), id.gids.end(), list[static_cast<size_t>(i)]) == id.gids.end())
        id.gids.push_back(list[static_cast<size_t>(i)]);
  }
  id.administrator = IsAdministratorAccount(id.uid);
  id.elevated = id.uid == 0;
  FillGroups(id);
  return id;
}

bool IdentityOfUid(uint32_t uid, Identity& out) {
  passwd pwBuf{};
  passwd* pw = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(uid, &pwBuf, buf.data(), buf.size(), &pw) != 0 || !pw) return false;
  Identity id;
  id.uid = uid;
  id.gid = pw->pw_gid;
  int count = 64;
  std::vector<gid_t> list(static_cast<size_t>(count));
  if (getgrouplist(pw->pw_name, pw->pw_gid, list.data(), &count) < 0) {
    list.resize(static_cast<size_t>(count));
    getgrouplist(pw->pw_name, pw->pw_gid, list.data(), &count);
  }
  list.resize(static_cast<size_t>(std::max(count, 0)));
  id.gids.push_back(id.gid);
  for (gid_t g : list)
    if (std::find(id.gids.begin(), id.gids.end(), g) == id.gids.end()) id.gids.push_back(g);
  id.administrator = IsAdministratorAccount(uid);
  id.elevated = uid == 0;
  FillGroups(id);
  out = std::move(id);
  return true;
}

Identity IdentityOfTrustee(PSID sid) {
  Identity id;
  uint32_t uid = 0;
  if (UidOfSid(sid, &uid) && IdentityOfUid(uid, id)) return id;
  // A group or well-known trustee: only entries naming it (or Everyone) apply.
  id.uid = 0xFFFFFFFFu;
  id.gid = 0xFFFFFFFFu;
  id.user.assign(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
  id.groups.push_back({MakeSid(1, {0}), kEnabled});
  return id;
}

bool IdentityHasSid(const Identity& identity, PSID sid) {
  if (!IsValidSid(sid)) return false;
  if (!identity.user.empty() && EqualSid(AsPsid(identity.user), sid)) return true;
  for (const GroupEntry& g : identity.groups)
    if ((g.attributes & SE_GROUP_ENABLED) && EqualSid(AsPsid(g.sid), sid)) return true;
  return false;
}

ACCESS_MASK EvaluateAcl(PACL acl, const Identity& identity, const GENERIC_MAPPING* mapping, ACCESS_MASK all) {
  if (!acl) return all;
  ACCESS_MASK granted = 0, denied = 0;
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* raw = nullptr;
    if (!GetAce(acl, i, &raw)) break;
    auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
    if (ace->Header.AceFlags & INHERIT_ONLY_ACE) continue;
    if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE && ace->Header.AceType != ACCESS_DENIED_ACE_TYPE) continue;
    if (!IdentityHasSid(identity, &ace->SidStart)) continue;
    DWORD mask = MapMask(ace->Mask, mapping);
    if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE)
      granted |= mask & ~denied;
    else
      denied |= mask & ~granted;
  }
  return granted;
}

}  // namespace sonvera::win32::detail
