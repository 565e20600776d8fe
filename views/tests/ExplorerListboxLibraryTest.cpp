// The explorer's library view over a library in a private Firebird server:
// the files of a folder as the list shows them against isql-fb's reading
// of the same rows, a folder name that would break a statement written as
// text, the row limit and the incremental refill.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "appgui/BrowseFileInfo.h"
#include "appgui/MVJorvoItem.h"
#include "database/Write.h"
#include "media/FileInfo.h"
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

}  // namespace
