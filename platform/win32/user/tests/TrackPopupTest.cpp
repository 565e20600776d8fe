// The popup menu loop under the headless backend: the test's owner window
// plays the user from WM_ENTERIDLE (sent each time the loop's queue runs
// dry), injecting keys and mouse input step by step.

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Menu.h"
#include "platform/win32/user/tests/TestWindow.h"

using namespace sonvera::win32;
using namespace sonvera::win32::user;
using namespace sonvera::win32::user::testing;

namespace {

// The script of the simulated user. OwnerProc takes one step per WM_ENTERIDLE, so a step starts
// after the menu loop has worked off the input of the step before.
std::deque<std::function<void()>> gSteps;
bool gRanOut = false;
LRESULT gMenuCharResult = 0;
// Copies, because the structures behind lParam belong to the sender and last no longer than the
// message.
std::vector<DRAWITEMSTRUCT> gDrawn;
std::vector<MEASUREITEMSTRUCT> gMeasured;
bool gEndOnTimer = false;

// Plays the user and answers the menu's questions to its owner. Cases that end in break are still
// logged by RecordingProc; WM_ENTERIDLE is not, so it does not show up in the recorded sequences.
LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ENTERIDLE:
      if (gSteps.empty()) {
        // The script is over but the menu is still open: end it so the test fails instead of hanging.
        gRanOut = true;
        EndMenu();
      } else {
        // The step leaves the queue before it runs, so an idle message that arrives during the
        // step gets the next entry and not this one again.
        auto step = std::move(gSteps.front());
        gSteps.pop_front();
        step();
      }
      return 0;
    case WM_TIMER:
      // The loop goes on dispatching the thread's other messages.
      if (gEndOnTimer) {
        // Stopping the timer at its first tick keeps the log at a single WM_TIMER.
        KillTimer(hwnd, wParam);
        EndMenu();
      }
      break;
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // The sizes are the owner's reply to the menu. They are set before the copy is stored, so
      // gMeasured shows the reply along with the request.
      mis->itemWidth = 60;
      mis->itemHeight = 25;
      gMeasured.push_back(*mis);
      break;
    }
    case WM_DRAWITEM:
      gDrawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      break;
    case WM_MENUCHAR:
      // Logged by hand, because the answer must be gMenuCharResult and not what DefWindowProcW
      // returns.
      RecordingProc(hwnd, msg, wParam, lParam);
      return gMenuCharResult;
    default:
      break;
  }
  return RecordingProc(hwnd, msg, wParam, lParam);
}

// The messages whose order the tests compare. Painting, activation and mouse traffic would
// otherwise get in between.
const std::vector<UINT> kMenuMessages = {WM_ENTERMENULOOP,   WM_EXITMENULOOP, WM_INITMENU, WM_INITMENUPOPUP,
                                         WM_UNINITMENUPOPUP, WM_MENUSELECT,   WM_MENUCHAR, WM_COMMAND,
                                         WM_MENUCOMMAND};

// Opens an owner window and builds a menu for each test. By position the menu holds 0: item 100,
// 1: separator, 2: item 101, 3: submenu with 200 and 201, 4: grayed item 102, 5: item 103. The
// tests mix positions and ids, so inserting an item shifts many expected values.
class UserMenuTrack : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = OwnerProc;
      wc.lpszClassName = L"SonveraMenuOwner";
      RegisterClassExW(&wc);
      registered = true;
    }
    owner_ = CreateWindowExW(0, L"SonveraMenuOwner", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
    // Injected keys go to the focused window, so tests that start from the keyboard depend on
    // this.
    SetFocus(owner_);
    menu_ = CreatePopupMenu();
    AppendMenuW(menu_, MF_STRING, 100, L"&\u00d6ffnen\tStrg+O");
    AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu_, MF_STRING, 101, L"&Speichern");
    sub_ = CreatePopupMenu();
    AppendMenuW(sub_, MF_STRING, 200, L"a.mp3");
    AppendMenuW(sub_, MF_STRING | MF_CHECKED, 201, L"b.mp3");
    // From here on the submenu belongs to menu_, and destroying menu_ destroys it as well. That is
    // why TearDown does not touch sub_.
    AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub_), L"&Zuletzt");
    AppendMenuW(menu_, MF_STRING | MF_GRAYED, 102, L"&Drucken");
    AppendMenuW(menu_, MF_STRING, 103, L"&Beenden");
    // Creation and focus messages are flushed before the globals and the log are reset, so they do
    // not count towards the test.
    Pump();
    gSteps.clear();
    gRanOut = false;
    gMenuCharResult = 0;
    gDrawn.clear();
    gMeasured.clear();
    gEndOnTimer = false;
    ClearLog();
  }
  void TearDown() override {
    // A test that puts menu_ into a larger menu must store that one in menu_ instead, so that this
    // call frees the whole tree once.
    DestroyMenu(menu_);
    if (IsWindow(owner_)) DestroyWindow(owner_);
    Pump();
    EXPECT_FALSE(gRanOut) << "the menu was still open when the script ended";
  }
  // Sends both halves of the keystroke, so that no key is still held when the next step runs.
  static void Press(UINT vk) {
    headless::Key(vk, true);
    headless::Key(vk, false);
  }
  // The centre of an item of an open menu, on the screen.
  static POINT ItemCentre(HWND owner, HMENU menu, UINT index) {
    // The rectangle is in screen coordinates and depends on where the menu is open, so this is
    // called from within a step.
    RECT r{};
    EXPECT_TRUE(GetMenuItemRect(owner, menu, index, &r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  std::vector<Recorded> Of(UINT msg) {
    std::lock_guard<std::mutex> g(LogLock());
    std::vector<Recorded> out;
    for (const Recorded& r : Log())
      if (r.hwnd == owner_ && r.msg == msg) out.push_back(r);
    return out;
  }
  // Keeps the recorded order and drops messages that are not in kMenuMessages.
  std::vector<UINT> MenuMessages() {
    std::vector<UINT> all = Messages(owner_, {});
    std::vector<UINT> out;
    for (UINT m : all)
      if (std::find(kMenuMessages.begin(), kMenuMessages.end(), m) != kMenuMessages.end()) out.push_back(m);
    return out;
  }
  HWND owner_ = nullptr;
  HMENU menu_ = nullptr;
  HMENU sub_ = nullptr;
};

// Two Downs and Enter choose item 101 without TPM_RETURNCMD, so the choice arrives as a posted
// WM_COMMAND after the loop's own messages.
TEST_F(UserMenuTrack, KeyboardChoosesWithMessagesInOrder) {
  gSteps = {[] { Press(VK_DOWN); }, [] { Press(VK_DOWN); }, [] { Press(VK_RETURN); }};
  BOOL r = TrackPopupMenu(menu_, TPM_LEFTALIGN, 100, 100, 0, owner_, nullptr);
  EXPECT_EQ(r, TRUE);
  Pump();  // the posted WM_COMMAND
  // The third WM_MENUSELECT is the closing notice, which comes between the popup's end and the
  // loop's end.
  EXPECT_EQ(MenuMessages(), (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT,
                                                WM_MENUSELECT, WM_UNINITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP,
                                                WM_COMMAND}));
  std::vector<Recorded> selects = Of(WM_MENUSELECT);
  ASSERT_EQ(selects.size(), 3u);
  // Down from nothing selects the first item; the next Down skips the separator.
  EXPECT_EQ(LOWORD(selects[0].wParam), 100);
  // The mask includes the mouse flag, so the check also proves that a keyboard selection does not
  // claim to come from the mouse.
  EXPECT_EQ(HIWORD(selects[0].wParam) & (MF_HILITE | MF_MOUSESELECT), MF_HILITE);
  EXPECT_EQ(selects[0].lParam, reinterpret_cast<LPARAM>(menu_));
  EXPECT_EQ(LOWORD(selects[1].wParam), 101);
  // The menu closed.
  EXPECT_EQ(selects[2].wParam, MAKEWPARAM(0, 0xFFFF));
  EXPECT_EQ(selects[2].lParam, 0);
  std::vector<Recorded> init = Of(WM_INITMENUPOPUP);
  EXPECT_EQ(init[0].wParam, reinterpret_cast<WPARAM>(menu_));
  // TRUE marks a loop started by TrackPopupMenu; the menu bar test expects FALSE here.
  EXPECT_EQ(Of(WM_ENTERMENULOOP)[0].wParam, static_cast<WPARAM>(TRUE));
  EXPECT_EQ(Of(WM_COMMAND)[0].wParam, MAKEWPARAM(101, 0));
  EXPECT_EQ(FindWindowW(L"#32768", nullptr), nullptr);  // the popup is gone
}

TEST_F(UserMenuTrack, EscapeCancelsAndNothingIsCommanded) {
  gSteps = {[] { Press(VK_DOWN); }, [] { Press(VK_ESCAPE); }};
  // With TPM_RETURNCMD the result is the chosen id, so 0 means that nothing was chosen.
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 100, 100, 0, owner_, nullptr), 0);
  Pump();
  EXPECT_EQ(MenuMessages(), (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT,
                                                WM_UNINITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP}));
}

TEST_F(UserMenuTrack, MnemonicsSubmenusAndDisabledItems) {
  // '&D' is grayed: Enter on it does nothing. 'z' opens the submenu with its
  // first item selected, Left closes it again, 'z' and Down and Enter choose b.mp3.
  gSteps = {[] { headless::Type(L"d"); },  [] { Press(VK_RETURN); }, [] { headless::Type(L"z"); },
            [] { Press(VK_LEFT); },        [] { Press(VK_RIGHT); },  [] { Press(VK_DOWN); },
            [] { Press(VK_RETURN); }};
  // Right on the submenu's item opens it again with 200 selected, and Down moves on to 201, which
  // Enter returns.
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 100, 100, 0, owner_, nullptr), 201);
  std::vector<Recorded> init = Of(WM_INITMENUPOPUP);
  // The main menu once and the submenu twice, first by its mnemonic and then by Right.
  ASSERT_EQ(init.size(), 3u);
  EXPECT_EQ(init[1].wParam, reinterpret_cast<WPARAM>(sub_));
  EXPECT_EQ(init[1].lParam, MAKELPARAM(3, FALSE));  // the position of "&Zuletzt"
  std::vector<Recorded> uninit = Of(WM_UNINITMENUPOPUP);
  ASSERT_EQ(uninit.size(), 3u);  // sub closed by Left, then sub and the menu at the end
  EXPECT_EQ(uninit[0].wParam, reinterpret_cast<WPARAM>(sub_));
  EXPECT_EQ(uninit[2].wParam, reinterpret_cast<WPARAM>(menu_));
  // The popup item reports its position and MF_POPUP.
  bool sawPopup = false;
  // The closing notice has 0xFFFF in the high word. That contains the MF_POPUP bit too, so it must
  // be excluded before the bit is tested.
  for (const Recorded& r : Of(WM_MENUSELECT))
    if (HIWORD(r.wParam) != 0xFFFF && (HIWORD(r.wParam) & MF_POPUP)) {
      sawPopup = true;
      // For an item that opens a submenu the low word is its position, 3, where a command item
      // would give its id.
      EXPECT_EQ(LOWORD(r.wParam), 3);
    }
  EXPECT_TRUE(sawPopup);
  EXPECT_TRUE(Of(WM_COMMAND).empty());  // TPM_RETURNCMD sends none
}

TEST_F(UserMenuTrack, UnknownMnemonicAsksTheOwner) {
  // The owner answers with an action in the high word and a position in the low word: execute
  // position 5, which is item 103.
  gMenuCharResult = MAKELRESULT(5, MNC_EXECUTE);
  gSteps = {[] { headless::Type(L"q"); }};
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 100, 100, 0, owner_, nullptr), 103);
  std::vector<Recorded> chars = Of(WM_MENUCHAR);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(LOWORD(chars[0].wParam), L'q');
  // Tells the owner that the character was typed in a popup menu, as opposed to the window menu.
  EXPECT_EQ(HIWORD(chars[0].wParam), MF_POPUP);
  EXPECT_EQ(chars[0].lParam, reinterpret_cast<LPARAM>(menu_));
}

TEST_F(UserMenuTrack, MouseHoverOpensSubmenuAndClickChooses) {
  HWND owner = owner_;
  HMENU menu = menu_, sub = sub_;
  // The pointer rests on item 101, then on the submenu's item, which opens it by hovering alone.
  // The submenu's rectangle is asked for in a later step, once it has a place on the screen.
  gSteps = {[=] {
              POINT p = ItemCentre(owner, menu, 2);
              headless::MouseMove(p.x, p.y);
            },
            [=] {
              POINT p = ItemCentre(owner, menu, 3);
              headless::MouseMove(p.x, p.y);
            },
            [=] {
              POINT p = ItemCentre(owner, sub, 0);
              headless::Click(VK_LBUTTON, p.x, p.y);
            }};
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 100, 100, 0, owner_, nullptr), 200);
  std::vector<Recorded> selects = Of(WM_MENUSELECT);
  // A lower bound, since the closing notice may follow the selections made by the mouse.
  ASSERT_GE(selects.size(), 3u);
  EXPECT_EQ(LOWORD(selects[0].wParam), 101);
  EXPECT_NE(HIWORD(selects[0].wParam) & MF_MOUSESELECT, 0);
  EXPECT_EQ(Of(WM_INITMENUPOPUP).size(), 2u);
}

TEST_F(UserMenuTrack, ClickOnDisabledItemDoesNothingAndOutsideCancels) {
  HWND owner = owner_;
  HMENU menu = menu_;
  // Position 4 is the grayed item. The second click, at (1200, 1000), is beyond the 800 by 600
  // owner window.
  gSteps = {[=] {
              POINT p = ItemCentre(owner, menu, 4);
              headless::Click(VK_LBUTTON, p.x, p.y);
            },
            [] { headless::Click(VK_LBUTTON, 1200, 1000); }};
  // Without TPM_RETURNCMD a cancelled menu reports FALSE, and no command may be left in the queue
  // for the Pump below.
  EXPECT_EQ(TrackPopupMenu(menu_, 0, 100, 100, 0, owner_, nullptr), FALSE);
  Pump();
  EXPECT_TRUE(Of(WM_COMMAND).empty());
  EXPECT_EQ(Of(WM_EXITMENULOOP).size(), 1u);
}

TEST_F(UserMenuTrack, NoNotifyReturnsTheCommandWithoutMessages) {
  // No WM_ENTERIDLE either, so the keys are queued before the loop starts.
  Press(VK_DOWN);
  Press(VK_RETURN);
  // Down selects the first item and Enter returns its id. Because notifications are off, this
  // return value is how the caller learns of the choice.
  EXPECT_EQ(TrackPopupMenuEx(menu_, TPM_RETURNCMD | TPM_NONOTIFY, 100, 100, owner_, nullptr), 100);
  Pump();
  EXPECT_TRUE(MenuMessages().empty());
}

TEST_F(UserMenuTrack, OwnerDrawnItemsAreMeasuredAndDrawn) {
  HMENU m = CreatePopupMenu();
  // For an owner-drawn item the last argument is not text but a value of the application's own,
  // which must come back unchanged as itemData.
  AppendMenuW(m, MF_OWNERDRAW, 300, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(0x55)));
  AppendMenuW(m, MF_STRING, 301, L"Text");
  gSteps = {[] { Press(VK_DOWN); }, [] { Press(VK_ESCAPE); }};
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 50, 50, 0, owner_, nullptr), 0);
  // One request for two items: the text item is measured by the menu itself.
  ASSERT_EQ(gMeasured.size(), 1u);
  EXPECT_EQ(gMeasured[0].CtlType, ODT_MENU);
  EXPECT_EQ(gMeasured[0].itemID, 300u);
  EXPECT_EQ(gMeasured[0].itemData, 0x55u);
  // The item is drawn when the menu opens and again when Down selects it, so the first record is
  // unselected and the last one selected.
  ASSERT_GE(gDrawn.size(), 2u);
  EXPECT_EQ(gDrawn[0].CtlType, ODT_MENU);
  EXPECT_EQ(gDrawn[0].itemID, 300u);
  EXPECT_EQ(gDrawn[0].itemData, 0x55u);
  // For menus this field carries the menu handle in place of a window handle.
  EXPECT_EQ(gDrawn[0].hwndItem, reinterpret_cast<HWND>(m));
  EXPECT_EQ(gDrawn[0].itemState & ODS_SELECTED, 0u);
  EXPECT_EQ(gDrawn.back().itemState & ODS_SELECTED, ODS_SELECTED);
  // The item is as high as the owner asked, and its width has the check column added.
  EXPECT_EQ(gDrawn[0].rcItem.bottom - gDrawn[0].rcItem.top, 25);
  EXPECT_GT(gDrawn[0].rcItem.right - gDrawn[0].rcItem.left, 60);
  DestroyMenu(m);
}

TEST_F(UserMenuTrack, AlignmentAndScreenEdges) {
  struct Case {
    UINT flags;
    int x, y;
    bool right, bottom;  // whether the point is the popup's right / bottom edge
  } cases[] = {{TPM_LEFTALIGN | TPM_TOPALIGN, 300, 200, false, false},
               {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 500, 400, true, true},
               // Too close to the screen's right and bottom: it opens to the left and above.
               {TPM_LEFTALIGN, 1270, 1015, true, true}};
  for (const Case& c : cases) {
    RECT seen{};
    gSteps = {[&] {
                // The popup is gone when TrackPopupMenu returns, so its rectangle has to be taken
                // during the loop.
                GetWindowRect(FindWindowW(L"#32768", nullptr), &seen);
                Press(VK_ESCAPE);
              }};
    TrackPopupMenu(menu_, TPM_RETURNCMD | c.flags, c.x, c.y, 0, owner_, nullptr);
    // The requested point must coincide with the edge that the case names. For the last case that
    // is the right edge, at 1270, although left alignment was asked for.
    EXPECT_EQ(c.right ? seen.right : seen.left, c.x) << c.flags;
    EXPECT_EQ(c.bottom ? seen.bottom : seen.top, c.y) << c.flags;
  }
}

TEST_F(UserMenuTrack, PopupIsPaintedWithTheSelectionHighlighted) {
  COLORREF selected = CLR_INVALID, plain = CLR_INVALID;
  HWND owner = owner_;
  HMENU menu = menu_;
  gSteps = {[] { Press(VK_DOWN); },
            [&, owner, menu] {
              HWND popup = FindWindowW(L"#32768", nullptr);
              RECT window{};
              // Item rectangles are in screen coordinates, while the pixel is looked up relative
              // to the popup, so the window's origin is subtracted below.
              GetWindowRect(popup, &window);
              RECT first{}, second{};
              GetMenuItemRect(owner, menu, 0, &first);
              // Position 1 is the separator, so the unselected item to compare with is at position
              // 2.
              GetMenuItemRect(owner, menu, 2, &second);
              // Near the right end of each item, where no text is drawn.
              selected = sonvera::gdi::testing::WindowPixel(popup, first.right - 4 - window.left,
                                                            first.top + 2 - window.top);
              plain = sonvera::gdi::testing::WindowPixel(popup, second.right - 4 - window.left,
                                                         second.top + 2 - window.top);
              Press(VK_ESCAPE);
            }};
  TrackPopupMenu(menu_, TPM_RETURNCMD, 100, 100, 0, owner_, nullptr);
  EXPECT_EQ(selected, GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(plain, GetSysColor(COLOR_MENU));
}

TEST_F(UserMenuTrack, MenuBarTakesItsRowAndTracksByKeyboardAndMouse) {
  // Taken while the window has no menu, to compare with the client area once the bar is attached.
  RECT before{};
  GetClientRect(owner_, &before);
  HMENU bar = CreateMenu();
  HMENU view = CreatePopupMenu();
  AppendMenuW(view, MF_STRING, 300, L"&Liste");
  AppendMenuW(view, MF_STRING, 301, L"&Kacheln");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu_), L"&Datei");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"&Ansicht");
  ASSERT_TRUE(SetMenu(owner_, bar));
  menu_ = bar;  // TearDown destroys the whole bar
  Pump();
  RECT after{};
  GetClientRect(owner_, &after);
  EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
  POINT client{0, 0};
  ClientToScreen(owner_, &client);
  // The bar lies directly above the client area, so half a row up from the client's top is the
  // middle of the bar. With a row of 20 pixels that is 10 above.
  POINT onBar{client.x + 10, client.y - GetSystemMetrics(SM_CYMENU) / 2};
  RECT second{};
  ASSERT_TRUE(GetMenuItemRect(owner_, bar, 1, &second));
  // The items reach down to the client area, without a gap.
  EXPECT_EQ(second.bottom, client.y);
  EXPECT_GT(second.left, client.x);
  // The hit test takes a screen position and must name the menu, since a click is routed by this
  // answer.
  EXPECT_EQ(SendMessageW(owner_, WM_NCHITTEST, 0, MAKELPARAM(onBar.x, onBar.y)), HTMENU);
  // The bar is drawn in the menu colour (right of its items, where no text is).
  RECT window{};
  GetWindowRect(owner_, &window);
  // The width of the client area plus its left edge gives the right end of the bar on the screen,
  // and 5 pixels inwards stays clear of the border.
  EXPECT_EQ(sonvera::gdi::testing::WindowPixel(owner_, client.x + after.right - 5 - window.left, onBar.y - window.top),
            GetSysColor(COLOR_MENU));

  // Alt+D opens "Datei" with its first item selected; Down skips the separator, Enter chooses.
  gSteps = {[] { Press(VK_DOWN); }, [] { Press(VK_RETURN); }};
  ClearLog();
  headless::Key(VK_MENU, true);
  headless::Key('D', true);
  headless::Key('D', false);
  headless::Key(VK_MENU, false);
  // There is no TrackPopupMenu call here: the menu loop starts while this Pump dispatches the
  // keys, and it draws on gSteps from inside.
  Pump();
  Pump();
  ASSERT_EQ(Of(WM_COMMAND).size(), 1u);
  EXPECT_EQ(Of(WM_COMMAND)[0].wParam, MAKEWPARAM(101, 0));
  EXPECT_EQ(Of(WM_ENTERMENULOOP)[0].wParam, static_cast<WPARAM>(FALSE));
  // The loop belongs to the bar, so WM_INITMENU names the bar even though a popup is opened at
  // once.
  EXPECT_EQ(Of(WM_INITMENU)[0].wParam, reinterpret_cast<WPARAM>(bar));
  EXPECT_EQ(Of(WM_INITMENUPOPUP)[0].lParam, MAKELPARAM(0, FALSE));

  // A click on the bar opens "Datei"; Right moves to "Ansicht", Down and Enter choose there.
  // (Right opens the next popup with its first item selected.)
  gSteps = {[] { Press(VK_RIGHT); }, [] { Press(VK_DOWN); }, [] { Press(VK_RETURN); }};
  ClearLog();
  headless::Click(VK_LBUTTON, onBar.x, onBar.y);
  Pump();
  Pump();
  ASSERT_EQ(Of(WM_COMMAND).size(), 1u);
  // Right opens the second popup with 300 selected, and Down moves to 301.
  EXPECT_EQ(Of(WM_COMMAND)[0].wParam, MAKEWPARAM(301, 0));
  std::vector<Recorded> init = Of(WM_INITMENUPOPUP);
  // One for each popup visited: "Datei" by the click and "Ansicht" by Right.
  ASSERT_EQ(init.size(), 2u);
  EXPECT_EQ(init[1].wParam, reinterpret_cast<WPARAM>(view));
  EXPECT_EQ(init[1].lParam, MAKELPARAM(1, FALSE));
  EXPECT_EQ(FindWindowW(L"#32768", nullptr), nullptr);

  // Alt pressed and released alone opens the first popup; Enter chooses its first item.
  gSteps = {[] { Press(VK_RETURN); }};
  ClearLog();
  Press(VK_MENU);
  Pump();
  Pump();
  ASSERT_EQ(Of(WM_COMMAND).size(), 1u);
  // The popup opens with its first item selected, so a single Enter is enough to get 100.
  EXPECT_EQ(Of(WM_COMMAND)[0].wParam, MAKEWPARAM(100, 0));
}

// While a modal box runs over a window, the window is disabled: its menu bar
// opens neither by click nor by key, and the controls in it (a skinned menu
// bar is a row of child windows) take no click. Nothing of it may start a
// menu loop under the box.
TEST_F(UserMenuTrack, DisabledWindowsMenuBarAndChildrenTakeNoInput) {
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu_), L"&Datei");
  ASSERT_TRUE(SetMenu(owner_, bar));
  menu_ = bar;
  HWND child = CreateWindowExW(0, RecordingClass(), L"Datei", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, owner_, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  // The owner is active and its child has the focus, so that disabling the owner below has a focus
  // to take away.
  SetActiveWindow(owner_);
  SetFocus(child);
  Pump();
  POINT client{0, 0};
  ClientToScreen(owner_, &client);
  const POINT onBar{client.x + 10, client.y - GetSystemMetrics(SM_CYMENU) / 2};
  // The child covers client x 10 to 90 and y 10 to 34, so (40, 20) is inside it.
  const POINT onChild{client.x + 40, client.y + 20};

  EnableWindow(owner_, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetActiveWindow(), owner_);  // nothing else took the activation
  struct Attempt {
    const char* name;
    std::function<void()> input;
  };
  const Attempt attempts[] = {
      {"click on the bar", [&] { headless::Click(VK_LBUTTON, onBar.x, onBar.y); }},
      {"click on the child", [&] { headless::Click(VK_LBUTTON, onChild.x, onChild.y); }},
      {"Alt+D",
       [] {
         headless::Key(VK_MENU, true);
         headless::Key('D', true);
         headless::Key('D', false);
         headless::Key(VK_MENU, false);
       }},
      {"F10", [] { Press(VK_F10); }},
      {"Alt alone", [] { Press(VK_MENU); }},
  };
  for (const Attempt& a : attempts) {
    ClearLog();
    // With an empty script, a menu that does open is ended at its first idle and sets gRanOut, so
    // a failure shows up without hanging the test.
    gSteps.clear();
    a.input();
    Pump();
    Pump();
    EXPECT_TRUE(Of(WM_ENTERMENULOOP).empty()) << a.name;
    EXPECT_TRUE(Of(WM_INITMENU).empty()) << a.name;
    // The pointer passing over the child may cause the three ignored messages. Button and key
    // messages, or anything else, count as a failure.
    EXPECT_TRUE(Messages(child, {WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE}).empty())
        << a.name << ": " << Names(Messages(child, {WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE}));
    EXPECT_FALSE(gRanOut) << a.name << ": a menu opened";
    // Reset so that one failing attempt is not blamed on the next one, nor reported again by
    // TearDown.
    gRanOut = false;
  }
  EnableWindow(owner_, TRUE);
  DestroyWindow(child);
}

TEST_F(UserMenuTrack, NotifyByPositionAndExcludedRectangle) {
  // This style replaces WM_COMMAND and its id with WM_MENUCOMMAND, which carries the item's
  // position and the menu handle.
  MENUINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIM_STYLE;
  info.dwStyle = MNS_NOTIFYBYPOS;
  ASSERT_TRUE(SetMenuInfo(menu_, &info));
  RECT seen{};
  gSteps = {[&seen] {
              GetWindowRect(FindWindowW(L"#32768", nullptr), &seen);
              Press(VK_DOWN);
            },
            [] { Press(VK_RETURN); }};
  // The requested corner (100, 100) lies inside the excluded rectangle, so the popup has to move:
  // its left edge goes to 300, while its top can stay at 100.
  TPMPARAMS params{sizeof(TPMPARAMS), RECT{90, 90, 300, 300}};
  EXPECT_EQ(TrackPopupMenuEx(menu_, 0, 100, 100, owner_, &params), TRUE);
  Pump();
  EXPECT_EQ(seen.left, 300);  // moved beside the rectangle it must not cover
  EXPECT_EQ(seen.top, 100);
  EXPECT_TRUE(Of(WM_COMMAND).empty());
  std::vector<Recorded> byPosition = Of(WM_MENUCOMMAND);
  ASSERT_EQ(byPosition.size(), 1u);
  // The position of the first item, where WM_COMMAND would have given 100.
  EXPECT_EQ(byPosition[0].wParam, 0u);
  EXPECT_EQ(byPosition[0].lParam, reinterpret_cast<LPARAM>(menu_));
  // A wrong structure size must be refused before a menu opens, as no steps are left to close one.
  params.cbSize = 3;
  SetLastError(0);
  EXPECT_FALSE(TrackPopupMenuEx(menu_, 0, 100, 100, owner_, &params));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(UserMenuTrack, BitmapItemsAreDrawnAtTheirSize) {
  HDC screen = GetDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(screen, 20, 10);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, picture);
  RECT all{0, 0, 20, 10};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(memory, &all, red);
  // The bitmap is taken out of the memory DC before the DC is deleted, because a bitmap can be
  // selected into one DC at a time and the menu has to draw it next.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  HMENU m = CreatePopupMenu();
  AppendMenuW(m, MF_BITMAP, 400, reinterpret_cast<LPCWSTR>(picture));
  AppendMenuW(m, MF_STRING, 401, L"Text");
  RECT item{};
  COLORREF inside = CLR_INVALID;
  HWND owner = owner_;
  gSteps = {[&, owner, m] {
    HWND popup = FindWindowW(L"#32768", nullptr);
    RECT window{};
    GetWindowRect(popup, &window);
    GetMenuItemRect(owner, m, 0, &item);
    // The final 10 and 5 are half the picture's width and height, so the sample falls inside the
    // picture and not on its edge.
    inside = sonvera::gdi::testing::WindowPixel(popup, item.left - window.left + 17 + 10, item.top - window.top + 5);
    Press(VK_ESCAPE);
  }};
  TrackPopupMenu(m, TPM_RETURNCMD, 40, 40, 0, owner_, nullptr);
  EXPECT_EQ(item.bottom - item.top, 10);
  EXPECT_EQ(inside, RGB(255, 0, 0));
  DestroyMenu(m);
  // Destroying a menu does not delete the bitmaps its items show, so the test has to free the
  // picture itself.
  DeleteObject(picture);
  DeleteObject(red);
}

TEST_F(UserMenuTrack, TimersRunDuringTheLoopAndEndMenuCancels) {
  // OwnerProc now ends the menu at the first timer tick. No key is pressed, so the return proves
  // that the loop dispatches timers.
  gEndOnTimer = true;
  gSteps = {[] {}};  // the first idle does nothing: the loop waits, and the timer comes
  ASSERT_NE(SetTimer(owner_, 7, 10, nullptr), 0u);
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 100, 100, 0, owner_, nullptr), 0);
  // More than one would mean that the loop went on after EndMenu or that the timer was not
  // stopped.
  EXPECT_EQ(Of(WM_TIMER).size(), 1u);
  EXPECT_EQ(Of(WM_EXITMENULOOP).size(), 1u);
  EXPECT_EQ(FindWindowW(L"#32768", nullptr), nullptr);
  // One loop per thread: a second one inside fails.
  gSteps = {[this] {
              SetLastError(0);
              // Called from a step, so the outer loop is still running. The refusal must leave the
              // outer menu usable, as the Escape that follows has to close it.
              EXPECT_FALSE(TrackPopupMenu(sub_, 0, 10, 10, 0, owner_, nullptr));
              EXPECT_EQ(GetLastError(), ERROR_POPUP_ALREADY_ACTIVE);
              Press(VK_ESCAPE);
            }};
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 100, 100, 0, owner_, nullptr), 0);
}

// The break flag on item 3 starts a second column: items 1 and 2 stand on the left, 3 and 4 on the
// right, and the rows line up.
TEST_F(UserMenuTrack, BreaksStartNewColumns) {
  HMENU m = CreatePopupMenu();
  AppendMenuW(m, MF_STRING, 1, L"Eins");
  AppendMenuW(m, MF_STRING, 2, L"Zwei");
  AppendMenuW(m, MF_STRING | MF_MENUBARBREAK, 3, L"Drei");
  AppendMenuW(m, MF_STRING, 4, L"Vier");
  RECT r[4]{};
  HWND owner = owner_;
  gSteps = {[&r, owner, m] {
              for (UINT i = 0; i < 4; ++i) GetMenuItemRect(owner, m, i, &r[i]);
              // Down goes through the items in order, across the columns.
              Press(VK_DOWN);
              // The three Downs are queued in one step and select 1, 2 and then 3, crossing into
              // the second column. Enter follows at the next idle.
              Press(VK_DOWN);
              Press(VK_DOWN);
            },
            [] { Press(VK_RETURN); }};
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 100, 100, 0, owner_, nullptr), 3);
  EXPECT_EQ(r[2].top, r[0].top);
  EXPECT_EQ(r[3].top, r[1].top);
  // Strictly greater, because this kind of break puts a dividing line between the columns.
  EXPECT_GT(r[2].left, r[0].right);
  EXPECT_EQ(r[1].top, r[0].bottom);
  DestroyMenu(m);
}

// Both calls must fail before a loop starts: the script is empty, so an opened menu would set
// gRanOut and fail in TearDown. The two error codes differ, so the second check cannot pass on a
// leftover from the first.
TEST_F(UserMenuTrack, BadArgumentsFail) {
  SetLastError(0);
  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(0x42), 0, 0, 0, 0, owner_, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
  EXPECT_FALSE(TrackPopupMenu(menu_, 0, 0, 0, 0, reinterpret_cast<HWND>(0x42), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

}  // namespace
