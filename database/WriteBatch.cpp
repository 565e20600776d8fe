// The update object's queued records: several new files per statement.
//
// A block holds, for each record, the lookup of its folder and file and,
// when the folder is there and the file is not, the file's insert, update
// and stream or picture rows: the statements the single path's lookup block
// runs for one record. Each record's part is a block of its own with a
// WHEN ANY handler, so a record that fails leaves nothing (the handler's
// block is undone by the server) and the records after it are still
// written. The block gives one row, with its execution: per record its
// folder, its file, whether it failed and the tag identifiers the insert
// used. Every record the block did not write
// goes through Execute, which does everything it does for a single record
// (folders, existing files, the repetition frame, the result).

#include "database/Write.h"

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "database/DBAccess.h"
#include "database/Directory.h"
#include "database/EngineLog.h"
#include "database/FileInfo.h"
#include "database/detail/BackgroundExecution.h"
#include "database/detail/WriteSupport.h"
#include "foundation/TextCase.h"

namespace ovdba {

namespace {

// The block's variables start empty for every record: a lookup without a
// row leaves them as they are.
constexpr const wchar_t kRecordStart[] =
    L"DIR_ID = NULL; DIR_FLAGS = NULL; FOUND_FILE = NULL; STORED = NULL; VISUAL_ROW = NULL; STREAM_ROW = NULL; "
    L"FILE_ID = NULL; GENRE_ID = NULL; ARTIST_ID = NULL; ALBUM_ID = NULL; FAILED = 0";
constexpr const wchar_t kRecordHandler[] = L"WHEN ANY DO BEGIN FAILED = 1; FILE_ID = NULL; END";
// The block's variables (the lookup's, FAILED and, where records may make
// their folders, FOLDER_ROW, PARENT_ROW, PARENT_FLAGS and NEW_DIR) come
// first in its row, then each record's columns: its folder (DIR_ID), its
// file (FILE_ID), its flags (1: it failed, 2: its part made the folder, 4:
// its part found neither the folder nor its parent) and the genre, artist
// and album identifiers.
constexpr int kBlockVariables = 11;
constexpr int kBlockVariablesWithFolders = 15;
// A record's columns: the letter of each and the variable it takes.
constexpr std::pair<wchar_t, const wchar_t*> kRecordOutputs[] = {
    {L'D', L"DIR_ID"}, {L'F', L"FILE_ID"}, {L'X', L"FAILED"}, {L'G', L"GENRE_ID"}, {L'A', L"ARTIST_ID"}, {L'L', L"ALBUM_ID"}};
constexpr int kRecordColumns = static_cast<int>(std::size(kRecordOutputs));
// Their places among the record's columns (from 0).
constexpr int kRecordFolder = 0, kRecordFile = 1, kRecordFlags = 2, kRecordTags = 3;
constexpr int kRecordFailed = 1;
constexpr int kRecordMadeFolder = 2;
constexpr int kRecordParentMissing = 4;

// The names of record `index`'s columns ("R3_" and a letter).
void WriteRecordColumn(CSqlStream& out, size_t index, wchar_t column) {
  out << L'R' << static_cast<int32_t>(index) << L'_' << column;
}

// Record `index`'s part that sets its columns of the block's row from the
// block's variables; `makesFolder`: its part may make its folder.
void WriteRecordColumns(std::wstring& out, size_t index, bool makesFolder) {
  for (int c = 0; c < kRecordColumns; ++c) {
    if (c > 0) out += L"; ";
    out += L'R';
    out += std::to_wstring(index);
    out += L'_';
    out += kRecordOutputs[c].first;
    out += L" = ";
    out += kRecordOutputs[c].second;
    if (c == kRecordFlags && makesFolder) {
      out += L" + IIF(NEW_DIR IS NULL, 0, " + std::to_wstring(kRecordMadeFolder) +
             L") + IIF(DIR_ID IS NULL AND FOLDER_ROW IS NULL AND PARENT_ROW IS NULL AND NEW_DIR IS NULL, " +
             std::to_wstring(kRecordParentMissing) + L", 0)";
    }
  }
}

// Folder and file names as keys that ignore letter case the way the
// server's file-system collation does (beyond ASCII too).
std::wstring Upper(const OvString& text) {
  return sonvera::text::Upper(std::wstring_view(static_cast<const wchar_t*>(text), static_cast<size_t>(text.GetLength())));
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

int CWrite::GetRecordsPerBlock() const {
  if (m_nRecordsPerBlock > 0) return m_nRecordsPerBlock;
  // Full blocks from the first record on: a block of one form runs as a
  // loop over one copy of its statements with room for all its records,
  // one text whatever their number, which the server prepares in about the
  // time of a smaller one.
  return kMaxRecordsPerBlock;
}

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
  // A failure ends the transaction (what was written before it is kept).
  // Blocks run ahead of the single records, so a record written after the
  // last failure in the queue's order may have gone before it: it stays on
  // a started transaction, as it would have one by one, for Commit.
  size_t afterFailure = 0;
  for (size_t i = out.size(); i > 0 && out[i - 1].result == 0; --i) ++afterFailure;
  if (afterFailure > 0 && afterFailure < out.size() && (!m_transaction || !m_transaction->Started())) {
    try {
      EnsureTransaction();
    } catch (const IBPP::Exception& e) {
      CLogEntry(3) << L"CWrite::ExecuteQueued: no transaction after the failure :\n" << e;
    }
  }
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

// What a block's row gave for one of its records.
struct CWrite::CBlockRow {
  bool failed = false;
  bool folderFound = false, fileWritten = false;
  bool newFolder = false;  // its part made the folder
  bool parentMissing = false;  // its part found no row of the folder nor of its parent
  int32_t fileID = 0;
  COptional<int32_t> tagIDs[3];  // genre, artist, album
};

void CWrite::RunBlocks(CBatchRound& round) {
  // A record completed for a block: its values as the single path would
  // have them before the lookup.
  struct CReady {
    size_t index;
    CState state;
    std::wstring folder;  // folderKey below
    bool makesFolder = false;  // its part makes the folder when it is missing
    bool counted = false;  // the first of a folder not seen: what its lookup met counts
  };
  struct CInBlock {
    size_t index;
    CState state;  // as the block wrote it (the known identifiers applied)
    bool makesFolder = false;
    CReady* ready = nullptr;  // the record as completed
  };
  // One block: its records, its text and what its execution gave.
  struct CBlock {
    std::vector<CInBlock> chunk;
    bool withFolders = false;  // declares the folder-making variables
    // Its text: loopText when it is a loop, else the one m_blockTexts keeps
    // (valid until the next block is written).
    std::wstring_view text;
    std::wstring loopText;
    CSqlParameters values;
    bool posted = false;  // its job is posted and not waited for
    std::vector<CBlockRow> rows;
    // Records its writing left to the single path by their folder, for
    // toSingleByFolder when the block is taken: in the records' order,
    // after those of the block before.
    std::vector<std::pair<size_t, std::wstring>> byFolder;
  };
  // The output list of a block of so many records (its one row's columns).
  auto returns = [this](size_t records, bool withFolders) -> const std::wstring& {
    std::wstring& text = m_batchReturns[{records, withFolders}];
    if (!text.empty()) return text;
    CSqlStream out;
    out << kLookupBlockReturns << L", FAILED INTEGER";
    if (withFolders) out << kFolderBlockReturns;
    for (size_t i = 0; i < records; ++i) {
      for (const auto& output : kRecordOutputs) {
        out << L", ";
        WriteRecordColumn(out, i, output.first);
        out << L" INTEGER";
      }
    }
    text = out.Text();
    return text;
  };
  std::set<std::wstring> newFolders;  // folders whose first record the single path writes this round
  // The key of `directory` (the record's folder when absent) on the
  // record's volume.
  auto folderKey = [](const CState& s, const OvString* directory = nullptr) {
    OvString root = s.root.Get();
    root.TrimRight(L"\\/");
    return std::to_wstring(s.location.Get()) + L"|" + std::to_wstring(s.volumeSerial.Get()) + L"|" + Upper(root) +
           L"|" + Upper(directory ? *directory : s.directory.Get());
  };
  // A record the blocks leave to the single path because of its folder: the
  // folder's first record now, the others once it is there.
  auto toSingleByFolder = [&](size_t index, const std::wstring& folder) {
    if (newFolders.insert(folder).second)
      round.single.push_back(index);
    else
      round.later.push_back(index);
  };

  // Each record completed (location, source: as the single path completes
  // them, without marking a file that is not found, which the single path
  // does), then sorted: first every record as the lookup finds it; the
  // records whose folder was missing then go again, each ready to make its
  // folder (the first of a folder makes it, the others find it), in blocks
  // of their own form (a block of another form is another statement to
  // prepare). A folder new to the library so costs no round trip of its
  // own.
  //
  // While the folders met lately were mostly new, the records of folders
  // not seen go to those blocks at once (their lookup finds a folder that
  // is there after all). The choice is the folder's, so that the records
  // of one file stay in their order.
  //
  // The records are completed as the blocks need them: those of the first
  // block before it is written, the others while it runs. All of them are
  // sorted before the first block's row is taken, so that what the rows
  // tell sorts none of them.
  std::vector<CReady> ready;
  ready.reserve(round.pending.size());  // `order` and `makers` point into it
  std::vector<CReady*> order;
  order.reserve(round.pending.size());
  std::vector<CReady*> makers;  // the records that found no folder, in their order
  const bool mostlyNew = m_nNewFolderScore > 0;
  std::set<std::wstring> counted;
  size_t completed = 0;  // of round.pending
  size_t next = 0;       // the next of `order` for a block
  // Completes and sorts the records until `order` holds `wanted` from `next`
  // on, or every record is (kAll).
  constexpr size_t kAll = std::numeric_limits<size_t>::max();
  auto complete = [&](size_t wanted) {
    if (completed == round.pending.size()) return;
    struct CMemoScope {
      CVolumeMemo& memo;
      explicit CMemoScope(CVolumeMemo& m) : memo(m) { memo = CVolumeMemo{}; }
      ~CMemoScope() { memo = CVolumeMemo{}; }
    } volumes(m_volumeMemo);
    m_volumeMemo.active = true;
    while (completed < round.pending.size() && order.size() - next < wanted) {
      const size_t index = round.pending[completed++];
      const CState& given = (*round.records)[index];
      if (!BlockCanCarry(given)) {
        round.single.push_back(index);
        continue;
      }
      m_state = given;
      try {
        m_bBatchProbe = true;
        PrepareValues();
        m_bBatchProbe = false;
      } catch (const IBPP::Exception&) {
        m_bBatchProbe = false;
        round.single.push_back(index);
        continue;
      }
      m_state.values.tagIDsOrNames = true;
      CReady& r = ready.emplace_back(CReady{index, m_state, folderKey(m_state)});
      const bool seen = m_foldersSeen.count(FolderKey()) != 0;
      r.counted = !seen && counted.insert(r.folder).second;
      r.makesFolder = mostlyNew && !seen;
      (r.makesFolder ? makers : order).push_back(&r);
    }
  };
  complete(static_cast<size_t>(GetRecordsPerBlock()));
  if (ready.empty()) return;
  EnsureTransaction();
  std::map<std::wstring, bool> makeable;  // per folder: whether a block can make it

  // The next block's records and text (none when no record is left).
  auto build = [&](CBlock& out) {
    out.chunk.clear();
    out.rows.clear();
    out.byFolder.clear();
    out.withFolders = false;
    out.text = {};
    out.values.Clear();
    detail::CStreamStore& storage = m_batchParts;
    storage.Clear();
    std::vector<const CSqlStream*> parts;
    std::set<std::wstring> files;  // a file twice goes into the next block: the second sees the first
    std::vector<size_t> recordParts;  // where each record's parts begin
    // A record whose part may make its folder names more tables than its
    // file's statements alone: it takes more of the block's room, so that a
    // block stays within what the server prepares.
    //
    // Fewer records left than a block holds go by a power of two, so that
    // the blocks of one form come in few sizes, each a text the server
    // prepares once.
    int halves = 0;
    int room = 0;
    size_t slots = 0;
    if (next < order.size()) {
      const int weight = order[next]->makesFolder ? kFolderMakingHalves : kRecordHalves;
      const size_t holds = static_cast<size_t>(std::max(GetRecordsPerBlock() * kRecordHalves / weight, 1));
      const size_t left = order.size() - next;
      // A loop block has room for `holds` records whatever their number
      // (WriteLoopBlock's slots): one text per form and size of block.
      const size_t records = std::min(left, holds);
      slots = holds;
      room = static_cast<int>(records) * weight;
      // Folders the transaction knows go by their identifier only where all
      // the block's records have one: each mix would be a text of its own,
      // and a new text costs the server more to prepare (10 to 25 ms) than
      // the form saves in a hundred executions. Tags take one form, known or
      // not (CWriteValues::tagIDsOrNames).
      bool allKnown = true;
      for (size_t i = next; i < next + records && allKnown; ++i) {
        m_state = order[i]->state;
        m_bFolderKeySet = false;
        allKnown = KnownFolder() != nullptr;
      }
      m_bKnownFolderForm = allKnown;
    }
    struct CFormScope {
      bool& form;
      ~CFormScope() { form = true; }
    } formScope{m_bKnownFolderForm};
    // (The first block's records not carried may leave it short of those
    // completed: it takes the next.)
    while ((next < order.size() || (complete(1), next < order.size())) && halves < room) {
      CReady& r = *order[next];
      m_state = r.state;
      m_bFolderKeySet = false;
      const int weight = r.makesFolder ? kFolderMakingHalves : kRecordHalves;
      if (halves > 0 && halves + weight > room) break;  // it starts the next block
      const std::wstring fileKey = r.folder + L"|" + Upper(m_state.fileName.Get());
      if (files.count(fileKey) != 0) break;  // the block ends before it
      const size_t partsBefore = parts.size();
      const size_t streamsBefore = storage.Used();
      bool carried = false;
      bool folderMade = false;
      try {
        CSqlStream lookup;
        WriteLookup(lookup);
        CSqlStream& start = storage.Next();
        start << kRecordStart;
        parts.push_back(&start);
        CSqlStream& begin = storage.Next();
        begin << L"BEGIN";
        parts.push_back(&begin);
        const size_t lookupPart = parts.size();
        carried = WriteLookupAndInsertParts(lookup, storage, parts);
        if (carried && r.makesFolder) {
          auto it = makeable.find(r.folder);
          if (it == makeable.end() || it->second) {
            folderMade = WriteFolderParts(storage, parts, lookupPart + 1);
            if (it == makeable.end()) makeable.emplace(r.folder, folderMade);
          }
          carried = folderMade;
        }
      } catch (const IBPP::Exception&) {
        carried = false;
      }
      ++next;
      if (!carried) {
        parts.resize(partsBefore);
        if (r.makesFolder && !folderMade)
          out.byFolder.emplace_back(r.index, r.folder);  // a folder the block cannot make
        else
          round.single.push_back(r.index);
        continue;
      }
      CSqlStream& handler = storage.Next();
      handler << kRecordHandler;
      parts.push_back(&handler);
      CSqlStream& end = storage.Next();
      end << L"END";
      parts.push_back(&end);
      // The record's columns of the block's row.
      CSqlStream& columns = storage.Next();
      const size_t record = out.chunk.size();
      {
        std::wstring text;
        WriteRecordColumns(text, record, r.makesFolder);
        columns << text;
      }
      parts.push_back(&columns);
      // The record's folder and file name take one parameter each, and the
      // volume's values (and equal field flags) one for the whole block.
      storage.ScopeKeys(streamsBefore, static_cast<uint16_t>(record));
      recordParts.push_back(partsBefore);
      files.insert(fileKey);
      halves += weight;
      out.withFolders = out.withFolders || r.makesFolder;
      out.chunk.push_back({r.index, m_state, r.makesFolder, &r});
    }
    if (out.chunk.empty()) return;
    // Records of one form run as a loop over one copy of their statements
    // (the server prepares and runs it faster than a copy per record);
    // records of several forms each have their copy.
    const bool withFolders = out.withFolders;
    const auto slotPart = [withFolders](size_t slot, std::wstring& text) { WriteRecordColumns(text, slot, withFolders); };
    if (detail::WriteLoopBlock(parts, recordParts, returns(std::max(slots, out.chunk.size()), withFolders).c_str(),
                               out.loopText, out.values, slots, slotPart)) {
      out.text = out.loopText;
    } else {
      out.values.Clear();
      out.text = m_blockTexts.WriteView(parts, returns(out.chunk.size(), withFolders).c_str(), out.values, true,
                                        detail::ValueSharing::keyed);
    }
    detail::LogStatement(4, L"CWrite::ExecuteQueued  ", out.text, out.values);
  };

  // A block's execution: posted here and run by `execution` (on a thread
  // of its own) after the block before, while the next block is written;
  // the job binds the block's values, executes it and reads its row (one
  // round trip). A text not prepared yet is prepared when nothing runs.
  const IBPP::Database database = m_pAccess->GetDatabase();
  if (!m_execution) m_execution = std::make_unique<detail::CBackgroundExecution>();
  detail::CBackgroundExecution& execution = *m_execution;
  auto start = [this, &database, &execution](CBlock& block) {
    try {
      IBPP::Statement st = m_prepared.Kept(block.text, m_transaction);
      if (!st) {
        execution.Idle();
        st = m_prepared.Prepared(database, m_transaction, block.text);
      }
      execution.Post([&block, st]() mutable {
        block.values.Bind(*st.intf());
        if (!st->ExecuteOneRow()) return;
        const int first = 1 + (block.withFolders ? kBlockVariablesWithFolders : kBlockVariables);
        for (size_t i = 0; i < block.chunk.size(); ++i) {
          const int column = first + static_cast<int>(i) * kRecordColumns;
          CBlockRow row;
          int32_t flags = 0;
          if (detail::GetInt32(st, column + kRecordFlags, flags)) flags = kRecordFailed;
          row.failed = (flags & kRecordFailed) != 0;
          row.newFolder = (flags & kRecordMadeFolder) != 0;
          row.parentMissing = (flags & kRecordParentMissing) != 0;
          int32_t folder = 0;
          row.folderFound = !detail::GetInt32(st, column + kRecordFolder, folder);
          row.fileWritten = !detail::GetInt32(st, column + kRecordFile, row.fileID);
          ReadTagIDs(st, column + kRecordTags, row.tagIDs);
          block.rows.push_back(row);
        }
      });
      block.posted = true;
    } catch (const IBPP::Exception& e) {
      CLogEntry(3) << L"CWrite::ExecuteQueued: the block was not run, its records go one by one :\n" << e;
    }
  };
  auto finish = [&execution](CBlock& block) {
    if (!block.posted) return;
    block.posted = false;
    try {
      execution.Wait();
    } catch (const IBPP::Exception& e) {
      // The single path runs its records and reports what goes wrong.
      block.rows.clear();
      CLogEntry(3) << L"CWrite::ExecuteQueued: the block was not run, its records go one by one :\n" << e;
    }
  };

  // What the rows say, in the records' order: written, or for the single
  // path now or in the next round.
  auto take = [&](CBlock& block) {
    for (const auto& [index, folder] : block.byFolder) toSingleByFolder(index, folder);
    std::vector<CInBlock>& chunk = block.chunk;
    // Without the block's row (it was not run) every record goes alone.
    if (block.rows.size() != chunk.size()) {
      for (const CInBlock& in : chunk) round.single.push_back(in.index);
      return;
    }
    for (size_t i = 0; i < chunk.size(); ++i) {
      const CBlockRow& row = block.rows[i];
      CInBlock& in = chunk[i];
      m_state = in.state;
      m_bFolderKeySet = false;  // the key is this record's
      if (!row.failed && in.ready != nullptr && in.ready->counted) {
        in.ready->counted = false;
        // A folder its part made, or one it could not make, was missing.
        NoteFolderNew(!row.folderFound || (in.makesFolder && row.newFolder));
      }
      if (!row.failed && row.folderFound) NoteFolderSeen();
      if (in.makesFolder) {
        // The folder's rows as the directory objects may have read them
        // before are read again.
        m_directoryRows.Forget(m_state.directory.Get(), static_cast<DWORD>(m_state.location.Get()),
                               m_state.volumeSerial.Get(), LookupDrive());
      }
      if (!row.failed && row.fileWritten) {
        CWriteValues& v = in.state.values;
        NoteTagIDs(v, row.tagIDs);
        if (CanInsertWhole(v)) m_bNoNameRows = true;
        (*round.results)[in.index] = CQueuedResult{0, row.fileID};
        m_bExecuted = true;
        ++m_nWrittenByBlocks;
        continue;
      }
      if (!row.failed && !row.folderFound) {
        if (!in.makesFolder && in.ready != nullptr) {
          // The folder-making blocks take it (and leave it to the single
          // path when they cannot make its folder).
          in.ready->makesFolder = true;
          makers.push_back(in.ready);
          continue;
        }
        // No such folder yet (nor could a block make it): its first record
        // makes it, the others follow in the next round's blocks. Without
        // the folder's parent, the first record below that parent makes
        // the parents with its folder, and the records of its sibling
        // folders follow in blocks that make their folders under it.
        if (in.makesFolder && row.parentMissing) {
          const OvString parent = detail::ParentDirectoryText(in.state.directory.Get());
          toSingleByFolder(in.index, folderKey(in.state, &parent));
        } else {
          toSingleByFolder(in.index, folderKey(in.state));
        }
        continue;
      }
      round.single.push_back(in.index);
    }
  };

  // The blocks one after the other on the server; while one runs, the next
  // is written and the one before taken. What a block's row tells is so
  // known only after the next block is written: that block uses no folder
  // or tag identifier the row gave (it looks them up as a block of its own
  // would), and what the writing left to the single path waits in the block
  // for its turn (byFolder).
  //
  // The next block is posted before the current one's row is waited for,
  // so that the server runs it as soon as it has given that row.
  auto runAll = [&]() {
    CBlock blocks[2];
    // However the blocks end, the jobs that use them have run before.
    struct CSettled {
      detail::CBackgroundExecution& execution;
      ~CSettled() { execution.Settle(); }
    } settled{execution};
    CBlock* current = &blocks[0];
    CBlock* following = &blocks[1];
    build(*current);
    if (!current->chunk.empty()) start(*current);
    complete(kAll);
    while (!current->chunk.empty()) {
      build(*following);
      if (!following->chunk.empty()) start(*following);
      finish(*current);
      take(*current);
      std::swap(current, following);
    }
  };
  runAll();
  if (makers.empty()) return;
  order.swap(makers);
  next = 0;
  runAll();
}

void CWrite::NoteFolderNew(bool wasNew) {
  m_nNewFolderScore = std::clamp(m_nNewFolderScore + (wasNew ? 1 : -1), -kNewFolderScoreBound, kNewFolderScoreBound);
}

// The folder-making parts of a record whose folder may be missing, as the
// single path's lookup block writes them: when the lookup found no folder
// row of the record's type and the folder has no row of any type, its row
// is made under its parent's (when that is there and not excluded), before
// the file's statements, which then write into it. Inserted at `at`, after
// the lookup. False when the folder is not one the block can make.
bool CWrite::WriteFolderParts(detail::CStreamStore& storage, std::vector<const CSqlStream*>& parts, size_t at) {
  const CState& s = m_state;
  const OvString drive = LookupDrive();
  CSqlStream& condition = storage.Next();
  if (!CDBDirectory::WriteRowCondition(condition, s.directory.Get(), s.volumeSerial.Get(),
                                       static_cast<DWORD>(s.location.Get()), drive))
    return false;
  // The variables of the record before are not this record's.
  std::vector<const CSqlStream*> making;
  if (!WriteFolderMaking(storage, condition, drive, true, making)) return false;
  parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(at), making.begin(), making.end());
  return true;
}

}  // namespace ovdba
