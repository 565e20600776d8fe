/*
 * Gives the playlist generator its access to the media library: it counts and picks titles, loads
 * records, and reads or changes a file row's analysed mark and tempo. A read takes a counted
 * connection, builds a condition from the small helpers, hands it to Query and fetches rows until
 * they end or a limit is reached. The helpers answer an empty pointer on failure, And and Query
 * pass it on, and the read then returns false or -1. Database exceptions raised inside a read are
 * logged and give the same failure result. The analysed mark is the value 1 in the stream flags,
 * shared by the conditions, the row checks and both writes.
 */
#include "playlists/PLGenLibrary.h"

#include <new>
#include <set>

#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/DataSet.h"
#include "database/EngineLog.h"
#include "database/Errors.h"
#include "database/Read.h"
#include "database/Write.h"
#include "media/FileInfo.h"
#include "media/LibraryRowRecord.h"
#include "media/detail/OrvelFM.h"

using namespace ovdba;

namespace {

// Held without a reference of its own, so whoever sets it must keep the connection alive while new
// library objects may still be made from it.
ovdba::CDBAccess* g_defaultConnection = nullptr;

// The library's hidden flag of a file row (what the library views leave out).
constexpr int kHiddenFileFlag = 4;
// Location kind 3: local disks.
constexpr int kLocalDisks = 3;

// Owns the condition a factory made; empty when it failed.
template <class Factory>
TOVDBPtr<IOVDBCondition> Made(Factory factory) {
  IOVDBCondition* raw = nullptr;
  const HRESULT result = factory(&raw);
  TOVDBPtr<IOVDBCondition> condition;
  // Attach takes over the reference the factory handed out; adding another here would leak the
  // condition.
  if (result == 0 && raw != nullptr) condition.Attach(raw);
  return condition;
}

// An empty operand makes the whole result empty instead of being dropped. A condition that could
// not be made therefore stops the query, where ignoring it would return rows the caller meant to
// exclude.
TOVDBPtr<IOVDBCondition> And(const TOVDBPtr<IOVDBCondition>& a, const TOVDBPtr<IOVDBCondition>& b) {
  if (!a || !b) return TOVDBPtr<IOVDBCondition>();
  return Made([&](IOVDBCondition** out) { return IOVDBCondition::Combine(out, a.Get(), b.Get(), ovdbopAnd); });
}

TOVDBPtr<IOVDBCondition> Audio() {
  return Made([](IOVDBCondition** out) { return IOVDBCondition::ConstructMediatype(out, 1); });
}

TOVDBPtr<IOVDBCondition> Visible() {
  return TOVDBPtr<IOVDBCondition>(new (std::nothrow) CVisibilityCnd(kHiddenFileFlag, TRUE, 0));
}

TOVDBPtr<IOVDBCondition> OnLocalDisks(int directoryTypeMask) {
  return Made([&](IOVDBCondition** out) {
    return IOVDBCondition::ConstructLocation(out, directoryTypeMask, kLocalDisks);
  });
}

// Column conditions are made here rather than through the factories, which
// take the calling thread's connection of the access map: the generator
// may read on a connection of its own. Number columns need no collation.
// The column setters raise the engine's exception for a refused column.
TOVDBPtr<IOVDBCondition> NumberColumn(int column, LONG value, TComparator comparator) {
  TOVDBPtr<CColumnCnd> condition(new (std::nothrow) CColumnCnd());
  if (!condition) return TOVDBPtr<IOVDBCondition>();
  // The setter gets the address of a local value, as Length does with its bound; the pointer type,
  // LONG here and LONGLONG there, goes with the column's width.
  condition->Set(column, &value, comparator);
  return TOVDBPtr<IOVDBCondition>(condition.Get());
}

// Tests for the bit rather than for equality, so rows with further stream flags set match too.
TOVDBPtr<IOVDBCondition> Analysed() { return NumberColumn(ovdbciStreamFlags, 1, ovdbcmpContaining); }

// The bound is in the column's own unit, 10000 to the millisecond; ReadRandom converts before
// calling.
TOVDBPtr<IOVDBCondition> Length(LONGLONG bound, TComparator comparator) {
  TOVDBPtr<CColumnCnd> condition(new (std::nothrow) CColumnCnd());
  if (!condition) return TOVDBPtr<IOVDBCondition>();
  condition->Set(ovdbciStreamlen, &bound, comparator);
  return TOVDBPtr<IOVDBCondition>(condition.Get());
}

// The column set for reads that fill a whole CFileInfo. FillFromRow works on rows read with it, so
// a field added to the record filling needs its column here as well.
TOVDBColumnsOfInterest RecordColumns() {
  TOVDBColumnsOfInterest columns;
  for (int column : {ovdbciFileID, ovdbciFilename, ovdbciDirectory, ovdbciDrive, ovdbciFilesize, ovdbciLastWriteTime,
                     ovdbciCreationTime, ovdbciTitle, ovdbciArtist, ovdbciAlbum, ovdbciGenre, ovdbciComment,
                     ovdbciTrackNr, ovdbciStreamlen, ovdbciInMarker, ovdbciOutMarker, ovdbciFileFlags,
                     ovdbciStreamFlags})
    columns.set(static_cast<size_t>(column));
  return columns;
}

// The record of a row read with RecordColumns; false without a file id.
bool FillFromRow(IOVDBDataSet& row, CFileInfo& record) {
  return FillFileInfoFromLibraryRow(row, record, kHiddenFileFlag);
}

}  // namespace

// Affects only library objects constructed afterwards; existing ones keep the connection they
// took.
void CPLGenLibrary::SetDefaultConnection(ovdba::CDBAccess* connection) { g_defaultConnection = connection; }

// With neither an argument nor a default, the member stays null and Connection asks the access map
// on each call instead.
CPLGenLibrary::CPLGenLibrary(ovdba::CDBAccess* connection)
    : m_pAccess(connection != nullptr ? connection : g_defaultConnection) {
  if (m_pAccess != nullptr) m_pAccess->AddRef();
}

CPLGenLibrary::~CPLGenLibrary() {
  if (m_pAccess != nullptr) m_pAccess->Release();
}

// The result carries a reference for the caller, who must Attach it to a smart pointer and not add
// another. Null when there is no access map or it has no connection; Query then answers an empty
// read.
ovdba::CDBAccess* CPLGenLibrary::Connection() {
  if (m_pAccess != nullptr) {
    m_pAccess->AddRef();
    return m_pAccess;
  }
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, false) || !map) return nullptr;
  CErrorStatus status;
  CDBAccess* access = map->GetDBAccessPtr(status);
  // The map's pointer is not counted for the caller, so a reference is added to match the branch
  // above.
  if (access != nullptr) access->AddRef();
  return access;
}

namespace {

// A query over `condition` with the columns; empty when it cannot run.
TOVDBPtr<CRead> Query(CDBAccess* connection, const TOVDBPtr<IOVDBCondition>& condition,
                      const TOVDBColumnsOfInterest& columns, int sortColumn = -1, bool descending = false) {
  // Stays empty for a missing connection or condition, so callers need only test the returned
  // read. A sort column of -1 leaves the order open.
  TOVDBPtr<CRead> read;
  if (connection == nullptr || !condition) return read;
  read = TOVDBPtr<CRead>(new (std::nothrow) CRead(connection, condition.Get()));
  if (!read) return read;
  if (read->AddColumnOfInterest(columns, FALSE) < 0) return TOVDBPtr<CRead>();
  if (sortColumn >= 0 && read->AddSortOrder(sortColumn, descending ? TRUE : FALSE) < 0) return TOVDBPtr<CRead>();
  return read;
}

}  // namespace

// Fetches no more than limit rows, so a caller asking whether the library holds enough titles does
// not walk all of it. A result equal to limit means at least that many; -1 means the query failed,
// as opposed to 0 for no titles.
int CPLGenLibrary::CountAudioTitles(int limit) {
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  try {
    TOVDBPtr<CRead> read =
        Query(connection.Get(), And(And(Audio(), Visible()), OnLocalDisks(2)), TOVDBColumnsOfInterest().set(ovdbciFileID));
    if (!read || read->Execute(0) < 0) return -1;
    int count = 0;
    while (count < limit) {
      TOVDBPtr<IOVDBDataSet> row;
      if (read->Fetch(&row) != 0 || !row) break;
      ++count;
    }
    return count;
  } catch (const IBPP::Exception& exception) {
    ovdba::CLogEntry(2) << L"CPLGenLibrary::CountAudioTitles " << exception;
    return -1;
  }
}

// Draws n distinct row positions first, then walks the rows once in file id order and keeps those
// at the drawn positions. The records therefore arrive sorted by id, not in the order drawn. Each
// one appended carries a reference the caller must release.
bool CPLGenLibrary::ReadRandom(int n, bool anyFolder, int minMs, int maxMs, int (*random)(),
                               std::vector<CFileInfo*>& out) {
  // Zero titles succeed without touching the database; a negative count fails.
  if (n <= 0) return n == 0;
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  try {
    TOVDBPtr<IOVDBCondition> condition = And(And(And(Audio(), Visible()), OnLocalDisks(anyFolder ? 2 : 0)), Analysed());
    // Converts milliseconds to the column's unit: 30000 ms become 300000000. The widening comes
    // before the multiplication because a 32-bit product would overflow from about 214 seconds on.
    // Both bounds are exclusive, and 0 means no bound.
    if (minMs != 0) condition = And(condition, Length(LONGLONG(minMs) * 10000, ovdbcmpGreater));
    if (maxMs != 0) condition = And(condition, Length(LONGLONG(maxMs) * 10000, ovdbcmpLess));
    TOVDBPtr<CRead> read = Query(connection.Get(), condition, RecordColumns(), ovdbciFileID);
    if (!read) return false;
    DWORD rows = 0;
    if (read->Count(rows) != 0) return false;
    // Needed before drawing: with fewer rows than n there are not enough distinct positions, and
    // the loop below would never end.
    if (rows < static_cast<DWORD>(n)) return false;
    std::set<DWORD> picked;
    while (picked.size() < static_cast<size_t>(n)) {
      const LONGLONG x = random();
      // Scales a number from 0 to 32767 onto positions 0 to rows - 1. With 101 rows, 0 gives 0,
      // 16383 gives 49 and 32767 gives 100. The set swallows repeated positions, so the loop draws
      // again until n different ones are in.
      picked.insert(static_cast<DWORD>(x * (LONGLONG(rows) - 1) / 32767));
    }
    if (read->Execute(0) < 0) return false;
    int taken = 0;
    for (DWORD index = 0; index < rows && taken < n; ++index) {
      TOVDBPtr<IOVDBDataSet> row;
      if (read->Fetch(&row) != 0 || !row) break;
      // Skipped rows must still be fetched, since index counts fetched rows and has to stay in
      // step with the drawn positions.
      if (picked.count(index) == 0) continue;
      auto* record = new CFileInfo;
      // A new record starts without a reference; this one passes to the caller through out, or is
      // released below to free a record that could not be filled.
      record->AddRef();
      if (!FillFromRow(*row.Get(), *record)) {
        record->Release();
        continue;
      }
      out.push_back(record);
      ++taken;
    }
    // Falls short when a picked row could not be filled or the rows ended early. Records taken
    // until then stay in out, so the caller has to release them after a false result too.
    return taken == n;
  } catch (const IBPP::Exception& exception) {
    ovdba::CLogEntry(2) << L"CPLGenLibrary::ReadRandom " << exception;
    return false;
  }
}

// Sorted by last use, newest first, so the limit cuts off the titles played longest ago. The limit
// applies to the size of ids, which is not cleared: entries already in it count.
bool CPLGenLibrary::ReadRecentlyPlayed(int limit, std::vector<int>& ids) {
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  try {
    TOVDBColumnsOfInterest columns;
    columns.set(ovdbciStreamFlags);
    columns.set(ovdbciFileID);
    TOVDBPtr<CRead> read = Query(connection.Get(), Analysed(), columns, ovdbciLastUseTm, true);
    if (!read || read->Execute(0) < 0) return false;
    while (static_cast<int>(ids.size()) < limit) {
      TOVDBPtr<IOVDBDataSet> row;
      if (read->Fetch(&row) != 0 || !row) break;
      DWORD flags = 0;
      int id = 0;
      if (row->GetStreamFlags(flags) != 0 || (flags & 1) == 0 || row->GetFileID(id) != 0) continue;
      ids.push_back(id);
    }
    return true;
  } catch (const IBPP::Exception& exception) {
    ovdba::CLogEntry(2) << L"CPLGenLibrary::ReadRecentlyPlayed " << exception;
    return false;
  }
}

// Fetches all visible audio titles and sorts out the analysed ones row by row, instead of putting
// the flag into the condition. The ids are appended to what the list already holds.
bool CPLGenLibrary::ReadUnanalysedAudioIds(std::vector<int>& ids) {
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  try {
    TOVDBColumnsOfInterest columns;
    columns.set(ovdbciStreamFlags);
    columns.set(ovdbciFileID);
    TOVDBPtr<CRead> read =
        Query(connection.Get(), And(And(Audio(), Visible()), OnLocalDisks(2)), columns);
    if (!read || read->Execute(0) < 0) return false;
    for (;;) {
      TOVDBPtr<IOVDBDataSet> row;
      if (read->Fetch(&row) != 0 || !row) break;
      DWORD flags = 0;
      int id = 0;
      if (row->GetFileID(id) != 0) continue;
      // A title without stream values has no flags and is not analysed.
      if (row->GetStreamFlags(flags) == 0 && (flags & 1) != 0) continue;
      ids.push_back(id);
    }
    return true;
  } catch (const IBPP::Exception& exception) {
    ovdba::CLogEntry(2) << L"CPLGenLibrary::ReadUnanalysedAudioIds " << exception;
    return false;
  }
}

// An unknown id and a failed query both give false.
bool CPLGenLibrary::LoadFileInfoById(int fileId, CFileInfo& record) {
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  try {
    TOVDBPtr<IOVDBCondition> condition = NumberColumn(ovdbciFileID, fileId, ovdbcmpEqual);
    TOVDBPtr<CRead> read = Query(connection.Get(), condition, RecordColumns());
    if (!read || read->Execute(0) < 0) return false;
    TOVDBPtr<IOVDBDataSet> row;
    if (read->Fetch(&row) != 0 || !row) return false;
    return FillFromRow(*row.Get(), record);
  } catch (const IBPP::Exception& exception) {
    ovdba::CLogEntry(2) << L"CPLGenLibrary::LoadFileInfoById " << exception;
    return false;
  }
}

bool CPLGenLibrary::MarkAnalysed(int fileId, float tempo) {
  float stored = 0.0f;
  // A stored tempo wins over the new one: 120 given with 98 stored leaves 98, while 120 with
  // nothing stored is written. The negated comparison also rejects NaN along with zero and
  // negative values. In either case the analysed flag is still set.
  const bool keepTempo = !(tempo > 0.0f) || ReadTempo(fileId, stored);
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  if (!connection) return false;
  return WriteFileRow(*connection.Get(), fileId, [&](IOVDBWrite& write) {
    if (write.AddStreamFlags(1) != 0) return false;
    return keepTempo || write.SetTempo(&tempo) == 0;
  });
}

// False covers a missing row, a failed read and a stored value that is not positive; bpm is then
// 0.
bool CPLGenLibrary::ReadTempo(int fileId, float& bpm) {
  bpm = 0.0f;
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  try {
    TOVDBColumnsOfInterest columns;
    columns.set(ovdbciFileID);
    columns.set(ovdbciTempo);
    TOVDBPtr<CRead> read = Query(connection.Get(), NumberColumn(ovdbciFileID, fileId, ovdbcmpEqual), columns);
    if (!read || read->Execute(0) < 0) return false;
    TOVDBPtr<IOVDBDataSet> row;
    if (read->Fetch(&row) != 0 || !row) return false;
    float value = 0.0f;
    if (row->GetTempo(value) != 0 || !(value > 0.0f)) return false;
    bpm = value;
    return true;
  } catch (const IBPP::Exception& exception) {
    ovdba::CLogEntry(2) << L"CPLGenLibrary::ReadTempo " << exception;
    return false;
  }
}

bool CPLGenLibrary::ClearAnalysed(int fileId) {
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  if (!connection) return false;
  // Removes the flag values 1 and 2 together, whereas MarkAnalysed adds only 1.
  return WriteFileRow(*connection.Get(), fileId, [](IOVDBWrite& write) { return write.RemoveStreamFlags(3) == 0; });
}

bool CPLGenLibrary::ReadAnalysedFileIds(std::vector<int>& ids) {
  // The list is replaced here, unlike in the other id reads, which append; it is empty even when
  // the query fails at once.
  ids.clear();
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  try {
    TOVDBColumnsOfInterest columns;
    columns.set(ovdbciStreamFlags);
    columns.set(ovdbciFileID);
    TOVDBPtr<CRead> read = Query(connection.Get(), Analysed(), columns);
    if (!read || read->Execute(0) < 0) return false;
    for (;;) {
      TOVDBPtr<IOVDBDataSet> row;
      if (read->Fetch(&row) != 0 || !row) break;
      DWORD flags = 0;
      int id = 0;
      if (row->GetStreamFlags(flags) != 0 || (flags & 1) == 0 || row->GetFileID(id) != 0) continue;
      ids.push_back(id);
    }
    return true;
  } catch (const IBPP::Exception& exception) {
    ovdba::CLogEntry(2) << L"CPLGenLibrary::ReadAnalysedFileIds " << exception;
    return false;
  }
}

bool CPLGenLibrary::ReadOldAnalysisIds(std::vector<std::pair<int64_t, int>>& ids) {
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  try {
    TOVDBPtr<CColumnCnd> condition(new (std::nothrow) CColumnCnd());
    if (!condition) return false;
    // The null value with not-equal selects rows where the column is set. The cast is needed to
    // pick the setter for LONGLONG columns, as a bare nullptr has no type to choose by.
    condition->Set(ovdbciLocZerezAV2, static_cast<const LONGLONG*>(nullptr), ovdbcmpNotEqual);
    TOVDBColumnsOfInterest columns;
    columns.set(ovdbciLocZerezAV2);
    columns.set(ovdbciFileID);
    TOVDBPtr<CRead> read = Query(connection.Get(), TOVDBPtr<IOVDBCondition>(condition.Get()), columns);
    if (!read || read->Execute(0) < 0) return false;
    for (;;) {
      TOVDBPtr<IOVDBDataSet> row;
      if (read->Fetch(&row) != 0 || !row) break;
      LONGLONG old = 0;
      int id = 0;
      if (row->GetZerezAV2(old, nullptr, nullptr) != 0 || row->GetFileID(id) != 0) continue;
      // The old analysis id comes first in the pair, the file id second.
      ids.emplace_back(old, id);
    }
    return true;
  } catch (const IBPP::Exception& exception) {
    ovdba::CLogEntry(2) << L"CPLGenLibrary::ReadOldAnalysisIds " << exception;
    return false;
  }
}

// The id is the file id plus one, which keeps 0 free for "no track": file 0 becomes 1 and file 41
// becomes 42. A record without a file id or not analysed gives 0.
uint64_t CPLGenLibrary::GetTrackId(CFileInfo& record) {
  if (!record.HasFileID()) return 0;
  int state = record.GetAnalysisState();
  if (!IsAnalysedState(state)) {
    // Not looked up yet: the library's word, kept in the record.
    CFileInfo fresh;
    // Only a state never looked up is worth a query; a record known to be unanalysed answers 0
    // straight away.
    if (state != eAnalysisNotLookedUp || !LoadFileInfoById(record.GetFileID(), fresh)) return 0;
    state = fresh.GetAnalysisState();
    // Stored even when the answer is negative, so the next call for this record can do without the
    // database.
    record.SetAnalysisState(state);
    if (!IsAnalysedState(state)) return 0;
  }
  // Going through uint32_t prevents sign extension: an id of -1 becomes 4294967296, where widening
  // it directly would wrap to 0 and read as no track.
  return static_cast<uint64_t>(static_cast<uint32_t>(record.GetFileID())) + 1;
}
