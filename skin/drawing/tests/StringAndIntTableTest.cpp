/*
 * Checks the table that translates style and option names into numbers and back into text. Lookups
 * and flag parsing go from text to bits, and the style writers go from bits to names joined with "
 * | ". One test runs a written text through the parser again to show that no bits are lost or
 * gained. Most tests share one constant table, while the last creates and deletes its own to check
 * the process-wide pointer. The test with real windows needs a working window system, because the
 * window's class decides which style names are added.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/controls/Controls.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/Menu.h"
#include "platform/win32/user/WinUser.h"
#include "skin/drawing/StringAndIntTable.h"

namespace {

// Built on first use and shared from then on. The tests get it as const, so none can change what
// the next one sees.
const COVStringAndIntTable& Table() {
  static COVStringAndIntTable table;
  return table;
}

struct ValueCase {
  const wchar_t* name;
  int value;
};

TEST(SkinNameTable, Values) {
  // -1 is the answer for an unknown name, whereas 0 is a real value, as SBS_HORZ and the name "0"
  // show.
  const ValueCase cases[] = {
      {L"OVB_OPT_SETFONT", 0x40},
      {L"OVB_OPT_MOUSEOVERDIBS", static_cast<int>(0x80000000u)},
      {L"OVCB_DEFAULT_BUTTONFLAGS", static_cast<int>(0xE8100008u)},
      {L"OVGUI_CENTER", 0x600},
      {L"OVSB_OPT_STATICMORE", 0x100},  // an alias of OVSB_OPT_STATICLESS
      {L"OVTFM_SCANBACKGROUND", 1},
      {L"0", 0},
      {L"WS_CHILD", static_cast<int>(WS_CHILD)},  // from the window-style table
      {L"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
      {L"DT_WORDBREAK", DT_WORDBREAK},
      {L"TPM_RETURNCMD", TPM_RETURNCMD},
      {L"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW},
      {L"SBS_HORZ", 0},
      {L"OVB_DIB_INVALID", -1},
      {L"ovb_opt_setfont", -1},  // names are case-sensitive
      {L"1", -1},                // numbers are not names, but for "0"
      {L"", -1},
      {L"OVB_OPT_SETFONTX", -1},
  };
  for (const ValueCase& c : cases) EXPECT_EQ(Table().GetValue(c.name), c.value) << c.name;
  EXPECT_EQ(Table().GetValue(nullptr), -1);
  // 705 own names, "0", 58 Windows names and 117 style-table names.
  EXPECT_EQ(Table().GetEntryCount(), 705u + 1u + 58u + 117u);
}

// start is what the variable holds before the call; parsing adds bits to it and does not clear it
// first.
struct ParseCase {
  std::wstring text;
  DWORD start;
  bool result;
  DWORD value;
};

TEST(SkinNameTable, ParseFlags) {
  // The first row combines 0x40 and 0x800 to 0x840. Unknown parts are skipped and the result is
  // still true, so true does not mean that every name was known. An empty text returns false and
  // leaves the 7 untouched.
  const ParseCase cases[] = {
      {L"OVB_OPT_SETFONT|OVB_OPT_TEXTCOLOR", 0, true, 0x840},
      {L" OVB_OPT_SETFONT | OVB_OPT_TEXTCOLOR ", 0, true, 0x840},
      {L"OVB_OPT_ SET FONT", 0, true, 0x40},        // blanks inside a name vanish
      {L"OVB_OPT_\tSETFONT", 0, true, 0},           // tabs do not
      {L"OVB_OPT_SETFONT|NOSUCHNAME", 0, true, 0x40},
      {L"OVB_OPT_SETFONT||", 0, true, 0x40},
      {L"0", 0, true, 0},
      {L"OVB_DIB_INVALID", 0, true, 0},             // -1 cannot be told from unknown
      {L"OVGUI_LEFT", 0x100, true, 0x101},          // ORs into what is there
      {L"", 7, false, 7},
  };
  for (const ParseCase& c : cases) {
    DWORD v = c.start;
    EXPECT_EQ(Table().ParseFlags(c.text.c_str(), &v), c.result) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(v, c.value) << std::string(c.text.begin(), c.text.end());
  }
  EXPECT_FALSE(Table().ParseFlags(L"OVGUI_LEFT", nullptr));
  EXPECT_FALSE(Table().ParseFlags(nullptr, nullptr));
}

TEST(SkinNameTable, ParseFlagsLooksAtTheFirst512Characters) {
  // 500 blanks, then a name that runs over the 512th character: dropped.
  std::wstring cut(500, L' ');
  // The 512 characters end just after the "O" of the second name, so only the value 1 of the first
  // name arrives.
  cut += L"OVGUI_LEFT|OVGUI_RIGHT";  // "OVGUI_LEFT" ends at 510, "|" at 510, RIGHT is cut
  DWORD v = 0;
  EXPECT_TRUE(Table().ParseFlags(cut.c_str(), &v));
  EXPECT_EQ(v, 1u);
  std::wstring exact(502, L' ');
  exact += L"OVGUI_LEFT";  // ends exactly at the 512th character
  v = 0;
  EXPECT_TRUE(Table().ParseFlags(exact.c_str(), &v));
  EXPECT_EQ(v, 1u);
  // The first 512 characters still spell OVGUI_LEFT, yet the name goes on past the limit. It must
  // not be taken for the shorter one, so the result is 0.
  std::wstring over = exact + L"X";  // the open name at the limit is dropped
  v = 0;
  EXPECT_TRUE(Table().ParseFlags(over.c_str(), &v));
  EXPECT_EQ(v, 0u);
}

// The flags are parsed at full width and then cut. 0x80000000 has nothing in its low word, so the
// call succeeds with 0; together with 0x40 only 0x40 remains.
TEST(SkinNameTable, ParseFlags16KeepsTheLowWord) {
  WORD w = 0;
  EXPECT_TRUE(Table().ParseFlags16(L"OVB_OPT_MOUSEOVERDIBS", &w));
  EXPECT_EQ(w, 0);
  EXPECT_TRUE(Table().ParseFlags16(L"OVB_OPT_SETFONT|OVB_OPT_MOUSEOVERDIBS", &w));
  EXPECT_EQ(w, 0x40);
  EXPECT_FALSE(Table().ParseFlags16(L"OVB_OPT_SETFONT", nullptr));
}

TEST(SkinNameTable, ClassStyleTexts) {
  std::wstring t;
  // A flag name is written when all its bits are set. BS_CENTER is BS_LEFT and BS_RIGHT together,
  // so all three appear. The button type is compared as a whole number, so BS_AUTOCHECKBOX (3)
  // does not also list the types 1 and 2.
  EXPECT_TRUE(Table().ButtonStyleToText(BS_CENTER | BS_AUTOCHECKBOX, &t));
  EXPECT_EQ(t, L"BS_AUTOCHECKBOX | BS_LEFT | BS_RIGHT | BS_CENTER");
  // The writers append to the string, so it has to be emptied between calls.
  t.clear();
  Table().ButtonStyleToText(BS_PUSHBUTTON, &t);  // type 0 has no name
  EXPECT_EQ(t, L"");
  t.clear();
  Table().StaticStyleToText(SS_WORDELLIPSIS, &t);
  EXPECT_EQ(t, L"SS_ENDELLIPSIS | SS_PATHELLIPSIS | SS_WORDELLIPSIS | SS_ELLIPSISMASK");
  t.clear();
  Table().ScrollBarStyleToText(SBS_VERT | SBS_RIGHTALIGN, &t);
  // SBS_HORZ is 0 and therefore matches a vertical bar as well. Just the start of the text is
  // compared, since other names follow.
  EXPECT_EQ(t.rfind(L"SBS_HORZ | SBS_VERT", 0), 0u) << std::string(t.begin(), t.end());
  t.clear();
  Table().ComboBoxStyleToText(CBS_DROPDOWNLIST | CBS_SORT, &t);
  EXPECT_EQ(t, L"CBS_DROPDOWNLIST | CBS_SORT");
  t.clear();
  EXPECT_TRUE(Table().ExStyleToText(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, &t));
  EXPECT_EQ(t, L"WS_EX_CLIENTEDGE | WS_EX_OVERLAPPEDWINDOW | WS_EX_WINDOWEDGE");
  EXPECT_FALSE(Table().EditStyleToText(ES_MULTILINE, nullptr));
  // Parsing a written text gives the same bits back.
  t.clear();
  // Names that are written in addition cover only bits already set, so combining them all again
  // gives the original value.
  Table().StaticStyleToText(SS_CENTER | SS_NOTIFY | SS_SUNKEN, &t);
  DWORD bits = 0;
  Table().ParseFlags(t.c_str(), &bits);
  EXPECT_EQ(bits, static_cast<DWORD>(SS_CENTER | SS_NOTIFY | SS_SUNKEN));
}

TEST(SkinNameTable, StyleToTextWithWindows) {
  // The existing text must stay in front, and no separator is put between it and the first name.
  // Without a window just the general style names are written.
  std::wstring t = L"prefix ";
  EXPECT_TRUE(Table().StyleToText(WS_CHILD | WS_VISIBLE | WS_TABSTOP, &t, nullptr));
  EXPECT_EQ(t, L"prefix WS_CHILD | WS_VISIBLE | WS_TABSTOP");

  // The parent is never shown. It is a Static itself, so it also serves as the static control
  // further down.
  HWND parent = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  HWND button = CreateWindowExW(0, L"Button", L"x", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 50, 20, parent, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  t.clear();
  Table().StyleToText(static_cast<DWORD>(GetWindowLongW(button, GWL_STYLE)), &t, button);
  EXPECT_EQ(t, L"WS_CHILD | BS_AUTOCHECKBOX");
  HWND push = CreateWindowExW(0, L"Button", L"x", WS_CHILD | BS_PUSHBUTTON, 0, 0, 50, 20, parent, nullptr,
                              nullptr, nullptr);
  t.clear();
  Table().StyleToText(static_cast<DWORD>(GetWindowLongW(push, GWL_STYLE)), &t, push);
  // The push button type is 0 and has no name, so no separator may be left behind WS_CHILD.
  EXPECT_EQ(t, L"WS_CHILD");
  // A style with no general bits takes the class part alone; another class adds nothing.
  t.clear();
  Table().StyleToText(BS_AUTOCHECKBOX, &t, button);
  EXPECT_EQ(t, L"BS_AUTOCHECKBOX");
  t.clear();
  // The window supplies its class and not its style: the parent was created without SS_CENTER, but
  // the bit passed in is still written.
  Table().StyleToText(WS_POPUP | SS_CENTER, &t, parent);  // a Static: its part follows
  EXPECT_EQ(t, L"WS_POPUP | SS_CENTER");
  // Destroying the parent destroys both child buttons with it.
  DestroyWindow(parent);
}

TEST(SkinNameTable, ProcessInstance) {
  // The pointer must be null even if the shared table already exists, so constructing a table does
  // not register it.
  EXPECT_EQ(COVStringAndIntTable::GetInstance(), nullptr);
  {
    auto* table = new COVStringAndIntTable;
    // Registering does not hand over ownership; the test still deletes the table itself.
    COVStringAndIntTable::SetInstance(table);
    EXPECT_EQ(COVStringAndIntTable::GetInstance(), table);
    delete table;  // its end clears the process pointer
  }
  EXPECT_EQ(COVStringAndIntTable::GetInstance(), nullptr);
}

}  // namespace
