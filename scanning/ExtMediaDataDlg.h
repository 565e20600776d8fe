#pragma once
// CExtMediaDataDlg: "Behandlung externer Medieninhalte", the question the
// main window asks when a camera or a removable drive was attached: import
// its pictures and videos, show its content, or ignore it.

#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"

class CExtMediaDataDlg : public COVJorvoDialog {
 public:
  enum : UINT {
    IDD = 1528,
    IDC_BTN_IMPORT = 5266,
    IDC_BTN_SHOW = 6622,
    IDC_BTN_IGNORE = 6623,
    IDC_TXT_DEVICE = 6633,
    IDC_HINT = 6634,
    IDC_Text2 = 4683,
  };
  enum EAnswer { eImport = 0, eShow = 1, eIgnore = 2, eOther = 3 };

  explicit CExtMediaDataDlg(CWnd* parent = nullptr);
  ~CExtMediaDataDlg() override;

  // Runs the dialog modally for the device; the user's choice.
  int Ask(const wchar_t* device, bool offerImport, bool showHint);
  // The choice of a dialog result (a button's id; anything else eOther).
  static int AnswerOf(INT_PTR result);

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ExtMediaDataDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

  // For a dialog made without Ask (tests).
  void SetDevice(const wchar_t* device, bool offerImport, bool showHint);

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  OvOSAL::OvString m_device;
  bool m_bOfferImport = true;
  bool m_bShowHint = true;
};
