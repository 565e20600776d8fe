// The 3D view's greeting run modally: its texts, its two answers, and the
// box that keeps it from showing again (stored at the click, whichever
// button then ends the dialog).
#include <gtest/gtest.h>

#include <string>

#include "adviser/panorama/LirumPanoramaWelcomeDlg.h"
#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

std::wstring TextOf(HWND window) {
  wchar_t text[2048] = L"";
  ::GetWindowTextW(window, text, 2048);
  return text;
}

class PanoramaWelcome : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
    Setting(nullptr);
  }
  void TearDown() override {
    Setting(nullptr);
    CSkinImageListMgr::SetErrorReporter(nullptr);
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  static void Setting(const wchar_t* value) {
    COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
    ini.WriteString(L"LirumPanorama", L"ShowWelcomeMessage", value);
    ini.Save();
  }
  static int Stored() {
    return OvConfigurationManager::GetInstance()->OpenUserProgramIni().GetInt(L"LirumPanorama", L"ShowWelcomeMessage",
                                                                              -1);
  }
  COVGUIUtils utils;
  MainWindow main;
};

TEST_F(PanoramaWelcome, ItShowsItsQuestionAndAnswersWithTheButtonPressed) {
  std::wstring caption, message, analyse, start, box;
  main.Script({[&](HWND dialog) {
    caption = TextOf(dialog);
    message = TextOf(::GetDlgItem(dialog, CLirumPanoramaWelcomeDlg::IDC_WELCOME_MESSAGE));
    analyse = TextOf(::GetDlgItem(dialog, IDOK));
    start = TextOf(::GetDlgItem(dialog, IDCANCEL));
    box = TextOf(::GetDlgItem(dialog, CLirumPanoramaWelcomeDlg::IDC_DONT_SHOW_ME_AGAIN));
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }});
  EXPECT_EQ(IDCANCEL, AskLirumPanoramaWelcome(&main));
  EXPECT_EQ(L"Willkommen zum Panorama", caption);
  EXPECT_EQ(0u, message.find(L"Willkommen zum Panorama!\n\nDie Ansicht \"Panorama\" ist die Abbildung")) << message;
  EXPECT_NE(std::wstring::npos, message.find(L"\u00fcber das Men\u00fc \"Meine Musik\" gestartet werden. \n\n"));
  EXPECT_EQ(message.size() - 19, message.rfind(L"Was wollen Sie tun?"));
  EXPECT_EQ(L"\u00c4hnlichkeit analysieren", analyse);
  EXPECT_EQ(L"Panorama jetzt starten", start);
  EXPECT_EQ(L"Diese Meldung nicht mehr zeigen.", box);

  main.Script({[&](HWND dialog) { ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }});
  EXPECT_EQ(IDOK, AskLirumPanoramaWelcome(&main));
  EXPECT_EQ(-1, Stored()) << "the box was not touched: nothing is stored";
}

// The box's state at the click is the setting: checked, the greeting is
// not shown again (the question answers -1 without a dialog); checked and
// unchecked again, it is.
TEST_F(PanoramaWelcome, TheBoxKeepsTheGreetingFromShowingAgain) {
  struct Case {
    int clicks;    // on the box
    UINT button;   // that ends the dialog
    int stored;
    bool shownAgain;
  } const cases[] = {
      {1, IDOK, 1, false},
      {1, IDCANCEL, 1, false},
      {2, IDCANCEL, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clicks << " clicks, button " << c.button);
    Setting(nullptr);
    ASSERT_TRUE(CLirumPanoramaWelcomeDlg::ShouldShow());
    main.Script({[&](HWND dialog) {
      HWND box = ::GetDlgItem(dialog, CLirumPanoramaWelcomeDlg::IDC_DONT_SHOW_ME_AGAIN);
      for (int i = 0; i < c.clicks; ++i) ::SendMessageW(box, BM_CLICK, 0, 0);
      ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
    }});
    EXPECT_EQ(static_cast<int>(c.button), AskLirumPanoramaWelcome(&main));
    EXPECT_EQ(c.stored, Stored());
    EXPECT_EQ(c.shownAgain, CLirumPanoramaWelcomeDlg::ShouldShow());
    main.Script({});
    const int before = static_cast<int>(main.StepsRun());
    const int answer = AskLirumPanoramaWelcome(&main);
    if (c.shownAgain) {
      EXPECT_EQ(static_cast<int>(kExhausted), answer) << "the greeting did not show again";
    } else {
      EXPECT_EQ(-1, answer) << "the greeting showed although the box was checked";
    }
    EXPECT_EQ(before, static_cast<int>(main.StepsRun()));
  }
}

}  // namespace
