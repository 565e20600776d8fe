/*
 * Keeps the link between a painting parent and the children it must paint around, held on both
 * sides: the parent's list and the child's m_pClippingParent. SetClippingParent makes and breaks
 * the link, and either destructor undoes it, so neither side keeps a pointer to a dead partner.
 */
#include "appgui/ClippingChildWnd.h"

// ---- CChildClippingParent ----

CChildClippingParent::CChildClippingParent() = default;

CChildClippingParent::~CChildClippingParent() {
  CSingleLock lock(&m_lock, TRUE);
  // Each child leaves through RemoveChild, so the list shrinks each turn.
  while (!m_children.IsEmpty()) {
    CClippingChildWnd* child = m_children.GetHead();
    child->SetClippingParent(nullptr);
    // The list is tested first because GetHead needs a list that is not empty. Without this branch
    // the loop would not end for such a child.
    if (!m_children.IsEmpty() && m_children.GetHead() == child) {
      // A child whose override did not leave: forget it all the same.
      child->m_pClippingParent = nullptr;
      m_children.RemoveHead();
    }
  }
}

void CChildClippingParent::ExcludeChildren(CDC* dc, CWnd* parentWindow) {
  CSingleLock lock(&m_lock, TRUE);
  // GetNext moves pos on before the child is called, so a child that removes itself during the
  // call does not break the walk.
  for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr;)
    m_children.GetNext(pos)->ExcludeFromClip(dc, parentWindow);
}

void CChildClippingParent::RemoveChild(CClippingChildWnd* child) {
  CSingleLock lock(&m_lock, TRUE);
  // A child that is not in the list is ignored. Its own back pointer is left for the caller to
  // clear.
  if (POSITION pos = m_children.Find(child)) m_children.RemoveAt(pos);
}

void CChildClippingParent::AddChild(CClippingChildWnd* child) {
  CSingleLock lock(&m_lock, TRUE);
  m_children.AddTail(child);
}

INT_PTR CChildClippingParent::GetChildCount() {
  CSingleLock lock(&m_lock, TRUE);
  return m_children.GetCount();
}

bool CChildClippingParent::HasChild(CClippingChildWnd* child) {
  CSingleLock lock(&m_lock, TRUE);
  return m_children.Find(child) != nullptr;
}

// ---- CClippingChildWnd ----

CClippingChildWnd::~CClippingChildWnd() {
  if (m_pClippingParent != nullptr) {
    m_pClippingParent->RemoveChild(this);
    m_pClippingParent = nullptr;
  }
}

void CClippingChildWnd::SetClippingParent(CWnd* window) {
  // Leaving first keeps a child in one list at most, and once in it. Registering again with the
  // same parent moves the child to the end.
  if (m_pClippingParent != nullptr) {
    m_pClippingParent->RemoveChild(this);
    m_pClippingParent = nullptr;
  }
  if (auto* parent = dynamic_cast<CChildClippingParent*>(window)) {
    parent->AddChild(this);
    m_pClippingParent = parent;
  }
}

void CClippingChildWnd::ExcludeWindowFromClip(const CWnd* window, CDC* dc, const CWnd* parentWindow) {
  if (window == nullptr || dc == nullptr || parentWindow == nullptr) return;
  if (window->m_hWnd == nullptr || !::IsWindow(window->m_hWnd) || !window->IsWindowVisible()) return;
  RECT r{};
  window->GetWindowRect(&r);
  // ExcludeClipRect gets client coordinates: a window at screen (110,220) to (160,240), with the
  // parent's client origin at (100,200), cuts out (10,20) to (60,40).
  parentWindow->ScreenToClient(&r);
  dc->ExcludeClipRect(&r);
}
