#pragma once
// The intermission overlay: while a page builds a view that takes time (the
// 3D collection view), CTabViewIntermissionDialog covers the page's window
// with an intermission dialog (CIntermissionDlg) that hosts a content
// dialog, reports progress to the content dialogs that listen, and gives
// the covered window back when it is hidden, at once or after a delay. The
// first build of the process is timed and counted (Startup_005 ...
// Startup_Infinite).
//
// Everything runs on the GUI thread except the delayed hide's timer, whose
// callback only asks for the hide to run on the GUI thread.

#include <atomic>
#include <functional>
#include <memory>

#include "appgui/ContainerDlg.h"
#include "appgui/ProgressManager.h"
#include "foundation/ListenerAccu.h"
#include "foundation/ThreadSynchronizer.h"
#include "platform/mfc/Dialog.h"

// What content dialogs of the intermission are told.
class ITabViewIntermissionDialogCommunication {
 public:
  virtual ~ITabViewIntermissionDialogCommunication() = default;
  virtual void OnIntermissionStarted() {}
  virtual void OnIntermissionEnded() {}
  virtual void OnIntermissionProgress(int value) { (void)value; }
};

// The dialog that covers the window: a container that hosts the content
// dialog; counted (it goes when the last reference is released).
class CIntermissionDlg : public CContainerDlg {
 public:
  enum : UINT { IDD = 2250, IDD_CONTENT = 2249 };
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\TabViewIntermission.ini";
  static constexpr const wchar_t* kContentItem = L"IDD_LIRUM_VISION_INTERMISSION";

  CIntermissionDlg(UINT templateId, const wchar_t* layoutFile, CWnd* parent);

  long AddRef() { return ++m_refs; }
  long Release();
  // Adds every hosted child window that is a communication listener to
  // `target`'s listeners, or removes them.
  void AddCommunicationListeners(CListenerAccu<ITabViewIntermissionDialogCommunication>& target);
  void RemoveCommunicationListeners(CListenerAccu<ITabViewIntermissionDialogCommunication>& target);
  // Shows or hides every hosted child and the dialog itself.
  bool ShowAll(int show);
  // The hosted content fills the dialog.
  void FitContent();

 protected:
  ~CIntermissionDlg() override = default;
  afx_msg void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  std::atomic<long> m_refs{0};
};

class CTabViewIntermissionDialog : public CListenerAccu<ITabViewIntermissionDialogCommunication>,
                                   public CThreadSynchronizer,
                                   public IProgressFeedback {
 public:
  enum : UINT { IDS_BUILDING = 64936 };  // "Panorama wird erstellt..."

  CTabViewIntermissionDialog();
  ~CTabViewIntermissionDialog() override;

  // Covers `covered` with the intermission dialog hosting `content` (made
  // from `templateId` without parent when it has no window yet). Nothing
  // when a window is missing or the overlay is shown already.
  virtual void Show(CWnd* covered, CDialog* content, UINT templateId);
  // Nothing when not shown. `redraw` (may be null) becomes the window the
  // covered one is given back to. With a delay the hide runs that many
  // milliseconds later on the GUI thread; the call returns at once.
  virtual void Hide(CWnd* redraw, UINT delayMs);
  virtual void ReportProgress(int value);
  virtual bool IsShown() const { return m_bShown; }
  virtual void OnSize(UINT type, int width, int height);
  virtual void DoHide();

  CIntermissionDlg* GetIntermissionDialog() const { return m_pDialog; }
  bool IsHidePending() const { return m_timer.load() != 0; }

  // ---- IProgressFeedback ----
  void OnAbort(IProgressElement*) override {}

  // The first build's counter for a build of `seconds` whole seconds:
  // "Startup_005" ... "Startup_Infinite".
  static const wchar_t* FirstBuildCounterName(DWORD seconds);
  // Forgets that the first build was measured (tests).
  static void ResetFirstBuildForTests();
  // The millisecond clock of the measurement (timeGetTime unless replaced).
  static std::function<DWORD()>& Clock();

 protected:
  void OnSynchronize(DWORD argument) override;

 private:
  static void CALLBACK OnTimer(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
  void RefreshTourBubbles();

  CIntermissionDlg* m_pDialog = nullptr;  // one reference
  CWnd* m_pParent = nullptr;
  CWnd* m_pCovered = nullptr;
  std::atomic<UINT> m_timer{0};
  bool m_bShown = false;
  IProgressElement* m_pProgress = nullptr;  // one reference
};

// What the visualisation page and the touch page ask of the overlay that
// covers their list while the 3D collection view is being built: shown over
// a window, hidden again (at once or after a delay), told the page's sizes.
// The program installs the factory (an ITabViewIntermission over
// CTabViewIntermissionDialog); without one a page covers nothing and shows
// its list until the 3D view takes over.
class ITabViewIntermission {
 public:
  virtual ~ITabViewIntermission() = default;
  // Covers `covered` with the 3D view's progress panel; nothing while shown.
  virtual void Show(CWnd* covered) = 0;
  // Ends the cover: `redraw` (may be null) is the window that gets the
  // covered one back and is repainted; `delayMs` 0 hides at once.
  virtual void Hide(CWnd* redraw, UINT delayMs) = 0;
  virtual bool IsShown() const = 0;
  virtual void OnSize(UINT type, int cx, int cy) = 0;
};

using TabViewIntermissionFactory = std::unique_ptr<ITabViewIntermission> (*)();
// Installs the overlay's factory (null: pages have no overlay).
void SetTabViewIntermissionFactory(TabViewIntermissionFactory factory);
// A new overlay, or null when none is installed.
std::unique_ptr<ITabViewIntermission> CreateTabViewIntermission();
// An overlay whose content is `content` (null: no overlay), made from
// `templateId` when it is first shown; `running` (may be empty) is told
// true when the overlay has shown it and false when the overlay ends. The
// program installs one with the 3D view's panel (app/PanoramaViewHost).
std::unique_ptr<ITabViewIntermission> MakeTabViewIntermissionOverlay(std::unique_ptr<CDialog> content,
                                                                     UINT templateId,
                                                                     std::function<void(CDialog&, bool)> running);
