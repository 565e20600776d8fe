// A window with a report list view and a folder tree, saved as a PNG for
// a person to look at; the test checks the file and a few landmarks.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/listview/tests/ListTestUtil.h"

namespace sonvera::listview::tests {
namespace {

// Both controls keep an 8 pixel margin in the 640 by 300 parent: the tree ends at 8 + 200 = 208,
// the list starts at 216 and ends at 216 + 416 = 632.
TEST(LvScreenshot, ReportListAndFolderTree) {
  Parent parent(640, 300);
  HWND h = parent.hwnd();
  HWND tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                              WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                              8, 8, 200, 284, h, reinterpret_cast<HMENU>(static_cast<INT_PTR>(1)), nullptr, nullptr);
  HTREEITEM music = AddNode(tree, TVI_ROOT, L"Music");
  HTREEITEM rock = AddNode(tree, music, L"Rock");
  AddNode(tree, rock, L"Live recordings");
  AddNode(tree, rock, L"Studio albums");
  HTREEITEM jazz = AddNode(tree, music, L"Jazz");
  AddNode(tree, jazz, L"Standards");
  AddNode(tree, music, L"Classical");
  HTREEITEM videos = AddNode(tree, TVI_ROOT, L"Videos");
  AddNode(tree, videos, L"Holidays");
  AddNode(tree, TVI_ROOT, L"Pictures");
  AddNode(tree, TVI_ROOT, L"Podcasts");
  // A node needs children before it can expand, so this follows the inserts. Jazz and Videos stay
  // closed, which puts both button states in the picture.
  TreeView_Expand(tree, music, TVE_EXPAND);
  TreeView_Expand(tree, rock, TVE_EXPAND);
  TreeView_SelectItem(tree, rock);

  HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS,
                              216, 8, 416, 284, h, reinterpret_cast<HMENU>(static_cast<INT_PTR>(2)), nullptr, nullptr);
  // With the check box style set before the inserts, each row starts with state image 1, the empty
  // box.
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES);
  AddColumn(list, 0, L"Title", 170);
  AddColumn(list, 1, L"Artist", 120);
  AddColumn(list, 2, L"Length", 70, LVCFMT_RIGHT);
  const wchar_t* rows[][3] = {
      {L"Highway Song", L"The Ramblers", L"4:12"}, {L"Night Drive", L"Neon Coast", L"3:48"},
      {L"Paper Planes", L"Kite Club", L"2:59"},    {L"Stone Cold", L"The Ramblers", L"5:01"},
      {L"Blue Hour", L"Lena Marsh", L"3:33"},      {L"Open Road", L"Neon Coast", L"4:40"},
      {L"Last Train", L"Kite Club", L"3:05"},      {L"Morning Light", L"Lena Marsh", L"4:18"},
      {L"Echoes", L"The Ramblers", L"6:02"},       {L"Slow Burn", L"Neon Coast", L"3:27"},
      {L"Harbour", L"Kite Club", L"2:44"},         {L"Glass House", L"Lena Marsh", L"3:51"},
      {L"Afterglow", L"The Ramblers", L"4:09"},    {L"Wildfire", L"Neon Coast", L"3:36"},
  };
  int i = 0;
  for (auto& r : rows) {
    // The row has to exist before its sub items can be set; i serves as insert position and as row
    // index.
    AddItem(list, i, r[0]);
    SetSubItem(list, i, 1, r[1]);
    SetSubItem(list, i, 2, r[2]);
    ++i;
  }
  HDITEMW sort{};
  sort.mask = HDI_FORMAT;
  // The new format replaces the old one whole, so HDF_STRING is named again beside the arrow. The
  // arrow is only drawn: the rows keep their insert order.
  sort.fmt = HDF_STRING | HDF_SORTUP;
  Header_SetItem(ListView_GetHeader(list), 0, &sort);
  ListView_SetItemState(list, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // State image 2 is the ticked box, so Night Drive is checked while Paper Planes in row 2 is
  // selected.
  ListView_SetItemState(list, 1, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
  // Focus decides the selection colours tested below, so the list needs it before the paint.
  SetFocus(list);
  Paint(h);

  std::string path = sonvera::testing::ScreenshotPath("listview-and-tree.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(h, path));
  std::printf("Screenshot of a list view and a tree view: %s\n", path.c_str());
  std::ifstream f(path, std::ios::binary);
  // A file shorter than 8 bytes leaves zeros here and fails the comparison.
  char sig[8] = {};
  f.read(sig, 8);
  EXPECT_EQ(std::string(sig, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // Landmarks: the selected row is highlighted across, the tree's selection is grey without focus.
  RECT row{};
  // The message reads the wanted part from left before it fills the rectangle.
  row.left = LVIR_BOUNDS;
  SendMessageW(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
  // x 250 lies in the Artist column (170 to 289), so the colour shows that the highlight reaches
  // past the title.
  EXPECT_EQ(Pixel(list, 250, row.top + 3), GetSysColor(COLOR_HIGHLIGHT));
  RECT text{};
  TreeView_GetItemRect(tree, rock, &text, TRUE);
  EXPECT_EQ(Pixel(tree, text.left + 1, text.top + 2), GetSysColor(COLOR_3DFACE));
}

}  // namespace
}  // namespace sonvera::listview::tests
