// The first start as the main window recognises it: when it counts as one,
// and what it stores before it asks for the wizard, judged by Python's
// configparser.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/FirstStart.h"
#include "app/Raradado.h"
#include "app/tests/AppTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/SettingsPlayer.h"
#include "platform/mfc/AfxWin.h"

namespace {

using apptest::CommonIniHost;
using apptest::IniValue;

void SetPlayTutorial(const wchar_t* value) {
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenCommonProgramIni();
  ini.WriteString(L"FirstStart", L"PlayTutorial", value);
  ASSERT_TRUE(ini.Save());
}

class FirstStartRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), L"sonvera", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  }
  void TearDown() override { window.DestroyWindow(); }
  bool Posted() { return PostedKind() == 0; }
  // The kind of the first-start message waiting for the window; -1 for none.
  int PostedKind() {
    MSG m{};
    if (!::PeekMessageW(&m, window.GetSafeHwnd(), WM_FIRST_START, WM_FIRST_START, PM_REMOVE)) return -1;
    return static_cast<int>(m.wParam);
  }
  CWnd window;
};

TEST_F(FirstStartRecord, TheFirstInteractiveStartRecordsItselfAndAsksForTheWizardOnce) {
  SetPlayTutorial(nullptr);
  CRaradaDoApp app;
  EXPECT_FALSE(PostFirstStartIfDue(app, window.GetSafeHwnd(), false));
  EXPECT_FALSE(Posted());
  EXPECT_EQ(IniValue(CommonIniHost(), "FirstStart", "PlayTutorial"), "<missing>");

  EXPECT_TRUE(PostFirstStartIfDue(app, window.GetSafeHwnd(), true));
  EXPECT_TRUE(Posted());
  EXPECT_EQ(IniValue(CommonIniHost(), "FirstStart", "PlayTutorial"), "1");
  const std::string stamp = IniValue(CommonIniHost(), "FirstStart", "LirumAnonymTransfer");
  EXPECT_TRUE(std::regex_match(stamp, std::regex("[0-9]+_[0-9]+"))) << stamp;
  // The next start is no first start any more.
  EXPECT_FALSE(PostFirstStartIfDue(app, window.GetSafeHwnd(), true));
  EXPECT_FALSE(Posted());
}

TEST_F(FirstStartRecord, AStartWithAFileOrASwitchIsNoFirstStart) {
  SetPlayTutorial(L"0");
  for (const wchar_t* line : {L"\"Z:\\Musik\\titel.mp3\"", L"-mediascan", L"-k", L"-embedding"}) {
    SCOPED_TRACE(std::wstring(line));
    CRaradaDoApp app;
    app.ParseCommandLine(line);
    EXPECT_FALSE(IsFirstStartDue(app, true));
  }
  CRaradaDoApp plain;
  plain.ParseCommandLine(L"");
  EXPECT_TRUE(IsFirstStartDue(plain, true));
  SetPlayTutorial(L"1");
  EXPECT_FALSE(IsFirstStartDue(plain, true));
}

// The first window's start: the wizard on a first start; on any other start
// a person sees, the tip of the day while its setting is on.
TEST_F(FirstStartRecord, TheStartAsksForTheWizardOnceAndThenForTheTipWhileItsSettingIsOn) {
  struct Case {
    const wchar_t* playTutorial;  // null: not stored (a first start)
    bool tipSetting, interactive;
    int posted;
  } cases[] = {
      {nullptr, true, true, 0},  // the first start: the wizard, no tip
      {L"1", true, true, 4},     {L"1", false, true, -1},
      {L"1", true, false, -1},   // nobody sees the start: no tip
      {nullptr, true, false, -1},
  };
  const int storedSetting = g_regCOMMON_TippOfTheDayDialog;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.playTutorial ? "later start" : "first start") << ", tip "
                                    << c.tipSetting << ", interactive " << c.interactive);
    SetPlayTutorial(c.playTutorial);
    g_regCOMMON_TippOfTheDayDialog = c.tipSetting ? 1 : 0;
    CRaradaDoApp app;
    EXPECT_EQ(PostStartupRequest(app, window.GetSafeHwnd(), c.interactive), c.posted);
    EXPECT_EQ(PostedKind(), c.posted);
    EXPECT_EQ(PostedKind(), -1);  // one message at most
  }
  CRaradaDoApp app;
  EXPECT_EQ(PostStartupRequest(app, nullptr, true), -1);  // no window yet
  g_regCOMMON_TippOfTheDayDialog = storedSetting;
}

TEST_F(FirstStartRecord, TheLogLinkIsEncodedAndNeedsAnOwner) {
  CRaradaDoApp app;
  EXPECT_TRUE(GetLirumLogLink(app, nullptr).IsEmpty());
  const std::wstring link = static_cast<const wchar_t*>(GetLirumLogLink(app, &window));
  EXPECT_EQ(link.rfind(L"https://", 0), 0u) << link;
}

TEST(FirstStartInteractive, TheProgramTestsSwitchTheWizardOff) {
  setenv("SONVERA_NO_FIRST_START_WIZARD", "1", 1);
  EXPECT_FALSE(IsInteractiveStart());
  unsetenv("SONVERA_NO_FIRST_START_WIZARD");
}

}  // namespace
