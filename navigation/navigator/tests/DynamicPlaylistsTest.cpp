// The dynamic playlists' queries over a library in a private Firebird
// server: each list reads the rows, in the order and up to the count, that
// isql-fb finds for the list's rule written out by hand: audio files in
// shown folders on present volumes, not hidden, and the list's own rule.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "database/EngineLog.h"
#include "media/FileInfo.h"
#include "navigation/navigator/DynamicPlaylists.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "views/tests/DBVCoreTestSupport.h"

namespace {

using namespace dbvcore_test;

class DynamicPlaylistsTest : public LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    if (HasFatalFailure()) return;
    CDynamicListboxFilter::SetConnection(reader);
  }
  void TearDown() override {
    CDynamicListboxFilter::SetConnection(nullptr);
    LibraryFixture::TearDown();
  }

  // A library of `count` files with plays, play and insert times, ratings,
  // favourites and download sources spread over them so that every list
  // has its own rows in its own order. Some files are hidden or of another
  // media type; the lists never show them.
  void FillLibrary(int count) {
    WriteRecords(writer, MakeRecords(0, count));
    MarkAudioTypes();
    using sonvera::dbtest::Execute;
    // Distinct values per file (37 * id mod 997 is one to one for ids
    // below 997), so that every order is fixed.
    Execute(db, "UPDATE T_Files SET C_DBInsertTm = DATEADD(MOD(C_FileID * 37, 997) MINUTE TO TIMESTAMP "
                "'2026-01-01 00:00:00')");
    Execute(db, "UPDATE T_Files SET C_UsageCounter = MOD(C_FileID * 13, 11), "
                "C_LastUseTm = DATEADD(MOD(C_FileID * 53, 997) MINUTE TO TIMESTAMP '2026-02-01 00:00:00') "
                "WHERE MOD(C_FileID, 3) <> 0");
    Execute(db, "UPDATE T_Files SET C_UserRating = MOD(C_FileID * 7, 251)");
    // Hidden files with many plays.
    Execute(db, "UPDATE T_Files SET C_FileFlags = 1, C_UsageCounter = 90 WHERE MOD(C_FileID, 10) = 7");
    // Favourites: every fourth file; every twelfth entry carries flag 8.
    Execute(db, "INSERT INTO T_FavouriteSongs (C_FavouriteID, C_FaveRefFileID, C_FaveFlags, C_FaveSetTime) "
                "SELECT GEN_ID(G_FavouriteID, 1), C_FileID, IIF(MOD(C_FileID, 12) = 0, 8, 0), TIMESTAMP '2026-03-01 00:00:00' "
                "FROM T_Files WHERE MOD(C_FileID, 4) = 0");
    // Downloads: source type 1 on every fifth file, type 2 on others.
    Execute(db, "INSERT INTO T_SourceDesc (C_SourceID, C_SourceType, C_SourceDesc) VALUES (901, 1, 'download')");
    Execute(db, "INSERT INTO T_SourceDesc (C_SourceID, C_SourceType, C_SourceDesc) VALUES (902, 2, 'cd')");
    Execute(db, "UPDATE T_Files SET C_RefSourceID = 901 WHERE MOD(C_FileID, 5) = 1");
    Execute(db, "UPDATE T_Files SET C_RefSourceID = 902 WHERE MOD(C_FileID, 5) = 2");
  }

  // The file ids of a list's query, in its order.
  static std::vector<std::string> Read(CDynamicListboxFilter& filter) {
    std::unique_ptr<IDynamicPlaylistRows> rows(filter.OpenQuery());
    std::vector<std::string> ids;
    if (!rows) {
      ADD_FAILURE() << "no query";
      return ids;
    }
    EXPECT_TRUE(rows->Execute(filter.GetMaxCount()));
    while (rows->NextRow()) {
      int id = 0;
      EXPECT_TRUE(rows->GetFileID(id));
      ids.push_back(std::to_string(id));
    }
    return ids;
  }

  // What isql-fb finds: the shown audio files with the list's rule.
  std::vector<std::string> Expected(const std::string& rule, const std::string& order, int rows) {
    return Isql(
        "SELECT F.C_FileID FROM T_Files F JOIN T_Directory D ON D.C_DirectoryID = F.C_RefDirectoryID "
        "JOIN T_Volume V ON V.C_VolumeID = D.C_RefVolumeID "
        "JOIN T_Extension E ON E.C_ExtensionID = F.C_RefExtensionID "
        "WHERE D.C_DirectoryType IN (0, 2) AND V.C_Location BETWEEN 1 AND 4 "
        "AND bin_and(E.C_MediatypeFlags, 1) <> 0 AND bin_and(F.C_FileFlags, 3) = 0" +
        (rule.empty() ? std::string() : " AND " + rule) + " ORDER BY " + order + " ROWS " + std::to_string(rows));
  }
};

struct Filters {
  Filters() : all(CreateDynamicFilters()) {}
  ~Filters() {
    for (CDynamicListboxFilter* f : all) f->Release();
  }
  std::vector<CDynamicListboxFilter*> all;
};

TEST_F(DynamicPlaylistsTest, TheFiveListsComeInTheirOrderWithTheirNamesLimitsAndIcons) {
  Filters filters;
  ASSERT_EQ(filters.all.size(), 5u);
  struct Want {
    UINT id;
    const wchar_t* name;
    int max;
    bool icon;
    int order;
  };
  const Want want[] = {{64804, L"Lieblingstitel", 10000000, true, 0},
                       {64688, L"Zuletzt gespielte Titel", 150, false, 1},
                       {64689, L"Zuletzt hinzugef\u00fcgte Titel", 150, false, 2},
                       {64565, L"Am meisten gespielte Titel", 150, false, 3},
                       {10275, L"Zuletzt heruntergeladene Titel", 150, false, 4}};
  for (size_t i = 0; i < 5; ++i) {
    CDynamicListboxFilter& f = *filters.all[i];
    EXPECT_EQ(f.GetTextId(), want[i].id);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(f.GetName())), want[i].name);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(f.GetTitle())), want[i].name);
    EXPECT_EQ(f.GetMaxCount(), want[i].max);
    EXPECT_EQ(f.GetIconKey() != nullptr, want[i].icon);
    EXPECT_EQ(f.GetListKind(), 2963);
    EXPECT_EQ(GetDynamicOrderIndex(f.GetTextId()), want[i].order);
    for (const auto& key : f.GetSortKeys()) EXPECT_TRUE(key.descending);
  }
  EXPECT_EQ(GetDynamicOrderIndex(64687), 0);
  EXPECT_EQ(GetDynamicOrderIndex(64698), 5);
  EXPECT_EQ(GetDynamicOrderIndex(64701), 6);
  EXPECT_EQ(GetDynamicOrderIndex(1), -1);
}

TEST_F(DynamicPlaylistsTest, EachListReadsTheRowsIsqlFindsForItsRule) {
  FillLibrary(260);
  Filters filters;
  struct Case {
    const char* rule;
    const char* order;
    int rows;
  };
  const Case cases[] = {
      {"F.C_FileID IN (SELECT C_FaveRefFileID FROM T_FavouriteSongs WHERE bin_and(C_FaveFlags, 8) = 0)",
       "F.C_UserRating DESC, F.C_UsageCounter DESC", 10000000},
      {"F.C_UsageCounter >= 1", "F.C_LastUseTm DESC", 150},
      {"", "F.C_DBInsertTm DESC", 150},
      {"F.C_UsageCounter >= 1", "F.C_UsageCounter DESC, F.C_UserRating DESC", 150},
      {"F.C_RefSourceID IN (SELECT C_SourceID FROM T_SourceDesc WHERE C_SourceType = 1)", "F.C_DBInsertTm DESC", 150},
  };
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(filters.all[i]->GetName())));
    const std::vector<std::string> expected = Expected(cases[i].rule, cases[i].order, cases[i].rows);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Read(*filters.all[i]), expected);
  }
  // The library has more rows than the limit: the last added list stops
  // at 150, the favourites have no limit in practice.
  ASSERT_GT(Expected("", "F.C_FileID", 100000).size(), 150u);
  EXPECT_EQ(Read(*filters.all[2]).size(), 150u);
}

TEST_F(DynamicPlaylistsTest, HiddenFilesAndOtherMediaTypesStayOutOfEveryList) {
  FillLibrary(60);
  Filters filters;
  const std::vector<std::string> hidden = Isql("SELECT C_FileID FROM T_Files WHERE bin_and(C_FileFlags, 3) <> 0");
  const std::vector<std::string> other = Isql(
      "SELECT F.C_FileID FROM T_Files F JOIN T_Extension E ON E.C_ExtensionID = F.C_RefExtensionID "
      "WHERE bin_and(E.C_MediatypeFlags, 1) = 0");
  ASSERT_FALSE(hidden.empty());
  ASSERT_FALSE(other.empty());
  for (CDynamicListboxFilter* f : filters.all) {
    const std::vector<std::string> ids = Read(*f);
    for (const std::string& id : ids) {
      EXPECT_EQ(std::find(hidden.begin(), hidden.end(), id), hidden.end()) << id;
      EXPECT_EQ(std::find(other.begin(), other.end(), id), other.end()) << id;
    }
  }
}

// A title of a volume that is not mounted comes with its folder and name
// under the root "*:" and offline: a file of the same folder and name on
// the current drive is not the title and must not stand in for it (a deck
// would load it).
TEST_F(DynamicPlaylistsTest, ATitleOfAVolumeNotMountedIsOfflineAndNotFoundOnTheCurrentDrive) {
  char made[] = "/tmp/sonvera-offline-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string folder = made;
  std::ofstream(folder + "/Lied.mp3") << "another file";
  std::wstring directory = sonvera::win32::Utf8ToWide(folder);
  for (wchar_t& c : directory)
    if (c == L'/') c = L'\\';
  Record title = MakeRecord(0);
  // The volume of this serial is not mounted here.
  title.path = L"D:" + directory + L"\\Lied.mp3";
  WriteRecords(writer, {title});
  MarkAudioTypes();
  Filters filters;
  std::unique_ptr<IDynamicPlaylistRows> rows(filters.all[2]->OpenQuery());
  ASSERT_NE(rows, nullptr);
  ASSERT_TRUE(rows->Execute(filters.all[2]->GetMaxCount()));
  ASSERT_TRUE(rows->NextRow());
  CFileInfo record;
  ASSERT_TRUE(rows->FillFileInfo(record));
  EXPECT_EQ(Narrow(static_cast<const wchar_t*>(record.GetPath().ToString())), Narrow(L"*:" + directory + L"\\Lied.mp3"));
  EXPECT_TRUE(record.IsOffline());
  const std::vector<std::string> volume = Isql(
      "SELECT D.C_RefVolumeID FROM T_Files F JOIN T_Directory D ON D.C_DirectoryID = F.C_RefDirectoryID");
  ASSERT_EQ(volume.size(), 1u);
  EXPECT_TRUE(record.HasLibraryVolumeId());
  EXPECT_EQ(std::to_string(record.GetLibraryVolumeId()), volume[0]);
  EXPECT_EQ(Narrow(static_cast<const wchar_t*>(record.GetName())), "Lied.mp3");
  EXPECT_EQ(record.GetFileType(), UINT(CFileInfo::eTypeMp3));
  CFileInfo probe;
  probe.SetPath(record.GetPath());
  EXPECT_FALSE(probe.Exists()) << "the title's path names the file on the current drive";
  std::filesystem::remove_all(folder);
}

// A list's records come whole from its one query: filling them reads no
// value of a row on its own (each such read is a statement and a
// transaction of its own, and the engine log names it), and every value
// the record takes is the row's as isql-fb finds it.
TEST_F(DynamicPlaylistsTest, AListsRecordsAreFilledFromItsQueryWithoutAReadPerRow) {
  FillLibrary(60);
  using sonvera::dbtest::Execute;
  Execute(db, "UPDATE T_Files SET C_Comment = 'Kommentar ' || C_FileID, C_CreationTime = 128835000000000000 + C_FileID");
  Execute(db, "UPDATE T_StreamInfo SET C_InMarker = 1000 * C_RefFileID, C_OutMarker = 5000000 + C_RefFileID");
  Filters filters;
  CDynamicListboxFilter& lastAdded = *filters.all[2];
  const std::string host = sonvera::testing::TestRoot() + "/dynamic-fill.log";
  ovdba::ResetEngineLogForTesting();
  ASSERT_TRUE(ovdba::OpenEngineLog(4, sonvera::win32::HostToMappedPath(host).c_str(), false));
  std::vector<std::string> filled;
  {
    std::unique_ptr<IDynamicPlaylistRows> rows(lastAdded.OpenQuery());
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(rows->Execute(lastAdded.GetMaxCount()));
    while (rows->NextRow()) {
      CFileInfo record;
      ASSERT_TRUE(rows->FillFileInfo(record));
      filled.push_back(std::to_string(record.GetFileID()) + "|" +
                       Narrow(static_cast<const wchar_t*>(record.GetComment())) + "|" +
                       std::to_string(record.GetInMarker()) + "|" + std::to_string(record.GetOutMarker()) + "|" +
                       std::to_string(record.GetAnalysisState()));
    }
  }
  ovdba::ResetEngineLogForTesting();
  std::ifstream in(host);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t ownReads = 0;
  for (size_t at = log.find("reduced performance"); at != std::string::npos; at = log.find("reduced performance", at + 1))
    ++ownReads;
  EXPECT_EQ(ownReads, 0u) << log.substr(0, 2000);
  const std::vector<std::string> expected = Isql(
      "SELECT F.C_FileID || '|' || F.C_Comment || '|' || COALESCE(S.C_InMarker, 0) || '|' || COALESCE(S.C_OutMarker, 0) || '|' || "
      "IIF(bin_and(COALESCE(S.C_StreamFlags, 0), 1) <> 0, 2, 1) FROM T_Files F "
      "JOIN T_Directory D ON D.C_DirectoryID = F.C_RefDirectoryID JOIN T_Volume V ON V.C_VolumeID = D.C_RefVolumeID "
      "JOIN T_Extension E ON E.C_ExtensionID = F.C_RefExtensionID "
      "LEFT JOIN T_StreamInfo S ON S.C_RefFileID = F.C_FileID "
      "WHERE D.C_DirectoryType IN (0, 2) AND V.C_Location BETWEEN 1 AND 4 "
      "AND bin_and(E.C_MediatypeFlags, 1) <> 0 AND bin_and(F.C_FileFlags, 3) = 0 ORDER BY F.C_DBInsertTm DESC ROWS 150");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(filled, expected);
}

TEST_F(DynamicPlaylistsTest, AListWithoutAConnectionOpensNoQuery) {
  CDynamicListboxFilter::SetConnection(nullptr);
  Filters filters;
  // No access map in this program: nothing to read from.
  std::unique_ptr<IDynamicPlaylistRows> rows(filters.all[0]->OpenQuery());
  EXPECT_EQ(rows, nullptr);
}

}  // namespace
