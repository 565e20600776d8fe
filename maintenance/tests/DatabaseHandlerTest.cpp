// The database handler on the engine's own private server: records filled
// from their rows beside what isql-fb reads of the same rows, the
// visibility and stored-playlist conditions beside isql-fb's counts, and
// opening once.

#include <gtest/gtest.h>

#include <chrono>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "database/ColumnIds.h"
#include "database/DBAccessMap.h"
#include "database/DBDesign.h"
#include "database/Errors.h"
#include "database/Read.h"
#include "database/Write.h"
#include "maintenance/DatabaseHandler.h"
#include "foundation/ResString.h"
#include "maintenance/LibraryBackup.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "scanning/OrvelFM.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/resources/StringTable.h"
#include "maintenance/tests/PrivateServerEnvironment.h"

using sonvera::testing::RunTool;
using sonvera::win32::WideToUtf8;

namespace {

[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);
using maintenancetest::Map;

int g_logins = 0;

// The handler opens the library once, with the test's log.
HRESULT Open() {
  return CDatabaseHandler::GetInstance().Open([] {
    ++g_logins;
    const std::wstring log = sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/handler-engine.log");
    return Map()->Login(4, log.c_str(), false);
  });
}

using maintenancetest::DatabaseFileHost;

using maintenancetest::Isql;

using maintenancetest::HaveIsql;

// One row of isql-fb's list output ("SET LIST ON"): column name -> value.
std::map<std::string, std::string> IsqlRow(const std::string& select) {
  const auto run = Isql("SET LIST ON;\n" + select);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::map<std::string, std::string> row;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const size_t value = line.find_first_not_of(' ', space);
    row[line.substr(0, space)] = value == std::string::npos ? "" : line.substr(value);
  }
  return row;
}

long long IsqlCount(const std::string& from) {
  const auto row = IsqlRow("SELECT COUNT(*) AS N " + from + ";");
  return row.count("N") ? std::stoll(row.at("N")) : -1;
}

// The columns isql-fb reads of a row, by its title.
std::map<std::string, std::string> RowOfTitle(const std::string& title) {
  return IsqlRow(
      "SELECT f.C_FileID, f.C_RefDirectoryID, d.C_RefVolumeID, d.C_Directory, n.C_Filename, v.C_VolumeSerial,"
      " v.C_VolumeName, f.C_UserRating, f.C_UsageCounter, s.C_InMarker, s.C_OutMarker, s.C_StreamStart,"
      " s.C_StreamEnd, s.C_Streamlen, a.C_Artist, f.C_Title"
      " FROM T_Files f JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID"
      " JOIN T_Volume v ON v.C_VolumeID = d.C_RefVolumeID"
      " JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID"
      " LEFT JOIN T_StreamInfo s ON s.C_RefFileID = f.C_FileID"
      " LEFT JOIN T_Artist a ON a.C_ArtistID = f.C_RefArtistID"
      " WHERE f.C_Title = '" + title + "';");
}

struct Row {
  std::wstring path;
  std::wstring title;
  DWORD location = ovdba::ovdbvlLocalFixedHD;
  DWORD serial = 0x4A4D0001u;
  DWORD directoryType = 0;
  DWORD fileFlags = 0;
  DWORD streamFlags = 0;
  DWORD facFlags = 0;
  BYTE rating = 0;
  bool realFile = false;
};

constexpr LONGLONG kWritten = 128835000000000000LL;

HRESULT WriteRow(const Row& r) {
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return ovdba::OVDB_E_OUTOFMEMORY;
  write->SetPath(r.path.c_str());
  if (!r.realFile) {
    write->SetLocation(r.location);
    write->SetVolumeSerial(r.serial);
    write->SetVolumeName(L"Handler");
    write->SetFilesystemName(L"NTFS");
    write->SetDirectoryType(r.directoryType);
  }
  write->SetLastWriteTime(&kWritten);
  write->SetFilesize(4000000);
  write->SetTitle(r.title.c_str());
  write->SetArtist(L"Handler Artist");
  write->SetAlbum(L"Handler Album");
  write->SetTrackNr(7);
  write->AddUsageCount(3);
  if (r.rating != 0) write->SetUserRating(&r.rating);
  write->SetStreamlen(2000000000LL);
  // The engine keeps stream start <= in marker <= out marker <= stream end.
  write->SetStreamStart(11110000LL);
  write->SetInMarker(22220000LL);
  write->SetOutMarker(1888880000LL);
  write->SetStreamEnd(1999990000LL);
  write->SetMetaDataSource(2);
  if (r.fileFlags != 0) write->AddFileFlags(r.fileFlags);
  if (r.streamFlags != 0) write->AddStreamFlags(r.streamFlags);
  if (r.facFlags != 0) write->AddFACFlags(r.facFlags);
  HRESULT result = write->Execute();
  if (result == 0) result = write->Commit();
  return result;
}

std::string Utf8(const OvOSAL::OvString& text) { return WideToUtf8(static_cast<const wchar_t*>(text)); }

long long Number(const std::map<std::string, std::string>& row, const char* column) {
  return row.count(column) && !row.at(column).empty() && row.at(column) != "<null>" ? std::stoll(row.at(column)) : -1;
}

// How many rows a read for the condition gives.
long long Rows(ovdba::IOVDBCondition* condition) {
  ovdba::TOVDBPtr<ovdba::IOVDBRead> read;
  if (ovdba::IOVDBRead::Construct(condition, &read) != 0 || !read) return -1;
  DWORD count = 0;
  if (read->Count(count) != 0) return -1;
  return count;
}

ovdba::TOVDBPtr<ovdba::IOVDBCondition> Extension(const wchar_t* extension) {
  ovdba::TOVDBPtr<ovdba::IOVDBCondition> condition;
  ovdba::IOVDBCondition::ConstructExtension(&condition, extension);
  return condition;
}

}  // namespace

TEST(DatabaseHandler, OpensOnceAndTheSecondOpenAsksTheEngineNothing) {
  ASSERT_EQ(Open(), 0);
  EXPECT_TRUE(CDatabaseHandler::GetInstance().IsOpen());
  const int logins = g_logins;
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(g_logins, logins);
  EXPECT_TRUE(CDatabaseHandler::GetInstance().EnsureOpen());
  EXPECT_EQ(g_logins, logins);

  // A handler whose log-in fails stays closed, and a later open tries again.
  CDatabaseHandler other;
  int tries = 0;
  EXPECT_LT(other.Open([&] { ++tries; return ovdba::OVDB_E_FAIL; }), 0);
  EXPECT_FALSE(other.IsOpen());
  EXPECT_EQ(other.Open([&] { ++tries; return HRESULT(1); }), 1);
  EXPECT_TRUE(other.IsOpen());
  EXPECT_EQ(tries, 2);
}

// A row of a removable volume that is not mounted: the record's path has
// the root "*:" and the offline bit, its volume id is the row's; the values
// are those isql-fb reads of the row, the library's in and out markers
// the record's start and end, its stream start and end the record's
// markers.
TEST(DatabaseHandler, ARowOfAnAbsentVolumeFillsAnOfflineRecordWithTheRowsValues) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  ASSERT_EQ(Open(), 0);
  Row away;
  away.path = L"E:\\Handler\\Away\\Song One.mp3";
  away.title = L"Away Song";
  away.location = ovdba::ovdbvlLocalRemoveable;
  away.serial = 0x4A4D00A1u;
  away.rating = 180;
  ASSERT_EQ(WriteRow(away), 0);
  const auto row = RowOfTitle("Away Song");
  ASSERT_GT(Number(row, "C_FILEID"), 0) << "no row";

  CFileInfo record;
  ASSERT_TRUE(CDatabaseHandler::GetInstance().LoadFileInfoById(static_cast<int>(Number(row, "C_FILEID")), record));
  EXPECT_EQ(Utf8(record.GetPath().ToString()), "*:" + row.at("C_DIRECTORY") + row.at("C_FILENAME"));
  EXPECT_EQ(Utf8(record.GetPath().ToString()), "*:\\Handler\\Away\\Song One.mp3");
  EXPECT_TRUE(record.IsOffline());
  ASSERT_TRUE(record.HasLibraryVolumeId());
  EXPECT_EQ(static_cast<long long>(record.GetLibraryVolumeId()), Number(row, "C_REFVOLUMEID"));
  EXPECT_EQ(record.GetDriveType(), 2u);
  EXPECT_EQ(static_cast<long long>(record.GetSerialNumber()), Number(row, "C_VOLUMESERIAL"));
  EXPECT_EQ(record.GetFileID(), Number(row, "C_FILEID"));
  EXPECT_EQ(Utf8(record.GetTitle()), row.at("C_TITLE"));
  EXPECT_EQ(Utf8(record.GetArtist()), row.at("C_ARTIST"));
  EXPECT_EQ(record.GetTrackNumber(), 7);
  EXPECT_EQ(record.GetPlayCount(), Number(row, "C_USAGECOUNTER"));
  EXPECT_EQ(record.GetRating().GetStars(), 4);  // 154 to 204
  EXPECT_EQ(record.GetStreamLength(), Number(row, "C_STREAMLEN"));
  EXPECT_EQ(record.GetStart(), Number(row, "C_INMARKER"));
  EXPECT_EQ(record.GetEnd(), Number(row, "C_OUTMARKER"));
  EXPECT_EQ(record.GetInMarker(), Number(row, "C_STREAMSTART"));
  EXPECT_EQ(record.GetOutMarker(), Number(row, "C_STREAMEND"));
  EXPECT_EQ(record.GetMetaDataSource(), 2);
  EXPECT_EQ(record.GetFileType(), static_cast<UINT>(CFileInfo::eTypeMp3));
  EXPECT_TRUE(record.GetLibraryFlags() & CFileInfo::eLibFavouriteValid);
  EXPECT_FALSE(record.IsFavourite());
}

// A real file's row is found by its path and by its place on its volume
// (the record without its id), and gives its path back as it is mounted.
TEST(DatabaseHandler, ARealFilesRowIsFoundByPathAndByItsPlaceOnItsVolume) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  ASSERT_EQ(Open(), 0);
  const std::string host = sonvera::testing::TestRoot() + "/handler-files/Real Song.mp3";
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream(host, std::ios::binary) << std::string(4096, 'x');
  const std::wstring path = sonvera::win32::HostToMappedPath(host);
  Row real;
  real.path = path;
  real.title = L"Real Song";
  real.realFile = true;
  ASSERT_EQ(WriteRow(real), 0);
  const auto row = RowOfTitle("Real Song");
  ASSERT_GT(Number(row, "C_FILEID"), 0);

  CFileInfo record;
  ASSERT_TRUE(CDatabaseHandler::GetInstance().LoadFileInfoByPath(path.c_str(), record));
  EXPECT_EQ(record.GetFileID(), Number(row, "C_FILEID"));
  EXPECT_EQ(Utf8(record.GetPath().ToString()), WideToUtf8(path));
  EXPECT_FALSE(record.IsOffline());
  EXPECT_NE(LocationTypeOfDriveType(record.GetDriveType()), 0);

  // Without its id: by the file's place on its volume.
  CFileInfo byPlace(record);
  byPlace.SetLibraryFlags(byPlace.GetLibraryFlags() & ~CFileInfo::eLibFileIdValid);
  ovdba::TOVDBPtr<ovdba::IOVDBDataSet> found;
  ASSERT_TRUE(CDatabaseHandler::GetInstance().ReadRecord(byPlace, found, CDatabaseHandler::GetFileColumns()));
  int id = 0;
  ASSERT_EQ(found->GetFileID(id), 0);
  EXPECT_EQ(id, Number(row, "C_FILEID"));

  // A path the library does not hold.
  CFileInfo none;
  const std::wstring missing = sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/handler-files/No.mp3");
  EXPECT_FALSE(CDatabaseHandler::GetInstance().LoadFileInfoByPath(missing.c_str(), none));
}

// The directory type and the analysis marks of a row, in a table.
TEST(DatabaseHandler, DirectoryTypeAndAnalysisMarksOfTheRow) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  ASSERT_EQ(Open(), 0);
  struct Case {
    const char* title;
    DWORD directoryType, streamFlags, facFlags;
    bool filled;
    int analysis;
    bool upToDate;
  } cases[] = {
      {"Plain Not Analysed", 0, 0, 0, true, 1, false},
      {"Plain Queued", 0, 0, 0x20000000u, true, 4, false},
      {"Plain Analysed Here", 0, 1, 0x20000000u, true, 2, false},
      {"Plain Analysed", 0, 1, 0, true, 3, false},
      {"Plain Excluded", 0, 0x4 | 0x1, 0x20000000u, true, 5, false},
      {"Radio Part", 2, 0, 0, true, 1, true},
      {"Other Folder", 1, 0, 0, false, -1, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Row r;
    const std::wstring title = sonvera::win32::Utf8ToWide(c.title);
    r.path = L"E:\\Handler\\Kinds" + std::to_wstring(c.directoryType) + L"\\Song " + std::to_wstring(n++) + L".mp3";
    r.title = title;
    r.location = ovdba::ovdbvlLocalRemoveable;
    r.directoryType = c.directoryType;
    r.streamFlags = c.streamFlags;
    r.facFlags = c.facFlags;
    ASSERT_EQ(WriteRow(r), 0);
    const long long id = Number(RowOfTitle(c.title), "C_FILEID");
    ASSERT_GT(id, 0);
    CFileInfo record;
    EXPECT_EQ(CDatabaseHandler::GetInstance().LoadFileInfoById(static_cast<int>(id), record), c.filled);
    if (!c.filled) {
      EXPECT_EQ(record.GetFileType(), static_cast<UINT>(CFileInfo::eTypeUnknownExt));
      continue;
    }
    EXPECT_EQ(record.GetAnalysisState(), c.analysis);
    EXPECT_EQ((record.GetStateFlags() & CFileInfo::eStateUpToDate) != 0, c.upToDate);
  }
}

// The visibility condition leaves out hidden rows (0x2) and, when asked,
// flagged ones (0x1), as isql-fb counts them; it joins a condition given.
TEST(DatabaseHandler, TheVisibilityConditionLeavesOutHiddenAndFlaggedRows) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  ASSERT_EQ(Open(), 0);
  const DWORD flags[] = {0, 0, 0x2, 0x1, 0x3, 0x10};
  int n = 0;
  for (DWORD f : flags) {
    Row r;
    r.path = L"E:\\Handler\\Visible\\Clip " + std::to_wstring(n) + L".hvx";
    r.title = L"Visible " + std::to_wstring(n++);
    r.fileFlags = f;
    ASSERT_EQ(WriteRow(r), 0);
  }
  const std::string from =
      "FROM T_Files f JOIN T_Extension e ON e.C_ExtensionID = f.C_RefExtensionID WHERE LOWER(e.C_Extension) = 'hvx'";
  ASSERT_EQ(IsqlCount(from), 6);

  auto hidden = Extension(L"hvx");
  ASSERT_TRUE(CDatabaseHandler::AddVisibilityCondition(hidden, true, false));
  EXPECT_EQ(Rows(hidden.Get()), IsqlCount(from + " AND BIN_AND(f.C_FileFlags, 2) = 0"));
  EXPECT_EQ(Rows(hidden.Get()), 4);

  auto both = Extension(L"hvx");
  ASSERT_TRUE(CDatabaseHandler::AddVisibilityCondition(both, true, true));
  EXPECT_EQ(Rows(both.Get()), IsqlCount(from + " AND BIN_AND(f.C_FileFlags, 3) = 0"));
  EXPECT_EQ(Rows(both.Get()), 3);

  // On no condition: the bare visibility condition over every row.
  ovdba::TOVDBPtr<ovdba::IOVDBCondition> bare;
  ASSERT_TRUE(CDatabaseHandler::AddVisibilityCondition(bare, true, true));
  EXPECT_EQ(Rows(bare.Get()), IsqlCount("FROM T_Files f WHERE BIN_AND(f.C_FileFlags, 3) = 0"));
  auto joined = CDatabaseHandler::CombineConditions(bare.Get(), Extension(L"hvx").Get(), ovdba::ovdbopAnd);
  ASSERT_TRUE(joined);
  EXPECT_EQ(Rows(joined.Get()), 3);
  EXPECT_FALSE(CDatabaseHandler::CombineConditions(bare.Get(), nullptr, ovdba::ovdbopAnd));
}

// The stored playlists: ".ovpl" rows in plain folders that are neither
// hidden nor flagged.
TEST(DatabaseHandler, TheStoredPlaylistsAreTheVisibleOvplRowsOfPlainFolders) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  ASSERT_EQ(Open(), 0);
  struct List {
    const wchar_t* path;
    DWORD fileFlags, directoryType;
  } lists[] = {
      {L"E:\\Handler\\Lists\\Kept One.ovpl", 0, 0},
      {L"E:\\Handler\\Lists\\Kept Two.ovpl", 0x10, 0},
      {L"E:\\Handler\\Lists\\Hidden.ovpl", 0x2, 0},
      {L"E:\\Handler\\Lists\\Flagged.ovpl", 0x1, 0},
      {L"E:\\Handler\\Radio\\Part.ovpl", 0, 2},
      {L"E:\\Handler\\Lists\\Other.m3u", 0, 0},
  };
  int n = 0;
  for (const List& l : lists) {
    Row r;
    r.path = l.path;
    r.title = L"List " + std::to_wstring(n++);
    r.fileFlags = l.fileFlags;
    r.directoryType = l.directoryType;
    ASSERT_EQ(WriteRow(r), 0);
  }
  ovdba::TOVDBPtr<ovdba::IOVDBCondition> condition;
  ASSERT_TRUE(CDatabaseHandler::GetStoredPlaylistsCondition(condition));
  const long long expected = IsqlCount(
      "FROM T_Files f JOIN T_Extension e ON e.C_ExtensionID = f.C_RefExtensionID"
      " JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID"
      " JOIN T_Volume v ON v.C_VolumeID = d.C_RefVolumeID"
      " WHERE LOWER(e.C_Extension) = 'ovpl' AND BIN_AND(f.C_FileFlags, 3) = 0 AND d.C_DirectoryType = 0"
      " AND v.C_Location BETWEEN 1 AND 4");
  EXPECT_EQ(expected, 2);
  EXPECT_EQ(Rows(condition.Get()), expected);
}

// A folder tree hidden: its folders' rows and their files' rows get bit
// 0x2 (as isql-fb reads them), a folder beside it keeps its flags; cleared
// again, the bits go. A record read meanwhile is hidden.
TEST(DatabaseHandler, AFolderTreeIsHiddenWithItsFilesAndShownAgain) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  ASSERT_EQ(Open(), 0);
  const std::string root = sonvera::testing::TestRoot() + "/handler-tree";
  const struct {
    const char* relative;
    const char* title;
    bool inTree;
  } files[] = {{"Tree/Top.mp3", "Tree Top", true},
               {"Tree/Below/Deep.mp3", "Tree Deep", true},
               {"Beside/Other.mp3", "Tree Beside", false}};
  for (const auto& f : files) {
    const std::string host = root + "/" + f.relative;
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << std::string(2048, 't');
    Row r;
    r.path = sonvera::win32::HostToMappedPath(host);
    r.title = sonvera::win32::Utf8ToWide(f.title);
    r.realFile = true;
    ASSERT_EQ(WriteRow(r), 0) << f.relative;
  }
  auto flagsOf = [](const char* title) {
    const auto row = IsqlRow(
        "SELECT f.C_FileFlags AS FF, d.C_DirectoryFlags AS DF FROM T_Files f JOIN T_Directory d"
        " ON d.C_DirectoryID = f.C_RefDirectoryID WHERE f.C_Title = '" + std::string(title) + "';");
    return std::make_pair(Number(row, "FF"), Number(row, "DF"));
  };
  for (const auto& f : files) ASSERT_EQ(flagsOf(f.title), std::make_pair(0LL, 0LL)) << f.title;

  const std::wstring tree = sonvera::win32::HostToMappedPath(root + "/Tree") + L"\\";
  CDatabaseHandler& handler = CDatabaseHandler::GetInstance();
  handler.HideFolder(tree.c_str(), false);  // nothing
  for (const auto& f : files) EXPECT_EQ(flagsOf(f.title), std::make_pair(0LL, 0LL)) << f.title;

  handler.HideFolder(tree.c_str(), true);
  for (const auto& f : files) {
    const auto flags = flagsOf(f.title);
    EXPECT_EQ((flags.first & 2) != 0, f.inTree) << f.title;
    EXPECT_EQ((flags.second & 2) != 0, f.inTree) << f.title;
  }
  CFileInfo top;
  ASSERT_TRUE(handler.LoadFileInfoByPath(sonvera::win32::HostToMappedPath(root + "/Tree/Top.mp3").c_str(), top));
  EXPECT_TRUE(top.IsHidden());

  handler.SetDirectoryFlag(tree.c_str(), 0x2, false);
  for (const auto& f : files) EXPECT_EQ(flagsOf(f.title), std::make_pair(0LL, 0LL)) << f.title;
}

std::vector<std::string> g_notices;
void NoteChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) {
  g_notices.push_back(WideToUtf8(oldPath) + "|" + WideToUtf8(newPath) + "|" + std::to_string(flags));
}

// A favourite toggled on a record read from the library adds its entry
// (isql-fb reads it with flags 1), toggled again removes it; a record whose
// mark was not read changes nothing; the views hear of each change.
TEST(DatabaseHandler, ToggleFavouriteAddsAndRemovesTheEntry) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  ASSERT_EQ(Open(), 0);
  const std::string host = sonvera::testing::TestRoot() + "/handler-files/Fave Song.mp3";
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream(host, std::ios::binary) << std::string(4096, 'f');
  const std::wstring path = sonvera::win32::HostToMappedPath(host);
  Row fave;
  fave.path = path;
  fave.title = L"Fave Song";
  fave.realFile = true;
  ASSERT_EQ(WriteRow(fave), 0);
  CDatabaseHandler& handler = CDatabaseHandler::GetInstance();
  CDatabaseHandler::SetFileChangeNotice(&NoteChange);
  g_notices.clear();
  CFileInfo record;
  ASSERT_TRUE(handler.LoadFileInfoByPath(path.c_str(), record));
  const std::string entries = "FROM T_FavouriteSongs WHERE C_FaveRefFileID = " + std::to_string(record.GetFileID());
  ASSERT_FALSE(record.IsFavourite());
  ASSERT_EQ(IsqlCount(entries), 0);

  // Without a mark read from the library: nothing.
  CFileInfo unread;
  unread.SetPath(record.GetPath());
  unread.SetFileID(record.GetFileID());
  EXPECT_FALSE(handler.ToggleFavourite(unread));
  EXPECT_EQ(IsqlCount(entries), 0);

  ASSERT_TRUE(handler.ToggleFavourite(record));
  EXPECT_TRUE(record.IsFavourite());
  EXPECT_EQ(IsqlCount(entries + " AND C_FaveFlags = 1"), 1);
  CFileInfo again;
  ASSERT_TRUE(handler.LoadFileInfoByPath(path.c_str(), again));
  EXPECT_TRUE(again.IsFavourite());
  // Switched on once more: still one entry.
  EXPECT_TRUE(handler.SetFavourite(again, true));
  EXPECT_EQ(IsqlCount(entries), 1);

  ASSERT_TRUE(handler.ToggleFavourite(again));
  EXPECT_FALSE(again.IsFavourite());
  EXPECT_EQ(IsqlCount(entries), 0);
  // Off without an entry fails.
  EXPECT_FALSE(handler.SetFavourite(again, false));
  const std::string notice = WideToUtf8(path) + "|" + WideToUtf8(path) + "|0";
  EXPECT_EQ(g_notices, (std::vector<std::string>{notice, notice, notice}));
  CDatabaseHandler::SetFileChangeNotice(nullptr);
}

TEST(DatabaseHandler, LocationAndMediaTypeTables) {
  struct {
    DWORD driveType;
    int location;
  } drives[] = {{0, 0}, {1, 0}, {2, 2}, {3, 1}, {4, 4}, {5, 3}, {6, 0}};
  for (const auto& d : drives) EXPECT_EQ(LocationTypeOfDriveType(d.driveType), d.location) << d.driveType;
  const DWORD flags[] = {0, 1, 2, 4, 8, 0};
  for (int mediaClass = 0; mediaClass < 6; ++mediaClass)
    EXPECT_EQ(MediaTypeFlagOfClass(mediaClass), flags[mediaClass]) << mediaClass;

  // A record of a drive without a root (type 1) has no place in the
  // library; a network record's drive text is its share.
  CFileInfo record;
  record.SetPathText(L"C:\\Music\\Song.mp3");
  record.SetDriveType(1);
  OvOSAL::OvString drive;
  int location = -1;
  EXPECT_FALSE(CDatabaseHandler::GetLocation(drive, location, record));
  EXPECT_EQ(location, 0);
  record.SetDriveType(3);
  ASSERT_TRUE(CDatabaseHandler::GetLocation(drive, location, record));
  EXPECT_EQ(Utf8(drive), "C:");
  EXPECT_EQ(location, 1);
  record.SetDriveType(4);
  record.SetUncPath(L"\\\\server\\share");
  ASSERT_TRUE(CDatabaseHandler::GetLocation(drive, location, record));
  EXPECT_EQ(location, 4);
  EXPECT_EQ(Utf8(drive), Utf8(record.GetUncPath()));
  EXPECT_EQ(Utf8(drive).rfind("\\\\server\\share", 0), 0u);
}

// The start-up's open on a thread of its own, while no other thread is
// connected: the thread's end ends only its own connection, and the library
// stays open for the users that come later (the delayed start-up work on
// another thread among them), without a log-in of their own.
TEST(DatabaseHandler, TheStartUpThreadsEndLeavesTheLibraryOpenForLaterUsers) {
  ovdba::CDBAccessMap::LogoutGlobalMap();  // the main thread's own connection
  size_t before = 0;
  {
    ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
    if (ovdba::CDBAccessMap::GetInstance(map, false) && map) before = map->ConnectionCount();
  }
  CDatabaseHandler handler;
  int logins = 0;
  HRESULT result = -1;
  std::thread startUp([&] {
    result = handler.OpenOnStartUpThread([&] {
      ++logins;
      const std::wstring log =
          sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/handler-startup.log");
      return Map()->Login(4, log.c_str(), false);
    });
  });
  startUp.join();
  ASSERT_EQ(result, 0);
  EXPECT_EQ(logins, 1);
  {
    ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
    ASSERT_TRUE(ovdba::CDBAccessMap::GetInstance(map, false) && map) << "the thread's end logged the engine out";
    EXPECT_EQ(map->ConnectionCount(), before) << "the thread's connection outlived the thread";
  }
  EXPECT_TRUE(handler.IsOpen());
  // A record the earlier cases wrote, read on the later thread's own connection.
  const auto first = IsqlRow("SELECT MIN(C_FileID) AS N FROM T_Files;");
  ASSERT_TRUE(first.count("N") && first.at("N") != "<null>") << "no record to read";
  const int id = std::stoi(first.at("N"));
  bool open = false, read = false;
  std::thread later([&] {
    open = handler.EnsureOpen();
    ovdba::TOVDBPtr<ovdba::IOVDBDataSet> row;
    read = open && handler.ReadRecordById(id, row, CDatabaseHandler::GetFileColumns()) && row;
    row.Clear();
    ovdba::CDBAccessMap::LogoutGlobalMap();
  });
  later.join();
  EXPECT_TRUE(open) << "the delayed work found the library closed";
  EXPECT_TRUE(read) << "record " << id;
}

// Runs its action when the scope ends, also when an ASSERT leaves early.
struct OnScopeEnd {
  std::function<void()> action;
  ~OnScopeEnd() { action(); }
};

// The start-up's verification: "VerifyInitDB" opens the library on its
// own thread, a second start while it is there is refused, its result is
// there once it opened; the thread then waits for the shut-down, which
// takes it and lets it end at once; afterwards nothing is left to wait for.
TEST(DatabaseHandler, TheStartUpVerificationOpensAndEndsWhenTheShutDownTakesIt) {
  auto login = [] {
    const std::wstring log = sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/handler-verify.log");
    return Map()->Login(4, log.c_str(), false);
  };
  ASSERT_TRUE(StartLibraryVerification(login));
  EXPECT_TRUE(WasLibraryVerificationStarted());
  EXPECT_FALSE(StartLibraryVerification(login)) << "a second verification ran beside the first";
  ASSERT_TRUE(WaitForLibraryVerificationResult(120000));
  EXPECT_EQ(GetLibraryVerificationResult(), S_OK);
  EXPECT_TRUE(CDatabaseHandler::GetInstance().IsOpen());
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitForLibraryVerification(30000));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10)) << "the thread did not end when taken";
  const auto again = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitForLibraryVerification(30000));
  EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(1));
  // A new run starts it again.
  ASSERT_TRUE(StartLibraryVerification(login));
  ASSERT_TRUE(WaitForLibraryVerificationResult(120000));
  EXPECT_EQ(GetLibraryVerificationResult(), S_OK);
  EXPECT_TRUE(WaitForLibraryVerification(30000));
}

// A shut-down wait that runs out leaves the thread in its log-in: a start
// after it is refused until that thread is gone, the late thread's result
// is its own run's, and the run after it keeps its own result and handle.
TEST(DatabaseHandler, AVerificationThreadThatOutlivedItsWaitKeepsItsPlaceAndItsOwnResult) {
  ovdba::CDBAccessMap::LogoutGlobalMap();  // so that the log-in runs
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  bool releasedOnce = false;
  const OnScopeEnd unblock{[&] {
    if (!releasedOnce) release.set_value();
  }};
  std::atomic<int> logins{0};
  auto blocked = [released, &logins]() -> HRESULT {
    ++logins;
    released.wait();
    return static_cast<HRESULT>(0x80004005);
  };
  auto second = [&logins]() -> HRESULT {
    ++logins;
    return static_cast<HRESULT>(0x80004004);
  };
  ASSERT_TRUE(StartLibraryVerification(blocked));
  EXPECT_FALSE(WaitForLibraryVerification(50)) << "the blocked log-in ended";
  EXPECT_FALSE(StartLibraryVerification(second)) << "a second verification ran beside the late one";
  EXPECT_FALSE(WaitForLibraryVerificationResult(0));
  releasedOnce = true;
  release.set_value();
  ASSERT_TRUE(WaitForLibraryVerificationResult(30000));
  EXPECT_EQ(GetLibraryVerificationResult(), static_cast<HRESULT>(0x80004005));
  // The late thread ends on its own (its handle was taken); then a start is
  // taken again.
  bool started = false;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       !started && std::chrono::steady_clock::now() < until;) {
    started = StartLibraryVerification(second);
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(started) << "the late thread kept its place";
  ASSERT_TRUE(WaitForLibraryVerificationResult(30000));
  EXPECT_EQ(GetLibraryVerificationResult(), static_cast<HRESULT>(0x80004004));
  EXPECT_TRUE(WaitForLibraryVerification(30000));
  EXPECT_EQ(logins.load(), 2);
}

// Last of all (it logs the engine out): once the run's connections all
// ended, a user's open starts nothing again (the engine's access map stays
// away); the start-up's open of a new run logs in again.
TEST(DatabaseHandler, AfterTheRunLoggedOutOnlyTheStartUpOpensAgain) {
  ASSERT_EQ(Open(), 0);
  CDatabaseHandler& handler = CDatabaseHandler::GetInstance();
  ASSERT_TRUE(handler.IsOpen());
  ovdba::CDBAccessMap::LogoutGlobalMap();
  ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
  ASSERT_FALSE(ovdba::CDBAccessMap::GetInstance(map, false) && map) << "the engine is still logged in";
  EXPECT_FALSE(handler.IsOpen());
  EXPECT_FALSE(handler.EnsureOpen());
  EXPECT_LT(handler.Open(), 0);
  EXPECT_FALSE(ovdba::CDBAccessMap::GetInstance(map, false) && map) << "a user's open logged in again";

  // A first use that waited for the start-up's open, which succeeded and
  // whose log-out then ended the engine's connections: the library is not
  // at fault, nothing is reported.
  static int reports = 0;
  reports = 0;
  CDatabaseHandler::SetOpenFailureReport([](HRESULT) { ++reports; });
  CDatabaseHandler waited;
  std::atomic<bool> loggingIn{false};
  std::thread startUp([&] {
    waited.Open([&] {
      loggingIn = true;
      Sleep(500);  // the first use meanwhile waits for the open
      return S_OK;
    });
  });
  while (!loggingIn) Sleep(1);
  EXPECT_FALSE(waited.EnsureOpen());
  startUp.join();
  EXPECT_EQ(reports, 0) << "the open of another thread was reported as a failure";
  CDatabaseHandler::SetOpenFailureReport(nullptr);

  const int logins = g_logins;
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(g_logins, logins + 1);
  EXPECT_TRUE(handler.IsOpen());
}

// A folder's directory row into its record: the flags of the row (set
// through SetDirectoryFlag, read back by isql-fb) give the hidden bit, the
// two folder marks and the excluded-folder bit; the row's volume id goes
// into the record. A folder without row gets its row.
TEST(DatabaseHandler, LoadFolderInfoCopiesTheDirectoryRowsFlagsAndVolume) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  ASSERT_EQ(Open(), 0);
  CDatabaseHandler& handler = CDatabaseHandler::GetInstance();
  const struct {
    const char* folder;
    DWORD flags;
  } cases[] = {{"none", 0}, {"hidden", 0x2}, {"marked", 0x10}, {"excluded", 0x20}, {"second", 0x10000},
               {"all", 0x2 | 0x10 | 0x20 | 0x10000}};
  for (const auto& c : cases) {
    const std::string host = sonvera::testing::TestRoot() + "/handler-folders/" + c.folder;
    std::filesystem::create_directories(host);
    const std::wstring folder = sonvera::win32::HostToMappedPath(host) + L"\\";
    const std::string directory = WideToUtf8(folder.substr(2));
    EXPECT_EQ(IsqlCount("FROM T_Directory WHERE C_Directory = '" + directory + "'"), 0) << c.folder;
    if (c.flags != 0) handler.SetDirectoryFlag(folder.c_str(), c.flags, true);
    CFileInfo record;
    record.SetFileType(CFileInfo::eTypeFolder);
    record.SetPathText(folder.c_str());
    // The opposite state first: every bit must come from the row.
    record.SetHidden(true);
    record.SetFolderFlagA(true);
    record.SetFolderFlagB(true);
    record.SetStateFlags(record.GetStateFlags() | CDatabaseHandler::kExcludedFolderBit);
    ASSERT_TRUE(handler.LoadFolderInfo(record)) << c.folder;
    const auto row = IsqlRow("SELECT C_DirectoryFlags AS DF, C_RefVolumeID AS VID FROM T_Directory WHERE C_Directory = '" +
                             directory + "';");
    ASSERT_GE(Number(row, "VID"), 1) << c.folder << ": no row";
    EXPECT_EQ(Number(row, "DF") & 0x10032, static_cast<long long>(c.flags)) << c.folder;
    EXPECT_EQ(record.IsHidden(), (c.flags & 0x2) != 0) << c.folder;
    EXPECT_EQ((record.GetStatusFlags() & CFileInfo::eStatusFolderFlagA) != 0, (c.flags & 0x10) != 0) << c.folder;
    EXPECT_EQ((record.GetStateFlags() & CDatabaseHandler::kExcludedFolderBit) != 0, (c.flags & 0x20) != 0)
        << c.folder;
    EXPECT_EQ((record.GetStatusFlags() & CFileInfo::eStatusFolderFlagB) != 0, (c.flags & 0x10000) != 0) << c.folder;
    ASSERT_TRUE(record.HasLibraryVolumeId()) << c.folder;
    EXPECT_EQ(static_cast<long long>(record.GetLibraryVolumeId()), Number(row, "VID")) << c.folder;
  }
}

int g_volumePrompts = 0;
bool g_volumeAnswer = false;
// The volume the user "inserts" while asked (0: none).
DWORD g_volumeInserted = 0;
bool CountedVolumePrompt(CFileInfo& record) {
  ++g_volumePrompts;
  if (g_volumeAnswer && g_volumeInserted != 0) record.SetLibraryVolumeId(g_volumeInserted);
  return g_volumeAnswer;
}

// Offline records: one of a mounted volume gets that volume's root in place
// of "*:" (and its file is there), one of an absent volume stays offline:
// without asking (no prompt) it is given up, asked once it is given up on a
// No and goes on offline on a Yes.
TEST(DatabaseHandler, ResolveVolumeRootFindsTheMountedRootAndAsksOnceForAnAbsentVolume) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  ASSERT_EQ(Open(), 0);
  CDatabaseHandler& handler = CDatabaseHandler::GetInstance();
  const CDatabaseHandler::VolumePrompt before = CDatabaseHandler::SetVolumePrompt(&CountedVolumePrompt);
  const OnScopeEnd restorePrompt{[before] {
    CDatabaseHandler::SetVolumePrompt(before);
    g_volumeInserted = 0;
  }};

  const std::string host = sonvera::testing::TestRoot() + "/handler-resolve/Here.mp3";
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream(host, std::ios::binary) << std::string(1024, 'r');
  const std::wstring path = sonvera::win32::HostToMappedPath(host);
  Row here;
  here.path = path;
  here.title = L"Resolve Here";
  here.realFile = true;
  ASSERT_EQ(WriteRow(here), 0);
  Row away;
  away.path = L"F:\\Resolve\\Away.mp3";
  away.title = L"Resolve Away";
  away.location = ovdba::ovdbvlLocalRemoveable;
  away.serial = 0x4A4D00B7u;
  ASSERT_EQ(WriteRow(away), 0);

  CFileInfo mounted;
  ASSERT_TRUE(handler.LoadFileInfoByPath(path.c_str(), mounted));
  int volumeId = 0;
  ASSERT_TRUE(handler.GetVolumeId(mounted, volumeId));
  // As a row of its volume reads while that volume is away.
  mounted.SetPathText((L"*:" + path.substr(2)).c_str());
  mounted.SetOffline(true);
  mounted.SetLibraryVolumeId(static_cast<DWORD>(volumeId));
  g_volumePrompts = 0;
  EXPECT_TRUE(handler.ResolveVolumeRoot(mounted, true));
  EXPECT_FALSE(mounted.IsOffline());
  EXPECT_EQ(Utf8(mounted.GetPath().ToString()), WideToUtf8(path));
  EXPECT_TRUE(std::filesystem::exists(host));
  EXPECT_EQ(g_volumePrompts, 0);

  // The file manager opens such a record through the library: it is found
  // where its volume is mounted now.
  IFileInfoLibrary* previous = GetFileInfoLibrary();
  SetFileInfoLibrary(&handler);
  {
  const OnScopeEnd restoreLibrary{[previous] { SetFileInfoLibrary(previous); }};
  CFileInfo opened;
  ASSERT_TRUE(handler.LoadFileInfoByPath(path.c_str(), opened));
  opened.SetPathText((L"*:" + path.substr(2)).c_str());
  opened.SetOffline(true);
  opened.SetLibraryVolumeId(static_cast<DWORD>(volumeId));
  EXPECT_TRUE(COrvelFM::GetInstance()->EnsureFileAvailable(&opened, true));
  EXPECT_FALSE(opened.IsOffline());
  EXPECT_EQ(Utf8(opened.GetPath().ToString()), WideToUtf8(path));
  }

  const auto row = RowOfTitle("Resolve Away");
  ASSERT_GT(Number(row, "C_FILEID"), 0);
  const struct {
    bool noPrompt;
    bool answer;
    bool result;
    int prompts;
  } cases[] = {{true, true, false, 0}, {false, false, false, 1}, {false, true, true, 1}};
  for (const auto& c : cases) {
    CFileInfo absent;
    ASSERT_TRUE(handler.LoadFileInfoById(static_cast<int>(Number(row, "C_FILEID")), absent));
    ASSERT_TRUE(absent.IsOffline());
    g_volumePrompts = 0;
    g_volumeAnswer = c.answer;
    EXPECT_EQ(handler.ResolveVolumeRoot(absent, c.noPrompt), c.result) << c.noPrompt << c.answer;
    EXPECT_EQ(g_volumePrompts, c.prompts) << c.noPrompt << c.answer;
    EXPECT_TRUE(absent.IsOffline());
    EXPECT_EQ(Utf8(absent.GetPath().ToString()), "*:\\Resolve\\Away.mp3");
  }

  // A Yes after the volume came: it is looked up again and found.
  const std::wstring root = path.substr(0, path.find(L'\\'));
  CFileInfo inserted;
  ASSERT_TRUE(handler.LoadFileInfoById(static_cast<int>(Number(row, "C_FILEID")), inserted));
  ASSERT_TRUE(inserted.IsOffline());
  g_volumePrompts = 0;
  g_volumeAnswer = true;
  g_volumeInserted = static_cast<DWORD>(volumeId);
  EXPECT_TRUE(handler.ResolveVolumeRoot(inserted, false));
  EXPECT_EQ(g_volumePrompts, 1);
  EXPECT_FALSE(inserted.IsOffline());
  EXPECT_EQ(Utf8(inserted.GetPath().ToString()), WideToUtf8(root + L"\\Resolve\\Away.mp3"));
}

// String resources by number: a registered one's text, and for a number no
// module holds the text that names it.
TEST(DatabaseHandler, LoadResStringGivesTheTextOrNamesTheMissingNumber) {
  static const sonvera::win32::StringResource kStrings[] = {{61987, L"Ein Text der Bibliothek"}};
  sonvera::win32::RegisterMissingStrings(nullptr, kStrings, 1);
  const struct {
    UINT id;
    const char* text;
  } cases[] = {{61987, "Ein Text der Bibliothek"}, {61989, "RC String 61989 not found."}};
  for (const auto& c : cases) EXPECT_EQ(Utf8(LoadResString(c.id)), c.text) << c.id;
}
