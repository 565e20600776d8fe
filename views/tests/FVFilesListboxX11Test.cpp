// The file-view list box in cover mode on a real X server (the test
// command starts Xvfb): the rows of a view core, an album of one row as
// tall as its cover, and the cover placeholder (the view's background
// with the separator along the group's top) as the X server shows it,
// saved as a picture for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "appgui/JorvoOVTLCView.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/SkinImages.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/Windows.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/treelist/TreeListView.h"
#include "views/lists/FVFilesListbox.h"
#include "views/tests/CoreTestSupport.h"
#include "views/tests/FVFilesListboxTestSupport.h"

namespace {

// This program wants the display.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using fvlistbox_test::SongCore;
using views_test::PumpUntil;

constexpr COLORREF kBackground = RGB(30, 40, 50);
constexpr COLORREF kSeparator = RGB(220, 30, 30);
constexpr int kAlbumWidth = 60;

// Counts the album cells the cover column hands on.
struct CellRecorder : ILBColumnController {
  bool DrawCell(HDC, const RECT& cell, CMVJorvoItem*, CJorvoBaseListbox*) override {
    ++cells;
    last = cell;
    return false;
  }
  int cells = 0;
  RECT last{};
};

COLORREF ServerColor(POINT at) {
  const long p = sonvera::testing::ScreenPixel(at.x, at.y);
  if (p < 0) return CLR_INVALID;
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

TEST(FVFilesListboxX11, CoverModeDrawsThePlaceholderOfEachAlbumGroupUnderXvfb) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  ASSERT_TRUE(COvAPCManagerGUIThread::Instance()->CreateMessageWindow());
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"Titel", WS_POPUP | WS_VISIBLE, 20, 20, 420, 400, nullptr,
                             nullptr));
  auto* list = new CFVFilesListbox();
  list->AddRef();
  ASSERT_EQ(list->Create(&owner, 2972, 0, 0, 400, 380), 0);
  list->SetViewType(CFVFilesListbox::kDetailsView);
  // Only the columns of this test.
  while (list->GetView()->GetHeaderItemCount() > 0) ASSERT_TRUE(list->GetView()->DeleteColumn(0));
  for (auto [id, width] : {std::pair{1, 160}, std::pair{3, kAlbumWidth}, std::pair{6, 120}}) {
    HDITEMW column{};
    column.mask = HDI_LPARAM | HDI_WIDTH;
    column.cxy = width;
    column.lParam = id;
    ASSERT_TRUE(list->GetView()->InsertColumn(list->GetView()->GetHeaderItemCount(), &column));
  }
  CJorvoOVTLCView* view = list->GetJorvoView();
  view->SetColor(OVTLCV_COL_BKG, kBackground);
  view->SetColor(OVTLCV_COL_SEPARATOR, kSeparator);
  list->SetCoverMode(true);
  auto* recorder = new CellRecorder;
  list->GetCoverController()->SetNext(recorder);
  auto* core = new SongCore({{1, L"Alone", L"Single"},
                             {2, L"First", L"Pair"},
                             {3, L"Second", L"Pair"},
                             {4, L"Third", L"Trio"},
                             {5, L"Fourth", L"Trio"},
                             {6, L"Fifth", L"Trio"}});
  core->AddRef();
  core->AttachContentView(list);
  ASSERT_TRUE(PumpUntil([&] { return core->IsIdle() && list->GetElementCount() == 6; }));
  ::RedrawWindow(owner.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpUntil([] { return false; }, 300);

  // The cover column drew the album cells and handed them on.
  EXPECT_GT(recorder->cells, 0);
  CFVFileItem* alone = list->FindItemById(1);
  ASSERT_NE(alone, nullptr);
  RECT row{};
  ASSERT_TRUE(list->GetItemRectInView(alone, &row));
  // A group of one row is as tall as its cover: standard height + album width.
  ASSERT_GT(list->GetCoverHeight(), kAlbumWidth);
  EXPECT_EQ(row.bottom - row.top, list->GetCoverHeight());
  // The last of three rows takes what the two before it leave of the cover.
  const int standard = list->GetCoverHeight() - kAlbumWidth;
  RECT fifth{};
  ASSERT_TRUE(list->GetItemRectInView(list->FindItemById(6), &fifth));
  EXPECT_EQ(fifth.bottom - fifth.top, list->GetCoverHeight() - 2 * standard);
  // The album cell of that row, found through the list's own hit test.
  int left = -1, right = -1;
  for (int x = 0; x < 400; ++x) {
    int kind = -1;
    RECT cell{};
    if (list->HitTestCell(POINT{x, row.top + 2}, alone, &kind, &cell) && kind == 3) {
      left = cell.left;
      right = cell.right;
      break;
    }
  }
  ASSERT_GE(left, 0);
  ASSERT_EQ(right - left, kAlbumWidth);
  HWND control = list->GetViewHwnd();
  auto screen = [&](int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(control, &p);
    return p;
  };
  const POINT middle = screen((left + right) / 2, (row.top + row.bottom) / 2);
  const POINT top = screen((left + right) / 2, row.top);
  // No cover cache is there: the placeholder fills the group, the separator runs along its top.
  EXPECT_TRUE(PumpUntil([&] { return ServerColor(middle) == kBackground; }, 10000))
      << std::hex << ServerColor(middle);
  EXPECT_EQ(ServerColor(top), kSeparator) << std::hex << ServerColor(top);
  // No frame without a cover: the frame's place shows the background too.
  EXPECT_EQ(ServerColor(screen(left + 3, (row.top + row.bottom) / 2)), kBackground);

  const std::string png = sonvera::testing::ScreenshotPath("fvlistbox-cover-mode.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(owner.GetSafeHwnd(), png));
  EXPECT_TRUE(std::filesystem::exists(png));

  core->DetachContentView();
  PumpUntil([&] { return core->IsIdle(); });
  core->Release();
  list->DestroyWindow();
  list->Release();
  owner.DestroyWindow();
  CSkinImageListMgr::SetErrorReporter(nullptr);
}

}  // namespace
