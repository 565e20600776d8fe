#pragma once
// The player's effects page: the equaliser and plug-in groups of the
// equaliser window and the output maximizer, stereo FX, brilliance, reverb,
// echo and master-level groups, the peak and DSP-load displays, the menu of
// effect settings files and the preset menu of the preset folder. Every
// change goes through the engine's master-effect operations.

#include <memory>
#include <string>

#include "appgui/LevelMeterStatic.h"
#include "effects/PresetFileList.h"
#include "effects/dialogs/MasterEQDlg.h"
#include "effects/dialogs/Surround3DEditor.h"
#include "skin/controls/ColorFrame.h"
#include "skin/controls/PeakMeter.h"

class CAudioFXPageDlg : public CMasterEQDirectxDlg {
 public:
  enum : UINT {
    IDD = 1400,
    IDC_PRESET_DYN = 6118,
    IDC_EQ_GROUP = 6193,
    IDC_MENU = 6194,
    IDC_PRESETS = 6195,
    IDC_GROUP_DYN = 6196,
    IDC_GROUP_REVERB = 6197,
    IDC_VALUE_TXT_DYN = 6198,
    IDC_GROUP_STEREOFX = 6199,
    IDC_GROUP_ECHO = 6200,
    IDC_VALUE_TXT_STEREOFX = 6201,
    IDC_GROUP_BRILLIANCE = 6202,
    IDC_VALUE_TXT_BRILLIANCE = 6204,
    IDC_SLIDER_DYN = 6205,
    IDC_SLIDER_STEREOFX = 6206,
    IDC_SLIDER_BRILLIANCE = 6207,
    IDC_PRESET_REVERB = 6209,
    IDC_STATIC_PRESETS_REVERB = 6210,
    IDC_PRESET_ECHO = 6211,
    IDC_STATIC_PRESETS_ECHO = 6212,
    IDC_GROUP_MASTERLEVEL = 6216,
    IDC_DISP_CPU = 6217,
    IDC_LIMITER = 6218,
    IDC_DISP_VOLUME = 6219,
    IDC_BYPASS = 6220,
    IDC_MAIN_PEAK = 6221,
    IDC_MAIN_PEAK_R = 6222,
    IDC_VOLUME_SLIDER = 6223,
    IDC_GRP_HEADPHONE_SURROUND = 6319,
    IDC_STC_ROOMSIZE = 5766,
    IDM_SETTINGS = 1132,
    IDM_PRESETS = 5895,
    kCmdLoadSettings = 4406,
    kCmdSaveSettings = 4407,
    kCmdLoadRecentAtStart = 32681,
    kCmdFirstPresetFile = 33880,
    kCmdLastPresetFile = 33899,
    kMaximizerItemBase = 33840,
    kReverbItemBase = 33600,
    kEchoItemBase = 33650,
    kTimerId = 1,
    kTimerMs = 50,
  };
  // Control numbers of the master effect.
  enum : int {
    kStereoFxControl = 1,
    kBrillianceControl = 3,
    kReverbControl = 15,
    kEchoControl = 18,
    kMaximizerNameControl = 21,
    kMaximizerControl = 22,
  };

  explicit CAudioFXPageDlg(CWnd* parent = nullptr);
  ~CAudioFXPageDlg() override;

  BOOL OnInitDialog() override;
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\AudioFXPage.ini"; }
  const wchar_t* GetBackgroundImageName() const override { return L"AudioFX_default.bmp"; }
  const wchar_t* GetImageName2() const override { return L"AudioFX_pressed.bmp"; }
  void MapLayoutControls() override;
  void OnFaderMoved(UINT id, int position) override;

  // Loads a settings file into the engine and refreshes every control;
  // false (after the message) when it cannot be read or applied.
  bool LoadSettingsFile(const wchar_t* path);
  // Saves the engine's master effect; false (after the message) when that
  // fails. The preset list is scanned again after a save.
  bool SaveSettingsFile(const wchar_t* path);
  static std::wstring GetDefaultSettingsPath();
  // The preset folder ("AudioFX" beside the program, Windows form), or the
  // folder given here instead (null: beside the program again).
  static std::wstring GetPresetFolder();
  static void SetPresetFolder(const wchar_t* folder);
  // Where the page's error messages go instead of a message box (null: the
  // message box again).
  using MessageSink = void (*)(const wchar_t* text);
  static void SetMessageSink(MessageSink sink);
  void ScanPresetFiles();
  // The preset menu's commands for the settings files (33880 ...), after
  // the two fixed items; the number of items.
  int BuildPresetMenu(COV_Menu& menu);
  void InitControlSlider(int control, COV_Fader& fader, COV_Static& text);
  void UpdateControlSlider(int control, COV_Fader& fader, COV_Static& text);
  static int RingControlId(int group, int ring);
  // The displays of one timer tick.
  void UpdateDisplays();
  // The master volume fader's position and dB value.
  static double VolumeDbOfPosition(int position);
  static int PositionOfVolumeDb(double db);

  CPresetFilelist& GetPresetFiles() { return m_presetFiles; }
  COV_Fader& GetFaderOfControl(int control);
  UINT_PTR GetTimerId() const { return m_nTimer; }
  CSurround3DEditorWnd* GetSurroundEditor() const { return m_editor.get(); }
  // The editor inside the headphone surround's frame, below its texts.
  void CreateSurroundEditor();

 protected:
  bool HandleCommand(UINT id, UINT code) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void ShowSettingsMenu();
  void ShowPresetMenu();
  void ChooseSettingsFile(bool save);
  void InitReverbEchoGroups();
  void ShowValue(COV_Static& text, int position);

  COV_ComboBox m_maximizerCombo;
  COV_ComboBox m_reverbCombo;
  COV_ComboBox m_echoCombo;
  CPresetFilelist m_presetFiles;
  COV_UniButton m_btnMenu;
  COV_UniButton m_btnPresets;
  COV_UniButton m_btnLimiter;
  COV_UniButton m_btnBypass;
  COV_Fader m_maximizerFader;
  COV_Fader m_stereoFxFader;
  COV_Fader m_brillianceFader;
  COV_Fader m_volumeFader;
  COV_Static m_maximizerText;
  COV_Static m_stereoFxText;
  COV_Static m_brillianceText;
  COV_PeakMeterCtrl m_peakLeft;
  COV_PeakMeterCtrl m_peakRight;
  COV_Static m_dspText;
  CPeakmeterStatic m_peakText;
  COV_ColorFrame m_groups[9];
  COV_Static m_labels[4];
  UINT_PTR m_nTimer = static_cast<UINT_PTR>(-1);
  std::unique_ptr<CSurround3DEditorWnd> m_editor;
  COV_UniButton m_btnEnable3D;
  COV_UniButton m_btnRoomSize;
  COV_Static m_roomText;
  void ShowSurroundState();
};
