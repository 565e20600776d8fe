// The equaliser window and the effects page headless with the default
// skin's layouts over a play engine with its master effect: what the
// controls show is the engine's, and moving a control reaches the master
// chain's effect parameters through the control requests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/RegistrySettings.h"
#include "config/TextFormat.h"
#include "dsp/tests/PyJudge.h"
#include "effects/DirectXEffect.h"
#include "effects/DxPlugInRegistry.h"
#include "effects/MasterControls.h"
#include "effects/MasterEffect.h"
#include "effects/RecentAudioFxSetting.h"
#include "effects/dialogs/AudioFXPageDlg.h"
#include "effects/dialogs/MasterEQDlg.h"
#include "effects/tests/EngineFileTest.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/PlayEngine.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

namespace fs = std::filesystem;
using infodlg_test::App;
using infodlg_test::Pump;

std::wstring WindowText(CWnd& window) {
  CString text;
  window.GetWindowText(text);
  return static_cast<const wchar_t*>(text);
}

// Moves a fader as the user does: the new value with its notification.
void Move(COV_Fader& fader, int position) {
  fader.SetValue(position, true, true);
  Pump();
}

// Chooses the combo's entry with the given item data and ends the
// selection with OK.
bool Choose(CWnd& dialog, COV_ComboBox& combo, DWORD_PTR data) {
  for (int i = 0; i < combo.GetCount(); ++i) {
    if (combo.GetItemData(i) != data) continue;
    combo.SetCurSel(i);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(combo.GetDlgCtrlID(), CBN_SELENDOK),
                       reinterpret_cast<LPARAM>(combo.GetSafeHwnd()));
    Pump();
    return true;
  }
  return false;
}

void Click(CWnd& dialog, UINT id) {
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog.GetSafeHwnd(), id)));
  Pump();
}

class EffectDialogsTest : public effecttest::EngineFileTest {
 protected:
  void SetUp() override {
    EngineFileTest::SetUp();
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    engine_ = std::make_unique<CPlayEngine>(352800);
    ASSERT_TRUE(engine_->SetPlayUnitCount(1));
    ASSERT_TRUE(engine_->OpenDevices());
    SetEffectWindowsEngine(engine_.get());
    presets_ = fs::path(sonvera::testing::TestRoot()) / "fxpresets" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(presets_);
    fs::create_directories(presets_);
    CAudioFXPageDlg::SetPresetFolder(sonvera::win32::HostToMappedPath(presets_.string()).c_str());
  }
  void TearDown() override {
    Pump();
    CAudioFXPageDlg::SetPresetFolder(nullptr);
    SetEffectWindowsEngine(nullptr);
    engine_.reset();
    EngineFileTest::TearDown();
  }
  CPlayEngine* Engine() { return engine_.get(); }
  COVGUIUtils utils_;
  std::unique_ptr<CPlayEngine> engine_;
  fs::path presets_;
};

TEST_F(EffectDialogsTest, ThePlugInBoxOffersNoEffectAloneAndItsChoiceKeepsThePassThrough) {
  CMasterEQDirectxDlg dialog(CMasterEQDirectxDlg::IDD, nullptr);
  ASSERT_TRUE(dialog.Create(CMasterEQDirectxDlg::IDD, nullptr));
  Pump();
  COV_ComboBox& box = dialog.GetPluginCombo();
  ASSERT_NE(box.GetSafeHwnd(), nullptr);
  // No plug-in can load here: the list is empty.
  ASSERT_EQ(box.GetCount(), 1);
  CString text;
  box.GetLBText(0, text);
  EXPECT_STREQ(text.GetString(), L"No Effect");
  EXPECT_EQ(box.GetItemData(0), 1001u);
  EXPECT_EQ(box.GetCurSel(), 0);
  auto* effect = dynamic_cast<CDirectXEffect*>(GetMasterDirectXEffect(Engine(), 1));
  ASSERT_NE(effect, nullptr);
  ASSERT_TRUE(Choose(dialog, box, 1001));
  EXPECT_FALSE(IsDxPlugInSelected(effect));
  EXPECT_EQ(box.GetCurSel(), 0);
  // "Bearbeiten" without a plug-in opens nothing and changes nothing.
  Click(dialog, CMasterEQDirectxDlg::IDC_EDIT_DIRECTX1);
  EXPECT_FALSE(IsDxPlugInSelected(effect));
  dialog.DestroyWindow();
}

TEST_F(EffectDialogsTest, EqualiserFadersShowAndSetTheMasterBands) {
  SetEqBandPos(Engine(), 2, 100);
  CMasterEQDirectxDlg dialog(CMasterEQDirectxDlg::IDD, nullptr);
  ASSERT_TRUE(dialog.Create(CMasterEQDirectxDlg::IDD, nullptr));
  Pump();
  for (int band = 0; band < 10; ++band) ASSERT_NE(dialog.GetBandFader(band).GetSafeHwnd(), nullptr) << band;
  // Opening reads the engine's positions.
  EXPECT_EQ(dialog.GetBandFader(2).GetValue(), 100);
  EXPECT_EQ(dialog.GetBandFader(5).GetValue(), 63);
  EXPECT_EQ(dialog.GetPluginSlot(), 1);
  // Fader positions reach the equaliser's band gains (controls 5..14).
  const struct {
    int band, position;
    float gain;
  } moves[] = {{0, 0, -12.5f}, {4, 63, 0.0f}, {9, 126, 12.5f}, {6, 100, CMasterEQDlg::BandGainOfPosition(100)}};
  for (const auto& m : moves) {
    Move(dialog.GetBandFader(m.band), m.position);
    EXPECT_NEAR(GetControlValue(Engine(), 5 + m.band), m.gain, 1e-4) << m.band;
    EXPECT_EQ(GetEqBandPos(Engine(), m.band), m.position);
  }
  EXPECT_EQ(CMasterEQDlg::PositionOfBandGain(12.5f), 126);
  EXPECT_EQ(CMasterEQDlg::PositionOfBandGain(0.0f), 63);
  // No preset matches these bands: the user's own setting, no entry chosen.
  EXPECT_EQ(dialog.GetPresetCombo().GetCurSel(), -1);
  EXPECT_STREQ(GetResourceText(40300), L"Eigenes");
  // The presets of the equaliser with their item data.
  ASSERT_EQ(dialog.GetPresetCombo().GetCount(), 13);
  EXPECT_EQ(dialog.GetPresetCombo().GetItemData(3), 33863u);
  // "Dance and Electronic" (3): +3 dB at 60 Hz, and the faders follow the engine.
  ASSERT_TRUE(Choose(dialog, dialog.GetPresetCombo(), 33863));
  EXPECT_NEAR(GetControlValue(Engine(), 5), 3.0f, 1e-4);
  for (int band = 0; band < 10; ++band) EXPECT_EQ(dialog.GetBandFader(band).GetValue(), GetEqBandPos(Engine(), band));
  ASSERT_GE(dialog.GetPresetCombo().GetCurSel(), 0);
  EXPECT_EQ(dialog.GetPresetCombo().GetItemData(dialog.GetPresetCombo().GetCurSel()), 33863u);
  // Reset: preset 0, every band flat.
  Click(dialog, CMasterEQDlg::IDC_MAIN_EQ_RESET);
  for (int band = 0; band < 10; ++band) {
    EXPECT_EQ(dialog.GetBandFader(band).GetValue(), 63) << band;
    EXPECT_NEAR(GetControlValue(Engine(), 5 + band), 0.0f, 1e-4) << band;
  }
  // A scroll message from a control that is no band fader changes no band.
  dialog.SendMessage(WM_HSCROLL, 0, reinterpret_cast<LPARAM>(dialog.GetPresetCombo().GetSafeHwnd()));
  for (int band = 0; band < 10; ++band) EXPECT_EQ(GetEqBandPos(Engine(), band), 63);
  dialog.DestroyWindow();
}

TEST_F(EffectDialogsTest, PageControlsReachTheMasterChain) {
  CAudioFXPageDlg page;
  ASSERT_TRUE(page.Create(CAudioFXPageDlg::IDD, nullptr));
  Pump();
  EXPECT_NE(page.GetTimerId(), static_cast<UINT_PTR>(-1));
  // Stereo FX (control 1) and the output maximizer (control 22).
  for (int control : {1, 22}) {
    COV_Fader& fader = page.GetFaderOfControl(control);
    ASSERT_NE(fader.GetSafeHwnd(), nullptr) << control;
    EXPECT_EQ(fader.GetValue(), GetControlPos(Engine(), control)) << control;
    for (int position : {0, 40, 126}) {
      Move(fader, position);
      EXPECT_EQ(GetControlPos(Engine(), control), position) << control;
    }
  }
  // The brilliance amount (control 3) starts at 0 and follows its fader.
  EXPECT_EQ(page.GetFaderOfControl(3).GetValue(), 0);
  Move(page.GetFaderOfControl(3), 100);
  EXPECT_EQ(GetControlPos(Engine(), 3), 100);
  CWnd* text = page.GetDlgItem(CAudioFXPageDlg::IDC_VALUE_TXT_STEREOFX);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(WindowText(*text), L"126");
  // The master volume: 0, 63 and 126 set -100, -50 and 0 dB.
  for (const auto& [position, db] : {std::pair{0, -100.0}, std::pair{63, -50.0}, std::pair{126, 0.0}}) {
    Move(page.GetFaderOfControl(-1), position);
    EXPECT_NEAR(Engine()->GetUnitVolumeDb(0), db, 1e-6) << position;
  }
  // Limiter and bypass follow their buttons.
  auto* limiter = static_cast<COV_UniButton*>(page.GetDlgItem(CAudioFXPageDlg::IDC_LIMITER));
  ASSERT_NE(limiter, nullptr);
  limiter->SetCheck(1, true);
  Click(page, CAudioFXPageDlg::IDC_LIMITER);
  EXPECT_TRUE(IsLimiterOn(Engine()));
  auto* bypass = static_cast<COV_UniButton*>(page.GetDlgItem(CAudioFXPageDlg::IDC_BYPASS));
  ASSERT_NE(bypass, nullptr);
  bypass->SetCheck(1, true);
  Click(page, CAudioFXPageDlg::IDC_BYPASS);
  EXPECT_TRUE(IsMasterBypassed(Engine()));
  bypass->SetCheck(0, true);
  Click(page, CAudioFXPageDlg::IDC_BYPASS);
  EXPECT_FALSE(IsMasterBypassed(Engine()));
  // The echo's presets ("Normal" is 4): the echo's share takes the preset's value.
  auto* echo = static_cast<COV_ComboBox*>(page.GetDlgItem(CAudioFXPageDlg::IDC_PRESET_ECHO));
  ASSERT_NE(echo, nullptr);
  ASSERT_TRUE(Choose(page, *echo, 33650 + 4));
  EXPECT_FLOAT_EQ(GetControlValue(Engine(), 19), 0.6f);
  // The silent output shows no peak; the DSP text has its unit.
  page.UpdateDisplays();
  CWnd* peak = page.GetDlgItem(CAudioFXPageDlg::IDC_DISP_VOLUME);
  ASSERT_NE(peak, nullptr);
  EXPECT_EQ(WindowText(*peak), L" ");
  CWnd* dsp = page.GetDlgItem(CAudioFXPageDlg::IDC_DISP_CPU);
  ASSERT_NE(dsp, nullptr);
  EXPECT_NE(WindowText(*dsp).find(L"% DSP"), std::wstring::npos);
  page.DestroyWindow();
}

TEST_F(EffectDialogsTest, SettingsSavedIntoThePresetFolderLoadBackThroughThePresetMenu) {
  CAudioFXPageDlg page;
  ASSERT_TRUE(page.Create(CAudioFXPageDlg::IDD, nullptr));
  Pump();
  EXPECT_EQ(page.GetPresetFiles().GetCount(), 0);
  Move(page.GetBandFader(1), 110);
  Move(page.GetFaderOfControl(1), 90);
  const fs::path file = presets_ / "Party.afx";
  ASSERT_TRUE(page.SaveSettingsFile(sonvera::win32::HostToMappedPath(file.string()).c_str()));
  ASSERT_TRUE(fs::is_regular_file(file));
  // The form the file has, as python reads it.
  const std::vector<double> head = dsptest::PyNumbers(R"(
import struct
d = open(' '.join(data), 'rb').read()
assert d[:4] == b'RIFF' and d[8:12] == b'AUFX' and d[12:16] == b'FXHD'
i = d.index(b'FXEQ')
out(struct.unpack('<11I', d[i+8:i+52]))
)", file.string());
  ASSERT_EQ(head.size(), 11u);
  EXPECT_EQ(head[0], 10);
  EXPECT_EQ(head[2], 110);
  // The save scanned the folder again: the file is the preset menu's first file.
  ASSERT_EQ(page.GetPresetFiles().GetCount(), 1);
  COV_Menu menu;
  EXPECT_EQ(page.BuildPresetMenu(menu), 3);  // the setting, the separator, the file
  EXPECT_EQ(menu.GetMenuItemID(2), 33880u);
  // Other settings, then the preset: the engine and the controls are back.
  Move(page.GetBandFader(1), 20);
  Move(page.GetFaderOfControl(1), 10);
  page.SendMessage(WM_COMMAND, 33880, 0);
  Pump();
  EXPECT_EQ(GetEqBandPos(Engine(), 1), 110);
  EXPECT_EQ(page.GetBandFader(1).GetValue(), 110);
  EXPECT_EQ(GetControlPos(Engine(), 1), 90);
  EXPECT_EQ(page.GetFaderOfControl(1).GetValue(), 90);
  // A file that is no settings file changes nothing and says so.
  std::ofstream(presets_ / "broken.afx") << "nothing";
  static std::vector<std::wstring> messages;
  messages.clear();
  CAudioFXPageDlg::SetMessageSink([](const wchar_t* text) { messages.push_back(text); });
  EXPECT_FALSE(page.LoadSettingsFile(sonvera::win32::HostToMappedPath((presets_ / "broken.afx").string()).c_str()));
  CAudioFXPageDlg::SetMessageSink(nullptr);
  EXPECT_EQ(messages, std::vector<std::wstring>{L"could not load file"});
  EXPECT_EQ(GetEqBandPos(Engine(), 1), 110);
  // A preset named "000_Reset.afx" counts as a reset.
  fs::copy_file(file, presets_ / "000_Reset.afx");
  fs::remove(presets_ / "broken.afx");
  fs::remove(file);
  page.ScanPresetFiles();
  COV_Menu again;
  ASSERT_EQ(page.BuildPresetMenu(again), 3);
  const int resets = GetEffectWindowUsage(L"EffectReset");
  page.SendMessage(WM_COMMAND, 33880, 0);
  Pump();
  EXPECT_EQ(GetEffectWindowUsage(L"EffectReset"), resets + 1);
  // "Aktuelle Effekte beim Programmstart laden" flips its setting.
  const int before = static_cast<int>(LoadRecentAudioFxSetting());
  page.SendMessage(WM_COMMAND, CAudioFXPageDlg::kCmdLoadRecentAtStart, 0);
  Pump();
  EXPECT_NE(static_cast<int>(LoadRecentAudioFxSetting()) != 0, before != 0);
  page.DestroyWindow();
}

TEST_F(EffectDialogsTest, TheSurroundEditorPlacesTheSourceAndChoosesTheRoom) {
  CAudioFXPageDlg page;
  ASSERT_TRUE(page.Create(CAudioFXPageDlg::IDD, nullptr));
  Pump();
  CSurround3DEditorWnd* editor = page.GetSurroundEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(::GetDlgItem(page.GetSafeHwnd(), CSurround3DEditorWnd::kWindowId), editor->GetSafeHwnd());
  EXPECT_FALSE(IsHeadphoneSurroundOn(Engine()));
  RECT client{};
  editor->GetClientRect(&client);
  const int midY = client.bottom / 2;
  auto mouse = [&](UINT message, int x, int y) {
    editor->SendMessage(message, message == WM_MOUSEMOVE ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
    Pump();
  };
  // Pressing on the room switches the 3D sound on; the far left is 100, the
  // far right 0, the middle 50 ("eHeadSurr_LeftRightPos", control 26).
  mouse(WM_LBUTTONDOWN, 0, midY);
  EXPECT_TRUE(editor->IsDragging());
  EXPECT_TRUE(IsHeadphoneSurroundOn(Engine()));
  auto* enable = static_cast<COV_UniButton*>(page.GetDlgItem(CSurround3DEditorWnd::kCmdEnable3D));
  ASSERT_NE(enable, nullptr);
  EXPECT_EQ(enable->GetCheck(), 1);
  EXPECT_NEAR(GetControlValue(Engine(), 26), 100.0f, 1e-4);
  mouse(WM_MOUSEMOVE, client.right, midY);
  EXPECT_NEAR(GetControlValue(Engine(), 26), 0.0f, 1e-4);
  mouse(WM_MOUSEMOVE, client.right / 2, 0);  // the front edge
  EXPECT_EQ(GetControlPos(Engine(), 26), 63);
  EXPECT_NEAR(GetControlValue(Engine(), 26), 50.0f, 0.5);
  EXPECT_NEAR(GetControlValue(Engine(), 27), 100.0f, 1e-4);
  mouse(WM_LBUTTONUP, client.right / 2, 0);
  EXPECT_FALSE(editor->IsDragging());
  // A double click centres the source without telling the engine.
  mouse(WM_LBUTTONDBLCLK, 3, 3);
  EXPECT_EQ(editor->GetX(), 0);
  EXPECT_EQ(editor->GetY(), 0);
  EXPECT_NEAR(GetControlValue(Engine(), 27), 100.0f, 1e-4);
  // "Groß": room 2, its text.
  page.SendMessage(WM_COMMAND, CSurround3DEditorWnd::kCmdRoomBig, 0);
  Pump();
  EXPECT_FLOAT_EQ(GetControlValue(Engine(), 25), 2.0f);
  CWnd* text = page.GetDlgItem(CSurround3DEditorWnd::kRoomSizeTextId);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(WindowText(*text), L"Gro\u00df");
  // The on/off button switches it off again.
  enable->SetCheck(0, true);
  Click(page, CSurround3DEditorWnd::kCmdEnable3D);
  EXPECT_FALSE(IsHeadphoneSurroundOn(Engine()));
  EXPECT_EQ(CSurround3DEditorWnd::LeftRightPosition(0), 63);
  EXPECT_EQ(CSurround3DEditorWnd::FrontSurroundPosition(-100), 0);
  page.DestroyWindow();
}

TEST(EffectPageRules, RingControlsAndVolumeMapping) {
  EXPECT_EQ(CAudioFXPageDlg::RingControlId(15, 0), 16);
  EXPECT_EQ(CAudioFXPageDlg::RingControlId(15, 1), 17);
  EXPECT_EQ(CAudioFXPageDlg::RingControlId(18, 0), 19);
  EXPECT_EQ(CAudioFXPageDlg::RingControlId(18, 1), 20);
  EXPECT_EQ(CAudioFXPageDlg::RingControlId(16, 0), -1);
  EXPECT_EQ(CAudioFXPageDlg::PositionOfVolumeDb(0.0), 126);
  EXPECT_EQ(CAudioFXPageDlg::PositionOfVolumeDb(-100.0), 0);
}

}  // namespace
