// "Behandlung externer Medieninhalte" headless: the device line with the
// device's name (taken as it stands, also with "%" in it), the hidden
// import button and hint, each choice's answer and counter, and the close
// box's answer.
#include <gtest/gtest.h>

#include <string>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/CRMCounterTable.h"
#include "platform/win32/base/Text.h"
#include "scanning/ExtMediaDataDlg.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

// The last argument 0 keeps a SONVERA_HEADLESS already set in the environment. The comma
// expression exists only to run setenv while the file's globals are initialised, ahead of the test
// body.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Text beyond 2047 characters is cut off; the zeroed buffer gives an empty string if nothing is
// written.
std::wstring TextOf(HWND dialog, int id) {
  wchar_t text[2048] = {};
  ::GetDlgItemTextW(dialog, id, text, 2048);
  return text;
}

// Reads the control's own style bit. IsWindowVisible would also need every parent window to be
// visible.
bool Shows(HWND dialog, int id) { return (::GetWindowLongW(::GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }

}  // namespace

TEST(ExtMediaDataDlg, TheChoicesAnswerAndCount) {
  // Static because the manager is given its address and the test never takes it back.
  static Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  App();
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;
  MainWindow main;
  ASSERT_TRUE(main.Make());
  App().m_pMainWnd = &main;

  // The counters are globals that may already hold counts, so the checks below compare against
  // these starting values.
  const int opened = g_crmIMPORT_ExternMedia_Open;
  const int imported = g_crmIMPORT_ExternMedia_Import;
  const int shown = g_crmIMPORT_ExternMedia_Show;
  const int ignored = g_crmIMPORT_ExternMedia_Ignore;
  std::wstring line;
  // Both start as the opposite of what is expected, so a script that never ran fails the checks.
  bool importShown = true, hintShown = false;
  // Set before Ask, which returns only the answer: text and visibility have to be read while the
  // dialog is still open.
  main.Script({[&](HWND dialog) {
    line = TextOf(dialog, CExtMediaDataDlg::IDC_TXT_DEVICE);
    importShown = Shows(dialog, CExtMediaDataDlg::IDC_BTN_IMPORT);
    hintShown = Shows(dialog, CExtMediaDataDlg::IDC_HINT);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(CExtMediaDataDlg::IDC_BTN_SHOW, BN_CLICKED), 0);
  }});
  {
    CExtMediaDataDlg dialog(&main);
    EXPECT_EQ(dialog.Ask(L"Kamera 100% %s %n (E:)", false, true), CExtMediaDataDlg::eShow);
  }
  // The colon and line break before the name and the blank line after it pin its place; used as a
  // format, "%s" and "%n" would not come through unchanged.
  EXPECT_NE(line.find(L":\nKamera 100% %s %n (E:)\n\nBefinden sich"), std::wstring::npos)
      << sonvera::win32::WideToUtf8(line);
  EXPECT_FALSE(importShown);
  EXPECT_TRUE(hintShown);
  EXPECT_EQ(g_crmIMPORT_ExternMedia_Open, opened + 1);
  EXPECT_EQ(g_crmIMPORT_ExternMedia_Show, shown + 1);

  struct Case {
    UINT button;
    int answer;
  } cases[] = {{CExtMediaDataDlg::IDC_BTN_IMPORT, CExtMediaDataDlg::eImport},
               {CExtMediaDataDlg::IDC_BTN_IGNORE, CExtMediaDataDlg::eIgnore}};
  for (const Case& c : cases) {
    main.Script({[&](HWND dialog) {
      importShown = Shows(dialog, CExtMediaDataDlg::IDC_BTN_IMPORT);
      hintShown = Shows(dialog, CExtMediaDataDlg::IDC_HINT);
      ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
    }});
    CExtMediaDataDlg dialog(&main);
    EXPECT_EQ(dialog.Ask(L"USB-Stick (F:)", true, false), c.answer);
    EXPECT_TRUE(importShown);
    EXPECT_FALSE(hintShown);
  }
  EXPECT_EQ(g_crmIMPORT_ExternMedia_Import, imported + 1);
  EXPECT_EQ(g_crmIMPORT_ExternMedia_Ignore, ignored + 1);

  // The close box: answer 3, only the opening counted.
  const int before = g_crmIMPORT_ExternMedia_Open;
  // Summed, so a count on any one of the three choices would show.
  const int choices = g_crmIMPORT_ExternMedia_Import + g_crmIMPORT_ExternMedia_Show + g_crmIMPORT_ExternMedia_Ignore;
  main.Script({[&](HWND dialog) { ::SendMessageW(dialog, WM_CLOSE, 0, 0); }});
  {
    CExtMediaDataDlg dialog(&main);
    EXPECT_EQ(dialog.Ask(L"Kamera", true, true), CExtMediaDataDlg::eOther);
  }
  EXPECT_EQ(g_crmIMPORT_ExternMedia_Open, before + 1);
  EXPECT_EQ(g_crmIMPORT_ExternMedia_Import + g_crmIMPORT_ExternMedia_Show + g_crmIMPORT_ExternMedia_Ignore, choices);
  // The main window is a local object, so the application's pointer to it is cleared before it
  // goes.
  App().m_pMainWnd = nullptr;
  main.DestroyWindow();
  Pump();
}
