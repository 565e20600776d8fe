#pragma once
// The player's drag-and-drop pieces that its windows share:
// - COvDataObject_Jorvo, the player's own data object. As the data a list
//   drags (made with the default constructor and handed to the drag loop)
//   it is recognised by its class: a data object that arrives at a drop
//   target is the player's own only when it is one of the live objects of
//   this class (FromDataObject). As the view of dragged data (made over an
//   OLE data object, as the drop target does) it turns the drag into media
//   records, from the library's filter selection, from a file-item list or
//   from the carried file paths (GetFileInfos). A dragged object reads its
//   own data.
// - IJorvoListDropHandler, what a list box offers to take drops in place of
//   its own window (the program's list-box base implements it);
// - COvDropTarget_Jorvo, the drop target of the player's windows: Register
//   makes the window an OLE drop target whose drops and drag-over queries
//   go to the owner's overridable operations (the defaults refuse); every
//   drop the owner took is counted in the drop statistics (OnDropDone).
//
// GUI thread only.

#include <memory>

#include "appgui/OvDragDrop.h"
#include "platform/mfc/AfxOle.h"

class CWnd;
class CFileInfoArray;
class CUserInterfaceCallback;

class COvDataObject_Jorvo : public COleDataSource, public COvDataObject {
 public:
  // The data of a drag: an empty data source, listed among the live
  // objects, that reads its own formats.
  COvDataObject_Jorvo();
  // The view of another data object (counted while attached).
  explicit COvDataObject_Jorvo(IDataObject* data);
  ~COvDataObject_Jorvo() override;

  // The object behind a data object interface, or null when it is not one
  // of ours (another program's, or a plain data source).
  static COvDataObject_Jorvo* FromDataObject(IDataObject* data);

  // One count for both sides: the data source's (the creator holds the
  // first reference); the last release deletes.
  LONG AddRef() override;
  LONG Release() override;
  // Forgets the parsed formats and the collected records.
  void Reset() override;

  // The media records of the drag, collected once until Reset: the files
  // the library's filter selection shows (a drag from a filter list), the
  // records of a file-item list's items, or the carried file paths that
  // have a type and exist. With `check` a file that cannot be reached ends
  // the collection (for paths: unless the file-system manager leaves its
  // cancel flag clear, then the file is skipped). `progress` (may be null)
  // decides whether to go on and hears the percentage. A stopped or
  // cancelled collection answers an empty list.
  const CFileInfoArray& GetFileInfos(bool check, CUserInterfaceCallback* progress);
  // A drag from a filter list holds audio files (media class 1) only; else
  // true for the first carried path whose type can be derived and has this
  // media class.
  bool ContainsFileType(int mediaClass);
  // True for a filter list, else when the type of a carried path can be
  // derived.
  bool HasMediaFiles();
  // For a drag from the web-link list: one box listing the links that must
  // be downloaded before they can be used. True when it was shown.
  bool ShowLinksToDownload();

  // The file-item lists by control id, whose records come from the items.
  static bool IsFileItemList(int controlId);

 private:
  bool m_bFileInfosCollected = false;
  std::unique_ptr<CFileInfoArray> m_pFileInfos;
};

// The data of a list's drag over the list's data source: it offers the
// source's formats, rendered from the source when a receiver asks. It takes
// over one reference of the source and gives it back when it goes.
class COvSourceDragData_Jorvo : public COvDataObject_Jorvo {
 public:
  explicit COvSourceDragData_Jorvo(COvDataSource* source);
  ~COvSourceDragData_Jorvo() override;
  BOOL OnRenderData(LPFORMATETC format, LPSTGMEDIUM medium) override;
  COvDataSource* GetSource() const { return m_pSource; }

 private:
  COvDataSource* m_pSource;  // counted
};

class IJorvoListDropHandler {
 public:
  virtual LONG AddRef() = 0;
  virtual LONG Release() = 0;
  // As on no particular item of the list; S_OK with the effect, or a
  // failure code.
  virtual HRESULT OnDragOverData(COvDataObject_Jorvo* data, DWORD keyState, POINT pt, DROPEFFECT* effect) = 0;
  virtual HRESULT OnDropData(COvDataObject_Jorvo* data, DROPEFFECT effect, POINT pt) = 0;

 protected:
  virtual ~IJorvoListDropHandler() = default;
};

class COvDropTarget_Jorvo : public COvDropTarget {
 public:
  COvDropTarget_Jorvo();
  ~COvDropTarget_Jorvo() override;

  // The owner's side, in this order. Points are screen coordinates. The
  // defaults refuse (E_FAIL, no effect, no zone).
  virtual HRESULT OnDropTargetDrop(IDataObject* data, DROPEFFECT* effect, POINT pt);
  // The drop zone under the point: S_FALSE and zone 0 for none.
  virtual HRESULT OnDropTargetQueryZone(POINT pt, int* zone);
  virtual HRESULT OnDropTargetDragOver(IDataObject* data, DWORD keyState, POINT pt, DROPEFFECT* effect);

  // RegisterDragDrop for the window (flags are kept for the owner); false
  // when that fails. The owner revokes while its window still exists (in
  // its WM_DESTROY), as RevokeDragDrop needs the window.
  bool Register(CWnd* window, DWORD flags);
  void Revoke();
  bool IsRegistered() const;

  // ---- the drop target base (screen points) ----
  // A COvDataObject_Jorvo over the dragged data.
  BOOL CreateDataObject(IDataObject* data, COvDataObject** slot) override;
  // Counts the drop in the drop statistics by its source and this target.
  void OnDropDone(COvDataObject* data, POINT* pt) override;
  // The base's drag calls reach the owner's side above: the drag is heard
  // with its first point.
  HRESULT OnDragEnter(DWORD keyState, COvDataObject* data, DWORD* effect) override;
  HRESULT OnDragOver(DWORD keyState, LONG x, LONG y, DWORD* effect, COvDataObject* data) override;
  void OnDrop(COvDataObject* data, POINT* pt) override;

 private:
  class Inner;
  Inner* m_inner = nullptr;
};
