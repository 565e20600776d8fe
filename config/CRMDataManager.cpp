/*
 * Runs the life of the usage statistics from the first opening to the final packing. Opening
 * settles on a usable crm.ini, unpacked from crm.dat when it is missing or empty; counters then
 * write into it, and saving packs it back. StartSession marks the session as open, and the
 * destructor ends it only if that mark is set. The lock is recursive because the destructor holds
 * it while EndSession calls Save, which takes it again.
 */
#include "config/CRMDataManager.h"

#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "config/SecurityAttributes.h"
#include "foundation/OvPath.h"
#include "platform/crt/TimeFormat.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/system/Time.h"
#include "platform/ziparchive/ZipArchive.h"

using OvOSAL::OvString;

namespace {

// Indexed by section number, so the order is fixed: 1 gives AUDIOFX and 43 WEBRADIO. Slot 0 is
// null and must never be handed out.
const wchar_t* const kSectionNames[] = {
    nullptr,          L"AUDIOFX",      L"AUDIO_RECORDING", L"BACKUP",         L"COVER",     L"CPU",
    L"DATABASE",      L"DJ",           L"DRAG_DROP",       L"EXPORT",         L"FACEID",    L"GUI",
    L"HELP",          L"HELP_WIZARD",  L"ID3",             L"IMPORT",         L"IMPORT_DEVICES",
    L"OV",            L"MISC",         L"MODULES",         L"MULTIUSER",      L"OVC3",      L"NETWORK",
    L"NEWS",          L"ONLINE",       L"PHOTOFX",         L"PLAY_CONTROL",   L"PLAYED_TYPES",
    L"PLAYLIST",      L"PODCAST",      L"PORTABLE",        L"PRINT",          L"RegionFile", L"SEARCH",
    L"SESSIONS",      L"SESSIONS2",    L"KAVREL",          L"STORAGE",        L"SUMMARY",   L"SYSTEM",
    L"SYSTEM2",       L"VERSION",      L"VISION",          L"WEBRADIO"};
constexpr int kSectionCount = static_cast<int>(sizeof kSectionNames / sizeof kSectionNames[0]);

bool Exists(const OvString& path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The size of a file opened for reading with everything shared; 0 when it
// can't be opened.
ULONGLONG OpenedSize(const OvString& path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER size{};
  // A failed size query also gives 0, so callers treat such a file like an empty one.
  ULONGLONG result = GetFileSizeEx(file, &size) ? static_cast<ULONGLONG>(size.QuadPart) : 0;
  CloseHandle(file);
  return result;
}

// A FILETIME counts steps of 100 ns, so 10000000 ticks make one second. High part 1 with low part
// 0 is 4294967296 ticks, or 429 whole seconds.
ULONGLONG Ticks(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// The texts of the time counters: local time, blanks as the counters store them.
OvString NowText() {
  __time64_t now = _time64(nullptr);
  struct tm* local = _localtime64(&now);
  // A time that can't be converted gives an empty text.
  if (!local) return OvString();
  wchar_t buffer[64] = {};
  sonvera::crt::wcsftime_win(buffer, 64, L"%H:%M:%S %d.%m.%Y", local);
  return OvString(buffer);
}

}  // namespace

// Both files share one folder, since only the file name is exchanged. No file is opened here. The
// first-start text is filled only when empty, so an earlier one is kept.
CCRMDataManager::CCRMDataManager() : m_firstStart(L"CRM", L"FirstStart", L"", 0) {
  OvOSAL::OvPath ini = OvCRM::GetStatisticsIniPath();
  m_iniPath = ini.ToString();
  OvOSAL::OvPath dat = ini;
  dat.SetFileNameAndExt(L"crm.dat");
  m_datPath = dat.ToString();
  if (m_firstStart.IsEmpty()) m_firstStart = static_cast<const wchar_t*>(GetNowText());
  OvCRM::OvList::GetInstance()->SetResolver(this);
}

// The session must end before the list is destroyed, because Save still stores the counters
// through it. The resolver is cleared only if it is still this object.
CCRMDataManager::~CCRMDataManager() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_ovc3.reset();  // its counters add themselves to the file first
  if (m_open == 1) EndSession();
  if (auto list = OvCRM::OvList::PeekInstance(); list && list->GetResolver() == this) list->SetResolver(nullptr);
  OvCRM::OvList::DestroyInstance();
}

const wchar_t* CCRMDataManager::GetSectionName(int section) {
  if (section <= 0 || section >= kSectionCount) return L"UNDEFINED";
  return kSectionNames[section];
}

OvCRM::OvSection CCRMDataManager::GetSection(int section) {
  OvCRM::OvSection record;
  record.name = GetSectionName(section);
  return record;
}

// Made on first request under the lock. The manager keeps ownership, so the pointer is valid only
// until the manager is destroyed and must not be deleted by the caller.
ICRM_OVC3* CCRMDataManager::CreateOvc3Statistics() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_ovc3) m_ovc3 = std::make_unique<CCRM_OVC3>();
  return m_ovc3.get();
}

OvString CCRMDataManager::GetNowText() { return NowText(); }

// Prepares the file but leaves m_open alone, so this call by itself starts no session.
bool CCRMDataManager::Open() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return OpenLocked();
}

// The caller must hold m_lock. Tries three sources in turn: a crm.ini with content, the archive,
// then a new empty file.
bool CCRMDataManager::OpenLocked() {
  if (m_iniPath.IsEmpty()) return false;
  // A crm.ini of zero bytes counts as missing, so an empty one left by an earlier opening doesn't
  // hide the statistics in crm.dat.
  if (Exists(m_iniPath) && OpenedSize(m_iniPath) != 0) return true;
  if (Exists(m_datPath)) {
    const OvString folder = OvOSAL::OvPath(static_cast<const wchar_t*>(m_datPath)).GetRootAndDir();
    try {
      CZipArchive zip;
      zip.Open(m_datPath, CZipArchive::zipOpenReadOnly);
      // Entry 0 is enough, because Pack puts crm.ini into the archive as its single file.
      zip.ExtractFile(0, folder, true, nullptr, 65536);
      zip.Close();
    } catch (CException* e) {
      e->Delete();  // a damaged archive: the statistics start afresh
    }
    // The file was replaced under the ini library: read it anew.
    ForgetIniFileText(m_iniPath);
    FlushIniCache(true);
    if (Exists(m_iniPath)) return true;
  }
  // OPEN_ALWAYS creates the file or opens the present one without cutting it. The handle is closed
  // at once, as only the file's existence matters here.
  HANDLE file = CreateFileW(m_iniPath, GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

void CCRMDataManager::StartSession() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // A second call does nothing. If opening fails, m_open stays 0, so a later call can try again.
  if (m_open != 0 || !OpenLocked()) return;
  {
    // Declared in reverse of the order they store themselves in.
    OvCRM::OvString first(CRM::SESSIONS, L"StartSessionFirst", m_firstStart, true, CRM::eVersion0);
    OvCRM::OvString start(CRM::SESSIONS, L"StartSession", GetNowText(), false, CRM::eVersion0);
    OvCRM::OvInteger count2(CRM::SESSIONS2, L"StartCount", L"", CRM::eVersion0, true, false);
    OvCRM::OvInteger count(CRM::SESSIONS, L"StartCount", L"", CRM::eVersion0, true, false);
    ++count;
    ++count2;
  }
  m_open = 1;
}

void CCRMDataManager::RecordSessionEnd() {
  // Save and EndSession both come here; the flag lets EndCount rise only once for this object.
  if (m_sessionEndRecorded) return;
  {
    OvCRM::OvString first(CRM::SESSIONS, L"StartSessionFirst", m_firstStart, true, CRM::eVersion0);
    OvCRM::OvString end(CRM::SESSIONS, L"EndSession", GetNowText(), false, CRM::eVersion0);
    OvCRM::OvInteger count2(CRM::SESSIONS2, L"EndCount", L"", CRM::eVersion0, true, false);
    OvCRM::OvInteger count(CRM::SESSIONS, L"EndCount", L"", CRM::eVersion0, true, false);
    ++count;
    ++count2;
  }
  m_sessionEndRecorded = true;
}

bool CCRMDataManager::Save(bool final) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  FILETIME creation{}, exitTime{}, kernel{}, user{}, now{};
  LONGLONG runSeconds = 0, cpuSeconds = 0;
  // If the query fails, both values stay 0 and the counters below grow by nothing.
  if (GetProcessTimes(GetCurrentProcess(), &creation, &exitTime, &kernel, &user)) {
    GetSystemTimeAsFileTime(&now);
    // The ticks are unsigned, so a clock set back before the creation time would wrap to a huge
    // run time without this test.
    if (Ticks(now) > Ticks(creation)) runSeconds = static_cast<LONGLONG>((Ticks(now) - Ticks(creation)) / 10000000);
    // Kernel and user time are summed over all threads, so this can exceed the run time.
    cpuSeconds = static_cast<LONGLONG>((Ticks(kernel) + Ticks(user)) / 10000000);
  }
  {
    OvCRM::OvInteger cpu(CRM::SYSTEM2, L"TimeCPU", L"", CRM::eVersion0, true, false);
    cpu += static_cast<int>(cpuSeconds);
  }
  {
    OvCRM::OvInteger run(CRM::SYSTEM2, L"TimeRuntime", L"", CRM::eVersion0, true, false);
    run += static_cast<int>(runSeconds);
  }
  if (auto list = OvCRM::OvList::PeekInstance()) {
    list->SaveAll();
    list->LoadAll();
  }
  // Must come before Pack, so that the archive holds the session end too.
  RecordSessionEnd();
  if (!Exists(m_iniPath)) return false;
  Pack(final);
  return true;
}

bool CCRMDataManager::Pack(bool final) {
  // The new archive replaces crm.dat only once it is complete (libzip
  // writes a temporary file and renames it), so a failed packing keeps the
  // last good crm.dat as well as crm.ini.
  bool packed = false;
  try {
    CZipArchive zip;
    zip.Open(m_datPath, CZipArchive::zipCreate);
    zip.AddNewFile(m_iniPath, CZipArchive::levelDefault, false);
    zip.Close();
    // Reached only after Close, which writes the archive; an exception in any step leaves it
    // false.
    packed = true;
  } catch (CException* e) {
    e->Delete();
  }
  if (!packed) return false;
  // Readable by every user of the machine, writable by its owner only.
  CSecurityAttributes shared;
  // Repeated after each packing, because the archive is then a new file. If the attributes can't
  // be built, packing still counts as done.
  if (CSecurityAttributes::SharedFile(shared)) shared.ApplyToObject(m_datPath, SE_FILE_OBJECT, 0);
  // If deleting fails, crm.ini stays, and the next opening prefers it to the archive.
  if (final && DeleteFileW(m_iniPath)) ForgetIniFileText(m_iniPath);
  return true;
}

void CCRMDataManager::EndSession() {
  RecordSessionEnd();
  if (Exists(m_iniPath) && OpenedSize(m_iniPath) != 0) {
    // An earlier Save may already have recorded an end, so the time is written again here without
    // raising EndCount.
    OvCRM::OvString end(CRM::SESSIONS, L"EndSession", GetNowText(), false, CRM::eVersion0);
  }
  Save(true);
  // Save still creates counters, so registration is switched off only after it.
  OvCRM::SetRegistrationActive(false);
  m_open = 0;
}
