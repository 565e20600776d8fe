// The rich edit driven headless: messages, injected keys and mouse, the
// parent's notifications in order, and pixels of what it draws.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/controls/tests/ControlTestUtil.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/richedit/RichEdit.h"
#include "platform/win32/user/Clipboard.h"
#include "platform/win32/user/Cursor.h"
#include "platform/win32/user/Headless.h"

namespace {

// The comma expression sets the variable during static initialization, before a test body runs,
// and leaves the constant at 0. SetUp mentions it so that it counts as used.
const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 1), 0);
namespace hl = sonvera::win32::user::headless;

// Make passes this as the child's identifier, and ParentProc looks for it in the low word of
// WM_COMMAND.
constexpr int kId = 42;

// What the parent heard, in order.
struct Heard {
  UINT msg;    // WM_COMMAND or WM_NOTIFY
  UINT code;   // EN_ code
  RECT rc{};   // EN_REQUESTRESIZE
  CHARRANGE chrg{};  // EN_SELCHANGE, EN_LINK
  UINT inner = 0;    // EN_LINK / EN_MSGFILTER: the mouse or key message
};

// ParentProc writes here and the tests read it. It outlives a single test, so SetUp empties it,
// and tests clear it again just before the action they want to observe.
std::vector<Heard> g_heard;
// What ParentProc returns for EN_LINK; non-zero means the parent has dealt with the mouse message
// itself.
LRESULT g_linkAnswer = 0;
UINT g_filterMessage = 0;  // EN_MSGFILTER answers non-zero (handled) for this message

// Records notifications and gives the answers a test has set up. WM_COMMAND carries its code in
// the high word of wParam, while WM_NOTIFY points to a structure that begins with NMHDR, so the
// code must be known before the pointer is cast to the larger type.
LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && LOWORD(wParam) == kId) {
    g_heard.push_back(Heard{msg, HIWORD(wParam)});
    return 0;
  }
  if (msg == WM_NOTIFY) {
    auto* h = reinterpret_cast<NMHDR*>(lParam);
    Heard n{msg, h->code};
    if (h->code == EN_REQUESTRESIZE) n.rc = reinterpret_cast<REQRESIZE*>(h)->rc;
    if (h->code == EN_SELCHANGE) n.chrg = reinterpret_cast<SELCHANGE*>(h)->chrg;
    if (h->code == EN_LINK) {
      n.chrg = reinterpret_cast<ENLINK*>(h)->chrg;
      n.inner = reinterpret_cast<ENLINK*>(h)->msg;
      if (n.inner == WM_SETCURSOR) return 0;  // the cursor is not what these tests look at
      g_heard.push_back(n);
      return g_linkAnswer;
    }
    if (h->code == EN_MSGFILTER) {
      n.inner = reinterpret_cast<MSGFILTER*>(h)->msg;
      g_heard.push_back(n);
      // The message is recorded before it is refused, so a test can see that the control asked
      // even when the parent kept the message.
      return n.inner == g_filterMessage ? 1 : 0;
    }
    g_heard.push_back(n);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

namespace ctl = sonvera::controls::tests;
using ctl::Pump;

// Turns the record into one blank-separated string, so a test can compare kinds, order and number
// of notifications at once. A code without a name here appears as its number and makes such a
// comparison fail instead of passing unnoticed.
std::string Names(const std::vector<Heard>& v) {
  std::string out;
  for (const Heard& h : v) {
    switch (h.code) {
      case EN_CHANGE: out += "CHANGE "; break;
      case EN_UPDATE: out += "UPDATE "; break;
      case EN_SELCHANGE: out += "SELCHANGE "; break;
      case EN_REQUESTRESIZE: out += "REQUESTRESIZE "; break;
      case EN_LINK: out += "LINK "; break;
      case EN_MAXTEXT: out += "MAXTEXT "; break;
      case EN_VSCROLL: out += "VSCROLL "; break;
      case EN_HSCROLL: out += "HSCROLL "; break;
      case EN_SETFOCUS: out += "SETFOCUS "; break;
      case EN_KILLFOCUS: out += "KILLFOCUS "; break;
      case EN_MSGFILTER: out += "MSGFILTER "; break;
      default: out += std::to_string(h.code) + " ";
    }
  }
  // Drops the blank after the last name, so two notifications read "UPDATE CHANGE" and none read
  // as an empty string.
  if (!out.empty()) out.pop_back();
  return out;
}

// Gives each test a fresh visible parent window whose procedure records notifications, and static
// helpers that wrap the control's messages. The control itself is made by the test through Make,
// since styles and sizes differ.
class ReControl : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)kHeadless;
    // A function-local static registers the window class once per process, although SetUp runs for
    // each test.
    static const bool registered = ctl::raw::RegisterTestClass(L"SonveraReTestParent", ParentProc) != nullptr;
    ASSERT_TRUE(registered);
    g_heard.clear();
    g_linkAnswer = 0;
    g_filterMessage = 0;
    parent_ = CreateWindowExW(0, L"SonveraReTestParent", L"Rich", WS_POPUP | WS_VISIBLE, 50, 50, 520, 400, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    SetActiveWindow(parent_);
    Pump();
  }
  void TearDown() override {
    // Destroying the parent also destroys its child controls, so a test needs to destroy a control
    // itself only when it makes several in a loop.
    DestroyWindow(parent_);
    Pump();
  }

  // Creates the control at (10, 10) in the parent and pumps, so messages from creation are handled
  // before the test goes on. The default style is multi-line with a vertical bar; passing 0 gives
  // a single-line control.
  HWND Make(DWORD style = ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, int w = 300, int h = 200,
            const wchar_t* text = L"") {
    HWND r = CreateWindowExW(0, RICHEDIT_CLASSW, text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent_,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(kId)), nullptr, nullptr);
    Pump();
    return r;
  }

  // Reads up to 4096 units including the terminator. The size in GETTEXTEX is in bytes, hence the
  // multiplication, while the returned count is in characters. The default flags show the stored
  // CR line ends; GT_USECRLF shows them as CR LF.
  static std::wstring Text(HWND r, DWORD flags = GT_DEFAULT) {
    std::vector<WCHAR> buf(4096);
    GETTEXTEX gt{static_cast<DWORD>(buf.size() * sizeof(WCHAR)), flags, CP_UNICODE_RICHEDIT, nullptr, nullptr};
    LRESULT n = SendMessageW(r, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt), reinterpret_cast<LPARAM>(buf.data()));
    return std::wstring(buf.data(), static_cast<size_t>(n));
  }
  static CHARRANGE Sel(HWND r) {
    // Starts from -5, which is not a result any test expects, so a message that leaves the
    // structure alone shows up.
    CHARRANGE cr{-5, -5};
    SendMessageW(r, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    return cr;
  }
  static void Select(HWND r, LONG a, LONG b) { SendMessageW(r, EM_SETSEL, static_cast<WPARAM>(a), b); }
  // Uses the form of EM_POSFROMCHAR in which wParam points to the POINT and lParam is the
  // character index. The result is in client coordinates; Screen converts them for injected mouse
  // input.
  static POINT PosOf(HWND r, int cp) {
    POINT p{-1, -1};
    SendMessageW(r, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), cp);
    return p;
  }
  // Fills in every value it is given, but the mask decides which ones count. A colour left at its
  // default of 0 therefore changes nothing unless CFM_COLOR or CFM_BACKCOLOR is set.
  static LRESULT SetFormat(HWND r, WPARAM scope, DWORD mask, DWORD effects, COLORREF color = 0, COLORREF back = 0,
                           LONG twips = 0) {
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = mask;
    cf.dwEffects = effects;
    cf.crTextColor = color;
    cf.crBackColor = back;
    cf.yHeight = twips;
    return SendMessageW(r, EM_SETCHARFORMAT, scope, reinterpret_cast<LPARAM>(&cf));
  }
  // With a selection scope, the returned dwMask tells which properties are the same throughout the
  // selection. A test that reads an effect over mixed text has to look at the mask first.
  static CHARFORMAT2W GetFormat(HWND r, WPARAM scope = SCF_SELECTION) {
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof cf;
    SendMessageW(r, EM_GETCHARFORMAT, scope, reinterpret_cast<LPARAM>(&cf));
    return cf;
  }
  static POINT Screen(HWND r, int x, int y) { return ctl::raw::ScreenOf(r, x, y); }
  // Sends a full click through the injected input path, not as messages to the control. It pumps
  // between press and release so that the press has been handled when the release comes, and Shift
  // is held around both.
  static void Click(HWND r, int x, int y, bool shift = false) {
    POINT p = Screen(r, x, y);
    if (shift) hl::Key(VK_SHIFT, true);
    hl::MouseMove(p.x, p.y);
    hl::MouseButton(VK_LBUTTON, true, p.x, p.y);
    Pump();
    hl::MouseButton(VK_LBUTTON, false, p.x, p.y);
    Pump();
    if (shift) hl::Key(VK_SHIFT, false);
    Pump();
  }
  static void Key(UINT vk, UINT modifier = 0) { modifier ? ctl::KeyWith(modifier, vk) : ctl::Key(vk); }
  static void Type(const std::wstring& s) { ctl::Type(s); }
  static void Paint(HWND top) { ctl::Paint(top); }
  static COLORREF Pixel(HWND r, int x, int y) { return ctl::Pixel(r, x, y); }
  // Pixels in [x0, x1) x [y0, y1) that are neither the background nor near white.
  static int Ink(HWND r, int x0, int x1, int y0, int y1, COLORREF background) {
    // Counts dark pixels. The limit is a component sum of 384, so a grey of 127 in each component
    // (381) counts and one of 128 (384) does not, which leaves out the lighter edges of smoothed
    // glyphs.
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        COLORREF c = Pixel(r, x, y);
        if (c != background && GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128) ++n;
      }
    return n;
  }

  HWND parent_ = nullptr;
};

// ---- the libraries ----

TEST(ReModule, LibrariesLoadByNameAndFree) {
  // The spellings vary in case and in having an extension, and each must lead to a module that
  // GetModuleHandleW finds under the same spelling.
  for (const wchar_t* name : {L"RICHED20.DLL", L"riched32.dll", L"Riched20"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(name, name + wcslen(name))));
    HMODULE m = LoadLibraryW(name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetModuleHandleW(name), m);
    EXPECT_NE(GetProcAddress(m, "SonveraRegisterRichEditClasses"), nullptr);
    EXPECT_TRUE(FreeLibrary(m));
  }
  // The two libraries must be distinct modules. These loads have no matching FreeLibrary, so both
  // are still referenced when the window classes are looked up below.
  EXPECT_NE(LoadLibraryW(L"riched20.dll"), LoadLibraryW(L"riched32.dll"));
  // Clears the last error first, so the code checked afterwards must come from the failed load.
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(L"RICHED99.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  WNDCLASSEXW wc{};
  EXPECT_TRUE(GetClassInfoExW(nullptr, L"RichEdit20W", &wc));
  EXPECT_TRUE(GetClassInfoExW(nullptr, L"RichEdit20A", &wc));
}

// ---- text, line ends and lines ----

TEST_F(ReControl, LineEndsAreCrInsideAndCrLfOutside) {
  struct Case {
    const wchar_t* set;
    const wchar_t* stored;  // GT_DEFAULT
    const wchar_t* crlf;    // WM_GETTEXT and GT_USECRLF
    int lines;
  } cases[] = {
      {L"abc", L"abc", L"abc", 1},
      {L"a\r\nb\nc", L"a\rb\rc", L"a\r\nb\r\nc", 3},
      {L"one\rtwo\r", L"one\rtwo\r", L"one\r\ntwo\r\n", 3},
      {L"", L"", L"", 1},
      {L"\n\n", L"\r\r", L"\r\n\r\n", 3},
  };
  HWND r = Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.set, c.set + wcslen(c.set))));
    SetWindowTextW(r, c.set);
    EXPECT_EQ(Text(r), c.stored);
    EXPECT_EQ(Text(r, GT_USECRLF), c.crlf);
    WCHAR buf[64];
    EXPECT_EQ(GetWindowTextW(r, buf, 64), static_cast<int>(wcslen(c.crlf)));
    EXPECT_EQ(std::wstring(buf), c.crlf);
    // The two lengths differ by one per line end: "a\r\nb\nc" is stored in 5 characters, but its
    // CR LF form has 7.
    EXPECT_EQ(GetWindowTextLengthW(r), static_cast<int>(wcslen(c.crlf)));
    GETTEXTLENGTHEX gl{GTL_DEFAULT, CP_UNICODE_RICHEDIT};
    EXPECT_EQ(SendMessageW(r, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0),
              static_cast<LRESULT>(wcslen(c.stored)));
    // There is one line more than there are line ends, so "one\rtwo\r" has 3, the last one empty,
    // and an empty text has 1.
    EXPECT_EQ(SendMessageW(r, EM_GETLINECOUNT, 0, 0), c.lines);
  }
}

TEST_F(ReControl, LineQueriesAndRanges) {
  HWND r = Make();
  SetWindowTextW(r, L"first\r\nsecond line\r\nx");
  // "first\rsecond line\rx": lines start at 0, 6, 18.
  struct Case {
    int line, index, length;
  } cases[] = {{0, 0, 5}, {1, 6, 11}, {2, 18, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessageW(r, EM_LINEINDEX, c.line, 0), c.index);
    EXPECT_EQ(SendMessageW(r, EM_LINELENGTH, c.index, 0), c.length);
    EXPECT_EQ(SendMessageW(r, EM_EXLINEFROMCHAR, 0, c.index + c.length), c.line);
  }
  EXPECT_EQ(SendMessageW(r, EM_LINEINDEX, 3, 0), -1);
  WCHAR buf[32] = {};
  // EM_GETLINE reads the buffer's capacity from its first word, so it must be set before the call.
  // The string is then built from the returned count, without relying on a terminator.
  buf[0] = 32;
  LRESULT n = SendMessageW(r, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf));
  EXPECT_EQ(std::wstring(buf, static_cast<size_t>(n)), L"second line\r");
  WCHAR range[16] = {};
  // The range is half open: 4 to 8 covers the "t" of "first", the CR and "se", four characters in
  // all.
  TEXTRANGEW tr{{4, 8}, range};
  EXPECT_EQ(SendMessageW(r, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr)), 4);
  EXPECT_STREQ(range, L"t\rse");
  POINT p1 = PosOf(r, 6), p0 = PosOf(r, 0);
  EXPECT_GT(p1.y, p0.y);
  EXPECT_EQ(p1.x, p0.x);
  POINT inside{p1.x + 1, p1.y + 2};
  EXPECT_EQ(SendMessageW(r, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&inside)), 6);
}

TEST_F(ReControl, SelectionMessages) {
  HWND r = Make();
  SetWindowTextW(r, L"hello world");
  // The cases cover a reversed pair (6, 3 becomes 3 to 6), an end past the text (400 is cut to
  // 11), -1 as the end for everything, and a negative start, which leaves an empty selection at
  // the end of the text.
  struct Case {
    LONG a, b, wantMin, wantMax;
  } cases[] = {{0, 5, 0, 5}, {0, -1, 0, 11}, {6, 3, 3, 6}, {4, 400, 4, 11}, {-1, 0, 11, 11}};
  for (const Case& c : cases) {
    Select(r, c.a, c.b);
    CHARRANGE cr = Sel(r);
    EXPECT_EQ(cr.cpMin, c.wantMin) << c.a << "," << c.b;
    EXPECT_EQ(cr.cpMax, c.wantMax) << c.a << "," << c.b;
  }
  CHARRANGE set{2, 7};
  SendMessageW(r, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&set));
  DWORD a = 0, b = 0;
  SendMessageW(r, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(b, 7u);
  WCHAR buf[32] = {};
  EXPECT_EQ(SendMessageW(r, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buf)), 5);
  EXPECT_STREQ(buf, L"llo w");
  EXPECT_EQ(SendMessageW(r, EM_SELECTIONTYPE, 0, 0), SEL_TEXT | SEL_MULTICHAR);
  // Replaces "llo w", positions 2 to 7. The inserted text is stored as "y\rne", 4 characters, so
  // the caret ends at 2 + 4 = 6.
  SendMessageW(r, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"y\r\nne"));
  EXPECT_EQ(Text(r), L"hey\rneorld");
  EXPECT_EQ(Sel(r).cpMin, 6);
}

// ---- typing and editing ----

TEST_F(ReControl, TypingBackspaceDeleteUndoRedo) {
  HWND r = Make();
  SetFocus(r);
  Type(L"Hello");
  Key(VK_RETURN);
  Type(L"World");
  EXPECT_EQ(Text(r), L"Hello\rWorld");
  EXPECT_TRUE(SendMessageW(r, EM_GETMODIFY, 0, 0));
  Key(VK_BACK);
  EXPECT_EQ(Text(r), L"Hello\rWorl");
  // Home puts the caret at 6, behind the CR. Backspace there removes the CR, and Delete then takes
  // the "W" at position 5, which gives "Helloorl".
  Key(VK_HOME);
  Key(VK_BACK);  // joins the paragraphs
  EXPECT_EQ(Text(r), L"HelloWorl");
  Key(VK_DELETE);
  EXPECT_EQ(Text(r), L"Helloorl");
  ASSERT_TRUE(SendMessageW(r, EM_CANUNDO, 0, 0));
  // Undo takes back the Delete and not the Backspace before it, and redo applies it again.
  EXPECT_TRUE(SendMessageW(r, EM_UNDO, 0, 0));
  EXPECT_EQ(Text(r), L"HelloWorl");
  EXPECT_TRUE(SendMessageW(r, EM_CANREDO, 0, 0));
  EXPECT_TRUE(SendMessageW(r, EM_REDO, 0, 0));
  EXPECT_EQ(Text(r), L"Helloorl");
  // Once the buffer is emptied there is nothing to undo, and EM_UNDO itself must report failure.
  SendMessageW(r, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessageW(r, EM_CANUNDO, 0, 0));
  EXPECT_FALSE(SendMessageW(r, EM_UNDO, 0, 0));
}

TEST_F(ReControl, ConsecutiveTypingIsOneUndoStep) {
  HWND r = Make();
  SetWindowTextW(r, L"ab");
  SetFocus(r);
  Key(VK_END, VK_CONTROL);
  Type(L"cde");
  // Moving the caret ends the run of typing, so "cde" and "X" become two undo steps. The second
  // undo removes the three letters together and stops at "ab", because text set by the program is
  // not a step.
  Key(VK_LEFT);
  Type(L"X");
  EXPECT_EQ(Text(r), L"abcdXe");
  SendMessageW(r, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(r), L"abcde");
  SendMessageW(r, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(r), L"ab");
}

TEST_F(ReControl, KeyboardSelection) {
  HWND r = Make();
  // Positions used below: "alpha" starts at 0, "beta" at 6, the CR is at 10, "gamma" starts at 11
  // and the text ends at 16.
  SetWindowTextW(r, L"alpha beta\r\ngamma");
  SetFocus(r);
  Select(r, 0, 0);
  Key(VK_RIGHT, VK_SHIFT);
  Key(VK_RIGHT, VK_SHIFT);
  EXPECT_EQ(Sel(r).cpMin, 0);
  EXPECT_EQ(Sel(r).cpMax, 2);
  // End stops before the CR, so the selection reaches 10 and does not take in the paragraph mark.
  Key(VK_END, VK_SHIFT);
  EXPECT_EQ(Sel(r).cpMax, 10);
  Key(VK_DOWN);  // collapses and moves to the next line
  EXPECT_EQ(SendMessageW(r, EM_EXLINEFROMCHAR, 0, Sel(r).cpMin), 1);
  Key(VK_HOME);
  // From 11 there is no further word to go to, so Ctrl+Right moves to the end of the text.
  Key(VK_RIGHT, VK_CONTROL);
  EXPECT_EQ(Sel(r).cpMin, 16);  // end of "gamma"
  Key(VK_HOME, VK_CONTROL);
  Key(VK_RIGHT, VK_CONTROL);
  EXPECT_EQ(Sel(r).cpMin, 6);  // start of "beta"
  Type(L"\x01");  // Ctrl+A arrives as character 1
  EXPECT_EQ(Sel(r).cpMax - Sel(r).cpMin, 16);
}

TEST_F(ReControl, MouseSelection) {
  HWND r = Make();
  SetWindowTextW(r, L"click and drag here");
  POINT p0 = PosOf(r, 0), p5 = PosOf(r, 5), p9 = PosOf(r, 9);
  int y = p0.y + 4;
  // The press lands one pixel inside the first character and the drag ends exactly on the left
  // edge of character 5, which gives the boundaries 0 and 5.
  POINT s0 = Screen(r, p0.x + 1, y), s5 = Screen(r, p5.x, y);
  hl::MouseMove(s0.x, s0.y);
  hl::MouseButton(VK_LBUTTON, true, s0.x, s0.y);
  Pump();
  EXPECT_EQ(GetFocus(), r);
  hl::MouseMove(s5.x, s5.y);
  Pump();
  hl::MouseButton(VK_LBUTTON, false, s5.x, s5.y);
  Pump();
  EXPECT_EQ(Sel(r).cpMin, 0);
  EXPECT_EQ(Sel(r).cpMax, 5);
  Click(r, p9.x, y, true);  // Shift+click extends from the anchor
  EXPECT_EQ(Sel(r).cpMin, 0);
  EXPECT_EQ(Sel(r).cpMax, 9);
  // Character 12 lies inside "drag", which covers 10 to 14. The blank behind it is included, so
  // the selection ends at 15.
  POINT pw = PosOf(r, 12);
  Click(r, pw.x + 2, y);
  Click(r, pw.x + 2, y);  // a double click selects the word and its blank
  EXPECT_EQ(Sel(r).cpMin, 10);
  EXPECT_EQ(Sel(r).cpMax, 15);
}

TEST_F(ReControl, ClipboardCutCopyPaste) {
  HWND r = Make();
  SetWindowTextW(r, L"one two");
  SetFocus(r);
  Select(r, 0, 3);
  // Clipboard shortcuts are typed as the control characters they produce: 3 for Ctrl+C and 22
  // (0x16) for Ctrl+V.
  Type(L"\x03");  // Ctrl+C
  EXPECT_EQ(sonvera::win32::user::ClipboardText(r), L"one");
  Select(r, 7, 7);
  Type(L"\x16");  // Ctrl+V
  EXPECT_EQ(Text(r), L"one twoone");
  EXPECT_TRUE(SendMessageW(r, EM_CANPASTE, 0, 0));
  // Cuts " two" from "one twoone", which leaves the caret at 3. The paste below goes in there, and
  // its CR LF is stored as a single CR.
  Select(r, 3, 7);
  SendMessageW(r, WM_CUT, 0, 0);
  EXPECT_EQ(Text(r), L"oneone");
  EXPECT_EQ(sonvera::win32::user::ClipboardText(r), L" two");
  sonvera::win32::user::SetClipboardText(r, L"a\r\nb");
  SendMessageW(r, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(r), L"onea\rbone");
}

TEST_F(ReControl, InsertAndDeleteKeysUseTheClipboard) {
  HWND r = Make();
  SetWindowTextW(r, L"one two");
  SetFocus(r);
  Select(r, 0, 3);
  Key(VK_INSERT, VK_CONTROL);  // copies
  EXPECT_EQ(sonvera::win32::user::ClipboardText(r), L"one");
  Select(r, 3, 7);
  Key(VK_DELETE, VK_SHIFT);  // cuts
  EXPECT_EQ(Text(r), L"one");
  EXPECT_EQ(sonvera::win32::user::ClipboardText(r), L" two");
  Select(r, 0, 0);
  Key(VK_INSERT, VK_SHIFT);  // pastes
  EXPECT_EQ(Text(r), L" twoone");
  EXPECT_EQ(Sel(r).cpMin, 4);
  // In a read-only control Shift+Delete must neither remove the selected text nor replace the
  // clipboard, and Shift+Insert must not paste; hence the check of both text and clipboard.
  SendMessageW(r, EM_SETREADONLY, TRUE, 0);
  Select(r, 0, -1);
  Key(VK_DELETE, VK_SHIFT);
  Key(VK_INSERT, VK_SHIFT);
  EXPECT_EQ(Text(r), L" twoone");
  EXPECT_EQ(sonvera::win32::user::ClipboardText(r), L" two");
}

TEST_F(ReControl, SingleLineVerticalAndPageKeysMoveAlongTheLine) {
  // Style 0 makes a single-line control. With no other line to go to, Up and Page Up act like
  // Left, and Down and Page Down like Right: 3, 2, 1, then 2, 3, 4.
  HWND r = Make(0, 300, 24, L"abcdef");
  SetFocus(r);
  Select(r, 3, 3);
  Key(VK_UP);
  EXPECT_EQ(Sel(r).cpMin, 2);
  Key(VK_PRIOR);
  EXPECT_EQ(Sel(r).cpMin, 1);
  Key(VK_NEXT);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(Sel(r).cpMin, 4);
  EXPECT_EQ(Sel(r).cpMax, 4);
  Key(VK_NEXT, VK_SHIFT);
  EXPECT_EQ(Sel(r).cpMin, 4);
  EXPECT_EQ(Sel(r).cpMax, 5);
}

TEST_F(ReControl, ReadOnlyRefusesTheUserButNotTheProgram) {
  HWND r = Make(ES_MULTILINE | ES_READONLY);
  SetWindowTextW(r, L"fixed");
  SetFocus(r);
  Type(L"zz");
  Key(VK_BACK);
  Key(VK_DELETE);
  EXPECT_EQ(Text(r), L"fixed");
  EXPECT_TRUE(SendMessageW(r, EM_GETOPTIONS, 0, 0) & ECO_READONLY);
  // EM_REPLACESEL is the program's own change and works despite ES_READONLY. It leaves the caret
  // behind ">", which is why the "!" typed later lands at position 1.
  SendMessageW(r, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(L">"));
  EXPECT_EQ(Text(r), L">fixed");
  SendMessageW(r, EM_SETREADONLY, FALSE, 0);
  EXPECT_FALSE(GetWindowLongW(r, GWL_STYLE) & ES_READONLY);
  Type(L"!");
  EXPECT_EQ(Text(r), L">!fixed");
}

TEST_F(ReControl, LimitTextCutsAndReportsMaxText) {
  HWND r = Make();
  // The mask asks for changes alone, yet EN_MAXTEXT is still expected, since it does not depend on
  // the event mask.
  SendMessageW(r, EM_SETEVENTMASK, 0, ENM_CHANGE);
  SendMessageW(r, EM_EXLIMITTEXT, 0, 5);
  EXPECT_EQ(SendMessageW(r, EM_GETLIMITTEXT, 0, 0), 5);
  SetFocus(r);
  g_heard.clear();
  // Five of the seven characters fit. The check looks for MAXTEXT anywhere in the record, because
  // the accepted characters report changes as well.
  Type(L"abcdefg");
  EXPECT_EQ(Text(r), L"abcde");
  std::string names = Names(g_heard);
  EXPECT_NE(names.find("MAXTEXT"), std::string::npos) << names;
}

// ---- notifications ----

TEST_F(ReControl, NotificationsFollowTheEventMask) {
  struct Case {
    DWORD mask;
    const char* typing;  // what typing one character reports
  } cases[] = {
      {0, ""},
      {ENM_CHANGE, "CHANGE"},
      {ENM_UPDATE, "UPDATE"},
      {ENM_CHANGE | ENM_UPDATE, "UPDATE CHANGE"},
      {ENM_CHANGE | ENM_UPDATE | ENM_SELCHANGE, "UPDATE CHANGE SELCHANGE"},
      {ENM_SELCHANGE, "SELCHANGE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    // A new control per case starts with an empty mask, which EM_SETEVENTMASK confirms by
    // returning the previous value, 0.
    HWND r = Make();
    SetFocus(r);
    EXPECT_EQ(SendMessageW(r, EM_SETEVENTMASK, 0, static_cast<LPARAM>(c.mask)), 0);
    EXPECT_EQ(static_cast<DWORD>(SendMessageW(r, EM_GETEVENTMASK, 0, 0)), c.mask);
    // Cleared after focus and mask are set, so the comparison covers the typed character and
    // nothing earlier.
    g_heard.clear();
    Type(L"x");
    EXPECT_EQ(Names(g_heard), c.typing);
    DestroyWindow(r);
    Pump();
  }
}

TEST_F(ReControl, KeyAndMouseEventsGoThroughTheParent) {
  HWND r = Make();
  SetFocus(r);
  SendMessageW(r, EM_SETEVENTMASK, 0, ENM_KEYEVENTS);
  g_heard.clear();
  Type(L"a");
  std::vector<UINT> msgs;
  for (const Heard& h : g_heard) msgs.push_back(h.inner);
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  EXPECT_EQ(Text(r), L"a");
  // For WM_CHAR the parent now answers non-zero, so the control must drop "b" although it still
  // sees the key go down and up.
  g_filterMessage = WM_CHAR;  // the parent takes the characters
  Type(L"b");
  EXPECT_EQ(Text(r), L"a");
  SendMessageW(r, EM_SETEVENTMASK, 0, ENM_MOUSEEVENTS);
  g_filterMessage = WM_LBUTTONDOWN;
  // The caret starts at 0 and the click falls behind the single character. Had the control handled
  // the press, the caret would have moved to 1.
  Select(r, 0, 0);
  POINT p = PosOf(r, 1);
  g_heard.clear();
  Click(r, p.x + 1, p.y + 3);
  EXPECT_EQ(Sel(r).cpMin, 0);  // the press never reached the control
  bool sawDown = false;
  for (const Heard& h : g_heard) sawDown |= h.code == EN_MSGFILTER && h.inner == WM_LBUTTONDOWN;
  EXPECT_TRUE(sawDown);
  // Scroll events: the parent may take the bar's messages too.
  std::wstring many;
  for (int i = 0; i < 40; ++i) many += L"row\r\n";
  SetWindowTextW(r, many.c_str());
  SendMessageW(r, EM_SETEVENTMASK, 0, ENM_SCROLLEVENTS);
  // The same line-down request is sent twice, first refused by the parent and then allowed, so the
  // first visible line goes from 0 to 1 and not to 2.
  g_filterMessage = WM_VSCROLL;
  SendMessageW(r, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(SendMessageW(r, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  g_filterMessage = 0;
  SendMessageW(r, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(SendMessageW(r, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
}

TEST_F(ReControl, ProgramChangesReportOnce) {
  HWND r = Make();
  SendMessageW(r, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_UPDATE);
  SETTEXTEX st{ST_DEFAULT, CP_UNICODE_RICHEDIT};
  // Each action is a lambda without captures, so it converts to a plain function pointer, and
  // everything it needs comes in as arguments.
  struct Case {
    const char* what;
    void (*act)(HWND, SETTEXTEX*);
    const char* heard;
  } cases[] = {
      {"WM_SETTEXT", [](HWND h, SETTEXTEX*) { SetWindowTextW(h, L"new text"); }, "UPDATE CHANGE"},
      {"EM_SETTEXTEX",
       [](HWND h, SETTEXTEX* s) {
         SendMessageW(h, EM_SETTEXTEX, reinterpret_cast<WPARAM>(s), reinterpret_cast<LPARAM>(L"other"));
       },
       "UPDATE CHANGE"},
      {"EM_REPLACESEL",
       [](HWND h, SETTEXTEX*) { SendMessageW(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(L"x")); },
       "UPDATE CHANGE"},
      {"EM_SETCHARFORMAT",
       [](HWND h, SETTEXTEX*) {
         // Selects all the text first, as the format goes to the selection. A format change
         // repaints and reports UPDATE, but the text is the same, so no CHANGE follows.
         SendMessageW(h, EM_SETSEL, 0, -1);
         SetFormat(h, SCF_SELECTION, CFM_BOLD, CFE_BOLD);
       },
       "UPDATE"},
  };
  for (const Case& c : cases) {
    g_heard.clear();
    c.act(r, &st);
    EXPECT_EQ(Names(g_heard), c.heard) << c.what;
  }
  // Setting all of the text starts afresh: no undo, not modified, caret at 0.
  SetWindowTextW(r, L"fresh");
  EXPECT_FALSE(SendMessageW(r, EM_CANUNDO, 0, 0));
  EXPECT_FALSE(SendMessageW(r, EM_GETMODIFY, 0, 0));
  EXPECT_EQ(Sel(r).cpMax, 0);
}

TEST_F(ReControl, FormatChangesUndo) {
  HWND r = Make();
  SetWindowTextW(r, L"word");
  Select(r, 0, 4);
  SetFormat(r, SCF_SELECTION, CFM_BOLD, CFE_BOLD);
  ASSERT_TRUE(GetFormat(r).dwEffects & CFE_BOLD);
  EXPECT_TRUE(SendMessageW(r, EM_GETMODIFY, 0, 0));
  EXPECT_TRUE(SendMessageW(r, EM_UNDO, 0, 0));
  // Selects the word again before reading, so the result does not depend on what undo did to the
  // selection.
  Select(r, 0, 4);
  EXPECT_FALSE(GetFormat(r).dwEffects & CFE_BOLD);
  EXPECT_EQ(Text(r), L"word");
}

TEST_F(ReControl, SelChangeCarriesTheRange) {
  HWND r = Make();
  SetWindowTextW(r, L"some text");
  SendMessageW(r, EM_SETEVENTMASK, 0, ENM_SELCHANGE);
  g_heard.clear();
  Select(r, 2, 6);
  Select(r, 2, 6);  // the same selection again reports nothing
  // Comparing the whole record with a single name proves that the second, identical Select added
  // nothing.
  ASSERT_EQ(Names(g_heard), "SELCHANGE");
  EXPECT_EQ(g_heard[0].chrg.cpMin, 2);
  EXPECT_EQ(g_heard[0].chrg.cpMax, 6);
}

TEST_F(ReControl, UpdateOnlyWhileMasked) {
  HWND r = Make();
  std::wstring many;
  for (int i = 0; i < 40; ++i) many += L"line\r\n";
  SetWindowTextW(r, many.c_str());
  SendMessageW(r, EM_SETEVENTMASK, 0, ENM_UPDATE);
  g_heard.clear();
  // Scrolling changes no text but does redraw, which is enough for EN_UPDATE.
  SendMessageW(r, EM_LINESCROLL, 0, 3);
  EXPECT_EQ(Names(g_heard), "UPDATE");
  // With an empty mask neither a scroll nor a real text change may reach the parent.
  SendMessageW(r, EM_SETEVENTMASK, 0, 0);
  g_heard.clear();
  SendMessageW(r, EM_LINESCROLL, 0, 3);
  SendMessageW(r, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(L"x"));
  EXPECT_EQ(Names(g_heard), "");
}

TEST_F(ReControl, RequestResizeFollowsTheContentHeight) {
  HWND r = Make(ES_MULTILINE, 300, 200);
  SendMessageW(r, EM_SETEVENTMASK, 0, ENM_REQUESTRESIZE);
  g_heard.clear();
  SendMessageW(r, EM_REQUESTRESIZE, 0, 0);
  ASSERT_EQ(Names(g_heard), "REQUESTRESIZE");
  // The height asked for by an empty control is one line; the checks below are multiples of it.
  int empty = g_heard[0].rc.bottom - g_heard[0].rc.top;
  EXPECT_GT(empty, 5);  // one empty line
  RECT fr{};
  SendMessageW(r, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
  EXPECT_EQ(g_heard[0].rc.left, fr.left);
  EXPECT_EQ(g_heard[0].rc.right, fr.right);
  std::vector<int> heights;
  SetFocus(r);
  for (int i = 0; i < 3; ++i) {
    g_heard.clear();
    Type(L"ab");
    Key(VK_RETURN);
    ASSERT_FALSE(g_heard.empty());
    // Takes the last request of each round, made after Return. Each paragraph mark opens another
    // line, even an empty one, so the heights are 2, 3 and 4 lines.
    heights.push_back(g_heard.back().rc.bottom - g_heard.back().rc.top);
  }
  EXPECT_EQ(heights[0], 2 * empty);
  EXPECT_EQ(heights[1], 3 * empty);
  EXPECT_EQ(heights[2], 4 * empty);
  g_heard.clear();
  Type(L"cd");  // same height: nothing to ask
  EXPECT_EQ(Names(g_heard), "");
  // The first two presses remove "cd" and leave the height alone. The third removes the CR, so
  // exactly one request is heard, for 3 lines.
  Key(VK_BACK);
  Key(VK_BACK);
  Key(VK_BACK);  // takes the last paragraph mark away
  ASSERT_EQ(Names(g_heard), "REQUESTRESIZE");
  EXPECT_EQ(g_heard.back().rc.bottom - g_heard.back().rc.top, 3 * empty);
  // Bigger text asks for more.
  g_heard.clear();
  SendMessageW(r, EM_SETSEL, 0, -1);
  // 480 twips are 24 points.
  SetFormat(r, SCF_SELECTION, CFM_SIZE, 0, 0, 0, 480);
  ASSERT_FALSE(g_heard.empty());
  EXPECT_GT(g_heard.back().rc.bottom - g_heard.back().rc.top, 3 * empty);
}

// ---- character formats ----

TEST_F(ReControl, SelectionFormatAndMixedMask) {
  HWND r = Make();
  SetWindowTextW(r, L"plain bold");
  Select(r, 6, 10);
  EXPECT_EQ(SetFormat(r, SCF_SELECTION, CFM_BOLD | CFM_COLOR, CFE_BOLD, RGB(200, 0, 0)), 1);
  CHARFORMAT2W cf = GetFormat(r);
  EXPECT_TRUE(cf.dwMask & CFM_BOLD);
  EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
  EXPECT_FALSE(cf.dwEffects & CFE_AUTOCOLOR);
  EXPECT_EQ(cf.crTextColor, RGB(200, 0, 0));
  Select(r, 0, 5);
  cf = GetFormat(r);
  EXPECT_FALSE(cf.dwEffects & CFE_BOLD);
  EXPECT_TRUE(cf.dwEffects & CFE_AUTOCOLOR);
  // Positions 3 to 8 take in both "in" and "bo". Weight and colour differ there, so their mask
  // bits must be off, while face and size are still uniform and keep theirs.
  Select(r, 3, 8);  // across both
  cf = GetFormat(r);
  EXPECT_FALSE(cf.dwMask & CFM_BOLD);
  EXPECT_FALSE(cf.dwMask & CFM_COLOR);
  EXPECT_TRUE(cf.dwMask & CFM_FACE);
  EXPECT_TRUE(cf.dwMask & CFM_SIZE);
  // Typing at the end of the bold word continues it.
  Select(r, 10, 10);
  // Text inserted at position 10 takes over the format of the character before it, here the bold
  // "d".
  SendMessageW(r, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(L"er"));
  Select(r, 10, 12);
  EXPECT_TRUE(GetFormat(r).dwEffects & CFE_BOLD);
  // A format set on an empty selection waits for the next typed character.
  Select(r, 0, 0);
  SetFormat(r, SCF_SELECTION, CFM_ITALIC, CFE_ITALIC);
  SetFocus(r);
  Type(L"i");
  Select(r, 0, 1);
  EXPECT_TRUE(GetFormat(r).dwEffects & CFE_ITALIC);
  // The "p" that was first in the text is now at 1 and must not have become italic, as the waiting
  // format applies to the typed character.
  Select(r, 1, 2);
  EXPECT_FALSE(GetFormat(r).dwEffects & CFE_ITALIC);
}

TEST_F(ReControl, FormatScopes) {
  HWND r = Make();
  SetWindowTextW(r, L"alpha beta");
  struct Case {
    WPARAM scope;
    LONG selA, selB;  // selection when the format is set
    LONG probeA, probeB;
    bool underlined;
  } cases[] = {
      {SCF_SELECTION | SCF_WORD, 7, 7, 6, 10, true},   // the word around the caret
      {SCF_SELECTION | SCF_WORD, 7, 7, 0, 5, false},
      {SCF_ALL, 0, 0, 0, 10, true},
  };
  for (const Case& c : cases) {
    // Removes the underline everywhere, so a case cannot pass because of what the previous one
    // left behind.
    SetFormat(r, SCF_ALL, CFM_UNDERLINE, 0);
    Select(r, c.selA, c.selB);
    SetFormat(r, c.scope, CFM_UNDERLINE, CFE_UNDERLINE);
    Select(r, c.probeA, c.probeB);
    CHARFORMAT2W cf = GetFormat(r);
    // The mask bit shows that the probed range is uniform; without it the effect bit below would
    // say nothing about the whole range.
    EXPECT_TRUE(cf.dwMask & CFM_UNDERLINE);
    EXPECT_EQ((cf.dwEffects & CFE_UNDERLINE) != 0, c.underlined) << c.scope << " " << c.probeA;
  }
  // The default format: what new text without a format of its own gets,
  // measured and drawn at its new size.
  SetWindowTextW(r, L"MMMM");
  LONG before = PosOf(r, 4).x - PosOf(r, 0).x;
  for (WPARAM scope : {SCF_ALL, SCF_DEFAULT}) {
    SetFormat(r, SCF_ALL, CFM_SIZE, 0, 0, 0, 160);
    SetWindowTextW(r, L"MMMM");
    // 400 twips are 2.5 times 160. The width need only exceed twice the earlier one, which leaves
    // room for rounding in the glyph widths.
    SetFormat(r, scope, CFM_SIZE, 0, 0, 0, 400);
    EXPECT_EQ(GetFormat(r, SCF_DEFAULT).yHeight, 400);
    // Sets the text again so that the new characters take the default format; with SCF_DEFAULT
    // that is where the new size shows.
    SetWindowTextW(r, L"MMMM");
    EXPECT_GT(PosOf(r, 4).x - PosOf(r, 0).x, before * 2) << scope;
  }
  CHARFORMATW small{};
  // cbSize tells the control which structure it was given. A size that fits none is refused with
  // 0, while the shorter CHARFORMATW below is accepted just like CHARFORMAT2W.
  small.cbSize = sizeof small - 4;  // not a size the control knows
  EXPECT_EQ(SendMessageW(r, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&small)), 0);
  CHARFORMATW v1{};
  v1.cbSize = sizeof v1;
  v1.dwMask = CFM_FACE;
  wcscpy(v1.szFaceName, L"Courier New");
  EXPECT_EQ(SendMessageW(r, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&v1)), 1);
  Select(r, 0, -1);
  EXPECT_STREQ(GetFormat(r).szFaceName, L"Courier New");
}

TEST_F(ReControl, BoldRunIsWiderAndDarker) {
  HWND r = Make(ES_MULTILINE, 400, 120);
  SetFormat(r, SCF_ALL, CFM_SIZE | CFM_FACE, 0, 0, 0, 240);
  SetWindowTextW(r, L"MMMMMM\r\nMMMMMM");
  // The first line has 6 letters and a CR, so the second covers 7 to 13.
  Select(r, 7, 13);
  SetFormat(r, SCF_SELECTION, CFM_BOLD, CFE_BOLD);
  // Empties the selection before painting, so a highlight cannot disturb the pixel counts.
  Select(r, 0, 0);
  Paint(parent_);
  POINT a0 = PosOf(r, 0), a6 = PosOf(r, 6), b0 = PosOf(r, 7), b6 = PosOf(r, 13);
  EXPECT_GT(b6.x - b0.x, a6.x - a0.x);
  COLORREF bg = GetSysColor(COLOR_WINDOW);
  int plainInk = Ink(r, a0.x, a6.x, a0.y, b0.y, bg);
  // The second line has no line below it to measure against, so its height is taken from the
  // distance between the two lines.
  int boldInk = Ink(r, b0.x, b6.x, b0.y, b0.y + (b0.y - a0.y), bg);
  EXPECT_GT(plainInk, 20);
  // Bold has to give at least a quarter more dark pixels, so a small difference from glyph edges
  // is not enough.
  EXPECT_GT(boldInk, plainInk * 5 / 4);
}

TEST_F(ReControl, BackgroundColours) {
  HWND r = Make(ES_MULTILINE, 300, 100);
  // The message returns the previous background, which for a new control is the system's window
  // colour. wParam 0 takes the colour from lParam; 1 goes back to the system colour.
  EXPECT_EQ(static_cast<COLORREF>(SendMessageW(r, EM_SETBKGNDCOLOR, 0, RGB(0, 128, 0))), GetSysColor(COLOR_WINDOW));
  SetWindowTextW(r, L"abc marked");
  Select(r, 4, 10);
  SetFormat(r, SCF_SELECTION, CFM_BACKCOLOR, 0, 0, RGB(255, 255, 0));
  Select(r, 0, 0);
  Paint(parent_);
  // This point lies well to the right of and below the single short line, so it shows the
  // control's background and no text.
  EXPECT_EQ(Pixel(r, 250, 80), RGB(0, 128, 0));
  POINT m = PosOf(r, 5);
  // Counts in a 10 by 10 square, because the letters cover part of the marked background; more
  // than 20 yellow pixels are enough.
  int yellow = 0;
  for (int y = m.y; y < m.y + 10; ++y)
    for (int x = m.x; x < m.x + 10; ++x) yellow += Pixel(r, x, y) == RGB(255, 255, 0);
  EXPECT_GT(yellow, 20);
  POINT a = PosOf(r, 1);
  EXPECT_NE(Pixel(r, a.x, a.y + 1), RGB(255, 255, 0));
  SendMessageW(r, EM_SETBKGNDCOLOR, 1, 0);  // back to the system colour
  Paint(parent_);
  EXPECT_EQ(Pixel(r, 250, 80), GetSysColor(COLOR_WINDOW));
}

TEST_F(ReControl, SelectionShowsAsTheFocusAndStylesSay) {
  struct Case {
    DWORD style;
    bool focus, hide;
    bool shown;
  } cases[] = {
      {ES_MULTILINE, true, false, true},
      {ES_MULTILINE, false, false, false},
      {ES_MULTILINE | ES_NOHIDESEL, false, false, true},
      {ES_MULTILINE | ES_NOHIDESEL, true, true, false},  // EM_HIDESELECTION
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HWND r = Make(c.style, 200, 60, L"selected text");
    Select(r, 0, 8);
    if (c.focus) SetFocus(r);
    else SetFocus(parent_);
    SendMessageW(r, EM_HIDESELECTION, c.hide, 0);
    Paint(parent_);
    POINT a = PosOf(r, 0), b = PosOf(r, 8);
    int highlighted = 0;
    for (int y = a.y; y < a.y + 8; ++y)
      for (int x = a.x; x < b.x; ++x) highlighted += Pixel(r, x, y) == GetSysColor(COLOR_HIGHLIGHT);
    // A limit of 50 pixels separates a drawn highlight from stray matches; glyphs cover some of
    // the area, so an exact count would not hold.
    EXPECT_EQ(highlighted > 50, c.shown) << highlighted;
    DestroyWindow(r);
    Pump();
  }
}

// ---- links ----

TEST_F(ReControl, UrlDetection) {
  struct Case {
    const wchar_t* text;
    LONG a, b;  // the link, or -1
  } cases[] = {
      {L"see http://example.com/x now", 4, 24},
      {L"go https://a.b/c?d=e.", 3, 20},
      {L"ftp://files.org", 0, 15},
      {L"mail mailto:ab@cd.de, ok", 5, 20},
      {L"(www.sonvera.de)", 1, 15},
      {L"no link here", -1, -1},
      {L"xhttp://nope", -1, -1},
      {L"http:// alone", -1, -1},
  };
  HWND r = Make();
  EXPECT_FALSE(SendMessageW(r, EM_GETAUTOURLDETECT, 0, 0));
  EXPECT_EQ(SendMessageW(r, EM_AUTOURLDETECT, TRUE, 0), 0);
  EXPECT_TRUE(SendMessageW(r, EM_GETAUTOURLDETECT, 0, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text, c.text + wcslen(c.text))));
    SetWindowTextW(r, c.text);
    LONG n = static_cast<LONG>(wcslen(c.text));
    for (LONG k = 0; k < n; ++k) {
      // Checks one character at a time, so a link that is one too long or too short at either end
      // fails at that position. With bounds of -1 no position may be a link.
      Select(r, k, k + 1);
      bool link = (GetFormat(r).dwEffects & CFE_LINK) != 0;
      EXPECT_EQ(link, k >= c.a && k < c.b) << "at " << k;
    }
  }
  // With detection off, newly set text that looks like an address must stay unmarked.
  SendMessageW(r, EM_AUTOURLDETECT, FALSE, 0);
  SetWindowTextW(r, L"http://example.com");
  Select(r, 0, 3);
  EXPECT_FALSE(GetFormat(r).dwEffects & CFE_LINK);
}

TEST_F(ReControl, ClickOnLinkReportsEnLink) {
  HWND r = Make();
  SendMessageW(r, EM_AUTOURLDETECT, TRUE, 0);
  SetWindowTextW(r, L"visit www.example.org today");
  Paint(parent_);
  SendMessageW(r, EM_SETEVENTMASK, 0, ENM_LINK);
  // Position 12 is inside the link, which covers 6 to 21; position 1 is in "visit" and serves as
  // the plain-text counterpart.
  POINT p = PosOf(r, 12), q = PosOf(r, 1);
  g_heard.clear();
  Click(r, p.x + 2, p.y + 4);
  ASSERT_GE(g_heard.size(), 2u) << Names(g_heard);
  std::vector<UINT> msgs;
  // Mouse moves over the link are reported too, but their number is not part of the test, so they
  // are left out.
  for (const Heard& h : g_heard)
    if (h.code == EN_LINK && h.inner != WM_MOUSEMOVE) msgs.push_back(h.inner);
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_EQ(g_heard.back().chrg.cpMin, 6);
  EXPECT_EQ(g_heard.back().chrg.cpMax, 21);
  g_heard.clear();
  Click(r, q.x + 2, q.y + 4);  // plain text: no link
  EXPECT_EQ(Names(g_heard), "");
  // A parent that takes the click keeps the caret where it was.
  Select(r, 0, 0);
  // A non-zero answer to EN_LINK keeps the press from the control. The caret must stay at 0,
  // whereas a handled click would put it near 12.
  g_linkAnswer = 1;
  Click(r, p.x + 2, p.y + 4);
  EXPECT_EQ(Sel(r).cpMin, 0);
  // The cursor is a hand over the link and the text beam beside it.
  POINT over = Screen(r, p.x + 2, p.y + 4), beside = Screen(r, q.x + 2, q.y + 4);
  hl::MouseMove(over.x, over.y);
  Pump();
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  hl::MouseMove(beside.x, beside.y);
  Pump();
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_IBEAM));
  // Links are drawn in the link colour.
  Paint(parent_);
  int blue = 0;
  POINT s = PosOf(r, 6), t = PosOf(r, 21);
  for (int y = s.y; y < s.y + 16; ++y)
    for (int x = s.x; x < t.x; ++x) {
      COLORREF c = Pixel(r, x, y);
      // Adds 1 for each clearly blue pixel. The limits leave slack for smoothed edges that mix the
      // link colour with the background.
      blue += GetBValue(c) > 150 && GetRValue(c) < 100 && GetGValue(c) < 100;
    }
  EXPECT_GT(blue, 30);
}

// ---- layout and scrolling ----

TEST_F(ReControl, WordWrapAndItsSwitches) {
  const wchar_t* text = L"the quick brown fox jumps over the lazy dog again and again";
  struct Case {
    DWORD style;
    LPARAM target;  // EM_SETTARGETDEVICE line width, or -1 for none
    bool wraps;
  } cases[] = {
      {ES_MULTILINE, -1, true},
      {ES_MULTILINE, 0, true},
      {ES_MULTILINE, 1, false},
      {ES_MULTILINE | WS_HSCROLL, -1, false},
      {0, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HWND r = Make(c.style, 120, 100, text);
    if (c.target >= 0) SendMessageW(r, EM_SETTARGETDEVICE, 0, c.target);
    LRESULT lines = SendMessageW(r, EM_GETLINECOUNT, 0, 0);
    if (c.wraps) {
      EXPECT_GT(lines, 2);
      // Lines break after blanks: each line but the first starts a word.
      for (LRESULT i = 1; i < lines; ++i) {
        LRESULT at = SendMessageW(r, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
        // The text has no line ends, so an index from the control is also an index into the
        // literal, and the character before each wrapped line must be a blank.
        EXPECT_EQ(text[at - 1], L' ') << "line " << i;
      }
    } else {
      EXPECT_EQ(lines, 1);
    }
    DestroyWindow(r);
    Pump();
  }
}

TEST_F(ReControl, ScrollingByLinesWheelAndBar) {
  HWND r = Make(ES_MULTILINE | WS_VSCROLL | ES_DISABLENOSCROLL, 200, 100);
  std::wstring many;
  for (int i = 0; i < 30; ++i) many += L"row " + std::to_wstring(i) + L"\r\n";
  SetWindowTextW(r, many.c_str());
  EXPECT_EQ(SendMessageW(r, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  SendMessageW(r, EM_SETEVENTMASK, 0, ENM_SCROLL);
  // Scrolls down 5 lines from the top; the wheel check below counts on from there.
  EXPECT_TRUE(SendMessageW(r, EM_LINESCROLL, 0, 5));
  EXPECT_EQ(SendMessageW(r, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(r, SB_VERT, &si);
  EXPECT_GT(si.nPos, 0);
  EXPECT_GT(si.nMax, static_cast<int>(si.nPage));
  POINT c = Screen(r, 50, 50);
  SetFocus(r);
  g_heard.clear();
  hl::Wheel(-WHEEL_DELTA, c.x, c.y);
  Pump();
  // One wheel notch moves 3 lines, from 5 to 8, and is reported as one EN_VSCROLL and not one per
  // line.
  EXPECT_EQ(SendMessageW(r, EM_GETFIRSTVISIBLELINE, 0, 0), 8);
  EXPECT_EQ(Names(g_heard), "VSCROLL");
  SendMessageW(r, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessageW(r, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  SendMessageW(r, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(SendMessageW(r, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
  // The caret pulls the view along.
  Select(r, static_cast<LONG>(many.size()), static_cast<LONG>(many.size()));
  SendMessageW(r, EM_SCROLLCARET, 0, 0);
  EXPECT_GT(SendMessageW(r, EM_GETFIRSTVISIBLELINE, 0, 0), 20);
}

TEST_F(ReControl, BarsComeAndGoWithTheContent) {
  struct Case {
    DWORD extra;
    bool shownWhenEmpty;
  } cases[] = {{0, false}, {ES_DISABLENOSCROLL, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    HWND r = Make(ES_MULTILINE | WS_VSCROLL | c.extra, 200, 80);
    // WS_VSCROLL was asked for at creation, but the control takes the style bit away while the
    // text fits, unless ES_DISABLENOSCROLL is set.
    EXPECT_EQ((GetWindowLongW(r, GWL_STYLE) & WS_VSCROLL) != 0, c.shownWhenEmpty);
    std::wstring many;
    for (int i = 0; i < 20; ++i) many += L"row\r\n";
    SetWindowTextW(r, many.c_str());
    EXPECT_TRUE(GetWindowLongW(r, GWL_STYLE) & WS_VSCROLL);
    LRESULT wrapped = SendMessageW(r, EM_GETLINECOUNT, 0, 0);
    // Twenty rows with a line end each give 21 lines, the last one empty.
    EXPECT_EQ(wrapped, 21);  // a vertical bar does not stop word wrap
    SetWindowTextW(r, L"");
    EXPECT_EQ((GetWindowLongW(r, GWL_STYLE) & WS_VSCROLL) != 0, c.shownWhenEmpty);
    DestroyWindow(r);
    Pump();
  }
}

TEST_F(ReControl, HorizontalScrollFollowsTheCaret) {
  HWND r = Make(ES_MULTILINE | WS_HSCROLL | ES_AUTOHSCROLL, 120, 80);
  SetWindowTextW(r, L"a line far too long for the narrow window it is shown in");
  SendMessageW(r, EM_SETEVENTMASK, 0, ENM_SCROLL);
  SetFocus(r);
  // Remembers where the text starts while unscrolled; the end of the test must come back to
  // exactly this value.
  int x0 = PosOf(r, 0).x;
  Key(VK_END);
  EXPECT_LT(PosOf(r, 0).x, x0);  // the start scrolled out to the left
  RECT client;
  GetClientRect(r, &client);
  // 56 is the length of the text, so this is the caret's place after End, and it must lie within
  // the client area.
  POINT end = PosOf(r, 56);
  EXPECT_GE(end.x, 0);
  EXPECT_LE(end.x, client.right);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(r, SB_HORZ, &si);
  EXPECT_GT(si.nPos, 0);
  g_heard.clear();
  // Four pages to the left are enough to return to the start in this narrow window, and each
  // request must produce its own report.
  SendMessageW(r, WM_HSCROLL, SB_PAGELEFT, 0);
  SendMessageW(r, WM_HSCROLL, SB_PAGELEFT, 0);
  SendMessageW(r, WM_HSCROLL, SB_PAGELEFT, 0);
  SendMessageW(r, WM_HSCROLL, SB_PAGELEFT, 0);
  EXPECT_EQ(PosOf(r, 0).x, x0);
  EXPECT_EQ(Names(g_heard), "HSCROLL HSCROLL HSCROLL HSCROLL");
}

// ---- find ----

TEST_F(ReControl, FindText) {
  HWND r = Make();
  // "cat" in any case stands at 0, 4, 11 and 15, the one at 11 being the end of "concat".
  SetWindowTextW(r, L"Cat cat concat CAT");
  struct Case {
    WPARAM flags;
    LONG min, max;
    const wchar_t* what;
    LONG found;
  } cases[] = {
      {FR_DOWN, 0, -1, L"cat", 0},
      {FR_DOWN | FR_MATCHCASE, 0, -1, L"cat", 4},
      {FR_DOWN | FR_WHOLEWORD, 5, -1, L"cat", 15},
      {FR_DOWN, 5, -1, L"cat", 11},
      {FR_DOWN | FR_MATCHCASE, 0, -1, L"dog", -1},
      {0, 18, 0, L"cat", 15},  // upwards from the end
      {0, 14, 0, L"cat", 11},
  };
  for (const Case& c : cases) {
    // Searching down, the range runs from min to max, with -1 for the end of the text. Searching
    // up, it starts at min and goes back: from 14 the nearest match is 11 to 14.
    FINDTEXTEXW ft{{c.min, c.max}, c.what, {0, 0}};
    LRESULT got = SendMessageW(r, EM_FINDTEXTEXW, c.flags, reinterpret_cast<LPARAM>(&ft));
    EXPECT_EQ(got, c.found) << c.flags << " " << c.min;
    if (c.found >= 0) {
      EXPECT_EQ(ft.chrgText.cpMin, c.found);
      EXPECT_EQ(ft.chrgText.cpMax, c.found + 3);
    }
  }
}

// ---- streams ----

struct Buffer {
  // The streamed bytes and the read position. The address of this object travels as the cookie, so
  // it must outlive the stream message.
  std::string bytes;
  size_t read = 0;
  DWORD failWith = 0;
};

DWORD ReadCallback(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb) {
  auto* b = reinterpret_cast<Buffer*>(cookie);
  // A non-zero return stops the stream, and the control hands the value back in dwError.
  if (b->failWith) return b->failWith;
  // Small chunks, so the control must gather them.
  LONG n = static_cast<LONG>(std::min<size_t>({static_cast<size_t>(cb), b->bytes.size() - b->read, 7}));
  std::copy(b->bytes.begin() + static_cast<long>(b->read), b->bytes.begin() + static_cast<long>(b->read) + n, buf);
  // Moves on by what was copied. Once everything has been read the count is 0, which tells the
  // control that the stream has ended.
  b->read += static_cast<size_t>(n);
  *pcb = n;
  return 0;
}

DWORD WriteCallback(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb) {
  auto* b = reinterpret_cast<Buffer*>(cookie);
  if (b->failWith) return b->failWith;
  b->bytes.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(cb));
  *pcb = cb;
  return 0;
}

// Streams bytes into the control and returns the message's result, the number of characters read.
// The local Buffer is enough because SendMessageW returns after the callbacks have run.
LRESULT In(HWND r, WPARAM format, const std::string& bytes, DWORD* error = nullptr) {
  Buffer b{bytes};
  EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&b), 0, ReadCallback};
  LRESULT n = SendMessageW(r, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es));
  if (error) *error = es.dwError;
  return n;
}

std::string Out(HWND r, WPARAM format) {
  Buffer b;
  EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&b), 0, WriteCallback};
  SendMessageW(r, EM_STREAMOUT, format, reinterpret_cast<LPARAM>(&es));
  return b.bytes;
}

TEST_F(ReControl, PlainStreamsRoundTrip) {
  HWND r = Make();
  // Windows-1252 for SF_TEXT, UTF-16LE for SF_UNICODE; CR LF outside.
  std::string ansi = "Gr\xFC\xDF\r\nzwei";
  // The CR LF becomes one stored character, so the 10 bytes give 9 characters.
  EXPECT_EQ(In(r, SF_TEXT, ansi), 9);
  EXPECT_EQ(Text(r), L"Grüß\rzwei");
  EXPECT_EQ(Out(r, SF_TEXT), ansi);
  std::string wide = Out(r, SF_TEXT | SF_UNICODE);
  // The length is given explicitly because the literal contains zero bytes. It holds 10 units of 2
  // bytes, low byte first.
  EXPECT_EQ(wide, std::string("G\0r\0\xFC\0\xDF\0\r\0\n\0z\0w\0e\0i\0", 20));
  SetWindowTextW(r, L"");
  // The 20 bytes arrive in pieces of 7, 7 and 6, so one unit is split between two pieces and the
  // control has to join them.
  EXPECT_EQ(In(r, SF_TEXT | SF_UNICODE, wide), 9);
  EXPECT_EQ(Text(r), L"Grüß\rzwei");
  // Into the selection only.
  Select(r, 0, 4);
  // Replaces the 4 characters of the first word with 5, which moves "zwei" to 6 to 10 for the
  // check below.
  In(r, SF_TEXT | SFF_SELECTION, "Hallo");
  EXPECT_EQ(Text(r), L"Hallo\rzwei");
  Select(r, 6, 10);
  EXPECT_EQ(Out(r, SF_TEXT | SFF_SELECTION), "zwei");
}

TEST_F(ReControl, RtfRoundTripKeepsFormats) {
  HWND a = Make();
  SetWindowTextW(a, L"plain bold red\r\nzweite Zeile ü");
  Select(a, 6, 10);
  SetFormat(a, SCF_SELECTION, CFM_BOLD, CFE_BOLD);
  Select(a, 11, 14);
  SetFormat(a, SCF_SELECTION, CFM_COLOR | CFM_ITALIC, CFE_ITALIC, RGB(255, 0, 0));
  std::string rtf = Out(a, SF_RTF);
  ASSERT_EQ(rtf.compare(0, 5, "{\\rtf"), 0) << rtf;
  HWND b = Make();
  EXPECT_EQ(In(b, SF_RTF, rtf), 29);
  EXPECT_EQ(Text(b), L"plain bold red\rzweite Zeile ü");
  struct Probe {
    LONG a, b;
    DWORD effects;
    bool autoColor;
  } probes[] = {{0, 5, 0, true}, {6, 10, CFE_BOLD, true}, {11, 14, CFE_ITALIC, false}, {15, 21, 0, true}};
  // The last probe lies behind the red italic word and shows that its format ended there and did
  // not run on into the next paragraph.
  for (const Probe& p : probes) {
    Select(b, p.a, p.b);
    CHARFORMAT2W cf = GetFormat(b);
    EXPECT_EQ(cf.dwEffects & (CFE_BOLD | CFE_ITALIC), p.effects) << p.a;
    EXPECT_EQ((cf.dwEffects & CFE_AUTOCOLOR) != 0, p.autoColor) << p.a;
    if (!p.autoColor) {
      EXPECT_EQ(cf.crTextColor, RGB(255, 0, 0));
    }
  }
}

TEST_F(ReControl, StreamFailures) {
  HWND r = Make();
  SetWindowTextW(r, L"keep");
  EXPECT_EQ(In(r, SF_TEXTIZED, "x"), 0);
  DWORD err = 0;
  EXPECT_EQ(In(r, SF_RTF, "not rtf at all", &err), 0);
  EXPECT_NE(err, 0u);
  // The header is right but the group never closes, so the failure is noticed at the end of the
  // data. The old text must still be there, which means the control may not replace it while
  // reading.
  EXPECT_EQ(In(r, SF_RTF, "{\\rtf1 unclosed", &err), 0);
  EXPECT_EQ(Text(r), L"keep");
  Buffer b{"abc"};
  // An arbitrary value that the test recognises when it comes back in dwError.
  b.failWith = 77;
  EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&b), 0, ReadCallback};
  SendMessageW(r, EM_STREAMIN, SF_TEXT, reinterpret_cast<LPARAM>(&es));
  EXPECT_EQ(es.dwError, 77u);
  EXPECT_EQ(SendMessageW(r, EM_STREAMOUT, SF_TEXTIZED, reinterpret_cast<LPARAM>(&es)), 0);
}

TEST_F(ReControl, SetTextExPlainAndRtf) {
  HWND r = Make();
  SETTEXTEX st{ST_DEFAULT, CP_UNICODE_RICHEDIT};
  EXPECT_EQ(SendMessageW(r, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st), reinterpret_cast<LPARAM>(L"a\r\nb")), 1);
  EXPECT_EQ(Text(r), L"a\rb");
  Select(r, 1, 1);
  // With ST_SELECTION the text goes in at the caret and the rest stays; with ST_DEFAULT everything
  // is replaced.
  st.flags = ST_SELECTION;
  SendMessageW(r, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st), reinterpret_cast<LPARAM>(L"xy"));
  EXPECT_EQ(Text(r), L"axy\rb");
  // With CP_ACP the text is 8-bit, and because it begins with "{\rtf" it is read as RTF. The
  // closing brace after "fett" ends the bold, so "normal" is plain without a \b0.
  SETTEXTEX ansi{ST_DEFAULT, CP_ACP};
  SendMessageW(r, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&ansi),
               reinterpret_cast<LPARAM>("{\\rtf1\\ansi {\\b fett}\\par normal}"));
  EXPECT_EQ(Text(r), L"fett\rnormal");
  Select(r, 0, 4);
  EXPECT_TRUE(GetFormat(r).dwEffects & CFE_BOLD);
  Select(r, 5, 11);
  EXPECT_FALSE(GetFormat(r).dwEffects & CFE_BOLD);
}

TEST_F(ReControl, DialogCodes) {
  struct Case {
    DWORD style;
    LRESULT want, notWant;
  } cases[] = {
      {ES_MULTILINE, DLGC_WANTALLKEYS | DLGC_HASSETSEL | DLGC_WANTCHARS, 0},
      {ES_MULTILINE | ES_SAVESEL, DLGC_WANTALLKEYS | DLGC_WANTCHARS, DLGC_HASSETSEL},
      {0, DLGC_HASSETSEL | DLGC_WANTARROWS, DLGC_WANTALLKEYS},
  };
  for (const Case& c : cases) {
    HWND r = Make(c.style);
    LRESULT code = SendMessageW(r, WM_GETDLGCODE, 0, 0);
    EXPECT_EQ(code & c.want, c.want) << c.style;
    EXPECT_EQ(code & c.notWant, 0) << c.style;
    DestroyWindow(r);
  }
}

TEST_F(ReControl, OptionsMirrorTheStyles) {
  HWND r = Make();
  // The message returns the options after the change, so the two added bits must already be in the
  // result.
  EXPECT_EQ(SendMessageW(r, EM_SETOPTIONS, ECOOP_OR, ECO_READONLY | ECO_NOHIDESEL) & (ECO_READONLY | ECO_NOHIDESEL),
            ECO_READONLY | ECO_NOHIDESEL);
  EXPECT_TRUE(GetWindowLongW(r, GWL_STYLE) & ES_READONLY);
  // Combining with the complement clears the one option and keeps the others, as the last check
  // shows for ECO_NOHIDESEL.
  SendMessageW(r, EM_SETOPTIONS, ECOOP_AND, ~static_cast<LPARAM>(ECO_READONLY));
  EXPECT_FALSE(GetWindowLongW(r, GWL_STYLE) & ES_READONLY);
  EXPECT_TRUE(SendMessageW(r, EM_GETOPTIONS, 0, 0) & ECO_NOHIDESEL);
}

TEST_F(ReControl, Screenshot) {
  HWND r = Make(ES_MULTILINE | WS_VSCROLL | ES_NOHIDESEL, 480, 300);
  SendMessageW(r, EM_AUTOURLDETECT, TRUE, 0);
  SetFormat(r, SCF_ALL, CFM_SIZE | CFM_FACE, 0, 0, 0, 220);
  SetWindowTextW(r, L"Rich edit: plain, bold, italic, underlined, struck out.\r\n"
                    L"Red text on yellow, bigger text.\r\n"
                    L"Links: http://www.example.org and mailto:info@example.org\r\n"
                    L"A long paragraph that wraps at the window's edge because word wrap is on by default "
                    L"for a multi-line rich edit without a horizontal bar.\r\nSelected words.");
  // The ranges count each line end as one character: the first line has 55 characters, its CR is
  // at 55, and "Red text on yellow" covers 56 to 74.
  struct Run {
    LONG a, b;
    DWORD mask, effects;
    COLORREF color, back;
    LONG twips;
  } runs[] = {
      {18, 22, CFM_BOLD, CFE_BOLD, 0, 0, 0},
      {24, 30, CFM_ITALIC, CFE_ITALIC, 0, 0, 0},
      {32, 42, CFM_UNDERLINE, CFE_UNDERLINE, 0, 0, 0},
      {44, 54, CFM_STRIKEOUT, CFE_STRIKEOUT, 0, 0, 0},
      {56, 74, CFM_COLOR | CFM_BACKCOLOR, 0, RGB(200, 0, 0), RGB(255, 255, 0), 0},
      {76, 87, CFM_SIZE, 0, 0, 0, 320},
  };
  for (const Run& run : runs) {
    Select(r, run.a, run.b);
    SetFormat(r, SCF_SELECTION, run.mask, run.effects, run.color, run.back, run.twips);
  }
  LONG n = static_cast<LONG>(Text(r).size());
  // The 14 characters of "Selected words" without the final full stop. ES_NOHIDESEL lets the
  // selection show although the control has no focus.
  Select(r, n - 15, n - 1);
  Paint(parent_);
  std::string path = sonvera::testing::ScreenshotPath("richedit.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(parent_, path));
  printf("screenshot: %s\n", path.c_str());
}

}  // namespace
