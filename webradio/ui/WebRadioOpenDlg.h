#pragma once
// CWebRadioOpenDlg: the small modal dialog shown while a station connects
// on the interface's thread: a title ("Die Audiodatei <name> wird geöffnet.
// Bitte warten!"), the station's address, a running bar and "Abbrechen".
// A worker ("WebRadioOpenDlg") opens or starts the stream and waits for the
// stream's ready event in 100 ms steps; the window stays responsive.
//
// Run's result: 0 ready, 258 timed out or cancelled, 128 failed (no ready
// event, no worker, the open or start failed). Every wait is bounded: the
// time-out counts from Run, the stream's open or start included; the
// worker looks at the stop event every 100 ms; the dialog's end aborts the
// stream's running request (which then ends at once) before it joins the
// worker, which touches nothing of the dialog once it was told to stop.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "appgui/JorvoDialog.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"

class CWebRadioStream;

class CWebRadioOpenDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 1084,
    IDC_CAPTION = 5320,
    IDC_TEXT_MSG = 5155,
    IDC_TOTAL_PROGRESS = 4685,
    IDC_FRAME = 5409,
  };
  enum : UINT { kEndMessage = WM_USER + 1, kMessageText = WM_USER + 2 };
  enum : int { eReady = 0, eTimedOut = 258, eFailed = 128 };
  // eModeOpenAndStart: the open, then the start, in one wait (a station
  // whose playlist is read first).
  enum : int { eModeOpen = 1, eModeStart = 2, eModeOpenAndStart = 3 };
  static constexpr DWORD kAnimationTimer = 1;
  static constexpr DWORD kCallTimer = 2;

  explicit CWebRadioOpenDlg(CWnd* parent);
  ~CWebRadioOpenDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\WebRadioOpen.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnCancel() override;

  void SetTitle(const std::wstring& title);
  void SetMessage(const std::wstring& message);
  // Opens (mode 1) or starts (mode 2) the stream on the worker and waits
  // for `ready` at most `timeoutMs` (0xFFFFFFFF: until cancelled).
  int Run(CWebRadioStream* stream, HANDLE ready, DWORD timeoutMs, const std::string& url, int mode);

  bool WasCancelled() const { return m_bCancelled.load(); }
  // The stream's open failed (modes 1 and 3), as opposed to its start.
  bool OpenFailed() const { return m_bOpenFailed.load(); }
  int GetAnimationStep() const { return AnimationStep; }
  // The title text of a station ("Die Audiodatei %s wird geöffnet.\nBitte warten!").
  static std::wstring TitleFor(const std::wstring& stationName);

  static void RegisterResources();

  // Seen by tests: called on the dialog's thread once its window is up.
  using ShownHook = void (*)(CWebRadioOpenDlg* dialog);
  static ShownHook SetShownHook(ShownHook hook);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Work();
  void StopWorker();

  COV_Static m_stcTitle;
  COV_Static m_stcMessage;
  COV_UniButton m_btnCancel;
  std::wstring m_strTitle;
  std::wstring m_strMessage;
  std::thread m_worker;
  HANDLE StopEvent = nullptr;
  HANDLE ReadyEvent = nullptr;
  DWORD TimeoutMs = 0xFFFFFFFF;
  std::atomic<int> m_nResult{eFailed};
  std::string m_strUrl;
  CWebRadioStream* m_pStream = nullptr;
  int m_nMode = eModeStart;
  std::atomic<int> OpenResult{0};
  std::atomic<HWND> m_hDialog{nullptr};
  int AnimationStep = 0;
  std::chrono::steady_clock::time_point m_started;
  std::atomic<bool> m_bCancelled{false};
  std::atomic<bool> m_bOpenFailed{false};
};
