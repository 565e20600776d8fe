#pragma once
// CWebRecOptionsDlg ("Einstellungen für Aufnahme"): the general recording
// settings of the live web-radio options (written to "WebRadioOptions.xml"
// at the program's shutdown): the target folder, the transfer limit in KiB
// (at most 4194303: a larger one is refused, not wrapped), cutting or
// marking at title changes, and the pre-roll time in minutes (above 5 it is
// set to 5 with a warning and the dialog stays open).

#include "appgui/JorvoDialog.h"
#include "skin/controls/UniButton.h"

class CWebRecOptionsDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 32512,
    IDC_STC_RECORDING = 5657,
    IDC_STC_DEST_DIR = 5402,
    IDC_EDIT_DEST_DIRECTORY = 5226,
    IDC_BTN_SELECT_DEST_DIR = 5227,
    IDC_STC_TRANSFER_LIMIT = 5678,
    IDC_EDIT_TRANSFER_LIMIT = 5230,
    IDC_STC_TXT_LIMIT = 5682,
    IDC_BTN_RESET_LIMIT = 5231,
    IDC_STC_CUT_TITLE = 5679,
    IDC_RAD_CUT = 5218,
    IDC_RAD_SET_MARKER = 5219,
    IDC_STC_BUFFERTIME = 5680,
    IDC_EDIT_RINGBUFFER = 5232,
    IDC_STC_TXT_BUFFERTIME = 5681,
  };
  // The largest transfer limit in KiB (what 32 bits of bytes hold).
  static constexpr unsigned long kMaxLimitKiB = 4194303;

  explicit CWebRecOptionsDlg(CWnd* parent);

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\WebRecOptionsDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  COV_UniButton m_btnOk;
  COV_UniButton m_btnCancel;
};
