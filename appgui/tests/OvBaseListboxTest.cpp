// The base list-box adapter in headless windows: keyboard actions, OLE drag
// re-entry, drops, skin colours and the incremental search.
#include "appgui/OvBaseListbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appgui/tests/AppGuiTestSupport.h"
#include "config/IniFile.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/kernel/Sync.h"

namespace {

// A row that serves its text for column 0 and null for other columns. Whether it can be selected
// is fixed at construction, so a test can place a row that the search has to pass over.
class RowItem : public COV_OVTLCViewItem {
 public:
  explicit RowItem(LPCWSTR text, bool selectable = true) : m_selectable(selectable) { SetText(text); }
  LPCWSTR GetColumnTextPtr(int column) override { return column == 0 ? static_cast<LPCWSTR>(m_text) : nullptr; }
  bool IsSelectable() override { return m_selectable; }
  bool m_selectable;
};

// Keeps the last pair of colours and counts the calls, because a colour of 0 alone would not tell
// "set to black" from "not set".
struct Colours : IJorvoHighlightColours {
  void SetHighlightColours(COLORREF a, COLORREF p) override {
    active = a;
    passive = p;
    ++calls;
  }
  COLORREF active = 0;
  COLORREF passive = 0;
  int calls = 0;
};

// The real adapter with its overridable hooks replaced by recorders. The context menu still runs
// the base code after its point is noted, so side effects of the base stay under test.
class TestList : public COvBaseListbox_Jorvo {
 public:
  bool OnContextMenu(POINT point) override {
    menuPoints.push_back(point);
    return COvBaseListbox_Jorvo::OnContextMenu(point);
  }
  bool GetDragDataObject(COvDataObject_Jorvo** data, int) override {
    // Counted before the refusal, so an attempt that gets no data shows up as well.
    ++dataAsked;
    if (!supplyData) return false;
    *data = new COvDataObject_Jorvo();
    return true;
  }
  // Takes the place of the modal OLE loop and returns at once. The call to GetDragCursor inside it
  // re-enters the adapter while its drag is still running; if that were not held back, the data
  // would be asked for again and the loop would nest without end.
  DROPEFFECT RunDragLoop(COvDataObject_Jorvo*, DWORD effects) override {
    loopEffects = effects;
    ++loops;
    GetDragCursor(nullptr);  // the control starts another drag inside the loop
    return DROPEFFECT_NONE;
  }
  // Grants a copy for whatever it is asked about. The noted item stays null until the first call,
  // which lets a test show that the hook was not consulted.
  HRESULT GetDropEffect(IDataObject*, POINT, COV_OVTLCViewItem* item, DWORD, int, DROPEFFECT* effect) override {
    effectItem = item;
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  int OnDropData(IDataObject*, POINT, COV_OVTLCViewItem* item) override {
    droppedOn = item;
    ++drops;
    return 1;
  }
  IJorvoHighlightColours* GetHighlightColourTarget() override { return &colours; }
  // The timer id belongs to the base class; zero means that no timer is running.
  bool AutoScrolling() const { return m_autoScrollTimer != 0; }

  std::vector<POINT> menuPoints;
  bool supplyData = false;
  int dataAsked = 0;
  int loops = 0;
  DWORD loopEffects = 0;
  COV_OVTLCViewItem* effectItem = nullptr;
  // Starts as a pointer that is neither null nor a row, so a drop on no item would differ from no
  // drop at all.
  COV_OVTLCViewItem* droppedOn = reinterpret_cast<COV_OVTLCViewItem*>(1);
  int drops = 0;
  Colours colours;
};

class AdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::OleInitialize(nullptr);  // as the application does at start
    // The parent is a visible window away from the screen's origin, so a mix-up of client and
    // screen coordinates changes the results. A failed assertion here skips the test body, but
    // TearDown still runs.
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300,
                                nullptr, nullptr));
    // Create answers 0 on success. The id 79 is passed again when a test attaches the view anew.
    ASSERT_EQ(list.Create(&parent, 79, 0, 0, 300, 200), 0);
    list.m_testKeys = 0;
  }
  // The template hook is shared by all lists and has to be reset, or it would reach into later
  // tests. The rows go while the list window still exists, and the child window goes before its
  // parent. The handles are checked because a failed set-up may have left no window.
  void TearDown() override {
    COvBaseListbox_Jorvo::ViewTemplateApplier() = nullptr;
    list.DeleteAllItems();
    if (list.GetSafeHwnd()) list.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
  }
  void Rows(const std::vector<std::wstring>& texts) {
    for (const auto& t : texts) ASSERT_TRUE(list.InsertItem(new RowItem(t.c_str()), nullptr, nullptr));
  }
  // The marker "(none)" keeps a missing selection apart from a selected row with empty text.
  std::wstring Selected() {
    COV_OVTLCViewItem* item = list.GetFirstSelectedItem();
    return item ? std::wstring(static_cast<LPCWSTR>(item->GetText())) : L"(none)";
  }
  CWnd parent;
  TestList list;
};

TEST_F(AdapterTest, TheControlWindowIsADropTargetWhileItsViewIsAttached) {
  EXPECT_TRUE(list.IsRegistered());
  EXPECT_TRUE(list.CanTakeKeys());
  ::ShowWindow(list.GetViewHwnd(), SW_HIDE);
  EXPECT_FALSE(list.CanTakeKeys());
  // Fetched before the detach, so that the very same view can be attached again.
  COV_OVTLCView* view = list.GetView();
  list.Attach(nullptr, 79, &parent);
  EXPECT_FALSE(list.IsRegistered());
  list.Attach(view, 79, &parent);
  EXPECT_TRUE(list.IsRegistered());
}

// The recorder is a plain function without an object, so what it sees goes into globals. It only
// overwrites them, which is why a test sets the id to 0 before each step that it wants to judge.
const wchar_t* g_shownText = nullptr;
UINT g_shownId = 0;
int RecordBox(const wchar_t* text, UINT id, UINT, int) {
  g_shownText = text;
  g_shownId = id;
  return 0;
}

// The fourth argument of OnTargetAction tells key down from key up. With an action in the last
// argument that action counts; with 0 there the key code in the first one decides.
TEST_F(AdapterTest, KeyboardActionsOfTheList) {
  Rows({L"a", L"b", L"c"});
  SetKeyTargetMessageBox(&RecordBox);
  // Select all on key down only; reported used both ways.
  EXPECT_TRUE(list.OnTargetAction(0, 1, 0, FALSE, CActiveKeyboardTarget::eSelectAll));
  EXPECT_EQ(list.GetSelectedCount(), 0);
  EXPECT_TRUE(list.OnTargetAction(0, 1, 0, TRUE, CActiveKeyboardTarget::eSelectAll));
  EXPECT_EQ(list.GetSelectedCount(), 3);
  // Cut is not possible here: message 64872, not used; its release is used.
  g_shownId = 0;
  EXPECT_FALSE(list.OnTargetAction(0, 1, 0, TRUE, CActiveKeyboardTarget::eCut));
  EXPECT_EQ(g_shownId, 64872u);
  // Without this reset the 64872 of the key down would still stand and hide whether the release
  // shows a message of its own.
  g_shownId = 0;
  EXPECT_TRUE(list.OnTargetAction(0, 1, 0, FALSE, CActiveKeyboardTarget::eCut));
  EXPECT_EQ(g_shownId, 0u);
  // Adding to the playlist end shows nothing.
  EXPECT_FALSE(list.OnTargetAction(0, 1, 0, TRUE, CActiveKeyboardTarget::eAddToPlaylistEnd));
  EXPECT_EQ(g_shownId, 0u);
  SetKeyTargetMessageBox(nullptr);
  // The context-menu key opens the current item's menu when released.
  list.SetCurrentItem(list.GetItemByIndex(1));
  // Key down is already claimed but opens nothing; the point is recorded on the release.
  EXPECT_TRUE(list.OnTargetAction(93, 1, 0, TRUE, 0));
  EXPECT_TRUE(list.menuPoints.empty());
  EXPECT_TRUE(list.OnTargetAction(93, 1, 0, FALSE, 0));
  ASSERT_EQ(list.menuPoints.size(), 1u);
  // The expected point is worked out from the row's rectangle after its change to screen
  // coordinates: a row with its corner at 50,66 would give a menu at 80,76.
  RECT rect{};
  ASSERT_TRUE(list.GetView()->GetItemRect(list.GetItemByIndex(1), &rect));
  list.GetView()->ClientToScreenRect(&rect);
  EXPECT_EQ(list.menuPoints[0].x, rect.left + 30);
  EXPECT_EQ(list.menuPoints[0].y, rect.top + 10);
  // Not in the screen mode.
  COvBaseListbox_Jorvo::ScreenModeQuery() = [] { return true; };
  // The key still counts as used, yet the number of recorded points stays at 1.
  EXPECT_TRUE(list.OnTargetAction(93, 1, 0, FALSE, 0));
  COvBaseListbox_Jorvo::ScreenModeQuery() = nullptr;
  EXPECT_EQ(list.menuPoints.size(), 1u);
  // Other keys are not used on release.
  EXPECT_FALSE(list.OnTargetAction(VK_DOWN, 1, 0, FALSE, 0));
}

// The first call finds no data and stops before the loop. The second gets data, runs the loop
// once, and the nested call inside it returns without asking for data, so the counts end at 2
// requests and 1 loop.
TEST_F(AdapterTest, ADragStartedDuringTheListsOwnOleDragStartsNoSecondOne) {
  EXPECT_EQ(list.GetDragCursor(nullptr), 0u);
  EXPECT_EQ(list.dataAsked, 1);
  EXPECT_EQ(list.loops, 0);
  list.supplyData = true;
  EXPECT_EQ(list.GetDragCursor(nullptr), 0u);
  EXPECT_EQ(list.dataAsked, 2);  // the nested start asked nothing
  EXPECT_EQ(list.loops, 1);
  // The scroll flag in the top bit together with copy, move and link, 1 + 2 + 4.
  EXPECT_EQ(list.loopEffects, 0x80000007u);
  // The control is told to end its own drag.
  MSG m;
  bool posted = false;
  // The filter takes only button releases out of the queue and leaves other messages alone. An
  // lParam of -1 tells the adapter's own message from a release that carries a pointer position.
  while (PeekMessageW(&m, list.GetViewHwnd(), WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE))
    posted = posted || m.lParam == static_cast<LPARAM>(-1);
  EXPECT_TRUE(posted);
}

TEST_F(AdapterTest, DropsOfTheProgramsDataGoToTheListAndOthersAreOnlyAnswered) {
  Rows({L"a", L"b"});
  RECT rect{};
  ASSERT_TRUE(list.GetView()->GetItemRect(list.GetItemByIndex(1), &rect));
  list.GetView()->ClientToScreenRect(&rect);
  // A point inside the second row, in screen coordinates as OLE passes them.
  const POINT over{rect.left + 5, rect.top + 2};
  auto* own = new COvDataObject_Jorvo();
  auto* other = new COleDataSource();
  DROPEFFECT effect = DROPEFFECT_COPY;
  // For data of another kind the list asks no hook and answers by the effect that comes in: copy
  // gives S_OK, none gives E_FAIL.
  EXPECT_EQ(list.OnDropTargetDragOver(other->GetInterface(), 0, over, &effect), S_OK);
  effect = DROPEFFECT_NONE;
  EXPECT_EQ(list.OnDropTargetDragOver(other->GetInterface(), 0, over, &effect), E_FAIL);
  EXPECT_EQ(list.effectItem, nullptr);
  // The effect still holds none from the call before, so the copy checked next must have come from
  // GetDropEffect.
  EXPECT_EQ(list.OnDropTargetDragOver(own->GetInterface(), 0, over, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_COPY));
  EXPECT_EQ(list.effectItem, list.GetItemByIndex(1));
  EXPECT_EQ(list.GetDropItem(), list.GetItemByIndex(1));
  // The drop with foreign data does not reach OnDropData, although the pointer is over a row.
  list.OnDropTargetDrop(other->GetInterface(), &effect, over);
  EXPECT_EQ(list.drops, 0);
  list.OnDropTargetDrop(own->GetInterface(), &effect, over);
  EXPECT_EQ(list.drops, 1);
  EXPECT_EQ(list.droppedOn, list.GetItemByIndex(1));
  // The remembered row is given up by the drop; otherwise it would stay marked as the drop place.
  EXPECT_EQ(list.GetDropItem(), nullptr);
  // Both objects are counted OLE sources, so they are released and not deleted.
  own->ExternalRelease();
  other->ExternalRelease();
}

TEST_F(AdapterTest, TheAutoScrollTimerOfAnOutsideDragStopsOnceTheButtonIsUp) {
  Rows({L"a"});
  auto* other = new COleDataSource();
  DROPEFFECT effect = DROPEFFECT_COPY;
  // A point far outside the list starts the timer even though the data is not the program's own.
  list.OnDropTargetDragOver(other->GetInterface(), 0, POINT{5000, 5000}, &effect);
  EXPECT_TRUE(list.AutoScrolling());
  // The button came up without a drop; the pointer is back over the rows,
  // where the base's timer would only count the hover.
  RECT rect{};
  ASSERT_TRUE(list.GetView()->GetItemRect(list.GetItemByIndex(0), &rect));
  list.GetView()->ClientToScreenRect(&rect);
  ::SetCursorPos(rect.left + 5, rect.top + 2);
  // The value is negative while the button is down, so this makes sure that the timer call below
  // meets a released button.
  ASSERT_GE(GetAsyncKeyState(VK_LBUTTON), 0);
  // Called directly, so the test does not have to wait for a real timer message.
  list.OnTimer(1);
  EXPECT_FALSE(list.AutoScrolling());
  other->ExternalRelease();
}

// ---- skin colours ---------------------------------------------------------------------------------

std::unique_ptr<COVIniFile> SkinIni(const std::string& body) {
  // The colours go through a real file because COVIniFile opens its input by path.
  const std::string folder = appguitest::MakeFolder("lbadapter");
  appguitest::WriteText(folder + "Surface.ini", body);
  return std::make_unique<COVIniFile>(appguitest::Mapped(folder + "Surface.ini").c_str());
}

// The numbers fill the colour from the low byte up, so 10,20,30,40 puts 40 in the top byte. A
// missing fourth number leaves 0 there, and several blanks count as one separator. 300 is cut to
// 300 - 256 = 44. A key that is empty or missing gives false and leaves the caller's 7 as it was.
TEST(SkinColourTest, FourNumbersByCommasOrBlanksWithRedGreenBlueCutToEightBits) {
  auto ini = SkinIni("[list]\na=10,20,30,40\nb=10 20  30\nc=300,0,0,255\nd=\n");
  struct Case {
    const wchar_t* key;
    bool read;
    COLORREF colour;
  } cases[] = {
      {L"a", true, 10u | 20u << 8 | 30u << 16 | 40u << 24},
      {L"b", true, 10u | 20u << 8 | 30u << 16},
      {L"c", true, 44u | 255u << 24},
      {L"d", false, 7},
      {L"missing", false, 7},
  };
  for (const Case& c : cases) {
    COLORREF colour = 7;
    EXPECT_EQ(COvBaseListbox_Jorvo::ReadSkinColour(ini.get(), L"list", c.key, &colour), c.read) << c.key;
    EXPECT_EQ(colour, c.colour) << c.key;
  }
  // With no ini file the answer comes before the output is written, so the output pointer may be
  // null too.
  EXPECT_FALSE(COvBaseListbox_Jorvo::ReadSkinColour(nullptr, L"list", L"a", nullptr));
}

// One colour given alone serves for both states: passive 5,6,7,8 without an active one sets both
// to 0x08070605. With neither key the target is not called at all.
TEST(TemplateCreationTest, HighlightColoursFromTheTemplateSection) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"p", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  struct Case {
    const char* section;
    int calls;
    COLORREF active, passive;
  } cases[] = {
      {"[tpl]\nhiliteActiveColor=1,2,3,4\nhilitePassiveColor=5,6,7,8\n", 1, 0x04030201u, 0x08070605u},
      {"[tpl]\nhilitePassiveColor=5,6,7,8\n", 1, 0x08070605u, 0x08070605u},
      {"[tpl]\nhiliteActiveColor=1,2,3,4\n", 1, 0x04030201u, 0x04030201u},
      {"[tpl]\nother=1\n", 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Accepts only an existing view and the name "tpl", so creation succeeds only if the view is
    // made before the template is applied and the name is passed on unchanged.
    COvBaseListbox_Jorvo::ViewTemplateApplier() = [](COV_OVTLCView* view, COVIniFile*, const wchar_t* name) {
      return view != nullptr && std::wstring(name) == L"tpl";
    };
    // A fresh list for each case, so the count of colour calls starts at 0.
    TestList list;
    auto ini = SkinIni(c.section);
    EXPECT_TRUE(list.CreateFromTemplate(&parent, 5, RECT{0, 0, 200, 100}, L"tpl", ini.get()));
    EXPECT_EQ(list.colours.calls, c.calls) << c.section;
    EXPECT_EQ(list.colours.active, c.active) << c.section;
    EXPECT_EQ(list.colours.passive, c.passive) << c.section;
    list.DestroyWindow();
  }
  // Until the skin layer connects the template reader, a template fails.
  COvBaseListbox_Jorvo::ViewTemplateApplier() = nullptr;
  TestList unconnected;
  auto ini = SkinIni("[tpl]\n");
  EXPECT_FALSE(unconnected.CreateFromTemplate(&parent, 5, RECT{0, 0, 200, 100}, L"tpl", ini.get()));
  unconnected.DestroyWindow();
  parent.DestroyWindow();
}

// ---- incremental search ---------------------------------------------------------------------------

TEST_F(AdapterTest, IncrementalSearchOverTheSortColumn) {
  struct Case {
    const char* name;
    std::vector<std::wstring> rows;  // in display order
    bool descending;
    std::wstring typed;              // characters typed within the time-out
    std::wstring expected;
    bool found;
  } cases[] = {
      {"two letters, case ignored", {L"aa", L"Ab", L"abc", L"b", L"c"}, false, L"AB", L"Ab", true},
      {"first of several matches", {L"a", L"b1", L"b2", L"b3", L"b4", L"c"}, false, L"b", L"b1", true},
      {"the last row", {L"a", L"b", L"c"}, false, L"c", L"c", true},
      {"the first row", {L"a", L"b", L"c", L"d"}, false, L"a", L"a", true},
      {"no match: nearest row", {L"a", L"c", L"e"}, false, L"d", L"e", true},
      {"beyond every row", {L"a", L"b"}, false, L"z", L"b", true},
      {"descending order", {L"e", L"d", L"c", L"b", L"a"}, true, L"b", L"b", true},
      {"digits", {L"1", L"2", L"30", L"31"}, false, L"31", L"31", true},
      {"not a letter or digit", {L"a", L"b"}, false, L"-", L"(none)", false},
      {"one row", {L"x"}, false, L"x", L"x", true},
  };
  for (const Case& c : cases) {
    // Also removes the selection of the case before, which could otherwise pass for a result.
    list.DeleteAllItems();
    Rows(c.rows);
    // The rows are given in the sort's order already.
    list.SetSortColumn(0, c.descending);
    // The long time-out keeps a slow run from splitting the typed text into two searches. A new
    // object for each case starts with nothing typed.
    CListIncrementalSearch search(&list, 60000);
    bool found = false;
    for (wchar_t ch : c.typed) found = search.OnChar(ch);
    // Gathered only for the failure message below.
    std::wstring order;
    for (int i = 0; i < list.GetElementCount(); ++i) order += static_cast<LPCWSTR>(list.GetItemByIndex(i)->GetText());
    EXPECT_EQ(list.IsSortDescending(), c.descending) << c.name;
    EXPECT_EQ(found, c.found) << c.name << " " << std::string(order.begin(), order.end());
    EXPECT_EQ(Selected(), c.expected) << c.name;
  }
}

TEST_F(AdapterTest, KeysAreMappedToCharactersAndOnlyLettersAndDigitsSearch) {
  Rows({L"a", L"b", L"c"});
  CListIncrementalSearch search(&list, 1000);
  // The key code of a letter is its capital, and the row "c" is found because case is ignored.
  EXPECT_TRUE(search.OnKey('C'));
  EXPECT_EQ(Selected(), L"c");
  // The blank is a character but no letter or digit, and the arrow key yields no character.
  // Neither may change the typed text, which is checked afterwards.
  EXPECT_FALSE(search.OnKey(VK_SPACE));
  EXPECT_FALSE(search.OnKey(VK_LEFT));
  EXPECT_EQ(search.m_strTyped, CString(L"C"));  // the layout maps the key to its capital
}

TEST_F(AdapterTest, AReleaseOnTheListMakesItTheActiveTarget) {
  struct Other : CActiveKeyboardTarget {
    bool OnTargetAction(UINT, UINT, UINT, BOOL, int) override { return false; }
  } other;
  CActiveKeyTragetAggregator aggregator;
  aggregator.AddTarget(&other, 0);
  aggregator.AddTarget(&list, 1);
  aggregator.SetActiveTarget(&other);
  // The release and the context menu each have to activate the list by themselves, so the other
  // target is made active again in between.
  list.OnLeftButtonUp(POINT{1, 1}, nullptr);
  EXPECT_EQ(aggregator.GetActiveTarget(), &list);
  aggregator.SetActiveTarget(&other);
  list.OnContextMenu(POINT{1, 1});
  EXPECT_EQ(aggregator.GetActiveTarget(), &list);
  // The list belongs to the fixture and outlives the aggregator, so both targets are taken out
  // while all the objects still exist.
  aggregator.RemoveTarget(&list);
  aggregator.RemoveTarget(&other);
}

TEST_F(AdapterTest, TypingAfterTheTimeOutStartsANewSearch) {
  Rows({L"ab", L"b", L"ba"});
  CListIncrementalSearch search(&list, 1000);
  EXPECT_TRUE(search.OnChar(L'a'));
  EXPECT_TRUE(search.OnChar(L'b'));
  EXPECT_EQ(Selected(), L"ab");
  // Moves the last keystroke back by 1500 ms, beyond the time-out of 1000, in place of a real
  // wait.
  search.m_dwLastTick = GetTickCount() - 1500;
  EXPECT_TRUE(search.OnChar(L'b'));
  // The selection alone would not prove a new search: "abb" has no match, and its nearest row is
  // also b.
  EXPECT_EQ(search.m_strTyped, CString(L"b"));
  EXPECT_EQ(Selected(), L"b");
}

// The match is b, but it cannot be selected, so c is taken and the search still reports a find.
TEST_F(AdapterTest, AnUnselectableMatchGivesWayToTheNextRow) {
  ASSERT_TRUE(list.InsertItem(new RowItem(L"a"), nullptr, nullptr));
  ASSERT_TRUE(list.InsertItem(new RowItem(L"b", false), nullptr, nullptr));
  ASSERT_TRUE(list.InsertItem(new RowItem(L"c"), nullptr, nullptr));
  CListIncrementalSearch search(&list, 1000);
  EXPECT_TRUE(search.OnChar(L'b'));
  EXPECT_EQ(Selected(), L"c");
}

}  // namespace
