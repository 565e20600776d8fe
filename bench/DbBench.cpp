// The media library on the private Firebird server: how fast the update
// object fills a fresh library, and how long the library's common queries
// take through the query object.
//
// A private server is started on a free loopback port in a temporary folder
// and a library database with the whole schema is created. N generated media
// records (titles, artists, albums, genres, files spread over a few hundred
// folders of one volume, extensions mp3/ogg/m4a/flac, with stream data) are
// written through the update object, committed every --batch records.
// Then the queries: all titles of one artist, a folder's subtree and a text
// search on the titles (CONTAINING), each run --repeat times through CRead
// (execute, fetch every row, read its title).
//
// Baseline: the same statements (the query object's own text, its values as
// literals) run by isql-fb, the server's own command-line client: the
// server's elapsed time per statement (SET STATS) and the wall time per
// statement of the client (one run with the statements repeated, less one
// run that only connects).
//
// Run: build/bin/bench_db [--records N] [--batch N] [--repeat N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBDesign.h"
#include "database/DataSet.h"
#include "database/Errors.h"
#include "database/Read.h"
#include "database/Write.h"
#include "database/detail/SqlLiteral.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/ibpp/PrivateServer.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/process/Processes.h"

using namespace ovdba;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
  int records = 100000;
  int batch = 500;
  int repeat = 20;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    int* target = nullptr;
    if (arg == "--records") target = &options.records;
    if (arg == "--batch") target = &options.batch;
    if (arg == "--repeat") target = &options.repeat;
    if (target == nullptr || i + 1 >= argc) {
      std::fprintf(stderr, "usage: %s [--records N] [--batch N] [--repeat N]\n", argv[0]);
      return false;
    }
    *target = std::atoi(argv[++i]);
    if (*target < 1) {
      std::fprintf(stderr, "%s needs a positive number\n", arg.c_str());
      return false;
    }
  }
  return true;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string Narrow(const wchar_t* text) { return sonvera::win32::WideToUtf8(text); }

// ---- the generated library ---------------------------------------------------

const wchar_t* const kGenres[] = {L"Rock",  L"Pop",     L"Jazz",   L"Blues", L"Classical", L"Folk",
                                  L"Metal", L"Country", L"Reggae", L"Soul",  L"Electronic", L"Rockabilly"};
constexpr int kGenreCount = sizeof kGenres / sizeof kGenres[0];
constexpr int kFoldersPerGenre = 25;  // 300 folders on the volume
constexpr int kArtists = 499;
constexpr int kAlbumsPerArtist = 4;
const wchar_t* const kExtensions[] = {L"mp3", L"ogg", L"m4a", L"flac"};
const wchar_t* const kWords[] = {
    L"Love",  L"Night",  L"Rain",   L"Fire",   L"Heart",  L"River",  L"Moon",   L"Road",   L"Dream",  L"Blue",
    L"Light", L"Shadow", L"Summer", L"Winter", L"Storm",  L"Angel",  L"Devil",  L"Train",  L"City",   L"Ocean",
    L"Gold",  L"Silver", L"Stone",  L"Wind",   L"Sky",    L"Song",   L"Dance",  L"Time",   L"Home",   L"Star",
    L"Wild",  L"Sweet",  L"Lonely", L"Broken", L"Golden", L"Crazy",  L"Little", L"Last",   L"First",  L"Dark",
    L"Happy", L"Street", L"Morning", L"Thunder", L"Garden", L"Mirror", L"Highway", L"Window", L"Candle", L"Echo"};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];
const wchar_t* const kSearchWord = L"thunder";  // in about 4 % of the titles

constexpr DWORD kVolumeSerial = 0x5EB0A7C1u;

struct Record {
  std::wstring path, title, artist, album, genre;
  int track = 0;
  LONGLONG size = 0, length = 0, written = 0;
  float bitrate = 0;
};

std::wstring Folder(int genre, int folder) {
  wchar_t text[96];
  std::swprintf(text, 96, L"\\Music\\%ls\\Folder %02d\\", kGenres[genre], folder);
  return text;
}

Record MakeRecord(int i, std::mt19937& random) {
  Record r;
  const int artist = i % kArtists;
  const int album = (i / kArtists) % kAlbumsPerArtist;
  // Folders spread evenly, each holding files of many artists.
  const int folder = static_cast<int>((static_cast<long long>(i) * 7919) % (kGenreCount * kFoldersPerGenre));
  const int genre = folder / kFoldersPerGenre;
  wchar_t text[160];
  std::swprintf(text, 160, L"D:%lstrack%06d.%ls", Folder(genre, folder % kFoldersPerGenre).c_str(), i,
                kExtensions[i % 4]);
  r.path = text;
  std::swprintf(text, 160, L"%ls %ls %d", kWords[random() % kWordCount], kWords[random() % kWordCount], i);
  r.title = text;
  std::swprintf(text, 160, L"Artist %03d", artist);
  r.artist = text;
  std::swprintf(text, 160, L"Album %03d-%d", artist, album);
  r.album = text;
  r.genre = kGenres[genre];
  r.track = 1 + i % 14;
  r.size = 2000000 + static_cast<LONGLONG>(random() % 8000000);
  r.length = 1200000000LL + static_cast<LONGLONG>(random() % 2400000000LL);  // 2 to 6 minutes in 100 ns
  r.written = 128835000000000000LL + static_cast<LONGLONG>(i) * 10000000LL;
  r.bitrate = static_cast<float>(128000 + 32000 * (i % 5));
  return r;
}

// ---- the library on the private server -----------------------------------------

struct Library {
  std::filesystem::path folder;
  std::unique_ptr<sonvera::ibpp::PrivateServer> server;
  IBPP::Database db;
  CDBAccess* access = nullptr;

  bool Open(std::string* error) {
    folder = std::filesystem::temp_directory_path() / ("sonvera-dbbench-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    server = std::make_unique<sonvera::ibpp::PrivateServer>((folder / "firebird").string());
    // The password stays in memory: nothing else needs it after the run.
    if (!server->Prepare(0, "", error)) return false;
    if (!server->Start(30000, error)) return false;
    try {
      db = IBPP::DatabaseFactory(server->ServerName(), server->DataPath("bench.fdb"), "SYSDBA", server->Password(),
                                 "", "UTF8", "PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8");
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

  void Close() {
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

  std::string LastError() const { return Narrow(static_cast<const wchar_t*>(access->GetLastErrorText())); }
  std::string Connection() const { return server->ServerName() + ":" + server->DataPath("bench.fdb"); }
};

// ---- inserting -------------------------------------------------------------------

bool Insert(Library& lib, const Options& options) {
  IOVDBWrite* raw = nullptr;
  if (CWrite::Create(*lib.access, &raw) != 0) {
    std::fprintf(stderr, "no update object: %s\n", lib.LastError().c_str());
    return false;
  }
  TOVDBPtr<IOVDBWrite> write;
  write.Attach(raw);
  std::mt19937 random(20090315);
  std::vector<Record> records;
  records.reserve(static_cast<size_t>(options.records));
  for (int i = 0; i < options.records; ++i) records.push_back(MakeRecord(i, random));

  const auto start = Clock::now();
  auto lastReport = start;
  for (int i = 0; i < options.records; ++i) {
    const Record& r = records[static_cast<size_t>(i)];
    // Everything the scanner knows about the volume, so no file is probed.
    write->SetPath(r.path.c_str());
    write->SetLocation(ovdbvlLocalFixedHD);
    write->SetVolumeSerial(kVolumeSerial);
    write->SetVolumeName(L"Bench");
    write->SetFilesystemName(L"NTFS");
    write->SetDirectoryType(0);
    write->SetLastWriteTime(&r.written);
    write->SetFilesize(r.size);
    write->SetTitle(r.title.c_str());
    write->SetArtist(r.artist.c_str());
    write->SetAlbum(r.album.c_str());
    write->SetGenre(r.genre.c_str());
    write->SetTrackNr(r.track);
    write->SetStreamlen(r.length);
    write->SetBitrate(r.bitrate);
    if (write->Execute() != 0) {
      std::fprintf(stderr, "record %d failed: %s\n", i, lib.LastError().c_str());
      return false;
    }
    if ((i + 1) % options.batch == 0 && write->Commit() != 0) {
      std::fprintf(stderr, "commit after record %d failed: %s\n", i, lib.LastError().c_str());
      return false;
    }
    const auto now = Clock::now();
    if (now - lastReport > std::chrono::seconds(10)) {
      lastReport = now;
      std::printf("  ... %d records, %.0f records/s\n", i + 1, (i + 1) / Seconds(now - start));
      std::fflush(stdout);
    }
  }
  if (options.records % options.batch != 0 && write->Commit() != 0) {
    std::fprintf(stderr, "last commit failed: %s\n", lib.LastError().c_str());
    return false;
  }
  const double seconds = Seconds(Clock::now() - start);
  std::printf("insert through the update object: %d records in %.2f s = %.0f records/s (commit every %d)\n",
              options.records, seconds, options.records / seconds, options.batch);
  return true;
}

// ---- queries ---------------------------------------------------------------------

struct Query {
  const char* name;
  TOVDBPtr<IOVDBCondition> condition;
};

TOVDBPtr<CRead> MakeRead(Library& lib, IOVDBCondition* condition) {
  TOVDBPtr<CRead> read(new CRead(lib.access, condition));
  TOVDBColumnsOfInterest columns;
  for (int c : {ovdbciFileID, ovdbciTitle, ovdbciArtist, ovdbciAlbum, ovdbciGenre, ovdbciFilename, ovdbciDirectory,
                ovdbciExtension})
    columns.set(static_cast<size_t>(c));
  read->AddColumnOfInterest(columns, FALSE);
  read->AddSortOrder(ovdbciTitle, FALSE);
  return read;
}

struct Latency {
  std::vector<double> ms;
  long rows = -1;
  double Min() const { return *std::min_element(ms.begin(), ms.end()); }
  double Median() const {
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
};

// Executes, fetches every row and reads its title.
bool RunEngine(Library& lib, IOVDBCondition* condition, int repeat, Latency& out) {
  for (int run = 0; run < repeat; ++run) {
    TOVDBPtr<CRead> read = MakeRead(lib, condition);
    const auto start = Clock::now();
    if (read->Execute(0) != 0) {
      std::fprintf(stderr, "query failed: %s\n", lib.LastError().c_str());
      return false;
    }
    long rows = 0;
    for (;;) {
      TOVDBPtr<IOVDBDataSet> row;
      const HRESULT r = read->Fetch(&row);
      if (r == OVDB_E_NO_MORE_ROWS) break;
      if (r != 0) {
        std::fprintf(stderr, "fetch failed: %s\n", lib.LastError().c_str());
        return false;
      }
      CString title;
      row->GetTitle(title);
      ++rows;
    }
    out.ms.push_back(Seconds(Clock::now() - start) * 1000.0);
    out.rows = rows;
  }
  return true;
}

sonvera::testing::ToolResult RunIsql(const Library& lib, const std::string& script) {
  return sonvera::testing::RunTool({"isql-fb", "-q", "-ch", "UTF8", lib.Connection()}, script,
                                   {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + lib.server->Password()});
}

// The same statement through isql-fb: the server's elapsed times (SET STATS)
// and the client's wall time per statement.
struct IsqlResult {
  std::vector<double> elapsedMs;
  double wallMs = 0;
  long rows = -1;
};

bool RunBaseline(const Library& lib, const std::string& statement, int repeat, double connectSeconds,
                 IsqlResult& out) {
  // Row count once, then the timed run.
  std::string countScript = "SET HEADING OFF;\nSELECT COUNT(*) FROM (" + statement.substr(0, statement.size() - 1) +
                            ");\nQUIT;\n";
  sonvera::testing::ToolResult counted = RunIsql(lib, countScript);
  if (counted.exitCode != 0) {
    std::fprintf(stderr, "isql-fb failed (%d): %s\n", counted.exitCode, counted.err.c_str());
    return false;
  }
  out.rows = std::atol(counted.out.c_str() + counted.out.find_first_not_of(" \n"));

  std::string script = "SET STATS ON;\n";
  for (int i = 0; i < repeat; ++i) script += statement + "\n";
  script += "QUIT;\n";
  const auto start = Clock::now();
  sonvera::testing::ToolResult result = RunIsql(lib, script);
  const double seconds = Seconds(Clock::now() - start);
  if (result.exitCode != 0 || !result.err.empty()) {
    std::fprintf(stderr, "isql-fb failed (%d): %s\n", result.exitCode, result.err.c_str());
    return false;
  }
  const std::regex elapsed(R"(Elapsed time\s*=\s*([0-9.]+))");
  for (auto it = std::sregex_iterator(result.out.begin(), result.out.end(), elapsed); it != std::sregex_iterator();
       ++it)
    out.elapsedMs.push_back(std::atof((*it)[1].str().c_str()) * 1000.0);
  if (out.elapsedMs.empty()) {
    std::fprintf(stderr, "isql-fb printed no statistics\n");
    return false;
  }
  out.wallMs = std::max(0.0, seconds - connectSeconds) * 1000.0 / repeat;
  return true;
}

bool RunQueries(Library& lib, const Options& options) {
  const OvString collation(L" COLLATE UTF8_FILESYS_OV");
  std::vector<Query> queries;
  {
    auto* artist = new CColumnCnd(collation);
    artist->Set(ovdbciArtist, L"Artist 123", ovdbcmpEqual, TRUE);
    queries.push_back({"titles of one artist", TOVDBPtr<IOVDBCondition>(artist)});
    auto* subtree = new CPathCnd;
    subtree->Set(L"D:\\Music\\Rock\\", ovdbcmpStarting, collation);
    queries.push_back({"folder subtree \\Music\\Rock\\", TOVDBPtr<IOVDBCondition>(subtree)});
    auto* search = new CColumnCnd(collation);
    search->Set(ovdbciTitle, kSearchWord, ovdbcmpContaining, FALSE);
    queries.push_back({"title CONTAINING 'thunder'", TOVDBPtr<IOVDBCondition>(search)});
  }

  // What a connect alone costs the client (subtracted from its wall times).
  double connectSeconds = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    sonvera::testing::ToolResult r = RunIsql(lib, "QUIT;\n");
    if (r.exitCode != 0) {
      std::fprintf(stderr, "isql-fb cannot connect (%d): %s\n", r.exitCode, r.err.c_str());
      return false;
    }
    connectSeconds = std::min(connectSeconds, Seconds(Clock::now() - start));
  }

  std::printf("\nqueries, %d runs each (ms; engine: execute + fetch + title of every row)\n", options.repeat);
  std::printf("%-30s %7s | %9s %9s | %7s %12s %12s\n", "query", "rows", "engine min", "median", "isql rows",
              "server median", "client/stmt");
  for (Query& q : queries) {
    Latency engine;
    // One warm-up run fills the page cache for both sides.
    Latency warm;
    if (!RunEngine(lib, q.condition, 1, warm)) return false;
    if (!RunEngine(lib, q.condition, options.repeat, engine)) return false;

    TOVDBPtr<CRead> read = MakeRead(lib, q.condition);
    CSqlStream sql;
    read->GetStatement(sql, ovdbstatNone, -1);
    const std::string statement = sonvera::win32::WideToUtf8(detail::InlineParameters(sql));
    IsqlResult isql;
    if (!RunBaseline(lib, statement, options.repeat, connectSeconds, isql)) {
      std::fprintf(stderr, "statement: %s\n", statement.c_str());
      return false;
    }
    std::vector<double> sorted = isql.elapsedMs;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%-30s %7ld | %9.2f %9.2f | %7ld %12.2f %12.2f\n", q.name, engine.rows, engine.Min(),
                engine.Median(), isql.rows, sorted[sorted.size() / 2], isql.wallMs);
    if (isql.rows != engine.rows) std::printf("  row counts differ!\n");
    std::printf("  SQL: %s\n", statement.c_str());
  }
  std::printf("(isql-fb connect alone: %.1f ms; server median from SET STATS, 1 ms resolution)\n",
              connectSeconds * 1000.0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;
  Library lib;
  std::string error;
  if (!lib.Open(&error)) {
    std::fprintf(stderr, "cannot start the private server or create the library: %s\n", error.c_str());
    lib.Close();
    return 1;
  }
  std::printf("private server %s, library %s\n", lib.server->ServerName().c_str(),
              lib.server->DataPath("bench.fdb").c_str());
  bool ok = Insert(lib, options) && RunQueries(lib, options);
  lib.Close();
  return ok ? 0 : 1;
}
