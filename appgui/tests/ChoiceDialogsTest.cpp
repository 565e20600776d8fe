/*
 * Checks the arithmetic of the choice dialog's layout, then runs that dialog and the file name
 * dialog from their templates. The choice dialog runs modally, so a thread timer reaches it
 * through globals, notes the captions and posts the click that ends it. The file name dialogs are
 * created without a modal loop: the tests set their controls by message, call OnOK themselves and
 * read the result from the object before destroying the window.
 */
#include "appgui/ChoiceDialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin/controls/ComboBox.h"
#include "skin/controls/UniButton.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/GUIUtils.h"

namespace {

TEST(ChoiceLayout, ButtonsAndWidthFollowTheTexts) {
  const CChoiceLayout plain = ComputeChoiceLayout(SIZE{300, 13}, SIZE{60, 13}, 1, nullptr);
  // The caption width of 60 plus 11 gives 71, and a gap of 5 makes the pitch 76. With a single
  // button the text decides the width, 324 against 100.
  EXPECT_EQ(plain.buttonWidth, 71);
  EXPECT_EQ(plain.pitch, 76);
  EXPECT_EQ(plain.width, 324);  // max(300 + 8 + 16, 76 + 8 + 16)
  EXPECT_EQ(plain.clientHeight, 24 + 32 + 13 + 15);
  const RECT icon{18, 16, 50, 48};
  const CChoiceLayout withIcon = ComputeChoiceLayout(SIZE{100, 13}, SIZE{60, 13}, 4, &icon);
  // The text starts 16 to the right of the icon's edge: 50 + 16 = 66. Here the four buttons decide
  // the width: 304 + 66 + 16 = 386, while the text would need only 182.
  EXPECT_EQ(withIcon.textLeft, 66);
  EXPECT_EQ(withIcon.margin, 16);
  EXPECT_EQ(withIcon.textHeight, 32);  // the icon is taller than the text
  EXPECT_EQ(withIcon.width, 4 * 76 + 66 + 16);
}

// Only the program text matters to the test, as the dialog's title; the other answers are inert.
class TitleHost : public IJorvoDialogHost {
 public:
  void ShowHelpTopic(CCRMHelp&, DWORD, UINT) override {}
  void CloseSplash() override {}
  bool GetSkinIntValues(const wchar_t*, const wchar_t*, std::vector<int>&) override { return false; }
  CKeyboardHandlerBase* GetMainKeyboardHandler() override { return nullptr; }
  OvOSAL::OvString GetProgramText() override { return OvOSAL::OvString(L"Sonvera"); }
};

// Shared with the timer callback, which gets no pointer of its own. They must be set before the
// timer starts.
CMultipleChoiceDlg* g_choice = nullptr;
int g_ticks = 0;
std::vector<std::wstring> g_captions;
// Clicks the second button once the dialog has made its buttons.
void CALLBACK ClickSecond(HWND, UINT, UINT_PTR, DWORD) {
  if (g_choice == nullptr || g_choice->GetSafeHwnd() == nullptr) return;
  HWND second = ::GetDlgItem(g_choice->GetSafeHwnd(), 1001);
  // Waits for the button, but only up to the 300th tick. After that it posts the command anyway,
  // so that a dialog without buttons fails the caption check instead of waiting on.
  if (second == nullptr && ++g_ticks < 300) return;
  // Further ticks may come before the dialog closes; the captions are taken only once.
  if (g_captions.empty())
    for (int id = 1000; id < 1003; ++id) {
      wchar_t text[64] = {};
      ::GetWindowTextW(::GetDlgItem(g_choice->GetSafeHwnd(), id), text, 64);
      g_captions.push_back(text);
    }
  // Posted rather than sent, so the callback returns before the dialog handles the click.
  g_choice->PostMessage(WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED), reinterpret_cast<LPARAM>(second));
}

TEST(MultipleChoiceDlg, TheSecondOfThreeButtonsAnswers1001) {
  COVGUIUtils utils;
  TitleHost host;
  // Set before the dialog is built, whose title is read straight after construction. It is taken
  // back below because the host lives on this test's stack.
  SetJorvoDialogHost(&host);
  const UINT choices[] = {62334, 62335, 62338};
  CMultipleChoiceDlg dialog(0, L"Wie sollen die Dateien heißen?", 3, choices, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(dialog.GetTitle())), L"Sonvera");
  ASSERT_EQ(dialog.GetChoices().size(), 3u);
  g_choice = &dialog;
  g_ticks = 0;
  g_captions.clear();
  // A timer without a window is served by any message loop of this thread, the modal one included.
  // Its id is known only from the return value.
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &ClickSecond);
  EXPECT_EQ(dialog.DoModal(), 1001);
  ::KillTimer(nullptr, timer);
  g_choice = nullptr;
  SetJorvoDialogHost(nullptr);
  EXPECT_EQ(g_captions, (std::vector<std::wstring>{L"Tracknummer - Titel", L"Albumtitel", L"Album-Tracknummer-Titel"}));
  const CChoiceLayout& l = dialog.GetLayout();
  EXPECT_GT(l.buttonWidth, 11);
  EXPECT_EQ(l.pitch, l.buttonWidth + 5);
  // At least, not exactly: a long question can make the dialog wider than its buttons need.
  EXPECT_GE(l.width, 3 * l.pitch + l.textLeft + l.margin);
}

class FilenameTest : public ::testing::Test {
 protected:
  void SetUp() override { COV_UniButton::RegisterWithDesigner(); }
  COVGUIUtils utils;
};

TEST_F(FilenameTest, MaskModeGivesATypedNameOrThePatternChosen) {
  {
    CFilenameDlg dialog(L"Vorgabe", nullptr, true);
    ASSERT_TRUE(dialog.Create(IDD_FILENAME, nullptr));
    HWND combo = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_FNAME_MASK);
    ASSERT_NE(combo, nullptr);
    // The style bit is read because the dialog itself is never shown, and IsWindowVisible would
    // answer false for every child of a hidden parent.
    EXPECT_NE(::GetWindowLongW(combo, GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_EQ(::GetWindowLongW(::GetDlgItem(dialog.GetSafeHwnd(), IDC_EDIT_DIRNAME), GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_EQ(::SendMessageW(combo, CB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(::SendMessageW(combo, CB_GETITEMDATA, 0, 0), eFilenameTrackTitle);
    // No pattern chosen (clearing the choice clears the text too), a name typed.
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    ::SetWindowTextW(combo, L"Mein Name");
    dialog.OnOK();
    EXPECT_EQ(dialog.m_nResultKind, eFilenameTyped);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(dialog.GetName())), L"Mein Name");
    dialog.DestroyWindow();
  }
  {
    CFilenameDlg dialog(L"", nullptr, true);
    ASSERT_TRUE(dialog.Create(IDD_FILENAME, nullptr));
    HWND combo = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_FNAME_MASK);
    ::SendMessageW(combo, CB_SETCURSEL, 1, 0);  // "Albumtitel"
    // The entry selected is the second, and the result kind must be the album pattern, not a typed
    // name.
    dialog.OnOK();
    EXPECT_EQ(dialog.m_nResultKind, eFilenameAlbum);
    dialog.DestroyWindow();
  }
}

TEST_F(FilenameTest, FreeTextModeTakesTheEditFieldAndTheBufferIsCut) {
  CFilenameDlg dialog(L"Neuer Ordner", nullptr, false);
  // Description and title are set before Create, and the checks below find them in the new window.
  dialog.SetDescription(L"Name des Ordners:");
  dialog.m_strTitle = L"Ordner anlegen";
  ASSERT_TRUE(dialog.Create(IDD_FILENAME, nullptr));
  EXPECT_EQ(::GetWindowLongW(::GetDlgItem(dialog.GetSafeHwnd(), IDC_FNAME_MASK), GWL_STYLE) & WS_VISIBLE, 0);
  wchar_t text[64] = {};
  ::GetWindowTextW(dialog.GetSafeHwnd(), text, 64);
  EXPECT_STREQ(text, L"Ordner anlegen");
  ::GetWindowTextW(::GetDlgItem(dialog.GetSafeHwnd(), IDC_DESC_TEXT), text, 64);
  EXPECT_STREQ(text, L"Name des Ordners:");
  ::SetWindowTextW(::GetDlgItem(dialog.GetSafeHwnd(), IDC_EDIT_DIRNAME), L"Alben");
  dialog.OnOK();
  EXPECT_EQ(dialog.m_nResultKind, eFilenameTyped);
  // The one character is preset to x, so finding a terminator proves that the buffer was written.
  // With room for four, "Alben" is cut to three letters and the terminator.
  wchar_t one[1] = {L'x'};
  dialog.GetFileName(one, 1);
  EXPECT_EQ(one[0], L'\0');
  wchar_t four[4] = {};
  dialog.GetFileName(four, 4);
  EXPECT_STREQ(four, L"Alb");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(dialog.GetHelpTopic())), L"FileName");
  dialog.DestroyWindow();
}

}  // namespace
