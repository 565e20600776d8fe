#pragma once
// Where recorded sound comes from. `CDSInputSettingsDlg` lists the capture
// devices and switches the capture engine to the chosen one; `CAutoMixer`
// ("Eingangs- und Pegelautomatik") works on the wave-in mixer of that device:
// the active input line, its recording volume, and a search of all lines of
// all devices for the one with the highest level.
//
// Entry n of the device list is taken to be wave-in device n of the mixer
// functions. Only the program's own capture device changes; the system's
// default recording device is never written.

#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "platform/winmm/Mixer.h"

class CDSCaptureEngine;

class CDSInputSettingsDlg : public COVJorvoDialog {
 public:
  enum : UINT { IDD = 1425, IDC_DSCENUM_COMBO = 1004, IDC_MIXER_BUTTON = 4593 };
  // Sent to the parent when the mixer chose another device: wParam 1,
  // lParam the device index.
  static constexpr UINT kDeviceChangedMessage = 1200;

  CDSInputSettingsDlg(UINT id, CWnd* parent);
  UINT GetDialogId() const override { return m_nTemplate; }
  const wchar_t* GetLayoutFileName() const override { return nullptr; }
  void MapLayoutControls() override {}
  BOOL OnInitDialog() override;

  // Fills the device combo from the capture devices and selects the
  // program's current one; false without devices or capture engine.
  bool FillDeviceCombo();
  // There is no media-category registry here: the program's own choice stays
  // selected and the device change runs.
  void SelectStereoMixDevice();
  void OnDeviceChanged();
  // There is no system mixer panel here: refuses (false).
  virtual bool OpenSoundControlPanel();
  int GetCaptureDeviceCount() const;
  int GetSelectedDevice() const { return m_nSelectedDevice; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  UINT m_nTemplate;
  CDSCaptureEngine* m_pCapture = nullptr;
  int m_nSelectedDevice = 0;
  GUID* m_pDeviceSlot = nullptr;
  std::vector<GUID> m_guids;
};

class CAutoMixer : public CDSInputSettingsDlg {
 public:
  enum : UINT {
    IDD = 2287, IDC_AUTOMIXER_VOLUME = 1001, IDC_INPUT_LINES = 483, IDC_RECHECK_INPUT_LINES = 4981,
    IDC_ENABLE_VOLUME_CHANGE = 4982, IDC_ENABLE_INPUT_LINE_SELECT = 4980, IDC_STOPCHECK_INPUT_LINES = 114,
    IDC_STATIC_01 = 6222, IDC_STATIC1 = 5316, IDC_STATIC_03 = 6224, IDC_AUTOMIXER_DESCRIPTION = 4988,
    IDC_GROUP = 7009, ID_HELP = 57670
  };
  static constexpr UINT_PTR kTimer = 1;
  static constexpr UINT kTimerMs = 2000;
  static constexpr int kFaderRange = 10000;

  explicit CAutoMixer(CWnd* parent, UINT id = IDD);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // Mixer primitives: each opens the device's mixer, works and closes it.
  static bool FindWaveInMixer(const std::wstring& waveInName, HMIXER* mixer, MIXERLINEW* destination,
                              DWORD* destinationIndex);
  static std::vector<std::wstring> ListInputLines(int device);
  static bool AccessActiveLine(int device, std::wstring* name, bool select, bool* singleLine);
  static double AccessLineVolume(int device, double fraction, bool set, bool* ok);

  void FillLineCombo();
  void UpdateControls();
  void BeginSearch();
  bool NextLine();
  bool NextDevice();
  void StopSearch(bool restoreStart);
  void SetInputLevel(int level);
  CString GetDeviceComboText(int index) const;
  // One tick of the 2000 ms timer.
  void OnTimerTick();

  bool IsSearching() const { return (m_nSearch & 5) != 0; }
  bool IsLevelAdjustmentOn() const { return (m_nSearch & 2) != 0; }
  bool IsSingleLine() const { return m_bSingleLine; }
  const std::wstring& GetCurrentLine() const { return m_currentLine; }
  double GetVolumeAtOpening() const { return m_volumeAtOpening; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnSearchButton();
  void OnFader();
  bool IsRecordingRunning() const;
  void TellParent(int device);
  void SetItemText(UINT id, const CString& text);
  void EnableItem(UINT id, bool on);
  bool IsChecked(UINT id) const;
  int FaderPosition() const;
  void SetFaderPosition(int position);

  CString m_searchText;
  CString m_cancelText;
  std::wstring m_lineAtOpening, m_lineAtSearchStart, m_currentLine, m_bestLine;
  int m_nSearch = 0;
  bool m_bSingleLine = false;
  bool m_bActiveFound = false;
  int m_nDeviceCount = 0;
  int m_nLevel = 0;
  bool m_bLevelAvailable = false;
  DWORD m_searchStart = 0;
  int m_nDeviceAtOpening = 0;
  double m_volumeAtOpening = 0;
  int m_nDeviceAtSearchStart = 0;
  int m_nBestDevice = 0;
  int m_nBestLevel = 0;
};

// Whether the play engine records (the mixer locks its device and search
// then); installed by the recording window, null: never.
using InputRecordingProbe = bool (*)();
void SetInputRecordingProbe(InputRecordingProbe probe);

void RegisterInputSettingsDialogs();

// The capture devices in a drop-down list (item data: 1 + the index into
// `guids`, 0 for the default device); selects the program's current device
// and answers its entry.
int FillCaptureDeviceCombo(HWND combo, std::vector<GUID>* guids);
// Makes the combo's selected entry the program's capture device.
void ApplyCaptureDeviceEntry(HWND combo, const std::vector<GUID>& guids, CDSCaptureEngine* capture);
