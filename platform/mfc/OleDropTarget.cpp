// COleDropTarget: a window's IDropTarget, calling the class's virtuals
// with a COleDataObject over the dragged data and client coordinates.

#include "platform/mfc/AfxOle.h"

// Lets a window receive OLE drags: Register hands the nested IDropTarget to OLE, whose calls on it
// become calls of the owner's virtuals with client coordinates. DragEnter keeps a counted
// reference to the data object because DragOver is given none, and DragLeave or Drop releases it.
// The base virtuals refuse the drag, so a derived class overrides them to accept one.
COleDropTarget::COleDropTarget() { m_xDropTarget.owner = this; }

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* pWnd) {
  if (!pWnd || !pWnd->GetSafeHwnd()) return FALSE;
  if (RegisterDragDrop(pWnd->GetSafeHwnd(), GetInterface()) != S_OK) return FALSE;
  // Set after success alone, so Revoke does not withdraw a registration that another target holds
  // on the window.
  m_hWnd = pWnd->GetSafeHwnd();
  return TRUE;
}

void COleDropTarget::Revoke() {
  // The window may be gone before this object; clearing m_hWnd makes a second Revoke do nothing.
  if (m_hWnd && IsWindow(m_hWnd)) RevokeDragDrop(m_hWnd);
  m_hWnd = nullptr;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) {
  // -1 means "not handled" and sends Drop on to OnDrop.
  return static_cast<DROPEFFECT>(-1);
}
void COleDropTarget::OnDragLeave(CWnd*) {}

CPoint COleDropTarget::ClientPoint(POINTL pt) const {
  POINT p{pt.x, pt.y};
  ScreenToClient(m_hWnd, &p);
  return CPoint(p.x, p.y);
}

HRESULT COleDropTarget::XDropTarget::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDropTarget) {
    *out = static_cast<IDropTarget*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT COleDropTarget::XDropTarget::DragEnter(IDataObject* d, DWORD keys, POINTL pt, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  COleDropTarget* t = owner;
  if (t->m_lpDataObject) t->m_lpDataObject->Release();
  t->m_lpDataObject = d;
  if (d) d->AddRef();
  COleDataObject data;
  // FALSE: the wrapper does not take over the reference, which stays with m_lpDataObject.
  data.Attach(d, FALSE);
  *effect &= t->OnDragEnter(CWnd::FromHandle(t->m_hWnd), &data, keys, t->ClientPoint(pt));
  return S_OK;
}

HRESULT COleDropTarget::XDropTarget::DragOver(DWORD keys, POINTL pt, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  COleDropTarget* t = owner;
  COleDataObject data;
  data.Attach(t->m_lpDataObject, FALSE);
  *effect &= t->OnDragOver(CWnd::FromHandle(t->m_hWnd), &data, keys, t->ClientPoint(pt));
  return S_OK;
}

HRESULT COleDropTarget::XDropTarget::DragLeave() {
  COleDropTarget* t = owner;
  t->OnDragLeave(CWnd::FromHandle(t->m_hWnd));
  if (t->m_lpDataObject) t->m_lpDataObject->Release();
  t->m_lpDataObject = nullptr;
  return S_OK;
}

HRESULT COleDropTarget::XDropTarget::Drop(IDataObject* d, DWORD keys, POINTL pt, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  COleDropTarget* t = owner;
  CWnd* wnd = CWnd::FromHandle(t->m_hWnd);
  CPoint point = t->ClientPoint(pt);
  COleDataObject data;
  data.Attach(d, FALSE);
  // The default effect is what the target would do now; the list is what
  // the source allows.
  DROPEFFECT list = *effect;
  // Masked with the source's list: copy and move (3) from OnDragOver with a source allowing copy
  // (1) gives 1.
  DROPEFFECT dropDefault = t->OnDragOver(wnd, &data, keys, point) & list;
  DROPEFFECT done = t->OnDropEx(wnd, &data, dropDefault, list, point);
  if (done == static_cast<DROPEFFECT>(-1))
    done = dropDefault != DROPEFFECT_NONE && t->OnDrop(wnd, &data, dropDefault, point) ? dropDefault : DROPEFFECT_NONE;
  // OLE sends no DragLeave after Drop, so a refused drop calls OnDragLeave here to let the target
  // remove its drag feedback.
  if (done == DROPEFFECT_NONE) t->OnDragLeave(wnd);
  *effect = done & list;
  if (t->m_lpDataObject) t->m_lpDataObject->Release();
  t->m_lpDataObject = nullptr;
  return S_OK;
}
