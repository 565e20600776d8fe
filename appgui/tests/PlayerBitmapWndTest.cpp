// The bitmap windows' rules: the zoom mode a skin section allows, the size
// change of a drag, the zoomed region and the placement memory.
#include "appgui/PlayerBitmapWnd.h"

#include <gtest/gtest.h>

#include "appgui/JorvoBitmapWnd.h"
#include "appgui/JorvoDialog.h"
#include "appgui/tests/AppGuiTestSupport.h"
#include "appgui/tests/InfoDlgTestSupport.h"

#include <map>
#include <string>

#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/Regions.h"
#include "platform/win32/user/Cursor.h"

namespace {

using Keys = std::map<std::wstring, RECT>;

// The reader handed to ReadZoomAreas, with a Keys map as its context. A missing key returns false
// and leaves the rectangle untouched.
bool ReadFrom(void* context, const wchar_t* key, RECT* rect) {
  const Keys& keys = *static_cast<const Keys*>(context);
  const auto found = keys.find(key);
  if (found == keys.end()) return false;
  *rect = found->second;
  return true;
}

// A complete section for a 100 x 100 picture: strips 10 pixels wide along the edges, the interior
// between them and the handle in the bottom right corner. Tests erase keys from this copy to get
// the incomplete sections.
Keys AllAreas() {
  return {{L"ZoomHandle", {90, 90, 100, 100}},      {L"ZoomStretchTop", {10, 0, 90, 10}},
          {L"ZoomStretchBottom", {10, 90, 90, 100}}, {L"ZoomStretchLeft", {0, 10, 10, 90}},
          {L"ZoomStretchRight", {90, 10, 100, 90}},  {L"Interior", {10, 10, 90, 90}},
          {L"ZoomArea", {0, 0, 100, 100}}};
}

// RECT has no comparison operator of its own.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(PlayerBitmapWnd, TheZoomModeFollowsTheAreasOfTheSection) {
  struct Case {
    // Keys taken out of the full set. One missing strip is enough to lose its axis: without the
    // left or the right one only IDC_SIZEWE remains, and with a strip gone on both axes there is
    // no zoom, which IDC_ARROW stands for.
    std::vector<const wchar_t*> missing;
    LPCWSTR mode;
  } cases[] = {
      {{}, IDC_SIZENWSE},
      {{L"ZoomStretchLeft"}, IDC_SIZEWE},
      {{L"ZoomStretchRight"}, IDC_SIZEWE},
      {{L"ZoomStretchTop"}, IDC_SIZENS},
      {{L"ZoomStretchBottom"}, IDC_SIZENS},
      {{L"ZoomStretchTop", L"ZoomStretchLeft"}, IDC_ARROW},
      {{L"Interior"}, IDC_ARROW},
  };
  const SIZE bitmap{100, -100};
  for (const Case& c : cases) {
    // Each case starts from the full set again, as erase changes the map.
    Keys keys = AllAreas();
    for (const wchar_t* key : c.missing) keys.erase(key);
    const CZoomAreas a = ReadZoomAreas(&ReadFrom, &keys, &bitmap);
    EXPECT_EQ(a.mode, c.mode) << (c.missing.empty() ? L"" : c.missing[0]);
  }
}

TEST(PlayerBitmapWnd, AnAxisWithoutStretchAreasStretchesTheInterior) {
  Keys keys = AllAreas();
  // Only the left strip goes, yet the right one is replaced by the interior as well: the axis
  // counts as a pair. The vertical strips stay as they were read.
  keys.erase(L"ZoomStretchLeft");
  const CZoomAreas a = ReadZoomAreas(&ReadFrom, &keys, nullptr);
  ASSERT_EQ(a.mode, IDC_SIZEWE);
  EXPECT_TRUE(Same(a.left, keys[L"Interior"]));
  EXPECT_TRUE(Same(a.right, keys[L"Interior"]));
  EXPECT_TRUE(Same(a.top, keys[L"ZoomStretchTop"]));
  // Dragging then changes only the width.
  const SIZE change = ZoomDragChange(a.mode, IDC_SIZENWSE, 0, POINT{100, 100}, POINT{130, 150}, SIZE{0, 0});
  // The pointer moved by (30, 50); the mode IDC_SIZEWE drops the 50 although the cursor would
  // allow both directions.
  EXPECT_EQ(change.cx, 30);
  EXPECT_EQ(change.cy, 0);
}

TEST(PlayerBitmapWnd, AMissingZoomAreaIsTheBitmapOrNoZoomAtAll) {
  Keys keys = AllAreas();
  keys.erase(L"ZoomArea");
  // A negative height, as a top-down bitmap has, must come out as a positive extent: -80 gives a
  // bottom edge of 80.
  const SIZE bitmap{120, -80};
  const CZoomAreas a = ReadZoomAreas(&ReadFrom, &keys, &bitmap);
  EXPECT_EQ(a.mode, IDC_SIZENWSE);
  EXPECT_TRUE(Same(a.zoomArea, RECT{0, 0, 120, 80}));
  // With neither the key nor a bitmap size there is nothing to zoom, even though the strips are
  // all present.
  EXPECT_EQ(ReadZoomAreas(&ReadFrom, &keys, nullptr).mode, IDC_ARROW);
}

TEST(PlayerBitmapWnd, DraggingTheTopOrLeftEdgeInvertsTheMovement) {
  struct Case {
    // The mode is what the skin allows and the cursor is what the drag started with; an axis
    // changes only if both permit it.
    LPCWSTR mode, cursor;
    int direction;
    SIZE expected;
  } cases[] = {
      {IDC_SIZENWSE, IDC_SIZENWSE, 0, {20, 10}},
      {IDC_SIZENWSE, IDC_SIZENWSE, kZoomDragTop | kZoomDragLeft, {-20 + 5, -10 + 3}},
      {IDC_SIZENWSE, IDC_SIZENS, 0, {0, 10}},
      {IDC_SIZENWSE, IDC_SIZEWE, kZoomDragLeft, {-20 + 5, 0}},
      {IDC_SIZENS, IDC_SIZENWSE, 0, {0, 10}},
      {IDC_ARROW, IDC_SIZENWSE, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    // The pointer moves by (20, 10). On a dragged top or left edge the movement is negated and the
    // offset added, so cx is -20 + 5 = -15 and cy is -10 + 3 = -7. Without a direction the offset
    // is zero and the movement counts as it is.
    const SIZE offset = c.direction != 0 ? SIZE{5, 3} : SIZE{0, 0};
    const SIZE change = ZoomDragChange(c.mode, c.cursor, c.direction, POINT{50, 50}, POINT{70, 60}, offset);
    EXPECT_EQ(change.cx, c.expected.cx) << c.direction;
    EXPECT_EQ(change.cy, c.expected.cy) << c.direction;
  }
}

TEST(PlayerBitmapWnd, ARegionNeedsEnoughPoints) {
  const std::vector<POINT> two{{0, 0}, {100, 50}};
  const std::vector<POINT> three{{0, 0}, {100, 0}, {50, 50}};
  const std::vector<POINT> four{{0, 0}, {100, 0}, {100, 50}, {0, 50}};
  // Too few points for the kind give a null region: kind 3 gets none from three points, kind 1
  // none from a single one.
  EXPECT_EQ(MakeZoomRegion(3, three, SIZE{0, 0}, 0), nullptr);
  EXPECT_EQ(MakeZoomRegion(1, {{0, 0}}, SIZE{8, 8}, 0), nullptr);
  struct Case {
    int kind;
    const std::vector<POINT>* points;
    // Widening moves every side of the box outwards: (0, 0, 100, 50) with 2 becomes (-2, -2, 102,
    // 52).
    int widen;
    RECT box;
  } cases[] = {{1, &two, 2, {-2, -2, 102, 52}}, {2, &two, 0, {0, 0, 100, 50}}, {7, &four, 0, {0, 0, 100, 50}}};
  for (const Case& c : cases) {
    // The caller owns the region, so each round deletes its own.
    HRGN region = MakeZoomRegion(c.kind, *c.points, SIZE{8, 8}, c.widen);
    ASSERT_NE(region, nullptr) << c.kind;
    RECT box{};
    EXPECT_NE(::GetRgnBox(region, &box), 0);
    EXPECT_TRUE(Same(box, c.box)) << c.kind << ": " << box.left << "," << box.top << "," << box.right << ","
                                  << box.bottom;
    ::DeleteObject(region);
  }
}

TEST(PlayerBitmapWnd, AWindowHiddenAtTheRightEdgeComesBackInsideASmallerScreen) {
  const SIZE large{1920, 1080}, small{1024, 768};
  const RECT hidden{1700, 900, 1900, 1050};  // 200 x 150 near the right bottom corner
  // Positions are kept relative to the middle of the screen, here (960, 540), so they can be
  // carried over to a screen of another size.
  const RECT stored = StorePlacement(hidden, large);
  EXPECT_TRUE(Same(stored, RECT{1700 - 960, 900 - 540, 1900 - 960, 1050 - 540}));
  // The stored left edge 740 plus half the small width, 512, is 1252, past the right edge of 1024.
  // The window is pushed back until it just fits, keeping its 200 x 150.
  const RECT shown = RestorePlacement(stored, SIZE{200, 150}, small);
  EXPECT_TRUE(Same(shown, RECT{1024 - 200, 768 - 150, 1024, 768}));
  // Never beyond the left or top edge, never smaller than the bitmap.
  const RECT tiny = RestorePlacement(RECT{-700, -500, -690, -490}, SIZE{200, 150}, small);
  EXPECT_TRUE(Same(tiny, RECT{0, 0, 200, 150}));
  // Larger than the screen: back to the bitmap's size.
  const RECT huge = RestorePlacement(RECT{-512, -384, 1000, 900}, SIZE{300, 200}, small);
  EXPECT_TRUE(Same(huge, RECT{0, 0, 300, 200}));
}

// A player bitmap window over a skin whose section allows both directions.
class Player : public CJorvoBitmapWnd {
 public:
  void OnFirstShow() override {}
};

// The folder and its files are written on the first call only; later calls return the same mapped
// path. Section Zoom leaves out ZoomArea, and Flat has neither that nor the top and bottom strips.
std::wstring PlayerSkin() {
  static const std::wstring folder = [] {
    const std::string host = appguitest::MakeFolder("playerbitmap");
    for (const char* name : {"Player1.bmp", "Player2.bmp"})
      appguitest::WriteBmp(host + name, 100, 100, [](int x, int) { return RGB(x * 2, 0, 0); });
    appguitest::WriteText(host + "surface.ini",
                          "[Zoom]\r\nZoomHandle=90,90,100,100\r\nZoomStretchTop=10,0,90,10\r\n"
                          "ZoomStretchBottom=10,90,90,100\r\nZoomStretchLeft=0,10,10,90\r\n"
                          "ZoomStretchRight=90,10,100,90\r\nInterior=10,10,90,90\r\n"
                          "[Flat]\r\nZoomStretchLeft=0,10,10,90\r\nZoomStretchRight=90,10,100,90\r\n"
                          "Interior=10,10,90,90\r\n");
    return appguitest::Mapped(host);
  }();
  return folder;
}

// Plays the program's main window and notes which of the program's messages reach it.
class MainRecorder : public CWnd {
 public:
  std::vector<UINT> seen;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == 1246 || message == 1247 || message == 1376) {
      seen.push_back(message);
      // The reply depends on wParam, so a correct answer at the player shows that the parameter
      // went in and the result came back.
      return 40 + static_cast<LRESULT>(wParam);
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST(PlayerBitmapWindow, ReadsItsZoomAreasAndPassesTheProgramsMessagesOn) {
  infodlg_test::App();
  MainRecorder main;
  ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), L"main", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
  // The application object is shared and outlives this test, so the pointer to the local window
  // has to be cleared again before main goes out of scope.
  infodlg_test::App().m_pMainWnd = &main;
  SetCurrentSkinFolder(PlayerSkin().c_str());
  Player player;
  ASSERT_TRUE(player.Create(OVBW_CHILD, L"player", RECT{0, 0, 100, 100}, &main, 0, 0, SW_SHOW));
  // Taken after SetCurrentSkinFolder, since the path depends on the current skin.
  const OvOSAL::OvString folder = GetSkinSubPath(nullptr);
  ASSERT_TRUE(player.LoadSkin(main.GetSafeHwnd(), folder, folder, L"Player1", L"Player2", nullptr, 0, nullptr, nullptr,
                              nullptr, nullptr, L"bmp"));
  // Without "ZoomArea" the bitmap is the zoom area.
  EXPECT_TRUE(player.ReadZoomAreas(L"Zoom"));
  EXPECT_EQ(player.GetZoom().cursor, IDC_SIZENWSE);
  EXPECT_TRUE(Same(player.GetZoom().zoomArea, RECT{0, 0, 100, 100}));
  EXPECT_TRUE(player.GetZoom().configured);
  // Without top and bottom strips those stretch the interior.
  EXPECT_TRUE(player.ReadZoomAreas(L"Flat"));
  EXPECT_EQ(player.GetZoom().cursor, IDC_SIZENS);
  EXPECT_TRUE(Same(player.GetZoom().top, RECT{10, 10, 90, 90}));
  EXPECT_TRUE(Same(player.GetZoom().bottom, RECT{10, 10, 90, 90}));
  // A section that cannot be read does not keep the areas' earlier mode: the cursor falls back
  // from IDC_SIZENS to the arrow.
  EXPECT_FALSE(player.ReadZoomAreas(L"Missing"));
  EXPECT_EQ(player.GetZoom().cursor, IDC_ARROW);

  // 40 plus the wParam of 2.
  EXPECT_EQ(::SendMessageW(player.GetSafeHwnd(), 1246, 2, 0), 42);
  EXPECT_EQ(::SendMessageW(player.GetSafeHwnd(), 1376, 0, 0), 40);
  // Comparing the whole list also shows that each message arrived once and in the order sent.
  EXPECT_EQ(main.seen, (std::vector<UINT>{1246, 1376}));
  // The high word is 1, MNC_CLOSE, which tells Windows to close the menu instead of beeping at an
  // unknown key.
  EXPECT_EQ(::SendMessageW(player.GetSafeHwnd(), WM_MENUCHAR, 'x', 0), 0x10000);
  player.DestroyWindow();
  infodlg_test::App().m_pMainWnd = nullptr;
  SetCurrentSkinFolder(nullptr);
  main.DestroyWindow();
}

}  // namespace
