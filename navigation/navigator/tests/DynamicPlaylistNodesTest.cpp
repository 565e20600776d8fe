// The dynamic lists' nodes of "Playlisten" over a library in a private
// Firebird server: chosen in the tab container, a node brings its query's
// rows onto the playlist page in the query's order, as isql-fb reads them;
// a change of the library shows when the shown node is chosen again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appgui/EmbeddedEmptyDlg.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/SkinImages.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "navigation/navigator/DynamicPlaylistNodes.h"
#include "navigation/navigator/DynamicPlaylists.h"
#include "navigation/navigator/NavigationPanes.h"
#include "navigation/navigator/PlaylistNodes.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewPlaylist.h"
#include "platform/mfc/AfxOle.h"
#include "platform/win32/user/Clipboard.h"
#include "playback/PlaylistLoader.h"
#include "playback/SetupPlaylist.h"
#include "playlists/views/PLVCore.h"
#include "playlists/views/PLVFilesListbox.h"
#include "views/tests/DBVCoreTestSupport.h"

namespace {

using namespace dbvcore_test;

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

struct Owner final : ISetupPlaylistOwner {
  int GetCrossfadeTime() override { return 0; }
  bool IsDeckPlaying(int) override { return false; }
};

// The library is open (the queries run on the installed connection).
struct OpenLibrary final : IFileInfoLibrary {
  bool EnsureOpen() override { return true; }
  bool FlushFileInfo(CFileInfo&) override { return false; }
  bool IsOpen() override { return true; }
};

class DynamicPlaylistNodesTest : public LibraryFixture {
 protected:
  void SetUp() override {
    static TestApp* app = new TestApp;
    (void)app;
    LibraryFixture::SetUp();
    if (HasFatalFailure()) return;
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ::OleInitialize(nullptr);
    CDynamicListboxFilter::SetConnection(reader);
    SetFileInfoLibrary(&library);
    InstallPlaylistLoader(&owner);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 600, nullptr,
                                nullptr));
    ASSERT_TRUE(tree.CreateFromLayout(&parent, 6776, RECT{0, 0, 260, 560}, nullptr, nullptr));
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Main", WS_OVERLAPPEDWINDOW, 0, 0, 700, 500, nullptr,
                               nullptr));
    container = CreateTabContainer(&frame, 6777, RECT{0, 0, 600, 360}, nullptr, nullptr);
    ASSERT_NE(container, nullptr);
    container->SetPageFactory(ETabPage::ePlaylist, [](IBrowseHistoryListener* o, CTabContainer* p) {
      return std::unique_ptr<CTabView>(new CTabViewPlaylist(o, p));
    });
    section = new CNavigatorTreePlaylistToplevelNode(&tree);
    ASSERT_TRUE(tree.AddSection(CNavigatorTree::eSectionPlaylists, section));
  }
  void TearDown() override {
    container.reset();
    if (frame.GetSafeHwnd()) frame.DestroyWindow();
    tree.DeleteAllItems();
    if (tree.GetSafeHwnd()) tree.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    RemovePlaylistLoader();
    SetFileInfoLibrary(nullptr);
    CDynamicListboxFilter::SetConnection(nullptr);
    CSkinImageListMgr::SetErrorReporter(nullptr);
    LibraryFixture::TearDown();
  }

  // The page's rows as the list writes their title and artist cells,
  // "title|artist" in list order.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    auto* page = dynamic_cast<CTabViewPlaylist*>(container->GetActiveView());
    if (page == nullptr || page->GetList() == nullptr) return out;
    CPLVFilesListbox* list = page->GetList();
    for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i))
      if (auto* item = dynamic_cast<CPLVFileItem*>(i)) {
        wchar_t title[256] = {}, artist[256] = {};
        item->GetColumnText(1, title, 256);
        item->GetColumnText(0, artist, 256);
        out.push_back(Narrow(title) + "|" + Narrow(artist));
      }
    return out;
  }
  std::vector<std::string> WaitForRows(const std::vector<std::string>& wanted) {
    views_test::PumpUntil([&] { return Rows() == wanted; }, 20000);
    return Rows();
  }
  // isql-fb's rows of a rule over the shown audio files, "title|artist".
  std::vector<std::string> Expected(const std::string& rule, const std::string& order, int rows) {
    return Isql(
        "SELECT COALESCE(F.C_Title, '') || '|' || COALESCE(A.C_Artist, '') FROM T_Files F "
        "JOIN T_Directory D ON D.C_DirectoryID = F.C_RefDirectoryID "
        "JOIN T_Volume V ON V.C_VolumeID = D.C_RefVolumeID "
        "JOIN T_Extension E ON E.C_ExtensionID = F.C_RefExtensionID "
        "LEFT JOIN T_Artist A ON A.C_ArtistID = F.C_RefArtistID "
        "WHERE D.C_DirectoryType IN (0, 2) AND V.C_Location BETWEEN 1 AND 4 "
        "AND bin_and(E.C_MediatypeFlags, 1) <> 0 AND bin_and(F.C_FileFlags, 3) = 0" +
        (rule.empty() ? std::string() : " AND " + rule) + " ORDER BY " + order + " ROWS " + std::to_string(rows));
  }

  Owner owner;
  OpenLibrary library;
  CWnd parent;
  CWnd frame;
  CNavigatorTree tree;
  std::unique_ptr<CTabContainer> container;
  CNavigatorTreePlaylistToplevelNode* section = nullptr;
};

TEST_F(DynamicPlaylistNodesTest, ChoosingADynamicListShowsItsQueryOnThePlaylistPage) {
  WriteRecords(writer, MakeRecords(0, 40));
  MarkAudioTypes();
  using sonvera::dbtest::Execute;
  Execute(db, "UPDATE T_Files SET C_DBInsertTm = DATEADD(MOD(C_FileID * 37, 997) MINUTE TO TIMESTAMP "
              "'2026-01-01 00:00:00')");
  Execute(db, "UPDATE T_Files SET C_UsageCounter = MOD(C_FileID * 13, 11), "
              "C_LastUseTm = DATEADD(MOD(C_FileID * 53, 997) MINUTE TO TIMESTAMP '2026-02-01 00:00:00') "
              "WHERE MOD(C_FileID, 3) <> 0");

  CNavigatorTreeDynamicPLNode* added = section->FindDynamicNode(kTextLastAddedSongs);
  CNavigatorTreeDynamicPLNode* played = section->FindDynamicNode(kTextLastPlayedSongs);
  ASSERT_NE(added, nullptr);
  ASSERT_NE(played, nullptr);
  EXPECT_TRUE(added->IsReadOnly());
  EXPECT_EQ(added->GetTabPageNode(), ETabPageNode::ePlaylist);
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(section->FindDynamicNode(kTextFavouriteSongs)->GetIconName())),
            L"FavouriteSongs");
  EXPECT_EQ(section->FindChildByTextId(kTextMostPlayedSongs),
            static_cast<CNavigatorTreeNode*>(section->FindDynamicNode(kTextMostPlayedSongs)));

  const std::vector<std::string> newest = Expected("", "F.C_DBInsertTm DESC", 150);
  ASSERT_GT(newest.size(), 20u);
  container->SelectionChanged(&tree, nullptr, added);
  EXPECT_EQ(WaitForRows(newest), newest);

  const std::vector<std::string> recent = Expected("F.C_UsageCounter >= 1", "F.C_LastUseTm DESC", 150);
  ASSERT_FALSE(recent.empty());
  ASSERT_NE(recent, newest);
  container->SelectionChanged(&tree, added, played);
  EXPECT_EQ(WaitForRows(recent), recent);

  // A title played now comes first when the shown list is chosen again.
  Execute(db, "UPDATE T_Files SET C_UsageCounter = 1, C_LastUseTm = TIMESTAMP '2027-01-01 00:00:00' "
              "WHERE C_FileID = (SELECT MIN(C_FileID) FROM T_Files WHERE MOD(C_FileID, 3) = 0 "
              "AND C_RefExtensionID IN (SELECT C_ExtensionID FROM T_Extension WHERE C_MediatypeFlags = 1))");
  const std::vector<std::string> after = Expected("F.C_UsageCounter >= 1", "F.C_LastUseTm DESC", 150);
  ASSERT_EQ(after.size(), recent.size() + 1);
  container->SelectionChanged(&tree, played, played);
  EXPECT_EQ(WaitForRows(after), after);
}

// At start-up the navigator's choice is shown before the library is logged
// in: the chosen list is read again as soon as the library can be reached.
TEST_F(DynamicPlaylistNodesTest, AListChosenBeforeTheLibraryIsReachableIsReadOnceItIs) {
  WriteRecords(writer, MakeRecords(0, 12));
  MarkAudioTypes();
  const std::vector<std::string> newest = Expected("", "F.C_DBInsertTm DESC", 150);
  ASSERT_FALSE(newest.empty());
  CDynamicListboxFilter::SetConnection(nullptr);
  ASSERT_FALSE(CDynamicListboxFilter::IsLibraryConnected()) << "the test process has a library of its own";
  CNavigatorTreeDynamicPLNode* added = section->FindDynamicNode(kTextLastAddedSongs);
  ASSERT_NE(added, nullptr);
  container->SelectionChanged(&tree, nullptr, added);
  views_test::PumpUntil([] { return false; }, 1200);
  EXPECT_TRUE(Rows().empty());
  // The library logs in.
  CDynamicListboxFilter::SetConnection(reader);
  EXPECT_EQ(WaitForRows(newest), newest);
}

// While the application has not opened the library, the chosen list's wait
// asks it again and again and never logs in itself from the GUI thread.
int g_openQuestions = 0;
bool LibraryNotOpenYet() {
  ++g_openQuestions;
  return false;
}

TEST_F(DynamicPlaylistNodesTest, AListWaitingForTheLibraryAsksTheApplicationInsteadOfLoggingIn) {
  WriteRecords(writer, MakeRecords(0, 12));
  MarkAudioTypes();
  const std::vector<std::string> newest = Expected("", "F.C_DBInsertTm DESC", 150);
  ASSERT_FALSE(newest.empty());
  CDynamicListboxFilter::SetConnection(nullptr);
  const LibraryOpenTest previous = SetLibraryOpenTest(&LibraryNotOpenYet);
  g_openQuestions = 0;
  CNavigatorTreeDynamicPLNode* added = section->FindDynamicNode(kTextLastAddedSongs);
  ASSERT_NE(added, nullptr);
  container->SelectionChanged(&tree, nullptr, added);
  views_test::PumpUntil([] { return g_openQuestions >= 3; }, 5000);
  EXPECT_GE(g_openQuestions, 3);
  EXPECT_TRUE(Rows().empty());
  SetLibraryOpenTest(previous);
  // The library opens: the list is read.
  CDynamicListboxFilter::SetConnection(reader);
  EXPECT_EQ(WaitForRows(newest), newest);
}

struct DropResult {
  HRESULT query;
  DWORD effect;
  HRESULT drop;
};
// Files dropped as another program drops them (their paths).
DropResult DropOn(CNavigatorTreeNode* node, const std::vector<std::wstring>& paths) {
  COleDataSource* offer = new COleDataSource;
  offer->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles(paths));
  DropResult r{};
  r.query = node->QueryDrop(offer->GetInterface(), POINT{1, 1}, 0, r.effect);
  r.drop = r.query == S_OK ? node->Drop(offer->GetInterface(), POINT{1, 1}) : E_FAIL;
  offer->ExternalRelease();
  return r;
}

// Library titles dropped on "Lieblingstitel" become favourites; existing
// favourites (also one whose entry is flagged 8) stay as they are, files
// the library does not know change nothing, and "Zuletzt gespielte Titel"
// refuses drops.
TEST_F(DynamicPlaylistNodesTest, TitlesDroppedOnTheFavouritesBecomeFavourites) {
  WriteRecords(writer, MakeRecords(0, 12));
  MarkAudioTypes();
  using sonvera::dbtest::Execute;
  Execute(db, "INSERT INTO T_FavouriteSongs (C_FavouriteID, C_FaveRefFileID, C_FaveFlags, C_FaveSetTime) "
              "SELECT GEN_ID(G_FavouriteID, 1), C_FileID, IIF(C_FileID = 2, 8, 0), TIMESTAMP '2026-03-01 00:00:00' FROM T_Files "
              "WHERE C_FileID IN (1, 2)");
  auto favourites = [&] {
    return Isql("SELECT C_FaveRefFileID || ':' || C_FaveFlags || ':' || CAST(C_FaveSetTime AS DATE) "
                "FROM T_FavouriteSongs ORDER BY C_FaveRefFileID, C_FaveFlags");
  };
  const std::vector<std::string> before = favourites();
  ASSERT_EQ(before.size(), 2u);
  // The paths of files 1, 2 (favourites) and 3, 4 (not), as the library
  // holds them; and one the library does not know.
  auto pathOf = [&](int id) {
    const std::vector<std::string> rows =
        Isql("SELECT V.C_Drive || D.C_Directory || N.C_Filename FROM T_Files F "
             "JOIN T_Directory D ON D.C_DirectoryID = F.C_RefDirectoryID "
             "JOIN T_Volume V ON V.C_VolumeID = D.C_RefVolumeID "
             "JOIN T_Filename N ON N.C_FilenameID = F.C_RefFilenameID WHERE F.C_FileID = " + std::to_string(id));
    return rows.empty() ? std::wstring() : sonvera::win32::Utf8ToWide(rows.front());
  };
  std::vector<std::wstring> paths;
  for (int id : {1, 2, 3, 4}) {
    paths.push_back(pathOf(id));
    ASSERT_FALSE(paths.back().empty()) << id;
  }
  paths.push_back(L"D:\\Music\\Nirgends\\fremd.mp3");

  CNavigatorTreeDynamicPLNode* played = section->FindDynamicNode(kTextLastPlayedSongs);
  ASSERT_NE(played, nullptr);
  DropResult refused = DropOn(played, paths);
  EXPECT_EQ(refused.query, E_FAIL);
  EXPECT_EQ(refused.effect, 0u);
  EXPECT_EQ(favourites(), before);

  CNavigatorTreeDynamicPLNode* node = section->FindDynamicNode(kTextFavouriteSongs);
  ASSERT_NE(node, nullptr);
  const DropResult r = DropOn(node, paths);
  EXPECT_EQ(r.query, S_OK);
  EXPECT_EQ(r.effect, 4u);
  EXPECT_EQ(r.drop, S_OK);
  const std::vector<std::string> after = favourites();
  ASSERT_EQ(after.size(), 4u) << ::testing::PrintToString(after);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[2].substr(0, 4), "3:0:");
  EXPECT_EQ(after[3].substr(0, 4), "4:0:");
  // A second drop changes nothing.
  EXPECT_EQ(DropOn(node, paths).drop, S_OK);
  EXPECT_EQ(favourites(), after);
  // Nothing carried: refused.
  EXPECT_EQ(DropOn(node, {}).query, E_FAIL);
}

// An empty "Lieblingstitel" shows the favourite-songs panel in place of
// the list, an empty "Zuletzt gespielte Titel" the empty list; a list with
// rows shows them.
TEST_F(DynamicPlaylistNodesTest, AnEmptyFavouritesListShowsItsPanelTheOtherListsNone) {
  WriteRecords(writer, MakeRecords(0, 6));
  MarkAudioTypes();
  CNavigatorTreeDynamicPLNode* favourites = section->FindDynamicNode(kTextFavouriteSongs);
  CNavigatorTreeDynamicPLNode* played = section->FindDynamicNode(kTextLastPlayedSongs);
  CNavigatorTreeDynamicPLNode* added = section->FindDynamicNode(kTextLastAddedSongs);
  ASSERT_NE(favourites, nullptr);
  ASSERT_NE(played, nullptr);
  ASSERT_NE(added, nullptr);
  ASSERT_EQ(Isql("SELECT COUNT(*) FROM T_FavouriteSongs").front(), "0");
  container->SelectionChanged(&tree, nullptr, favourites);
  auto* page = dynamic_cast<CTabViewPlaylist*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetEmptyPanelKind(), static_cast<int>(CEmbeddedEmptyDlg::kFavouriteSongs));
  container->SelectionChanged(&tree, favourites, played);
  EXPECT_EQ(page->GetEmptyPanelKind(), 0);
  const std::vector<std::string> newest = Expected("", "F.C_DBInsertTm DESC", 150);
  ASSERT_FALSE(newest.empty());
  container->SelectionChanged(&tree, played, added);
  EXPECT_EQ(WaitForRows(newest), newest);
  EXPECT_EQ(page->GetEmptyPanelKind(), 0);
}

}  // namespace
