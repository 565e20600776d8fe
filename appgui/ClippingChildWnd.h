#pragma once
// Child windows that paint on their own and a parent that paints around
// them. A parent window derives from CChildClippingParent and calls
// ExcludeChildren with the device context it is about to paint into; each
// registered child (a window deriving from CClippingChildWnd) then cuts its
// own area out of that context's clipping region.
//
// The list is guarded by the parent's CMutex2 for walking, removing and the
// destruction loop; the same thread may take it again (a child removing
// itself from inside the destruction loop). Children register on the GUI
// thread only.

#include "appgui/Mutex2.h"
#include "platform/mfc/AfxWin.h"

class CClippingChildWnd;

class CChildClippingParent {
 public:
  CChildClippingParent();
  virtual ~CChildClippingParent();
  CChildClippingParent(const CChildClippingParent&) = delete;
  CChildClippingParent& operator=(const CChildClippingParent&) = delete;

  // Every registered child, in registration order, excludes its area.
  virtual void ExcludeChildren(CDC* dc, CWnd* parentWindow);

  void RemoveChild(CClippingChildWnd* child);
  INT_PTR GetChildCount();
  bool HasChild(CClippingChildWnd* child);

 private:
  friend class CClippingChildWnd;
  void AddChild(CClippingChildWnd* child);

  CList<CClippingChildWnd*, CClippingChildWnd*> m_children{10};
  CMutex2 m_lock;
};

class CClippingChildWnd {
 public:
  CClippingChildWnd() = default;
  virtual ~CClippingChildWnd();
  CClippingChildWnd(const CClippingChildWnd&) = delete;
  CClippingChildWnd& operator=(const CClippingChildWnd&) = delete;

  // Leaves the current parent, then registers with `window` when it is a
  // CChildClippingParent; otherwise the child has no parent.
  virtual void SetClippingParent(CWnd* window);
  // Excludes the child's area from `dc`, which paints `parentWindow`.
  virtual void ExcludeFromClip(CDC* dc, CWnd* parentWindow) = 0;

  CChildClippingParent* GetClippingParent() const { return m_pClippingParent; }

  // The contract's usual form: a window that exists and is visible
  // excludes its window rectangle, in the parent's client coordinates.
  static void ExcludeWindowFromClip(const CWnd* window, CDC* dc, const CWnd* parentWindow);

 private:
  friend class CChildClippingParent;
  CChildClippingParent* m_pClippingParent = nullptr;
};
