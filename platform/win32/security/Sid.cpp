/*
 * Builds, parses, compares and names Windows SIDs on a POSIX host, where local users and groups
 * get SIDs computed from their numeric ids rather than looked up in a stored mapping. Three words
 * derived once from the host's identity form the machine part, and the last sub-authority encodes
 * the uid or gid, so the step can be reversed by arithmetic. A constant table supplies the
 * well-known SIDs with their names and SDDL abbreviations. The lookup functions try that table
 * first and then ask the passwd and group databases. Results go into caller buffers with a size
 * handshake, or into blocks that the caller must release.
 */
#include "platform/win32/security/Sid.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/security/AccountSid.h"

using namespace sonvera::win32;

namespace {

// Users and groups share one RID space, kept apart by parity: uid n becomes 1000 + 2n and gid n
// becomes 1001 + 2n. So uid 1000 gives RID 3000 and gid 1000 gives 3001. Changing either base
// changes the SIDs of existing accounts.
constexpr DWORD kUserRidBase = 1000;
constexpr DWORD kGroupRidBase = 1001;
// Largest id whose RID still fits 32 bits: (4294967295 - 1001) / 2 = 2147483147, which as a gid
// gives exactly 0xFFFFFFFF. A larger id would wrap round and collide with another account's RID.
constexpr uint32_t kMaxId = (0xFFFFFFFFu - kGroupRidBase) / 2;

SID* AsSid(PSID sid) { return static_cast<SID*>(sid); }

// Reads the six authority bytes as one big-endian 48-bit number, so bytes 0,0,0,0,0,5 give 5.
uint64_t AuthorityValue(const SID_IDENTIFIER_AUTHORITY& a) {
  uint64_t v = 0;
  for (BYTE b : a.Value) v = (v << 8) | b;
  return v;
}

// Accepts a file whose first line starts with 24 hex digits, the three groups of eight that
// Machine() converts; later characters are not checked. On failure `id` is left alone, so the next
// path can be tried.
bool ReadMachineId(const char* path, std::string& id) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return false;
  if (line.size() < 24) return false;
  for (size_t i = 0; i < 24; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(line[i]))) return false;
  id = line;
  return true;
}

struct MachineWords {
  DWORD w[3];
};

// The words are computed on first use and kept for the life of the process; initialization of a
// function-local static is thread-safe. They are part of each account SID, so if the machine id
// changes, SIDs saved earlier no longer map back to local accounts.
const MachineWords& Machine() {
  static MachineWords words = [] {
    MachineWords m{};
    std::string id;
    if (ReadMachineId("/etc/machine-id", id) || ReadMachineId("/var/lib/dbus/machine-id", id)) {
      for (int i = 0; i < 3; ++i) m.w[i] = static_cast<DWORD>(std::strtoul(id.substr(i * 8, 8).c_str(), nullptr, 16));
    } else {
      // No machine id: derive the words from the host name (FNV-1a), which
      // is at least stable across runs.
      char host[256] = {};
      // Passing one byte less than the array keeps the last zero in place, so the name is
      // terminated even if it is cut.
      gethostname(host, sizeof host - 1);
      uint32_t h = 2166136261u;
      // The hash state carries over from word to word and the index is mixed in, so the three
      // words come from successive states instead of repeating one value.
      for (int i = 0; i < 3; ++i) {
        for (const char* p = host; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
        h = (h ^ static_cast<uint32_t>(i + 1)) * 16777619u;
        m.w[i] = h;
      }
    }
    return m;
  }();
  return words;
}

// One well-known SID. `authority` is the lowest of the six authority bytes, the other five being
// zero; `sddl` is null for entries without an abbreviation, and code that compares it must test
// for that.
struct WellKnown {
  WELL_KNOWN_SID_TYPE type;
  BYTE authority;
  std::vector<DWORD> subs;
  const wchar_t* name;
  const wchar_t* domain;
  SID_NAME_USE use;
  const wchar_t* sddl;
};

const std::vector<WellKnown>& WellKnownTable() {
  static const std::vector<WellKnown> table = {
      {WinNullSid, 0, {0}, L"NULL SID", L"", SidTypeWellKnownGroup, nullptr},
      {WinWorldSid, 1, {0}, L"Everyone", L"", SidTypeWellKnownGroup, L"WD"},
      {WinLocalSid, 2, {0}, L"LOCAL", L"", SidTypeWellKnownGroup, nullptr},
      {WinCreatorOwnerSid, 3, {0}, L"CREATOR OWNER", L"", SidTypeWellKnownGroup, L"CO"},
      {WinCreatorGroupSid, 3, {1}, L"CREATOR GROUP", L"", SidTypeWellKnownGroup, L"CG"},
      {WinNtAuthoritySid, 5, {}, L"NT AUTHORITY", L"NT AUTHORITY", SidTypeDomain, nullptr},
      {WinInteractiveSid, 5, {4}, L"INTERACTIVE", L"NT AUTHORITY", SidTypeWellKnownGroup, L"IU"},
      {WinAuthenticatedUserSid, 5, {11}, L"Authenticated Users", L"NT AUTHORITY", SidTypeWellKnownGroup, L"AU"},
      {WinLocalSystemSid, 5, {18}, L"SYSTEM", L"NT AUTHORITY", SidTypeWellKnownGroup, L"SY"},
      {WinLocalServiceSid, 5, {19}, L"LOCAL SERVICE", L"NT AUTHORITY", SidTypeWellKnownGroup, L"LS"},
      {WinNetworkServiceSid, 5, {20}, L"NETWORK SERVICE", L"NT AUTHORITY", SidTypeWellKnownGroup, L"NS"},
      {WinBuiltinDomainSid, 5, {32}, L"BUILTIN", L"BUILTIN", SidTypeDomain, nullptr},
      {WinBuiltinAdministratorsSid, 5, {32, 544}, L"Administrators", L"BUILTIN", SidTypeAlias, L"BA"},
      {WinBuiltinUsersSid, 5, {32, 545}, L"Users", L"BUILTIN", SidTypeAlias, L"BU"},
      {WinBuiltinGuestsSid, 5, {32, 546}, L"Guests", L"BUILTIN", SidTypeAlias, L"BG"},
  };
  return table;
}

// Expects a SID that has already passed IsValidSid. The counts are compared before the
// sub-authorities, so the loop does not read beyond those the SID holds.
bool SidMatches(PSID sid, const WellKnown& w) {
  SID* s = AsSid(sid);
  if (AuthorityValue(s->IdentifierAuthority) != w.authority) return false;
  if (s->SubAuthorityCount != w.subs.size()) return false;
  for (size_t i = 0; i < w.subs.size(); ++i)
    if (s->SubAuthority[i] != w.subs[i]) return false;
  return true;
}

const WellKnown* FindWellKnown(PSID sid) {
  for (const WellKnown& w : WellKnownTable())
    if (SidMatches(sid, w)) return &w;
  return nullptr;
}

// Recognizes S-1-5-21-a-b-c-rid, where a, b and c are this machine's words. `rid` is written only
// on success. The machine's own SID has four sub-authorities, not five, and so is not matched
// here.
bool IsMachineDomainSid(PSID sid, DWORD* rid) {
  SID* s = AsSid(sid);
  const MachineWords& m = Machine();
  if (AuthorityValue(s->IdentifierAuthority) != 5 || s->SubAuthorityCount != 5) return false;
  if (s->SubAuthority[0] != 21 || s->SubAuthority[1] != m.w[0] || s->SubAuthority[2] != m.w[1] ||
      s->SubAuthority[3] != m.w[2])
    return false;
  *rid = s->SubAuthority[4];
  return true;
}

// Decides whether a lookup is aimed at this host; null and empty names mean local, and leading
// backslashes are dropped so that \\HOST and HOST are treated alike.
bool IsLocalSystemName(LPCWSTR systemName) {
  if (!systemName || !*systemName) return true;
  std::wstring name = systemName;
  while (!name.empty() && name[0] == L'\\') name.erase(0, 1);
  std::wstring self = MachineName();
  if (name.size() != self.size()) return name == L"." || name == L"localhost";
  // MachineName() is already upper case, so only the caller's side needs folding.
  for (size_t i = 0; i < name.size(); ++i)
    if (static_cast<wchar_t>(std::towupper(name[i])) != self[i]) return false;
  return true;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Copies a name into a caller's buffer with the Windows sizing rules:
// `length` is the buffer size in characters on input and the length
// without terminator on success, or the size needed with terminator.
bool PutName(const std::wstring& text, LPWSTR buffer, LPDWORD length) {
  // `length` must not be null, but a null buffer is a valid way to ask for the size. For
  // "Everyone" the size asked for is 9, while a successful copy reports 8. An empty text still
  // needs room for one character.
  if (!buffer || *length < text.size() + 1) {
    *length = static_cast<DWORD>(text.size() + 1);
    return false;
  }
  std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  *length = static_cast<DWORD>(text.size());
  return true;
}

}  // namespace

namespace sonvera::win32 {

// A binary SID is 8 fixed bytes (revision, count, six authority bytes) followed by 4 bytes for
// each sub-authority, so two sub-authorities take 16 bytes. An empty list is allowed: callers use
// it to get the header and then resize the result.
SidBytes MakeSid(BYTE authority, std::initializer_list<DWORD> subAuthorities) {
  SidBytes out(8 + 4 * subAuthorities.size());
  SID* s = reinterpret_cast<SID*>(out.data());
  s->Revision = SID_REVISION;
  s->SubAuthorityCount = static_cast<BYTE>(subAuthorities.size());
  std::memset(s->IdentifierAuthority.Value, 0, 6);
  s->IdentifierAuthority.Value[5] = authority;
  size_t i = 0;
  for (DWORD sub : subAuthorities) s->SubAuthority[i++] = sub;
  return out;
}

SidBytes MachineDomainSid() {
  const MachineWords& m = Machine();
  return MakeSid(5, {21, m.w[0], m.w[1], m.w[2]});
}

// Returns an empty vector for a uid above kMaxId, so callers must test for that before using the
// bytes as a SID.
SidBytes UserSid(uint32_t uid) {
  if (uid > kMaxId) return {};
  const MachineWords& m = Machine();
  return MakeSid(5, {21, m.w[0], m.w[1], m.w[2], kUserRidBase + 2 * uid});
}

SidBytes GroupSid(uint32_t gid) {
  if (gid > kMaxId) return {};
  const MachineWords& m = Machine();
  return MakeSid(5, {21, m.w[0], m.w[1], m.w[2], kGroupRidBase + 2 * gid});
}

// Reverses UserSid: RID 3000 gives (3000 - 1000) / 2 = 1000, while 3001 has an odd offset and is
// refused as a group's. No account has to exist for the uid. The IsValidSid test must come first,
// as the next check reads through the pointer.
bool UidOfSid(PSID sid, uint32_t* uid) {
  DWORD rid = 0;
  if (!IsValidSid(sid) || !IsMachineDomainSid(sid, &rid) || rid < kUserRidBase || (rid - kUserRidBase) % 2) return false;
  *uid = (rid - kUserRidBase) / 2;
  return true;
}

// Reverses GroupSid in the same way; RID 1000, which stands for uid 0, lies below the group base
// and is refused.
bool GidOfSid(PSID sid, uint32_t* gid) {
  DWORD rid = 0;
  if (!IsValidSid(sid) || !IsMachineDomainSid(sid, &rid) || rid < kGroupRidBase || (rid - kGroupRidBase) % 2)
    return false;
  *gid = (rid - kGroupRidBase) / 2;
  return true;
}

// Counts root and the members of "sudo" or "wheel" as administrators. A group that cannot be
// looked up is skipped, and an unknown uid is no administrator.
bool IsAdministratorAccount(uint32_t uid) {
  if (uid == 0) return true;
  passwd pwBuf{};
  passwd* pw = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(uid, &pwBuf, buf.data(), buf.size(), &pw) != 0 || !pw) return false;
  std::string user = pw->pw_name;
  gid_t primary = pw->pw_gid;
  for (const char* groupName : {"sudo", "wheel"}) {
    group grBuf{};
    group* gr = nullptr;
    std::vector<char> gbuf(65536);
    if (getgrnam_r(groupName, &grBuf, gbuf.data(), gbuf.size(), &gr) != 0 || !gr) continue;
    // A group's member list usually leaves out users who have it as their primary group, so that
    // case is tested separately.
    if (gr->gr_gid == primary) return true;
    for (char** member = gr->gr_mem; member && *member; ++member)
      if (user == *member) return true;
  }
  return false;
}

// Returns an empty string when the uid has no account; LookupAccountSidW turns that into
// ERROR_NONE_MAPPED.
std::wstring AccountNameOfUid(uint32_t uid) {
  passwd pwBuf{};
  passwd* pw = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(uid, &pwBuf, buf.data(), buf.size(), &pw) != 0 || !pw) return {};
  return Utf8ToWide(pw->pw_name);
}

// Host name up to the first dot, in upper case: "web01.lan" becomes "WEB01". It is read anew on
// each call, unlike the words from Machine(), and falls back to "LOCALHOST".
std::wstring MachineName() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || !*host) std::strcpy(host, "localhost");
  std::string shortName(host);
  if (size_t dot = shortName.find('.'); dot != std::string::npos) shortName.resize(dot);
  std::wstring name = Utf8ToWide(shortName);
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
  return name;
}

std::wstring SidToString(PSID sid) {
  if (!IsValidSid(sid)) return {};
  SID* s = AsSid(sid);
  std::wstring text = L"S-" + std::to_wstring(s->Revision) + L"-";
  uint64_t authority = AuthorityValue(s->IdentifierAuthority);
  // The text form writes authorities below 2^32 in decimal and larger ones as 0x with 12 hex
  // digits; ConvertStringSidToSidW reads both.
  if (authority < (1ull << 32)) {
    text += std::to_wstring(authority);
  } else {
    wchar_t hex[20];
    swprintf(hex, 20, L"0x%012llX", static_cast<unsigned long long>(authority));
    text += hex;
  }
  for (BYTE i = 0; i < s->SubAuthorityCount; ++i) text += L"-" + std::to_wstring(s->SubAuthority[i]);
  return text;
}

}  // namespace sonvera::win32

// Takes 1 to 8 sub-authorities; arguments beyond `count` are ignored. The block comes from calloc,
// so it must be released with FreeSid and not with LocalFree.
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD sub0, DWORD sub1,
                              DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7,
                              PSID* sid) {
  if (!authority || !sid || count == 0 || count > 8) return FailWith(ERROR_INVALID_PARAMETER);
  const DWORD subs[8] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
  SID* s = static_cast<SID*>(std::calloc(1, GetSidLengthRequired(count)));
  if (!s) return FailWith(ERROR_NOT_ENOUGH_MEMORY);
  s->Revision = SID_REVISION;
  s->SubAuthorityCount = count;
  s->IdentifierAuthority = *authority;
  for (BYTE i = 0; i < count; ++i) s->SubAuthority[i] = subs[i];
  *sid = s;
  return TRUE;
}

PVOID FreeSid(PSID sid) {
  std::free(sid);
  return nullptr;
}

// Writes into the caller's memory, which must hold GetSidLengthRequired(count) bytes. The
// sub-authorities start as zero and are meant to be filled through GetSidSubAuthority.
BOOL InitializeSid(PSID sid, PSID_IDENTIFIER_AUTHORITY authority, BYTE count) {
  if (!sid || !authority || count > SID_MAX_SUB_AUTHORITIES) return FailWith(ERROR_INVALID_PARAMETER);
  SID* s = AsSid(sid);
  s->Revision = SID_REVISION;
  s->SubAuthorityCount = count;
  s->IdentifierAuthority = *authority;
  for (BYTE i = 0; i < count; ++i) s->SubAuthority[i] = 0;
  return TRUE;
}

// Looks only at the revision and the count. The count limit is what bounds the loops and length
// computations elsewhere. The last error is not set, so callers report their own.
BOOL IsValidSid(PSID sid) {
  if (!sid) return FALSE;
  SID* s = AsSid(sid);
  return s->Revision == SID_REVISION && s->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

DWORD GetSidLengthRequired(UCHAR subAuthorityCount) { return 8u + 4u * subAuthorityCount; }

DWORD GetLengthSid(PSID sid) {
  if (!IsValidSid(sid)) return 0;
  return GetSidLengthRequired(AsSid(sid)->SubAuthorityCount);
}

// The source is validated before its length is used, and memmove allows the two buffers to
// overlap.
BOOL CopySid(DWORD destinationLength, PSID destination, PSID source) {
  if (!IsValidSid(source)) return FailWith(ERROR_INVALID_SID);
  DWORD length = GetLengthSid(source);
  if (!destination || destinationLength < length) return FailWith(ERROR_INSUFFICIENT_BUFFER);
  std::memmove(destination, source, length);
  return TRUE;
}

BOOL EqualSid(PSID a, PSID b) {
  if (!IsValidSid(a) || !IsValidSid(b)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  // FALSE can mean "different" or "invalid"; clearing the last error here lets the caller tell
  // them apart. The lengths are compared first so that memcmp does not read past the shorter SID.
  SetLastError(ERROR_SUCCESS);
  DWORD length = GetLengthSid(a);
  return length == GetLengthSid(b) && std::memcmp(a, b, length) == 0;
}

// Compares everything but the last sub-authority, so a user and a group of the same machine match.
// SIDs without sub-authorities have no prefix to compare and give FALSE.
BOOL EqualPrefixSid(PSID a, PSID b) {
  if (!IsValidSid(a) || !IsValidSid(b)) return FailWith(ERROR_INVALID_SID);
  SID* x = AsSid(a);
  SID* y = AsSid(b);
  if (x->SubAuthorityCount != y->SubAuthorityCount || x->SubAuthorityCount == 0) return FALSE;
  if (std::memcmp(&x->IdentifierAuthority, &y->IdentifierAuthority, 6) != 0) return FALSE;
  for (BYTE i = 0; i + 1 < x->SubAuthorityCount; ++i)
    if (x->SubAuthority[i] != y->SubAuthority[i]) return FALSE;
  return TRUE;
}

// This and the next two accessors return pointers into the SID itself, so they are valid only as
// long as its memory and writing through them changes it. They do no validation, and clear the
// last error because the return value carries no failure code.
PSID_IDENTIFIER_AUTHORITY GetSidIdentifierAuthority(PSID sid) {
  SetLastError(ERROR_SUCCESS);
  return &AsSid(sid)->IdentifierAuthority;
}

UCHAR* GetSidSubAuthorityCount(PSID sid) {
  SetLastError(ERROR_SUCCESS);
  return &AsSid(sid)->SubAuthorityCount;
}

// The caller must keep `index` below the SID's sub-authority count.
PDWORD GetSidSubAuthority(PSID sid, DWORD index) {
  SetLastError(ERROR_SUCCESS);
  return &AsSid(sid)->SubAuthority[index];
}

// Copies a table entry into the caller's buffer. `domainSid` is ignored, and a type that the table
// lacks gives ERROR_INVALID_PARAMETER. A null `sid` asks for the size: Administrators, with two
// sub-authorities, needs 16 bytes.
BOOL CreateWellKnownSid(WELL_KNOWN_SID_TYPE type, PSID domainSid, PSID sid, DWORD* size) {
  (void)domainSid;
  if (!size) return FailWith(ERROR_INVALID_PARAMETER);
  for (const WellKnown& w : WellKnownTable()) {
    if (w.type != type) continue;
    DWORD needed = GetSidLengthRequired(static_cast<UCHAR>(w.subs.size()));
    if (!sid || *size < needed) {
      *size = needed;
      return FailWith(ERROR_INSUFFICIENT_BUFFER);
    }
    SID* s = AsSid(sid);
    s->Revision = SID_REVISION;
    s->SubAuthorityCount = static_cast<BYTE>(w.subs.size());
    std::memset(s->IdentifierAuthority.Value, 0, 6);
    s->IdentifierAuthority.Value[5] = w.authority;
    for (size_t i = 0; i < w.subs.size(); ++i) s->SubAuthority[i] = w.subs[i];
    *size = needed;
    return TRUE;
  }
  return FailWith(ERROR_INVALID_PARAMETER);
}

BOOL IsWellKnownSid(PSID sid, WELL_KNOWN_SID_TYPE type) {
  if (!IsValidSid(sid)) return FALSE;
  const WellKnown* w = FindWellKnown(sid);
  return w && w->type == type;
}

// The string is a LocalAlloc block that the caller releases with LocalFree; `text` is written only
// on success.
BOOL ConvertSidToStringSidW(PSID sid, LPWSTR* text) {
  if (!text) return FailWith(ERROR_INVALID_PARAMETER);
  if (!IsValidSid(sid)) return FailWith(ERROR_INVALID_SID);
  std::wstring s = SidToString(sid);
  auto* out = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (s.size() + 1) * sizeof(WCHAR)));
  if (!out) return FailWith(ERROR_NOT_ENOUGH_MEMORY);
  std::wmemcpy(out, s.c_str(), s.size() + 1);
  *text = out;
  return TRUE;
}

// Accepts an SDDL abbreviation from the table, matched with exact case, or the S-1-... form. "BA"
// and "S-1-5-32-544" give the same bytes. The result is a LocalAlloc block owned by the caller.
BOOL ConvertStringSidToSidW(LPCWSTR text, PSID* sid) {
  if (!text || !sid) return FailWith(ERROR_INVALID_PARAMETER);
  SidBytes bytes;
  std::wstring t = text;
  for (const WellKnown& w : WellKnownTable()) {
    if (w.sddl && t == w.sddl) {
      bytes = MakeSid(w.authority, {});
      bytes.resize(8 + 4 * w.subs.size());
      // Take the pointer only after the resize, which may move the vector's storage.
      SID* s = reinterpret_cast<SID*>(bytes.data());
      s->SubAuthorityCount = static_cast<BYTE>(w.subs.size());
      for (size_t i = 0; i < w.subs.size(); ++i) s->SubAuthority[i] = w.subs[i];
    }
  }
  // A matched abbreviation leaves at least the 8 header bytes, so empty means that none matched.
  if (bytes.empty()) {
    if (t.size() < 4 || (t[0] != L'S' && t[0] != L's') || t[1] != L'-') return FailWith(ERROR_INVALID_SID);
    std::vector<uint64_t> parts;
    size_t pos = 2;
    // The bound includes t.size() so that a trailing dash, as in "S-1-5-", yields one more, empty
    // part and is refused.
    while (pos <= t.size()) {
      size_t end = t.find(L'-', pos);
      if (end == std::wstring::npos) end = t.size();
      std::wstring part = t.substr(pos, end - pos);
      // Eighteen characters are at most 18 decimal digits, or 0x with 16 hex digits. Both fit 64
      // bits, so wcstoull below cannot overflow and the range checks see the true value.
      if (part.empty() || part.size() > 18) return FailWith(ERROR_INVALID_SID);
      bool hex = part.size() > 2 && part[0] == L'0' && (part[1] == L'x' || part[1] == L'X');
      for (size_t i = hex ? 2 : 0; i < part.size(); ++i)
        if (hex ? !std::iswxdigit(part[i]) : !std::iswdigit(part[i])) return FailWith(ERROR_INVALID_SID);
      parts.push_back(std::wcstoull(part.c_str(), nullptr, hex ? 16 : 10));
      pos = end + 1;
    }
    // revision, authority, then 1..15 sub-authorities of 32 bits each
    if (parts.size() < 3 || parts.size() > 2 + SID_MAX_SUB_AUTHORITIES || parts[0] != 1 || parts[1] >= (1ull << 48))
      return FailWith(ERROR_INVALID_SID);
    // The first two parts are revision and authority, the rest sub-authorities: S-1-5-32-544 has
    // four parts, so 8 + 4 * 2 = 16 bytes.
    bytes.assign(8 + 4 * (parts.size() - 2), 0);
    SID* s = reinterpret_cast<SID*>(bytes.data());
    s->Revision = 1;
    s->SubAuthorityCount = static_cast<BYTE>(parts.size() - 2);
    // The authority is stored big-endian: its lowest byte goes to Value[5], its highest to
    // Value[0].
    for (int i = 0; i < 6; ++i) s->IdentifierAuthority.Value[5 - i] = static_cast<BYTE>(parts[1] >> (8 * i));
    for (size_t i = 2; i < parts.size(); ++i) {
      if (parts[i] > 0xFFFFFFFFull) return FailWith(ERROR_INVALID_SID);
      s->SubAuthority[i - 2] = static_cast<DWORD>(parts[i]);
    }
  }
  void* out = LocalAlloc(LMEM_FIXED, bytes.size());
  if (!out) return FailWith(ERROR_NOT_ENOUGH_MEMORY);
  std::memcpy(out, bytes.data(), bytes.size());
  *sid = out;
  return TRUE;
}

// Tries the well-known table, then local users, groups and the machine itself. Null name or domain
// buffers are allowed and make the call report the sizes needed.
BOOL LookupAccountSidW(LPCWSTR systemName, PSID sid, LPWSTR name, LPDWORD nameLength, LPWSTR domain,
                       LPDWORD domainLength, PSID_NAME_USE use) {
  if (!nameLength || !domainLength || !use) return FailWith(ERROR_INVALID_PARAMETER);
  if (!IsValidSid(sid)) return FailWith(ERROR_INVALID_SID);
  if (!IsLocalSystemName(systemName)) return FailWith(ERROR_NONE_MAPPED);
  std::wstring accountName, domainName;
  SID_NAME_USE kind = SidTypeUnknown;
  uint32_t id = 0;
  if (const WellKnown* w = FindWellKnown(sid)) {
    accountName = w->name;
    domainName = w->domain;
    kind = w->use;
  } else if (UidOfSid(sid, &id)) {
    accountName = AccountNameOfUid(id);
    domainName = MachineName();
    kind = SidTypeUser;
  } else if (GidOfSid(sid, &id)) {
    group grBuf{};
    group* gr = nullptr;
    std::vector<char> buf(65536);
    if (getgrgid_r(id, &grBuf, buf.data(), buf.size(), &gr) == 0 && gr) accountName = Utf8ToWide(gr->gr_name);
    domainName = MachineName();
    kind = SidTypeGroup;
  } else {
    DWORD rid = 0;
    // The machine's own SID has no RID and hence four sub-authorities. It is compared as a whole
    // and reported as a domain, with the host name as both name and domain.
    if (IsMachineDomainSid(sid, &rid) == false && AsSid(sid)->SubAuthorityCount == 4) {
      SidBytes machine = MachineDomainSid();
      if (EqualSid(sid, AsPsid(machine))) {
        accountName = MachineName();
        domainName = accountName;
        kind = SidTypeDomain;
      }
    }
  }
  // Also reached by a SID of the right form whose uid or gid has no account on this host.
  if (accountName.empty()) return FailWith(ERROR_NONE_MAPPED);
  // Work on copies of the lengths, and try both buffers even if the first is too small, so that
  // one failed call reports both sizes.
  DWORD nameSize = *nameLength, domainSize = *domainLength;
  bool nameFits = PutName(accountName, name, &nameSize);
  bool domainFits = PutName(domainName, domain, &domainSize);
  // PutName leaves the length without terminator for a text that did fit, but a failed call must
  // report sizes with it: "root" that fitted is reported as 5, not 4. A buffer that was large
  // enough has already been written by then.
  if (!nameFits || !domainFits) {
    *nameLength = nameFits ? static_cast<DWORD>(accountName.size() + 1) : nameSize;
    *domainLength = domainFits ? static_cast<DWORD>(domainName.size() + 1) : domainSize;
    return FailWith(ERROR_INSUFFICIENT_BUFFER);
  }
  *nameLength = nameSize;
  *domainLength = domainSize;
  *use = kind;
  return TRUE;
}

// Resolves "name" or "DOMAIN\name". Well-known names are tried first and so win over a local
// account of the same name.
BOOL LookupAccountNameW(LPCWSTR systemName, LPCWSTR accountName, PSID sid, LPDWORD sidLength, LPWSTR domain,
                        LPDWORD domainLength, PSID_NAME_USE use) {
  if (!accountName || !sidLength || !domainLength || !use) return FailWith(ERROR_INVALID_PARAMETER);
  if (!IsLocalSystemName(systemName)) return FailWith(ERROR_NONE_MAPPED);
  std::wstring full = accountName;
  std::wstring domainPart, namePart = full;
  if (size_t slash = full.find(L'\\'); slash != std::wstring::npos) {
    domainPart = full.substr(0, slash);
    namePart = full.substr(slash + 1);
  }
  SidBytes found;
  std::wstring foundDomain;
  SID_NAME_USE kind = SidTypeUnknown;
  for (const WellKnown& w : WellKnownTable()) {
    // Domain entries such as BUILTIN are not accounts and must not be returned here.
    if (w.use == SidTypeDomain) continue;
    if (EqualNoCase(namePart, w.name) && (domainPart.empty() || EqualNoCase(domainPart, w.domain))) {
      found = MakeSid(w.authority, {});
      found.resize(8 + 4 * w.subs.size());
      SID* s = reinterpret_cast<SID*>(found.data());
      s->SubAuthorityCount = static_cast<BYTE>(w.subs.size());
      for (size_t i = 0; i < w.subs.size(); ++i) s->SubAuthority[i] = w.subs[i];
      foundDomain = w.domain;
      kind = w.use;
      break;
    }
  }
  // No domain, "." and the host name all mean the local accounts; with other domains only the
  // table can match.
  bool localDomain = domainPart.empty() || domainPart == L"." || EqualNoCase(domainPart, MachineName());
  if (found.empty() && localDomain && !namePart.empty()) {
    std::string hostName = WideToUtf8(namePart);
    passwd pwBuf{};
    passwd* pw = nullptr;
    std::vector<char> buf(65536);
    group grBuf{};
    group* gr = nullptr;
    // A user wins over a group of the same name, which is common on Linux. Well-known names ignore
    // case, but here the name goes to the host database as typed. The buffer can serve both calls
    // because the group is looked up only when no user was found.
    if (getpwnam_r(hostName.c_str(), &pwBuf, buf.data(), buf.size(), &pw) == 0 && pw) {
      found = UserSid(pw->pw_uid);
      kind = SidTypeUser;
    } else if (getgrnam_r(hostName.c_str(), &grBuf, buf.data(), buf.size(), &gr) == 0 && gr) {
      found = GroupSid(gr->gr_gid);
      kind = SidTypeGroup;
    }
    foundDomain = MachineName();
  }
  // Also covers an account whose id is above kMaxId, for which UserSid and GroupSid return
  // nothing.
  if (found.empty()) return FailWith(ERROR_NONE_MAPPED);
  DWORD needSid = static_cast<DWORD>(found.size());
  DWORD domainSize = *domainLength;
  bool sidFits = sid && *sidLength >= needSid;
  bool domainFits = PutName(foundDomain, domain, &domainSize);
  // Both sizes are reported even if just one buffer was too small. The domain size is computed
  // afresh because PutName leaves out the terminator when the text fits. The SID is copied only
  // once both fit.
  if (!sidFits || !domainFits) {
    *sidLength = needSid;
    *domainLength = static_cast<DWORD>(foundDomain.size() + 1);
    return FailWith(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(sid, found.data(), found.size());
  *sidLength = needSid;
  *domainLength = domainSize;
  *use = kind;
  return TRUE;
}
