// Local accounts and account rights, checked against the password file as
// read here independently.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/security/Security.h"

namespace {

using sonvera::win32::AsPsid;
using sonvera::win32::Utf8ToWide;

// uid >= 1000 (not 65534) with a login shell, from /etc/passwd.
std::set<std::wstring> InteractiveFromPasswd() {
  // Login names go into a set, so neither the order of the file nor a repeated name affects the
  // comparison with the enumerated accounts.
  std::set<std::wstring> out;
  std::ifstream in("/etc/passwd");
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, ':')) f.push_back(field);
    if (line.back() == ':') f.push_back("");
    if (f.size() < 7) continue;
    unsigned long uid = std::stoul(f[2]);
    std::string shell = f[6];
    // With no slash in the shell, rfind gives npos, and npos + 1 wraps to 0, so the whole string
    // is the base name. "/usr/sbin/nologin" gives "nologin".
    std::string base = shell.substr(shell.rfind('/') + 1);
    if (uid < 1000 || uid == 65534 || shell.empty() || base == "nologin" || base == "false") continue;
    out.insert(Utf8ToWide(f[0]));
  }
  return out;
}

TEST(SecurityAccounts, NetUserEnumListsTheInteractiveAccounts) {
  LPBYTE buffer = nullptr;
  DWORD read = 0, total = 0, resume = 0;
  // MAX_PREFERRED_LENGTH asks for the whole list in one call, which is why read must equal total
  // further down.
  ASSERT_EQ(NetUserEnum(nullptr, 3, FILTER_NORMAL_ACCOUNT, &buffer, MAX_PREFERRED_LENGTH, &read, &total, &resume),
            NERR_Success);
  std::set<std::wstring> names;
  auto* users = reinterpret_cast<USER_INFO_3*>(buffer);
  for (DWORD i = 0; i < read; ++i) {
    names.insert(users[i].usri3_name);
    EXPECT_TRUE(users[i].usri3_flags & UF_NORMAL_ACCOUNT);
    EXPECT_TRUE(users[i].usri3_flags & UF_DONT_EXPIRE_PASSWD);
    EXPECT_EQ(users[i].usri3_password, nullptr);
    // The RID matches the account's SID.
    BYTE sid[SECURITY_MAX_SID_SIZE];
    // Both sizes are in-out arguments that the lookup overwrites, so they are set afresh on each
    // pass.
    DWORD sidSize = sizeof sid, domainSize = 64;
    WCHAR domain[64];
    SID_NAME_USE use;
    ASSERT_TRUE(LookupAccountNameW(nullptr, users[i].usri3_name, sid, &sidSize, domain, &domainSize, &use));
    // A local account's SID is S-1-5-21-a-b-c-RID. That makes five sub-authorities, and index 4 is
    // the RID.
    EXPECT_EQ(users[i].usri3_user_id, *GetSidSubAuthority(sid, 4));
  }
  EXPECT_EQ(read, total);
  EXPECT_EQ(names, InteractiveFromPasswd());
  EXPECT_EQ(names.count(L"root"), 0u);
  EXPECT_EQ(NetApiBufferFree(buffer), NERR_Success);

  // In batches of one.
  std::set<std::wstring> batched;
  // The resume handle still holds the position left by the full listing, so it goes back to 0 to
  // start from the first account.
  resume = 0;
  NET_API_STATUS status;
  do {
    buffer = nullptr;
    // A preferred length of one byte is smaller than any entry, yet a call must still deliver one
    // entry to make progress. The resume value carries the position from call to call until the
    // status is no longer ERROR_MORE_DATA.
    status = NetUserEnum(nullptr, 0, FILTER_NORMAL_ACCOUNT, &buffer, 1, &read, &total, &resume);
    ASSERT_TRUE(status == NERR_Success || status == ERROR_MORE_DATA);
    for (DWORD i = 0; i < read; ++i) batched.insert(reinterpret_cast<USER_INFO_0*>(buffer)[i].usri0_name);
    EXPECT_LE(read, 1u);
    NetApiBufferFree(buffer);
  } while (status == ERROR_MORE_DATA);
  EXPECT_EQ(batched, names);

  EXPECT_EQ(NetUserEnum(nullptr, 7, 0, &buffer, MAX_PREFERRED_LENGTH, &read, &total, &resume), ERROR_INVALID_LEVEL);
  EXPECT_EQ(NetUserEnum(L"\\\\faraway", 0, 0, &buffer, MAX_PREFERRED_LENGTH, &read, &total, &resume),
            NERR_InvalidComputer);
}

TEST(SecurityAccounts, AccountRightsFollowTheLoginShell) {
  LSA_HANDLE policy = nullptr;
  ASSERT_EQ(LsaOpenPolicy(nullptr, nullptr, POLICY_LOOKUP_NAMES | POLICY_VIEW_LOCAL_INFORMATION, &policy),
            STATUS_SUCCESS);
  struct Case {
    const wchar_t* account;
    const wchar_t* right;  // null: no rights of its own
  };
  const Case cases[] = {
      {L"root", L"SeInteractiveLogonRight"},
      {L"nobody", L"SeDenyInteractiveLogonRight"},
      {L"Everyone", nullptr},
  };
  for (const Case& c : cases) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid, domainSize = 64;
    WCHAR domain[64];
    SID_NAME_USE use;
    ASSERT_TRUE(LookupAccountNameW(nullptr, c.account, sid, &sidSize, domain, &domainSize, &use));
    PLSA_UNICODE_STRING rights = nullptr;
    ULONG count = 0;
    NTSTATUS status = LsaEnumerateAccountRights(policy, sid, &rights, &count);
    // A SID without rights is reported as a missing object and not as an empty list, so there is
    // no array to free on this path.
    if (!c.right) {
      EXPECT_EQ(status, STATUS_OBJECT_NAME_NOT_FOUND);
      EXPECT_EQ(LsaNtStatusToWinError(status), ERROR_FILE_NOT_FOUND);
      continue;
    }
    ASSERT_EQ(status, STATUS_SUCCESS) << sonvera::win32::WideToUtf8(c.account);
    ASSERT_EQ(count, 1u);
    // Length counts bytes and not characters, and an LSA string need not end in a null, so the
    // text is built from pointer and length.
    EXPECT_EQ(std::wstring(rights[0].Buffer, rights[0].Length / sizeof(WCHAR)), c.right);
    LsaFreeMemory(rights);
  }
  EXPECT_EQ(LsaClose(policy), STATUS_SUCCESS);
  // The first close ends the handle's life. A second close and any later use must both report an
  // invalid handle.
  EXPECT_EQ(LsaClose(policy), STATUS_INVALID_HANDLE);
  PLSA_UNICODE_STRING rights = nullptr;
  ULONG count = 0;
  EXPECT_EQ(LsaEnumerateAccountRights(policy, AsPsid(sonvera::win32::UserSid(0)), &rights, &count),
            STATUS_INVALID_HANDLE);
  // Root may be granted this access, so the refusal is checked for other accounts.
  if (geteuid() != 0) {
    EXPECT_EQ(LsaOpenPolicy(nullptr, nullptr, POLICY_CREATE_ACCOUNT, &policy), STATUS_ACCESS_DENIED);
  }
}

}  // namespace
