/*
 * Takes a snapshot of the machine, the installation and the media library and records it as usage
 * statistics. UpdateSurvey opens the statistics if needed, asks the current source for its values
 * and puts them into counter objects that write themselves out when destroyed. The source is the
 * one given to SetCRMSurveySource, or else a built-in default that answers from the registry,
 * Win32 calls and the configuration manager. The installed source and the encoder test are not
 * owned here, so they must stay valid while a survey runs.
 */
#include "config/CRMSurvey.h"

#include <atomic>
#include <list>

#include "config/CRMCounter.h"
#include "config/CRMDataManager.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/ProgramPath.h"
#include "config/SettingsPlayer.h"
#include "foundation/OvOSVersionInfo.h"
#include "foundation/OvVersion.h"
#include "platform/crt/Printf.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/registry/Registry.h"
#include "platform/win32/system/SystemInfo.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/SystemMetrics.h"

using OvOSAL::OvString;

namespace {

const wchar_t kProcessorKey[] = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

CCRMSurveySource g_defaultSource;
std::atomic<CCRMSurveySource*> g_source{nullptr};
std::atomic<bool (*)()> g_mp3EncoderTest{nullptr};

// Every failure gives an empty text, be it a missing key or a value too long for the buffer, so
// callers cannot tell an absent value from an empty one. The size goes in as bytes, not
// characters.
OvString RegistryText(HKEY root, const wchar_t* key, const wchar_t* value) {
  wchar_t buffer[1024] = {};
  DWORD size = sizeof buffer;
  DWORD type = 0;
  if (RegGetValueW(root, key, value, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ, &type, buffer, &size) != ERROR_SUCCESS)
    return OvString();
  OvString text(buffer);
  text.Trim();
  return text;
}

// The arguments pass through an ellipsis, so string objects must first be cast to const wchar_t*,
// as GetOperatingSystemName does.
OvString Formatted(const wchar_t* format, ...) {
  wchar_t buffer[512] = {};
  va_list args;
  va_start(args, format);
  sonvera::crt::vswprintf_win(buffer, 512, format, args);
  va_end(args);
  return OvString(buffer);
}

}  // namespace

// ------------------------------------------------------------ the defaults

OvString CCRMSurveySource::GetProgramKey() {
  COVIniFile cfg(GetFilePathInProgramFolder(L"Install.cfg"));
  return cfg.GetString(L"install", L"RegKey", L"sonvera");
}

SIZE CCRMSurveySource::GetScreenSize() { return SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

OvString CCRMSurveySource::GetOperatingSystemName() {
  OvOSAL::OvOSVersionInfoWindows info;
  OvString edition = OvOSAL::OvOSVersionInfoWindows::GetOSEditionString();
  if (edition.IsEmpty()) return info.GetDisplayName(OvOSAL::OvOSVersionInfo::eDisplayVersionAndEdition);
  OvString name = info.GetDisplayName(OvOSAL::OvOSVersionInfo::eDisplayVersion);
  return Formatted(L"%s-%s", static_cast<const wchar_t*>(name), static_cast<const wchar_t*>(edition));
}

OvString CCRMSurveySource::GetOperatingSystemVersion() {
  OvOSAL::OvOSVersionInfoWindows info;
  const OvOSAL::OvVersion& os = info.GetOSVersion();
  const OvOSAL::OvVersion& sp = info.GetServicePackVersion();
  return Formatted(L"%u.%u-%u.%u", static_cast<unsigned>(os.GetVersion(OvOSAL::OvVersion::eMajor)),
                   static_cast<unsigned>(os.GetVersion(OvOSAL::OvVersion::eMinor)),
                   static_cast<unsigned>(sp.GetVersion(OvOSAL::OvVersion::eMajor)),
                   static_cast<unsigned>(sp.GetVersion(OvOSAL::OvVersion::eMinor)));
}

OvString CCRMSurveySource::GetProcessorArchitecture() {
  SYSTEM_INFO info{};
  // The native call reports the real processor even to a 32-bit program running under WOW64, where
  // GetSystemInfo would answer x86 on an x64 machine.
  GetNativeSystemInfo(&info);
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL: return OvString(L"x86");
    case PROCESSOR_ARCHITECTURE_AMD64: return OvString(L"x64");
    default: return OvString(L"unknwon");  // as the statistics have always spelt it
  }
}

unsigned CCRMSurveySource::GetProcessorCount() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors;
}

unsigned CCRMSurveySource::GetProcessorMHz() {
  DWORD mhz = 0;
  DWORD size = sizeof mhz;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kProcessorKey, L"~MHz", RRF_RT_REG_DWORD, nullptr, &mhz, &size) !=
      ERROR_SUCCESS)
    return 0;
  return mhz;
}

OvString CCRMSurveySource::GetProcessorVendor() {
  OvString vendor = RegistryText(HKEY_LOCAL_MACHINE, kProcessorKey, L"VendorIdentifier");
  return vendor.IsEmpty() ? OvString(L"unknown") : vendor;
}

// Each text is assigned only when its registry value is present and not empty; otherwise the
// caller's string keeps what it held.
void CCRMSurveySource::GetProcessorIdAndName(OvString& id, OvString& name) {
  OvString text = RegistryText(HKEY_LOCAL_MACHINE, kProcessorKey, L"Identifier");
  if (!text.IsEmpty()) id = text;
  text = RegistryText(HKEY_LOCAL_MACHINE, kProcessorKey, L"ProcessorNameString");
  if (!text.IsEmpty()) name = text;
}

unsigned CCRMSurveySource::GetPhysicalMemoryMB() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  // Shifting by 20 divides the bytes by 1,048,576 and rounds down: 17,179,869,184 bytes become
  // 16384.
  return static_cast<unsigned>(status.ullTotalPhys >> 20);
}

OvString CCRMSurveySource::GetInternetExplorerVersion() {
  return RegistryText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Internet Explorer\\Version Vector", L"IE");
}

// Collects one version for each subkey and lets GetHighestVersion choose. A subkey v3.5 whose
// Version value is 3.5.30729.1 contributes that value; a subkey v4 without one contributes its own
// name, cut to 4.
OvString CCRMSurveySource::GetHighestDotNetVersion() {
  HKEY ndp = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP", 0, KEY_READ, &ndp) !=
      ERROR_SUCCESS)
    return OvString();
  std::list<OvOSAL::OvVersion> versions;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256] = {};
    // The call overwrites chars with the length of the name it returned, so it is set anew in each
    // round; otherwise a longer name after a short one would fail and end the loop early.
    DWORD chars = 256;
    if (RegEnumKeyExW(ndp, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    OvString version = RegistryText(ndp, name, L"Version");
    if (version.IsEmpty()) version = name;
    if (!version.IsEmpty() && (version[0] == L'v' || version[0] == L'V')) version = version.Mid(1);
    versions.emplace_back(version);
  }
  RegCloseKey(ndp);
  if (versions.empty()) return OvString();
  return OvOSAL::GetHighestVersion(versions).GetDisplayName();
}

bool CCRMSurveySource::IsToolbarMovingEnabled() { return g_regFullscreen_EnableToolbarMoving != FALSE; }

int CCRMSurveySource::CountWindowsUsers() { return CountInteractiveAccounts(); }

int CCRMSurveySource::CountProgramUsers() {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  return manager ? manager->GetUserDirectoryCount() : 0;
}

UINT CCRMSurveySource::GetAnsiCodePage() { return GetACP(); }

void SetCRMSurveySource(CCRMSurveySource* source) { g_source.store(source); }

void SetMp3EncoderAvailabilityTest(bool (*test)()) { g_mp3EncoderTest.store(test); }

bool CCRMSurveySource::IsMp3EncoderAvailable() {
  // The pointer is read once into a local, so a removal by another thread between the null check
  // and the call cannot lead to a call through null.
  bool (*test)() = g_mp3EncoderTest.load();
  return test != nullptr && test();
}

CCRMSurveySource& GetCRMSurveySource() {
  CCRMSurveySource* source = g_source.load();
  return source ? *source : g_defaultSource;
}

// --------------------------------------------------------------- the survey

int CCRMDataManager::GetUsageDays(const OvString& startText) {
  // "hh:mm:ss_dd.mm.yyyy" (or with a blank): the date is read from the end.
  OvString text = startText;
  // For 10:15:00_05.03.2024 the last four characters give 2024; dropping five leaves a text ending
  // in 03 for the month, and dropping three more leaves one ending in 05 for the day. The time of
  // day is ignored, so the start counts as midnight.
  int year = text.Right(4).ToInt();
  text = text.Left(text.GetLength() - 5);
  int month = text.Right(2).ToInt();
  text = text.Left(text.GetLength() - 3);
  int day = text.Right(2).ToInt();
  SYSTEMTIME start{};
  start.wYear = static_cast<WORD>(year);
  start.wMonth = static_cast<WORD>(month);
  start.wDay = static_cast<WORD>(day);
  FILETIME startLocal{};
  LONGLONG startTicks;
  // File times begin in 1601, so earlier years are turned away first; the conversion then rejects
  // impossible dates such as 31 April.
  if (year >= 1601 && SystemTimeToFileTime(&start, &startLocal)) {
    startTicks = static_cast<LONGLONG>((static_cast<ULONGLONG>(startLocal.dwHighDateTime) << 32) |
                                       startLocal.dwLowDateTime);
  } else {
    // Not a date: 30 December 1899 (109205 days before 1 January 1601).
    startTicks = -(static_cast<LONGLONG>(109205) * 864000000000LL);
  }
  SYSTEMTIME now{};
  GetLocalTime(&now);
  FILETIME nowLocal{};
  SystemTimeToFileTime(&now, &nowLocal);
  LONGLONG nowTicks =
      static_cast<LONGLONG>((static_cast<ULONGLONG>(nowLocal.dwHighDateTime) << 32) | nowLocal.dwLowDateTime);
  double days = static_cast<double>(nowTicks - startTicks) / 864000000000.0;
  // Half a second is added away from zero before the cast truncates, so a difference just short of
  // a whole day still counts: 2 days 23:59:59.6 gives 3, while 2.5 days gives 2.
  days += days < 0 ? -0.5 / 86400.0 : 0.5 / 86400.0;
  return static_cast<int>(days);
}

void CCRMDataManager::GatherLibraryStatistics(bool showProgress) {
  // The source writes into a zeroed local array and all 14 words are then copied, so nothing from
  // an earlier survey remains in the member when the source fills fewer.
  uint32_t words[14] = {};
  GetCRMSurveySource().GatherLibraryStatistics(showProgress, words);
  for (size_t i = 0; i < 14; ++i) m_libraryStatistics[i] = words[i];
}

void CCRMDataManager::UpdateSurvey(bool showProgress) {
  // Declared before the counters below and thus destroyed after them: the lock is still held while
  // they write themselves out.
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_open == 0) {
    if (!OpenLocked()) return;
    m_open = 1;  // open now; a later session start records nothing more
  }
  CCRMSurveySource& source = GetCRMSurveySource();
  using OvCRM::OvInteger;
  using Text = OvCRM::OvString;
  constexpr auto v0 = CRM::eVersion0;
  // Every counter stores itself when this scope ends (the last made first).
  Text startUsage(CRM::SESSIONS2, L"StartUsagePeriod", GetNowText(), true, v0);
  OvInteger usageDays(CRM::SESSIONS2, L"UsageDays", L"", v0, false, false);
  {
    // A start stored by an earlier survey wins over this survey's time.
    OvString stored = startUsage.GetStoredValue();
    int days = GetUsageDays(stored.IsEmpty() ? startUsage.GetValue() : stored);
    // On the first survey the start is the present moment, the difference is 0 and no value is
    // assigned.
    if (days >= 1) usageDays = days;
  }
  Text programKey(CRM::VERSION, L"ProgramKey", source.GetProgramKey(), false, v0);
  Text programName(CRM::VERSION, L"ProgramFullName", source.GetProgramText(), false, v0);
  Text number(CRM::VERSION, L"Number", source.GetNumberText(), false, v0);
  SIZE screen = source.GetScreenSize();
  Text screenText(CRM::SYSTEM, L"Screen",
                  Formatted(L"%ux%u", static_cast<unsigned>(screen.cx), static_cast<unsigned>(screen.cy)), false, v0);
  Text osName(CRM::SYSTEM, L"OperatingSystem_Name", source.GetOperatingSystemName(), false, v0);
  Text osVersion(CRM::SYSTEM, L"OperatingSystem_Version", source.GetOperatingSystemVersion(), false, v0);
  Text architecture(CRM::SYSTEM, L"ProcessorArchitecture", source.GetProcessorArchitecture(), false, v0);
  OvInteger processors(CRM::SYSTEM, L"NumberOfProcessors", L"", v0, false, false);
  processors = static_cast<int>(source.GetProcessorCount());
  OvInteger frequency(CRM::SYSTEM, L"ProcessorFrequency", L"", v0, false, false);
  frequency = static_cast<int>(source.GetProcessorMHz());
  Text vendor(CRM::SYSTEM, L"ProcessorVendor", source.GetProcessorVendor(), false, v0);
  OvString cpuId, cpuName;
  source.GetProcessorIdAndName(cpuId, cpuName);
  Text idText(CRM::CPU, L"ID", cpuId, false, v0);
  Text nameText(CRM::CPU, L"Name", cpuName, false, v0);
  OvInteger ram(CRM::SYSTEM, L"RAM", L"", v0, false, false);
  ram = static_cast<int>(source.GetPhysicalMemoryMB());
  static const wchar_t* const kBinKeys[] = {L"RecycleBin_Off", L"RecycleBin_On", L"RecycleBin_OffOn",
                                            L"RecycleBin_Error"};
  int bin = source.GetRecycleBinState();
  // States 0 to 2 pick their own key; everything else, a negative number included, picks
  // RecycleBin_Error.
  OvInteger recycleBin(CRM::SYSTEM2, kBinKeys[bin >= 0 && bin <= 2 ? bin : 3], L"", v0, true, false);
  ++recycleBin;
  OvString ie = source.GetInternetExplorerVersion();
  // The unnamed object is destroyed at the end of this statement and so stores itself at once;
  // with an empty text no object is made and the key is not touched.
  if (!ie.IsEmpty()) Text(CRM::SYSTEM, L"IE_Version", ie, false, v0);
  OvString dotNet = source.GetHighestDotNetVersion();
  if (!dotNet.IsEmpty()) Text(CRM::SYSTEM, L".NET", dotNet, false, v0);
  OvInteger encoder(CRM::SESSIONS2, source.IsMp3EncoderAvailable() ? L"EncoderMP3_Yes" : L"EncoderMP3_No", L"", v0,
                    false, false);
  encoder = 1;
  OvInteger iTunes(CRM::MISC, source.IsITunesLibraryPresent() ? L"iTunes_Found" : L"iTunes_NotFound", L"", v0, false,
                   false);
  iTunes = 1;
  OvInteger toolbar(CRM::GUI,
                    source.IsToolbarMovingEnabled() ? L"VM_Toolbars_Moving_Enable" : L"VM_Toolbars_Moving_Disable",
                    L"", v0, true, false);
  ++toolbar;

  GatherLibraryStatistics(showProgress);
  // Pairs each key with its index in m_libraryStatistics, which does not follow the table's order:
  // MBytes_Bitmap reads word 10 and MBytes_Video word 9. Words 3, 11, 12 and 13 have no key here.
  const struct {
    const wchar_t* key;
    int word;
  } library[] = {{L"Count_Audio", 1},  {L"Count_Bitmap", 0},  {L"Count_Video", 2},   {L"Count_Playlists", 4},
                 {L"Count_Genres", 5}, {L"Count_Albums", 6},  {L"Count_Artists", 7}, {L"MBytes_Audio", 8},
                 {L"MBytes_Bitmap", 10}, {L"MBytes_Video", 9}};
  // A list does not move its elements as it grows. A vector would destroy the old ones on
  // reallocation, and each destruction would store a counter early.
  std::list<OvInteger> libraryCounters;
  for (const auto& item : library) {
    libraryCounters.emplace_back(CRM::DATABASE, item.key, L"", v0, false, false);
    libraryCounters.back() = static_cast<int>(m_libraryStatistics[static_cast<size_t>(item.word)]);
  }

  OvInteger windowsUsers(CRM::MULTIUSER, L"UsersWindows", L"", v0, false, false);
  int users = source.CountWindowsUsers();
  if (users >= 0) windowsUsers = users;
  OvInteger programUsers(CRM::MULTIUSER, L"UsersOrvel", L"", v0, false, false);
  programUsers = source.CountProgramUsers();

  const UINT acp = source.GetAnsiCodePage();
  OvInteger acp2(CRM::SYSTEM2, Formatted(L"ACP_2_%u", acp), L"", v0, false, false);
  acp2 = 1;
  OvInteger acp1(CRM::SYSTEM2, L"ACP_1", L"", v0, false, true);
  acp1.Load();
  // ACP_1 is a marker: while it reads 0, the present code page is also recorded under an ACP_1_
  // key and the marker is set to 1. If the system later changes from 1252 to 1250, ACP_1_1252
  // still shows the first page and ACP_2_1250 is added.
  if (acp1.GetValue() == 0) {
    acp1 = 1;
    OvInteger first(CRM::SYSTEM2, Formatted(L"ACP_1_%u", acp), L"", v0, false, false);
    first = 1;
  }
}
