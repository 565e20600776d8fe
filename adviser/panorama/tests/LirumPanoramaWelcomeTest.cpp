// The 3D view's greeting run modally: its texts, its two answers, and the
// box that keeps it from showing again (stored at the click, whichever
// button then ends the dialog).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "adviser/panorama/LirumPanoramaVisualizationDlg.h"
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

// Pumps messages for `ms` milliseconds or until `done` holds.
template <class F>
bool PumpFor(int ms, F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (done()) return true;
    ::Sleep(5);
  }
  return done();
}

// The host dialog's own welcome text: the program's box with the view's
// text and its don't-show-again box, once, a quarter second after the
// first show; not again at a later show, and not at all once the welcome
// dialog has greeted the user.
TEST_F(PanoramaWelcome, TheHostShowsItsWelcomeTextOnceAfterItsFirstShow) {
  std::wstring text;
  bool offered = false;
  main.Script({[&](HWND box) {
    text = TextOf(::GetDlgItem(box, IDC_INFORMATION));
    HWND dontShow = ::GetDlgItem(box, IDC_DONT_SHOW_ME_AGAIN);
    offered = dontShow != nullptr && ::IsWindowVisible(dontShow);
    ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }});
  CLirumPanoramaVisualizationDlg host;
  ASSERT_TRUE(host.Create(&main));
  EXPECT_TRUE(host.IsWelcomePending());
  const auto shown = std::chrono::steady_clock::now();
  host.Show(true);
  ASSERT_TRUE(PumpFor(5000, [&] { return main.StepsRun() == 1; })) << "no welcome text";
  EXPECT_GE(std::chrono::steady_clock::now() - shown,
            std::chrono::milliseconds(CLirumPanoramaVisualizationDlg::kWelcomeDelayMs));
  EXPECT_FALSE(host.IsWelcomePending());
  EXPECT_EQ(0u, text.find(L"Willkommen zum Panorama!\n\nDie Ansicht \"Panorama\" ist die Abbildung der "
                          L"Musiksammlung als 3D-Klanguniversum. Jeder Kreis stellt einen Song"))
      << std::string(text.begin(), text.end());
  EXPECT_NE(std::wstring::npos, text.find(L"Legende abgelesen werden.\n\nDie Navigation innerhalb"));
  EXPECT_EQ(text.size() - 23, text.rfind(L"Fingern bedient werden."));
  EXPECT_TRUE(offered) << "the box offers no \"don't show again\"";

  // Hidden and shown again: no second text.
  main.Script({});
  host.Show(false);
  host.Show(true);
  PumpFor(4 * CLirumPanoramaVisualizationDlg::kWelcomeDelayMs, [] { return false; });
  EXPECT_FALSE(main.Exhausted()) << "the welcome text showed again";
}

TEST_F(PanoramaWelcome, AHostWhoseGreetingTheWelcomeDialogGaveShowsNoText) {
  Setting(nullptr);
  CLirumPanoramaVisualizationDlg host;
  ASSERT_TRUE(host.Create(&main));
  main.Script({[&](HWND dialog) { ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }});
  EXPECT_EQ(IDCANCEL, AskLirumPanoramaWelcome(&main));
  EXPECT_FALSE(host.IsWelcomePending());
  main.Script({});
  host.Show(true);
  PumpFor(4 * CLirumPanoramaVisualizationDlg::kWelcomeDelayMs, [] { return false; });
  EXPECT_FALSE(main.Exhausted()) << "the host showed its text after the welcome dialog";

  // The greeting not due (its box was checked): the host keeps its text.
  Setting(L"1");
  CLirumPanoramaVisualizationDlg later;
  EXPECT_EQ(-1, AskLirumPanoramaWelcome(&main));
  EXPECT_TRUE(later.IsWelcomePending());
}

}  // namespace
