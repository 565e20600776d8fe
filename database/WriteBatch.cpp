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
#include <string_view>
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
// The block's variables (the lookup's, FAILED, the last tag names and their
// identifiers (kTagMemoryReturns), the last folder's row (kKeptFolderReturns)
// and, where the block makes folders, FOLDER_ROW, PARENT_ROW, PARENT_FLAGS
// and NEW_DIR) come first in its row, then each record's columns: its folder
// (DIR_ID), its file (FILE_ID), its flags (1: it failed) and the genre,
// artist and album identifiers; then, where the block makes folders, one
// column per folder of its folder loop (kFolderMissing, kFolderThere,
// kFolderMade). A folder loop of its own has DIR_ID, DIR_FLAGS and the four
// folder variables before its folders' columns. RunBlocks counts them from
// the lists it declares.

// The names a list of output columns declares ("A INTEGER, B VARCHAR(9)",
// with or without a leading comma).
int ListedColumns(std::wstring_view list) {
  int columns = 0, depth = 0;
  bool named = false;
  for (wchar_t c : list) {
    if (c == L'(') ++depth;
    if (c == L')') --depth;
    if (c == L',' && depth == 0) {
      columns += named ? 1 : 0;
      named = false;
    } else if (c != L' ') {
      named = true;
    }
  }
  return columns + (named ? 1 : 0);
}
// A record's columns: the letter of each and the variable it takes.
constexpr std::pair<wchar_t, const wchar_t*> kRecordOutputs[] = {
    {L'D', L"DIR_ID"}, {L'F', L"FILE_ID"}, {L'X', L"FAILED"}, {L'G', L"GENRE_ID"}, {L'A', L"ARTIST_ID"}, {L'L', L"ALBUM_ID"}};
constexpr int kRecordColumns = static_cast<int>(std::size(kRecordOutputs));
// Their places among the record's columns (from 0).
constexpr int kRecordFolder = 0, kRecordFile = 1, kRecordFlags = 2, kRecordTags = 3;
constexpr int kRecordFailed = 1;
// What a block's folder loop found of a folder: no row and none made (its
// parent is missing or excluded), a row there before, a row it made.
constexpr int kFolderMissing = 0, kFolderThere = 1, kFolderMade = 2;

// The names of record `index`'s columns ("R3_" and a letter).
void WriteRecordColumn(CSqlStream& out, size_t index, wchar_t column) {
  out << L'R' << static_cast<int32_t>(index) << L'_' << column;
}

// Record `index`'s part that sets its columns of the block's row from the
// block's variables.
void WriteRecordColumns(std::wstring& out, size_t index) {
  for (int c = 0; c < kRecordColumns; ++c) {
    if (c > 0) out += L"; ";
    out += L'R';
    out += std::to_wstring(index);
    out += L'_';
    out += kRecordOutputs[c].first;
    out += L" = ";
    out += kRecordOutputs[c].second;
  }
}

// Folder `index`'s part of a block's folder loop: what the loop found.
void WriteFolderColumn(std::wstring& out, size_t index) {
  out += L"F" + std::to_wstring(index) + L" = IIF(FOLDER_ROW IS NULL, IIF(NEW_DIR IS NULL, " +
         std::to_wstring(kFolderMissing) + L", " + std::to_wstring(kFolderMade) + L"), " +
         std::to_wstring(kFolderThere) + L")";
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
    bool makesFolder = false;  // its block makes the folder (and its missing parents) when it is missing
    bool counted = false;  // the first of a folder not seen: what its lookup met counts
  };
  struct CInBlock {
    size_t index;
    CState state;  // as the block wrote it (the known identifiers applied)
    bool makesFolder = false;
    CReady* ready = nullptr;  // the record as completed
  };
  // A folder of a block's folder loop.
  struct CBlockFolder {
    std::wstring key;  // folderKey below
    CState state;      // a record's, with the folder's text
    bool written = false;  // in the loop (else a block cannot make it)
  };
  // One block: its records, its text and what its execution gave.
  struct CBlock {
    std::vector<CInBlock> chunk;
    bool withFolders = false;  // makes its records' missing folders first
    // Its text: loopText when it is a loop, else the one m_blockTexts keeps
    // (valid until the next block is written).
    std::wstring_view text;
    std::wstring loopText;
    CSqlParameters values;
    size_t recordColumns = 0;  // the records' column sets in its row
    // The folders it makes before its records, parents first, and what its
    // row tells of each. Where the records cannot be one loop beside the
    // folders', the folders are a statement of their own (folderText).
    std::vector<CBlockFolder> folders;
    std::wstring folderText;
    CSqlParameters folderValues;
    std::vector<int> folderFlags;
    bool posted = false;  // its job is posted and not waited for
    std::vector<CBlockRow> rows;
    // Records its writing left to the single path by their folder, for
    // toSingleByFolder when the block is taken: in the records' order,
    // after those of the block before.
    std::vector<std::pair<size_t, std::wstring>> byFolder;
  };
  // The columns of a block's row before its records' (the folder columns
  // follow where it makes folders), and those of a folder loop's row before
  // its folders'.
  static const std::wstring blockLeading =
      std::wstring(kLookupBlockReturns) + L", FAILED INTEGER" + kTagMemoryReturns + kKeptFolderReturns;
  static const std::wstring folderLeading = std::wstring(L"DIR_ID INTEGER, DIR_FLAGS INTEGER") + kFolderBlockReturns;
  static const int blockVariables = ListedColumns(blockLeading);
  static const int blockVariablesWithFolders = blockVariables + ListedColumns(kFolderBlockReturns);
  static const int folderLoopVariables = ListedColumns(folderLeading);
  // The output list of a block of so many records (its one row's columns).
  auto returns = [this](size_t records, bool withFolders) -> const std::wstring& {
    std::wstring& text = m_batchReturns[{records, withFolders}];
    if (!text.empty()) return text;
    CSqlStream out;
    out << blockLeading.c_str();
    if (withFolders) out << kFolderBlockReturns;
    for (size_t i = 0; i < records; ++i) {
      for (const auto& output : kRecordOutputs) {
        out << L", ";
        WriteRecordColumn(out, i, output.first);
        out << L" INTEGER";
      }
    }
    if (withFolders)
      for (size_t i = 0; i < kFolderSlots; ++i) out << L", F" << static_cast<int32_t>(i) << L" INTEGER";
    text = out.Text();
    return text;
  };
  // The output list of a folder loop alone.
  static const std::wstring folderReturns = [] {
    std::wstring text = folderLeading;
    for (size_t i = 0; i < kFolderSlots; ++i) text += L", F" + std::to_wstring(i) + L" INTEGER";
    return text;
  }();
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
  // What the folder loops of this round's blocks gave, per folder (key):
  // kFolderMissing, kFolderThere or kFolderMade.
  std::map<std::wstring, int> folderResults;
  std::set<std::wstring> listed;  // the folders a folder loop of this round has
  // The folders a record's block makes before it: its folder and those of
  // its parents not listed yet nor seen, parents first, up to the volume's
  // root.
  auto foldersOf = [&](const CState& s, std::vector<OvString>& chain) {
    chain.clear();
    const OvString drive = LookupDrive();
    OvString directory = s.directory.Get();
    while (!directory.IsEmpty()) {
      if (listed.count(folderKey(s, &directory)) != 0) break;
      if (!chain.empty() &&
          m_foldersSeen.count(CDBDirectory::CRowCache::Key(directory, static_cast<DWORD>(s.location.Get()),
                                                           s.volumeSerial.Get(), drive)) != 0)
        break;
      chain.push_back(directory);
      directory = detail::ParentDirectoryText(directory);
    }
    std::reverse(chain.begin(), chain.end());
  };
  // The key of the folder a record's folder waits for: the first of its
  // folder and parents, parents first, that a folder loop found missing
  // and could not make; else its own.
  auto waitsFor = [&](const CState& s) {
    std::vector<OvString> up;
    for (OvString directory = s.directory.Get(); !directory.IsEmpty(); directory = detail::ParentDirectoryText(directory))
      up.push_back(directory);
    for (auto it = up.rbegin(); it != up.rend(); ++it) {
      std::wstring key = folderKey(s, &*it);
      auto found = folderResults.find(key);
      if (found != folderResults.end() && found->second == kFolderMissing) return key;
    }
    return folderKey(s);
  };

  // Each record completed (location, source: as the single path completes
  // them, without marking a file that is not found, which the single path
  // does), then sorted: first every record as the lookup finds it; the
  // records whose folder was missing then go again in blocks that make
  // their folders, and their parents' where those are missing too, before
  // their records (a block of another form is another statement to
  // prepare). A folder new to the library so costs no round trip of its
  // own, and each is made once.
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

  // The next block's records and text (none when no record is left).
  auto build = [&](CBlock& out) {
    out.chunk.clear();
    out.rows.clear();
    out.byFolder.clear();
    out.folders.clear();
    out.folderText.clear();
    out.folderValues.Clear();
    out.folderFlags.clear();
    out.withFolders = false;
    out.text = {};
    out.values.Clear();
    detail::CStreamStore& storage = m_batchParts;
    storage.Clear();
    std::vector<const CSqlStream*> parts;
    std::vector<const CSqlStream*> folderParts;
    std::vector<size_t> folderStarts;  // where each folder's parts begin
    std::set<std::wstring> files;  // a file twice goes into the next block: the second sees the first
    std::vector<size_t> recordParts;  // where each record's parts begin
    std::vector<OvString> chain;
    // Fewer records left than a block holds go by a power of two, so that
    // the blocks of one form come in few sizes, each a text the server
    // prepares once.
    size_t room = 0;
    size_t slots = 0;
    if (next < order.size()) {
      const size_t holds = static_cast<size_t>(std::max(GetRecordsPerBlock(), 1));
      const size_t left = order.size() - next;
      // A loop block has room for `holds` records whatever their number
      // (WriteLoopBlock's slots): one text per form and size of block.
      room = std::min(left, holds);
      slots = holds;
      out.withFolders = order[next]->makesFolder;
      // Folders the transaction knows go by their identifier only where all
      // the block's records have one: each mix would be a text of its own,
      // and a new text costs the server more to prepare (10 to 25 ms) than
      // the form saves in a hundred executions. Tags take one form, known or
      // not (CWriteValues::tagIDsOrNames).
      bool allKnown = true;
      for (size_t i = next; i < next + room && allKnown; ++i) {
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
    // A folder of the block's folder loop (its parts keyed to its slot).
    auto addFolder = [&](const CState& s, const OvString& directory) {
      CBlockFolder& folder = out.folders.emplace_back(CBlockFolder{folderKey(s, &directory), s, false});
      listed.insert(folder.key);
      folder.state.directory = directory;
      m_state = folder.state;
      m_bFolderKeySet = false;
      const size_t partsBefore = folderParts.size();
      const size_t streamsBefore = storage.Used();
      try {
        folder.written = WriteBlockFolderParts(directory, storage, folderParts);
      } catch (const IBPP::Exception&) {
        folder.written = false;
      }
      if (!folder.written) {
        folderParts.resize(partsBefore);
        return;
      }
      CSqlStream& own = storage.Next();  // the slot's column, written by the loop
      std::wstring column;
      WriteFolderColumn(column, 0);
      own << column;
      folderParts.push_back(&own);
      storage.ScopeKeys(streamsBefore, static_cast<uint16_t>(folderStarts.size()));
      folderStarts.push_back(partsBefore);
    };
    // (The first block's records not carried may leave it short of those
    // completed: it takes the next.)
    while ((next < order.size() || (complete(1), next < order.size())) && out.chunk.size() < room) {
      CReady& r = *order[next];
      m_state = r.state;
      m_bFolderKeySet = false;
      const std::wstring fileKey = r.folder + L"|" + Upper(m_state.fileName.Get());
      if (files.count(fileKey) != 0) break;  // the block ends before it
      if (r.makesFolder) {
        // Its folder and missing parents go into the block's folder loop
        // before it; a record whose folders do not fit starts the next
        // block (or, alone, goes to the single path).
        foldersOf(r.state, chain);
        if (out.folders.size() + chain.size() > kFolderSlots) {
          if (!out.chunk.empty()) break;
          ++next;
          out.byFolder.emplace_back(r.index, r.folder);
          continue;
        }
        for (const OvString& directory : chain) addFolder(r.state, directory);
        m_state = r.state;
        m_bFolderKeySet = false;
      }
      const size_t partsBefore = parts.size();
      const size_t streamsBefore = storage.Used();
      bool carried = false;
      try {
        CSqlStream lookup;
        WriteLookup(lookup);
        CSqlStream& start = storage.Next();
        start << kRecordStart;
        parts.push_back(&start);
        CSqlStream& begin = storage.Next();
        begin << L"BEGIN";
        parts.push_back(&begin);
        carried = WriteLookupAndInsertParts(lookup, storage, parts, true);
        // The record's tag names for the records after it, once its
        // statements have run.
        CSqlStream& memory = storage.Next();
        if (carried && WriteTagMemory(m_state.values, memory)) parts.push_back(&memory);
      } catch (const IBPP::Exception&) {
        carried = false;
      }
      ++next;
      if (!carried) {
        parts.resize(partsBefore);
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
        WriteRecordColumns(text, record);
        columns << text;
      }
      parts.push_back(&columns);
      // The record's folder and file name take one parameter each, and the
      // volume's values (and equal field flags) one for the whole block.
      storage.ScopeKeys(streamsBefore, static_cast<uint16_t>(record));
      recordParts.push_back(partsBefore);
      files.insert(fileKey);
      out.chunk.push_back({r.index, m_state, r.makesFolder, &r});
    }
    if (out.chunk.empty()) {
      out.folders.clear();
      return;
    }
    // A folder loop has at least one folder (its text is that of its
    // parts): the first record's own, looked up again if another block has
    // it.
    if (out.withFolders && folderStarts.empty()) {
      const CInBlock& first = out.chunk.front();
      addFolder(first.ready->state, first.ready->state.directory.Get());
      m_state = first.state;
      m_bFolderKeySet = false;
    }
    // Records of one form run as a loop over one copy of their statements
    // (the server prepares and runs it faster than a copy per record);
    // records of several forms each have their copy.
    const auto slotPart = [](size_t slot, std::wstring& text) { WriteRecordColumns(text, slot); };
    const auto folderPart = [](size_t slot, std::wstring& text) { WriteFolderColumn(text, slot); };
    const detail::CLoopRecords recordLoop{&parts, &recordParts, slots, slotPart};
    const detail::CLoopRecords folderLoop{&folderParts, &folderStarts, kFolderSlots, folderPart};
    const bool withFolders = out.withFolders && !folderStarts.empty();
    out.recordColumns = std::max(slots, out.chunk.size());
    if (withFolders && detail::WriteLoopBlocks({folderLoop, recordLoop}, returns(out.recordColumns, true).c_str(),
                                               out.loopText, out.values)) {
      out.text = out.loopText;
    } else {
      out.values.Clear();
      // The folders alone first, then the records as a block that makes none.
      if (withFolders &&
          !detail::WriteLoopBlock(folderParts, folderStarts, folderReturns.c_str(), out.folderText, out.folderValues,
                                  kFolderSlots, folderPart)) {
        out.folderText.clear();
        out.folderValues.Clear();
        out.folders.clear();  // its records find their folders missing
      }
      out.withFolders = false;
      if (detail::WriteLoopBlock(parts, recordParts, returns(out.recordColumns, false).c_str(), out.loopText,
                                 out.values, slots, slotPart)) {
        out.text = out.loopText;
      } else {
        out.values.Clear();
        out.recordColumns = out.chunk.size();
        out.text = m_blockTexts.WriteView(parts, returns(out.chunk.size(), false).c_str(), out.values, true,
                                          detail::ValueSharing::keyed);
      }
    }
    if (!out.folderText.empty()) detail::LogStatement(4, L"CWrite::ExecuteQueued  ", out.folderText, out.folderValues);
    detail::LogStatement(4, L"CWrite::ExecuteQueued  ", out.text, out.values);
  };

  // A block's execution: posted here and run by `execution` (on a thread
  // of its own) after the block before, while the next block is written;
  // the job binds the block's values, executes it and reads its row (one
  // round trip, two where its folders are a statement of their own). A
  // text not prepared yet is prepared when nothing runs.
  const IBPP::Database database = m_pAccess->GetDatabase();
  if (!m_execution) m_execution = std::make_unique<detail::CBackgroundExecution>();
  detail::CBackgroundExecution& execution = *m_execution;
  auto prepared = [this, &database, &execution](std::wstring_view text) {
    IBPP::Statement st = m_prepared.Kept(text, m_transaction);
    if (!st) {
      execution.Idle();
      st = m_prepared.Prepared(database, m_transaction, text);
    }
    return st;
  };
  // The folder columns of a block's row, from `first` on.
  auto readFolders = [](CBlock& block, IBPP::Statement& st, int first) {
    block.folderFlags.clear();
    size_t slot = 0;
    for (const CBlockFolder& folder : block.folders) {
      int32_t flags = kFolderMissing;
      if (folder.written && detail::GetInt32(st, first + static_cast<int>(slot++), flags)) flags = kFolderMissing;
      block.folderFlags.push_back(folder.written ? flags : kFolderMissing);
    }
  };
  auto start = [&](CBlock& block) {
    try {
      IBPP::Statement folders;
      if (!block.folderText.empty()) folders = prepared(block.folderText);
      IBPP::Statement st = prepared(block.text);
      execution.Post([&block, st, folders, readFolders]() mutable {
        if (folders) {
          block.folderValues.Bind(*folders.intf());
          if (!folders->ExecuteOneRow()) return;
          readFolders(block, folders, 1 + folderLoopVariables);
        }
        block.values.Bind(*st.intf());
        if (!st->ExecuteOneRow()) return;
        const int first = 1 + (block.withFolders ? blockVariablesWithFolders : blockVariables);
        for (size_t i = 0; i < block.chunk.size(); ++i) {
          const int column = first + static_cast<int>(i) * kRecordColumns;
          CBlockRow row;
          int32_t flags = 0;
          if (detail::GetInt32(st, column + kRecordFlags, flags)) flags = kRecordFailed;
          row.failed = (flags & kRecordFailed) != 0;
          int32_t folder = 0;
          row.folderFound = !detail::GetInt32(st, column + kRecordFolder, folder);
          row.fileWritten = !detail::GetInt32(st, column + kRecordFile, row.fileID);
          ReadTagIDs(st, column + kRecordTags, row.tagIDs);
          block.rows.push_back(row);
        }
        if (block.withFolders)
          readFolders(block, st, first + static_cast<int>(block.recordColumns) * kRecordColumns);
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
    // What the folder loop found and made (nothing when the block did not
    // run: its records then go alone).
    if (block.folderFlags.size() == block.folders.size()) {
      for (size_t i = 0; i < block.folders.size(); ++i) {
        const CBlockFolder& folder = block.folders[i];
        const int flags = block.folderFlags[i];
        int& result = folderResults[folder.key];
        result = std::max(result, flags);
        if (flags == kFolderMissing) continue;
        m_state = folder.state;
        m_bFolderKeySet = false;
        NoteFolderSeen();
        // The folder's rows as the directory objects may have read them
        // before are read again.
        if (flags == kFolderMade)
          m_directoryRows.Forget(m_state.directory.Get(), static_cast<DWORD>(m_state.location.Get()),
                                 m_state.volumeSerial.Get(), LookupDrive());
      }
    }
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
        // A folder a block made, or one it could not make, was missing.
        const auto made = folderResults.find(in.ready->folder);
        NoteFolderNew(!row.folderFound || (in.makesFolder && made != folderResults.end() && made->second == kFolderMade));
      }
      if (!row.failed && row.folderFound) NoteFolderSeen();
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
        // makes it, the others follow in the next round's blocks. Below a
        // parent no block could make (the volume's root missing, an
        // excluded parent), the first record below that parent makes it
        // with its folder, and the records of its sibling folders follow
        // in blocks that make their folders under it.
        toSingleByFolder(in.index, waitsFor(in.state));
        continue;
      }
      round.single.push_back(in.index);
    }
  };

  // The blocks one after the other on the server; while one runs, the next
  // is written and the one before taken. What a block's row tells is so
  // known only after the next block is written: that block uses no folder
  // or tag identifier the row gave (it looks them up as a block of its own
  // would; a folder an earlier block of the round makes is not made again),
  // and what the writing left to the single path waits in the block for
  // its turn (byFolder).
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

// One folder of a block's folder loop, as the single path's lookup block
// makes a missing folder: when the folder has no row of any type, its row
// is made under its parent's (when that is there and not excluded). The
// variables start empty for each folder. False when the folder is not one
// a block can make.
bool CWrite::WriteBlockFolderParts(const OvString& directory, detail::CStreamStore& storage,
                                   std::vector<const CSqlStream*>& parts) {
  const CState& s = m_state;
  const OvString drive = LookupDrive();
  CSqlStream& condition = storage.Next();
  if (!CDBDirectory::WriteRowCondition(condition, directory, s.volumeSerial.Get(),
                                       static_cast<DWORD>(s.location.Get()), drive))
    return false;
  std::vector<const CSqlStream*> making;
  if (!WriteFolderMaking(storage, condition, drive, true, making, true)) return false;
  CSqlStream& start = storage.Next();
  start << L"DIR_ID = NULL; DIR_FLAGS = NULL";
  parts.push_back(&start);
  parts.insert(parts.end(), making.begin(), making.end());
  return true;
}

}  // namespace ovdba
