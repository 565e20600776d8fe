#pragma once
// CPropPage_DAC: the "CD-Einstellungen" page of the options. It shows the
// digital-audio-extraction settings of one CD drive at a time, lets the
// user change them and applies them to the extraction library through the
// drive manager, which stores them in the settings slots "DAC_DRIVE0" to
// "DAC_DRIVE3". Without a CD drive known to the library the page cannot
// be opened.

#include "appgui/JorvoPropertyPage.h"
#include "disc/CDDriveManager.h"

// The page's values, each as its control holds it.
struct CDacPageValues {
  int driveIndex = -1;
  int readMode = -1;      // 0 normal, 1 sector sync, 2 burst; -1 none
  int readSpeed = -1;     // not used (its combo is hidden)
  int spinUpTime = 0;
  int maxSectors = 0;
  int syncSectors = 0;
  int spinUpMode = -1;    // 0 always, 1 first track, 2 never; -1 none
  int audioTest = -1;     // as the spin-up mode
  int spinDown = 0;       // "Verringerte Lesegeschwindigkeit bei Fehlern"
  int useC2 = 0;          // "Erhöhte Fehlererkennung"
  int lazyCheck = 0;      // "Keine genaue Fehlererkennung"
  int useParanoid = 0;    // "Leseversuche statistisch auswerten"
  int minParanoid = 0;
  int maxParanoid = 0;
  int ignoreCDText = 0;
  int standardToc = 0;
  int formatType = 0;

  // From a drive's settings: combo values outside 0-2 become -1; "CD-Text
  // ignorieren" is the inverse of the drive's CD-TEXT switch.
  void Load(const TDriveInfo& info, BOOL driveLazyCheck);
  // Into a drive's settings: combo values only when 0-2; a maximum of read
  // attempts below the minimum becomes the minimum + 1.
  void Store(TDriveInfo& info) const;
};

class CPropPage_DAC : public CJorvoPropertyPage {
 public:
  enum : UINT {
    IDD = 695,
    IDC_DRIVE = 1845,
    IDC_MAX_SECTORS = 1846,
    IDC_SYNC_SECTORS = 1847,
    IDC_READ_MODE = 1848,
    IDC_READ_SPEED = 1849,
    IDC_SPINUP_MODE = 1851,
    IDC_SPINUP_TIME = 1852,
    IDC_SPIN_DOWN = 1853,
    IDC_USE_C2 = 1854,
    IDC_MIN_PARANOID = 1855,
    IDC_AUDIO_TEST = 1856,
    IDC_MAX_PARANOID = 1857,
    IDC_FORMAT_TYPE = 1858,
    IDC_LAZY_CHECK = 1882,
    IDC_USE_PARANOID = 1883,
    IDC_STC_READ_SPEED = 4205,
    IDC_IGNORE_CDTEXT = 4678,
    IDC_STANDARD_TOC = 4679,
  };
  static constexpr UINT kStrDriveBusy = 59307;

  CPropPage_DAC();

  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void OnCancel() override;

  // The n-th CD drive of the library: its settings into the values and the
  // controls.
  void LoadDriveSettings(int n);
  // The controls' values into the shown drive's settings, applied and
  // stored in `slot`; the drive manager's answer.
  BOOL ApplyDriveSettings(int slot);

  const CDacPageValues& GetValues() const { return m_Values; }
  // What the controls hold (without a window the page applies these).
  void SetValues(const CDacPageValues& values) { m_Values = values; }
  int GetShownDrive() const { return m_nDrive; }

  // Whether the options get the page: a CD drive is known to the library.
  static bool HasCDDrives();
  static void RegisterResources();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr UINT kMsgRedraw = WM_APP + 0x1106;
  void FillOptionCombos();
  void EmptyCombos();
  void EnableReadAttempts();

  CDacPageValues m_Values;
  int m_nCDDrives = 0;
  CCDInfo m_Info;
  int m_nDrive = -1;
};
