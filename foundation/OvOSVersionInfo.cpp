#include "foundation/OvOSVersionInfo.h"

#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/system/SystemInfo.h"

namespace OvOSAL {

namespace {

struct VersionRow {
  OvOSVersionInfoWindows::EWindowsVersion value;
  const wchar_t* name;
  DWORD major, minor;
};

const VersionRow kVersions[] = {
    {OvOSVersionInfoWindows::eWindowsUnknown, L"", 0, 0},
    {OvOSVersionInfoWindows::eWindows95, L"Windows 95", 4, 0},
    {OvOSVersionInfoWindows::eWindows98, L"Windows 98", 4, 10},
    {OvOSVersionInfoWindows::eWindowsME, L"Windows ME", 4, 90},
    {OvOSVersionInfoWindows::eWindowsNT351, L"Windows NT 3.51", 3, 51},
    {OvOSVersionInfoWindows::eWindowsNT4, L"Windows NT 4", 4, 0},
    {OvOSVersionInfoWindows::eWindows2000, L"Windows 2000", 5, 0},
    {OvOSVersionInfoWindows::eWindowsXP, L"Windows XP", 5, 1},
    {OvOSVersionInfoWindows::eWindowsServer2003, L"Windows Server 2003", 5, 2},
    {OvOSVersionInfoWindows::eWindowsVista, L"Windows Vista", 6, 0},
    {OvOSVersionInfoWindows::eWindowsServer2008, L"Windows Server 2008", 6, 0},
    {OvOSVersionInfoWindows::eWindows7, L"Windows 7", 6, 1},
    {OvOSVersionInfoWindows::eWindowsServer2008R2, L"Windows Server 2008 R2", 6, 1},
    {OvOSVersionInfoWindows::eWindows80, L"Windows 8.0", 6, 2},
    {OvOSVersionInfoWindows::eWindows81, L"Windows 8.1", 6, 3},
    {OvOSVersionInfoWindows::eWindows10, L"Windows 10", 10, 0},
    {OvOSVersionInfoWindows::eWindowsNewer, L"", 0, 0},
};

const wchar_t* const kEditions[] = {
    L"",
    L"Home",
    L"Professional",
    L"Business",
    L"HPC Edition",
    L"Server Datacenter Full",
    L"Server Datacenter Full without HyperV",
    L"Server Datacenter Core",
    L"Server Datacenter Core without HyperV",
    L"Server Enterprise",
    L"Home Basic",
    L"Home Premium",
    L"HYPERV Server",
    L"Home Server",
    L"Server Medium Business",
    L"Server Small Business",
    L"Server Standard",
    L"Starter",
    L"Server Storage",
    L"Ultimate",
    L"Server Webserver",
    L"Unlicensed",
};

OvOSVersionInfoWindows::EWindowsEdition EditionFromProductType(DWORD type) {
  using E = OvOSVersionInfoWindows;
  switch (type) {
    case 6: case 16: return E::eEditionBusiness;
    case 18: return E::eEditionHPC;
    case 8: return E::eEditionDatacenterFull;
    case 37: return E::eEditionDatacenterFullNoHyperV;
    case 12: return E::eEditionDatacenterCore;
    case 39: return E::eEditionDatacenterCoreNoHyperV;
    case 4: case 10: case 14: case 15: case 27: case 38: case 41: return E::eEditionEnterprise;
    case 2: case 5: return E::eEditionHomeBasic;
    case 3: case 26: return E::eEditionHomePremium;
    case 42: return E::eEditionHyperVServer;
    case 19: return E::eEditionHomeServer;
    case 30: case 31: case 32: return E::eEditionMediumBusinessServer;
    case 9: case 24: case 25: case 33: case 35: return E::eEditionSmallBusinessServer;
    case 7: case 13: case 36: case 40: return E::eEditionStandardServer;
    case 11: return E::eEditionStarter;
    case 20: case 21: case 22: case 23: return E::eEditionStorageServer;
    case 1: case 28: return E::eEditionUltimate;
    case 17: case 29: return E::eEditionWebServer;
    case 0xABCDABCDu: return E::eEditionUnlicensed;
    default: return E::eEditionUnknown;
  }
}

bool ReadVersion(OSVERSIONINFOEXW& info) {
  info = OSVERSIONINFOEXW{};
  info.dwOSVersionInfoSize = sizeof(info);
  return GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info)) != FALSE;
}

template <class Fn>
Fn Kernel32Function(const char* name) {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return nullptr;
  // Through void*: the exported type says nothing of the real signature.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

}  // namespace

// ---- OvOSVersionInfo ------------------------------------------------------------

OvOSVersionInfo::OvOSVersionInfo() { DetermineVersions(); }
OvOSVersionInfo::OvOSVersionInfo(const OvOSVersionInfo& other)
    : m_osVersion(other.m_osVersion), m_servicePackVersion(other.m_servicePackVersion) {}
OvOSVersionInfo::~OvOSVersionInfo() = default;

OvOSVersionInfo& OvOSVersionInfo::operator=(const OvOSVersionInfo& other) {
  m_osVersion = other.m_osVersion;
  m_servicePackVersion = other.m_servicePackVersion;
  return *this;
}

void OvOSVersionInfo::DetermineVersions() {
  m_osVersion.Init();
  m_servicePackVersion.Init();
  OSVERSIONINFOEXW info;
  if (!ReadVersion(info)) return;
  m_osVersion = OvVersion(info.dwMajorVersion, info.dwMinorVersion, 0, 0);
  m_servicePackVersion = OvVersion(info.wServicePackMajor, info.wServicePackMinor, 0, 0);
}

OvOSVersionInfo::EOSBits OvOSVersionInfo::GetOSBits() {
  using IsWow64Fn = BOOL (*)(HANDLE, PBOOL);
  using SystemInfoFn = void (*)(LPSYSTEM_INFO);
  BOOL wow64 = FALSE;
  if (auto isWow64 = Kernel32Function<IsWow64Fn>("IsWow64Process")) {
    if (!isWow64(GetCurrentProcess(), &wow64)) wow64 = FALSE;
  }
  SYSTEM_INFO system{};
  auto native = wow64 ? Kernel32Function<SystemInfoFn>("GetNativeSystemInfo") : nullptr;
  if (native)
    native(&system);
  else
    GetSystemInfo(&system);
  return system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL ? eOSBits32 : eOSBits64;
}

OvString OvOSVersionInfo::GetDisplayName(EDisplay display) {
  switch (display) {
    case eDisplayWindows:
      return OvString(L"Windows");
    case eDisplayVersion:
      return OvOSVersionInfoWindows::GetOSVersionString();
    case eDisplayVersionAndEdition: {
      OvString text = OvOSVersionInfoWindows::GetOSVersionString() + L" " + OvOSVersionInfoWindows::GetOSEditionString();
      text.TrimRight();
      return text;
    }
  }
  return OvString(L"unknown");
}

// ---- OvOSVersionInfoWindows -------------------------------------------------------

OvOSVersionInfoWindows::OvOSVersionInfoWindows() {
  DetermineWindowsVersion();
  DetermineWindowsEdition();
}

OvOSVersionInfoWindows::OvOSVersionInfoWindows(EWindowsVersion reference) {
  for (const VersionRow& row : kVersions) {
    if (row.value == reference) {
      m_osVersion = OvVersion(row.major, row.minor, 0, 0);
      break;
    }
  }
  m_eWindowsVersion = reference;
  m_eWindowsEdition = eEditionUnknown;
}

OvOSVersionInfoWindows::OvOSVersionInfoWindows(const OvOSVersionInfoWindows& other)
    : OvOSVersionInfo(other), m_eWindowsEdition(other.m_eWindowsEdition), m_eWindowsVersion(other.m_eWindowsVersion) {}

OvOSVersionInfoWindows::~OvOSVersionInfoWindows() = default;

OvOSVersionInfoWindows& OvOSVersionInfoWindows::operator=(const OvOSVersionInfoWindows& other) {
  OvOSVersionInfo::operator=(other);
  m_eWindowsEdition = other.m_eWindowsEdition;
  m_eWindowsVersion = other.m_eWindowsVersion;
  return *this;
}

bool OvOSVersionInfoWindows::IsWin9x() const {
  return m_eWindowsVersion == eWindows95 || m_eWindowsVersion == eWindows98 || m_eWindowsVersion == eWindowsME;
}

void OvOSVersionInfoWindows::DetermineWindowsVersion() {
  OSVERSIONINFOEXW info;
  if (!ReadVersion(info)) return;
  DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion;
  bool workstation = info.wProductType == VER_NT_WORKSTATION;
  EWindowsVersion v = eWindowsUnknown;
  if (major >= 3 && major <= 10) {
    if (major == 3 && minor == 51) v = eWindowsNT351;
    else if (major == 4 && minor == 0) v = workstation ? eWindowsNT4 : eWindows95;
    else if (major == 4 && minor == 10 && !workstation) v = eWindows98;
    else if (major == 4 && minor == 90 && !workstation) v = eWindowsME;
    else if (major == 5 && minor == 0) v = eWindows2000;
    else if (major == 5 && minor == 1) v = eWindowsXP;
    else if (major == 5 && minor == 2) v = eWindowsServer2003;
    else if (major == 6 && minor == 0) v = workstation ? eWindowsVista : eWindowsServer2008;
    else if (major == 6 && minor == 1) v = workstation ? eWindows7 : eWindowsServer2008R2;
    else if (major == 6 && minor == 2 && workstation) v = eWindows80;
    else if (major == 6 && minor == 3 && workstation) v = eWindows81;
    else if (major == 10 && minor == 0 && workstation) v = eWindows10;
  }
  if (major > 10 || (major == 10 && minor != 0)) v = eWindowsNewer;
  m_eWindowsVersion = v;
}

void OvOSVersionInfoWindows::DetermineWindowsEdition() {
  OSVERSIONINFOEXW info;
  if (!ReadVersion(info)) return;
  if (info.dwMajorVersion == 5 && info.dwMinorVersion == 1) {
    m_eWindowsEdition = (info.wSuiteMask & VER_SUITE_PERSONAL) ? eEditionHome : eEditionProfessional;
  } else if (info.dwMajorVersion == 6) {
    using ProductInfoFn = BOOL (*)(DWORD, DWORD, DWORD, DWORD, PDWORD);
    auto productInfo = Kernel32Function<ProductInfoFn>("GetProductInfo");
    DWORD type = 0;
    if (productInfo && productInfo(info.dwMajorVersion, info.dwMinorVersion, info.wServicePackMajor,
                                   info.wServicePackMinor, &type))
      m_eWindowsEdition = EditionFromProductType(type);
  }
}

const wchar_t* OvOSVersionInfoWindows::GetVersionDisplayString(EWindowsVersion version) {
  for (const VersionRow& row : kVersions)
    if (row.value == version) return row.name;
  return L"";
}

const wchar_t* OvOSVersionInfoWindows::GetEditionDisplayString(EWindowsEdition edition) {
  if (edition < 0 || edition > eEditionUnlicensed) return L"";
  return kEditions[edition];
}

OvString OvOSVersionInfoWindows::GetOSVersionString() {
  OvOSVersionInfoWindows now;
  return OvString(GetVersionDisplayString(now.GetWindowsVersion()));
}

OvString OvOSVersionInfoWindows::GetOSEditionString() {
  OvOSVersionInfoWindows now;
  return OvString(GetEditionDisplayString(now.GetWindowsEdition()));
}

}  // namespace OvOSAL
