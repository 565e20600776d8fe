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
// of the live options; both change the live options at once. Its "Ansicht"
// frame opens the station browser's filter on the live options; its
// "Internetverbindung" frame chooses the system's settings, a direct
// connection or a proxy (its field enabled only then), kept by the station
// manager in "ConnectionOptions.xml"; the automatic station-list update
// and the sizes of the recently and most played folders (at least 10) are
// stored with the other live options by OnOK.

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
  // The view and connection parts.
  enum : UINT {
    IDC_VIEW_FRAME = 5268,
    IDC_VIEW_SETTINGS = 5233,
    IDC_CONNECTION_FRAME = 5269,
    IDC_CONNECTION_SYSTEM = 5284,
    IDC_CONNECTION_DIRECT = 5285,
    IDC_CONNECTION_PROXY = 5286,
    IDC_PROXY_SERVER = 5287,
    IDC_AUTO_UPDATE = 5968,
    IDC_LAST_VISITED_LABEL = 6693,
    IDC_LAST_VISITED = 6691,
    IDC_MOST_VISITED_LABEL = 6694,
    IDC_MOST_VISITED = 6692,
    // Kept hidden: the station-list address and the Real-Radio connection.
    IDC_STATIONS_FRAME = 5302,
    IDC_UPDATE_URL_LABEL = 5303,
    IDC_UPDATE_URL = 5234,
    IDC_REAL_FIRST = 5912,
    IDC_REAL_LAST = 5918,
  };
  // The station folders' counters are at least this.
  static constexpr int kMinimumCounter = 10;

  // Opens the recording settings half a second after it arrives (as
  // "Einstellungen" of the recording frame does).
  static constexpr UINT kOpenRecordingSettings = WM_USER + 380;
  static constexpr UINT kRecordingSettingsDelay = 500;

  CWebRadioOptionDlg();
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_timeShift = 0;
  int m_deleteTimeShiftFile = 1;
  int m_autoUpdate = 1;
  int m_connectionType = 0;
  CString m_proxyServer;
  CString m_lastVisited;
  CString m_mostVisited;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // A switch clicked lights the sheet's "Übernehmen".
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // One connection radio chosen: the proxy's field only with the proxy.
  void ChooseConnection(int type);
};
