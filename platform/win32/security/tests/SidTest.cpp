// SIDs: text forms, well-known SIDs, the account rule, name lookups.

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/security/Security.h"

// Checks the SID functions against fixed text forms, known SIDs and the host's own account data. A
// copy of this binary can act as a small SID printer: g_printSid runs during static initialization
// and, with its variable set, exits before main. AccountSidsFollowTheStableRule starts such a copy
// and compares its output with the SID computed in-process. ExpectedDomain works out the machine
// part of account SIDs straight from the host file, so the expected value does not come from the
// code being tested.
extern char** environ;

namespace {

using sonvera::win32::SidToString;

// A second process of this test binary, started with
// SONVERA_SECURITY_PRINT_SID set, prints its token's user SID and ends
// before the test runner starts.
const bool g_printSid = [] {
  if (!std::getenv("SONVERA_SECURITY_PRINT_SID")) return false;
  HANDLE token = nullptr;
  // TOKEN_USER holds a pointer to a SID stored in the same buffer, so the buffer must have room
  // for both. A SID takes at most 68 bytes, which leaves 256 ample.
  BYTE buffer[256];
  DWORD needed = 0;
  if (!OpenProcessToken(sonvera::win32::CurrentProcessPseudoHandle(), TOKEN_QUERY, &token) ||
      !GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &needed))
    _exit(1);
  std::printf("%s\n", sonvera::win32::WideToUtf8(SidToString(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid)).c_str());
  // _exit skips the stdio cleanup. With stdout on a pipe the line would still sit in the buffer
  // and be lost without this flush.
  std::fflush(stdout);
  _exit(0);
}();
using sonvera::win32::Utf8ToWide;

// Parses the text and formats the SID again. A rejected text gives an empty string with the last
// error in *error; an accepted one sets *error to 0.
std::wstring RoundTrip(const wchar_t* text, DWORD* error) {
  PSID sid = nullptr;
  // Clears the error left by an earlier case, so a stale ERROR_INVALID_SID cannot pass for a fresh
  // rejection.
  SetLastError(0);
  if (!ConvertStringSidToSidW(text, &sid)) {
    *error = GetLastError();
    return L"";
  }
  *error = 0;
  LPWSTR back = nullptr;
  EXPECT_TRUE(ConvertSidToStringSidW(sid, &back));
  std::wstring out = back;
  // Both the string and the SID are LocalAlloc memory owned by the caller. The text was copied
  // into out first, so it survives the release.
  LocalFree(back);
  LocalFree(sid);
  return out;
}

TEST(SecuritySid, TextFormRoundTrip) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;  // null: rejected with ERROR_INVALID_SID
  };
  // The rows sit on the edges of the format: sub-authority 4294967295 fits in 32 bits and
  // 4294967296 does not; 15 sub-authorities pass and 16 fail; an authority wider than 32 bits is
  // written in hex, while 4294967295 stays decimal. A lowercase "s" comes back as "S", and
  // two-letter aliases come back in numeric form.
  const Case cases[] = {
      {L"S-1-1-0", L"S-1-1-0"},
      {L"S-1-5-18", L"S-1-5-18"},
      {L"S-1-5-32-544", L"S-1-5-32-544"},
      {L"S-1-5-21-1-2-3-4294967295", L"S-1-5-21-1-2-3-4294967295"},
      {L"s-1-5-32-545", L"S-1-5-32-545"},
      {L"S-1-0x123456789ABC-7", L"S-1-0x123456789ABC-7"},
      {L"S-1-4294967295-1", L"S-1-4294967295-1"},
      {L"WD", L"S-1-1-0"},
      {L"BA", L"S-1-5-32-544"},
      {L"SY", L"S-1-5-18"},
      {L"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15", L"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15"},
      {L"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16", nullptr},
      {L"S-1", nullptr},
      {L"S-1-5", nullptr},
      {L"S-2-5-18", nullptr},
      {L"X-1-5-18", nullptr},
      {L"S-1-5-", nullptr},
      {L"S-1-5-4294967296", nullptr},
      {L"S-1-5--18", nullptr},
      {L"S-1-5-18x", nullptr},
      {L"", nullptr},
  };
  for (const Case& c : cases) {
    DWORD error = 0;
    std::wstring out = RoundTrip(c.in, &error);
    // A bad text that is wrongly accepted leaves error at 0 and fails the second check; a good
    // text that is rejected yields an empty string and fails the first.
    if (c.out) {
      EXPECT_EQ(out, c.out) << sonvera::win32::WideToUtf8(c.in);
    } else {
      EXPECT_EQ(error, ERROR_INVALID_SID) << sonvera::win32::WideToUtf8(c.in);
    }
  }
}

TEST(SecuritySid, WellKnownSidsMatchTheirDocumentedForms) {
  struct Case {
    WELL_KNOWN_SID_TYPE type;
    const wchar_t* text;
  };
  const Case cases[] = {
      {WinWorldSid, L"S-1-1-0"},           {WinLocalSid, L"S-1-2-0"},
      {WinCreatorOwnerSid, L"S-1-3-0"},    {WinInteractiveSid, L"S-1-5-4"},
      {WinAuthenticatedUserSid, L"S-1-5-11"}, {WinLocalSystemSid, L"S-1-5-18"},
      {WinBuiltinAdministratorsSid, L"S-1-5-32-544"}, {WinBuiltinUsersSid, L"S-1-5-32-545"},
  };
  for (const Case& c : cases) {
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    // A SID takes 8 bytes plus 4 for each sub-authority, so even S-1-1-0 needs 12 and 4 is too
    // small. The failed call must store the needed size in size, which the second call then relies
    // on.
    DWORD size = 4;
    EXPECT_FALSE(CreateWellKnownSid(c.type, nullptr, buffer, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(CreateWellKnownSid(c.type, nullptr, buffer, &size));
    EXPECT_EQ(size, GetLengthSid(buffer));
    EXPECT_EQ(SidToString(buffer), c.text);
    EXPECT_TRUE(IsWellKnownSid(buffer, c.type));
  }
  // The administrators SID as the group-membership code builds it.
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  // The count of 2 makes the first two values, 32 and 544, the sub-authorities; the zeros after
  // them are ignored.
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                       &admins));
  BYTE expected[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof expected;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, expected, &size));
  EXPECT_TRUE(EqualSid(admins, expected));
  EXPECT_TRUE(IsValidSid(admins));
  BYTE copy[SECURITY_MAX_SID_SIZE];
  // This SID takes 8 + 2 * 4 = 16 bytes, so a destination of 8 must be refused.
  EXPECT_FALSE(CopySid(8, copy, admins));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_TRUE(CopySid(sizeof copy, copy, admins));
  EXPECT_TRUE(EqualSid(copy, admins));
  FreeSid(admins);
  // A SID without sub-authorities is refused here too, as the text form "S-1-5" is above.
  EXPECT_FALSE(AllocateAndInitializeSid(&nt, 0, 0, 0, 0, 0, 0, 0, 0, 0, &admins));
  // size still holds the 16 bytes of the administrators SID, enough for a SID with one
  // sub-authority, so the refusal concerns the type and not the space.
  EXPECT_FALSE(CreateWellKnownSid(WinNetworkSid, nullptr, expected, &size));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The machine words, read here independently of the layer.
std::wstring ExpectedDomain() {
  // Three 32-bit words come from the first 24 hex digits, eight digits each, most significant
  // first. An id starting 0000000a000000ff00000100 gives S-1-5-21-10-255-256. A missing file or a
  // shorter line gives an empty string, on which the caller skips its test.
  std::ifstream in("/etc/machine-id");
  std::string id;
  std::getline(in, id);
  if (id.size() < 24) return L"";
  std::wstring out = L"S-1-5-21";
  for (int i = 0; i < 3; ++i) out += L"-" + std::to_wstring(std::strtoul(id.substr(i * 8, 8).c_str(), nullptr, 16));
  return out;
}

TEST(SecuritySid, AccountSidsFollowTheStableRule) {
  std::wstring domain = ExpectedDomain();
  if (domain.empty()) GTEST_SKIP() << "no /etc/machine-id";
  uid_t uid = geteuid();
  gid_t gid = getegid();
  sonvera::win32::SidBytes user = sonvera::win32::UserSid(uid);
  // User RIDs are 1000 + 2 * uid and group RIDs 1001 + 2 * gid, so users are even and groups odd,
  // and equal ids do not collide: uid 1000 gives 3000 and gid 1000 gives 3001.
  EXPECT_EQ(SidToString(sonvera::win32::AsPsid(user)), domain + L"-" + std::to_wstring(1000 + 2 * uid));
  EXPECT_EQ(SidToString(sonvera::win32::AsPsid(sonvera::win32::GroupSid(gid))),
            domain + L"-" + std::to_wstring(1001 + 2 * gid));
  EXPECT_EQ(SidToString(sonvera::win32::AsPsid(sonvera::win32::MachineDomainSid())), domain);
  uint32_t back = 12345;
  EXPECT_TRUE(sonvera::win32::UidOfSid(sonvera::win32::AsPsid(user), &back));
  EXPECT_EQ(back, uid);
  EXPECT_FALSE(sonvera::win32::GidOfSid(sonvera::win32::AsPsid(user), &back));  // a user is no group

  // The token gives the same SID.
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(sonvera::win32::CurrentProcessPseudoHandle(), TOKEN_QUERY, &token));
  BYTE buffer[256];
  DWORD needed = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &needed));
  EXPECT_TRUE(EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, sonvera::win32::AsPsid(user)));
  CloseHandle(token);

  // Another process of the same account gets the same SID.
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.emplace_back("SONVERA_SECURITY_PRINT_SID=1");
  std::vector<char*> envp;
  // env must be complete before its pointers are taken, since a later insertion could move the
  // strings and leave envp dangling.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The link is resolved in the child before the exec replaces its image, so it still names this
  // test binary.
  std::string self = "/proc/self/exe";
  char* argv[] = {self.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to be closed before reading, or the loop would never see end of
  // file.
  close(out[1]);
  std::string text;
  char chunk[256];
  ssize_t n;
  while ((n = read(out[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child that could not read its token exits without printing, so the empty text fails this
  // comparison.
  EXPECT_EQ(text, sonvera::win32::WideToUtf8(SidToString(sonvera::win32::AsPsid(user))) + "\n");
}

TEST(SecuritySid, LookupsByNameAndSid) {
  passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  std::wstring me = Utf8ToWide(pw->pw_name);

  BYTE sid[SECURITY_MAX_SID_SIZE];
  // Both sizes start too small, so the first call fails and reports what it needs: bytes for the
  // SID, characters with the terminator for the domain.
  DWORD sidSize = 4, domainSize = 0;
  SID_NAME_USE use;
  EXPECT_FALSE(LookupAccountNameW(nullptr, me.c_str(), sid, &sidSize, nullptr, &domainSize, &use));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(sidSize, GetLengthSid(sonvera::win32::AsPsid(sonvera::win32::UserSid(geteuid()))));
  std::vector<WCHAR> domain(domainSize);
  ASSERT_TRUE(LookupAccountNameW(nullptr, me.c_str(), sid, &sidSize, domain.data(), &domainSize, &use));
  EXPECT_EQ(use, SidTypeUser);
  EXPECT_EQ(std::wstring(domain.data()), sonvera::win32::MachineName());
  EXPECT_TRUE(EqualSid(sid, sonvera::win32::AsPsid(sonvera::win32::UserSid(geteuid()))));

  WCHAR name[256], dom[256];
  DWORD nameSize = 256;
  domainSize = 256;
  ASSERT_TRUE(LookupAccountSidW(nullptr, sid, name, &nameSize, dom, &domainSize, &use));
  EXPECT_EQ(std::wstring(name), me);
  // On success the length leaves out the terminator, unlike the size reported when a buffer is too
  // small.
  EXPECT_EQ(nameSize, me.size());

  struct Case {
    const wchar_t* name;
    const wchar_t* sid;
    SID_NAME_USE use;
  };
  const Case cases[] = {
      {L"Everyone", L"S-1-1-0", SidTypeWellKnownGroup},
      {L"BUILTIN\\Administrators", L"S-1-5-32-544", SidTypeAlias},
      {L"NT AUTHORITY\\SYSTEM", L"S-1-5-18", SidTypeWellKnownGroup},
      {L"LOCAL", L"S-1-2-0", SidTypeWellKnownGroup},
  };
  for (const Case& c : cases) {
    // The sizes are in-out: each call replaces them with the lengths it produced. Without this
    // reset, a longer result after a short one would be refused.
    sidSize = sizeof sid;
    domainSize = 256;
    ASSERT_TRUE(LookupAccountNameW(nullptr, c.name, sid, &sidSize, dom, &domainSize, &use))
        << sonvera::win32::WideToUtf8(c.name);
    EXPECT_EQ(SidToString(sid), c.sid);
    EXPECT_EQ(use, c.use);
  }
  // A group name gives the group's SID. (A name that is both a user and a
  // group, as "root" is, names the user: Windows names are unique.)
  std::string groupName;
  gid_t groupId = 0;
  setgrent();
  // Takes the first group whose name no user shares. Name and id are copied out because the next
  // getgrent call may overwrite the entry.
  while (group* gr = getgrent()) {
    if (!getpwnam(gr->gr_name)) {
      groupName = gr->gr_name;
      groupId = gr->gr_gid;
      break;
    }
  }
  endgrent();
  ASSERT_FALSE(groupName.empty());
  sidSize = sizeof sid;
  domainSize = 256;
  ASSERT_TRUE(LookupAccountNameW(nullptr, Utf8ToWide(groupName).c_str(), sid, &sidSize, dom, &domainSize, &use));
  EXPECT_EQ(use, SidTypeGroup);
  EXPECT_TRUE(EqualSid(sid, sonvera::win32::AsPsid(sonvera::win32::GroupSid(groupId))));
  nameSize = domainSize = 256;
  ASSERT_TRUE(LookupAccountSidW(nullptr, sid, name, &nameSize, dom, &domainSize, &use));
  EXPECT_EQ(std::wstring(name), Utf8ToWide(groupName));
  EXPECT_EQ(use, SidTypeGroup);

  sidSize = sizeof sid;
  domainSize = 256;
  EXPECT_FALSE(LookupAccountNameW(nullptr, L"no-such-account-xyz", sid, &sidSize, dom, &domainSize, &use));
  EXPECT_EQ(GetLastError(), ERROR_NONE_MAPPED);
  // The account name is valid on this machine, so the failure comes from the foreign system name
  // alone.
  EXPECT_FALSE(LookupAccountNameW(L"\\\\elsewhere", me.c_str(), sid, &sidSize, dom, &domainSize, &use));
  EXPECT_EQ(GetLastError(), ERROR_NONE_MAPPED);
  PSID unknown = nullptr;
  // The SID is well formed and its RID of 1000 would be uid 0 under the account rule, so the
  // domain 9-9-9 is what must make the lookup fail.
  ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-21-9-9-9-1000", &unknown));
  nameSize = domainSize = 256;
  EXPECT_FALSE(LookupAccountSidW(nullptr, unknown, name, &nameSize, dom, &domainSize, &use));
  EXPECT_EQ(GetLastError(), ERROR_NONE_MAPPED);
  LocalFree(unknown);
}

}  // namespace
