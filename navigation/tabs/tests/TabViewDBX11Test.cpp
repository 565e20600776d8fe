// The library page on a real X server with the default skin over a library
// in a private Firebird server, saved as pictures for a person to look at:
// the list form and the cover form of the same rows. The list and the
// status line are drawn (more than one colour), and the status line counts
// the titles isql-fb reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "appgui/SkinImages.h"
#include "mainwindow/GUIPlaylist.h"
#include "mainwindow/tests/JorvoMainFakes.h"
#include "navigation/tabs/TabViewDB.h"
#include "navigation/tests/TabViewTestSupport.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "views/core/DBVCoreKavrel.h"
#include "views/lists/FVFilesListbox.h"
#include "views/tests/DBVCoreTestSupport.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using namespace dbvcore_test;
using views_test::PumpUntil;

class X11App : public CWinApp {
 public:
  X11App() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

std::set<COLORREF> Colours(HWND window, RECT r) {
  std::set<COLORREF> colours;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; x += 2) colours.insert(sonvera::gdi::testing::WindowPixel(window, x, y));
  return colours;
}

void Redraw(HWND window) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpUntil([] { return false; }, 200);
}

class TabViewDBX11 : public LibraryFixture {};

// The player as the page reaches it: which list and deck it was asked to play.
struct PlayRecorder : jorvo_test::FakePlayback {
  bool PlayFocusedTitle(IPlaylist* list, int deck) override {
    played = list;
    playedDeck = deck;
    return true;
  }
  IPlaylist* played = nullptr;
  int playedDeck = -1;
};

TEST_F(TabViewDBX11, TheLibraryPageInListAndCoverForm) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static X11App* app = new X11App;
  (void)app;
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  const std::string skin = tabview_test::MakeSkin();
  // The page's own layout of the default skin, with the list ground it names.
  tabview_test::CopyDefaultDialogFiles(skin, {"TabViewDB.ini", "ListGround.bmp"});
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());

  WriteRecords(writer, MakeRecords(0, 60));
  MarkAudioTypes();
  const size_t shown = ShownByIsql().size();
  ASSERT_GT(shown, 20u);

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 900, 600,
                             nullptr, nullptr));
  auto combined = std::make_unique<CFVCombinedCore>(nullptr, nullptr, new CDBVCoreKavrelSort(reader, relay.Get()));
  auto page = std::make_unique<CTabViewDB>(combined.get(), combined->GetLibraryCore(), nullptr, &frame);
  ASSERT_TRUE(page->CreatePage(&frame));
  page->MoveWindow(0, 0, 860, 540);
  page->ShowWindow(SW_SHOW);
  const std::string count = std::to_string(shown) + " Titel";
  auto status = [&] { return Narrow(static_cast<const wchar_t*>(page->GetStatusText())); };
  EXPECT_TRUE(PumpUntil([&] { return combined->GetLibraryCore()->IsIdle() && status().rfind(count, 0) == 0; }, 60000))
      << status();

  HWND window = page->GetSafeHwnd();
  RECT list{};
  ::GetWindowRect(page->GetFilesListbox()->GetSafeHwnd(), &list);
  ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&list), 2);
  EXPECT_GT(list.bottom - list.top, 300);

  Redraw(window);
  const std::string listPng = sonvera::testing::ScreenshotPath("library-page-list.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(window, listPng));
  EXPECT_GT(std::filesystem::file_size(listPng), 1000u);
  EXPECT_GT(Colours(window, list).size(), 2u);
  // The status line's text is drawn below the list.
  RECT line{};
  ::GetWindowRect(::GetDlgItem(window, CTabViewFV::IDC_STC_STATUS_BAR), &line);
  ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&line), 2);
  EXPECT_GE(line.top, list.bottom);
  EXPECT_GT(Colours(window, RECT{line.left, line.top, line.left + 120, line.bottom}).size(), 1u);
  // The search bar's "x" is the skin's button: a dark face with its light
  // letter (a system button is a light face with a dark letter).
  HWND clear = ::GetDlgItem(window, CTabViewFV::IDC_BTN_CLEAR_SEARCH);
  ASSERT_NE(clear, nullptr);
  const tabview_test::FaceShares face = tabview_test::Face(window, clear);
  EXPECT_GT(face.dark, 0.6) << "dark " << face.dark << " light " << face.light;
  EXPECT_GT(face.light, 0.01) << "dark " << face.dark << " light " << face.light;

  // Enter (the list's default action, as a double click) on a title plays
  // it from the list: the list, with that title current, is handed to the
  // player for deck 0.
  {
    PlayRecorder playback;
    CJorvoMain::GetInstance()->ConnectPlayback(&playback);
    CFVFilesListbox* files = page->GetFilesListbox();
    COV_OVTLCViewItem* title = files->GetItemByIndex(2);
    ASSERT_NE(title, nullptr);
    files->SetCurrentItem(title);
    files->RunDefaultAction();
    EXPECT_EQ(playback.played, static_cast<IPlaylist*>(files));
    EXPECT_EQ(playback.playedDeck, 0);
    EXPECT_EQ(files->GetCurrentItem(), title);
    CJorvoMain::GetInstance()->ConnectPlayback(nullptr);
    CJorvoMain::DestroyInstance();
  }

  page->SetViewMode(CTabViewFV::eViewCover);
  ASSERT_TRUE(page->GetFilesListbox()->IsCoverMode());
  Redraw(window);
  const std::string coverPng = sonvera::testing::ScreenshotPath("library-page-cover.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(window, coverPng));
  EXPECT_GT(std::filesystem::file_size(coverPng), 1000u);
  EXPECT_GT(Colours(window, list).size(), 2u);

  page->DestroyWindow();
  page.reset();
  PumpUntil([&] { return combined->GetLibraryCore()->IsIdle(); }, 60000);
  combined.reset();
  frame.DestroyWindow();
  CSkinImageListMgr::SetErrorReporter(nullptr);
  SetCurrentSkinFolder(nullptr);
  std::filesystem::remove_all(skin);
}

}  // namespace
