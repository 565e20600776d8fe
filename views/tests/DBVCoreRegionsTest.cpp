// The regions view over a library in the private server: recordings with
// regions written through the engine's update object, read back as files
// with their regions as child rows (compared with isql-fb's reading of the
// same library), regions whose file is not in the view dropped, a deleted
// file taking its regions along, a search matching a region showing its
// file, and the reversed order keeping every region under its file.
#include "views/core/DBVCoreRegions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "database/Condition.h"
#include "database/Errors.h"
#include "views/tests/DBVCoreTestSupport.h"

namespace {

using namespace dbvcore_test;
using views_test::PumpUntil;

// The list with its tree: each inserted row's parent.
class TreeView : public ListView {
 public:
  void InsertItem(CFTFVItem* item, CFTFVItem* parent, CFTFVItem* before) override {
    ListView::InsertItem(item, parent, before);
    parents[item] = parent;
  }
  void RemoveItem(CFTFVItem* item, bool keep) override {
    ListView::RemoveItem(item, keep);
    parents.erase(item);
  }
  void RemoveAllItems(int flag) override {
    ListView::RemoveAllItems(flag);
    parents.clear();
  }
  std::map<CFTFVItem*, CFTFVItem*> parents;
};

struct Part {
  std::wstring path;
  int source;
  DWORD directoryType;
  DWORD fileFlags;
  std::wstring title;
};

class DBVCoreRegionsTest : public LibraryFixture {
 protected:
  void TearDown() override {
    core.reset();
    LibraryFixture::TearDown();
  }
  void Write(const std::vector<Part>& parts) {
    IOVDBWrite* raw = nullptr;
    ASSERT_EQ(CWrite::Create(*writer, &raw), 0);
    TOVDBPtr<IOVDBWrite> write;
    write.Attach(raw);
    const LONGLONG written = 128835000000000000LL;
    for (const Part& p : parts) {
      write->SetPath(p.path.c_str());
      write->SetLocation(ovdbvlLocalFixedHD);
      write->SetVolumeSerial(0x5EB0A7C1u);
      write->SetVolumeName(L"Musik");
      write->SetFilesystemName(L"NTFS");
      write->SetDirectoryType(p.directoryType);
      write->SetLastWriteTime(&written);
      write->SetFilesize(1000);
      write->SetTitle(p.title.c_str());
      write->SetArtist(L"Sender");
      write->SetStreamlen(1800000000LL);
      write->SetSource(p.source, p.source == 103 ? L"Scan" : L"Aufnahme");
      if (p.fileFlags != 0) write->AddFileFlags(p.fileFlags);
      ASSERT_EQ(write->Execute(), 0) << Narrow(static_cast<const wchar_t*>(writer->GetLastErrorText()));
    }
    ASSERT_EQ(write->Commit(), 0) << Narrow(static_cast<const wchar_t*>(writer->GetLastErrorText()));
  }
  // The usual library: two recordings with regions, one without, a region
  // whose file is a scanned song (not in the view), and a scanned song.
  void WriteLibrary() {
    Write({
        {L"D:\\Aufnahmen\\Sendung A.mp3", 104, 0, 0x100000, L"Sendung A"},
        {L"D:\\Aufnahmen\\Sendung A.mp3\\Teil 2.mp3", 104, 2, 0, L"A zwei"},
        {L"D:\\Aufnahmen\\Sendung A.mp3\\Teil 1.mp3", 104, 2, 0, L"A eins"},
        {L"D:\\Aufnahmen\\Sendung B.mp3", 105, 0, 0x100000, L"Sendung B"},
        {L"D:\\Aufnahmen\\Sendung B.mp3\\Stueck.mp3", 104, 2, 0, L"B Glockenspiel"},
        {L"D:\\Aufnahmen\\Ohne.mp3", 104, 0, 0, L"Ohne Regionen"},
        {L"D:\\Lieder\\Lied.mp3", 103, 0, 0x100000, L"Ein Lied"},
        {L"D:\\Lieder\\Lied.mp3\\Waise.mp3", 104, 2, 0, L"Waise"},
    });
    MarkAudioTypes();
  }
  void MakeCore() {
    core = std::make_unique<CDBVCoreRegions>(reader, relay.Get());
    core->AttachContentView(&view);
    core->SetSortColumn(1, false);
    ASSERT_TRUE(Idle());
  }
  bool Idle() { return PumpUntil([&] { return core->IsIdle(); }, 60000); }
  bool Followed(const std::function<bool()>& done) {
    return DispatchUntil([&] { return core->GetThrottleTimer() == 0 && core->IsIdle() && done(); }, 60000);
  }
  static std::string TitleOf(CFTFVItem* item) {
    return item != nullptr ? Narrow(static_cast<CFVFileItem*>(item)->GetName()) : std::string("-");
  }
  // The list as "title" for files and "file/region" for regions, in row
  // order.
  std::vector<std::string> Tree() {
    std::vector<std::string> out;
    for (CFTFVItem* row : view.rows) {
      CFTFVItem* parent = view.parents[row];
      out.push_back(parent == nullptr ? TitleOf(row) : TitleOf(parent) + "/" + TitleOf(row));
    }
    return out;
  }
  // isql-fb's reading: the recordings' files ("title") and their regions
  // ("file/region"), each region's directory being its file's full path.
  std::set<std::string> ExpectedByIsql() {
    std::set<std::string> out;
    const std::string files =
        " FROM T_Files F JOIN T_Directory D ON D.C_DirectoryID = F.C_RefDirectoryID "
        "JOIN T_Filename N ON N.C_FilenameID = F.C_RefFilenameID "
        "JOIN T_SourceDesc S ON S.C_SourceID = F.C_RefSourceID ";
    for (const std::string& row : Isql("SELECT F.C_Title" + files + "WHERE S.C_SourceType IN (104, 105) AND D.C_DirectoryType = 0"))
      out.insert(row);
    for (const std::string& row :
         Isql("SELECT H.C_Title || '/' || R.C_Title FROM T_Files R JOIN T_Directory RD ON RD.C_DirectoryID = "
              "R.C_RefDirectoryID JOIN T_SourceDesc RS ON RS.C_SourceID = R.C_RefSourceID, T_Files H JOIN "
              "T_Directory HD ON HD.C_DirectoryID = H.C_RefDirectoryID JOIN T_Filename HN ON HN.C_FilenameID = "
              "H.C_RefFilenameID JOIN T_SourceDesc HS ON HS.C_SourceID = H.C_RefSourceID WHERE RD.C_DirectoryType = 2 "
              "AND RS.C_SourceType IN (104, 105) AND HS.C_SourceType IN (104, 105) AND HD.C_DirectoryType = 0 AND "
              "bin_and(H.C_FileFlags, 1048576) <> 0 AND RD.C_Directory = HD.C_Directory || HN.C_Filename || '\\'"))
      out.insert(row);
    return out;
  }

  TreeView view;
  std::unique_ptr<CDBVCoreRegions> core;
};

TEST_F(DBVCoreRegionsTest, TheConditionSelectsTheRecordingSourcesAndBindsItsValues) {
  TOVDBPtr<IOVDBCondition> condition;
  ASSERT_TRUE(CDBVCoreRegions::BuildRegionsCondition(&condition));
  CSqlStream sql;
  condition->WriteCondition(reader, sql, nullptr);
  const std::wstring text = sql.str();
  EXPECT_NE(text.find(L"C_RefSourceID IN (SELECT C_SourceID FROM T_SourceDesc WHERE C_SourceType"), std::wstring::npos)
      << Narrow(text);
  EXPECT_NE(text.find(L" OR "), std::wstring::npos) << Narrow(text);
  EXPECT_NE(text.find(L"(C_Location>0 AND C_Location<5)"), std::wstring::npos) << Narrow(text);
  EXPECT_NE(text.find(L"bin_and(C_MediatypeFlags,?)!=0"), std::wstring::npos) << Narrow(text);
  EXPECT_EQ(text.find(L"104"), std::wstring::npos) << "values are bound: " << Narrow(text);
}

TEST_F(DBVCoreRegionsTest, RecordingsShowTheirRegionsBelowThemAsIsqlReadsThem) {
  WriteLibrary();
  MakeCore();
  const std::set<std::string> expected = ExpectedByIsql();
  ASSERT_EQ(expected.size(), 6u) << "isql-fb found " << expected.size();
  const std::vector<std::string> tree = Tree();
  EXPECT_EQ(std::set<std::string>(tree.begin(), tree.end()), expected);
  // Files by title, each region under its file in the regions' order (by
  // name), the region of a scanned song dropped.
  EXPECT_EQ(tree, (std::vector<std::string>{"Ohne Regionen", "Sendung A", "Sendung B", "Sendung A/A eins",
                                            "Sendung A/A zwei", "Sendung B/B Glockenspiel"}));
  for (const std::string& row : tree) EXPECT_EQ(row.find("Waise"), std::string::npos);
  EXPECT_EQ(core->GetHostCount(), 2u);
  // Regions count neither as visible files nor in the totals.
  EXPECT_EQ(core->GetShownVisibleCount(), 3);
  EXPECT_EQ(core->GetShownSizeTotal(), 3000u);
}

TEST_F(DBVCoreRegionsTest, ReversingTheOrderKeepsEveryRegionUnderItsFile) {
  WriteLibrary();
  MakeCore();
  core->SetSortColumn(1, true);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Sendung B", "Sendung A", "Ohne Regionen", "Sendung A/A eins",
                                              "Sendung A/A zwei", "Sendung B/B Glockenspiel"}));
}

TEST_F(DBVCoreRegionsTest, ASearchThatMatchesOnlyARegionShowsItsFile) {
  WriteLibrary();
  MakeCore();
  core->SetFullText(L"Glockenspiel");
  ASSERT_TRUE(Idle());
  std::vector<std::string> shown;
  for (CFTFVItem* row : view.rows)
    if (view.hidden.count(row) == 0) shown.push_back(TitleOf(row));
  EXPECT_EQ(shown, (std::vector<std::string>{"Sendung B", "B Glockenspiel"}));
  EXPECT_EQ(core->GetShownVisibleCount(), 1);
}

TEST_F(DBVCoreRegionsTest, DeletingAFileTakesItsRegionsAlongInTheSameUpdate) {
  WriteLibrary();
  MakeCore();
  ASSERT_EQ(Tree().size(), 6u);
  const long long id = sonvera::dbtest::QueryCount(db, "SELECT C_FileID FROM T_Files WHERE C_Title = 'Sendung A'");
  ASSERT_GT(id, 0);
  IBPP::Database other = sonvera::dbtest::OtherAttachment(db);
  sonvera::dbtest::Execute(other, "DELETE FROM T_Files WHERE C_FileID = " + std::to_string(id));
  // Only the file is deleted: its regions' rows stay in the library.
  ASSERT_EQ(sonvera::dbtest::QueryCount(db, "SELECT COUNT(*) FROM T_Files WHERE C_Title LIKE 'A %'"), 2);
  const std::vector<std::string> expected{"Ohne Regionen", "Sendung B", "Sendung B/B Glockenspiel"};
  EXPECT_TRUE(Followed([&] { return Tree() == expected; })) << ::testing::PrintToString(Tree());
  EXPECT_EQ(core->GetHostCount(), 1u);
  EXPECT_EQ(core->GetShownVisibleCount(), 2);
  // A new region of the remaining file comes in under it.
  Write({{L"D:\\Aufnahmen\\Sendung B.mp3\\Zugabe.mp3", 104, 2, 0, L"B Zugabe"}});
  const std::vector<std::string> more{"Ohne Regionen", "Sendung B", "Sendung B/B Glockenspiel", "Sendung B/B Zugabe"};
  EXPECT_TRUE(Followed([&] { return Tree() == more; })) << ::testing::PrintToString(Tree());
  other->Disconnect();
}

}  // namespace

namespace {

TEST_F(DBVCoreRegionsTest, AFileThatGetsItsRegionsLaterBringsTheOlderRegionRowsAlong) {
  Write({
      {L"D:\\Aufnahmen\\Spaeter.mp3", 104, 0, 0, L"Spaeter"},
      {L"D:\\Aufnahmen\\Spaeter.mp3\\Stueck 1.mp3", 104, 2, 0, L"S eins"},
      {L"D:\\Aufnahmen\\Spaeter.mp3\\Stueck 2.mp3", 104, 2, 0, L"S zwei"},
  });
  MarkAudioTypes();
  MakeCore();
  // Without the file's flag its regions have no host: they are not shown.
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Spaeter"}));
  IBPP::Database other = sonvera::dbtest::OtherAttachment(db);
  sonvera::dbtest::Execute(other, "UPDATE T_Files SET C_FileFlags = bin_or(C_FileFlags, 1048576) WHERE C_Title = 'Spaeter'");
  const std::vector<std::string> expected{"Spaeter", "Spaeter/S eins", "Spaeter/S zwei"};
  EXPECT_TRUE(Followed([&] { return Tree() == expected; })) << ::testing::PrintToString(Tree());
  const std::set<std::string> byIsql = ExpectedByIsql();
  EXPECT_EQ(std::set<std::string>(expected.begin(), expected.end()), byIsql);
  EXPECT_EQ(core->GetHostCount(), 1u);
  other->Disconnect();
}

}  // namespace
