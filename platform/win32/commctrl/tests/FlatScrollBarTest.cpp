/*
 * Checks that the flat scroll bar calls act on a list box's real scroll bar between
 * InitializeFlatSB and UninitializeFlatSB, and that they are refused before that.
 */
#include <gtest/gtest.h>

#include "platform/win32/commctrl/FlatScrollBar.h"
#include "platform/win32/commctrl/tests/TestUtil.h"

namespace sonvera::commctrl::tests {
namespace {

TEST(CcFlatScrollBar, CallsReachTheWindowsBarsOnceInitialised) {
  RecordingParent p;
  HWND list = p.Add(L"ListBox", L"", WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 10, 10, 120, 60, 5);
  // Thirty entries are far more than 60 pixels can show, so there is something to scroll.
  for (int i = 0; i < 30; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Eintrag"));
  int v = 0;
  EXPECT_FALSE(FlatSB_GetScrollProp(list, WSB_PROP_CXVSCROLL, &v)) << "not initialised yet";
  ASSERT_TRUE(InitializeFlatSB(list));
  EXPECT_TRUE(FlatSB_GetScrollProp(list, WSB_PROP_CXVSCROLL, &v));
  EXPECT_EQ(v, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_TRUE(FlatSB_SetScrollProp(list, WSB_PROP_VSTYLE, FSB_REGULAR_MODE, FALSE));
  EXPECT_TRUE(FlatSB_GetScrollProp(list, WSB_PROP_VSTYLE, &v));
  EXPECT_EQ(v, FSB_REGULAR_MODE);
  // An unknown property index is refused.
  EXPECT_FALSE(FlatSB_SetScrollProp(list, 0x1000, 1, FALSE));

  // The bar is the window's own: disabling it through the flat call
  // disables what GetScrollBarInfo-style queries and clicks see.
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  ASSERT_TRUE(FlatSB_GetScrollInfo(list, SB_VERT, &si));
  EXPECT_GT(si.nMax, 0);
  EXPECT_TRUE(FlatSB_EnableScrollBar(list, SB_VERT, ESB_DISABLE_BOTH));
  // Starts from the top, so that any scrolling by the click would show as a non-zero top index.
  SendMessageW(list, LB_SETTOPINDEX, 0, 0);
  RECT wr;
  GetWindowRect(list, &wr);
  // The bar lies outside the client area, so the point is taken from the window rectangle; after
  // conversion its x is past the client's right edge.
  POINT arrow{wr.right - 3, wr.bottom - 5};  // the lower arrow
  ScreenToClient(list, &arrow);
  Click(list, arrow.x, arrow.y);
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0) << "a disabled arrow does not scroll";
  EXPECT_TRUE(FlatSB_EnableScrollBar(list, SB_VERT, ESB_ENABLE_BOTH));
  // The return value is the previous position, still 0.
  EXPECT_EQ(FlatSB_SetScrollPos(list, SB_VERT, 3, TRUE), 0);
  EXPECT_EQ(FlatSB_GetScrollPos(list, SB_VERT), 3);
  EXPECT_EQ(UninitializeFlatSB(list), S_OK);
  // A second call finds nothing to undo and says so with S_FALSE.
  EXPECT_EQ(UninitializeFlatSB(list), S_FALSE);
  EXPECT_FALSE(InitializeFlatSB(nullptr));
}

}  // namespace
}  // namespace sonvera::commctrl::tests
