#include "navigation/tabs/TabViewFV.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <vector>

#include "appgui/KeyboardHandlerBase.h"
#include "appgui/ListColumnTable.h"
#include "mainwindow/GUIPlaylist.h"
#include "media/FileInfo.h"
#include "mainwindow/JorvoMain.h"
#include "navigation/navigator/NavigatorTreeNode.h"
#include "views/core/FTFVCoreBrowseInfo.h"
#include "views/core/FVCore.h"
#include "views/lists/DBVFilesListbox.h"
#include "views/lists/FVFileItem.h"
#include "views/lists/FVFilesListbox.h"

namespace {

// The list's columns: id and width (title, artist, album, genre, size).
constexpr CTabView::ListColumn kColumns[] = {{1, 220}, {0, 160}, {3, 160}, {6, 90}, {10, 80}};

constexpr int kBarHeight = 28;
constexpr int kStatusHeight = 22;
constexpr int kFilterHeight = 180;
constexpr int kMargin = 6;

}  // namespace

BEGIN_MESSAGE_MAP(CTabViewFV, CTabView)
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_EN_CHANGE(CTabViewFV::IDC_SEARCH_PATH, OnSearchChangedMsg)
  ON_EN_KILLFOCUS(CTabViewFV::IDC_SEARCH_PATH, OnSearchKillFocusMsg)
  ON_EN_SETFOCUS(CTabViewFV::IDC_SEARCH_PATH, OnSearchSetFocusMsg)
  ON_BN_CLICKED(CTabViewFV::IDC_BTN_FILTER, OnFilterButton)
  ON_BN_CLICKED(CTabViewFV::IDC_BTN_CLEAR_SEARCH, OnClearSearchMsg)
  ON_BN_CLICKED(CTabViewFV::IDC_BTN_VIEWLIST, OnViewListMsg)
  ON_BN_CLICKED(CTabViewFV::IDC_BTN_VIEWCOVER, OnViewCoverMsg)
END_MESSAGE_MAP()

CTabViewFV::CTabViewFV(CFVCombinedCore* combined, CFTFVCore* core, IBrowseHistoryListener* owner, CWnd* parent,
                       CNavigatorTreeNode* node, UINT templateId)
    : CTabView(owner, templateId, parent), m_pCombined(combined), m_pCore(core), m_filterPane(core), m_pNode(node) {
  m_filterPane.AddListener(this);
  SetPageName(L"CTabViewFV");
  // Genre, artist and album: the core's first three filters.
  m_strVerticalFilters = L"59490;33452;59488";
}

CTabViewFV::~CTabViewFV() {
  if (m_pCore != nullptr) m_pCore->RemoveListener(this);
  m_filterPane.RemoveListener(this);
  if (m_pList != nullptr) {
    m_pList->RemoveListener(static_cast<COV_Listener*>(&m_listEvents));
    if (CActiveKeyTragetAggregator* keys = m_pList->GetAggregator()) keys->RemoveTarget(m_pList);
    if (m_pList->GetSafeHwnd() != nullptr) m_pList->DestroyWindow();
    m_pList->Release();
  }
  if (m_pCurrent != nullptr) m_pCurrent->Release();
}

BOOL CTabViewFV::OnInitDialog() {
  m_bInitialising = true;
  const BOOL result = CTabView::OnInitDialog();
  // The bar and the status line are made here rather than by the layout, so
  // that they show with any skin.
  const RECT none{0, 0, 0, 0};
  m_search.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, none, this, IDC_SEARCH_PATH);
  m_btnClear.Create(L"x", none, this, IDC_BTN_CLEAR_SEARCH);
  m_btnList.Create(L"Liste", CPageCheckButton::eRadio, none, this, IDC_BTN_VIEWLIST, WS_GROUP);
  m_btnCover.Create(L"Cover", CPageCheckButton::eRadio, none, this, IDC_BTN_VIEWCOVER);
  m_btnFilter.Create(L"Filter", CPageCheckButton::eCheckBox, none, this, IDC_BTN_FILTER);
  m_status.Create(L"", WS_CHILD | WS_VISIBLE | SS_LEFT, none, this, IDC_STC_STATUS_BAR);
  m_btnList.SetCheck(m_nViewMode == eViewList ? 1 : 0);
  m_btnCover.SetCheck(m_nViewMode == eViewCover ? 1 : 0);
  CreateList();
  if (m_filterPane.Create(CFTFVFilterDlg::IDD, this)) m_filterPane.ShowWindow(SW_HIDE);
  ConnectCore();
  PlaceControls();
  m_bInitialising = false;
  return result;
}

void CTabViewFV::ConnectCore() {
  if (m_filterPane.GetSafeHwnd() != nullptr) {
    std::vector<CFTFVFilterDefinition*> available;
    if (m_pCore != nullptr)
      for (int i = 0; i < 3; ++i)
        if (CFTFVFilterDefinition* definition = m_pCore->GetFilterDefinition(i)) available.push_back(definition);
    m_filterPane.SetAvailableFilters(available);
    m_filterPane.ApplyConfiguration(m_strVerticalFilters);
  }
  if (m_pCore == nullptr) return;
  m_pCore->AddListener(this);
  if (m_pList != nullptr && m_pCombined != nullptr) m_pCombined->ShowInList(m_pCore, &m_managed, nullptr);
  else if (m_pList != nullptr) m_pCore->AttachContentView(m_pList);
  AttachFilterList();
  const int mode = m_nViewMode;
  m_nPreviousViewMode = -1;
  m_nViewMode = mode;
  ApplyViewMode();
  m_nPreviousViewMode = mode;
}

bool CTabViewFV::AttachCore(CFVCombinedCore* combined, CFTFVCore* core) {
  if (m_pCore != nullptr || core == nullptr) return false;
  m_pCombined = combined;
  m_pCore = core;
  m_filterPane.SetCore(core);
  if (GetSafeHwnd() == nullptr) return true;  // the window's set-up connects it
  const bool initialising = m_bInitialising;
  m_bInitialising = true;
  ConnectCore();
  m_bInitialising = initialising;
  // What the node keeps (a search, filters) applies to the new core; the
  // entry is recorded once the page is the one shown.
  if (auto* library = dynamic_cast<CNavigatorTreeFTFVNode*>(m_pNode))
    if (CFTFVCoreBrowseInfo* entry = library->GetBrowseInfo()) RestoreBrowseInfo(entry);
  if (IsWindowVisible()) Browse(nullptr, true);
  UpdateStatus();
  return true;
}

// The library's own list: titles dragged out of it, files dropped into
// the library, the album lookup's result and the similarity column.
CFVFilesListbox* CTabViewFV::NewList() { return new CDBVFilesListbox(); }

void CTabViewFV::SetUpList(CFVFilesListbox* list) {
  list->SetViewType(CFVFilesListbox::kDetailsView);
  // The header shows the column kinds' texts.
  AddListColumns(list, kColumns);
}

void CTabViewFV::CreateList() {
  CFVFilesListbox* list = NewList();
  if (list == nullptr) return;
  list->AddRef();
  if (list->Create(this, GetListId(), 0, 0, 10, 10) != 0) {
    list->Release();
    return;
  }
  SetUpList(list);
  // The rows' look (font, colours) from the page's layout file, as the
  // library list's own layout names it.
  list->ApplyLayoutLook(*this, L"IDC_MYLIST_DBV_FILES");
  list->AddListener(static_cast<COV_Listener*>(&m_listEvents));
  m_pList = list;
  // The list takes the window's keys (the arrows, Page Up and Down, Home
  // and End, the edit keys) while it is the active target: a click on it
  // makes it so. Without this a key bound to a command (Page Down skips to
  // the next title) never reached the list.
  if (CKeyboardHandlerBase* keys = GetKeyboardHandler()) keys->AddTarget(list, kKeyboardPriority);
}

void CTabViewFV::ActivateListItem(COV_OVTLCViewItem* item) {
  IJorvoPlayback* playback = CJorvoMain::GetInstance()->GetPlayback();
  if (item == nullptr || m_pList == nullptr || playback == nullptr) return;
  m_pList->SetCurrentItem(item);
  playback->PlayFocusedTitle(static_cast<IPlaylist*>(m_pList), 0);
}

bool CTabViewFV::ListEvents::OnDoubleClick(COV_Sender&, COV_OVTLCViewItem* item, POINT) {
  m_page.ActivateListItem(item);
  return false;
}

namespace {
std::atomic<SelectedTitleFollower> g_selectedTitleFollower{nullptr};
}  // namespace

SelectedTitleFollower SetSelectedTitleFollower(SelectedTitleFollower follower) {
  return g_selectedTitleFollower.exchange(follower);
}

bool CTabViewFV::ListEvents::OnSelectionChanged(COV_Sender&, int kind) {
  SelectedTitleFollower follower = g_selectedTitleFollower.load();
  if (kind == 0 || follower == nullptr || m_page.m_pList == nullptr) return false;
  auto* item = dynamic_cast<CFVFileItem*>(m_page.m_pList->GetFirstSelectedItem());
  if (item == nullptr) return false;
  if (CFileInfo* record = item->GetFileInfo(true)) {
    follower(*record);
    record->Release();
  }
  return false;
}

void CTabViewFV::OnDestroy() {
  // The core's items are its own: it leaves the list before the list goes.
  if (m_pCore != nullptr && m_pList != nullptr && m_pCore->GetContentView() == m_pList) m_pCore->DetachContentView();
  CTabView::OnDestroy();
}

void CTabViewFV::OnSize(UINT type, int cx, int cy) {
  CTabView::OnSize(type, cx, cy);
  PlaceControls();
}

void CTabViewFV::PlaceControls() {
  if (m_search.GetSafeHwnd() == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  int x = kMargin;
  const int y = 3, h = kBarHeight - 6;
  m_search.MoveWindow(x, y, 240, h);
  x += 240 + 2;
  m_btnClear.MoveWindow(x, y, h, h);
  x += h + 3 * kMargin;
  m_btnList.MoveWindow(x, y, 64, h);
  x += 64 + kMargin;
  m_btnCover.MoveWindow(x, y, 64, h);
  x += 64 + kMargin;
  m_btnFilter.MoveWindow(x, y, 64, h);
  m_status.MoveWindow(kMargin, height - kStatusHeight, width - 2 * kMargin, kStatusHeight);
  int top = kBarHeight;
  const int bottom = height - kStatusHeight;
  if (m_bFilterShown && m_filterPane.GetSafeHwnd() != nullptr) {
    const int filterHeight = std::min(kFilterHeight, std::max(0, (bottom - top) / 2));
    m_filterPane.MoveWindow(0, top, width, filterHeight);
    top += filterHeight;
  }
  // A list that another window borrowed (the touch form) is placed there.
  if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr &&
      ::GetParent(m_pList->GetSafeHwnd()) == GetSafeHwnd())
    m_pList->MoveWindow(0, top, width, std::max(0, bottom - top));
}

CJorvoBaseListbox* CTabViewFV::GetListbox(int listId) {
  return m_pList != nullptr && listId == GetListId() ? m_pList : nullptr;
}

IPlaylist* CTabViewFV::GetPlaylist(int listId) {
  return m_pList != nullptr && listId == GetListId() ? static_cast<IPlaylist*>(m_pList) : nullptr;
}

CContentView* CTabViewFV::GetContentView() {
  return (m_nViewMode == eViewList || m_nViewMode == eViewCover) ? m_pList : nullptr;
}

IFTFVContentView* CTabViewFV::ManagedList::GetContentView() { return m_page.m_pList; }

CActiveKeyboardTarget* CTabViewFV::ManagedList::GetKeyboardTarget() { return m_page.m_pList; }

void CTabViewFV::ManagedList::ShowList(bool show) {
  if (m_page.m_pList == nullptr || m_page.m_pList->GetSafeHwnd() == nullptr) return;
  m_page.m_pList->ShowWindow(show ? SW_SHOW : SW_HIDE);
  // The rows are drawn by the list's view, a window of its own beside the
  // box: left shown, it would lie over whatever takes the list's place and
  // take its mouse input.
  if (HWND view = m_page.m_pList->GetViewHwnd()) ::ShowWindow(view, show ? SW_SHOW : SW_HIDE);
}

bool CTabViewFV::FocusSearch() {
  if (m_search.GetSafeHwnd() == nullptr) return false;
  m_search.SetFocus();
  return true;
}

void CTabViewFV::ShowNode(CNavigatorTreeNode* node) {
  m_bInitialising = true;
  // The container makes the page before it knows the node: the node shown
  // last receives the recorded entries.
  if (node != nullptr) m_pNode = node;
  if (auto* library = dynamic_cast<CNavigatorTreeFTFVNode*>(node))
    if (CFTFVCoreBrowseInfo* entry = library->GetBrowseInfo()) RestoreBrowseInfo(entry);
  Browse(nullptr, true);
  m_bInitialising = false;
}

void CTabViewFV::Browse(CFTFVCoreBrowseInfo* entry, bool addToHistory) {
  if (m_nRestoring != 0 || m_pCore == nullptr) return;
  CFTFVCoreBrowseInfo* made = nullptr;
  if (entry == nullptr) {
    const int columns = m_bFilterShown ? m_pCore->GetShownFilterCount() : 0;
    made = new CFTFVCoreBrowseInfo(this, kLibraryListId, columns, nullptr);
    made->AddRef();
    entry = made;
  }
  if (m_pCurrent != nullptr && !m_pCurrent->GetDisplayName().IsEmpty())
    entry->SetText(m_pCurrent->GetDisplayName());
  entry->SetFilterSplitterOrientation(1);
  if (m_bFilterShown) entry->SetFilterConfiguration(m_filterPane.GetConfiguration());
  if (m_pCore->StoreBrowseInfo(entry)) {
    if (addToHistory) AddToHistory(entry);
    entry->AddRef();
    if (m_pCurrent != nullptr) m_pCurrent->Release();
    m_pCurrent = entry;
    if (auto* library = dynamic_cast<CNavigatorTreeFTFVNode*>(m_pNode)) library->SetBrowseInfo(entry);
  }
  if (made != nullptr) made->Release();
}

void CTabViewFV::RestoreBrowseInfo(CBFITabView* base) {
  auto* entry = dynamic_cast<CFTFVCoreBrowseInfo*>(base);
  if (entry == nullptr || m_pCore == nullptr) return;
  m_nRestoring = 1;
  entry->AddRef();
  if (m_pCurrent != nullptr) m_pCurrent->Release();
  m_pCurrent = entry;
  if (m_bFilterShown != entry->HasSelections()) ToggleFilterPane();
  if (entry->HasSelections() && m_filterPane.ApplyConfiguration(entry->GetFilterConfiguration())) {
    AttachFilterList();
    m_strVerticalFilters = entry->GetFilterConfiguration();
  }
  m_pCore->RestoreBrowseInfo(entry);
  // The search field shows the restored search.
  m_strSearch = m_pCore->GetFullText();
  m_bSetting = true;
  if (m_search.GetSafeHwnd() != nullptr) m_search.SetWindowText(m_strSearch);
  m_bSetting = false;
  m_nRestoring = 0;
}

void CTabViewFV::OnSearchChanged() {
  if (m_bSetting || m_search.GetSafeHwnd() == nullptr) return;
  CString text;
  m_search.GetWindowText(text);
  m_strSearch = static_cast<const wchar_t*>(text);
  // Only what the user types searches: text the program puts into the field
  // while it has no focus starts nothing.
  if (CWnd::GetFocus() == &m_search || (CWnd::GetFocus() != nullptr && CWnd::GetFocus()->GetSafeHwnd() == m_search.GetSafeHwnd())) {
    if (m_pCore != nullptr) m_pCore->SetFullText(m_strSearch);
    Browse(nullptr, false);
  }
}

void CTabViewFV::OnSearchKillFocus() { Browse(nullptr, true); }

void CTabViewFV::OnSearchSetFocus() {}

void CTabViewFV::OnClearSearch() {
  m_strSearch.Empty();
  m_bSetting = true;
  if (m_search.GetSafeHwnd() != nullptr) m_search.SetWindowText(L"");
  m_bSetting = false;
  if (m_pCore != nullptr) m_pCore->SetFullText(L"");
  Browse(nullptr, true);
}

int CTabViewFV::SearchFor(const wchar_t* text) {
  if (m_filterPane.GetSafeHwnd() != nullptr && m_filterPane.SelectArtistValue(text)) {
    if (!m_bFilterShown) ToggleFilterPane();
    return 1;
  }
  m_strSearch = text != nullptr ? text : L"";
  if (m_pCore != nullptr) m_pCore->SetFullText(m_strSearch);
  m_bSetting = true;
  if (m_search.GetSafeHwnd() != nullptr) m_search.SetWindowText(m_strSearch);
  m_bSetting = false;
  return 1;
}

void CTabViewFV::OnViewList() {
  m_nPreviousViewMode = m_nViewMode;
  m_nViewMode = eViewList;
  ApplyViewMode();
}

void CTabViewFV::OnViewCover() {
  m_nPreviousViewMode = m_nViewMode;
  m_nViewMode = eViewCover;
  ApplyViewMode();
}

void CTabViewFV::SetViewMode(int mode) {
  if (mode == eViewList) OnViewList();
  else if (mode == eViewCover) OnViewCover();
  if (m_btnList.GetSafeHwnd() != nullptr) {
    m_btnList.SetCheck(m_nViewMode == eViewList ? 1 : 0);
    m_btnCover.SetCheck(m_nViewMode == eViewCover ? 1 : 0);
  }
}

void CTabViewFV::ApplyViewMode() {
  if (m_nViewMode == m_nPreviousViewMode) return;
  if (m_pList == nullptr && m_pCore == nullptr) {
    m_nViewMode = m_nPreviousViewMode;
    return;
  }
  if (m_nViewMode > eViewCover || m_pList == nullptr) return;
  // Back from the 3D view: the list shows the core again, once the 3D view
  // has let go of it.
  if (m_nPreviousViewMode == eViewPanorama || m_nPreviousViewMode == eViewTouch) {
    if (m_bPanoramaBusy) {
      m_bListReattachPending = true;
    } else if (m_pCore != nullptr) {
      // A core the 3D view never took still fills the list.
      const bool taken = (m_pCombined != nullptr && m_pCombined->GetManagedCore() == m_pCore) ||
                         m_pCore->GetContentView() != static_cast<IFTFVContentView*>(m_pList);
      if (taken && m_pCombined != nullptr) m_pCombined->ShowInList(m_pCore, &m_managed, nullptr);
      m_managed.ShowList(true);
    }
  }
  m_pList->SetCoverMode(m_nViewMode == eViewCover);
}

void CTabViewFV::ToggleFilterPane() {
  if (m_bFilterShown) {
    m_bFilterShown = false;
    if (m_filterPane.GetSafeHwnd() != nullptr) {
      m_filterPane.ResetSelections();
      m_filterPane.ShowWindow(SW_HIDE);
    }
  } else {
    m_bFilterShown = true;
    if (m_filterPane.GetSafeHwnd() != nullptr) m_filterPane.ShowWindow(SW_SHOW);
  }
  if (m_btnFilter.GetSafeHwnd() != nullptr) m_btnFilter.SetCheck(m_bFilterShown ? 1 : 0);
  PlaceControls();
}

void CTabViewFV::SetStatusText(const wchar_t* text) {
  if (m_status.GetSafeHwnd() == nullptr) return;
  m_status.SetWindowText(text != nullptr ? text : L"");
  m_status.Invalidate();
}

OvOSAL::OvString CTabViewFV::GetStatusText() const {
  if (m_status.GetSafeHwnd() == nullptr) return OvOSAL::OvString();
  CString text;
  m_status.GetWindowText(text);
  return OvOSAL::OvString(static_cast<const wchar_t*>(text));
}

void CTabViewFV::AttachFilterList() {
  if (m_pCore == nullptr) return;
  std::vector<CFTFVFilterDefinition*> filters;
  m_filterPane.BuildFilterList(filters);
  m_pCore->AttachFilters(filters);
}

// The count and totals are the core's: while the 3D view holds the core the
// list is empty, yet the page still shows the same titles.
void CTabViewFV::UpdateStatus() {
  if (m_pCore == nullptr) {
    SetStatusText(BuildStatusText(m_pList));
    return;
  }
  const int shown = m_pCore->GetShownVisibleCount();
  ULONGLONG size = 0, lengthMs = 0;
  if (auto* files = dynamic_cast<CFVCore*>(m_pCore)) {
    size = files->GetShownSizeTotal();
    lengthMs = files->GetShownLengthTotal() / 10000;
  }
  SetStatusText(FormatStatusText(shown > 0 ? static_cast<unsigned>(shown) : 0u, size, lengthMs));
}

void CTabViewFV::OnCoreEvent(int, CFTFVCore*) { UpdateStatus(); }

void CTabViewFV::OnLastFilterRemoved() {
  if (m_bFilterShown) ToggleFilterPane();
}

void CTabViewFV::OnFiltersChanged() {
  if (m_pCore != nullptr) AttachFilterList();
  m_strVerticalFilters = m_filterPane.GetConfiguration();
  Browse(nullptr, true);
}
