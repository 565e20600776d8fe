#pragma once
// CTabViewTouch: the upper panel of the touch form of a file-view page. The
// touch dialog opens it over the monitor's work area for the page that was
// switched to "Touch" (the host page): it borrows the host's files window
// (the list, cover or 3D view) for its main area while it is open, and
// shows large buttons for the view modes, back and forward, a search field,
// "Ende" and "Minimieren". View buttons set the host's mode and end the
// touch dialog (code 1), back and forward return the host to its previous
// mode (101), "Ende" ends with 103; the touch dialog is the page's listener
// (ITouch2TabViewCommunication).
//
// A skinned dialog of its own (template 2240, "Dialogs\TabViewTouch.ini"),
// not a tab page. GUI thread only.

#include <atomic>
#include <memory>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "foundation/ListenerAccu.h"
#include "mainwindow/BlobManager.h"
#include "navigation/tabs/TabViewIntermission.h"
#include "navigation/tabs/TabViewVisualization.h"
#include "skin/controls/Edit.h"
#include "skin/controls/Static.h"

// The touch dialog as listener of its touch page.
class ITouch2TabViewCommunication {
 public:
  virtual ~ITouch2TabViewCommunication() = default;
  // Ends the touch dialog with `code`.
  virtual void EndTouchDialog(int code) = 0;
  virtual void MinimizeTouchDialog() = 0;
};

class CTabViewTouch : public COVJorvoDialog,
                      public CListenerAccu<ITouch2TabViewCommunication>,
                      public IPanoramaDataExchange,
                      public IPanoramaTabToTouchTab,
                      public ITourRegistering {
 public:
  enum : UINT {
    IDD = 2240,
    IDC_MAIN_AREA = 6618,
    IDC_BTN_BACK = 6771,
    IDC_BTN_FORWARD = 6077,
    IDC_STC_BACK = 6780,
    IDC_STC_FORWARD = 6781,
    IDC_BTN_VIEWLIST = 6775,
    IDC_BTN_VIEWCOVER = 6777,
    IDC_BTN_VIEWVISION = 6792,
    IDC_BTN_VIEWTOUCH = 6796,
    IDC_STC_LIST = 6669,
    IDC_STC_COVER = 6670,
    IDC_STC_VISION = 6672,
    IDC_STC_TOUCH = 6674,
    IDC_STC_MINIMIZE = 6675,
    IDC_STC_EXIT = 6673,
    IDC_STC_STATUS_BAR = 6998,
    IDC_SEARCH_PATH = 1244,
    IDC_BTN_CLEAR_SEARCH = 6791,
    IDC_STC_SEARCH = 6671,
    IDC_BTN_EXIT = 7188,
    IDC_BTN_MINIMIZE = 6181,
  };
  // The codes the touch dialog ends with.
  enum : int { kEndViewMode = 1, kEndBackForward = 101, kEndExit = 103 };
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\TabViewTouch.ini";

  // `parent`: the touch dialog; `host`: the page that opened the touch form.
  CTabViewTouch(CWnd* parent, CTabViewVisualization* host, bool startWithIntermission);
  ~CTabViewTouch() override;

  using CListenerAccu<ITouch2TabViewCommunication>::AddListener;
  using CListenerAccu<ITouch2TabViewCommunication>::RemoveListener;
  using COV_ListenerAccu::AddListener;
  using COV_ListenerAccu::RemoveListener;

  // The page deletes itself when the last reference goes.
  long AddRef();
  long Release();

  BOOL OnInitDialog() override;
  UINT GetDialogId() const override { return IDD; }
  UINT GetDialogTemplateId() const { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return kLayoutFile; }
  void MapLayoutControls() override { RegisterControls(); }
  virtual void RegisterControls();

  // ---- IPanoramaDataExchange: the host writes its search text ----
  void SetSearchText(const wchar_t* text, bool value) override;
  // The 3D view's song text goes into the search field as it stands.
  void OnPanoramaSongText(const wchar_t* text) override { SetSearchText(text, false); }
  // ---- IPanoramaTabToTouchTab ----
  void OnIntermissionEnded() override;
  void OnIntermissionBack() override;
  // ---- ITourRegistering ----
  void RegisterForTour() override { RegisterTourElements(); }

  void ShowControls(bool show);
  const std::vector<int>& GetHiddenControlIds() const { return m_hiddenIds; }
  CWnd* GetBorrowedFilesDialog() const { return m_pFilesDialog; }
  CTabViewVisualization* GetHost() const { return m_pHost; }
  ITabViewIntermission* GetIntermission() const { return m_pIntermission.get(); }
  OvOSAL::OvString GetSearchFieldText() const;

 protected:
  void OnExit();
  void OnMinimize();
  void OnViewList() { SetHostModeAndEnd(CTabViewFV::eViewList); }
  void OnViewCover() { SetHostModeAndEnd(CTabViewFV::eViewCover); }
  void OnViewPanorama() { SetHostModeAndEnd(CTabViewFV::eViewPanorama); }
  void OnBackForward();
  void OnClearSearch();
  void OnSearchChanged();
  void OnSizePage(UINT type, int cx, int cy);
  void OnDestroyPage();
  afx_msg void OnSize(UINT type, int cx, int cy) { OnSizePage(type, cx, cy); }
  afx_msg void OnDestroy() { OnDestroyPage(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  class DesignerCallbacks;
  friend class DesignerCallbacks;

  static void RegisterResources();
  // The designer reached the main area: the host's files window moves in.
  bool BorrowFilesDialog(const RECT& place, HWND* hwnd, int* id);
  void GiveBackFilesDialog();
  void PlaceMainArea();
  void SetHostModeAndEnd(int mode);
  void EndAll(int code);
  void RegisterTourElements();
  void Repaint(CWnd& window);

  std::atomic<long> m_nRef{0};
  CTabViewVisualization* m_pHost;
  HWND m_hPreviousParent = nullptr;
  CWnd* m_pFilesDialog = nullptr;
  RECT m_previousPlace{0, 0, 0, 0};
  // The main area's place in the layout.
  RECT m_mainPlace{0, 70, 1024, 672};
  COV_Edit m_search;
  COV_Static m_status;
  BYTE m_bSuppressEcho = 0;
  BYTE m_bSecondByte = 0;
  BYTE m_bStartWithIntermission;
  std::unique_ptr<ITabViewIntermission> m_pIntermission;
  std::vector<int> m_hiddenIds;
  std::unique_ptr<DesignerCallbacks> m_pCallbacks;
  bool m_bTourJoined = false;
};
