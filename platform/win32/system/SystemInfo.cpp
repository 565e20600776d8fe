/*
 * Answers Windows' questions about machine, memory, power, version and names from Linux sources:
 * the cpuid instruction, /proc, /sys, sysconf, gethostname and the user database. Small readers at
 * the top fetch raw host values, and the API functions below turn them into Windows structures and
 * result codes. The Windows version is not read from the host: it is one mutex-guarded setting
 * that the version functions copy before using it. Buffer results go through two helpers with
 * different size conventions, while GetUserNameW follows a third of its own, so they cannot be
 * swapped freely.
 */
#include "platform/win32/system/SystemInfo.h"

#include <dirent.h>
#include <pwd.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
// The instruction is issued directly: GCC's <cpuid.h> defines a macro
// __cpuid and an inline __cpuidex of its own, which clash with MSVC's
// intrinsics of the same names that this file provides.
#define SONVERA_HAVE_CPUID 1
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"

namespace sonvera::win32 {

namespace {

// One cpuid result. The zero defaults matter: on a processor without the instruction every feature
// bit then reads as absent.
struct Cpuid {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Executes the instruction with no range check. The subleaf goes in ecx even for leaves that
// ignore it, since leaves such as 7 select their answer by it.
Cpuid RawCpuid(unsigned leaf, unsigned subleaf) {
  Cpuid r;
#ifdef SONVERA_HAVE_CPUID
  __asm__ __volatile__("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(subleaf));
#else
  (void)leaf;
  (void)subleaf;
#endif
  return r;
}

// Leaves beyond the highest one of their range (basic or extended) give
// zeros instead of the processor's repetition of its highest leaf.
Cpuid RunCpuid(unsigned leaf, unsigned subleaf) {
  Cpuid r;
#ifdef SONVERA_HAVE_CPUID
  // The top bit picks the range: leaf 0 or leaf 0x80000000 reports the highest leaf of its own
  // range in eax. With a highest basic leaf of 5, asking for leaf 7 gives zeros, and AVX2 is
  // reported as missing instead of being read from unrelated data.
  unsigned highest = RawCpuid(leaf & 0x80000000u, 0).eax;
  if (highest != 0 && leaf <= highest) r = RawCpuid(leaf, subleaf);
#else
  (void)leaf;
  (void)subleaf;
#endif
  return r;
}

// Allocated once and not destroyed, so the version can still be read while other static objects
// are being torn down at exit.
std::mutex& VersionLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// Hands out a bare reference; hold VersionLock for as long as it is used.
ReportedWindowsVersion& VersionState() {
  static ReportedWindowsVersion* v = new ReportedWindowsVersion;
  return *v;
}

// Values of /proc/meminfo in bytes, by key ("MemTotal").
bool ReadMeminfo(std::initializer_list<const char*> keys, std::vector<unsigned long long>& values) {
  std::ifstream in("/proc/meminfo");
  if (!in) return false;
  // values runs parallel to keys. A key the kernel does not list stays 0, and the function still
  // returns true, so callers must check the values they cannot do without.
  values.assign(keys.size(), 0);
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    size_t i = 0;
    for (const char* k : keys) {
      // strtoull skips the padding and stops at the unit: "MemTotal:   16384 kB" gives 16384 *
      // 1024 = 16777216.
      if (key == k) values[i] = std::strtoull(line.c_str() + colon + 1, nullptr, 10) * 1024ull;
      ++i;
    }
  }
  return true;
}

// Returns 0 when the line cannot be found, which GlobalMemoryStatusEx then turns into a wholly
// unused address space.
unsigned long long ProcessVirtualSize() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 7, "VmSize:") == 0) return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024ull;
  return 0;
}

// 128 TiB less the first and last 64 KiB, as a 64-bit Windows gives a process.
constexpr unsigned long long kUserAddressSpace = 0x7FFFFFFE0000ull;

std::string HostName() {
  // gethostname need not terminate a name it cuts short. The zeroed array and the size reduced by
  // one keep a terminator in place.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// Copies text into a caller's buffer by the GetComputerName conventions.
BOOL CopyOutName(const std::wstring& text, LPWSTR buffer, LPDWORD size, DWORD shortError) {
  if (!size) return FailWith(ERROR_INVALID_PARAMETER);
  // The size counts the terminator on failure but not on success: "HOST" with room for 4 sets
  // *size to 5 and fails, with room for 5 it sets 4. The error for a short buffer is the caller's
  // choice because the two computer-name functions differ in it.
  DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    return FailWith(shortError);
  }
  std::wmemcpy(buffer, text.c_str(), needed);
  *size = needed - 1;
  return TRUE;
}

// The result convention of GetSystemDirectoryW and its relatives.
UINT CopyOutPath(const std::wstring& path, LPWSTR buffer, UINT size) {
  UINT needed = static_cast<UINT>(path.size() + 1);
  // A short buffer is no error here, and nothing is written to it. For the 10 characters of
  // C:\Windows, a size of 10 returns 11 and a size of 11 returns 10, so a result below the given
  // size means the path was copied.
  if (!buffer || size < needed) return needed;
  std::wmemcpy(buffer, path.c_str(), needed);
  return needed - 1;
}

// Reads the first line of a small sysfs file without its trailing blanks, so that callers can
// compare it with plain words such as "Battery". An empty file counts as a failure.
bool ReadLine(const std::string& path, std::string& value) {
  std::ifstream in(path);
  if (!in || !std::getline(in, value)) return false;
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == ' ')) value.pop_back();
  return true;
}

// A missing or empty file leaves value as it was, so a caller may preset a default. Text with
// anything after the digits returns false, but value has been overwritten by then.
bool ReadNumber(const std::string& path, long long& value) {
  std::string text;
  if (!ReadLine(path, text) || text.empty()) return false;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return end && *end == 0;
}

}  // namespace

// Returns a copy made under the lock. A caller therefore works with one consistent version even if
// another thread sets a new one meanwhile.
ReportedWindowsVersion GetReportedWindowsVersion() {
  std::lock_guard<std::mutex> guard(VersionLock());
  return VersionState();
}

void SetReportedWindowsVersion(const ReportedWindowsVersion& version) {
  std::lock_guard<std::mutex> guard(VersionLock());
  VersionState() = version;
}

void ResetReportedWindowsVersion() { SetReportedWindowsVersion(ReportedWindowsVersion{}); }

// Sums up the supplies listed under dir, one subfolder each. All fields start as unknown and are
// replaced only where the files give an answer, so a missing folder or an unreadable file still
// yields a complete structure. The directory is a parameter, so any folder laid out the same way
// can be read.
bool ReadPowerStatus(const std::string& dir, SYSTEM_POWER_STATUS& status) {
  status.ACLineStatus = AC_LINE_UNKNOWN;
  status.BatteryFlag = BATTERY_FLAG_UNKNOWN;
  status.BatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
  status.SystemStatusFlag = 0;
  status.BatteryLifeTime = BATTERY_LIFE_UNKNOWN;
  status.BatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
  DIR* d = opendir(dir.c_str());
  if (!d) return true;  // no supplies known: everything unknown
  bool sawMains = false, mainsOnline = false, sawBattery = false, charging = false, discharging = false;
  long long capacitySum = 0, batteries = 0, energyNow = 0, powerNow = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string base = dir + "/" + e->d_name + "/";
    std::string type;
    if (!ReadLine(base + "type", type)) continue;
    if (type == "Mains" || type == "USB") {
      long long online = 0;
      // A supply without a readable online state is not counted as mains at all; otherwise it
      // would wrongly suggest that the machine is unplugged.
      if (ReadNumber(base + "online", online)) {
        sawMains = true;
        mainsOnline = mainsOnline || online != 0;
      }
    } else if (type == "Battery") {
      // Preset to 1 because a missing "present" file leaves it alone: such a battery is taken to
      // be there, and only a stated 0 skips the bay.
      long long present = 1;
      ReadNumber(base + "present", present);
      if (!present) continue;
      sawBattery = true;
      long long capacity = 0;
      if (ReadNumber(base + "capacity", capacity)) {
        capacitySum += capacity;
        // Counts only the batteries that gave a capacity, so one without a reading does not pull
        // the average down.
        ++batteries;
      }
      std::string state;
      if (ReadLine(base + "status", state)) {
        charging = charging || state == "Charging";
        discharging = discharging || state == "Discharging";
      }
      long long value = 0;
      // charge_now is read only when energy_now gives no number, so a battery that offers both is
      // not added twice.
      if (ReadNumber(base + "energy_now", value) || ReadNumber(base + "charge_now", value)) energyNow += value;
      if (ReadNumber(base + "power_now", value) || ReadNumber(base + "current_now", value)) powerNow += value;
    }
  }
  closedir(d);
  // Mains supplies decide when there are any, and one online is enough. Without them a discharging
  // battery implies the machine is unplugged, while a charging or full one leaves the line state
  // unknown.
  if (sawMains)
    status.ACLineStatus = mainsOnline ? AC_LINE_ONLINE : AC_LINE_OFFLINE;
  else if (sawBattery)
    status.ACLineStatus = discharging ? AC_LINE_OFFLINE : AC_LINE_UNKNOWN;
  if (!sawBattery) {
    // A machine that lists supplies but no battery has none.
    if (sawMains) {
      status.BatteryFlag = BATTERY_FLAG_NO_BATTERY;
      status.BatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
    }
    return true;
  }
  if (batteries > 0) {
    // A plain average, not weighted by battery size: 80 and 20 give 50. The clamp keeps the value
    // within what the BYTE field can hold.
    long long percent = std::clamp<long long>(capacitySum / batteries, 0, 100);
    status.BatteryLifePercent = static_cast<BYTE>(percent);
    // 67 and up is high, 32 and down is low, and 33 to 66 sets neither bit. At 4 both low and
    // critical are set, because critical is added to low and does not replace it.
    BYTE flag = percent > 66 ? BATTERY_FLAG_HIGH : (percent < 33 ? BATTERY_FLAG_LOW : 0);
    if (percent < 5) flag |= BATTERY_FLAG_CRITICAL;
    if (charging) flag |= BATTERY_FLAG_CHARGING;
    status.BatteryFlag = flag;
  }
  // µWh / µW (or µAh / µA) gives hours left.
  if (discharging && powerNow > 0 && energyNow > 0)
    status.BatteryLifeTime = static_cast<DWORD>(energyNow * 3600 / powerNow);
  return true;
}

}  // namespace sonvera::win32

using namespace sonvera::win32;

// Extended leaves such as 0x80000001 arrive as negative ints. The cast to unsigned restores them
// before RunCpuid compares them with the highest leaf.
void __cpuidex(int cpuInfo[4], int function, int subfunction) {
  Cpuid r = RunCpuid(static_cast<unsigned>(function), static_cast<unsigned>(subfunction));
  cpuInfo[0] = static_cast<int>(r.eax);
  cpuInfo[1] = static_cast<int>(r.ebx);
  cpuInfo[2] = static_cast<int>(r.ecx);
  cpuInfo[3] = static_cast<int>(r.edx);
}

void __cpuid(int cpuInfo[4], int function) { __cpuidex(cpuInfo, function, 0); }

void GetSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  info->dwPageSize = 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFFFFFEFFFFull);
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 when it cannot tell; one processor is reported then, so callers that divide
  // by the count or start that many threads keep working.
  if (online < 1) online = 1;
  DWORD count = static_cast<DWORD>(std::min<long>(online, 64));
  info->dwNumberOfProcessors = count;
  // 8 processors give 0xFF. A count of 64 needs its own case because shifting a 64-bit value by 64
  // is undefined.
  info->dwActiveProcessorMask = count >= 64 ? ~DWORD_PTR{0} : ((DWORD_PTR{1} << count) - 1);
  info->dwProcessorType = PROCESSOR_AMD_X8664;
  info->dwAllocationGranularity = 65536;
  // Level is the display family, revision model << 8 | stepping.
  Cpuid leaf1 = RunCpuid(1, 0);
  // For eax 0x000906EA the base family is 6, the base model 0xE and the stepping 0xA. The extended
  // model 9 goes in front, giving model 0x9E, level 6 and revision 0x9E0A. The extended family is
  // added only when the base family is 0xF; the extended model counts only for family 6 or from
  // 0xF up.
  unsigned family = (leaf1.eax >> 8) & 0xF;
  unsigned model = (leaf1.eax >> 4) & 0xF;
  if (family == 0xF) family += (leaf1.eax >> 20) & 0xFF;
  if (family == 0x6 || family >= 0xF) model |= ((leaf1.eax >> 16) & 0xF) << 4;
  info->wProcessorLevel = static_cast<WORD>(family);
  info->wProcessorRevision = static_cast<WORD>((model << 8) | (leaf1.eax & 0xF));
}

void GetNativeSystemInfo(LPSYSTEM_INFO info) { GetSystemInfo(info); }

BOOL IsWow64Process(HANDLE process, PBOOL wow64) {
  if (!wow64) return FailWith(ERROR_NOACCESS);
  // The pseudo handle is compared first because it stands for the current process without being
  // looked up as a handle. The answer for an accepted handle is FALSE, matching the AMD64
  // architecture GetSystemInfo reports.
  if (process != CurrentProcessPseudoHandle() && !LookupHandle(process)) return FALSE;
  *wow64 = FALSE;
  return TRUE;
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
  if (!status) return FailWith(ERROR_NOACCESS);
  // The caller must fill in dwLength before the call; any other size is refused before a field is
  // written.
  if (status->dwLength != sizeof(MEMORYSTATUSEX)) return FailWith(ERROR_INVALID_PARAMETER);
  std::vector<unsigned long long> v;
  // A total of 0 would divide by zero in the load computation below, so it counts as having no
  // figures.
  if (!ReadMeminfo({"MemTotal", "MemAvailable", "SwapTotal", "SwapFree"}, v) || v[0] == 0)
    return FailWith(ERROR_NOT_SUPPORTED);
  // The values are unsigned: without the min, an available figure above the total would wrap round
  // to a huge load. With 16 GiB in total and 4 GiB available the load is 12 * 100 / 16 = 75.
  unsigned long long total = v[0], avail = std::min(v[1], v[0]);
  status->dwMemoryLoad = static_cast<DWORD>((total - avail) * 100 / total);
  status->ullTotalPhys = total;
  status->ullAvailPhys = avail;
  // Windows' page file figures are the commit limit, physical memory included, so swap is added to
  // RAM and not reported alone.
  status->ullTotalPageFile = total + v[2];
  status->ullAvailPageFile = avail + std::min(v[3], v[2]);
  status->ullTotalVirtual = kUserAddressSpace;
  unsigned long long used = std::min(ProcessVirtualSize(), kUserAddressSpace);
  status->ullAvailVirtual = kUserAddressSpace - used;
  status->ullAvailExtendedVirtual = 0;
  return TRUE;
}

// Has no way to report failure: if the figures cannot be read, the caller's structure stays as it
// was. Unlike in the Ex form, dwLength is an output here and is not checked.
void GlobalMemoryStatus(LPMEMORYSTATUS status) {
  if (!status) return;
  MEMORYSTATUSEX ex{};
  ex.dwLength = sizeof ex;
  if (!GlobalMemoryStatusEx(&ex)) return;
  status->dwLength = sizeof(MEMORYSTATUS);
  status->dwMemoryLoad = ex.dwMemoryLoad;
  status->dwTotalPhys = static_cast<SIZE_T>(ex.ullTotalPhys);
  status->dwAvailPhys = static_cast<SIZE_T>(ex.ullAvailPhys);
  status->dwTotalPageFile = static_cast<SIZE_T>(ex.ullTotalPageFile);
  status->dwAvailPageFile = static_cast<SIZE_T>(ex.ullAvailPageFile);
  status->dwTotalVirtual = static_cast<SIZE_T>(ex.ullTotalVirtual);
  status->dwAvailVirtual = static_cast<SIZE_T>(ex.ullAvailVirtual);
}

BOOL IsProcessorFeaturePresent(DWORD feature) {
  // Leaf 1 holds most of the bits, leaf 7 AVX2, and the extended leaf 3DNow! and no-execute.
  // Leaves out of range come back as zeros, so their features read as absent.
  Cpuid l1 = RunCpuid(1, 0);
  Cpuid l7 = RunCpuid(7, 0);
  Cpuid e1 = RunCpuid(0x80000001u, 0);
  auto bit = [](unsigned reg, int n) -> BOOL { return (reg >> n) & 1u ? TRUE : FALSE; };
  switch (feature) {
    case PF_FLOATING_POINT_PRECISION_ERRATA:
    case PF_FLOATING_POINT_EMULATED:
      return FALSE;
    case PF_COMPARE_EXCHANGE_DOUBLE: return bit(l1.edx, 8);
    case PF_MMX_INSTRUCTIONS_AVAILABLE: return bit(l1.edx, 23);
    case PF_XMMI_INSTRUCTIONS_AVAILABLE: return bit(l1.edx, 25);
    case PF_3DNOW_INSTRUCTIONS_AVAILABLE: return bit(e1.edx, 31);
    case PF_RDTSC_INSTRUCTION_AVAILABLE: return bit(l1.edx, 4);
    case PF_PAE_ENABLED: return bit(l1.edx, 6);
    case PF_XMMI64_INSTRUCTIONS_AVAILABLE: return bit(l1.edx, 26);
    case PF_NX_ENABLED: return bit(e1.edx, 20);
    case PF_SSE3_INSTRUCTIONS_AVAILABLE: return bit(l1.ecx, 0);
    case PF_COMPARE_EXCHANGE128: return bit(l1.ecx, 13);
    case PF_XSAVE_ENABLED: return bit(l1.ecx, 27);  // OSXSAVE: the system has enabled it
    case PF_RDRAND_INSTRUCTION_AVAILABLE: return bit(l1.ecx, 30);
    case PF_SSSE3_INSTRUCTIONS_AVAILABLE: return bit(l1.ecx, 9);
    case PF_SSE4_1_INSTRUCTIONS_AVAILABLE: return bit(l1.ecx, 19);
    case PF_SSE4_2_INSTRUCTIONS_AVAILABLE: return bit(l1.ecx, 20);
    // The processor's own bit is not enough: AVX code also needs the system to save the wider
    // registers, so OSXSAVE (bit 27) must be set as well. AVX2 below follows the same rule.
    case PF_AVX_INSTRUCTIONS_AVAILABLE: return bit(l1.ecx, 28) && bit(l1.ecx, 27);
    case PF_AVX2_INSTRUCTIONS_AVAILABLE: return bit(l7.ebx, 5) && bit(l1.ecx, 27);
    case PF_FASTFAIL_AVAILABLE: return TRUE;
    default: return FALSE;
  }
}

DWORD GetVersion() {
  ReportedWindowsVersion v = GetReportedWindowsVersion();
  // Major sits in the lowest byte, minor in the next, build in the upper word: 10.0 build 19045
  // (0x4A65) gives 0x4A65000A. The build is cut to 15 bits because the top bit marks platforms
  // other than NT.
  DWORD word = (v.major & 0xFF) | ((v.minor & 0xFF) << 8) | ((v.build & 0x7FFF) << 16);
  if (v.platformId != VER_PLATFORM_WIN32_NT) word |= 0x80000000u;
  return word;
}

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  if (!info) return FailWith(ERROR_NOACCESS);
  DWORD size = info->dwOSVersionInfoSize;
  // The size set by the caller is the only sign of which structure it passed. It must match one of
  // the two exactly, and the extended fields are written only for the larger.
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW))
    return FailWith(ERROR_INSUFFICIENT_BUFFER);
  ReportedWindowsVersion v = GetReportedWindowsVersion();
  if (!v.available) return FailWith(ERROR_NOT_SUPPORTED);
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = v.platformId;
  std::wmemset(info->szCSDVersion, 0, 128);
  // At most 127 characters are copied into the 128 wiped above, so a longer text is cut and still
  // terminated.
  std::wmemcpy(info->szCSDVersion, v.csdVersion.c_str(), std::min<size_t>(v.csdVersion.size(), 127));
  if (size == sizeof(OSVERSIONINFOEXW)) {
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
    ex->wServicePackMajor = v.servicePackMajor;
    ex->wServicePackMinor = v.servicePackMinor;
    ex->wSuiteMask = v.suiteMask;
    ex->wProductType = v.productType;
    ex->wReserved = 0;
  }
  return TRUE;
}

// Asks the wide function for the extended structure whichever size the caller uses, so version
// data and availability come from one place, then copies only the fields that fit the caller's
// structure.
BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) return FailWith(ERROR_NOACCESS);
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA))
    return FailWith(ERROR_INSUFFICIENT_BUFFER);
  OSVERSIONINFOEXW wide{};
  wide.dwOSVersionInfoSize = sizeof wide;
  if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&wide))) return FALSE;
  info->dwMajorVersion = wide.dwMajorVersion;
  info->dwMinorVersion = wide.dwMinorVersion;
  info->dwBuildNumber = wide.dwBuildNumber;
  info->dwPlatformId = wide.dwPlatformId;
  std::memset(info->szCSDVersion, 0, 128);
  // The service-pack text is ASCII on every Windows.
  for (size_t i = 0; i < 127 && wide.szCSDVersion[i]; ++i)
    info->szCSDVersion[i] = wide.szCSDVersion[i] < 0x80 ? static_cast<CHAR>(wide.szCSDVersion[i]) : '?';
  if (size == sizeof(OSVERSIONINFOEXA)) {
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
    ex->wServicePackMajor = wide.wServicePackMajor;
    ex->wServicePackMinor = wide.wServicePackMinor;
    ex->wSuiteMask = wide.wSuiteMask;
    ex->wProductType = wide.wProductType;
    ex->wReserved = 0;
  }
  return TRUE;
}

ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition) {
  if (typeMask == 0 || condition == 0) return conditionMask;
  condition &= 0x07;
  // Each type bit owns three bits of the mask at three times its index: type 0x2 with condition 3
  // adds 3 << 3 = 0x18. Conditions are ORed in, so a second call for the same type merges with the
  // first: 1 followed by 2 reads back as 3.
  for (int index = 0; index < 8; ++index)
    if (typeMask & (1u << index)) conditionMask |= static_cast<ULONGLONG>(condition) << (index * 3);
  return conditionMask;
}

namespace {

// The reverse of VerSetConditionMask: type 0x2 in mask 0x18 gives 3. A type without a condition
// gives 0, which Compare treats as not met.
BYTE ConditionOf(DWORDLONG mask, DWORD typeBit) {
  for (int index = 0; index < 8; ++index)
    if (typeBit == (1u << index)) return static_cast<BYTE>((mask >> (index * 3)) & 0x07);
  return 0;
}

bool Compare(ULONGLONG actual, ULONGLONG wanted, BYTE condition) {
  switch (condition) {
    case VER_EQUAL: return actual == wanted;
    case VER_GREATER: return actual > wanted;
    case VER_GREATER_EQUAL: return actual >= wanted;
    case VER_LESS: return actual < wanted;
    case VER_LESS_EQUAL: return actual <= wanted;
    default: return false;
  }
}

}  // namespace

BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, DWORDLONG conditionMask) {
  if (!info) return FailWith(ERROR_NOACCESS);
  if (typeMask == 0 || conditionMask == 0) return FailWith(ERROR_BAD_ARGUMENTS);
  ReportedWindowsVersion v = GetReportedWindowsVersion();
  // Major, minor, service-pack major and minor form one number: the first
  // part that differs decides by its condition; equal throughout, the last
  // part tested decides (so GREATER fails and GREATER_EQUAL holds).
  struct Part {
    DWORD bit;
    ULONGLONG actual, wanted;
  } parts[] = {{VER_MAJORVERSION, v.major, info->dwMajorVersion},
               {VER_MINORVERSION, v.minor, info->dwMinorVersion},
               {VER_SERVICEPACKMAJOR, v.servicePackMajor, info->wServicePackMajor},
               {VER_SERVICEPACKMINOR, v.servicePackMinor, info->wServicePackMinor}};
  bool decided = false, versionOk = true;
  BYTE lastCondition = 0;
  for (const Part& p : parts) {
    if (!(typeMask & p.bit)) continue;
    lastCondition = ConditionOf(conditionMask, p.bit);
    // Reported 10.0 against wanted 6.1 with GREATER_EQUAL: 10 >= 6 holds, and the loop stops
    // there. Going on to the minor part would compare 0 with 1 and turn down a newer system.
    if (p.actual != p.wanted) {
      versionOk = Compare(p.actual, p.wanted, lastCondition);
      decided = true;
      break;
    }
  }
  // Two zeros stand for any equal pair. When no version part was asked for, lastCondition is 0 and
  // versionOk stays true, which lets a test of the build number alone succeed.
  if (!decided && lastCondition != 0) versionOk = Compare(0, 0, lastCondition);
  bool ok = versionOk;
  // From here on each field is tested by itself and all must hold: a higher major version does not
  // make up for a build number below the wanted one.
  if (ok && (typeMask & VER_BUILDNUMBER))
    ok = Compare(v.build, info->dwBuildNumber, ConditionOf(conditionMask, VER_BUILDNUMBER));
  if (ok && (typeMask & VER_PLATFORMID))
    ok = Compare(v.platformId, info->dwPlatformId, ConditionOf(conditionMask, VER_PLATFORMID));
  if (ok && (typeMask & VER_PRODUCT_TYPE))
    ok = Compare(v.productType, info->wProductType, ConditionOf(conditionMask, VER_PRODUCT_TYPE));
  if (ok && (typeMask & VER_SUITENAME)) {
    BYTE c = ConditionOf(conditionMask, VER_SUITENAME);
    WORD wanted = info->wSuiteMask;
    // With wanted bits 0x3 and only 0x1 reported, VER_OR succeeds and the other branch fails.
    // Wanting no bits at all succeeds either way.
    if (c == VER_OR)
      ok = (v.suiteMask & wanted) != 0 || wanted == 0;
    else
      ok = (v.suiteMask & wanted) == wanted;  // VER_AND
  }
  if (!ok) return FailWith(ERROR_OLD_WIN_VERSION);
  return TRUE;
}

BOOL GetProductInfo(DWORD osMajor, DWORD osMinor, DWORD spMajor, DWORD spMinor, PDWORD productType) {
  (void)osMinor;
  (void)spMajor;
  (void)spMinor;
  if (!productType) return FailWith(ERROR_INVALID_PARAMETER);
  ReportedWindowsVersion v = GetReportedWindowsVersion();
  // Both the version asked about and the one reported must be 6 or later. On failure the output is
  // still set, to PRODUCT_UNDEFINED.
  if (osMajor < 6 || v.major < 6) {
    *productType = PRODUCT_UNDEFINED;
    return FailWith(ERROR_INVALID_PARAMETER);
  }
  *productType = v.productInfo;
  return TRUE;
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  std::string host = HostName();
  // The NetBIOS form is the first label in upper case, cut to 15 characters:
  // "build-server-main-02.lan" becomes "BUILD-SERVER-MA". Without a dot, find gives npos and
  // substr keeps the whole name.
  host = host.substr(0, host.find('.'));
  std::wstring name = Utf8ToWide(host);
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
  return CopyOutName(name, buffer, size, ERROR_BUFFER_OVERFLOW);
}

BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT format, LPWSTR buffer, LPDWORD size) {
  std::string host = HostName();
  size_t dot = host.find('.');
  std::string label = host.substr(0, dot);
  // A host name without a dot has no domain. The domain formats then succeed with an empty text,
  // given room for the terminator.
  std::string domain = dot == std::string::npos ? std::string() : host.substr(dot + 1);
  std::wstring text;
  switch (format) {
    case ComputerNameNetBIOS:
    case ComputerNamePhysicalNetBIOS: {
      text = Utf8ToWide(label);
      for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
      if (text.size() > MAX_COMPUTERNAME_LENGTH) text.resize(MAX_COMPUTERNAME_LENGTH);
      break;
    }
    case ComputerNameDnsHostname:
    case ComputerNamePhysicalDnsHostname: text = Utf8ToWide(label); break;
    case ComputerNameDnsDomain:
    case ComputerNamePhysicalDnsDomain: text = Utf8ToWide(domain); break;
    case ComputerNameDnsFullyQualified:
    case ComputerNamePhysicalDnsFullyQualified: text = Utf8ToWide(host); break;
    default: return FailWith(ERROR_INVALID_PARAMETER);
  }
  return CopyOutName(text, buffer, size, ERROR_MORE_DATA);
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) return FailWith(ERROR_INVALID_PARAMETER);
  std::string login;
  std::vector<char> scratch(16384);
  passwd entry;
  passwd* found = nullptr;
  // pw_name points into scratch, so the name is copied to login while that buffer lives. The USER
  // variable is only a fallback, for an effective user id without an entry in the user database.
  if (getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found) == 0 && found && found->pw_name)
    login = found->pw_name;
  else if (const char* user = std::getenv("USER"); user && *user)
    login = user;
  if (login.empty()) return FailWith(ERROR_NONE_MAPPED);
  std::wstring name = Utf8ToWide(login);
  // Here the size includes the terminator on success too, which is why CopyOutName is not used:
  // "root" sets *size to 5 either way.
  DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    return FailWith(ERROR_INSUFFICIENT_BUFFER);
  }
  std::wmemcpy(buffer, name.c_str(), needed);
  *size = needed;
  return TRUE;
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
  // Runs before the buffer is looked at, so a call that only asks for the size ensures the folder
  // as well.
  EnsureHostDir(HostSystemDriveDir() + "/Windows", 0755);
  return CopyOutPath(L"C:\\Windows", buffer, size);
}

UINT GetSystemWindowsDirectoryW(LPWSTR buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); }

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  // The folder is "System32" on disk, as on Windows, while the function
  // answers with Windows' own spelling; paths are matched without case.
  EnsureHostDir(HostSystemDriveDir() + "/Windows/System32", 0755);
  return CopyOutPath(L"C:\\Windows\\system32", buffer, size);
}

BOOL GetSystemPowerStatus(LPSYSTEM_POWER_STATUS status) {
  if (!status) return FailWith(ERROR_NOACCESS);
  // Its result is not needed: unknown values are a valid answer, so the call succeeds on machines
  // that list no supplies.
  ReadPowerStatus("/sys/class/power_supply", *status);
  return TRUE;
}
