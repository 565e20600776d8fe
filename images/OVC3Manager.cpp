/*
 * Hands out pairs of cover containers for media folders, one in the global cache folder and one
 * beside the media, and keeps the settings that steer them in the user's registry. The
 * configuration loads first and decides whether the store is on, where the global containers lie
 * and which container of a pair is searched first. The manager registers each folder under a
 * folded key, builds its two container paths and keeps a limited list of open pairs, which it owns
 * and counts by use. A pair passes each call to its containers in search order, opening them on
 * demand. A caller gets a pair from GetFiles and gives it back with Release; an unused pair stays
 * open until room is needed or unused pairs are freed, and its deletion flushes and closes the
 * containers.
 */
#include "images/OVC3Manager.h"

#include <chrono>
#include <cwctype>
#include <vector>

#include "config/CRMTrackers.h"
#include "config/SharedConstants.h"
#include "foundation/Crc32.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/registry/Registry.h"

namespace {

using namespace ovc3;

// The machine-wide key names, below the user's own root: the store is the
// user's (no "Wow6432Node" form, which only 32-bit programs on a 64-bit
// system see below HKEY_LOCAL_MACHINE).
const wchar_t* const kMainKey = OvConstants::OVC3::kKey;
const wchar_t* const kDatabaseKey = OvConstants::OVC3::kDatabaseConfigKey;
const wchar_t* const kPreviewKey = OvConstants::OVC3::kPhotoPreviewKey;
const wchar_t* const kThumbnailKey = OvConstants::OVC3::kThumbnailKey;

// Milliseconds of the steady clock, so a change of the system time does not reorder the last uses
// of the pairs. Only the low 32 bits are kept; the count starts again at 0 after 2^32 ms, about
// 49.7 days.
std::uint32_t Now() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Value counts only when true is returned: the type is checked after the query, so bytes of a
// short value of another type may already have been copied into it.
bool ReadDword(const wchar_t* key, const wchar_t* name, DWORD& value) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = sizeof(value);
  LSTATUS status = RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(handle);
  return status == ERROR_SUCCESS && type == REG_DWORD;
}

// Takes at most 1024 characters with the terminating zero. A longer text makes the query fail and
// is treated by the callers like a missing one.
bool ReadText(const wchar_t* key, const wchar_t* name, std::wstring& value) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  std::vector<wchar_t> buffer(1024);
  DWORD type = 0, size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  LSTATUS status = RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS || type != REG_SZ) return false;
  // Registry text need not end with a zero. The buffer starts zeroed, which ends shorter texts;
  // this line ends one that fills the whole buffer.
  buffer.back() = 0;
  value = buffer.data();
  return true;
}

// Asks for neither type nor data, so a value of the wrong type counts as existing too.
bool ValueExists(const wchar_t* key, const wchar_t* name) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  LSTATUS status = RegQueryValueExW(handle, name, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(handle);
  return status == ERROR_SUCCESS;
}

// With replace off an existing value is kept and the result is false, so false then does not have
// to mean a failed write. Missing key levels are created on the way.
bool Write(const wchar_t* key, const wchar_t* name, DWORD type, const void* data, DWORD size, bool replace) {
  if (!replace && ValueExists(key, name)) return false;
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) != ERROR_SUCCESS)
    return false;
  LSTATUS status = RegSetValueExW(handle, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(handle);
  return status == ERROR_SUCCESS;
}

bool WriteDword(const wchar_t* key, const wchar_t* name, DWORD value, bool replace) {
  return Write(key, name, REG_DWORD, &value, sizeof(value), replace);
}

bool WriteText(const wchar_t* key, const wchar_t* name, const wchar_t* value, bool replace) {
  std::wstring text(value);
  // The size is in bytes and includes the terminating zero: "Cache" is stored as (5 + 1) *
  // sizeof(wchar_t) bytes.
  return Write(key, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), replace);
}

// File names are appended straight to such folders, so the separator has to be there. Empty text
// stays empty, as a lone backslash would name a root folder.
OvPath WithBackslash(const std::wstring& folder) {
  std::wstring text(folder);
  if (!text.empty() && text.back() != L'\\') text += L'\\';
  return OvPath(text.c_str());
}

bool FolderExists(const OvPath& folder) {
  OvString rootAndDir = folder.GetRootAndDir();
  if (rootAndDir.IsEmpty()) return false;
  DWORD attributes = GetFileAttributesW(rootAndDir);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Empty when the folder cannot be had; both callers test for that before they append to it, or
// they would build a path from the root of the current drive.
std::wstring LocalAppData() {
  wchar_t buffer[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, buffer) != S_OK) return {};
  return buffer;
}

}  // namespace

// ---------------------------------------------------------------- COVC3Config

COVC3Config::COVC3Config() {
  // Both folders get their defaults before Load, because Load leaves them alone on several ways,
  // such as a missing GlobalCacheDir value or an unusable database location.
  m_databaseDir = DefaultFolder(L"Database");
  m_globalCacheDir = DefaultFolder(L"Cache");
  Load();
}

OvPath COVC3Config::DefaultFolder(const wchar_t* leaf) {
  std::wstring base = LocalAppData();
  if (base.empty()) return OvPath();
  return WithBackslash(base + L"\\ORVEL\\Common\\" + leaf);
}

bool COVC3Config::CreateStoreFolder(const wchar_t* leaf) {
  std::wstring folder = LocalAppData();
  if (folder.empty()) return false;
  // CreateDirectoryW makes only the last level of a path, so the levels are made one by one from
  // the top. A level that exists already is no error.
  for (const wchar_t* level : {L"ORVEL", L"Common", leaf}) {
    folder += L"\\";
    folder += level;
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    // The user's covers are the user's: no rights for anyone else, also
    // for a level that was made before with wider rights.
    std::string host;
    if (sonvera::win32::MapToHostPath(folder, sonvera::win32::MapPurpose::Existing, host))
      sonvera::win32::MakeHostOwnerOnly(host);
  }
  return true;
}

// Index 0 writes the settings 1 to 14 and stops at the first failure; any other index writes that
// one alone, so 7 runs the loop once with i = 7. An index outside the range gives false.
bool COVC3Config::WriteDefaults(int index) {
  bool ok = true;
  for (int i = index == 0 ? 1 : index; i <= (index == 0 ? 14 : index); ++i) {
    bool written = true;
    switch (i) {
      case 1: written = WriteDword(kMainKey, L"Enabled", 1, true); break;
      case 2: written = WriteText(kDatabaseKey, OvConstants::OVC3::kDatabaseLocationValue, DefaultFolder(L"Database"), true); break;
      // The result of settings 3 to 6 is dropped on purpose of the flow: they do not replace, so
      // an existing value reports false and would otherwise end a run over all settings.
      case 3: WriteText(kMainKey, L"GlobalCacheDir", DefaultFolder(L"Cache"), false); break;
      case 4: WriteDword(kMainKey, L"GlobalCacheMode", 0, false); break;
      case 5: WriteDword(kMainKey, L"AutoCleanEnabled", 1, false); break;
      case 6: WriteDword(kMainKey, L"AutoCleanMaxDirSize", 2, false); break;
      case 7: written = WriteDword(kDatabaseKey, L"SizeX", 512, true); break;
      case 8: written = WriteDword(kDatabaseKey, L"SizeY", 512, true); break;
      case 9: written = WriteDword(kPreviewKey, L"JPGQuality", 80, true); break;
      case 10: written = WriteDword(kPreviewKey, L"SizeX", 1024, true); break;
      case 11: written = WriteDword(kPreviewKey, L"SizeY", 768, true); break;
      case 12: written = WriteDword(kThumbnailKey, L"JPGQuality", 75, true); break;
      case 13: written = WriteDword(kThumbnailKey, L"SizeX", 150, true); break;
      case 14: written = WriteDword(kThumbnailKey, L"SizeY", 150, true); break;
      default: return false;
    }
    if (!written) {
      ok = false;
      // This stands outside the switch and therefore leaves the loop, not a case.
      if (index == 0) break;
    }
  }
  return ok;
}

// Reads every setting and writes the default for each one that is missing. A missing main key
// means a first run: all defaults are written at once, and the numbers and the database location
// below are then read back from them.
void COVC3Config::Load() {
  HKEY main = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kMainKey, 0, KEY_READ, &main) != ERROR_SUCCESS) {
    WriteDefaults(0);
    CreateStoreFolder(L"Cache");
  } else {
    // The handle only showed that the key exists; the helpers open the key by name for each value.
    RegCloseKey(main);
    DWORD value = 0;
    if (ReadDword(kMainKey, L"Enabled", value))
      m_enabled = value != 0;
    else if (!WriteDefaults(1))
      m_enabled = false;
    std::wstring text;
    if (ReadText(kMainKey, L"GlobalCacheDir", text)) {
      OvPath folder = WithBackslash(text);
      // A text without a directory part switches the store off, while a well-formed folder that
      // does not exist only falls back to the default one. The registry keeps the text in both
      // cases.
      if (folder.GetDir().IsEmpty()) {
        m_enabled = false;
      } else if (FolderExists(folder)) {
        m_globalCacheDir = folder;
      } else {
        m_globalCacheDir = DefaultFolder(L"Cache");
        if (!FolderExists(m_globalCacheDir)) CreateStoreFolder(L"Cache");
      }
    } else {
      WriteDefaults(3);
    }
    if (ReadDword(kMainKey, L"GlobalCacheMode", value))
      m_globalCacheMode = value != 0;
    else
      WriteDefaults(4);
    if (ReadDword(kMainKey, L"AutoCleanEnabled", value))
      m_autoClean = value != 0;
    else
      WriteDefaults(5);
    if (ReadDword(kMainKey, L"AutoCleanMaxDirSize", value))
      m_maxDirSize = static_cast<std::uint16_t>(value);
    else
      WriteDefaults(6);
  }
  struct Number {
    const wchar_t* key;
    const wchar_t* name;
    unsigned* member;
    int index;
  };
  // The last column is the case number in WriteDefaults and must stay in step with it. A missing
  // value is written to the registry but not read back, so the member keeps the value it already
  // has.
  const Number numbers[] = {
      {kDatabaseKey, L"SizeX", &m_coverWidth, 7},       {kDatabaseKey, L"SizeY", &m_coverHeight, 8},
      {kPreviewKey, L"JPGQuality", &m_previewQuality, 9}, {kPreviewKey, L"SizeX", &m_previewWidth, 10},
      {kPreviewKey, L"SizeY", &m_previewHeight, 11},     {kThumbnailKey, L"JPGQuality", &m_thumbQuality, 12},
      {kThumbnailKey, L"SizeX", &m_thumbWidth, 13},      {kThumbnailKey, L"SizeY", &m_thumbHeight, 14},
  };
  for (const auto& number : numbers) {
    DWORD value = 0;
    if (ReadDword(number.key, number.name, value))
      *number.member = value;
    else
      WriteDefaults(number.index);
  }
  // A cover size of 0 would make every conversion fail.
  if (m_coverWidth == 0) m_coverWidth = 512;
  if (m_coverHeight == 0) m_coverHeight = 512;

  std::wstring location;
  // Without a usable location the store is off and the default database folder stays set. On a
  // first run the text was written just before by setting 2, so the order of the two parts of this
  // method matters.
  if (!ReadText(kDatabaseKey, OvConstants::OVC3::kDatabaseLocationValue, location) || WithBackslash(location).GetDir().IsEmpty()) {
    m_enabled = false;
    return;
  }
  OvPath folder = WithBackslash(location);
  if (FolderExists(folder)) {
    m_databaseDir = folder;
  } else {
    m_databaseDir = DefaultFolder(L"Database");
    if (!FolderExists(m_databaseDir)) CreateStoreFolder(L"Database");
  }
  // The store's own folder is always the user's alone.
  std::string host;
  // The comparison limits this to the default folder; another folder named in the registry keeps
  // its rights.
  if (sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(m_databaseDir.GetRootAndDir()),
                                    sonvera::win32::MapPurpose::Existing, host) &&
      m_databaseDir == DefaultFolder(L"Database"))
    sonvera::win32::MakeHostOwnerOnly(host);
}

void COVC3Config::SetEnabled(bool enabled) {
  if (enabled == m_enabled) return;
  if (m_pStatistics != nullptr) enabled ? m_pStatistics->CountEnabledSwitchOn() : m_pStatistics->CountEnabledSwitchOff();
  // The member follows only a successful write, so the running program and the registry agree.
  // SetAutoClean works the same way.
  if (WriteDword(kMainKey, L"Enabled", enabled ? 1 : 0, true)) m_enabled = enabled;
}

void COVC3Config::SetAutoClean(bool autoClean) {
  if (autoClean == m_autoClean) return;
  if (m_pStatistics != nullptr)
    autoClean ? m_pStatistics->CountAutoCleanSwitchOn() : m_pStatistics->CountAutoCleanSwitchOff();
  if (WriteDword(kMainKey, L"AutoCleanEnabled", autoClean ? 1 : 0, true)) m_autoClean = autoClean;
}

// Without store the mode holds for this run only. Pairs that are already open keep their search
// order, since the mode is handed to a pair when it is made.
void COVC3Config::SetGlobalCacheMode(bool mode, bool store) {
  if (mode == m_globalCacheMode) return;
  if (m_pStatistics != nullptr) mode ? m_pStatistics->CountGlobalSwitchOn() : m_pStatistics->CountGlobalSwitchOff();
  if (store) WriteDword(kMainKey, L"GlobalCacheMode", mode ? 1 : 0, true);
  m_globalCacheMode = mode;
}

void COVC3Config::SetGlobalCacheDir(const OvPath& folder) {
  if (folder == m_globalCacheDir) return;
  if (!WriteText(kMainKey, L"GlobalCacheDir", folder, true)) return;
  m_globalCacheDir = folder;
  if (m_pStatistics != nullptr) m_pStatistics->CountPathChanged();
}

void COVC3Config::SetAutoCleanMaxDirSize(std::uint16_t gib) {
  if (gib == m_maxDirSize) return;
  if (!WriteDword(kMainKey, L"AutoCleanMaxDirSize", gib, true)) return;
  // Compared before the member is overwritten. Only a lower limit can leave too much in the
  // folder: going from 4 to 2 purges at once, going from 2 to 4 does not.
  const bool lower = gib < m_maxDirSize;
  m_maxDirSize = gib;
  if (m_pStatistics != nullptr) {
    m_pStatistics->CountAutoCleanSizeChange();
    m_pStatistics->AddAutoCleanSizeValue(gib);
  }
  if (lower) {
    if (auto manager = COVC3Manager::GetInstance()) manager->PurgeGlobalCache();
  }
}

// ---------------------------------------------------------------- COVC3Files

COVC3Files::COVC3Files(const OvPath& globalPath, const OvPath& localPath, unsigned driveType,
                       std::uint32_t volumeSerial, bool globalFirst, unsigned fileLimit, unsigned bufferMode,
                       int openKind, ICRM_OVC3* statistics)
    : m_globalFirst(globalFirst),
      m_globalPath(globalPath),
      m_localPath(localPath),
      m_bufferMode(bufferMode),
      m_openKind(openKind) {
  m_valid = true;
  Touch();
  // Kinds 0 and 3 use both containers, 1 the global and 2 the local one. Any other kind leaves the
  // search list empty, and the pair ends up not valid.
  m_usesGlobal = openKind == 0 || openKind == 1 || openKind == 3;
  m_usesLocal = openKind == 0 || openKind == 2 || openKind == 3;
  m_global.SetStatistics(statistics);
  m_local.SetStatistics(statistics);
  if (m_usesGlobal) m_global.Init(globalPath, driveType, volumeSerial, true, fileLimit, bufferMode);
  if (m_usesLocal) m_local.Init(localPath, driveType, volumeSerial, false, fileLimit, bufferMode);
  if (globalFirst) {
    if (m_usesGlobal) m_search.push_back(&m_global);
    if (m_usesLocal) m_search.push_back(&m_local);
  } else {
    if (m_usesLocal) m_search.push_back(&m_local);
    if (m_usesGlobal) m_search.push_back(&m_global);
  }
  // The first container that opens moves to the front, so later calls ask it first. If the global
  // one comes first but fails and the local one opens, the order becomes local, global. The other
  // container is opened only when a call reaches it.
  for (auto it = m_search.begin(); it != m_search.end(); ++it) {
    if ((*it)->OpenFile(true)) {
      COVC3File* first = *it;
      // Erasing ends the use of the iterator, so the pointer is saved before and the method
      // returns without another step of the loop.
      m_search.erase(it);
      m_search.push_front(first);
      if (first->GetState() == kUnusable) m_valid = false;
      return;
    }
  }
  m_valid = false;
}

COVC3Files::~COVC3Files() {
  // Must come before closing: the index lives in memory, and appended objects can be found again
  // only once it is written.
  FlushAll();
  CloseAll();
}

void COVC3Files::AddRef() {
  ++m_useCount;
  Touch();
}

// Does not delete the pair, even at 0. It stays in the manager's list for the next GetFiles until
// MakeRoom or FreeUnusedObjects takes it.
void COVC3Files::Release() { --m_useCount; }

void COVC3Files::Touch() { m_lastUse = Now(); }

// Runs op on the containers in search order. Without all it stops at the first kOk; otherwise the
// result is that of the last container asked. A pair that is not valid answers kNotUsable and
// touches no container.
template <typename Op>
int COVC3Files::ForEach(bool write, bool all, Op op) {
  if (!m_valid) return kNotUsable;
  Touch();
  int result = kNotUsable;
  for (COVC3File* container : m_search) {
    // Write asks for a container opened with creation allowed. The result of opening is not looked
    // at; op runs in any case and its own code is what counts.
    if (!container->IsOpenFor(write)) container->OpenFile(write);
    result = op(*container);
    if (result == kOk && !all) return result;
  }
  return result;
}

int COVC3Files::RemoveEntry(const OvPath& media) {
  return ForEach(true, true, [&](COVC3File& c) { return c.RemoveEntry(media); });
}

int COVC3Files::ReadObject(const OvPath& media, void* buffer, std::uint16_t type, std::uint64_t& count) {
  const std::uint64_t wanted = count;
  int result = ForEach(false, false, [&](COVC3File& c) {
    // Count is both input and output, so a container that failed may have changed it. The next one
    // must start from the caller's count again.
    count = wanted;
    return c.ReadObject(media, type, buffer, count);
  });
  if (result != kOk) count = 0;
  return result;
}

int COVC3Files::GetObjectSize(const OvPath& media, std::uint16_t type, std::uint64_t& size) {
  int result = ForEach(false, false, [&](COVC3File& c) { return c.GetObjectSize(media, type, size); });
  if (result != kOk) size = 0;
  return result;
}

int COVC3Files::GetFirstStamp(const OvPath& media, std::uint16_t type, std::uint64_t& value) {
  int result = ForEach(false, false, [&](COVC3File& c) { return c.GetFirstStamp(media, type, value); });
  if (result != kOk) value = 0;
  return result;
}

int COVC3Files::GetSecondStamp(const OvPath& media, std::uint16_t type, std::uint64_t& value) {
  int result = ForEach(false, false, [&](COVC3File& c) { return c.GetSecondStamp(media, type, value); });
  if (result != kOk) value = 0;
  return result;
}

int COVC3Files::WriteObject(const OvPath& media, const void* data, std::uint16_t type, std::uint64_t size,
                            std::uint64_t firstStamp, std::uint64_t secondStamp) {
  // Stops at the first success, so the object goes into one container, and the second is tried
  // only when the first one refuses.
  return ForEach(true, false,
                 [&](COVC3File& c) { return c.WriteObject(media, type, data, size, firstStamp, secondStamp); });
}

int COVC3Files::BeginEnumeration(std::uint16_t type) {
  // Cleared first, so that after a failed start NextEntry reports kNoMoreEntries instead of going
  // on with the former enumeration. Only the first container that answers kOk is listed; the two
  // are not merged.
  m_enumeration = nullptr;
  return ForEach(false, false, [&](COVC3File& c) {
    int result = c.BeginEnumeration(type);
    if (result == kOk) m_enumeration = &c;
    return result;
  });
}

int COVC3Files::NextEntry(std::wstring& name) {
  name.clear();
  if (!m_valid) return kNotUsable;
  Touch();
  if (m_enumeration == nullptr) return kNoMoreEntries;
  return m_enumeration->NextEntry(name);
}

int COVC3Files::SetUnusable(bool unusable) {
  ForEach(true, true, [&](COVC3File& c) { return c.SetUnusable(unusable); });
  return kOk;
}

// Goes over the containers directly and not through ForEach, so it also reaches those of a pair
// that is not valid, opens nothing and leaves the time of last use alone.
void COVC3Files::FlushAll() {
  for (COVC3File* container : m_search)
    if (container->IsUsable()) container->Flush();
}

void COVC3Files::CloseAll() {
  for (COVC3File* container : m_search) container->Close(false, true);
}

void COVC3Files::SetBufferMode(unsigned mode) {
  m_bufferMode = mode;
  for (COVC3File* container : m_search) container->SetBufferMode(mode);
}

// ---------------------------------------------------------------- COVC3Manager

namespace {
std::mutex g_instanceLock;
std::shared_ptr<COVC3Manager> g_instance;
}  // namespace

// The shared pointer keeps the manager alive for its holder even after ResetInstance.
std::shared_ptr<COVC3Manager> COVC3Manager::GetInstance() {
  std::lock_guard<std::mutex> lock(g_instanceLock);
  // The constructor runs under g_instanceLock, which is not recursive. Nothing it calls, loading
  // the configuration included, may come back here.
  if (!g_instance) g_instance = std::make_shared<COVC3Manager>();
  return g_instance;
}

void COVC3Manager::ResetInstance() {
  std::shared_ptr<COVC3Manager> old;
  {
    std::lock_guard<std::mutex> lock(g_instanceLock);
    // Swapped out under the lock but destroyed after it, when old goes out of scope. The
    // destructor may write and close files, and GetInstance would wait for that otherwise.
    old.swap(g_instance);
  }
}

COVC3Manager::COVC3Manager() = default;

COVC3Manager::~COVC3Manager() {
  FreeUnusedObjects();
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Pairs still in use at the end of the process are flushed all the same.
  for (COVC3Files* pair : m_pairs) delete pair;
  m_pairs.clear();
  m_folders.clear();
}

std::wstring COVC3Manager::FolderKey(const OvPath& path) {
  std::wstring key(static_cast<const wchar_t*>(path.GetRootAndDir()));
  for (auto& c : key) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return key;
}

// The name is how a container is found again in a later run. A change to the tags, the byte order
// of the checksum or the format would leave existing containers unused. The cases are the return
// values of GetDriveTypeW.
std::wstring COVC3Manager::MakeContainerName(const OvPath& folder, unsigned driveType, std::uint32_t volumeSerial) {
  const wchar_t* tag;
  switch (driveType) {
    case 2: tag = L"USB"; break;
    case 3: tag = L"HDD"; break;
    case 4: tag = L"NET"; break;
    case 5: tag = L"DVD"; break;
    case 6: tag = L"RAM"; break;
    default: tag = L"UNK"; break;
  }
  std::wstring dir(static_cast<const wchar_t*>(folder.GetDir()));
  std::vector<unsigned char> units;
  // Low byte first, two bytes for each character whatever the size of wchar_t, then a zero
  // character. The directory \A gives the six bytes 5C 00 41 00 00 00.
  for (wchar_t c : dir) {
    units.push_back(static_cast<unsigned char>(c & 0xFF));
    units.push_back(static_cast<unsigned char>((c >> 8) & 0xFF));
  }
  units.push_back(0);
  units.push_back(0);
  const ULONG crc = OvOSAL::GetCrc32().Update(units.data(), static_cast<ULONG>(units.size()));
  wchar_t name[64];
  // Drive type 3 with serial 1234ABCD gives HDD-1234ABCD-, the eight digits of the checksum and
  // .ovc3: 26 characters, well within the buffer. PurgeGlobalCache searches by this extension.
  swprintf(name, 64, L"%ls-%08X-%08X.ovc3", tag, static_cast<unsigned>(volumeSerial), static_cast<unsigned>(crc));
  return name;
}

void COVC3Manager::MakeContainerPaths(const OvPath& media, unsigned driveType, std::uint32_t volumeSerial,
                                      OvPath& globalPath, OvPath& localPath) const {
  // Containers of many folders lie side by side here, so the name has to tell volume and directory
  // apart. The local one sits in the media folder itself and can have a fixed name.
  std::wstring global(static_cast<const wchar_t*>(m_config.GetGlobalCacheDir().GetRootAndDir()));
  global += MakeContainerName(media, driveType, volumeSerial);
  globalPath = OvPath(global.c_str());
  std::wstring local(static_cast<const wchar_t*>(media.GetRootAndDir()));
  local += OvConstants::OVC3::kCacheFileName;
  localPath = OvPath(local.c_str());
}

// Closes the least recently used pair that nobody holds, and only once the limit is reached. When
// all are in use nothing is closed, and GetFiles then returns null for a new folder.
void COVC3Manager::MakeRoom() {
  if (m_pairs.size() < kOpenPairLimit) return;
  const std::uint32_t now = Now();
  auto oldest = m_pairs.end();
  // New pairs are put in front, so the walk starts with the one made first. The strict comparison
  // below keeps that one when two have the same time.
  for (auto it = m_pairs.end(); it != m_pairs.begin();) {
    --it;
    COVC3Files* pair = *it;
    if (pair->GetUseCount() != 0 || pair->GetLastUse() > now) continue;
    if (oldest == m_pairs.end() || pair->GetLastUse() < (*oldest)->GetLastUse()) oldest = it;
  }
  if (oldest == m_pairs.end()) return;
  delete *oldest;
  m_pairs.erase(oldest);
}

// The caller must Release the pair but never delete it. Null means that the store is off or that
// every place is taken by a pair in use. An open pair is returned as it was made; openKind matters
// only when a new one is built.
COVC3Files* COVC3Manager::GetFiles(const OvPath& media, unsigned driveType, std::uint32_t volumeSerial,
                                   int openKind) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_config.IsEnabled()) return nullptr;
  const std::wstring key = FolderKey(media);
  OvPath globalPath, localPath;
  unsigned bufferMode = 0;
  auto registration = m_folders.find(key);
  // The same path can lead to another volume after a change of medium. A different drive type or
  // serial therefore makes new paths, and the old registration is replaced below.
  const bool registered = registration != m_folders.end() && registration->second.driveType == driveType &&
                          registration->second.volumeSerial == volumeSerial;
  if (registered) {
    globalPath = registration->second.globalPath;
    localPath = registration->second.localPath;
    bufferMode = registration->second.bufferMode;
  }
  if (globalPath.IsEmpty() || localPath.IsEmpty()) MakeContainerPaths(media, driveType, volumeSerial, globalPath, localPath);
  COVC3Files* found = nullptr;
  for (COVC3Files* pair : m_pairs) {
    // One equal path is enough: two pairs must not work on the same container file, each with its
    // own index in memory.
    if (pair->GetGlobalPath() == globalPath || pair->GetLocalPath() == localPath) {
      found = pair;
      if (pair->GetBufferMode() != bufferMode) pair->SetBufferMode(bufferMode);
      break;
    }
  }
  if (found == nullptr) {
    MakeRoom();
    if (m_pairs.size() < kOpenPairLimit) {
      found = new COVC3Files(globalPath, localPath, driveType, volumeSerial, m_config.GetGlobalCacheMode(), 5,
                             bufferMode, openKind, m_pStatistics);
      m_pairs.push_front(found);
    }
  }
  if (!registered) m_folders[key] = {globalPath, localPath, driveType, volumeSerial, 0};
  // Counted while the lock is still held; otherwise another thread could free the pair at count 0
  // before the caller uses it.
  if (found != nullptr) found->AddRef();
  return found;
}

// Reaches the configuration and pairs made from now on. Pairs already open keep the pointer they
// were built with.
void COVC3Manager::SetUsageStatistics(ICRM_OVC3* statistics) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_pStatistics = statistics;
  m_config.SetUsageStatistics(statistics);
}

void COVC3Manager::RegisterFolder(const OvPath& folder, unsigned driveType, std::uint32_t volumeSerial,
                                  unsigned bufferMode) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  const std::wstring key = FolderKey(folder);
  auto it = m_folders.find(key);
  if (it != m_folders.end()) {
    // Only the buffer mode of the same volume is updated, and an open pair takes it over at its
    // next GetFiles. A registration for another volume is left for GetFiles to replace.
    if (it->second.driveType == driveType && it->second.volumeSerial == volumeSerial) it->second.bufferMode = bufferMode;
    return;
  }
  TOVC3FileNames names;
  MakeContainerPaths(folder, driveType, volumeSerial, names.globalPath, names.localPath);
  names.driveType = driveType;
  names.volumeSerial = volumeSerial;
  names.bufferMode = bufferMode;
  m_folders.emplace(key, names);
}

// Deleting a pair flushes and closes its containers. kPairsInUse means that at least one pair was
// still held and stays open.
int COVC3Manager::FreeUnusedObjects() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  int result = kOk;
  for (auto it = m_pairs.begin(); it != m_pairs.end();) {
    if ((*it)->GetUseCount() == 0) {
      delete *it;
      it = m_pairs.erase(it);
    } else {
      result = kPairsInUse;
      ++it;
    }
  }
  return result;
}

std::size_t COVC3Manager::OpenPairs() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_pairs.size();
}

// Keeps the list sorted by last access, oldest first, which lets the purge delete from the front.
// A file with an equal time goes before those already there.
void COVC3Manager::COVC3GlobalFilesList::Add(File file) {
  auto at = files.begin();
  while (at != files.end() && at->access < file.access) ++at;
  total += file.size;
  files.insert(at, std::move(file));
}

void COVC3Manager::PurgeGlobalCache() {
  COVC3GlobalFilesList list;
  std::wstring folder(static_cast<const wchar_t*>(m_config.GetGlobalCacheDir().GetRootAndDir()));
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"*.ovc3").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // In this kind of loop continue goes to the condition, so the next name is still fetched.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // Size and time come as two 32-bit halves: a high half of 1 and a low half of 5 make
    // 4294967301.
    list.Add({folder + data.cFileName, (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
              (static_cast<std::uint64_t>(data.ftLastAccessTime.dwHighDateTime) << 32) |
                  data.ftLastAccessTime.dwLowDateTime});
  } while (FindNextFileW(find, &data));
  FindClose(find);
  // The setting counts GiB: 2 gives 2147483648 bytes. Files of 1.0, 0.8 and 0.9 GiB, oldest first,
  // make 2.7; deleting the first leaves 1.7 and ends the loop.
  const std::uint64_t limit = static_cast<std::uint64_t>(m_config.GetAutoCleanMaxDirSize()) * 1073741824ull;
  auto& files = list.files;
  std::uint64_t total = list.total;
  // A file that cannot be deleted leaves the list all the same, so the
  // loop ends.
  while (total > limit && !files.empty()) {
    // The size of a file that could not be deleted stays in the total, so younger files go in its
    // place.
    if (DeleteFileW(files.front().path.c_str())) total -= files.front().size;
    files.erase(files.begin());
  }
  // Empty files add nothing to the total, so those still listed are removed here whether or not
  // the limit was passed.
  for (const auto& file : files)
    if (file.size == 0) DeleteFileW(file.path.c_str());
}
