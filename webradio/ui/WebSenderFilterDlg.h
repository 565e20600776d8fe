#pragma once
// CWebSenderFilterDlg ("Filter für Webradio Explorer"): what the station
// browser shows: the bit-rate range ("nicht gesetzt" or 24 to 256 kBit for
// each end), the stream formats (none chosen: all) and whether inactive
// stations are shown too. It edits the options object it is given (none:
// it changes nothing) and only when OK is pressed; a lowest rate above the
// highest is refused and the dialog stays open.

#include "appgui/JorvoDialog.h"
#include "skin/controls/UniButton.h"
#include "webradio/ui/WebRadioOptions.h"

class CWebSenderFilterDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 1101,
    IDC_LOWEST_RATE = 5120,
    IDC_HIGHEST_RATE = 5121,
    IDC_RESET = 5234,
    IDC_FORMATS = 5235,
    IDC_DEAD_STATIONS = 5242,
  };
  // The bit rates offered (kbit/s), after "nicht gesetzt" (-1).
  static constexpr int kRates[] = {24, 32, 48, 56, 64, 80, 96, 128, 160, 192, 256};

  CWebSenderFilterDlg(CWebRadioOptions* options, CWnd* parent);

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\WebSenderFilterDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  // The combo entry's rate for an option's value: a value above 1000 is
  // taken as bit/s; -1 when no entry has it.
  static int RateEntryFor(int value);

  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void Reset();
  CWebRadioOptions* m_pOptions;
  COV_UniButton m_btnOk;
  COV_UniButton m_btnCancel;
};
