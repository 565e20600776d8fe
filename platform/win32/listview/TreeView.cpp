// The "SysTreeView32" class: a hierarchy of items with lines, buttons,
// check boxes and images; expanding (with the once-only notifications of
// TVM_EXPAND), selection with its action, the keyboard, scrolling, label
// editing, sorting and custom draw.

#include <wctype.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/win32/listview/detail/Common.h"

namespace sonvera::listview::detail {

namespace {

// The address of a Node is the HTREEITEM that callers hold, so a node must not move while it is
// linked. Siblings form a doubly linked list under parent->first and parent->last. Top-level items
// have the built-in root as parent, and the root alone has a null parent, which is why upward
// loops test p->parent to stop before it.
struct Node {
  Node* parent = nullptr;
  Node* first = nullptr;
  Node* last = nullptr;
  Node* next = nullptr;
  Node* prev = nullptr;
  std::wstring text;
  bool textCallback = false;
  int image = 0;
  int selImage = 0;
  int children = 0;  // cChildren: 0, 1 or I_CHILDRENCALLBACK
  // Separates a cChildren value that was supplied from the default 0. HasChildren and GetItem look
  // at it only when the node has no real children.
  bool childrenGiven = false;
  // TVIS_ bits. Bits 12 to 15 hold the one-based state image index, which also serves as the check
  // box: 1 is unchecked, 2 is checked.
  UINT state = 0;
  LPARAM lParam = 0;
};

// State of one window, made in WM_NCCREATE and freed in WM_NCDESTROY. Its node pointers do not own
// anything; the heap nodes belong to the live set.
struct Tree {
  Node root;
  // Holds the nodes made by Insert, but not the root. It serves as the owner list, as the check on
  // handles from callers, and as the test of whether a node survived a notification whose handler
  // may have deleted it.
  std::unordered_set<Node*> live;
  Node* selected = nullptr;
  Node* dropHilite = nullptr;
  // Kept as a node, not as a row number, so the view stays on the same item when rows above it
  // appear or vanish. Null counts as row 0.
  Node* top = nullptr;  // first visible row
  int xOffset = 0;
  int indent = 19;
  int itemHeight = -1;  // -1: from the font
  // Image lists are borrowed: TVM_SETIMAGELIST hands the old one back and nothing here destroys
  // them.
  HIMAGELIST images = nullptr, stateImages = nullptr;
  HFONT font = nullptr;
  // CLR_NONE for bk and text, and CLR_DEFAULT for line, mean that the system colour is looked up
  // at paint time, so a change of system colours is picked up on the next paint.
  COLORREF bk = CLR_NONE, text = CLR_NONE, line = CLR_DEFAULT;
  bool hasFocus = false;
  bool redraw = true;
  HWND edit = nullptr;
  Node* editNode = nullptr;
  // Written by ButtonDown and used when the button is released. The item may be deleted in
  // between, so ButtonUp looks it up in live first.
  Node* pressNode = nullptr;
  UINT pressHit = 0;
  POINT down{};
  bool pressed = false, rightPressed = false, dragStarted = false;
  // The item whose label was pressed while it was already selected. ButtonUp starts the timer for
  // it, and the timer opens the edit. A drag clears it and a further press stops the timer.
  Node* editCandidate = nullptr;
  std::wstring search;
  DWORD searchTime = 0;
};

// Timer for the delayed label edit. WM_TIMER passes other ids on to DefWindowProcW.
constexpr UINT_PTR kEditTimer = 0x5456;

Tree* T(HWND hwnd) { return StateOf<Tree>(hwnd); }
HTREEITEM H(Node* n) { return reinterpret_cast<HTREEITEM>(n); }

// Only compares the address and does not dereference it, so a stale handle is harmless here and
// yields null. Null and TVI_ROOT also yield null, so callers that accept the root must test for
// them before calling.
Node* Lookup(Tree* t, HTREEITEM h) {
  auto* n = reinterpret_cast<Node*>(h);
  return t->live.count(n) ? n : nullptr;
}

RECT Client(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r;
}

// With redraw off nothing is invalidated. WM_SETREDRAW makes up for it by invalidating the whole
// window when redraw comes back on.
void Invalidate(HWND hwnd, Tree* t) {
  if (t->redraw) InvalidateRect(hwnd, nullptr, TRUE);
}

// Counts the ancestors below the root. For root > A > B > C, C passes B and A and gets 2, while A
// gets 0.
int Level(Node* n) {
  int l = 0;
  for (Node* p = n->parent; p && p->parent; p = p->parent) ++l;
  return l;
}

bool Expanded(Node* n) { return (n->state & TVIS_EXPANDED) != 0; }

// Both nodes are read here, so they must be live; a null one leaves its item zeroed. For the "ING"
// codes a nonzero result is the parent's veto, which callers must honour before they change
// anything.
LRESULT NotifyTree(HWND hwnd, UINT code, UINT action, Node* oldNode, Node* newNode, POINT pt = POINT{0, 0}) {
  NMTREEVIEWW nm{};
  nm.action = action;
  auto fill = [](TVITEMW& it, Node* n) {
    if (!n) return;
    it.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    it.hItem = H(n);
    it.state = n->state;
    it.stateMask = 0xFFFFu;
    it.lParam = n->lParam;
  };
  fill(nm.itemOld, oldNode);
  fill(nm.itemNew, newNode);
  nm.ptDrag = pt;
  return SendNotify(hwnd, code, &nm.hdr);
}

// Whether n shows a button: children, or the parent's answer for a callback.
bool HasChildren(HWND hwnd, Node* n) {
  // Real children settle the matter without asking. For I_CHILDRENCALLBACK the answer is not
  // stored, so painting or hit-testing the row asks the parent again.
  if (n->first) return true;
  if (n->children == I_CHILDRENCALLBACK) {
    NMTVDISPINFOW di{};
    di.item.mask = TVIF_CHILDREN;
    di.item.hItem = H(n);
    di.item.state = n->state;
    di.item.lParam = n->lParam;
    SendNotify(hwnd, TVN_GETDISPINFOW, &di.hdr);
    return di.item.cChildren != 0;
  }
  return n->childrenGiven && n->children > 0;
}

// For callback text this sends a notification, so measuring, painting, searching and sorting can
// all run code of the parent.
std::wstring TextOf(HWND hwnd, Node* n) {
  if (!n->textCallback) return n->text;
  wchar_t buf[520] = {};
  NMTVDISPINFOW di{};
  di.item.mask = TVIF_TEXT;
  di.item.hItem = H(n);
  di.item.pszText = buf;
  di.item.cchTextMax = 520;
  di.item.state = n->state;
  di.item.lParam = n->lParam;
  SendNotify(hwnd, TVN_GETDISPINFOW, &di.hdr);
  // With TVIF_DI_SETITEM the parent asks for its answer to be kept: the text is stored and later
  // calls no longer ask.
  if (di.item.mask & TVIF_DI_SETITEM) {
    n->text = di.item.pszText ? di.item.pszText : L"";
    n->textCallback = false;
  }
  // The parent may fill buf or point pszText at its own string, so the result is read through
  // pszText. A null pointer or another callback marker counts as empty text.
  return di.item.pszText && !IsCallbackText(di.item.pszText) ? std::wstring(di.item.pszText) : std::wstring();
}

// A callback image is asked for on each call. The structure starts zeroed, so a parent that does
// not answer gets image 0.
int ImageOf(HWND hwnd, Node* n, bool selected) {
  int image = selected ? n->selImage : n->image;
  if (image != I_IMAGECALLBACK) return image;
  NMTVDISPINFOW di{};
  di.item.mask = selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE;
  di.item.hItem = H(n);
  di.item.state = n->state;
  di.item.lParam = n->lParam;
  SendNotify(hwnd, TVN_GETDISPINFOW, &di.hdr);
  return selected ? di.item.iSelectedImage : di.item.iImage;
}

// ---- the visible rows ----

Node* NextVisible(Node* n) {
  // Walks the tree in display order: into an open branch first, otherwise up until some ancestor
  // or n itself has a next sibling. If A is open with last child B, and C follows A, the step from
  // B climbs to A and returns C. The climb stops at the root, which gives null after the last row.
  if (n->first && Expanded(n)) return n->first;
  for (Node* p = n; p && p->parent; p = p->parent)
    if (p->next) return p->next;
  return nullptr;
}

// Follows last children through open branches, giving the bottom row of the branch, or n itself
// when it is closed or empty.
Node* LastVisibleIn(Node* n) {
  while (n->last && Expanded(n)) n = n->last;
  return n;
}

Node* PrevVisible(Node* n) {
  // The row above is the bottom row of the previous sibling's branch, or the parent when n is a
  // first child. The root is not a row, so the first top-level item gets null.
  if (n->prev) return LastVisibleIn(n->prev);
  return n->parent && n->parent->parent ? n->parent : nullptr;
}

// Visible here means that the ancestors are all expanded. An item scrolled out of the window still
// counts.
bool IsVisible(Node* n) {
  for (Node* p = n->parent; p && p->parent; p = p->parent)
    if (!Expanded(p)) return false;
  return true;
}

// A snapshot in display order. Row numbers and pointers taken from it hold only until something
// expands, collapses, inserts, deletes or sorts, so callers build it anew after such steps.
std::vector<Node*> VisibleRows(Tree* t) {
  std::vector<Node*> rows;
  for (Node* n = t->root.first; n; n = NextVisible(n)) rows.push_back(n);
  return rows;
}

// Gives -1 for null and for an item in a closed branch. The search is linear in the number of
// rows.
int RowOf(const std::vector<Node*>& rows, Node* n) {
  auto it = std::find(rows.begin(), rows.end(), n);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// A height set by the caller wins; zero or less returns to the computed one. With a font height of
// 13 the result is 16, and an image list 32 pixels high raises it to 33.
int ItemHeight(Tree* t) {
  if (t->itemHeight > 0) return t->itemHeight;
  int h = FontHeight(t->font) + 3;
  int cx = 0, cy = 0;
  if (t->images && ImageList_GetIconSize(t->images, &cx, &cy)) h = std::max(h, cy + 1);
  return std::max(h, 16);
}

// Counts whole rows only: 100 pixels at 16 per row give 6. The minimum of 1 keeps the scroll
// limits usable when the window is lower than one row.
int PageRows(HWND hwnd, Tree* t) { return std::max(1, static_cast<int>(Client(hwnd).bottom) / ItemHeight(t)); }

int TopRow(Tree* t, const std::vector<Node*>& rows) {
  int r = t->top ? RowOf(rows, t->top) : 0;
  // If top is hidden in a closed branch RowOf gives -1, which becomes row 0.
  return std::max(0, r);
}

// Positions in client coordinates with scrolling already applied. A part that is not shown has
// zero width, and HitTest relies on that.
struct Parts {
  int buttonX = 0;  // centre of the button
  RECT state{}, icon{}, label{}, line{};
};

// Lays a row out from left to right: indent, state image, icon, label. With a root indent, level
// 1, indent 19 and no scrolling, x is 38 and the button centre 29. A check box then takes 38 to
// 54, a 16 pixel icon 54 to 70, and the label starts at 71.
Parts PartsOf(HWND hwnd, Tree* t, Node* n, int row, int topRow) {
  DWORD style = StyleOf(hwnd);
  int h = ItemHeight(t);
  int y = (row - topRow) * h;
  Parts p;
  // Top-level items are shifted by one indent only when there are lines or buttons to put in that
  // space.
  int rootIndent = (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS)) ? 1 : 0;
  int x = (Level(n) + rootIndent) * t->indent - t->xOffset;
  p.buttonX = x - t->indent / 2;
  p.line = RECT{0, y, Client(hwnd).right, y + h};
  if ((style & TVS_CHECKBOXES) || t->stateImages) {
    p.state = RECT{x, y, x + 16, y + h};
    x += 16;
  }
  int cx = 0, cy = 0;
  if (t->images) ImageList_GetIconSize(t->images, &cx, &cy);
  p.icon = RECT{x, y, x + cx, y + h};
  x += cx + (cx ? 1 : 0);
  p.label = RECT{x, y, x + TextWidth(t->font, TextOf(hwnd, n)) + 4, y + h};
  return p;
}

// Must run after any change to the rows, their widths, the row height or the client size, because
// it also brings top and xOffset back into range.
void UpdateScrollBars(HWND hwnd, Tree* t) {
  if (StyleOf(hwnd) & TVS_NOSCROLL) return;
  // Showing or hiding one bar changes the client area, and with it the page size and the need for
  // the other bar. The second pass works with the size left by the first.
  for (int pass = 0; pass < 2; ++pass) {
    auto rows = VisibleRows(t);
    int n = static_cast<int>(rows.size()), page = PageRows(hwnd, t);
    // The last page stays full: 30 rows with 10 on a page allow a top row of at most 20. With
    // fewer rows than a page the limit is 0.
    int topRow = std::clamp(TopRow(t, rows), 0, std::max(0, n - page));
    t->top = n ? rows[static_cast<size_t>(topRow)] : nullptr;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // nMax is inclusive, so 30 rows give the range 0 to 29.
    si.nMax = std::max(0, n - 1);
    si.nPage = static_cast<UINT>(page);
    si.nPos = topRow;
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
    if (!(StyleOf(hwnd) & TVS_NOHSCROLL)) {
      int widest = 0;
      // The label edge already has the scroll offset taken off, so adding it back gives the
      // content width: an edge at 160 with an offset of 40 means 200.
      for (Node* r : rows) widest = std::max<int>(widest, PartsOf(hwnd, t, r, 0, 0).label.right + t->xOffset);
      RECT c = Client(hwnd);
      t->xOffset = std::clamp(t->xOffset, 0, std::max(0, widest - static_cast<int>(c.right)));
      SCROLLINFO hi{};
      hi.cbSize = sizeof(hi);
      hi.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      hi.nMax = std::max(0, widest - 1);
      hi.nPage = static_cast<UINT>(std::max<LONG>(1, c.right));
      hi.nPos = t->xOffset;
      SetScrollInfo(hwnd, SB_HORZ, &hi, TRUE);
    }
  }
}

void SetTopRow(HWND hwnd, Tree* t, int row) {
  auto rows = VisibleRows(t);
  if (rows.empty()) return;
  // Callers may pass a row out of range. With 30 rows and a page of 10, row 30 becomes 20 and -3
  // becomes 0.
  row = std::clamp(row, 0, std::max(0, static_cast<int>(rows.size()) - PageRows(hwnd, t)));
  if (rows[static_cast<size_t>(row)] == t->top) return;
  t->top = rows[static_cast<size_t>(row)];
  UpdateScrollBars(hwnd, t);
  Invalidate(hwnd, t);
}

// ---- expanding ----

void DeleteChildren(HWND hwnd, Tree* t, Node* n);

// TVM_EXPAND tells the parent only until the item was expanded once;
// user actions always tell it.
BOOL Expand(HWND hwnd, Tree* t, Node* n, UINT code, bool byUser) {
  // The low two bits hold the action; flags such as TVE_COLLAPSERESET lie above them and are
  // tested in code separately.
  UINT action = code & 3;
  if (action == TVE_TOGGLE) action = Expanded(n) ? TVE_COLLAPSE : TVE_EXPAND;
  if (action == TVE_EXPAND && Expanded(n)) return FALSE;
  // Collapse with reset is let through on a closed item, because it still has children to remove.
  if (action == TVE_COLLAPSE && !Expanded(n) && !(code & TVE_COLLAPSERESET)) return FALSE;
  if (action == TVE_EXPAND && !HasChildren(hwnd, n)) return FALSE;
  bool tell = byUser || !(n->state & TVIS_EXPANDEDONCE);
  // The parent may veto here. It may also insert the children at this point, since the item opens
  // only after the handler returns.
  if (tell && NotifyTree(hwnd, TVN_ITEMEXPANDINGW, action, nullptr, n)) return FALSE;
  if (!t->live.count(n)) return FALSE;
  if (action == TVE_EXPAND) {
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    n->state &= ~TVIS_EXPANDED;
    // A selection inside the collapsed branch moves up to the branch.
    for (Node* p = t->selected ? t->selected->parent : nullptr; p; p = p->parent)
      if (p == n) {
        Node* old = t->selected;
        // A veto leaves the selection on the item that is now hidden. Otherwise the state bit and
        // t->selected change together, since painting takes the highlight from the bit and the
        // keyboard starts from the pointer.
        if (!NotifyTree(hwnd, TVN_SELCHANGINGW, TVC_UNKNOWN, old, n)) {
          old->state &= ~TVIS_SELECTED;
          n->state |= TVIS_SELECTED;
          t->selected = n;
          NotifyTree(hwnd, TVN_SELCHANGEDW, TVC_UNKNOWN, old, n);
        }
        break;
      }
    if (code & TVE_COLLAPSERESET) {
      DeleteChildren(hwnd, t, n);
      // Without the once flag the next TVM_EXPAND notifies the parent again, so it gets a chance
      // to fill the branch anew.
      n->state &= ~TVIS_EXPANDEDONCE;
    }
  }
  if (tell) NotifyTree(hwnd, TVN_ITEMEXPANDEDW, action, nullptr, n);
  UpdateScrollBars(hwnd, t);
  Invalidate(hwnd, t);
  return TRUE;
}

void EnsureVisible(HWND hwnd, Tree* t, Node* n) {
  std::vector<Node*> chain;
  // The chain runs from the inner to the outer ancestor and is walked backwards, so the outermost
  // branch opens first.
  for (Node* p = n->parent; p && p->parent; p = p->parent) chain.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (!Expanded(*it)) Expand(hwnd, t, *it, TVE_EXPAND, false);
  // Expanding changed the rows, so they are collected again. If the parent refused to open an
  // ancestor, the item has no row and nothing scrolls.
  auto rows = VisibleRows(t);
  int row = RowOf(rows, n), topRow = TopRow(t, rows), page = PageRows(hwnd, t);
  if (row < 0) return;
  // Scrolls as little as possible. With a page of 10 and top row 0, row 12 gives 12 - 10 + 1 = 3,
  // which puts it on the last whole row.
  if (row < topRow) SetTopRow(hwnd, t, row);
  else if (row >= topRow + page) SetTopRow(hwnd, t, row - page + 1);
}

// ---- selection ----

BOOL Select(HWND hwnd, Tree* t, Node* n, UINT action) {
  // Selecting the current item again only scrolls to it and sends no notification. A null n clears
  // the selection.
  if (n == t->selected) {
    if (n) EnsureVisible(hwnd, t, n);
    return TRUE;
  }
  Node* old = t->selected;
  if (NotifyTree(hwnd, TVN_SELCHANGINGW, action, old, n)) return FALSE;
  // The handler may have deleted the new item or the old one, so both are checked in live before
  // their state is touched.
  if (n && !t->live.count(n)) return FALSE;
  if (old && t->live.count(old)) old->state &= ~TVIS_SELECTED;
  t->selected = n;
  if (n) {
    n->state |= TVIS_SELECTED;
    EnsureVisible(hwnd, t, n);
  }
  Invalidate(hwnd, t);
  // The old item is reported only if it still exists; NotifyTree reads the node and must not get a
  // deleted one.
  NotifyTree(hwnd, TVN_SELCHANGEDW, action, old && t->live.count(old) ? old : nullptr, n);
  // TVC_UNKNOWN marks a selection made by program, which does not open or close branches.
  if (n && (StyleOf(hwnd) & TVS_SINGLEEXPAND) && action != TVC_UNKNOWN) {
    // One open branch at a time: what led to the old selection closes
    // unless it also leads to the new one, and the new item opens.
    auto leadsTo = [](Node* a, Node* target) {
      // The walk starts at target itself, so an item counts as leading to itself and a newly
      // selected ancestor of the old item is not closed.
      for (Node* p = target; p; p = p->parent)
        if (p == a) return true;
      return false;
    };
    for (Node* p = old; p && p->parent && t->live.count(old); p = p->parent)
      if (!leadsTo(p, n) && Expanded(p)) Expand(hwnd, t, p, TVE_COLLAPSE, true);
    // The notifications for the closing branches may have deleted n, so it is looked up once more
    // before it opens.
    if (t->live.count(n)) Expand(hwnd, t, n, TVE_EXPAND, true);
  }
  return TRUE;
}

// ---- insert and delete ----

void Unlink(Node* n) {
  // Needs a parent, so it must not be called for the root. n keeps its parent pointer and its own
  // children; only the sibling list is repaired, with first and last standing in for a missing
  // neighbour.
  if (n->prev) n->prev->next = n->next;
  else n->parent->first = n->next;
  if (n->next) n->next->prev = n->prev;
  else n->parent->last = n->prev;
  n->prev = n->next = nullptr;
}

// A null after puts n at the front. Otherwise after must already be a child of parent, or the two
// sibling lists get mixed.
void LinkAfter(Node* parent, Node* after, Node* n) {
  n->parent = parent;
  if (!after) {
    n->next = parent->first;
    n->prev = nullptr;
    if (parent->first) parent->first->prev = n;
    else parent->last = n;
    parent->first = n;
    return;
  }
  n->prev = after;
  n->next = after->next;
  if (after->next) after->next->prev = n;
  else parent->last = n;
  after->next = n;
}

// Changes only the fields named in the mask, so it serves both new and existing items. The caller
// has to update the scroll bars and repaint.
void Apply(Node* n, const TVITEMW& in) {
  if (in.mask & TVIF_TEXT) {
    n->textCallback = IsCallbackText(in.pszText);
    n->text = (!in.pszText || n->textCallback) ? std::wstring() : std::wstring(in.pszText);
  }
  if (in.mask & TVIF_IMAGE) n->image = in.iImage;
  if (in.mask & TVIF_SELECTEDIMAGE) n->selImage = in.iSelectedImage;
  if (in.mask & TVIF_CHILDREN) {
    n->children = in.cChildren;
    n->childrenGiven = true;
  }
  if (in.mask & TVIF_PARAM) n->lParam = in.lParam;
  if (in.mask & TVIF_STATE) {
    UINT mask = in.stateMask & ~static_cast<UINT>(TVIS_SELECTED);  // selection goes through TVM_SELECTITEM
    // Bits outside the mask stay. State 0x20 (expanded) with mask and value 0x10 (bold) becomes
    // 0x30.
    n->state = (n->state & ~mask) | (in.state & mask);
  }
}

HTREEITEM Insert(HWND hwnd, Tree* t, const TVINSERTSTRUCTW* is) {
  if (!is) return nullptr;
  // Null and TVI_ROOT both mean the top level and are caught here because Lookup would reject
  // them. Any other unknown parent makes the insert fail.
  Node* parent = (!is->hParent || is->hParent == TVI_ROOT) ? &t->root : Lookup(t, is->hParent);
  if (!parent) return nullptr;
  auto node = std::make_unique<Node>();
  Apply(node.get(), is->item);
  // With check boxes a new item starts with state image 1, unchecked, unless the caller gave a
  // state image.
  if ((StyleOf(hwnd) & TVS_CHECKBOXES) && !(node->state & TVIS_STATEIMAGEMASK)) node->state |= INDEXTOSTATEIMAGEMASK(1);
  Node* after = nullptr;
  HTREEITEM where = is->hInsertAfter;
  if (where == TVI_FIRST) {
    after = nullptr;
  } else if (where == TVI_SORT) {
    after = nullptr;
    // Stops at the first sibling with a greater text, ignoring case. Equal texts therefore stay in
    // order of insertion, and the result is sorted only if the siblings already were. Inserting
    // "b" among "a" and "c" ends with after at "a".
    for (Node* c = parent->first; c; c = c->next) {
      if (wcscasecmp(TextOf(hwnd, c).c_str(), node->text.c_str()) > 0) break;
      after = c;
    }
  } else if (where == TVI_LAST || !where) {
    after = parent->last;
  } else {
    // A handle that is unknown or belongs to another parent is not an error; the item goes to the
    // end.
    after = Lookup(t, where);
    if (!after || after->parent != parent) after = parent->last;
  }
  // From here the live set owns the node, and DeleteNode or WM_NCDESTROY frees it.
  Node* n = node.release();
  LinkAfter(parent, after, n);
  t->live.insert(n);
  UpdateScrollBars(hwnd, t);
  Invalidate(hwnd, t);
  return H(n);
}

// Children go first, so the parent hears of the innermost items before their branch. During
// TVN_DELETEITEM the node is still linked and live, and its lParam lets the parent release its own
// data.
void DeleteNode(HWND hwnd, Tree* t, Node* n) {
  while (n->first) DeleteNode(hwnd, t, n->first);
  NMTREEVIEWW nm{};
  nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
  nm.itemOld.hItem = H(n);
  nm.itemOld.lParam = n->lParam;
  SendNotify(hwnd, TVN_DELETEITEMW, &nm.hdr);
  if (t->top == n) t->top = nullptr;
  if (t->dropHilite == n) t->dropHilite = nullptr;
  if (t->selected == n) t->selected = nullptr;
  if (t->editNode == n && t->edit) {
    HWND edit = t->edit;
    // Cleared before DestroyWindow, so that an end-of-edit message sent while the edit goes away
    // finds no edit and is ignored.
    t->edit = nullptr;
    t->editNode = nullptr;
    DestroyWindow(edit);
  }
  Unlink(n);
  t->live.erase(n);
  delete n;
}

void DeleteChildren(HWND hwnd, Tree* t, Node* n) {
  while (n->first) DeleteNode(hwnd, t, n->first);
}

BOOL Delete(HWND hwnd, Tree* t, HTREEITEM h) {
  // Null or TVI_ROOT empties the tree. The parent is told about the lost selection while the old
  // item still exists, but its answer to TVN_SELCHANGINGW is ignored.
  if (!h || h == TVI_ROOT) {
    if (t->selected) {
      Node* old = t->selected;
      NotifyTree(hwnd, TVN_SELCHANGINGW, TVC_UNKNOWN, old, nullptr);
      t->selected = nullptr;
      NotifyTree(hwnd, TVN_SELCHANGEDW, TVC_UNKNOWN, old, nullptr);
    }
    DeleteChildren(hwnd, t, &t->root);
    t->top = nullptr;
    t->xOffset = 0;
    UpdateScrollBars(hwnd, t);
    Invalidate(hwnd, t);
    return TRUE;
  }
  Node* n = Lookup(t, h);
  if (!n) return FALSE;
  // A selection inside the deleted branch moves to a neighbour first.
  bool selInside = false;
  // The walk begins at the selected item, so deleting that item itself counts as well as deleting
  // one of its ancestors.
  for (Node* p = t->selected; p; p = p->parent)
    if (p == n) selInside = true;
  if (selInside) {
    // Prefers the next sibling, then the previous one, then the parent. A lone top-level item
    // leaves nothing to select.
    Node* to = n->next ? n->next : n->prev ? n->prev : (n->parent != &t->root ? n->parent : nullptr);
    Select(hwnd, t, to, TVC_UNKNOWN);
    if (t->selected && t->selected != to) t->selected = nullptr;  // refused: nothing stays selected
  }
  Node* parent = n->parent;
  DeleteNode(hwnd, t, n);
  // A branch that lost its last child is marked closed, so children inserted later stay hidden
  // until it is expanded again.
  if (parent != &t->root && !parent->first) parent->state &= ~TVIS_EXPANDED;
  UpdateScrollBars(hwnd, t);
  Invalidate(hwnd, t);
  return TRUE;
}

// Only the links change, so handles stay valid. The sort is stable: items that compare equal keep
// their order. less must be a strict ordering, as std::stable_sort requires.
void SortChildren(Node* parent, bool recurse, const std::function<bool(Node*, Node*)>& less) {
  std::vector<Node*> kids;
  for (Node* c = parent->first; c; c = c->next) kids.push_back(c);
  std::stable_sort(kids.begin(), kids.end(), less);
  // The list is emptied before relinking, because LinkAfter reads parent->first and parent->last.
  parent->first = parent->last = nullptr;
  Node* after = nullptr;
  for (Node* c : kids) {
    c->prev = c->next = nullptr;
    LinkAfter(parent, after, c);
    after = c;
  }
  if (recurse)
    for (Node* c : kids) SortChildren(c, true, less);
}

// ---- geometry queries ----

BOOL ItemRect(HWND hwnd, Tree* t, Node* n, bool textOnly, RECT* out) {
  // Fails only for items in closed branches. For an item scrolled out of view it succeeds with a
  // rectangle outside the client area.
  if (!IsVisible(n)) return FALSE;
  auto rows = VisibleRows(t);
  int row = RowOf(rows, n);
  if (row < 0) return FALSE;
  Parts p = PartsOf(hwnd, t, n, row, TopRow(t, rows));
  *out = textOnly ? p.label : p.line;
  return TRUE;
}

Node* HitTest(HWND hwnd, Tree* t, POINT pt, UINT* flags) {
  RECT c = Client(hwnd);
  *flags = 0;
  // Outside the client area the flags can combine, such as above and to the left, and no item is
  // returned.
  if (pt.y < 0) *flags |= TVHT_ABOVE;
  if (pt.y >= c.bottom) *flags |= TVHT_BELOW;
  if (pt.x < 0) *flags |= TVHT_TOLEFT;
  if (pt.x >= c.right) *flags |= TVHT_TORIGHT;
  if (*flags) return nullptr;
  auto rows = VisibleRows(t);
  int topRow = TopRow(t, rows);
  // With top row 5 and 16 pixel rows, y = 40 gives 5 + 2 = row 7.
  int row = topRow + pt.y / ItemHeight(t);
  if (row >= static_cast<int>(rows.size())) {
    *flags = TVHT_NOWHERE;
    return nullptr;
  }
  Node* n = rows[static_cast<size_t>(row)];
  Parts p = PartsOf(hwnd, t, n, row, topRow);
  DWORD style = StyleOf(hwnd);
  // Top-level items have a button only with TVS_LINESATROOT, the same condition as in PaintItem.
  bool button = (style & TVS_HASBUTTONS) && (n->parent != &t->root || (style & TVS_LINESATROOT));
  // Tested from right to left, so one left edge is enough for each part and the pixel between icon
  // and label belongs to the icon. HasChildren comes last in the button test, so the parent is
  // asked only when the point is on the button.
  if (pt.x >= p.label.right) *flags = TVHT_ONITEMRIGHT;
  else if (pt.x >= p.label.left) *flags = TVHT_ONITEMLABEL;
  else if (pt.x >= p.icon.left && p.icon.right > p.icon.left) *flags = TVHT_ONITEMICON;
  else if (pt.x >= p.state.left && p.state.right > p.state.left) *flags = TVHT_ONITEMSTATEICON;
  else if (button && std::abs(pt.x - p.buttonX) <= 5 && HasChildren(hwnd, n)) *flags = TVHT_ONITEMBUTTON;
  else *flags = TVHT_ONITEMINDENT;
  return n;
}

// ---- painting ----

void PaintItem(HWND hwnd, Tree* t, HDC dc, Node* n, int row, int topRow, LRESULT pre) {
  DWORD style = StyleOf(hwnd);
  Parts p = PartsOf(hwnd, t, n, row, topRow);
  COLORREF bk = t->bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : t->bk;
  COLORREF fg = t->text == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : t->text;
  // Without the focus the selection is shown only with TVS_SHOWSELALWAYS.
  bool selected = (n->state & TVIS_SELECTED) && (t->hasFocus || (style & TVS_SHOWSELALWAYS));
  // While there is a drop target it alone is highlighted, and the selection gives way to it.
  bool hilite = n == t->dropHilite || (selected && t->dropHilite == nullptr);
  NMTVCUSTOMDRAW cd{};
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = p.line;
  cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(n);
  cd.nmcd.lItemlParam = n->lParam;
  cd.iLevel = Level(n);
  if (hilite) {
    cd.clrText = GetSysColor(t->hasFocus ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
    cd.clrTextBk = GetSysColor(t->hasFocus ? COLOR_HIGHLIGHT : COLOR_3DFACE);
  } else {
    cd.clrText = fg;
    cd.clrTextBk = bk;
  }
  LRESULT itemResult = CDRF_DODEFAULT;
  // Item stages are sent only if the parent asked for them in its answer to CDDS_PREPAINT. The
  // handler may change the two colours in cd, which are used further down.
  if (pre & CDRF_NOTIFYITEMDRAW) {
    cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    cd.nmcd.uItemState = ((n->state & TVIS_SELECTED) ? CDIS_SELECTED : 0) |
                         (n == t->selected && t->hasFocus ? CDIS_FOCUS : 0);
    itemResult = SendNotify(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
    // Checked before anything else reads n, since the handler may have deleted it.
    if (!t->live.count(n) || (itemResult & CDRF_SKIPDEFAULT)) return;
  }
  int h = ItemHeight(t);
  int cy = p.line.top + h / 2;
  COLORREF lineColor = t->line == CLR_DEFAULT ? GetSysColor(COLOR_GRAYTEXT) : t->line;
  bool atRoot = n->parent == &t->root;
  bool rootLines = (style & TVS_LINESATROOT) != 0;
  if ((style & TVS_HASLINES) && (!atRoot || rootLines)) {
    // The elbow to this item, and the trunk down to the next sibling.
    DottedLine(dc, p.buttonX, cy, p.icon.left - ((style & TVS_CHECKBOXES) || t->stateImages ? 16 : 0), cy, lineColor);
    // The first top-level item has nothing above it, so its trunk starts at the middle of the row.
    bool firstRoot = atRoot && !n->prev;
    DottedLine(dc, p.buttonX, firstRoot ? cy : p.line.top, p.buttonX, n->next ? p.line.bottom : cy, lineColor);
    // The trunks of the ancestors that have later siblings.
    int x = p.buttonX;
    // Steps one indent to the left per ancestor. With the button at 48 and an indent of 19 the
    // trunks lie at 29 and 10. An ancestor that is the last sibling gets none, because its trunk
    // ended at its own row.
    for (Node* a = n->parent; a && a->parent && (a->parent != &t->root || rootLines); a = a->parent) {
      x -= t->indent;
      if (a->next) DottedLine(dc, x, p.line.top, x, p.line.bottom, lineColor);
    }
  }
  if ((style & TVS_HASBUTTONS) && (!atRoot || rootLines) && HasChildren(hwnd, n))
    DrawExpandButton(dc, p.buttonX, cy, Expanded(n), GetSysColor(COLOR_GRAYTEXT), GetSysColor(COLOR_WINDOWTEXT));
  if (style & TVS_CHECKBOXES) {
    DrawCheckBox(dc, p.state, ((n->state & TVIS_STATEIMAGEMASK) >> 12) == 2);
  } else if (t->stateImages) {
    int si = static_cast<int>((n->state & TVIS_STATEIMAGEMASK) >> 12);
    int cx = 0, icy = 0;
    ImageList_GetIconSize(t->stateImages, &cx, &icy);
    // State images are one-based: index 3 draws image 2, and 0 means that the item has none.
    if (si > 0) ImageList_Draw(t->stateImages, si - 1, dc, p.state.left, cy - icy / 2, ILD_TRANSPARENT);
  }
  if (t->images) {
    int image = ImageOf(hwnd, n, n == t->selected);
    int cx = 0, icy = 0;
    ImageList_GetIconSize(t->images, &cx, &icy);
    // The overlay index sits in the same bits in TVIS_OVERLAYMASK and in the ImageList_Draw flags,
    // so it is passed on without a shift.
    if (image >= 0) ImageList_Draw(t->images, image, dc, p.icon.left, cy - icy / 2, ILD_TRANSPARENT | (n->state & TVIS_OVERLAYMASK));
  }
  RECT label = p.label;
  if (style & TVS_FULLROWSELECT) label.right = p.line.right;
  // The plain background was already filled by Paint. The label is filled only for a highlight or
  // when custom draw chose another colour.
  bool highlightBack = hilite || (cd.clrTextBk != bk && cd.clrTextBk != CLR_NONE && cd.clrTextBk != CLR_DEFAULT);
  if (highlightBack) FillColor(dc, label, cd.clrTextBk);
  std::wstring text = TextOf(hwnd, n);
  SetTextColor(dc, cd.clrText == CLR_DEFAULT ? fg : cd.clrText);
  SetBkMode(dc, TRANSPARENT);
  HFONT bold = nullptr;
  HGDIOBJ oldFont = nullptr;
  if (n->state & TVIS_BOLD) {
    LOGFONTW lf{};
    // The bold font is derived from the control's font for this one item, so it follows WM_SETFONT
    // without being stored.
    GetObjectW(t->font ? t->font : DefaultFont(), sizeof(lf), &lf);
    lf.lfWeight = FW_BOLD;
    bold = CreateFontIndirectW(&lf);
    oldFont = SelectObject(dc, bold);
  }
  RECT tr{label.left + 2, label.top, label.right, label.bottom};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (bold) {
    // The font must leave the device context before it is deleted, since GDI does not properly
    // delete a selected object.
    SelectObject(dc, oldFont);
    DeleteObject(bold);
  }
  if (n == t->selected && t->hasFocus) DrawFocusRect(dc, &label);
  if (itemResult & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
    SendNotify(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
  }
}

void Paint(HWND hwnd, Tree* t, HDC dc) {
  RECT client = Client(hwnd);
  HGDIOBJ oldFont = SelectObject(dc, t->font ? t->font : DefaultFont());
  // The whole client area is filled here, because WM_ERASEBKGND reports the background as done.
  FillColor(dc, client, t->bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : t->bk);
  NMTVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = client;
  LRESULT pre = SendNotify(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
  if (!(pre & CDRF_SKIPDEFAULT)) {
    auto rows = VisibleRows(t);
    int topRow = TopRow(t, rows), page = PageRows(hwnd, t);
    // One row more than fits is drawn, to cover a partly visible row at the bottom.
    for (int r = topRow; r < static_cast<int>(rows.size()) && r <= topRow + page; ++r)
      PaintItem(hwnd, t, dc, rows[static_cast<size_t>(r)], r, topRow, pre);
  }
  if (pre & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
    SendNotify(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
  }
  SelectObject(dc, oldFont);
}

// ---- label editing ----

void EndEdit(HWND hwnd, Tree* t, bool commit) {
  HWND edit = t->edit;
  if (!edit) return;
  Node* n = t->editNode;
  // Cleared before the parent is notified and the window destroyed, so that a nested call returns
  // at the top and the edit ends only once.
  t->edit = nullptr;
  t->editNode = nullptr;
  int len = GetWindowTextLengthW(edit);
  // One extra character for the terminator that GetWindowTextW writes; the resize below takes it
  // off again.
  std::wstring text(static_cast<size_t>(len) + 1, L'\0');
  GetWindowTextW(edit, text.data(), len + 1);
  text.resize(static_cast<size_t>(len));
  NMTVDISPINFOW di{};
  di.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM;
  di.item.hItem = H(n);
  di.item.lParam = n->lParam;
  // A null pszText tells the parent that the edit was cancelled.
  di.item.pszText = commit ? text.data() : nullptr;
  di.item.cchTextMax = len + 1;
  LRESULT accepted = SendNotify(hwnd, TVN_ENDLABELEDITW, &di.hdr);
  // Asked before the edit is destroyed. The focus comes back to the tree only if the edit had it,
  // so it is not taken from another window.
  bool hadFocus = GetFocus() == edit;
  DestroyWindow(edit);
  if (hadFocus) SetFocus(hwnd);
  // The text is kept only if the parent accepted it and the item still exists. Callback text
  // becomes fixed text from then on.
  if (commit && accepted && t->live.count(n)) {
    n->text = text;
    n->textCallback = false;
  }
  UpdateScrollBars(hwnd, t);
  Invalidate(hwnd, t);
}

HWND EditLabel(HWND hwnd, Tree* t, Node* n) {
  if (t->edit) EndEdit(hwnd, t, false);
  // A null item only cancels the running edit, which is what TVM_EDITLABELW does with an unknown
  // handle.
  if (!n) return nullptr;
  Select(hwnd, t, n, TVC_UNKNOWN);
  if (GetFocus() != hwnd) SetFocus(hwnd);
  std::wstring text = TextOf(hwnd, n);
  std::wstring buf = text;
  // Gives the handler a buffer of at least 260 characters, however short the label is.
  buf.resize(std::max<size_t>(buf.size() + 1, 260));
  NMTVDISPINFOW di{};
  di.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  di.item.hItem = H(n);
  di.item.state = n->state;
  di.item.lParam = n->lParam;
  di.item.pszText = buf.data();
  di.item.cchTextMax = static_cast<int>(buf.size());
  if (SendNotify(hwnd, TVN_BEGINLABELEDITW, &di.hdr) || !t->live.count(n)) return nullptr;
  RECT r;
  if (!ItemRect(hwnd, t, n, true, &r)) return nullptr;
  // Leaves room for typing: a label from 100 to 130 gives an edit up to 160, since the minimum
  // width of 60 exceeds 30 + 16.
  r.right = std::max<LONG>(r.right + 16, r.left + 60);
  t->editNode = n;
  t->edit = CreateLabelEdit(hwnd, r, text, t->font);
  return t->edit;
}

// ---- input ----

POINT PointOf(LPARAM lParam) { return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}; }

void ToggleCheck(HWND hwnd, Tree* t, Node* n) {
  // Index 2 becomes 1 and anything else becomes 2, so an item without a state image becomes
  // checked. No notification is sent from here.
  UINT image = (n->state & TVIS_STATEIMAGEMASK) >> 12;
  n->state = (n->state & ~static_cast<UINT>(TVIS_STATEIMAGEMASK)) | INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2);
  Invalidate(hwnd, t);
}

void ButtonDown(HWND hwnd, Tree* t, LPARAM lParam, bool right, bool dbl) {
  // A press in the tree commits an open edit. This comes before the hit test, because the new text
  // can change the label widths.
  if (t->edit) EndEdit(hwnd, t, true);
  KillTimer(hwnd, kEditTimer);
  if (GetFocus() != hwnd) SetFocus(hwnd);
  POINT p = PointOf(lParam);
  UINT flags = 0;
  Node* n = HitTest(hwnd, t, p, &flags);
  if (dbl) {
    NMHDR nm{};
    LRESULT handled = SendNotify(hwnd, right ? NM_RDBLCLK : NM_DBLCLK, &nm);
    // A left double-click opens or closes the item, unless the parent handled it or deleted the
    // item.
    if (!right && !handled && n && (flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT)) && t->live.count(n))
      Expand(hwnd, t, n, TVE_TOGGLE, true);
    return;
  }
  // A press on the button acts at once and leaves no press recorded, so it cannot turn into a
  // click or a drag.
  if (!right && n && (flags & TVHT_ONITEMBUTTON)) {
    Expand(hwnd, t, n, TVE_TOGGLE, true);
    return;
  }
  t->pressed = !right;
  t->rightPressed = right;
  t->pressNode = n;
  t->pressHit = flags;
  t->down = p;
  t->dragStarted = false;
  // Compared with the selection as it was before this press, so the click that selects an item
  // does not also start editing it.
  t->editCandidate = (!right && n && n == t->selected && (flags & TVHT_ONITEMLABEL) && (StyleOf(hwnd) & TVS_EDITLABELS)) ? n : nullptr;
  if (!right && n && (flags & TVHT_ONITEMSTATEICON) && (StyleOf(hwnd) & TVS_CHECKBOXES)) ToggleCheck(hwnd, t, n);
  // With the capture the release arrives even when the pointer has left the window.
  SetCapture(hwnd);
}

void ButtonUp(HWND hwnd, Tree* t, bool right) {
  // Ignores a release without a matching press, for example after a button hit, a double-click or
  // a lost capture.
  if (right ? !t->rightPressed : !t->pressed) return;
  t->pressed = t->rightPressed = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (t->dragStarted) return;
  // NM_CLICK comes before the selection changes, as on Windows: the
  // handler still sees the old selection and hit-tests for the new one.
  NMHDR nm{};
  LRESULT handled = SendNotify(hwnd, right ? NM_RCLICK : NM_CLICK, &nm);
  // Looked up after the notification, whose handler may have deleted the item.
  Node* n = t->pressNode && t->live.count(t->pressNode) ? t->pressNode : nullptr;
  // Full row select also accepts the space to the right of the label and the indent.
  bool onItem = (t->pressHit & TVHT_ONITEM) || ((StyleOf(hwnd) & TVS_FULLROWSELECT) && (t->pressHit & (TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT)));
  if (!right && n && onItem && !handled) Select(hwnd, t, n, TVC_BYMOUSE);
  if (right && !handled) {
    POINT s;
    GetCursorPos(&s);
    SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(s.x, s.y));
  }
  // Waits for the double-click time. The second press of a double-click stops the timer in
  // ButtonDown, so no edit opens.
  if (!right && t->editCandidate && t->editCandidate == n) SetTimer(hwnd, kEditTimer, GetDoubleClickTime(), nullptr);
}

void MouseMove(HWND hwnd, Tree* t, LPARAM lParam) {
  if (!(t->pressed || t->rightPressed) || t->dragStarted || !t->pressNode || !(t->pressHit & TVHT_ONITEM)) return;
  POINT p = PointOf(lParam);
  // The pointer must go beyond the system drag distance on one axis: with a limit of 4, a move of
  // 4 does nothing and a move of 5 starts the drag.
  if (std::abs(p.x - t->down.x) <= GetSystemMetrics(SM_CXDRAG) && std::abs(p.y - t->down.y) <= GetSystemMetrics(SM_CYDRAG))
    return;
  t->dragStarted = true;
  t->editCandidate = nullptr;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!(StyleOf(hwnd) & TVS_DISABLEDRAGDROP))
    NotifyTree(hwnd, t->rightPressed ? TVN_BEGINRDRAGW : TVN_BEGINDRAGW, 0, nullptr, t->pressNode, t->down);
  t->pressed = t->rightPressed = false;
}

void KeyDown(HWND hwnd, Tree* t, WPARAM vk, LPARAM lParam) {
  NMTVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  kd.flags = static_cast<UINT>(HIWORD(lParam));
  SendNotify(hwnd, TVN_KEYDOWN, &kd.hdr);
  // The selection and the rows are read after TVN_KEYDOWN, so changes made by its handler count.
  // The handler's answer is not used.
  Node* cur = t->selected;
  auto rows = VisibleRows(t);
  if (rows.empty()) return;
  int row = cur ? RowOf(rows, cur) : -1;
  int page = PageRows(hwnd, t);
  auto go = [&](int r) {
    // Clamped, so moving past either end stays on the first or last row.
    r = std::clamp(r, 0, static_cast<int>(rows.size()) - 1);
    Select(hwnd, t, rows[static_cast<size_t>(r)], TVC_BYKEYBOARD);
  };
  switch (vk) {
    case VK_UP: go(row < 0 ? 0 : row - 1); break;
    case VK_DOWN: go(row < 0 ? 0 : row + 1); break;
    case VK_HOME: go(0); break;
    case VK_END: go(static_cast<int>(rows.size()) - 1); break;
    // Moves one row less than a page to keep one row in common: with a page of 10, row 12 goes to
    // row 3.
    case VK_PRIOR: go(row - (page - 1)); break;
    case VK_NEXT: go(row + (page - 1)); break;
    case VK_LEFT:
      if (!cur) break;
      // The first press closes an open branch and the next one moves to the parent. Right mirrors
      // this by opening first and then moving to the first child.
      if (Expanded(cur) && cur->first) Expand(hwnd, t, cur, TVE_COLLAPSE, true);
      else if (cur->parent != &t->root) Select(hwnd, t, cur->parent, TVC_BYKEYBOARD);
      break;
    case VK_BACK:
      if (cur && cur->parent != &t->root) Select(hwnd, t, cur->parent, TVC_BYKEYBOARD);
      break;
    case VK_RIGHT:
      if (!cur) break;
      if (!Expanded(cur)) Expand(hwnd, t, cur, TVE_EXPAND, true);
      else if (cur->first) Select(hwnd, t, cur->first, TVC_BYKEYBOARD);
      break;
    case VK_ADD:
      if (cur) Expand(hwnd, t, cur, TVE_EXPAND, true);
      break;
    case VK_SUBTRACT:
      if (cur) Expand(hwnd, t, cur, TVE_COLLAPSE, true);
      break;
    case VK_MULTIPLY:
      if (cur) {
        std::function<void(Node*)> all = [&](Node* n) {
          Expand(hwnd, t, n, TVE_EXPAND, true);
          // The children are read after Expand, so those that the parent inserted while the branch
          // opened are expanded too.
          for (Node* c = n->first; c; c = c->next) all(c);
        };
        all(cur);
      }
      break;
    case VK_SPACE:
      if (cur && (StyleOf(hwnd) & TVS_CHECKBOXES)) ToggleCheck(hwnd, t, cur);
      break;
    case VK_RETURN: {
      NMHDR nm{};
      SendNotify(hwnd, NM_RETURN, &nm);
      break;
    }
    case VK_F2:
      if (cur && (StyleOf(hwnd) & TVS_EDITLABELS)) EditLabel(hwnd, t, cur);
      break;
    default:
      break;
  }
}

void Char(HWND hwnd, Tree* t, wchar_t ch) {
  if (ch <= L' ') return;
  DWORD now = static_cast<DWORD>(GetMessageTime());
  // A pause of more than a second starts a new search. The unsigned difference stays right when
  // the message time wraps around.
  if (now - t->searchTime > 1000) t->search.clear();
  t->searchTime = now;
  t->search.push_back(ch);
  auto rows = VisibleRows(t);
  if (rows.empty()) return;
  int start = t->selected ? RowOf(rows, t->selected) : -1;
  // A single character starts after the selected item, so repeating it after a pause moves on to
  // the next match. Further characters test the current item first, which keeps it while it still
  // matches.
  if (t->search.size() == 1) ++start;
  int n = static_cast<int>(rows.size());
  for (int k = 0; k < n; ++k) {
    // Wraps around and tests each row once. With 5 rows and row 4 selected, a first character
    // starts at 5 % 5 = row 0.
    Node* c = rows[static_cast<size_t>(((start < 0 ? 0 : start) + k) % n)];
    if (wcsncasecmp(TextOf(hwnd, c).c_str(), t->search.c_str(), t->search.size()) == 0) {
      Select(hwnd, t, c, TVC_BYKEYBOARD);
      return;
    }
  }
}

Node* GetNext(HWND hwnd, Tree* t, Node* n, UINT code) {
  // These codes do not depend on n, so they work with a null item; the second switch needs one.
  switch (code) {
    case TVGN_ROOT: return t->root.first;
    case TVGN_CARET: return t->selected;
    case TVGN_DROPHILITE: return t->dropHilite;
    case TVGN_FIRSTVISIBLE: {
      auto rows = VisibleRows(t);
      return rows.empty() ? nullptr : rows[static_cast<size_t>(TopRow(t, rows))];
    }
    case TVGN_LASTVISIBLE: {
      // The last row of the whole expanded tree, not the last one that fits in the window.
      Node* last = t->root.last;
      return last ? LastVisibleIn(last) : nullptr;
    }
    default: break;
  }
  if (code == TVGN_CHILD && !n) return t->root.first;
  if (!n) return nullptr;
  switch (code) {
    case TVGN_NEXT: return n->next;
    case TVGN_PREVIOUS: return n->prev;
    // The built-in root is hidden from callers, so a top-level item reports no parent.
    case TVGN_PARENT: return n->parent == &t->root ? nullptr : n->parent;
    case TVGN_CHILD: return n->first;
    case TVGN_NEXTVISIBLE: return IsVisible(n) ? NextVisible(n) : nullptr;
    case TVGN_PREVIOUSVISIBLE: return IsVisible(n) ? PrevVisible(n) : nullptr;
    default: (void)hwnd; return nullptr;
  }
}

BOOL GetItem(HWND hwnd, Tree* t, TVITEMW* it) {
  if (!it) return FALSE;
  Node* n = Lookup(t, it->hItem);
  if (!n) return FALSE;
  if (it->mask & TVIF_TEXT) CopyOut(TextOf(hwnd, n), it->pszText, it->cchTextMax);
  // Image numbers come back as stored, so a callback image is returned as I_IMAGECALLBACK and the
  // parent is not asked.
  if (it->mask & TVIF_IMAGE) it->iImage = n->image;
  if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = n->selImage;
  if (it->mask & TVIF_CHILDREN) it->cChildren = n->first ? 1 : (n->childrenGiven ? n->children : 0);
  if (it->mask & TVIF_PARAM) it->lParam = n->lParam;
  if (it->mask & TVIF_STATE) it->state = n->state & it->stateMask;
  return TRUE;
}

LRESULT TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Tree* t = T(hwnd);
  LRESULT scrolled = 0;
  if (t && sonvera::controls::ScrollBarMouse(hwnd, msg, wParam, lParam, &scrolled)) return scrolled;
  switch (msg) {
    case WM_NCCREATE:
      SetState(hwnd, new Tree());
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      if (t) {
        // Frees silently whatever is left. The items normally went in WM_DESTROY, where the parent
        // is still told about them.
        for (Node* n : t->live) delete n;
        delete t;
      }
      // With the state cleared, later messages take the path to DefWindowProcW below and do not
      // touch the freed tree.
      SetState(hwnd, nullptr);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    default:
      break;
  }
  if (!t) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      UpdateScrollBars(hwnd, t);
      return 0;
    case WM_DESTROY:
      if (t->edit) EndEdit(hwnd, t, false);
      t->selected = nullptr;
      // Deleting the items here sends TVN_DELETEITEM for them, so the parent can release the data
      // behind lParam.
      DeleteChildren(hwnd, t, &t->root);
      return 0;
    case WM_SIZE:
    case WM_STYLECHANGED:
      UpdateScrollBars(hwnd, t);
      Invalidate(hwnd, t);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return PaintWith(hwnd, reinterpret_cast<HDC>(wParam), [&](HDC dc) { Paint(hwnd, t, dc); });
    case WM_PRINTCLIENT:
      Paint(hwnd, t, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wParam);
      UpdateScrollBars(hwnd, t);
      if (LOWORD(lParam)) Invalidate(hwnd, t);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(t->font);
    case WM_SETREDRAW:
      t->redraw = wParam != 0;
      if (t->redraw) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      t->hasFocus = msg == WM_SETFOCUS;
      NMHDR nm{};
      SendNotify(hwnd, t->hasFocus ? NM_SETFOCUS : NM_KILLFOCUS, &nm);
      Invalidate(hwnd, t);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: ButtonDown(hwnd, t, lParam, false, false); return 0;
    case WM_RBUTTONDOWN: ButtonDown(hwnd, t, lParam, true, false); return 0;
    case WM_LBUTTONDBLCLK: ButtonDown(hwnd, t, lParam, false, true); return 0;
    case WM_RBUTTONDBLCLK: ButtonDown(hwnd, t, lParam, true, true); return 0;
    case WM_LBUTTONUP: ButtonUp(hwnd, t, false); return 0;
    case WM_RBUTTONUP: ButtonUp(hwnd, t, true); return 0;
    case WM_MOUSEMOVE: MouseMove(hwnd, t, lParam); return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window cancels the press, so the later release does not
      // count as a click.
      if (reinterpret_cast<HWND>(lParam) != hwnd) t->pressed = t->rightPressed = false;
      return 0;
    case WM_TIMER:
      if (wParam == kEditTimer) {
        KillTimer(hwnd, kEditTimer);
        if (t->editCandidate && t->live.count(t->editCandidate)) EditLabel(hwnd, t, t->editCandidate);
        t->editCandidate = nullptr;
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_MOUSEWHEEL: {
      UINT lines = 3;
      SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      auto rows = VisibleRows(t);
      // One notch up is +120: with 3 lines and top row 10 the new top is 7. SetTopRow limits the
      // result.
      SetTopRow(hwnd, t, TopRow(t, rows) - GET_WHEEL_DELTA_WPARAM(wParam) * static_cast<int>(lines) / WHEEL_DELTA);
      return 0;
    }
    case WM_VSCROLL: {
      auto rows = VisibleRows(t);
      int top = TopRow(t, rows), page = PageRows(hwnd, t);
      SCROLLINFO si{};
      si.cbSize = sizeof(si);
      si.fMask = SIF_ALL;
      GetScrollInfo(hwnd, SB_VERT, &si);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: SetTopRow(hwnd, t, top - 1); break;
        case SB_LINEDOWN: SetTopRow(hwnd, t, top + 1); break;
        case SB_PAGEUP: SetTopRow(hwnd, t, top - page); break;
        case SB_PAGEDOWN: SetTopRow(hwnd, t, top + page); break;
        case SB_THUMBTRACK:
        // nTrackPos is a full 32-bit position, while the message itself carries only 16 bits.
        case SB_THUMBPOSITION: SetTopRow(hwnd, t, si.nTrackPos); break;
        case SB_TOP: SetTopRow(hwnd, t, 0); break;
        case SB_BOTTOM: SetTopRow(hwnd, t, static_cast<int>(rows.size())); break;
        default: break;
      }
      return 0;
    }
    case WM_HSCROLL: {
      SCROLLINFO si{};
      si.cbSize = sizeof(si);
      si.fMask = SIF_ALL;
      GetScrollInfo(hwnd, SB_HORZ, &si);
      int x = t->xOffset;
      switch (LOWORD(wParam)) {
        case SB_LINELEFT: x -= t->indent; break;
        case SB_LINERIGHT: x += t->indent; break;
        case SB_PAGELEFT: x -= Client(hwnd).right; break;
        case SB_PAGERIGHT: x += Client(hwnd).right; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: x = si.nTrackPos; break;
        default: break;
      }
      // Only the lower end is limited here; UpdateScrollBars limits the upper end, as it knows the
      // widest row.
      t->xOffset = std::max(0, x);
      UpdateScrollBars(hwnd, t);
      Invalidate(hwnd, t);
      return 0;
    }
    case WM_KEYDOWN: KeyDown(hwnd, t, wParam, lParam); return 0;
    case WM_CHAR: Char(hwnd, t, static_cast<wchar_t>(wParam)); return 0;
    case WM_COMMAND: return 0;
    case kEditDone:
      // The comparison drops a late message from an edit that has already ended. A nonzero wParam
      // commits the text.
      if (t->edit && reinterpret_cast<HWND>(lParam) == t->edit) EndEdit(hwnd, t, wParam != 0);
      return 0;

    case TVM_INSERTITEMW: return reinterpret_cast<LRESULT>(Insert(hwnd, t, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam)));
    case TVM_DELETEITEM: return Delete(hwnd, t, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND: {
      Node* n = Lookup(t, reinterpret_cast<HTREEITEM>(lParam));
      return n ? Expand(hwnd, t, n, static_cast<UINT>(wParam), false) : FALSE;
    }
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return FALSE;
      // On entry the start of the rectangle holds the item handle, so it is read before ItemRect
      // overwrites it.
      Node* n = Lookup(t, *reinterpret_cast<HTREEITEM*>(r));
      return n ? ItemRect(hwnd, t, n, wParam != 0, r) : FALSE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(t->live.size());
    case TVM_GETINDENT: return t->indent;
    case TVM_SETINDENT:
      t->indent = std::max(static_cast<int>(wParam), 4);
      UpdateScrollBars(hwnd, t);
      Invalidate(hwnd, t);
      return 0;
    case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? t->stateImages : t->images);
    case TVM_SETIMAGELIST: {
      HIMAGELIST& slot = wParam == TVSIL_STATE ? t->stateImages : t->images;
      HIMAGELIST old = slot;
      slot = reinterpret_cast<HIMAGELIST>(lParam);
      UpdateScrollBars(hwnd, t);
      Invalidate(hwnd, t);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM: {
      Node* n = Lookup(t, reinterpret_cast<HTREEITEM>(lParam));
      // Null and TVI_ROOT go on with a null node, which lets TVGN_CHILD return the first top-level
      // item. Other unknown handles give 0.
      if (lParam && !n && reinterpret_cast<HTREEITEM>(lParam) != TVI_ROOT) return 0;
      return reinterpret_cast<LRESULT>(GetNext(hwnd, t, n, static_cast<UINT>(wParam) & 0xFF));
    }
    case TVM_SELECTITEM: {
      Node* n = Lookup(t, reinterpret_cast<HTREEITEM>(lParam));
      // A stale handle fails here instead of clearing the selection, as a real null does.
      if (lParam && !n) return FALSE;
      switch (wParam & 0xFF) {
        case TVGN_CARET: return Select(hwnd, t, n, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
          t->dropHilite = n;
          Invalidate(hwnd, t);
          return TRUE;
        case TVGN_FIRSTVISIBLE:
          if (!n) return FALSE;
          EnsureVisible(hwnd, t, n);
          // The rows are collected after EnsureVisible has opened the ancestors. Near the end of
          // the list the item may land below the top, since the last page stays full.
          SetTopRow(hwnd, t, RowOf(VisibleRows(t), n));
          return TRUE;
        default: return FALSE;
      }
    }
    case TVM_GETITEMW: return GetItem(hwnd, t, reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW: {
      auto* in = reinterpret_cast<const TVITEMW*>(lParam);
      Node* n = in ? Lookup(t, in->hItem) : nullptr;
      if (!n) return FALSE;
      Apply(n, *in);
      UpdateScrollBars(hwnd, t);
      Invalidate(hwnd, t);
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      Node* n = Lookup(t, reinterpret_cast<HTREEITEM>(wParam));
      return n ? (n->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_GETVISIBLECOUNT: return PageRows(hwnd, t);
    case TVM_HITTEST: {
      auto* ht = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (!ht) return 0;
      ht->hItem = H(HitTest(hwnd, t, ht->pt, &ht->flags));
      return reinterpret_cast<LRESULT>(ht->hItem);
    }
    case TVM_ENSUREVISIBLE: {
      Node* n = Lookup(t, reinterpret_cast<HTREEITEM>(lParam));
      if (!n) return FALSE;
      EnsureVisible(hwnd, t, n);
      return TRUE;
    }
    case TVM_SORTCHILDREN: {
      Node* parent = (!lParam || reinterpret_cast<HTREEITEM>(lParam) == TVI_ROOT) ? &t->root : Lookup(t, reinterpret_cast<HTREEITEM>(lParam));
      if (!parent) return FALSE;
      // Callback texts are asked for again in each comparison, unless the parent has them stored.
      SortChildren(parent, wParam != 0, [&](Node* a, Node* b) { return wcscasecmp(TextOf(hwnd, a).c_str(), TextOf(hwnd, b).c_str()) < 0; });
      Invalidate(hwnd, t);
      return TRUE;
    }
    case TVM_SORTCHILDRENCB: {
      auto* sort = reinterpret_cast<const TVSORTCB*>(lParam);
      if (!sort || !sort->lpfnCompare) return FALSE;
      Node* parent = (!sort->hParent || sort->hParent == TVI_ROOT) ? &t->root : Lookup(t, sort->hParent);
      if (!parent) return FALSE;
      SortChildren(parent, wParam != 0, [&](Node* a, Node* b) { return sort->lpfnCompare(a->lParam, b->lParam, sort->lParam) < 0; });
      Invalidate(hwnd, t);
      return TRUE;
    }
    case TVM_EDITLABELW: return reinterpret_cast<LRESULT>(EditLabel(hwnd, t, Lookup(t, reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(t->edit);
    case TVM_ENDEDITLABELNOW:
      if (!t->edit) return FALSE;
      // A nonzero wParam means cancel, the reverse of the flag in kEditDone.
      EndEdit(hwnd, t, wParam == 0);
      return TRUE;
    case TVM_SETITEMHEIGHT: {
      int old = ItemHeight(t);
      t->itemHeight = static_cast<int>(static_cast<INT_PTR>(wParam));
      UpdateScrollBars(hwnd, t);
      Invalidate(hwnd, t);
      return old;
    }
    case TVM_GETITEMHEIGHT: return ItemHeight(t);
    case TVM_SETBKCOLOR: {
      COLORREF old = t->bk;
      // CLR_DEFAULT is stored as CLR_NONE, so Paint has a single value to test before it uses the
      // system colour.
      t->bk = static_cast<COLORREF>(lParam) == CLR_DEFAULT ? CLR_NONE : static_cast<COLORREF>(lParam);
      Invalidate(hwnd, t);
      return static_cast<LRESULT>(old == CLR_NONE ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(t->bk == CLR_NONE ? static_cast<COLORREF>(-1) : t->bk);
    case TVM_SETTEXTCOLOR: {
      COLORREF old = t->text;
      t->text = static_cast<COLORREF>(lParam) == CLR_DEFAULT ? CLR_NONE : static_cast<COLORREF>(lParam);
      Invalidate(hwnd, t);
      return static_cast<LRESULT>(old == CLR_NONE ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(t->text == CLR_NONE ? static_cast<COLORREF>(-1) : t->text);
    case TVM_SETLINECOLOR: {
      COLORREF old = t->line;
      t->line = static_cast<COLORREF>(lParam);
      Invalidate(hwnd, t);
      return old;
    }
    case TVM_GETLINECOLOR: return t->line;
    case TVM_SETEXTENDEDSTYLE:
    case TVM_GETEXTENDEDSTYLE:
      return 0;
    default:
      return DefListProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// CS_DBLCLKS is needed for the double-click messages; without it a second press would arrive as a
// plain button press.
void RegisterTreeViewClass() { RegisterClassWithState(WC_TREEVIEWW, TreeProc, CS_DBLCLKS, nullptr); }

}  // namespace sonvera::listview::detail
