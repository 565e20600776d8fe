// The clean-up's question about a volume that is not mounted: the text
// names the volume, its root and its records; the chosen option comes back,
// "keep" is preselected, and "Abbrechen" works only where cancelling is
// allowed (Escape then changes nothing).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "maintenance/DBCleanupMissingVolumesDlg.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

// Text longer than 1023 characters comes back cut; the zeroed buffer makes a control without text
// give an empty string.
std::wstring TextOf(HWND dialog, int id) {
  wchar_t text[1024] = {};
  ::GetDlgItemTextW(dialog, id, text, 1024);
  return text;
}
// Sends the click notification straight to the dialog and returns once it is handled. The button's
// enabled state plays no part, so IDCANCEL reaches the dialog even where its button is disabled.
void Press(HWND dialog, int id) {
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

class MissingVolumesDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static because the configuration manager keeps being used after this test's fixture is gone.
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(owner.Make());
    App().m_pMainWnd = &owner;
  }
  void TearDown() override {
    // Cleared before the window goes, so the application never points at a destroyed owner.
    App().m_pMainWnd = nullptr;
    if (owner.GetSafeHwnd() != nullptr) owner.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;
  MainWindow owner;
};

}  // namespace

// Each row runs one dialog through two steps: the first reads the untouched state, the second
// chooses and confirms. In the third row Escape is refused, so the second step still runs and
// IDC_RADIO3 gives option 2. In the fourth row Escape ends the dialog and the second step stays
// unused.
TEST_F(MissingVolumesDlgTest, AsksAboutTheVolumeAndGivesTheChosenOption) {
  struct Case {
    bool canCancel;
    int radio;         // clicked before "OK" (0: none)
    bool escapeFirst;  // Escape before the choice
    INT_PTR result;
    int option;
  } cases[] = {
      {true, 0, false, IDOK, 0},
      {true, CDBCleanupMissingVolumesDlg::IDC_RADIO2, false, IDOK, 1},
      {false, CDBCleanupMissingVolumesDlg::IDC_RADIO3, true, IDOK, 2},
      {true, 0, true, IDCANCEL, -1},
  };
  for (const Case& c : cases) {
    std::wstring text;
    // Starts as the opposite of the expected value, so a first step that never ran fails the check
    // below.
    bool cancelEnabled = !c.canCancel;
    bool keepChecked = false;
    owner.Script({[&](HWND dialog) {
                    text = TextOf(dialog, CDBCleanupMissingVolumesDlg::IDC_STATIC1);
                    cancelEnabled = ::IsWindowEnabled(::GetDlgItem(dialog, IDCANCEL)) != FALSE;
                    keepChecked = ::IsDlgButtonChecked(dialog, CDBCleanupMissingVolumesDlg::IDC_RADIO1) == BST_CHECKED;
                    if (c.escapeFirst) Press(dialog, IDCANCEL);
                  },
                  [&](HWND dialog) {
                    if (c.radio != 0) ::SendMessageW(::GetDlgItem(dialog, c.radio), BM_CLICK, 0, 0);
                    Press(dialog, IDOK);
                  }});
    CDBCleanupMissingVolumesDlg dialog(&owner, L"Urlaub", L"E:\\", 17, c.canCancel);
    EXPECT_EQ(c.result, dialog.DoModal()) << c.radio;
    EXPECT_FALSE(owner.Exhausted());
    // A cancelled dialog has only its result compared here; the -1 for cancelling is checked
    // through Ask in the next test.
    if (c.result == IDOK) {
      EXPECT_EQ(c.option, dialog.GetOption());
    }
    EXPECT_EQ(text,
              L"Der Datentr\u00e4ger: \"Urlaub\" (E:\\) ist nicht verf\u00fcgbar!\nDie Datenbank verweist auf 17 "
              L"Dateien auf diesem Datentr\u00e4ger. Was soll mit den Datenbankeintr\u00e4gen geschehen?");
    EXPECT_EQ(cancelEnabled, c.canCancel);
    EXPECT_TRUE(keepChecked);
  }
}

// The clean-up's question answers -1 for a cancelled dialog.
TEST_F(MissingVolumesDlgTest, TheQuestionAnswersMinusOneWhenCancelled) {
  owner.Script({[&](HWND dialog) { Press(dialog, IDCANCEL); }});
  // Ask takes no parent argument, so the owner is set beforehand; the previous parent is put back
  // at the end because this owner dies with the fixture.
  CWnd* old = CDBCleanupMissingVolumesDlg::SetQuestionParent(&owner);
  EXPECT_EQ(-1, CDBCleanupMissingVolumesDlg::Ask(L"Urlaub", L"E:\\", 3, true));
  owner.Script({[&](HWND dialog) {
    ::SendMessageW(::GetDlgItem(dialog, CDBCleanupMissingVolumesDlg::IDC_RADIO2), BM_CLICK, 0, 0);
    Press(dialog, IDOK);
  }});
  EXPECT_EQ(1, CDBCleanupMissingVolumesDlg::Ask(L"Urlaub", L"E:\\", 3, false));
  CDBCleanupMissingVolumesDlg::SetQuestionParent(old);
}
