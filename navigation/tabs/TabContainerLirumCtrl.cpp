/*
 * Adds an adviser pane along the bottom of the tab container for pages that report HasAdviserPane,
 * and feeds it a reference song. ShowSidePane makes the panel on demand and starts it with the
 * playing song or else the selected one; a timer and list activation then follow the selection.
 * m_strFollowed holds the path the timer compares with, which is also set to keep a song from
 * being handed over. Requests from the adviser come back through one process-wide actions object
 * that points to the container.
 */
#include "navigation/tabs/TabContainerLirumCtrl.h"

#include "adviser/LirumAdviserDlg.h"
#include "appgui/JorvoDialog.h"
#include "config/CRMCounterTable.h"
#include "maintenance/DatabaseHandler.h"
#include "mainwindow/JorvoMain.h"
#include "media/FileInfo.h"
#include "navigation/tabs/TabView.h"
#include "navigation/tabs/TabViewExplorer.h"
#include "navigation/tabs/TabViewFV.h"
#include "appgui/MVJorvoItem.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "views/ContentViewFiles.h"

namespace {

// The adviser's blocks play their songs as previews through the main
// controller's players.
class CAdviserPlayerActions final : public CLirumAdviserCtrl::IActions {
 public:
  bool PlayPreview(const CFileInfo& record) override {
    // Without a main controller the player calls here report failure or do nothing instead of
    // reaching GetInstance.
    if (!CJorvoMain::IsCreated()) return false;
    CFileInfo copy;
    // PlayFile works on a copy, so nothing it changes reaches the adviser's record.
    copy = record;
    return CJorvoMain::GetInstance()->PlayFile(0, copy, TRUE, FALSE, 0, 0) != 0;
  }
  void StopPlayers() override {
    if (CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->StopPlayingSetups();
  }
  bool IsPreviewPlaying() override { return CJorvoMain::IsCreated() && !CJorvoMain::GetInstance()->IsNothingPlaying(); }
  // The favourite mark is the library's: the database handler flips it
  // there (the views hear of it) and, on success, in the block's record.
  // The similarity technology's records carry neither the mark nor all of
  // the library's fields: the library's own record of the song is flipped
  // and the block's record takes the new mark.
  bool ToggleFavourite(CFileInfo& record) override {
    if (!record.HasFileID()) return false;
    CDatabaseHandler& library = CDatabaseHandler::GetInstance();
    CFileInfo own;
    // The flip is tried only after the load succeeded, and on either failure the block's record
    // stays as it was.
    if (!library.LoadFileInfoById(record.GetFileID(), own) || !library.ToggleFavourite(own)) return false;
    // The mark is copied, not inverted: if the record says no and the library says yes, the flip
    // gives no, and the record correctly stays at no.
    record.SetFavourite(own.IsFavourite());
    return true;
  }
  bool ShowLibraryFile(const CFileInfo& record) override { return owner != nullptr && owner->ShowLibraryFile(record); }
  bool ShowArtist(const wchar_t* artist) override { return owner != nullptr && owner->ShowArtistInList(artist); }
  bool IsExplorerViewActive() override { return owner != nullptr && owner->IsExplorerPageActive(); }
  bool ShowFileInExplorer(const CFileInfo& record) override {
    return owner != nullptr && owner->ShowFileInExplorer(record);
  }
  bool GetPlayingFile(CFileInfo& record) override {
    // A result of 0 counts as a playing file; only a negative one means none.
    return CJorvoMain::IsCreated() && CJorvoMain::GetInstance()->GetPlayingFileInfo(record) >= 0;
  }

  CTabContainerLirumCtrl* owner = nullptr;
};

// There is one object for the process, so its owner is the container constructed last. While the
// owner is null, the requests that need a page return false.
CAdviserPlayerActions g_adviserActions;

}  // namespace

CTabContainerLirumCtrl::CTabContainerLirumCtrl(IBrowseHistoryListener* owner, CFVCombinedCore* core, CWnd* parent)
    : CTabContainer(owner, core, parent) {
  // Set before any panel exists, since EnsureAdviser makes it later, so the actions are in place
  // when its blocks need them.
  g_adviserActions.owner = this;
  CLirumAdviserCtrl::SetActions(&g_adviserActions);
}

CTabContainerLirumCtrl::~CTabContainerLirumCtrl() {
  // The panel's window goes while the container and the actions object still work, so a call from
  // it during destruction finds both. The pointer is null if the pane was never opened.
  if (m_pAdviser && m_pAdviser->GetSafeHwnd() != nullptr) m_pAdviser->DestroyWindow();
  CLirumAdviserCtrl::SetActions(nullptr);
  if (g_adviserActions.owner == this) g_adviserActions.owner = nullptr;
}

bool CTabContainerLirumCtrl::ShowLibraryFile(const CFileInfo& record) {
  if (!record.HasFileID() || record.IsHidden() || (record.GetStateFlags() & CFileInfo::eStateLibraryFlag0) != 0) {
    // The song is named by its title, or by GetName() when the title is empty. The cast below
    // gives %s a plain string pointer instead of the string object.
    const OvOSAL::OvString name = record.GetTitle().IsEmpty() ? record.GetName() : record.GetTitle();
    OvOSAL::OvString text;
    text.Format(L"Die Datei \"%s\" kann nicht in \"Meine Musik\" gefunden werden.", static_cast<const wchar_t*>(name));
    ::MessageBoxW(GetSafeHwnd(), text, nullptr, MB_OK);
    return false;
  }
  CTabView* page = GetActiveView();
  // Any missing link, from the page to its file list to the song's row, ends as null and returns
  // false without a message.
  auto* files = page != nullptr ? dynamic_cast<CContentViewFiles*>(page->GetContentView()) : nullptr;
  CContentViewFiles::IListboxNavigatorEngine* list = files != nullptr ? files->GetNavigator() : nullptr;
  void* item = list != nullptr ? list->FindItemByFileId(record.GetFileID()) : nullptr;
  if (item == nullptr) return false;
  // The old selection is cleared first: GetFocusedFile reads the first selected file, so a row
  // left selected could be taken for the song.
  list->SelectAll(0);
  list->SelectItem(item, 1, 0);
  // The adviser keeps its reference song: the newly selected song is not
  // handed to it as the followed one.
  m_strFollowed = record.GetItemPath();
  return true;
}

bool CTabContainerLirumCtrl::IsExplorerPageActive() { return dynamic_cast<CTabViewExplorer*>(GetActiveView()) != nullptr; }

bool CTabContainerLirumCtrl::ShowFileInExplorer(const CFileInfo& record) {
  auto* page = dynamic_cast<CTabViewExplorer*>(GetActiveView());
  const std::wstring path = static_cast<const wchar_t*>(record.GetItemPath());
  // Either separator counts. For D:\Music\a.mp3 the last one is at index 8, and the 9 characters
  // up to and including it are the folder; a path without separator has no folder and fails.
  const size_t slash = path.find_last_of(L"\\/");
  if (page == nullptr || slash == std::wstring::npos) return false;
  CExplorerListBox* list = page->ShowPath(path.substr(0, slash + 1).c_str());
  if (list == nullptr) return false;
  // Walks the top-level rows only; rows that are no CMVJorvoItem or carry no file are passed over.
  for (COV_OVTLCViewItem* item = list->GetChildItem(nullptr); item != nullptr; item = list->GetNextSiblingItem(item)) {
    auto* row = dynamic_cast<CMVJorvoItem*>(item);
    CFileInfo* shown = row != nullptr ? row->CMVJorvoItem::GetFileInfo() : nullptr;
    // Letter case is ignored, as Windows file names normally do.
    if (shown == nullptr || shown->GetItemPath().CompareNoCase(path.c_str()) != 0) continue;
    // The qualified calls run the base list's versions, bypassing any override in the explorer
    // list.
    list->CJorvoBaseListbox::SelectAll(false);
    list->CJorvoBaseListbox::SelectItem(item, true, false);
    list->EnsureItemVisible(item);
    // Set in the same call as the selection, so the next timer tick sees no change and the adviser
    // keeps its reference song.
    m_strFollowed = record.GetItemPath();
    return true;
  }
  // ShowPath has already run, so false does not mean that the explorer is unchanged.
  return false;
}

bool CTabContainerLirumCtrl::ShowArtistInList(const wchar_t* artist) {
  if (artist == nullptr || *artist == 0) return false;
  auto* page = dynamic_cast<CTabViewFV*>(GetActiveView());
  return page != nullptr && page->SearchFor(artist) != 0;
}

bool CTabContainerLirumCtrl::EnsureAdviser() {
  // The panel is made at most once: if Create gave no window, the object stays and later calls
  // only report false.
  if (m_pAdviser) return m_pAdviser->GetSafeHwnd() != nullptr;
  if (GetSafeHwnd() == nullptr) return false;
  CRect client;
  GetClientRect(&client);
  m_pAdviser = std::make_unique<CLirumAdviserDlg>();
  OvOSAL::OvString skin = GetSkinSubPath(L"OVGUI\\");
  skin += L"LirumCore.ini";
  // In a container lower than the pane the top comes out negative; FitView limits the height
  // afterwards.
  const RECT place{0, client.bottom - kPaneHeight, client.right, client.bottom};
  // Without its skin the panel stays empty; its window still takes the pane.
  m_pAdviser->Create(this, kAdviserId, place, skin);
  return m_pAdviser->GetSafeHwnd() != nullptr;
}

void CTabContainerLirumCtrl::ShowAdviser(bool show) {
  // The wish is recorded even without a panel window, so the other methods test the window as well
  // as this flag.
  m_bShown = show;
  if (!m_pAdviser || m_pAdviser->GetSafeHwnd() == nullptr) return;
  m_pAdviser->ShowWindow(show ? SW_SHOW : SW_HIDE);
  if (show) {
    // Setting a running timer under the same id restarts it and adds no second one.
    SetTimer(kFollowTimer, kFollowIntervalMs, nullptr);
  } else {
    KillTimer(kFollowTimer);
  }
}

void CTabContainerLirumCtrl::SetActiveView(CTabView* page) {
  // Repeats the base class's test, because choosing the active page again would otherwise clear
  // the adviser below.
  if (page == nullptr || page == GetActiveView()) return;
  // The pane closes before the base call, so that the fitting in there gives the new page the
  // whole area.
  if (!page->HasAdviserPane() && m_bShown) ShowAdviser(false);
  CTabContainer::SetActiveView(page);
  if (m_pAdviser) m_pAdviser->ClearFile();
  // With the path empty, the next tick takes up the new page's selected song.
  m_strFollowed.Empty();
  // Comes after the base call because ShowSidePane works on the active page. m_bShowByStart
  // survives a visit to a page without the pane: open, away, and back opens it again.
  if (page->HasAdviserPane()) ShowSidePane(m_bShowByStart ? 1 : 0);
}

void CTabContainerLirumCtrl::ShowSidePane(int state) {
  CTabView* page = GetActiveView();
  if (page == nullptr || !page->HasAdviserPane()) {
    CTabContainer::ShowSidePane(state);
    return;
  }
  const bool show = state != 0;
  // The panel must exist before ShowAdviser can show it, and UpdateAdviser needs the shown flag
  // that ShowAdviser sets.
  if (show) EnsureAdviser();
  ShowAdviser(show);
  if (show) {
    UpdateAdviser(true);
  } else if (m_pAdviser) {
    m_pAdviser->ClearFile();
    m_strFollowed.Empty();
  }
  // Fitted last, since FitView reads the shown flag to reserve the strip or give it back.
  FitView(page);
  m_bShowByStart = show;
}

int CTabContainerLirumCtrl::IsSidePaneShown() {
  CTabView* page = GetActiveView();
  if (page != nullptr && page->HasAdviserPane()) return m_bShown ? 1 : 0;
  return CTabContainer::IsSidePaneShown();
}

void CTabContainerLirumCtrl::FitView(CWnd* window) {
  if (window == nullptr || window->GetSafeHwnd() == nullptr || GetSafeHwnd() == nullptr) return;
  if (!m_bShown || !m_pAdviser || m_pAdviser->GetSafeHwnd() == nullptr) {
    CTabContainer::FitView(window);
    return;
  }
  CRect client;
  GetClientRect(&client);
  // A client 100 high under a larger kPaneHeight gives the panel all 100 and the page 0, never a
  // negative height.
  const int height = client.Height() < kPaneHeight ? client.Height() : kPaneHeight;
  m_pAdviser->MoveWindow(0, client.bottom - height, client.Width(), height, TRUE);
  window->MoveWindow(0, 0, client.Width(), client.Height() - height, TRUE);
}

bool CTabContainerLirumCtrl::GetFocusedFile(CFileInfo& record) {
  CTabView* page = GetActiveView();
  if (page == nullptr) return false;
  auto* files = dynamic_cast<CContentViewFiles*>(page->GetContentView());
  // Focused here means the first selected file; a page whose content is no file view has none.
  return files != nullptr && files->GetFirstSelectedFile(record);
}

void CTabContainerLirumCtrl::UpdateAdviser(bool fromPlayer) {
  if (!m_bShown || !m_pAdviser || !m_pAdviser->IsReady()) return;
  CFileInfo record;
  bool found = false;
  if (fromPlayer && CJorvoMain::IsCreated()) found = CJorvoMain::GetInstance()->GetPlayingFileInfo(record) >= 0;
  if (!found) {
    // With neither a playing nor a selected song the adviser keeps what it shows.
    if (!GetFocusedFile(record)) return;
  }
  m_strFollowed = record.GetItemPath();
  m_pAdviser->SetFile(&record);
}

void CTabContainerLirumCtrl::OnListActivated(CJorvoBaseListbox* list, IPlaylist* playlist) {
  // The list's own song is wanted here, so the player is not asked; the event is then relayed as
  // usual.
  UpdateAdviser(false);
  CTabContainer::OnListActivated(list, playlist);
}

LRESULT CTabContainerLirumCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The focused song of the list is followed while the pane shows: a
  // changed one is handed to the adviser (the same song changes nothing).
  if (message == WM_TIMER && wParam == kFollowTimer) {
    CFileInfo focused;
    // IsWindowVisible is also false while a parent window is hidden, so following pauses then. The
    // selection is read only after the cheaper tests have passed.
    if (m_bShown && IsWindowVisible() && m_pAdviser && m_pAdviser->IsReady() && GetFocusedFile(focused) &&
        focused.GetItemPath().CompareNoCase(m_strFollowed) != 0) {
      m_strFollowed = focused.GetItemPath();
      m_pAdviser->SetFile(&focused);
    }
    // The tick is consumed even when nothing changed; other timers and messages go to the base
    // class.
    return 0;
  }
  return CTabContainer::WindowProc(message, wParam, lParam);
}

std::unique_ptr<CTabContainer> CreateTabContainerLirumCtrl(CWnd* parent, UINT id, const RECT& rect,
                                                           IBrowseHistoryListener* owner, CFVCombinedCore* core) {
  // Held as the base type from the start; the virtual destructor lets the caller delete it as a
  // CTabContainer. The order of steps is that of CreateTabContainer.
  std::unique_ptr<CTabContainer> container = std::make_unique<CTabContainerLirumCtrl>(owner, core, parent);
  if (!container->CreatePage(parent)) return nullptr;
  container->SetDlgCtrlID(static_cast<int>(id));
  container->MoveWindow(&rect, TRUE);
  container->ShowWindow(SW_SHOW);
  return container;
}
