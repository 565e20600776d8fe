/*
 * Loads what the library knows of one folder in a single pass, then answers lookups by name for
 * the entries met on disk. Sub-folders, files and write times each have their own listing, and all
 * three stay empty when the library is not open. The record listings hold one reference to each
 * record they keep and give it back in their destructors. A name they do not hold can be answered
 * with a record newly read from disk, on which no reference has been taken yet.
 */
#include "maintenance/LibraryFolderListings.h"

#include <cwctype>

#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/Directory.h"
#include "database/Errors.h"
#include "database/Read.h"
#include "foundation/OvPath.h"
#include "foundation/PerformanceMeter.h"
#include "foundation/PerformanceProbes.h"
#include "maintenance/DatabaseHandler.h"
#include "media/FileInfo.h"
#include "scanning/OrvelFM.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;
using ovdba::TOVDBPtr;

namespace {

constexpr UINT kFolderType = 25;

std::wstring Text(const wchar_t* text) { return text != nullptr ? text : L""; }

// An empty path stays empty, so it never turns into a lone separator.
std::wstring WithSeparator(std::wstring path) {
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path;
}

// The last component of a folder path ("Z:\a\b\" gives "b").
std::wstring LastComponent(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  const size_t at = path.rfind(L'\\');
  return at == std::wstring::npos ? path : path.substr(at + 1);
}

bool LibraryOpen() { return CDatabaseHandler::GetInstance().IsOpen(); }

// The name with its extension of a record's path.
std::wstring NameOf(const CFileInfo& record) {
  return static_cast<const wchar_t*>(record.GetPath().GetFileNameAndExt());
}

// The files of the folder, read with the columns the callback names.
template <class Columns, class Row>
void ReadFolderRows(const wchar_t* folder, Columns columns, Row handle) {
  TOVDBPtr<ovdba::IOVDBCondition> condition;
  if (ovdba::IOVDBCondition::ConstructDirectory(&condition, folder) != 0 || !condition) return;
  TOVDBPtr<ovdba::IOVDBRead> read;
  if (ovdba::IOVDBRead::Construct(condition.Get(), &read) != 0 || !read) return;
  // The columns have to be named before the read is executed; a callback that returns false ends
  // the work with no row handled.
  if (!columns(*read) || read->Execute(-1) < 0) return;
  for (;;) {
    TOVDBPtr<ovdba::IOVDBDataSet> row;
    // The end of the rows and a failed fetch are treated alike: the rows handled so far stand.
    if (read->Fetch(&row) != 0 || !row) return;
    handle(*row);
  }
}

}  // namespace

// Compares character by character in upper case, and on a common beginning the shorter name comes
// first: "Rock" equals "ROCK" and sorts before "Rocks".
bool library_listing::NoCaseLess::operator()(const std::wstring& a, const std::wstring& b) const {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const wint_t x = std::towupper(a[i]), y = std::towupper(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// Makes a record for a sub-folder, or for the parent folder when the name is "..". The result is
// null when the folder cannot be read; otherwise it carries no reference yet, so whoever keeps it
// has to add one.
CFileInfo* MakeFolderRecord(const wchar_t* name, const wchar_t* folderPath) {
  COrvelFM* files = COrvelFM::GetInstance();
  if (files == nullptr || name == nullptr) return nullptr;
  auto* record = new CFileInfo();
  record->SetFileType(kFolderType);
  const std::wstring folder = WithSeparator(Text(folderPath));
  bool read = false;
  if (std::wstring(name) != L"..") {
    const std::wstring path = folder + name + L"\\";
    read = files->ReadFileInfoFromPath(path.c_str(), *record, 1) != 0;
    if (read) record->SetName(name);
  } else {
    std::wstring parent = folder;
    while (!parent.empty() && parent.back() == L'\\') parent.pop_back();
    // The trailing separator is already gone, so this cut drops the last component: "Z:\a\b\"
    // gives "Z:\a\". A root such as "Z:\" leaves nothing, and no parent record is made.
    const size_t at = parent.rfind(L'\\');
    parent = at == std::wstring::npos ? std::wstring() : parent.substr(0, at + 1);
    read = !parent.empty() && files->GetFileInfo(parent.c_str(), *record, 1, nullptr, 0, 0) != 0;
    if (read) {
      OvString shown;
      shown.Format(L"[%s]", L"..");
      // The name is set after the read, so the row shows "[..]" for the parent folder.
      record->SetName(shown);
    }
  }
  if (!read) {
    // Nobody has taken a reference at this point, so the record is deleted directly instead of
    // released.
    delete record;
    return nullptr;
  }
  return record;
}

// ---- CDBDirDirs ----------------------------------------------------------------------

CDBDirDirs::CDBDirDirs(const wchar_t* folderPath) { Load(folderPath); }

CDBDirDirs::~CDBDirDirs() {
  for (auto& [name, record] : m_records) record->Release();
}

void CDBDirDirs::Load(const wchar_t* folderPath) {
  // The folder is noted before the library is checked, because Lookup builds its fallback record
  // from it even when nothing was loaded.
  m_folder = Text(folderPath).c_str();
  if (!LibraryOpen()) return;
  const std::wstring base = WithSeparator(Text(folderPath));
  m_folder = base.c_str();
  COrvelFM* files = COrvelFM::GetInstance();
  TOVDBPtr<ovdba::IOVDBDirIterator> folders;
  if (files == nullptr || ovdba::IOVDBDirIterator::ConstructForPath(&folders, base.c_str()) != 0 || !folders ||
      folders->Execute() < 0)
    return;
  for (;;) {
    TOVDBPtr<ovdba::IOVDBDirectory> row;
    if (folders->Fetch(&row) != 0 || !row) break;
    CString path;
    if (row->GetPath(path) != 0) continue;
    const std::wstring full = WithSeparator(static_cast<const wchar_t*>(path));
    // Direct sub-folders only: the base, one name and a separator.
    if (full.size() <= base.size() || library_listing::NoCaseLess()(full.substr(0, base.size()), base) ||
        library_listing::NoCaseLess()(base, full.substr(0, base.size())))
      continue;
    // For the base "Z:\a\", the path "Z:\a\b\" leaves "b\", whose first separator is its last
    // character, and is kept. "Z:\a\b\c\" leaves "b\c\" and is skipped as a deeper folder.
    const std::wstring below = full.substr(base.size());
    if (below.find(L'\\') != below.size() - 1) continue;
    const std::wstring name = below.substr(0, below.size() - 1);
    // The first row of a name wins. Testing before the record is made means the insertion below
    // cannot fail and leave a reference behind.
    if (m_records.count(name) != 0) continue;
    auto* record = new CFileInfo();
    // A folder the library lists but whose information cannot be read gets no record.
    if (files->ReadFileInfoFromPath(full.c_str(), *record, 1) == 0) {
      delete record;
      continue;
    }
    // What the library keeps of the folder: its flags and its volume.
    CDatabaseHandler::CopyFolderInfo(*row, *record);
    // This is the listing's own reference, released in the destructor.
    record->AddRef();
    m_records.emplace(name, record);
  }
}

// A held record is checked against the disk entry before it is returned, and it still belongs to
// the listing: a caller that needs it longer must add a reference. For an unknown name a new
// record without a reference is made, or null is returned when the folder cannot be read.
CFileInfo* CDBDirDirs::Lookup(const OvOSAL::OvFileSystemItem& entry) {
  const std::wstring full = static_cast<const wchar_t*>(entry.GetFullPath().ToString());
  const std::wstring name = entry.IsDirectory() ? LastComponent(full)
                                                : std::wstring(static_cast<const wchar_t*>(
                                                      entry.GetFullPath().GetFileNameAndExt()));
  auto found = m_records.find(name);
  if (found != m_records.end()) {
    found->second->CheckUpToDateAgainst(entry);
    return found->second;
  }
  return MakeFolderRecord(name.c_str(), m_folder);
}

// ---- CDBDirInfos ---------------------------------------------------------------------

CDBDirInfos::CDBDirInfos() = default;

CDBDirInfos::CDBDirInfos(const wchar_t* folderPath) { Load(folderPath); }

CDBDirInfos::~CDBDirInfos() {
  for (auto& [name, record] : m_records) record->Release();
}

// Returns a record without a reference, or null when the row cannot be turned into one; Load then
// skips that row.
CFileInfo* CDBDirInfos::CreateRecord(ovdba::IOVDBDataSet& row) {
  auto* record = new CFileInfo();
  if (!CDatabaseHandler::FillFileInfo(*record, row)) {
    delete record;
    return nullptr;
  }
  return record;
}

bool CDBDirInfos::SetColumns(ovdba::IOVDBRead& read) {
  return read.AddColumnOfInterest(CDatabaseHandler::GetFileColumns(), FALSE) >= 0;
}

void CDBDirInfos::Load(const wchar_t* folderPath) {
  // Times the whole load until the scope ends, including the case where the library is closed and
  // nothing is read.
  CPerformanceMeterScope timing(&PerformanceProbe(ePerf_Database_CDBDirInfos_Init));
  m_folder = Text(folderPath).c_str();
  if (LibraryOpen()) {
    ReadFolderRows(
        folderPath, [&](ovdba::IOVDBRead& read) { return SetColumns(read); },
        [&](ovdba::IOVDBDataSet& row) {
          CFileInfo* record = CreateRecord(row);
          if (record == nullptr) return;
          record->AddRef();
          // When two rows give the same name, the first record stays and the later one gives back
          // the reference just taken.
          if (!m_records.emplace(NameOf(*record), record).second) record->Release();
        });
  }
}

// Looks in the loaded records first, and goes to the disk only for a name they lack. With
// existingOnly set, null therefore means that the listing has no record of the file, and no disk
// read is made for it.
CFileInfo* CDBDirInfos::Lookup(const OvOSAL::OvFileSystemItem& entry, bool existingOnly) {
  const std::wstring name = static_cast<const wchar_t*>(entry.GetFullPath().GetFileNameAndExt());
  auto found = m_records.find(name);
  if (found != m_records.end()) {
    found->second->CheckUpToDateAgainst(entry);
    return found->second;
  }
  if (existingOnly) return nullptr;
  COrvelFM* files = COrvelFM::GetInstance();
  if (files == nullptr) return nullptr;
  auto* record = new CFileInfo();
  if (files->ReadFileInfoFromPath(entry.GetFullPath().ToString(), *record, 0) == 0) {
    delete record;
    return nullptr;
  }
  return record;
}

// ---- CDBDirWriteTimes -----------------------------------------------------------------

CDBDirWriteTimes::CDBDirWriteTimes(const wchar_t* folderPath) { Load(folderPath); }

void CDBDirWriteTimes::Load(const wchar_t* folderPath) {
  m_folder = Text(folderPath).c_str();
  if (!LibraryOpen()) return;
  ReadFolderRows(
      folderPath,
      [](ovdba::IOVDBRead& read) {
        // Only the name and the write time are requested, since the row handler uses nothing else.
        ovdba::TOVDBColumnsOfInterest columns;
        columns.set(static_cast<size_t>(ovdba::ovdbciFilename));
        columns.set(static_cast<size_t>(ovdba::ovdbciLastDBWriteTime));
        return read.AddColumnOfInterest(columns, FALSE) >= 0;
      },
      [&](ovdba::IOVDBDataSet& row) {
        CString name;
        SYSTEMTIME time{};
        // A row lacking either value is left out, so Lookup later reports that file as having no
        // time.
        if (row.GetFilename(name) != 0 || row.GetLastDBWriteTime(time) != 0) return;
        // The weekday and the milliseconds are cleared, so the stored time is exact to the second:
        // 12:30:15.250 is kept as 12:30:15.000. A time compared field by field with it needs the
        // same two fields cleared.
        time.wDayOfWeek = 0;
        time.wMilliseconds = 0;
        m_times.emplace(static_cast<const wchar_t*>(name), time);
      });
}

// Finds the time by the file name in the record's path, not by its folder, so the record should
// come from the folder that was loaded. On false, the caller's time is left unchanged.
bool CDBDirWriteTimes::Lookup(const CFileInfo* record, SYSTEMTIME& time) const {
  if (record == nullptr) return false;
  auto found = m_times.find(NameOf(*record));
  if (found == m_times.end()) return false;
  time = found->second;
  return true;
}
