// The recording options dialog ("CD-R Schreibeinstellungen"): the speeds a
// recorder's configuration offers, and the dialog opened modally from its
// template and the default skin's layout, driven with real clicks: its
// choices after "Brennen", copies outside 1 to 100 kept in the dialog with
// the range message, and no recorder leaving only Cancel.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "disc/RecOptDlg.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
using sonvera::controls::tests::raw::Press;
using sonvera::controls::tests::raw::TextOf;

namespace {

// Checks the speed plan first as a plain function over a table, then the modal dialog through a
// script of steps. DoModal blocks, so each step is a lambda that receives the box then open and
// copies what it sees into locals, which are compared after DoModal has returned. The steps have
// to match the boxes in order, message boxes included. The flags start with the opposite of what
// is expected, so a step that never ran fails its test. SONVERA_HEADLESS is set while statics are
// initialised, before a test opens a window.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Bit n of the mask stands for the speed n + 1: 0x808B has the bits 0, 1, 3, 7 and 15, which are
// 1x, 2x, 4x, 8x and 16x. The current speed comes in CD frames per second, 75 for 1x. Speeds above
// 4x go into the combo box, the highest first, and without such an entry the selection is -1.
TEST(RecOptSpeedPlan, TheSpeedsOfARecordersConfiguration) {
  struct Case {
    const char* what;
    std::uint16_t speeds;
    bool list;
    std::uint32_t fps;
    int speed, highest;
    bool e1, e2, e4, showMax, enableMax;
    std::vector<int> combo;
    int selection;
  } const cases[] = {
      // 1x, 2x, 4x, 8x and 16x with their list: 16x becomes 8, "8 x" chosen.
      {"up to 16x", 0x808B, true, 16 * 75, 8, 16, true, true, true, true, true, {16, 8}, 1},
      {"up to 4x", 0x000B, true, 2 * 75, 2, 4, true, true, true, false, false, {}, -1},
      // No list of speeds: the radios and Max are off.
      {"no list", 0x808B, false, 4 * 75, 4, 16, false, false, false, true, false, {}, -1},
      // A current speed the mask lacks: the highest.
      {"speed not offered", 0x000B, true, 3 * 75, 4, 4, true, true, true, false, false, {}, -1},
      {"no speed", 0x0000, true, 0, 0, 0, false, false, false, false, false, {}, -1},
      // 12x and 24x (bit 11, 23 beyond the mask): 12 the only entry, none equal to 8.
      {"12x", 0x0800, true, 12 * 75, 8, 12, false, false, false, true, true, {12}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CdRecorderConfig config;
    config.supportedSpeeds = c.speeds;
    config.reportsSpeedList = c.list;
    config.writeSpeedFps = c.fps;
    // 0xFFFF keeps all 16 bits, so here the recorder's own mask decides.
    const RecOptSpeedPlan plan = MakeRecOptSpeedPlan(config, 0xFFFF);
    EXPECT_EQ(plan.speed, c.speed);
    EXPECT_EQ(plan.highest, c.highest);
    EXPECT_EQ(plan.enable1x, c.e1);
    EXPECT_EQ(plan.enable2x, c.e2);
    EXPECT_EQ(plan.enable4x, c.e4);
    EXPECT_EQ(plan.showMax, c.showMax);
    EXPECT_EQ(plan.enableMax, c.enableMax);
    EXPECT_EQ(plan.comboSpeeds, c.combo);
    EXPECT_EQ(plan.comboSelection, c.selection);
  }
  // The caller's mask limits the speeds.
  CdRecorderConfig config;
  config.supportedSpeeds = 0x808B;
  config.reportsSpeedList = true;
  config.writeSpeedFps = 16 * 75;
  // 0x808B & 0x000F leaves 0x000B, which is 1x, 2x and 4x, so 16x is no longer the highest.
  EXPECT_EQ(MakeRecOptSpeedPlan(config, 0x000F).highest, 4);
}

// Searches the direct children, so the text is found whichever control of the box carries it.
bool BoxSays(HWND box, const std::wstring& text) {
  for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
    if (TextOf(child).find(text) != std::wstring::npos) return true;
  return false;
}

class RecOptDlgTest : public ::testing::Test {
 protected:
  // The factory is static so that the address given to the configuration manager outlives the
  // fixture. If Make fails, the test body is skipped but TearDown still runs, which is why the
  // window handle is tested there.
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
  }
  void TearDown() override {
    // The application lets go of main first, because main dies with the fixture.
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;
  MainWindow main;
};

TEST_F(RecOptDlgTest, BrennenTakesTheChoicesAndCopiesOutOfRangeKeepTheDialog) {
  const CdRecorderConfig config = ImageRecorderConfig();
  AudioBurnOptions initial;
  initial.normalize = true;
  CRecOpt dialog(&main, 0xFFFF, &config, false, initial);
  std::wstring combo, intro;
  bool maxChecked = false, normalizeChecked = false, underrunChecked = false, simulateChecked = true;
  std::vector<std::wstring> ranges;
  bool stayed = false;
  // The text is captured by value: the parameter is gone by the time the script calls the returned
  // lambda.
  const auto outOfRange = [&](const wchar_t* copies) {
    return [&, copies](HWND box) {
      ::SetDlgItemTextW(box, CRecOpt::IDC_NUMCOPIES, copies);
      ClickItem(box, IDOK);
    };
  };
  const auto answerRange = [&](HWND box) {
    ranges.push_back(BoxSays(box, L"1") && BoxSays(box, L"100") ? L"range" : L"other");
    Press(VK_RETURN);
  };
  // Dialog and message box take turns: 0 copies, the message, 101 copies, the message, the
  // choices, then OK. A box too many or too few would hand the later steps the wrong window.
  main.Script({
      [&](HWND box) {
        combo = TextOf(::GetDlgItem(box, CRecOpt::IDC_SPEED_COMBO));
        intro = TextOf(::GetDlgItem(box, CRecOpt::IDC_INTRODUCING_TEXT));
        // The Max radio button has the id IDRB_6XSPEED.
        maxChecked = ::IsDlgButtonChecked(box, CRecOpt::IDRB_6XSPEED) == BST_CHECKED;
        normalizeChecked = ::IsDlgButtonChecked(box, CRecOpt::IDC_ENABLE_AUTOLOUDNESS) == BST_CHECKED;
        underrunChecked = ::IsDlgButtonChecked(box, CRecOpt::IDC_BURN_PROOF_ON) == BST_CHECKED;
        simulateChecked = ::IsDlgButtonChecked(box, CRecOpt::IDCB_SPEEDTEST) == BST_CHECKED;
        outOfRange(L"0")(box);
      },
      answerRange,
      outOfRange(L"101"),
      answerRange,
      [&](HWND box) {
        // By now two clicks on OK have been refused, so a visible box shows that neither ended the
        // dialog.
        stayed = ::IsWindowVisible(box) != FALSE;
        ::SetDlgItemTextW(box, CRecOpt::IDC_NUMCOPIES, L"3");
        // A click turns the box over. Simulation was read as clear in the first step, so one click
        // sets it.
        ClickItem(box, CRecOpt::IDCB_SPEEDTEST);
        ClickItem(box, CRecOpt::IDC_ENABLE_FX);
        ClickItem(box, CRecOpt::IDRB_4XSPEED);
      },
      [&](HWND box) { ClickItem(box, IDOK); },
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(combo, L"8 x");
  EXPECT_TRUE(maxChecked) << "the image recorder's 16x is shown as Max 8 x";
  EXPECT_EQ(intro.find(L"%s"), std::wstring::npos) << "the program's name was not put in";
  EXPECT_TRUE(normalizeChecked);
  EXPECT_TRUE(underrunChecked);
  EXPECT_FALSE(simulateChecked);
  EXPECT_EQ(ranges, (std::vector<std::wstring>{L"range", L"range"}));
  EXPECT_TRUE(stayed);
  const AudioBurnOptions& chosen = dialog.Options();
  EXPECT_EQ(chosen.copies, 3);
  EXPECT_TRUE(chosen.simulate);
  EXPECT_TRUE(chosen.withEffects);
  // No step touches this box: the value set in the initial options has to come through unchanged.
  EXPECT_TRUE(chosen.normalize);
  EXPECT_TRUE(chosen.underrunProtection);
  EXPECT_FALSE(chosen.prepareDataSessions);
  EXPECT_EQ(chosen.speed, 4);
}

TEST_F(RecOptDlgTest, WithoutARecorderOnlyCancelIsLeft) {
  CRecOpt dialog(&main, 0xFFFF, nullptr, false);
  bool okEnabled = true;
  int focused = 0;
  main.Script({
      [&](HWND box) {
        okEnabled = ::IsWindowEnabled(::GetDlgItem(box, IDOK)) != FALSE;
        focused = ::GetDlgCtrlID(::GetFocus());
        ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      },
      [&](HWND box) { ClickItem(box, IDCANCEL); },
  });
  // The first step sends IDOK straight to the dialog, past the disabled button. Had that been
  // accepted, DoModal would return IDOK here.
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_FALSE(okEnabled);
  EXPECT_EQ(focused, static_cast<int>(IDCANCEL));
}

}  // namespace
