/*
 * Adds a second splitter and a second tab container to the tab-view layer and decides, for each
 * question about views, playlists, history or focus, which container answers. OnInitDialog nests
 * the panes and restores their state; afterwards the splitter's hidden pane is the state the other
 * methods share: -1 while both containers show, 1 while the second is hidden. TogglePane(0) flips
 * between the two, so callers that only want to open the pane test for -1 first. Library searches
 * leave through a runner installed from outside.
 */
#include "mainwindow/JorvoGUISonvera.h"

#include <atomic>

#include "mainwindow/MainWindowPanes.h"
#include "skin/controls/Menu.h"
#include "views/core/BFITabView.h"

namespace {
std::atomic<LibrarySearchRunner> g_searchRunner{nullptr};
}  // namespace

// Hands back the former runner, so a caller can put it back later.
LibrarySearchRunner SetLibrarySearchRunner(LibrarySearchRunner runner) { return g_searchRunner.exchange(runner); }

CJorvoGUI_Sonvera::CJorvoGUI_Sonvera()
    : CGUIBase_TabView(IDD, nullptr),
      m_pSecondTabContainer(MakeMainWindowPane(EMainWindowPane::SecondTabContainer, *this, L"Playliste")) {}

CJorvoGUI_Sonvera::~CJorvoGUI_Sonvera() {
  // The second tab container's window goes before the splitter that holds it.
  m_pSecondTabContainer.reset();
}

CWnd* CJorvoGUI_Sonvera::GetSecondTabContainer() { return m_pSecondTabContainer->GetWnd(); }

BOOL CJorvoGUI_Sonvera::OnInitDialog() {
  const BOOL answer = CGUIBase_TabView::OnInitDialog();
  if (CWnd* tree = GetNavigatorTreeContainer(); tree->GetSafeHwnd() != nullptr) tree->ShowWindow(SW_SHOW);

  // The content half: the second splitter above the transport console.
  CContainerDlg& content = GetTabAndConsoleContainer();
  content.AddChildDialog(&m_secondSplitter, L"IDD_TABCONTAINER", kIdSecondSplitter);
  content.AddChildDialog(GetTransportConsole(), L"IDD_TRANSPORT_CONSOLE", kIdTransportConsole);
  // A container that already has a window is not created again.
  if (content.GetSafeHwnd() == nullptr && content.Create(kIdTabAndConsoleContainer, this))
    content.ShowWindow(SW_SHOW);

  // The navigator half: the cover splitter with the tree container and the
  // cover preview.
  CContainerDlg& navigator = GetNavigatorContainerDlg();
  navigator.AddChildDialog(&GetCoverSplitter(), L"IDC_COVER_SPLITTER", kIdCoverSplitter);
  if (navigator.GetSafeHwnd() == nullptr && navigator.Create(kIdNavigatorContainer, this))
    navigator.ShowWindow(SW_SHOW);

  if (m_splitterFrame.GetSafeHwnd() != nullptr) {
    LoadSplitterState(m_splitterFrame, L"MainSplitter");
    m_splitterFrame.SetPanes(&navigator, &content);
  }
  // The second tab container, which follows tree 1 from now on.
  RECT empty = {0, 0, 100, 100};
  m_pSecondTabContainer->Make(this, kIdSecondTabContainer, empty);
  if (m_secondSplitter.GetSafeHwnd() != nullptr) {
    LoadSplitterState(m_secondSplitter, L"MainSplitterSecond");
    m_secondSplitter.SetPanes(GetTabContainer(), GetSecondTabContainer());
  }
  // Tree 1's state: a node it chooses shows the second tab container, but
  // the pane the splitter kept hidden stays hidden.
  IMainWindowPane* trees = GetNavigatorPane();
  // Read before the load: a node selected during it can reach OnNavigatorSelectionChanged, which
  // sets the pane to -1 and would lose the stored value.
  const int hidden = m_secondSplitter.GetHiddenPane();
  if (trees != nullptr) trees->LoadSecondTreeState();
  if (m_secondSplitter.GetSafeHwnd() != nullptr) m_secondSplitter.SetHiddenPane(hidden);
  // Without a chosen node tree 1 takes its initial one, and the console's
  // playlist toggle runs once (so a first start shows one tab container).
  if (trees != nullptr && trees->SelectSecondTreeDefault()) TogglePane(0);
  ApplyWindowRegion();
  return answer;
}

void CJorvoGUI_Sonvera::OnNavigatorSelectionChanged(int tree) {
  // Tree 0 never opens the pane. The test for -1 is needed because TogglePane flips: with both
  // containers showing, the call below would hide the second one.
  if (tree != 1 || m_secondSplitter.GetSafeHwnd() == nullptr || m_secondSplitter.GetHiddenPane() == -1) return;
  // The program opens the pane here, not the playlist button, so it must not count as usage.
  m_bQuietToggle = true;
  TogglePane(0);
  m_bQuietToggle = false;
}

bool CJorvoGUI_Sonvera::RestoreHistoryItem(CBrowseFileInfo* entry) {
  if (dynamic_cast<CBFITabView*>(entry) == nullptr) return false;
  IMainWindowPane* trees = GetNavigatorPane();
  // Tree 1 is asked first; an entry it does not take goes to the base layer and the first
  // container.
  if (trees == nullptr || m_pSecondTabContainer == nullptr || !trees->TakeHistoryItem(1, entry))
    return CGUIBase_TabView::RestoreHistoryItem(entry);
  const bool restored = m_pSecondTabContainer->BrowseTo(entry);
  // The pane is opened whether or not the browse succeeded; only the answer tells the two apart.
  if (m_secondSplitter.GetSafeHwnd() != nullptr && m_secondSplitter.GetHiddenPane() != -1) {
    m_bQuietToggle = true;
    TogglePane(0);
    m_bQuietToggle = false;
  }
  return restored;
}

// Unlike GetViewMenuFlags, this also finds a list while the second container is hidden.
CWnd* CJorvoGUI_Sonvera::GetView(int id) {
  if (CWnd* view = CGUIBase_TabView::GetView(id)) return view;
  return m_pSecondTabContainer != nullptr ? m_pSecondTabContainer->GetListView(id) : nullptr;
}

IPlaylist* CJorvoGUI_Sonvera::GetPlaylistOfView(int id) {
  if (IPlaylist* list = CGUIBase_TabView::GetPlaylistOfView(id)) return list;
  return m_pSecondTabContainer != nullptr ? m_pSecondTabContainer->GetListPlaylist(id) : nullptr;
}

CContentView* CJorvoGUI_Sonvera::GetCurrentContentView() {
  // A hidden second tab container has no current view.
  if (m_secondSplitter.GetSafeHwnd() == nullptr || m_secondSplitter.GetHiddenPane() == 1)
    return CGUIBase_TabView::GetCurrentContentView();
  HWND second = GetSecondTabContainer()->GetSafeHwnd();
  IMainWindowPane* trees = GetNavigatorPane();
  // Climbs from the focused window through its parents. Focus in a control deep inside the second
  // container ends at that container's handle; when this window or the top is reached without a
  // match, the first container answers.
  for (HWND at = ::GetFocus(); at != nullptr && at != GetSafeHwnd(); at = ::GetParent(at)) {
    if (second != nullptr && at == second) return m_pSecondTabContainer->GetCurrentContentView();
    const int tree = trees != nullptr ? trees->GetTreeOfWindow(at) : -1;
    if (tree == 1) return m_pSecondTabContainer->GetCurrentContentView();
    // Tree 0 belongs to the first container, so climbing further is pointless.
    if (tree == 0) break;
  }
  return CGUIBase_TabView::GetCurrentContentView();
}

int CJorvoGUI_Sonvera::GetViewMenuFlags() {
  int flags = 0;
  // The flags are joined with OR, so a list in either container is enough to keep its menu entry.
  auto add = [&flags](IMainWindowPane* pane) {
    if (pane == nullptr) return;
    if (pane->GetListView(kViewExplorer) != nullptr) flags |= kViewMenuExplorer;
    if (pane->GetListView(kViewMainPlaylist) != nullptr) flags |= kViewMenuPlaylist;
  };
  add(GetTabContainerPane());
  if (m_secondSplitter.GetSafeHwnd() == nullptr || m_secondSplitter.GetHiddenPane() != 1)
    add(m_pSecondTabContainer.get());
  return flags;
}

void CJorvoGUI_Sonvera::UpdateViewMenu(COV_Menu* menu) {
  if (menu == nullptr) return;
  menu->CheckMenuItem(kCmdSecondPane,
                      MF_BYCOMMAND | (m_secondSplitter.GetHiddenPane() == -1 ? MF_CHECKED : MF_UNCHECKED));
  CGUIBase_TabView::UpdateViewMenu(menu);
}

void CJorvoGUI_Sonvera::OnInterfaceShown() {
  if (m_secondSplitter.GetSafeHwnd() != nullptr) m_secondSplitter.Relayout();
  CGUIBase_TabView::OnInterfaceShown();
}

CWnd* CJorvoGUI_Sonvera::GetNamedControl(const std::wstring& name) {
  if (name == L"IDC_MAIN_SPLITTER_SECOND") return &m_secondSplitter;
  return CGUIBase_TabView::GetNamedControl(name);
}

bool CJorvoGUI_Sonvera::CreateNamedControl(const std::wstring& name, const std::wstring& templateName,
                                           const RECT& rect, BYTE flags, COVIniFileReader* templates, HWND* hwnd,
                                           int* id) {
  if (name == L"IDC_MAIN_SPLITTER_SECOND") {
    // A splitter that already has a window is reused, so a repeated call reports the same handle.
    // If loading fails, hwnd and id are left untouched.
    if (m_secondSplitter.GetSafeHwnd() == nullptr &&
        !m_secondSplitter.LoadSkinSettings(kIdSecondSplitter, this, rect, templateName.c_str(), templates))
      return false;
    if (hwnd != nullptr) *hwnd = m_secondSplitter.GetSafeHwnd();
    if (id != nullptr) *id = kIdSecondSplitter;
    return true;
  }
  return CGUIBase_TabView::CreateNamedControl(name, templateName, rect, flags, templates, hwnd, id);
}

void CJorvoGUI_Sonvera::TogglePane(int which) {
  if (which != 0) {
    CGUIBase_TabView::TogglePane(which);
    return;
  }
  if (m_secondSplitter.GetSafeHwnd() == nullptr) return;
  // Holds the state before the flip, which is why a hidden pane is counted as Playlist_Open.
  const bool hidden = m_secondSplitter.GetHiddenPane() != -1;
  m_secondSplitter.SetHiddenPane(hidden ? -1 : 1);
  if (!m_bQuietToggle) CountGuiUsage(hidden ? L"Playlist_Open" : L"Playlist_Close");
}

bool CJorvoGUI_Sonvera::SearchText(const wchar_t* text) {
  LibrarySearchRunner runner = g_searchRunner.load();
  // Only a null text is refused here; an empty one is passed to the runner, with the request's
  // default column and list.
  if (runner == nullptr || text == nullptr) return false;
  CLibrarySearchRequest request;
  request.text = text;
  return runner(request);
}

// Windows sends WM_DESTROY to a parent before its children, so the container and the splitter can
// still be asked for their state here.
void CJorvoGUI_Sonvera::OnDestroy() {
  // The second tab container keeps its state while its window still exists.
  if (m_pSecondTabContainer->GetWnd()->GetSafeHwnd() != nullptr) m_pSecondTabContainer->OnOwnerDestroy();
  SaveSplitterState(m_secondSplitter, L"MainSplitterSecond");
  CGUIBase_TabView::OnDestroy();
}
