/*
 * Keeps the items of a tree as linked, pooled elements under a root that is allocated apart from
 * the pools. InsertElement links an element and raises the count, Detach undoes both, and
 * InsertItem and Delete build on these two. FindByState, IndexOf and AtIndex share NextPreOrder as
 * their single step. Sorting orders a copy of one level's pointers and relinks the level from it;
 * the comparison functions read direction, column and callbacks from variables here, so these must
 * be set before SortLevel runs. Changes to the links are reported through OnStructureChanged.
 */
#include "skin/treelist/TreeElementStore.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/crt/Printf.h"
#include "platform/crt/Strings.h"

namespace {

// The root is not a pool element: the fixed part and two characters.
TreeElement* MakeRoot() {
  // The zeroed block leaves parent and pool null. Other methods rely on that: Detach ignores an
  // element without a parent, and SetText skips one without a pool.
  auto* root = static_cast<TreeElement*>(std::calloc(1, TreeElementSize(1)));
  TreeElementList::Init(&root->children);
  root->state = TLIS_VISIBLE | TLIS_EXPANDED;
  root->image = -1;
  root->selectedImage = -1;
  root->cachedWidth = -1;
  root->cachedHeight = -1;
  return root;
}

// Sort state of the running sort; sorting is not re-entrant (GUI thread).
BOOL g_sortAscending = TRUE;
int g_sortColumn = 0;
TLCTEXTCALLBACK g_sortCallback = nullptr;
TLCCOMPAREFUNC g_sortCompare = nullptr;

int CompareTexts(const void* a, const void* b) {
  const TreeElement* x = *static_cast<TreeElement* const*>(a);
  const TreeElement* y = *static_cast<TreeElement* const*>(b);
  const int r = _wcsicmp(x->text, y->text);
  return g_sortAscending ? r : -r;
}

// An item without data compares equal to every other, as there is nothing to hand to the
// functions. A compare function takes precedence over the text callback. The callback gets the
// column as decimal text, so column 3 arrives as "3".
int CompareByCallback(const void* a, const void* b) {
  const TreeElement* x = *static_cast<TreeElement* const*>(a);
  const TreeElement* y = *static_cast<TreeElement* const*>(b);
  if (x->data == 0 || y->data == 0) return 0;
  int r = 0;
  if (g_sortCompare != nullptr) {
    r = g_sortCompare(x->data, y->data, g_sortColumn);
  } else {
    char column[16];
    sonvera::crt::snprintf_win(column, sizeof column, "%d", g_sortColumn);
    static char first[1024], second[1024];
    first[0] = second[0] = 0;
    UINT format = 2048;
    g_sortCallback(x->data, first, 1024, column, &format);
    // The callback receives a pointer to format and may change it, so the second call starts again
    // from the same value.
    format = 2048;
    g_sortCallback(y->data, second, 1024, column, &format);
    first[1023] = second[1023] = 0;
    r = _stricmp(first, second);
  }
  return g_sortAscending ? r : -r;
}

}  // namespace

CTreeElementStore::CTreeElementStore() : m_pool(GetTreeElementPool(kDefaultCapacity)), m_root(MakeRoot()) {}

// Runs after any derived part is gone, so the OnStructureChanged calls made by Delete reach only
// the empty version of this class.
CTreeElementStore::~CTreeElementStore() {
  // Elements go back to the pools they came from.
  while (TreeElement* child = m_root->FirstChild()) Delete(child);
  std::free(m_root);
}

TreeElement* CTreeElementStore::InsertElement(TreeElement* element, TreeElement* parent, TreeElement* after) {
  if (element == nullptr) {
    m_errors.Record(TLC_E_POINTER);
    return nullptr;
  }
  parent = Resolve(parent);
  // A parent without children leaves after null, and AddHead then makes the element first and last
  // at once. Any other after must be a child of this same parent, since the node is linked behind
  // it while the parent's count is raised.
  if (after == nullptr || after == TLI_LAST) after = parent->children.count > 0 ? parent->LastChild() : nullptr;
  if (element->parent != nullptr || element == m_root) return nullptr;
  if (after == TLI_FIRST || after == nullptr)
    TreeElementList::AddHead(&parent->children, element->AsNode());
  else
    TreeElementList::Insert(&parent->children, element->AsNode(), after->AsNode());
  element->parent = parent;
  ++m_count;
  OnStructureChanged();
  return element;
}

TreeElement* CTreeElementStore::InsertItem(LPCWSTR text, LPARAM data, TreeElement* parent, TreeElement* after) {
  TreeElement* element = m_pool->CreateTreeElement(TLIS_VISIBLE);
  if (element == nullptr) return nullptr;
  if (data != 0) element->data = data;
  if (text != nullptr) SetText(element, text);
  if (InsertElement(element, parent, after) == nullptr) {
    element->pool->FreeTreeElement(element);
    return nullptr;
  }
  return element;
}

void CTreeElementStore::Detach(TreeElement* element) {
  if (!IsTreeElementHandle(element) || element->parent == nullptr) return;
  // Remove sees only the node and not its list, so the parent's count is passed along. This has to
  // come before parent is cleared.
  TreeElementList::Remove(element->AsNode(), &element->parent->children.count);
  element->parent = nullptr;
  --m_count;
  OnStructureChanged();
}

// Null is an error here and does not stand for the root as it does in Resolve; only TLI_ROOT or
// the root itself empties the tree.
void CTreeElementStore::Delete(TreeElement* element) {
  element = (element == TLI_ROOT) ? m_root : element;
  if (!IsTreeElementHandle(element)) {
    m_errors.Record(TLC_E_POINTER);
    return;
  }
  // Depth first without recursion, so that very deep trees do not exhaust
  // the stack: always delete the deepest first child reached.
  while (TreeElement* child = element->FirstChild()) {
    TreeElement* leaf = child;
    while (leaf->FirstChild() != nullptr) leaf = leaf->FirstChild();
    // Detaching lowers the parent's child count, which is what lets both loops move on and end.
    // For A with children B and D, and C below B, the order is C, B, D and finally A.
    Detach(leaf);
    leaf->pool->FreeTreeElement(leaf);
  }
  if (element == m_root) {
    OnStructureChanged();
    return;
  }
  Detach(element);
  if (element->pool != nullptr) element->pool->FreeTreeElement(element);
}

void CTreeElementStore::SetText(TreeElement* element, LPCWSTR text) {
  if (!IsTreeElementHandle(element) || element->pool == nullptr) return;
  const int n = element->pool->GetCapacity();
  if (text == nullptr) text = L"";
  // Copied with a limit of n characters, then character n - 1 ends it: at
  // most n - 1 characters stay.
  int i = 0;
  // With capacity 260 and a text of 300 characters the loop stops at i = 260. The zero written to
  // index 259 then leaves 259 characters.
  for (; i < n && text[i] != 0; ++i) element->text[i] = text[i];
  element->text[i] = 0;
  if (n >= 1) element->text[n - 1] = 0;
}

TreeElement* CTreeElementStore::FirstChild(TreeElement* element) const {
  element = Resolve(element);
  if (!IsTreeElementHandle(element)) return nullptr;
  return element->FirstChild();
}

TreeElement* CTreeElementStore::Parent(TreeElement* element) const {
  if (!IsTreeElementHandle(element) || element->parent == m_root) return nullptr;
  return element->parent;
}

int CTreeElementStore::Level(TreeElement* element) const {
  int level = -1;
  // Starting from -1 gives 0 for a top-level item and 1 for its child; null and the root both give
  // -1.
  for (TreeElement* e = element; e != nullptr && e != m_root; e = e->parent) ++level;
  return level;
}

TreeElement* CTreeElementStore::NextPreOrder(TreeElement* e, bool expandedOnly, TreeElement* bound) const {
  if (bound == nullptr) bound = m_root;
  if (e == nullptr) return nullptr;
  if (e->children.count > 0 && (e == bound || !expandedOnly || (e->state & TLIS_EXPANDED) != 0))
    return e->FirstChild();
  // Without a child to enter, the walk climbs until an ancestor has a next sibling. Testing
  // against bound before looking for siblings keeps it inside the subtree: from the last
  // descendant of bound it climbs to bound and returns null.
  while (e != nullptr && e != bound) {
    if (TreeElement* s = e->NextSibling()) return s;
    e = e->parent;
  }
  return nullptr;
}

TreeElement* CTreeElementStore::FindByState(TreeElement* start, DWORD mask, int wanted, bool expandedOnly) const {
  start = Resolve(start);
  // The walk begins behind start, so start itself is not tested. Passing start as bound also lets
  // the walk enter it when it is collapsed.
  for (TreeElement* e = NextPreOrder(start, expandedOnly, start); e != nullptr; e = NextPreOrder(e, expandedOnly, start)) {
    const bool has = (e->state & mask) != 0;
    if (has == (wanted != 0)) return e;
  }
  return nullptr;
}

int CTreeElementStore::IndexOf(TreeElement* element) const {
  if (!IsTreeElementHandle(element)) return -1;
  int index = 0;
  // Steps through expanded elements only, so an item below a collapsed parent is not met and
  // yields -1.
  for (TreeElement* e = m_root->FirstChild(); e != nullptr; e = NextPreOrder(e, true), ++index)
    if (e == element) return index;
  return -1;
}

TreeElement* CTreeElementStore::AtIndex(int index, bool expandedOnly) const {
  if (index < 0) return nullptr;
  TreeElement* e = m_root->FirstChild();
  for (; e != nullptr && index > 0; --index) e = NextPreOrder(e, expandedOnly);
  return e;
}

// Elements already linked keep the pool and capacity they were made with. They are freed through
// their own pool pointer, which stays valid because the registry keeps its pools.
void CTreeElementStore::SetTextCapacity(int capacity) { m_pool = GetTreeElementPool(capacity); }

void CTreeElementStore::SortLevel(TreeElement* element, int (*compare)(const void*, const void*)) {
  const LONG n = element->children.count;
  if (n <= 0) return;
  std::vector<TreeElement*> items;
  items.reserve(static_cast<size_t>(n));
  for (TreeElement* c = element->FirstChild(); c != nullptr; c = c->NextSibling()) items.push_back(c);
  // The comparison functions receive addresses of array slots, hence their one extra dereference.
  // qsort promises no particular order for items that compare equal.
  std::qsort(items.data(), items.size(), sizeof(TreeElement*), compare);
  // Relinked in place: the elements stay, only their links change.
  while (TreeElementList::RemHead(&element->children) != nullptr) {
  }
  // Removing the heads brought the child count down to 0; AddTail counts it up to n again.
  for (TreeElement* c : items) TreeElementList::AddTail(&element->children, c->AsNode());
}

void CTreeElementStore::SortChildren(TreeElement* element, BOOL ascending, BOOL recursive) {
  element = Resolve(element);
  if (!IsTreeElementHandle(element)) return;
  if (element->children.count > 0) {
    g_sortAscending = ascending;
    SortLevel(element, CompareTexts);
    if (recursive)
      for (TreeElement* c = element->FirstChild(); c != nullptr; c = c->NextSibling())
        if (c->children.count > 0) SortChildren(c, ascending, recursive);
  }
  OnStructureChanged();
}

BOOL CTreeElementStore::SortChildrenCB(TreeElement* element, int column, BOOL ascending, BOOL recursive,
                                       TLCTEXTCALLBACK callback, TLCCOMPAREFUNC compare) {
  if (callback == nullptr && compare == nullptr) return 0;
  element = Resolve(element);
  if (!IsTreeElementHandle(element)) return 0;
  g_sortAscending = ascending;
  g_sortColumn = column;
  g_sortCallback = callback;
  g_sortCompare = compare;
  // The element's own children first, then (recursive) every child that has
  // children of its own; a level is sorted only when its first child carries
  // item data, since the callback and the compare function work on it.
  std::vector<TreeElement*> pending{element};
  // The explicit stack replaces recursion. Children are pushed after their level has been
  // relinked, and a level left unsorted still has its children visited.
  while (!pending.empty()) {
    TreeElement* e = pending.back();
    pending.pop_back();
    TreeElement* first = e->FirstChild();
    if (first == nullptr) continue;
    if (first->data != 0) SortLevel(e, CompareByCallback);
    if (recursive)
      for (TreeElement* c = e->FirstChild(); c != nullptr; c = c->NextSibling())
        if (c->children.count > 0) pending.push_back(c);
  }
  g_sortCallback = nullptr;
  g_sortCompare = nullptr;
  OnStructureChanged();
  return 1;
}

// ==== error history ======================================================================

void TLCErrorHistory::Record(HRESULT code, const char*, int) {
  // Moves from the old end, so that no code is overwritten before it is copied. The newest code is
  // at index 0 and the oldest drops out.
  for (int i = kSize - 1; i > 0; --i) m_codes[i] = m_codes[i - 1];
  m_codes[0] = code;
}

HRESULT TLCErrorHistory::Get(int index) const {
  if (index < 0 || index >= kSize) return TLC_E_FAIL;
  return m_codes[index];
}
