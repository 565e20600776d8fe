/*
 * Runs real modal message boxes against scripted input and checks the answer, the German button
 * texts and the state of the owner. A test gives its Owner a script and then calls MessageBoxW,
 * which blocks; the steps run inside that call, get the box's handle and must end in input that
 * closes it. What the steps see goes into captured locals, which are checked after the call
 * returns. The parameterized tests run over kSets, the others cover single cases.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/dialogs/tests/DialogTestUtil.h"
#include "platform/win32/gdi/Testing.h"

namespace sonvera::dialogs::tests {
namespace {

// Reads at most 127 characters; a failed or empty read gives an empty string.
std::wstring Text(HWND h) {
  wchar_t buf[128];
  int n = GetWindowTextW(h, buf, 128);
  return std::wstring(buf, n > 0 ? n : 0);
}

// Here ids and texts run in parallel: position d is the button that MB_DEFBUTTON1 + d must make
// the default, and the last id is the one that closes a box Escape left open.
struct ButtonSet {
  const char* name;
  UINT type;
  std::vector<int> ids;
  std::vector<std::wstring> texts;
  int escapeAnswer;  // 0: Escape does not close the box
};

// The texts keep their ampersands, as GetWindowTextW returns them. MB_OK answers IDOK to Escape
// although it has no cancel button.
const ButtonSet kSets[] = {
    {"Ok", MB_OK, {IDOK}, {L"OK"}, IDOK},
    {"OkCancel", MB_OKCANCEL, {IDOK, IDCANCEL}, {L"OK", L"Abbrechen"}, IDCANCEL},
    {"AbortRetryIgnore", MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE},
     {L"Abbre&chen", L"&Wiederholen", L"&Ignorieren"}, 0},
    {"YesNoCancel", MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, {L"&Ja", L"&Nein", L"Abbrechen"}, IDCANCEL},
    {"YesNo", MB_YESNO, {IDYES, IDNO}, {L"&Ja", L"&Nein"}, 0},
    {"RetryCancel", MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, {L"&Wiederholen", L"Abbrechen"}, IDCANCEL},
};

class DlgMessageBoxTest : public ::testing::TestWithParam<ButtonSet> {};

TEST_P(DlgMessageBoxTest, ButtonsTextsAndEnterForEachDefault) {
  const ButtonSet& set = GetParam();
  const UINT defs[] = {MB_DEFBUTTON1, MB_DEFBUTTON2, MB_DEFBUTTON3};
  // Bounded by the set's own button count, so MB_DEFBUTTON3 is used only with three buttons. For
  // YesNo the rounds expect IDYES, then IDNO.
  for (size_t d = 0; d < set.ids.size(); ++d) {
    Owner owner;
    std::vector<std::wstring> texts;
    int focused = 0;
    owner.Script({[&](HWND box) {
      for (int id : set.ids) texts.push_back(Text(GetDlgItem(box, id)));
      focused = GetDlgCtrlID(GetFocus());
      Press(VK_RETURN);
    }});
    int r = MessageBoxW(owner.hwnd(), L"Weiter?", L"Frage", set.type | defs[d]);
    EXPECT_EQ(r, set.ids[d]) << "default button " << d + 1;
    EXPECT_EQ(focused, set.ids[d]);
    EXPECT_EQ(texts, set.texts);
    // The box has to disable its owner while it is up and enable it again by the time it returns.
    EXPECT_TRUE(owner.WasDisabledDuringLoop());
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
  }
}

TEST_P(DlgMessageBoxTest, MouseClickOnEachButtonAnswersItsId) {
  const ButtonSet& set = GetParam();
  for (int id : set.ids) {
    Owner owner;
    owner.Script({[&](HWND box) { ClickCenter(GetDlgItem(box, id)); }});
    EXPECT_EQ(MessageBoxW(owner.hwnd(), L"Klick", L"Maus", set.type), id);
  }
}

TEST_P(DlgMessageBoxTest, EscapeAnswersCancelOnlyWithACancelButton) {
  const ButtonSet& set = GetParam();
  Owner owner;
  bool stillOpen = false;
  // The second step is reached only if Escape left the box open. It then clicks the last button,
  // so YesNo ends with IDNO and AbortRetryIgnore with IDIGNORE.
  owner.Script({[](HWND) { Press(VK_ESCAPE); },
                [&](HWND box) {
                  stillOpen = IsWindowVisible(box);
                  ClickCenter(GetDlgItem(box, set.ids.back()));
                }});
  int r = MessageBoxW(owner.hwnd(), L"Escape", nullptr, set.type);
  if (set.escapeAnswer) {
    EXPECT_EQ(r, set.escapeAnswer);
  } else {
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(r, set.ids.back());
  }
}

// The generator makes the set's name part of the test name, so names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(DlgMessageBox, DlgMessageBoxTest, ::testing::ValuesIn(kSets),
                         [](const auto& info) { return std::string(info.param.name); });

// The keys are the letters after the ampersand in the German texts: "Abbre&chen" makes C the key
// for IDABORT.
TEST(DlgMessageBox, MnemonicsAnswerWithAndWithoutAlt) {
  struct Case {
    UINT type;
    UINT key;
    bool alt;
    int answer;
  } cases[] = {
      {MB_YESNO, 'N', false, IDNO},      {MB_YESNO, 'J', true, IDYES},
      {MB_ABORTRETRYIGNORE, 'I', false, IDIGNORE}, {MB_ABORTRETRYIGNORE, 'C', true, IDABORT},
      {MB_RETRYCANCEL, 'W', false, IDRETRY},
  };
  for (const auto& c : cases) {
    Owner owner;
    owner.Script({[&](HWND) {
      if (c.alt) {
        PressWith(VK_MENU, c.key);
      } else {
        Press(c.key);
      }
    }});
    EXPECT_EQ(MessageBoxW(owner.hwnd(), L"Taste", L"T", c.type), c.answer) << c.key;
  }
}

TEST(DlgMessageBox, TabMovesFocusAndDefaultFrame) {
  Owner owner;
  bool secondIsDefault = false;
  owner.Script({[](HWND) { Press(VK_TAB); },
                [&](HWND box) {
                  // The low four style bits hold the button type. Tab must move the default style
                  // to the No button along with the focus, so that Return answers IDNO.
                  secondIsDefault = (GetWindowLongW(GetDlgItem(box, IDNO), GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
                  Press(VK_RETURN);
                }});
  EXPECT_EQ(MessageBoxW(owner.hwnd(), L"Tab", L"T", MB_YESNOCANCEL), IDNO);
  EXPECT_TRUE(secondIsDefault);
}

TEST(DlgMessageBox, BadArgumentsFailWithWindowsErrors) {
  // Cleared first, so the code read below can only come from the call.
  SetLastError(0);
  EXPECT_EQ(MessageBoxW(nullptr, L"x", L"y", 0x0000000Fu), 0);
  EXPECT_EQ(GetLastError(), 1438u);  // ERROR_INVALID_MSGBOX_STYLE
  EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(0x7777), L"x", L"y", MB_OK), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  MSGBOXPARAMSW p{};
  p.cbSize = 3;
  EXPECT_EQ(MessageBoxIndirectW(&p), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(DlgMessageBox, CaptionTopmostAndDefaultCaption) {
  Owner owner;
  std::wstring caption;
  DWORD exStyle = 0;
  owner.Script({[&](HWND box) {
    caption = Text(box);
    exStyle = static_cast<DWORD>(GetWindowLongW(box, GWL_EXSTYLE));
    Press(VK_RETURN);
  }});
  // A null caption must show the default title, "Fehler".
  EXPECT_EQ(MessageBoxExW(owner.hwnd(), L"Text", nullptr, MB_OK | MB_TOPMOST, 0), IDOK);
  EXPECT_EQ(caption, L"Fehler");
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
}

TEST(DlgMessageBox, TaskModalWithoutOwnerDisablesThreadWindows) {
  Owner other;
  bool disabled = false;
  // No owner: the idle script cannot run, so the box is answered from a timer.
  static HWND s_other;
  // A lambda that becomes a timer callback cannot capture, so it reaches the test's locals through
  // statics. The flag it points to stays alive because the box blocks this function.
  static bool* s_disabled;
  s_other = other.hwnd();
  s_disabled = &disabled;
  UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
    // Killed on the first tick, so Return is pressed once.
    KillTimer(nullptr, id);
    *s_disabled = !IsWindowEnabled(s_other);
    Press(VK_RETURN);
  });
  ASSERT_NE(timer, 0u);
  EXPECT_EQ(MessageBoxW(nullptr, L"Aufgabe", L"T", MB_OKCANCEL | MB_TASKMODAL), IDOK);
  EXPECT_TRUE(disabled);
  EXPECT_TRUE(IsWindowEnabled(other.hwnd()));
}

TEST(DlgMessageBox, ScreenshotShowsIconAndButtons) {
  Owner owner;
  std::string path = sonvera::testing::ScreenshotPath("messagebox.png");
  bool saved = false;
  COLORREF iconPixel = 0, facePixel = 0;
  owner.Script({[&](HWND box) {
    // Paints the box at once, since the picture and the pixels are read straight afterwards.
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    saved = sonvera::gdi::testing::SaveWindowPng(box, path);
    // Only the corner matters: MapDialogRect turns 7,7 from dialog units into pixels.
    RECT icon{7, 7, 7, 7};
    MapDialogRect(box, &icon);
    // The warning sign is solid in its middle, the face colour is at the client's corner.
    iconPixel = sonvera::gdi::testing::ClientPixel(box, icon.left + 16, icon.top + 20);
    facePixel = sonvera::gdi::testing::ClientPixel(box, 2, 2);
    Press(VK_ESCAPE);
  }});
  EXPECT_EQ(MessageBoxW(owner.hwnd(), L"Die Datei wurde geändert.\nSollen die Änderungen gespeichert werden?",
                        L"Sonvera", MB_YESNOCANCEL | MB_ICONWARNING),
            IDCANCEL);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(std::filesystem::file_size(path) > 100);
  std::printf("message box screenshot: %s\n", path.c_str());
  EXPECT_EQ(facePixel, GetSysColor(COLOR_BTNFACE));
  // A pixel in the face colour would mean that no icon was drawn.
  EXPECT_NE(iconPixel, GetSysColor(COLOR_BTNFACE));
}

}  // namespace
}  // namespace sonvera::dialogs::tests
