// The header control driven by messages and injected mouse input, with
// the parent's notifications checked in order.

#include <gtest/gtest.h>

#include "platform/win32/listview/tests/ListTestUtil.h"

namespace sonvera::listview::tests {
namespace {

// Fixture with one header, 400 by 24 pixels, under a parent window that records notifications.
// Tests that need several set-ups make their own Parent per case; it shares the global record and
// answers with parent_.
class HdrTest : public ::testing::Test {
 protected:
  // Titles the columns Col0, Col1 and so on and gives them lParam 100 + index, so a test can still
  // recognise an item after its index has shifted. The record is cleared after the first paint,
  // which leaves only what the test itself causes.
  HWND MakeHeader(DWORD style, std::initializer_list<int> widths) {
    hdr_ = parent_.Add(WC_HEADERW, style, 0, 0, 400, 24, 50);
    int i = 0;
    for (int w : widths) {
      std::wstring text = L"Col" + std::to_wstring(i);
      HDITEMW hi{};
      hi.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
      hi.pszText = text.data();
      hi.cxy = w;
      hi.fmt = HDF_STRING | HDF_LEFT;
      hi.lParam = 100 + i;
      EXPECT_EQ(Header_InsertItem(hdr_, i, &hi), i);
      ++i;
    }
    Paint(parent_.hwnd());
    parent_.Clear();
    return hdr_;
  }
  int Width(int i) {
    HDITEMW hi{};
    hi.mask = HDI_WIDTH;
    Header_GetItem(hdr_, i, &hi);
    return hi.cxy;
  }
  std::vector<int> Order() {
    std::vector<int> o(static_cast<size_t>(Header_GetItemCount(hdr_)));
    Header_GetOrderArray(hdr_, static_cast<int>(o.size()), o.data());
    return o;
  }
  Parent parent_;
  HWND hdr_ = nullptr;
};

TEST_F(HdrTest, ItemsKeepTheirFieldsAndOrder) {
  MakeHeader(HDS_BUTTONS, {100, 80, 60});
  wchar_t buf[32] = {};
  HDITEMW hi{};
  hi.mask = HDI_TEXT | HDI_WIDTH | HDI_LPARAM | HDI_ORDER | HDI_FORMAT;
  hi.pszText = buf;
  hi.cchTextMax = 32;
  ASSERT_TRUE(Header_GetItem(hdr_, 1, &hi));
  EXPECT_STREQ(buf, L"Col1");
  EXPECT_EQ(hi.cxy, 80);
  EXPECT_EQ(hi.lParam, 101);
  EXPECT_EQ(hi.iOrder, 1);
  // A short buffer gets the text cut and terminated.
  wchar_t small[3] = {L'x', L'x', L'x'};
  hi.mask = HDI_TEXT;
  hi.pszText = small;
  hi.cchTextMax = 3;
  Header_GetItem(hdr_, 1, &hi);
  EXPECT_STREQ(small, L"Co");

  // Inserting with an order puts the new item at that display position.
  HDITEMW ins{};
  ins.mask = HDI_WIDTH | HDI_ORDER;
  ins.cxy = 30;
  ins.iOrder = 0;
  EXPECT_EQ(Header_InsertItem(hdr_, 99, &ins), 3);  // the index is clamped to the count
  // The array lists item indices by display position: the new item 3 stands first and the older
  // ones follow.
  EXPECT_EQ(Order(), (std::vector<int>{3, 0, 1, 2}));
  EXPECT_EQ(Header_OrderToIndex(hdr_, 0), 3);
  RECT r{};
  ASSERT_TRUE(Header_GetItemRect(hdr_, 0, &r));
  // Item 0 now comes after the 30 pixel item, so its 100 pixels run from 30 to 130.
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.right, 130);

  ASSERT_TRUE(Header_DeleteItem(hdr_, 0));
  EXPECT_EQ(Header_GetItemCount(hdr_), 3);
  // Deleting item 0 takes it out of 3, 0, 1, 2 and lowers each higher index by one, which gives 2,
  // 0, 1.
  EXPECT_EQ(Order(), (std::vector<int>{2, 0, 1}));
  // The old item 1 is now item 0.
  hi.mask = HDI_LPARAM;
  Header_GetItem(hdr_, 0, &hi);
  EXPECT_EQ(hi.lParam, 101);
}

TEST_F(HdrTest, BadIndicesAndOrderArraysFail) {
  MakeHeader(0, {50, 50, 50});
  HDITEMW hi{};
  hi.mask = HDI_WIDTH;
  EXPECT_FALSE(Header_GetItem(hdr_, 3, &hi));
  EXPECT_FALSE(Header_GetItem(hdr_, -1, &hi));
  EXPECT_FALSE(Header_SetItem(hdr_, 7, &hi));
  EXPECT_FALSE(Header_DeleteItem(hdr_, 3));
  RECT r;
  EXPECT_FALSE(Header_GetItemRect(hdr_, 5, &r));
  // One valid permutation, then a duplicate, too few entries, an index equal to the count and too
  // many entries.
  struct Case {
    std::vector<int> order;
    BOOL ok;
  } cases[] = {
      {{2, 0, 1}, TRUE}, {{0, 0, 1}, FALSE}, {{0, 1}, FALSE}, {{0, 1, 3}, FALSE}, {{1, 2, 0, 3}, FALSE},
  };
  for (const auto& c : cases) {
    std::vector<int> copy = c.order;
    EXPECT_EQ(Header_SetOrderArray(hdr_, static_cast<int>(copy.size()), copy.data()), c.ok) << copy.size();
  }
  // The valid case ran first, so this also proves that the rejected arrays left its order alone.
  EXPECT_EQ(Order(), (std::vector<int>{2, 0, 1}));
  int two[2];
  EXPECT_FALSE(Header_GetOrderArray(hdr_, 2, two));
}

TEST_F(HdrTest, LayoutGivesTheHeaderItsHeight) {
  MakeHeader(0, {50});
  // The rectangle goes in as the parent's free area. The header's place comes back in wp, here 310
  // - 10 = 300 wide, and the rectangle keeps what is left below it.
  RECT rc{10, 20, 310, 220};
  WINDOWPOS wp{};
  HDLAYOUT layout{&rc, &wp};
  ASSERT_TRUE(Header_Layout(hdr_, &layout));
  EXPECT_EQ(wp.x, 10);
  EXPECT_EQ(wp.y, 20);
  EXPECT_EQ(wp.cx, 300);
  EXPECT_GT(wp.cy, 12);
  EXPECT_EQ(rc.top, 20 + wp.cy);
  // A hidden header still answers the layout message but takes no height, so the free area stays
  // whole.
  SetWindowLongW(hdr_, GWL_STYLE, GetWindowLongW(hdr_, GWL_STYLE) | HDS_HIDDEN);
  RECT rc2{0, 0, 100, 100};
  HDLAYOUT hidden{&rc2, &wp};
  Header_Layout(hdr_, &hidden);
  EXPECT_EQ(wp.cy, 0);
  EXPECT_EQ(rc2.top, 0);
}

TEST_F(HdrTest, HitTestFindsItemsAndDividers) {
  // Item 1 has no width, so items 0 and 1 both end at x = 100 and item 2 runs from 100 to 160.
  // Just left of 100 the divider of item 0 is hit; just right of it the point means opening the
  // zero-width item 1.
  MakeHeader(0, {100, 0, 60});
  struct Case {
    POINT pt;
    UINT flags;
    int item;
  } cases[] = {
      {{50, 10}, HHT_ONHEADER, 0},   {{97, 10}, HHT_ONDIVIDER, 0},  {{102, 10}, HHT_ONDIVOPEN, 1},
      {{130, 10}, HHT_ONHEADER, 2},  {{158, 10}, HHT_ONDIVIDER, 2}, {{300, 10}, HHT_NOWHERE, -1},
      {{50, -3}, HHT_ABOVE, -1},     {{50, 40}, HHT_BELOW, -1},     {{-5, 10}, HHT_TOLEFT, -1},
  };
  for (const auto& c : cases) {
    HDHITTESTINFO ht{};
    ht.pt = c.pt;
    // The message result and iItem carry the same index, -1 when the point is on no item.
    int r = static_cast<int>(SendMessageW(hdr_, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)));
    EXPECT_EQ(ht.flags, c.flags) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(ht.iItem, c.item) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(r, c.item);
  }
}

TEST_F(HdrTest, TrackingADividerNotifiesAndSetsTheWidthAtTheEnd) {
  MakeHeader(HDS_BUTTONS, {100, 80});
  // The divider is at 100 and is grabbed one pixel to its left. That offset is kept through the
  // drag: the pointer at 120 means a width of 121, and at 141 a width of 142.
  Down(hdr_, 99, 10);
  Move(hdr_, 120, 10);
  EXPECT_EQ(Width(0), 100);  // without full drag the width waits for the release
  Move(hdr_, 141, 10);
  Up(hdr_, 141, 10);
  EXPECT_EQ(Width(0), 142);
  auto n = parent_.Notes();
  // One HDN_TRACK for each move. The changing and changed pair follows HDN_ENDTRACK because the
  // width is set only on release.
  std::vector<UINT> want{HDN_BEGINTRACKW, HDN_TRACKW, HDN_TRACKW, HDN_ENDTRACKW, HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW};
  ASSERT_EQ(parent_.Codes(), want) << Describe(n);
  EXPECT_EQ(n[0].newState, 100u);
  EXPECT_EQ(n[1].newState, 121u);
  EXPECT_EQ(n[2].newState, 142u);
  EXPECT_EQ(n[3].newState, 142u);
  for (const auto& note : n) {
    EXPECT_EQ(note.item, 0);
    EXPECT_EQ(note.id, 50u);
  }
  RECT r{};
  Header_GetItemRect(hdr_, 1, &r);
  EXPECT_EQ(r.left, 142);
}

TEST_F(HdrTest, FullDragResizesOnEveryMove) {
  MakeHeader(HDS_BUTTONS | HDS_FULLDRAG, {100, 80});
  // Grabbed exactly on the divider, so there is no offset and the pointer's x is the width.
  Down(hdr_, 100, 10);
  Move(hdr_, 80, 10);
  EXPECT_EQ(Width(0), 80);
  Up(hdr_, 80, 10);
  // With full drag the changing and changed pair replaces HDN_TRACK, and the release at the same x
  // adds no second change.
  std::vector<UINT> want{HDN_BEGINTRACKW, HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW, HDN_ENDTRACKW};
  EXPECT_EQ(parent_.Codes(), want) << Describe(parent_.Notes());
}

TEST_F(HdrTest, TheParentCanRefuseTrackingOrTheChange) {
  // Each case answers TRUE to a different notification. Refusing the start stops everything at
  // once, while refusing HDN_ITEMCHANGING lets the whole drag run and only keeps the old width.
  struct Case {
    UINT refused;
    int width;
    std::vector<UINT> codes;
  } cases[] = {
      {HDN_BEGINTRACKW, 100, {HDN_BEGINTRACKW}},
      {HDN_ITEMCHANGINGW, 100, {HDN_BEGINTRACKW, HDN_TRACKW, HDN_TRACKW, HDN_ENDTRACKW, HDN_ITEMCHANGINGW}},
      {HDN_TRACKW, 100, {HDN_BEGINTRACKW, HDN_TRACKW, HDN_ENDTRACKW, HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW}},
  };
  for (const auto& c : cases) {
    // Making a Parent empties the shared record and answers, so no case sees the refusal of the
    // one before.
    Parent parent;
    parent_.Clear();
    HWND h = parent.Add(WC_HEADERW, HDS_BUTTONS, 0, 0, 400, 24, 51);
    HDITEMW hi{};
    hi.mask = HDI_WIDTH;
    hi.cxy = 100;
    Header_InsertItem(h, 0, &hi);
    parent.Answer(c.refused, TRUE);
    Down(h, 100, 10);
    Move(h, 130, 10);
    Move(h, 150, 10);
    Up(h, 150, 10);
    HDITEMW got{};
    got.mask = HDI_WIDTH;
    Header_GetItem(h, 0, &got);
    // The first move reports 130 and the TRUE ends the drag there, so the later move to 150 has no
    // effect.
    if (c.refused == HDN_TRACKW) {
      // TRUE to HDN_TRACK ends tracking at the width it reported.
      EXPECT_EQ(got.cxy, 130) << CodeName(c.refused);
    } else {
      EXPECT_EQ(got.cxy, c.width) << CodeName(c.refused);
    }
    EXPECT_EQ(parent.Codes(), c.codes) << CodeName(c.refused) << "\n" << Describe(parent.Notes());
  }
}

TEST_F(HdrTest, ClicksNeedButtonsAndTheReleaseOnTheSameItem) {
  // The press is at 150, inside item 1, which spans 100 to 200. A release at 130 is still on it,
  // one at 30 is on item 0, and without HDS_BUTTONS there is no click at all.
  struct Case {
    DWORD style;
    int upX;
    std::vector<UINT> codes;
  } cases[] = {
      {HDS_BUTTONS, 130, {HDN_ITEMCLICKW}},
      {HDS_BUTTONS, 30, {}},  // released over another item
      {0, 130, {}},
  };
  for (const auto& c : cases) {
    Parent parent;
    HWND h = parent.Add(WC_HEADERW, c.style, 0, 0, 400, 24, 52);
    for (int i = 0; i < 2; ++i) {
      HDITEMW hi{};
      hi.mask = HDI_WIDTH;
      hi.cxy = 100;
      Header_InsertItem(h, i, &hi);
    }
    Down(h, 150, 10);
    Up(h, c.upX, 10);
    EXPECT_EQ(parent.Codes(), c.codes) << c.style << " " << c.upX;
    if (!c.codes.empty()) {
      EXPECT_EQ(parent.Notes()[0].item, 1);
    }
  }
}

TEST_F(HdrTest, DoubleClickOnADividerIsReported) {
  MakeHeader(HDS_BUTTONS, {100, 80});
  // 100 + 80 puts the right divider of item 1 at x = 180.
  DoubleClick(hdr_, 180, 10);
  auto n = parent_.Notes();
  ASSERT_FALSE(n.empty());
  // Only the last notification is checked, since the presses of the double click may bring
  // tracking notifications first.
  EXPECT_EQ(n.back().code, static_cast<UINT>(HDN_DIVIDERDBLCLICKW)) << Describe(n);
  EXPECT_EQ(n.back().item, 1);
}

TEST_F(HdrTest, DraggingAnItemReordersUnlessTheParentSaysNo) {
  // FALSE lets the header reorder the items itself; TRUE to HDN_ENDDRAG keeps the order as it was.
  for (LRESULT answer : {FALSE, TRUE}) {
    Parent parent;
    HWND h = parent.Add(WC_HEADERW, HDS_BUTTONS | HDS_DRAGDROP, 0, 0, 400, 24, 53);
    for (int i = 0; i < 3; ++i) {
      HDITEMW hi{};
      hi.mask = HDI_WIDTH;
      hi.cxy = 100;
      Header_InsertItem(h, i, &hi);
    }
    parent.Answer(HDN_ENDDRAG, answer);
    Down(h, 50, 10);
    Move(h, 120, 10);
    // Item 2 spans 200 to 300, so 290 is past its middle and item 0 would land behind it, at
    // position 2.
    Move(h, 290, 10);
    Up(h, 295, 10);
    std::vector<int> order(3);
    Header_GetOrderArray(h, 3, order.data());
    auto n = parent.Notes();
    ASSERT_GE(n.size(), 2u) << Describe(n);
    EXPECT_EQ(n[0].code, static_cast<UINT>(HDN_BEGINDRAG));
    EXPECT_EQ(n[1].code, static_cast<UINT>(HDN_ENDDRAG));
    EXPECT_EQ(n[1].item, 0);
    EXPECT_EQ(n[1].newState, 2u);  // the order it would get
    // A press that turned into a drag must not also count as a click.
    for (const auto& note : n) EXPECT_NE(note.code, static_cast<UINT>(HDN_ITEMCLICKW));
    std::vector<int> want = answer ? std::vector<int>{0, 1, 2} : std::vector<int>{1, 2, 0};
    EXPECT_EQ(order, want);
  }
}

TEST_F(HdrTest, HotDividerFollowsAPointOrAnIndex) {
  MakeHeader(0, {100, 100, 100});
  // With TRUE the value is a point and the nearest boundary wins: 190 is closest to the one at
  // 200, divider 2, and 10 to the left end, divider 0. With FALSE the value is the divider index
  // itself, and 3 is the right end of the last item.
  EXPECT_EQ(Header_SetHotDivider(hdr_, TRUE, MAKELPARAM(190, 5)), 2);
  EXPECT_EQ(Header_SetHotDivider(hdr_, TRUE, MAKELPARAM(10, 5)), 0);
  EXPECT_EQ(Header_SetHotDivider(hdr_, FALSE, 3), 3);
  Paint(parent_.hwnd());
  EXPECT_EQ(Pixel(hdr_, 300, 10), GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(HdrTest, PaintsButtonsSortArrowsAndPressedItems) {
  MakeHeader(HDS_BUTTONS, {120, 80});
  HDITEMW hi{};
  hi.mask = HDI_FORMAT;
  // HDI_FORMAT replaces the whole format, so HDF_STRING is given again to keep the title.
  hi.fmt = HDF_STRING | HDF_SORTUP;
  Header_SetItem(hdr_, 0, &hi);
  Paint(parent_.hwnd());
  COLORREF face = GetSysColor(COLOR_3DFACE), shadow = GetSysColor(COLOR_3DSHADOW);
  EXPECT_EQ(Pixel(hdr_, 60, 2), face);
  EXPECT_EQ(Pixel(hdr_, 119, 12), GetSysColor(COLOR_3DDKSHADOW));  // the raised edge's outer shadow
  // The arrow sits at the right end of the item.
  EXPECT_GT(CountColor(hdr_, RECT{96, 4, 114, 20}, shadow), 8);
  // Item 1 has no sort flag. The rectangle stays a few pixels inside its bounds of 120 and 200,
  // because the raised edge uses the shadow colour too.
  EXPECT_EQ(CountColor(hdr_, RECT{126, 4, 196, 20}, shadow), 0);
  // The title is drawn over the face.
  RECT title{4, 3, 60, 20};
  int area = (title.right - title.left) * (title.bottom - title.top);
  // Counting the pixels that differ from the face keeps the check independent of the text colour
  // and of font smoothing.
  EXPECT_GT(area - CountColor(hdr_, title, face), 10);
  // While pressed the item looks pushed: its top-left is the shadow colour.
  Down(hdr_, 160, 10);
  Paint(parent_.hwnd());
  EXPECT_EQ(Pixel(hdr_, 120, 0), shadow);
  Up(hdr_, 160, 10);
  Paint(parent_.hwnd());
  EXPECT_NE(Pixel(hdr_, 120, 0), shadow);
}

TEST_F(HdrTest, OwnerDrawAndCustomDraw) {
  MakeHeader(HDS_BUTTONS, {100, 100});
  HDITEMW hi{};
  hi.mask = HDI_FORMAT;
  // Only item 1 is owner drawn, so the parent gets a single WM_DRAWITEM and fills the item with
  // COLOR_INFOBK.
  hi.fmt = HDF_OWNERDRAW;
  Header_SetItem(hdr_, 1, &hi);
  parent_.Clear();
  Paint(parent_.hwnd());
  EXPECT_EQ(parent_.DrawnItems(), (std::vector<UINT>{1}));
  EXPECT_EQ(Pixel(hdr_, 150, 10), GetSysColor(COLOR_INFOBK));
  // Custom draw: ask for items, skip the default painting of item 0.
  std::vector<DWORD> stages;
  parent_.OnCustomDraw([&](NMHDR* h) -> LRESULT {
    auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(h);
    stages.push_back(cd->dwDrawStage);
    // The item stages and the final stage come only when asked for here; without these flags the
    // list of stages would end after CDDS_PREPAINT.
    if (cd->dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    if (cd->dwDrawStage == CDDS_ITEMPREPAINT && cd->dwItemSpec == 0) {
      HBRUSH b = CreateSolidBrush(RGB(0, 200, 0));
      FillRect(cd->hdc, &cd->rc, b);
      DeleteObject(b);
      return CDRF_SKIPDEFAULT;
    }
    return CDRF_DODEFAULT;
  });
  Paint(parent_.hwnd());
  // The owner-drawn item 1 gets its item stage as well. There is no item post-paint stage, as
  // neither item's answer asked for one.
  EXPECT_EQ(stages, (std::vector<DWORD>{CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT, CDDS_POSTPAINT}));
  EXPECT_EQ(Pixel(hdr_, 50, 10), RGB(0, 200, 0));
}

TEST_F(HdrTest, CallbackTextAndHotTracking) {
  MakeHeader(HDS_BUTTONS | HDS_HOTTRACK, {120, 120});
  HDITEMW hi{};
  hi.mask = HDI_TEXT;
  hi.pszText = LPSTR_TEXTCALLBACKW;
  Header_SetItem(hdr_, 1, &hi);
  int asked = 0;
  parent_.OnDispInfo([&](NMHDR* h) -> LRESULT {
    auto* di = reinterpret_cast<NMHDDISPINFOW*>(h);
    EXPECT_EQ(di->iItem, 1);
    // Setting only the text left the lParam given by MakeHeader in place.
    EXPECT_EQ(di->lParam, 101);
    ++asked;
    CopyOutForTest(L"From parent", di->pszText, di->cchTextMax);
    return 0;
  });
  wchar_t buf[32] = {};
  HDITEMW get{};
  get.mask = HDI_TEXT;
  get.pszText = buf;
  get.cchTextMax = 32;
  ASSERT_TRUE(Header_GetItem(hdr_, 1, &get));
  EXPECT_STREQ(buf, L"From parent");
  Paint(parent_.hwnd());
  // Once for the Header_GetItem call and at least once for painting: the header asks again and
  // does not keep the text.
  EXPECT_GE(asked, 2);
  // The item under the pointer draws its title in the hot colour.
  RECT title{126, 3, 200, 20};
  COLORREF hot = GetSysColor(COLOR_HOTLIGHT);
  EXPECT_EQ(CountColor(hdr_, title, hot), 0);
  Move(hdr_, 150, 10);
  Paint(parent_.hwnd());
  EXPECT_GT(CountColor(hdr_, title, hot), 5);
  EXPECT_EQ(CountColor(hdr_, RECT{4, 3, 80, 20}, hot), 0);
}

TEST_F(HdrTest, ImagesAndBitmapsBeforeTheTitle) {
  MakeHeader(HDS_BUTTONS, {120, 120});
  const COLORREF red = RGB(220, 0, 0);
  HIMAGELIST iml = SolidImages({RGB(0, 0, 0), red});
  EXPECT_EQ(Header_SetImageList(hdr_, iml), nullptr);
  EXPECT_EQ(Header_GetImageList(hdr_), iml);
  HDITEMW hi{};
  hi.mask = HDI_FORMAT | HDI_IMAGE;
  hi.fmt = HDF_STRING | HDF_IMAGE;
  hi.iImage = 1;
  Header_SetItem(hdr_, 1, &hi);
  Paint(parent_.hwnd());
  RECT r{};
  Header_GetItemRect(hdr_, 1, &r);
  int cy = (r.top + r.bottom) / 2;
  // The 16 pixel image starts 6 pixels inside the item, so its middle is 14 pixels from the left
  // edge, at x = 134.
  EXPECT_EQ(Pixel(hdr_, r.left + 6 + 8, cy), red);
  EXPECT_NE(Pixel(hdr_, 6 + 8, cy), red);  // the other item has no image
  // The header does not own the image list, so it is detached first and then destroyed by the
  // test.
  Header_SetImageList(hdr_, nullptr);
  ImageList_Destroy(iml);
}

}  // namespace
}  // namespace sonvera::listview::tests
