/*
 * Turns a chosen navigator node into a visible tab page: the selection event runs through
 * SelectPageForNode and GetPage, which makes the page on first request, to SetActiveView and then
 * to the page's own ShowNode. Two non-owning pointers into the page table, the active page and the
 * recording page, decide where forwarded requests go. Splitter box state is kept here and copied
 * onto a page when it becomes active. Events travel the opposite way, from the active page to the
 * container's listeners.
 */
#include "navigation/tabs/TabContainer.h"

#include <mutex>
#include <new>
#include <utility>

#include "appgui/KeyboardHandlerBase.h"
#include "config/CRMCounterTable.h"
#include "mainwindow/JorvoMain.h"
#include "navigation/navigator/NavigatorTreeNode.h"
#include "navigation/tabs/TabView.h"
#include "navigation/tabs/TabViewNotAvailable.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "views/core/BFITabView.h"

namespace {

// Makes no range check: eCount itself is one past the last slot, so callers that take a page from
// outside compare it with eCount first.
constexpr size_t Index(ETabPage page) { return static_cast<size_t>(page); }

// Box `which` true is the first one, kept at index 1.
constexpr int Box(bool which) { return which ? 1 : 0; }

constexpr int kRecordingsListId = 2974;

}  // namespace

BEGIN_MESSAGE_MAP(CTabContainer, CMasterTab)
  ON_WM_SIZE()
END_MESSAGE_MAP()

void CTabContainer::RegisterResources() {
  // The flag is shared by all containers, so constructing a second one does not register the
  // template again.
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::res::RegisterChildDialog(IDD, 400, 300);
  });
}

CTabContainer::CTabContainer(IBrowseHistoryListener* owner, CFVCombinedCore* core, CWnd* parent)
    : CMasterTab(IDD, parent), m_pOwner(owner), m_pCore(core) {
  RegisterResources();
  SetPageName(L"TabContainer");
}

CTabContainer::~CTabContainer() {
  // The page outlives this line, so it must not keep a pointer to a container that is being
  // destroyed. The qualified name picks the page's ITabView listener list.
  if (m_pActive != nullptr) m_pActive->CListenerAccu<ITabView>::RemoveListener(this);
  m_pActive = nullptr;
  // With both pointers cleared first, a request that comes back in while a page window is being
  // destroyed finds no page to go to.
  m_pRecordingPage = nullptr;
  // The order the pages go in: the library's two pages last, after the
  // pages that may still refer to the shared core.
  for (ETabPage page : {ETabPage::eBrimset, ETabPage::eWebradioJobs, ETabPage::eWebradioStations, ETabPage::eCD,
                        ETabPage::eBurn, ETabPage::ePortable, ETabPage::ePlaylist, ETabPage::eOnline,
                        ETabPage::eExplorer})
    DestroyPage(page);
  // The core is not owned; only the pointer is dropped, so GetCombinedCore() already gives null
  // while the last two pages go.
  m_pCore = nullptr;
  DestroyPage(ETabPage::eRecordings);
  DestroyPage(ETabPage::eLibrary);
}

// The window goes before the object, so that the messages sent during DestroyWindow still reach a
// living page. A kind that was never made is passed over.
void CTabContainer::DestroyPage(ETabPage page) {
  std::unique_ptr<CTabView>& slot = m_pages[Index(page)];
  if (!slot) return;
  if (slot->GetSafeHwnd() != nullptr) slot->DestroyWindow();
  slot.reset();
}

void CTabContainer::SetPageFactory(ETabPage page, PageFactory factory) {
  if (page >= ETabPage::eCount) return;
  // An empty factory brings the kind back to the placeholder page, because GetPage tests the
  // factory before calling it.
  m_factories[Index(page)] = std::move(factory);
}

CTabView* CTabContainer::FindPage(ETabPage page) const {
  return page < ETabPage::eCount ? m_pages[Index(page)].get() : nullptr;
}

CTabView* CTabContainer::GetPage(ETabPage page) {
  if (page >= ETabPage::eCount) return nullptr;
  std::unique_ptr<CTabView>& slot = m_pages[Index(page)];
  if (slot) return slot.get();
  // The new page stays in this local until every step has passed. Until then FindPage and OwnsPage
  // do not know it, even while its window is created and its settings are loaded.
  std::unique_ptr<CTabView> made;
  try {
    if (const PageFactory& factory = m_factories[Index(page)]; factory)
      made = factory(m_pOwner, this);
    else
      made = std::make_unique<CTabViewNotAvailable>(m_pOwner, this, page);
  } catch (const std::bad_alloc&) {
    // Only a failed allocation is turned into "no page"; any other exception from a factory leaves
    // GetPage with the slot still empty.
    made.reset();
  }
  if (!made) return nullptr;
  // A page without window could never be shown; the kind stays without page
  // and is tried again on the next request.
  if (!made->CreatePage(this)) return nullptr;
  // These two kinds load their settings here, at the container's size instead of the size they
  // were created with. The others are first fitted in SetActiveView.
  if (page == ETabPage::eLibrary || page == ETabPage::eRecordings) {
    FitView(made.get());
    made->LoadSettings();
  }
  slot = std::move(made);
  return slot.get();
}

// ---- node selection ----

void CTabContainer::SelectionChanged(CNavigatorTree* tree, CNavigatorTreeNode* /*oldNode*/,
                                     CNavigatorTreeNode* newNode) {
  OnNodeSelected(tree, newNode);
}

// If no page results, the current one stays up. For another node of the active page SetActiveView
// returns at once and ShowNode alone changes the content.
void CTabContainer::OnNodeSelected(CNavigatorTree* tree, CNavigatorTreeNode* node) {
  if (node == nullptr || !node->HasTabView()) return;
  CTabView* page = SelectPageForNode(tree, node);
  if (page == nullptr) return;
  SetActiveView(page);
  page->ShowNode(node);
}

CTabView* CTabContainer::SelectPageForNode(CNavigatorTree* tree, CNavigatorTreeNode* node) {
  // A node takes part by also implementing ITabPageNode; the cast gives null for any other node,
  // which then selects no page.
  const auto* kind = dynamic_cast<const ITabPageNode*>(node);
  if (kind == nullptr) return nullptr;
  switch (kind->GetTabPageNode()) {
    case ETabPageNode::eLibrary: {
      // Library nodes only through the navigator: their page follows the
      // source they show.
      if (tree == nullptr) return nullptr;
      const int source = kind->GetLibrarySourceListId();
      if (source == 0) return nullptr;
      // Counted before GetPage, so an accepted selection counts even when its page cannot be made.
      // The early returns above are not counted.
      ++g_crmGUI_Tree_Item_DB;
      // Source 2974 gives the recordings page, 2975 or any other nonzero id the library page.
      return GetPage(source == kRecordingsListId ? ETabPage::eRecordings : ETabPage::eLibrary);
    }
    case ETabPageNode::eExplorer:
      ++g_crmGUI_Tree_Item_Explorer;
      return GetPage(ETabPage::eExplorer);
    case ETabPageNode::eOnline:
      ++g_crmGUI_Tree_Item_Online;
      return GetPage(ETabPage::eOnline);
    case ETabPageNode::ePlaylist:
      ++g_crmGUI_Tree_Item_Playlist;
      return GetPage(ETabPage::ePlaylist);
    case ETabPageNode::eCD:
      ++g_crmGUI_Tree_Item_CD;
      return GetPage(ETabPage::eCD);
    case ETabPageNode::eFolderCD:
      // A folder node shares the page of its device kind and differs only in the counter; the
      // portable folder below works the same way.
      ++g_crmGUI_Tree_Item_Folder_CD;
      return GetPage(ETabPage::eCD);
    case ETabPageNode::eBurn:
      ++g_crmGUI_Tree_Item_Burn;
      return GetPage(ETabPage::eBurn);
    case ETabPageNode::ePortable:
      ++g_crmGUI_Tree_Item_Portable;
      return GetPage(ETabPage::ePortable);
    case ETabPageNode::eFolderPortable:
      ++g_crmGUI_Tree_Item_Folder_Portable;
      return GetPage(ETabPage::ePortable);
    case ETabPageNode::eWebradioStations:
      ++g_crmGUI_Tree_Item_WebradioStations;
      return GetPage(ETabPage::eWebradioStations);
    case ETabPageNode::eWebradioJobs:
      return GetPage(ETabPage::eWebradioJobs);
    case ETabPageNode::eBrimset:
      return GetPage(ETabPage::eBrimset);
  }
  // Reached only by a value without a case above.
  return nullptr;
}

// ---- activation ----

void CTabContainer::FireSidePaneState(bool available, bool shown, const wchar_t* caption) {
  // The caption is null both for a page without side pane and for a plain show or hide from
  // ShowSidePane, so a listener must accept null.
  CListenerAccu<ITabViewContainerListener>::CGuardedWalk walk(*this);
  for (ITabViewContainerListener* listener : walk) listener->OnSidePaneState(this, available, shown, caption);
}

void CTabContainer::SetActiveView(CTabView* page) {
  // The page is not checked for ownership here: BrowseTo asks OwnsPage first, and OnNodeSelected
  // passes a page from GetPage.
  if (page == nullptr || page == m_pActive) return;
  CTabView* old = m_pActive;
  // The subscription moves along with m_pActive, so the container hears one page at a time. The
  // pointer changes before the side-pane event below, so a listener that asks for the active view
  // gets the new page.
  if (old != nullptr) old->CListenerAccu<ITabView>::RemoveListener(this);
  m_pActive = page;
  page->CListenerAccu<ITabView>::AddListener(this);

  if (page->HasSidePane())
    FireSidePaneState(true, page->IsSidePaneShown() != 0, page->GetSidePaneButtonCaption());
  else
    FireSidePaneState(false, false, nullptr);

  CJorvoMain::ActivatePlaylist(page->GetListId());
  // OnSize fits only the active page, so this one may have missed size changes while hidden and is
  // fitted before it is shown.
  FitView(page);

  // Each page has its own boxes; the shared state is copied over, index 0 with `which` false and
  // index 1 with `which` true.
  page->ShowSplitterCheck(m_splitterVisible[0], false);
  page->SetSplitterCheck(m_splitterChecked[0], false);
  page->ShowSplitterCheck(m_splitterVisible[1], true);
  page->SetSplitterCheck(m_splitterChecked[1], true);

  // The new page is shown before the old one is hidden, so the container does not stand empty
  // between the two.
  if (page->GetSafeHwnd() != nullptr) page->ShowWindow(SW_SHOW);
  // The keys go to a target that can take them (the old page's list is
  // about to be hidden).
  if (CKeyboardHandlerBase* keys = GetKeyboardHandler(); keys != nullptr) keys->EnsureUsableTarget();
  if (old != nullptr && old->GetSafeHwnd() != nullptr) old->ShowWindow(SW_HIDE);
}

void CTabContainer::BrowseTo(CBrowseFileInfo* entry) {
  // The cast gives null for a null entry as well as for an entry of another kind.
  auto* tabEntry = dynamic_cast<CBFITabView*>(entry);
  if (tabEntry == nullptr) return;
  CTabView* owner = tabEntry->GetOwner();
  // The history is the main window's, shared by its containers: an entry
  // of another container's page (or of none) is not this one's to show.
  if (!OwnsPage(owner)) return;
  SetActiveView(owner);
  // SetActiveView is virtual and returns nothing, so the switch is confirmed before the entry is
  // restored.
  if (m_pActive == owner) m_pActive->RestoreBrowseInfo(tabEntry);
}

bool CTabContainer::OwnsPage(const CTabView* page) const {
  // Slots of kinds not made yet hold null, so a null page would match one of them without this
  // test.
  if (page == nullptr) return false;
  for (const std::unique_ptr<CTabView>& slot : m_pages)
    if (slot.get() == page) return true;
  return false;
}

void CTabContainer::FitView(CWnd* window) {
  // Null is a normal argument: OnSize passes the active page, and there is none until the first
  // selection.
  if (window == nullptr || window->GetSafeHwnd() == nullptr || GetSafeHwnd() == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  window->MoveWindow(&client, TRUE);
}

void CTabContainer::OnSize(UINT type, int cx, int cy) {
  CMasterTab::OnSize(type, cx, cy);
  // FitView is virtual, so a subclass that shares the area with a pane of its own arranges both
  // here.
  FitView(m_pActive);
}

// ---- side pane and splitter boxes ----

void CTabContainer::ShowSidePane(int state) {
  if (m_pActive == nullptr || !m_pActive->HasSidePane()) return;
  m_pActive->ShowSidePane(state);
  FitView(m_pActive);
  // State 0 is sent as available but not shown: the pane is closed and can be opened again.
  FireSidePaneState(true, state != 0, nullptr);
}

int CTabContainer::IsSidePaneShown() {
  return m_pActive != nullptr && m_pActive->HasSidePane() ? m_pActive->IsSidePaneShown() : 0;
}

bool CTabContainer::ActiveHasSidePane() { return m_pActive != nullptr && m_pActive->HasSidePane(); }

void CTabContainer::CreateNewFolder() {
  if (m_pActive != nullptr) m_pActive->CreateNewFolder();
}

void CTabContainer::ShowSplitterCheck(bool show, bool which) {
  // Stored even without an active page: ShowSplitterCheck(true, true) at that time sets index 1,
  // and the next page activated receives it. SetSplitterCheck works the same way.
  m_splitterVisible[Box(which)] = show;
  if (m_pActive != nullptr) m_pActive->ShowSplitterCheck(show, which);
}

void CTabContainer::SetSplitterCheck(bool checked, bool which) {
  m_splitterChecked[Box(which)] = checked;
  if (m_pActive != nullptr) m_pActive->SetSplitterCheck(checked, which);
}

// ---- forwarded requests ----

CJorvoBaseListbox* CTabContainer::GetListbox(int listId) {
  return m_pActive != nullptr ? m_pActive->GetListbox(listId) : nullptr;
}

IPlaylist* CTabContainer::GetPlaylist(int listId) {
  return m_pActive != nullptr ? m_pActive->GetPlaylist(listId) : nullptr;
}

bool CTabContainer::HandlePlay() { return m_pActive != nullptr && m_pActive->HandlePlay(); }

void CTabContainer::CheckRecordingPage() {
  // The container is not told here when a recording ends by itself, so the pointer is tested when
  // it is used.
  if (m_pRecordingPage != nullptr && !m_pRecordingPage->IsRecording()) m_pRecordingPage = nullptr;
}

bool CTabContainer::HandleRecord() {
  if (m_pRecordingPage != nullptr) {
    // If the recording has ended by itself, this call only forgets the page and returns false; the
    // next call goes to the active page.
    if (!m_pRecordingPage->IsRecording()) {
      m_pRecordingPage = nullptr;
      return false;
    }
    const bool result = m_pRecordingPage->StopRecording();
    // A page that still records after the stop request stays remembered, so a later stop reaches
    // it again.
    CheckRecordingPage();
    return result;
  }
  if (m_pActive == nullptr) return false;
  const bool result = m_pActive->HandleRecord();
  // Success alone is not enough: the page is remembered only if it really records, otherwise the
  // next call would be taken as a stop.
  if (result && m_pActive->IsRecording()) m_pRecordingPage = m_pActive;
  return result;
}

bool CTabContainer::HandleRecordOptions() {
  if (m_pRecordingPage != nullptr) {
    const bool result = m_pRecordingPage->HandleRecordOptions();
    CheckRecordingPage();
    return result;
  }
  if (m_pActive == nullptr) return false;
  const bool result = m_pActive->HandleRecordOptions();
  // Here the page's state alone decides, whatever the result, since a recording may be running
  // after the options were handled.
  if (m_pActive->IsRecording()) m_pRecordingPage = m_pActive;
  return result;
}

bool CTabContainer::IsRecording() {
  CheckRecordingPage();
  return m_pRecordingPage != nullptr;
}

bool CTabContainer::StopRecording() {
  if (m_pRecordingPage == nullptr) return false;
  const bool result = m_pRecordingPage->StopRecording();
  CheckRecordingPage();
  return result;
}

// ---- ITabView ----

void CTabContainer::OnSplitterCheckClicked(bool first) {
  // The stored check state is not changed by a click; it changes only through SetSplitterCheck.
  CListenerAccu<ITabViewContainerListener>::CGuardedWalk walk(*this);
  for (ITabViewContainerListener* listener : walk) listener->OnSplitterCheckClicked(first);
}

void CTabContainer::OnListActivated(CJorvoBaseListbox* list, IPlaylist* playlist) {
  CListenerAccu<ITabViewContainerListener>::CGuardedWalk walk(*this);
  for (ITabViewContainerListener* listener : walk) listener->OnListActivated(list, playlist);
}

void CTabContainer::OnTouchViewRequested(int flag, int argument) {
  CListenerAccu<ITabViewContainerListener>::CGuardedWalk walk(*this);
  for (ITabViewContainerListener* listener : walk) listener->OnTouchViewRequested(flag, argument);
}

// ---- for the main window's pane factory ----

std::unique_ptr<CTabContainer> CreateTabContainer(CWnd* parent, UINT id, const RECT& rect,
                                                  IBrowseHistoryListener* owner, CFVCombinedCore* core) {
  // The control id and the position need a window, so CreatePage comes first; if it fails, the
  // container is destroyed on return. A new container is shown without a page until one is
  // activated.
  auto container = std::make_unique<CTabContainer>(owner, core, parent);
  if (!container->CreatePage(parent)) return nullptr;
  container->SetDlgCtrlID(static_cast<int>(id));
  container->MoveWindow(&rect, TRUE);
  container->ShowWindow(SW_SHOW);
  return container;
}
