// The skinned tab control: its skin file, its fonts, the drawing of
// selected and other tabs, and the selection by mouse.
#include "appgui/TabCtrl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

namespace {

namespace fs = std::filesystem;

// Gives every test a skin folder with an OVGUI subfolder, where LoadSkin looks for the names it is
// given. The current skin folder is a program-wide setting, so TearDown empties it again.
class TabSkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    skin = fs::path(sonvera::testing::TestRoot()) / "tabskin";
    fs::create_directories(skin / "OVGUI");
    // The control code works with Windows paths, so the host path is mapped first.
    SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin.string()).c_str());
  }
  void TearDown() override { SetCurrentSkinFolder(L""); }
  // The unnamed stream is closed at the end of the statement, so the file is complete before
  // LoadSkin opens it.
  void Write(const char* name, const std::string& text) { std::ofstream(skin / "OVGUI" / name) << text; }
  fs::path skin;
};

TEST_F(TabSkinTest, ColoursAndFontsComeFromTheSkinFile) {
  Write("Tabs.ini", "[JORVO_TAB_CTRL]\ntextColor=200,100,50\nbackColor=10,20,30\nfont.name=Arial\nfont.height=12\n");
  CJorvoTabCtrl tabs;
  ASSERT_TRUE(tabs.LoadSkin(L"Tabs.ini"));
  EXPECT_EQ(tabs.GetSelectedTextColor(), RGB(200, 100, 50));
  // Each channel loses a fifth: 200 - 40, 100 - 20 and 50 - 10.
  EXPECT_EQ(tabs.GetOtherTextColor(), RGB(160, 80, 40)) << "a fifth less without inactiveTextColor";
  EXPECT_EQ(tabs.GetBackColor(), RGB(10, 20, 30));
  // The height 12 of the file becomes -12, which in a LOGFONT means the height of the characters
  // and not of the cell. The bold font is two units larger in the same direction.
  EXPECT_EQ(tabs.GetNormalLogFont().lfHeight, -12);
  EXPECT_EQ(tabs.GetBoldLogFont().lfHeight, -14);
  EXPECT_EQ(tabs.GetBoldLogFont().lfWeight, FW_BOLD);
  EXPECT_EQ(std::wstring(tabs.GetBoldLogFont().lfFaceName), L"Arial");

  // This file sets the colour of the other tabs itself, so nothing is derived from textColor, and
  // it leaves out backColor to show the default.
  Write("Tabs2.ini", "[JORVO_TAB_CTRL]\ntextColor=200,100,50\ninactiveTextColor=1,2,3\nfont.name=Arial\n");
  CJorvoTabCtrl second;
  ASSERT_TRUE(second.LoadSkin(L"Tabs2.ini"));
  EXPECT_EQ(second.GetOtherTextColor(), RGB(1, 2, 3));
  EXPECT_EQ(second.GetBackColor(), RGB(255, 75, 75)) << "the default back colour stays";
}

TEST_F(TabSkinTest, AMissingFileOrFontFails) {
  CJorvoTabCtrl tabs;
  EXPECT_FALSE(tabs.LoadSkin(L"Missing.ini"));
  // Only the font name is missing here; colours alone are not enough for a skin to load.
  Write("NoFont.ini", "[JORVO_TAB_CTRL]\ntextColor=200,100,50\n");
  EXPECT_FALSE(tabs.LoadSkin(L"NoFont.ini"));
}

TEST(JorvoTabCtrl, OnlyTheSelectedStateWithOrWithoutFocusDrawsSelected) {
  EXPECT_TRUE(CJorvoTabCtrl::IsDrawnSelected(ODS_SELECTED));
  EXPECT_TRUE(CJorvoTabCtrl::IsDrawnSelected(ODS_SELECTED | ODS_FOCUS));
  EXPECT_FALSE(CJorvoTabCtrl::IsDrawnSelected(0));
  EXPECT_FALSE(CJorvoTabCtrl::IsDrawnSelected(ODS_FOCUS));
  // The focus bit is the one that is disregarded. A further bit such as ODS_DISABLED makes the
  // state differ, and the tab is drawn like the others.
  EXPECT_FALSE(CJorvoTabCtrl::IsDrawnSelected(ODS_SELECTED | ODS_DISABLED));
}

TEST(JorvoTabCtrl, BoldFontsAndDimmedColours) {
  LOGFONTW font{};
  font.lfHeight = -12;
  // The size grows by two away from zero and keeps its sign, because the sign decides how Windows
  // reads the height.
  EXPECT_EQ(CJorvoTabCtrl::BoldOf(font).lfHeight, -14);
  font.lfHeight = 12;
  EXPECT_EQ(CJorvoTabCtrl::BoldOf(font).lfHeight, 14);
  // The fifth is a whole-number division: 4 / 5 is 0 and leaves 4, 5 loses 1, and 255 loses 51.
  EXPECT_EQ(CJorvoTabCtrl::DimmedByAFifth(RGB(4, 5, 255)), RGB(4, 4, 204));
}

// Notes for each drawn tab its index and whether its state counts as selected, then lets the real
// control draw it.
class RecordingTabs : public CJorvoTabCtrl {
 public:
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    drawn.push_back({static_cast<int>(item->itemID), IsDrawnSelected(item->itemState)});
    CJorvoTabCtrl::DrawItem(item);
  }
  std::vector<std::pair<int, bool>> drawn;
};

// Stands in for the dialog that owns the tabs and counts the selection changes it is told of. Each
// notification still goes on to CWnd, so the normal handling is not cut off.
class Owner : public CWnd {
 public:
  int selectionChanges = 0;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    // The TCN codes are negative numbers stored in an unsigned field, hence the cast before
    // comparing.
    if (reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(TCN_SELCHANGE)) ++selectionChanges;
    return CWnd::OnNotify(wParam, lParam, result);
  }
};

TEST(JorvoTabCtrl, TheSelectedTabIsDrawnSelectedAndAClickSelectsAnother) {
  Owner owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr,
                             nullptr));
  RecordingTabs tabs;
  // Without TCS_OWNERDRAWFIXED the control would paint its tabs itself and DrawItem would not be
  // called.
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | TCS_OWNERDRAWFIXED, CRect(0, 0, 400, 200), &owner, 77));
  tabs.InsertItem(0, L"Allgemein");
  tabs.InsertItem(1, L"Tags");
  tabs.InsertItem(2, L"Cover");
  // Selecting by code sends no TCN_SELCHANGE, so the single change counted at the end belongs to
  // the click.
  tabs.SetCurSel(1);
  tabs.drawn.clear();
  // RDW_UPDATENOW paints before the call returns. The list was cleared just before, so it holds
  // only the drawing of this selection.
  tabs.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  ASSERT_FALSE(tabs.drawn.empty());
  for (const auto& [index, selected] : tabs.drawn) EXPECT_EQ(selected, index == 1) << index;

  RECT third{};
  ASSERT_TRUE(tabs.GetItemRect(2, &third));
  // The middle of the third tab, in client coordinates as mouse messages carry them.
  const LPARAM at = MAKELPARAM((third.left + third.right) / 2, (third.top + third.bottom) / 2);
  ::SendMessageW(tabs.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageW(tabs.GetSafeHwnd(), WM_LBUTTONUP, 0, at);
  EXPECT_EQ(tabs.GetCurSel(), 2);
  EXPECT_EQ(owner.selectionChanges, 1);
  tabs.drawn.clear();
  tabs.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  for (const auto& [index, selected] : tabs.drawn) EXPECT_EQ(selected, index == 2) << index;
  tabs.DestroyWindow();
  owner.DestroyWindow();
}

// Calls DrawItem directly on a hidden control with a bitmap as its target, which allows single
// pixels and the state of the DC to be checked afterwards.
TEST(JorvoTabCtrl, DrawingFillsTheTabAndRestoresTheDeviceContext) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr));
  CJorvoTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | TCS_OWNERDRAWFIXED, CRect(0, 0, 300, 100), &owner, 78));
  tabs.InsertItem(0, L"Eins");
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 80, 30);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  ::SetTextColor(dc, RGB(1, 2, 3));
  ::SetBkColor(dc, RGB(4, 5, 6));
  // The DC was given two unusual colours beforehand. DrawItem needs colours of its own for the
  // text, and finding these two again shows that it put the old ones back.
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_TAB;
  item.itemID = 0;
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = ODS_SELECTED;
  item.hDC = dc;
  item.rcItem = RECT{0, 0, 80, 30};
  tabs.DrawItem(&item);
  // The point lies in the corner, away from the label, so it shows the fill alone.
  EXPECT_EQ(::GetPixel(dc, 1, 1), RGB(255, 75, 75)) << "the back colour fills the tab";
  EXPECT_EQ(::GetTextColor(dc), RGB(1, 2, 3));
  EXPECT_EQ(::GetBkColor(dc), RGB(4, 5, 6));
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  tabs.DestroyWindow();
  owner.DestroyWindow();
}

}  // namespace
