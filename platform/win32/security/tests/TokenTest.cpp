// Tokens: groups as the host reports them, impersonation, membership,
// elevation and privileges.

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/security/Security.h"

// Compares what tokens report with what the host says about the current account, taken from id -G,
// the user and group databases and the effective uid. The expected answers therefore depend on who
// runs the tests: root should be elevated, hold the SYSTEM SID and be able to enable privileges,
// while membership of sudo or wheel is enough to count as an administrator. Impersonation and
// privilege state outlive the call that sets them, so the tests that change them also undo the
// change.
extern char** environ;

namespace {

using sonvera::win32::AsPsid;
using sonvera::win32::CurrentProcessPseudoHandle;
using sonvera::win32::CurrentThreadPseudoHandle;
using sonvera::win32::SidToString;

// Output of a host program started with an argument vector.
std::string RunProgram(std::vector<std::string> argv) {
  // Collects the program's standard output until end of file. A failed pipe or spawn gives an
  // empty string, the same as a program that prints nothing, so callers must treat empty as
  // failure.
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // As long as the parent holds a write end, read cannot report end of file and the loop below
  // would hang.
  close(out[1]);
  std::string text;
  char buf[512];
  ssize_t n;
  while (rc == 0 && (n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  // pid is meaningful only after a successful spawn; waiting then reaps the child.
  if (rc == 0) waitpid(pid, nullptr, 0);
  return text;
}

bool InSudoGroup() {
  // Root counts as an administrator whatever the group database says.
  if (geteuid() == 0) return true;
  passwd* pw = getpwuid(geteuid());
  for (const char* name : {"sudo", "wheel"}) {
    group* gr = getgrnam(name);
    if (!gr) continue;
    // A user's primary group is recorded in the passwd entry and often not repeated in the group's
    // member list, so it needs its own check.
    if (pw && gr->gr_gid == pw->pw_gid) return true;
    for (char** m = gr->gr_mem; m && *m; ++m)
      if (pw && std::string(*m) == pw->pw_name) return true;
  }
  return false;
}

std::vector<std::wstring> TokenGroupTexts(HANDLE token) {
  DWORD needed = 0;
  // The call without a buffer must fail and report the needed size, which then sizes the vector
  // for the real call.
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  EXPECT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), needed, &needed));
  // The group entries point at SIDs inside buffer, so they are turned into text before the vector
  // goes away.
  auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
  std::vector<std::wstring> out;
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    EXPECT_TRUE(groups->Groups[i].Attributes & SE_GROUP_ENABLED);
    out.push_back(SidToString(groups->Groups[i].Sid));
  }
  return out;
}

TEST(SecurityToken, GroupsMatchIdG) {
  std::string idG = RunProgram({"id", "-G"});
  ASSERT_FALSE(idG.empty()) << "id -G gave nothing";
  std::set<std::wstring> expected;
  // The output is a list of numeric gids: "1000 27" becomes the group SIDs with RIDs 3001 and
  // 1055. Using sets makes order and repeats irrelevant in the comparison.
  std::istringstream in(idG);
  unsigned gid;
  while (in >> gid) expected.insert(SidToString(AsPsid(sonvera::win32::GroupSid(gid))));

  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(CurrentProcessPseudoHandle(), TOKEN_QUERY, &token));
  std::vector<std::wstring> groups = TokenGroupTexts(token);
  // Picks out the groups that come from the host and leaves aside well-known SIDs such as
  // Everyone. The trailing hyphen ends the prefix at a whole number, so a domain ending in 12 does
  // not match one ending in 123.
  std::wstring domain = SidToString(AsPsid(sonvera::win32::MachineDomainSid())) + L"-";
  std::set<std::wstring> hostGroups;
  for (const std::wstring& g : groups)
    if (g.rfind(domain, 0) == 0) hostGroups.insert(g);
  EXPECT_EQ(hostGroups, expected);
  auto has = [&](const wchar_t* sid) { return std::find(groups.begin(), groups.end(), sid) != groups.end(); };
  EXPECT_TRUE(has(L"S-1-1-0"));
  EXPECT_TRUE(has(L"S-1-5-32-545"));
  EXPECT_EQ(has(L"S-1-5-32-544"), InSudoGroup());
  EXPECT_EQ(has(L"S-1-5-18"), geteuid() == 0);

  // The largest answer read into this buffer is the primary group: an 8-byte pointer plus a SID of
  // 8 + 5 * 4 = 28 bytes.
  BYTE buffer[64];
  DWORD needed = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenElevation, buffer, sizeof buffer, &needed));
  EXPECT_EQ(reinterpret_cast<TOKEN_ELEVATION*>(buffer)->TokenIsElevated, geteuid() == 0 ? 1u : 0u);
  ASSERT_TRUE(GetTokenInformation(token, TokenType, buffer, sizeof buffer, &needed));
  EXPECT_EQ(*reinterpret_cast<TOKEN_TYPE*>(buffer), TokenPrimary);
  ASSERT_TRUE(GetTokenInformation(token, TokenPrimaryGroup, buffer, sizeof buffer, &needed));
  EXPECT_TRUE(EqualSid(reinterpret_cast<TOKEN_PRIMARY_GROUP*>(buffer)->PrimaryGroup,
                       AsPsid(sonvera::win32::GroupSid(getegid()))));
  EXPECT_FALSE(GetTokenInformation(token, TokenSource, buffer, sizeof buffer, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(token);

  // A handle without TOKEN_QUERY may not read it.
  ASSERT_TRUE(OpenProcessToken(CurrentProcessPseudoHandle(), TOKEN_ADJUST_PRIVILEGES, &token));
  // The right is tied to the handle and not to the account: the same process read this token
  // through the earlier TOKEN_QUERY handle.
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &needed));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(token);
}

TEST(SecurityToken, ThreadTokenExistsOnlyWhileImpersonating) {
  HANDLE token = nullptr;
  EXPECT_FALSE(OpenThreadToken(CurrentThreadPseudoHandle(), TOKEN_QUERY, FALSE, &token));
  EXPECT_EQ(GetLastError(), ERROR_NO_TOKEN);
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  ASSERT_TRUE(OpenThreadToken(CurrentThreadPseudoHandle(), TOKEN_QUERY, FALSE, &token));
  // Reverting right after the open shows that the handle keeps the token usable once the thread
  // has dropped it. It also keeps a failed assertion further down from leaving the thread
  // impersonating for later tests.
  ASSERT_TRUE(RevertToSelf());
  BYTE buffer[64];
  DWORD needed = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenType, buffer, sizeof buffer, &needed));
  EXPECT_EQ(*reinterpret_cast<TOKEN_TYPE*>(buffer), TokenImpersonation);
  ASSERT_TRUE(GetTokenInformation(token, TokenImpersonationLevel, buffer, sizeof buffer, &needed));
  EXPECT_EQ(*reinterpret_cast<SECURITY_IMPERSONATION_LEVEL*>(buffer), SecurityImpersonation);
  BOOL member = FALSE;
  BYTE everyone[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof everyone;
  ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size));
  ASSERT_TRUE(CheckTokenMembership(token, everyone, &member));
  EXPECT_TRUE(member);
  CloseHandle(token);
  HANDLE again = nullptr;
  // The handle opened earlier does not count: after the revert the thread itself has no token
  // again.
  EXPECT_FALSE(OpenThreadToken(CurrentThreadPseudoHandle(), TOKEN_QUERY, TRUE, &again));
  EXPECT_EQ(GetLastError(), ERROR_NO_TOKEN);
}

TEST(SecurityToken, MembershipAndAdministratorAnswerHonestly) {
  BYTE admins[SECURITY_MAX_SID_SIZE], system[SECURITY_MAX_SID_SIZE], guests[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof admins;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size));
  // CreateWellKnownSid overwrites size with the length it wrote, so the full capacity is restored
  // before each call.
  size = sizeof system;
  ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size));
  size = sizeof guests;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinGuestsSid, nullptr, guests, &size));
  // 2 is neither TRUE nor FALSE. If the call succeeded without writing an answer, it would read as
  // membership and fail for an account that is no administrator.
  BOOL member = 2;
  // A null token asks about the caller's own effective identity.
  ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
  EXPECT_EQ(member != FALSE, InSudoGroup());
  EXPECT_EQ(IsUserAnAdmin() != FALSE, InSudoGroup());
  ASSERT_TRUE(CheckTokenMembership(nullptr, guests, &member));
  EXPECT_FALSE(member);
  ASSERT_TRUE(CheckTokenMembership(nullptr, system, &member));
  EXPECT_EQ(member != FALSE, geteuid() == 0);
  // The user's own SID counts.
  ASSERT_TRUE(CheckTokenMembership(nullptr, AsPsid(sonvera::win32::UserSid(geteuid())), &member));
  EXPECT_TRUE(member);
  // A primary token may not be asked directly.
  HANDLE primary = nullptr;
  // TOKEN_DUPLICATE is needed for the DuplicateToken call below, which turns the primary token
  // into an impersonation token that the membership check accepts.
  ASSERT_TRUE(OpenProcessToken(CurrentProcessPseudoHandle(), TOKEN_QUERY | TOKEN_DUPLICATE, &primary));
  EXPECT_FALSE(CheckTokenMembership(primary, admins, &member));
  EXPECT_EQ(GetLastError(), ERROR_NO_IMPERSONATION_TOKEN);
  HANDLE copy = nullptr;
  ASSERT_TRUE(DuplicateToken(primary, SecurityIdentification, &copy));
  ASSERT_TRUE(CheckTokenMembership(copy, admins, &member));
  EXPECT_EQ(member != FALSE, InSudoGroup());
  CloseHandle(copy);
  CloseHandle(primary);
  EXPECT_FALSE(CheckTokenMembership(nullptr, nullptr, &member));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SID);
}

TEST(SecurityToken, PrivilegesAreOnlyRootsToEnable) {
  LUID luid{};
  ASSERT_TRUE(LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &luid));
  EXPECT_EQ(luid.LowPart, 19u);
  EXPECT_FALSE(LookupPrivilegeValueW(nullptr, L"SeNoSuchPrivilege", &luid));
  EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_PRIVILEGE);
  WCHAR name[64];
  DWORD length = 64;
  // Uses the LUID from the first lookup, so this also checks that the failed lookup in between
  // left luid untouched.
  ASSERT_TRUE(LookupPrivilegeNameW(nullptr, &luid, name, &length));
  EXPECT_EQ(std::wstring(name), SE_SHUTDOWN_NAME);

  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(CurrentProcessPseudoHandle(), TOKEN_QUERY, &token));
  TOKEN_PRIVILEGES wanted{1, {{luid, SE_PRIVILEGE_ENABLED}}};
  // TOKEN_QUERY alone does not allow changes, so this fails for root as well.
  EXPECT_FALSE(AdjustTokenPrivileges(token, FALSE, &wanted, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(token);

  ASSERT_TRUE(OpenProcessToken(CurrentProcessPseudoHandle(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &wanted, 0, nullptr, nullptr));
  // AdjustTokenPrivileges returns TRUE even when it could not assign a privilege; the last error
  // tells the two outcomes apart and has to be read before another call changes it.
  EXPECT_EQ(GetLastError(), geteuid() == 0 ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  // The enabled state shows in the token.
  DWORD needed = 0;
  GetTokenInformation(token, TokenPrivileges, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetTokenInformation(token, TokenPrivileges, buffer.data(), needed, &needed));
  auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(buffer.data());
  // Stays false when the privilege is absent from the list, so for a non-root user an absent
  // privilege and a disabled one both pass.
  bool enabled = false;
  for (DWORD i = 0; i < privileges->PrivilegeCount; ++i)
    if (privileges->Privileges[i].Luid.LowPart == 19) enabled = privileges->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED;
  EXPECT_EQ(enabled, geteuid() == 0);
  // Attributes of 0 disable the privilege again, so that root does not carry it into later tests
  // of this process.
  TOKEN_PRIVILEGES off{1, {{luid, 0}}};
  AdjustTokenPrivileges(token, FALSE, &off, 0, nullptr, nullptr);
  CloseHandle(token);
}

}  // namespace
