#include "appgui/ExplorerAsyncWork.h"

#include <atomic>

#include "appgui/MVJorvoItem.h"
#include "media/FileInfo.h"
#include "skin/treelist/TreeListBaseListbox.h"

namespace {
std::atomic<IExplorerAsyncServices*> g_services{nullptr};
}

IExplorerAsyncServices* SetExplorerAsyncServices(IExplorerAsyncServices* services) { return g_services.exchange(services); }
IExplorerAsyncServices* GetExplorerAsyncServices() { return g_services.load(); }

int CMVExplorerAsyncWork::Run(bool aroundVisible, bool onlyIfVisible) {
  IExplorerAsyncServices* services = GetExplorerAsyncServices();
  if (services == nullptr || m_pListbox == nullptr || !services->IsExplorerList(m_pListbox)) return 1;
  int result = CMVListboxAsyncWork::Run(aroundVisible, onlyIfVisible);
  if (result != 0) return result;
  CString folder;
  if (services->GetDriveFolder(m_pListbox, &folder)) result = services->QueueCoverScan(folder) ? 1 : 0;
  // The flag stays while the engine cannot take the job, so a later pass
  // tries again.
  if (m_bSimilarityCheck && !services->ScansAfterImport() && services->StartSimilarityCheck())
    m_bSimilarityCheck = false;
  return result;
}

void CMVExplorerAsyncWork::OnWorkDone(CMVItemAsyncWork* worker, COV_OVTLCViewItem* item) {
  AddRef();
  IExplorerAsyncServices* services = GetExplorerAsyncServices();
  auto* file = dynamic_cast<CMVJorvoItem*>(item);
  if (services != nullptr && file != nullptr && m_pListbox != nullptr) {
    if (file->IsHiddenFile() && !services->ShowsHiddenFiles())
      services->MoveToHiddenFolder(m_pListbox, item, m_pListbox->GetParentItem(item));
    CFileInfo* record = file->GetFileInfo();
    if (!m_bSimilarityCheck && record != nullptr && record->GetMediaClass() == 1) {
      const int state = services->GetSimilarityState(record);
      if (state == 1 || state == 3) m_bSimilarityCheck = true;
    }
  }
  CMVListboxAsyncWork::OnWorkDone(worker, item);
  Release();
}
