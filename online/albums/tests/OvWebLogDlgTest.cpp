// The sign-in dialog opened modally: what it shows for a new and for a
// known account, and the answers it hands back on OK.

#include <gtest/gtest.h>

#include <string>

#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "online/albums/OvWebLogDlg.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

// Runs during static initialisation, before the tests start. The last argument 0 leaves a value
// already set in the environment alone, so a caller can still choose a display.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Reads at most 511 characters plus the terminator; longer text comes back cut.
std::wstring TextOf(HWND box, int id) {
  wchar_t text[512] = L"";
  ::GetWindowTextW(::GetDlgItem(box, id), text, 512);
  return text;
}
bool Enabled(HWND box, int id) { return ::IsWindowEnabled(::GetDlgItem(box, id)) != FALSE; }

class SignInDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, because the configuration manager keeps being used after SetUp has returned.
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
  }
  // Also runs when SetUp stopped at its assertion, hence the test for a window handle. The
  // application's main window pointer is cleared before the window it names goes away.
  void TearDown() override {
    CSkinImageListMgr::SetErrorReporter(nullptr);
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;
  MainWindow main;
};

TEST_F(SignInDialog, AKnownAccountAsksOnlyForItsPassword) {
  struct Case {
    bool firstAccount, fixedLogin;
    const wchar_t* login;
    bool loginEnabled, defaultEnabled, focusOnPassword;
  } cases[] = {
      {true, false, L"", true, false, false},
      {false, false, L"", true, true, false},
      {false, true, L"anna@example.org", false, false, true},
      {false, false, L"anna@example.org", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_wstring(c.firstAccount) + L"/" + std::to_wstring(c.fixedLogin) + L"/" + c.login);
    COvWebLogDlg dialog(c.firstAccount, &main);
    dialog.m_strLogin = c.login;
    dialog.m_bFixedLogin = c.fixedLogin;
    // linksShown starts as true, so the check for hidden links cannot pass if the script never
    // ran.
    bool loginEnabled = false, defaultEnabled = false, focusOnPassword = false, linksShown = true;
    std::wstring shownLogin;
    // The script is set before DoModal because that call blocks until the dialog ends. It copies
    // what it sees into locals, as the controls are no longer there to ask afterwards, and its
    // IDCANCEL lets DoModal return.
    main.Script({[&](HWND box) {
      loginEnabled = Enabled(box, COvWebLogDlg::IDC_ZOMRA_LOGIN);
      defaultEnabled = Enabled(box, COvWebLogDlg::IDC_CHK_DEFAULT);
      focusOnPassword = ::GetFocus() == ::GetDlgItem(box, COvWebLogDlg::IDC_ZOMRA_PASSWORD);
      linksShown = Visible(box, COvWebLogDlg::IDC_LINK_PWD_FORGOT) || Visible(box, COvWebLogDlg::IDC_LINK_REGISTER_ZOMRA);
      shownLogin = TextOf(box, COvWebLogDlg::IDC_ZOMRA_LOGIN);
      ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
    }});
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_FALSE(main.Exhausted());
    EXPECT_EQ(c.loginEnabled, loginEnabled);
    EXPECT_EQ(c.defaultEnabled, defaultEnabled);
    EXPECT_EQ(c.focusOnPassword, focusOnPassword);
    EXPECT_FALSE(linksShown) << "a request without addresses shows no link";
    EXPECT_EQ(std::wstring(c.login), shownLogin);
  }
}

TEST_F(SignInDialog, OkHandsBackWhatWasTypedAndTheLinksAndCaptionShow) {
  COvWebLogDlg dialog(false, &main);
  dialog.SetLinks(L"http://127.0.0.1/password", L"http://127.0.0.1/info");
  dialog.SetCaption(L"Mein Online Album");
  bool forgotShown = false, infoShown = false;
  std::wstring caption;
  main.Script({[&](HWND box) {
    forgotShown = Visible(box, COvWebLogDlg::IDC_LINK_PWD_FORGOT);
    infoShown = Visible(box, COvWebLogDlg::IDC_LINK_REGISTER_ZOMRA);
    wchar_t text[256] = L"";
    ::GetWindowTextW(box, text, 256);
    caption = text;
    ::SetWindowTextW(::GetDlgItem(box, COvWebLogDlg::IDC_ZOMRA_LOGIN), L"bert@example.org");
    ::SetWindowTextW(::GetDlgItem(box, COvWebLogDlg::IDC_ZOMRA_PASSWORD), L"Kennwort!9");
    ::SendMessageW(::GetDlgItem(box, COvWebLogDlg::IDC_SAVE_PASSWORD), BM_SETCHECK, BST_CHECKED, 0);
    ::SendMessageW(box, WM_COMMAND, IDOK, 0);
  }});
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_TRUE(forgotShown);
  EXPECT_TRUE(infoShown);
  EXPECT_EQ(L"Mein Online Album", caption);
  EXPECT_EQ(L"bert@example.org", std::wstring(dialog.m_strLogin.GetString()));
  EXPECT_EQ(L"Kennwort!9", std::wstring(dialog.m_strPassword.GetString()));
  // The ticked box arrives as 1; the box for always using this account was not touched and stays
  // 0.
  EXPECT_EQ(1, dialog.m_nSavePassword);
  EXPECT_EQ(0, dialog.m_nAlwaysThisAccount);
}

}  // namespace
