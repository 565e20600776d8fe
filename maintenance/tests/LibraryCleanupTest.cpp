// The library clean-up on the engine's own private server: a library of
// records whose files exist and of records whose files the test deleted;
// afterwards isql-fb lists only what must stay, and a volume that is not
// mounted keeps or loses its rows as the user answered.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <thread>
#include <chrono>

#include "database/DBAccessMap.h"
#include "database/DBDesign.h"
#include "database/Errors.h"
#include "database/Write.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/LibraryCleanup.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "scanning/LibraryExtensions.h"
#include "maintenance/tests/PrivateServerEnvironment.h"

using sonvera::testing::RunTool;

namespace {

[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);
using maintenancetest::Map;

HRESULT Open() { return maintenancetest::OpenLibrary("cleanup"); }

using maintenancetest::DatabaseFileHost;

using maintenancetest::Isql;

using maintenancetest::HaveIsql;

// The file names isql-fb lists for the rows that match `where`.
std::multiset<std::string> NamesWhere(const std::string& where) {
  const auto run = Isql(
      "SET LIST ON;\nSELECT n.C_Filename AS NAME FROM T_Files f"
      " JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID"
      " JOIN T_Volume v ON v.C_VolumeID = d.C_RefVolumeID"
      " JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID WHERE " + where + ";");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::multiset<std::string> names;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("NAME ", 0) != 0) continue;
    const size_t value = line.find_first_not_of(' ', 4);
    names.insert(value == std::string::npos ? "" : line.substr(value));
  }
  return names;
}

std::multiset<std::string> NamesInFolder(const std::string& folder) {
  return NamesWhere("d.C_Directory LIKE '%\\" + folder + "\\%'");
}

std::multiset<std::string> NamesOnVolume(DWORD serial) {
  return NamesWhere("v.C_VolumeSerial = " + std::to_string(serial));
}

// A row for a file at a real (mapped) path, or on a removable volume that
// is not mounted when `serial` is given (a fixed disk taken away).
HRESULT WriteRow(const std::wstring& path, DWORD serial = 0, DWORD fileFlags = 0) {
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return ovdba::OVDB_E_OUTOFMEMORY;
  const LONGLONG written = 128835000000000000LL;
  write->SetPath(path.c_str());
  if (serial != 0) {
    write->SetLocation(ovdba::ovdbvlLocalFixedHD);
    write->SetVolumeSerial(serial);
    write->SetVolumeName(L"Away Disk");
    write->SetFilesystemName(L"NTFS");
    write->SetDirectoryType(0);
  }
  write->SetLastWriteTime(&written);
  write->SetFilesize(4096);
  if (fileFlags != 0) write->AddFileFlags(fileFlags);
  HRESULT result = write->Execute();
  if (result == 0) result = write->Commit();
  return result;
}

struct Question {
  std::wstring name;
  std::wstring root;
  int records = -1;
  bool canCancel = true;
  int calls = 0;
};
Question g_asked;
int g_answer = 0;

int Answer(const wchar_t* name, const wchar_t* root, int records, bool canCancel) {
  g_asked.name = name;
  g_asked.root = root;
  g_asked.records = records;
  g_asked.canCancel = canCancel;
  ++g_asked.calls;
  return g_answer;
}

struct Case {
  const char* folder;
  int answer;          // to the question about the volume that is not mounted
  bool collected;      // the collection ends normally
  bool awayRowsKept;   // the volume's rows after the clean-up
};

class LibraryCleanup : public ::testing::TestWithParam<Case> {};

// The rows of deleted songs and stored playlists leave the library; the rows
// of files that exist stay, and so do a film's and a picture's rows, which
// the clean-up does not look after, whether their files exist or not.
TEST_P(LibraryCleanup, RemovesTheRowsOfDeletedFilesAndKeepsTheRest) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  const Case& c = GetParam();
  ASSERT_EQ(Open(), 0);
  // A library without the rows an earlier case of the program left (a
  // cancelled clean-up keeps the rows of its deleted files).
  const auto emptied = Isql("DELETE FROM T_Files;\nCOMMIT;");
  ASSERT_EQ(emptied.exitCode, 0) << emptied.err;
  ASSERT_EQ(emptied.err, "");
  namespace fs = std::filesystem;
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / c.folder;
  fs::remove_all(root);
  const std::vector<std::string> stays = {"Stays.mp3", "Stays Film.avi", "Stays List.ovpl", "Sub/Stays Too.mp3"};
  const std::vector<std::string> deleted = {"Gone.mp3",         "Gone Film.avi",  "Gone Picture.jpg",
                                            "Gone List.ovpl",   "Gone/Gone Too.mp3", "Gone/Deeper/Gone Deep.ogg",
                                            "Sub/Gone Also.mp3"};
  for (const auto* list : {&stays, &deleted})
    for (const std::string& name : *list) {
      fs::create_directories((root / name).parent_path());
      std::ofstream(root / name, std::ios::binary) << std::string(4096, 'x');
      ASSERT_EQ(WriteRow(sonvera::win32::HostToMappedPath((root / name).string())), 0) << name;
    }
  for (const std::string& name : deleted) fs::remove(root / name);
  fs::remove_all(root / "Gone");

  // A disk that is not mounted: two songs and a hidden one.
  const DWORD serial = 0x0C1EA000u + static_cast<DWORD>(c.answer + 10);
  const std::wstring away = L"\\" + sonvera::win32::Utf8ToWide(c.folder) + L" Away\\";
  ASSERT_EQ(WriteRow(L"E:" + away + L"One.mp3", serial), 0);
  ASSERT_EQ(WriteRow(L"E:" + away + L"Two.mp3", serial), 0);
  ASSERT_EQ(WriteRow(L"E:" + away + L"Hidden.mp3", serial, 0x2), 0);
  const std::multiset<std::string> awayRows = {"Hidden.mp3", "One.mp3", "Two.mp3"};
  ASSERT_EQ(NamesOnVolume(serial), awayRows);
  const std::multiset<std::string> before = NamesInFolder(c.folder);
  ASSERT_EQ(before.size(), stays.size() + deleted.size());

  g_answer = c.answer;
  g_asked = Question();
  auto* old = CScanDisplacedDBFiles::SetMissingVolumeQuestion(&Answer);
  CScanDisplacedDBFiles scanner(nullptr);
  const bool collected = scanner.CollectLibrary();
  CScanDisplacedDBFiles::SetMissingVolumeQuestion(old);
  ASSERT_EQ(collected, c.collected);

  // The disk was asked about by its name, with its two visible songs and
  // without a cancel where no dialog could offer one.
  EXPECT_GE(g_asked.calls, 1);
  EXPECT_EQ(g_asked.name, L"Away Disk");
  EXPECT_EQ(g_asked.records, 2);
  EXPECT_FALSE(g_asked.canCancel);

  if (!c.collected) {
    EXPECT_EQ(NamesInFolder(c.folder), before);
    EXPECT_EQ(NamesOnVolume(serial), awayRows);
    return;
  }
  // The deleted songs, the stored playlist and the songs of the deleted
  // folder tree.
  EXPECT_EQ(scanner.GetMissingCount(), 5);
  EXPECT_EQ(scanner.GetRemoveCount(), 5);
  // Nothing is written before the changes are applied.
  EXPECT_EQ(NamesInFolder(c.folder), before);

  std::wstring errors;
  EXPECT_TRUE(scanner.ApplyChanges(&errors));
  EXPECT_EQ(errors, L"");
  const std::multiset<std::string> expected = {"Stays.mp3",     "Stays Film.avi", "Stays List.ovpl",
                                               "Stays Too.mp3", "Gone Film.avi",  "Gone Picture.jpg"};
  EXPECT_EQ(NamesInFolder(c.folder), expected);
  EXPECT_EQ(NamesOnVolume(serial), c.awayRowsKept ? awayRows : std::multiset<std::string>());

  // A second run finds nothing more to do.
  CScanDisplacedDBFiles again(nullptr);
  old = CScanDisplacedDBFiles::SetMissingVolumeQuestion(&Answer);
  g_answer = 0;
  ASSERT_TRUE(again.CollectLibrary());
  CScanDisplacedDBFiles::SetMissingVolumeQuestion(old);
  EXPECT_EQ(again.GetRemoveCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Volumes, LibraryCleanup,
                         ::testing::Values(Case{"cleanup-keep", 0, true, true},
                                           Case{"cleanup-remove", 1, true, false},
                                           Case{"cleanup-cancel", -1, false, true}),
                         [](const auto& info) {
                           return std::string(info.param.answer == 0    ? "KeepTheVolume"
                                              : info.param.answer == 1 ? "RemoveTheVolume"
                                                                       : "CancelTheQuestion");
                         });


// A removed title the library marks analysed hands its song key (its id
// + 1) to the similarity analysis, so that its track goes with its row; a
// removed title without the mark hands over nothing, nor does one that stays.
TEST(LibraryCleanupAnalysis, ARemovedAnalysedTitleLeavesTheAnalysisWithItsRow) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  ASSERT_EQ(Open(), 0);
  const auto emptied = Isql("DELETE FROM T_Files;\nCOMMIT;");
  ASSERT_EQ(emptied.exitCode, 0) << emptied.err;
  namespace fs = std::filesystem;
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / "cleanup-analysed";
  fs::remove_all(root);
  fs::create_directories(root);
  for (const char* name : {"Analysed Gone.mp3", "Plain Gone.mp3", "Analysed Stays.mp3"}) {
    std::ofstream(root / name, std::ios::binary) << std::string(4096, 'a');
    ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
    ASSERT_EQ(ovdba::IOVDBWrite::Construct(&write), 0);
    const LONGLONG written = 128835000000000000LL;
    write->SetPath(sonvera::win32::HostToMappedPath((root / name).string()).c_str());
    write->SetLastWriteTime(&written);
    write->SetFilesize(4096);
    // The analysis's result mark.
    if (std::string(name).rfind("Analysed", 0) == 0) write->AddStreamFlags(0x1);
    ASSERT_EQ(write->Execute(), 0) << name;
    ASSERT_EQ(write->Commit(), 0) << name;
  }
  // The id isql-fb gives the analysed title that goes.
  const auto id = Isql(
      "SET LIST ON;\nSELECT f.C_FileID AS ID FROM T_Files f JOIN T_Filename n ON n.C_FilenameID = "
      "f.C_RefFilenameID WHERE n.C_Filename = 'Analysed Gone.mp3';");
  ASSERT_EQ(id.exitCode, 0) << id.err;
  const size_t at = id.out.find("ID ");
  ASSERT_NE(at, std::string::npos) << id.out;
  const ULONGLONG goneId = std::stoull(id.out.substr(id.out.find_first_not_of(' ', at + 2)));
  fs::remove(root / "Analysed Gone.mp3");
  fs::remove(root / "Plain Gone.mp3");

  struct RecordingHost : CDatabaseHandler::IAnalysisMarksHost {
    void* Lock() override { return nullptr; }
    void Unlock(void*) override {}
    void QueueForAnalysis(CFileInfo&) override {}
    bool QueueAnalysisJob(const wchar_t*, CMediaScanEngineCallback*) override { return false; }
    void QueueKey(ULONGLONG key) override { keys.push_back(key); }
    std::vector<ULONGLONG> keys;
  } host;
  CDatabaseHandler::IAnalysisMarksHost* previous = CDatabaseHandler::SetAnalysisMarksHost(&host);
  CScanDisplacedDBFiles scanner(nullptr);
  ASSERT_TRUE(scanner.CollectLibrary());
  EXPECT_EQ(scanner.GetRemoveCount(), 2);
  EXPECT_TRUE(host.keys.empty()) << "a key was handed over before the changes were applied";
  std::wstring errors;
  EXPECT_TRUE(scanner.ApplyChanges(&errors));
  CDatabaseHandler::SetAnalysisMarksHost(previous);
  EXPECT_EQ(errors, L"");
  EXPECT_EQ(host.keys, std::vector<ULONGLONG>{goneId + 1});
  EXPECT_EQ(NamesInFolder("cleanup-analysed"), std::multiset<std::string>{"Analysed Stays.mp3"});
}

// ---- the match score and the narrowing, on folders and files made here ----------

using CDBDir = CScanDisplacedDBFiles::CDBDir;
using CDBFile = CScanDisplacedDBFiles::CDBFile;

std::unique_ptr<CDBDir> MakeDir(const wchar_t* root, const wchar_t* path, int state) {
  auto dir = std::make_unique<CDBDir>();
  dir->volume.root = root;
  dir->volume.available = true;
  dir->volume.valid = true;
  dir->path = path;
  dir->state = state;
  return dir;
}

CDBFile MakeFile(CDBDir* folder, const wchar_t* name, uint64_t size, LONGLONG created, LONGLONG written, int state) {
  CDBFile file;
  file.folder = folder;
  file.name = name;
  file.size = size;
  file.creationTime = created;
  file.lastWriteTime = written;
  file.state = state;
  file.valid = true;
  return file;
}

// A missing record against a disk file: what it takes to be the same file.
TEST(MovedFileScore, FollowsNameSizeFoldersTimesAndVolume) {
  auto old = MakeDir(L"D:\\", L"\\Music\\Rock\\", CDBDir::kRemove);
  auto same = MakeDir(L"D:\\", L"\\Music\\Rock\\", CDBDir::kPresent);
  auto other = MakeDir(L"E:\\", L"\\Backup\\Music\\Rock\\", CDBDir::kPresent);
  auto elsewhere = MakeDir(L"D:\\", L"\\Sorted\\", CDBDir::kPresent);
  constexpr LONGLONG kCreated = 1000, kWritten = 2000;
  struct Case {
    const char* what;
    CDBDir* folder;
    const wchar_t* name;
    uint64_t size;
    LONGLONG created, written;
    int score;
  } cases[] = {
      // size 7, folder 2, last write 5, root 1, creation 6, present disk file 1
      {"renamed in place", same.get(), L"Song (Live).mp3", 4096, kCreated, kWritten, 22},
      // name 12, size 7, "Rock" and "Music" 2 each, last write 5, creation 1, present 1
      {"moved to another drive", other.get(), L"Song.mp3", 4096, kCreated, kWritten, 30},
      // name 11 (case differs), size 7, last write 5, root 1, creation 6, present 1
      {"moved, name in other case", elsewhere.get(), L"SONG.mp3", 4096, kCreated, kWritten, 31},
      {"another extension", same.get(), L"Song.ogg", 4096, kCreated, kWritten, 0},
      {"made later on the same volume", elsewhere.get(), L"Song.mp3", 4096, kCreated + 1, kWritten, 0},
      // name 12, root 1, present 1: a younger file on another volume
      {"made later elsewhere", other.get(), L"Song.mp3", 10, kCreated + 1, 7, 12 + 2 + 2 + 1},
  };
  for (const Case& c : cases) {
    CDBFile record = MakeFile(old.get(), L"Song.mp3", 4096, kCreated, kWritten, CDBFile::kRemove);
    CDBFile disk = MakeFile(c.folder, c.name, c.size, c.created, c.written, CDBFile::kPresent);
    EXPECT_EQ(record.Score(disk), c.score) << c.what;
  }
}

// Two equally good disk files for one record, each claimed by it alone:
// undecided without force, removed when forced; one clearly better file is
// kept and the other forgets the record.
TEST(MovedFileResolve, KeepsTheClearlyBestFileAndGivesUpOnATie) {
  auto old = MakeDir(L"D:\\", L"\\Old\\", CDBDir::kPresent);
  auto a = MakeDir(L"D:\\", L"\\A\\", CDBDir::kPresent);
  auto b = MakeDir(L"D:\\", L"\\B\\", CDBDir::kPresent);
  for (bool forced : {false, true}) {
    CDBFile record = MakeFile(old.get(), L"Song.mp3", 4096, 1000, 2000, CDBFile::kRemove);
    CDBFile first = MakeFile(a.get(), L"Song.mp3", 4096, 1000, 2000, CDBFile::kPresent);
    CDBFile second = MakeFile(b.get(), L"Song.mp3", 4096, 1000, 2000, CDBFile::kPresent);
    for (CDBFile* disk : {&first, &second}) {
      ASSERT_TRUE(record.AddCandidate(disk));
      ASSERT_TRUE(disk->AddCandidate(&record));
    }
    EXPECT_EQ(record.GetState(), CDBFile::kUndecided);
    EXPECT_EQ(record.Resolve(forced), forced);
    EXPECT_EQ(record.GetState(), forced ? CDBFile::kRemove : CDBFile::kUndecided) << forced;
    EXPECT_EQ(record.candidates.size(), forced ? 0u : 2u);
    EXPECT_EQ(first.candidates.size(), forced ? 0u : 1u);
  }
  // The same name in the first folder, a stranger of the same size in the
  // second: the first is kept, the second forgets the record.
  CDBFile record = MakeFile(old.get(), L"Song.mp3", 4096, 1000, 2000, CDBFile::kRemove);
  CDBFile best = MakeFile(a.get(), L"Song.mp3", 4096, 1000, 2000, CDBFile::kPresent);
  CDBFile stranger = MakeFile(b.get(), L"Other.mp3", 4096, 900, 2500, CDBFile::kPresent);
  for (CDBFile* disk : {&stranger, &best}) {
    ASSERT_TRUE(record.AddCandidate(disk));
    ASSERT_TRUE(disk->AddCandidate(&record));
  }
  EXPECT_FALSE(record.AddCandidate(&best));  // linked once
  ASSERT_EQ(record.candidates.front().second, &best);
  EXPECT_TRUE(record.Resolve(false));
  CDBFile* chosen = nullptr;
  EXPECT_EQ(record.GetState(&chosen), CDBFile::kRepoint);
  EXPECT_EQ(chosen, &best);
  EXPECT_EQ(record.candidates.size(), 1u);
  EXPECT_TRUE(stranger.candidates.empty());
}

// ---- moved and renamed files -------------------------------------------------------

// The disk's own values of a file, as the scan writes them into its row.
struct DiskValues {
  LONGLONG size = 0, created = 0, written = 0;
};

DiskValues ReadDisk(const std::wstring& path) {
  DiskValues values;
  WIN32_FILE_ATTRIBUTE_DATA data;
  EXPECT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) << sonvera::win32::WideToUtf8(path);
  auto time = [](const FILETIME& t) {
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  values.size = static_cast<LONGLONG>((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  values.created = time(data.ftCreationTime);
  values.written = time(data.ftLastWriteTime);
  return values;
}

HRESULT WriteSongRow(const std::wstring& path, const std::wstring& artist) {
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return ovdba::OVDB_E_OUTOFMEMORY;
  const DiskValues disk = ReadDisk(path);
  write->SetPath(path.c_str());
  write->SetFilesize(disk.size);
  write->SetCreationTime(&disk.created);
  write->SetLastWriteTime(&disk.written);
  write->SetArtist(artist.c_str());
  write->SetTitle((artist + L" Titel").c_str());
  HRESULT result = write->Execute();
  if (result == 0) result = write->Commit();
  return result;
}

// "id|folder|name|artist|title" of every row below the folder, and the
// references of the stored playlist to its songs, "list id>song id".
std::set<std::string> Dump(const std::string& folder) {
  const auto run = Isql(
      "SET LIST ON;\nSELECT f.C_FileID || '|' || d.C_Directory || '|' || n.C_Filename || '|' || "
      "COALESCE(a.C_Artist, '') || '|' || COALESCE(f.C_Title, '') AS ROWTEXT FROM T_Files f"
      " JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID"
      " JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID"
      " LEFT JOIN T_Artist a ON a.C_ArtistID = f.C_RefArtistID WHERE d.C_Directory LIKE '%\\" + folder + "\\%';\n"
      "SELECT r.C_RefFileID || '>' || r.C_RefedFileID AS ROWTEXT FROM T_SoftReference r;");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::set<std::string> rows;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ROWTEXT ", 0) != 0) continue;
    const std::string value = line.substr(line.find_first_not_of(' ', 7));
    EXPECT_TRUE(rows.insert(value).second) << "twice: " << value;
  }
  return rows;
}

int FileIdOf(const std::string& folder, const std::string& name) {
  const auto run = Isql(
      "SET LIST ON;\nSELECT f.C_FileID AS ID FROM T_Files f JOIN T_Directory d ON d.C_DirectoryID = "
      "f.C_RefDirectoryID JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID WHERE d.C_Directory LIKE '%\\" +
      folder + "\\%' AND n.C_Filename = '" + name + "';");
  const size_t at = run.out.find("ID ");
  return at == std::string::npos ? -1 : std::stoi(run.out.substr(at + 3));
}

// Songs moved to another folder (one renamed on the way), one renamed in
// its folder, a whole album folder moved and renamed, one deleted whose
// size and time equal a moved song's, one left alone: the search re-points
// the rows of the moved and renamed songs, each to its own file, and the
// write-back keeps their ids, tags and playlist entries; the deleted song
// matches nothing and its row goes.
TEST(MovedFiles, AreFoundAndTheirRowsRepointedWithIdsTagsAndPlaylistEntriesKept) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  ASSERT_EQ(Open(), 0);
  const auto emptied = Isql("DELETE FROM T_SoftReference;\nDELETE FROM T_Files;\nCOMMIT;");
  ASSERT_EQ(emptied.exitCode, 0) << emptied.err;
  namespace fs = std::filesystem;
  const std::string top = "moved-search";
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / top;
  fs::remove_all(root);
  auto mapped = [&](const std::string& relative) {
    return sonvera::win32::HostToMappedPath((root / relative).string());
  };
  // name, bytes; created in this order, so Alpha is older than Gamma.
  const std::vector<std::pair<std::string, size_t>> songs = {
      {"Old/Alpha.mp3", 5000}, {"Old/Beta.mp3", 6000},   {"Old/Gamma.mp3", 5000},
      {"Old/Delta.mp3", 8000}, {"Old/Zeta.mp3", 9000},   {"Album/One.mp3", 3000},
      {"Album/Two.mp3", 3500}, {"Lists/List.ovpl", 100}};
  for (const auto& [name, bytes] : songs) {
    fs::create_directories((root / name).parent_path());
    std::ofstream(root / name, std::ios::binary) << std::string(bytes, name[name.size() - 6]);
  }
  // The deleted song has the moved one's size and time.
  fs::last_write_time(root / "Old/Gamma.mp3", fs::last_write_time(root / "Old/Alpha.mp3"));
  for (const auto& [name, bytes] : songs) {
    const std::string artist = fs::path(name).stem().string();
    ASSERT_EQ(WriteSongRow(mapped(name), sonvera::win32::Utf8ToWide(artist)), 0) << name;
  }
  const int list = FileIdOf(top, "List.ovpl");
  ASSERT_GT(list, 0);
  std::string entries;
  for (const char* name : {"Alpha.mp3", "Beta.mp3", "One.mp3"})
    entries += "INSERT INTO T_SoftReference (C_RefFileID, C_RefedFileID) VALUES (" + std::to_string(list) + ", " +
               std::to_string(FileIdOf(top, name)) + ");\n";
  const auto inserted = Isql(entries + "COMMIT;");
  ASSERT_EQ(inserted.exitCode, 0) << inserted.err;
  ASSERT_EQ(inserted.err, "");
  const std::set<std::string> before = Dump(top);
  ASSERT_EQ(before.size(), songs.size() + 3);

  // The rows of the moved songs carry the missing mark, as a scan that
  // missed their files leaves it.
  const auto marked = Isql("UPDATE T_Files SET C_FileFlags = BIN_OR(COALESCE(C_FileFlags, 0), 8);\nCOMMIT;");
  ASSERT_EQ(marked.exitCode, 0) << marked.err;
  fs::create_directories(root / "New");
  fs::rename(root / "Old/Alpha.mp3", root / "New/Alpha.mp3");
  fs::rename(root / "Old/Beta.mp3", root / "New/Beta Live.mp3");
  fs::rename(root / "Old/Zeta.mp3", root / "Old/Zeta (Remaster).mp3");
  fs::rename(root / "Album", root / "New/Renamed Album");
  fs::remove(root / "Old/Gamma.mp3");

  CScanDisplacedDBFiles scanner(nullptr);
  ASSERT_TRUE(scanner.CollectLibrary());
  EXPECT_EQ(scanner.GetMissingCount(), 6);
  const std::vector<std::wstring> folders = {mapped("") + L"\\"};
  scanner.SetSearchFolders(&folders);
  std::vector<std::wstring> listed;
  ASSERT_TRUE(scanner.GetSearchFolderPaths(listed));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(CScanDisplacedDBFiles::EqualNoCase(listed[0], mapped("") + L"\\"))
      << sonvera::win32::WideToUtf8(listed[0]);
  ASSERT_TRUE(scanner.SearchMovedFiles());
  EXPECT_EQ(scanner.GetRepointedCount(), 5);
  EXPECT_EQ(scanner.GetRemoveCount(), 1);
  EXPECT_EQ(scanner.GetUndecidedCount(), 0);

  // Each record's decision, with the file it goes to.
  struct Expect {
    const char* record;
    int state;
    const char* target;  // null: none
  };
  const Expect decisions[] = {{"Old/Alpha.mp3", 4, "New/Alpha.mp3"},
                              {"Old/Beta.mp3", 4, "New/Beta Live.mp3"},
                              {"Old/Zeta.mp3", 4, "Old/Zeta (Remaster).mp3"},
                              {"Album/One.mp3", 5, "New/Renamed Album/One.mp3"},
                              {"Album/Two.mp3", 5, "New/Renamed Album/Two.mp3"},
                              {"Old/Gamma.mp3", 2, nullptr},
                              {"Old/Delta.mp3", 1, nullptr}};
  for (const Expect& e : decisions) {
    CScanDisplacedDBFiles::CDBFile* record = scanner.FindRecord(mapped(e.record));
    ASSERT_NE(record, nullptr) << e.record;
    CScanDisplacedDBFiles::CDBFile* best = nullptr;
    EXPECT_EQ(record->GetState(&best), e.state) << e.record;
    if (e.target == nullptr) continue;
    ASSERT_NE(best, nullptr) << e.record;
    EXPECT_TRUE(CScanDisplacedDBFiles::EqualNoCase(best->GetFullPath(), mapped(e.target)))
        << e.record << " -> " << sonvera::win32::WideToUtf8(best->GetFullPath());
  }
  // Nothing is written before the changes are applied.
  EXPECT_EQ(Dump(top), before);

  std::wstring errors;
  EXPECT_TRUE(scanner.ApplyChanges(&errors));
  EXPECT_EQ(errors, L"");
  // Every row as before but at its file's new place; the deleted song's
  // row is gone; the playlist still names the same ids.
  std::set<std::string> expected;
  const std::string folderPrefix = sonvera::win32::WideToUtf8(mapped("")).substr(2) + "\\";
  const std::map<std::string, std::string> moves = {{"Old\\|Alpha.mp3", "New\\|Alpha.mp3"},
                                                    {"Old\\|Beta.mp3", "New\\|Beta Live.mp3"},
                                                    {"Old\\|Zeta.mp3", "Old\\|Zeta (Remaster).mp3"},
                                                    {"Album\\|One.mp3", "New\\Renamed Album\\|One.mp3"},
                                                    {"Album\\|Two.mp3", "New\\Renamed Album\\|Two.mp3"}};
  for (std::string row : before) {
    if (row.find("Gamma.mp3") != std::string::npos) continue;
    for (const auto& [from, to] : moves)
      if (const size_t at = row.find(folderPrefix + from); at != std::string::npos)
        row.replace(at + folderPrefix.size(), from.size(), to);
    expected.insert(row);
  }
  EXPECT_EQ(Dump(top), expected);
  // Every re-pointed row lost its missing mark, also those moved with their
  // folder; the song and the playlist left alone keep theirs.
  const auto flags = Isql(
      "SET LIST ON;\nSELECT n.C_Filename AS MARKED FROM T_Files f JOIN T_Filename n ON n.C_FilenameID = "
      "f.C_RefFilenameID WHERE BIN_AND(f.C_FileFlags, 8) <> 0 ORDER BY 1;");
  ASSERT_EQ(flags.exitCode, 0) << flags.err;
  std::vector<std::string> stillMarked;
  std::istringstream flagLines(flags.out);
  for (std::string line; std::getline(flagLines, line);)
    if (line.rfind("MARKED ", 0) == 0) stillMarked.push_back(line.substr(line.find_first_not_of(' ', 6)));
  EXPECT_EQ(stillMarked, (std::vector<std::string>{"Delta.mp3", "List.ovpl"}));

  // The library agrees with the disk now: nothing is missing.
  CScanDisplacedDBFiles again(nullptr);
  ASSERT_TRUE(again.CollectLibrary());
  EXPECT_EQ(again.GetMissingCount(), 0);
}

HRESULT WriteKeyedRow(const std::wstring& path, LONGLONG size, LONGLONG created, LONGLONG written) {
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return ovdba::OVDB_E_OUTOFMEMORY;
  write->SetPath(path.c_str());
  write->SetFilesize(size);
  write->SetCreationTime(&created);
  write->SetLastWriteTime(&written);
  HRESULT result = write->Execute();
  if (result == 0) result = write->Commit();
  return result;
}

// Which key finds a moved file: each record whose file is gone shares one
// key (or none, or all) with one file of the search folder; the four
// look-ups by name, size, creation and last-write time each find theirs, a
// record found by several is linked once, another extension never matches,
// and a record sharing nothing is removed.
TEST(MovedFiles, EachOfTheFourKeysFindsTheFileAndARecordIsLinkedOnce) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  ASSERT_EQ(Open(), 0);
  const auto emptied = Isql("DELETE FROM T_SoftReference;\nDELETE FROM T_Files;\nCOMMIT;");
  ASSERT_EQ(emptied.exitCode, 0) << emptied.err;
  namespace fs = std::filesystem;
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / "moved-keys";
  fs::remove_all(root);
  fs::create_directories(root / "Old");
  fs::create_directories(root / "Found");
  auto mapped = [&](const std::string& relative) {
    return sonvera::win32::HostToMappedPath((root / relative).string());
  };
  // A record's creation time after every disk file's: no disk file counts
  // as made after its record.
  constexpr LONGLONG kFuture = 140000000000000000LL;
  struct Case {
    const char* key;
    const char* record;  // in "Old", its file gone
    const char* disk;    // in "Found"
    bool sameName, sameSize, sameCreation, sameWrite;
    bool found;
  } cases[] = {
      {"name", "Name Key.mp3", "Name Key.mp3", true, false, false, false, true},
      {"size", "Size Key A.mp3", "Size Key B.mp3", false, true, false, false, true},
      {"creation", "Created A.mp3", "Created B.mp3", false, false, true, false, true},
      {"last write", "Written A.mp3", "Written B.mp3", false, false, false, true, true},
      {"all four", "Multi.mp3", "Multi.mp3", true, true, true, true, true},
      {"another extension", "Other Type.ogg", "Other Type.mp3", false, true, true, true, false},
      {"nothing shared", "Nothing A.mp3", "Nothing B.mp3", false, false, false, false, false},
  };
  int k = 0;
  for (const Case& c : cases) {
    ++k;
    // Each disk file its own size and last-write time.
    const fs::path disk = root / "Found" / c.disk;
    std::ofstream(disk, std::ios::binary) << std::string(static_cast<size_t>(5000 + k), 'd');
    fs::last_write_time(disk, fs::file_time_type::clock::now() - std::chrono::hours(24 * k));
    const DiskValues values = ReadDisk(sonvera::win32::HostToMappedPath(disk.string()));
    const LONGLONG size = c.sameSize ? values.size : 1000 + k;
    const LONGLONG created = c.sameCreation ? values.created : kFuture + k;
    const LONGLONG written = c.sameWrite ? values.written : 130000000000000000LL + k * 10000000LL;
    // The row is written while its file is there, then the file goes.
    const fs::path old = root / "Old" / c.record;
    std::ofstream(old, std::ios::binary) << "r";
    ASSERT_EQ(WriteKeyedRow(mapped(std::string("Old/") + c.record), size, created, written), 0) << c.key;
    fs::remove(old);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  CScanDisplacedDBFiles scanner(nullptr);
  ASSERT_TRUE(scanner.CollectLibrary());
  EXPECT_EQ(scanner.GetMissingCount(), 7);
  const std::vector<std::wstring> folders = {mapped("Found") + L"\\"};
  scanner.SetSearchFolders(&folders);
  ASSERT_TRUE(scanner.SearchMovedFiles());
  for (const Case& c : cases) {
    CScanDisplacedDBFiles::CDBFile* record = scanner.FindRecord(mapped(std::string("Old/") + c.record));
    ASSERT_NE(record, nullptr) << c.key;
    CScanDisplacedDBFiles::CDBFile* best = nullptr;
    const int state = record->GetState(&best);
    if (!c.found) {
      EXPECT_EQ(state, CScanDisplacedDBFiles::CDBFile::kRemove) << c.key;
      EXPECT_TRUE(record->candidates.empty()) << c.key;
      continue;
    }
    EXPECT_EQ(state, CScanDisplacedDBFiles::CDBFile::kRepoint) << c.key;
    ASSERT_NE(best, nullptr) << c.key;
    EXPECT_EQ(sonvera::win32::WideToUtf8(best->name), c.disk) << c.key;
    // One link each way, however many keys were shared.
    EXPECT_EQ(record->candidates.size(), 1u) << c.key;
    EXPECT_EQ(best->candidates.size(), 1u) << c.key;
  }
  EXPECT_EQ(scanner.GetRepointedCount(), 5);
  EXPECT_EQ(scanner.GetRemoveCount(), 2);
}

// The folders a walk reported, from the texts of its progress.
class RecordingProgress : public IScanDisplacedDBFilesProgress {
 public:
  void SetProgress(int, const wchar_t* text) override {
    if (text == nullptr) return;
    std::wstring shown = text;
    const size_t cut = shown.rfind(L'\n');
    if (cut != std::wstring::npos) shown = shown.substr(cut + 1);
    if (!shown.empty() && shown.back() != L'\\') shown += L'\\';
    folders.insert(sonvera::win32::WideToUtf8(shown));
  }
  bool CanCancel() override { return true; }
  std::set<std::string> folders;
};

// A search folder with another file system mounted inside it (/dev and its
// /dev/shm here, as a drive root holds /proc, /sys and /dev): the walk stays
// on the volume it started on, as a walk of a drive does, and neither
// counts nor searches the mounted one.
TEST(MovedFiles, TheWalkOfASearchFolderDoesNotEnterAnotherVolumeMountedInIt) {
  namespace fs = std::filesystem;
  struct stat dev{}, shm{};
  if (stat("/dev", &dev) != 0 || stat("/dev/shm", &shm) != 0 || dev.st_dev == shm.st_dev)
    GTEST_SKIP() << "needs /dev/shm mounted on its own";
  const fs::path inside = "/dev/shm/sonvera-walk-" + std::to_string(getpid());
  fs::create_directories(inside / "inner");
  std::ofstream(inside / "inner" / "Song.mp3") << "song";
  // Sub-folders of /dev on its own volume, which the walk does enter.
  std::set<std::string> sameVolume;
  for (const auto& entry : fs::directory_iterator("/dev")) {
    struct stat info{};
    if (!entry.is_symlink() && entry.is_directory() && lstat(entry.path().c_str(), &info) == 0 &&
        info.st_dev == dev.st_dev)
      sameVolume.insert(sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(entry.path().string())) + "\\");
  }
  const std::string top = sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath("/dev")) + "\\";
  const std::string mounted = sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath("/dev/shm")) + "\\";

  RecordingProgress progress;
  CScanDisplacedDBFiles scanner(&progress);
  const std::vector<std::wstring> folders = {sonvera::win32::Utf8ToWide(top)};
  scanner.SetSearchFolders(&folders);
  EXPECT_TRUE(scanner.SearchMovedFiles());
  std::error_code ignored;
  fs::remove_all(inside, ignored);

  EXPECT_EQ(progress.folders.count(top), 1u) << top;
  for (const std::string& folder : sameVolume) EXPECT_EQ(progress.folders.count(folder), 1u) << folder;
  for (const std::string& folder : progress.folders)
    EXPECT_NE(folder.rfind(mounted, 0), 0u) << "the walk entered " << folder;
}

}  // namespace
