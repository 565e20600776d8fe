// The bitmap windows' rules: the zoom mode a skin section allows, the size
// change of a drag, the zoomed region and the placement memory.
#include "appgui/PlayerBitmapWnd.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/Regions.h"
#include "platform/win32/user/Cursor.h"

namespace {

using Keys = std::map<std::wstring, RECT>;

bool ReadFrom(void* context, const wchar_t* key, RECT* rect) {
  const Keys& keys = *static_cast<const Keys*>(context);
  const auto found = keys.find(key);
  if (found == keys.end()) return false;
  *rect = found->second;
  return true;
}

Keys AllAreas() {
  return {{L"ZoomHandle", {90, 90, 100, 100}},      {L"ZoomStretchTop", {10, 0, 90, 10}},
          {L"ZoomStretchBottom", {10, 90, 90, 100}}, {L"ZoomStretchLeft", {0, 10, 10, 90}},
          {L"ZoomStretchRight", {90, 10, 100, 90}},  {L"Interior", {10, 10, 90, 90}},
          {L"ZoomArea", {0, 0, 100, 100}}};
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(PlayerBitmapWnd, TheZoomModeFollowsTheAreasOfTheSection) {
  struct Case {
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
    Keys keys = AllAreas();
    for (const wchar_t* key : c.missing) keys.erase(key);
    const CZoomAreas a = ReadZoomAreas(&ReadFrom, &keys, &bitmap);
    EXPECT_EQ(a.mode, c.mode) << (c.missing.empty() ? L"" : c.missing[0]);
  }
}

TEST(PlayerBitmapWnd, AnAxisWithoutStretchAreasStretchesTheInterior) {
  Keys keys = AllAreas();
  keys.erase(L"ZoomStretchLeft");
  const CZoomAreas a = ReadZoomAreas(&ReadFrom, &keys, nullptr);
  ASSERT_EQ(a.mode, IDC_SIZEWE);
  EXPECT_TRUE(Same(a.left, keys[L"Interior"]));
  EXPECT_TRUE(Same(a.right, keys[L"Interior"]));
  EXPECT_TRUE(Same(a.top, keys[L"ZoomStretchTop"]));
  // Dragging then changes only the width.
  const SIZE change = ZoomDragChange(a.mode, IDC_SIZENWSE, 0, POINT{100, 100}, POINT{130, 150}, SIZE{0, 0});
  EXPECT_EQ(change.cx, 30);
  EXPECT_EQ(change.cy, 0);
}

TEST(PlayerBitmapWnd, AMissingZoomAreaIsTheBitmapOrNoZoomAtAll) {
  Keys keys = AllAreas();
  keys.erase(L"ZoomArea");
  const SIZE bitmap{120, -80};
  const CZoomAreas a = ReadZoomAreas(&ReadFrom, &keys, &bitmap);
  EXPECT_EQ(a.mode, IDC_SIZENWSE);
  EXPECT_TRUE(Same(a.zoomArea, RECT{0, 0, 120, 80}));
  EXPECT_EQ(ReadZoomAreas(&ReadFrom, &keys, nullptr).mode, IDC_ARROW);
}

TEST(PlayerBitmapWnd, DraggingTheTopOrLeftEdgeInvertsTheMovement) {
  struct Case {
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
  EXPECT_EQ(MakeZoomRegion(3, three, SIZE{0, 0}, 0), nullptr);
  EXPECT_EQ(MakeZoomRegion(1, {{0, 0}}, SIZE{8, 8}, 0), nullptr);
  struct Case {
    int kind;
    const std::vector<POINT>* points;
    int widen;
    RECT box;
  } cases[] = {{1, &two, 2, {-2, -2, 102, 52}}, {2, &two, 0, {0, 0, 100, 50}}, {7, &four, 0, {0, 0, 100, 50}}};
  for (const Case& c : cases) {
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
  const RECT stored = StorePlacement(hidden, large);
  EXPECT_TRUE(Same(stored, RECT{1700 - 960, 900 - 540, 1900 - 960, 1050 - 540}));
  const RECT shown = RestorePlacement(stored, SIZE{200, 150}, small);
  EXPECT_TRUE(Same(shown, RECT{1024 - 200, 768 - 150, 1024, 768}));
  // Never beyond the left or top edge, never smaller than the bitmap.
  const RECT tiny = RestorePlacement(RECT{-700, -500, -690, -490}, SIZE{200, 150}, small);
  EXPECT_TRUE(Same(tiny, RECT{0, 0, 200, 150}));
  // Larger than the screen: back to the bitmap's size.
  const RECT huge = RestorePlacement(RECT{-512, -384, 1000, 900}, SIZE{300, 200}, small);
  EXPECT_TRUE(Same(huge, RECT{0, 0, 300, 200}));
}

}  // namespace
