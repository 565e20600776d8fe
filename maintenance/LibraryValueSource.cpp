/*
 * Keeps lists of the genres, artists and albums of the shown files and copies one out on request.
 * A request first checks the age of the last look at the library; once that is a second old, a
 * fresh stamp of file count and newest write time decides whether the lists must be read again.
 * One critical section covers stamp, lists and check time, and the reading helpers run only while
 * it is held. A single process-wide object is handed to the auto-completion manager and later
 * withdrawn from it.
 */
#include "maintenance/LibraryValueSource.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/Read.h"
#include "maintenance/DatabaseHandler.h"
#include "platform/mfc/String.h"
#include "platform/win32/Windows.h"

using ovdba::IOVDBCondition;
using ovdba::IOVDBDataSet;
using ovdba::IOVDBRead;
using ovdba::TOVDBPtr;

namespace {

// The files the library views show: the shown locations, without hidden or
// flagged rows. Its values are bound when the read runs.
TOVDBPtr<IOVDBCondition> ShownFiles() {
  // An empty pointer means a step failed; both readers test for it and give up.
  TOVDBPtr<IOVDBCondition> condition;
  if (IOVDBCondition::ConstructLocation(&condition, 2, 3) != 0 || !condition) return {};
  if (!CDatabaseHandler::AddVisibilityCondition(condition, true, true)) return {};
  return condition;
}

// Indexed by list number, so the order must follow eGenres, eArtists, eAlbums.
constexpr int kColumns[CLibraryValueSource::eListCount] = {ovdba::ovdbciGenre, ovdba::ovdbciArtist,
                                                           ovdba::ovdbciAlbum};

HRESULT ReadText(IOVDBDataSet& row, int list, CString& text) {
  switch (list) {
    case CLibraryValueSource::eGenres: return row.GetGenre(text);
    case CLibraryValueSource::eArtists: return row.GetArtist(text);
    default: return row.GetAlbum(text);
  }
}

// SYSTEMTIME is eight WORDs without padding, so equal bytes mean equal fields.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

bool CLibraryValueSource::TStamp::operator==(const TStamp& other) const {
  return valid == other.valid && count == other.count && SameTime(newest, other.newest);
}

CLibraryValueSource::TStamp CLibraryValueSource::ReadStamp() {
  // valid stays false on every early return, and CopyFilterValues then reads the lists again.
  TStamp stamp;
  TOVDBPtr<IOVDBCondition> condition = ShownFiles();
  if (!condition) return stamp;
  TOVDBPtr<IOVDBRead> read;
  ovdba::TOVDBColumnsOfInterest columns;
  columns.set(ovdba::ovdbciLastDBWriteTime);
  if (IOVDBRead::Construct(condition.Get(), &read) != 0 || !read || read->AddColumnOfInterest(columns, FALSE) != 0)
    return stamp;
  if (read->Count(stamp.count) != 0) return stamp;
  IOVDBDataSet* raw = nullptr;
  // With no shown files the statistic is skipped: count 0 with a zero time is still a valid stamp.
  if (stamp.count > 0) {
    if (read->ExecuteStatistic(&raw, ovdba::ovdbstatMax) != 0 || raw == nullptr) return stamp;
    TOVDBPtr<IOVDBDataSet> row;
    row.Attach(raw);
    if (row->GetLastDBWriteTime(stamp.newest) != 0) stamp.newest = SYSTEMTIME{};
  }
  stamp.valid = true;
  return stamp;
}

bool CLibraryValueSource::ReadLists() {
  TOVDBPtr<IOVDBCondition> condition = ShownFiles();
  if (!condition) return false;
  // Filled aside and moved into m_lists only after all three reads went through, so a failure
  // leaves the former lists whole.
  std::vector<COvACValue> lists[eListCount];
  for (int list = 0; list < eListCount; ++list) {
    TOVDBPtr<IOVDBRead> read;
    ovdba::TOVDBColumnsOfInterest columns;
    columns.set(static_cast<size_t>(kColumns[list]));
    if (IOVDBRead::Construct(condition.Get(), &read) != 0 || !read || read->AddColumnOfInterest(columns, TRUE) != 0 ||
        read->Execute(-1) != 0)
      return false;
    std::vector<std::wstring> texts;
    for (;;) {
      TOVDBPtr<IOVDBDataSet> row;
      if (read->Fetch(&row) != 0 || !row) break;
      CString text;
      if (ReadText(*row, list, text) != 0 || text.IsEmpty()) continue;
      texts.emplace_back(static_cast<const wchar_t*>(text));
    }
    // The order ignores case but unique does not: "Rock" and "rock" sort as equals and both stay.
    std::sort(texts.begin(), texts.end(),
              [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    lists[list].reserve(texts.size());
    // A distinct value is used by at least one shown file.
    for (const std::wstring& text : texts) lists[list].push_back(COvACValue{OvOSAL::OvString(text.c_str()), 1});
  }
  for (int list = 0; list < eListCount; ++list) m_lists[list] = std::move(lists[list]);
  ++m_nReads;
  return true;
}

bool CLibraryValueSource::CopyFilterValues(int filter, std::vector<COvACValue>& values) {
  if (filter < 0 || filter >= eListCount) return false;
  // Asked from whatever thread the pop-up runs on: never opens the library
  // itself, only reads one the program opened.
  if (!CDatabaseHandler::GetInstance().IsOpen()) return false;
  OvOSAL::OvCriticalSectionLock hold(m_lock);
  const DWORD now = ::GetTickCount();
  // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFF00 to 0x00000100 gives
  // 512 ms, still below the limit.
  if (!m_bLoaded || now - m_lastCheck >= kStampCheckMs) {
    // Taken before the lists are read: a write that lands in between makes the next stamp differ
    // and brings another read.
    const TStamp stamp = ReadStamp();
    m_lastCheck = now;
    if (!m_bLoaded || !(stamp == m_stamp) || !stamp.valid) {
      if (!ReadLists()) return false;
      m_stamp = stamp;
      m_bLoaded = true;
    }
  }
  values = m_lists[filter];
  return true;
}

void CLibraryValueSource::Invalidate() {
  OvOSAL::OvCriticalSectionLock hold(m_lock);
  // The lists stay in memory, but the next copy skips the age test and must read successfully
  // before it returns values.
  m_bLoaded = false;
}

CLibraryValueSource& GetLibraryValueSource() {
  static CLibraryValueSource* source = new CLibraryValueSource;  // lives to the end of the process
  return *source;
}

void InstallLibraryValueSource() { COvACManager::GetInstance()->SetValueSource(&GetLibraryValueSource()); }

void RemoveLibraryValueSource() {
  COvACManager* manager = COvACManager::PeekInstance();
  // A different source set in the meantime stays in place.
  if (manager != nullptr && manager->GetValueSource() == &GetLibraryValueSource()) manager->SetValueSource(nullptr);
}
