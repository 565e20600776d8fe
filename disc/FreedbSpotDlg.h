#pragma once
// The small progress window of a disc lookup: it stays open while a worker
// thread asks the online database, turns the client library's progress
// reports (message 0x8001, posted by the worker) into texts and a bar,
// and closes by itself when the worker reports the end. Cancel closes it
// early; the worker's answer is then dropped.

#include <atomic>
#include <memory>

#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"

class COV_Static;

class CFreedbSpotDlg : public COVJorvoDialog {
 public:
  enum : UINT {
    IDD = 32604,
    IDC_FRAME = 5409,
    IDC_STC_BOX1 = 5867,
    IDC_Text1 = 1006,
    IDC_TOTAL_PROGRESS = 4685,
  };
  // wParam the stage (0 connecting, 1 searching, 2 sending, other: done),
  // lParam the total in the high and the current step in the low 16 bits.
  static constexpr UINT kMsgProgress = 0x8001;
  enum : UINT {
    kStrConnecting = 60147,
    kStrSearching = 60148,
    kStrSending = 60149,
  };

  // `window` receives the dialog's handle once it is open (the worker
  // starts then and posts its reports there) and null when it closes.
  CFreedbSpotDlg(const OvOSAL::OvString& text, std::atomic<HWND>* window, CWnd* parent = nullptr);
  ~CFreedbSpotDlg() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\FreeDBSpot.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnCancel() override;

  const OvOSAL::OvString& GetShownText() const { return m_strText; }
  // The bar's level in percent, -1 while it is hidden.
  int GetShownPercent() const { return m_bProgressShown ? m_nPercent : -1; }

  // The text of a stage (empty for the end).
  static OvOSAL::OvString StageText(UINT stage);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnProgress(UINT stage, DWORD counts);
  void ShowText();
  void Publish(HWND window);

  OvOSAL::OvString m_strText;
  std::atomic<HWND>* m_pWindowField;
  bool m_bProgressShown = false;
  int m_nPercent = 0;
  std::unique_ptr<COV_Static> m_pText;
};
