// The library scan end to end: a generated corpus (a sox tone encoded by
// lame, flac, oggenc and ffmpeg, tagged by mutagen, in artist and album
// folders) scanned by the media scan engine into a fresh library on a
// private Firebird server, timed from the job to the last commit; beside
// it, in the same run and on the same files, a bare TagLib read (tags and
// audio properties). Then the rescan of the unchanged tree beside a bare
// stat walk of it. Then the server-side loop for the same records: the
// files the scan stored are read back from its library in one query (their
// folder, name, tags, size, times, stream values and volume), put into a
// table of a second fresh library on the same server (untimed, bound
// values), and one EXECUTE BLOCK per commit's worth of records (the scan's
// 500) does, per record, what the update object's statements do for a
// scanned file: the folder and file lookup, the folder with its missing
// parents when new, the file's insert with its name lookups, the stream
// row; each block is committed. The two libraries' rows are compared (every
// stored value of each file, its stream row, folder and volume; every
// folder with its parent), and what differs is printed.
//
// Printed: files/s of the scan, the commits made, the statements executed,
// the server's and this process's CPU per file; the loop's records/s and its
// server CPU per record, the scan over the loop (goal: the scan at least
// 0.80 of the loop's rate, the server being the limit); TagLib's files/s
// and the scan over it (TagLib is the reference of the tag readers); the
// rescan's files/s beside the stat walk's entries/s, the rescan's
// statements and CPU per folder, their ratio (goal: at least 0.25); whether
// the loop's rows are the scan's.
//
// Run: build/bin/bench_scan [--gtest_filter=...]; SONVERA_BENCH_ALBUMS sets
// the number of album folders (four files each, default 150; 1000 runs in
// well under a minute);
// the statements the scan executed (each a round trip) are counted;
// SONVERA_BENCH_ENGINE_LOG names a host file for the database engine's
// statement trace (level 4) of the run; SONVERA_BENCH_TRACE names a file for
// the Firebird server's own trace of the scan (fbtracemgr: every statement,
// procedure and trigger with its plan, time and table counts).

#include <gtest/gtest.h>

#include "bench/BenchTools.h"
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/DBDesign.h"
#include "database/EngineLog.h"
#include "database/testing/ServerFixture.h"
#include "database/tests/WriteTestSupport.h"
#include "media/FileInfoLibrary.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/testing/Tool.h"
#include "scanning/LibraryFileInfo.h"
#include "scanning/MediaScanEngine.h"

namespace fs = std::filesystem;
using namespace ovdba::writetest;
using Clock = std::chrono::steady_clock;
using bench::ProcessCpuSeconds;

namespace {

bool Run(const std::vector<std::string>& argv) {
  const auto r = sonvera::testing::RunTool(argv);
  if (r.exitCode != 0) std::fprintf(stderr, "%s failed: %s\n", argv[0].c_str(), r.err.c_str());
  return r.exitCode == 0;
}


// The scan's commit size: the loop commits as often.
constexpr int kScanCommitSize = CMediaScanEngine2::kBatchRecords;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The corpus below drive D:'s "Bench": host paths of every file.
std::vector<std::string> MakeCorpus(int albums) {
  const std::string root = HostPath('D', "Bench");
  fs::remove_all(root);
  fs::create_directories(root);
  const std::string wav = root + "/../bench-tone.wav";
  const std::string source = root + "/../bench-src";
  fs::create_directories(source);
  Run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "sine", "440"});
  Run({"lame", "--quiet", wav, source + "/t.mp3"});
  Run({"flac", "--silent", "-f", "-o", source + "/t.flac", wav});
  Run({"oggenc", "--quiet", "-o", source + "/t.ogg", wav});
  Run({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "96k", source + "/t.m4a"});
  std::vector<std::string> files;
  const char* formats[] = {"mp3", "flac", "ogg", "m4a"};
  for (int a = 0; a < albums; ++a) {
    const std::string folder = root + "/Interpret " + std::to_string(a % 25) + "/Album " + std::to_string(a);
    fs::create_directories(folder);
    int track = 0;
    for (const char* format : formats) {
      const std::string file = folder + "/" + std::to_string(a) + "-" + std::to_string(++track) + "." + format;
      fs::copy_file(source + "/t." + format, file);
      files.push_back(file);
    }
  }
  // One python run tags them all.
  const std::string list = root + "/../bench-files.txt";
  {
    FILE* out = std::fopen(list.c_str(), "w");
    for (const std::string& file : files) std::fprintf(out, "%s\n", file.c_str());
    std::fclose(out);
  }
  Run({"/usr/bin/python3", "-c",
       "import sys,os,mutagen\n"
       "for n,p in enumerate(open(sys.argv[1]).read().split('\\n')):\n"
       "  if not p: continue\n"
       "  f=mutagen.File(p,easy=True)\n"
       "  f.add_tags() if f.tags is None else None\n"
       "  d=os.path.dirname(p)\n"
       "  f['title']='Titel %d'%n; f['album']=os.path.basename(d); f['artist']=os.path.basename(os.path.dirname(d))\n"
       "  f.save(v1=2) if p.endswith('.mp3') else f.save()\n",
       list});
  fs::remove_all(source);
  fs::remove(wav);
  fs::remove(list);
  return files;
}


// ---- the server-side loop over the scanned records ---------------------------

// The values of one scanned file the loop needs, read back from the scanned
// library in one query: the column of the loop's table, its type, and where
// the scanned library holds it.
struct LoopField {
  const char* column;
  const char* type;
  const char* source;
};
const LoopField kLoopFields[] = {
    {"DIR", "VARCHAR(815)", "d.C_Directory"},
    {"DIRTYPE", "INT", "d.C_DirectoryType"},
    {"FNAME", "VARCHAR(256)", "fn.C_Filename"},
    {"TITLE", "VARCHAR(250)", "f.C_Title"},
    {"ARTIST", "VARCHAR(250)", "ar.C_Artist"},
    {"ALBUM", "VARCHAR(250)", "al.C_Album"},
    {"GENRE", "VARCHAR(250)", "g.C_Genre"},
    {"TRACK", "SMALLINT", "f.C_TrackNr"},
    {"FSIZE", "BIGINT", "f.C_Filesize"},
    {"WRITTEN", "BIGINT", "f.C_LastWriteTime"},
    {"CREATED", "BIGINT", "f.C_CreationTime"},
    {"COMMENTS", "VARCHAR(1024)", "f.C_Comment"},
    {"FACFLAGS", "INT", "f.C_FACFlags"},
    {"METASOURCE", "SMALLINT", "f.C_MetaDataSource"},
    {"LEN", "BIGINT", "s.C_Streamlen"},
    {"BITRATE", "FLOAT", "s.C_Bitrate"},
    {"BRTYPE", "SMALLINT", "s.C_BitrateType"},
    {"VSERIAL", "INT", "v.C_VolumeSerial"},
    {"VNAME", "VARCHAR(250)", "v.C_VolumeName"},
    {"VFS", "VARCHAR(250)", "v.C_FilesystemName"},
    {"VLOC", "INT", "v.C_Location"},
    {"VDRIVE", "VARCHAR(256)", "v.C_Drive"},
};
constexpr int kLoopFieldCount = sizeof kLoopFields / sizeof kLoopFields[0];

const char kScannedJoins[] =
    " FROM T_Files f JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID"
    " JOIN T_Volume v ON v.C_VolumeID = d.C_RefVolumeID JOIN T_Filename fn ON fn.C_FilenameID = f.C_RefFilenameID"
    " LEFT JOIN T_Genre g ON g.C_GenreID = f.C_RefGenreID LEFT JOIN T_Artist ar ON ar.C_ArtistID = f.C_RefArtistID"
    " LEFT JOIN T_Album al ON al.C_AlbumID = f.C_RefAlbumID LEFT JOIN T_StreamInfo s ON s.C_RefFileID = f.C_FileID";

// What the update object's statements do for a scanned file, as one loop
// inside the server: one block per commit's worth of records (I from FIRST_I
// to LAST_I of BENCH_SCANNED) does, per record, the folder and file lookup,
// the folder with its missing parents when it is new (SP_GET_DIRID for each
// backslash of the folder's text, the volume's root first), the file's
// insert with its values and name lookups, and the stream row.
const char kScannedLoop[] = R"PSQL(EXECUTE BLOCK (FIRST_I INT = ?, LAST_I INT = ?) AS
DECLARE dir VARCHAR(815); DECLARE dirtype INT; DECLARE fname VARCHAR(256);
DECLARE title VARCHAR(250); DECLARE artist VARCHAR(250); DECLARE album VARCHAR(250); DECLARE genre VARCHAR(250);
DECLARE track SMALLINT; DECLARE fsize BIGINT; DECLARE written BIGINT; DECLARE created BIGINT;
DECLARE comments VARCHAR(1024); DECLARE facflags INT; DECLARE metasource SMALLINT;
DECLARE len BIGINT; DECLARE bitrate FLOAT; DECLARE brtype SMALLINT;
DECLARE vserial INT; DECLARE vname VARCHAR(250); DECLARE vfs VARCHAR(250); DECLARE vloc INT; DECLARE vdrive VARCHAR(256);
DECLARE dirid INT; DECLARE dirflags INT; DECLARE fileid INT; DECLARE stored BIGINT; DECLARE streamid INT;
DECLARE parent INT; DECLARE slash INT; DECLARE sub VARCHAR(815);
BEGIN
  FOR SELECT DIR, DIRTYPE, FNAME, TITLE, ARTIST, ALBUM, GENRE, TRACK, FSIZE, WRITTEN, CREATED, COMMENTS, FACFLAGS,
      METASOURCE, LEN, BITRATE, BRTYPE, VSERIAL, VNAME, VFS, VLOC, VDRIVE FROM BENCH_SCANNED
      WHERE I BETWEEN :FIRST_I AND :LAST_I ORDER BY I
      INTO :dir, :dirtype, :fname, :title, :artist, :album, :genre, :track, :fsize, :written, :created, :comments,
        :facflags, :metasource, :len, :bitrate, :brtype, :vserial, :vname, :vfs, :vloc, :vdrive DO
  BEGIN
    dirid = NULL; fileid = NULL;
    SELECT C_DirectoryID, C_DirectoryFlags, C_FileID, C_LastWriteTime, T_StreamInfo.C_RefFileID FROM T_Volume
      LEFT JOIN T_Directory ON (C_VolumeID = C_RefVolumeID + 0 AND C_Directory = :dir AND
        CAST(UPPER(C_Directory) AS VARCHAR(815) CHARACTER SET UTF8) =
        CAST(UPPER(:dir COLLATE UTF8_FILESYS_OV) AS VARCHAR(815) CHARACTER SET UTF8) AND C_RefVolumeID + 0 = C_VolumeID)
      LEFT JOIN T_Files ON (C_RefDirectoryID = C_DirectoryID AND
        C_RefFilenameID = (SELECT C_FileNameID FROM T_Filename WHERE C_Filename = :fname))
      LEFT JOIN T_StreamInfo ON T_StreamInfo.C_RefFileID = C_FileID
      WHERE C_DirectoryType = :dirtype AND C_Location = :vloc AND C_VolumeSerial = :vserial
      INTO :dirid, :dirflags, :fileid, :stored, :streamid;
    IF (dirid IS NULL) THEN
    BEGIN
      parent = NULL; sub = NULL;
      slash = POSITION('\' IN dir);
      WHILE (slash > 0) DO
      BEGIN
        sub = SUBSTRING(dir FROM 1 FOR slash);
        EXECUTE PROCEDURE SP_GET_DIRID(:sub, :dirtype, :vname, :vserial, :vfs, :vloc, :vdrive, :parent)
          RETURNING_VALUES :parent;
        slash = POSITION('\', dir, slash + 1);
      END
      IF (sub IS DISTINCT FROM dir) THEN
        EXECUTE PROCEDURE SP_GET_DIRID(:dir, :dirtype, :vname, :vserial, :vfs, :vloc, :vdrive, :parent)
          RETURNING_VALUES :parent;
      dirid = parent;
    END
    INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_FACFlags, C_FileFlags,
        C_CreationTime, C_Filesize, C_Title, C_RefGenreID, C_RefArtistID, C_RefAlbumID, C_Comment, C_TrackNr,
        C_MetaDataSource)
      VALUES ((SELECT GEN_ID(G_PrimFileID, 1) FROM RDB$DATABASE), (SELECT result FROM SP_GET_FILENAMEID2(:fname)),
              :dirid, :written, :facflags, NULL, :created, :fsize, :title, (SELECT RESULT FROM SP_GET_GENREID(:genre)),
              (SELECT RESULT FROM SP_GET_ARTISTID(:artist)), (SELECT RESULT FROM SP_GET_ALBUMID(:album)), :comments,
              :track, :metasource)
      RETURNING C_FileID INTO :fileid;
    INSERT INTO T_StreamInfo (C_RefFileID, C_Streamlen, C_Bitrate, C_BitrateType)
      VALUES (:fileid, :len, :bitrate, :brtype);
  END
END)PSQL";

// Copies column `col` of the current row of `from` into parameter `param`
// of `to`, by the column's type; false for a type the loop's table has not.
bool CopyValue(IBPP::Statement& from, int col, IBPP::Statement& to, int param) {
  if (from->IsNull(col)) {
    to->SetNull(param);
    return true;
  }
  switch (from->ColumnType(col)) {
    case IBPP::sdSmallint: {
      int16_t v = 0;
      from->Get(col, v);
      to->Set(param, v);
      return true;
    }
    case IBPP::sdInteger: {
      int32_t v = 0;
      from->Get(col, v);
      to->Set(param, v);
      return true;
    }
    case IBPP::sdLargeint: {
      int64_t v = 0;
      from->Get(col, v);
      to->Set(param, v);
      return true;
    }
    case IBPP::sdFloat: {
      float v = 0;
      from->Get(col, v);
      to->Set(param, v);
      return true;
    }
    case IBPP::sdString: {
      std::string v;
      from->Get(col, v);
      to->Set(param, v);
      return true;
    }
    default:
      return false;
  }
}

// The scanned library's files, in the order the scan stored them, into the
// loop's table of `loopDb` (untimed, bound values); the number of records,
// or -1 on failure.
int FillLoopTable(IBPP::Database scanned, IBPP::Database loopDb) {
  std::string select = "SELECT ", create = "CREATE TABLE BENCH_SCANNED (I INT NOT NULL PRIMARY KEY",
              insert = "INSERT INTO BENCH_SCANNED VALUES (?";
  for (int i = 0; i < kLoopFieldCount; ++i) {
    select += std::string(i > 0 ? ", " : "") + kLoopFields[i].source;
    create += std::string(", ") + kLoopFields[i].column + " " + kLoopFields[i].type;
    insert += ",?";
  }
  select += std::string(kScannedJoins) + " ORDER BY f.C_FileID";
  create += ")";
  insert += ")";
  sonvera::dbtest::Execute(loopDb, create);
  IBPP::Transaction read = IBPP::TransactionFactory(scanned, IBPP::amRead);
  read->Start();
  IBPP::Statement rows = IBPP::StatementFactory(scanned, read);
  rows->Execute(select);
  IBPP::Transaction write = IBPP::TransactionFactory(loopDb);
  write->Start();
  IBPP::Statement put = IBPP::StatementFactory(loopDb, write);
  put->Prepare(insert);
  int count = 0;
  while (rows->Fetch()) {
    put->Set(1, static_cast<int32_t>(count));
    for (int i = 0; i < kLoopFieldCount; ++i)
      if (!CopyValue(rows, i + 1, put, i + 2)) {
        std::fprintf(stderr, "the loop's table has no type for %s\n", kLoopFields[i].source);
        return -1;
      }
    put->Execute();
    ++count;
  }
  write->Commit();
  read->Commit();
  return count;
}

// The loop over the `count` records of the loop's table, a block and a
// commit per `batch` records; its seconds, and the server's CPU seconds
// into `serverCpu`.
double RunServerLoop(IBPP::Database loopDb, int count, int batch, pid_t server, double& serverCpu) {
  const double cpu0 = ProcessCpuSeconds(server);
  const auto start = Clock::now();
  IBPP::Transaction work = IBPP::TransactionFactory(loopDb, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
  IBPP::Statement loop;
  for (int first = 0; first < count; first += batch) {
    work->Start();
    if (!loop) {
      loop = IBPP::StatementFactory(loopDb, work);
      loop->Prepare(kScannedLoop);
    }
    loop->Set(1, static_cast<int32_t>(first));
    loop->Set(2, static_cast<int32_t>(std::min(count, first + batch) - 1));
    loop->Execute();
    work->Commit();
  }
  const double seconds = Seconds(start);
  serverCpu = ProcessCpuSeconds(server) - cpu0;
  return seconds;
}

// One text per file of a library (folder, name, every stored value of the
// file, its stream row, its folder's and volume's values, names for
// identifiers), ordered by folder and name: two libraries holding the same
// records give the same list.
const char* const kFileValueNames[] = {
    "folder", "file name", "extension", "last write", "creation", "size", "FAC flags", "file flags", "title",
    "genre", "artist", "album", "comment", "media creation", "year", "track", "user sort", "rating",
    "metadata source", "loc", "source", "stream length", "bit rate", "bit rate type", "stream start",
    "stream end", "tempo", "in marker", "out marker", "loudness", "stream flags", "global", "folder type",
    "folder flags", "parent folder", "volume name", "volume serial", "file system", "location", "drive",
    "unique volume"};
constexpr int kFileValueCount = sizeof kFileValueNames / sizeof kFileValueNames[0];

std::vector<std::string> FileValues(IBPP::Database db) {
  const char* const values[] = {
      "d.C_Directory", "fn.C_Filename", "(SELECT C_Extension FROM T_Extension WHERE C_ExtensionID = f.C_RefExtensionID)",
      "f.C_LastWriteTime", "f.C_CreationTime", "f.C_Filesize", "f.C_FACFlags", "f.C_FileFlags", "f.C_Title",
      "COALESCE(g.C_Genre, IIF(f.C_RefGenreID IS NULL, NULL, '(unnamed)'))",
      "COALESCE(ar.C_Artist, IIF(f.C_RefArtistID IS NULL, NULL, '(unnamed)'))",
      "COALESCE(al.C_Album, IIF(f.C_RefAlbumID IS NULL, NULL, '(unnamed)'))", "f.C_Comment", "f.C_MediaCreationTm",
      "f.C_Year", "f.C_TrackNr", "f.C_UserSort", "f.C_UserRating", "f.C_MetaDataSource", "f.C_LocZerezAV",
      "f.C_RefSourceID", "s.C_Streamlen", "s.C_Bitrate", "s.C_BitrateType", "s.C_StreamStart", "s.C_StreamEnd",
      "s.C_Tempo", "s.C_InMarker", "s.C_OutMarker", "s.C_AutoLoudness", "s.C_StreamFlags", "s.C_GlobalZerezAV",
      "d.C_DirectoryType", "d.C_DirectoryFlags",
      "(SELECT p.C_Directory FROM T_Directory p WHERE p.C_DirectoryID = d.C_RefParentDirID)", "v.C_VolumeName",
      "v.C_VolumeSerial", "v.C_FilesystemName", "v.C_Location", "v.C_Drive", "v.C_UniqueVolume"};
  static_assert(sizeof values / sizeof values[0] == kFileValueCount);
  std::string text = "SELECT ";
  for (int i = 0; i < kFileValueCount; ++i)
    text += std::string(i > 0 ? " || '|' || " : "") + "COALESCE(CAST(" + values[i] + " AS VARCHAR(900)), '<null>')";
  text += std::string(kScannedJoins) + " ORDER BY 1";
  return sonvera::dbtest::QueryColumn(db, text);
}

// The same for the folders (text, type, flags, parent's text, volume serial).
std::vector<std::string> FolderValues(IBPP::Database db) {
  return sonvera::dbtest::QueryColumn(
      db,
      "SELECT d.C_Directory || '|' || d.C_DirectoryType || '|' || COALESCE(CAST(d.C_DirectoryFlags AS VARCHAR(12)), '<null>') || '|' || "
      "COALESCE((SELECT p.C_Directory FROM T_Directory p WHERE p.C_DirectoryID = d.C_RefParentDirID), '<null>') || "
      "'|' || COALESCE((SELECT CAST(v.C_VolumeSerial AS VARCHAR(12)) FROM T_Volume v WHERE v.C_VolumeID = d.C_RefVolumeID), "
      "'<null>') "
      "FROM T_Directory d ORDER BY 1");
}

std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t bar; (bar = text.find('|', from)) != std::string::npos; from = bar + 1)
    fields.push_back(text.substr(from, bar - from));
  fields.push_back(text.substr(from));
  return fields;
}

// Compares the loop's library with the scanned one; prints what was
// compared and, when they differ, the first differences. True when the
// same.
bool CompareLibraries(IBPP::Database scanned, IBPP::Database loopDb) {
  const std::vector<std::string> scanFiles = FileValues(scanned), loopFiles = FileValues(loopDb);
  const std::vector<std::string> scanFolders = FolderValues(scanned), loopFolders = FolderValues(loopDb);
  // Per value: the files it differs in, and the first such file's values.
  std::vector<size_t> differ(kFileValueCount, 0);
  std::vector<std::string> example(kFileValueCount);
  size_t differing = 0;
  for (size_t i = 0; i < std::min(scanFiles.size(), loopFiles.size()); ++i) {
    if (scanFiles[i] == loopFiles[i]) continue;
    ++differing;
    const std::vector<std::string> a = SplitFields(scanFiles[i]), b = SplitFields(loopFiles[i]);
    for (size_t f = 0; f < std::min({a.size(), b.size(), static_cast<size_t>(kFileValueCount)}); ++f)
      if (a[f] != b[f] && differ[f]++ == 0)
        example[f] = a[0] + (a.size() > 1 ? a[1] : "") + ": scan \"" + a[f] + "\", loop \"" + b[f] + "\"";
  }
  for (int f = 0; f < kFileValueCount; ++f)
    if (differ[static_cast<size_t>(f)] > 0)
      std::printf("  differs: %s in %zu files (%s)\n", kFileValueNames[f], differ[static_cast<size_t>(f)],
                  example[static_cast<size_t>(f)].c_str());
  size_t differingFolders = 0;
  for (size_t i = 0; i < std::min(scanFolders.size(), loopFolders.size()); ++i)
    if (scanFolders[i] != loopFolders[i] && ++differingFolders <= 4)
      std::printf("  folder differs: scan %s, loop %s\n", scanFolders[i].c_str(), loopFolders[i].c_str());
  const bool same = differing == 0 && differingFolders == 0 && scanFiles.size() == loopFiles.size() &&
                    scanFolders.size() == loopFolders.size();
  std::printf("loop rows / scan rows  %zu/%zu files, %zu/%zu folders, %d values a file and 5 a folder compared: %s\n",
              loopFiles.size(), scanFiles.size(), loopFolders.size(), scanFolders.size(), kFileValueCount,
              same ? "the same" : "they differ");
  if (!same)
    std::printf("                       %zu files and %zu folders differ\n", differing, differingFolders);
  return same;
}
}  // namespace

TEST(ScanBench, CorpusIntoAFreshLibraryBesideTagLib) {
  const char* env = std::getenv("SONVERA_BENCH_ALBUMS");
  const int albums = env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 150;
  const std::vector<std::string> files = MakeCorpus(albums);
  ASSERT_EQ(static_cast<size_t>(albums) * 4, files.size());

  if (const char* log = std::getenv("SONVERA_BENCH_ENGINE_LOG"); log != nullptr && *log != 0) {
    const std::wstring path(log, log + std::strlen(log));
    ASSERT_TRUE(ovdba::OpenEngineLog(4, path.c_str(), false)) << log;
  }
  CLibraryFileInfo library(Library::Get().access);
  SetFileInfoLibrary(&library);
  CMediaScanEngine2::SetUnfinishedJobsPathForTesting(L"Z:\\nonexistent\\UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = nullptr;
  ASSERT_TRUE(CMediaScanEngine2::GetEngine(&engine));
  ASSERT_TRUE(engine->WaitUntilIdle(60000));

  // TagLib first, so that both read from a warm cache.
  int taglibFailed = 0;
  const auto taglibStart = Clock::now();
  for (const std::string& file : files) {
    TagLib::FileRef ref(file.c_str(), true, TagLib::AudioProperties::Average);
    if (ref.isNull() || ref.tag() == nullptr || ref.audioProperties() == nullptr ||
        ref.tag()->title().isEmpty())
      ++taglibFailed;
  }
  const double taglib = Seconds(taglibStart);

  // The server's trace of the scan (statements, procedures and triggers
  // with their plans, times and table counts), when asked for.
  pid_t tracer = 0;
  if (const char* trace = std::getenv("SONVERA_BENCH_TRACE"); trace != nullptr && *trace != 0) {
    const std::string config = sonvera::dbtest::Server().Root() + "/bench-trace.conf";
    std::ofstream(config) << "database\n{\n enabled = true\n log_statement_finish = true\n"
                             " log_procedure_finish = true\n log_trigger_finish = true\n print_plan = true\n"
                             " print_perf = true\n time_threshold = 0\n max_sql_length = 3000\n}\n";
    const std::string service = sonvera::dbtest::Server().ServerName() + ":service_mgr";
    const std::string password = sonvera::dbtest::Server().Password();
    tracer = fork();
    if (tracer == 0) {
      if (std::freopen(trace, "w", stdout) == nullptr) _exit(1);
      execlp("fbtracemgr", "fbtracemgr", "-se", service.c_str(), "-user", "SYSDBA", "-pass", password.c_str(),
             "-start", "-config", config.c_str(), static_cast<char*>(nullptr));
      _exit(1);
    }
    sleep(2);  // the session starts before the scan
  }
  const pid_t server = sonvera::dbtest::Server().Pid();
  const double serverCpuBefore = ProcessCpuSeconds(server), ownCpuBefore = ProcessCpuSeconds(getpid());
  const auto scanStart = Clock::now();
  const uint64_t executionsBefore = IBPP::StatementExecutions();
  ASSERT_TRUE(engine->AddFolderCheck(L"D:\\Bench", 0x01, false));
  ASSERT_TRUE(engine->WaitUntilIdle(600000));
  const double scan = Seconds(scanStart);
  const double serverCpu = ProcessCpuSeconds(server) - serverCpuBefore;
  const double ownCpu = ProcessCpuSeconds(getpid()) - ownCpuBefore;
  const uint64_t executions = IBPP::StatementExecutions() - executionsBefore;
  if (tracer > 0) {
    sleep(1);  // the last events reach the file
    kill(tracer, SIGTERM);
    waitpid(tracer, nullptr, 0);
  }
  const LONG stored = engine->GetStoredCount();
  const LONG commits = engine->GetCommitCount();
  EXPECT_EQ(static_cast<LONG>(files.size()), stored);
  EXPECT_EQ(0, taglibFailed);

  const auto statStart = Clock::now();
  size_t statted = 0;
  for (const auto& entry : fs::recursive_directory_iterator(HostPath('D', "Bench"))) {
    struct stat data {};
    if (::stat(entry.path().c_str(), &data) == 0) ++statted;
  }
  const double statWalk = Seconds(statStart);
  // The rescan, SONVERA_BENCH_RESCANS times (default once; the best time
  // counts), with the statements it executed.
  const char* rescansEnv = std::getenv("SONVERA_BENCH_RESCANS");
  const int rescans = rescansEnv != nullptr && std::atoi(rescansEnv) > 0 ? std::atoi(rescansEnv) : 1;
  double rescan = 0, rescanServerCpu = 0, rescanOwnCpu = 0;
  uint64_t rescanExecutions = 0;
  for (int i = 0; i < rescans; ++i) {
    const uint64_t before = IBPP::StatementExecutions();
    const double serverBefore = ProcessCpuSeconds(server), ownBefore = ProcessCpuSeconds(getpid());
    const auto rescanStart = Clock::now();
    ASSERT_TRUE(engine->AddFolderCheck(L"D:\\Bench", 0x01, false));
    ASSERT_TRUE(engine->WaitUntilIdle(600000));
    const double took = Seconds(rescanStart);
    if (i == 0 || took < rescan) {
      rescan = took;
      rescanServerCpu = ProcessCpuSeconds(server) - serverBefore;
      rescanOwnCpu = ProcessCpuSeconds(getpid()) - ownBefore;
    }
    rescanExecutions = IBPP::StatementExecutions() - before;
  }
  EXPECT_EQ(stored, engine->GetStoredCount()) << "the rescan stored nothing again";

  // The server-side loop: the records the scan stored, read back, into a
  // fresh library on the same server through one block per commit's worth.
  IBPP::Database loopDb = sonvera::dbtest::NewDatabase("loop");
  {
    ovdba::CDBDesign design;
    design.VerifyDBObjects(loopDb);
  }
  const int loopRecords = FillLoopTable(Library::Get().db, loopDb);
  ASSERT_EQ(stored, loopRecords);
  ASSERT_GT(loopRecords, 0);
  double loopServerCpu = 0;
  const double loop = RunServerLoop(loopDb, loopRecords, kScanCommitSize, server, loopServerCpu);

  const double n = static_cast<double>(files.size());
  std::printf("files                 %8zu (%d album folders)\n", files.size(), albums);
  std::printf("scan into library     %8.1f files/s  (%.2f s to the last commit, %ld commits)\n", n / scan, scan,
              static_cast<long>(commits));
  std::printf("statement executions  %8llu          (%.2f per file, %.2f per album folder)\n",
              static_cast<unsigned long long>(executions), executions / n, executions / static_cast<double>(albums));
  std::printf("CPU during the scan   %8.1f us/file server, %.1f us/file this process\n", serverCpu * 1e6 / n,
              ownCpu * 1e6 / n);
  const double l = static_cast<double>(loopRecords);
  std::printf("server-side loop      %8.1f records/s (%.2f s, %d blocks of up to %d records, each committed)\n",
              l / loop, loop, (loopRecords + kScanCommitSize - 1) / kScanCommitSize, kScanCommitSize);
  std::printf("CPU during the loop   %8.1f us/record server (the scan: %.1f us/file)\n", loopServerCpu * 1e6 / l,
              serverCpu * 1e6 / n);
  std::printf("scan / loop           %8.2f          (files/s against records/s; goal: at least 0.80)\n",
              (n / scan) / (l / loop));
  std::printf("bare TagLib read      %8.1f files/s  (%.2f s)\n", n / taglib, taglib);
  std::printf("scan / TagLib         %8.2f          (TagLib: the reference of the tag readers)\n",
              (n / scan) / (n / taglib));
  std::printf("rescan, unchanged     %8.1f files/s  (%.2f s)\n", n / rescan, rescan);
  std::printf("bare stat walk        %8.1f entries/s (%.3f s, %zu entries)\n", statted / statWalk, statWalk, statted);
  std::printf("rescan statements     %8llu          (%.2f per folder)\n",
              static_cast<unsigned long long>(rescanExecutions),
              rescanExecutions / static_cast<double>(statted - files.size() + 1));
  std::printf("CPU during the rescan  %8.1f us/folder server, %.1f us/folder this process\n",
              rescanServerCpu * 1e6 / static_cast<double>(statted - files.size() + 1),
              rescanOwnCpu * 1e6 / static_cast<double>(statted - files.size() + 1));
  std::printf("rescan / stat walk    %8.2f          (entries/s against entries/s; goal: at least 0.25)\n",
              (static_cast<double>(statted) / rescan) / (statted / statWalk));
  EXPECT_TRUE(CompareLibraries(Library::Get().db, loopDb)) << "the loop did not store what the scan stored";
  loopDb->Disconnect();

  engine->Release();
  CMediaScanEngine2::Shutdown();
  CMediaScanEngine2::ReleaseEngine();
  CMediaScanEngine2::SetUnfinishedJobsPathForTesting(nullptr);
  SetFileInfoLibrary(nullptr);
}
