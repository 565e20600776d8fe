#pragma once
// CWebRadioStationDlg ("Radiostation"): edits one station or folder of the
// station lists: title, format, bit rate, stream address, website and the
// inactive mark (a folder: its title only). "Scannen" opens the address as
// a stream of the chosen format and fills in what the server announces.
// "<<" and ">>" (and Page Up / Page Down) store the values and step to the
// previous or next row of the list the dialog was opened from
// (IWebRadioStationDlg). Storing writes an entry the station manager has
// back into its lists at once; an entry it does not have yet (a new one)
// is the caller's to add after OK.
//
// The station records carry no genre, reliability or title-information
// flag: those fields and "Alle setzen" stay disabled.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "conversion/WebRadioStream.h"
#include "skin/controls/UniButton.h"

class IWebRadioStationDlg;

class CWebRadioStationDlg : public CJorvoDlg, public IWebRadioStreamConsumer {
 public:
  enum : UINT {
    IDD = 1099,
    IDC_BTN_OK = 5620,
    IDC_BTN_CANCEL = 5621,
    IDC_BTN_SCAN = 5622,
    IDC_BTN_GENRE_ALL = 5626,
    IDC_TXT_TITLE = 5623,
    IDC_TXT_GENRE = 5624,
    IDC_TXT_TYPE = 5625,
    IDC_TXT_KBIT = 5627,
    IDC_TXT_KBIT2 = 5637,
    IDC_TXT_URL = 5628,
    IDC_TXT_WEBSITE = 5639,
    IDC_GRP_SCAN_INFO = 5636,
    IDC_TXT_SCANINFO = 5629,
    IDC_EDIT_TITLE = 5630,
    IDC_EDIT_GENRE = 5631,
    IDC_TYPE_COMBO = 5634,
    IDC_EDIT_KBIT = 5632,
    IDC_EDIT_URL = 5633,
    IDC_EDIT_WEBSITE = 5640,
    IDC_CHECK_DEAD = 5635,
    IDC_CHECK_ID3TAG = 5638,
    IDC_BTN_PREV_STATION = 6321,
    IDC_BTN_NEXT_STATION = 6322,
  };
  // Posted by the scan's stream threads.
  enum : UINT { kMsgScanStatus = WM_USER + 1, kMsgScanEnded = WM_USER + 2 };

  CWebRadioStationDlg(const CRadioDef& station, CWnd* parent);
  ~CWebRadioStationDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\WebRadioStationDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* message) override;

  // The list that "<<" and ">>" step through.
  void AddStationDlgListener(IWebRadioStationDlg* listener);
  // The station as edited (after OK: as stored).
  const CRadioDef& GetStation() const { return m_station; }
  // Whether the last store changed title, format, address, inactive mark
  // or website.
  bool UserModified() const { return m_userModified; }
  bool ApplyGenreToAll() const { return m_applyGenreToAll; }
  std::wstring GetScanText() const;

  // Writes the fields into the station; false (and the message 64135) for
  // a folder without a title, whose title and format are written anyway.
  bool StoreValues();
  void LoadValues();
  // The store, then the neighbour of the list's row; its values shown.
  void StepToNeighbour(bool next);
  void StartScan();

  // Writes an entry the station manager holds back into its lists (its
  // place and its contents kept); false when it holds none.
  static bool StoreIntoStationLists(const CRadioDef& entry);

  static void RegisterResources();

  // ---- IWebRadioStreamConsumer (the scan's stream threads) ----
  void OnSamplesReceived(int value, const BYTE* data, DWORD length) override;
  void OnStatusChanged(int status, int mode) override;
  void OnNewMetaInfo(const std::wstring&) override {}
  void OnNewStationInfo(const WebRadioStationInfo& info) override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool IsFolder() const { return m_station.kind == CRadioDef::eKindFolder; }
  int SelectedFormat() const;
  void SetScanText(const std::wstring& text);
  void EndScan(bool success);
  void ReleaseScanStream();

  CRadioDef m_station;
  bool m_userModified = false;
  bool m_applyGenreToAll = false;
  std::vector<IWebRadioStationDlg*> m_listeners;
  COV_UniButton m_btnOk, m_btnCancel;

  std::recursive_mutex m_scanLock;       // the scan stream
  IWebRadioStream* m_pScanStream = nullptr;  // one reference, under m_scanLock
  std::mutex m_infoLock;                 // the station information received
  WebRadioStationInfo m_received;
  bool m_receivedInfo = false;
  std::atomic<bool> m_scanEndPosted{false};
  std::wstring m_scanText;
};

// The dialog's texts.
extern const wchar_t* const kStationNameMissing;
extern const wchar_t* const kScanFormatError;
extern const wchar_t* const kScanOpenError;
extern const wchar_t* const kScanStartError;
extern const wchar_t* const kScanRunning;
extern const wchar_t* const kScanSucceeded;
extern const wchar_t* const kScanFailed;
