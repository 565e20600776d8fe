/*
 * These tests build a splitter from ini text between two child panes of a popup window and check
 * where the panes end up. A layout is posted and not run at once, so most tests pump messages
 * until the first pane has the expected width and only then look at the other values. With the
 * default settings a 300 pixel window loses 4 to the bar, and the remaining 296 are shared as 148
 * and 148, the starting point of most tests. The parsing of flag names, the batched window moves
 * and the refresh of the guided tour are checked beside it.
 */
#include "appgui/Splitter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appgui/GuidedTourRefresh.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/tests/AppGuiTestSupport.h"
#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "skin/controls/tests/ControlTestSupport.h"

namespace {

using skintest::PumpAll;
using skintest::PumpUntil;

// The flags of all known names are combined, here 0x10 and 0x01 to 0x11. A name that is not known
// is passed over, and the default given by the caller is returned only when no known name is
// found, as with the empty text.
TEST(SplitterFlags, NamesJoinedByBarsInAnyCaseAndSpacing) {
  struct Case {
    const wchar_t* text;
    DWORD flags;
  };
  const Case cases[] = {
      {L" ovsp_vertical |  OVSP_Locked\t", 0x11},
      {L"OVSP_NO_FLAGS", 0x40},  // names no flag: the default
      {L"FOO|OVSP_UPDATE_WHILE_TRACKING", 0x20},
      {L"OVSP_AUTO_CLOSE_FIRST|OVSP_AUTO_CLOSE_SECOND", 0xC},
      {L"", 0x40},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSplitterFlags(c.text, 0x40), c.flags) << c.text;
}

// Makes PaintBar callable from a test, which can then paint the bar into a bitmap of its own.
class TestSplitter : public COvSplitter {
 public:
  TestSplitter() : COvSplitter(L"Splitter") {}
  using COvSplitter::PaintBar;
};

// Gives a pane's rectangle in the client coordinates of its parent. The two corners are mapped as
// two points, so the expected numbers don't depend on where the parent stands on the screen.
RECT RectIn(CWnd& pane) {
  RECT r = {0, 0, 0, 0};
  pane.GetWindowRect(&r);
  ::MapWindowPoints(nullptr, ::GetParent(pane.GetSafeHwnd()), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Holds the parent, the two panes and the splitter under test. SetUp creates the windows, each
// test calls Make for its splitter, and TearDown takes everything down in the reverse direction.
class SplitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The posted layouts need the manager's window; a manager that has one
    // already refuses a second (another test may have replaced the manager).
    COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"frame", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr,
                                nullptr));
    // The panes start 10 pixels wide, so a width such as 148 can only come from a layout that has
    // run.
    for (CWnd* pane : {&first, &second})
      ASSERT_TRUE(pane->CreateEx(0, AfxRegisterWndClass(0), L"pane", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10},
                                 &parent, 0));
  }
  void TearDown() override {
    // The splitter goes first, while the pane windows it refers to still exist.
    Drop();
    first.DestroyWindow();
    second.DestroyWindow();
    parent.DestroyWindow();
    // Handles what is still queued, so that the next test doesn't start with messages of this one.
    PumpAll();
  }
  // The panes leave the splitter before it goes (its children go with it).
  void Drop() {
    if (splitter != nullptr) splitter->SetPanes(nullptr, nullptr);
    splitter.reset();
  }
  // Takes the lines of the [Split] section; an empty text leaves every setting at its default.
  // SetPanes comes last because the panes are placed by the settings loaded before it.
  void Make(const std::wstring& section, int width = 300, int height = 100) {
    // The reader is a member and serves several calls in one test, so the values of the previous
    // splitter are cleared first.
    skin.Reset();
    ASSERT_TRUE(skin.LoadFromText((L"[Split]\n" + section).c_str()));
    splitter = std::make_unique<TestSplitter>();
    ASSERT_TRUE(splitter->LoadSkinSettings(77, &parent, RECT{0, 0, width, height}, L"Split", &skin));
    splitter->SetPanes(&first, &second);
  }
  // The layout has run when the first pane has the width given.
  bool WaitFirstWidth(int width) {
    // Messages have to be pumped here because the layout arrives as a posted one. The result is
    // false if the width isn't reached in time.
    return PumpUntil([&] {
      const RECT r = RectIn(first);
      return r.right - r.left == width;
    });
  }
  CWnd parent, first, second;
  COVIniFileReader skin;
  std::unique_ptr<TestSplitter> splitter;
};

// By default the space is split evenly: 148, then the bar of 4, then the second pane from 152 to
// 300. With a gain of 0 the first pane stays at 80 and the second takes the rest: 296 - 80 = 216,
// starting at 80 + 4 = 84.
TEST_F(SplitterTest, GrowthIsSharedByTheSizesOrByTheGain) {
  Make(L"");
  ASSERT_TRUE(WaitFirstWidth(148));
  EXPECT_EQ(RectIn(second).left, 152);
  EXPECT_EQ(RectIn(second).right, 300);
  EXPECT_EQ(RectIn(first).bottom, 100);
  EXPECT_EQ(splitter->GetDlgCtrlID(), 77);
  Drop();
  Make(L"fFirstWndSizeGain = 0\n");
  ASSERT_TRUE(WaitFirstWidth(80));
  EXPECT_EQ(splitter->GetPaneSize(true), 216);
  EXPECT_EQ(RectIn(second).left, 84);
}

// A vertical splitter takes its sizes from the keys that begin with V and puts the panes one above
// the other. The second pane begins below the bar at 47 + 6 = 53, and both keep the full width.
// The least sizes of 30 and 40 are below 47 and don't change the shares.
TEST_F(SplitterTest, SkinValuesSetLimitsOrientationAndColour) {
  Make(L"flags = OVSP_VERTICAL\nVminFirst = 30\nVminSecond = 40\nVFirst = 50\nVSecond = 50\n"
       L"splitterWidth = 6\nCenterColor = 65280\n");
  EXPECT_TRUE(splitter->IsVertical());
  EXPECT_EQ(splitter->GetMinSize(false), 30);
  EXPECT_EQ(splitter->GetCenterColor(), 65280u);
  // Height 100 - 6 = 94 shared as 47 / 47.
  ASSERT_TRUE(PumpUntil([&] { return RectIn(first).bottom == 47; }));
  EXPECT_EQ(RectIn(second).top, 53);
  EXPECT_EQ(RectIn(first).right, 300);
}

TEST_F(SplitterTest, HidingAPaneLocksTheBarAndTheOtherFillsTheWindow) {
  Make(L"");
  ASSERT_TRUE(WaitFirstWidth(148));
  // The argument is the index of the pane to hide, and -1 shows both again. The lock is only lent
  // for that time: it goes when the pane returns, and the old split of 148 comes back.
  splitter->SetHiddenPane(0);
  EXPECT_EQ(splitter->GetFlags() & OVSP_LOCKED, static_cast<DWORD>(OVSP_LOCKED));
  EXPECT_FALSE(first.IsWindowVisible());
  ASSERT_TRUE(PumpUntil([&] { return RectIn(second).left == 0 && RectIn(second).right == 300; }));
  splitter->SetHiddenPane(-1);
  EXPECT_EQ(splitter->GetFlags() & OVSP_LOCKED, 0u);
  EXPECT_TRUE(first.IsWindowVisible());
  ASSERT_TRUE(WaitFirstWidth(148));
}

TEST_F(SplitterTest, TwoSizeChangesCloseTogetherLayOutOnce) {
  Make(L"");
  ASSERT_TRUE(WaitFirstWidth(148));
  // Lets layouts still under way finish, so that the count taken next is a steady base.
  skintest::PumpFor(80);
  const int before = splitter->GetLayoutCount();
  splitter->SetWindowPos(nullptr, 0, 0, 320, 100, SWP_NOZORDER | SWP_NOMOVE);
  PumpAll();
  splitter->SetWindowPos(nullptr, 0, 0, 340, 100, SWP_NOZORDER | SWP_NOMOVE);
  PumpAll();
  // 340 - 4 = 336: 168 / 168.
  ASSERT_TRUE(WaitFirstWidth(168));
  // Gives a late layout time to run; without this wait the upper bound could pass too early. One
  // layout means that both changes were joined, two that the first was still laid out by itself.
  skintest::PumpFor(120);
  EXPECT_LE(splitter->GetLayoutCount(), before + 2);
  EXPECT_GE(splitter->GetLayoutCount(), before + 1);
}

TEST_F(SplitterTest, SplitPositionsKeepTheLeastSizes) {
  Make(L"");
  ASSERT_TRUE(WaitFirstWidth(148));
  struct Case {
    bool fromSecond;
    int position;
    int first;
  };
  // Total 296: from the second pane's end 100 means 196; 10 is below the
  // least first size; 280 would leave the second pane less than 80.
  const Case cases[] = {{false, 120, 120}, {true, 100, 196}, {false, 10, 80}, {false, 280, 216}};
  for (const Case& c : cases) {
    splitter->SetSplitPos(c.fromSecond, c.position);
    // The sizes are right as soon as SetSplitPos returns, while the pane windows follow with the
    // posted layout. That is why the window width is awaited only once, after the last case, whose
    // 280 was cut to 296 - 80 = 216.
    EXPECT_EQ(splitter->GetPaneSize(false), c.first) << c.position;
    EXPECT_EQ(splitter->GetPaneSize(false) + splitter->GetPaneSize(true), 296);
  }
  ASSERT_TRUE(WaitFirstWidth(216));
}

TEST_F(SplitterTest, DraggingTheBarMovesItUnlessLocked) {
  // The same drag is made with and without updates while tracking; after the release both must end
  // at the same size.
  for (const wchar_t* flags : {L"flags = OVSP_UPDATE_WHILE_TRACKING\n", L""}) {
    Make(flags);
    ASSERT_TRUE(WaitFirstWidth(148));
    // The bar covers x = 148 to 151, so the pointer is on it at 150.
    const LPARAM onBar = MAKELPARAM(150, 50);
    splitter->SendMessage(WM_MOUSEMOVE, 0, onBar);
    EXPECT_EQ(splitter->GetHoverIndex(), 0);
    splitter->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, onBar);
    EXPECT_TRUE(splitter->IsDragging());
    splitter->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 50));
    splitter->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 50));
    EXPECT_FALSE(splitter->IsDragging());
    // The bar was grabbed 2 pixels into it: the first pane ends 2 before.
    EXPECT_EQ(splitter->GetPaneSize(false), 98) << flags;
    ASSERT_TRUE(WaitFirstWidth(98));
    Drop();
  }
  Make(L"flags = OVSP_LOCKED\n");
  ASSERT_TRUE(WaitFirstWidth(148));
  splitter->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(150, 50));
  splitter->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 50));
  EXPECT_FALSE(splitter->IsDragging());
  // Had the locked bar been picked up, this release at 100 would have left the first pane at 98 as
  // above.
  splitter->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 50));
  EXPECT_EQ(splitter->GetPaneSize(false), 148);
}

// A second splitter loads what the first one saved. In between, two values are overwritten by
// hand, to show that the loaded state and not the skin decides them.
TEST_F(SplitterTest, StateRoundTripsThroughTheIniFileWithTheHiddenPaneSigned) {
  Make(L"");
  ASSERT_TRUE(WaitFirstWidth(148));
  const std::string path = appguitest::MakeFolder("splitter") + "State.ini";
  {
    COVIniFile ini(appguitest::Mapped(path).c_str());
    splitter->SetSplitPos(false, 120);
    splitter->SetHiddenPane(1);
    ASSERT_TRUE(splitter->SaveState(&ini, L"Main"));
    EXPECT_EQ(ini.GetUInt(L"Main", L"HiddenView", 0), 1u);
    // The file holds unsigned numbers. 4294967295 is the 32-bit pattern of -1, which must be read
    // back as no hidden pane.
    ini.WriteUInt(L"Main", L"HiddenView", 4294967295u);
    // The skin section is empty, so the vertical direction seen after loading can only come from
    // this value.
    ini.WriteUInt(L"Main", L"Type", 1);
    ini.Save();
  }
  Drop();
  Make(L"");
  COVIniFile ini(appguitest::Mapped(path).c_str());
  ASSERT_TRUE(splitter->LoadState(&ini, L"Main", 0));
  EXPECT_EQ(splitter->GetHiddenPane(), -1);
  EXPECT_TRUE(splitter->IsVertical());
  // The size is kept as a floating point number; adding 0.5 before the cast rounds it to the
  // nearest pixel.
  EXPECT_EQ(static_cast<int>(splitter->Geometry(0).first + 0.5f), 120);
  EXPECT_FALSE(splitter->LoadState(nullptr, L"Main", 0));
}

TEST_F(SplitterTest, WithoutABarImageTheBarIsTheCentreColour) {
  // A COLORREF has red in its lowest byte, so 255 is pure red.
  Make(L"CenterColor = 255\n");
  ASSERT_TRUE(WaitFirstWidth(148));
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  // Made for the screen DC on purpose: a new memory DC holds a monochrome bitmap, and a bitmap
  // compatible with it would have no colours to compare.
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 300, 100);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  splitter->PaintBar(CDC::FromHandle(dc));
  EXPECT_EQ(::GetPixel(dc, 150, 50), RGB(255, 0, 0));
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
}

// MoveWindow tells whether the window needed a change. An equal rectangle is none, nor is showing
// a window that is visible already, but hiding it is one even though it doesn't move. The blocks
// end each batch before the window itself is examined.
TEST(DeferredWindowPos, UnchangedWindowsAreSkippedUnlessTheirVisibilityChanges) {
  CWnd parent, child;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"p", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
  ASSERT_TRUE(child.CreateEx(0, AfxRegisterWndClass(0), L"c", WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 50}, &parent, 0));
  {
    CDeferredWindowPos batch(2);
    EXPECT_FALSE(batch.MoveWindow(static_cast<CWnd*>(nullptr), RECT{0, 0, 1, 1}, nullptr, 0));
    EXPECT_FALSE(batch.MoveWindow(&child, RECT{10, 10, 50, 50}, nullptr, SWP_NOZORDER));
    EXPECT_FALSE(batch.MoveWindow(&child, RECT{10, 10, 50, 50}, nullptr, SWP_NOZORDER | SWP_SHOWWINDOW));
    EXPECT_TRUE(batch.MoveWindow(&child, RECT{10, 10, 50, 50}, nullptr, SWP_NOZORDER | SWP_HIDEWINDOW));
  }
  EXPECT_FALSE(child.IsWindowVisible());
  {
    CDeferredWindowPos batch(1);
    EXPECT_TRUE(batch.MoveWindow(&child, RECT{20, 20, 60, 70}, nullptr, SWP_NOZORDER));
  }
  RECT r = RectIn(child);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.bottom, 70);
  child.DestroyWindow();
  parent.DestroyWindow();
}

}  // namespace

// Keeps the argument of each refresh in order, so both the number of calls and their values can be
// compared.
class CountingTour : public IContainerGuidedTour {
 public:
  std::vector<int> forces;
  void RefreshBubbles(int force) override { forces.push_back(force); }
};

// The first refresh comes from the SetPanes call inside Make, the second from the swapped panes.
// The third SetPanes finds no tour and adds nothing.
TEST_F(SplitterTest, NewPanesRefreshTheGuidedTour) {
  CountingTour tour;
  SetContainerGuidedTour(&tour);
  Make(L"");
  splitter->SetPanes(&second, &first);
  // The tour is a local object, and TearDown calls SetPanes once more after it has gone, so it
  // must be signed off here.
  SetContainerGuidedTour(nullptr);
  splitter->SetPanes(&first, &second);
  EXPECT_EQ(tour.forces, (std::vector<int>{1, 1}));
}
