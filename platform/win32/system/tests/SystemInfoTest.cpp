/*
 * Checks the Win32 system-information calls against what the Linux host itself reports through
 * sysconf, sysinfo, /proc/cpuinfo, gethostname and the password database. The version tests share
 * a fixture, because the Windows version that the calls report can be set and has to be put back
 * between tests. The power tests build small folders of text files below the test root and hand
 * them to ReadPowerStatus, so their results don't depend on the machine. Many checks concern the
 * conventions for sizes and error codes, which differ from one call to the next.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/system/SystemInfo.h"

namespace {

using sonvera::win32::ReportedWindowsVersion;

// A version set with SetReportedWindowsVersion stays in force until it is reset. TearDown also
// runs after a failed ASSERT, so a test that stops early doesn't pass its version on to the next
// one.
class SystemVersion : public ::testing::Test {
 protected:
  void TearDown() override { sonvera::win32::ResetReportedWindowsVersion(); }
};

TEST_F(SystemVersion, DefaultIsWindows7ServicePack1) {
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 6u);
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_EQ(ex.dwBuildNumber, 7601u);
  EXPECT_EQ(ex.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_STREQ(ex.szCSDVersion, L"Service Pack 1");
  EXPECT_EQ(ex.wServicePackMajor, 1);
  EXPECT_EQ(ex.wServicePackMinor, 0);
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
  EXPECT_EQ(ex.wSuiteMask & VER_SUITE_PERSONAL, 0);

  // The size field tells the call which structure it was given, so the shorter one without service
  // pack numbers has to work as well as the extended one.
  OSVERSIONINFOW plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  ASSERT_TRUE(GetVersionExW(&plain));
  EXPECT_EQ(plain.dwMajorVersion, 6u);

  OSVERSIONINFOEXA narrow{};
  narrow.dwOSVersionInfoSize = sizeof narrow;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&narrow)));
  EXPECT_STREQ(narrow.szCSDVersion, "Service Pack 1");
  EXPECT_EQ(narrow.wServicePackMajor, 1);

  OSVERSIONINFOW wrong{};
  // Four bytes short matches neither structure, so the call must refuse it rather than fill part
  // of it.
  wrong.dwOSVersionInfoSize = sizeof wrong - 4;
  SetLastError(0);
  EXPECT_FALSE(GetVersionExW(&wrong));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // GetVersion packs the major version into the low byte, the minor into the next byte and the
  // build into the high word: 6.1.7601 gives 0x1DB10106.
  DWORD word = GetVersion();
  EXPECT_EQ(word & 0xFF, 6u);
  EXPECT_EQ((word >> 8) & 0xFF, 1u);
  EXPECT_EQ(word >> 16, 7601u);

  DWORD product = 0;
  ASSERT_TRUE(GetProductInfo(6, 1, 1, 0, &product));
  EXPECT_EQ(product, PRODUCT_PROFESSIONAL);
  // On failure the output is still written: product held PRODUCT_PROFESSIONAL from the call before
  // and must now read PRODUCT_UNDEFINED.
  EXPECT_FALSE(GetProductInfo(5, 1, 0, 0, &product));
  EXPECT_EQ(product, PRODUCT_UNDEFINED);
}

TEST_F(SystemVersion, ReportedVersionCanBeChanged) {
  ReportedWindowsVersion xp;
  xp.major = 5;
  xp.minor = 1;
  xp.build = 2600;
  xp.csdVersion = L"Service Pack 3";
  xp.servicePackMajor = 3;
  xp.suiteMask = VER_SUITE_PERSONAL;
  xp.productInfo = PRODUCT_UNDEFINED;
  sonvera::win32::SetReportedWindowsVersion(xp);
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 5u);
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_EQ(ex.wSuiteMask & VER_SUITE_PERSONAL, VER_SUITE_PERSONAL);
  EXPECT_STREQ(ex.szCSDVersion, L"Service Pack 3");
  DWORD product = 1;
  EXPECT_FALSE(GetProductInfo(5, 1, 3, 0, &product)) << "no product types before Vista";

  // With available set to false the call fails even though ex is the structure it accepted a
  // moment ago. Just the presence of an error code is checked, not which one.
  ReportedWindowsVersion gone;
  gone.available = false;
  sonvera::win32::SetReportedWindowsVersion(gone);
  SetLastError(0);
  EXPECT_FALSE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_NE(GetLastError(), 0u);
}

TEST_F(SystemVersion, VerifyVersionInfoAgreesWithTheReportedVersion) {
  // Asks whether the reported version meets the same condition against major, minor and service
  // pack. The fields are compared in that order, and a later one counts only while the earlier
  // ones are equal.
  auto check = [](DWORD major, DWORD minor, WORD sp, BYTE condition) {
    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof want;
    want.dwMajorVersion = major;
    want.dwMinorVersion = minor;
    want.wServicePackMajor = sp;
    ULONGLONG mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, condition);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, condition);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, condition);
    return VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask) != FALSE;
  };
  // Reported: 6.1 SP1.
  EXPECT_TRUE(check(6, 1, 1, VER_GREATER_EQUAL));
  EXPECT_TRUE(check(6, 0, 0, VER_GREATER_EQUAL));
  EXPECT_TRUE(check(5, 2, 9, VER_GREATER_EQUAL)) << "the major version decides before the minor";
  // Major and minor are equal here, so the service pack decides: 1 >= 2 is false. The error code
  // has to be read before the next check overwrites it.
  EXPECT_FALSE(check(6, 1, 2, VER_GREATER_EQUAL));
  EXPECT_EQ(GetLastError(), ERROR_OLD_WIN_VERSION);
  EXPECT_FALSE(check(6, 2, 0, VER_GREATER_EQUAL));
  EXPECT_TRUE(check(6, 1, 1, VER_EQUAL));
  // The comparison is strict: with all three fields equal, nothing is left that could be greater.
  EXPECT_FALSE(check(6, 1, 1, VER_GREATER));
  EXPECT_TRUE(check(10, 0, 0, VER_LESS));

  // The mask holds three bits for each version field, placed by the bit number of its VER_ flag.
  // The minor version is bit 0 and isn't shifted, the major version is bit 1 and moves by 3, the
  // product type is bit 7 and moves by 21.
  EXPECT_EQ(VerSetConditionMask(0, VER_MINORVERSION, VER_EQUAL), 1ull);
  EXPECT_EQ(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL), 3ull << 3);
  EXPECT_EQ(VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL), 1ull << 21);

  OSVERSIONINFOEXW want{};
  want.dwOSVersionInfoSize = sizeof want;
  want.wProductType = VER_NT_WORKSTATION;
  EXPECT_TRUE(VerifyVersionInfoW(&want, VER_PRODUCT_TYPE, VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL)));
  // VER_AND requires the suite bits named here to be present in the reported version. The default
  // has no VER_SUITE_PERSONAL, so this fails.
  want.wSuiteMask = VER_SUITE_PERSONAL;
  EXPECT_FALSE(VerifyVersionInfoW(&want, VER_SUITENAME, VerSetConditionMask(0, VER_SUITENAME, VER_AND)));
  SetLastError(0);
  // A request that names no field to compare is an error, not a trivial match.
  EXPECT_FALSE(VerifyVersionInfoW(&want, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_BAD_ARGUMENTS);
}

TEST(SystemInfo, ProcessorsAndPages) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
  EXPECT_EQ(info.dwPageSize, 4096u);
  EXPECT_EQ(info.dwAllocationGranularity, 65536u);
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  // The active processor mask has 64 bits with one per processor, so the count stops there: a host
  // with 96 processors online reports 64.
  EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(std::min<long>(online, 64)));
  EXPECT_EQ(static_cast<DWORD>(__builtin_popcountll(info.dwActiveProcessorMask)), info.dwNumberOfProcessors);
  EXPECT_LT(info.lpMinimumApplicationAddress, info.lpMaximumApplicationAddress);
  SYSTEM_INFO native;
  GetNativeSystemInfo(&native);
  EXPECT_EQ(native.dwNumberOfProcessors, info.dwNumberOfProcessors);
  // Starting from TRUE proves that the call really writes FALSE.
  BOOL wow = TRUE;
  ASSERT_TRUE(IsWow64Process(sonvera::win32::CurrentProcessPseudoHandle(), &wow));
  EXPECT_FALSE(wow);
  SetLastError(0);
  EXPECT_FALSE(IsWow64Process(reinterpret_cast<HANDLE>(0x1234), &wow));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(SystemInfo, CpuidAgreesWithProcCpuinfo) {
  int regs[4];
  __cpuid(regs, 0);
  char vendor[13] = {};
  // CPUID leaf 0 gives the vendor text in the order EBX, EDX, ECX, while regs is ordered EAX, EBX,
  // ECX, EDX; hence the indices 1, 3, 2. The thirteenth byte of vendor stays zero and ends the
  // string.
  std::memcpy(vendor, &regs[1], 4);
  std::memcpy(vendor + 4, &regs[3], 4);
  std::memcpy(vendor + 8, &regs[2], 4);
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, hostVendor, flags;
  while (std::getline(cpuinfo, line)) {
    // rfind with position 0 tests for a prefix, and the + 2 skips the colon and the space after
    // it. The entry is repeated for each processor; the first one is enough.
    if (hostVendor.empty() && line.rfind("vendor_id", 0) == 0) hostVendor = line.substr(line.find(':') + 2);
    if (flags.empty() && line.rfind("flags", 0) == 0) flags = " " + line.substr(line.find(':') + 2) + " ";
  }
  if (hostVendor.empty()) GTEST_SKIP() << "no x86 /proc/cpuinfo";
  EXPECT_EQ(std::string(vendor), hostVendor);
  EXPECT_GE(regs[0], 1);
  // The list was padded with a space at both ends, so whole words are matched, including the first
  // and the last: looking for "mmx" doesn't hit "mmxext".
  auto has = [&](const char* flag) { return flags.find(std::string(" ") + flag + " ") != std::string::npos; };
  EXPECT_EQ(IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE, has("sse2"));
  // The kernel lists SSE3 under the name pni.
  EXPECT_EQ(IsProcessorFeaturePresent(PF_SSE3_INSTRUCTIONS_AVAILABLE) != FALSE, has("pni"));
  EXPECT_EQ(IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE) != FALSE, has("mmx"));
  EXPECT_EQ(IsProcessorFeaturePresent(PF_COMPARE_EXCHANGE128) != FALSE, has("cx16"));
  EXPECT_EQ(IsProcessorFeaturePresent(PF_SSE4_2_INSTRUCTIONS_AVAILABLE) != FALSE, has("sse4_2"));
  EXPECT_FALSE(IsProcessorFeaturePresent(PF_FLOATING_POINT_EMULATED));
  // An unknown feature number counts as absent.
  EXPECT_FALSE(IsProcessorFeaturePresent(9999));
  int high[4];
  __cpuidex(high, 0x7FFFFFFF, 0);
  EXPECT_EQ(high[0] | high[1] | high[2] | high[3], 0) << "a leaf beyond the highest gives zeros";
}

TEST(SystemInfo, MemoryStatusMatchesSysinfo) {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  struct sysinfo si;
  ASSERT_EQ(sysinfo(&si), 0);
  // The kernel counts memory in units of mem_unit bytes, so totalram alone may not be a byte
  // count.
  unsigned long long total = static_cast<unsigned long long>(si.totalram) * si.mem_unit;
  EXPECT_NEAR(static_cast<double>(status.ullTotalPhys), static_cast<double>(total), total * 0.01);
  EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
  EXPECT_GE(status.ullTotalPageFile, status.ullTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  // This is 128 TiB less 128 KiB, the user address range expected whatever the host has.
  EXPECT_EQ(status.ullTotalVirtual, 0x7FFFFFFE0000ull);
  EXPECT_LT(status.ullAvailVirtual, status.ullTotalVirtual);

  MEMORYSTATUSEX wrong{};
  wrong.dwLength = 12;
  SetLastError(0);
  EXPECT_FALSE(GlobalMemoryStatusEx(&wrong));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  MEMORYSTATUS old{};
  // This older call has no result and needs no length on entry; it fills in dwLength itself. On
  // 64-bit its fields are wide enough to hold the full memory size, so the total must equal that
  // of the newer call.
  GlobalMemoryStatus(&old);
  EXPECT_EQ(old.dwLength, sizeof old);
  EXPECT_EQ(old.dwTotalPhys, status.ullTotalPhys);
}

TEST(SystemInfo, ComputerNameConventions) {
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  std::string label(host);
  // Without a dot, find gives npos and substr keeps the whole name. A host "pc7.example.org"
  // yields the label "pc7" and the NetBIOS name "PC7".
  label = label.substr(0, label.find('.'));
  std::string netbios;
  for (char c : label) netbios += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // NetBIOS names have at most 15 characters.
  if (netbios.size() > 15) netbios.resize(15);

  WCHAR name[64];
  DWORD size = 64;
  ASSERT_TRUE(GetComputerNameW(name, &size));
  EXPECT_EQ(sonvera::win32::WideToUtf8(name), netbios);
  EXPECT_EQ(size, netbios.size()) << "length without terminator";

  // On failure the size comes back with the terminator counted, on success without it: for "PC7"
  // that is 4 here and 3 above.
  DWORD tiny = 1;
  SetLastError(0);
  EXPECT_FALSE(GetComputerNameW(name, &tiny));
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(tiny, netbios.size() + 1);

  // The Ex call reports a short buffer as ERROR_MORE_DATA, not as ERROR_BUFFER_OVERFLOW like the
  // plain one.
  DWORD query = 0;
  EXPECT_FALSE(GetComputerNameExW(ComputerNameDnsHostname, nullptr, &query));
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  EXPECT_EQ(query, label.size() + 1);
  // The size is both input and output, so it must be set to the buffer's capacity again before the
  // next call.
  size = 64;
  ASSERT_TRUE(GetComputerNameExW(ComputerNameDnsHostname, name, &size));
  EXPECT_EQ(sonvera::win32::WideToUtf8(name), label);
  size = 64;
  ASSERT_TRUE(GetComputerNameExW(ComputerNameNetBIOS, name, &size));
  EXPECT_EQ(sonvera::win32::WideToUtf8(name), netbios);
  size = 64;
  EXPECT_FALSE(GetComputerNameExW(static_cast<COMPUTER_NAME_FORMAT>(42), name, &size));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(SystemInfo, UserNameConventions) {
  // The password entry of the effective user comes first; USER serves only when there is none, as
  // can happen in a container.
  passwd* pw = getpwuid(geteuid());
  const char* user = std::getenv("USER");
  if (!pw && !user) GTEST_SKIP() << "this user has no name on the host";
  std::string login = pw ? pw->pw_name : user;
  WCHAR name[UNLEN + 1];
  DWORD size = UNLEN + 1;
  ASSERT_TRUE(GetUserNameW(name, &size));
  EXPECT_EQ(sonvera::win32::WideToUtf8(name), login);
  EXPECT_EQ(size, login.size() + 1) << "length with terminator";
  // One character short, with room for the name but not its terminator. For "root", 4 must fail
  // and return 5, the same number that success gives.
  DWORD small = static_cast<DWORD>(login.size());
  SetLastError(0);
  EXPECT_FALSE(GetUserNameW(name, &small));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(small, login.size() + 1);
}

TEST(SystemInfo, SystemFoldersAreOnDriveC) {
  WCHAR buffer[MAX_PATH];
  UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  EXPECT_STREQ(buffer, L"C:\\Windows\\system32");
  EXPECT_EQ(n, std::wcslen(L"C:\\Windows\\system32"));
  // A copied path returns its length without the terminator, 19 here, while a short buffer returns
  // the size needed, 20. A caller can tell the two apart by comparing the result with the buffer
  // size.
  EXPECT_EQ(GetSystemDirectoryW(buffer, 5), n + 1) << "short buffer: size needed";
  EXPECT_EQ(GetSystemDirectoryW(nullptr, 0), n + 1);
  n = GetWindowsDirectoryW(buffer, MAX_PATH);
  EXPECT_STREQ(buffer, L"C:\\Windows");
  EXPECT_EQ(n, 10u);
  GetSystemWindowsDirectoryW(buffer, MAX_PATH);
  EXPECT_STREQ(buffer, L"C:\\Windows");
  struct stat st;
  std::string hostSystem = sonvera::testing::TestRoot() + "/data/sonvera/drive_c/Windows/System32";
  ASSERT_EQ(stat(hostSystem.c_str(), &st), 0) << "created on demand";
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The answer maps to that folder.
  std::string mapped;
  // The Windows path says "system32" and the host folder "System32", so the mapping has to find
  // the existing folder whatever the case.
  ASSERT_TRUE(sonvera::win32::MapToHostPath(L"C:\\Windows\\system32", sonvera::win32::MapPurpose::Existing, mapped));
  EXPECT_EQ(mapped, hostSystem);
}

// Writes a fake power-supply folder.
void Supply(const std::string& root, const std::string& name,
            std::initializer_list<std::pair<const char*, const char*>> files) {
  std::filesystem::create_directories(root + "/" + name);
  // Each stream is a temporary that closes at the end of the statement, so the value is on disk
  // before anything reads it.
  for (auto& [file, value] : files) std::ofstream(root + "/" + name + "/" + file) << value << "\n";
}

TEST(SystemInfo, PowerStatusFromPowerSupplies) {
  std::string root = sonvera::testing::TestRoot() + "/power";
  SYSTEM_POWER_STATUS s;

  // A missing folder is no failure: the call succeeds and marks the values as unknown.
  ASSERT_TRUE(sonvera::win32::ReadPowerStatus(root + "/absent", s));
  EXPECT_EQ(s.ACLineStatus, AC_LINE_UNKNOWN) << "no supply listed";
  EXPECT_EQ(s.BatteryLifePercent, BATTERY_PERCENTAGE_UNKNOWN);

  std::string desktop = root + "/desktop";
  Supply(desktop, "AC", {{"type", "Mains"}, {"online", "1"}});
  ASSERT_TRUE(sonvera::win32::ReadPowerStatus(desktop, s));
  EXPECT_EQ(s.ACLineStatus, AC_LINE_ONLINE);
  EXPECT_EQ(s.BatteryFlag, BATTERY_FLAG_NO_BATTERY);
  EXPECT_EQ(s.BatteryLifeTime, BATTERY_LIFE_UNKNOWN);

  std::string laptop = root + "/laptop";
  Supply(laptop, "AC0", {{"type", "Mains"}, {"online", "0"}});
  // Remaining time is energy divided by power: 10000000 / 5000000 is 2 hours, or 7200 seconds. A
  // charge of 25 percent falls in the low band.
  Supply(laptop, "BAT0", {{"type", "Battery"}, {"present", "1"}, {"capacity", "25"}, {"status", "Discharging"},
                          {"energy_now", "10000000"}, {"power_now", "5000000"}});
  ASSERT_TRUE(sonvera::win32::ReadPowerStatus(laptop, s));
  EXPECT_EQ(s.ACLineStatus, AC_LINE_OFFLINE);
  EXPECT_EQ(s.BatteryLifePercent, 25);
  EXPECT_EQ(s.BatteryFlag, BATTERY_FLAG_LOW);
  EXPECT_EQ(s.BatteryLifeTime, 7200u);

  std::string charging = root + "/charging";
  Supply(charging, "ADP1", {{"type", "Mains"}, {"online", "1"}});
  // There is no "present" file here, and the battery still counts. While it charges, the remaining
  // time is unknown and the charging flag is added to the one for the level.
  Supply(charging, "BAT1", {{"type", "Battery"}, {"capacity", "80"}, {"status", "Charging"}});
  ASSERT_TRUE(sonvera::win32::ReadPowerStatus(charging, s));
  EXPECT_EQ(s.ACLineStatus, AC_LINE_ONLINE);
  EXPECT_EQ(s.BatteryFlag, BATTERY_FLAG_HIGH | BATTERY_FLAG_CHARGING);
  EXPECT_EQ(s.BatteryLifeTime, BATTERY_LIFE_UNKNOWN);

  ASSERT_TRUE(GetSystemPowerStatus(&s));  // the real machine: any state, but it answers
}

}  // namespace
