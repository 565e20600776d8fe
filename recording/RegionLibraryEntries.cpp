#include "recording/RegionLibraryEntries.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <set>

#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/DBAccessMap.h"
#include "database/DataSet.h"
#include "database/FileSysChange.h"
#include "database/Read.h"
#include "database/VolumeManager.h"
#include "database/Write.h"
#include "platform/win32/Windows.h"
#include "webradio/streams/WebRadioMetaInfoList.h"

using namespace ovdba;

namespace {

// The recording's row carries this file flag while it has region entries.
constexpr DWORD kFileFlagHasRegions = 0x100000;
// Region entries lie in a folder of this type: the recording's full path.
constexpr DWORD kDirectoryTypeRegion = 2;
constexpr int kSourceRecording = 104;
constexpr int kSourceOtherRecording = 105;

// The region number of an entry's file name "region<nnn><ext>"; -1 for
// any other name.
int NumberOfName(const std::wstring& name) {
  if (!IsRegionFileName(name)) return -1;
  return static_cast<int>(std::wcstol(name.c_str() + 6, nullptr, 10));
}

TOVDBPtr<IOVDBDataSet> FetchFirst(CDBAccess& access, IOVDBCondition* raw, TOVDBPtr<CRead>& read,
                                  const TOVDBColumnsOfInterest& columns) {
  TOVDBPtr<IOVDBCondition> condition;
  condition.Attach(raw);
  TOVDBPtr<IOVDBDataSet> row;
  read = TOVDBPtr<CRead>(new (std::nothrow) CRead(&access, condition.Get()));
  if (!read || read->AddColumnOfInterest(columns, FALSE) < 0 || read->Execute(0) < 0) return row;
  if (read->Fetch(&row) != 0) row.Clear();
  return row;
}

bool IsInLibrary(CDBAccess& access, const wchar_t* path) {
  IOVDBCondition* raw = nullptr;
  if (IOVDBCondition::ConstructFile(&raw, path) != 0 || raw == nullptr) return false;
  TOVDBColumnsOfInterest columns;
  columns.set(ovdbciFileID);
  TOVDBPtr<CRead> read;
  return static_cast<bool>(FetchFirst(access, raw, read, columns));
}

// The source type of the file's row; -1 when it has none or no row.
int SourceOf(CDBAccess& access, const wchar_t* path) {
  IOVDBCondition* raw = nullptr;
  if (IOVDBCondition::ConstructFile(&raw, path) != 0 || raw == nullptr) return -1;
  TOVDBColumnsOfInterest columns;
  columns.set(ovdbciFileID);
  columns.set(ovdbciSourceType);
  TOVDBPtr<CRead> read;
  TOVDBPtr<IOVDBDataSet> row = FetchFirst(access, raw, read, columns);
  int type = -1;
  if (!row || row->GetSource(type, nullptr) < 0) return -1;
  return type;
}

// The region numbers the library holds for the recording.
std::vector<int> HeldNumbers(CDBAccess& access, const std::wstring& recording) {
  std::vector<int> held;
  IOVDBCondition* raw = nullptr;
  if (IOVDBCondition::ConstructDirectory(&raw, (recording + L"\\").c_str()) != 0 || raw == nullptr) return held;
  TOVDBColumnsOfInterest columns;
  columns.set(ovdbciFileID);
  columns.set(ovdbciFilename);
  TOVDBPtr<CRead> read;
  for (TOVDBPtr<IOVDBDataSet> row = FetchFirst(access, raw, read, columns); row;) {
    OvOSAL::OvString name;
    if (row->GetFilename(name) >= 0) {
      const int number = NumberOfName(static_cast<const wchar_t*>(name));
      if (number >= 0) held.push_back(number);
    }
    row.Clear();
    if (read->Fetch(&row) != 0) break;
  }
  std::sort(held.begin(), held.end());
  held.erase(std::unique(held.begin(), held.end()), held.end());
  return held;
}

struct SVolume {
  bool known = false;
  DWORD location = 0;
  DWORD serial = 0;
  std::wstring name;
  std::wstring fileSystem;
};

SVolume VolumeOf(const std::wstring& recording) {
  SVolume volume;
  if (recording.size() < 3 || recording[1] != L':') return volume;
  const std::wstring root = recording.substr(0, 2) + L"\\";
  wchar_t name[261] = {}, fileSystem[261] = {};
  if (!GetVolumeInformationW(root.c_str(), name, 260, &volume.serial, nullptr, nullptr, fileSystem, 260))
    return volume;
  volume.location = GetVolumeManager().GetLocation(root.c_str());
  volume.name = name;
  volume.fileSystem = fileSystem;
  volume.known = volume.location != 0;
  return volume;
}

HRESULT Change(CDBAccess& access, const std::wstring& from, const std::wstring* to) {
  return LocalFileChangeOn(access, from.c_str(), to != nullptr ? to->c_str() : nullptr, ovdbfcMove);
}

}  // namespace

std::vector<region_library::SMove> region_library::PlanMoves(const std::vector<int>& indexes,
                                                               const std::vector<int>& held, int spare) {
  const std::set<int> holds(held.begin(), held.end());
  std::set<int> sources;
  std::vector<SMove> pending;
  for (size_t i = 0; i < indexes.size(); ++i) {
    const int n = indexes[i];
    if (n < 0 || holds.count(n) == 0 || sources.count(n) != 0) continue;
    sources.insert(n);
    if (n != static_cast<int>(i)) pending.push_back(SMove{n, static_cast<int>(i)});
  }
  // Entries that neither stay nor move are removed before the renames, so
  // only an entry still to be renamed can stand on a target.
  std::set<int> occupied = sources;
  std::vector<SMove> moves;
  while (!pending.empty()) {
    auto free = std::find_if(pending.begin(), pending.end(), [&](const SMove& m) { return occupied.count(m.to) == 0; });
    if (free == pending.end()) {
      // A cycle: its first entry steps aside onto the spare number.
      SMove& first = pending.front();
      moves.push_back(SMove{first.from, spare});
      occupied.erase(first.from);
      occupied.insert(spare);
      first.from = spare;
      continue;
    }
    moves.push_back(*free);
    occupied.erase(free->from);
    occupied.insert(free->to);
    pending.erase(free);
  }
  return moves;
}

bool region_library::SaveRegionEntriesOn(CDBAccess& access, const wchar_t* recordingPath,
                                         const CWebRadioMetaInfoList& list) {
  if (recordingPath == nullptr || *recordingPath == 0) return false;
  const std::wstring recording = recordingPath;
  // Only a recording of the library has entries for its titles.
  if (!IsInLibrary(access, recording.c_str())) return false;
  const SVolume volume = VolumeOf(recording);
  if (!volume.known) return false;
  const std::vector<CWebRadioMetaInfo> titles = list.GetEntries();
  const std::vector<int> held = HeldNumbers(access, recording);
  // The entries come from where their recording came from: the recordings'
  // view shows them under it only while they pass its source filter (those
  // of another recording under "Andere Aufnahmen", not the web radio's).
  const bool other = SourceOf(access, recording.c_str()) == kSourceOtherRecording;

  std::vector<int> indexes;
  indexes.reserve(titles.size());
  for (const CWebRadioMetaInfo& title : titles) indexes.push_back(title.index);
  const std::set<int> referenced(indexes.begin(), indexes.end());
  int spare = static_cast<int>(titles.size());
  for (int n : held) spare = std::max(spare, n + 1);

  bool ok = true;
  // 1. Entries whose title is gone.
  for (int n : held) {
    if (referenced.count(n) != 0) continue;
    ok = Change(access, MakeRegionFileName(recording, n), nullptr) == 0 && ok;
  }
  // 2. The renames, in an order in which none lands on a taken number.
  std::set<int> after;
  for (int n : held)
    if (referenced.count(n) != 0) after.insert(n);
  for (const SMove& move : PlanMoves(indexes, held, spare)) {
    const std::wstring to = MakeRegionFileName(recording, move.to);
    ok = Change(access, MakeRegionFileName(recording, move.from), &to) == 0 && ok;
    after.erase(move.from);
    after.insert(move.to);
  }
  // A skipped title is not taken into the library: its number has no entry.
  for (size_t i = 0; i < titles.size(); ++i)
    if (titles[i].skipFile && after.count(static_cast<int>(i)) != 0)
      ok = Change(access, MakeRegionFileName(recording, static_cast<int>(i)), nullptr) == 0 && ok;
  // 3. Every title's tags under its number; a skipped title has no entry.
  WIN32_FILE_ATTRIBUTE_DATA file{};
  LONGLONG written = 0;
  if (GetFileAttributesExW(recording.c_str(), GetFileExInfoStandard, &file))
    written = static_cast<LONGLONG>((static_cast<ULONGLONG>(file.ftLastWriteTime.dwHighDateTime) << 32) |
                                    file.ftLastWriteTime.dwLowDateTime);
  const LONGLONG recordingBytes =
      static_cast<LONGLONG>((static_cast<ULONGLONG>(file.nFileSizeHigh) << 32) | file.nFileSizeLow);
  IOVDBWrite* raw = nullptr;
  if (CWrite::Create(access, &raw) != 0 || raw == nullptr) return false;
  TOVDBPtr<IOVDBWrite> write;
  write.Attach(raw);
  for (size_t i = 0; i < titles.size(); ++i) {
    const CWebRadioMetaInfo& title = titles[i];
    const std::wstring path = MakeRegionFileName(recording, static_cast<int>(i));
    if (title.skipFile) continue;
    const bool last = i + 1 == titles.size();
    const int64_t endSample = last ? -1 : titles[i + 1].sampleFilePos;
    const int64_t endByte = last ? recordingBytes : titles[i + 1].filePos;
    write->SetPath(path.c_str());
    write->SetLocation(volume.location);
    write->SetVolumeSerial(volume.serial);
    write->SetVolumeName(volume.name.c_str());
    write->SetFilesystemName(volume.fileSystem.c_str());
    write->SetDirectoryType(kDirectoryTypeRegion);
    if (written != 0) write->SetLastWriteTime(&written);
    write->SetFilesize(std::max<LONGLONG>(0, endByte - title.filePos));
    write->SetTitle(title.title.c_str());
    write->SetArtist(title.author.c_str());
    write->SetAlbum(title.album.c_str());
    write->SetGenre(title.genre.c_str());
    write->SetTrackNr(static_cast<int>(i));
    // The title's length in 100-ns units; the last one's is not known here.
    if (endSample > title.sampleFilePos)
      write->SetStreamlen((endSample - title.sampleFilePos) * 10000000LL / 44100);
    if (other)
      write->SetSource(kSourceOtherRecording, nullptr);
    else
      write->SetSource(kSourceRecording, L"Aufnahme");
    if (write->Execute() != 0) {
      ok = false;
    }
  }
  // 4. The recording shows its entries below it.
  write->SetPath(recording.c_str());
  write->AddFileFlags(kFileFlagHasRegions);
  if (write->Execute() != 0) ok = false;
  return write->Commit() == 0 && ok;
}

namespace {

// The calling thread's connection of the program's library, when it is open.
CDBAccess* ThreadConnection() {
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, false) || !map) return nullptr;
  CErrorStatus status;
  return map->GetDBAccessPtr(status);
}

}  // namespace

bool region_library::SaveRegionEntries(const wchar_t* recordingPath, const CWebRadioMetaInfoList& list) {
  CDBAccess* access = ThreadConnection();
  return access != nullptr && SaveRegionEntriesOn(*access, recordingPath, list);
}

bool region_library::MarkAsRecordingOn(CDBAccess& access, const wchar_t* recordingPath) {
  if (recordingPath == nullptr || *recordingPath == 0 || !IsInLibrary(access, recordingPath)) return false;
  IOVDBWrite* raw = nullptr;
  if (CWrite::Create(access, &raw) != 0 || raw == nullptr) return false;
  TOVDBPtr<IOVDBWrite> write;
  write.Attach(raw);
  write->SetPath(recordingPath);
  write->SetSource(kSourceOtherRecording, nullptr);
  return write->Execute() == 0 && write->Commit() == 0;
}

bool region_library::MarkAsRecording(const wchar_t* recordingPath) {
  CDBAccess* access = ThreadConnection();
  return access != nullptr && MarkAsRecordingOn(*access, recordingPath);
}

bool region_library::ShareWithAllUsersOn(CDBAccess& access, const wchar_t* recordingPath) {
  if (recordingPath == nullptr || *recordingPath == 0 || !IsInLibrary(access, recordingPath)) return false;
  IOVDBWrite* raw = nullptr;
  if (CWrite::Create(access, &raw) != 0 || raw == nullptr) return false;
  TOVDBPtr<IOVDBWrite> write;
  write.Attach(raw);
  write->SetPath(recordingPath);
  // No owning user: every user's library shows the row.
  write->SetCurrentUser(0);
  return write->Execute() == 0 && write->Commit() == 0;
}

bool region_library::ShareWithAllUsers(const wchar_t* recordingPath) {
  CDBAccess* access = ThreadConnection();
  return access != nullptr && ShareWithAllUsersOn(*access, recordingPath);
}
