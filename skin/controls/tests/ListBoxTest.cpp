/*
 * Checks the skinned list box on real window messages: owner drawing, selection, notifications,
 * colours, fonts, and the skinned scroll bar beside it. The fixture owns a parent window that
 * records the notification codes left for it, and a list that Make creates and fills. Input is
 * simulated on the screen and then pumped, since its effects come only when the queued messages
 * are dispatched. TearDown closes the windows before it lets go of the template file and the
 * shared tables.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/ListBox.h"
#include "skin/controls/ScrollBar.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/StringAndIntTable.h"

namespace {

namespace hl = sonvera::win32::user::headless;
using sonvera::gdi::testing::ClientPixel;

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    // A message taken during pre-translation is finished and must not be dispatched a second time.
    if (CWnd::WalkPreTranslateTree(nullptr, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// The list's notifications the parent gets to handle.
class Parent : public CWnd {
 public:
  std::vector<WORD> codes;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // The base class goes first, since that is where the list can claim its own notification. Only
    // codes nobody handled are recorded, and an lParam of 0 is left out because such a command
    // comes from a menu or accelerator rather than a control.
    const BOOL handled = CWnd::OnCommand(wParam, lParam);
    if (!handled && lParam != 0) codes.push_back(HIWORD(wParam));
    return handled;
  }
};

std::wstring TemplateFolder() {
  std::wstring program = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  if (!program.empty() && program.back() != L'\\') program += L'\\';
  return program + L"Skins\\Default\\OVGUI\\Templates\\";
}

constexpr int kId = 610;
constexpr POINT kParentOrigin = {50, 50};

class SkinListBox : public ::testing::Test {
 protected:
  void SetUp() override {
    COVStringAndIntTable::SetInstance(&table);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, kParentOrigin.x,
                                kParentOrigin.y, 400, 300, nullptr, nullptr));
  }
  void TearDown() override {
    hl::MouseButton(VK_LBUTTON, false, 1000, 1000);
    Pump();
    // Some tests never create this list or have destroyed it already, so the handle is checked
    // first.
    if (list.GetSafeHwnd()) list.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    // The cache can drop the template file only once the fixture no longer holds it, so the
    // pointer is reset before the unused files are released.
    file.reset();
    ReleaseUnusedTemplateFiles();
    ClearSharedIniReaders();
    // The table is a member of the fixture, so the global pointer must not outlive it.
    COVStringAndIntTable::SetInstance(nullptr);
  }
  void Make(unsigned flags, int items) {
    // LBS_NOINTEGRALHEIGHT keeps the height at exactly 200 pixels, so rows of 20 pixels give ten
    // visible items, a count the scroll bar tests rely on.
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, CRect(10, 20, 110, 220), &parent,
                            kId));
    list.SetFlags(flags);
    list.SetItemHeight(0, 20);
    for (int i = 0; i < items; ++i) list.AddString((L"item " + std::to_wstring(i)).c_str());
    Pump();
    parent.codes.clear();
  }
  void LoadSkin() {
    ASSERT_TRUE(GetTemplateFileCache(&file, TemplateFolder().c_str(), L"ListBox.ini", true, {}));
    ASSERT_TRUE(file);
  }
  // Clicks item i (items of 20 pixels) in screen coordinates.
  void ClickItem(int i) {
    RECT w{};
    list.GetWindowRect(&w);
    // Aims at the middle of a row: item 2 is hit at 2 * 20 + 10 = 50 pixels below the top. The
    // index counts from the first visible row, so the list must not be scrolled.
    hl::Click(VK_LBUTTON, w.left + 30, w.top + i * 20 + 10);
    Pump();
  }

  COVStringAndIntTable table;
  std::shared_ptr<COVControlTemplateCacheEntry> file;
  Parent parent;
  COV_ListBox list;
};

// Make asks for neither of these styles, so the list adds them itself. LBS_HASSTRINGS is what
// keeps the item text readable in an owner-drawn list.
TEST_F(SkinListBox, CreationMakesTheListOwnerDrawn) {
  Make(0, 3);
  EXPECT_EQ(list.GetStyle() & (LBS_OWNERDRAWFIXED | LBS_HASSTRINGS), static_cast<DWORD>(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS));
  CString text;
  list.GetText(1, text);
  EXPECT_EQ(std::wstring(text), L"item 1");
}

TEST_F(SkinListBox, MouseAndKeyboardSelectWithNotificationsInOrder) {
  struct Case {
    const char* what;
    unsigned flags;
    std::vector<WORD> afterClick, afterKeys;
  } cases[] = {
      {"plain", 0, {LBN_SETFOCUS, LBN_SELCHANGE}, {LBN_SELCHANGE, LBN_SELCHANGE}},
      {"kept by the list", OVL_FLG_REFLECT_TO_PARENT, {LBN_SETFOCUS}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The second case needs a new list with other flags. The focus goes back to the parent as
    // well, otherwise the click would not bring LBN_SETFOCUS again.
    if (list.GetSafeHwnd()) list.DestroyWindow();
    ::SetFocus(parent.m_hWnd);
    Make(c.flags, 8);
    ClickItem(2);
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(parent.codes, c.afterClick);
    parent.codes.clear();
    for (UINT vk : {VK_DOWN, VK_DOWN}) {
      hl::Key(vk, true);
      hl::Key(vk, false);
      Pump();
    }
    // The selection moves from 2 to 4 in both cases; the flag changes who gets the notifications,
    // not what the input does.
    EXPECT_EQ(list.GetCurSel(), 4);
    EXPECT_EQ(parent.codes, c.afterKeys);
  }
}

TEST_F(SkinListBox, ItemsAreDrawnInTheColoursOfTheirState) {
  Make(0, 4);
  list.SetColors(RGB(1, 2, 3), RGB(240, 240, 200), RGB(250, 250, 250), RGB(200, 30, 30));
  list.SetCurSel(1);
  list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // With rows of 20 pixels, y = 10 is item 0 and y = 30 is item 1. Four items end at 80, so y =
  // 190 shows bare background.
  struct Probe {
    int x, y;
    COLORREF colour;
  } probes[] = {
      {95, 10, RGB(240, 240, 200)},  // item 0, right of its text
      {95, 30, RGB(200, 30, 30)},    // item 1, selected
      {95, 190, RGB(240, 240, 200)},  // below the items: the erased background
  };
  for (const Probe& p : probes) EXPECT_EQ(ClientPixel(list.m_hWnd, p.x, p.y), p.colour) << p.y;
  // Text pixels of the selected item are its text colour somewhere.
  bool selectedText = false;
  for (int x = 0; x < 40 && !selectedText; ++x)
    for (int y = 20; y < 40 && !selectedText; ++y) selectedText = ClientPixel(list.m_hWnd, x, y) == RGB(250, 250, 250);
  EXPECT_TRUE(selectedText);
}

TEST_F(SkinListBox, SystemHighlightUnlessColoursAreSet) {
  Make(0, 2);
  EXPECT_EQ(list.GetSelectedTextColor(), ::GetSysColor(COLOR_HIGHLIGHTTEXT));
  EXPECT_EQ(list.GetSelectedBackgroundColor(), ::GetSysColor(COLOR_HIGHLIGHT));
  list.SetCurSel(0);
  list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(ClientPixel(list.m_hWnd, 95, 10), ::GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(SkinListBox, ColourRequestsShareOneBrushUntilTheColoursChange) {
  Make(0, 1);
  HDC dc = ::GetDC(list.m_hWnd);
  // Windows asks the parent for a list's colours, so the request goes there, and the answer has to
  // come back from the list.
  auto ask = [&] {
    return reinterpret_cast<HBRUSH>(
        parent.SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(list.m_hWnd)));
  };
  list.SetColors(RGB(9, 9, 9), RGB(10, 200, 10), 0, 0);
  HBRUSH first = ask();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ask(), first);
  EXPECT_EQ(::GetTextColor(dc), RGB(9, 9, 9));
  EXPECT_EQ(::GetBkColor(dc), RGB(10, 200, 10));
  LOGBRUSH lb{};
  ASSERT_EQ(::GetObjectW(first, sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
  EXPECT_EQ(lb.lbColor, RGB(10, 200, 10));
  list.SetColors(0, RGB(20, 20, 220), 0, 0);
  // Looked at before the next request, because a new brush could be given the freed handle value.
  EXPECT_EQ(::GetObjectType(first), 0u);  // deleted with the old colours
  HBRUSH second = ask();
  ASSERT_EQ(::GetObjectW(second, sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
  EXPECT_EQ(lb.lbColor, RGB(20, 20, 220));
  ::ReleaseDC(list.m_hWnd, dc);
}

TEST_F(SkinListBox, ANewFontReplacesAndFreesTheOldOne) {
  Make(0, 2);
  LOGFONTW lf{};
  lf.lfHeight = -12;
  wcscpy(lf.lfFaceName, L"Arial");
  ASSERT_TRUE(list.SetFont(&lf));
  // The list owns the font it makes from the LOGFONT. WM_GETFONT must name the same handle, and
  // the next SetFont frees it.
  HFONT first = list.GetListFont();
  EXPECT_EQ(reinterpret_cast<HFONT>(list.SendMessage(WM_GETFONT, 0, 0)), first);
  lf.lfHeight = -16;
  ASSERT_TRUE(list.SetFont(&lf));
  EXPECT_NE(list.GetListFont(), first);
  EXPECT_EQ(::GetObjectType(first), 0u);
  EXPECT_EQ(reinterpret_cast<HFONT>(list.SendMessage(WM_GETFONT, 0, 0)), list.GetListFont());
  // A null description is refused and the font set before stays in use, as the measurement below
  // shows.
  EXPECT_FALSE(list.SetFont(nullptr));
  // The widest item in that font.
  HDC dc = ::GetDC(list.m_hWnd);
  HGDIOBJ old = ::SelectObject(dc, list.GetListFont());
  SIZE size{};
  ::GetTextExtentPoint32W(dc, L"item 0", 6, &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(list.m_hWnd, dc);
  EXPECT_EQ(list.GetMaxItemTextWidth(), size.cx);
  // Guards against both sides agreeing on an empty or failed measurement.
  EXPECT_GT(size.cx, 20);
}

TEST_F(SkinListBox, ScrollBarRectanglesBesideTheList) {
  Make(0, 1);
  RECT r{};
  // Here true asks for the horizontal bar, while in CreateScrollBar and GetScrollBar true means
  // the vertical one. The rectangles are in the parent's coordinates: 15 pixels thick, directly
  // below the list at y = 220 and directly right of it at x = 110.
  list.GetScrollBarRect(true, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 220);
  EXPECT_EQ(r.right, 110);
  EXPECT_EQ(r.bottom, 235);
  list.GetScrollBarRect(false, &r);
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 125);
  EXPECT_EQ(r.bottom, 220);
}

TEST_F(SkinListBox, SkinnedVerticalBarFollowsTheList) {
  LoadSkin();
  std::shared_ptr<COVControlTemplateCacheEntry> bars;
  ASSERT_TRUE(GetTemplateFileCache(&bars, TemplateFolder().c_str(), L"ScrollBar.ini", true, {}));
  const auto* bar = bars->FindRecord<COVScrollBarTemplate>(L"DefaultScrollBarV");
  ASSERT_NE(bar, nullptr);
  Make(OVL_FLG_OV_VSCROLLBAR, 0);
  ASSERT_TRUE(list.CreateScrollBar(true, bar));
  COV_ScrollBar* v = list.GetScrollBar(true);
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(list.CreateScrollBar(true, nullptr));
  // A bar the flags do not ask for is no failure, so the call succeeds without making one; a
  // missing template for a wanted bar is a failure.
  EXPECT_TRUE(list.CreateScrollBar(false, bar));  // no horizontal flag: nothing made
  EXPECT_EQ(list.GetScrollBar(false), nullptr);
  auto info = [&] {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    v->GetScrollInfo(&si, SIF_ALL);
    return si;
  };
  list.UpdateScrollBars();
  SCROLLINFO si = info();
  EXPECT_EQ(si.nMin, 0);
  EXPECT_LE(si.nMax, 0);  // the list hands over 0..-1; the native bar keeps an empty range
  EXPECT_EQ(si.nPage, 1u);
  EXPECT_EQ(si.nPos, 0);
  for (int i = 0; i < 30; ++i) list.AddString((L"row " + std::to_wstring(i)).c_str());
  list.UpdateScrollBars();
  si = info();
  EXPECT_EQ(si.nMax, 29);
  EXPECT_EQ(si.nPage, 10u);  // 200 pixels of 20-pixel items
  // A selection change far down scrolls the list, and the bar follows.
  list.SetFocus();
  Pump();
  // End selects item 29, which lies below the ten visible rows, so the list has to scroll to show
  // it.
  hl::Key(VK_END, true);
  hl::Key(VK_END, false);
  Pump();
  EXPECT_EQ(list.GetCurSel(), 29);
  EXPECT_EQ(info().nPos, list.GetTopIndex());
  EXPECT_GT(list.GetTopIndex(), 0);
  // The bar's own button scrolls the list back up a row.
  const int top = list.GetTopIndex();
  ASSERT_NE(v->GetButton(true), nullptr);
  RECT button{};
  v->GetButton(true)->GetWindowRect(&button);
  hl::Click(VK_LBUTTON, (button.left + button.right) / 2, (button.top + button.bottom) / 2);
  Pump();
  EXPECT_EQ(list.GetTopIndex(), top - 1);
  EXPECT_EQ(info().nPos, top - 1);
  // The bar moves with the list.
  list.MoveWindow(30, 40, 100, 100);
  RECT w{};
  v->GetWindowRect(&w);
  ::MapWindowPoints(nullptr, parent.m_hWnd, reinterpret_cast<POINT*>(&w), 2);
  EXPECT_EQ(w.left, 130);
  EXPECT_EQ(w.top, 40);
  EXPECT_EQ(w.bottom, 140);
  // The list is now 100 pixels high, which leaves room for 100 / 20 = 5 rows on a page.
  EXPECT_EQ(info().nPage, 5u);
  bars.reset();
}

// Whether the bar moves its thumb itself or only reports the arrow to the
// list, one click on an arrow is one row.
TEST_F(SkinListBox, EachArrowClickOfTheSkinnedBarScrollsOneRow) {
  std::shared_ptr<COVControlTemplateCacheEntry> bars;
  ASSERT_TRUE(GetTemplateFileCache(&bars, TemplateFolder().c_str(), L"ScrollBar.ini", true, {}));
  const auto* bar = bars->FindRecord<COVScrollBarTemplate>(L"DefaultScrollBarV");
  ASSERT_NE(bar, nullptr);
  // With the flag the bar leaves its thumb alone and only reports the click. If the bar and the
  // list both acted on one click, the index would go from 5 to 7 instead of 6.
  for (unsigned extra : {0u, static_cast<unsigned>(OVSB_FLAG_NOINTERNALUPDATE)}) {
    SCOPED_TRACE(extra);
    // A copy, because the record belongs to the cached template file and the added flag must not
    // reach its other users.
    COVScrollBarTemplate t = *bar;
    t.flags |= extra;
    COV_ListBox box;
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, CRect(10, 20, 110, 220),
                           &parent, kId));
    box.SetFlags(OVL_FLG_OV_VSCROLLBAR);
    box.SetItemHeight(0, 20);
    for (int i = 0; i < 30; ++i) box.AddString((L"row " + std::to_wstring(i)).c_str());
    ASSERT_TRUE(box.CreateScrollBar(true, &t));
    COV_ScrollBar* v = box.GetScrollBar(true);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->COV_ControlBase::GetFlags() & OVSB_FLAG_NOINTERNALUPDATE, extra);
    // Starting in the middle of the 30 rows leaves room to scroll both ways, so neither end can
    // hide a wrong step.
    box.SetTopIndex(5);
    box.UpdateScrollBars();
    Pump();
    ASSERT_EQ(box.GetTopIndex(), 5);
    auto click = [&](bool less) {
      RECT b{};
      v->GetButton(less)->GetWindowRect(&b);
      hl::Click(VK_LBUTTON, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
      Pump();
    };
    ASSERT_NE(v->GetButton(false), nullptr);
    ASSERT_NE(v->GetButton(true), nullptr);
    click(false);
    EXPECT_EQ(box.GetTopIndex(), 6);
    click(false);
    EXPECT_EQ(box.GetTopIndex(), 7);
    click(true);
    EXPECT_EQ(box.GetTopIndex(), 6);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    ASSERT_TRUE(v->GetScrollInfo(&si, SIF_ALL));
    EXPECT_EQ(si.nPos, 6);
    box.DestroyWindow();
    Pump();
  }
  bars.reset();
}

TEST_F(SkinListBox, ApplyTemplateFailsForNullParentOrRecord) {
  COVListBoxTemplate record;
  record.options = OVL_OPT_CREATE;
  EXPECT_FALSE(list.ApplyTemplate(nullptr, kId, &record));
  EXPECT_FALSE(list.ApplyTemplate(&parent, kId, nullptr));
  record.options = OVL_OPT_SUBCLASS;
  // No child of the parent has the id 4711, so there is no window to take over.
  EXPECT_FALSE(list.ApplyTemplate(&parent, 4711, &record));
  EXPECT_EQ(list.GetSafeHwnd(), nullptr);
  // A bar the flags ask for without a template fails the set-up.
  record.options = OVL_OPT_CREATE | OVL_OPT_INIT | OVL_OPT_OVSCROLLBARS;
  record.flags = OVL_FLG_OV_VSCROLLBAR;
  COVDesignerApplyInfo placement;
  placement.position = RECT{10, 10, 100, 100};
  placement.style = WS_VISIBLE;
  EXPECT_FALSE(list.ApplyTemplate(&parent, kId, &record, &placement));
}

TEST_F(SkinListBox, DefaultTemplateDrawsSkinColoursAndFont) {
  LoadSkin();
  const auto* record = file->FindRecord<COVListBoxTemplate>(L"DefaultListBox");
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(COV_ListBox::RegisterWithDesigner());
  // The control comes from the registered factory by name, and the test owns it: the window is
  // destroyed first and the object deleted after that.
  CWnd* made = CreateDesignerControl(L"COV_ListBox");
  auto* designed = dynamic_cast<COV_ListBox*>(made);
  ASSERT_NE(designed, nullptr);
  COVDesignerApplyInfo info;
  info.options = OVL_OPT_CREATE | OVL_OPT_MOVEWINDOW;
  info.position = RECT{20, 20, 180, 200};
  info.style = WS_VISIBLE | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
  ASSERT_TRUE(designed->ApplyDesignerTemplate(&parent, kId, const_cast<COVListBoxTemplate*>(record), info));
  EXPECT_NE(designed->GetListFont(), nullptr);
  EXPECT_EQ(designed->GetItemHeight(0), 18);
  for (const wchar_t* s : {L"Alpha", L"Beta", L"Gamma"}) designed->AddString(s);
  designed->SetCurSel(1);
  parent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  HWND h = designed->m_hWnd;
  // The template's rows are 18 pixels high, so y = 9 is the first row, y = 27 the selected second
  // one, and three items end at 54. x = 150 lies right of the short texts.
  EXPECT_EQ(ClientPixel(h, 150, 9), RGB(22, 24, 30));    // clrField
  EXPECT_EQ(ClientPixel(h, 150, 27), RGB(40, 100, 180));  // clrSelection
  EXPECT_EQ(ClientPixel(h, 150, 150), RGB(22, 24, 30));   // below the items
  bool text = false;
  // Glyph edges may be smoothed, so it is enough that one pixel in the first row has the exact
  // text colour.
  for (int x = 0; x < 50 && !text; ++x)
    for (int y = 0; y < 18 && !text; ++y) text = ClientPixel(h, x, y) == RGB(220, 224, 232);
  EXPECT_TRUE(text);
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(parent.m_hWnd, sonvera::testing::ScreenshotPath("listbox-default-skin.png")));
  designed->DestroyWindow();
  delete made;
  UnregisterControlFactory(L"COV_ListBox");
}

}  // namespace
