// The skinned combo box: the bitmap combo's composed face, its drop-down
// menu opened by click, F4 and Alt+Down, choosing by menu and by keys with
// the parent's notifications in order, separators, the selection counted
// without separators, the owner drawing of the native list, fonts, the
// custom combo's drop button and the default skin's template.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Menu.h"
#include "skin/controls/ComboBox.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/StringAndIntTable.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

using skintest::PumpAll;
using skintest::TemplateFolder;

namespace hl = sonvera::win32::user::headless;
using skintest::Canvas;

// The key is only put into the simulated input here and nothing is dispatched, so a caller outside
// a menu loop has to pump messages afterwards, as the native list tests do with PumpAll.
void Press(UINT vk) {
  hl::Key(vk, true);
  hl::Key(vk, false);
}

// Steps run from the parent's timer while a menu loop runs (the combo's
// loop sends no WM_ENTERIDLE: TPM_NONOTIFY); each step runs once the popup is up.
std::deque<std::function<void()>> gSteps;
// The timer's id is the link between the tests that start it and Parent::WindowProc, which treats
// a tick with this number as a cue to run the next step of gSteps.
constexpr UINT_PTR kScriptTimer = 77;

// The parent has two jobs: it records what the combo sends, in order of arrival, and it plays
// gSteps from its timer. The second is needed because opening the menu does not return until the
// menu closes, so a test cannot act in straight-line code while it is up.
class Parent : public CWnd {
 public:
  std::vector<std::string> log;
  // The value has to be set after the combo is created. While it is null no WM_COMMAND is logged,
  // because the test below also asks for a non-zero lParam.
  HWND combo = nullptr;  // only its notifications are logged (the face sends its own)

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The high word of wParam is the notification code: "cmd 9" is CBN_SELENDOK and "cmd 1" is
    // CBN_SELCHANGE. The entry is written before the message goes on to CWnd::WindowProc, so
    // whatever the reflected notification sets off lands behind it in the log.
    if (message == WM_COMMAND && lParam != 0 && reinterpret_cast<HWND>(lParam) == combo)
      log.push_back("cmd " + std::to_string(HIWORD(wParam)));
    else if (message == OVCB_MSG_SELECTION)
      log.push_back("sel-msg " + std::to_string(wParam));
    else if (message == WM_TIMER && wParam == kScriptTimer) {
      // #32768 is the window class of popup menus. Without one the tick passes and the step stays
      // queued, so a slow opening costs time but no step.
      if (FindWindowW(L"#32768", nullptr) == nullptr) return 0;  // not open yet
      // A tick that finds the menu still up after the last step ends it. Otherwise a script that
      // failed to close the menu would keep the test in the menu loop for good.
      if (gSteps.empty()) {
        EndMenu();
      } else {
        // The step leaves the queue before it runs. If it dispatches messages itself and another
        // tick arrives meanwhile, that tick takes the following step and not the same one again.
        auto step = std::move(gSteps.front());
        gSteps.pop_front();
        step();
      }
      return 0;
    }
    // Logged messages are passed on too, as the base class is what reflects WM_COMMAND back to the
    // combo. Returning early for them would lose the selection message and the listener notice
    // that follow "cmd 9".
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The listener writes into the parent's log, not into one of its own, so a single vector shows how
// its calls interleave with the parent's messages.
class Listener : public COV_ComboBoxListener {
 public:
  // SetUp points this at Parent::log. It has to be set before the listener is attached, since the
  // callbacks use it unchecked.
  std::vector<std::string>* log = nullptr;
  std::vector<int> offered;
  std::wstring rename;  // non-empty: entry 0 is shown with this text
  void OnComboSelChange(COV_Sender&) override { log->push_back("listener"); }
  void OnComboDropDown(COV_Sender&) override { log->push_back("dropdown"); }
  bool OnComboItemText(COV_Sender&, int index, std::wstring& text) override {
    // The index is noted whether or not the text is replaced, which lets a test see what the combo
    // asked for. Text set from outside the list is offered as -1.
    offered.push_back(index);
    if (index == 0 && !rename.empty()) {
      text = rename;
      return true;
    }
    return false;
  }
};

constexpr int kId = 300;
// This is the size of the combo and so of its composed face. The strips share the height but are
// 120 wide, enough for the source rectangles, which end at column 117.
constexpr int kW = 100, kH = 22;

// A strip whose pixel (x, y) is (x, y, 7): every column can be told apart.
void MakeStrip(COV_DIB& dib, int w, int h, int blue) {
  // Coordinates stay below 256, so each fits its colour channel unchanged. The blue value tells
  // the strips apart: 7 for the normal one, 9 for the pressed one.
  skintest::Make24(dib, w, h, [&](int x, int y) { return RGB(x, y, blue); });
}

// The fixture owns a visible parent, one combo, a listener and two source strips. Tests build the
// combo themselves, either through MakeBitmapCombo or with a plain Create when they need another
// native form.
class SkinComboBox : public ::testing::Test {
 protected:
  void SetUp() override {
    // The queue is global and outlives a fixture, so steps left by a test that stopped halfway are
    // thrown away here.
    gSteps.clear();
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300,
                                nullptr, nullptr));
    listener.log = &parent.log;
    MakeStrip(normal, 120, kH, 7);
    MakeStrip(pressed, 120, kH, 9);
  }
  void TearDown() override {
    // The timer is stopped first, so no tick can run a step against windows that are being
    // destroyed. The handle checks allow for tests that never made a combo or have already
    // destroyed it.
    parent.KillTimer(kScriptTimer);
    if (combo.GetSafeHwnd() != nullptr) combo.DestroyWindow();
    if (parent.GetSafeHwnd() != nullptr) parent.DestroyWindow();
    PumpAll();
  }
  // A drop-list combo with these entries, turned into a bitmap combo.
  void MakeBitmapCombo(const std::vector<std::wstring>& entries, unsigned flags) {
    ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | WS_VSCROLL | WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                             RECT{10, 20, 10 + kW, 20 + kH}, &parent, kId));
    // The logging handle is set before the face is built; the notifications gathered during the
    // set-up are removed again by the clear at the end.
    parent.combo = combo.GetSafeHwnd();
    for (const std::wstring& e : entries) combo.AddString(e.c_str());
    // The first rectangle is the body of the strip, columns 0 to 99, and the second the button,
    // columns 100 to 116. 401 is the id handed over for the face, distinct from the combo's own
    // 300.
    combo.InitBitmapCombo(&parent, &normal, &pressed, RECT{0, 0, 100, kH}, RECT{100, 0, 117, kH}, 401,
                          OVCB_STYLE_OTHER | flags, OVCB_DEFAULT_BUTTONFLAGS, OVCB_DEFAULT_BUTTONXFLAGS,
                          OVM_DEFAULT_FLAGS);
    combo.COV_ComboBoxListenerAccu::AddListener(&listener, 0);
    ASSERT_NE(combo.GetFace(), nullptr);
    ASSERT_NE(combo.GetDropDownMenu(), nullptr);
    // Tests compare the whole log, so it must start empty, free of anything the creation and
    // filling produced.
    parent.log.clear();
  }
  // Runs `open` with a script that plays the menu; `inspect` sees the open menu first.
  void WithMenu(const std::function<void()>& open, std::vector<UINT> keys, const std::function<void()>& inspect = {}) {
    // The inspection goes in ahead of the keys because the keys normally close the menu, and the
    // combo empties it once the loop ends.
    if (inspect) gSteps.push_back(inspect);
    for (UINT key : keys) gSteps.push_back([key] { Press(key); });
    parent.SetTimer(kScriptTimer, 5, nullptr);
    // This call blocks until the menu is closed; the ticks that play the script are dispatched by
    // the menu's own loop. The timer must therefore be running before it.
    open();
    parent.KillTimer(kScriptTimer);
    // Steps left over mean that the menu went away too early, for instance on a Return that came
    // before the last key. They are cleared next so that they cannot leak into a later menu.
    EXPECT_TRUE(gSteps.empty()) << "the menu closed before the script ended";
    gSteps.clear();
  }
  void ClickFace() {
    RECT r{};
    combo.GetFace()->GetWindowRect(&r);
    // The click takes screen coordinates, which is what GetWindowRect returns. It is acted on
    // inside PumpAll, so when it opens the menu this helper returns after the menu has closed.
    hl::Click(VK_LBUTTON, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PumpAll();
  }
  // The key is handed straight to the face's PreTranslateMessage, past the queue and the focus,
  // and the result says whether the face took it. WM_SYSKEYDOWN stands for the key with Alt held.
  bool FaceKey(UINT message, UINT vk) {
    MSG msg{};
    msg.hwnd = combo.GetFace()->GetSafeHwnd();
    msg.message = message;
    msg.wParam = vk;
    return combo.GetFace()->PreTranslateMessage(&msg) != FALSE;
  }
  Parent parent;
  COV_ComboBox combo;
  Listener listener;
  COV_DIB normal, pressed;
};

TEST_F(SkinComboBox, FaceIsComposedFromLeftPartRepeatedColumnAndButton) {
  MakeBitmapCombo({L"A"}, 0);
  const COV_DIB* face = combo.GetNormalFace();
  ASSERT_NE(face, nullptr);
  ASSERT_EQ(face->GetWidth(), kW);
  ASSERT_EQ(face->GetHeight(), kH);
  // Left part 6 columns, then column 6 repeated, the 17-pixel button at 83.
  struct Case {
    // The combo is 100 wide and the button 17, so the button starts at 83. Face column 83 shows
    // source column 100 and column 99 shows 116; the pairs sit on both sides of each seam, 5 and 6
    // as well as 82 and 83.
    int faceX, sourceX;
  } cases[] = {{0, 0}, {5, 5}, {6, 6}, {40, 6}, {82, 6}, {83, 100}, {99, 116}};
  for (const Case& c : cases)
    for (int y : {0, 10, kH - 1}) EXPECT_EQ(face->GetPixel(POINT{c.faceX, y}), RGB(c.sourceX, y, 7)) << c.faceX;
  // Blue 9 proves that the pressed face was composed from the pressed strip, with the same
  // geometry.
  EXPECT_EQ(combo.GetPressedFace()->GetPixel(POINT{83, 3}), RGB(100, 3, 9));
  // The native window is hidden; the face takes its place and text.
  EXPECT_FALSE(combo.IsWindowVisible());
  RECT r{};
  combo.GetFace()->GetWindowRect(&r);
  parent.ScreenToClient(&r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right - r.left, kW);
}

TEST_F(SkinComboBox, ClickOpensTheMenuOfTheEntriesAndAChoiceNotifiesInOrder) {
  MakeBitmapCombo({L"A", L"", L"B"}, OVCB_STYLE_ENABLE_DISABLE);
  std::vector<int> ids;
  // The first Down marks A, the second passes the separator and marks B, and Return chooses it. B
  // has the menu id 3, which becomes entry 2.
  WithMenu([&] { ClickFace(); }, {VK_DOWN, VK_DOWN, VK_RETURN},
           [&] {
             HMENU m = combo.GetDropDownMenu()->GetSafeHmenu();
             for (int i = 0; i < GetMenuItemCount(m); ++i) ids.push_back(static_cast<int>(GetMenuItemID(m, i)));
           });
  // A menu id is the entry's index plus one, so that 0 stays free for separators. The empty text
  // at index 1 became such a separator, and B still keeps 3 because separators are counted.
  EXPECT_EQ(ids, (std::vector<int>{1, 0, 3}));
  EXPECT_EQ(combo.GetCurSel(), 2);
  // The listener is told twice: once with the selection message, which the reflected "cmd 9"
  // brings, and once after "cmd 1".
  EXPECT_EQ(parent.log, (std::vector<std::string>{"dropdown", "cmd 9", "sel-msg 300", "listener", "cmd 1", "listener"}));
  EXPECT_EQ(combo.GetFace()->GetText(), CString(L"B"));
  EXPECT_EQ(GetMenuItemCount(combo.GetDropDownMenu()->GetSafeHmenu()), 0);  // emptied after the loop
  // State 0 is the face at rest; while the menu is open it is 1, so this shows that the face was
  // released.
  EXPECT_EQ(combo.GetFace()->GetStateIndex(), 0);
}

TEST_F(SkinComboBox, TheOpenMenuIsPaintedInTheComboMenuColours) {
  MakeBitmapCombo({L"Eins", L"Zwei"}, 0);
  combo.SetMenuColors(RGB(10, 20, 30), RGB(200, 100, 0));
  combo.SetTextColors(RGB(250, 250, 250), RGB(0, 0, 0), static_cast<COLORREF>(-1));
  combo.SetCurSel(0);
  COLORREF first = CLR_INVALID, second = CLR_INVALID;
  RECT item{};
  // An ASSERT inside this lambda leaves just the lambda. The colours start as CLR_INVALID, so a
  // sample that was never taken still fails the comparisons at the end.
  auto sample = [&](COLORREF* out, UINT index) {
    HWND popup = FindWindowW(L"#32768", nullptr);
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(GetMenuItemRect(combo.GetSafeHwnd(), combo.GetDropDownMenu()->GetSafeHmenu(), index, &item));
    // The sample point lies at the row's upper right corner, clear of the text, so it shows the
    // row's ground. The rectangle is in screen coordinates and has to be converted for the popup's
    // own DC.
    POINT corner{item.right - 2, item.top + 1};
    ScreenToClient(popup, &corner);
    HDC dc = GetDC(popup);
    *out = GetPixel(dc, corner.x, corner.y);
    ReleaseDC(popup, dc);
  };
  // A first tick lets the popup paint; then both rows are sampled with the second selected.
  WithMenu([&] { FaceKey(WM_KEYDOWN, VK_F4); }, {VK_ESCAPE}, [] {});
  // One step runs per tick. The empty steps give the popup a tick in which to paint, first after
  // opening and again after the two Downs have moved the mark to the second row, before any pixel
  // is read.
  gSteps = {[] {}, [] { Press(VK_DOWN); }, [] { Press(VK_DOWN); }, [] {},
            [&] {
              sample(&first, 0);
              sample(&second, 1);
              sonvera::gdi::testing::SaveWindowPng(FindWindowW(L"#32768", nullptr),
                                                   sonvera::testing::ScreenshotPath("combo-menu.png"));
            },
            [] { Press(VK_ESCAPE); }};
  parent.SetTimer(kScriptTimer, 5, nullptr);
  FaceKey(WM_KEYDOWN, VK_F4);
  parent.KillTimer(kScriptTimer);
  EXPECT_TRUE(gSteps.empty());
  EXPECT_EQ(first, RGB(10, 20, 30));
  EXPECT_EQ(second, RGB(200, 100, 0));  // the selected row
  // The rectangle is the one left by the last sample, the second row. It may be wider than the
  // configured width but not narrower.
  EXPECT_EQ(item.right - item.left >= combo.GetDropDownMenu()->GetSettings().width, true);
}

// No window is created, so the test does without the fixture. The factory has to be registered
// before the designer can make a control by this name.
TEST(SkinComboBoxDesigner, TheDesignerMakesComboBoxes) {
  ASSERT_TRUE(COV_ComboBox::RegisterWithDesigner());
  CWnd* made = CreateDesignerControl(L"COV_ComboBox");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<COV_ComboBox*>(made), nullptr);
  EXPECT_NE(dynamic_cast<IOVDesignerControl*>(made), nullptr);
  // The caller owns the object the designer made. The factory is then taken out again, because the
  // registration would otherwise outlast the test.
  delete made;
  UnregisterControlFactory(L"COV_ComboBox");
}

TEST_F(SkinComboBox, AMouseChoiceInTheMenuSelectsThatEntry) {
  MakeBitmapCombo({L"A", L"", L"B", L"C"}, OVCB_STYLE_ENABLE_DISABLE);
  // Starting on entry 3 makes the first choice, entry 2, a real change. The cases build on one
  // another: the last expects 0 because the case before it chose entry 0.
  combo.SetCurSel(3);
  struct Case {
    UINT item;  // menu position clicked
    int expected;
    bool chosen;
  } cases[] = {{2, 2, true}, {0, 0, true}, {1, 0, false}};  // the separator chooses nothing
  for (const Case& c : cases) {
    parent.log.clear();
    gSteps = {[&] {
                RECT r{};
                ASSERT_TRUE(GetMenuItemRect(combo.GetSafeHwnd(), combo.GetDropDownMenu()->GetSafeHmenu(), c.item, &r));
                // The pointer is moved onto the item before the button goes down, as a real mouse
                // would do. Menu item rectangles are already in screen coordinates.
                hl::MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                hl::Click(VK_LBUTTON, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
              }};
    // A click on the separator leaves the menu open, so this case needs a further step to close
    // it.
    if (!c.chosen) gSteps.push_back([] { Press(VK_ESCAPE); });
    parent.SetTimer(kScriptTimer, 5, nullptr);
    ClickFace();
    parent.KillTimer(kScriptTimer);
    EXPECT_TRUE(gSteps.empty()) << c.item;
    EXPECT_EQ(combo.GetCurSel(), c.expected) << c.item;
    const std::vector<std::string> chosen{"dropdown", "cmd 9", "sel-msg 300", "listener", "cmd 1", "listener"};
    // Opening alone logs "dropdown"; a click that chooses nothing must add neither a message to
    // the parent nor a listener call.
    EXPECT_EQ(parent.log, c.chosen ? chosen : std::vector<std::string>{"dropdown"}) << c.item;
  }
}

TEST_F(SkinComboBox, F4AndAltArrowsOpenTheMenuEscapeChangesNothing) {
  MakeBitmapCombo({L"A", L"B"}, 0);
  combo.SetCurSel(0);
  struct Case {
    UINT message, vk;
  } cases[] = {{WM_KEYDOWN, VK_F4}, {WM_SYSKEYDOWN, VK_DOWN}, {WM_SYSKEYDOWN, VK_UP}};
  for (const Case& c : cases) {
    parent.log.clear();
    bool handled = false;
    // This starts at -1, which is no expected state, so the check below also fails if the
    // inspection never ran.
    int stateWhileOpen = -1;
    WithMenu([&] { handled = FaceKey(c.message, c.vk); }, {VK_ESCAPE},
             [&] { stateWhileOpen = combo.GetFace()->GetStateIndex(); });
    EXPECT_TRUE(handled) << c.vk;
    EXPECT_EQ(stateWhileOpen, 1) << c.vk;
    EXPECT_EQ(parent.log, (std::vector<std::string>{"dropdown"})) << c.vk;
    EXPECT_EQ(combo.GetCurSel(), 0);
  }
  // Other keys are left to the button.
  EXPECT_FALSE(FaceKey(WM_KEYDOWN, VK_TAB));
  // Alt with Left must come back unhandled although Alt with Up and Down is taken, so Alt by
  // itself is not enough.
  EXPECT_FALSE(FaceKey(WM_SYSKEYDOWN, VK_LEFT));
}

TEST_F(SkinComboBox, KeysStepOverSeparatorsAndNotify) {
  // A page is ten entries and stops at the ends of the list. From 0 Page Down reaches 10, from 5
  // it would reach 15 and stops at 11, the last of twelve, and from 11 Page Up goes to 1.
  struct Case {
    std::vector<std::wstring> entries;
    unsigned flags;
    int start;
    UINT vk;
    int expected;
    bool notified;
  } cases[] = {
      {{L"A", L"", L"B"}, 0, 0, VK_DOWN, 2, true},
      {{L"A", L"", L"B"}, 0, 2, VK_DOWN, 2, false},
      {{L"A", L"", L"B"}, 0, 2, VK_UP, 0, true},
      {{L"A", L"", L"B"}, 0, -1, VK_DOWN, 0, false},  // no selection: the first, silently
      {{L"A", L"", L""}, 0, 0, VK_DOWN, 0, false},    // nothing selectable ahead: stays, no endless walk
      {{L"", L"", L"B"}, 0, 2, VK_UP, 2, false},
      {{L"A", L"$----------$", L"B"}, OVCB_INTERPRET_SEPARATOR, 0, VK_DOWN, 2, true},
      {{L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10", L"11"}, 0, 0, VK_NEXT, 10, true},
      {{L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10", L"11"}, 0, 5, VK_NEXT, 11, true},
      {{L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10", L"11"}, 0, 11, VK_PRIOR, 1, true},
  };
  for (const Case& c : cases) {
    if (combo.GetSafeHwnd() != nullptr) combo.DestroyWindow();
    // MakeBitmapCombo attaches the listener again for each case. Without this the same listener
    // would be registered several times and its notices would no longer match the expected log.
    combo.COV_ComboBoxListenerAccu::RemoveAll();
    MakeBitmapCombo(c.entries, c.flags);
    // The start is selected first and the log cleared after it, so that the log holds what the key
    // caused and nothing else.
    combo.SetCurSel(c.start);
    parent.log.clear();
    // The key counts as handled even when the selection cannot move, as at the end of the list.
    EXPECT_TRUE(FaceKey(WM_KEYDOWN, c.vk));
    EXPECT_EQ(combo.GetCurSel(), c.expected) << c.start << " key " << c.vk;
    // The parent reflects CBN_SELENDOK back: the enabled entry then also
    // brings the selection message and a listener notice.
    const std::vector<std::string> notices{"cmd 9", "sel-msg 300", "listener", "cmd 1", "listener"};
    EXPECT_EQ(parent.log, c.notified ? notices : std::vector<std::string>{}) << c.start << " key " << c.vk;
  }
}

TEST_F(SkinComboBox, SeparatorTextAndMenuBreaksShapeTheMenu) {
  MakeBitmapCombo({L"A", L"$----------$", L"$----------$ ", L"Neu|", L"a|b|"},
                  OVCB_INTERPRET_SEPARATOR | OVCB_INTERPRET_MENUBREAK);
  // The break string has to be in place before F4, since the entries are turned into menu items
  // when the menu opens.
  combo.SetMenuBreakString(L"|");
  std::vector<int> ids;
  std::vector<bool> breaks;
  std::vector<std::wstring> texts;
  WithMenu([&] { FaceKey(WM_KEYDOWN, VK_F4); }, {VK_ESCAPE}, [&] {
    COV_Menu* menu = combo.GetDropDownMenu();
    HMENU m = menu->GetSafeHmenu();
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      ids.push_back(static_cast<int>(GetMenuItemID(m, i)));
      breaks.push_back((GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) & MF_MENUBREAK) != 0);
      CString text;
      menu->GetItemText(static_cast<UINT>(i), text, MF_BYPOSITION);
      texts.push_back(static_cast<LPCWSTR>(text));
    }
  });
  // The separator text must match in full. The second entry gets id 0, while the third has one
  // more space at its end and stays an ordinary entry with id 3.
  EXPECT_EQ(ids, (std::vector<int>{1, 0, 3, 4, 5}));
  EXPECT_EQ(breaks, (std::vector<bool>{false, false, false, true, false}));
  EXPECT_EQ(texts[2], L"$----------$ ");
  // "Neu|" ends in the break string, so its item starts a new column and the string is cut from
  // the visible text.
  EXPECT_EQ(texts[3], L"Neu");
  EXPECT_EQ(texts[4], L"a|b|");  // the break string also occurs earlier: no column, whole text
}

TEST_F(SkinComboBox, SelectionCountsWithoutSeparators) {
  MakeBitmapCombo({L"0", L"$----------$", L"2", L"$----------$", L"4", L"5", L"6"},
                  OVCB_INTERPRET_SEPARATOR | OVCB_IGNORE_SEPARATORS_ON_SEL);
  // The qualified call goes to the native selection and past the class's own counting. Native
  // entry 5 has separators at 1 and 3 before it, and 5 - 2 gives the 3 expected next.
  combo.CComboBox::SetCurSel(5);
  EXPECT_EQ(combo.GetCurSel(), 3);
  combo.SetCurSel(3);
  EXPECT_EQ(combo.CComboBox::GetCurSel(), 5);
  // Counted without separators, entry 1 is the text "2", which stands at native index 2 behind one
  // separator.
  combo.SetCurSel(1);
  EXPECT_EQ(combo.CComboBox::GetCurSel(), 2);
  // No selection stays -1 and is not shifted by the count.
  combo.SetCurSel(-1);
  EXPECT_EQ(combo.GetCurSel(), -1);
}

TEST_F(SkinComboBox, DisabledMessagesStillTellTheListener) {
  MakeBitmapCombo({L"A", L"B"}, OVCB_DISABLE_MESSAGES);
  WithMenu([&] { ClickFace(); }, {VK_DOWN, VK_DOWN, VK_RETURN});
  EXPECT_EQ(combo.GetCurSel(), 1);
  // Without "cmd 9" nothing is reflected, so the notice that goes with the selection message is
  // missing as well, and one listener call remains instead of two.
  EXPECT_EQ(parent.log, (std::vector<std::string>{"dropdown", "listener"}));
}

TEST_F(SkinComboBox, FaceTextComesFromTheSelectionAndTheListener) {
  MakeBitmapCombo({L"Alpha", L"Beta"}, 0);
  combo.SetCurSel(1);
  EXPECT_EQ(combo.GetFace()->GetText(), CString(L"Beta"));
  // Setting the name changes nothing on the face yet. The listener is asked when the text is next
  // taken over, here by the selection of entry 0.
  listener.rename = L"Erster";
  combo.SetCurSel(0);
  EXPECT_EQ(combo.GetFace()->GetText(), CString(L"Erster"));
  combo.SetWindowText(L"frei");
  EXPECT_EQ(combo.GetFace()->GetText(), CString(L"frei"));
  // Free text belongs to no entry, so it is offered to the listener with index -1.
  EXPECT_EQ(listener.offered.back(), -1);
  combo.ResetContent();
  EXPECT_EQ(combo.GetFace()->GetText(), CString(L""));
}

TEST_F(SkinComboBox, NativeOwnerDrawnComboIgnoresWindowTextAndDrawsEnabledStates) {
  // InitBitmapCombo is not called here, so the native window stays visible and paints its entries
  // through DrawItem.
  ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | WS_VSCROLL | WS_CHILD | WS_VISIBLE, RECT{10, 20, 110, 120}, &parent, kId));
  parent.combo = combo.GetSafeHwnd();
  EXPECT_TRUE(combo.GetFlags() & OVCB_STYLE_ENABLE_DISABLE);
  EXPECT_TRUE(combo.CWnd::GetStyle() & CBS_OWNERDRAWFIXED);
  combo.AddString(L"HHHHHH");
  combo.AddString(L"HHHHHH");
  // Item data of 0 marks an entry as disabled. Entry 0 counts as enabled without further ado, so
  // AddString must leave something other than 0 there.
  combo.SetItemData(1, 0);  // entry 1 disabled
  EXPECT_TRUE(combo.IsItemEnabled(0));
  EXPECT_FALSE(combo.IsItemEnabled(1));
  // An index beyond the list counts as enabled.
  EXPECT_TRUE(combo.IsItemEnabled(7));
  combo.SetCurSel(0);
  CString before;
  combo.GetWindowText(before);
  // The owner-drawn drop list refuses the text by returning 0, and the text read back must still
  // be that of the selection.
  EXPECT_EQ(combo.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"anders")), 0);
  CString after;
  combo.GetWindowText(after);
  EXPECT_EQ(after, before);

  Canvas canvas(100, 20);
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT), window = GetSysColor(COLOR_WINDOW),
                 hiText = GetSysColor(COLOR_HIGHLIGHTTEXT), hilite = GetSysColor(COLOR_HIGHLIGHT);
  struct Case {
    int index;
    UINT state;
    COLORREF background, foreground;
  } cases[] = {{0, 0, window, text}, {0, ODS_SELECTED, hilite, hiText}, {1, 0, window, 0x808080},
               {1, ODS_SELECTED, window, 0x808080}};
  for (const Case& c : cases) {
    // The fill colour is none of the expected ones, so a pixel that DrawItem did not touch cannot
    // pass for a background.
    canvas.Fill(0xFF123456);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.itemID = static_cast<UINT>(c.index);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = c.state;
    dis.hDC = canvas.dc();
    dis.rcItem = RECT{0, 0, 100, 20};
    combo.DrawItem(&dis);
    // The far corner lies inside the item rectangle but away from the text, so it proves that the
    // ground is filled to the edge. A disabled entry keeps the window ground even when selected.
    EXPECT_EQ(canvas.At(99, 19), c.background) << c.index << "/" << c.state;
    int foreground = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 100; ++x) foreground += canvas.At(x, y) == c.foreground;
    EXPECT_GT(foreground, 10) << c.index << "/" << c.state;
  }
  // The focus rectangle, unless the window hides its focus cues.
  for (const UINT state : {0u, static_cast<UINT>(ODS_NOFOCUSRECT)}) {
    canvas.Fill(0xFF123456);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.itemID = 0;
    dis.itemAction = ODA_FOCUS;
    dis.itemState = ODS_FOCUS | state;
    dis.hDC = canvas.dc();
    dis.rcItem = RECT{0, 0, 100, 20};
    combo.DrawItem(&dis);
    int changed = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 100; ++x) changed += canvas.At(x, y) != canvas.At(50, 10);
    // The centre pixel serves as the ground colour. The rim of a 100 by 20 rectangle has 236
    // pixels, so a dotted line that marks every second one changes about 118, more than the 100
    // asked for.
    if (state == 0)
      EXPECT_GT(changed, 100) << "no focus rectangle";
    else
      EXPECT_EQ(changed, 0) << "a focus rectangle while the cues are hidden";
  }
}

TEST_F(SkinComboBox, FontsAreReplacedAndTheOldOneDeleted) {
  MakeBitmapCombo({L"A"}, 0);
  HFONT first = combo.GetComboFont();
  ASSERT_NE(first, nullptr);
  LOGFONTW font{};
  wcscpy(font.lfFaceName, L"Arial");
  font.lfHeight = -17;
  combo.ApplyFont(font);
  HFONT second = combo.GetComboFont();
  ASSERT_NE(second, nullptr);
  LOGFONTW read{};
  // GetObjectW returns 0 for a handle that no longer names an object, which shows that ApplyFont
  // deleted the font it replaced. Code that keeps a handle from GetComboFont must not use it after
  // such a call.
  EXPECT_EQ(GetObjectW(first, sizeof(read), &read), 0);  // deleted, not leaked
  ASSERT_NE(GetObjectW(second, sizeof(read), &read), 0);
  EXPECT_EQ(read.lfHeight, -17);
  // The menu takes over the face name but not the height of -17. Its height follows its own
  // textHeight, negated because a negative lfHeight means character height.
  EXPECT_EQ(combo.GetDropDownMenu()->GetSettings().font.lfHeight, -combo.GetDropDownMenu()->GetSettings().textHeight);
  EXPECT_STREQ(combo.GetDropDownMenu()->GetSettings().font.lfFaceName, L"Arial");
}

TEST_F(SkinComboBox, CustomComboPutsADropButtonOverTheArrow) {
  ASSERT_TRUE(combo.Create(CBS_DROPDOWN | WS_VSCROLL | WS_CHILD | WS_VISIBLE, RECT{10, 20, 150, 120}, &parent, kId));
  parent.combo = combo.GetSafeHwnd();
  combo.AddString(L"A");
  combo.AddString(L"");
  combo.AddString(L"B");
  combo.COV_ComboBoxListenerAccu::AddListener(&listener, 0);
  // Both arguments may be null: the drop button is made all the same. The second one is the
  // template for the edit field.
  ASSERT_TRUE(combo.InitCustomCombo(nullptr, nullptr));
  COV_UniButton* drop = combo.GetDropButton();
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->GetDlgCtrlID(), OVCB_DROPBUTTON_ID);
  EXPECT_FALSE(combo.CWnd::GetStyle() & CBS_OWNERDRAWFIXED);  // the styles added at subclassing are gone
  EXPECT_TRUE(combo.CWnd::GetStyle() & WS_CLIPCHILDREN);
  RECT r{}, client{};
  drop->GetWindowRect(&r);
  combo.ScreenToClient(&r);
  combo.GetClientRect(&client);
  const RECT expected = combo.GetDropButtonRect();
  EXPECT_EQ(r.left, expected.left);
  EXPECT_EQ(r.top, expected.top);
  EXPECT_EQ(r.bottom, expected.bottom);
  EXPECT_EQ(r.right, client.right);
  // The button covers the native arrow: one scroll bar wide, moved left by one edge, while its
  // right side reaches the end of the client area.
  EXPECT_EQ(r.left, client.right - GetSystemMetrics(SM_CXEDGE) - GetSystemMetrics(SM_CXVSCROLL));
  combo.SetCurSel(0);
  parent.log.clear();
  MSG msg{};
  msg.hwnd = drop->GetSafeHwnd();
  msg.message = WM_SYSKEYDOWN;
  msg.wParam = VK_DOWN;
  EXPECT_TRUE(drop->PreTranslateMessage(&msg));  // handled, but no menu: not a bitmap combo
  EXPECT_EQ(parent.log, std::vector<std::string>{});
  // The same message is used again as a plain Down. It steps from entry 0 over the empty separator
  // to entry 2 and notifies just as the bitmap combo does.
  msg.message = WM_KEYDOWN;
  EXPECT_TRUE(drop->PreTranslateMessage(&msg));
  EXPECT_EQ(combo.GetCurSel(), 2);
  EXPECT_EQ(parent.log, (std::vector<std::string>{"cmd 9", "sel-msg 300", "listener", "cmd 1", "listener"}));
}

TEST_F(SkinComboBox, NativeFormsReportEnabledChoicesOnly) {
  // Simple, drop-down and drop-list: a key choice in the native list (F4
  // opens it) comes back reflected; only an enabled entry brings the
  // selection message.
  struct Case {
    DWORD form;
    int disabledEntry;
    bool told;
  } cases[] = {{CBS_SIMPLE, -1, true},      {CBS_DROPDOWN, -1, true}, {CBS_DROPDOWNLIST, -1, true},
               {CBS_DROPDOWNLIST, 1, false}, {CBS_DROPDOWN, 1, false}};
  for (const Case& c : cases) {
    if (combo.GetSafeHwnd() != nullptr) combo.DestroyWindow();
    // The combo object is used again for each native form, so the listener of the previous case is
    // removed before it is attached anew.
    combo.COV_ComboBoxListenerAccu::RemoveAll();
    ASSERT_TRUE(combo.Create(c.form | WS_VSCROLL | WS_CHILD | WS_VISIBLE, RECT{10, 20, 150, 120}, &parent, kId));
    parent.combo = combo.GetSafeHwnd();
    combo.COV_ComboBoxListenerAccu::AddListener(&listener, 0);
    combo.AddString(L"Eins");
    combo.AddString(L"Zwei");
    if (c.disabledEntry >= 0) combo.SetItemData(c.disabledEntry, 0);
    combo.SetCurSel(0);
    // These keys travel through the simulated input to the focused window, not through
    // PreTranslateMessage as in FaceKey, so the combo needs the focus.
    combo.SetFocus();
    PumpAll();
    parent.log.clear();
    if (c.form != CBS_SIMPLE) Press(VK_F4);  // opens the native list
    Press(VK_DOWN);
    if (c.form != CBS_SIMPLE) Press(VK_RETURN);
    PumpAll();
    // The native selection moves to the disabled entry too; what is withheld is the selection
    // message and the listener call.
    EXPECT_EQ(combo.CComboBox::GetCurSel(), 1) << c.form;
    auto ok = std::find(parent.log.begin(), parent.log.end(), "cmd 9");
    ASSERT_NE(ok, parent.log.end()) << c.form << " log: " << ::testing::PrintToString(parent.log);
    // Reflection happens while the parent is still handling "cmd 9", so the selection message and
    // the notice must be the very next entries. Looking further down the log could mistake a later
    // notice for them.
    const std::vector<std::string> after(ok + 1, parent.log.end());
    const bool told = !after.empty() && after[0] == "sel-msg 300" && after.size() > 1 && after[1] == "listener";
    EXPECT_EQ(told, c.told) << c.form;
    EXPECT_EQ(std::count(parent.log.begin(), parent.log.end(), "listener"), c.told ? 1 : 0) << c.form;
  }
}

TEST_F(SkinComboBox, CharacterSearchRefusesDisabledEntries) {
  ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | WS_CHILD | WS_VISIBLE, RECT{10, 20, 150, 120}, &parent, kId));
  combo.AddString(L"Anton");
  combo.AddString(L"Berta");
  // The first call, with both entries enabled, finds out which entry the default handling names.
  // The test then disables that one and so does not depend on how the search picks it.
  const LRESULT native = combo.SendMessage(WM_CHARTOITEM, MAKEWPARAM(L'b', 0), 0);
  ASSERT_GE(native, 0) << "the window layer's default names no entry";
  ASSERT_LT(native, 2);
  combo.SetItemData(static_cast<int>(native), 0);  // that entry disabled
  // For WM_CHARTOITEM a result of -2 means that the character has been dealt with and the list
  // must not select anything, while 0 or more would name an entry.
  EXPECT_EQ(combo.SendMessage(WM_CHARTOITEM, MAKEWPARAM(L'b', 0), 0), -2);
}

TEST_F(SkinComboBox, CustomComboTakesOverTheEditField) {
  COVEditTemplate edit;  // no set-up steps: the edit only takes the field over
  struct Case {
    DWORD form;
    bool hasField;
  } cases[] = {{CBS_DROPDOWN, true}, {CBS_SIMPLE, true}, {CBS_DROPDOWNLIST, false}};
  for (const Case& c : cases) {
    COV_ComboBox custom;
    ASSERT_TRUE(custom.Create(c.form | WS_VSCROLL | WS_CHILD | WS_VISIBLE, RECT{10, 20, 150, 120}, &parent, kId + 1));
    // The edit field is the native combo's first child window. A drop list has none, which is why
    // GetEdit stays null for it even though a template is passed.
    HWND field = GetWindow(custom.GetSafeHwnd(), GW_CHILD);
    EXPECT_EQ(field != nullptr, c.hasField) << c.form;
    ASSERT_TRUE(custom.InitCustomCombo(nullptr, &edit));
    if (!c.hasField) {
      EXPECT_EQ(custom.GetEdit(), nullptr);
      custom.DestroyWindow();
      continue;
    }
    ASSERT_NE(custom.GetEdit(), nullptr) << c.form;
    // The field is taken over in place: the handle is the one found before InitCustomCombo, so no
    // second edit window is created.
    EXPECT_EQ(custom.GetEdit()->GetSafeHwnd(), field);
    EXPECT_TRUE(custom.GetEdit()->GetEditFlags() & OVE_FLG_TEMPEDIT);
    // The combo passes its text colour on to the edit, where it is held as separate channels with
    // full alpha.
    custom.SetTextColors(RGB(12, 34, 56), RGB(1, 2, 3), static_cast<COLORREF>(-1));
    const RGBAColor<short> color = custom.GetEdit()->LookColor.Get();
    EXPECT_EQ(color.red, 12);
    EXPECT_EQ(color.green, 34);
    EXPECT_EQ(color.blue, 56);
    EXPECT_EQ(color.alpha, 255);
    custom.DestroyWindow();
    // The edit object outlives its window. After the combo is destroyed GetEdit still returns it,
    // but without a handle.
    EXPECT_EQ(custom.GetEdit()->GetSafeHwnd(), nullptr);
  }
}

TEST_F(SkinComboBox, CustomComboFramePaintsOnlyTheMargins) {
  // A drop list: no edit child covers the frame (with one, the edit margin moves it inside).
  ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | WS_VSCROLL | WS_CHILD | WS_VISIBLE, RECT{10, 20, 150, 120}, &parent, kId));
  ASSERT_TRUE(combo.InitCustomCombo(nullptr, nullptr));
  COV_DIB frame;
  skintest::Make24(frame, 12, 12, [](int, int) { return RGB(255, 0, 0); });
  tagsOVGUIGenericOptions options;
  // The members are margin widths and not corners: 4 at the left and right, 3 at the top and
  // bottom.
  options.inner = RECT{4, 3, 4, 3};
  options.borders = RECT{4, 3, 4, 3};
  options.center = OVDIB_IMG_STRETCH;  // the bands follow the centre's mode
  // A missing bitmap is refused with false, and the valid call that follows still works.
  EXPECT_FALSE(combo.SetFrameBitmap(nullptr, options));
  ASSERT_TRUE(combo.SetFrameBitmap(&frame, options));
  const RECT inner = combo.GetInnerRect();
  RECT client{};
  combo.GetClientRect(&client);
  EXPECT_EQ(inner.left, 4);
  EXPECT_EQ(inner.top, 3);
  // On the right the inner area gives up the margin of 4 and also the width of a scroll bar, where
  // the drop button sits.
  EXPECT_EQ(inner.right, client.right - 4 - GetSystemMetrics(SM_CXVSCROLL));
  combo.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpAll();
  // Read through the parent: the combo's own DC leaves out its children.
  HDC dc = GetDC(parent.GetSafeHwnd());
  // The offset of 10 and 20 is the corner given to Create, so the points can be written in the
  // combo's own coordinates.
  auto at = [&](int x, int y) { return GetPixel(dc, 10 + x, 20 + y); };
  EXPECT_EQ(at(1, client.bottom / 2), RGB(255, 0, 0));
  EXPECT_EQ(at(inner.right - 10, 1), RGB(255, 0, 0));
  // Two pixels inside the left margin the red must have ended, otherwise the frame would paint
  // over the area of the text.
  EXPECT_NE(at(inner.left + 2, client.bottom / 2), RGB(255, 0, 0));
  ReleaseDC(parent.GetSafeHwnd(), dc);
}

TEST_F(SkinComboBox, DefaultSkinTemplateMakesADropListBitmapCombo) {
  COVStringAndIntTable table;
  // The table lives on this test's stack, so the instance pointer has to be reset before the test
  // ends, as the last line does.
  COVStringAndIntTable::SetInstance(&table);
  COVTemplateFilePtr file;
  ASSERT_TRUE(GetTemplateFileCache(&file, TemplateFolder().c_str(), L"Controls.ini", true, {}));
  ASSERT_TRUE(file);
  const auto* record = file->FindRecord<COVComboBoxTemplate>(L"DefaultComboBox");
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->standard, nullptr);
  const RECT where{20, 30, 180, 52};
  ASSERT_TRUE(combo.CreateFromTemplate(&parent, kId, record, &where));
  // The low two bits hold the combo's form: 1 is simple, 2 drop-down and 3 drop list. They have to
  // be masked out and compared as a number, since 3 contains the bits of the other two.
  EXPECT_TRUE((combo.CWnd::GetStyle() & 0x3) == CBS_DROPDOWNLIST);
  ASSERT_NE(combo.GetFace(), nullptr);
  ASSERT_NE(combo.GetDropDownMenu(), nullptr);
  const COV_MenuSettings& s = combo.GetDropDownMenu()->GetSettings();
  EXPECT_EQ(s.bkgColor, record->backgroundColor);
  EXPECT_EQ(s.selBkgColor, record->backgroundSelectedColor);
  EXPECT_EQ(s.textColor, record->textColor);
  EXPECT_EQ(s.disabledTextColor, record->disabledTextColor);
  // The rectangle runs from 20 to 180, so the face must be composed 160 wide, whatever the width
  // of the skin's bitmap.
  EXPECT_EQ(combo.GetNormalFace()->GetWidth(), where.right - where.left);
  combo.AddString(L"Wiedergabeliste");
  combo.SetCurSel(0);
  EXPECT_EQ(combo.GetFace()->GetText(), CString(L"Wiedergabeliste"));
  parent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpAll();
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(parent.GetSafeHwnd(), sonvera::testing::ScreenshotPath("combo-face.png")));
  // The arrow part of the face on the screen is the skin's arrow part.
  HDC dc = GetDC(combo.GetFace()->GetSafeHwnd());
  const int w = where.right - where.left;
  // With a width of 160 the first two points are 151,11 and 157,4, in the arrow part; the third,
  // 2,11, checks the left part, clear of the text.
  for (POINT p : {POINT{w - 9, 11}, POINT{w - 3, 4}, POINT{2, 11}})
    EXPECT_EQ(GetPixel(dc, p.x, p.y), combo.GetNormalFace()->GetPixel(p)) << p.x << "," << p.y;
  ReleaseDC(combo.GetFace()->GetSafeHwnd(), dc);
  // A null parent or a null record makes the creation fail with false.
  EXPECT_FALSE(combo.COV_ComboBox::CreateFromTemplate(nullptr, kId, record));
  EXPECT_FALSE(combo.COV_ComboBox::CreateFromTemplate(&parent, kId, nullptr));
  // The reference held here is dropped before the unused files are released, because a file still
  // held would count as in use. The record belongs to that file and must not be touched
  // afterwards.
  file.reset();
  ReleaseUnusedTemplateFiles();
  ClearSharedIniReaders();
  COVStringAndIntTable::SetInstance(nullptr);
}

}  // namespace

TEST_F(SkinComboBox, TheBitmapLookLeavesAnEditableComboTyping) {
  // The bitmap combo's set-up over each native form: a drop list gets its
  // face; a combo with an edit field stays itself, takes typing in its field
  // and drops a list at least as wide as the field.
  struct Case {
    DWORD form;
    bool editable;
  } cases[] = {{CBS_DROPDOWN, true}, {CBS_DROPDOWNLIST, false}};
  for (const Case& c : cases) {
    COV_ComboBox box;
    // The height of 100 makes room for the dropped list, as a native combo's creation height
    // includes it; a drop list with a face hides this window anyway.
    ASSERT_TRUE(box.Create(c.form | WS_VSCROLL | WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{10, 20, 10 + 2 * kW, 120},
                           &parent, kId + 2));
    box.AddString(L"Z:\\kurz");
    box.InitBitmapCombo(&parent, &normal, &pressed, RECT{0, 0, 100, kH}, RECT{100, 0, 117, kH}, 402, OVCB_STYLE_OTHER,
                        OVCB_DEFAULT_BUTTONFLAGS, OVCB_DEFAULT_BUTTONXFLAGS, OVM_DEFAULT_FLAGS);
    PumpAll();
    EXPECT_EQ(box.GetFace() == nullptr, c.editable) << c.form;
    EXPECT_EQ(box.IsWindowVisible() != FALSE, c.editable) << c.form;
    if (!c.editable) {
      box.DestroyWindow();
      continue;
    }
    CString text;
    box.SetWindowText(L"Z:\\ziel");
    box.GetWindowText(text);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(text)), L"Z:\\ziel") << "the field took no text";
    // The field is emptied first so that the text read back later consists of the typed keys
    // alone.
    box.SetWindowText(L"");
    box.SetFocus();
    PumpAll();
    HWND field = ::GetWindow(box.GetSafeHwnd(), GW_CHILD);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(::GetFocus(), field) << "the field did not take the focus";
    // 'A' and 'B' are virtual key codes here. Shift is not held, so the field receives the small
    // letters "ab".
    for (UINT key : {UINT('A'), UINT('B')}) Press(key);
    PumpAll();
    box.GetWindowText(text);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(text)), L"ab") << "typed keys did not reach the field";
    // The dropped list shows its entry: some of its row is not the ground.
    box.ShowDropDown(TRUE);
    PumpAll();
    HWND list = nullptr;
    // The dropped list is not a child of the combo but a top-level window of class ComboLBox, so
    // it has to be looked for among those. Hidden lists of other combos are passed over.
    for (HWND w = ::GetTopWindow(nullptr); w != nullptr; w = ::GetWindow(w, GW_HWNDNEXT)) {
      wchar_t name[32] = {};
      ::GetClassNameW(w, name, 32);
      if (std::wstring(name) == L"ComboLBox" && ::IsWindowVisible(w)) list = w;
    }
    ASSERT_NE(list, nullptr) << "no list dropped";
    sonvera::gdi::testing::SaveWindowPng(list, sonvera::testing::ScreenshotPath("combo-editable-list.png"));
    RECT row{};
    ::SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    // Pixels that differ from the window colour are counted, so the check depends neither on the
    // font nor on the exact text colours. The row's rectangle is in the list's client coordinates,
    // as ClientPixel expects.
    int marked = 0;
    for (int y = row.top; y < row.bottom; ++y)
      for (int x = row.left; x < row.right; ++x)
        if (sonvera::gdi::testing::ClientPixel(list, x, y) != ::GetSysColor(COLOR_WINDOW)) ++marked;
    EXPECT_GT(marked, 20) << "the list's entry shows no text";
    box.ShowDropDown(FALSE);
    PumpAll();
    RECT window{}, dropped{};
    box.GetWindowRect(&window);
    box.GetDroppedControlRect(&dropped);
    EXPECT_GE(dropped.right - dropped.left, window.right - window.left) << "the list is narrower than the field";
    box.DestroyWindow();
  }
}

TEST_F(SkinComboBox, AnEditableComboKeptNativeDrawsItsFieldInTheTemplatesColours) {
  // The template's menu colours (a dark ground, light text) reach the field
  // of an editable combo that keeps its native form, as they reach the face
  // of a drop list.
  COV_ComboBox box;
  ASSERT_TRUE(box.Create(CBS_DROPDOWN | WS_VSCROLL | WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{10, 20, 10 + 2 * kW, 120},
                         &parent, kId + 3));
  box.InitBitmapCombo(&parent, &normal, &pressed, RECT{0, 0, 100, kH}, RECT{100, 0, 117, kH}, 403, OVCB_STYLE_OTHER,
                      OVCB_DEFAULT_BUTTONFLAGS, OVCB_DEFAULT_BUTTONXFLAGS, OVM_DEFAULT_FLAGS);
  const COLORREF ground = RGB(22, 24, 30);
  // The colours are set after InitBitmapCombo and must reach the field although this combo gets no
  // face. The first one is the ground that the pixel check compares.
  box.SetMenuColors(ground, RGB(60, 70, 90));
  box.SetTextColors(RGB(220, 224, 232), RGB(255, 255, 255), RGB(120, 120, 120));
  // The text is kept short so that the sample point, three pixels from the right edge at half
  // height, lies beyond it.
  box.SetWindowText(L"Pop");
  box.Invalidate();
  PumpAll();
  HWND field = ::GetWindow(box.GetSafeHwnd(), GW_CHILD);
  ASSERT_NE(field, nullptr);
  ::RedrawWindow(field, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  PumpAll();
  sonvera::gdi::testing::SaveWindowPng(box.GetSafeHwnd(), sonvera::testing::ScreenshotPath("combo-editable-field.png"));
  RECT client{};
  ::GetClientRect(field, &client);
  // The field's right part, beyond its short text, is its ground.
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(field, client.right - 3, (client.top + client.bottom) / 2), ground)
      << "the field is not drawn on the template's ground";
  box.DestroyWindow();
}
