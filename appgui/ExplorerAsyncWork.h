#pragma once
// The explorer list's dispatcher of background work: hidden files leave the
// list for its hidden-files folder as their details arrive, and once every
// item was offered it queues the cover search of a drive folder and, when an
// audio file of the folder wants it, the library's similarity check.
//
// What it needs of the explorer list, the main window, the library, the
// cover cache and the media scan engine comes through
// IExplorerAsyncServices, which those parts connect; until then no list
// counts as an explorer list and the dispatcher does nothing of its own.

#include "appgui/ListItemAsyncWork.h"
#include "platform/mfc/String.h"

class CFileInfo;
class COV_OVTLCBaseListbox;
class COV_OVTLCViewItem;

class IExplorerAsyncServices {
 public:
  virtual ~IExplorerAsyncServices() = default;
  // CExplorerListBox: whether the list is one.
  virtual bool IsExplorerList(COV_OVTLCBaseListbox* listbox) = 0;
  // The main window's option of showing hidden files.
  virtual bool ShowsHiddenFiles() = 0;
  // Takes the item out of the list and into its hidden-files folder under
  // the parent item.
  virtual void MoveToHiddenFolder(COV_OVTLCBaseListbox* listbox, COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent) = 0;
  // The list's current folder when it is a drive path; false otherwise.
  virtual bool GetDriveFolder(COV_OVTLCBaseListbox* listbox, CString* folder) = 0;
  // CCoverCache::QueueFolderScan.
  virtual bool QueueCoverScan(const wchar_t* folder) = 0;
  // CDatabaseHandler::GetKavrelAnalysis: 0 not looked up, 1 not in the
  // library, 2 and 3 analysed.
  virtual int GetSimilarityState(CFileInfo* record) = 0;
  // CMediaScanEngine2::GetScanAfterImport.
  virtual bool ScansAfterImport() = 0;
  // Hands a new similarity-check job to the media scan engine (waking it)
  // when the engine can be had and is not busy; whether it was handed.
  virtual bool StartSimilarityCheck() = 0;
};

// The process's services, or null; the previous ones are returned.
IExplorerAsyncServices* SetExplorerAsyncServices(IExplorerAsyncServices* services);
IExplorerAsyncServices* GetExplorerAsyncServices();

class CMVExplorerAsyncWork : public CMVListboxAsyncWork {
 public:
  using CMVListboxAsyncWork::CMVListboxAsyncWork;
  int Run(bool aroundVisible, bool onlyIfVisible) override;
  void OnWorkDone(CMVItemAsyncWork* worker, COV_OVTLCViewItem* item) override;
  bool WantsSimilarityCheck() const { return m_bSimilarityCheck; }

 private:
  bool m_bSimilarityCheck = false;
};
