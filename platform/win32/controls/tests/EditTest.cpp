/*
 * Drives edit controls in a headless parent window with injected mouse and key input and with EM_
 * messages, then checks their text, selection, notification codes, clipboard results and pixels.
 * Tests create their own Parent, give each control an id, and read back the codes recorded for
 * that id; parent.Clear() drops what setup produced so that exact sequences can be compared. Key
 * input goes to the focused window, so a test focuses the control by SetFocus or a click before
 * typing. The shared helpers pump the queue themselves, whereas a direct headless::Key call needs
 * a Pump() or a pumping helper after it.
 */
#include <gtest/gtest.h>

#include "platform/win32/controls/Clipboard.h"
#include "platform/win32/controls/tests/ControlTestUtil.h"
#include "platform/win32/user/Headless.h"

#include <algorithm>

namespace sonvera::controls::tests {
namespace {

// Takes at most 511 characters plus the terminator, so longer text comes back cut; keep it to
// short strings like the ones compared here.
std::wstring TextOf(HWND h) {
  wchar_t buf[512] = {};
  GetWindowTextW(h, buf, 512);
  return buf;
}

// Passes pointers for both ends instead of using the packed return value, which has only 16 bits
// for each. The ends come back in ascending order, so the result does not tell which one holds the
// caret.
std::pair<DWORD, DWORD> Sel(HWND h) {
  DWORD a = 0, b = 0;
  SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return {a, b};
}

TEST(CtlEdit, TypingReportsUpdateThenChangePerCharacter) {
  Parent parent;
  HWND e = parent.Add(L"Edit", L"", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 22, 20);
  // Clearing before the click keeps EN_SETFOCUS in the record, which is why it heads the expected
  // list.
  parent.Clear();
  Click(e, 5, 5);
  Type(L"Hi!");
  EXPECT_EQ(TextOf(e), L"Hi!");
  // The comparison is exact: one EN_SETFOCUS from the click, then an EN_UPDATE and EN_CHANGE pair
  // for each of the three characters. An additional or reordered code fails the test.
  std::vector<int> want{EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE};
  EXPECT_EQ(parent.Codes(20), want) << Describe(parent.Notes());
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{3, 3}));
  EXPECT_TRUE(SendMessageW(e, EM_GETMODIFY, 0, 0));
}

// One row of the keyboard table. The keys are pressed in order, and selStart equals selEnd when a
// bare caret is expected.
struct KeyCase {
  const char* name;
  std::vector<std::pair<UINT, UINT>> keys;  // (modifier or 0, key)
  std::wstring text;
  DWORD selStart, selEnd;
};

// The start text has 16 characters, with words at 0, 6 and 11, which gives the expected numbers:
// Ctrl+Left from 16 stops at 11. In the typing case, Shift+Left twice selects 14 to 16, and the X
// replaces "ma", leaving 15 characters with the caret at 15.
TEST(CtlEdit, KeyboardEditingAndSelection) {
  // Each case starts from "alpha beta gamma" with the caret at the end.
  const KeyCase cases[] = {
      {"home", {{0, VK_HOME}}, L"alpha beta gamma", 0, 0},
      {"shift+home selects to the start", {{VK_SHIFT, VK_HOME}}, L"alpha beta gamma", 0, 16},
      {"ctrl+left is one word back", {{VK_CONTROL, VK_LEFT}}, L"alpha beta gamma", 11, 11},
      {"ctrl+left twice then ctrl+shift+right", {{VK_CONTROL, VK_LEFT}, {VK_CONTROL, VK_LEFT}, {0, VK_HOME}, {VK_CONTROL, VK_RIGHT}},
       L"alpha beta gamma", 6, 6},
      {"backspace", {{0, VK_BACK}, {0, VK_BACK}}, L"alpha beta gam", 14, 14},
      {"delete at the start", {{0, VK_HOME}, {0, VK_DELETE}}, L"lpha beta gamma", 0, 0},
      {"shift+left twice and type", {{VK_SHIFT, VK_LEFT}, {VK_SHIFT, VK_LEFT}, {VK_SHIFT, 'X'}}, L"alpha beta gamX", 15, 15},
      {"left collapses a selection", {{VK_SHIFT, VK_HOME}, {0, VK_LEFT}}, L"alpha beta gamma", 0, 0},
      {"end after home", {{0, VK_HOME}, {0, VK_END}}, L"alpha beta gamma", 16, 16},
  };
  // A new window for each case keeps selection, undo state and text from leaking into the next
  // one; the trace names the failing row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Parent parent;
    HWND e = parent.Add(L"Edit", L"alpha beta gamma", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 240, 22, 21);
    SetFocus(e);
    // Equal ends place a caret without selecting anything; 16 is just past the last character.
    SendMessageW(e, EM_SETSEL, 16, 16);
    for (auto [mod, key] : c.keys) {
      if (mod)
        KeyWith(mod, key);
      else
        Key(key);
    }
    EXPECT_EQ(TextOf(e), c.text);
    auto s = Sel(e);
    EXPECT_EQ(s.first, c.selStart);
    EXPECT_EQ(s.second, c.selEnd);
  }
}

TEST(CtlEdit, MouseDragSelectsAndShiftClickExtends) {
  Parent parent;
  HWND e = parent.Add(L"Edit", L"abcdefgh", WS_BORDER, 10, 10, 200, 22, 22);
  // Positions are asked from the control, so the test does not depend on the font's character
  // widths. The extra pixel added at each use lands in the left part of the character, where the
  // hit test gives index i and not i + 1.
  auto xOf = [&](int i) { return GET_X_LPARAM(SendMessageW(e, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0)); };
  int y = GET_Y_LPARAM(SendMessageW(e, EM_POSFROMCHAR, 0, 0)) + 4;
  // The press at index 1 sets the anchor and the moves carry the other end through 3 to 4, so
  // "bcd" is selected, reported as 1 to 4. Afterwards the capture must be released, or later mouse
  // input would still go to this control.
  Down(e, xOf(1) + 1, y);
  Move(e, xOf(3) + 1, y);
  Move(e, xOf(4) + 1, y);
  Up(e, xOf(4) + 1, y);
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{1, 4}));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetFocus(), e);
  // Shift+click extends from the anchor.
  sonvera::win32::user::headless::Key(VK_SHIFT, true);
  // Shift stays down until Click has pumped, so the control handles the click with the key held.
  // The anchor from the drag is still 1, giving 1 to 6.
  Click(e, xOf(6) + 1, y);
  sonvera::win32::user::headless::Key(VK_SHIFT, false);
  Pump();
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{1, 6}));
  // The low word of the EM_CHARFROMPOS result is the character index; the high word holds the
  // line.
  EXPECT_EQ(LOWORD(SendMessageW(e, EM_CHARFROMPOS, 0, MAKELPARAM(xOf(5) + 1, y))), 5);
}

// The steps build on each other: copying 0 to 4 puts "copy" on the clipboard, pasting at 7 makes
// "copy mecopy", and cutting 0 to 5 takes "copy " with its blank and leaves "mecopy".
TEST(CtlEdit, ClipboardCopyCutPasteAndPasswordsDoNotCopy) {
  Parent parent;
  HWND e = parent.Add(L"Edit", L"copy me", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 22, 23);
  HWND pw = parent.Add(L"Edit", L"secret", WS_BORDER | ES_PASSWORD, 10, 40, 200, 22, 24);
  SetFocus(e);
  SendMessageW(e, EM_SETSEL, 0, 4);
  KeyWith(VK_CONTROL, 'C');
  EXPECT_EQ(ClipboardText(nullptr), L"copy");
  SendMessageW(e, EM_SETSEL, 7, 7);
  KeyWith(VK_CONTROL, 'V');
  EXPECT_EQ(TextOf(e), L"copy mecopy");
  SendMessageW(e, EM_SETSEL, 0, 5);
  KeyWith(VK_CONTROL, 'X');
  EXPECT_EQ(TextOf(e), L"mecopy");
  EXPECT_EQ(ClipboardText(nullptr), L"copy ");
  // WM_COPY on the password edit must leave the clipboard as the cut left it. The whole text is
  // selected first, so an empty selection cannot be the reason that nothing was copied.
  SendMessageW(pw, EM_SETSEL, 0, -1);
  SendMessageW(pw, WM_COPY, 0, 0);
  EXPECT_EQ(ClipboardText(nullptr), L"copy ");
  EXPECT_EQ(SendMessageW(pw, EM_GETPASSWORDCHAR, 0, 0), L'*');
  SendMessageW(pw, EM_SETPASSWORDCHAR, L'#', 0);
  EXPECT_EQ(SendMessageW(pw, EM_GETPASSWORDCHAR, 0, 0), L'#');
  // A password character of 0 turns masking off, which also shows as the ES_PASSWORD bit leaving
  // the window style.
  SendMessageW(pw, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_FALSE(GetWindowLongW(pw, GWL_STYLE) & ES_PASSWORD);
  // The clipboard itself: one opener, data only while open.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));  // synthesised from the wide text
  // The handle stays the clipboard's property: the test locks and unlocks it but must not free it.
  HANDLE a = GetClipboardData(CF_TEXT);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(a)), "copy ");
  GlobalUnlock(a);
  EXPECT_TRUE(CloseClipboard());
  // With the clipboard closed, the request fails and sets the error code, which has to be read
  // before another API call can replace it.
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
}

// Undoing stores the reverse step in the same single buffer, so the text alternates: "abc", empty,
// "abc", then empty again through Ctrl+Z. Once the buffer is emptied, EM_UNDO reports failure.
TEST(CtlEdit, UndoIsOneLevelAndUndoesItself) {
  Parent parent;
  HWND e = parent.Add(L"Edit", L"", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 22, 25);
  SetFocus(e);
  EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0));
  Type(L"abc");
  EXPECT_TRUE(SendMessageW(e, EM_CANUNDO, 0, 0));
  EXPECT_TRUE(SendMessageW(e, EM_UNDO, 0, 0));
  EXPECT_EQ(TextOf(e), L"");  // the typing was one step
  EXPECT_TRUE(SendMessageW(e, EM_UNDO, 0, 0));
  EXPECT_EQ(TextOf(e), L"abc");
  KeyWith(VK_CONTROL, 'Z');
  EXPECT_EQ(TextOf(e), L"");
  SendMessageW(e, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessageW(e, EM_UNDO, 0, 0));
}

// One row of the filter table. A limit of 0 leaves the control's default in place, and maxText
// says whether at least one EN_MAXTEXT is expected.
struct FilterCase {
  const char* name;
  DWORD style;
  int limit;
  std::wstring typed;
  std::wstring expected;
  bool maxText;
};

// A character refused by a style is dropped without EN_MAXTEXT, while one refused by the length
// limit reports it: with limit 3, "abcd" keeps "abc" and the "d" raises the code.
TEST(CtlEdit, StylesFilterWhatIsTyped) {
  const FilterCase cases[] = {
      {"number", ES_NUMBER, 0, L"a1b2", L"12", false},
      {"upper", ES_UPPERCASE, 0, L"MiXed", L"MIXED", false},
      {"lower", ES_LOWERCASE, 0, L"MiXed", L"mixed", false},
      {"read-only", ES_READONLY, 0, L"abc", L"", false},
      {"limit", 0, 3, L"abcd", L"abc", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Parent parent;
    HWND e = parent.Add(L"Edit", L"", WS_BORDER | ES_AUTOHSCROLL | c.style, 10, 10, 200, 22, 26);
    if (c.limit) SendMessageW(e, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
    SetFocus(e);
    // Cleared after SetFocus, so the record holds only what typing causes.
    parent.Clear();
    Type(c.typed);
    EXPECT_EQ(TextOf(e), c.expected);
    auto codes = parent.Codes(26);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT) > 0, c.maxText);
  }
}

TEST(CtlEdit, SingleLineWithoutAutoScrollTakesOnlyWhatFits) {
  Parent parent;
  HWND e = parent.Add(L"Edit", L"", WS_BORDER, 10, 10, 40, 22, 27);
  SetFocus(e);
  parent.Clear();
  Type(L"wwwwwwwwwwwwwwwwwwww");
  // How many letters fit depends on the font, so the test only demands fewer than the 20 typed,
  // together with the EN_MAXTEXT that reports the refusal.
  EXPECT_LT(TextOf(e).size(), 20u);
  auto codes = parent.Codes(27);
  EXPECT_NE(std::find(codes.begin(), codes.end(), EN_MAXTEXT), codes.end());
}

TEST(CtlEdit, AutoHScrollKeepsTheCaretInView) {
  Parent parent;
  HWND e = parent.Add(L"Edit", L"", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 60, 22, 34);
  SetFocus(e);
  Type(L"the quick brown fox jumps");
  EXPECT_EQ(TextOf(e), L"the quick brown fox jumps");
  EXPECT_GT(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);  // first visible character
  // 25 is the length of the text, so this is the caret's position behind the last character. It
  // has to lie within the client width although the whole text is wider than the control.
  int x = GET_X_LPARAM(SendMessageW(e, EM_POSFROMCHAR, 25, 0));
  RECT r;
  GetClientRect(e, &r);
  EXPECT_GE(x, 0);
  EXPECT_LE(x, r.right);
  Key(VK_HOME);
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST(CtlEdit, MultiLineLinesAndReturn) {
  Parent parent;
  HWND e = parent.Add(L"Edit", L"one\r\ntwo\r\nthree", WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN,
                      10, 10, 200, 80, 28);
  EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 1, 0), 5);
  EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 3, 0), -1);
  EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, 5, 0), 3);
  EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, 11, 0), 2);
  wchar_t buf[16] = {};
  // EM_GETLINE reads the buffer's capacity from its first element and adds no terminator, so the
  // result is compared by the returned length of 5.
  buf[0] = 16;
  EXPECT_EQ(SendMessageW(e, EM_GETLINE, 2, reinterpret_cast<LPARAM>(buf)), 5);
  EXPECT_EQ(std::wstring(buf, 5), L"three");
  SetFocus(e);
  // Down from column 3 of the first line keeps the column: the second line starts at 5, and 5 + 3
  // is 8.
  SendMessageW(e, EM_SETSEL, 3, 3);
  Key(VK_DOWN);
  EXPECT_EQ(Sel(e).first, 8u);  // end of "two"
  Key(VK_RETURN);
  Type(L"new");
  EXPECT_EQ(TextOf(e), L"one\r\ntwo\r\nnew\r\nthree");
  EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 4);
  // Three presses remove "new"; the fourth has to take CR and LF together, as removing only one
  // would leave a broken line end.
  Key(VK_BACK);
  Key(VK_BACK);
  Key(VK_BACK);
  Key(VK_BACK);  // joins the lines again over the CR LF
  EXPECT_EQ(TextOf(e), L"one\r\ntwo\r\nthree");
  SendMessageW(e, EM_SETSEL, 0, 3);
  SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"ONE"));
  EXPECT_EQ(TextOf(e), L"ONE\r\ntwo\r\nthree");
}

TEST(CtlEdit, WordWrapBreaksAtBlanks) {
  Parent parent;
  // Without ES_AUTOHSCROLL a multi-line edit wraps at its width, here 80 pixels.
  HWND e = parent.Add(L"Edit", L"", WS_BORDER | ES_MULTILINE, 10, 10, 80, 100, 29);
  SetWindowTextW(e, L"aaaa bbbb cccc dddd eeee ffff");
  LRESULT lines = SendMessageW(e, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(lines, 1);
  // Every wrapped line starts with a word.
  for (int i = 1; i < lines; ++i) {
    LRESULT start = SendMessageW(e, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
    // An assertion that stops the test is needed here, because a result of -1 would index outside
    // the literal on the next line.
    ASSERT_GE(start, 0);
    EXPECT_NE(L"aaaa bbbb cccc dddd eeee ffff"[start], L' ');
  }
}

// Setting the text from code reports EN_UPDATE and EN_CHANGE for the single-line edit and nothing
// for the multi-line one, and does not count as a modification by the user.
TEST(CtlEdit, SetTextNotifiesOnlySingleLines) {
  Parent parent;
  HWND single = parent.Add(L"Edit", L"", WS_BORDER, 10, 10, 100, 22, 30);
  HWND multi = parent.Add(L"Edit", L"", WS_BORDER | ES_MULTILINE, 10, 40, 100, 60, 31);
  parent.Clear();
  SetWindowTextW(single, L"x");
  SetWindowTextW(multi, L"y");
  EXPECT_EQ(parent.Codes(30), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  EXPECT_TRUE(parent.Codes(31).empty());
  EXPECT_FALSE(SendMessageW(single, EM_GETMODIFY, 0, 0));
}

TEST(CtlEdit, ScrollBarOfAMultiLineEditScrollsAndReports) {
  Parent parent;
  std::wstring text;
  for (int i = 0; i < 30; ++i) text += L"line " + std::to_wstring(i) + L"\r\n";
  HWND e = parent.Add(L"Edit", text.c_str(), WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, 10, 10, 200, 100, 32);
  parent.Clear();
  RECT wr, cr;
  GetWindowRect(e, &wr);
  GetClientRect(e, &cr);
  // The bar lies outside the client area, so the point is given in window coordinates, 8 pixels in
  // from the right and bottom edges. One click must scroll one line and send exactly one
  // EN_VSCROLL.
  ClickWindow(e, (wr.right - wr.left) - 8, (wr.bottom - wr.top) - 8);  // the down arrow
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
  EXPECT_EQ(parent.Codes(32), std::vector<int>{EN_VSCROLL});
  // The caret goes to the end of the text and EM_SCROLLCARET brings it into view. The bar's
  // position must then equal the first visible line, which ties the thumb to the text.
  SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(text.size()), static_cast<LPARAM>(text.size()));
  SendMessageW(e, EM_SCROLLCARET, 0, 0);
  EXPECT_GT(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 20);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0));
}

TEST(CtlEdit, MarginsAndSelectionMessages) {
  Parent parent;
  HWND e = parent.Add(L"Edit", L"hello world", WS_BORDER, 10, 10, 200, 22, 33);
  // The low word is the left margin and the high word the right one; the first character then
  // starts at x = 7.
  SendMessageW(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(7, 5));
  EXPECT_EQ(SendMessageW(e, EM_GETMARGINS, 0, 0), MAKELONG(7, 5));
  EXPECT_EQ(GET_X_LPARAM(SendMessageW(e, EM_POSFROMCHAR, 0, 0)), 7);
  SendMessageW(e, EM_SETSEL, 0, -1);
  EXPECT_EQ(SendMessageW(e, EM_GETSEL, 0, 0), MAKELONG(0, 11));
  // Ends given in reverse order are reported sorted, so 8 and 2 come back as 2 and 8. A start of
  // -1, sent next, drops the selection, and only the equality of both ends is checked.
  SendMessageW(e, EM_SETSEL, 8, 2);
  EXPECT_EQ(SendMessageW(e, EM_GETSEL, 0, 0), MAKELONG(2, 8));
  SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  auto s = Sel(e);
  EXPECT_EQ(s.first, s.second);
}

TEST(CtlEdit, InsertAndDeleteKeysUseTheClipboard) {
  Parent parent;
  HWND e = parent.Add(L"Edit", L"alpha beta", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 22, 34);
  HWND ro = parent.Add(L"Edit", L"fixed", WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, 10, 40, 200, 22, 35);
  SetFocus(e);
  SendMessageW(e, EM_SETSEL, 0, 5);
  KeyWith(VK_CONTROL, VK_INSERT);  // copies
  EXPECT_EQ(ClipboardText(nullptr), L"alpha");
  EXPECT_EQ(TextOf(e), L"alpha beta");
  // Cutting 5 to 10 takes " beta" with its leading blank; pasted at 0 it gives " betaalpha", with
  // the caret behind the five inserted characters.
  SendMessageW(e, EM_SETSEL, 5, 10);
  KeyWith(VK_SHIFT, VK_DELETE);  // cuts
  EXPECT_EQ(TextOf(e), L"alpha");
  EXPECT_EQ(ClipboardText(nullptr), L" beta");
  SendMessageW(e, EM_SETSEL, 0, 0);
  KeyWith(VK_SHIFT, VK_INSERT);  // pastes
  EXPECT_EQ(TextOf(e), L" betaalpha");
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{5, 5}));
  // A read-only edit copies but neither cuts nor pastes.
  SetFocus(ro);
  // With everything selected, a cut that got through would change both the text and the clipboard,
  // so both are checked before the final copy.
  SendMessageW(ro, EM_SETSEL, 0, -1);
  KeyWith(VK_SHIFT, VK_DELETE);
  KeyWith(VK_SHIFT, VK_INSERT);
  EXPECT_EQ(TextOf(ro), L"fixed");
  EXPECT_EQ(ClipboardText(nullptr), L" beta");
  KeyWith(VK_CONTROL, VK_INSERT);
  EXPECT_EQ(ClipboardText(nullptr), L"fixed");
}

TEST(CtlEdit, DoubleClickSelectsTheWordWithoutItsBlanks) {
  Parent parent;
  HWND e = parent.Add(L"Edit", L"one two_2  three", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 22, 36);
  // Index 5 is the "w" inside "two_2", which spans 4 to 9. The two blanks behind it must stay
  // outside the selection.
  int x = GET_X_LPARAM(SendMessageW(e, EM_POSFROMCHAR, 5, 0));
  int y = GET_Y_LPARAM(SendMessageW(e, EM_POSFROMCHAR, 5, 0)) + 4;
  DoubleClick(e, x + 1, y);
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{4, 9}));  // '_' and digits belong to the word
}

TEST(CtlEdit, SingleLineVerticalKeysMoveAlongTheLine) {
  Parent parent;
  HWND e = parent.Add(L"Edit", L"abcdef", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 22, 37);
  SetFocus(e);
  // Up acts as Left and Down as Right: 3 goes to 2, then two presses of Down give 4. Shift+Up
  // keeps 4 as the anchor and selects 3 to 4.
  SendMessageW(e, EM_SETSEL, 3, 3);
  Key(VK_UP);
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{2, 2}));
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{4, 4}));
  KeyWith(VK_SHIFT, VK_UP);
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{3, 4}));
  // Page keys do nothing in a single-line edit.
  Key(VK_PRIOR);
  Key(VK_NEXT);
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{3, 4}));
}

TEST(CtlEdit, CaretBlinksWhileFocusedOnly) {
  Parent parent;
  HWND e = parent.Add(L"Edit", L"", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 22, 38);
  LRESULT at = SendMessageW(e, EM_POSFROMCHAR, 0, 0);
  int x = GET_X_LPARAM(at), y = GET_Y_LPARAM(at) + 3;
  // Sampled before the control has the focus and 20 pixels beside the caret's place, so it is the
  // plain background of the empty edit.
  COLORREF paper = Pixel(e, x + 20, y);
  SetFocus(e);
  Pump();
  // The caret shows at once, goes off and comes back with the blink.
  EXPECT_NE(Pixel(e, x, y), paper);
  // Waiting for each change, with a timeout, avoids tying the test to an exact blink rate.
  EXPECT_TRUE(PumpUntil([&] { return Pixel(e, x, y) == paper; }));
  EXPECT_TRUE(PumpUntil([&] { return Pixel(e, x, y) != paper; }));
  SetFocus(parent.hwnd());
  Pump();
  EXPECT_EQ(Pixel(e, x, y), paper);
  PumpFor(700);  // longer than a blink: no caret without the focus
  EXPECT_EQ(Pixel(e, x, y), paper);
}

}  // namespace
}  // namespace sonvera::controls::tests
