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
// Beside the update object's Execute per record, its queued records
// (QueueExecution, ExecuteQueued every --queue records and before each
// commit) into a library of their own.
//
// The three ways (one by one, queued, the server loop) take turns on
// slices of the records (--slices, each at least a commit's worth): a
// machine that slows down for a while slows all three alike, and each
// way's rate is its records over its time in all slices. Each way keeps
// its update object over the slices, as a scan's worker keeps one.
//
// For profiling the server, --ways runs only some of the ways (a sum of 1
// one by one, 2 the server loop, 4 queued); --fbtrace FILE writes the
// server's own trace of the insert runs (fbtracemgr: every statement,
// procedure and trigger with its page fetches and table counts, which tell
// what the server does per record on each way); --probes adds the server's
// CPU for bare blocks of other shapes (more parameters and columns, texts,
// executed with their row in one call or executed and fetched), the part of
// a record's cost that comes with executing one statement at all, and the
// queued block's way of the values without its statements beside other
// ways of the same values (8, 16 and 32 records a block, a sub-routine
// called per record, a record's texts in one parameter).
//
// The records that make their folders come in rounds (--rounds; by default
// as many as give each way at least 1 500 such records), each round one
// record into each of its own new folders below its own new genre folders,
// the three ways taking turns in each: one round at 300 folders is a few
// tens of milliseconds of the server's CPU, which a busy machine's swings
// move by a third. The server's CPU queued over the loop's is printed over
// all rounds and per round (least, median, most; the first round, which
// prepares the update object's texts, and the median of those after it).
//
// Run: build/bin/bench_db [--records N] [--batch N] [--queue N] [--repeat N] [--folders 300|10000] [--slices N]
//      [--rounds N] [--ways 1-7] [--probes] [--trace FILE] [--fbtrace FILE]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <time.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/BenchTools.h"
#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBDesign.h"
#include "database/DataSet.h"
#include "database/EngineLog.h"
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
  int records = 20000;
  int batch = 500;
  int repeat = 20;
  int queue = 64;    // records per ExecuteQueued of the queued runs, as the scan queues them
  int writers = 0;  // > 0: also the update object on 1..writers connections at once
  int folders = 0;  // > 0: only the libraries of this folder count (one of kFolderCounts)
  int slices = 4;   // the records of each insert run in this many slices, the three ways taking turns
  int rounds = 0;   // rounds of records making new folders (0: enough for kFolderRecords records a way)
  int ways = 7;     // which ways run (for profiling one of them): 1 one by one, 2 the server loop, 4 queued
  bool probes = false;  // also the cost of bare blocks of other shapes (parameters, texts, one call)
  std::string trace;  // engine log at level 4 (every statement) into this file
  std::string fbtrace;  // the server's own trace of the insert runs (fbtracemgr) into this file
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    int* target = nullptr;
    if (arg == "--records") target = &options.records;
    if (arg == "--batch") target = &options.batch;
    if (arg == "--repeat") target = &options.repeat;
    if (arg == "--writers") target = &options.writers;
    if (arg == "--queue") target = &options.queue;
    if (arg == "--folders") target = &options.folders;
    if (arg == "--slices") target = &options.slices;
    if (arg == "--rounds") target = &options.rounds;
    if (arg == "--ways") target = &options.ways;
    if (arg == "--trace" && i + 1 < argc) {
      options.trace = argv[++i];
      continue;
    }
    if (arg == "--probes") {
      options.probes = true;
      continue;
    }
    if (arg == "--fbtrace" && i + 1 < argc) {
      options.fbtrace = argv[++i];
      continue;
    }
    if (target == nullptr || i + 1 >= argc) {
      std::fprintf(stderr, "usage: %s [--records N] [--batch N] [--queue N] [--repeat N] [--writers N] [--folders N] [--slices N] [--rounds N] [--ways 1-7] [--probes] [--trace FILE] [--fbtrace FILE]\n",
                   argv[0]);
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

// CPU seconds of this process and of the server's process (user and system
// time from /proc), to tell the client's work per record from the server's.
double ClientCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// The server's CPU seconds to the nanosecond: /proc's ticks of 10 ms would
// be a third of the whole work of a few hundred records.
using bench::ProcessCpuSeconds;

// Client and server CPU microseconds per record of one insert run.
struct CpuPerRecord {
  double client = 0, server = 0;
};

std::string Narrow(const wchar_t* text) { return sonvera::win32::WideToUtf8(text); }

// ---- the generated library ---------------------------------------------------

const wchar_t* const kGenres[] = {L"Rock",  L"Pop",     L"Jazz",   L"Blues", L"Classical", L"Folk",
                                  L"Metal", L"Country", L"Reggae", L"Soul",  L"Electronic", L"Rockabilly"};
constexpr int kGenreCount = sizeof kGenres / sizeof kGenres[0];
// The folder counts of the insert runs: 25 and 834 folders per genre.
constexpr int kFolderCounts[] = {300, 10000};
// The records making their folders each way writes at least, over its rounds.
constexpr int kFolderRecords = 1500;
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
  std::wstring path, directory, fileName, title, artist, album, genre;
  int track = 0;
  LONGLONG size = 0, length = 0, written = 0;
  float bitrate = 0;
};

std::wstring Folder(const std::wstring& genre, int folder) {
  wchar_t text[128];
  std::swprintf(text, 128, L"\\Music\\%ls\\Folder %03d\\", genre.c_str(), folder);
  return text;
}

// Record i of a library whose files lie in `folders` folders on one volume;
// `prefix` sets the file names, artists and albums of one writer apart (rows
// of those that another writer's transaction inserted and has not committed
// yet are a unique-key conflict for the update object); `genreSuffix`
// follows each genre's name, and so the name of its folder.
Record MakeRecord(int i, int folders, std::mt19937& random, const wchar_t* prefix = L"",
                  const wchar_t* genreSuffix = L"") {
  Record r;
  const int artist = i % kArtists;
  const int album = (i / kArtists) % kAlbumsPerArtist;
  // Folders spread evenly, each holding files of many artists.
  const int folder = static_cast<int>((static_cast<long long>(i) * 7919) % folders);
  const int genre = folder % kGenreCount;
  wchar_t text[160];
  r.genre = std::wstring(kGenres[genre]) + genreSuffix;
  r.directory = Folder(r.genre, folder / kGenreCount);
  std::swprintf(text, 160, L"%lstrack%06d.%ls", prefix, i, kExtensions[i % 4]);
  r.fileName = text;
  r.path = L"D:" + r.directory + r.fileName;
  std::swprintf(text, 160, L"%ls %ls %d", kWords[random() % kWordCount], kWords[random() % kWordCount], i);
  r.title = text;
  std::swprintf(text, 160, L"%lsArtist %03d", prefix, artist);
  r.artist = text;
  std::swprintf(text, 160, L"%lsAlbum %03d-%d", prefix, artist, album);
  r.album = text;
  r.track = 1 + i % 14;
  r.size = 2000000 + static_cast<LONGLONG>(random() % 8000000);
  r.length = 1200000000LL + static_cast<LONGLONG>(random() % 2400000000LL);  // 2 to 6 minutes in 100 ns
  r.written = 128835000000000000LL + static_cast<LONGLONG>(i) * 10000000LL;
  r.bitrate = static_cast<float>(128000 + 32000 * (i % 5));
  return r;
}

std::vector<Record> MakeRecords(int count, int folders, const wchar_t* prefix = L"", const wchar_t* genreSuffix = L"") {
  std::mt19937 random(20090315);
  std::vector<Record> records;
  records.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) records.push_back(MakeRecord(i, folders, random, prefix, genreSuffix));
  return records;
}

// ---- the library on the private server -----------------------------------------

// One private server for every library of the run.
struct Server {
  std::filesystem::path folder;
  std::unique_ptr<sonvera::ibpp::PrivateServer> server;

  bool Start(std::string* error) {
    folder = std::filesystem::temp_directory_path() / ("sonvera-dbbench-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    server = std::make_unique<sonvera::ibpp::PrivateServer>((folder / "firebird").string());
    // The password stays in memory: nothing else needs it after the run.
    return server->Prepare(0, "", error) && server->Start(30000, error);
  }
  void Stop() {
    if (server) {
      server->Stop(5000);
      server->RemoveRoot();
      server.reset();
    }
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

IBPP::Database Attach(sonvera::ibpp::PrivateServer& server, const std::string& file) {
  return IBPP::DatabaseFactory(server.ServerName(), server.DataPath(file), "SYSDBA", server.Password(), "", "UTF8",
                               "PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8");
}

// A library database with the whole schema and the engine's connection on it.
struct Library {
  sonvera::ibpp::PrivateServer* server = nullptr;
  std::string file;
  IBPP::Database db;
  CDBAccess* access = nullptr;

  bool Create(Server& owner, const std::string& name, std::string* error) {
    server = owner.server.get();
    file = name;
    try {
      db = Attach(*server, file);
      db->Create(3);
      db->Connect();
      CDBDesign design;
      design.VerifyDBObjects(db);
    } catch (std::exception& e) {
      *error = e.what();
      return false;
    }
    Connect();
    return true;
  }
  // Another connection of the engine on an existing library.
  bool Open(const Library& other, std::string* error) {
    server = other.server;
    file = other.file;
    try {
      db = Attach(*server, file);
      db->Connect();
    } catch (std::exception& e) {
      *error = e.what();
      return false;
    }
    Connect();
    return true;
  }
  void Connect() {
    access = new CDBAccess(nullptr);
    access->AddRef();
    access->SetDatabase(db);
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
  }

  std::string LastError() const { return Narrow(static_cast<const wchar_t*>(access->GetLastErrorText())); }
  std::string Connection() const { return server->ServerName() + ":" + server->DataPath(file); }
};

// ---- inserting -------------------------------------------------------------------

// The library's update object (null when it cannot be made).
TOVDBPtr<IOVDBWrite> NewUpdateObject(Library& lib) {
  IOVDBWrite* raw = nullptr;
  TOVDBPtr<IOVDBWrite> write;
  if (CWrite::Create(*lib.access, &raw) != 0) {
    std::fprintf(stderr, "no update object: %s\n", lib.LastError().c_str());
    return write;
  }
  write.Attach(raw);
  return write;
}

// The records through `write`, an update object of `lib`, a commit every
// `batch` records. Prints progress when `progress`; the records per second,
// or 0 on failure.
double InsertThroughUpdateObject(Library& lib, TOVDBPtr<IOVDBWrite>& write, const std::vector<Record>& records,
                                 int batch, DWORD serial, bool progress, int queued = 0) {
  if (!write) return 0;
  const int count = static_cast<int>(records.size());
  const auto start = Clock::now();
  auto lastReport = start;
  for (int i = 0; i < count; ++i) {
    const Record& r = records[static_cast<size_t>(i)];
    // Everything the scanner knows about the volume, so no file is probed.
    write->SetPath(r.path.c_str());
    write->SetLocation(ovdbvlLocalFixedHD);
    write->SetVolumeSerial(serial);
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
    if (queued > 0) {
      // Queued: written by ExecuteQueued every `queued` records and before
      // each commit.
      auto& object = static_cast<CWrite&>(*write);
      object.QueueExecution();
      if (static_cast<int>(object.GetQueuedCount()) >= queued || (i + 1) % batch == 0 || i + 1 == count) {
        std::vector<CWrite::CQueuedResult> results;
        if (object.ExecuteQueued(&results) != 0) {
          std::fprintf(stderr, "a queued record up to %d failed: %s\n", i, lib.LastError().c_str());
          return 0;
        }
      }
    } else if (write->Execute() != 0) {
      std::fprintf(stderr, "record %d failed: %s\n", i, lib.LastError().c_str());
      return 0;
    }
    if ((i + 1) % batch == 0 && write->Commit() != 0) {
      std::fprintf(stderr, "commit after record %d failed: %s\n", i, lib.LastError().c_str());
      return 0;
    }
    const auto now = Clock::now();
    if (progress && now - lastReport > std::chrono::seconds(10)) {
      lastReport = now;
      std::printf("  ... %d records, %.0f records/s\n", i + 1, (i + 1) / Seconds(now - start));
      std::fflush(stdout);
    }
  }
  if (count % batch != 0 && write->Commit() != 0) {
    std::fprintf(stderr, "last commit failed: %s\n", lib.LastError().c_str());
    return 0;
  }
  return count / Seconds(Clock::now() - start);
}

// The same through an update object of its own.
double InsertThroughUpdateObject(Library& lib, const std::vector<Record>& records, int batch, DWORD serial,
                                 bool progress, int queued = 0) {
  TOVDBPtr<IOVDBWrite> write = NewUpdateObject(lib);
  return InsertThroughUpdateObject(lib, write, records, batch, serial, progress, queued);
}

// The baseline: the update object's statements for the same records as one
// loop inside the server. The records wait in a table of their own (filled
// untimed, with bound values); one EXECUTE BLOCK per `batch` records runs,
// per record, the folder and file lookup, the folder with its parents when
// it is new (SP_GET_DIRID), the file's insert with its values and the
// stream row, and is committed.
const char kBlockLoop[] = R"PSQL(EXECUTE BLOCK (FIRST_I INT = ?, LAST_I INT = ?, SERIAL INT = ?) AS
DECLARE genre VARCHAR(60); DECLARE dir VARCHAR(815); DECLARE fname VARCHAR(252);
DECLARE title VARCHAR(250); DECLARE artist VARCHAR(250); DECLARE album VARCHAR(250);
DECLARE track SMALLINT; DECLARE fsize BIGINT; DECLARE len BIGINT; DECLARE written BIGINT; DECLARE bitrate FLOAT;
DECLARE dirid INT; DECLARE dirflags INT; DECLARE fileid INT; DECLARE stored BIGINT; DECLARE streamid INT;
DECLARE root INT; DECLARE music INT; DECLARE genredir INT;
BEGIN
  FOR SELECT GENRE, DIR, FNAME, TITLE, ARTIST, ALBUM, TRACK, FSIZE, LEN, WRITTEN, BITRATE FROM BENCH_ROWS
      WHERE I BETWEEN :FIRST_I AND :LAST_I ORDER BY I
      INTO :genre, :dir, :fname, :title, :artist, :album, :track, :fsize, :len, :written, :bitrate DO
  BEGIN
    dirid = NULL; fileid = NULL;
    SELECT C_DirectoryID, C_DirectoryFlags, C_FileID, C_LastWriteTime, T_StreamInfo.C_RefFileID FROM T_Volume
      LEFT JOIN T_Directory ON (C_VolumeID = C_RefVolumeID + 0 AND C_Directory = :dir AND
        CAST(UPPER(C_Directory) AS VARCHAR(815) CHARACTER SET UTF8) =
        CAST(UPPER(:dir COLLATE UTF8_FILESYS_OV) AS VARCHAR(815) CHARACTER SET UTF8) AND C_RefVolumeID + 0 = C_VolumeID)
      LEFT JOIN T_Files ON (C_RefDirectoryID = C_DirectoryID AND
        C_RefFilenameID = (SELECT C_FileNameID FROM T_Filename WHERE C_Filename = :fname))
      LEFT JOIN T_StreamInfo ON T_StreamInfo.C_RefFileID = C_FileID
      WHERE C_DirectoryType = 0 AND C_Location = 1 AND C_VolumeSerial = :SERIAL
      INTO :dirid, :dirflags, :fileid, :stored, :streamid;
    IF (dirid IS NULL) THEN
    BEGIN
      EXECUTE PROCEDURE SP_GET_DIRID('\', 0, 'Bench', :SERIAL, 'NTFS', 1, 'D:', NULL) RETURNING_VALUES :root;
      EXECUTE PROCEDURE SP_GET_DIRID('\Music\', 0, 'Bench', :SERIAL, 'NTFS', 1, 'D:', :root) RETURNING_VALUES :music;
      EXECUTE PROCEDURE SP_GET_DIRID('\Music\' || :genre || '\', 0, 'Bench', :SERIAL, 'NTFS', 1, 'D:', :music)
        RETURNING_VALUES :genredir;
      EXECUTE PROCEDURE SP_GET_DIRID(:dir, 0, 'Bench', :SERIAL, 'NTFS', 1, 'D:', :genredir) RETURNING_VALUES :dirid;
    END
    INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_FACFlags, C_FileFlags,
        C_Filesize, C_Title, C_RefGenreID, C_RefArtistID, C_RefAlbumID, C_TrackNr, C_MetaDataSource)
      VALUES ((SELECT GEN_ID(G_PrimFileID, 1) FROM RDB$DATABASE), (SELECT result FROM SP_GET_FILENAMEID2(:fname)),
              :dirid, :written, 164047, NULL, :fsize, :title, (SELECT RESULT FROM SP_GET_GENREID(:genre)),
              (SELECT RESULT FROM SP_GET_ARTISTID(:artist)), (SELECT RESULT FROM SP_GET_ALBUMID(:album)), :track, 0)
      RETURNING C_FileID INTO :fileid;
    INSERT INTO T_StreamInfo (C_RefFileID, C_Streamlen, C_Bitrate) VALUES (:fileid, :len, :bitrate);
  END
END)PSQL";

// The server's CPU per record of the loop alone (the filling of its table
// costs the server a round trip per record) goes into `loopCpu`.
double InsertThroughServerLoop(Library& lib, const std::vector<Record>& records, int batch, DWORD serial,
                               const std::string& table, long serverPid, CpuPerRecord& loopCpu) {
  const int count = static_cast<int>(records.size());
  std::string loopText = kBlockLoop;
  loopText.replace(loopText.find("BENCH_ROWS"), 10, table);
  try {
    IBPP::Transaction tr = IBPP::TransactionFactory(lib.db);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(lib.db, tr);
    st->ExecuteImmediate(
        "CREATE TABLE " + table + " (I INT NOT NULL PRIMARY KEY, GENRE VARCHAR(60), DIR VARCHAR(815), FNAME VARCHAR(252), "
        "TITLE VARCHAR(250), ARTIST VARCHAR(250), ALBUM VARCHAR(250), TRACK SMALLINT, FSIZE BIGINT, LEN BIGINT, "
        "WRITTEN BIGINT, BITRATE FLOAT)");
    tr->Commit();
    tr->Start();
    st->Prepare("INSERT INTO " + table + " VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    for (int i = 0; i < count; ++i) {
      const Record& r = records[static_cast<size_t>(i)];
      st->Set(1, static_cast<int32_t>(i));
      st->Set(2, Narrow(r.genre.c_str()));
      st->Set(3, Narrow(r.directory.c_str()));
      st->Set(4, Narrow(r.fileName.c_str()));
      st->Set(5, Narrow(r.title.c_str()));
      st->Set(6, Narrow(r.artist.c_str()));
      st->Set(7, Narrow(r.album.c_str()));
      st->Set(8, static_cast<int16_t>(r.track));
      st->Set(9, static_cast<int64_t>(r.size));
      st->Set(10, static_cast<int64_t>(r.length));
      st->Set(11, static_cast<int64_t>(r.written));
      st->Set(12, r.bitrate);
      st->Execute();
    }
    tr->Commit();

    const double server0 = ProcessCpuSeconds(serverPid), client0 = ClientCpuSeconds();
    const auto start = Clock::now();
    IBPP::Transaction work = IBPP::TransactionFactory(lib.db, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
    work->Start();
    IBPP::Statement loop = IBPP::StatementFactory(lib.db, work);
    loop->Prepare(loopText);
    for (int first = 0; first < count; first += batch) {
      if (!work->Started()) work->Start();
      loop->Set(1, static_cast<int32_t>(first));
      loop->Set(2, static_cast<int32_t>(std::min(count, first + batch) - 1));
      loop->Set(3, static_cast<int32_t>(serial));
      loop->Execute();
      work->Commit();
    }
    const double seconds = Seconds(Clock::now() - start);
    loopCpu.server = (ProcessCpuSeconds(serverPid) - server0) * 1e6 / count;
    loopCpu.client = (ClientCpuSeconds() - client0) * 1e6 / count;
    return count / seconds;
  } catch (std::exception& e) {
    std::fprintf(stderr, "server-side loop failed: %s\n", e.what());
    return 0;
  }
}

// The least a statement per record costs: a block that only returns one
// row, executed and fetched as the update object's blocks are, `count`
// times in one transaction. The rate, and the CPU per execution into `cpu`.
// `text` is the block (its parameters all integers, its first column the
// first parameter); `oneRow` executes it with its row (one call) instead of
// executing, fetching and fetching the end.
double EmptyRoundTrips(Library& lib, int count, long serverPid, CpuPerRecord& cpu,
                       const char* text = "EXECUTE BLOCK (A INTEGER = ?) RETURNS (X INTEGER) AS BEGIN X = A; SUSPEND; END",
                       bool oneRow = false) {
  try {
    IBPP::Transaction tr = IBPP::TransactionFactory(lib.db, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(lib.db, tr);
    st->Prepare(text);
    const int parameters = st->Parameters();
    // The block's parameters after the first that are texts (VARCHAR) get a
    // name-like value; a wide one (VARCHAR(2048)) seven of them, each ended
    // by the separator character 1.
    std::vector<bool> isText(static_cast<size_t>(parameters) + 1, false);
    std::vector<bool> isWide(static_cast<size_t>(parameters) + 1, false);
    {
      const std::string t = text;
      size_t at = t.find('(');
      for (int p = 1; p <= parameters && at != std::string::npos; ++p) {
        const size_t q = t.find('?', at);
        isText[static_cast<size_t>(p)] = t.substr(at, q - at).find("VARCHAR") != std::string::npos;
        isWide[static_cast<size_t>(p)] = t.substr(at, q - at).find("VARCHAR(2048)") != std::string::npos;
        at = q + 1;
      }
    }
    const double client0 = ClientCpuSeconds(), server0 = ProcessCpuSeconds(serverPid);
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
      for (int p = 1; p <= parameters; ++p) {
        if (isWide[static_cast<size_t>(p)]) {
          std::string all;
          for (int v = 0; v < 7; ++v)
            all += std::string("\\Music\\Rock\\Folder ") + std::to_string(p + v) + "\\track" + std::to_string(i) + '\x01';
          st->Set(p, all);
        } else if (isText[static_cast<size_t>(p)])
          st->Set(p, std::string("\\Music\\Rock\\Folder ") + std::to_string(p) + "\\track" + std::to_string(i));
        else
          st->Set(p, static_cast<int32_t>(i + p - 1));
      }
      int32_t x = -1;
      if (oneRow) {
        const bool got = st->ExecuteOneRow();
        if (got) st->Get(1, x);
        if (!got || x != i) {
          std::fprintf(stderr, "round trips: execution %d gave %s\n", i, got ? "another value" : "no row");
          return 0;
        }
      } else {
        st->Execute();
        if (!st->Fetch() || (st->Get(1, x), x != i)) return 0;
        st->Fetch();
      }
    }
    const double seconds = Seconds(Clock::now() - start);
    cpu.client = (ClientCpuSeconds() - client0) * 1e6 / count;
    cpu.server = (ProcessCpuSeconds(serverPid) - server0) * 1e6 / count;
    tr->Commit();
    return count / seconds;
  } catch (std::exception& e) {
    std::fprintf(stderr, "empty round trips failed: %s\n", e.what());
    return 0;
  }
}

// An IF tree over the loop's counter K that runs `leaf(k)` for record k of
// first..last, appended to a block's text.
void AppendRecordChoice(std::string& text, int first, int last, const std::function<std::string(int)>& leaf) {
  if (first == last) {
    text += "BEGIN " + leaf(first) + " END";
    return;
  }
  const int middle = (first + last + 1) / 2;
  text += "IF (K < " + std::to_string(middle) + ") THEN ";
  AppendRecordChoice(text, first, middle - 1, leaf);
  text += " ELSE ";
  AppendRecordChoice(text, middle, last, leaf);
}

// The shape of a queued block of `records` records without its statements:
// per record seven texts and seven numbers as parameters, chosen into the
// loop's variables by a tree of IFs, six result columns set the same way,
// and (with `handler`) each record's part in a block of its own with a WHEN
// ANY handler. What the block costs the server apart from the writes: the
// values' way into the server, which the server loop does not have.
std::string QueuedShape(int records, bool handler) {
  constexpr int kTexts = 7, kNumbers = 7;
  std::string text = "EXECUTE BLOCK (A INTEGER = ?";
  for (int k = 0; k < records; ++k)
    for (int v = 0; v < kTexts + kNumbers; ++v)
      text += ", P" + std::to_string(k) + "_" + std::to_string(v) +
              (v < kTexts ? " VARCHAR(255) CHARACTER SET UTF8 = ?" : " INTEGER = ?");
  text += ") RETURNS (X INTEGER";
  for (int k = 0; k < records; ++k)
    for (int c = 0; c < 6; ++c) text += ", R" + std::to_string(k) + "_" + std::to_string(c) + " INTEGER";
  text += ") AS\nDECLARE K INTEGER = 0; DECLARE FAILED INTEGER;\n";
  for (int v = 0; v < kTexts + kNumbers; ++v)
    text += "DECLARE V" + std::to_string(v) + (v < kTexts ? " VARCHAR(255) CHARACTER SET UTF8;\n" : " INTEGER;\n");
  const auto choice = [&](int first, int last, const std::function<std::string(int)>& leaf) {
    AppendRecordChoice(text, first, last, leaf);
  };
  text += "BEGIN\nX = A;\nWHILE (K < " + std::to_string(records) + ") DO\nBEGIN\n";
  choice(0, records - 1, [&](int k) {
    std::string set;
    for (int v = 0; v < kTexts + kNumbers; ++v)
      set += "V" + std::to_string(v) + " = :P" + std::to_string(k) + "_" + std::to_string(v) + "; ";
    return set;
  });
  text += "\nFAILED = 0;\n";
  if (handler) text += "BEGIN FAILED = CHAR_LENGTH(V0); WHEN ANY DO FAILED = 1; END\n";
  choice(0, records - 1, [&](int k) {
    std::string set;
    for (int c = 0; c < 6; ++c)
      set += "R" + std::to_string(k) + "_" + std::to_string(c) + " = " + (c == 0 ? "FAILED" : "V" + std::to_string(kTexts + c)) + "; ";
    return set;
  });
  text += "\nK = K + 1;\nEND\nSUSPEND;\nEND";
  return text;
}

// The same records' values without the IF trees: the record's statements
// in a sub-routine of the block, called once per record with that record's
// parameters (its handler inside), its results straight into the record's
// columns.
std::string SubroutineShape(int records) {
  constexpr int kTexts = 7, kNumbers = 7;
  std::string text = "EXECUTE BLOCK (A INTEGER = ?";
  for (int k = 0; k < records; ++k)
    for (int v = 0; v < kTexts + kNumbers; ++v)
      text += ", P" + std::to_string(k) + "_" + std::to_string(v) +
              (v < kTexts ? " VARCHAR(255) CHARACTER SET UTF8 = ?" : " INTEGER = ?");
  text += ") RETURNS (X INTEGER";
  for (int k = 0; k < records; ++k)
    for (int c = 0; c < 6; ++c) text += ", R" + std::to_string(k) + "_" + std::to_string(c) + " INTEGER";
  text += ") AS\nDECLARE PROCEDURE REC (";
  for (int v = 0; v < kTexts + kNumbers; ++v)
    text += std::string(v > 0 ? ", " : "") + "V" + std::to_string(v) +
            (v < kTexts ? " VARCHAR(255) CHARACTER SET UTF8" : " INTEGER");
  text += ") RETURNS (FAILED INTEGER, O1 INTEGER, O2 INTEGER, O3 INTEGER, O4 INTEGER, O5 INTEGER) AS\n"
          "BEGIN\nFAILED = 0;\nBEGIN FAILED = CHAR_LENGTH(V0); WHEN ANY DO FAILED = 1; END\n";
  for (int c = 1; c < 6; ++c) text += "O" + std::to_string(c) + " = V" + std::to_string(kTexts + c) + ";\n";
  text += "END\nBEGIN\nX = A;\n";
  for (int k = 0; k < records; ++k) {
    text += "EXECUTE PROCEDURE REC(";
    for (int v = 0; v < kTexts + kNumbers; ++v)
      text += std::string(v > 0 ? ", " : "") + ":P" + std::to_string(k) + "_" + std::to_string(v);
    text += ") RETURNING_VALUES ";
    for (int c = 0; c < 6; ++c) text += std::string(c > 0 ? ", " : "") + ":R" + std::to_string(k) + "_" + std::to_string(c);
    text += ";\n";
  }
  text += "SUSPEND;\nEND";
  return text;
}

// Fewer, wider parameters: a record's seven texts in one parameter (each
// ended by a separator the names do not hold), taken apart in the loop.
std::string WideShape(int records) {
  constexpr int kNumbers = 7;
  std::string text = "EXECUTE BLOCK (A INTEGER = ?";
  for (int k = 0; k < records; ++k) {
    text += ", T" + std::to_string(k) + " VARCHAR(2048) CHARACTER SET UTF8 = ?";
    for (int v = 0; v < kNumbers; ++v) text += ", N" + std::to_string(k) + "_" + std::to_string(v) + " INTEGER = ?";
  }
  text += ") RETURNS (X INTEGER";
  for (int k = 0; k < records; ++k)
    for (int c = 0; c < 6; ++c) text += ", R" + std::to_string(k) + "_" + std::to_string(c) + " INTEGER";
  text += ") AS\nDECLARE K INTEGER = 0; DECLARE FAILED INTEGER; DECLARE ALLT VARCHAR(2048) CHARACTER SET UTF8;"
          " DECLARE SEP_AT INTEGER;\n";
  for (int v = 0; v < 7; ++v) text += "DECLARE S" + std::to_string(v) + " VARCHAR(255) CHARACTER SET UTF8;\n";
  for (int v = 0; v < kNumbers; ++v) text += "DECLARE V" + std::to_string(v) + " INTEGER;\n";
  const auto choice = [&](int first, int last, const std::function<std::string(int)>& leaf) {
    AppendRecordChoice(text, first, last, leaf);
  };
  text += "BEGIN\nX = A;\nWHILE (K < " + std::to_string(records) + ") DO\nBEGIN\n";
  choice(0, records - 1, [&](int k) {
    std::string set = "ALLT = :T" + std::to_string(k) + "; ";
    for (int v = 0; v < kNumbers; ++v) set += "V" + std::to_string(v) + " = :N" + std::to_string(k) + "_" + std::to_string(v) + "; ";
    return set;
  });
  text += "\n";
  for (int v = 0; v < 7; ++v)
    text += "SEP_AT = POSITION(ASCII_CHAR(1) IN ALLT); S" + std::to_string(v) +
            " = SUBSTRING(ALLT FROM 1 FOR SEP_AT - 1); ALLT = SUBSTRING(ALLT FROM SEP_AT + 1);\n";
  text += "FAILED = 0;\nBEGIN FAILED = CHAR_LENGTH(S0); WHEN ANY DO FAILED = 1; END\n";
  choice(0, records - 1, [&](int k) {
    std::string set;
    for (int c = 0; c < 6; ++c)
      set += "R" + std::to_string(k) + "_" + std::to_string(c) + " = " + (c == 0 ? "FAILED" : "V" + std::to_string(c)) + "; ";
    return set;
  });
  text += "\nK = K + 1;\nEND\nSUSPEND;\nEND";
  return text;
}

// Rows of a library, to check that both ways wrote the same.
long CountRows(Library& lib, const char* sql) {
  try {
    IBPP::Transaction tr = IBPP::TransactionFactory(lib.db, IBPP::amRead);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(lib.db, tr);
    st->Execute(sql);
    int64_t n = -1;
    if (st->Fetch()) st->Get(1, n);
    tr->Commit();
    return static_cast<long>(n);
  } catch (std::exception&) {
    return -1;
  }
}

// Writers on connections of their own, each its own volume, file names and
// artists, all at once; the records per second of all of them together.
double InsertWithWriters(Library& lib, int writers, int recordsEach, int folders, int batch) {
  std::vector<std::vector<Record>> records;
  for (int w = 0; w < writers; ++w) {
    wchar_t prefix[16];
    std::swprintf(prefix, 16, L"W%d ", w);
    records.push_back(MakeRecords(recordsEach, folders, prefix));
  }
  std::vector<Library> connections(static_cast<size_t>(writers));
  std::string error;
  for (auto& c : connections)
    if (!c.Open(lib, &error)) {
      std::fprintf(stderr, "no connection: %s\n", error.c_str());
      return 0;
    }
  std::vector<double> rates(static_cast<size_t>(writers), 0);
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w)
    threads.emplace_back([&, w] {
      rates[static_cast<size_t>(w)] = InsertThroughUpdateObject(connections[static_cast<size_t>(w)],
                                                                records[static_cast<size_t>(w)], batch,
                                                                kVolumeSerial + 1 + static_cast<DWORD>(w), false);
    });
  for (auto& t : threads) t.join();
  const double seconds = Seconds(Clock::now() - start);
  for (auto& c : connections) c.Close();
  for (double r : rates)
    if (r <= 0) return 0;
  return writers * recordsEach / seconds;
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
    // The reference: the same comparison in the plain form, every file row
    // read with a look at its folder.
    auto* plain = new CBaseCondition;
    plain->SetConditionText(subtree->GetConditionText());
    queries.push_back({"  the same, from T_Files", TOVDBPtr<IOVDBCondition>(plain)});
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
  if (!options.trace.empty()) OpenEngineLog(4, sonvera::win32::Utf8ToWide(options.trace).c_str(), false);
  Server server;
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "cannot start the private server: %s\n", error.c_str());
    server.Stop();
    return 1;
  }
  std::printf("private server %s, %d records per library, a commit every %d\n", server.server->ServerName().c_str(),
              options.records, options.batch);
  // The server's own trace of the insert runs: every statement, procedure
  // and trigger with its time and table counts.
  pid_t tracer = 0;
  if (!options.fbtrace.empty()) {
    const std::string config = (server.folder / "bench-trace.conf").string();
    std::ofstream(config) << "database\n{\n enabled = true\n log_statement_prepare = true\n log_statement_finish = true\n"
                             " log_procedure_finish = true\n log_trigger_finish = true\n"
                             " print_perf = true\n time_threshold = 0\n max_sql_length = 3000\n}\n";
    const std::string service = server.server->ServerName() + ":service_mgr";
    const std::string password = server.server->Password();
    tracer = fork();
    if (tracer == 0) {
      if (std::freopen(options.fbtrace.c_str(), "w", stdout) == nullptr) _exit(1);
      execlp("fbtracemgr", "fbtracemgr", "-se", service.c_str(), "-user", "SYSDBA", "-pass", password.c_str(),
             "-start", "-config", config.c_str(), static_cast<char*>(nullptr));
      _exit(1);
    }
    sleep(2);  // the session starts before the runs
  }
  bool ok = true;
  Library queried;  // the first engine library, for the queries
  // Per folder count: first one record per folder, each creating its
  // folder, then the records into the folders the library has now.
  std::printf("\n%8s | %-48s | %-48s\n", "", "records into existing folders, rec/s",
              "records each creating its folder, rec/s");
  std::printf("%8s | %11s %11s %11s %6s %6s | %11s %11s %11s %6s %6s\n", "folders", "update obj", "queued",
              "server loop", "ratio", "queued", "update obj", "queued", "server loop", "ratio", "queued");
  for (int folders : kFolderCounts) {
    if (options.folders > 0 && folders != options.folders) continue;
    const int rounds = options.rounds > 0 ? options.rounds : std::max(1, (kFolderRecords + folders - 1) / folders);
    const std::vector<Record> records = MakeRecords(options.records, folders);
    Library engine, block, queued;
    if (!engine.Create(server, "engine-" + std::to_string(folders) + ".fdb", &error) ||
        !block.Create(server, "block-" + std::to_string(folders) + ".fdb", &error) ||
        !queued.Create(server, "queued-" + std::to_string(folders) + ".fdb", &error)) {
      std::fprintf(stderr, "cannot create the library: %s\n", error.c_str());
      ok = false;
      break;
    }
    const long serverPid = static_cast<long>(server.server->Pid());
    // One way's runs over all slices: its time, records and CPU.
    struct Way {
      double seconds = 0, client = 0, server = 0;
      size_t records = 0;
      bool failed = false;
      double Rate() const { return failed || seconds <= 0 ? 0 : static_cast<double>(records) / seconds; }
      CpuPerRecord Cpu() const {
        const double n = records > 0 ? static_cast<double>(records) : 1;
        return {client * 1e6 / n, server * 1e6 / n};
      }
    };
    // Ways: 0-2 new folders (one by one, loop, queued), 3-5 existing ones.
    Way ways[6];
    // One run of a way on a slice; the loop reports its own server CPU
    // (its table's filling is not its work).
    auto measured = [&](Way& way, size_t count, const std::function<double(CpuPerRecord*)>& insert) {
      const double client0 = ClientCpuSeconds(), server0 = ProcessCpuSeconds(serverPid);
      CpuPerRecord own{-1, -1};
      const double rate = insert(&own);
      if (rate <= 0) {
        way.failed = true;
        return;
      }
      way.seconds += static_cast<double>(count) / rate;
      way.records += count;
      const double n = static_cast<double>(count);
      way.client += own.client >= 0 ? own.client * n / 1e6 : ClientCpuSeconds() - client0;
      way.server += own.server >= 0 ? own.server * n / 1e6 : ProcessCpuSeconds(serverPid) - server0;
    };
    auto slicesOf = [&](const std::vector<Record>& all) {
      const size_t count = std::clamp<size_t>(all.size() / static_cast<size_t>(options.batch), 1,
                                              static_cast<size_t>(options.slices));
      std::vector<std::vector<Record>> out(count);
      for (size_t i = 0; i < all.size(); ++i) out[i * count / all.size()].push_back(all[i]);
      return out;
    };
    // One update object per library, as a scan's worker keeps one.
    TOVDBPtr<IOVDBWrite> engineWrite = NewUpdateObject(engine), queuedWrite = NewUpdateObject(queued);
    int slice = 0;
    auto turns = [&](const std::vector<Record>& all, Way* three, const char* table) {
      for (const std::vector<Record>& part : slicesOf(all)) {
        const std::string name = std::string(table) + "_" + std::to_string(slice++);
        if (options.ways & 1)
          measured(three[0], part.size(), [&](CpuPerRecord*) {
            return InsertThroughUpdateObject(engine, engineWrite, part, options.batch, kVolumeSerial, false);
          });
        if (options.ways & 2)
          measured(three[1], part.size(), [&](CpuPerRecord* own) {
            return InsertThroughServerLoop(block, part, options.batch, kVolumeSerial, name, serverPid, *own);
          });
        if (options.ways & 4)
          measured(three[2], part.size(), [&](CpuPerRecord*) {
            return InsertThroughUpdateObject(queued, queuedWrite, part, options.batch, kVolumeSerial, false,
                                             options.queue);
          });
      }
    };
    // The rounds of records making their folders: the first into the
    // genre folders the records after it use, each after it into genre
    // folders of its own ("Rock R2").
    std::vector<double> roundRatios;
    for (int round = 0; round < rounds; ++round) {
      const std::wstring prefix = round == 0 ? L"new " : L"new R" + std::to_wstring(round + 1) + L" ";
      const std::wstring suffix = round == 0 ? L"" : L" R" + std::to_wstring(round + 1);
      const double loop0 = ways[1].server, queued0 = ways[2].server;
      const size_t loopN = ways[1].records, queuedN = ways[2].records;
      turns(MakeRecords(folders, folders, prefix.c_str(), suffix.c_str()), ways, "BENCH_NEW");
      const double loopPer = (ways[1].server - loop0) / static_cast<double>(std::max<size_t>(1, ways[1].records - loopN));
      const double queuedPer =
          (ways[2].server - queued0) / static_cast<double>(std::max<size_t>(1, ways[2].records - queuedN));
      if (loopPer > 0) roundRatios.push_back(queuedPer / loopPer);
    }
    turns(records, ways + 3, "BENCH_ROWS");
    engineWrite.Clear();  // before their libraries close
    queuedWrite.Clear();
    const double newEngine = ways[0].Rate(), newServer = ways[1].Rate(), newQueued = ways[2].Rate();
    const double viaEngine = ways[3].Rate(), viaServer = ways[4].Rate(), viaQueued = ways[5].Rate();
    CpuPerRecord cpu[6];
    for (int i = 0; i < 6; ++i) cpu[i] = ways[i].Cpu();
    for (const Way& way : ways)
      if (way.failed) ok = false;
    // Ratios: the server loop's rate over the update object's, single and queued.
    auto ratio = [](double server, double client) { return client > 0 ? server / client : 0.0; };
    std::printf("%8d | %11.0f %11.0f %11.0f %6.2f %6.2f | %11.0f %11.0f %11.0f %6.2f %6.2f\n", folders, viaEngine,
                viaQueued, viaServer, ratio(viaServer, viaEngine), ratio(viaServer, viaQueued), newEngine, newQueued,
                newServer, ratio(newServer, newEngine), ratio(newServer, newQueued));
    // The loop's server CPU is that of the loop alone (its table is filled untimed).
    std::printf("%8s | cpu us/rec client+server: update obj %.0f+%.0f, queued %.0f+%.0f, loop server %.0f | "
                "update obj %.0f+%.0f, queued %.0f+%.0f, loop server %.0f\n",
                "", cpu[3].client, cpu[3].server, cpu[5].client, cpu[5].server, cpu[4].server, cpu[0].client,
                cpu[0].server, cpu[2].client, cpu[2].server, cpu[1].server);
    // The server's CPU per record queued over the loop's, the goal's measure
    // beside the rates' ratios above.
    auto cpuRatio = [](double queued, double loop) { return loop > 0 ? queued / loop : 0.0; };
    std::printf("%8s | server cpu queued/loop: %.2f into existing folders, %.2f creating their folders\n", "",
                cpuRatio(cpu[5].server, cpu[4].server), cpuRatio(cpu[2].server, cpu[1].server));
    if (!roundRatios.empty()) {
      std::vector<double> sorted = roundRatios;
      std::sort(sorted.begin(), sorted.end());
      std::string each;
      for (double r : roundRatios) {
        char value[16];
        std::snprintf(value, sizeof value, " %.2f", r);
        each += value;
      }
      // The first round prepares the update object's texts; the later ones
      // are its steady pace.
      std::vector<double> later(roundRatios.begin() + 1, roundRatios.end());
      std::sort(later.begin(), later.end());
      std::printf("%8s | creating their folders, %zu rounds of %d: server cpu queued/loop per round%s; "
                  "least %.2f, median %.2f, most %.2f",
                  "", sorted.size(), folders, each.c_str(), sorted.front(), sorted[sorted.size() / 2], sorted.back());
      if (!later.empty())
        std::printf("; after the first: median %.2f", later.size() % 2 ? later[later.size() / 2]
                                                                        : (later[later.size() / 2 - 1] + later[later.size() / 2]) / 2);
      std::printf("\n");
    }
    const char* rows = "SELECT COUNT(*) FROM T_Files JOIN T_StreamInfo ON C_RefFileID=C_FileID";
    const char* dirs = "SELECT COUNT(*) FROM T_Directory";
    const long engineRows = CountRows(engine, rows), blockRows = CountRows(block, rows);
    const long engineDirs = CountRows(engine, dirs), blockDirs = CountRows(block, dirs);
    const long queuedRows = CountRows(queued, rows), queuedDirs = CountRows(queued, dirs);
    if (options.ways == 7 && (engineRows != blockRows || engineDirs != blockDirs ||
                              engineRows != options.records + folders * rounds || queuedRows != engineRows ||
                              queuedDirs != engineDirs)) {
      std::printf("  the libraries differ: %ld/%ld/%ld files, %ld/%ld/%ld folders\n", engineRows, queuedRows,
                  blockRows, engineDirs, queuedDirs, blockDirs);
      ok = false;
    }
    if (folders == kFolderCounts[0]) {
      CpuPerRecord trip;
      const double trips = EmptyRoundTrips(block, 5000, serverPid, trip);
      std::printf("%8s | a block that only returns its parameter, executed and fetched: %.0f/s, cpu us %.0f+%.0f\n", "",
                  trips, trip.client, trip.server);
      if (options.probes) {
        const struct {
          const char* name;
          const char* text;
          bool oneRow;
        } probes[] = {
            {"suspend, one call", "EXECUTE BLOCK (A INTEGER = ?) RETURNS (X INTEGER) AS BEGIN X = A; SUSPEND; END", true},
            {"16 in 14 out suspend", "EXECUTE BLOCK (A INTEGER = ?, B1 INTEGER = ?, B2 INTEGER = ?, B3 INTEGER = ?, B4 INTEGER = ?, B5 INTEGER = ?, B6 INTEGER = ?, B7 INTEGER = ?, B8 INTEGER = ?, B9 INTEGER = ?, B10 INTEGER = ?, B11 INTEGER = ?, B12 INTEGER = ?, B13 INTEGER = ?, B14 INTEGER = ?, B15 INTEGER = ?) RETURNS (X INTEGER, Y1 INTEGER, Y2 INTEGER, Y3 INTEGER, Y4 INTEGER, Y5 INTEGER, Y6 INTEGER, Y7 INTEGER, Y8 INTEGER, Y9 INTEGER, Y10 INTEGER, Y11 INTEGER, Y12 INTEGER, Y13 INTEGER) AS BEGIN X = A; SUSPEND; END", true},
            {"select from rdb$database", "SELECT CAST(? AS INTEGER) FROM RDB$DATABASE", true},
            {"1 int 8 varchar(255) utf8", "EXECUTE BLOCK (A INTEGER = ?, B1 VARCHAR(255) CHARACTER SET UTF8 = ?, B2 VARCHAR(255) CHARACTER SET UTF8 = ?, B3 VARCHAR(255) CHARACTER SET UTF8 = ?, B4 VARCHAR(255) CHARACTER SET UTF8 = ?, B5 VARCHAR(255) CHARACTER SET UTF8 = ?, B6 VARCHAR(255) CHARACTER SET UTF8 = ?, B7 VARCHAR(255) CHARACTER SET UTF8 = ?, B8 VARCHAR(255) CHARACTER SET UTF8 = ?) RETURNS (X INTEGER) AS BEGIN X = A; SUSPEND; END", true},
            {"1 int 8 varchar(40) utf8", "EXECUTE BLOCK (A INTEGER = ?, B1 VARCHAR(40) CHARACTER SET UTF8 = ?, B2 VARCHAR(40) CHARACTER SET UTF8 = ?, B3 VARCHAR(40) CHARACTER SET UTF8 = ?, B4 VARCHAR(40) CHARACTER SET UTF8 = ?, B5 VARCHAR(40) CHARACTER SET UTF8 = ?, B6 VARCHAR(40) CHARACTER SET UTF8 = ?, B7 VARCHAR(40) CHARACTER SET UTF8 = ?, B8 VARCHAR(40) CHARACTER SET UTF8 = ?) RETURNS (X INTEGER) AS BEGIN X = A; SUSPEND; END", true},
            {"1 int 8 varchar(1020) octets", "EXECUTE BLOCK (A INTEGER = ?, B1 VARCHAR(1020) CHARACTER SET OCTETS = ?, B2 VARCHAR(1020) CHARACTER SET OCTETS = ?, B3 VARCHAR(1020) CHARACTER SET OCTETS = ?, B4 VARCHAR(1020) CHARACTER SET OCTETS = ?, B5 VARCHAR(1020) CHARACTER SET OCTETS = ?, B6 VARCHAR(1020) CHARACTER SET OCTETS = ?, B7 VARCHAR(1020) CHARACTER SET OCTETS = ?, B8 VARCHAR(1020) CHARACTER SET OCTETS = ?) RETURNS (X INTEGER) AS BEGIN X = A; SUSPEND; END", true},
            {"1 int 8 varchar(255), fetched", "EXECUTE BLOCK (A INTEGER = ?, B1 VARCHAR(255) CHARACTER SET UTF8 = ?, B2 VARCHAR(255) CHARACTER SET UTF8 = ?, B3 VARCHAR(255) CHARACTER SET UTF8 = ?, B4 VARCHAR(255) CHARACTER SET UTF8 = ?, B5 VARCHAR(255) CHARACTER SET UTF8 = ?, B6 VARCHAR(255) CHARACTER SET UTF8 = ?, B7 VARCHAR(255) CHARACTER SET UTF8 = ?, B8 VARCHAR(255) CHARACTER SET UTF8 = ?) RETURNS (X INTEGER) AS BEGIN X = A; SUSPEND; END", false},
        };
        for (const auto& probe : probes) {
          CpuPerRecord c;
          const double r = EmptyRoundTrips(block, 5000, serverPid, c, probe.text, probe.oneRow);
          std::printf("%8s |   %-28s %.0f/s, cpu us %.0f+%.0f\n", "", probe.name, r, c.client, c.server);
        }
        // The queued block's way of the values, per record, and other ways
        // of the same values into the server (a sub-routine called per
        // record, a record's texts in one wide parameter).
        const int per = CWrite::kMaxRecordsPerBlock;
        const struct {
          const char* name;
          std::string text;
          int records;
        } shapes[] = {{"queued shape", QueuedShape(per, false), per},
                      {"queued shape, handlers", QueuedShape(per, true), per},
                      {"  the same, 8 records", QueuedShape(8, true), 8},
                      {"  the same, 32 records", QueuedShape(32, true), 32},
                      {"sub-routine per record", SubroutineShape(per), per},
                      {"texts in one parameter", WideShape(per), per}};
        for (const auto& shape : shapes) {
          CpuPerRecord c;
          const double r = EmptyRoundTrips(block, 2000, serverPid, c, shape.text.c_str(), true);
          std::printf("%8s |   %-28s %.0f records/s, cpu us per record %.1f+%.1f\n", "", shape.name,
                      r * shape.records, c.client / shape.records, c.server / shape.records);
        }
      }
    }
    queued.Close();
    std::fflush(stdout);
    block.Close();
    if (!queried.db)
      queried = engine;
    else
      engine.Close();
    if (!ok) break;
  }
  if (tracer > 0) {
    sleep(1);  // the last events reach the file
    kill(tracer, SIGTERM);
    waitpid(tracer, nullptr, 0);
  }
  if (ok && options.writers > 0) {
    std::printf("\nwriters at once on connections of their own (10000 folders each, own volumes)\n");
    std::fflush(stdout);
    const int each = std::max(options.batch, options.records / 4);
    for (int writers = 1; writers <= options.writers && ok; ++writers) {
      Library lib;
      if (!lib.Create(server, "writers-" + std::to_string(writers) + ".fdb", &error)) {
        std::fprintf(stderr, "cannot create the library: %s\n", error.c_str());
        ok = false;
        break;
      }
      // Extensions and genres are there already, as in a library in use.
      if (InsertThroughUpdateObject(lib, MakeRecords(48, 300, L"Seed "), options.batch, kVolumeSerial, false) <= 0) {
        ok = false;
        break;
      }
      const double rate = InsertWithWriters(lib, writers, each, 10000, options.batch);
      std::printf("%d writer(s) x %d records: %.0f records/s together\n", writers, each, rate);
      std::fflush(stdout);
      if (rate <= 0) ok = false;
      lib.Close();
    }
  }
  if (ok && queried.db) ok = RunQueries(queried, options);
  queried.Close();
  server.Stop();
  return ok ? 0 : 1;
}
