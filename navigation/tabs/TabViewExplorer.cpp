/*
 * Shows a folder in an explorer list beside a desktop tree and keeps the tree, the history, the
 * start folder and the status line in step with it. Moves from the tree, a double click, the
 * parent button or a history entry end in the list's Navigate or GoUp; the list reports the new
 * folder to OnDirectoryChanged, which updates the rest. Two flags, set just around Navigate, tell
 * that method who asked, so that a move does not echo back. List and tree stay null if their
 * creation fails, so the methods test for them.
 */
#include "navigation/tabs/TabViewExplorer.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <mutex>

#include "appgui/ContainerDlg.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/KeyboardHandlerBase.h"
#include "appgui/ListColumnTable.h"
#include "appgui/MVJorvoItem.h"
#include "images/CoverCache.h"
#include "navigation/tabs/ExplorerTilePictures.h"
#include "media/FileInfo.h"
#include "config/CRMCounterTable.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/resources/StringTable.h"
#include "views/lists/DesktopTreeListbox.h"

namespace {

constexpr int kBarHeight = 28;
constexpr int kStatusHeight = 22;
constexpr int kMargin = 6;
// The history's texts of folders: at most this long, compacted with "...".
constexpr UINT kTextMax = 128;

// The list's view modes of the page's three forms.
constexpr int kListViewMode[] = {6, 1, 5};

// The texts AddPathToHistory shows for the drive list and the work history in place of a path.
const sonvera::win32::StringResource kStrings[] = {
    {CTabViewExplorer::IDS_DRIVE_LIST, L"Arbeitsplatz"},
    {CTabViewExplorer::IDS_WORK_HISTORY, L"Verlauf"},
};

// Each page's constructor calls this; call_once lets only the first call register.
void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

// A text that cannot be loaded from the resources is replaced by the fallback, so the entry still
// gets a name.
OvOSAL::OvString LoadText(UINT id, const wchar_t* fallback) {
  CString text;
  if (!text.LoadString(id)) text = fallback;
  return OvOSAL::OvString(static_cast<const wchar_t*>(text));
}

}  // namespace

// ---- the history entry ----

CBFITabViewExplorer::CBFITabViewExplorer(CTabView* owner, const wchar_t* path, const wchar_t* text)
    : CBFITabView(owner), m_strPath(path != nullptr ? path : L""), m_strText(text != nullptr ? text : L"") {}

// Entries of two different pages are never the same, even for one folder, since the owner is
// compared too. Null or an entry of another class fails the cast and answers false.
bool CBFITabViewExplorer::IsSameAs(const CBrowseFileInfo* other) const {
  const auto* entry = dynamic_cast<const CBFITabViewExplorer*>(other);
  return entry != nullptr && entry->GetOwner() == GetOwner() && m_strPath.CompareNoCase(entry->m_strPath) == 0;
}

// ---- the page ----

BEGIN_MESSAGE_MAP(CTabViewExplorer, CTabView)
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_BN_CLICKED(CTabViewExplorer::IDC_BTN_PARENT, OnParentButton)
  ON_COMMAND_RANGE(CTabViewExplorer::IDC_BTN_VIEWLIST, CTabViewExplorer::IDC_BTN_VIEWLIST, OnViewButton)
  ON_COMMAND_RANGE(CTabViewExplorer::IDC_BTN_VIEWCOVER, CTabViewExplorer::IDC_BTN_VIEWCOVER, OnViewButton)
  ON_COMMAND_RANGE(CTabViewExplorer::IDC_BTN_VIEWDETAILS, CTabViewExplorer::IDC_BTN_VIEWDETAILS, OnViewButton)
  ON_MESSAGE(CTabViewExplorer::WM_OPEN_FOLDER, OnOpenFolder)
  ON_MESSAGE(CTabViewExplorer::WM_SHOW_TREE_FOLDER, OnShowTreeFolder)
END_MESSAGE_MAP()

CTabViewExplorer::CTabViewExplorer(IBrowseHistoryListener* owner, CWnd* parent) : CTabView(owner, IDD, parent) {
  // The page's window is made from this id, so the template has to be registered before the dialog
  // is created.
  CContainerDlg::RegisterEmptyTemplate(IDD);
  RegisterStrings();
  // The cover form's tiles: thumbnails, video frames, covers, folder pictures.
  CExplorerTilePictures::Install();
  // The settings section stays the base's "MasterTab".
}

CTabViewExplorer::~CTabViewExplorer() {
  // OnDestroy takes off the same listeners; here it covers a page deleted without that message.
  // m_treeEvents is a member of the page, so the tree must not call it once the page is gone.
  if (m_pTreeDlg != nullptr) {
    if (CDesktopTreeListBox* tree = m_pTreeDlg->GetTree()) tree->RemoveListener(static_cast<COV_Listener*>(&m_treeEvents));
    if (m_pTreeDlg->GetSafeHwnd() != nullptr) m_pTreeDlg->DestroyWindow();
    delete m_pTreeDlg;
    m_pTreeDlg = nullptr;
  }
  // The list leaves the keyboard targets before its window and the page's reference go, so that no
  // key is sent to it afterwards. Release gives back the AddRef of CreateList.
  if (m_pList != nullptr) {
    m_pList->RemoveExplorerListener(this);
    m_pList->RemoveListener(static_cast<COV_Listener*>(&m_listEvents));
    if (CActiveKeyTragetAggregator* keys = m_pList->GetAggregator()) keys->RemoveTarget(m_pList);
    if (m_pList->GetSafeHwnd() != nullptr) m_pList->DestroyWindow();
    m_pList->Release();
    m_pList = nullptr;
  }
}

BOOL CTabViewExplorer::OnInitDialog() {
  // While this is set, ApplyViewMode counts the form as the one the page opened with, not as a
  // toggle.
  m_bInitialising = true;
  const RECT none{0, 0, 0, 0};
  // The bar and the status line are the page's own (any skin shows them).
  m_status.Create(L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, none, this, IDC_STC_STATUS_BAR);
  CreateList();
  CreateTree();
  // The base reads the stored settings at its end.
  const BOOL result = CTabView::OnInitDialog();
  // The skin's buttons once the layout has given the page its templates.
  m_btnParent.Create(CExplorerListBox::kParentName, none, this, IDC_BTN_PARENT);
  // WS_GROUP on the first radio button opens the group; the two after it go without, so all three
  // belong together.
  m_btnList.Create(L"Liste", CPageCheckButton::eRadio, none, this, IDC_BTN_VIEWLIST, WS_GROUP);
  m_btnCover.Create(L"Cover", CPageCheckButton::eRadio, none, this, IDC_BTN_VIEWCOVER);
  m_btnDetails.Create(L"Details", CPageCheckButton::eRadio, none, this, IDC_BTN_VIEWDETAILS);
  // LoadSettings ran before the buttons had windows, so its own call of CheckViewButtons did
  // nothing; the stored mode is marked now.
  CheckViewButtons();
  // The stored form is always applied.
  ApplyViewMode(-1);
  // The bar's controls and the status line were made with an empty rectangle and get their first
  // real places here.
  PlaceControls();
  m_bInitialising = false;
  return result;
}

void CTabViewExplorer::CreateList() {
  auto* list = new CExplorerListBox();
  list->AddRef();
  // Create answers 0 on success. On failure the reference taken above is given back and m_pList
  // stays null.
  if (list->Create(this, kListId, 0, 0, 10, 10) != 0) {
    list->Release();
    return;
  }
  // The columns: name, size, type, changed.
  static const ListColumn kColumns[] = {{1, 260, L"Name"}, {10, 90, L"Größe"}, {12, 90, L"Typ"}, {11, 140, L"Geändert"}};
  AddListColumns(list, kColumns);
  // "Name" is a cell like the others (a file's title where it has one):
  // the row's own label, the file name, would be drawn over it in the
  // focused row, whose label is not cut at its column.
  if (CJorvoOVTLCView* view = list->GetJorvoView()) view->SetFlatColumns(true);
  // The rows' look (font, colours) from the page's layout file.
  list->ApplyLayoutLook(*this, L"IDC_EXPLORER_LIST");
  list->AddExplorerListener(this);
  list->AddListener(static_cast<COV_Listener*>(&m_listEvents));
  list->ShowWindow(SW_SHOW);
  // Set only after the list is complete: OnDirectoryChanged ignores any list other than m_pList,
  // so a report during the set-up changes neither history nor start folder.
  m_pList = list;
  // The list takes the window's keys (the arrows, Page Up and Down, Home
  // and End, the edit keys) while it is the active target; a click on it
  // makes it so.
  if (CKeyboardHandlerBase* keys = GetKeyboardHandler()) keys->AddTarget(list, kKeyboardPriority);
}

// A tree that cannot be made costs only the left pane: GetDesktopTree then answers null and
// PlaceControls gives the list the full width.
void CTabViewExplorer::CreateTree() {
  auto* dialog = new CDesktopTreeDlg(this);
  if (!dialog->Create(CDesktopTreeDlg::IDD, this) || dialog->GetTree() == nullptr) {
    // The dialog may have come up without its tree; its window is then destroyed before the object
    // is deleted.
    if (dialog->GetSafeHwnd() != nullptr) dialog->DestroyWindow();
    delete dialog;
    return;
  }
  m_pTreeDlg = dialog;
  // The folder tree's look (font, colours) from the page's layout file, as
  // the file list beside it takes its own.
  dialog->GetTree()->ApplyLayoutLook(*this, CDesktopTreeDlg::kTreeControlName);
  dialog->GetTree()->AddListener(static_cast<COV_Listener*>(&m_treeEvents));
  dialog->ShowWindow(SW_SHOW);
}

CDesktopTreeListBox* CTabViewExplorer::GetDesktopTree() const {
  return m_pTreeDlg != nullptr ? m_pTreeDlg->GetTree() : nullptr;
}

// Posts instead of navigating, so that the tree finishes its event first. After several quick
// changes, each message reads the selection as it is by then, and the later ones find the list
// already there.
void CTabViewExplorer::OnTreeSelectionChanged() {
  if (GetSafeHwnd() != nullptr) PostMessage(WM_SHOW_TREE_FOLDER, 0, 0);
}

LRESULT CTabViewExplorer::OnShowTreeFolder(WPARAM, LPARAM) {
  ShowTreeSelection();
  return 0;
}

void CTabViewExplorer::ShowTreeSelection() {
  CDesktopTreeListBox* tree = GetDesktopTree();
  if (tree == nullptr || m_pList == nullptr) return;
  // The state comes with a reference, which is released at the end whether or not the cast
  // succeeds. A selection that is no CBFISimple has no path to show and leaves the list where it
  // is.
  CBrowseFileInfo* state = tree->GetSelectedBrowseState();
  auto* simple = dynamic_cast<CBFISimple*>(state);
  if (simple != nullptr) {
    const OvOSAL::OvString path = simple->GetPath();
    // This also ends the round trip: when the tree has followed the list, its selection change may
    // lead back here, but the list already shows that path.
    if (m_pList->GetCurrentPathText().CompareNoCase(path) != 0) {
      // While this is set, OnDirectoryChanged leaves the tree alone but still records the folder
      // in the history and as start folder.
      m_bFollowingTree = true;
      m_pList->Navigate(path, 0);
      m_bFollowingTree = false;
    }
  }
  if (state != nullptr) state->Release();
}

BOOL CTabViewExplorer::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Space or Enter in the tree.
  if (LOWORD(wParam) == CDesktopTreeListBox::kListId && HIWORD(wParam) == 1) {
    ShowTreeSelection();
    return TRUE;
  }
  return CTabView::OnCommand(wParam, lParam);
}

bool CTabViewExplorer::LoadSettings() {
  OvConfigurationManager* config = OvConfigurationManager::GetInstance();
  if (config == nullptr) return false;
  COVIniFile ini = config->OpenUserProgramIni();
  if (!ini.IsLoaded()) return false;
  const int mode = ini.GetInt(GetPageName(), L"ViewMode", eViewDetails);
  // A stored value outside 0 to 2, say 7, becomes eViewDetails, so the mode can always index
  // kListViewMode.
  m_nViewMode = mode >= eViewList && mode <= eViewDetails ? mode : eViewDetails;
  CheckViewButtons();
  return true;
}

bool CTabViewExplorer::SaveSettings() {
  OvConfigurationManager* config = OvConfigurationManager::GetInstance();
  if (config == nullptr) return false;
  COVIniFile ini = config->OpenUserProgramIni();
  if (!ini.IsLoaded()) return false;
  // Save runs only if the value could be written; a failure of either answers false.
  return ini.WriteInt(GetPageName(), L"ViewMode", m_nViewMode) && ini.Save();
}

// A window gets WM_DESTROY before its children are destroyed, so the list and the tree still exist
// here and are cut off from the page before they go.
void CTabViewExplorer::OnDestroy() {
  if (CDesktopTreeListBox* tree = GetDesktopTree()) tree->RemoveListener(static_cast<COV_Listener*>(&m_treeEvents));
  if (m_pList != nullptr) {
    m_pList->RemoveExplorerListener(this);
    m_pList->RemoveListener(static_cast<COV_Listener*>(&m_listEvents));
  }
  // The base stores the settings.
  CTabView::OnDestroy();
}

void CTabViewExplorer::OnSize(UINT type, int cx, int cy) {
  CTabView::OnSize(type, cx, cy);
  PlaceControls();
}

void CTabViewExplorer::PlaceControls() {
  // WM_SIZE can come before the status line has been made; nothing is placed then.
  if (m_status.GetSafeHwnd() == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  const int y = 3, h = kBarHeight - 6;
  int x = kMargin;
  m_btnParent.MoveWindow(x, y, 40, h);
  // With a margin of 6 the parent button spans 6 to 46, and the three view buttons start at 64,
  // 142 and 220, each 72 wide.
  x += 40 + 3 * kMargin;
  for (CPageCheckButton* button : {&m_btnList, &m_btnCover, &m_btnDetails}) {
    button->MoveWindow(x, y, 72, h);
    x += 72 + kMargin;
  }
  m_status.MoveWindow(kMargin, height - kStatusHeight, std::max(0, width - 2 * kMargin), kStatusHeight);
  // A window 600 high leaves 600 - 28 - 22 = 550 for list and tree; one lower than bar and status
  // line together gives 0, not a negative height.
  const int listHeight = std::max(0, height - kBarHeight - kStatusHeight);
  // The tree takes a third of the width, at most kTreeWidth: at 900 it gets 240 and the list 660,
  // at 600 it gets 200 and the list 400.
  const int treeWidth = m_pTreeDlg != nullptr ? std::min(kTreeWidth, width / 3) : 0;
  if (m_pTreeDlg != nullptr && m_pTreeDlg->GetSafeHwnd() != nullptr)
    m_pTreeDlg->MoveWindow(0, kBarHeight, treeWidth, listHeight);
  if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr)
    m_pList->MoveWindow(treeWidth, kBarHeight, std::max(0, width - treeWidth), listHeight);
}

void CTabViewExplorer::CheckViewButtons() {
  if (m_btnList.GetSafeHwnd() == nullptr) return;
  m_btnList.SetCheck(m_nViewMode == eViewList ? 1 : 0);
  m_btnCover.SetCheck(m_nViewMode == eViewCover ? 1 : 0);
  m_btnDetails.SetCheck(m_nViewMode == eViewDetails ? 1 : 0);
}

CJorvoBaseListbox* CTabViewExplorer::GetListbox(int listId) {
  if (listId == CDesktopTreeListBox::kListId) return GetDesktopTree();
  return listId == kListId ? m_pList : nullptr;
}

// Only the file list is a playlist; the tree's id gives null here, though GetListbox answers it.
IPlaylist* CTabViewExplorer::GetPlaylist(int listId) {
  return listId == kListId && m_pList != nullptr ? static_cast<IPlaylist*>(m_pList) : nullptr;
}

CContentView* CTabViewExplorer::GetContentView() { return m_pList; }

// The node is not looked at: whichever one opens the page, the list goes to the start folder,
// which OnDirectoryChanged sets at every move.
void CTabViewExplorer::ShowNode(CNavigatorTreeNode*) {
  if (m_pList == nullptr) return;
  const OvOSAL::OvString start = CExplorerListBox::GetStartFolder();
  if (m_pList->Navigate(start, kShowFolderFlags)) return;
  // The start folder went away meanwhile: the default one.
  CExplorerListBox::ForgetStartFolder();
  m_pList->Navigate(CExplorerListBox::GetStartFolder(), kShowFolderFlags);
}

void CTabViewExplorer::RestoreBrowseInfo(CBFITabView* base) {
  auto* entry = dynamic_cast<CBFITabViewExplorer*>(base);
  if (entry == nullptr || m_pList == nullptr) return;
  if (m_pList->GetCurrentPathText().CompareNoCase(entry->GetPath()) == 0) return;
  // Going back must not add a new history entry. The start folder, the tree and the status line
  // still follow the move.
  m_bRestoring = true;
  m_pList->Navigate(entry->GetPath(), 0);
  m_bRestoring = false;
}

void CTabViewExplorer::CreateNewFolder() {
  if (m_pList != nullptr) m_pList->NewFolder();
}

void CTabViewExplorer::GoToParent() {
  if (m_pList == nullptr) return;
  // The folder change records the new folder (OnDirectoryChanged); a list
  // that does not move records nothing.
  m_pList->GoUp();
  // After a click on the parent button the focus goes to the list, so that the keys work on its
  // rows.
  if (m_pList->GetSafeHwnd() != nullptr) m_pList->SetFocus();
}

void CTabViewExplorer::OnViewButton(UINT id) {
  // Choosing the form already shown leaves old and new equal, and ApplyViewMode then returns
  // without touching the list or a counter.
  const int old = m_nViewMode;
  if (id == IDC_BTN_VIEWLIST) m_nViewMode = eViewList;
  else if (id == IDC_BTN_VIEWCOVER) m_nViewMode = eViewCover;
  else if (id == IDC_BTN_VIEWDETAILS) m_nViewMode = eViewDetails;
  ApplyViewMode(old);
}

void CTabViewExplorer::SetViewMode(int mode) {
  // A mode outside the three forms is ignored; mode, buttons and list stay as they are.
  if (mode < eViewList || mode > eViewDetails) return;
  const int old = m_nViewMode;
  m_nViewMode = mode;
  CheckViewButtons();
  ApplyViewMode(old);
}

void CTabViewExplorer::ApplyViewMode(int oldMode) {
  if (m_nViewMode == oldMode || m_pList == nullptr) return;
  if (m_nViewMode < eViewList || m_nViewMode > eViewDetails) return;
  // The range test above keeps the index inside the table. The page's modes 0, 1 and 2 become the
  // list's modes 6, 1 and 5.
  m_pList->SetViewMode(kListViewMode[m_nViewMode]);
  switch (m_nViewMode) {
    case eViewList:
      ++(m_bInitialising ? g_crmGUI_View_Explorer_List : g_crmGUI_View_Explorer_List_Toggle);
      break;
    case eViewCover:
      ++(m_bInitialising ? g_crmGUI_View_Explorer_Cover : g_crmGUI_View_Explorer_Cover_Toggle);
      break;
    default:
      ++(m_bInitialising ? g_crmGUI_View_Explorer_Detail : g_crmGUI_View_Explorer_Detail_Toggle);
      break;
  }
}

// Answers the list whether or not the move succeeded, and also for a null path, which moves
// nothing. The result is null only if there is no list.
CExplorerListBox* CTabViewExplorer::ShowPath(const wchar_t* path) {
  if (m_pList != nullptr && path != nullptr) m_pList->Navigate(path, 0);
  return m_pList;
}

void CTabViewExplorer::AddPathToHistory(const wchar_t* path) {
  const wchar_t* place = path != nullptr ? path : L"";
  OvOSAL::OvString text;
  if (CExplorerListBox::IsDriveListPath(place)) {
    text = LoadText(IDS_DRIVE_LIST, L"Arbeitsplatz");
  } else if (CExplorerListBox::IsWorkHistoryPath(place)) {
    text = LoadText(IDS_WORK_HISTORY, L"Verlauf");
  } else {
    // The buffer has one place more than kTextMax for the closing null. Only the shown text is
    // shortened: the entry keeps the whole path, because RestoreBrowseInfo navigates by it. If
    // compacting fails, the whole path is the text too.
    wchar_t compact[kTextMax + 1] = {};
    text = PathCompactPathExW(compact, place, kTextMax, 0) ? compact : place;
  }
  auto* entry = new CBFITabViewExplorer(this, place, text);
  AddToHistory(entry);
  entry->Release();
}

void CTabViewExplorer::OnDirectoryChanged(CExplorerListBox* list) {
  if (list == nullptr || list != m_pList) return;
  const OvOSAL::OvString folder = list->GetCurrentPathText();
  if (!m_bRestoring) AddPathToHistory(folder);
  CExplorerListBox::SetStartFolder(folder);
  // The library's files of the shown folder get their covers in the background.
  if (CCoverCache* covers = CCoverCache::GetInstance()) covers->QueueFolderScan(static_cast<const wchar_t*>(folder));
  // The tree follows the list (a move the tree asked for is where it is).
  if (CDesktopTreeListBox* tree = GetDesktopTree(); tree != nullptr && !m_bFollowingTree)
    tree->GoToBrowseState(list->GetBrowseState());
  UpdateStatusText();
}

// The counts change whether or not the row was selected, so the flag is not used.
void CTabViewExplorer::OnExplorerItemRemoved(CExplorerListBox* list, bool) {
  if (list != nullptr && list == m_pList) UpdateStatusText();
}

void CTabViewExplorer::OnListItemActivated(COV_OVTLCViewItem* item) {
  auto* entry = dynamic_cast<CMVJorvoItem*>(item);
  CFileInfo* record = entry != nullptr ? entry->CMVJorvoItem::GetFileInfo() : nullptr;
  // Only folder rows go further; a double click on a file's row is not handled by the page.
  if (record == nullptr || !entry->IsFolder() || GetSafeHwnd() == nullptr) return;
  // The parent row goes up (the folder left is selected there).
  const bool parent = wcscmp(static_cast<LPCWSTR>(entry->GetText()), CExplorerListBox::kParentName) == 0;
  // The text is copied because the row may be gone when the message arrives. A second activation
  // before that replaces the folder; the first message then opens the newer one, and the second
  // finds the text empty and does nothing.
  m_folderToOpen = parent ? std::wstring(CExplorerListBox::kParentName)
                          : std::wstring(static_cast<const wchar_t*>(record->GetPath().ToString()));
  PostMessage(WM_OPEN_FOLDER, 0, 0);
}

LRESULT CTabViewExplorer::OnOpenFolder(WPARAM, LPARAM) {
  // Taken out before navigating, so that a further message finds nothing to open again. The clear
  // is needed because a moved-from string may still hold text.
  const std::wstring folder = std::move(m_folderToOpen);
  m_folderToOpen.clear();
  if (folder.empty() || m_pList == nullptr) return 0;
  // This text marks the parent row and is no path to navigate to.
  if (folder == CExplorerListBox::kParentName) {
    GoToParent();
    return 0;
  }
  if (m_pList->GetCurrentPathText().CompareNoCase(folder.c_str()) != 0) m_pList->Navigate(folder.c_str(), 0);
  return 0;
}

void CTabViewExplorer::UpdateStatusText() {
  if (m_pList == nullptr || m_status.GetSafeHwnd() == nullptr) return;
  OvOSAL::OvString caption = m_pList->GetDisplayTitle();
  // A place without a display title is named by its path.
  if (caption.IsEmpty()) caption = m_pList->GetCurrentPathText();
  OvOSAL::OvString text;
  text.Format(L"%s    %s", static_cast<const wchar_t*>(caption),
              static_cast<const wchar_t*>(m_pList->FormatStatusText(false, true, false, false)));
  m_status.SetWindowText(text);
  m_status.Invalidate();
}

// Reads the text back from the control, so it answers what the line shows; before the control
// exists the result is empty.
OvOSAL::OvString CTabViewExplorer::GetStatusText() const {
  if (m_status.GetSafeHwnd() == nullptr) return OvOSAL::OvString();
  CString text;
  m_status.GetWindowText(text);
  return OvOSAL::OvString(static_cast<const wchar_t*>(text));
}
