#pragma once
// CRecorderInfoDlg ("Recorder-Information"): what each recorder of the
// recorder list is and can do — maker, model, firmware, cache, drive,
// address, the functions and media it supports — and a line about the
// disc in it (here the image recorder and its empty CD-R of 80 minutes).
// The main window opens it from "CD-Brenner", "Brennerinfo...".

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "disc/CdRecorderDlgs.h"
#include "platform/mfc/AfxWin.h"

// A recorder's description as the burning front end fills it.
struct BurnRecorderInfo {
  std::wstring vendor, product, revision;
  std::uint32_t cacheBytes = 0;
  char driveLetter = 0;  // lower case
  std::uint8_t adapter = 0, scsiId = 0, lun = 0;
  std::uint32_t capabilities = 0;  // CdRecorderCapability bits
};

// Opens recorder `recorder` and describes it; false (the record zeroed)
// when it cannot be opened: a record without a drive letter names no
// recorder.
bool ReadRecorderInfo(const CdRecorderRecord& recorder, BurnRecorderInfo& info);

// The check boxes of the dialog: the capability bit each shows, its
// control and its text, in the order of the dialog (the functions, the
// media, then the rest).
struct RecorderCapabilityBox {
  int bit;
  unsigned control;
  const wchar_t* text;
};
constexpr std::size_t kRecorderCapabilityBoxes = 18;
extern const std::array<RecorderCapabilityBox, kRecorderCapabilityBoxes> kRecorderCapabilityBoxTable;

// The texts and check-box states the dialog shows for a description.
struct RecorderInfoTexts {
  std::wstring maker, model, firmware, cache, drive, adapter, id, lun;
  std::array<int, kRecorderCapabilityBoxes> boxes{};  // 0 or 1, in the table's order
};
RecorderInfoTexts MakeRecorderInfoTexts(const BurnRecorderInfo& info);

class CRecorderInfoDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 984,
    IDC_RECORDER = 4958,
    IDC_MAKER = 4984,
    IDC_MODEL = 4977,
    IDC_FIRMWARE = 4978,
    IDC_CACHE = 4979,
    IDC_DRIVE = 4983,
    IDC_ADAPTER = 4980,
    IDC_ID = 4981,
    IDC_LUN = 4982,
    IDC_DISC = 4985,
    IDC_RELOAD = 4973,
    IDC_CLOSE = 8,
  };
  // Over the recorders of this machine, or the ones given (tests).
  explicit CRecorderInfoDlg(CWnd* parent);
  CRecorderInfoDlg(CWnd* parent, std::vector<CdRecorderRecord> recorders);
  // Without a recorder: "Kein Brennerlaufwerk gefunden." and -1, no dialog.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  // Describes recorder `index` of the list and shows it.
  void Refresh(int index);
  int SelectedIndex() const { return m_nSelected; }
  // How often a recorder was described (each refresh).
  int Refreshes() const { return m_nRefreshes; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void RefreshSelected();
  CWnd* m_pParent;
  std::vector<CdRecorderRecord> m_recorders;
  int m_nSelected = -1;
  int m_nRefreshes = 0;
  CString m_maker, m_model, m_firmware, m_cache, m_drive, m_adapter, m_id, m_lun, m_disc;
  std::array<int, kRecorderCapabilityBoxes> m_boxes{};
};

// "Brennerinfo...": the dialog over `owner`, modal.
void ShowRecorderInfo(CWnd* owner);
