#pragma once
// The rule that gives host accounts their SIDs, and the administrator rule.
//
//   machine domain  S-1-5-21-<m1>-<m2>-<m3>, the three words being the first
//                   96 bits of /etc/machine-id (or /var/lib/dbus/machine-id;
//                   a hash of the host name when neither exists)
//   user uid        <domain>-(1000 + 2*uid)      (uid 0 is ...-1000)
//   group gid       <domain>-(1001 + 2*gid)
//
// Even RIDs are users and odd RIDs groups, so a user and a group with the
// same number never share a SID. The rule is stable: the same uid gives the
// same SID in every process and every run on the machine.
//
// Administrators (BUILTIN\Administrators, S-1-5-32-544) are root and the
// members of the groups "sudo" or "wheel". Only root is elevated; a member
// of "sudo" that is not root has a limited token, as an administrator under
// UAC does. Root's token also holds the local system SID (S-1-5-18): root
// passes every file check, as the local system account does on Windows.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/win32/security/Sid.h"

namespace sonvera::win32 {

using SidBytes = std::vector<BYTE>;

SidBytes MachineDomainSid();
// Empty for ids the rule cannot express (above about 2^31).
SidBytes UserSid(uint32_t uid);
SidBytes GroupSid(uint32_t gid);
// The uid or gid behind a SID of the machine domain; false for other SIDs.
bool UidOfSid(PSID sid, uint32_t* uid);
bool GidOfSid(PSID sid, uint32_t* gid);
// A well-known SID built from its authority and sub-authorities.
SidBytes MakeSid(BYTE authority, std::initializer_list<DWORD> subAuthorities);
inline PSID AsPsid(const SidBytes& sid) { return sid.empty() ? nullptr : const_cast<BYTE*>(sid.data()); }

// Root, or a member of "sudo" or "wheel" (by /etc/group and the primary group).
bool IsAdministratorAccount(uint32_t uid);
// The account's name from the password database, empty when it has none.
std::wstring AccountNameOfUid(uint32_t uid);
// The machine's name in upper case, the "domain" of local accounts.
std::wstring MachineName();

}  // namespace sonvera::win32
