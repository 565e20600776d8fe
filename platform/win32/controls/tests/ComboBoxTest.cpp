/*
 * Tests the ComboBox in its three forms: a drop-down list, a drop-down with an edit, and a simple
 * combo whose list stays visible. MakeCombo supplies a filled combo, Info gives the handles of its
 * inner edit and list, and the tests send input to those windows directly. Most checks compare the
 * CBN_ codes recorded by the parent as an exact sequence, so their order is part of what is
 * tested. Later tests cover the list messages and owner drawing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/controls/tests/ControlTestUtil.h"
#include "platform/win32/user/Headless.h"

namespace sonvera::controls::tests {
namespace {

namespace hl = sonvera::win32::user::headless;

// Without CBS_SORT the items keep this order, so Red is 0 and Magenta is 4; the indices in the
// tests rest on that. The record is cleared at the end, so codes and drawing requests from the
// set-up do not show up in a test.
HWND MakeCombo(Parent& parent, DWORD kind, int id = 60, DWORD extra = 0) {
  HWND c = parent.Add(L"ComboBox", L"", kind | WS_VSCROLL | extra, 10, 10, 160, 150, id);
  for (const wchar_t* s : {L"Red", L"Green", L"Blue", L"Cyan", L"Magenta"})
    SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  parent.Clear();
  return c;
}

COMBOBOXINFO Info(HWND c) {
  COMBOBOXINFO info{};
  // The size has to be filled in before the call; MessagesOfTheList checks that a zero size is
  // refused.
  info.cbSize = sizeof(info);
  EXPECT_TRUE(GetComboBoxInfo(c, &info));
  return info;
}

// Returns the vertical middle of item i in client coordinates of the list, ready for Move and
// Click. It asks the list each time, so it holds for any item height.
int ListItemY(HWND list, int i) {
  RECT r{};
  SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
  return (r.top + r.bottom) / 2;
}

std::wstring TextOf(HWND h) {
  wchar_t buf[64] = {};
  GetWindowTextW(h, buf, 64);
  return buf;
}

TEST(CtlComboBox, DropDownListOpensOnClickAndChoosesWithTheMouse) {
  Parent parent;
  HWND c = MakeCombo(parent, CBS_DROPDOWNLIST);
  COMBOBOXINFO info = Info(c);
  // This form has no edit control: the field is painted by the combo itself, so there is no item
  // window to report.
  EXPECT_EQ(info.hwndItem, nullptr);
  ASSERT_NE(info.hwndList, nullptr);
  RECT wr;
  GetWindowRect(c, &wr);
  EXPECT_LT(wr.bottom - wr.top, 40);  // the window is the field; the height given went to the list
  Click(c, 20, 8);
  EXPECT_TRUE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_TRUE(IsWindowVisible(info.hwndList));
  RECT lr;
  GetWindowRect(info.hwndList, &lr);
  // Both rectangles are in screen coordinates: the list must open directly under the field,
  // aligned at the left.
  EXPECT_EQ(lr.top, wr.bottom);
  EXPECT_EQ(lr.left, wr.left);
  Move(info.hwndList, 20, ListItemY(info.hwndList, 2));
  Click(info.hwndList, 20, ListItemY(info.hwndList, 2));
  EXPECT_FALSE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(IsWindowVisible(info.hwndList));
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(TextOf(c), L"Blue");
  // The first click gives the focus and opens the list. The choice is then reported as a change
  // first, then as accepted, and the closing comes last.
  std::vector<int> want{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP};
  EXPECT_EQ(parent.Codes(60), want) << Describe(parent.Notes());
}

// In keys a modifier of 0 means a plain key press. The codes must match in number and order, not
// just occur.
struct KeyCase {
  const char* name;
  std::vector<std::pair<UINT, UINT>> keys;  // (modifier, key)
  int selection;
  std::vector<int> codes;
};

TEST(CtlComboBox, KeyboardOpensMovesAndCloses) {
  // The selection starts at -1, so two presses of Down lead over 0 to 1. In the closed combo Down,
  // Down, Up gives 0, 1, 0 with one CBN_SELCHANGE for each step. A second F4 closes the list as
  // accepted, even with nothing selected.
  const KeyCase cases[] = {
      {"F4, two down, enter", {{0, VK_F4}, {0, VK_DOWN}, {0, VK_DOWN}, {0, VK_RETURN}}, 1,
       {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}},
      {"alt+down then escape keeps nothing new", {{VK_MENU, VK_DOWN}, {0, VK_ESCAPE}}, -1,
       {CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}},
      {"closed arrows select directly", {{0, VK_DOWN}, {0, VK_DOWN}, {0, VK_UP}}, 0,
       {CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELCHANGE}},
      {"F4 twice", {{0, VK_F4}, {0, VK_F4}}, -1, {CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Parent parent;
    HWND c = MakeCombo(parent, CBS_DROPDOWNLIST);
    SetFocus(c);
    Pump();
    // Drops the CBN_SETFOCUS caused just before; the tables list only what the keys bring about.
    parent.Clear();
    for (auto [mod, key] : k.keys) {
      if (mod)
        KeyWith(mod, key);
      else
        Key(key);
    }
    EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), k.selection);
    EXPECT_FALSE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(parent.Codes(60), k.codes) << Describe(parent.Notes());
  }
}

TEST(CtlComboBox, ClickOutsideCancelsAndKeepsTheOldSelection) {
  Parent parent;
  HWND c = MakeCombo(parent, CBS_DROPDOWNLIST);
  SendMessageW(c, CB_SETCURSEL, 3, 0);
  Click(c, 20, 8);
  HWND list = Info(c).hwndList;
  Move(list, 20, ListItemY(list, 1));  // hovering highlights without choosing
  // The highlight is the list's own selection. It has moved to 1 here, so cancelling has to bring
  // the combo back to 3.
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  parent.Clear();
  POINT far{300, 250};
  // The headless mouse takes screen coordinates, so the point in the parent is converted first.
  ClientToScreen(parent.hwnd(), &far);
  hl::MouseButton(VK_LBUTTON, true, far.x, far.y);
  hl::MouseButton(VK_LBUTTON, false, far.x, far.y);
  Pump();
  EXPECT_FALSE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), 3);
  // No CBN_SELCHANGE: hovering changed only the highlight, and the old selection is back.
  EXPECT_EQ(parent.Codes(60), (std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST(CtlComboBox, DropDownHasAnEditThatReportsTyping) {
  Parent parent;
  HWND c = MakeCombo(parent, CBS_DROPDOWN | CBS_AUTOHSCROLL);
  HWND edit = GetDlgItem(c, SONVERA_COMBO_EDIT_ID);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(Info(c).hwndItem, edit);
  Click(edit, 5, 5);
  Type(L"Gr");
  // Each typed character gives one pair, CBN_EDITUPDATE before CBN_EDITCHANGE, so "Gr" gives two
  // pairs after the focus code.
  std::vector<int> want{CBN_SETFOCUS, CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE};
  EXPECT_EQ(parent.Codes(60), want) << Describe(parent.Notes());
  EXPECT_EQ(TextOf(c), L"Gr");
  parent.Clear();
  // F4 in the edit opens the list; choosing puts the item's text in the edit.
  Key(VK_F4);
  EXPECT_TRUE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
  HWND list = Info(c).hwndList;
  Click(list, 20, ListItemY(list, 4));
  EXPECT_EQ(TextOf(edit), L"Magenta");
  EXPECT_EQ(parent.Codes(60), (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  DWORD a = 0, b = 0;
  SendMessageW(c, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  // Choosing an item selects its whole text in the edit: "Magenta" has 7 characters, so the range
  // is 0 to 7.
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 7u);
  EXPECT_TRUE(SendMessageW(c, CB_LIMITTEXT, 3, 0));
  // Start 0 and end -1 select everything, so the first typed letter replaces "Magenta". The limit
  // of 3 then stops "Longer" after "Lon".
  SendMessageW(c, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  Type(L"Longer");
  EXPECT_EQ(TextOf(edit), L"Lon");
}

TEST(CtlComboBox, FocusComesAndGoesOnceForTheComboAndItsEdit) {
  Parent parent;
  HWND c = MakeCombo(parent, CBS_DROPDOWN, 63);
  HWND other = parent.Add(L"Button", L"x", BS_PUSHBUTTON, 300, 10, 40, 20, 64);
  parent.Clear();
  SetFocus(c);  // passes the focus on to the edit
  Pump();
  EXPECT_EQ(GetFocus(), GetDlgItem(c, SONVERA_COMBO_EDIT_ID));
  // The list is open when the focus leaves, so the combo must cancel and close it before it
  // reports CBN_KILLFOCUS. The inner move from combo to edit must not appear as a loss of focus.
  SendMessageW(c, CB_SHOWDROPDOWN, TRUE, 0);
  SetFocus(other);
  Pump();
  EXPECT_FALSE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
  std::vector<int> want{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_KILLFOCUS};
  EXPECT_EQ(parent.Codes(63), want) << Describe(parent.Notes());
}

TEST(CtlComboBox, SimpleComboShowsItsListAlways) {
  Parent parent;
  HWND c = MakeCombo(parent, CBS_SIMPLE, 61);
  HWND list = Info(c).hwndList;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetParent(list), c);
  EXPECT_TRUE(IsWindowVisible(list));
  Click(list, 20, ListItemY(list, 1));
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(TextOf(c), L"Green");
  auto codes = parent.Codes(61);
  // Guards the end() - 2 below, which would be invalid with fewer than two codes. Only the last
  // two are compared, so codes caused by the focus may come before them.
  ASSERT_GE(codes.size(), 2u);
  // The order differs from the drop-down forms: here CBN_SELENDOK comes before CBN_SELCHANGE.
  EXPECT_EQ(std::vector<int>(codes.end() - 2, codes.end()), (std::vector<int>{CBN_SELENDOK, CBN_SELCHANGE}));
  EXPECT_EQ(GetFocus(), GetDlgItem(c, SONVERA_COMBO_EDIT_ID));
  parent.Clear();
  Click(list, 20, ListItemY(list, 1));  // the second click on the same item is a double click
  EXPECT_EQ(parent.Codes(61), std::vector<int>{CBN_DBLCLK});
}

TEST(CtlComboBox, MessagesOfTheList) {
  Parent parent;
  HWND c = MakeCombo(parent, CBS_DROPDOWNLIST | CBS_SORT);
  wchar_t buf[32];
  // Sorted, the items are Blue 0, Cyan 1, Green 2, Magenta 3 and Red 4. The return value is the
  // text length, 4 for "Blue"; the indices below follow the same order.
  EXPECT_EQ(SendMessageW(c, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf)), 4);
  EXPECT_STREQ(buf, L"Blue");  // sorted
  EXPECT_EQ(SendMessageW(c, CB_GETLBTEXTLEN, 2, 0), 5);
  // A start of -1 searches from the first item. The match ignores case but needs the whole text,
  // whereas CB_SELECTSTRING below is content with a prefix.
  EXPECT_EQ(SendMessageW(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"red")), 4);
  EXPECT_EQ(SendMessageW(c, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"Ma")), 3);
  EXPECT_EQ(TextOf(c), L"Magenta");
  EXPECT_EQ(SendMessageW(c, CB_SETITEMDATA, 1, 9), TRUE);
  EXPECT_EQ(SendMessageW(c, CB_GETITEMDATA, 1, 0), 9);
  // An index out of range returns CB_ERR and also clears the selection, so the text becomes empty.
  EXPECT_EQ(SendMessageW(c, CB_SETCURSEL, 99, 0), CB_ERR);
  EXPECT_EQ(TextOf(c), L"");
  EXPECT_EQ(SendMessageW(c, CB_GETEDITSEL, 0, 0), CB_ERR);  // no edit in a drop-down list
  EXPECT_EQ(SendMessageW(c, CB_SETDROPPEDWIDTH, 300, 0), 300);
  EXPECT_EQ(SendMessageW(c, CB_GETDROPPEDWIDTH, 0, 0), 300);
  SendMessageW(c, CB_SHOWDROPDOWN, TRUE, 0);
  RECT lr;
  GetWindowRect(Info(c).hwndList, &lr);
  EXPECT_EQ(lr.right - lr.left, 300);
  SendMessageW(c, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_EQ(SendMessageW(c, CB_SETEXTENDEDUI, TRUE, 0), CB_OKAY);
  SetFocus(c);
  Key(VK_F4);  // extended UI: F4 does nothing, the down arrow opens
  EXPECT_FALSE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
  Key(VK_DOWN);
  EXPECT_TRUE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
  Key(VK_ESCAPE);
  // The return value is the number of items left, 4 of 5.
  EXPECT_EQ(SendMessageW(c, CB_DELETESTRING, 0, 0), 4);
  SendMessageW(c, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(c, CB_GETCOUNT, 0, 0), 0);
  COMBOBOXINFO bad{};
  EXPECT_FALSE(GetComboBoxInfo(c, &bad));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CtlComboBox, OwnerDrawFieldAndItems) {
  Parent parent;
  // Set before the combo is created, because a fixed item height is asked for during creation. The
  // destructor of Parent resets it to 0.
  Parent::SetMeasureHeight(18);
  HWND c = parent.Add(L"ComboBox", L"", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 10, 10, 160, 150, 62);
  SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"one"));
  SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"two"));
  SendMessageW(c, CB_SETCURSEL, 1, 0);
  // Index -1 asks for the height of the selection field instead of a list item.
  EXPECT_EQ(SendMessageW(c, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 18);
  EXPECT_EQ(SendMessageW(c, CB_GETITEMHEIGHT, 0, 0), 18);
  parent.Clear();
  Paint(parent.hwnd());
  auto draws = parent.Notes(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().id, 62);
  EXPECT_EQ(draws.back().code, 1);
  EXPECT_TRUE(draws.back().pos & ODS_COMBOBOXEDIT);
  parent.Clear();
  SendMessageW(c, CB_SHOWDROPDOWN, TRUE, 0);
  int items = 0;
  // The field reports under the same id, so it is told apart by ODS_COMBOBOXEDIT. The messages are
  // read without a Pump, so opening must draw both items before it returns.
  for (const auto& n : parent.Notes(WM_DRAWITEM)) items += n.id == 62 && !(n.pos & ODS_COMBOBOXEDIT);
  EXPECT_EQ(items, 2);
  SendMessageW(c, CB_SHOWDROPDOWN, FALSE, 0);
}

// The items of a combo's list are drawn for the combo: the owner is told
// the combo box as the item's window (a framework finds its control object
// by that handle), as it is for the selection field.
std::vector<HWND> g_itemWindows;
// Stands in for the usual parent procedure, whose records do not keep hwndItem. Drawings of the
// selection field are left out, so only list items are collected.
LRESULT CALLBACK ItemOwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DRAWITEM) {
    auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (!(di->itemState & ODS_COMBOBOXEDIT)) g_itemWindows.push_back(di->hwndItem);
    return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(CtlComboBox, ListItemsAreDrawnForTheCombo) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ItemOwnerProc;
  wc.lpszClassName = L"ComboItemOwner";
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, L"ComboItemOwner", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  for (DWORD form : {DWORD(CBS_DROPDOWN), DWORD(CBS_DROPDOWNLIST)}) {
    HWND c = CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | form | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             10, 10, 160, 150, owner, reinterpret_cast<HMENU>(63), nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"one"));
    // Drops windows noted during creation and filling, so the assertion below needs a drawing
    // caused by opening the list.
    g_itemWindows.clear();
    SendMessageW(c, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_FALSE(g_itemWindows.empty()) << form;
    for (HWND item : g_itemWindows) EXPECT_EQ(item, c) << form;
    SendMessageW(c, CB_SHOWDROPDOWN, FALSE, 0);
    DestroyWindow(c);
  }
  DestroyWindow(owner);
}

}  // namespace
}  // namespace sonvera::controls::tests
