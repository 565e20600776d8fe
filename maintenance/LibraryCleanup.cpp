#include "maintenance/LibraryCleanup.h"

#include <cwctype>

#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/DBAccessMap.h"
#include "database/DataSet.h"
#include "database/EntryPoints.h"
#include "database/Errors.h"
#include "database/FileSysChange.h"
#include "database/Read.h"
#include "maintenance/DatabaseHandler.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/FileSystem.h"

namespace {

using ovdba::IOVDBCondition;
using ovdba::IOVDBDataSet;
using ovdba::IOVDBRead;
using ovdba::TOVDBPtr;

// Rows the library keeps as files of its own (backups, settings): never
// media records of the user.
constexpr unsigned kLibraryFileFlag = 0x1000000;
// Hidden or flagged records are removed with their volume or folder but
// never counted as missing.
constexpr unsigned kHiddenOrFlagged = 0x3;
constexpr int kMoveMode = 1;

int KeepRecords(const wchar_t*, const wchar_t*, int, bool) { return 0; }
CScanDisplacedDBFiles::MissingVolumeQuestion g_question = &KeepRecords;

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

std::wstring Text(const CString& text) { return static_cast<const wchar_t*>(text); }

std::wstring EngineErrorText() {
  CString text;
  ovdba::OVDBGetLastError(text);
  return Text(text);
}

}  // namespace

CScanDisplacedDBFiles::MissingVolumeQuestion CScanDisplacedDBFiles::SetMissingVolumeQuestion(
    MissingVolumeQuestion question) {
  MissingVolumeQuestion old = g_question;
  g_question = question ? question : &KeepRecords;
  return old;
}

CScanDisplacedDBFiles::CScanDisplacedDBFiles(IScanDisplacedDBFilesProgress* progress) : m_progress(progress) {}

bool CScanDisplacedDBFiles::CollectLibrary() {
  m_volumes.clear();
  m_volumesToRemove.clear();
  if (!CDatabaseHandler::GetInstance().EnsureOpen()) return false;

  // Media files of plain folders on fixed, removable, optical and network
  // volumes.
  TOVDBPtr<IOVDBCondition> location, media;
  if (IOVDBCondition::ConstructLocation(&location, 0, 3) != 0 || !location) return false;
  if (IOVDBCondition::ConstructMediatype(&media, 9) != 0 || !media) return false;
  TOVDBPtr<IOVDBCondition> condition = CDatabaseHandler::CombineConditions(location.Get(), media.Get(), ovdba::ovdbopAnd);
  if (!condition) return false;
  TOVDBPtr<IOVDBRead> read;
  if (IOVDBRead::Construct(condition.Get(), &read) != 0 || !read) return false;
  DWORD total = 0;
  if (read->Count(total) != 0) return false;
  ovdba::TOVDBColumnsOfInterest columns;
  for (int c : {ovdba::ovdbciFileID, ovdba::ovdbciFilename, ovdba::ovdbciDirectory, ovdba::ovdbciDrive,
                ovdba::ovdbciVolumeName, ovdba::ovdbciVolumeSerial, ovdba::ovdbciFilesystemName,
                ovdba::ovdbciLocation, ovdba::ovdbciRefVolumeID, ovdba::ovdbciFileFlags})
    columns.set(static_cast<size_t>(c));
  if (read->AddColumnOfInterest(columns, FALSE) < 0 || read->Execute(-1) < 0) return false;

  static const wchar_t kCollecting[] =
      L"Es werden jetzt die Dateiverknüpfungen überprüft (gelöschte und verschobene Dateien) ...";
  DWORD rows = 0;
  while (m_running) {
    TOVDBPtr<IOVDBDataSet> row;
    const HRESULT r = read->Fetch(&row);
    if (r == ovdba::OVDB_E_NO_MORE_ROWS) break;
    if (r < 0 || !row) return false;
    ++rows;
    if (m_progress && total > 0 && rows % 50 == 0) {
      CString text;
      text.Format(L"%s   (%i%%)", kCollecting, static_cast<int>(rows * 100 / total));
      m_progress->SetProgress(static_cast<int>(rows * 1000 / total), text);
    }
    DWORD fileFlags = 0;
    int fileId = -1, volumeId = -1;
    CString directory, name, volumeName;
    if (row->GetFileFlags(fileFlags) != 0 || row->GetFileID(fileId) != 0 || row->GetVolumeID(volumeId) != 0 ||
        row->GetDirectory(directory) != 0 || row->GetFilename(name) != 0)
      continue;  // a record whose values cannot be read is left alone
    if (fileFlags & kLibraryFileFlag) continue;
    row->GetVolumeName(volumeName);
    OvOSAL::OvPath full;
    const HRESULT placed = row->GetFullPath(full);
    if (placed != 0 && placed != ovdba::OVDB_E_VOLUME_ABSENT) continue;

    Volume& volume = m_volumes[volumeId];
    if (volume.volumeId < 0) {
      volume.volumeId = volumeId;
      volume.name = Text(volumeName);
      volume.available = placed == 0;
      if (volume.available) {
        OvOSAL::OvPath root;
        if (row->GetDrive(root) == 0) volume.root = static_cast<const wchar_t*>(root.ToString());
      } else {
        CString drive;
        if (row->GetDrive(drive) == 0) volume.root = Text(drive);
      }
    }
    Record record;
    record.fileId = fileId;
    record.directory = Text(directory);
    record.name = Text(name);
    record.fileFlags = fileFlags;
    // A place is kept once: the first record of a name in a folder.
    if (!volume.names.emplace(Lower(record.directory + record.name), true).second) continue;
    record.present = placed == 0 && GetFileAttributesW(full.ToString()) != INVALID_FILE_ATTRIBUTES;
    volume.records.push_back(std::move(record));
  }
  if (!m_running) return false;

  // Volumes that are not mounted and hold missing records.
  const bool canCancel = m_progress != nullptr && m_progress->CanCancel();
  for (auto it = m_volumes.begin(); it != m_volumes.end();) {
    Volume& volume = it->second;
    int missing = 0;
    bool anyMissing = false;
    for (const Record& record : volume.records) {
      if (record.present) continue;
      anyMissing = true;
      if ((record.fileFlags & kHiddenOrFlagged) == 0) ++missing;
    }
    if (volume.available || !anyMissing) {
      ++it;
      continue;
    }
    const int option = g_question(volume.name.c_str(), volume.root.c_str(), missing, canCancel);
    if (option < 0) return false;
    if (option == 2) {
      // Searching elsewhere finds nothing yet: the records stay to be removed.
      ++it;
      continue;
    }
    if (option == 1) m_volumesToRemove.push_back(volume.volumeId);
    it = m_volumes.erase(it);  // its records are left as they are
  }
  return true;
}

int CScanDisplacedDBFiles::GetMissingCount() const {
  int count = 0;
  for (const auto& [id, volume] : m_volumes)
    for (const Record& record : volume.records)
      if (!record.present && (record.fileFlags & kHiddenOrFlagged) == 0) ++count;
  return count;
}

int CScanDisplacedDBFiles::GetRemoveCount() const {
  int count = 0;
  for (const auto& [id, volume] : m_volumes)
    for (const Record& record : volume.records)
      if (!record.present) ++count;
  return count;
}

bool CScanDisplacedDBFiles::ApplyChanges(std::wstring* errors) {
  auto report = [&](const std::wstring& what) {
    if (!errors) return;
    if (!errors->empty()) *errors += L"\n";
    *errors += what + L" " + EngineErrorText();
  };
  TOVDBPtr<ovdba::CDBAccessMap> map;
  if (!ovdba::CDBAccessMap::GetInstance(map, false) || !map) {
    report(L"The library is not open!");
    return true;
  }
  for (int volumeId : m_volumesToRemove) {
    if (map->FileChange(volumeId, L"*:\\", nullptr, kMoveMode) < 0) report(L"The volume could not be removed:");
  }
  m_volumesToRemove.clear();
  for (auto& [id, volume] : m_volumes) {
    for (Record& record : volume.records) {
      if (record.present || record.removed) continue;
      const std::wstring old = L"*:" + record.directory + record.name;
      if (map->FileChange(volume.volumeId, old.c_str(), nullptr, kMoveMode) < 0)
        report(L"\"" + volume.root + record.directory + record.name + L"\" could not be removed:");
      else
        record.removed = true;
    }
  }
  return true;
}
