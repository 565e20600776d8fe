// A dialog-like window with one of every control, saved as a PNG for a
// person to look at; the test checks the file is a PNG of the window.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/testing/TestEnv.h"
#include "platform/win32/controls/tests/ControlTestUtil.h"
#include "platform/win32/gdi/Testing.h"

namespace sonvera::controls::tests {
namespace {

// The controls get their contents and state through messages first, then a single Paint draws them
// all and the window is saved. Only the file signature, one pixel and one style bit are checked by
// code, so a wrong-looking control passes unless someone opens the picture.
TEST(CtlScreenshot, EveryControlInOneWindow) {
  Parent parent(460, 330);
  HWND h = parent.hwnd();
  // The buttons with ids 2 to 6 are siblings of the group box, not its children. They use the
  // parent's coordinates and are placed by hand inside its 8..208 by 6..124 rectangle.
  parent.Add(L"Button", L"Options", BS_GROUPBOX, 8, 6, 200, 118, 1);
  HWND check = parent.Add(L"Button", L"Check box", BS_AUTOCHECKBOX | WS_TABSTOP, 18, 24, 120, 18, 2);
  parent.Add(L"Button", L"Three-state", BS_AUTO3STATE, 18, 44, 120, 18, 3);
  HWND radio = parent.Add(L"Button", L"Radio one", BS_AUTORADIOBUTTON | WS_GROUP, 18, 64, 120, 18, 4);
  parent.Add(L"Button", L"Radio two", BS_AUTORADIOBUTTON, 18, 84, 120, 18, 5);
  parent.Add(L"Button", L"Push-like", BS_AUTOCHECKBOX | BS_PUSHLIKE, 130, 84, 70, 22, 6);
  SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
  // The indeterminate state exists only for three-state styles, so it goes to id 3, looked up by
  // its id because its handle was not kept.
  SendMessageW(GetDlgItem(h, 3), BM_SETCHECK, BST_INDETERMINATE, 0);
  SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
  parent.Add(L"Static", L"Name:", SS_LEFT, 218, 10, 50, 16, 7);
  HWND edit = parent.Add(L"Edit", L"Some text", WS_TABSTOP | ES_AUTOHSCROLL, 270, 8, 180, 20, 8, WS_EX_CLIENTEDGE);
  // The selection runs from character 5 up to but not including 9, which is the word "text" in
  // "Some text".
  SendMessageW(edit, EM_SETSEL, 5, 9);
  parent.Add(L"Edit", L"Read only", ES_READONLY, 270, 32, 180, 20, 9, WS_EX_CLIENTEDGE);
  parent.Add(L"Edit", L"pass", ES_PASSWORD, 270, 56, 180, 20, 10, WS_EX_CLIENTEDGE);
  parent.Add(L"Edit", L"Multi-line edit\r\nwith a second line\r\nand a third\r\nfourth\r\nfifth",
             ES_MULTILINE | WS_VSCROLL | ES_AUTOVSCROLL, 218, 82, 232, 60, 11, WS_EX_CLIENTEDGE);
  HWND list = parent.Add(L"ListBox", L"", LBS_NOTIFY | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 8, 132, 140, 100, 12,
                         WS_EX_CLIENTEDGE);
  for (int i = 0; i < 12; ++i) {
    std::wstring s = L"List item " + std::to_wstring(i + 1);
    // LB_ADDSTRING takes a bare pointer, so the string is held in a named variable that outlives
    // the call.
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  }
  // Indexes count from 0, so this selects "List item 3".
  SendMessageW(list, LB_SETCURSEL, 2, 0);
  HWND combo = parent.Add(L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL, 158, 150, 150, 120, 13);
  HWND combo2 = parent.Add(L"ComboBox", L"", CBS_DROPDOWN | WS_VSCROLL, 158, 180, 150, 120, 14);
  for (const wchar_t* s : {L"First", L"Second", L"Third"}) {
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageW(combo2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  SendMessageW(combo2, CB_SETCURSEL, 0, 0);
  HWND hbar = parent.Add(L"ScrollBar", L"", SBS_HORZ, 158, 212, 150, 17, 15);
  HWND vbar = parent.Add(L"ScrollBar", L"", SBS_VERT, 318, 150, 17, 84, 16);
  // Range 0..100 with page 20 gives a last position of 100 - 20 + 1 = 81, so position 40 puts both
  // thumbs near the middle of their tracks.
  SCROLLINFO si{sizeof(si), SIF_ALL, 0, 100, 20, 40, 0};
  SetScrollInfo(hbar, SB_CTL, &si, TRUE);
  SetScrollInfo(vbar, SB_CTL, &si, TRUE);
  parent.Add(L"Static", L"", SS_ETCHEDHORZ, 8, 242, 444, 2, 17);
  parent.Add(L"Static", L"A static with an end ellipsis that is far too long", SS_LEFT | SS_ENDELLIPSIS, 8, 250, 200, 16, 18);
  parent.Add(L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 290, 290, 75, 24, 19);
  parent.Add(L"Button", L"Cancel", BS_PUSHBUTTON | WS_DISABLED, 372, 290, 75, 24, 20);
  // An edit without ES_NOHIDESEL hides its selection while unfocused, so focus has to come before
  // Paint for the selected word to show.
  SetFocus(edit);
  Paint(h);

  std::string path = sonvera::testing::ScreenshotPath("controls-dialog.png");
  // ASSERT ends the test here on failure, so a file that was not written is never read below.
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(h, path));
  std::printf("Screenshot of the standard controls: %s\n", path.c_str());
  std::ifstream f(path, std::ios::binary);
  char sig[8] = {};
  f.read(sig, 8);
  // Both strings are built with an explicit length of 8. A short read leaves zeros in the array
  // and fails the comparison.
  EXPECT_EQ(std::string(sig, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The window is not blank: the default button's dark frame is there.
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(GetDlgItem(h, 19), 0, 12), GetSysColor(COLOR_WINDOWFRAME));
  // A combo box keeps WS_VSCROLL for its list, not for its field.
  EXPECT_FALSE(GetWindowLongW(combo, GWL_STYLE) & WS_VSCROLL);
}

}  // namespace
}  // namespace sonvera::controls::tests
