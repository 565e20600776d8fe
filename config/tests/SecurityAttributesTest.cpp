// Security descriptors of CSID/CSecurityAttributes: the kind table, the
// DACLs they build, copies, effective rights, the modes they give files and
// folders (checked with stat), and group membership against `id`.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/SecurityAttributes.h"
#include "config/tests/IniTestUtil.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/security/Security.h"

using namespace initest;
namespace fs = std::filesystem;

namespace {

std::vector<BYTE> DaclBytes(PACL dacl) {
  // AclSize covers the header and the entries, so two lists are compared byte for byte. A missing
  // list gives an empty vector.
  if (!dacl) return {};
  const BYTE* begin = reinterpret_cast<const BYTE*>(dacl);
  return std::vector<BYTE>(begin, begin + dacl->AclSize);
}

unsigned ModeOf(const std::string& hostPath) {
  // Keeps the nine read, write and execute bits and drops the set-id and sticky bits, so modes
  // compare as 0644 or 0755.
  return static_cast<unsigned>(fs::status(hostPath).permissions()) & 0777u;
}

// Runs a program with its standard output into a file and returns the text.
std::string Capture(const std::vector<std::wstring>& args) {
  // The same file under two names: the host path for reading it back and the Windows path for
  // CreateFileW.
  std::string outHost = HostPath("capture.txt");
  std::wstring outWin = WinPath("capture.txt");
  // An inheritable handle and TRUE for handle inheritance in CreateProcessW are both needed, or
  // the child could not write to the file.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out = CreateFileW(outWin.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return "<no output file>";
  std::wstring commandLine;
  // Arguments are put in quotes, so id and -Gn become "id" "-Gn"; they must hold no quotes of
  // their own.
  for (const auto& arg : args) commandLine += (commandLine.empty() ? L"\"" : L" \"") + arg + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant.
  BOOL started =
      CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
  // Closed before the check below, so a failed start does not leave it open; a started child has
  // its own inherited handle.
  CloseHandle(out);
  if (!started) return "<not started>";
  CloseHandle(info.hThread);
  // The file is read after the child has ended, or after 30 seconds at the latest.
  WaitForSingleObject(info.hProcess, 30000);
  CloseHandle(info.hProcess);
  std::ifstream in(outHost);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::set<std::string> Words(const std::string& text) {
  // Splits at white space, so the line end that `id` prints does not matter; repeated words count
  // once.
  std::istringstream in(text);
  std::set<std::string> words;
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

}  // namespace

TEST(CSID, KindTable) {
  // Kinds 0 to 4 are Everyone, Local, Creator Owner, the Administrators group and Local System; 5
  // and -1, just outside that range, give an empty SID of invalid type.
  struct Case {
    int kind;
    const wchar_t* sid;
    TRUSTEE_TYPE type;
  } cases[] = {
      {0, L"S-1-1-0", TRUSTEE_IS_WELL_KNOWN_GROUP},  {1, L"S-1-2-0", TRUSTEE_IS_WELL_KNOWN_GROUP},
      {2, L"S-1-3-0", TRUSTEE_IS_WELL_KNOWN_GROUP},  {3, L"S-1-5-32-544", TRUSTEE_IS_GROUP},
      {4, L"S-1-5-18", TRUSTEE_IS_WELL_KNOWN_GROUP}, {5, nullptr, TRUSTEE_IS_INVALID},
      {-1, nullptr, TRUSTEE_IS_INVALID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CSID sid(c.kind);
    EXPECT_EQ(sid.GetTrusteeType(), c.type);
    if (!c.sid) {
      EXPECT_TRUE(sid.IsEmpty());
      continue;
    }
    ASSERT_FALSE(sid.IsEmpty());
    EXPECT_EQ(sonvera::win32::SidToString(sid.GetSid()), c.sid);
  }
  // Init on an object that already holds a SID must drop it: kind 7 leaves nothing of the
  // Administrators SID.
  CSID again(3);
  again.Init(7);
  EXPECT_TRUE(again.IsEmpty());
  EXPECT_EQ(again.GetTrusteeType(), TRUSTEE_IS_INVALID);
}

TEST(CSecurityAttributes, EveryoneAllGivesOneInheritedAllowEntry) {
  CSecurityAttributes attributes(0, GENERIC_ALL, SET_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT, 0);
  SECURITY_ATTRIBUTES* record = attributes.Get();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->nLength, sizeof(SECURITY_ATTRIBUTES));
  EXPECT_FALSE(record->bInheritHandle);
  // Both start opposite to the expected answer, so a call that left them alone would fail the
  // checks.
  BOOL present = FALSE, defaulted = TRUE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(record->lpSecurityDescriptor, &present, &dacl, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_FALSE(defaulted);
  ASSERT_NE(dacl, nullptr);
  ASSERT_EQ(dacl->AceCount, 1);
  void* raw = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, &raw));
  auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
  EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  // The one inheritance constant becomes two entry flags, one for files and one for folders below.
  EXPECT_EQ(ace->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  EXPECT_EQ(ace->Mask, GENERIC_ALL);
  // The SID lies inside the entry and begins at SidStart, hence the address of that member.
  EXPECT_EQ(sonvera::win32::SidToString(&ace->SidStart), L"S-1-1-0");
}

TEST(CSecurityAttributes, BadKindGivesNoDescriptor) {
  CSecurityAttributes attributes(9, GENERIC_ALL, SET_ACCESS, 0, SE_DACL_PROTECTED);
  // Kind 9 has no SID, so nothing is built and Get gives null. Win32 creation calls take a null
  // record as default security, so a caller that depends on the entries has to look at
  // HasDescriptor first.
  EXPECT_FALSE(attributes.HasDescriptor());
  EXPECT_EQ(attributes.Get(), nullptr);
  EXPECT_FALSE(attributes.SetControl(SE_DACL_PROTECTED, SE_DACL_PROTECTED));
  CSecurityAttributes none;
  EXPECT_EQ(none.Get(), nullptr);
  EXPECT_FALSE(none.AddAccessEntry(12, GENERIC_READ, GRANT_ACCESS, 0));
}

TEST(CSecurityAttributes, ControlBitsAreSet) {
  CSecurityAttributes attributes(1, GENERIC_READ, SET_ACCESS, 0, SE_DACL_PROTECTED);
  ASSERT_NE(attributes.Get(), nullptr);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(attributes.Get()->lpSecurityDescriptor, &control, &revision));
  EXPECT_EQ(revision, 1u);
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  EXPECT_TRUE(control & SE_DACL_PRESENT);
  // The descriptor is in absolute form, which MakeSelfRelativeSD in the copy test needs as its
  // input.
  EXPECT_FALSE(control & SE_SELF_RELATIVE);
}

TEST(CSecurityAttributes, EntriesAccumulateAndSetReplacesTheTrustee) {
  CSecurityAttributes attributes(0, GENERIC_READ, SET_ACCESS, 0, 0);
  ASSERT_TRUE(attributes.AddAccessEntry(4, GENERIC_ALL, SET_ACCESS, 0));
  ASSERT_EQ(attributes.GetDacl()->AceCount, 2);
  // SET_ACCESS replaces what Everyone had instead of adding another entry: the count stays at 2,
  // one for Everyone and one for Local System.
  ASSERT_TRUE(attributes.AddAccessEntry(0, GENERIC_READ | GENERIC_EXECUTE, SET_ACCESS, 0));
  EXPECT_EQ(attributes.GetDacl()->AceCount, 2);
}

TEST(CSecurityAttributes, CopiesOfSelfRelativeAndAbsoluteAreEqual) {
  CSecurityAttributes original(0, GENERIC_READ, SET_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT, 0);
  ASSERT_TRUE(original.AddAccessEntry(4, GENERIC_ALL, GRANT_ACCESS, 0));
  SECURITY_ATTRIBUTES* absolute = original.Get();
  ASSERT_NE(absolute, nullptr);

  DWORD length = 0;
  // This call has no buffer and is meant to fail; it yields the length for the second one.
  MakeSelfRelativeSD(absolute->lpSecurityDescriptor, nullptr, &length);
  ASSERT_GT(length, 0u);
  std::vector<BYTE> selfRelative(length);
  ASSERT_TRUE(MakeSelfRelativeSD(absolute->lpSecurityDescriptor, selfRelative.data(), &length));
  SECURITY_ATTRIBUTES relativeRecord{sizeof(SECURITY_ATTRIBUTES), selfRelative.data(), FALSE};

  CSecurityAttributes fromAbsolute(absolute);
  CSecurityAttributes fromRelative(&relativeRecord);
  ASSERT_TRUE(fromAbsolute.HasDescriptor());
  ASSERT_TRUE(fromRelative.HasDescriptor());
  EXPECT_EQ(DaclBytes(fromAbsolute.GetDacl()), DaclBytes(original.GetDacl()));
  EXPECT_EQ(DaclBytes(fromRelative.GetDacl()), DaclBytes(original.GetDacl()));
  // The copy owns its parts: the original going away leaves it intact.
  EXPECT_NE(fromAbsolute.GetDacl(), original.GetDacl());

  CSecurityAttributes fromNull(static_cast<const SECURITY_ATTRIBUTES*>(nullptr));
  // A pointer of -1 is treated like null, and so is a record without a descriptor.
  CSecurityAttributes fromMinusOne(reinterpret_cast<const SECURITY_ATTRIBUTES*>(static_cast<intptr_t>(-1)));
  SECURITY_ATTRIBUTES empty{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  CSecurityAttributes fromEmpty(&empty);
  EXPECT_EQ(fromNull.Get(), nullptr);
  EXPECT_EQ(fromMinusOne.Get(), nullptr);
  EXPECT_EQ(fromEmpty.Get(), nullptr);
}

TEST(CSecurityAttributes, ReadsTheDaclOfAFile) {
  WriteBytes("named.txt", "x");
  fs::permissions(HostPath("named.txt"), fs::perms(0640));
  CSecurityAttributes attributes(WinPath("named.txt").c_str(), SE_FILE_OBJECT);
  ASSERT_TRUE(attributes.HasDescriptor());
  ASSERT_NE(attributes.GetDacl(), nullptr);
  // Applying it to another file gives that file the same mode.
  WriteBytes("other.txt", "y");
  fs::permissions(HostPath("other.txt"), fs::perms(0666));
  // The mode goes from 0666 to 0640, so it came through the list read from the first file and was
  // not there before.
  ASSERT_TRUE(attributes.ApplyToObject(WinPath("other.txt").c_str(), SE_FILE_OBJECT, 0));
  EXPECT_EQ(ModeOf(HostPath("other.txt")), 0640u);

  CSecurityAttributes missing(WinPath("missing.txt").c_str(), SE_FILE_OBJECT);
  EXPECT_FALSE(missing.HasDescriptor());
}

TEST(CSecurityAttributes, EffectiveRightsOfLocalSystem) {
  CSecurityAttributes shared;
  ASSERT_TRUE(CSecurityAttributes::SharedFolder(shared));
  CSID system(4);
  // All bits are set at first, so a call that left the mask unwritten would fail the check for 0.
  ACCESS_MASK rights = 0xFFFFFFFFu;
  // The DACL names the owner and Everyone only: SYSTEM gets what Everyone has.
  ASSERT_EQ(shared.GetEffectiveRights(system, &rights), ERROR_SUCCESS);
  // The masks come back as stored in the entries (generic rights unmapped).
  EXPECT_EQ(rights & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA), 0u);
  EXPECT_EQ(rights & (GENERIC_READ | GENERIC_EXECUTE), GENERIC_READ | GENERIC_EXECUTE);
  CSID none(42);
  // Kind 42 gives an empty SID, which is answered with an error code instead of rights.
  EXPECT_EQ(shared.GetEffectiveRights(none, &rights), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The modes the descriptors give when applied, checked with stat, and the
// creation mode the layer reads from the same record.
TEST(CSecurityAttributes, DescriptorModes) {
  struct Case {
    const char* name;
    // Static functions that fill the object they are handed and return whether that worked.
    bool (*build)(CSecurityAttributes&);
    bool folder;
    unsigned mode;
  } cases[] = {
      {"shared-folder", &CSecurityAttributes::SharedFolder, true, 0755},
      {"shared-file", &CSecurityAttributes::SharedFile, false, 0644},
      {"private-folder", &CSecurityAttributes::PrivateFolder, true, 0700},
      {"private-file", &CSecurityAttributes::PrivateFile, false, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string host = HostPath(c.name);
    if (c.folder) {
      fs::create_directory(host);
    } else {
      WriteBytes(c.name, "data");
    }
    // 0777 is none of the expected modes, so a match has to come from applying the descriptor.
    fs::permissions(host, fs::perms(0777));
    CSecurityAttributes attributes;
    ASSERT_TRUE(c.build(attributes));
    ASSERT_NE(attributes.Get(), nullptr);
    ASSERT_TRUE(attributes.ApplyToObject(WinPath(c.name).c_str(), SE_FILE_OBJECT, 1)) << GetLastError();
    EXPECT_EQ(ModeOf(host), c.mode);
    uint32_t creationMode = 0;
    // The second way to a mode: what a new file or folder would get from the same record. The two
    // must agree, or created and adjusted objects would differ.
    ASSERT_TRUE(sonvera::win32::ModeFromSecurityAttributes(attributes.Get(), c.folder, &creationMode));
    EXPECT_EQ(creationMode, c.mode);
  }
}

// What the original descriptor would mean here, and what the layer refuses.
TEST(CSecurityAttributes, EveryoneAllIsWorldWritableAndAdministratorsAreRefused) {
  fs::create_directory(HostPath("world"));
  fs::permissions(HostPath("world"), fs::perms(0700));
  CSecurityAttributes everyone(0, GENERIC_ALL, SET_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT, 0);
  ASSERT_TRUE(everyone.ApplyToObject(WinPath("world").c_str(), SE_FILE_OBJECT, 0));
  EXPECT_EQ(ModeOf(HostPath("world")), 0777u);

  fs::create_directory(HostPath("admins"));
  fs::permissions(HostPath("admins"), fs::perms(0750));
  // A descriptor for Administrators can be built, but applying it is refused with
  // ERROR_NOT_SUPPORTED, and the folder keeps 0750, so the refusal comes before a change.
  CSecurityAttributes admins(3, GENERIC_ALL, SET_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT, 0);
  ASSERT_TRUE(admins.HasDescriptor());
  EXPECT_FALSE(admins.ApplyToObject(WinPath("admins").c_str(), SE_FILE_OBJECT, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(ModeOf(HostPath("admins")), 0750u);

  EXPECT_FALSE(everyone.ApplyToObject(nullptr, SE_FILE_OBJECT, 0));
  EXPECT_FALSE(everyone.ApplyToHandle(nullptr, SE_FILE_OBJECT, 0));
}

TEST(CSecurityAttributes, AppliesThroughAFileHandle) {
  WriteBytes("handle.txt", "h");
  fs::permissions(HostPath("handle.txt"), fs::perms(0666));
  // The handle is opened for reading, and the mode can still be changed through it: 0666 becomes
  // 0644.
  HANDLE file = CreateFileW(WinPath("handle.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CSecurityAttributes attributes;
  ASSERT_TRUE(CSecurityAttributes::SharedFile(attributes));
  EXPECT_TRUE(attributes.ApplyToHandle(file, SE_FILE_OBJECT, 2));
  CloseHandle(file);
  EXPECT_EQ(ModeOf(HostPath("handle.txt")), 0644u);
}

// Administrators are root and the members of "sudo" or "wheel".
TEST(IsUserInBuiltinGroup, MatchesIdGroups) {
  std::set<std::string> groups = Words(Capture({L"id", L"-Gn"}));
  std::set<std::string> uid = Words(Capture({L"id", L"-u"}));
  ASSERT_FALSE(groups.empty()) << "id -Gn gave nothing";
  // One word is expected, the number. The failure texts of Capture have two or three words and
  // stop the test here, before begin() is used.
  ASSERT_EQ(uid.size(), 1u);
  bool admin = *uid.begin() == "0" || groups.count("sudo") || groups.count("wheel");
  EXPECT_EQ(IsUserInBuiltinGroup(DOMAIN_ALIAS_RID_ADMINS), admin);
  // The process counts as a user and not as a guest, whatever account runs the test.
  EXPECT_TRUE(IsUserInBuiltinGroup(DOMAIN_ALIAS_RID_USERS));
  EXPECT_FALSE(IsUserInBuiltinGroup(DOMAIN_ALIAS_RID_GUESTS));
}
