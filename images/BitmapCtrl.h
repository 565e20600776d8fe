#pragma once
// The live page preview of the cover print dialog: renders page 1 of the
// print job on the worker thread "Preview" into a memory bitmap as large as
// the printer's page and paints it scaled into itself, keeping the page's
// aspect by resizing itself inside its first rectangle. The notify window
// gets WM_USER + 1 when a rendering starts, WM_USER + 2 after the quick pass
// and WM_USER + 3 when it ends; the job posts WM_USER + 1 to the control
// after each item, which repaints the growing page.

#include <atomic>

#include "images/PhotoPrintLayout.h"
#include "platform/mfc/Controls.h"

class CBitmapCtrl : public CStatic {
 public:
  static constexpr UINT kMsgStarted = WM_USER + 1;
  static constexpr UINT kMsgQuickDone = WM_USER + 2;
  static constexpr UINT kMsgFinished = WM_USER + 3;

  CBitmapCtrl();
  ~CBitmapCtrl() override;

  void SetNotifyWindow(CWnd* window) { m_pNotify = window; }
  void SetNoRestart(bool noRestart) { m_bNoRestart = noRestart; }
  // Clears the control, takes the job, the setup (not owned) and a copy of
  // the options, and fits the control to the page's aspect.
  void SetJob(IPhotoPrintLayoutInterface* job, PRINTDLGW* setup, const CPhotoPrintOptions* options);
  // Renders on the thread "Preview"; a running rendering is stopped first
  // (or, with no-restart set, left running).
  void StartRendering();
  bool IsRendering() const { return m_bRendering.load(); }
  void SetStopRequest(bool stop) { m_bStop.store(stop); }
  // Stops a running rendering and frees the page.
  void DropPage();
  // Width / height of the job's page (4 / 3 without a printer DC).
  double GetPageAspect() const { return m_dAspect; }
  // The page's pixels for tests (null while no page is ready); GUI thread.
  HDC GetPageDC() const { return m_hPageDc; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void FitToPageAspect(double aspect);
  void CreatePage();
  void FillWhite();
  void Paint();
  // The body of the thread "Preview": the quick pass when the options ask
  // for one, then the full page.
  void RenderThread();
  // The job drew an item (WM_USER + 1): the whole control is repainted.
  void OnUpdate();
  void WaitUntilStopped();
  bool PostTo(CWnd* window, UINT message);

  IPhotoPrintLayoutInterface* m_pJob = nullptr;
  PRINTDLGW* m_pSetup = nullptr;
  CPhotoPrintOptions m_Options;
  RECT m_rcFirst{};
  bool m_bFirstTaken = false;
  bool m_bPageReady = false;
  bool m_bNoRestart = false;
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bRendering{false};
  double m_dAspect = 4.0 / 3.0;
  SIZE m_PageSize{0, 0};
  HBITMAP m_hPage = nullptr;
  HGDIOBJ m_hOldBitmap = nullptr;
  HDC m_hPageDc = nullptr;
  CWnd* m_pNotify = nullptr;
  // The page bitmap and its DC, shared with the job's drawing.
  CCriticalSection m_PageLock;
};
