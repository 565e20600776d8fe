// The desktop tree in its dialog on a real X server (the test command
// starts Xvfb): the expand marks of folders not yet opened, none on a
// folder that proved empty, the deeper levels indented, read back from the
// X server and saved as a picture for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <string>

#include "appgui/JorvoOVTLCView.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/SkinImages.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/Windows.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/treelist/TreeListView.h"
#include "views/lists/DesktopTreeListbox.h"
#include "views/tests/CoreTestSupport.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

namespace fs = std::filesystem;
using views_test::PumpUntil;

constexpr COLORREF kBackground = RGB(250, 250, 240);

CMVJorvoItem* musicItemOf(CDesktopTreeListBox* tree, const std::wstring& music) { return tree->FindPathItem(music); }

COLORREF ServerColor(POINT at) {
  const long p = sonvera::testing::ScreenPixel(at.x, at.y);
  if (p < 0) return CLR_INVALID;
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

TEST(DesktopTreeX11, FoldersShowTheirExpandMarksUntilTheyProveEmptyUnderXvfb) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  ASSERT_TRUE(COvAPCManagerGUIThread::Instance()->CreateMessageWindow());
  static fileslist_test::IniFactory factory;
  OvConfigurationManager::SetFactory(&factory);
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  const std::string root = fileslist_test::Folder() + "desktoptree-x11/";
  fs::remove_all(root);
  fs::create_directories(root + "Musik/Alben/Erstes");
  fs::create_directories(root + "Musik/Leer");
  fs::create_directories(root + "Musik/Singles");
  std::wstring start = fileslist_test::Mapped(root + "Musik/Alben");
  start += L'\\';
  CExplorerListBox::SetStartFolder(start.c_str());

  fileslist_test::CommandParent owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"Baum", WS_POPUP | WS_VISIBLE, 20, 20, 360, 460, nullptr,
                             nullptr));
  auto* dialog = new CDesktopTreeDlg(&owner);
  ASSERT_TRUE(dialog->Create(CDesktopTreeDlg::IDD, &owner));
  dialog->MoveWindow(0, 0, 340, 440);
  dialog->ShowWindow(SW_SHOW);
  CDesktopTreeListBox* tree = dialog->GetTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->GetControlId(), 2957);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(tree->GetCurrentPath())), start);
  tree->GetJorvoView()->SetColor(OVTLCV_COL_BKG, kBackground);

  std::wstring music = fileslist_test::Mapped(root + "Musik");
  music += L'\\';
  CMVJorvoItem* empty = tree->FindPathItem(music + L"Leer\\");
  CMVJorvoItem* singles = tree->FindPathItem(music + L"Singles\\");
  CMVJorvoItem* albums = tree->FindPathItem(start);
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(singles, nullptr);
  ASSERT_NE(albums, nullptr);
  ASSERT_TRUE(tree->OpenFolderItem(empty));
  ASSERT_FALSE(tree->HasExpandMark(empty));
  ASSERT_TRUE(tree->HasExpandMark(singles));
  tree->EnsureItemVisible(singles);
  ::RedrawWindow(owner.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpUntil([] { return false; }, 300);

  HWND control = tree->GetViewHwnd();
  const int indent = tree->GetView()->GetIndent();
  ASSERT_GE(indent, 9);
  auto depthOf = [&](COV_OVTLCViewItem* item) {
    int depth = 0;
    for (COV_OVTLCViewItem* up = tree->GetParentItem(item); up != nullptr; up = tree->GetParentItem(up)) ++depth;
    return depth;
  };
  // The mark's box lies in the item's indent, left of its text: the first
  // pixel of its frame along the row's middle, in screen coordinates; the
  // plus's middle lies four pixels further right.
  auto findMark = [&](COV_OVTLCViewItem* item, POINT& frame) {
    RECT row{};
    if (!tree->GetItemRectInView(item, &row)) return false;
    const int y = (row.top + row.bottom) / 2;
    for (int x = row.left; x < row.left + (depthOf(item) + 2) * indent + 12; ++x) {
      POINT p{x, y};
      ::ClientToScreen(control, &p);
      if (ServerColor(p) == RGB(110, 110, 110)) {
        frame = p;
        return true;
      }
    }
    return false;
  };
  POINT frame{};
  ASSERT_TRUE(PumpUntil([&] { return findMark(singles, frame); }, 10000)) << "no mark on a folder not yet opened";
  EXPECT_EQ(ServerColor(POINT{frame.x + 4, frame.y}), RGB(0, 0, 0));
  // A plus: the vertical stroke too.
  EXPECT_EQ(ServerColor(POINT{frame.x + 4, frame.y - 2}), RGB(0, 0, 0));
  EXPECT_EQ(ServerColor(POINT{frame.x + 2, frame.y - 2}), kBackground);
  // The folder that proved empty has none.
  POINT none{};
  EXPECT_FALSE(findMark(empty, none));
  // An opened folder shows a minus.
  ASSERT_TRUE(findMark(musicItemOf(tree, music), frame));
  EXPECT_EQ(ServerColor(POINT{frame.x + 4, frame.y}), RGB(0, 0, 0));
  EXPECT_NE(ServerColor(POINT{frame.x + 4, frame.y - 2}), RGB(0, 0, 0));
  // A level deeper, a level further right.
  EXPECT_EQ(depthOf(albums), depthOf(singles));
  CMVJorvoItem* musicItem = tree->FindPathItem(music);
  ASSERT_NE(musicItem, nullptr);
  EXPECT_EQ(depthOf(singles), depthOf(musicItem) + 1);

  // A click on the folder not yet opened lists it: it has no folders, so
  // its mark goes; Enter then tells the dialog's parent, and the dialog
  // stays (Enter ends nothing there).
  RECT singlesRow{};
  ASSERT_TRUE(tree->GetItemRectInView(singles, &singlesRow));
  POINT click{singlesRow.left + (depthOf(singles) + 2) * indent + 12, (singlesRow.top + singlesRow.bottom) / 2};
  ::ClientToScreen(control, &click);
  const auto clicked = sonvera::testing::RunTool(
      {"xdotool", "mousemove", std::to_string(click.x), std::to_string(click.y), "click", "1"});
  ASSERT_TRUE(clicked.started && clicked.exitCode == 0) << "xdotool is missing";
  EXPECT_TRUE(PumpUntil([&] { return !tree->HasExpandMark(singles); }, 10000)) << "the click did not list the folder";
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(tree->GetCurrentPath())), music + L"Singles\\");
  owner.commands.clear();
  sonvera::testing::RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(PumpUntil([&] { return std::count(owner.commands.begin(), owner.commands.end(), 2957u) > 0; }, 10000))
      << "Enter in the tree did not reach the dialog's parent";
  EXPECT_TRUE(dialog->IsWindowVisible());
  PumpUntil([] { return false; }, 300);
  ASSERT_TRUE(findMark(albums, frame));
  EXPECT_FALSE(findMark(singles, none)) << "the listed empty folder still shows its mark";

  // On a dark ground with light text (a skin's look) the plus is drawn in
  // the text's colour, where black would not read.
  constexpr COLORREF kDarkGround = RGB(22, 24, 30), kLightText = RGB(220, 224, 232);
  tree->GetJorvoView()->SetColor(OVTLCV_COL_BKG, kDarkGround);
  tree->GetJorvoView()->SetColor(OVTLCV_COL_TEXT, kLightText);
  ::RedrawWindow(owner.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  ASSERT_TRUE(PumpUntil([&] { return findMark(albums, frame) && ServerColor(POINT{frame.x + 2, frame.y - 2}) == kDarkGround; },
                        10000))
      << "no mark on the dark ground";
  EXPECT_EQ(ServerColor(POINT{frame.x + 4, frame.y}), kLightText);
  EXPECT_EQ(ServerColor(POINT{frame.x + 4, frame.y - 2}), kLightText);

  const std::string png = sonvera::testing::ScreenshotPath("desktop-tree.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(owner.GetSafeHwnd(), png));
  EXPECT_TRUE(fs::exists(png));

  dialog->DestroyWindow();
  EXPECT_EQ(dialog->GetTree(), nullptr);
  delete dialog;
  owner.DestroyWindow();
  CSkinImageListMgr::SetErrorReporter(nullptr);
}

// A tree that outgrows its control once shown: the bars the control then
// shows are painted and stay painted when the rows repaint beside them (the
// control's own paint does not copy its rows over them). Long folder names
// make the content wider than the control as well as taller.
TEST(DesktopTreeX11, ABarShownWhenTheTreeOutgrowsItsControlIsPaintedUnderXvfb) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  // The message window may be there from the test before.
  COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
  static fileslist_test::IniFactory factory;
  OvConfigurationManager::SetFactory(&factory);
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  const std::string root = fileslist_test::Folder() + "desktoptree-bars/";
  fs::remove_all(root);
  for (int i = 0; i < 40; ++i) fs::create_directories(root + "a-folder-name-wider-than-the-tree-" + std::to_string(i));
  fs::create_directories(root + "zz/Musik/Alben");
  // The tree starts at the drive list, which fits.
  CExplorerListBox::SetStartFolder(L"Z:\\");

  fileslist_test::CommandParent owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"Baum", WS_POPUP | WS_VISIBLE, 20, 20, 360, 460, nullptr,
                             nullptr));
  auto* dialog = new CDesktopTreeDlg(&owner);
  ASSERT_TRUE(dialog->Create(CDesktopTreeDlg::IDD, &owner));
  dialog->MoveWindow(0, 0, 240, 340);
  dialog->ShowWindow(SW_SHOW);
  CDesktopTreeListBox* tree = dialog->GetTree();
  ASSERT_NE(tree, nullptr);
  tree->GetJorvoView()->SetColor(OVTLCV_COL_BKG, kBackground);
  ::RedrawWindow(owner.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpUntil([] { return false; }, 300);
  HWND control = tree->GetViewHwnd();
  HWND vertical = ::GetDlgItem(control, 1003), horizontal = ::GetDlgItem(control, 1004);
  ASSERT_NE(vertical, nullptr);
  ASSERT_NE(horizontal, nullptr);
  ASSERT_FALSE(::IsWindowVisible(vertical)) << "the drive list does not fit the control: nothing to show";

  std::wstring albums = fileslist_test::Mapped(root + "zz/Musik/Alben");
  albums += L'\\';
  ASSERT_TRUE(tree->Navigate(albums.c_str(), 0));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(tree->GetCurrentPath())), albums);
  // The middle of a bar's track, in screen coordinates.
  auto middleOf = [](HWND bar) {
    RECT r{};
    ::GetWindowRect(bar, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  const COLORREF track = ::GetSysColor(COLOR_SCROLLBAR);
  ASSERT_NE(track, kBackground);
  for (HWND bar : {vertical, horizontal}) {
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(bar) != FALSE; }, 5000));
    // The thumb may lie over the middle: the track or the thumb's face.
    EXPECT_TRUE(PumpUntil(
        [&] {
          const COLORREF at = ServerColor(middleOf(bar));
          return at == track || at == ::GetSysColor(COLOR_3DFACE);
        },
        5000))
        << (bar == vertical ? "the vertical" : "the horizontal") << " bar shows "
        << std::hex << ServerColor(middleOf(bar)) << ", the tree's ground is " << kBackground;
  }
  // The rows repaint (a step down the list); the bars stay.
  tree->GetView()->InvalidateItem(nullptr);
  ::UpdateWindow(control);
  PumpUntil([] { return false; }, 300);
  for (HWND bar : {vertical, horizontal}) EXPECT_NE(ServerColor(middleOf(bar)), kBackground);

  const std::string png = sonvera::testing::ScreenshotPath("desktop-tree-bars.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(owner.GetSafeHwnd(), png));
  dialog->DestroyWindow();
  delete dialog;
  owner.DestroyWindow();
  CSkinImageListMgr::SetErrorReporter(nullptr);
}

}  // namespace
