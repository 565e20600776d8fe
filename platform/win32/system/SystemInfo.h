#pragma once
// What the program asks about the machine: processors, memory, the Windows
// version it runs on, names of the computer and the user, the system
// folders, power state, and the processor's CPUID.

#include <string>

#include "platform/win32/base/Types.h"

// ---- Processors and memory ------------------------------------------------------

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_IA64 6
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF
#define PROCESSOR_INTEL_386 386
#define PROCESSOR_INTEL_486 486
#define PROCESSOR_INTEL_PENTIUM 586
#define PROCESSOR_AMD_X8664 8664

typedef struct _SYSTEM_INFO {
  union {
    DWORD dwOemId;
    struct {
      WORD wProcessorArchitecture;
      WORD wReserved;
    };
  };
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

// A 64-bit Windows on x64: architecture AMD64, 4096-byte pages, 64 KiB
// allocation granularity, the online processors of the host (the active
// mask has one bit for each of the first 64), level and revision from CPUID.
void GetSystemInfo(LPSYSTEM_INFO info);
void GetNativeSystemInfo(LPSYSTEM_INFO info);
// This is a 64-bit process on a 64-bit system: never WOW64.
BOOL IsWow64Process(HANDLE process, PBOOL wow64);

typedef struct _MEMORYSTATUSEX {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  DWORDLONG ullTotalPhys;
  DWORDLONG ullAvailPhys;
  DWORDLONG ullTotalPageFile;
  DWORDLONG ullAvailPageFile;
  DWORDLONG ullTotalVirtual;
  DWORDLONG ullAvailVirtual;
  DWORDLONG ullAvailExtendedVirtual;
} MEMORYSTATUSEX, *LPMEMORYSTATUSEX;

typedef struct _MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  SIZE_T dwTotalPhys;
  SIZE_T dwAvailPhys;
  SIZE_T dwTotalPageFile;
  SIZE_T dwAvailPageFile;
  SIZE_T dwTotalVirtual;
  SIZE_T dwAvailVirtual;
} MEMORYSTATUS, *LPMEMORYSTATUS;

// Physical memory from /proc/meminfo (MemTotal, MemAvailable); the page file
// is memory plus swap, as Windows' commit limit; virtual is the 128 TiB user
// address space of x64 less what this process has mapped. dwLength must be
// set to the structure's size (ERROR_INVALID_PARAMETER otherwise).
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status);
void GlobalMemoryStatus(LPMEMORYSTATUS status);

#define PF_FLOATING_POINT_PRECISION_ERRATA 0
#define PF_FLOATING_POINT_EMULATED 1
#define PF_COMPARE_EXCHANGE_DOUBLE 2
#define PF_MMX_INSTRUCTIONS_AVAILABLE 3
#define PF_XMMI_INSTRUCTIONS_AVAILABLE 6
#define PF_3DNOW_INSTRUCTIONS_AVAILABLE 7
#define PF_RDTSC_INSTRUCTION_AVAILABLE 8
#define PF_PAE_ENABLED 9
#define PF_XMMI64_INSTRUCTIONS_AVAILABLE 10
#define PF_NX_ENABLED 12
#define PF_SSE3_INSTRUCTIONS_AVAILABLE 13
#define PF_COMPARE_EXCHANGE128 14
#define PF_COMPARE64_EXCHANGE128 15
#define PF_XSAVE_ENABLED 17
#define PF_SECOND_LEVEL_ADDRESS_TRANSLATION 20
#define PF_FASTFAIL_AVAILABLE 23
#define PF_RDRAND_INSTRUCTION_AVAILABLE 28
#define PF_SSSE3_INSTRUCTIONS_AVAILABLE 36
#define PF_SSE4_1_INSTRUCTIONS_AVAILABLE 37
#define PF_SSE4_2_INSTRUCTIONS_AVAILABLE 38
#define PF_AVX_INSTRUCTIONS_AVAILABLE 39
#define PF_AVX2_INSTRUCTIONS_AVAILABLE 40
// From CPUID; unknown features are FALSE.
BOOL IsProcessorFeaturePresent(DWORD feature);

// The CPUID instruction as MSVC's intrinsics expose it: cpuInfo receives
// EAX, EBX, ECX, EDX of the leaf (and sub-leaf). Leaves above the highest
// one the processor has give zeros. Do not include GCC's <cpuid.h> in the
// same file: it has a macro __cpuid and an inline __cpuidex of its own.
void __cpuid(int cpuInfo[4], int function);
void __cpuidex(int cpuInfo[4], int function, int subfunction);

// ---- The Windows version ------------------------------------------------------------

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003
#define VER_SUITE_SMALLBUSINESS 0x00000001
#define VER_SUITE_ENTERPRISE 0x00000002
#define VER_SUITE_BACKOFFICE 0x00000004
#define VER_SUITE_TERMINAL 0x00000010
#define VER_SUITE_DATACENTER 0x00000080
#define VER_SUITE_SINGLEUSERTS 0x00000100
#define VER_SUITE_PERSONAL 0x00000200
#define VER_SUITE_BLADE 0x00000400

typedef struct _OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *POSVERSIONINFOW, *LPOSVERSIONINFOW;

typedef struct _OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXW, *POSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;

typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;

typedef struct _OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXA, *POSVERSIONINFOEXA, *LPOSVERSIONINFOEXA;

// The version word: major in the low byte, minor in the next, the build in
// the high word (bit 31 clear: an NT system).
DWORD GetVersion();
// dwOSVersionInfoSize must be the size of the plain or the EX record
// (ERROR_INSUFFICIENT_BUFFER otherwise); the EX fields are filled only for the EX size.
BOOL GetVersionExW(LPOSVERSIONINFOW info);
BOOL GetVersionExA(LPOSVERSIONINFOA info);

#define VER_MINORVERSION 0x0000001
#define VER_MAJORVERSION 0x0000002
#define VER_BUILDNUMBER 0x0000004
#define VER_PLATFORMID 0x0000008
#define VER_SERVICEPACKMINOR 0x0000010
#define VER_SERVICEPACKMAJOR 0x0000020
#define VER_SUITENAME 0x0000040
#define VER_PRODUCT_TYPE 0x0000080
#define VER_EQUAL 1
#define VER_GREATER 2
#define VER_GREATER_EQUAL 3
#define VER_LESS 4
#define VER_LESS_EQUAL 5
#define VER_AND 6
#define VER_OR 7

// Three condition bits per type bit, at 3 × the bit's index.
ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition);
// Compares the reported version with the record. Major, minor and the
// service pack are compared as one hierarchical number (the first
// differing part decides by its own condition). FALSE with
// ERROR_OLD_WIN_VERSION when the reported system does not match,
// ERROR_BAD_ARGUMENTS for an empty type or condition mask.
BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, DWORDLONG conditionMask);

#define PRODUCT_UNDEFINED 0x00000000u
#define PRODUCT_ULTIMATE 0x00000001u
#define PRODUCT_HOME_BASIC 0x00000002u
#define PRODUCT_HOME_PREMIUM 0x00000003u
#define PRODUCT_ENTERPRISE 0x00000004u
#define PRODUCT_BUSINESS 0x00000006u
#define PRODUCT_STANDARD_SERVER 0x00000007u
#define PRODUCT_DATACENTER_SERVER 0x00000008u
#define PRODUCT_STARTER 0x0000000Bu
#define PRODUCT_ENTERPRISE_SERVER 0x0000000Au
#define PRODUCT_PROFESSIONAL 0x00000030u
#define PRODUCT_UNLICENSED 0xABCDABCDu
// The product type of the reported system. Fails (type PRODUCT_UNDEFINED)
// for a major version below 6, as systems before Vista have none.
BOOL GetProductInfo(DWORD osMajor, DWORD osMinor, DWORD spMajor, DWORD spMinor, PDWORD productType);

namespace sonvera::win32 {

// The Windows this program reports itself running on. The default is a
// German Windows 7 Professional SP1 x64: 6.1.7601, "Service Pack 1",
// workstation, suite VER_SUITE_SINGLEUSERTS, product PRODUCT_PROFESSIONAL.
struct ReportedWindowsVersion {
  DWORD major = 6;
  DWORD minor = 1;
  DWORD build = 7601;
  DWORD platformId = VER_PLATFORM_WIN32_NT;
  std::wstring csdVersion = L"Service Pack 1";
  WORD servicePackMajor = 1;
  WORD servicePackMinor = 0;
  WORD suiteMask = VER_SUITE_SINGLEUSERTS;
  BYTE productType = VER_NT_WORKSTATION;
  DWORD productInfo = PRODUCT_PROFESSIONAL;
  // When false, GetVersionEx fails (ERROR_NOT_SUPPORTED), for tests of the
  // callers' failure paths.
  bool available = true;
};

ReportedWindowsVersion GetReportedWindowsVersion();
// Changes what the version functions report, process-wide (tests use it to
// play other Windows versions).
void SetReportedWindowsVersion(const ReportedWindowsVersion& version);
void ResetReportedWindowsVersion();

}  // namespace sonvera::win32

// ---- Computer and user names --------------------------------------------------------

#define MAX_COMPUTERNAME_LENGTH 15
#define UNLEN 256

typedef enum _COMPUTER_NAME_FORMAT {
  ComputerNameNetBIOS,
  ComputerNameDnsHostname,
  ComputerNameDnsDomain,
  ComputerNameDnsFullyQualified,
  ComputerNamePhysicalNetBIOS,
  ComputerNamePhysicalDnsHostname,
  ComputerNamePhysicalDnsDomain,
  ComputerNamePhysicalDnsFullyQualified,
  ComputerNameMax
} COMPUTER_NAME_FORMAT;

// The NetBIOS name: the host name's first label, upper case, at most 15
// characters. *size is the buffer's size in characters; on success it
// becomes the length without the terminator; for a short buffer the call
// fails with ERROR_BUFFER_OVERFLOW and *size is the size needed (terminator included).
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);
// The DNS forms keep the host name's case; the domain is what follows the
// first dot of the host name (empty when there is none). A short buffer
// fails with ERROR_MORE_DATA and the size needed (terminator included).
BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT format, LPWSTR buffer, LPDWORD size);
// The login name of the process's user. On success *size is the length
// including the terminator; for a short buffer ERROR_INSUFFICIENT_BUFFER
// and *size is the size needed.
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);

// ---- System folders -----------------------------------------------------------------

// "C:\Windows\system32" and "C:\Windows" (folders of drive C:, created on
// demand). The result is the length without the terminator; for a short
// buffer, the size needed including it; 0 on failure.
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
UINT GetSystemWindowsDirectoryW(LPWSTR buffer, UINT size);

// ---- Power ---------------------------------------------------------------------------

typedef struct _SYSTEM_POWER_STATUS {
  BYTE ACLineStatus;         // 0 offline, 1 online, 255 unknown
  BYTE BatteryFlag;          // 1 high, 2 low, 4 critical, 8 charging, 128 no battery, 255 unknown
  BYTE BatteryLifePercent;   // 0 to 100, 255 unknown
  BYTE SystemStatusFlag;     // 1 battery saver on
  DWORD BatteryLifeTime;     // seconds left, 0xFFFFFFFF unknown
  DWORD BatteryFullLifeTime; // seconds on a full charge, 0xFFFFFFFF unknown
} SYSTEM_POWER_STATUS, *LPSYSTEM_POWER_STATUS;

#define AC_LINE_OFFLINE 0
#define AC_LINE_ONLINE 1
#define AC_LINE_UNKNOWN 255
#define BATTERY_FLAG_HIGH 1
#define BATTERY_FLAG_LOW 2
#define BATTERY_FLAG_CRITICAL 4
#define BATTERY_FLAG_CHARGING 8
#define BATTERY_FLAG_NO_BATTERY 128
#define BATTERY_FLAG_UNKNOWN 255
#define BATTERY_PERCENTAGE_UNKNOWN 255
#define BATTERY_LIFE_UNKNOWN 0xFFFFFFFFu

// From the supplies listed in /sys/class/power_supply.
BOOL GetSystemPowerStatus(LPSYSTEM_POWER_STATUS status);

namespace sonvera::win32 {
// The same from another folder laid out as /sys/class/power_supply, for tests.
bool ReadPowerStatus(const std::string& powerSupplyDir, SYSTEM_POWER_STATUS& status);
}  // namespace sonvera::win32
