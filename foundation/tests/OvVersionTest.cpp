/*
 * Checks version numbers, the recognition of the Windows system and edition, and a recursive lock.
 * The system tests first replace the version that the platform layer reports, then build the info
 * objects, which read that report. The replacement is global state, so it has to be taken back
 * before another test runs.
 */
#include <gtest/gtest.h>

#include <thread>

#include "foundation/OvCriticalSection.h"
#include "foundation/OvOSVersionInfo.h"
#include "foundation/OvVersion.h"
#include "platform/win32/system/SystemInfo.h"

using namespace OvOSAL;
using sonvera::win32::ReportedWindowsVersion;

namespace {

// Gives EXPECT_EQ a value with character comparison, as the raw pointer would be compared by
// address.
std::wstring Text(const OvString& s) { return static_cast<const wchar_t*>(s); }

// Plays another Windows for the length of a test.
struct PlayWindows {
  // The report is replaced for as long as the object lives, so the info objects must be created
  // inside its scope. Scopes cannot be nested usefully, because the destructor resets the report
  // and does not bring back an outer replacement.
  PlayWindows(DWORD major, DWORD minor, BYTE productType, WORD suite = 0, DWORD product = 0) {
    ReportedWindowsVersion v;
    v.major = major;
    v.minor = minor;
    v.productType = productType;
    v.suiteMask = suite;
    v.productInfo = product;
    sonvera::win32::SetReportedWindowsVersion(v);
  }
  ~PlayWindows() { sonvera::win32::ResetReportedWindowsVersion(); }
};

}  // namespace

// Each part is read from its leading digits, and a part without them counts as 0: "10.x7.3" gives
// 10, 0, 3 and a missing fourth part of 0. A fifth part is ignored. 4294967295 is the largest
// 32-bit value and must survive unchanged.
TEST(OvVersion, ParsesLeadingDigitsOfFourParts) {
  struct Case {
    const wchar_t* text;
    const wchar_t* shown;
  } cases[] = {
      {L"1.2", L"1.2.0.0"},     {L"1.2.3.4.5", L"1.2.3.4"}, {L"", L"0.0.0.0"},
      {L"abc", L"0.0.0.0"},     {L"10.x7.3", L"10.0.3.0"},  {L"4294967295.1.2.3", L"4294967295.1.2.3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(OvVersion(OvString(c.text)).GetDisplayName()), c.shown) << c.text;
}

// The first differing part decides, compared as a number: 1.10 is above 1.9, although "10" sorts
// before "9" as text. 0xFFFFFFFF must count as large, where a signed 32-bit comparison would see
// -1. An empty list yields version 0.0.0.0.
TEST(OvVersion, OrdersNumerically) {
  EXPECT_TRUE(OvVersion(1, 10, 0, 0) > OvVersion(1, 9, 9, 9));
  EXPECT_TRUE(OvVersion(2, 0, 0, 0) > OvVersion(1, 999, 0, 0));
  EXPECT_TRUE(OvVersion(1, 2, 3, 4) == OvVersion(OvString(L"1.2.3.4")));
  EXPECT_TRUE(OvVersion(0xFFFFFFFFul, 0, 0, 0) > OvVersion(1, 0, 0, 0));
  EXPECT_EQ(Text(OvVersion(1, 2, 3, 4).GetDisplayName()), L"1.2.3.4");
  EXPECT_EQ(Text(GetHighestVersion({OvVersion(1, 0, 0, 0), OvVersion(3, 5, 0, 0), OvVersion(2, 0, 0, 0)}).GetDisplayName()),
            L"3.5.0.0");
  EXPECT_EQ(Text(GetHighestVersion({}).GetDisplayName()), L"0.0.0.0");
}

// The product type separates systems that share a number: 6.1 is Windows 7 for type 1 and Server
// 2008 R2 for type 3. Numbers above 10.0 give eWindowsNewer, while gaps below it, such as 6.4 or
// 8.0, give eWindowsUnknown.
TEST(OvOSVersionInfo, WindowsVersionsByReportedSystem) {
  using W = OvOSVersionInfoWindows;
  struct Case {
    DWORD major, minor;
    BYTE type;
    W::EWindowsVersion expected;
  } cases[] = {
      {6, 1, 1, W::eWindows7},          {6, 1, 3, W::eWindowsServer2008R2}, {6, 0, 1, W::eWindowsVista},
      {6, 0, 2, W::eWindowsServer2008}, {5, 1, 1, W::eWindowsXP},           {4, 0, 1, W::eWindowsNT4},
      {4, 0, 2, W::eWindows95},         {4, 10, 1, W::eWindowsUnknown},     {6, 4, 1, W::eWindowsUnknown},
      {6, 2, 3, W::eWindowsUnknown},    {10, 0, 1, W::eWindows10},          {10, 1, 1, W::eWindowsNewer},
      {11, 0, 1, W::eWindowsNewer},     {8, 0, 1, W::eWindowsUnknown},
  };
  for (const Case& c : cases) {
    PlayWindows play(c.major, c.minor, c.type);
    // The cast makes the stream print a number, as a BYTE would be printed as a character.
    EXPECT_EQ(W().GetWindowsVersion(), c.expected) << c.major << "." << c.minor << " type " << int(c.type);
  }
}

// The inner blocks end one replaced report before the next begins. For 5.1 the edition comes from
// the suite mask, for 6.1 from the product value. When the edition is unknown, the display name is
// the version alone, with no trailing space.
TEST(OvOSVersionInfo, EditionsAndDisplayNames) {
  {
    PlayWindows play(6, 1, VER_NT_WORKSTATION, 0, 3);
    OvOSVersionInfoWindows w;
    EXPECT_TRUE(w.IsWin7());
    EXPECT_EQ(w.GetWindowsEdition(), OvOSVersionInfoWindows::eEditionHomePremium);
    EXPECT_EQ(Text(w.GetDisplayName(OvOSVersionInfo::eDisplayVersion)), L"Windows 7");
    EXPECT_EQ(Text(w.GetDisplayName(OvOSVersionInfo::eDisplayVersionAndEdition)), L"Windows 7 Home Premium");
  }
  {
    PlayWindows play(5, 1, VER_NT_WORKSTATION, VER_SUITE_PERSONAL);
    EXPECT_EQ(Text(OvOSVersionInfoWindows::GetOSEditionString()), L"Home");
  }
  {
    PlayWindows play(5, 1, VER_NT_WORKSTATION);
    EXPECT_EQ(Text(OvOSVersionInfoWindows::GetOSEditionString()), L"Professional");
  }
  {
    PlayWindows play(10, 0, VER_NT_WORKSTATION, 0, 1);
    OvOSVersionInfoWindows w;
    EXPECT_EQ(w.GetWindowsEdition(), OvOSVersionInfoWindows::eEditionUnknown);
    EXPECT_EQ(Text(w.GetDisplayName(OvOSVersionInfo::eDisplayVersionAndEdition)), L"Windows 10");
  }
  EXPECT_EQ(Text(OvOSVersionInfo().GetDisplayName(static_cast<OvOSVersionInfo::EDisplay>(7))), L"unknown");
}

TEST(OvOSVersionInfo, ReferenceObjectsCompareByVersion) {
  // This object gets its version from the argument and not from the reported system, so it can be
  // made outside the scopes below and compared with objects that read the report.
  OvOSVersionInfoWindows vista(OvOSVersionInfoWindows::eWindowsVista);
  {
    PlayWindows play(6, 0, VER_NT_WORKSTATION);
    EXPECT_TRUE(OvOSVersionInfo() == vista);
  }
  {
    PlayWindows play(6, 1, VER_NT_WORKSTATION);
    EXPECT_TRUE(vista < OvOSVersionInfo());
  }
}

TEST(OvOSVersionInfo, FailedVersionCallLeavesZero) {
  ReportedWindowsVersion v;
  // PlayWindows has no parameter for a failing call, so the report is set and reset by hand. The
  // checks in between use EXPECT, which continues after a failure; an ASSERT could return early
  // and leave the failure in force for later tests.
  v.available = false;
  sonvera::win32::SetReportedWindowsVersion(v);
  OvOSVersionInfoWindows w;
  EXPECT_EQ(Text(w.GetOSVersion().GetDisplayName()), L"0.0.0.0");
  EXPECT_EQ(w.GetWindowsVersion(), OvOSVersionInfoWindows::eWindowsUnknown);
  EXPECT_TRUE(w.GetDisplayName(OvOSVersionInfo::eDisplayVersion).IsEmpty());
  sonvera::win32::ResetReportedWindowsVersion();
  EXPECT_EQ(OvOSVersionInfo().GetOSBits(), OvOSVersionInfo::eOSBits64);
}

// The second constructor argument 0 creates the guard without entering the section. The guard
// enters once however often Lock is called, and leaves when its scope ends.
TEST(OvCriticalSection, RecursiveAndScoped) {
  OvCriticalSection cs;
  {
    OvCriticalSectionLock idle(cs, 0);
    EXPECT_EQ(idle.IsLocked(), 0);
    idle.Lock();
    EXPECT_EQ(idle.IsLocked(), 1);
    idle.Lock();  // held at most once
    cs.Lock();    // the owner may enter again
    cs.Unlock();
  }
  int taken = -1;
  // The attempt comes from another thread because the owner may enter again, so a try on the same
  // thread would succeed even if the lock were still held. Joining before the check makes the read
  // of taken well defined.
  std::thread other([&] {
    OvCriticalSectionLock guard(cs, 0);
    taken = guard.TryLock();
  });
  other.join();
  EXPECT_EQ(taken, 1);  // the scoped guard left the lock
  cs.Lock();
  std::thread blocked([&] { taken = cs.TryLock(); });
  blocked.join();
  EXPECT_EQ(taken, 0);
  cs.Unlock();
}
