#pragma once
// The element store of a tree-list control: the hidden root, the count of
// linked elements, insertion, detaching, deletion, walks, indexes and the
// sorting of children. Elements come from the shared pool of the store's
// text capacity.

#include "skin/treelist/TreeElementPool.h"
#include "skin/treelist/TreeListDefs.h"

class CTreeElementStore {
 public:
  static constexpr int kDefaultCapacity = 260;

  CTreeElementStore();
  virtual ~CTreeElementStore();
  CTreeElementStore(const CTreeElementStore&) = delete;
  CTreeElementStore& operator=(const CTreeElementStore&) = delete;

  TreeElement* Root() const { return m_root; }
  int GetCount() const { return m_count; }
  TLCErrorHistory& Errors() { return m_errors; }
  const TreeElementPoolRef& Pool() const { return m_pool; }

  // Null or TLI_ROOT as parent: top level; null or TLI_LAST as insert-after:
  // last child; TLI_FIRST: first child. A still linked element is refused.
  TreeElement* InsertElement(TreeElement* element, TreeElement* parent, TreeElement* after);
  TreeElement* InsertItem(LPCWSTR text, LPARAM data, TreeElement* parent, TreeElement* after);
  // Unlinks an element from its parent without freeing it.
  void Detach(TreeElement* element);
  // Deletes the element and its subtree (the root: all items, the root stays).
  void Delete(TreeElement* element);
  // Copies at most capacity - 1 characters (the root keeps no text).
  void SetText(TreeElement* element, LPCWSTR text);

  // Navigation primitives; TLI_ROOT or null as element of FirstChild is the root.
  TreeElement* FirstChild(TreeElement* element) const;
  static TreeElement* NextSibling(TreeElement* element) { return element ? element->NextSibling() : nullptr; }
  static TreeElement* PrevSibling(TreeElement* element) { return element ? element->PrevSibling() : nullptr; }
  // The parent, none for top-level items.
  TreeElement* Parent(TreeElement* element) const;
  // Level below the root: top-level items are level 0.
  int Level(TreeElement* element) const;

  // The element after e in pre-order below bound (the root by default);
  // expandedOnly descends only into expanded elements (display order).
  TreeElement* NextPreOrder(TreeElement* e, bool expandedOnly, TreeElement* bound = nullptr) const;
  // The first element in pre-order below start whose state has (wanted 1)
  // or lacks (wanted 0) any bit of mask.
  TreeElement* FindByState(TreeElement* start, DWORD mask, int wanted, bool expandedOnly) const;
  // Position in display order from 0, -1 when not found.
  int IndexOf(TreeElement* element) const;
  // The element at a display position (descending into expanded elements only
  // when expandedOnly), null past the end.
  TreeElement* AtIndex(int index, bool expandedOnly) const;

  // Elements created later come from the pool of this capacity.
  void SetTextCapacity(int capacity);

  void SortChildren(TreeElement* element, BOOL ascending, BOOL recursive);
  // 0 without both callback and compare function.
  BOOL SortChildrenCB(TreeElement* element, int column, BOOL ascending, BOOL recursive, TLCTEXTCALLBACK callback,
                      TLCCOMPAREFUNC compare);

 protected:
  // A structural change: the owner marks its layout for recomputation.
  virtual void OnStructureChanged() {}

 private:
  TreeElement* Resolve(TreeElement* e) const { return (e == nullptr || e == TLI_ROOT) ? m_root : e; }
  void SortLevel(TreeElement* element, int (*compare)(const void*, const void*));

  TreeElementPoolRef m_pool;
  TreeElement* m_root = nullptr;
  int m_count = 0;
  TLCErrorHistory m_errors;
};
