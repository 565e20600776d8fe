#pragma once
// The item of the program's file lists: a tree-list view item with a counted
// media record and the hooks of background loading. The media views'
// items override the hooks; this base declines every worker, so a list
// whose items are not connected yet simply loads nothing.

#include <atomic>

#include "skin/treelist/TreeListViewItem.h"

class CFileInfo;
class CMVItemAsyncWork;

class CMVJorvoItem : public COV_OVTLCViewItem {
 public:
  // The creator (normally the list) holds the first reference.
  CMVJorvoItem();
  ~CMVJorvoItem() override;

  // The item's counted record, or null.
  virtual CFileInfo* GetFileInfo() { return m_pFileInfo; }
  virtual bool IsHiddenFile();
  // Interlocked: workers on pool threads hold references too.
  virtual LONG AddRef();
  virtual LONG Release();
  // Takes the other item's record, or a new empty record when it has none.
  virtual void CopyFileRef(CMVJorvoItem* other);
  // True when the item took the worker and started it (CMVItemAsyncWork::Start).
  virtual bool AcceptAsyncWork(CMVItemAsyncWork*) { return false; }
  // On a pool thread, on the worker's scratch item.
  virtual void DoAsyncWork(DWORD, int) {}
  // On the GUI thread: the scratch item's result for this item.
  virtual void TakeAsyncResult(DWORD, CMVJorvoItem*) {}

  // Replaces the record (a counted reference is taken).
  void SetFileInfo(CFileInfo* record);

 protected:
  CFileInfo* m_pFileInfo = nullptr;

 private:
  std::atomic<LONG> m_nRefCount{1};
};
