#pragma once
// CPLGenEngineAsync: the similarity playlist generator on its worker thread
// "PLGenEngineAsync" under a modal progress dialog (template 3101) with a
// Cancel button. The caller runs GenerateFromSelection or
// GenerateFromAnalysis on GetEngine(): the engine's Run shows the dialog
// and waits there; the worker posts the percentages (message 1690) and, when
// done, IDOK. CReportDlg shows the run's log afterwards.
//
// The worker uses the dialog and its engine until it has posted its end;
// Run returns, and the dialog goes, only after that. A dialog ended by
// something else (the application's quit ends the modal loop) cancels the
// run and waits for the worker, serving the box requests it sends the
// waiting thread meanwhile. No lock: the engine's cancel flag and the
// result are atomics, the worker's end an event.

#include <atomic>
#include <memory>

#include "appgui/JorvoDialog.h"
#include "appgui/ProgressDlg.h"
#include "playlists/PLGenEngine.h"

class CPLGenEngineAsync : public CProgressMessageDlg {
 public:
  enum : UINT { WM_PLGEN_PROGRESS = 0x0400 + 666 };  // 1690
  enum : UINT { IDS_PLGEN_RUNNING = 64624 };

  explicit CPLGenEngineAsync(const CPLGenParameters& parameters, CPLGenLibrary* library = nullptr);
  ~CPLGenEngineAsync() override;

  CPLGenEngine& GetEngine();

  BOOL OnInitDialog() override;
  void OnCancel() override;
  // The worker's IDOK ends the dialog (the progress base ignores OK).
  void OnOK() override;

  // Whether the worker thread was started (tests).
  bool WorkerStarted() const { return m_bWorkerStarted; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  class CEngine;
  static UINT WorkerProc(LPVOID parameter);

  // After the dialog's end: a worker still generating is cancelled, and
  // the worker is waited for.
  void WaitForWorker();

  std::unique_ptr<CEngine> m_pEngine;
  std::atomic<int> m_nResult{0};
  std::atomic<bool> m_bGenerated{false};  // the worker's generation has ended (its result is set)
  bool m_bWorkerStarted = false;
  HANDLE m_hWorkerDone = nullptr;  // manual reset; set by the worker as its last step
};

// The generator's debug report: the log in a multi-line edit control.
class CReportDlg : public CJorvoDlg {
 public:
  enum { IDD = 1516, IDC_REPORT_TEXT = 4238 };
  CReportDlg(const wchar_t* text, CWnd* parent);
  static void RegisterTemplate();

  BOOL OnInitDialog() override;
  const CString& GetReportText() const { return m_sText; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  CString m_sText;
};

// Shows a run's log in the report dialog, modally (the engine's report).
void ShowPLGenReport(const wchar_t* text);
