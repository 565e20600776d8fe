#pragma once
// CTabViewOnline: the tab page of the navigator's online section. A bar
// with back, forward, reload, stop, start page, add-to-favourites and the
// address box (its history: at most 50 entries, newest first), the browser
// pane and below it, in a splitter, the list of online titles found on the
// page; a status line and an activity indicator. Each completed top-level
// page becomes the browser status's current page (the navigator's online
// section follows it) and, unless it is the offline or the reload page, an
// entry of the browse history (CBFITabViewOnline).
//
// Without an internet connection every address shows the program's offline
// page ("Offline\NoConnection.html" in the interface language's variant)
// and the status line says "Keine Verbindung zum Internet."; the browser
// keeps the address asked for and a link clicked meanwhile, and loads it
// when the offline page is asked for again once the connection is back.
// The browser pane fetches http and https only and runs no script (see
// CWebBrowserDlg).
//
// Threads: everything runs on the GUI thread except the browser status's
// download events, which may come from any thread. They touch only the three
// link lists (under m_lock) and the progress-pending flag, and post tasks
// 1 (progress), 2 (added) and 3 (finished) to the GUI thread.

#include <atomic>
#include <string>
#include <vector>

#include "appgui/KeyListener.h"
#include "appgui/PagePushButton.h"
#include "appgui/ProgressManager.h"
#include "appgui/Splitter.h"
#include "foundation/OvCriticalSection.h"
#include "foundation/ThreadSynchronizer.h"
#include "navigation/navigator/OnlineNodes.h"
#include "navigation/navigator/WebLink.h"
#include "navigation/tabs/TabView.h"
#include "navigation/tabs/WebBrowserDlg.h"
#include "navigation/tabs/WebLinkListDlg.h"
#include "platform/mfc/Controls.h"
#include "views/core/BFITabView.h"

class CMenu;
class CTabViewOnline;

// The browse entry of the online page: the address of a shown page.
class CBFITabViewOnline : public CBFITabView {
 public:
  CBFITabViewOnline(CTabView* owner, const wchar_t* url);
  // The owner's dialog template (32627), 0 without owner.
  int GetKind() const override;
  OvOSAL::OvString GetDisplayName() const override { return m_strUrl; }
  void SetDisplayName(const wchar_t* name) override { m_strUrl = name != nullptr ? name : L""; }
  const OvOSAL::OvString& GetURL() const { return m_strUrl; }

 private:
  OvOSAL::OvString m_strUrl;
};

class CTabViewOnline : public CTabView,
                       public CKeyListener,
                       public IWebBrowserEvents,
                       public IWebBrowserStatus,
                       public CThreadSynchronizer,
                       public IOvSplitterListener,
                       public IProgressFeedback,
                       public IWebLinkListDlg {
 public:
  enum : UINT {
    IDD = 32627,
    IDC_BTN_BOOKMARK_ADD = 6843,
    IDC_BTN_CLEAR_SEARCH = 6791,
    IDC_BTN_SEARCH = 1099,
    IDC_BTN_HOME = 6839,
    IDC_BTN_RELOAD = 6078,
    IDC_BTN_STOP = 5252,
    IDC_COMBO_URL = 6784,
    IDC_EDIT_SEARCH = 5147,
    IDC_EXPLORER = 1022,
    IDC_STC_LIRUM_SEARCH = 5689,
    IDC_STC_RELOAD = 6782,
    IDC_STC_STATUS_BAR = 6998,
    IDC_STC_STOP = 6783,
    IDC_STC_URL = 5688,
    IDC_TXT_HOMEPAGE = 6840,
    IDC_LINK_ACTIVITY = 6790,
  };
  enum : UINT {
    IDS_LINK_LIST_BUTTON = 64720,  // "Titelliste"
    IDS_LINK_LIST_MENU = 64761,    // "Titelliste..."
    IDS_LOADING_PAGE = 64722,      // 'Lade Seite "%s"'
    IDS_PAGE_LOADED = 64723,       // "Seite geladen"
    IDS_PAGE_BEING_LOADED = 64729, // "Seite wird geladen"
    IDS_DOWNLOAD = 64732,          // "Download: %.2f%% %i Datei(en)"
    IDS_NO_CONNECTION = 62142,     // "Keine Verbindung zum Internet."
  };
  enum : UINT { IDM_BROWSER = 5899, ID_ADD_FAVOURITE = 30, ID_RELOAD = 31, ID_SAVE_LINKED = 63 };
  // The GUI-thread tasks of the download events.
  enum : DWORD { eTaskProgress = 1, eTaskAdded = 2, eTaskFinished = 3 };
  static constexpr int kUrlHistoryLength = 50;
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\TabViewOnline.ini";
  static constexpr const wchar_t* kSplitterName = L"TabViewOnlineSplitter";
  static constexpr const wchar_t* kOfflinePage = L"Offline\\NoConnection.html";

  CTabViewOnline(IBrowseHistoryListener* owner, CWnd* parent);
  ~CTabViewOnline() override;

  // The page's texts, registered once where the program has none of its own.
  static void RegisterResources();

  // ---- the page protocol ----
  BOOL OnInitDialog() override;
  int GetDialogTemplateId() const override { return static_cast<int>(IDD); }
  OvOSAL::OvString GetLayoutFile() const override { return OvOSAL::OvString(kLayoutFile); }
  IPlaylist* GetPlaylist(int listId) override { return m_linkList.GetPlaylist(listId); }
  bool HandlePlay() override { return false; }
  // Online nodes (the start page among them) show their address.
  void ShowNode(CNavigatorTreeNode* node) override;
  void RestoreBrowseInfo(CBFITabView* entry) override;
  int IsSidePaneShown() override;
  void ShowSidePane(int state) override;
  bool HasSidePane() override { return true; }
  int GetListId() override { return 0; }
  bool FocusSearch() override;
  bool HasAdviserPane() override { return false; }
  bool AllowsCollectionAdvice() override { return false; }
  BOOL PreTranslateMessage(MSG* message) override;

  // ---- page operations ----
  void Navigate(const wchar_t* url);
  // The given text, or the address box's text with null; counts the use.
  void NavigateTyped(const wchar_t* text);
  void AddToUrlHistory(const wchar_t* text);
  void RecordUrl(const wchar_t* url);
  // A completed document of the browser: the top-level one has an empty
  // frame name.
  void DocumentComplete(const wchar_t* url, const wchar_t* frameName, const wchar_t* title);

  // ---- CKeyListener ----
  bool OnKey(UINT virtualKey, UINT repeat, UINT keyFlags, bool down) override;

  // ---- IWebBrowserEvents (from the browser pane's browser) ----
  void OnDownloadBegin(CWebBrowser2* browser) override;
  void OnDownloadEnd(CWebBrowser2* browser) override;
  void OnDocumentComplete(CWebBrowser2* browser, const OvOSAL::OvURL& url, const OvOSAL::OvString& frameName,
                          IHTMLDocument2* document) override;
  void OnBeforeNavigate(CWebBrowser2* browser, const OvOSAL::OvURL& url, bool& cancel) override;
  void OnProgressChange(CWebBrowser2* browser, float percent, bool finished) override;
  // The browser's popup menu at a screen point, for a page with that
  // address and title.
  void ShowBrowserMenu(int x, int y, const wchar_t* url, const wchar_t* title);
  // A right click on the browser's page, should the browser report one.
  void OnContextMenu(CWebBrowser2* browser, int x, int y, IHTMLElement* element, IDispatch* reserved) override;

  // ---- IWebBrowserStatus: the download events, from any thread ----
  void OnDownloadStarted(CWebBrowserStatus* status, const CWebBrowserLink& link) override;
  void OnDownloadProgress(CWebBrowserStatus* status, const CWebBrowserLink& link, float percent,
                          unsigned long long received, unsigned long long total) override;
  void OnDownloadEnded(CWebBrowserStatus* status, const CWebBrowserLink& link, bool cancelled,
                       const std::wstring& path) override;

  // ---- IWebLinkListDlg ----
  void ShowWebLinkList(bool expanded) override;
  void OnWebLinkSelectionChanged(CJorvoBaseListbox* list, IPlaylist* playlist) override;

  // ---- IOvSplitterListener, IProgressFeedback: nothing to do ----
  void OnSplitterLayout(COvSplitter*) override {}
  void OnAbort(IProgressElement*) override {}

  // How the browser's popup menu is run: the chosen command, 0 for none
  // (tests replace it).
  using MenuRunner = UINT (*)(CMenu& menu, CWnd* owner, int x, int y);
  static MenuRunner& ContextMenuRunner();
  // Whether the computer is connected to the internet (tests replace it).
  // The same question the browser asks.
  using ConnectionTest = CWebBrowser2::ConnectionTest;
  static ConnectionTest& InternetConnectionTest() { return CWebBrowser2::InternetConnectionTest(); }
  // The offline page of the interface language: the program's folder and
  // "Offline\NoConnection.html", or its language variant when there is one.
  static std::wstring OfflinePagePath();

  // ---- for the program's panes and tests ----
  CComboBox& GetUrlBox() { return m_urlBox; }
  CStatic& GetStatusLine() { return m_status; }
  CStatic& GetActivityIndicator() { return m_activity; }
  CEdit& GetSearchField() { return m_search; }
  CWebBrowserDlg& GetBrowserDlg() { return m_browserDlg; }
  CWebLinkListDlg& GetLinkListDlg() { return m_linkList; }
  COvSplitter& GetSplitter() { return m_splitter; }
  IProgressElement* GetProgressElement() const { return m_pProgress; }
  const OvOSAL::OvString& GetCurrentUrl() const { return m_strCurrentUrl; }
  unsigned GetRememberedLinkListHeight() const { return m_nLinkListHeight; }
  bool IsLinkListExpanded() const { return m_bLinkListExpanded; }
  std::vector<std::wstring> GetUrlHistory();
  size_t GetDownloadCount();

 protected:
  void OnSynchronize(DWORD task) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnShowWindow(BOOL show, UINT status);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void CreatePanes();
  void PlaceControls();
  void ObtainProgress();
  void ReleaseProgress();
  void SetActivity(bool running);
  bool FocusIsIn(HWND window) const;

  CPagePushButton m_btnReload;
  CPagePushButton m_btnStop;
  CComboBox m_urlBox;
  CEdit m_search;
  std::atomic<bool> m_bProgressPending{false};
  OvOSAL::OvCriticalSection m_lock;  // guards the three link lists below
  CWebBrowserLinkList m_downloads;
  CWebBrowserLinkList m_added;
  CWebBrowserLinkList m_finished;
  CStatic m_status;
  COvSplitter m_splitter;
  CWebLinkListDlg m_linkList;
  CWebBrowserDlg m_browserDlg;
  IProgressElement* m_pProgress = nullptr;
  bool m_bLinkListExpanded = false;
  CStatic m_activity;
  OvOSAL::OvString m_strCurrentUrl;
  unsigned m_nLinkListHeight = 0;

  // The bar's other controls, made by the page itself.
  CPagePushButton m_btnBack;
  CPagePushButton m_btnForward;
  CPagePushButton m_btnHome;
  CPagePushButton m_btnAdd;
  CPagePushButton m_btnClearSearch;
  CPagePushButton m_btnSearch;
  CStatic m_stcUrl;
  CStatic m_stcSearch;
};
