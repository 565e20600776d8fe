#pragma once
// CWebRadioOptionDlg: the "Webradio" page of the options sheet. Its
// "Timeshift" frame switches the player's time shift of a playing station
// ("TimeShift" of section "WebRadio": the deck listens through a file on
// disk, so a pause and the position fader move behind the live sound) and
// whether a time-shift file is deleted after use ("DeleteTimeShiftFile").
// The page takes both settings when it is made and stores them back in its
// OnOK, which the sheet calls after OK only for a page that was shown. Its
// "Aufnahme" frame opens the general recording settings
// (CWebRecOptionsDlg), its "Aufnahmelisten" frame the wish and block lists
// of the live options; both change the live options at once.

#include "appgui/JorvoPropertyPage.h"
#include "platform/mfc/AfxWin.h"

class CWebRadioOptionDlg : public CJorvoPropertyPage {
 public:
  enum : UINT { IDD = 32511 };
  enum : UINT { IDC_TIMESHIFT_FRAME = 5263, IDC_USE_TIMESHIFT = 5264, IDC_DELETE_TIMESHIFT_FILE = 5265 };
  enum : UINT {
    IDC_RECORDING_FRAME = 5266,
    IDC_RECORDING_SETTINGS = 5248,
    IDC_LISTS_FRAME = 5267,
    IDC_WISH_LIST = 5228,
    IDC_BLOCK_LIST = 5229,
  };

  CWebRadioOptionDlg();
  void OnOK() override;

  int m_timeShift = 0;
  int m_deleteTimeShiftFile = 1;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // A switch clicked lights the sheet's "Übernehmen".
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
