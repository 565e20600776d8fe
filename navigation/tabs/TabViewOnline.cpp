/*
 * Runs the online page: an address bar, a browser pane with a title list below it in a splitter,
 * and the progress of page loads and downloads. Nodes, browse entries, the start page button and
 * typed addresses all end in Navigate, which starts the browser; the browser answers through its
 * events, and DocumentComplete then updates status line, address box, list and browse history.
 * Download events may come on other threads, so they change the link lists under m_lock and post
 * tasks that OnSynchronize handles on the GUI thread. Page loads and downloads share one progress
 * element, m_pProgress. OnInitDialog has to create the windows before the page can navigate.
 */
#include "navigation/tabs/TabViewOnline.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <mutex>

#include "appgui/ContainerDlg.h"
#include "appgui/JorvoMenu.h"
#include "appgui/KeyboardHandlerBase.h"
#include "config/CRMCounterTable.h"
#include "config/ConfigurationManager.h"
#include "config/ProgramPath.h"
#include "foundation/Networks.h"
#include "platform/mfc/Menu.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/WinUser.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/UILanguage.h"

namespace {

constexpr int kRowHeight = 28;
// Two rows and a gap of 2: 2 * 28 + 2 = 58. The splitter starts at this height, and PlaceControls
// puts the second row at 30.
constexpr int kBarHeight = 2 * kRowHeight + 2;
constexpr int kStatusHeight = 18;
// The title list's height below the browser when it first unfolds.
constexpr int kFirstLinkListHeight = 160;
constexpr int kMargin = 4;
constexpr int kButtonWidth = 78;
constexpr UINT kBrowserPaneId = 7791;
constexpr UINT kLinkPaneId = 7792;

// Used twice: RegisterResources offers these texts to the string table, and PageText falls back to
// them. The placeholders must fit the Format calls: one wide string for the page being loaded, a
// double and then an int for the download line, where %% prints a percent sign.
const sonvera::win32::StringResource kStrings[] = {
    {CTabViewOnline::IDS_LINK_LIST_BUTTON, L"Titelliste"},
    {CTabViewOnline::IDS_LINK_LIST_MENU, L"Titelliste..."},
    {CTabViewOnline::IDS_LOADING_PAGE, L"Lade Seite \"%s\""},
    {CTabViewOnline::IDS_PAGE_LOADED, L"Seite geladen"},
    {CTabViewOnline::IDS_PAGE_BEING_LOADED, L"Seite wird geladen"},
    {CTabViewOnline::IDS_DOWNLOAD, L"Download: %.2f%% %i Datei(en)"},
    {CTabViewOnline::IDS_NO_CONNECTION, L"Keine Verbindung zum Internet."},
};

// The string table comes first, so a text the program has registered itself wins over the one in
// kStrings. An id found in neither place gives an empty string.
CString PageText(UINT id) {
  CTabViewOnline::RegisterResources();
  CString text;
  if (!text.LoadString(id))
    for (const auto& s : kStrings)
      if (s.id == id) text = s.text;
  return text;
}

// A null text contains nothing, so callers can pass a browser address without testing it first.
bool Contains(const wchar_t* text, const wchar_t* part) {
  return text != nullptr && std::wstring(text).find(part) != std::wstring::npos;
}

// The link's integer fields are 32 bits: larger counts are held at the
// largest value rather than wrapping to negative ones.
int Clamp(unsigned long long value) {
  // The comparison is made in unsigned 64 bits, before the cast: 3000000000 bytes become
  // 2147483647, while 5000 stays 5000.
  return value > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

}  // namespace

// ---- the browse entry ----------------------------------------------------------------------------

CBFITabViewOnline::CBFITabViewOnline(CTabView* owner, const wchar_t* url)
    : CBFITabView(owner), m_strUrl(url != nullptr ? url : L"") {}

int CBFITabViewOnline::GetKind() const { return GetOwner() != nullptr ? GetOwner()->GetDialogTemplateId() : 0; }

// ---- the page ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTabViewOnline, CTabView)
  ON_WM_SIZE()
  ON_WM_SHOWWINDOW()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

void CTabViewOnline::RegisterResources() {
  static std::once_flag once;
  // The constructor and PageText both come through here; call_once makes the second and later
  // calls do nothing, whichever comes first.
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

CTabViewOnline::MenuRunner& CTabViewOnline::ContextMenuRunner() {
  // The skin's menu, as the link list's and the other lists' item menus.
  static MenuRunner runner = [](CMenu& menu, CWnd* owner, int x, int y) -> UINT {
    return TrackSkinnedCopy(&menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, POINT{x, y}, owner);
  };
  return runner;
}

std::wstring CTabViewOnline::OfflinePagePath() { return CWebBrowser2::OfflinePagePath(); }

CTabViewOnline::CTabViewOnline(IBrowseHistoryListener* owner, CWnd* parent)
    : CTabView(owner, IDD, parent), CKeyListener(false), m_splitter(kSplitterName) {
  RegisterResources();
  CContainerDlg::RegisterEmptyTemplate(IDD);
  SetPageName(L"TabViewOnline");
  SetHelpTopic(L"CTabViewOnline");
  // The list is listened to from construction on, before its window exists. The browser, the
  // splitter and the browser status follow once the page is initialised.
  m_linkList.AddListener(this);
}

// Takes the page off everything it listens to, including what OnDestroy has already left, because
// a page can be deleted without its window having been destroyed through that handler. The status
// is only peeked at here and may be null, and a progress element still held is given back.
CTabViewOnline::~CTabViewOnline() {
  m_linkList.RemoveListener(this);
  m_browserDlg.RemoveBrowserListener(this);
  m_splitter.RemoveListener(this);
  if (CWebBrowserStatus* status = CWebBrowserStatus::PeekInstance()) status->RemoveListener(this);
  ReleaseProgress();
}

BOOL CTabViewOnline::OnInitDialog() {
  const RECT none{0, 0, 0, 0};
  // The bar and the status line are the page's own (any skin shows them).
  m_stcUrl.Create(L"URL", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, none, this, IDC_STC_URL);
  m_urlBox.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, RECT{0, 0, 10, 200}, this,
                  IDC_COMBO_URL);
  m_stcSearch.Create(L"Suche", WS_CHILD | SS_LEFT | SS_NOPREFIX, none, this, IDC_STC_LIRUM_SEARCH);
  m_search.Create(WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, none, this, IDC_EDIT_SEARCH);
  m_activity.Create(L"L\u00e4dt \u2026", WS_CHILD | SS_LEFT | SS_NOPREFIX, none, this, IDC_LINK_ACTIVITY);
  m_status.Create(L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, none, this, IDC_STC_STATUS_BAR);
  // The panes are made before the base class initialises the dialog, the bar's buttons after it.
  CreatePanes();

  CTabView::OnInitDialog();
  // The bar's buttons: the skin's once the layout has given the page its
  // templates.
  struct Button {
    CPagePushButton* button;
    UINT id;
    const wchar_t* text;
  };
  const Button buttons[] = {{&m_btnBack, IDC_BTN_BACK, L"Zur\u00fcck"},
                            {&m_btnForward, IDC_BTN_FORWARD, L"Vor"},
                            {&m_btnReload, IDC_BTN_RELOAD, L"Laden"},
                            {&m_btnStop, IDC_BTN_STOP, L"Stopp"},
                            {&m_btnHome, IDC_BTN_HOME, L"Startseite"},
                            {&m_btnAdd, IDC_BTN_BOOKMARK_ADD, L"Favorit +"},
                            {&m_btnClearSearch, IDC_BTN_CLEAR_SEARCH, L"x"},
                            {&m_btnSearch, IDC_BTN_SEARCH, L"Suchen"}};
  for (const Button& b : buttons) b.button->Create(b.text, none, this, b.id);
  m_linkList.TakeLayoutLook(this);
  SetSidePaneCaptions(IDS_LINK_LIST_BUTTON, IDS_LINK_LIST_MENU);
  // From here on download events can arrive, possibly on other threads.
  CWebBrowserStatus::GetInstance()->AddListener(this);
  // The link list starts collapsed; its height is kept for the next expansion.
  if (m_splitter.GetSafeHwnd() != nullptr) {
    // CreatePanes may have loaded a saved height. It is read before the pane is reduced to its
    // minimum: with 220 saved, 220 is remembered here and ShowWebLinkList(true) can open the list
    // to it again.
    m_nLinkListHeight = static_cast<unsigned>(std::max(0, m_splitter.GetPaneSize(true)));
    m_splitter.SetSplitPos(true, m_splitter.GetMinSize(true));
  }
  // The search label, field and buttons exist but stay out of sight, and PlaceControls gives them
  // no place.
  for (UINT id : {static_cast<UINT>(IDC_BTN_SEARCH), static_cast<UINT>(IDC_EDIT_SEARCH),
                  static_cast<UINT>(IDC_STC_LIRUM_SEARCH), static_cast<UINT>(IDC_BTN_CLEAR_SEARCH)})
    if (HWND control = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) ::ShowWindow(control, SW_HIDE);
  SetActivity(false);
  PlaceControls();
  // FALSE tells the dialog manager not to set the focus to the first control itself.
  return 0;
}

void CTabViewOnline::CreatePanes() {
  RECT area{0, kBarHeight, 600, 400};
  // The browser pane listens first, then the link list and the splitter
  // around both.
  if (m_browserDlg.Create(this, kBrowserPaneId, RECT{0, 0, 10, 10})) m_browserDlg.AddBrowserListener(this);
  m_linkList.Create(this, kLinkPaneId, RECT{0, 0, 10, 10});
  // Without its settings the splitter has no window and the panes are not attached to it. The
  // other methods test the splitter's handle before they size it or save its state.
  if (!m_splitter.LoadSkinSettings(IDC_EXPLORER, this, area, kSplitterName, nullptr)) return;
  m_splitter.SetVertical(true);
  // The browser takes the growth; the bar has the skin's panel colour.
  m_splitter.SetSizeGain(1.0f);
  m_splitter.SetCenterColor(RGB(0x32, 0x38, 0x46));
  COvSplitterPaneGeometry& geometry = m_splitter.Geometry(1);
  // The list pane can shrink to its caption line but no further, so the line that unfolds it stays
  // in reach.
  geometry.minSecond = CWebLinkListDlg::kCaptionHeight;
  geometry.second = static_cast<float>(kFirstLinkListHeight);
  // The saved state is loaded after the defaults above, so that it can replace them; the other way
  // round, the first height of 160 would overwrite what the user had set.
  if (OvConfigurationManager* config = OvConfigurationManager::GetInstance()) {
    COVIniFile ini = config->OpenUserProgramIni();
    if (ini.IsLoaded()) m_splitter.LoadState(&ini, kSplitterName, -1);
  }
  m_splitter.SetPanes(&m_browserDlg, &m_linkList);
  m_splitter.AddListener(this);
}

// Stores the splitter state under the name CreatePanes loads it from, while the splitter still has
// its window. Listening to the status and to keys ends before the base class handles the message.
void CTabViewOnline::OnDestroy() {
  if (m_splitter.GetSafeHwnd() != nullptr)
    if (OvConfigurationManager* config = OvConfigurationManager::GetInstance()) {
      COVIniFile ini = config->OpenUserProgramIni();
      if (ini.IsLoaded()) {
        m_splitter.SaveState(&ini, kSplitterName);
        ini.Save();
      }
    }
  m_splitter.RemoveListener(this);
  if (CWebBrowserStatus* status = CWebBrowserStatus::PeekInstance()) status->RemoveListener(this);
  Enable(false);
  CTabView::OnDestroy();
}

void CTabViewOnline::OnSize(UINT type, int cx, int cy) {
  CTabView::OnSize(type, cx, cy);
  PlaceControls();
}

void CTabViewOnline::OnShowWindow(BOOL show, UINT status) {
  CTabView::OnShowWindow(show, status);
  // Keys typed into the address box or the browser are theirs while the
  // page shows.
  Enable(show != FALSE);
}

void CTabViewOnline::PlaceControls() {
  // WM_SIZE can arrive before OnInitDialog has created the status line. Nothing is placed then;
  // OnInitDialog calls this method itself at its end.
  if (m_status.GetSafeHwnd() == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  // First row: the buttons, as wide as fit; second row: the address.
  const int buttonWidth = std::clamp((width - 7 * kMargin) / 6, 40, kButtonWidth);
  int x = kMargin;
  for (CPagePushButton* button : {&m_btnBack, &m_btnForward, &m_btnReload, &m_btnStop, &m_btnHome, &m_btnAdd}) {
    button->MoveWindow(x, 3, buttonWidth, kRowHeight - 6);
    x += buttonWidth + kMargin;
  }
  const int row = kRowHeight + 2;
  m_stcUrl.MoveWindow(kMargin, row + 5, 30, kRowHeight - 10);
  x = kMargin + 34;
  const int activityWidth = 60;
  // For a drop-down combo box the height of 200 includes the opened list, not just the visible
  // field. At a page width of 600 the box gets 600 - 38 - 60 - 8 = 494.
  m_urlBox.MoveWindow(x, row + 2, std::max(40, width - x - activityWidth - 2 * kMargin), 200);
  m_activity.MoveWindow(width - activityWidth - kMargin, row + 5, activityWidth, kRowHeight - 10);
  m_status.MoveWindow(kMargin, height - kStatusHeight, std::max(0, width - 2 * kMargin), kStatusHeight);
  if (m_splitter.GetSafeHwnd() != nullptr) {
    // What bar and status line leave over: a page 400 high gives 400 - 58 - 18 = 324, just above
    // the 2 * 160 = 320 that the delayed unfolding below asks for. Once the list is higher than
    // its caption, that condition no longer holds and later size changes leave it alone.
    const int area = std::max(0, height - kBarHeight - kStatusHeight);
    m_splitter.MoveWindow(0, kBarHeight, width, area);
    // A list unfolded while the page was still too small to hold it (the
    // first page loads before the window has its size) unfolds once there
    // is room.
    if (m_bLinkListExpanded && area > 2 * kFirstLinkListHeight &&
        m_splitter.GetPaneSize(true) <= std::max(m_splitter.GetMinSize(true), CWebLinkListDlg::kCaptionHeight))
      ShowWebLinkList(true);
  }
}

// ---- the page protocol ---------------------------------------------------------------------------

void CTabViewOnline::ShowNode(CNavigatorTreeNode* node) {
  // Nodes of another type are ignored and the page keeps what it shows.
  if (auto* online = dynamic_cast<CNavigatorTreeOnlineNode*>(node)) {
    const CString url = online->GetURL();
    Navigate(url);
  }
}

void CTabViewOnline::RestoreBrowseInfo(CBFITabView* entry) {
  if (auto* online = dynamic_cast<CBFITabViewOnline*>(entry)) {
    const OvOSAL::OvString url = online->GetURL();
    Navigate(url);
  }
}

int CTabViewOnline::IsSidePaneShown() { return m_splitter.GetHiddenPane() < 0 ? 1 : 0; }

// The splitter's hidden pane is -1 for none and 1 for the second pane, the title list. After
// hiding it the keyboard handler is asked for a usable target, since the list may have been the
// one in use.
void CTabViewOnline::ShowSidePane(int state) {
  m_splitter.SetHiddenPane(state != 0 ? -1 : 1);
  if (state == 0)
    if (CKeyboardHandlerBase* keys = GetKeyboardHandler(); keys != nullptr) keys->EnsureUsableTarget();
}

bool CTabViewOnline::FocusSearch() {
  if (m_search.GetSafeHwnd() == nullptr) return false;
  m_search.SetFocus();
  return true;
}

bool CTabViewOnline::FocusIsIn(HWND window) const {
  HWND focus = ::GetFocus();
  // In the address box the focus sits in the combo's inner edit control, not in the combo itself,
  // hence the test for child windows.
  return window != nullptr && focus != nullptr && (focus == window || ::IsChild(window, focus));
}

BOOL CTabViewOnline::PreTranslateMessage(MSG* message) {
  // Return is taken on release, and TRUE ends its handling here. The null makes NavigateTyped read
  // the box's present text.
  if (message != nullptr && message->message == WM_KEYUP && message->wParam == VK_RETURN &&
      FocusIsIn(m_urlBox.GetSafeHwnd())) {
    NavigateTyped(nullptr);
    return TRUE;
  }
  // While the focus is in the visible title list, that list sees the messages in place of the base
  // class.
  if (m_linkList.GetSafeHwnd() != nullptr && m_linkList.IsWindowVisible() && FocusIsIn(m_linkList.GetSafeHwnd()))
    return m_linkList.PreTranslateMessage(message);
  return CTabView::PreTranslateMessage(message);
}

// The answer depends on the focus alone, the same for every key, pressed or released; the key
// itself is not acted on here.
bool CTabViewOnline::OnKey(UINT, UINT, UINT, bool) {
  return FocusIsIn(m_urlBox.GetSafeHwnd()) || FocusIsIn(m_browserDlg.GetSafeHwnd());
}

BOOL CTabViewOnline::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == IDC_COMBO_URL && code == CBN_SELENDOK) {
    const int selected = m_urlBox.GetCurSel();
    if (selected >= 0) {
      CString text;
      // The text is read from the list by index, because the edit field may not show the chosen
      // entry yet when this notification arrives.
      m_urlBox.GetLBText(selected, text);
      NavigateTyped(text);
    }
    return TRUE;
  }
  // BN_CLICKED is 0, the same code that menu commands carry. Ids without a case of their own, back
  // and forward among them, go on to the base class.
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_BTN_CLEAR_SEARCH:
        m_search.SetWindowText(L"");
        return TRUE;
      case IDC_BTN_BOOKMARK_ADD: {
        CWebBrowserStatus* status = CWebBrowserStatus::GetInstance();
        const CWebBrowserLink page = status->GetCurrentLink();
        status->AddFavorite(page);
        ++g_crmGUI_Online_Favourite_Add;
        return TRUE;
      }
      case IDC_BTN_HOME: {
        const CString home = CNavigatorTreeOnlineHomePage::GetInstance()->GetURL();
        Navigate(home);
        ++g_crmGUI_Online_Home;
        return TRUE;
      }
      case IDC_BTN_RELOAD:
        m_browserDlg.Refresh();
        ++g_crmGUI_Online_Reload;
        return TRUE;
      case IDC_BTN_STOP:
        m_browserDlg.Stop();
        ++g_crmGUI_Online_Stop;
        return TRUE;
      default:
        break;
    }
  }
  return CTabView::OnCommand(wParam, lParam);
}

// ---- page operations -----------------------------------------------------------------------------

void CTabViewOnline::Navigate(const wchar_t* url) {
  // Without a test function the computer counts as connected. DocumentComplete decides it the same
  // way.
  const bool connected = InternetConnectionTest() == nullptr || InternetConnectionTest()();
  // The list is emptied before the load starts, so that titles of the previous page don't stand
  // beside the new one. This happens even when there is no browser window to load anything.
  m_linkList.SetText(PageText(IDS_PAGE_BEING_LOADED));
  m_linkList.EmptyList();
  if (!m_browserDlg.HasBrowserWindow()) return;
  std::wstring text = url != nullptr && *url != 0 ? url : L"about:blank";
  if (!connected) {
    m_status.SetWindowText(PageText(IDS_NO_CONNECTION));
    // Offline, the browser is given the wanted address to keep before text is replaced by the
    // offline page. In the other order the wanted address would be lost and the offline page kept
    // in its place.
    m_browserDlg.SetReloadAddress(text.c_str());
    text = OfflinePagePath();
  }
  m_browserDlg.NavigateTo(text.c_str());
  AddToUrlHistory(text.c_str());
}

void CTabViewOnline::NavigateTyped(const wchar_t* text) {
  ++g_crmGUI_Online_URL;
  CString address;
  if (text != nullptr)
    address = text;
  else
    m_urlBox.GetWindowText(address);
  Navigate(address);
}

// Moves an address to the front of the box's list rather than adding it twice: with A, B, C,
// adding C gives C, A, B. The comparison is case-sensitive. A new address on a full list makes 51
// entries, and the last one is dropped. A null text leaves the list as it is.
void CTabViewOnline::AddToUrlHistory(const wchar_t* text) {
  if (text == nullptr || m_urlBox.GetSafeHwnd() == nullptr) return;
  const CString wanted = text;
  const int count = m_urlBox.GetCount();
  for (int i = 0; i < count; ++i) {
    CString entry;
    m_urlBox.GetLBText(i, entry);
    if (entry == wanted) {
      m_urlBox.DeleteString(static_cast<UINT>(i));
      break;
    }
  }
  m_urlBox.InsertString(0, wanted);
  while (m_urlBox.GetCount() > kUrlHistoryLength) m_urlBox.DeleteString(static_cast<UINT>(m_urlBox.GetCount() - 1));
  CString shown;
  m_urlBox.GetWindowText(shown);
  // Written just when it differs, since setting the text would also reset the caret and selection
  // in the field.
  if (shown != wanted) m_urlBox.SetWindowText(wanted);
}

std::vector<std::wstring> CTabViewOnline::GetUrlHistory() {
  std::vector<std::wstring> out;
  for (int i = 0; i < m_urlBox.GetCount(); ++i) {
    CString entry;
    m_urlBox.GetLBText(i, entry);
    out.emplace_back(static_cast<LPCWSTR>(entry));
  }
  return out;
}

void CTabViewOnline::RecordUrl(const wchar_t* url) {
  const OvOSAL::OvString address = url != nullptr ? url : L"";
  // Reloading the page shown makes no new entry: completing A, A, B, A records A, B, A.
  if (address == m_strCurrentUrl) return;
  auto* entry = new CBFITabViewOnline(this, address);
  AddToHistory(entry);
  // Gives up the reference this method got by creating the entry, after the history has been
  // handed it. The entry must not be used after this.
  entry->Release();
  m_strCurrentUrl = address;
}

void CTabViewOnline::DocumentComplete(const wchar_t* url, const wchar_t* frameName, const wchar_t* title) {
  const CString address = url != nullptr ? url : L"";
  const CString pageTitle = title != nullptr ? title : L"";
  const bool connected = InternetConnectionTest() == nullptr || InternetConnectionTest()();
  m_status.SetWindowText(connected ? pageTitle : PageText(IDS_NO_CONNECTION));
  if (m_pProgress != nullptr) {
    // The closing text is set before the element is released, as the page has no access to it
    // afterwards.
    m_pProgress->SetText(OvOSAL::OvString(static_cast<LPCWSTR>(PageText(IDS_PAGE_LOADED))));
    ReleaseProgress();
  }
  SetActivity(false);
  // A document inside a named frame doesn't complete the list, change the address box or enter the
  // browse history; otherwise a page with three frames would leave several entries for one visit.
  if (frameName == nullptr || *frameName == 0) {
    m_linkList.PageComplete();
    m_urlBox.SetWindowText(address);
    if (!Contains(address, CWebBrowser2::ReloadPageAddress().c_str()) && !Contains(address, L"NoConnection.html") &&
        !CWebBrowser2::IsOfflinePageAddress(address))
      RecordUrl(address);
  }
  CWebBrowserLink link;
  link.SetURL(address);
  // A page without a title is named by its address.
  link.SetTitle(pageTitle.IsEmpty() ? address : pageTitle);
  // Only web addresses become the current page (the status refuses others).
  CWebBrowserStatus::GetInstance()->SetCurrentLink(link);
}

// ---- browser events ------------------------------------------------------------------------------

void CTabViewOnline::SetActivity(bool running) {
  if (m_activity.GetSafeHwnd() != nullptr) m_activity.ShowWindow(running ? SW_SHOW : SW_HIDE);
}

void CTabViewOnline::OnDownloadBegin(CWebBrowser2*) { SetActivity(true); }

void CTabViewOnline::OnDownloadEnd(CWebBrowser2*) { SetActivity(false); }

void CTabViewOnline::OnDocumentComplete(CWebBrowser2*, const OvOSAL::OvURL& url, const OvOSAL::OvString& frameName,
                                        IHTMLDocument2* document) {
  OvOSAL::OvString title;
  if (document != nullptr) {
    BSTR text = nullptr;
    // The title arrives as a BSTR that the caller owns. It is copied into the string and then
    // freed; SysFreeString accepts null, so a failed call needs no case of its own.
    if (document->get_title(&text) == S_OK && text != nullptr) title = text;
    SysFreeString(text);
  }
  // The top-level page's links to sound and video files are the list's
  // titles, there before the caption tells how many were found.
  if (frameName.IsEmpty() && document != nullptr) {
    // The titles go to the list first, because DocumentComplete below calls PageComplete on it.
    CWebBrowserLinkList links;
    CollectPageLinks(document, links);
    m_linkList.ShowPageTitles(links);
  }
  DocumentComplete(url, frameName, title);
}

void CTabViewOnline::ObtainProgress() {
  // The manager gets the address of m_pProgress to fill in. Callers test the pointer afterwards,
  // as it can still be null.
  CProgressManager::GetInstance()->AddElement(&m_pProgress, this);
}

void CTabViewOnline::ReleaseProgress() {
  if (m_pProgress == nullptr) return;
  IProgressElement* element = m_pProgress;
  // The member is cleared before Release, so that anything reaching this page during the call
  // finds no element and can't release it a second time.
  m_pProgress = nullptr;
  element->Release();
}

void CTabViewOnline::OnBeforeNavigate(CWebBrowser2*, const OvOSAL::OvURL& address, bool& cancel) {
  const wchar_t* url = address;
  // A cancelled navigation and the offline page get no progress element. Progress events that
  // follow find a null pointer and are ignored, unless an element is still held from elsewhere.
  if (cancel || Contains(url, L"NoConnection.html") || CWebBrowser2::IsOfflinePageAddress(url)) return;
  ObtainProgress();
  if (m_pProgress == nullptr) return;
  CString text;
  text.Format(PageText(IDS_LOADING_PAGE), url != nullptr ? url : L"");
  m_pProgress->SetText(OvOSAL::OvString(static_cast<LPCWSTR>(text)));
}

void CTabViewOnline::OnProgressChange(CWebBrowser2*, float percent, bool finished) {
  if (m_pProgress == nullptr) return;
  if (finished)
    ReleaseProgress();
  else
    m_pProgress->SetPercent(percent);
}

void CTabViewOnline::ShowBrowserMenu(int x, int y, const wchar_t* url, const wchar_t* title) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  menu.AppendMenu(MF_STRING, ID_ADD_FAVOURITE, L"Akt. Seite zu Favoriten hinzuf\u00fcgen");
  menu.AppendMenu(MF_SEPARATOR, 0, L"");
  menu.AppendMenu(MF_STRING, ID_RELOAD, L"Neu laden");
  // "Verlinkten Inhalt speichern als ..." is not offered: nothing is downloaded here.
  const UINT chosen = ContextMenuRunner() != nullptr ? ContextMenuRunner()(menu, this, x, y) : 0;
  menu.DestroyMenu();
  if (chosen == ID_ADD_FAVOURITE) {
    const CString address = url != nullptr ? url : L"";
    CString name = title != nullptr ? title : L"";
    // The favourite's name is the title handed in, failing that the browser's current document
    // title, and failing that the address.
    if (name.IsEmpty()) name = static_cast<LPCWSTR>(m_browserDlg.GetDocumentTitle());
    if (name.IsEmpty()) name = address;
    CWebBrowserLink link;
    link.SetURL(address);
    link.SetTitle(name);
    CWebBrowserStatus::GetInstance()->AddFavorite(link);
  } else if (chosen == ID_RELOAD) {
    m_browserDlg.Refresh();
    ++g_crmGUI_Online_Reload;
  }
}

void CTabViewOnline::OnContextMenu(CWebBrowser2* browser, int x, int y, IHTMLElement*, IDispatch*) {
  if (browser == nullptr) return;
  const OvOSAL::OvString url = browser->GetLocationURL();
  const OvOSAL::OvString title = browser->GetDocumentTitle();
  ShowBrowserMenu(x, y, url, title);
}

// ---- download events (any thread) ----------------------------------------------------------------

void CTabViewOnline::OnDownloadStarted(CWebBrowserStatus*, const CWebBrowserLink& link) {
  {
    OvOSAL::OvCriticalSectionLock lock(m_lock);
    // Queued apart from m_downloads, which gets the link when the GUI thread runs eTaskAdded.
    m_added.Links().push_back(link);
  }
  // Posted after the block above has released the lock: OnSynchronize takes the same lock, so the
  // GUI thread would otherwise have to wait for this one.
  InvokeInGUIThread(eTaskAdded);
}

void CTabViewOnline::OnDownloadProgress(CWebBrowserStatus*, const CWebBrowserLink& link, float,
                                        unsigned long long received, unsigned long long total) {
  // One progress task at a time: events while one waits are dropped.
  if (m_bProgressPending.exchange(true)) return;
  {
    OvOSAL::OvCriticalSectionLock lock(m_lock);
    // Links are matched by their GUID. One still waiting in m_added is not found here, and its
    // figures come with a later event.
    for (CWebBrowserLink& entry : m_downloads.Links())
      if (entry.GetGuid() == link.GetGuid()) {
        entry.m_value1 = Clamp(total);
        entry.m_value2 = Clamp(received);
        break;
      }
  }
  // If no task could be posted, nothing would clear the flag and all later progress would be
  // dropped, so it is cleared here.
  if (!InvokeInGUIThread(eTaskProgress)) m_bProgressPending = false;
}

void CTabViewOnline::OnDownloadEnded(CWebBrowserStatus*, const CWebBrowserLink& link, bool, const std::wstring&) {
  {
    OvOSAL::OvCriticalSectionLock lock(m_lock);
    m_finished.Links().push_back(link);
  }
  InvokeInGUIThread(eTaskFinished);
}

size_t CTabViewOnline::GetDownloadCount() {
  OvOSAL::OvCriticalSectionLock lock(m_lock);
  return m_downloads.Links().size();
}

void CTabViewOnline::OnSynchronize(DWORD task) {
  // Held for the whole task, because each of the three cases reads or changes the link lists.
  OvOSAL::OvCriticalSectionLock lock(m_lock);
  switch (task) {
    case eTaskProgress: {
      unsigned long long total = 0, received = 0;
      for (const CWebBrowserLink& entry : m_downloads.Links()) {
        total += static_cast<unsigned long long>(std::max(0, entry.m_value1));
        received += static_cast<unsigned long long>(std::max(0, entry.m_value2));
      }
      // Summed over all running downloads, so large files weigh more: 300 of 1000 and 100 of 3000
      // bytes give 400 * 100 / 4000 = 10.00% and 2 files. With no total known yet it shows 0
      // instead of dividing by zero.
      const float percent =
          total == 0 ? 0.0f : static_cast<float>(static_cast<double>(received) * 100.0 / static_cast<double>(total));
      CString text;
      text.Format(PageText(IDS_DOWNLOAD), static_cast<double>(percent), static_cast<int>(m_downloads.Links().size()));
      // A page that completed in the meantime may have released the shared element, so it is asked
      // for with each progress task.
      ObtainProgress();
      if (m_pProgress != nullptr) {
        m_pProgress->SetText(OvOSAL::OvString(static_cast<LPCWSTR>(text)));
        m_pProgress->SetPercent(percent);
      }
      // Reopens the way for the next progress event, now that this one's figures are on display.
      m_bProgressPending = false;
      break;
    }
    case eTaskAdded:
      // Empties the whole queue, so one task can serve several started downloads; the tasks posted
      // for the others then find nothing to do.
      while (!m_added.Links().empty()) {
        m_downloads.Links().push_back(m_added.Links().front());
        m_added.Links().pop_front();
      }
      break;
    case eTaskFinished:
      while (!m_finished.Links().empty()) {
        // The GUID is copied before pop_front destroys the link it comes from. Only m_downloads is
        // searched, so the download's added task has to run before its finished one.
        const CGuid guid = m_finished.Links().front().GetGuid();
        m_finished.Links().pop_front();
        auto& links = m_downloads.Links();
        links.erase(std::remove_if(links.begin(), links.end(),
                                   [&](const CWebBrowserLink& entry) { return entry.GetGuid() == guid; }),
                    links.end());
      }
      // The element goes with the last download; while others are running it stays.
      if (m_downloads.Links().empty() && m_pProgress != nullptr) {
        m_pProgress->SetPercent(100.0f);
        ReleaseProgress();
      }
      break;
    default:
      break;
  }
}

// ---- the link list -------------------------------------------------------------------------------

void CTabViewOnline::ShowWebLinkList(bool expanded) {
  // Noted even when the splitter has no window yet. PlaceControls reads it to unfold the list
  // later, once the page is large enough.
  m_bLinkListExpanded = expanded;
  if (m_splitter.GetSafeHwnd() == nullptr) return;
  // After a size change the splitter lays its panes out a moment later:
  // the panes take the window's present height first, so that the list's
  // height is measured against it (the browser takes the difference).
  RECT client{};
  m_splitter.GetClientRect(&client);
  COvSplitterPaneGeometry& geometry = m_splitter.Geometry(1);
  const float available = static_cast<float>(client.bottom - client.top - geometry.splitterWidth);
  // The browser pane gets what the list leaves: a splitter 400 high with a bar of 5 and a list of
  // 160 gives it 235. If that would fall below its minimum, the geometry stays as it is.
  if (available > geometry.second + static_cast<float>(geometry.minFirst))
    geometry.first = available - geometry.second;
  int size = m_splitter.GetMinSize(true);
  if (expanded) {
    RECT list{};
    if (m_linkList.GetSafeHwnd() != nullptr) m_linkList.GetWindowRect(&list);
    // The largest of minimum, present window height and remembered height wins: with 24, 24 and
    // 220 the list opens to 220.
    size = std::max({size, static_cast<int>(list.bottom - list.top), static_cast<int>(m_nLinkListHeight)});
    // A list that never had more than its caption line (a first start, a
    // page that kept it collapsed) unfolds to the height it starts with.
    if (size <= std::max(m_splitter.GetMinSize(true), CWebLinkListDlg::kCaptionHeight)) size = kFirstLinkListHeight;
  } else if (m_splitter.GetPaneSize(true) > static_cast<int>(m_nLinkListHeight)) {
    // When collapsing, the present height is kept if it is larger: a pane of 250 replaces a
    // remembered 220, while one of 100 leaves the 220 for the next unfolding.
    m_nLinkListHeight = static_cast<unsigned>(m_splitter.GetPaneSize(true));
  }
  m_splitter.SetSplitPos(true, size);
  if (size > static_cast<int>(m_nLinkListHeight)) m_nLinkListHeight = static_cast<unsigned>(size);
}

void CTabViewOnline::OnWebLinkSelectionChanged(CJorvoBaseListbox* list, IPlaylist* playlist) {
  CListenerAccu<ITabView>::CGuardedWalk walk(*this);
  // Passes the title list's selection on to the listeners of this page, which see it as an
  // activated list.
  for (ITabView* listener : walk) listener->OnListActivated(list, playlist);
}
