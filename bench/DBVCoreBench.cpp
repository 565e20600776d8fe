// The library view core's first fill: how long a core takes from attaching
// a list until every media file of the library is an item in it, beside the
// same SELECT run by isql-fb, the server's own command-line client.
//
// A private server is started on a free loopback port in a temporary folder
// and a library database with the whole schema is created. N generated
// media records (titles, artists, albums, genres, files over a few hundred
// folders of one volume, mp3 and ogg, with stream data) are written through
// the update object, untimed. Then --repeat times: a new view core fills
// from the library (the statement, every row read into an item, the sort by
// title) into a list that only counts.
//
// Baseline: the core's own statement (its text, the values as literals) run
// by isql-fb with its output discarded (OUTPUT /dev/null), the time of one
// run less the time of a run that only connects.
//
// Then the jobs of a filled core, each beside the statement with the same
// WHERE or ORDER BY through isql-fb (goal: the core's job under a fifth of
// the statement's time): a filter change (the titles of one genre), a full
// text search of two words (each in title, artist, album or genre) and a
// sort by another column (artist), each taken back, untimed, before the
// next run.
//
// Run: build/bin/bench_dbvcore [--records N] [--repeat N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBDesign.h"
#include "database/Read.h"
#include "database/Write.h"
#include "database/detail/SqlLiteral.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/ibpp/PrivateServer.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "views/core/DBVCore.h"
#include "views/lists/FVFileItem.h"

using namespace ovdba;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Counts what the core hands over.
class CountingView : public IFTFVContentView {
 public:
  void BeginUpdate(int, CFTFVCore*) override {}
  void EndUpdate(int, CFTFVCore*) override {}
  void InsertItem(CFTFVItem*, CFTFVItem*, CFTFVItem*) override { ++rows; }
  void RemoveItem(CFTFVItem*, bool) override { --rows; }
  void ReplaceItem(CFTFVItem*, CFTFVItem*) override {}
  void SelectItem(CFTFVItem*, bool, bool) override {}
  void RemoveAllItems(int) override { rows = 0; }
  void ShowItem(CFTFVItem*, bool) override {}
  bool IsItemShown(CFTFVItem*) override { return true; }
  void EnsureVisible(CFTFVItem*) override {}
  CFTFVItem* NextItem(CFTFVItem*) override { return nullptr; }
  void MarkItem(CFTFVItem*) override {}
  void SetCore(CFTFVCore*) override {}
  void ClearCore(CFTFVCore*) override {}
  long rows = 0;
};

// The titles of one genre (pooled texts compare by address).
class GenreFilter : public CFTFVCoreFilter {
 public:
  explicit GenreFilter(TFTFVString* genre) : m_genre(genre) {}
  bool Matches(CFTFVItem* item) override { return static_cast<CFVFileItem*>(item)->GetGenre() == m_genre; }

 private:
  TFTFVString* m_genre;
};

bool PumpUntilIdle(CFTFVCore& core, int seconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!core.IsIdle()) {
    if (Clock::now() > deadline) return false;
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
  }
  return true;
}

struct Library {
  std::filesystem::path folder;
  std::unique_ptr<sonvera::ibpp::PrivateServer> server;
  IBPP::Database db;
  CDBAccess* access = nullptr;
  const std::string file = "dbvcore.fdb";

  bool Start(std::string* error) {
    folder = std::filesystem::temp_directory_path() / ("sonvera-dbvbench-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    server = std::make_unique<sonvera::ibpp::PrivateServer>((folder / "firebird").string());
    if (!server->Prepare(0, "", error) || !server->Start(30000, error)) return false;
    try {
      db = IBPP::DatabaseFactory(server->ServerName(), server->DataPath(file), "SYSDBA", server->Password(), "", "UTF8",
                                 "PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8");
      db->Create(3);
      db->Connect();
      CDBDesign design;
      design.VerifyDBObjects(db);
    } catch (std::exception& e) {
      *error = e.what();
      return false;
    }
    access = new CDBAccess(nullptr);
    access->AddRef();
    access->SetDatabase(db);
    return true;
  }
  void Stop() {
    if (access) access->Release();
    access = nullptr;
    if (db && db->Connected()) {
      try {
        db->Disconnect();
      } catch (std::exception&) {
      }
    }
    db.clear();
    if (server) {
      server->Stop(5000);
      server->RemoveRoot();
      server.reset();
    }
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
  std::string LastError() const { return sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(access->GetLastErrorText())); }
  sonvera::testing::ToolResult Isql(const std::string& script) const {
    return sonvera::testing::RunTool({"isql-fb", "-q", "-ch", "UTF8", server->ServerName() + ":" + server->DataPath(file)},
                                     script, {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + server->Password()});
  }
};

// Writes records 0 .. records-1; with a mark, the same files again with
// changed titles (an update of existing rows).
bool WriteLibrary(Library& lib, int records, const wchar_t* mark = nullptr) {
  static const wchar_t* const kGenres[] = {L"Rock", L"Pop", L"Jazz", L"Blues", L"Classical", L"Folk", L"Metal"};
  static const wchar_t* const kWords[] = {L"Love", L"Night", L"Rain", L"Fire", L"Heart", L"River", L"Moon",
                                          L"Road", L"Dream", L"Blue", L"Light", L"Shadow", L"Summer"};
  IOVDBWrite* raw = nullptr;
  if (CWrite::Create(*lib.access, &raw) != 0) {
    std::fprintf(stderr, "no update object: %s\n", lib.LastError().c_str());
    return false;
  }
  TOVDBPtr<IOVDBWrite> write;
  write.Attach(raw);
  const LONGLONG written = 128835000000000000LL;
  const auto start = Clock::now();
  for (int i = 0; i < records; ++i) {
    wchar_t path[200], title[120], artist[40], album[40];
    std::swprintf(path, 200, L"D:\\Music\\%ls\\Folder %03d\\track%06d.%ls", kGenres[i % 7], (i * 7919) % 300, i,
                  i % 2 == 0 ? L"mp3" : L"ogg");
    std::swprintf(title, 120, L"%ls%ls %ls %d", mark ? mark : L"", kWords[i % 13], kWords[(i / 13) % 13], i);
    std::swprintf(artist, 40, L"Artist %03d", i % 499);
    std::swprintf(album, 40, L"Album %03d-%d", i % 499, (i / 499) % 4);
    write->SetPath(path);
    write->SetLocation(ovdbvlLocalFixedHD);
    write->SetVolumeSerial(0x5EB0A7C1u);
    write->SetVolumeName(L"Bench");
    write->SetFilesystemName(L"NTFS");
    write->SetDirectoryType(0);
    write->SetLastWriteTime(&written);
    write->SetFilesize(2000000 + 37LL * i);
    write->SetTitle(title);
    write->SetArtist(artist);
    write->SetAlbum(album);
    write->SetGenre(kGenres[i % 7]);
    write->SetTrackNr(1 + i % 14);
    write->SetStreamlen(1800000000LL + 1000LL * i);
    if (write->Execute() != 0) {
      std::fprintf(stderr, "record %d failed: %s\n", i, lib.LastError().c_str());
      return false;
    }
    if ((i + 1) % 1000 == 0 && write->Commit() != 0) {
      std::fprintf(stderr, "commit after record %d failed: %s\n", i, lib.LastError().c_str());
      return false;
    }
    if ((i + 1) % 20000 == 0) {
      std::printf("  ... %d records written (%.0f s)\n", i + 1, Seconds(Clock::now() - start));
      std::fflush(stdout);
    }
  }
  if (records % 1000 != 0 && write->Commit() != 0) {
    std::fprintf(stderr, "last commit failed: %s\n", lib.LastError().c_str());
    return false;
  }
  if (mark) return true;
  try {
    IBPP::Transaction tr = IBPP::TransactionFactory(lib.db);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(lib.db, tr);
    st->Execute("UPDATE T_Extension SET C_MediatypeFlags = 1 WHERE C_Extension IN ('mp3', 'ogg')");
    tr->Commit();
  } catch (std::exception& e) {
    std::fprintf(stderr, "cannot mark the audio types: %s\n", e.what());
    return false;
  }
  return true;
}

// The statement the core's fill runs, with its values as literals.
std::string CoreStatement(Library& lib) {
  TOVDBPtr<IOVDBCondition> condition;
  if (!CDBVCore::BuildCondition(&condition)) return {};
  TOVDBPtr<CRead> read(new CRead(lib.access, condition));
  std::bitset<83> fields;
  CFVCore::GetQueryFields(fields);
  TOVDBColumnsOfInterest columns;
  for (size_t i = 0; i < fields.size() && i < columns.size(); ++i)
    if (fields.test(i)) columns.set(i);
  for (int column : {ovdbciFileID, ovdbciRefVolumeID, ovdbciFileFlags, ovdbciLastDBWriteTime})
    columns.set(static_cast<size_t>(column));
  if (read->AddColumnOfInterest(columns, FALSE) < 0) return {};
  CSqlStream sql;
  read->GetStatement(sql, ovdbstatNone, -1);
  std::string text = sonvera::win32::WideToUtf8(detail::InlineParameters(sql));
  while (!text.empty() && (text.back() == ';' || text.back() == ' ')) text.pop_back();
  return text;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int records = 100000;
  int repeat = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--records") records = std::max(1, std::atoi(argv[i + 1]));
    else if (arg == "--repeat") repeat = std::max(1, std::atoi(argv[i + 1]));
    else {
      std::fprintf(stderr, "usage: %s [--records N] [--repeat N]\n", argv[0]);
      return 2;
    }
  }
  COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
  Library lib;
  std::string error;
  if (!lib.Start(&error)) {
    std::fprintf(stderr, "cannot start the library: %s\n", error.c_str());
    lib.Stop();
    return 1;
  }
  std::printf("private server %s, writing %d records (untimed)\n", lib.server->ServerName().c_str(), records);
  std::fflush(stdout);
  if (!WriteLibrary(lib, records)) {
    lib.Stop();
    return 1;
  }
  // The relay is made, as in the program, but not part of the figures.
  auto* watcher = new CDBAccess(nullptr);
  watcher->AddRef();
  watcher->SetDatabase(lib.db);
  TOVDBPtr<COVDBChangeListenerAccu> relay(new COVDBChangeListenerAccu(watcher));

  bool ok = true;
  std::vector<double> fills, updates;
  long items = 0, itemsAfterUpdate = 0;
  const int changed = std::min(records, 1000);
  for (int run = 0; run < repeat && ok; ++run) {
    CountingView view;
    const auto start = Clock::now();
    {
      CDBVCore core(lib.access, relay.Get());
      core.AttachContentView(&view);
      core.SetSortColumn(1, false);
      ok = PumpUntilIdle(core, 600);
      fills.push_back(Seconds(Clock::now() - start) * 1000.0);
      items = core.GetItemCount();
      // 1 000 records change (untimed), then the core follows them.
      wchar_t mark[16];
      std::swprintf(mark, 16, L"Changed%d ", run);
      ok = ok && WriteLibrary(lib, changed, mark) && PumpUntilIdle(core, 600);
      const auto updateStart = Clock::now();
      core.RequestUpdate();
      ok = ok && PumpUntilIdle(core, 600);
      updates.push_back(Seconds(Clock::now() - updateStart) * 1000.0);
      itemsAfterUpdate = core.GetItemCount();
    }
  }

  // The jobs of a filled core.
  struct Job {
    const char* name;
    std::string sql;  // appended to the core's statement
    std::vector<double> core, isql;
    long shown = -1, rows = -1;
  };
  std::vector<Job> jobs;
  jobs.push_back({"filter change (genre Jazz)", " AND C_Genre = 'Jazz'", {}, {}});
  std::string words;
  for (const char* word : {"River", "Moon"})
    words += std::string(" AND (C_Title CONTAINING '") + word + "' OR C_Artist CONTAINING '" + word +
             "' OR C_Album CONTAINING '" + word + "' OR C_Genre CONTAINING '" + word + "')";
  jobs.push_back({"full text \"River Moon\"", words, {}, {}});
  jobs.push_back({"sort by artist", " ORDER BY C_Artist", {}, {}});
  if (ok) {
    CountingView view;
    CDBVCore core(lib.access, relay.Get());
    core.AttachContentView(&view);
    core.SetSortColumn(1, false);
    ok = PumpUntilIdle(core, 600);
    TFTFVString* jazz = core.GetStringPool().Intern(L"Jazz");
    CFTFVCoreFilter* filter = new GenreFilter(jazz);
    for (int run = 0; run < repeat && ok; ++run) {
      for (size_t j = 0; j < jobs.size() && ok; ++j) {
        const auto start = Clock::now();
        if (j == 0) core.SetItemFilter(filter);
        if (j == 1) core.SetFullText(L"River Moon");
        if (j == 2) core.SetSortColumn(0, false);
        ok = PumpUntilIdle(core, 600);
        jobs[j].core.push_back(Seconds(Clock::now() - start) * 1000.0);
        jobs[j].shown = core.GetShownVisibleCount();
        if (j == 0) core.SetItemFilter(nullptr);
        if (j == 1) core.SetFullText(L"");
        if (j == 2) core.SetSortColumn(1, false);
        ok = ok && PumpUntilIdle(core, 600);
      }
    }
    filter->Release();
  }

  const std::string statement = CoreStatement(lib);
  double connect = 1e9;
  for (int i = 0; i < 3 && ok; ++i) {
    const auto start = Clock::now();
    ok = lib.Isql("QUIT;\n").exitCode == 0;
    connect = std::min(connect, Seconds(Clock::now() - start));
  }
  // isql-fb's rows of a statement (its ORDER BY left out) and `repeat`
  // times of it with the output discarded, less the connection's time.
  auto timeIsql = [&](const std::string& sql, const std::string& where, long* rows, std::vector<double>* times) {
    const sonvera::testing::ToolResult counted =
        lib.Isql("SET HEADING OFF;\nSELECT COUNT(*) FROM (" + statement + where + ");\nQUIT;\n");
    if (counted.exitCode == 0) *rows = std::atol(counted.out.c_str() + counted.out.find_first_not_of(" \n"));
    for (int run = 0; run < repeat && ok; ++run) {
      const auto start = Clock::now();
      const sonvera::testing::ToolResult result = lib.Isql("OUTPUT /dev/null;\n" + sql + ";\nOUTPUT;\nQUIT;\n");
      const double seconds = Seconds(Clock::now() - start);
      if (result.exitCode != 0) {
        std::fprintf(stderr, "isql-fb failed (%d): %s\n", result.exitCode, result.err.c_str());
        ok = false;
      }
      times->push_back(std::max(0.0, seconds - connect) * 1000.0);
    }
  };
  std::vector<double> isql;
  long isqlRows = -1;
  if (ok && !statement.empty()) timeIsql(statement, "", &isqlRows, &isql);
  for (Job& job : jobs) {
    if (!ok || statement.empty()) break;
    timeIsql(statement + job.sql, job.sql.rfind(" ORDER BY", 0) == 0 ? "" : job.sql, &job.rows, &job.isql);
  }
  if (ok) {
    const double core = Median(fills);
    const double baseline = Median(isql);
    std::printf("\nfirst fill of the library view (ms, median of %d)\n", repeat);
    std::printf("%-34s %10s %10s\n", "", "items/rows", "ms");
    std::printf("%-34s %10ld %10.1f\n", "CDBVCore (read, items, sort)", items, core);
    std::printf("%-34s %10ld %10.1f\n", "isql-fb, output discarded", isqlRows, baseline);
    std::printf("ratio core / isql-fb: %.2f\n", baseline > 0 ? core / baseline : 0.0);
    const double update = Median(updates);
    std::printf("update after %d changed records: %.1f ms, %.3f of the fill (goal < 0.1), %ld items\n", changed,
                update, core > 0 ? update / core : 0.0, itemsAfterUpdate);
    std::printf("(isql-fb connect alone: %.1f ms, subtracted)\n", connect * 1000.0);
    if (isqlRows != items) std::printf("  row counts differ!\n");
    std::printf("\njobs of a filled core (ms, median of %d)   shown/rows   core      isql-fb   core/isql (goal < 0.2)\n",
                repeat);
    for (const Job& job : jobs) {
      const double c = Median(job.core), q = Median(job.isql);
      std::printf("  %-30s %7ld/%-7ld %8.1f %10.1f %8.3f\n", job.name, job.shown, job.rows, c, q, q > 0 ? c / q : 0.0);
    }
    std::printf("  SQL: %s\n", statement.c_str());
  }
  relay->StopWatching();
  relay.Clear();
  watcher->Release();
  lib.Stop();
  return ok ? 0 : 1;
}
