// The playlist page on a real X server with the default skin, saved as a
// picture for a person to look at: the navigator's "Playliste" node brings
// up the page, whose list fills it and shows a row per entry of the
// playlist in the playlist's order; the rows are drawn (text where a row
// stands, flat background below the last one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "appgui/MVJorvoItem.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/SkinImages.h"
#include "media/FileInfo.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/PlaylistNodes.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewPlaylist.h"
#include "navigation/tests/TabViewTestSupport.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "playback/SetupPlaylist.h"
#include "playlists/views/PLVCore.h"
#include "playlists/views/PLVFilesListbox.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/TreeListView.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

class X11App : public CWinApp {
 public:
  X11App() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

struct Owner final : ISetupPlaylistOwner {
  int GetCrossfadeTime() override { return 0; }
  bool IsDeckPlaying(int) override { return false; }
};

void Pump() {
  MSG m;
  for (int i = 0; i < 500 && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

std::set<COLORREF> Colours(HWND window, RECT r) {
  std::set<COLORREF> colours;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) colours.insert(sonvera::gdi::testing::WindowPixel(window, x, y));
  return colours;
}

TEST(TabViewPlaylistX11, ThePlaylistPageShowsTheEntriesAsRows) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static X11App* app = new X11App;
  (void)app;
  // Where the view core's results reach the GUI thread.
  COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
  RegisterSkinnedControlsWithDesigner();
  // The test skin has no image lists: the rating stars stay off quietly.
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  COVGUIUtils utils;
  const std::string skin = tabview_test::MakeSkin();
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());

  Owner owner;
  auto* playlist = new CSetupPlaylist(&owner, CTabViewPlaylist::kListId);
  playlist->AddReference();
  for (const wchar_t* name : {L"Morgenrot", L"Mittagshitze", L"Abendstille"}) {
    CFileInfo record;
    record.SetFileType(CFileInfo::eTypeMp3);
    record.SetPathText((std::wstring(L"C:\\Musik\\") + name + L".mp3").c_str());
    record.SetTitle(name);
    playlist->InsertFileAt(-1, record);
  }

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 700, 500,
                             nullptr, nullptr));
  const RECT rect{0, 0, 600, 360};
  std::unique_ptr<CTabContainer> container = CreateTabContainer(&frame, 6777, rect, nullptr, nullptr);
  ASSERT_NE(container, nullptr);
  container->SetPageFactory(ETabPage::ePlaylist, [](IBrowseHistoryListener* owner, CTabContainer* parent) {
    return std::unique_ptr<CTabView>(new CTabViewPlaylist(owner, parent));
  });
  CNavigatorTree tree;
  CNavigatorTreeMainPlaylistNode node;
  container->SelectionChanged(&tree, nullptr, &node);
  auto* page = dynamic_cast<CTabViewPlaylist*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  page->SetPlaylist(playlist);
  CPLVFilesListbox* list = page->GetList();
  ASSERT_NE(list, nullptr);
  // The page's core fills the list on its worker.
  auto rows = [&] {
    int n = 0;
    for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i)) ++n;
    return n;
  };
  const DWORD start = ::GetTickCount();
  while ((rows() < 3 || !page->GetCore()->IsIdle()) && ::GetTickCount() - start < 20000) {
    Pump();
    ::Sleep(5);
  }
  ASSERT_EQ(rows(), 3);
  // The first row selected and focused.
  list->CJorvoBaseListbox::SelectItem(list->GetChildItem(nullptr), true, false);
  list->SetCurrentItem(list->GetChildItem(nullptr));
  ::RedrawWindow(frame.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();

  // The list fills the page, one row per entry in the playlist's order.
  RECT client{};
  page->GetClientRect(&client);
  RECT listRect{};
  ::GetWindowRect(list->GetSafeHwnd(), &listRect);
  EXPECT_EQ(listRect.right - listRect.left, client.right - client.left);
  EXPECT_EQ(listRect.bottom - listRect.top, client.bottom - client.top);
  std::vector<std::wstring> titles;
  COV_OVTLCViewItem* last = nullptr;
  for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i)) {
    auto* item = dynamic_cast<CPLVFileItem*>(i);
    ASSERT_NE(item, nullptr);
    titles.push_back(item->GetName());
    last = i;
  }
  EXPECT_EQ(titles, (std::vector<std::wstring>{L"Morgenrot", L"Mittagshitze", L"Abendstille"}));
  EXPECT_EQ(page->GetPlaylist(CTabViewPlaylist::kListId), static_cast<IPlaylist*>(playlist));

  const std::string png = sonvera::testing::ScreenshotPath("playlist-page.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(page->GetSafeHwnd(), png));
  EXPECT_GT(std::filesystem::file_size(png), 500u);

  // The first row carries text; below the last row the list is flat.
  HWND view = list->GetViewHwnd();
  ASSERT_NE(view, nullptr);
  RECT first{};
  ASSERT_TRUE(list->GetView()->GetItemRect(list->GetChildItem(nullptr), &first));
  RECT end{};
  ASSERT_TRUE(list->GetView()->GetItemRect(last, &end));
  RECT viewClient{};
  ::GetClientRect(view, &viewClient);
  const RECT firstRow{viewClient.left + 2, first.top, viewClient.right - 20, first.bottom};
  const RECT below{viewClient.left + 2, end.bottom + 4, viewClient.right - 20, end.bottom + 24};
  ASSERT_LT(below.bottom, viewClient.bottom);
  const size_t rowColours = Colours(view, firstRow).size();
  const size_t emptyColours = Colours(view, below).size();
  EXPECT_GT(rowColours, 2u);
  EXPECT_LT(emptyColours, rowColours);

  // The focused row is selected; its "Nr." cell holds the number at its
  // right edge and nothing but the selection's background on its left
  // half: no label of the row is drawn over it.
  ASSERT_TRUE(list->GetView()->IsItemSelected(list->GetChildItem(nullptr)));
  int numberColumn = -1;
  for (int h = 0; h < list->GetView()->GetHeaderItemCount() && numberColumn < 0; ++h) {
    HDITEMW hd{};
    hd.mask = HDI_LPARAM;
    if (list->GetView()->GetHeaderItem(h, &hd) && static_cast<int>(hd.lParam) == CPLVFilesListbox::kNumberColumn)
      numberColumn = h;
  }
  ASSERT_GE(numberColumn, 0);
  RECT numberHeader{};
  ASSERT_TRUE(list->GetView()->GetHeaderItemRect(numberColumn, &numberHeader));
  ASSERT_GT(numberHeader.right - numberHeader.left, 30);
  RECT row{};
  ASSERT_TRUE(list->GetItemRectInView(list->GetChildItem(nullptr), &row));
  const RECT numberLeft{row.left + numberHeader.left + 3, row.top + 2,
                        row.left + (numberHeader.left + numberHeader.right) / 2, row.bottom - 2};
  const std::set<COLORREF> selected = Colours(view, numberLeft);
  EXPECT_EQ(selected.size(), 1u) << "something is drawn over the number cell of the selected row";
  // The title is drawn in its own cell.
  const RECT titleCell{row.left + numberHeader.right + 2, row.top, row.left + numberHeader.right + 80, row.bottom};
  EXPECT_GT(Colours(view, titleCell).size(), 2u);
  // "Nr." is the first column one sees: only the list's own first column,
  // hidden at width 0, stands before it.
  EXPECT_EQ(numberColumn, 1);
  HDITEMW hidden{};
  hidden.mask = HDI_WIDTH;
  ASSERT_TRUE(list->GetView()->GetHeaderItem(0, &hidden));
  EXPECT_EQ(hidden.cxy, 0);

  // Sorted by title the rows change places and keep their numbers; the
  // playlist plays in the order shown.
  page->GetCore()->SetSortColumn(1, false);
  const DWORD sortStart = ::GetTickCount();
  auto order = [&] {
    std::wstring out;
    for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i)) {
      auto* item = dynamic_cast<CPLVFileItem*>(i);
      if (item == nullptr) continue;
      wchar_t number[16] = {};
      item->GetColumnText(CPLVFilesListbox::kNumberColumn, number, 16);
      out += std::wstring(number) + L":" + item->GetName() + L" ";
    }
    return out;
  };
  const std::wstring sorted = L"3:Abendstille 2:Mittagshitze 1:Morgenrot ";
  while ((order() != sorted || !page->GetCore()->IsIdle()) && ::GetTickCount() - sortStart < 20000) {
    Pump();
    ::Sleep(5);
  }
  EXPECT_EQ(order(), sorted);
  EXPECT_EQ(playlist->GetSortColumn(), 1);
  ::RedrawWindow(frame.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(page->GetSafeHwnd(),
                                                   sonvera::testing::ScreenshotPath("playlist-page-by-title.png")));
  // Each row's "Nr." cell is drawn (the number at its right edge).
  for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i)) {
    RECT r{};
    ASSERT_TRUE(list->GetItemRectInView(i, &r));
    const RECT numberCell{r.left + numberHeader.left + (numberHeader.right - numberHeader.left) / 2, r.top + 2,
                          r.left + numberHeader.right - 1, r.bottom - 2};
    EXPECT_GT(Colours(view, numberCell).size(), 1u) << "no number drawn in the row's Nr. cell";
  }

  container.reset();
  frame.DestroyWindow();
  playlist->ReleaseReference();
  SetCurrentSkinFolder(nullptr);
  CSkinImageListMgr::SetErrorReporter(nullptr);
  std::filesystem::remove_all(skin);
}

}  // namespace
