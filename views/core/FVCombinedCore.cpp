/*
 * Moves a file-view core between its ordinary list and a 3D view, taking the playlist, the visible
 * windows and the keyboard along. One core at a time is managed; its list, playlist and container
 * are remembered so that the core can go back when the view fails or is released. Starting the
 * view may finish later: ShowInPanorama stores the pointers and asks for the start, and
 * OnPanoramaStateChanged completes the switch once the view is ready. Titles selected or activated
 * in the view come back through the listener methods and are passed to the playlist, the listeners
 * and the host.
 */
#include "views/core/FVCombinedCore.h"

#include <iterator>
#include <mutex>

#include "appgui/ActiveKeyboardTarget.h"
#include "appgui/GuidedTourRefresh.h"
#include "appgui/InformationDlg.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/resources/StringTable.h"
#include "views/core/DBVCoreKavrel.h"
#include "views/core/FTFVCore.h"
#include "views/lists/FVFileItem.h"

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CFVAttachAndPanoramaManager::IDS_PANORAMA_ERROR,
     L"In Panorama ist ein Fehler aufgetreten. Die Funktion ist nach einem Neustart des Programms wieder "
     L"verf\u00fcgbar."},
    {CFVAttachAndPanoramaManager::kCmdSortBySimilarity, L"Titel nach \u00c4hnlichkeit sortieren"},
};

void EnsureStrings() {
  static std::once_flag once;
  // Reached from the manager's constructor and from ShowMessage, which may run on any thread or
  // without a manager; the flag lets one caller register and makes the others wait.
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

// The 3D view while the program has none: it cannot be started.
class CPanoramaUnavailable : public IPanoramaView {
 public:
  // Creation succeeds, so EnsurePanorama goes on to GetState, reads eFailed and marks the 3D view
  // as unavailable. Start is not reached that way.
  bool Create(CWnd*) override { return m_bCreated = true; }
  bool IsCreated() const override { return m_bCreated; }
  int GetState() const override { return eFailed; }
  void Start() override {}
  void AddListeners(ISongSelectionFTFV*, IPanoramaNotify*) override {}
  void RemoveListeners(ISongSelectionFTFV*, IPanoramaNotify*) override {}
  IFTFVContentView* GetContentView() override { return nullptr; }
  CActiveKeyboardTarget* GetKeyboardTarget() override { return nullptr; }
  void Show(bool) override {}
  void SetContainer(CWnd*) override {}
  void LayOut() override {}

 private:
  bool m_bCreated = false;
};

std::unique_ptr<IPanoramaView> MakeUnavailable() { return std::make_unique<CPanoramaUnavailable>(); }

PanoramaViewFactory g_panoramaFactory = &MakeUnavailable;

// Shared by the managers that were given no host.
IFVCombinedCoreHost g_defaultHost;

// After every target the windows list themselves.
constexpr int kLateKeyTargetPriority = 1000;

bool IsActive(CActiveKeyboardTarget* target) { return target != nullptr && target->IsActiveTarget(); }

// The keyboard goes from one target to the other when the first had it.
void HandKeyboardOn(CActiveKeyboardTarget* from, CActiveKeyboardTarget* to) {
  // Without this test a change of view would pull the keyboard away from a third window that has
  // it.
  if (!IsActive(from) || to == nullptr) return;
  if (CActiveKeyTragetAggregator* aggregator = from->GetAggregator()) {
    // A target the aggregator does not list yet (the 3D view) joins it, so
    // that it can hand the keys back and leaves the list when it goes.
    aggregator->AddTarget(to, kLateKeyTargetPriority);
    aggregator->SetActiveTarget(to);
  }
}

}  // namespace

// Null restores the placeholder, so the pointer can be called without a test. Views made earlier
// are not replaced.
void SetPanoramaViewFactory(PanoramaViewFactory factory) { g_panoramaFactory = factory != nullptr ? factory : &MakeUnavailable; }

std::unique_ptr<IPanoramaView> CreatePanoramaView() { return g_panoramaFactory(); }

// ---- the host's defaults ----

void IFVCombinedCoreHost::PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) {
  // Posted, not sent, so the caller does not wait for the handler. Without a main window the
  // message is dropped.
  if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->GetSafeHwnd() != nullptr)
    main->PostMessage(message, wParam, lParam);
}

bool IFVCombinedCoreHost::OpenFileInPlaylist(ISetupPlaylist*, CFileInfo&) { return false; }

void IFVCombinedCoreHost::ShowMessage(UINT textId) {
  EnsureStrings();
  wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself and returns
  // its length. That text need not be zero-terminated, so the length goes along into the string
  // below. An unknown id gives 0 and no message.
  const int length = ::LoadStringW(nullptr, textId, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0) return;
  const OvOSAL::OvString message(text, length);
  CBaseInformationDlg<>::ShowFromAnyThread(message, 0, MB_OK, -1, nullptr, nullptr);
}

void IFVCombinedCoreHost::RefreshTourBubbles(int force) { RefreshGuidedTourBubbles(force); }

// ---- the manager ----

CFVAttachAndPanoramaManager::CFVAttachAndPanoramaManager(IFVCombinedCoreHost* host, std::unique_ptr<IPanoramaView> view)
    : m_pView(view ? std::move(view) : CreatePanoramaView()), m_pHost(host) {
  EnsureStrings();
}

CFVAttachAndPanoramaManager::~CFVAttachAndPanoramaManager() {
  // The view holds this object as a listener only after EnsurePanorama has registered it, which
  // m_bStarted records. It is taken out before the view is destroyed, while the manager's members
  // still exist.
  if (m_pView && m_pView->IsCreated() && m_bStarted) m_pView->RemoveListeners(this, this);
  m_pView.reset();
}

IFVCombinedCoreHost* CFVAttachAndPanoramaManager::Host() const { return m_pHost != nullptr ? m_pHost : &g_defaultHost; }

bool CFVAttachAndPanoramaManager::ShowInList(CFTFVCore* core, IFVManagedList* list, IFVPlaylist* playlist) {
  // Only the managed core has to leave the 3D view. Another core skips this block and is just
  // attached to its list, while the 3D view goes on showing the managed one. The pointers are
  // cleared so that a late state change does not pull the core back.
  if (core != nullptr && core == m_pCore) {
    core->DetachContentView();
    m_pCore = nullptr;
    m_pPlaylist = nullptr;
    m_pList = nullptr;
    m_bPanoramaShown = false;
    if (m_pView) m_pView->Show(false);
    if (m_pContainer != nullptr && m_pContainer->GetSafeHwnd() != nullptr) m_pContainer->ShowWindow(SW_HIDE);
  }
  // Runs for managed and other cores alike; a null core or list changes nothing here.
  if (core != nullptr && list != nullptr) {
    core->AttachContentView(list->GetContentView());
    if (playlist != nullptr) playlist->AttachList(list->GetContentView(), list->GetListId());
    list->ShowList(true);
    // The list takes the keyboard back from the 3D view when that had it.
    if (m_pView) HandKeyboardOn(m_pView->GetKeyboardTarget(), list->GetKeyboardTarget());
  }
  return m_bPanoramaAvailable;
}

bool CFVAttachAndPanoramaManager::ShowInPanorama(CFTFVCore* core, CWnd* container, IFVManagedList* list,
                                                 IFVPlaylist* playlist) {
  // Already the managed core: nothing to do. The answer stays the
  // availability, so that a page is not told of a 3D view that failed.
  if (core != nullptr && core == m_pCore) return m_bPanoramaAvailable;
  // The core managed so far gets its own list and playlist link back before the new one takes its
  // place; afterwards its pointers would be lost.
  if (m_pCore != nullptr) {
    m_pCore->DetachContentView();
    if (m_pList != nullptr) {
      m_pCore->AttachContentView(m_pList->GetContentView());
      if (m_pPlaylist != nullptr) m_pPlaylist->AttachList(m_pList->GetContentView(), m_pList->GetListId());
      m_pList->ShowList(true);
    }
    m_bPanoramaShown = false;
  }
  // Stored before EnsurePanorama, because that creates the view inside m_pContainer, and a state
  // change reported during the start reads the core, list and playlist from here.
  m_pCore = core;
  m_pPlaylist = playlist;
  m_pList = list;
  CWnd* previous = m_pContainer;
  m_pContainer = container;
  EnsurePanorama();
  if (container != previous) {
    if (previous != nullptr && previous->GetSafeHwnd() != nullptr) previous->ShowWindow(SW_HIDE);
    if (m_pView) m_pView->SetContainer(nullptr);
    // Only an available view gets the container now; otherwise OnPanoramaStateChanged sets it when
    // the view reports ready.
    if (m_bPanoramaAvailable && m_pView) m_pView->SetContainer(container);
  }
  // Skipped while the view is unavailable: the list is then not hidden, and the stored pointers
  // wait for the ready report.
  if (m_bPanoramaAvailable && m_pCore != nullptr && m_pView) {
    m_pCore->AttachContentView(m_pView->GetContentView());
    m_bPanoramaShown = true;
    m_pView->Show(true);
    if (container != nullptr && container->GetSafeHwnd() != nullptr) container->ShowWindow(SW_SHOW);
    if (list != nullptr) list->ShowList(false);
    m_pView->LayOut();
    if (playlist != nullptr) playlist->AttachList(m_pView->GetContentView(), kPanoramaListId);
    if (list != nullptr) HandKeyboardOn(list->GetKeyboardTarget(), m_pView->GetKeyboardTarget());
  }
  return m_bPanoramaAvailable;
}

// Brings the view as far as it can get now and updates m_bPanoramaAvailable. A start leaves the
// flag as it was, since the outcome arrives through OnPanoramaStateChanged, and so do states not
// handled here.
void CFVAttachAndPanoramaManager::EnsurePanorama() {
  if (!m_pView) {
    m_bPanoramaAvailable = false;
    return;
  }
  if (!m_pView->IsCreated() && !m_pView->Create(m_pContainer)) {
    m_bPanoramaAvailable = false;
    return;
  }
  switch (m_pView->GetState()) {
    case IPanoramaView::eNotStarted:
      if (!m_bStarted) {
        // Listeners are added before Start so that no state change is missed, and once only, even
        // if Start is requested again.
        m_pView->AddListeners(this, this);
        m_bStarted = true;
      }
      m_pView->Start();
      break;
    case IPanoramaView::eReady:
      m_bPanoramaAvailable = true;
      break;
    case IPanoramaView::eFailed:
      m_bPanoramaAvailable = false;
      break;
    default:
      break;
  }
}

// Gives the managed core back to its list but keeps it as m_pCore, so a later ready report can
// attach it to the 3D view again. The caller clears m_bPanoramaShown itself.
void CFVAttachAndPanoramaManager::ReturnToList() {
  if (m_pCore == nullptr) return;
  m_pCore->DetachContentView();
  if (m_pList != nullptr) {
    m_pCore->AttachContentView(m_pList->GetContentView());
    if (m_pPlaylist != nullptr) m_pPlaylist->AttachList(m_pList->GetContentView(), m_pList->GetListId());
    m_pList->ShowList(true);
    if (m_pView) HandKeyboardOn(m_pView->GetKeyboardTarget(), m_pList->GetKeyboardTarget());
  }
  if (m_pView) m_pView->Show(false);
  if (m_pContainer != nullptr && m_pContainer->GetSafeHwnd() != nullptr) m_pContainer->ShowWindow(SW_HIDE);
}

void CFVAttachAndPanoramaManager::OnPanoramaStateChanged(int flag) {
  if (!m_pView || m_pView->GetState() != IPanoramaView::eReady) {
    // A view that fails while it shows the core gives the core back to its
    // list; left attached, the core would fill a view that is gone and
    // the page would show no list.
    const bool wasShown = m_bPanoramaShown;
    m_bPanoramaShown = false;
    m_bPanoramaAvailable = false;
    if (wasShown) ReturnToList();
    // The user is told only when the flag is 0; the return to the list happens with any value.
    if (flag == 0) Host()->ShowMessage(IDS_PANORAMA_ERROR);
    return;
  }
  m_bPanoramaAvailable = true;
  m_bPanoramaShown = true;
  // A view can become ready after ShowInList has let the core go; there is then nothing to attach.
  if (m_pCore == nullptr) return;
  m_pCore->AttachContentView(m_pView->GetContentView());
  m_pView->Show(true);
  // The list is hidden only if a container can show the 3D view in its place.
  if (m_pContainer != nullptr && m_pList != nullptr) {
    m_pView->SetContainer(m_pContainer);
    if (m_pContainer->GetSafeHwnd() != nullptr) m_pContainer->ShowWindow(SW_SHOW);
    m_pList->ShowList(false);
    HandKeyboardOn(m_pList->GetKeyboardTarget(), m_pView->GetKeyboardTarget());
    Host()->RefreshTourBubbles(1);
  }
  if (m_pPlaylist != nullptr) m_pPlaylist->AttachList(m_pView->GetContentView(), kPanoramaListId);
}

// Moves the core and playlist back to the list's content view, but leaves windows and keyboard as
// they are, unlike ReturnToList. The availability flag is not changed either.
void CFVAttachAndPanoramaManager::OnPanoramaReleased() {
  if (m_pCore != nullptr) {
    m_pCore->DetachContentView();
    if (m_pList != nullptr) {
      m_pCore->AttachContentView(m_pList->GetContentView());
      if (m_pPlaylist != nullptr) m_pPlaylist->AttachList(m_pList->GetContentView(), m_pList->GetListId());
    }
  }
  m_bPanoramaShown = false;
}

void CFVAttachAndPanoramaManager::OnSongSelectionChanged(const std::vector<CFTFVItem*>& selection) {
  // An emptied selection leaves the playlist's current item as it was.
  if (selection.empty()) return;
  // Of several selected titles the first becomes the current one, and it is set before the
  // listeners run, so they find the playlist up to date.
  if (m_pPlaylist != nullptr) m_pPlaylist->SetCurrentItem(selection.front());
  IFTFVContentView* view = m_pView ? m_pView->GetContentView() : nullptr;
  ForEachListener([&](IFVListActivationListener* l) { l->OnListActivated(view, m_pPlaylist); });
  Host()->PostToMainWindow(kMsgSelectionChanged, 1, -1);
}

void CFVAttachAndPanoramaManager::OnSongActivated(CFTFVItem* item) {
  // Gives null for a null item as well as for one that is no file item, so both are ignored.
  auto* fileItem = dynamic_cast<CFVFileItem*>(item);
  if (fileItem == nullptr || m_pPlaylist == nullptr) return;
  CFileInfo* file = fileItem->GetFileInfo(true);
  if (file == nullptr) return;
  Host()->OpenFileInPlaylist(m_pPlaylist->GetPlaylist(), *file);
  // Gives back the reference taken by GetFileInfo, whatever the host answered.
  file->Release();
}

void CFVAttachAndPanoramaManager::SetReferenceSong(CFVFileItem* song) {
  // The cast doubles as the test whether the managed core can sort by similarity; with another
  // core, or none, the call does nothing.
  if (auto* similarity = dynamic_cast<CDBVCoreKavrelSort*>(m_pCore)) similarity->SortBySimilarity(song);
}

// Null when the managed core offers no similarity sorting. The result is that core itself, so it
// has to be asked for again after the core changes.
IDBVSimilarityNotify* CFVAttachAndPanoramaManager::GetSimilarityProvider() {
  return dynamic_cast<CDBVCoreKavrelSort*>(m_pCore);
}

void CFVAttachAndPanoramaManager::SortByAlbum() {
  if (m_pCore == nullptr) return;
  CFTFVSortingState* state = nullptr;
  m_pCore->GetRequestedSortState(&state);
  const bool byAlbum = state != nullptr && state->m_nColumn == 3;
  // The state comes with a reference that must be released, so the column is compared first and
  // only the result is kept.
  if (state != nullptr) state->Release();
  if (byAlbum)
    m_pCore->Resort();
  else
    m_pCore->SetSortColumn(3, false);
}

void CFVAttachAndPanoramaManager::HideSongRelations() {
  if (auto* similarity = dynamic_cast<CDBVCoreKavrelSort*>(m_pCore)) similarity->ClearReference();
}

// Returns 1 when the command was handled and 0 otherwise, also for the similarity command when the
// managed core cannot carry it out.
int CFVAttachAndPanoramaManager::OnContentViewCommand(UINT id, CContentView*) {
  if (id != kCmdSortBySimilarity) return 0;
  auto* similarity = dynamic_cast<CDBVCoreKavrelSort*>(m_pCore);
  if (similarity == nullptr) return 0;
  similarity->SortBySimilarity(nullptr);  // the current title
  return 1;
}

// ---- the combined core ----

CFVCombinedCore::CFVCombinedCore(IFVCombinedCoreHost* host, std::unique_ptr<IPanoramaView> view,
                                 CDBVCoreKavrelSort* libraryCore)
    : CFVAttachAndPanoramaManager(host, std::move(view)),
      m_pLibraryCore(libraryCore != nullptr ? libraryCore : new CDBVCoreKavrelSort()) {}

CFVCombinedCore::~CFVCombinedCore() {
  // The playlist core first, then the library core, then the manager.
  if (m_pCore == m_pLibraryCore) {
    // The base destructor runs after this one and takes the view down. If the view reports its
    // release then, OnPanoramaReleased would use m_pCore, so the pointer must not still name the
    // deleted core.
    m_pLibraryCore->DetachContentView();
    m_pCore = nullptr;
  }
  // The combined core owns the library core, even one passed in by the caller, who must not delete
  // it.
  delete m_pLibraryCore;
  m_pLibraryCore = nullptr;
}
