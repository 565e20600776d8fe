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
  bool Posted() {
    MSG m{};
    return ::PeekMessageW(&m, window.GetSafeHwnd(), WM_FIRST_START, WM_FIRST_START, PM_REMOVE) && m.wParam == 0;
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
