#include "mainwindow/JorvoGUISonvera.h"

#include <atomic>

#include "mainwindow/detail/PanePlaceholder.h"
#include "skin/controls/Menu.h"

using mainwindow_detail::CPanePlaceholder;

namespace {
std::atomic<LibrarySearchRunner> g_searchRunner{nullptr};
}  // namespace

LibrarySearchRunner SetLibrarySearchRunner(LibrarySearchRunner runner) { return g_searchRunner.exchange(runner); }

CJorvoGUI_Sonvera::CJorvoGUI_Sonvera()
    : CGUIBase_TabView(IDD, nullptr), m_pSecondTabContainer(std::make_unique<CPanePlaceholder>(L"Playliste")) {}

CJorvoGUI_Sonvera::~CJorvoGUI_Sonvera() = default;

CWnd* CJorvoGUI_Sonvera::GetSecondTabContainer() { return m_pSecondTabContainer.get(); }

BOOL CJorvoGUI_Sonvera::OnInitDialog() {
  const BOOL answer = CGUIBase_TabView::OnInitDialog();
  if (CWnd* tree = GetNavigatorTreeContainer(); tree->GetSafeHwnd() != nullptr) tree->ShowWindow(SW_SHOW);

  // The content half: the second splitter above the transport console.
  CContainerDlg& content = GetTabAndConsoleContainer();
  content.AddChildDialog(&m_secondSplitter, L"IDD_TABCONTAINER", kIdSecondSplitter);
  content.AddChildDialog(GetTransportConsole(), L"IDD_TRANSPORT_CONSOLE", kIdTransportConsole);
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
  RECT empty = {0, 0, 100, 100};
  m_pSecondTabContainer->Make(this, kIdSecondTabContainer, empty);
  if (m_secondSplitter.GetSafeHwnd() != nullptr) {
    LoadSplitterState(m_secondSplitter, L"MainSplitterSecond");
    m_secondSplitter.SetPanes(GetTabContainer(), m_pSecondTabContainer.get());
  }
  ApplyWindowRegion();
  return answer;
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
  const bool hidden = m_secondSplitter.GetHiddenPane() != -1;
  m_secondSplitter.SetHiddenPane(hidden ? -1 : 1);
  if (!m_bQuietToggle) CountGuiUsage(hidden ? L"Playlist_Open" : L"Playlist_Close");
}

bool CJorvoGUI_Sonvera::SearchText(const wchar_t* text) {
  LibrarySearchRunner runner = g_searchRunner.load();
  if (runner == nullptr || text == nullptr) return false;
  CLibrarySearchRequest request;
  request.text = text;
  return runner(request);
}

void CJorvoGUI_Sonvera::OnDestroy() {
  SaveSplitterState(m_secondSplitter, L"MainSplitterSecond");
  CGUIBase_TabView::OnDestroy();
}
