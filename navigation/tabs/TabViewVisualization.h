#pragma once
// CTabViewVisualization: the file-view page with the two 3D view modes of
// the library, "Panorama" (mode 2, the 3D collection view in the page) and
// "Touch" (mode 3, the same view driven by the touch form). The 3D view is
// not the page's: it lives in the combined core that all file-view pages
// share, which moves the page's core between the list and the 3D view. The
// page covers its list with the intermission overlay while the 3D view
// loads, follows the 3D view's notifications, offers the 3D view's welcome
// question, asks the main window for the touch form and lets the touch page
// reach it (IGuiToTabCommunication).
//
// A 3D view that cannot start (state 5, as the program's view is for now)
// ends the 3D mode at once: the page returns to its previous mode and
// shows text 59068.
//
// All of it runs on the GUI thread.

#include <memory>

#include "foundation/ListenerAccu.h"
#include "navigation/tabs/TabViewFV.h"
#include "navigation/tabs/TabViewIntermission.h"
#include "views/core/PanoramaView.h"

// What the touch page uses of the page that opened it.
class IGuiToTabCommunication {
 public:
  virtual ~IGuiToTabCommunication() = default;
  // 0 list, 1 cover, 2 3D view, 3 touch.
  virtual void SetViewMode(int mode) = 0;
  virtual void RestorePreviousViewMode() = 0;
  virtual void ClearSearch() = 0;
  // The search text, as the page's field shows it.
  virtual OvOSAL::OvString GetSearchText() = 0;
  // The child area in which the 3D view is shown.
  virtual CWnd* GetContentHost() = 0;
  // The window that shows the page's titles (the touch page borrows it).
  virtual CWnd* GetFilesDialog() = 0;
};

// What the page tells the touch pages that follow it.
class IPanoramaTabToTouchTab {
 public:
  virtual ~IPanoramaTabToTouchTab() = default;
  // The 3D view is shown: the intermission is over.
  virtual void OnIntermissionEnded() = 0;
  // The 3D view stopped without becoming ready.
  virtual void OnIntermissionBack() = 0;
};

// The 3D view's welcome question before its first use: -1 when it is not
// due (or not there), else the dialog's answer (1 starts the library check
// for the similarity analysis).
using PanoramaWelcomeQuestion = int (*)(CWnd* parent);
void SetPanoramaWelcomeQuestion(PanoramaWelcomeQuestion question);
// Starts the library check for the similarity analysis (the default turns
// "ScanAfterImport" off and queues the check in the media scan engine).
using PanoramaAnalysisStarter = void (*)();
void SetPanoramaAnalysisStarter(PanoramaAnalysisStarter starter);

class CTabViewVisualization : public CTabViewFV,
                              public IPanoramaNotify,
                              public IPanoramaDataExchange,
                              public IGuiToTabCommunication {
 public:
  enum : UINT {
    IDC_BTN_VIEWVISION = 6792,
    IDC_BTN_VIEWTOUCH = 6796,
    IDC_STC_VISION = 6672,
    IDC_STC_TOUCH = 6674,
    IDC_CONTENT_HOST = 6619,
    IDC_FILES_AREA = 6620,
    IDS_PANORAMA_ERROR = 59068,
  };

  // `panoramaAllowed`: the main window has finished its start-up display
  // (the tab container's state); until then a 3D mode waits.
  CTabViewVisualization(CFVCombinedCore* combined, CFTFVCore* core, IBrowseHistoryListener* owner, CWnd* parent,
                        CNavigatorTreeNode* node, UINT templateId, bool panoramaAllowed);
  ~CTabViewVisualization() override;

  BOOL OnInitDialog() override;
  CContentView* GetContentView() override;
  void ShowNode(CNavigatorTreeNode* node) override;
  void OnSearchChanged() override;
  void OnClearSearch() override;
  void ApplyViewMode() override;
  bool AttachCore(CFVCombinedCore* combined, CFTFVCore* core) override;

  // ---- own operations ----
  virtual void OnPanoramaAvailable();
  virtual void AddPanoramaDataListener(IPanoramaDataExchange* listener);
  virtual void RemovePanoramaDataListener(IPanoramaDataExchange* listener);
  virtual void EnterPanoramaMode();
  void ActivateTouchView();
  void OnViewPanorama();
  void OnViewPanoramaTouch();

  // The touch pages that follow this page.
  void AddTouchListener(IPanoramaTabToTouchTab* listener) { m_touchListeners.AddListener(listener); }
  void RemoveTouchListener(IPanoramaTabToTouchTab* listener) { m_touchListeners.RemoveListener(listener); }
  size_t GetTouchListenerCount() { return m_touchListeners.GetListenerCount(); }

  bool IsPanoramaAllowed() const { return m_bPanoramaAllowed; }
  bool IsPanoramaRequested() const { return m_bPanoramaRequested; }
  bool IsPanoramaBusy() const { return m_bPanoramaBusy; }
  bool IsListReattachPending() const { return m_bListReattachPending; }
  int GetPreviousViewMode() const { return m_nPreviousViewMode; }
  ITabViewIntermission* GetIntermission() const { return m_pIntermission.get(); }

  // The search bar's widths for a page of the width: the search field, then
  // "Liste", "Cover", the filter button, the 3D and the touch button. A
  // button shows at its own width or not at all (width 0).
  static constexpr size_t kBarButtons = 5;
  static constexpr int kBarButtonWidths[kBarButtons] = {52, 56, 52, 76, 56};
  struct BarWidths {
    int search = 0;
    int buttons[kBarButtons] = {};
  };
  static BarWidths FitSearchBar(int clientWidth, int height);

  // ---- IPanoramaNotify ----
  void OnPanoramaStateChanged(int flag) override;
  void OnPanoramaBusy() override;
  void OnPanoramaShown(int flag) override;
  void OnPanoramaClosed() override;
  // ---- IPanoramaDataExchange ----
  void SetSearchText(const wchar_t* text, bool refresh) override;
  // ---- IGuiToTabCommunication ----
  void SetViewMode(int mode) override;
  void RestorePreviousViewMode() override;
  void ClearSearch() override { OnClearSearch(); }
  using CTabViewFV::GetSearchText;
  OvOSAL::OvString GetSearchText() override;
  CWnd* GetContentHost() override;
  CWnd* GetFilesDialog() override;

 protected:
  // Text 59068 with OK (tests replace it).
  virtual void ShowPanoramaError();
  void PlaceControls() override;
  // The list and the 3D view's area fill the files area.
  void LayOutFilesArea();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg void OnViewPanoramaMsg() { OnViewPanorama(); }
  afx_msg void OnViewPanoramaTouchMsg() { OnViewPanoramaTouch(); }
  DECLARE_MESSAGE_MAP()

 private:
  IPanoramaView* PanoramaView() const;
  // Registers the page at the 3D view once (as listener of its notices and its text).
  void RegisterAtPanorama();
  // The panorama attachment: the combined core feeds the 3D view with the
  // page's core in the content host.
  void AttachPanorama();
  void HideIntermission(CWnd* redraw);
  // The window the files dialog lies in (the page, or a page that borrowed it).
  CWnd* FilesDialogParent();
  // The mode buttons show the mode in force.
  void CheckModeButtons();

  // The window that holds the list and the 3D view's area: the page's
  // part that the touch page borrows. What the list sends to its parent
  // (commands of its menu, notices) goes on to the page.
  class FilesArea : public CWnd {
   public:
    explicit FilesArea(CTabViewVisualization& page) : m_page(page) {}

   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

   private:
    CTabViewVisualization& m_page;
  };

  CPageCheckButton m_btnPanorama;
  CPageCheckButton m_btnTouch;
  FilesArea m_filesArea{*this};
  CWnd m_contentHost;
  std::unique_ptr<ITabViewIntermission> m_pIntermission;
  CListenerAccu<IPanoramaTabToTouchTab> m_touchListeners;
  bool m_bPanoramaAllowed;
  bool m_bPanoramaRequested = false;
  bool m_bRegistered = false;
};
