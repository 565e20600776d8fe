// File security over POSIX ownership and modes, checked with stat(2) and
// faccessat(2). Access checks run as the test's own account and, when that
// is root, once more as "nobody" in a forked child, because root passes
// nearly every check and would leave the deny paths untested.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/security/Security.h"

namespace {

using sonvera::win32::AsPsid;
using sonvera::win32::HostToMappedPath;
using sonvera::win32::MakeSid;
using sonvera::win32::SidBytes;

std::string MakeFile(const std::string& dir, const std::string& name, mode_t mode) {
  // Leaves a one-byte file at the path. The mode is set with chmod afterwards because the creation
  // mode would be cut down by the umask.
  std::string path = dir + "/" + name;
  { std::ofstream(path) << "x"; }
  chmod(path.c_str(), mode);
  return path;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  // Keeps the nine permission bits plus setuid, setgid and sticky, and drops the file type bits.
  return st.st_mode & 07777;
}

// The file check of the write-protection handler, step by step as Windows
// code does it: descriptor, impersonation token, mapped rights, AccessCheck.
// 0 granted, 1 denied, 2 unknown.
int CheckFileAccess(const std::wstring& path, DWORD desired) {
  DWORD needed = 0;
  // With no buffer the call has to fail and report the size needed. Another error, such as a
  // missing file, ends as 2 and not as "denied".
  GetFileSecurityW(path.c_str(), OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                   nullptr, 0, &needed);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return 2;
  std::vector<BYTE> sd(needed);
  if (!GetFileSecurityW(path.c_str(), OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        sd.data(), needed, &needed))
    return 2;
  // AccessCheck accepts impersonation tokens and not primary ones, so the thread impersonates its
  // own process to get one.
  if (!ImpersonateSelf(SecurityImpersonation)) return 2;
  HANDLE token = nullptr;
  BOOL opened = OpenThreadToken(sonvera::win32::CurrentThreadPseudoHandle(), TOKEN_QUERY, FALSE, &token);
  // Reverting comes before the check of opened, so the thread never returns while still
  // impersonating. The token handle stays usable after the revert.
  RevertToSelf();
  if (!opened) return 2;
  GENERIC_MAPPING mapping = FileGenericMapping();
  DWORD wanted = desired;
  // AccessCheck does not take generic bits in the desired access, so they are mapped to file
  // rights first. The same mapped value is compared with the granted mask at the end.
  MapGenericMask(&wanted, &mapping);
  DWORD privilegesLength = 0, granted = 0;
  BOOL status = FALSE;
  // This first call has no privilege buffer and serves to learn the length it needs. Its verdict
  // is ignored.
  AccessCheck(sd.data(), token, wanted, &mapping, nullptr, &privilegesLength, &granted, &status);
  // Rounds up to whole units of 20 bytes and never gives an empty buffer: a length of 0 gives 20,
  // and 20 gives 40.
  std::vector<BYTE> privileges((privilegesLength / 20 + 1) * 20);
  privilegesLength = static_cast<DWORD>(privileges.size());
  BOOL ok = AccessCheck(sd.data(), token, wanted, &mapping, reinterpret_cast<PPRIVILEGE_SET>(privileges.data()),
                        &privilegesLength, &granted, &status);
  CloseHandle(token);
  if (!ok) return 2;
  // ok says that the check could be carried out, status is its verdict. Both a granting status and
  // every wanted bit are needed for 0, so a partial grant counts as denied.
  return status && (granted & wanted) == wanted ? 0 : 1;
}

// One probe file: its permission bits and whether the account under test is its owner, which
// decides the permission class that applies.
struct AccessCase {
  mode_t mode;
  bool ownedByProbe;  // the probing account owns the file
};

// The index in the case list is the link between a case and its file, so creating, re-owning and
// checking the files must all use the same list.
std::string ProbePath(const std::string& dir, size_t index) { return dir + "/probe" + std::to_string(index); }

void MakeProbeFiles(const std::string& dir, const std::vector<AccessCase>& cases, uid_t owner, gid_t group) {
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string path = ProbePath(dir, i);
    { std::ofstream(path) << "x"; }
    // Files without the flag stay with the account that creates them, until a test gives them to
    // someone else.
    if (cases[i].ownedByProbe) {
      EXPECT_EQ(chown(path.c_str(), owner, group), 0);
    }
    // Last, so that neither the umask nor the change of owner can alter the mode being tested.
    chmod(path.c_str(), cases[i].mode);
  }
}

// Compares AccessCheck with faccessat for every case and right; returns the
// number of disagreements (each printed).
int CompareAccess(const std::string& dir, const std::vector<AccessCase>& cases) {
  int mismatches = 0;
  struct {
    DWORD right;
    int mode;
  } rights[] = {{GENERIC_READ, R_OK}, {GENERIC_WRITE, W_OK}, {GENERIC_EXECUTE, X_OK}};
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string path = ProbePath(dir, i);
    for (auto r : rights) {
      // AT_EACCESS makes the host judge by the effective ids. Without it faccessat uses the real
      // ids, which may differ from those the token stands for.
      bool host = faccessat(AT_FDCWD, path.c_str(), r.mode, AT_EACCESS) == 0;
      int ours = CheckFileAccess(HostToMappedPath(path), r.right);
      // An unknown result is a mismatch of its own. With ours at 2 and a host refusal, both sides
      // of the first comparison are false and the case would otherwise pass as agreement.
      if ((ours == 0) != host || ours == 2) {
        std::fprintf(stderr, "uid %u: mode %04o owned %d right %d: host %d ours %d\n", geteuid(), cases[i].mode,
                     cases[i].ownedByProbe, r.mode, host, ours);
        ++mismatches;
      }
    }
  }
  return mismatches;
}

// Sixteen cases with three rights each make 48 comparisons. POSIX applies a single class per
// caller, so the owner of a 0070 or 0007 file gets nothing although others have full access. In
// the run as nobody, the files not owned by the probe have its group, so 0604 refuses reading: the
// group digit 0 applies, not the 4 for others. A plain list of allow entries would get such modes
// wrong.
const std::vector<AccessCase> kAccessCases = {
    {0400, true}, {0600, true}, {0000, true}, {0700, true}, {0070, true}, {0007, true}, {0100, true},
    {0400, false}, {0600, false}, {0000, false}, {0040, false}, {0004, false}, {0604, false}, {0060, false},
    {0001, false}, {0755, false},
};

class SecurityFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = sonvera::testing::TestRoot() + "/files";
    // An existing folder is no error here, so each test of the fixture can run this again.
    std::filesystem::create_directories(dir_);
  }
  std::string dir_;
};

TEST_F(SecurityFiles, DaclAndModeRoundTrip) {
  // Besides common modes the list has ones where a later class has more rights than an earlier
  // one, such as 0604, 0462 and 0007, and two with setuid or sticky set.
  const mode_t modes[] = {0400, 0600, 0640, 0604, 0755, 0750, 0070, 0007, 0000, 0777, 0711, 0462, 04755, 01777};
  for (mode_t mode : modes) {
    for (bool directory : {false, true}) {
      // The mode appears in decimal, so 0400 gives "src256f" for the file and "src256d" for the
      // folder. Every mode and kind thus has its own pair of paths.
      std::string source = dir_ + "/src" + std::to_string(mode) + (directory ? "d" : "f");
      std::string target = dir_ + "/dst" + std::to_string(mode) + (directory ? "d" : "f");
      if (directory) {
        mkdir(source.c_str(), 0700);
        mkdir(target.c_str(), 0700);
      } else {
        MakeFile(dir_, std::filesystem::path(source).filename(), 0600);
        MakeFile(dir_, std::filesystem::path(target).filename(), 0600);
      }
      chmod(source.c_str(), mode);
      // The target starts with the special bits alone, so 04755 starts as 04000. All rwx bits
      // found later must come from the DACL, while the special bits, which a DACL does not carry,
      // must be left alone.
      chmod(target.c_str(), (mode & 07000) | 0);
      PACL dacl = nullptr;
      PSECURITY_DESCRIPTOR sd = nullptr;
      // The returned dacl points into sd. It is therefore used for the target before sd is freed,
      // and is not freed itself.
      ASSERT_EQ(GetNamedSecurityInfoW(HostToMappedPath(source).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, &dacl, nullptr, &sd),
                ERROR_SUCCESS);
      ASSERT_NE(dacl, nullptr);
      std::wstring targetName = HostToMappedPath(target);
      ASSERT_EQ(SetNamedSecurityInfoW(targetName.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                      dacl, nullptr),
                ERROR_SUCCESS)
          << std::oct << mode;
      EXPECT_EQ(ModeOf(target), mode) << std::oct << mode << (directory ? " folder" : " file");
      LocalFree(sd);
      // A directory with the setuid bit is odd but must round-trip too.
      if (directory) chmod(source.c_str(), 0700);
    }
  }
}

TEST_F(SecurityFiles, DaclsBuiltByHandSetTheModeBits) {
  std::string path = MakeFile(dir_, "hand", 0600);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The owner and group are read from the file itself, so the entries below match it whichever
  // account runs the test.
  SidBytes owner = sonvera::win32::UserSid(st.st_uid);
  SidBytes group = sonvera::win32::GroupSid(st.st_gid);
  SidBytes everyone = MakeSid(1, {0});
  SidBytes local = MakeSid(2, {0});
  SidBytes system = MakeSid(5, {18});
  SidBytes admins = MakeSid(5, {32, 544});
  SidBytes stranger = sonvera::win32::UserSid(54321);
  SidBytes strangeGroup = sonvera::win32::GroupSid(54321);
  std::wstring name = HostToMappedPath(path);

  // One entry to add to the ACL. The SID is held by pointer and refers to the locals above, which
  // outlive the case list.
  struct Ace {
    bool allow;
    const SidBytes* sid;
    DWORD mask;
    BYTE flags;
  };
  struct Case {
    const char* what;
    std::vector<Ace> aces;
    DWORD error;
    mode_t mode;  // expected afterwards (unchanged on error)
  };
  // An ACL is accepted when three rwx digits can express it. Denying Everyone write before
  // allowing all leaves 7 - 2 = 5 in each digit, hence 0555. A read right for an unrelated user or
  // group has no digit to go to and is refused, but READ_CONTROL for such a user changes no rwx
  // bit and passes. An allow for the system account is ignored, while a deny for it is an error.
  const std::vector<Case> cases = {
      {"everyone read", {{true, &everyone, GENERIC_READ, 0}}, ERROR_SUCCESS, 0444},
      {"everyone all", {{true, &everyone, GENERIC_ALL, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE}}, ERROR_SUCCESS, 0777},
      {"owner all, group read",
       {{true, &owner, FILE_ALL_ACCESS, 0}, {true, &group, FILE_GENERIC_READ, 0}}, ERROR_SUCCESS, 0740},
      {"local logon group all", {{true, &local, GENERIC_ALL, 0}}, ERROR_SUCCESS, 0777},
      {"deny everyone write first", {{false, &everyone, FILE_WRITE_DATA, 0}, {true, &everyone, GENERIC_ALL, 0}},
       ERROR_SUCCESS, 0555},
      {"system allow is harmless", {{true, &system, GENERIC_ALL, 0}, {true, &owner, FILE_GENERIC_READ, 0}},
       ERROR_SUCCESS, 0400},
      {"inherit-only entries pass nothing on", {{true, &everyone, GENERIC_ALL, INHERIT_ONLY_ACE | OBJECT_INHERIT_ACE},
                                                {true, &owner, FILE_GENERIC_WRITE, 0}},
       ERROR_SUCCESS, 0200},
      {"empty dacl", {}, ERROR_SUCCESS, 0000},
      {"another user", {{true, &owner, FILE_ALL_ACCESS, 0}, {true, &stranger, FILE_GENERIC_READ, 0}},
       ERROR_NOT_SUPPORTED, 0000},
      {"another group", {{true, &strangeGroup, FILE_GENERIC_READ, 0}}, ERROR_NOT_SUPPORTED, 0000},
      {"administrators", {{true, &admins, GENERIC_ALL, 0}}, ERROR_NOT_SUPPORTED, 0000},
      {"deny system", {{false, &system, FILE_GENERIC_READ, 0}}, ERROR_NOT_SUPPORTED, 0000},
      {"another user without rwx", {{true, &stranger, READ_CONTROL, 0}, {true, &owner, FILE_GENERIC_READ, 0}},
       ERROR_SUCCESS, 0400},
  };
  for (const Case& c : cases) {
    // Back to 0000 before each case, so a refused DACL must leave 0000 and no bits from the
    // previous case can make a result look right.
    chmod(path.c_str(), 0000);
    BYTE buffer[512];
    PACL acl = reinterpret_cast<PACL>(buffer);
    ASSERT_TRUE(InitializeAcl(acl, sizeof buffer, ACL_REVISION));
    for (const Ace& a : c.aces) {
      if (a.allow)
        ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, a.flags, a.mask, AsPsid(*a.sid)));
      else
        ASSERT_TRUE(AddAccessDeniedAceEx(acl, ACL_REVISION, a.flags, a.mask, AsPsid(*a.sid)));
    }
    EXPECT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                                    nullptr),
              c.error)
        << c.what;
    EXPECT_EQ(ModeOf(path), c.mode) << c.what;
  }
  // A null DACL lets everyone do everything.
  EXPECT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                  nullptr),
            ERROR_SUCCESS);
  // Passing no DACL at all opens the file to everyone, in contrast to the "empty dacl" case above,
  // which ends at 0000.
  EXPECT_EQ(ModeOf(path), 0777u);
  // Setuid and sticky bits survive a DACL change.
  chmod(path.c_str(), 04700);
  BYTE buffer[64];
  PACL acl = reinterpret_cast<PACL>(buffer);
  ASSERT_TRUE(InitializeAcl(acl, sizeof buffer, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ, AsPsid(everyone)));
  EXPECT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                                  nullptr),
            ERROR_SUCCESS);
  // The rwx digits go from 700 to 444 because Everyone's read right applies to all three classes,
  // and the leading 4 for setuid is kept.
  EXPECT_EQ(ModeOf(path), 04444u);
}

TEST_F(SecurityFiles, DescriptorNamesTheOwnerAndGroup) {
  std::string path = MakeFile(dir_, "owned", 0640);
  std::wstring name = HostToMappedPath(path);
  DWORD needed = 0;
  // Size query: the failure is expected, and needed receives the length for the second call.
  EXPECT_FALSE(GetFileSecurityW(name.c_str(), OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, nullptr, 0,
                                &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> sd(needed);
  ASSERT_TRUE(GetFileSecurityW(name.c_str(), OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, sd.data(),
                               needed, &needed));
  PSID owner = nullptr, group = nullptr;
  // present starts as TRUE so that the FALSE checked below must have been written by the call.
  BOOL defaulted = FALSE, present = TRUE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorOwner(sd.data(), &owner, &defaulted));
  ASSERT_TRUE(GetSecurityDescriptorGroup(sd.data(), &group, &defaulted));
  ASSERT_TRUE(GetSecurityDescriptorDacl(sd.data(), &present, &dacl, &defaulted));
  EXPECT_FALSE(present);  // not asked for
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(EqualSid(owner, AsPsid(sonvera::win32::UserSid(st.st_uid))));
  EXPECT_TRUE(EqualSid(group, AsPsid(sonvera::win32::GroupSid(st.st_gid))));

  // Missing objects and object types without a provider.
  PSECURITY_DESCRIPTOR none = nullptr;
  EXPECT_EQ(GetNamedSecurityInfoW((name + L"-missing").c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, nullptr, nullptr, &none),
            ERROR_FILE_NOT_FOUND);
  // Both registry calls that expect a refusal have to run before the provider is registered, since
  // afterwards the same set call succeeds.
  EXPECT_EQ(GetNamedSecurityInfoW(L"MACHINE\\SOFTWARE\\Pemu", SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, nullptr, nullptr, &none),
            ERROR_NOT_SUPPORTED);
  std::wstring key = L"MACHINE\\SOFTWARE\\Pemu";
  EXPECT_EQ(SetNamedSecurityInfoW(key.data(), SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                  nullptr),
            ERROR_NOT_SUPPORTED);
  // With a provider the call reaches it.
  std::wstring seen;
  sonvera::win32::ObjectSecurityProvider provider;
  provider.setByName = [&](std::wstring_view n, SECURITY_INFORMATION, PSID, PSID, PACL) {
    seen = n;
    return static_cast<DWORD>(ERROR_SUCCESS);
  };
  sonvera::win32::RegisterObjectSecurityProvider(SE_REGISTRY_KEY, provider);
  EXPECT_EQ(SetNamedSecurityInfoW(key.data(), SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                  nullptr),
            ERROR_SUCCESS);
  // The name must arrive exactly as the caller wrote it.
  EXPECT_EQ(seen, key);
}

TEST_F(SecurityFiles, SecurityInfoThroughAFileHandle) {
  std::string path = MakeFile(dir_, "handle", 0600);
  HANDLE file = CreateFileW(HostToMappedPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  // As with the call by name, dacl lies inside sd, so it is converted to a mode before sd is
  // freed.
  ASSERT_EQ(GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd),
            ERROR_SUCCESS);
  uint32_t mode = 0;
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The owner and group SIDs tell the conversion which entries belong to which digit, so they must
  // come from the same file as the DACL.
  ASSERT_EQ(sonvera::win32::ModeFromDacl(dacl, AsPsid(sonvera::win32::UserSid(st.st_uid)),
                                         AsPsid(sonvera::win32::GroupSid(st.st_gid)), false, &mode),
            ERROR_SUCCESS);
  EXPECT_EQ(mode, 0600u);
  LocalFree(sd);
  EXPLICIT_ACCESS_W all{};
  all.grfAccessPermissions = GENERIC_READ | GENERIC_EXECUTE;
  all.grfAccessMode = SET_ACCESS;
  SidBytes everyone = MakeSid(1, {0});
  // The trustee keeps a pointer to everyone, which must stay in scope until SetEntriesInAclW has
  // built the ACL.
  BuildTrusteeWithSidW(&all.Trustee, AsPsid(everyone));
  PACL acl = nullptr;
  ASSERT_EQ(SetEntriesInAclW(1, &all, nullptr, &acl), ERROR_SUCCESS);
  EXPECT_EQ(SetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr),
            ERROR_SUCCESS);
  // Read and execute make 4 + 1 = 5 for each class. The owner's earlier write bit is gone because
  // the DACL replaces the old mode and does not add to it.
  EXPECT_EQ(ModeOf(path), 0555u);
  LocalFree(acl);
  CloseHandle(file);
  // The handle is closed by now and must be refused. If the call went through, the null DACL would
  // open the file to everyone.
  EXPECT_EQ(SetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_HANDLE);
}

TEST_F(SecurityFiles, AccessCheckAgreesWithTheHostForThisAccount) {
  // As root, access(2) grants reading and writing of everything and
  // execution of files with any x bit; the check must say the same.
  MakeProbeFiles(dir_, kAccessCases, geteuid(), getegid());
  EXPECT_EQ(CompareAccess(dir_, kAccessCases), 0);
}

TEST(SecurityFilesAsNobody, AccessCheckAgreesWithTheHostForAnUnprivilegedAccount) {
  if (geteuid() != 0) GTEST_SKIP() << "the unprivileged run needs root to become nobody";
  // A folder "nobody" can reach (the test root is private to root); files
  // owned by root, or by nobody:nogroup where the case says so.
  char pattern[] = "/tmp/sonvera-security-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  // mkdtemp creates the folder with mode 0700, so without this nobody could not reach the files
  // and the host would refuse every access.
  chmod(dir.c_str(), 0755);
  MakeProbeFiles(dir, kAccessCases, 65534, 65534);
  for (size_t i = 0; i < kAccessCases.size(); ++i)
    if (!kAccessCases[i].ownedByProbe) {
      // The group becomes 65534 and the owner root, so the child falls in the group class for
      // these files: 0040 lets it read and 0004 does not.
      EXPECT_EQ(chown(ProbePath(dir, i).c_str(), 0, 65534), 0);
    }
  // Giving up root cannot be undone in a process, so a child does it and the parent keeps its
  // rights for the cleanup and the other tests.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The order matters: after setuid the process may no longer change its groups. Code 100 lies
    // above the cap of 99 used below, so a failed switch cannot be taken for a count of
    // mismatches.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    int mismatches = CompareAccess(dir, kAccessCases);
    // Not root: the owner cannot be given away.
    std::wstring name = HostToMappedPath(ProbePath(dir, 0));
    SidBytes root = sonvera::win32::UserSid(0);
    // Probe file 0 belongs to nobody, so even the file's own owner must be refused when naming
    // root as the new owner.
    if (SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, AsPsid(root), nullptr, nullptr,
                              nullptr) != ERROR_INVALID_OWNER)
      ++mismatches;
    // An exit status keeps just the low 8 bits, so an uncapped count of 256 would read as 0,
    // meaning success. _exit also keeps the child from running the exit handlers copied from the
    // parent.
    _exit(mismatches > 99 ? 99 : mismatches);
  }
  int status = 0;
  // The child works on files in dir, so the folder may be removed only after it has ended. Removal
  // comes before the status checks so that a failed check does not leave the folder behind.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::filesystem::remove_all(dir);
  // A child killed by a signal has no exit code, so this is asserted before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "mismatches between AccessCheck and faccessat as nobody";
}

TEST_F(SecurityFiles, OwnerChangesAreChownForRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give files away";
  std::string path = MakeFile(dir_, "give", 0644);
  std::wstring name = HostToMappedPath(path);
  SidBytes nobody = sonvera::win32::UserSid(65534);
  SidBytes nogroup = sonvera::win32::GroupSid(65534);
  // Both flags are set, so owner and group change in one call and are then checked with stat.
  ASSERT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                                  AsPsid(nobody), AsPsid(nogroup), nullptr, nullptr),
            ERROR_SUCCESS);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  SidBytes everyone = MakeSid(1, {0});
  // Root may change any owner, so this refusal is about the kind of SID: Everyone is not a user
  // and has no uid to pass to chown.
  EXPECT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, AsPsid(everyone), nullptr,
                                  nullptr, nullptr),
            ERROR_INVALID_OWNER);
  // The same rule for the group: a user's SID does not name a group, even though uid and gid 65534
  // are the same number.
  EXPECT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, GROUP_SECURITY_INFORMATION, nullptr, AsPsid(nobody),
                                  nullptr, nullptr),
            ERROR_INVALID_PRIMARY_GROUP);
}

}  // namespace
