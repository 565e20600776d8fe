#pragma once
// CRecOpt ("CD-R Schreibeinstellungen"): how an audio CD is written, asked
// before the burn: the write speed, a simulation first, the number of
// copies, the preparation for later data sessions, the master effects in
// the rendered audio, the loudness normalisation and the underrun
// protection. The speeds come from the recorder's configuration record.

#include <cstdint>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "disc/AudioBurnOptions.h"

// The recorder's configuration record as far as the dialogs read it.
struct CdRecorderConfig {
  std::uint8_t firstTrack = 0;
  std::uint8_t lastTrack = 0;  // 0: none
  std::uint8_t firstSession = 0;
  std::uint8_t lastSession = 0;
  bool writable = true;
  std::uint32_t roomFrames = 0;
  std::uint8_t discType = 0;  // 0 empty, 1 single-session, 2 multisession, ...
  bool closed = false;
  std::uint32_t writeSpeedFps = 0;  // frames per second, 75 per 1x
  std::uint16_t supportedSpeeds = 0;  // bit n-1: n-times speed
  std::uint32_t simulationPreset = 0;
  bool reportsSpeedList = false;
  bool lastTrackInLastSession = false;  // the disc's last session is open
};

// The configuration of the image recorder (a folder that takes cue/bin
// images): an empty disc of 80 minutes, 1x to 16x with a list of speeds
// (the speed of an image is only recorded, it changes nothing).
CdRecorderConfig ImageRecorderConfig();

// What the dialog shows for a configuration and an allowed speed mask.
struct RecOptSpeedPlan {
  int speed = 0;    // the chosen speed, at most 8
  int highest = 0;  // the highest speed of the mask, 0 for none
  std::uint16_t listMask = 0;
  bool enable1x = false, enable2x = false, enable4x = false;
  bool showMax = false, enableMax = false;
  std::vector<int> comboSpeeds;  // from the fastest down
  int comboSelection = -1;
};
RecOptSpeedPlan MakeRecOptSpeedPlan(const CdRecorderConfig& config, std::uint16_t allowedMask);

class CRecOpt : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 107,
    IDC_INTRODUCING_TEXT = 4747,
    IDC_STC_BOX1 = 5867,
    IDC_STC_BOX2 = 5868,
    IDRB_1XSPEED = 4019,
    IDRB_2XSPEED = 4020,
    IDRB_4XSPEED = 4021,
    IDRB_6XSPEED = 4022,
    IDC_SPEED_COMBO = 941,
    IDC_STC_TXT1 = 5830,
    IDC_STC_TXT2 = 5832,
    IDC_STC_TXT3 = 5834,
    IDC_MAXSPEED_TEXT = 4742,
    IDC_STC_TXT4 = 5835,
    IDC_NUMCOPIES = 1043,
    IDCB_SPEEDTEST = 4023,
    IDCB_PREPCDEXTRA = 4077,
    IDC_ENABLE_FX = 4622,
    IDC_ENABLE_AUTOLOUDNESS = 4625,
    IDC_BURN_PROOF_ON = 6438,
    IDC_CALL_JOE = 4627,
  };

  // `config` null: the recorder cannot be asked, only Cancel is left.
  // `initial` gives the starting choices (copies, effects, normalisation,
  // underrun protection); the simulation starts as the configuration's
  // preset.
  CRecOpt(CWnd* parent, std::uint16_t allowedMask, const CdRecorderConfig* config, bool prepareDataSessions,
          const AudioBurnOptions& initial = AudioBurnOptions());
  ~CRecOpt() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\RecOptCDDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

  // After OK.
  const AudioBurnOptions& Options() const { return m_options; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowSpeed();

  AudioBurnOptions m_options;
  const CdRecorderConfig* m_pConfig;
  std::uint16_t m_allowedMask;
  int m_nHighest = 0;
  int m_simulate = 0, m_prepare = 0, m_effects = 0, m_normalize = 0, m_underrun = 1;
};
