// The explorer's library view over a library in a private Firebird server:
// the files of a folder as the list shows them against isql-fb's reading
// of the same rows, a folder name that would break a statement written as
// text, the row limit and the incremental refill.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "appgui/BrowseFileInfo.h"
#include "appgui/MVJorvoItem.h"
#include "database/Write.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "media/detail/OrvelFM.h"
#include "scanning/LibraryFileInfo.h"
#include "views/lists/ExplorerListbox.h"
#include "views/tests/DBVCoreTestSupport.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

using dbvcore_test::Narrow;
using namespace ovdba;

class ExplorerLibraryTest : public dbvcore_test::LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    static fileslist_test::IniFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                nullptr));
    list = new CExplorerListBox;
    list->AddRef();
    ASSERT_EQ(list->Create(&parent, CExplorerListBox::kListId, 0, 0, 300, 200), 0);
  }
  void TearDown() override {
    if (list != nullptr) list->Release();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    CSkinImageListMgr::SetErrorReporter(nullptr);
    LibraryFixture::TearDown();
  }

  // Files on a network share (no local volume is needed for them).
  void WriteFiles(const std::vector<std::pair<std::wstring, std::wstring>>& files) {
    IOVDBWrite* raw = nullptr;
    ASSERT_EQ(CWrite::Create(*writer, &raw), 0);
    TOVDBPtr<IOVDBWrite> write;
    write.Attach(raw);
    const LONGLONG written = 128835000000000000LL;
    for (const auto& [path, title] : files) {
      write->SetPath(path.c_str());
      write->SetLocation(ovdbvlNetworkDrive);
      write->SetVolumeSerial(0);
      write->SetVolumeName(L"");
      write->SetFilesystemName(L"");
      write->SetDirectoryType(0);
      write->SetLastWriteTime(&written);
      write->SetFilesize(4711);
      write->SetTitle(title.c_str());
      ASSERT_EQ(write->Execute(), 0) << Narrow(static_cast<const wchar_t*>(writer->GetLastErrorText()));
    }
    ASSERT_EQ(write->Commit(), 0) << Narrow(static_cast<const wchar_t*>(writer->GetLastErrorText()));
  }
  // "id|title" of the files whose folder is `directory` (as the library
  // stores it, without the share), by isql-fb.
  std::set<std::string> FolderByIsql(const std::string& directory) {
    const std::vector<std::string> rows =
        Isql("SELECT F.C_FileID || '|' || COALESCE(F.C_Title, '') FROM T_Files F JOIN T_Directory D ON "
             "D.C_DirectoryID = F.C_RefDirectoryID WHERE UPPER(D.C_Directory) = UPPER('" + directory + "')");
    return std::set<std::string>(rows.begin(), rows.end());
  }
  std::set<std::string> Shown() {
    std::set<std::string> out;
    for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it)) {
      auto* item = dynamic_cast<CMVJorvoItem*>(it);
      CFileInfo* record = item != nullptr ? item->CMVJorvoItem::GetFileInfo() : nullptr;
      if (record == nullptr) continue;
      out.insert(std::to_string(record->GetFileID()) + "|" +
                 Narrow(static_cast<const wchar_t*>(record->GetTitle())));
    }
    return out;
  }
  int Count() {
    int n = 0;
    for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it)) ++n;
    return n;
  }

  fileslist_test::CommandParent parent;
  contentview_test::FakeHost host;
  fileslist_test::FakeServices services;
  CExplorerListBox* list = nullptr;
};

TEST_F(ExplorerLibraryTest, ShowsTheLibraryFilesOfAFolderAsIsqlReadsThem) {
  WriteFiles({{L"\\\\nas\\Musik\\Rock\\eins.mp3", L"Eins"},
              {L"\\\\nas\\Musik\\Rock\\zwei.mp3", L"Zwei"},
              {L"\\\\nas\\Musik\\Rock\\Übergang.ogg", L"Übergang"},
              {L"\\\\nas\\Musik\\Jazz\\drei.mp3", L"Drei"},
              {L"\\\\nas\\Musik\\Rock\\Live\\vier.mp3", L"Vier"}});
  ASSERT_TRUE(list->ShowLibraryFolder(reader, L"\\\\nas\\Musik\\Rock"));
  const std::set<std::string> expected = FolderByIsql("\\Rock\\");
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_EQ(Shown(), expected);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetCurrentPathText())), L"database\\");
  EXPECT_TRUE(list->IsDatabasePath());
  auto* state = dynamic_cast<CBFISimple*>(list->GetBrowseState());
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(state->GetPath())), L"database\\");
}

TEST_F(ExplorerLibraryTest, AQuoteInTheFolderIsAValueNotPartOfTheStatement) {
  WriteFiles({{L"\\\\nas\\Musik\\O'Brien\\a.mp3", L"A"},
              {L"\\\\nas\\Musik\\O'Brien\\b.mp3", L"B"},
              {L"\\\\nas\\Musik\\x' OR '1'='1\\c.mp3", L"C"},
              {L"\\\\nas\\Musik\\Andere\\d.mp3", L"D"}});
  ASSERT_TRUE(list->ShowLibraryFolder(reader, L"\\\\nas\\Musik\\O'Brien\\"));
  EXPECT_EQ(Shown(), FolderByIsql("\\O''Brien\\"));
  EXPECT_EQ(Count(), 2);
  // A folder text shaped like a condition matches its own folder only.
  ASSERT_TRUE(list->ShowLibraryFolder(reader, L"\\\\nas\\Musik\\x' OR '1'='1\\"));
  EXPECT_EQ(Shown(), FolderByIsql("\\x'' OR ''1''=''1\\"));
  EXPECT_EQ(Count(), 1);
}

TEST_F(ExplorerLibraryTest, TheRowLimitAndTheIncrementalRefill) {
  std::vector<std::pair<std::wstring, std::wstring>> files;
  for (int i = 0; i < 6; ++i)
    files.push_back({L"\\\\nas\\Musik\\Pop\\lied" + std::to_wstring(i) + L".mp3", L"Lied " + std::to_wstring(i)});
  WriteFiles(files);
  ASSERT_TRUE(list->ShowLibraryFolder(reader, L"\\\\nas\\Musik\\Pop\\", 4));
  EXPECT_EQ(Count(), 4);
  ASSERT_TRUE(list->ShowLibraryFolder(reader, L"\\\\nas\\Musik\\Pop\\"));
  EXPECT_EQ(Shown(), FolderByIsql("\\Pop\\"));
  // The same folder again: known files keep their items; a file the
  // library no longer has loses its item.
  const int firstId = std::stoi(*FolderByIsql("\\Pop\\").begin());
  CMVJorvoItem* kept = list->FindLibraryItem(firstId);
  ASSERT_NE(kept, nullptr);
  const std::string gone = *FolderByIsql("\\Pop\\").rbegin();
  const int goneId = std::stoi(gone);
  sonvera::dbtest::Execute(db, "DELETE FROM T_Files WHERE C_FileID = " + std::to_string(goneId));
  ASSERT_TRUE(list->ShowLibraryFolder(reader, L"\\\\nas\\Musik\\Pop\\"));
  EXPECT_EQ(Shown(), FolderByIsql("\\Pop\\"));
  EXPECT_EQ(Count(), 5);
  EXPECT_EQ(list->FindLibraryItem(firstId), kept);
  EXPECT_EQ(list->FindLibraryItem(goneId), nullptr);
}

TEST_F(ExplorerLibraryTest, AFolderTheLibraryCannotNameLeavesTheListAsItWas) {
  ASSERT_TRUE(list->ChangeDirectory(L"DRIVELIST\\", 0, nullptr));
  const int before = Count();
  EXPECT_FALSE(list->ShowLibraryFolder(reader, L""));
  EXPECT_FALSE(list->ShowLibraryFolder(nullptr, L"\\\\nas\\Musik\\"));
  EXPECT_EQ(Count(), before);
  EXPECT_TRUE(list->IsShowingDriveList());
}

}  // namespace

namespace {

TEST_F(ExplorerLibraryTest, GoingUpAndAFileNoticeStayInTheLibraryView) {
  WriteFiles({{L"\\\\nas\\Musik\\Rock\\eins.mp3", L"Eins"}, {L"\\\\nas\\Musik\\Rock\\Live\\zwei.mp3", L"Zwei"}});
  ASSERT_TRUE(list->ShowLibraryFolder(reader, L"\\\\nas\\Musik\\Rock\\Live\\"));
  EXPECT_EQ(Shown(), FolderByIsql("\\Rock\\Live\\"));
  ASSERT_TRUE(list->GoUp());
  EXPECT_EQ(Shown(), FolderByIsql("\\Rock\\"));
  EXPECT_TRUE(list->IsDatabasePath());
  // A new library file of the folder comes with the next notice.
  WriteFiles({{L"\\\\nas\\Musik\\Rock\\drei.mp3", L"Drei"}});
  list->OnFileChange(L"", L"\\\\nas\\Musik\\Rock\\drei.mp3", 0);
  EXPECT_EQ(Shown(), FolderByIsql("\\Rock\\"));
  EXPECT_EQ(Count(), 2);
}


// A folder the explorer lists: the files the library knows come with their
// library entries (one query for the folder), as isql-fb reads the rows: id,
// stored plays and rating always, the entry's tags while the file is as the
// entry knows it (then the record needs no read of the file, also when the
// list hands it out); a file that changed after its entry keeps the disk's
// state; a file the library does not know has no id.
TEST_F(ExplorerLibraryTest, ListedFilesComeWithTheirLibraryEntries) {
  namespace fs = std::filesystem;
  const std::string dir = sonvera::testing::TestRoot() + "/explorer-entries";
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* name : {"bekannt.mp3", "geaendert.mp3", "fremd.mp3"})
    std::ofstream(dir + "/" + name) << "audio of " << name;
  std::wstring folder = sonvera::win32::HostToMappedPath(dir);
  if (folder.back() != L'\\') folder += L'\\';
  CLibraryFileInfo library(writer);
  SetFileInfoLibrary(&library);
  struct Restore {
    ~Restore() { SetFileInfoLibrary(nullptr); }
  } restore;
  auto store = [&](const wchar_t* name, const wchar_t* title) {
    CFileInfo record;
    EXPECT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath((folder + name).c_str()), record, 0, 0));
    record.SetTitle(title);
    record.SetUpToDate(true);
    EXPECT_TRUE(library.StoreScannedFileInfo(record, nullptr, 1));
    return record.GetFileID();
  };
  const int known = store(L"bekannt.mp3", L"Aus der Bibliothek"), changed = store(L"geaendert.mp3", L"Alt");
  ASSERT_GT(known, 0);
  ASSERT_GT(changed, 0);
  sonvera::dbtest::Execute(db, "UPDATE T_Files SET C_UserRating = 153, C_UsageCounter = 7 WHERE C_FileID = " +
                                   std::to_string(known));
  sonvera::dbtest::Execute(db, "UPDATE T_Files SET C_UserRating = 255, C_UsageCounter = 2 WHERE C_FileID = " +
                                   std::to_string(changed));
  const std::string changedHost = dir + "/geaendert.mp3";
  fs::last_write_time(changedHost, fs::last_write_time(changedHost) + std::chrono::seconds(10));

  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  std::map<std::string, CMVJorvoItem*> items;
  for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it)) {
    auto* item = dynamic_cast<CMVJorvoItem*>(it);
    CFileInfo* record = item != nullptr ? item->CMVJorvoItem::GetFileInfo() : nullptr;
    if (record != nullptr) items[Narrow(static_cast<const wchar_t*>(record->GetName()))] = item;
  }
  ASSERT_EQ(items.size(), 3u);
  // "id|title|plays|rating" of the rows, by file name.
  const std::vector<std::string> rows =
      Isql("SELECT N.C_Filename || '|' || F.C_FileID || '|' || COALESCE(F.C_Title, '') || '|' || F.C_UsageCounter || "
           "'|' || F.C_UserRating FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = F.C_RefFilenameID ORDER BY "
           "N.C_Filename");
  EXPECT_EQ(rows, (std::vector<std::string>{"bekannt.mp3|" + std::to_string(known) + "|Aus der Bibliothek|7|153",
                                            "geaendert.mp3|" + std::to_string(changed) + "|Alt|2|255"}));
  auto shown = [&](const char* name) {
    CFileInfo* r = items.at(name)->CMVJorvoItem::GetFileInfo();
    return std::to_string(r->HasFileID() ? r->GetFileID() : -1) + "|" + Narrow(static_cast<const wchar_t*>(r->GetTitle())) +
           "|" + std::to_string(r->GetStoredPlayCount()) + "|" + std::to_string(r->GetRating().GetStars());
  };
  EXPECT_EQ(shown("bekannt.mp3"), std::to_string(known) + "|Aus der Bibliothek|7|3");
  EXPECT_EQ(shown("geaendert.mp3"), std::to_string(changed) + "||2|5");
  EXPECT_EQ(shown("fremd.mp3"), "-1||0|0");
  EXPECT_TRUE(items.at("bekannt.mp3")->CMVJorvoItem::GetFileInfo()->CheckUpToDate());
  EXPECT_FALSE(items.at("geaendert.mp3")->CMVJorvoItem::GetFileInfo()->CheckUpToDate());

  // Handed out (the file-information command takes them so): the unchanged
  // file as listed, the changed one read again with its entry's id.
  for (const char* name : {"bekannt.mp3", "geaendert.mp3"}) {
    SCOPED_TRACE(name);
    CFileInfo* taken = list->TakeItemRecord(items.at(name));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetFileID(), std::string(name) == "bekannt.mp3" ? known : changed);
    EXPECT_EQ(taken->GetStoredPlayCount(), std::string(name) == "bekannt.mp3" ? 7 : 2);
    taken->Release();
  }
  CFileInfo* taken = list->TakeItemRecord(items.at("bekannt.mp3"));
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(Narrow(static_cast<const wchar_t*>(taken->GetTitle())), "Aus der Bibliothek");
  taken->Release();
  list->DeleteAllItems();
}

}  // namespace
