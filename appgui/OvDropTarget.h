#pragma once
// The player's drag-and-drop pieces that its windows share, as far as the
// interface base uses them:
// - COvDataObject_Jorvo, the program's own data object, recognised by its
//   class: a data object that arrives at a drop target is the player's
//   own only when it is one of the live objects of this class;
// - IJorvoListDropHandler, what a list box offers to take drops in place of
//   its own window (the program's list-box base implements it);
// - COvDropTarget_Jorvo, the drop target of the player's windows: Register
//   makes the window an OLE drop target whose drops and drag-over queries
//   go to the owner's overridable operations (the defaults refuse).

#include "platform/mfc/AfxOle.h"

class CWnd;

class COvDataObject_Jorvo : public COleDataSource {
 public:
  COvDataObject_Jorvo();
  ~COvDataObject_Jorvo() override;
  // The object behind a data object interface, or null when it is not one
  // of ours (another program's, or a plain data source).
  static COvDataObject_Jorvo* FromDataObject(IDataObject* data);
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

class COvDropTarget_Jorvo {
 public:
  COvDropTarget_Jorvo();
  virtual ~COvDropTarget_Jorvo();
  COvDropTarget_Jorvo(const COvDropTarget_Jorvo&) = delete;
  COvDropTarget_Jorvo& operator=(const COvDropTarget_Jorvo&) = delete;

  // The owner's side, in this order. Points are client coordinates of the
  // registered window. The defaults refuse (E_FAIL, no effect, no zone).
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

 private:
  class Inner;
  Inner* m_inner = nullptr;
};
