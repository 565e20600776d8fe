/*
 * Exercises the tab control through messages, simulated mouse and keyboard input, and painted
 * pixels. Most tests fill a control with MakeTabs, then use CenterOf to turn an index into a click
 * point and TextOf to follow an item whose index has shifted. Notifications land in the
 * RecordingParent's log, which is cleared just before a step whose exact sequence is compared.
 * Item rectangles change with selection, scrolling and images, so they are fetched again after
 * such steps.
 */
#include <gtest/gtest.h>

#include "platform/win32/commctrl/tests/TestUtil.h"

namespace sonvera::commctrl::tests {
namespace {

constexpr int kId = 31;

// Inserts the names in order and gives item i the value 100 + i, so the third name carries 102.
// The log is not cleared here, so callers that compare events clear it themselves. A smaller w
// forces the tabs to wrap or scroll.
HWND MakeTabs(RecordingParent& p, DWORD style, std::initializer_list<const wchar_t*> names, int w = 400) {
  HWND tab = p.Add(WC_TABCONTROLW, L"", style | WS_TABSTOP, 10, 10, w, 200, kId);
  int i = 0;
  for (const wchar_t* n : names) {
    TCITEMW it{};
    it.mask = TCIF_TEXT | TCIF_PARAM;
    // TCITEMW serves reading and writing alike, so pszText is not const; an insert only reads the
    // text.
    it.pszText = const_cast<LPWSTR>(n);
    it.lParam = 100 + i;
    // i advances only here, after lParam has been taken from it; raising it earlier would start
    // the values at 101.
    SendMessageW(tab, TCM_INSERTITEMW, i++, reinterpret_cast<LPARAM>(&it));
  }
  Pump();
  return tab;
}

// The point is in the control's client coordinates, as Click expects. A refused index records a
// failure and goes on with an empty rectangle, giving (0, 0); ASSERT_TRUE would not compile in a
// function that returns a value.
POINT CenterOf(HWND tab, int i) {
  RECT r{};
  EXPECT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)));
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::wstring TextOf(HWND tab, int i) {
  wchar_t buf[64] = {};
  TCITEMW it{};
  it.mask = TCIF_TEXT;
  it.pszText = buf;
  it.cchTextMax = 64;
  if (!SendMessageW(tab, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&it))) return L"<none>";
  return buf;
}

TEST(CcTab, InsertDeleteKeepSelectionOnItsItem) {
  RecordingParent p;
  HWND tab = MakeTabs(p, 0, {L"Allgemein", L"Tags", L"Datei"});
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0) << "the first insert selects item 0";
  SendMessageW(tab, TCM_SETCURSEL, 1, 0);
  // Inserting before the selection moves it along.
  TCITEMW it{};
  it.mask = TCIF_TEXT;
  it.pszText = const_cast<LPWSTR>(L"Neu");
  EXPECT_EQ(SendMessageW(tab, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)), 0);
  // The order is now Neu, Allgemein, Tags, Datei: the index goes from 1 to 2 but still means Tags.
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(TextOf(tab, 2), L"Tags");
  // An index past the end appends.
  EXPECT_EQ(SendMessageW(tab, TCM_INSERTITEMW, 99, reinterpret_cast<LPARAM>(&it)), 4);
  // Five items become four, and losing one before the selection moves its index back from 2 to 1,
  // still on Tags.
  EXPECT_TRUE(SendMessageW(tab, TCM_DELETEITEM, 0, 0));
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_FALSE(SendMessageW(tab, TCM_DELETEITEM, 7, 0));
  EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 4);
  // Deleting the selected item leaves none selected.
  EXPECT_TRUE(SendMessageW(tab, TCM_DELETEITEM, 1, 0));
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), -1);
  // Item values and state masks.
  it = TCITEMW{};
  it.mask = TCIF_PARAM | TCIF_STATE;
  it.lParam = 77;
  // Two bits are offered but the mask admits only the highlight, so the pressed bit must be
  // dropped. Reading back with mask 0xFF would reveal it if it had been stored.
  it.dwState = TCIS_HIGHLIGHTED | TCIS_BUTTONPRESSED;
  it.dwStateMask = TCIS_HIGHLIGHTED;
  EXPECT_TRUE(SendMessageW(tab, TCM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
  TCITEMW out{};
  out.mask = TCIF_PARAM | TCIF_STATE;
  out.dwStateMask = 0xFF;
  EXPECT_TRUE(SendMessageW(tab, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&out)));
  EXPECT_EQ(out.lParam, 77);
  EXPECT_EQ(out.dwState, TCIS_HIGHLIGHTED);
  // Three items are left by now, so index 5 is out of range.
  EXPECT_FALSE(SendMessageW(tab, TCM_GETITEMW, 5, reinterpret_cast<LPARAM>(&out)));
  // SETCURSEL returns the previous selection and refuses bad indexes.
  EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 2, 0), -1);
  // Both calls answer -1 for different reasons: before, nothing had been selected; here index 9
  // does not exist, and the selection must stay at 2.
  EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 9, 0), -1);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
}

TEST(CcTab, ClickNotifiesInOrderAndSelChangingCanRefuse) {
  struct Case {
    LRESULT answer;
    int expectedSel;
    std::vector<UINT> codes;
  };
  // Answering TRUE to TCN_SELCHANGING vetoes the change: TCN_SELCHANGE is missing and item 0 stays
  // selected, yet NM_CLICK still arrives.
  const Case cases[] = {
      {FALSE, 2, {TCN_SELCHANGING, TCN_SELCHANGE, NM_CLICK}},
      {TRUE, 0, {TCN_SELCHANGING, NM_CLICK}},
  };
  for (const auto& c : cases) {
    // A fresh parent for each case empties the answers and the log, so nothing carries over from
    // the case before.
    RecordingParent p;
    HWND tab = MakeTabs(p, 0, {L"Eins", L"Zwei", L"Drei"});
    p.Answer(TCN_SELCHANGING, c.answer);
    p.Clear();
    POINT pt = CenterOf(tab, 2);
    Click(tab, pt.x, pt.y);
    EXPECT_EQ(p.Codes(kId), c.codes) << Describe(p.Events());
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), c.expectedSel);
    EXPECT_EQ(GetFocus(), tab);
    // Clicking the selected tab changes nothing but still clicks.
    p.Clear();
    // Aims at whichever tab is selected now: 2 after the accepted change, 0 after the refused one.
    pt = CenterOf(tab, c.expectedSel);
    Click(tab, pt.x, pt.y);
    EXPECT_EQ(p.Codes(kId), std::vector<UINT>{NM_CLICK});
  }
}

TEST(CcTab, KeyboardMovesSelection) {
  struct Step {
    UINT modifier;  // 0 for none
    UINT vk;
    int expected;
  };
  // Arrows stop at the ends; Ctrl+Tab and Ctrl+Shift+Tab wrap around.
  const Step steps[] = {
      {0, VK_RIGHT, 1},          {0, VK_RIGHT, 2},     {0, VK_RIGHT, 2},          {0, VK_LEFT, 1},
      {VK_CONTROL, VK_TAB, 2},   {VK_CONTROL, VK_TAB, 0}, {0, VK_END, 2},         {0, VK_HOME, 0},
      {VK_CONTROL, VK_PRIOR, 2}, {VK_CONTROL, VK_NEXT, 0},
  };
  RecordingParent p;
  HWND tab = MakeTabs(p, 0, {L"Eins", L"Zwei", L"Drei"});
  // Keys go to the window with the focus, so the control must have it before the first step.
  SetFocus(tab);
  Pump();
  // The steps share one control, so each expected index builds on the one before: from 1, Ctrl+Tab
  // gives 2 and the next wraps to 0. Adding or moving a step changes what the later ones should
  // expect.
  for (const auto& s : steps) {
    if (s.modifier) KeyWith(s.modifier, s.vk);
    else Key(s.vk);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), s.expected) << "key " << s.vk;
  }
  // Ctrl+Shift+Tab backwards.
  sonvera::win32::user::headless::Key(VK_CONTROL, true);
  // KeyWith holds one modifier, so these two are pressed by hand. Both must be released again
  // before the plain VK_LEFT further down.
  sonvera::win32::user::headless::Key(VK_SHIFT, true);
  Key(VK_TAB);
  sonvera::win32::user::headless::Key(VK_SHIFT, false);
  sonvera::win32::user::headless::Key(VK_CONTROL, false);
  Pump();
  // The table ended on 0, so one step back wraps to 2. That also leaves VK_LEFT room to move; from
  // 0 it would stop and report no change.
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
  // Each key reports TCN_KEYDOWN before the change it causes.
  p.Clear();
  Key(VK_LEFT);
  EXPECT_EQ(p.Codes(kId), (std::vector<UINT>{TCN_KEYDOWN, TCN_SELCHANGING, TCN_SELCHANGE}));
}

TEST(CcTab, AdjustRectRoundTripsAndSitsBelowTheTabs) {
  RecordingParent p;
  HWND tab = MakeTabs(p, 0, {L"Eins", L"Zwei"});
  RECT client;
  GetClientRect(tab, &client);
  RECT display = client;
  // FALSE turns an outer rectangle into the page area inside it and TRUE goes the other way, so
  // the second call must restore the client rectangle exactly.
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  RECT item{};
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_GT(display.top, item.bottom);
  EXPECT_GT(display.left, client.left);
  EXPECT_LT(display.right, client.right);
  EXPECT_LT(display.bottom, client.bottom);
  RECT back = display;
  SendMessageW(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&back));
  EXPECT_TRUE(EqualRect(&back, &client));
}

TEST(CcTab, FixedWidthAndItemSize) {
  RecordingParent p;
  HWND tab = MakeTabs(p, TCS_FIXEDWIDTH, {L"A", L"Ein langer Name"});
  // The low word is the width and the high word the height: 80 by 24.
  SendMessageW(tab, TCM_SETITEMSIZE, 0, MAKELPARAM(80, 24));
  RECT a{}, b{};
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&a));
  SendMessageW(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a.right - a.left, 80);
  EXPECT_EQ(b.right - b.left, 80);
  EXPECT_EQ(a.bottom - a.top, 24);
  // Neighbouring tabs touch, with no gap between their rectangles.
  EXPECT_EQ(b.left, a.right);
  // Without the fixed width, the longer text makes the wider tab.
  RecordingParent q;
  // The second parent shares the event log with p and has just cleared it. That does not matter
  // here, as only rectangles are compared.
  HWND free = MakeTabs(q, 0, {L"A", L"Ein langer Name"});
  SendMessageW(free, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&a));
  SendMessageW(free, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&b));
  EXPECT_GT(b.right - b.left, a.right - a.left + 40);
}

TEST(CcTab, MultilineWrapsAndKeepsTheSelectedRowNextToThePage) {
  RecordingParent p;
  // Five captions do not fit side by side in 200 pixels, so the control has to wrap.
  HWND tab = MakeTabs(p, TCS_MULTILINE, {L"Allgemein", L"Erweitert", L"Wiedergabe", L"Bibliothek", L"Netzwerk"}, 200);
  int rows = static_cast<int>(SendMessageW(tab, TCM_GETROWCOUNT, 0, 0));
  // With a single row the comparisons of row positions below would mean nothing, so the test stops
  // here.
  ASSERT_GE(rows, 2);
  RECT first{};
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  RECT last{};
  SendMessageW(tab, TCM_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&last));
  // Item 0 is selected: its row is the bottom one.
  EXPECT_GT(first.top, last.top);
  // Selecting an item of another row brings that row down.
  POINT pt = CenterOf(tab, 4);
  Click(tab, pt.x, pt.y);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 4);
  // Selecting has moved the rows, so both rectangles must be read again. A larger top means a row
  // further down, nearer the page.
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  SendMessageW(tab, TCM_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&last));
  EXPECT_GT(last.top, first.top);
  // Rows are justified to the width.
  RECT client;
  GetClientRect(tab, &client);
  // Item 4 ends its row, so a justified row brings its right edge to within 4 pixels of the client
  // edge.
  EXPECT_GE(last.right, client.right - 4);
}

TEST(CcTab, SingleLineScrollsWithArrowsWhenTabsDoNotFit) {
  RecordingParent p;
  // Without TCS_MULTILINE the same five captions stay in one row, and at 160 pixels the control
  // has to show its scroll arrows.
  HWND tab = MakeTabs(p, 0, {L"Allgemein", L"Erweitert", L"Wiedergabe", L"Bibliothek", L"Netzwerk"}, 160);
  EXPECT_EQ(SendMessageW(tab, TCM_GETROWCOUNT, 0, 0), 1);
  RECT before{};
  // Item 1 serves as the marker: scrolling right must move its left edge further left. Its top
  // also gives the height at which to click the arrow.
  SendMessageW(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&before));
  RECT client;
  GetClientRect(tab, &client);
  // The right arrow is the rightmost button of the row.
  Click(tab, client.right - 8, before.top + 6);
  RECT after{};
  SendMessageW(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&after));
  EXPECT_LT(after.left, before.left);
  // A click on the arrow is not a click on a tab.
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  // Selecting the last one by keyboard scrolls it into view.
  SetFocus(tab);
  Key(VK_END);
  RECT lastRect{};
  SendMessageW(tab, TCM_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&lastRect));
  // The last 32 pixels of the row are left to the arrows, so a tab that reached further would be
  // partly covered.
  EXPECT_LE(lastRect.right, client.right - 32);
  TCHITTESTINFO hit{};
  hit.pt = POINT{(lastRect.left + lastRect.right) / 2, (lastRect.top + lastRect.bottom) / 2};
  EXPECT_EQ(SendMessageW(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 4);
  EXPECT_EQ(hit.flags, TCHT_ONITEMLABEL);
  // A point near the bottom left corner lies in the page area, where no tab can be hit.
  hit.pt = POINT{5, client.bottom - 5};
  EXPECT_EQ(SendMessageW(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
  EXPECT_EQ(hit.flags, TCHT_NOWHERE);
}

TEST(CcTab, OwnerDrawGetsEachItemWithItsValue) {
  RecordingParent p;
  HWND tab = MakeTabs(p, TCS_OWNERDRAWFIXED, {L"Eins", L"Zwei"});
  p.Clear();
  Paint(p.hwnd());
  auto draws = p.Events(WM_DRAWITEM);
  // Stops the test on a wrong count, since both entries are indexed below.
  ASSERT_EQ(draws.size(), 2u) << Describe(draws);
  // The unselected tab is drawn first, the selected one over it.
  EXPECT_EQ(draws[0], (Event{WM_DRAWITEM, kId, 1, 101}));
  // The last two fields are the item index and its value from MakeTabs, so tab 0 carries 100.
  EXPECT_EQ(draws[1], (Event{WM_DRAWITEM, kId, 0, 100}));
  RECT r{};
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  // ParentProc uses COLOR_HIGHLIGHT only when ODS_SELECTED is set, so this colour shows that tab 0
  // was passed as selected.
  EXPECT_EQ(Pixel(tab, (r.left + r.right) / 2, (r.top + r.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT));
}

TEST(CcTab, SelectedTabRisesAboveTheOthers) {
  RecordingParent p;
  HWND tab = MakeTabs(p, 0, {L"Eins", L"Zwei"});
  Paint(p.hwnd());
  RECT sel{}, other{};
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&sel));
  SendMessageW(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&other));
  int midSel = (sel.left + sel.right) / 2, midOther = (other.left + other.right) / 2;
  // The selected tab's top edge is two pixels above the item rectangle.
  EXPECT_EQ(Pixel(tab, midSel, sel.top - 2), GetSysColor(COLOR_3DHIGHLIGHT));
  // The same height over the unselected tab still shows the background; its own top edge begins at
  // the item rectangle.
  EXPECT_EQ(Pixel(tab, midOther, other.top - 2), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(Pixel(tab, midOther, other.top), GetSysColor(COLOR_3DHIGHLIGHT));
  // Below the selected tab the page frame is open; below the other it is closed.
  EXPECT_EQ(Pixel(tab, midSel, sel.bottom), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(Pixel(tab, midOther, other.bottom), GetSysColor(COLOR_3DHIGHLIGHT));
  // Text is drawn inside the tab.
  RECT inner = other;
  // Shrinking by 4 pixels at the sides and 3 at top and bottom keeps the tab's edges out of the
  // count of dark text pixels.
  InflateRect(&inner, -4, -3);
  EXPECT_GT(CountDark(tab, inner), 5);
}

TEST(CcTab, ButtonsStyleDrawsThePushedButtonAndFocusIsSeparate) {
  RecordingParent p;
  HWND tab = MakeTabs(p, TCS_BUTTONS, {L"Eins", L"Zwei", L"Drei"});
  SetFocus(tab);
  Key(VK_RIGHT);
  // In button mode the arrows move the focus only.
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  // Focus and selection are separate here: focus is on 1 while 0 stays selected, until Space
  // selects the focused button.
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURFOCUS, 0, 0), 1);
  // Drops what VK_RIGHT logged, so the sequence below belongs to Space alone.
  p.Clear();
  Key(VK_SPACE);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(p.Codes(kId), (std::vector<UINT>{TCN_KEYDOWN, TCN_SELCHANGING, TCN_SELCHANGE}));
  Paint(p.hwnd());
  RECT r{};
  SendMessageW(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  // A pushed button is sunken (shadow at the top), the others raised.
  EXPECT_EQ(Pixel(tab, r.left + 6, r.top), GetSysColor(COLOR_3DSHADOW));
  SendMessageW(tab, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  // The raised button's highlight is looked for one row lower than the shadow of the pushed one.
  EXPECT_EQ(Pixel(tab, r.left + 6, r.top + 1), GetSysColor(COLOR_3DHIGHLIGHT));
}

}  // namespace
}  // namespace sonvera::commctrl::tests

namespace sonvera::commctrl::tests {
namespace {

// HTTRANSPARENT hands the mouse to the window beneath in the same thread, so controls lying under
// the page area can still be reached. The third case shows that the empty stretch of the tab row
// passes through as well.
TEST(CcTab, PointerPassesThroughAwayFromTheTabs) {
  RecordingParent p;
  HWND tab = p.Add(WC_TABCONTROLW, L"", 0, 10, 10, 300, 200, 31);
  TCITEMW it{};
  it.mask = TCIF_TEXT;
  it.pszText = const_cast<LPWSTR>(L"Seite");
  SendMessageW(tab, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
  RECT item{};
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  struct Case {
    POINT client;
    LRESULT hit;
  };
  const Case cases[] = {
      {{(item.left + item.right) / 2, (item.top + item.bottom) / 2}, HTCLIENT},
      {{150, 100}, HTTRANSPARENT},
      {{item.right + 40, item.top + 4}, HTTRANSPARENT},
  };
  for (const auto& c : cases) {
    // Works on a copy, because the hit test needs screen coordinates while the failure message
    // prints the client ones.
    POINT s = c.client;
    ClientToScreen(tab, &s);
    EXPECT_EQ(SendMessageW(tab, WM_NCHITTEST, 0, MAKELPARAM(s.x, s.y)), c.hit) << c.client.x << "," << c.client.y;
  }
}

}  // namespace
}  // namespace sonvera::commctrl::tests

namespace sonvera::commctrl::tests {
namespace {

TEST(CcTab, ImagesWidenTheTabAndAreDrawn) {
  RecordingParent p;
  HWND tab = p.Add(WC_TABCONTROLW, L"", 0, 10, 10, 300, 120, 31);
  TCITEMW it{};
  it.mask = TCIF_TEXT | TCIF_IMAGE;
  it.pszText = const_cast<LPWSTR>(L"Bild");
  it.iImage = 0;
  SendMessageW(tab, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
  // Measured before an image list is set: an image index alone takes no room yet.
  RECT plain{};
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&plain));
  HIMAGELIST images = ImageList_Create(12, 12, ILC_COLOR24, 1, 1);
  HDC screen = GetDC(nullptr);
  // Made from the screen DC to get a colour bitmap; a new memory DC would yield a monochrome one.
  HBITMAP bmp = CreateCompatibleBitmap(screen, 12, 12);
  ReleaseDC(nullptr, screen);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT all{0, 0, 12, 12};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(mem, &all, red);
  DeleteObject(red);
  // The bitmap must leave the DC first, since one that is still selected cannot be deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  ASSERT_EQ(ImageList_Add(images, bmp, nullptr), 0);
  // ImageList_Add copied the pixels into the list, so the bitmap is no longer needed.
  DeleteObject(bmp);
  EXPECT_EQ(SendMessageW(tab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images)), 0);
  RECT withImage{};
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&withImage));
  // The tab grows by the 12 pixel image plus a gap of 3.
  EXPECT_EQ(withImage.right - withImage.left, plain.right - plain.left + 12 + 3);
  Paint(p.hwnd());
  // The full image has 144 pixels; asking for more than 100 leaves some slack.
  EXPECT_GT(CountColor(tab, withImage, RGB(255, 0, 0)), 100) << "the 12x12 image is drawn";
  TCHITTESTINFO hit{};
  hit.pt = POINT{withImage.left + 8, (withImage.top + withImage.bottom) / 2};
  EXPECT_EQ(SendMessageW(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
  EXPECT_EQ(hit.flags, TCHT_ONITEMICON);
  // The control does not own the list, so it is detached before the list is destroyed; the control
  // itself lives until p goes.
  SendMessageW(tab, TCM_SETIMAGELIST, 0, 0);
  ImageList_Destroy(images);
}

}  // namespace
}  // namespace sonvera::commctrl::tests
