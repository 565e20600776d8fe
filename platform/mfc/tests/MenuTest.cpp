// CMenu over the menu layer: building, querying and changing menus, the
// handle maps, a window's menu bar, and a popup tracked with TPM_RETURNCMD
// while the owner plays the user from WM_ENTERIDLE (headless).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/detail/GdiMaps.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/user/Headless.h"

namespace {

// Runs CMenu on the headless window layer, from building and querying to popups tracked in a modal
// loop. This initialiser sets the switch before the tests run and keeps a value already in the
// environment. While a popup is open, WM_ENTERIDLE reaches OwnerWnd, which takes one queued step
// from g_steps and runs it; its key presses go back into the same loop. The handlers leave their
// findings in globals, so a tracking test resets those it checks and fills the queue before it
// opens the popup.
const int g_forceHeadless = setenv("SONVERA_HEADLESS", "1", 0);

using sonvera::win32::user::headless::Key;

TEST(MfcMenu, BuildQueryAndChange) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  EXPECT_FALSE(menu.CreatePopupMenu());  // holds one already
  ASSERT_TRUE(menu.AppendMenu(MF_STRING, 100, L"&Öffnen"));
  ASSERT_TRUE(menu.AppendMenu(MF_SEPARATOR));
  ASSERT_TRUE(menu.AppendMenu(MF_STRING, 101, L"&Speichern"));
  CMenu sub;
  ASSERT_TRUE(sub.CreatePopupMenu());
  sub.AppendMenu(MF_STRING, 200, L"a.mp3");
  // Without Detach, the destructor of sub would destroy a menu that the parent also destroys.
  HMENU subHandle = sub.Detach();  // the parent owns it now
  ASSERT_TRUE(menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(subHandle), L"&Zuletzt"));
  // Inserting at the front shifts the rest, so the positions are now 0: 99, 1: 100, 2: separator,
  // 3: 101, 4: popup.
  ASSERT_TRUE(menu.InsertMenu(0, MF_BYPOSITION | MF_STRING, 99, L"&Neu"));

  EXPECT_EQ(menu.GetMenuItemCount(), 5u);
  EXPECT_EQ(menu.GetMenuItemID(0), 99u);
  EXPECT_EQ(menu.GetMenuItemID(2), 0u);                       // separator
  EXPECT_EQ(menu.GetMenuItemID(4), static_cast<UINT>(-1));    // popup
  CString text;
  // The count includes the ampersand: nine letters and the mnemonic mark give 10.
  EXPECT_EQ(menu.GetMenuString(101, text, MF_BYCOMMAND), 10);
  EXPECT_EQ(text, CString(L"&Speichern"));
  // Eight characters hold the seven of the text and its terminator exactly.
  WCHAR buffer[8] = {};
  EXPECT_EQ(menu.GetMenuString(1, buffer, 8, MF_BYPOSITION), 7);
  EXPECT_STREQ(buffer, L"&Öffnen");

  // No CMenu object is attached to the detached submenu, so the call makes a temporary one. It
  // lives until idle processing clears the map, and the pointer must not be used after that.
  CMenu* popup = menu.GetSubMenu(4);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->m_hMenu, subHandle);
  EXPECT_EQ(menu.GetSubMenu(4), popup);  // the same temporary object until idle
  EXPECT_EQ(sonvera::mfc::detail::Maps().temporaryMenus.count(subHandle), 1u);
  EXPECT_EQ(menu.GetSubMenu(0), nullptr);

  // The return value is the state before the call, so each of these lines checks what the one
  // before it left behind.
  EXPECT_EQ(menu.CheckMenuItem(101, MF_CHECKED), static_cast<UINT>(MF_UNCHECKED));
  EXPECT_EQ(menu.CheckMenuItem(101, MF_UNCHECKED), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(menu.EnableMenuItem(100, MF_GRAYED), static_cast<UINT>(MF_ENABLED));
  EXPECT_NE(menu.GetMenuState(100, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(menu.EnableMenuItem(4711, MF_GRAYED), static_cast<UINT>(-1));  // no such item

  // The command id changes from 101 to 102 while the item stays at position 3; later lookups by
  // command must use the new id.
  ASSERT_TRUE(menu.ModifyMenu(101, MF_BYCOMMAND | MF_STRING, 102, L"Speichern &unter"));
  EXPECT_EQ(menu.GetMenuItemID(3), 102u);
  MENUITEMINFO info{};
  info.cbSize = sizeof(info);
  // The mask selects which members are read or written; the buffer and its size in characters have
  // to be set beforehand.
  info.fMask = MIIM_STRING;
  WCHAR itemText[32] = {};
  info.dwTypeData = itemText;
  info.cch = 32;
  ASSERT_TRUE(menu.GetMenuItemInfo(102, &info));
  EXPECT_STREQ(itemText, L"Speichern &unter");
  MENUITEMINFO change{};
  change.cbSize = sizeof(change);
  change.fMask = MIIM_ID;
  change.wID = 103;
  // TRUE makes the 3 a position; as a command id it would match no item here.
  ASSERT_TRUE(menu.SetMenuItemInfo(3, &change, TRUE));
  EXPECT_EQ(menu.GetMenuItemID(3), 103u);

  // RemoveMenu keeps the submenu, DeleteMenu destroys an item.
  ASSERT_TRUE(menu.RemoveMenu(4, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(subHandle));
  EXPECT_EQ(menu.GetMenuItemCount(), 4u);
  ASSERT_TRUE(menu.DeleteMenu(99, MF_BYCOMMAND));
  EXPECT_EQ(menu.GetMenuItemCount(), 3u);
  EXPECT_FALSE(menu.DeleteMenu(4711, MF_BYCOMMAND));

  CWinThread thread;
  // An idle count of 1 is enough to clear the temporary maps.
  thread.OnIdle(1);
  EXPECT_EQ(sonvera::mfc::detail::Maps().temporaryMenus.count(subHandle), 0u);
  EXPECT_TRUE(IsMenu(subHandle));  // the temporary object left the menu alone
  // RemoveMenu took the submenu out of its parent, so nobody else destroys it any more.
  EXPECT_TRUE(DestroyMenu(subHandle));
}

TEST(MfcMenu, OwnershipAndMaps) {
  // Kept outside the block so that the handle can still be tested after the CMenu is gone.
  HMENU handle = nullptr;
  {
    CMenu menu;
    ASSERT_TRUE(menu.CreateMenu());
    handle = menu;
    EXPECT_EQ(CMenu::FromHandle(handle), &menu);
    EXPECT_EQ(CMenu::FromHandlePermanent(handle), &menu);
    CMenu other;
    // A handle can belong to one permanent object at a time; a second owner would destroy the same
    // menu twice.
    EXPECT_FALSE(other.Attach(handle));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_FALSE(IsMenu(handle));  // the destructor destroyed it
  CMenu empty;
  EXPECT_FALSE(empty.DestroyMenu());
  EXPECT_EQ(empty.GetSafeHmenu(), nullptr);
  EXPECT_FALSE(empty.LoadMenu(4711u));  // no such resource
}

// The owner window: plays the user from WM_ENTERIDLE and records the popup
// initialisation through the typed handler.
std::deque<std::function<void()>> g_steps;
// Set when the popup is still idle after the last step. A test that expects the keys to close the
// menu checks that this stayed false.
bool g_ranOut = false;
std::vector<CMenu*> g_initPopups;
std::vector<UINT> g_initIndexes;
int g_initMenus = 0;

// The owner in the tracking tests. Its handlers run inside TrackPopupMenu, on the same thread, so
// they need no locking to reach the globals.
class OwnerWnd : public CWnd {
 protected:
  afx_msg LRESULT OnEnterIdle(WPARAM, LPARAM) {
    if (g_steps.empty()) {
      g_ranOut = true;
      // Closes the menu when the steps run out; otherwise the modal loop would wait for input that
      // never comes.
      EndMenu();
    } else {
      auto step = std::move(g_steps.front());
      // The step leaves the queue before it runs, so a step that causes another idle message
      // cannot be started twice.
      g_steps.pop_front();
      step();
    }
    return 0;
  }
  afx_msg void OnInitMenu(CMenu*) { ++g_initMenus; }
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
    g_initPopups.push_back(pPopupMenu);
    g_initIndexes.push_back(nIndex);
    EXPECT_FALSE(bSysMenu);
    // In a menu without item 101 this call changes nothing, as in the first owner-drawn test menu
    // before its 301.
    pPopupMenu->EnableMenuItem(101, MF_GRAYED);  // the handler's change is seen by the loop
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OwnerWnd, CWnd)
  ON_MESSAGE(WM_ENTERIDLE, OnEnterIdle)
  ON_WM_INITMENU()
  ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

void Press(UINT vk) {
  // Both halves are sent so that no key stays down for the next step.
  Key(vk, true);
  Key(vk, false);
}

TEST(MfcMenu, TrackPopupReturnsTheChosenCommand) {
  g_ranOut = false;
  g_initPopups.clear();
  g_initIndexes.clear();
  g_initMenus = 0;
  OwnerWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr));
  owner.SetFocus();
  CMenu popup;
  ASSERT_TRUE(popup.CreatePopupMenu());
  popup.AppendMenu(MF_STRING, 100, L"&Abspielen");
  popup.AppendMenu(MF_SEPARATOR);
  popup.AppendMenu(MF_STRING, 101, L"&Pause");
  popup.AppendMenu(MF_STRING, 102, L"&Stopp");
  // Down selects the first item, the next Down skips the separator; Enter
  // on the item the handler disabled does nothing, as on Windows.
  g_steps = {[] { Press(VK_DOWN); }, [] { Press(VK_DOWN); }, [] { Press(VK_RETURN); },
             [] { Press(VK_DOWN); },  [] { Press(VK_RETURN); }};
  // With TPM_RETURNCMD the result is the chosen command id, despite its BOOL type. The keys go
  // 100, 101, a refused Enter, 102, Enter.
  BOOL chosen = popup.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, 50, 50, &owner);
  EXPECT_EQ(chosen, 102);
  // Shows that Enter on 102 ended the loop and not the emergency exit in OnEnterIdle.
  EXPECT_FALSE(g_ranOut);
  // Stops the test here if nothing was recorded, since the next lines index the vectors.
  ASSERT_EQ(g_initPopups.size(), 1u);
  EXPECT_EQ(g_initPopups[0], &popup);  // the permanent object of the popup
  EXPECT_EQ(g_initIndexes[0], 0u);
  EXPECT_EQ(g_initMenus, 1);

  g_ranOut = false;
  g_steps = {[] { Press(VK_ESCAPE); }};
  // Escape leaves without a choice, which is reported as 0.
  EXPECT_EQ(popup.TrackPopupMenuEx(TPM_RETURNCMD, 50, 50, &owner, nullptr), 0);
  EXPECT_FALSE(g_ranOut);
  owner.DestroyWindow();
}

// Owner-drawn items: the owner measures them through ON_WM_MEASUREITEM and
// hands drawing to CWnd::OnDrawItem, which calls the menu object's DrawItem.
std::vector<UINT> g_measured;
// Ids passed to the menu object's DrawItem, kept apart from the measured ones because the two
// arrive by different paths.
std::vector<UINT> g_drawnByMenu;

class DrawingMenu : public CMenu {
 public:
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override {
    EXPECT_EQ(lpDrawItemStruct->CtlType, ODT_MENU);
    EXPECT_NE(lpDrawItemStruct->hDC, nullptr);
    g_drawnByMenu.push_back(lpDrawItemStruct->itemID);
  }
};

// Deriving from OwnerWnd and chaining its message map keeps the idle steps and the popup handlers
// working here.
class DrawingOwner : public OwnerWnd {
 protected:
  // The control id is 0 for a menu; the size set here is what the menu layer lays the item out
  // with.
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    EXPECT_EQ(nIDCtl, 0);
    lpMeasureItemStruct->itemWidth = 80;
    lpMeasureItemStruct->itemHeight = 20;
    g_measured.push_back(lpMeasureItemStruct->itemID);
  }
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) { CWnd::OnDrawItem(nIDCtl, lpDrawItemStruct); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DrawingOwner, OwnerWnd)
  ON_WM_MEASUREITEM()
  ON_WM_DRAWITEM()
END_MESSAGE_MAP()

TEST(MfcMenu, OwnerDrawnItemsReachTheTypedHandlersAndTheMenuObject) {
  g_ranOut = false;
  g_measured.clear();
  g_drawnByMenu.clear();
  DrawingOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr));
  owner.SetFocus();
  DrawingMenu popup;
  ASSERT_TRUE(popup.CreatePopupMenu());
  // With MF_OWNERDRAW the text argument carries application data, not a string, so small numbers
  // may be cast into it.
  popup.AppendMenu(MF_OWNERDRAW, 300, reinterpret_cast<LPCTSTR>(static_cast<UINT_PTR>(1)));
  popup.AppendMenu(MF_OWNERDRAW, 301, reinterpret_cast<LPCTSTR>(static_cast<UINT_PTR>(2)));
  g_steps = {[] { Press(VK_DOWN); }, [] { Press(VK_RETURN); }};
  EXPECT_EQ(popup.TrackPopupMenu(TPM_RETURNCMD, 50, 50, &owner), 300);
  EXPECT_FALSE(g_ranOut);
  // Searches for the id instead of comparing whole lists, because the number of measure and draw
  // messages is not fixed.
  EXPECT_NE(std::find(g_measured.begin(), g_measured.end(), 300u), g_measured.end());
  EXPECT_NE(std::find(g_measured.begin(), g_measured.end(), 301u), g_measured.end());
  // Item 301 is never selected, so its entry comes from painting the whole menu.
  EXPECT_NE(std::find(g_drawnByMenu.begin(), g_drawnByMenu.end(), 301u), g_drawnByMenu.end());
  owner.DestroyWindow();
}

TEST(MfcMenu, WindowMenuBar) {
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, L"frame", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  EXPECT_EQ(frame.GetMenu(), nullptr);
  CMenu bar;
  ASSERT_TRUE(bar.CreateMenu());
  bar.AppendMenu(MF_STRING, 1, L"&Datei");
  ASSERT_TRUE(frame.SetMenu(&bar));
  EXPECT_EQ(frame.GetMenu(), &bar);
  // A window destroys the menu still set on it, so the bar is taken off first and left to the
  // destructor of its CMenu.
  ASSERT_TRUE(frame.SetMenu(nullptr));
  EXPECT_EQ(frame.GetMenu(), nullptr);
  frame.DestroyWindow();
}

}  // namespace
