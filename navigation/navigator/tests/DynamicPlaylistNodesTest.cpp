// The dynamic lists' nodes of "Playlisten" over a library in a private
// Firebird server: chosen in the tab container, a node brings its query's
// rows onto the playlist page in the query's order, as isql-fb reads them;
// a change of the library shows when the shown node is chosen again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/SkinImages.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "navigation/navigator/DynamicPlaylistNodes.h"
#include "navigation/navigator/DynamicPlaylists.h"
#include "navigation/navigator/PlaylistNodes.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewPlaylist.h"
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

}  // namespace
