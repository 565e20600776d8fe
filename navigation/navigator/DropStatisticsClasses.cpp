/*
 * Tells the drag data and drop statistics which window classes count as which source and target
 * kinds, and gives them two callbacks. One answers with a bit set for the navigator item under a
 * screen point; the other collects the files a library filter list shows while passing progress
 * on. Both find their objects by dynamic_cast, so a window of another class gets an empty answer,
 * not an error. The installer clears the registrations before it adds its own.
 */
#include "navigation/navigator/DropStatisticsClasses.h"

#include "appgui/DropStatistics.h"
#include "foundation/ThreadPool.h"
#include "media/detail/UserInterfaceCallback.h"
#include "navigation/console/BaseTransportConsoleDlg.h"
#include "navigation/navigator/DeviceNodes.h"
#include "navigation/navigator/DriveNodes.h"
#include "navigation/navigator/FolderNodes.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/NavigatorTreeDBNodes.h"
#include "navigation/navigator/PlaylistFileNodes.h"
#include "navigation/navigator/WebLink.h"
#include "navigation/navigator/WebradioNodes.h"
#include "navigation/tabs/PortableListbox.h"
#include "navigation/tabs/TabViewCD.h"
#include "navigation/tabs/WebLinkList.h"
#include "playlists/views/PLBTree.h"
#include "playlists/views/PLVFilesListbox.h"
#include "skin/treelist/TreeListView.h"
#include "views/core/DBVCore.h"
#include "views/core/FTFVFilter.h"
#include "views/lists/DBVFilesListbox.h"
#include "views/lists/ExplorerListbox.h"
#include "webradio/WebRadioExplorerListbox.h"

namespace {

// The node kinds of the navigator's item under a screen point.
unsigned NavigatorDropNodes(COvDropTarget* target, POINT screen) {
  // A null target casts to null, so no target, another window class and a tree without a view all
  // end in 0.
  auto* tree = dynamic_cast<CNavigatorTree*>(target);
  COV_OVTLCView* view = tree != nullptr ? tree->GetView() : nullptr;
  if (view == nullptr) return 0;
  // The hit test takes client coordinates; if the conversion fails, 0 is returned rather than the
  // item at a wrong spot.
  POINT client = screen;
  if (!view->ScreenToClient(&client)) return 0;
  COV_OVTLCViewItem* item = view->HitTest(client.x, client.y);
  if (item == nullptr) return 0;
  // The tests are independent, so an item that belongs to two of these classes carries both bits.
  // An item of none gives 0, the same answer as empty space.
  unsigned kinds = 0;
  if (dynamic_cast<CNavigatorTreeKelmoNode*>(item) != nullptr) kinds |= kDropNodeBurner;
  if (dynamic_cast<CNavigatorTreeDBNodeAll*>(item) != nullptr || dynamic_cast<CNavigatorTreeDBToplevelNode*>(item))
    kinds |= kDropNodeDB;
  if (dynamic_cast<CNavigatorTreePLNode*>(item) != nullptr) kinds |= kDropNodePlaylist;
  if (dynamic_cast<CNavigatorTreePortableNode*>(item) != nullptr || dynamic_cast<CNavigatorTreeNodeFolder*>(item))
    kinds |= kDropNodePortable;
  if (dynamic_cast<CNavigatorTreeWebradioJobsNode*>(item) != nullptr) kinds |= kDropNodeWebRadioTimer;
  return kinds;
}

// The percentage of the library core's collection, for the drag's caller.
class PercentToCallback final : public AsyncWorking::IProgressElement {
 public:
  explicit PercentToCallback(CUserInterfaceCallback* callback) : m_callback(callback) {}
  // The counts are constant because the object lives on the stack of FilterSelectionRecords. The
  // core must be done with the pointer when CollectVisibleFiles returns.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // The cast cuts the fraction: 42.9 is passed on as 42. The callback is used without a check, so
  // this object may only be handed on when there is one.
  void SetPercentage(float percentage) override { m_callback->SetPosition(static_cast<int>(percentage)); }

 private:
  CUserInterfaceCallback* m_callback;
};

// A filter list of the library views: the files its filter selection shows.
bool FilterSelectionRecords(COvDataSourceProvider* provider, CFileInfoArray& out, CUserInterfaceCallback* progress) {
  auto* list = dynamic_cast<CFTFVFilterListbox*>(provider);
  CFTFVFilterDefinition* definition = list != nullptr ? list->GetDefinition() : nullptr;
  auto* core = definition != nullptr ? dynamic_cast<CDBVCore*>(definition->GetCore()) : nullptr;
  // Reached with a null core when any step from list to definition to core breaks; out is still
  // untouched then.
  if (core == nullptr) return false;
  PercentToCallback percent(progress);
  // Without a progress callback the core gets null instead of percent, which would otherwise call
  // through a null pointer.
  core->CollectVisibleFiles(out, progress != nullptr ? &percent : nullptr);
  // True says that the provider was a filter list with a library core, not that any file was
  // found.
  return true;
}

}  // namespace

void InstallDropStatisticsClasses() {
  ClearDropClasses();
  // Sources, each counted under every kind it is.
  RegisterDropSourceClass<CDBVFilesListbox>(EDropSourceKind::DB);
  RegisterDropSourceClass<CPLVFilesListbox>(EDropSourceKind::Playlist);
  RegisterDropSourceClass<CPortableListbox>(EDropSourceKind::Portable);
  RegisterDropSourceClass<CTabViewCDList>(EDropSourceKind::CD);
  RegisterDropSourceClass<CWebLinkList>(EDropSourceKind::Online);
  // The 3D view registers its songs' drags itself (RegisterLirumPanoramaDropSource).
  RegisterDropSourceClass<CExplorerListBox>(EDropSourceKind::Explorer);
  RegisterDropSourceClass<CWebRadioExplorerListbox>(EDropSourceKind::WebRadioStations);
  // Targets by window class, the first that matches.
  RegisterDropTargetClass<CDBVFilesListbox>(EDropTargetKind::DB);
  // As the first match wins, a class derived from another target class listed here has to be
  // registered before its base.
  RegisterDropTargetClass<CPLBTree>(EDropTargetKind::Burner);
  RegisterDropTargetClass<CPLVFilesListbox>(EDropTargetKind::Playlist);
  RegisterDropTargetClass<CPortableListbox>(EDropTargetKind::Portable);
  RegisterDropTargetClass<CExplorerListBox>(EDropTargetKind::Explorer);
  RegisterDropTargetClass<CBaseTransportConsoleDlg>(EDropTargetKind::TransportConsole);
  RegisterDropTargetClass<CNavigatorTree>(EDropTargetKind::NavigatorTree);
  // The window class alone says only that the drop landed on the tree; this query adds the kind of
  // node.
  SetDropTreeNodeQuery(&NavigatorDropNodes);
  RegisterFilterListClass<CFTFVFilterListbox>(&FilterSelectionRecords);
  RegisterDragLinkType<CWebBrowserLink>();
}
