#pragma once
// CHttpDownloadDlg ("Sender-Update"): downloads the station list from the
// station-list address and has the station manager take it, showing the
// progress and the outcome. Its one button reads "Abbrechen" while the
// work runs (it cancels it, then the dialog ends with IDCANCEL) and
// "Schließen" once it ended (IDOK after a successful update, else
// IDCANCEL). The texts come from the manager's worker and are shown on the
// dialog's thread.

#include <mutex>
#include <string>

#include "appgui/JorvoDialog.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"
#include "webradio/StationManager.h"

class CHttpDownloadDlg : public CJorvoDlg, private IStationManager {
 public:
  enum : UINT { IDD = 1223, IDC_STC_PROGRESS = 5966, IDC_STC_MESSAGE = 5967, IDC_FRAME = 5409 };
  enum : UINT { kShowMessage = WM_USER + 1, kShowButtonText = WM_USER + 2, kEnableButton = WM_USER + 4 };
  enum : int { eIdle = 0, eConnecting = 1, eDownloading = 2, eImporting = 3 };

  explicit CHttpDownloadDlg(CWnd* parent = nullptr);
  ~CHttpDownloadDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\HttpDownloadDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  bool ImportSucceeded() const { return m_importOk; }
  int GetPercent();
  std::wstring GetShownMessage();

  static void RegisterResources();
  // Runs the dialog modally without a parent (the manager's update dialog).
  static void Run();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnStationManagerText(const wchar_t* text) override;
  void OnUpdateStatus(const wchar_t* text, int percent) override;
  void SetMessage(const std::wstring& text);
  void SetButtonText(const std::wstring& text);
  // Ends the running work, bounded.
  void StopWork();

  COV_UniButton m_btnOk;
  COV_Static m_stcMessage;
  std::mutex m_lock;
  std::wstring m_buttonText;
  std::wstring m_message;
  std::wstring m_shown;
  int m_percent = 0;
  bool m_importOk = false;
  std::atomic<int> m_state{eIdle};
  bool m_listening = false;
};
