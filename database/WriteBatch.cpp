// The update object's queued records: several new files per statement.
//
// A block holds, for each record, the lookup of its folder and file and,
// when the folder is there and the file is not, the file's insert, update
// and stream or picture rows: the statements the single path's lookup block
// runs for one record. Each record's part is a block of its own with a
// WHEN ANY handler, so a record that fails leaves nothing (the handler's
// block is undone by the server) and the records after it are still
// written. Each record gives one row: its index, whether it failed, and the
// lookup's and the insert's variables. Every record the block did not write
// goes through Execute, which does everything it does for a single record
// (folders, existing files, the repetition frame, the result).

#include "database/Write.h"

#include <algorithm>
#include <cwctype>
#include <set>
#include <string>

#include "database/DBAccess.h"
#include "database/EngineLog.h"
#include "database/detail/WriteSupport.h"

namespace ovdba {

namespace {

// The block's variables start empty for every record: a lookup without a
// row leaves them as they are.
constexpr const wchar_t kRecordStart[] =
    L"DIR_ID = NULL; DIR_FLAGS = NULL; FOUND_FILE = NULL; STORED = NULL; VISUAL_ROW = NULL; STREAM_ROW = NULL; "
    L"FILE_ID = NULL; GENRE_ID = NULL; ARTIST_ID = NULL; ALBUM_ID = NULL; FAILED = 0; REC = ";
constexpr const wchar_t kRecordHandler[] = L"WHEN ANY DO BEGIN FAILED = 1; FILE_ID = NULL; END";
// Columns of a record's row after those of the lookup's block.
constexpr int kColumnRecord = 11;
constexpr int kColumnFailed = 12;

std::wstring Upper(const OvString& text) {
  std::wstring out(static_cast<const wchar_t*>(text), static_cast<size_t>(text.GetLength()));
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return out;
}

}  // namespace

// One pass over the records still to write: those for blocks, and what the
// blocks leave to the single path (now, or after it has made a folder).
struct CWrite::CBatchRound {
  std::vector<CState>* records = nullptr;
  std::vector<CQueuedResult>* results = nullptr;
  std::vector<size_t> pending;  // for blocks, in their order
  std::vector<size_t> single;   // for Execute after this round's blocks
  std::vector<size_t> later;    // for the next round: their folder's first record makes it
};

HRESULT CWrite::QueueExecution() {
  m_queued.push_back(m_state);
  m_state = CState();
  return 0;
}

// Each record's part of a block names about fifteen tables and procedures;
// Firebird prepares no statement of more than 256 such contexts, and a
// block it refuses sends every record of the round alone.
void CWrite::SetRecordsPerBlock(int records) { m_nRecordsPerBlock = std::clamp(records, 1, kMaxRecordsPerBlock); }

bool CWrite::BlockCanCarry(const CState& s) {
  // What the single path does between the lookup and the file's statements
  // (folder flags, backups, links, the connection's user) stays there.
  const CWriteValues& v = s.values;
  return v.fileID.IsAbsent() && s.directoryFlagsSet.IsAbsent() && s.directoryFlagsClear.IsAbsent() &&
         s.backupPath.IsAbsent() && s.backupTime.IsAbsent() && s.backupMark == 0 && v.hardLinkBase.IsAbsent() &&
         !v.userBySwitch;
}

HRESULT CWrite::ExecuteQueued(std::vector<CQueuedResult>* results) {
  std::vector<CState> records;
  records.swap(m_queued);
  std::vector<CQueuedResult> out(records.size());
  CBatchRound round;
  round.records = &records;
  round.results = &out;
  for (size_t i = 0; i < records.size(); ++i) round.pending.push_back(i);
  while (!round.pending.empty()) {
    RunBlocks(round);
    std::sort(round.single.begin(), round.single.end());
    for (size_t index : round.single) {
      m_state = records[index];
      CQueuedResult& r = out[index];
      r.result = Execute();
      int id = -1;
      r.fileID = r.result == 0 && GetFileID(id) == 0 ? id : -1;
    }
    round.single.clear();
    round.pending.swap(round.later);
    round.later.clear();
  }
  m_state = CState();
  m_lastFileID.Reset();
  if (!out.empty() && out.back().fileID >= 0) m_lastFileID = static_cast<int32_t>(out.back().fileID);
  HRESULT first = 0;
  for (const CQueuedResult& r : out) {
    if (r.result != 0) {
      first = r.result;
      break;
    }
  }
  if (results) *results = std::move(out);
  return first;
}

void CWrite::RunBlocks(CBatchRound& round) {
  struct CInBlock {
    size_t index;
    CState state;  // as the block wrote it (the known identifiers applied)
  };
  const std::wstring returns = std::wstring(kLookupBlockReturns) + L", REC INTEGER, FAILED INTEGER";
  std::set<std::wstring> newFolders;  // folders whose first record the single path writes this round
  auto folderKey = [](const CState& s) {
    OvString root = s.root.Get();
    root.TrimRight(L"\\/");
    return std::to_wstring(s.location.Get()) + L"|" + std::to_wstring(s.volumeSerial.Get()) + L"|" + Upper(root) +
           L"|" + Upper(s.directory.Get());
  };
  size_t next = 0;
  struct CMemoScope {
    CVolumeMemo& memo;
    explicit CMemoScope(CVolumeMemo& m) : memo(m) { memo = CVolumeMemo{}; }
    ~CMemoScope() { memo = CVolumeMemo{}; }
  };
  while (next < round.pending.size()) {
    std::vector<CInBlock> chunk;
    detail::CStreamStore& storage = m_batchParts;
    storage.Clear();
    std::vector<const CSqlStream*> parts;
    std::set<std::wstring> files;  // a file twice goes into the next block: the second sees the first
    CMemoScope volumes(m_volumeMemo);
    m_volumeMemo.active = true;
    while (next < round.pending.size() && chunk.size() < static_cast<size_t>(m_nRecordsPerBlock)) {
      const size_t index = round.pending[next];
      const CState& given = (*round.records)[index];
      if (!BlockCanCarry(given)) {
        round.single.push_back(index);
        ++next;
        continue;
      }
      m_state = given;
      const size_t partsBefore = parts.size();
      bool carried = false;
      std::wstring fileKey;
      try {
        // Location, source: as the single path completes them, without
        // marking a file that is not found (the single path does that).
        m_bBatchProbe = true;
        PrepareValues();
        m_bBatchProbe = false;
        fileKey = folderKey(m_state) + L"|" + Upper(m_state.fileName.Get());
        if (files.count(fileKey) != 0) break;  // the chunk ends before it
        CSqlStream lookup;
        WriteLookup(lookup);
        CSqlStream& start = storage.Next();
        start << kRecordStart << static_cast<int32_t>(chunk.size());
        parts.push_back(&start);
        CSqlStream& begin = storage.Next();
        begin << L"BEGIN";
        parts.push_back(&begin);
        carried = WriteLookupAndInsertParts(lookup, storage, parts);
      } catch (const IBPP::Exception&) {
        carried = false;
      }
      m_bBatchProbe = false;
      ++next;
      if (!carried) {
        parts.resize(partsBefore);
        round.single.push_back(index);
        continue;
      }
      CSqlStream& handler = storage.Next();
      handler << kRecordHandler;
      parts.push_back(&handler);
      CSqlStream& end = storage.Next();
      end << L"END";
      parts.push_back(&end);
      CSqlStream& suspend = storage.Next();
      suspend << L"SUSPEND;";  // ends in "END" otherwise
      parts.push_back(&suspend);
      files.insert(fileKey);
      chunk.push_back({index, m_state});
    }
    m_volumeMemo = CVolumeMemo{};  // the block's records are complete
    if (chunk.empty()) continue;

    std::vector<char> answered(chunk.size(), 0);
    try {
      CSqlStream block;
      m_blockTexts.Write(parts, returns.c_str(), block, false);
      detail::LogStatement(4, L"CWrite::ExecuteQueued  ", block);
      EnsureTransaction();
      IBPP::Statement st = m_prepared.Run(m_pAccess->GetDatabase(), m_transaction, block);
      while (st->Fetch()) {
        int32_t record = -1;
        if (detail::GetInt32(st, kColumnRecord, record) || record < 0 ||
            static_cast<size_t>(record) >= chunk.size())
          continue;
        CInBlock& in = chunk[static_cast<size_t>(record)];
        answered[static_cast<size_t>(record)] = 1;
        int32_t failed = 0;
        if (detail::GetInt32(st, kColumnFailed, failed)) failed = 1;
        int32_t fileID = 0;
        if (failed == 0 && !detail::GetInt32(st, 7, fileID)) {
          NoteTagIDs(in.state.values, st, 8);
          if (CanInsertWhole(in.state.values)) m_bNoNameRows = true;
          (*round.results)[in.index] = CQueuedResult{0, fileID};
          m_bExecuted = true;
          ++m_nWrittenByBlocks;
          continue;
        }
        int32_t directoryID = 0;
        if (failed == 0 && detail::GetInt32(st, 1, directoryID)) {
          // No such folder yet: its first record makes it, the others follow
          // in the next round's blocks.
          if (newFolders.insert(folderKey(in.state)).second)
            round.single.push_back(in.index);
          else
            round.later.push_back(in.index);
          continue;
        }
        round.single.push_back(in.index);
      }
    } catch (const IBPP::Exception& e) {
      // The single path runs them and reports what goes wrong.
      CLogEntry(3) << L"CWrite::ExecuteQueued: the block was not run, its records go one by one :\n" << e;
    }
    for (size_t i = 0; i < chunk.size(); ++i)
      if (!answered[i]) round.single.push_back(chunk[i].index);
  }
}

}  // namespace ovdba
