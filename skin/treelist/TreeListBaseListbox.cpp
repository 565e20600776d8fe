/*
 * Implements a tree list box as a small child window that stands in for a view, which holds the
 * items and draws them. Calls go down to the view, and most are no-ops or return a fallback value
 * while none is attached. In the other direction, the view sends its notifications as WM_USER;
 * WindowProc hands them to OnControlNotify, which unpacks the record and calls a handler, and many
 * handlers then fire a numbered event at the listeners. Attach links both directions, so it has to
 * run before notifications can arrive. A reference-counted container carries the selected items
 * through a drag, and the hot and hover pointers must be cleared when their items go.
 */
#include "skin/treelist/TreeListBaseListbox.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "platform/mfc/Menu.h"
#include "platform/win32/kernel/Interlocked.h"
#include "skin/controls/HeadCtrlEx.h"

namespace {

// One flag for the whole process, not per list box: DragSuppressedFlag hands out a reference to
// it, so a write through any list box is seen by the others.
bool g_dragSuppressed = false;

// Bits of the 27 events, by event number (index 0 unused).
constexpr int kEventBits[28] = {-1, 0, 1, 2, 14, 3, 4, 17, 5, 6, 7, 8, 16, 9, 10,
                                11, 12, 13, 15, 18, 19, 20, 21, 22, 23, 24, 25, 26};

// Both ends are inclusive, so WindowProc treats the 50 command ids from 1026 to 1075 as column
// menu choices and passes other ids on to CWnd.
constexpr UINT kFirstColumnCommand = 1026;
constexpr UINT kLastColumnCommand = 1075;

}  // namespace

// Turns an event number into its listener mask through the table, because number and bit do not
// run in step. Event 4 has bit 14 and gives 0x4000, while event 5 has bit 3 and gives 0x8. A
// number outside 1 to 27 gives 0, a mask with no bit set, and the range test also keeps the -1 at
// index 0 from being used as a shift count.
DWORD OVTLCListboxEventBit(int event) {
  return event >= 1 && event <= 27 ? 1u << kEventBits[event] : 0;
}

// ---- drop container ---------------------------------------------------------------------

COV_OVTLCDropContainer::COV_OVTLCDropContainer(const TLCDRAGINFO* record, COV_OVTLCBaseListbox* listbox) {
  if (listbox != nullptr) {
    // Copies the pointers of the items selected at this moment. Later selection changes do not
    // alter the container, and it does not own the items, so a deleted item has to be taken out
    // with RemoveItem.
    for (COV_OVTLCViewItem* i = listbox->GetFirstSelectedItem(); i != nullptr; i = listbox->GetNextSelectedItem(i))
      m_items.push_back(i);
    m_sourceId = listbox->GetControlId();
  }
  if (record != nullptr) m_point = POINT{record->hdr.x, record->hdr.y};
}

// Keeps a running iteration valid while items go away. With A, B, C and m_index at 2 (C), removing
// A moves the index to 1, which is still C. Removing C itself leaves the index alone, so it then
// stands on whatever followed C, and GetNextItem relies on that.
void COV_OVTLCDropContainer::RemoveItem(COV_OVTLCViewItem* item) {
  // Runs from the back so that an erase does not shift entries still to be looked at; duplicates
  // of the item are removed too.
  for (size_t i = m_items.size(); i-- > 0;) {
    if (m_items[i] != item) continue;
    m_items.erase(m_items.begin() + static_cast<ptrdiff_t>(i));
    if (static_cast<int>(i) < m_index) --m_index;
  }
}

int COV_OVTLCDropContainer::AddRef() { return static_cast<int>(::InterlockedIncrement(&m_refs)); }

int COV_OVTLCDropContainer::Release() {
  // The count is kept in a local because the object, and m_refs with it, is gone after the delete.
  const int n = static_cast<int>(::InterlockedDecrement(&m_refs));
  if (n == 0) delete this;
  return n;
}

COV_OVTLCViewItem* COV_OVTLCDropContainer::GetFirstItem() {
  if (m_items.empty()) {
    m_index = -1;
    return nullptr;
  }
  m_index = 0;
  return m_items[0];
}

// Steps on from the given item. The quick path applies when the index still stands on it;
// otherwise the item is searched for, and the index is set again from where it is found.
COV_OVTLCViewItem* COV_OVTLCDropContainer::GetNextItem(COV_OVTLCViewItem* current) {
  if (m_index >= 0 && m_index < GetCount() && m_items[static_cast<size_t>(m_index)] == current) {
    ++m_index;
    return m_index < GetCount() ? m_items[static_cast<size_t>(m_index)] : nullptr;
  }
  // The iteration lost its place (an item went away): from the first again.
  for (int i = 0; i < GetCount(); ++i)
    if (m_items[static_cast<size_t>(i)] == current) {
      m_index = i + 1;
      return m_index < GetCount() ? m_items[static_cast<size_t>(m_index)] : nullptr;
    }
  // The current one itself was removed: the item now at its place is next.
  if (m_index >= 0 && m_index < GetCount()) return m_items[static_cast<size_t>(m_index)];
  return nullptr;
}

// ---- list box -----------------------------------------------------------------------------

COV_OVTLCBaseListbox::COV_OVTLCBaseListbox() { COV_OVTLCViewItem::s_itemMessage = WM_USER + 1; }

// Tears down in order: items first, while the view can still delete them, then the menu, the view,
// the drag container and last the window. Only a view made by Create is deleted here; one passed
// to Attach from outside stays with its owner.
COV_OVTLCBaseListbox::~COV_OVTLCBaseListbox() {
  if (m_pView != nullptr) DeleteAllItems();
  delete m_pColumnMenu;
  m_pColumnMenu = nullptr;
  if (m_pOwnView != nullptr) {
    COV_OVTLCView* view = m_pOwnView;
    // Both pointers are cleared before the delete, so a notification sent while the view goes down
    // finds no view and OnControlNotify returns -1.
    m_pOwnView = nullptr;
    m_pView = nullptr;
    delete view;
  }
  // DeleteAllItems is skipped when there is no view, so a container can still be held at this
  // point and its reference is given back here.
  if (m_pDrop != nullptr) {
    COV_OVTLCDropContainer* drop = m_pDrop;
    m_pDrop = nullptr;
    drop->Release();
  }
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

bool COV_OVTLCBaseListbox::IsDragSuppressed() { return g_dragSuppressed; }
bool& COV_OVTLCBaseListbox::DragSuppressedFlag() { return g_dragSuppressed; }

// Creates the hidden 1 by 1 window on first use, then links view and list box. With both pointers
// null and no window yet, nothing is created, which makes Attach(nullptr, 0, nullptr) a plain
// detach, as OnDestroy uses it.
BOOL COV_OVTLCBaseListbox::Attach(COV_OVTLCView* view, int id, CWnd* parent) {
  if (GetSafeHwnd() == nullptr && (view != nullptr || parent != nullptr)) {
    CWnd* p = parent != nullptr ? parent : AfxGetMainWnd();
    if (p == nullptr) return FALSE;
    // WM_CREATE arrives inside this call, so OnCreated and its listeners run before m_id and
    // m_pView take their new values.
    if (!CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD, 0, 0, 1, 1, p->GetSafeHwnd(),
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id))))
      return FALSE;
  }
  m_id = id;
  m_pView = view;
  if (view != nullptr) {
    // The number has to match the WM_USER case in WindowProc, or the view's notifications would
    // not reach OnControlNotify.
    view->SetNotifyTarget(WM_USER, this);
    view->SetOwner(this);
  }
  return TRUE;
}

// Builds a view with two columns, makes it the owned one and attaches it. Returns 0 on success,
// otherwise the view's own result code, and then the new view is not attached.
int COV_OVTLCBaseListbox::Create(CWnd* parent, int id, int left, int top, int right, int bottom) {
  auto* view = new COV_OVTLCView;
  CString widths;
  // The first column is 1 wide and the second takes the rest less 20: left 10 and right 210 give
  // "1,180".
  widths.Format(L"1,%i", (right - left) - 20);
  view->SetColumns(L"0,1", widths, L"\"\",\"Name\"");
  const int result = view->Create(parent, left, top, right, bottom, nullptr, nullptr);
  delete m_pOwnView;
  // Ownership is taken before the result is looked at, so a view whose creation failed is still
  // freed by the destructor.
  m_pOwnView = view;
  if (result != 0) return result;
  view->SetColumns(L"0,1", widths, L"\"\",\"Name\"");
  Attach(view, id, parent);
  view->SetHasFocus(1);
  return 0;
}

int COV_OVTLCBaseListbox::ApplyTemplate(const OVTLCVIEWTEMPLATE* record) {
  return record != nullptr && m_pView != nullptr ? m_pView->ApplyTemplate(record) : 1;
}

BOOL COV_OVTLCBaseListbox::AddItem(COV_OVTLCViewItem* item) {
  if (item == nullptr || m_pView == nullptr) return FALSE;
  // The owner handle is set before the view takes the item, so the item already knows its list box
  // window during the insertion. The two insert methods below keep the same order.
  item->m_hOwner = GetSafeHwnd();
  return m_pView->AddItem(item);
}
BOOL COV_OVTLCBaseListbox::InsertItemAt(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, int index) {
  if (item == nullptr || m_pView == nullptr) return FALSE;
  item->m_hOwner = GetSafeHwnd();
  return m_pView->InsertItemAt(item, parent, index);
}
BOOL COV_OVTLCBaseListbox::InsertItem(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, COV_OVTLCViewItem* before) {
  if (item == nullptr || m_pView == nullptr) return FALSE;
  item->m_hOwner = GetSafeHwnd();
  return m_pView->InsertItem(item, parent, before);
}
BOOL COV_OVTLCBaseListbox::DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly) {
  return m_pView ? m_pView->DeleteItem(item, unlinkOnly, false) : FALSE;
}
// Differs from DeleteItem only in the last argument passed to the view, which is true here.
BOOL COV_OVTLCBaseListbox::DeleteItemDeferred(COV_OVTLCViewItem* item, bool unlinkOnly) {
  return m_pView ? m_pView->DeleteItem(item, unlinkOnly, true) : FALSE;
}
BOOL COV_OVTLCBaseListbox::DeleteItemAndObject(COV_OVTLCViewItem* item) {
  if (m_pView == nullptr || item == nullptr) return FALSE;
  // The drag container holds bare pointers, so the item leaves it before the object is destroyed.
  if (m_pDrop != nullptr) m_pDrop->RemoveItem(item);
  return m_pView->DeleteItemAndObject(item);
}
void COV_OVTLCBaseListbox::ForgetItem(COV_OVTLCViewItem* item) {
  if (item == nullptr) return;
  // The drag's container is left alone: it may hold the item until the
  // drag is over.
  if (m_pHotItem == item) m_pHotItem = nullptr;
  if (m_pHoverItem == item) m_pHoverItem = nullptr;
}
BOOL COV_OVTLCBaseListbox::DeleteAllItems() {
  // The container goes first because it points at items that are about to be deleted. The hot and
  // hover pointers are cleared for the same reason, without a repaint.
  ReleaseDropContainer();
  m_pHotItem = m_pHoverItem = nullptr;
  return m_pView ? m_pView->DeleteAllItems() : FALSE;
}
BOOL COV_OVTLCBaseListbox::DetachAllItems() {
  m_pHotItem = m_pHoverItem = nullptr;
  return m_pView ? m_pView->DetachAllItems() : FALSE;
}
BOOL COV_OVTLCBaseListbox::DeleteSelectedItems() {
  m_pHotItem = m_pHoverItem = nullptr;
  // The selection is walked before the view deletes it; afterwards there would be no items left to
  // match against the container.
  if (m_pDrop != nullptr)
    for (COV_OVTLCViewItem* i = GetFirstSelectedItem(); i != nullptr; i = GetNextSelectedItem(i)) m_pDrop->RemoveItem(i);
  return m_pView ? m_pView->DeleteSelectedItems() : FALSE;
}
BOOL COV_OVTLCBaseListbox::DeleteChildren(COV_OVTLCViewItem* item) {
  return m_pView ? m_pView->DeleteChildren(item) : FALSE;
}
// From here on the lookups go straight to the view. Without one they give nullptr or false, and
// counts and positions give -1, which keeps "no view" apart from an empty list or position 0.
COV_OVTLCViewItem* COV_OVTLCBaseListbox::GetItemByIndex(int n) { return m_pView ? m_pView->GetItemByIndex(n) : nullptr; }
int COV_OVTLCBaseListbox::CountChildren(COV_OVTLCViewItem* item, bool checked, int* outTotal) {
  return m_pView ? m_pView->CountChildren(item, checked, outTotal) : -1;
}
int COV_OVTLCBaseListbox::GetElementCount() {
  return m_pView && m_pView->GetControl() ? m_pView->GetControl()->GetCount() : -1;
}
COV_OVTLCViewItem* COV_OVTLCBaseListbox::GetCurrentItem() { return m_pView ? m_pView->GetCurrentItem() : nullptr; }
COV_OVTLCViewItem* COV_OVTLCBaseListbox::GetFirstSelectedItem() {
  return m_pView ? m_pView->GetFirstSelectedItem() : nullptr;
}
COV_OVTLCViewItem* COV_OVTLCBaseListbox::GetNextSelectedItem(COV_OVTLCViewItem* item) {
  return m_pView ? m_pView->GetNextSelectedItem(item) : nullptr;
}
COV_OVTLCViewItem* COV_OVTLCBaseListbox::GetChildItem(COV_OVTLCViewItem* item) {
  return m_pView ? m_pView->GetChildItem(item) : nullptr;
}
COV_OVTLCViewItem* COV_OVTLCBaseListbox::GetLastVisibleItem() { return m_pView ? m_pView->GetLastVisibleItem() : nullptr; }
COV_OVTLCViewItem* COV_OVTLCBaseListbox::GetNextItem(COV_OVTLCViewItem* item) {
  return m_pView ? m_pView->GetNextItem(item) : nullptr;
}
COV_OVTLCViewItem* COV_OVTLCBaseListbox::GetPrevItem(COV_OVTLCViewItem* item) {
  return m_pView ? m_pView->GetPrevItem(item) : nullptr;
}
COV_OVTLCViewItem* COV_OVTLCBaseListbox::GetNextSiblingItem(COV_OVTLCViewItem* item) {
  return m_pView ? m_pView->GetNextSiblingItem(item) : nullptr;
}
COV_OVTLCViewItem* COV_OVTLCBaseListbox::GetPrevSiblingItem(COV_OVTLCViewItem* item) {
  return m_pView ? m_pView->GetPrevSiblingItem(item) : nullptr;
}
COV_OVTLCViewItem* COV_OVTLCBaseListbox::GetTopItem() { return m_pView ? m_pView->GetTopItem() : nullptr; }
COV_OVTLCViewItem* COV_OVTLCBaseListbox::GetNextVisibleItem(COV_OVTLCViewItem* item) {
  return m_pView ? m_pView->GetNextVisibleItem(item) : nullptr;
}
COV_OVTLCViewItem* COV_OVTLCBaseListbox::GetPrevVisibleItem(COV_OVTLCViewItem* item) {
  return m_pView ? m_pView->GetPrevVisibleItem(item) : nullptr;
}
COV_OVTLCViewItem* COV_OVTLCBaseListbox::GetParentItem(COV_OVTLCViewItem* item) {
  return m_pView ? m_pView->GetParentItem(item) : nullptr;
}
bool COV_OVTLCBaseListbox::ItemHasChildren(COV_OVTLCViewItem* item) { return m_pView && m_pView->ItemHasChildren(item); }
int COV_OVTLCBaseListbox::GetItemIndex(COV_OVTLCViewItem* item) { return m_pView ? m_pView->GetItemIndex(item) : -1; }
int COV_OVTLCBaseListbox::GetItemRow(COV_OVTLCViewItem* item) { return m_pView ? m_pView->GetItemRow(item) : -1; }
void COV_OVTLCBaseListbox::InvalidateItem(COV_OVTLCViewItem* item) {
  if (m_pView) m_pView->InvalidateItem(item);
}
COV_OVTLCViewItem* COV_OVTLCBaseListbox::SelectAdjacentItem(bool backward, bool extend, bool skip) {
  return m_pView ? m_pView->SelectAdjacentItem(backward, extend, skip) : nullptr;
}
COV_OVTLCViewItem* COV_OVTLCBaseListbox::SelectPageItem(bool backward, bool extend, bool skip) {
  return m_pView ? m_pView->SelectPageItem(backward, extend, skip) : nullptr;
}
// Passes the list box's m_checkFollowsSelection setting along, so the view can take it into
// account while it changes the selection.
void COV_OVTLCBaseListbox::SelectAll(bool select) {
  if (m_pView) m_pView->SelectAll(select, m_checkFollowsSelection);
}
void COV_OVTLCBaseListbox::SetItemHidden(COV_OVTLCViewItem* item, bool hide, int repaint) {
  if (m_pView) m_pView->SetItemHidden(item, hide, repaint);
}
void COV_OVTLCBaseListbox::SetItemInactive(COV_OVTLCViewItem* item, bool on) {
  if (m_pView) m_pView->SetItemInactive(item, on);
}
BOOL COV_OVTLCBaseListbox::EditLabel(COV_OVTLCViewItem* item, int column) {
  return m_pView ? m_pView->EditLabel(item, column) : FALSE;
}
void COV_OVTLCBaseListbox::OnEndLabelEdit(COV_OVTLCViewItem* item, LPCWSTR text) {
  COV_Sender s = Sender();
  FireVoid(OVTLCListboxEventBit(16), [&](COV_OVTLCBaseListboxListener* l) { l->OnEndLabelEdit(s, item, text); });
}
void COV_OVTLCBaseListbox::OnCancelLabelEdit(COV_OVTLCViewItem*) {}
int COV_OVTLCBaseListbox::ViewHook(int n) { return m_pView ? m_pView->ViewHook(n) : 0; }

// ---- non-virtual ----

HWND COV_OVTLCBaseListbox::GetViewHwnd() const { return m_pView ? m_pView->GetControlHwnd() : nullptr; }
int COV_OVTLCBaseListbox::GetSelectedCount() const {
  return m_pView && m_pView->GetControl() ? m_pView->GetControl()->GetSelectedCount() : -1;
}
// An explicitly set window wins over the parent. The parent comes from CWnd::FromHandle, which may
// return a temporary MFC object, so callers should use the result at once and not store it.
CWnd* COV_OVTLCBaseListbox::GetNotifyWindow() const {
  if (m_pNotifyWnd != nullptr) return m_pNotifyWnd;
  return GetSafeHwnd() ? CWnd::FromHandle(::GetParent(GetSafeHwnd())) : nullptr;
}
void COV_OVTLCBaseListbox::SetHasFocus(int active) {
  if (m_pView) m_pView->SetHasFocus(active);
  // A pending slow click is dropped whether the focus comes or goes.
  StopSlowClick();
}
void COV_OVTLCBaseListbox::SetHotItem(COV_OVTLCViewItem* item) {
  if (m_pHotItem == item) return;
  COV_OVTLCViewItem* old = m_pHotItem;
  // The new item is stored before either row is invalidated, so a repaint of the old row no longer
  // finds it hot. Setting the same item again returns early and causes no redraw.
  m_pHotItem = item;
  if (old) InvalidateItem(old);
  if (item) InvalidateItem(item);
}
// Moves both windows, because Create gives the list box and the view's control the same parent:
// they are siblings, and moving one does not take the other along.
void COV_OVTLCBaseListbox::SetParentWindow(CWnd* window) {
  if (window == nullptr) return;
  if (GetSafeHwnd()) ::SetParent(GetSafeHwnd(), window->GetSafeHwnd());
  if (GetViewHwnd()) ::SetParent(GetViewHwnd(), window->GetSafeHwnd());
}

// Reports to the owner as a WM_COMMAND, with the id in the low word and the code in the high word:
// id 100 with code 2 gives 0x00020064. Ids are cut to 16 bits.
void COV_OVTLCBaseListbox::NotifyOwner(int code) {
  CWnd* owner = GetNotifyWindow();
  if (owner == nullptr || owner->GetSafeHwnd() == nullptr) return;
  const WPARAM w = MAKEWPARAM(static_cast<WORD>(m_id), static_cast<WORD>(code));
  // Code 2, sent by OnItemDblClick, is posted, so the owner acts on it after the current message
  // is done. Other codes are sent and wait for the owner's answer. The window handle differs as
  // well: the list box's own for the posted one, the view's control for the rest.
  if (code == 2)
    ::PostMessageW(owner->GetSafeHwnd(), WM_COMMAND, w, reinterpret_cast<LPARAM>(GetSafeHwnd()));
  else
    ::SendMessageW(owner->GetSafeHwnd(), WM_COMMAND, w, reinterpret_cast<LPARAM>(GetViewHwnd()));
}

void COV_OVTLCBaseListbox::StopSlowClick() {
  // Timer id 2 is the slow click and id 1 the drag timer, as OnTimer tells them apart. The field
  // is reset even when there is no window left to kill the timer on.
  if (m_slowClickTimer != 0 && GetSafeHwnd()) ::KillTimer(GetSafeHwnd(), 2);
  m_slowClickTimer = 0;
}

// A non-negative m_testKeys replaces the real keyboard here and in Ctrl: bit 1 is Shift and bit 2
// is Ctrl, so 3 means both and 0 means neither. A negative value reads the key state, whose high
// bit is set while the key is down.
bool COV_OVTLCBaseListbox::Shift() const {
  return m_testKeys >= 0 ? (m_testKeys & 1) != 0 : (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
}
bool COV_OVTLCBaseListbox::Ctrl() const {
  return m_testKeys >= 0 ? (m_testKeys & 2) != 0 : (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

// Converts to view coordinates and hit-tests there. The client point is written even when no item
// lies under it, but is left untouched if there is no view or the conversion fails, which is why
// callers start with a zeroed point.
COV_OVTLCViewItem* COV_OVTLCBaseListbox::ItemAtScreen(int x, int y, POINT* client) {
  POINT p{x, y};
  if (m_pView == nullptr || !m_pView->ScreenToClient(&p)) return nullptr;
  if (client != nullptr) *client = p;
  return m_pView->HitTest(p.x, p.y);
}

// ---- window ---------------------------------------------------------------------------------

LRESULT COV_OVTLCBaseListbox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_USER:
      return OnControlNotify(static_cast<UINT>(wParam), lParam);
    case WM_USER + 1:
      return OnItemMessage(wParam, lParam);
    case WM_MOUSEWHEEL:
      return OnMouseWheel(wParam, lParam);
    case WM_CREATE: {
      // The base class runs first; a result of -1 from either step makes Windows abandon the
      // creation of the window.
      const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      if (r == -1) return -1;
      return OnCreated(reinterpret_cast<CREATESTRUCTW*>(lParam)) ? r : -1;
    }
    case WM_SIZE:
      // The control follows the list box's size here and its position in WM_MOVE. The position can
      // be used unchanged because both windows share a parent.
      if (HWND ctrl = GetViewHwnd())
        ::SetWindowPos(ctrl, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    case WM_MOVE:
      if (HWND ctrl = GetViewHwnd())
        ::SetWindowPos(ctrl, nullptr, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    case WM_NCHITTEST:
      // The list box's window has the control's place but is not what the
      // user sees (a page shows and hides the list box as its list): the
      // point goes on to the control below it.
      return HTTRANSPARENT;
    case WM_TIMER:
      OnTimer(static_cast<UINT_PTR>(wParam));
      return 0;
    case WM_DESTROY:
      // Runs before the base class handles the message, while the window handle is still valid for
      // the cleanup.
      OnDestroy();
      break;
    case WM_ENABLE:
      OnEnable(static_cast<BOOL>(wParam));
      return 0;
    case WM_COMMAND: {
      const UINT id = LOWORD(wParam);
      if (id >= kFirstColumnCommand && id <= kLastColumnCommand) {
        OnColumnMenuCommand(id);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT COV_OVTLCBaseListbox::OnItemMessage(WPARAM, LPARAM) { return 0; }

// Sends the wheel on to the view's control, since the scrolling is done there. Returns -1 if there
// is no control.
LRESULT COV_OVTLCBaseListbox::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
  HWND ctrl = GetViewHwnd();
  if (ctrl == nullptr) return -1;
  ::SendMessageW(ctrl, WM_MOUSEWHEEL, wParam, lParam);
  return 0;
}

void COV_OVTLCBaseListbox::OnTimer(UINT_PTR id) {
  if (id == 2) {
    // Stopped before the handler is called, so the timer fires once per slow click. The item is
    // the first one selected now, not one remembered from the click.
    StopSlowClick();
    if (COV_OVTLCViewItem* item = GetFirstSelectedItem()) OnSlowClick(item, m_slowClickPoint);
    return;
  }
  // Timer 1 reads the cursor itself, because the timer message carries no mouse position.
  if (id != 1 || m_pView == nullptr) return;
  // Drag auto-scroll and hover expansion.
  POINT p{};
  ::GetCursorPos(&p);
  if (!m_pView->ScreenToClient(&p)) return;
  const RECT list = m_pView->GetViewRect();
  if (::PtInRect(&list, p)) {
    // On the twentieth tick the item under the cursor is compared with the remembered one. A
    // different item is remembered and the count starts over; the same item, found again 20 ticks
    // later, is expanded if it is closed and may have children. The equality test makes this
    // happen once per count, not on each later tick.
    if (++m_hoverTicks == 20) {
      COV_OVTLCViewItem* item = m_pView->HitTest(p.x, p.y);
      if (item != m_pHoverItem) {
        m_hoverTicks = 0;
        m_pHoverItem = item;
      } else if (item != nullptr && !m_pView->IsItemExpanded(item) && item->MayHaveChildren()) {
        m_pView->ExpandItem(item, true, false);
      }
    }
    return;
  }
  // A strip of 40 pixels outside each edge scrolls one step per tick. With the top at 100, y from
  // 60 to 99 scrolls upward. The corners belong to no strip, since each test also needs the other
  // coordinate to be within the list.
  constexpr int band = 40;
  if (p.y < list.top && p.y >= list.top - band && p.x >= list.left && p.x < list.right)
    m_pView->ScrollStepVertical(false);
  else if (p.y >= list.bottom && p.y < list.bottom + band && p.x >= list.left && p.x < list.right)
    m_pView->ScrollStepVertical(true);
  else if (p.x < list.left && p.x >= list.left - band && p.y >= list.top && p.y < list.bottom)
    m_pView->ScrollStepHorizontal(false);
  else if (p.x >= list.right && p.x < list.right + band && p.y >= list.top && p.y < list.bottom)
    m_pView->ScrollStepHorizontal(true);
  else if (m_autoScrollTimer != 0) {
    ::KillTimer(GetSafeHwnd(), 1);
    m_autoScrollTimer = 0;
  }
  // Outside the list there is no drop target, so the highlight, the mark and the hot item are
  // cleared, even while a strip is scrolling.
  m_pView->SetDropHighlight(nullptr, nullptr);
  m_pView->MarkItem(nullptr);
  SetHotItem(nullptr);
}

void COV_OVTLCBaseListbox::OnDestroy() {
  if (m_pView != nullptr) {
    // The items must go while the view is still attached, as DeleteAllItems works through m_pView.
    // After the detach, late notifications end at the null test in OnControlNotify.
    DeleteAllItems();
    Attach(nullptr, 0, nullptr);
  }
}

void COV_OVTLCBaseListbox::OnEnable(BOOL enable) {
  // Keeps the list box's own window enabled. EnableWindow causes another WM_ENABLE, this time with
  // TRUE, which does nothing here, so the calls do not go round in circles.
  if (!enable && GetSafeHwnd()) ::EnableWindow(GetSafeHwnd(), TRUE);
}

void COV_OVTLCBaseListbox::OnLayoutChanged() {
  if (m_pView) m_pView->FitToClient();
}

// The hooks from here to OnDrawBackgroundFill do nothing at this level, so the slow click,
// collapse and paint notifications have no effect of their own; GetDragCursor gives 0 and
// GetColumnMenu no menu.
void COV_OVTLCBaseListbox::OnSlowClick(COV_OVTLCViewItem*, POINT) {}
void COV_OVTLCBaseListbox::OnItemCheckChanged(COV_OVTLCViewItem*) {}
UINT COV_OVTLCBaseListbox::GetDragCursor(COV_OVTLCDropContainer*) { return 0; }
void COV_OVTLCBaseListbox::OnItemCollapsed(COV_OVTLCViewItem*) {}
CMenu* COV_OVTLCBaseListbox::GetColumnMenu() { return nullptr; }
void COV_OVTLCBaseListbox::OnBeforePaint() {}
void COV_OVTLCBaseListbox::OnAfterPaint() {}
void COV_OVTLCBaseListbox::OnGetRegion(CRgn*) {}
void COV_OVTLCBaseListbox::OnDrawBackgroundFill(TLCDRAWINFO*) {}
bool COV_OVTLCBaseListbox::CanCheckItem(COV_OVTLCViewItem*) { return true; }

void COV_OVTLCBaseListbox::OnDrop(COV_OVTLCDropContainer* container) {
  COV_Sender s = Sender();
  FireVoid(OVTLCListboxEventBit(19), [&](COV_OVTLCBaseListboxListener* l) { l->OnDrop(s, container); });
}

// Sorts the children of a freshly expanded item under a wait cursor, unless m_noSortOnExpand is
// set.
void COV_OVTLCBaseListbox::OnItemExpanded(COV_OVTLCViewItem* item) {
  if (m_noSortOnExpand || m_pView == nullptr || item == nullptr) return;
  HCURSOR old = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  // The view's notifications are switched off during the sort, so it does not call back into this
  // list box. Nothing may leave the method between here and the second SetNotifyTarget, or the
  // list box would stay cut off from its view.
  m_pView->SetNotifyTarget(0, nullptr);
  SortChildren(item);
  m_pView->SetNotifyTarget(WM_USER, this);
  ::SetCursor(old);
}

// Listeners get the first chance, and a claim returns 0 and skips the view's own drawing. Without
// a claim the view draws, or -1 comes back when there is none.
LRESULT COV_OVTLCBaseListbox::DrawItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item) {
  COV_Sender s = Sender();
  if (FireFirstClaims(OVTLCListboxEventBit(3),
                      [&](COV_OVTLCBaseListboxListener* l) { return l->OnDrawItem(s, dc, rect, flags, item); }))
    return 0;
  return m_pView ? m_pView->DrawItem(dc, rect, flags, item) : -1;
}

BOOL COV_OVTLCBaseListbox::DrawColumn(HDC dc, const RECT& rect, int column, COV_OVTLCViewItem* item, UINT flags) {
  COV_Sender s = Sender();
  // Listeners see the selection as 2 or 0, not as the raw flag. The item's own DrawColumn gets no
  // selection state at all.
  const int selected = (flags & TLCDI_SELECTED) ? 2 : 0;
  if (FireFirstClaims(OVTLCListboxEventBit(4), [&](COV_OVTLCBaseListboxListener* l) {
        return l->OnDrawColumn(s, dc, rect, column, selected, item);
      }))
    return TRUE;
  return item != nullptr ? item->DrawColumn(dc, rect, column) : FALSE;
}

void COV_OVTLCBaseListbox::OnHover(COV_OVTLCViewItem* item) {
  COV_Sender s = Sender();
  FireVoid(OVTLCListboxEventBit(15), [&](COV_OVTLCBaseListboxListener* l) { l->OnHover(s, item); });
}

void COV_OVTLCBaseListbox::OnMouseMove(POINT screen) {
  COV_Sender s = Sender();
  // A claim on event 18 ends the handling: the hot item stays as it was and event 13 is not fired.
  if (FireFirstClaims(OVTLCListboxEventBit(18),
                      [&](COV_OVTLCBaseListboxListener* l) { return l->OnMouseMoveFirst(s, screen); }))
    return;
  SetHotItem(ItemAtScreen(screen.x, screen.y, nullptr));
  FireVoid(OVTLCListboxEventBit(13), [&](COV_OVTLCBaseListboxListener* l) { l->OnMouseMove(s, screen); });
}

void COV_OVTLCBaseListbox::OnItemDblClick(COV_OVTLCViewItem* item, POINT point) {
  // The owner's message is only posted, so the listeners below normally run before the owner sees
  // it. On empty space the owner hears nothing, but the listeners are still called with a null
  // item.
  if (item != nullptr) NotifyOwner(2);
  COV_Sender s = Sender();
  FireVoid(OVTLCListboxEventBit(10), [&](COV_OVTLCBaseListboxListener* l) { l->OnDoubleClick(s, item, point); });
}

void COV_OVTLCBaseListbox::SetCurrentItem(COV_OVTLCViewItem* item) {
  if (m_pView) m_pView->SetCurrentElement(item != nullptr ? item->m_hElement : nullptr);
}

void COV_OVTLCBaseListbox::OnKeyMessage(TLCKEYINFO* record) {
  COV_Sender s = Sender();
  FireVoid(OVTLCListboxEventBit(14), [&](COV_OVTLCBaseListboxListener* l) { l->OnKey(s, record); });
}

void COV_OVTLCBaseListbox::OnFocusChanged(bool gained) {
  // Losing the focus ends the hold on the drag's items; gaining it needs no action.
  if (!gained) ReleaseDropContainer();
}

void COV_OVTLCBaseListbox::OnSortBegin() {
  COV_Sender s = Sender();
  FireVoid(OVTLCListboxEventBit(23), [&](COV_OVTLCBaseListboxListener* l) { l->OnSortBegin(s); });
}
void COV_OVTLCBaseListbox::OnSortEnd() {
  COV_Sender s = Sender();
  FireVoid(OVTLCListboxEventBit(24), [&](COV_OVTLCBaseListboxListener* l) { l->OnSortEnd(s); });
}

// Returns 0 once a listener or the view has measured the item, and -1 if neither did.
LRESULT COV_OVTLCBaseListbox::OnMeasureItem(TLCMEASUREINFO* record) {
  COV_Sender s = Sender();
  if (!FireFirstClaims(OVTLCListboxEventBit(2),
                       [&](COV_OVTLCBaseListboxListener* l) { return l->OnMeasureItem(s, record); })) {
    if (m_pView == nullptr || !m_pView->MeasureItem(record)) return -1;
  }
  return 0;
}

bool COV_OVTLCBaseListbox::OnCreated(CREATESTRUCTW* create) {
  COV_Sender s = Sender();
  FireVoid(OVTLCListboxEventBit(1), [&](COV_OVTLCBaseListboxListener* l) { l->OnCreated(s, create); });
  // The result is fixed, so listeners are told about the creation but cannot stop it through
  // WM_CREATE.
  return true;
}

void COV_OVTLCBaseListbox::OnContentChanged(TLCDRAGINFO* record) {
  COV_Sender s = Sender();
  FireVoid(OVTLCListboxEventBit(21), [&](COV_OVTLCBaseListboxListener* l) { l->OnContentChanged(s, record); });
}
void COV_OVTLCBaseListbox::OnDeleteRequest(TLCDRAGINFO* record) {
  COV_Sender s = Sender();
  FireVoid(OVTLCListboxEventBit(20), [&](COV_OVTLCBaseListboxListener* l) { l->OnDeleteRequest(s, record); });
}

LRESULT COV_OVTLCBaseListbox::OnDrawRequest(TLCDRAWINFO* record) {
  if (record == nullptr) return -1;
  // The item field is read only if the size matches this structure. A record of another size is
  // treated like an empty row and returns 0 with nothing drawn.
  COV_OVTLCViewItem* item = record->size == sizeof(TLCDRAWINFO) ? ItemOf(record->item) : nullptr;
  if (item == nullptr) return 0;  // empty rows below the items
  return DrawItem(record->dc, record->rect, record->flags, item);
}

LRESULT COV_OVTLCBaseListbox::OnBackgroundRequest(TLCDRAWINFO* record) {
  if (record == nullptr) return -1;
  // Unlike in OnDrawRequest, a wrong size is reported as an error here and the view is not called.
  if (record->size != sizeof(TLCDRAWINFO)) return E_FAIL;
  return m_pView ? m_pView->DrawBackground(record) : -1;
}

void COV_OVTLCBaseListbox::OnRightButtonNotify(TLCNMITEM* record) {
  // Comes before the null test, so the press cancels a pending slow click even without a record.
  StopSlowClick();
  if (record == nullptr) return;
  POINT client{};
  COV_OVTLCViewItem* item = ItemAtScreen(record->x, record->y, &client);
  OnRightButtonDown(client, item);
}

void COV_OVTLCBaseListbox::OnLeftButtonUpNotify(TLCNMITEM* record) {
  if (record == nullptr) return;
  POINT client{};
  COV_OVTLCViewItem* item = ItemAtScreen(record->x, record->y, &client);
  OnLeftButtonUp(client, item);
}

// Passes a key to the listeners and then to the notify window. Without such a window neither is
// told. The listeners get the record itself before its fields are read, so a change they make to
// it shows in the message sent.
void COV_OVTLCBaseListbox::OnKeyNotify(TLCKEYINFO* record) {
  if (record == nullptr || record->size != sizeof(TLCKEYINFO)) return;
  CWnd* notify = GetNotifyWindow();
  if (notify == nullptr || notify->GetSafeHwnd() == nullptr) return;
  OnKeyMessage(record);
  ::SendMessageW(notify->GetSafeHwnd(), (record->flags & 0x1) ? WM_KEYDOWN : WM_KEYUP, record->virtualKey,
                 MAKELPARAM(static_cast<WORD>(record->repeat), static_cast<WORD>(record->keyFlags)));
}

LRESULT COV_OVTLCBaseListbox::QueryMayHaveChildren(HTLITEM element) {
  COV_OVTLCViewItem* item = ItemOf(element);
  return item != nullptr && item->MayHaveChildren() ? 1 : 0;
}

void COV_OVTLCBaseListbox::OnExpandNotify(TLCNMITEM* record) {
  // Only a record with exactly one item names an item. Otherwise null is passed on, and
  // OnItemExpanded then returns without sorting.
  OnItemExpanded(record != nullptr && record->count == 1 && record->items ? ItemOf(record->items[0]) : nullptr);
}
void COV_OVTLCBaseListbox::OnCollapseNotify(TLCNMITEM* record) {
  OnItemCollapsed(record != nullptr && record->count == 1 && record->items ? ItemOf(record->items[0]) : nullptr);
}

void COV_OVTLCBaseListbox::OnHeaderClick(NMHDR* record) {
  COV_Sender s = Sender();
  bool handled = false;
  // The flag is handed to the listeners and stays set once one returns true; a false return does
  // not clear it. The default sort by column runs only if nobody handled the click.
  FireVoid(OVTLCListboxEventBit(22), [&](COV_OVTLCBaseListboxListener* l) {
    if (l->OnHeaderClick(s, record, handled)) handled = true;
  });
  if (!handled) SortByHeaderColumn(record);
}

void COV_OVTLCBaseListbox::OnDoubleClickNotify(TLCNMITEM* record) {
  StopSlowClick();
  if (record == nullptr) return;
  // The item named in the record is preferred, and the hit test is used only if there is none. The
  // point passed on is the record's own, not converted to client coordinates as for the single
  // buttons.
  COV_OVTLCViewItem* item = record->count >= 1 && record->items ? ItemOf(record->items[0]) : nullptr;
  POINT client{};
  if (item == nullptr) item = ItemAtScreen(record->x, record->y, &client);
  OnItemDblClick(item, POINT{record->x, record->y});
}

void COV_OVTLCBaseListbox::OnDeleteRequestNotify(TLCDRAGINFO* record) {
  if (record != nullptr) OnDeleteRequest(record);
}
void COV_OVTLCBaseListbox::OnContentChangedNotify(TLCDRAGINFO* record) {
  if (record != nullptr) OnContentChanged(record);
  // The items may have changed, so neither pointer can be relied on any more. They are cleared
  // after the listeners have run, and also when the record is null.
  m_pHoverItem = nullptr;
  m_pHotItem = nullptr;
}
void COV_OVTLCBaseListbox::OnScrolled(TLCSCROLLINFO* record) {
  if (record == nullptr) return;
  COV_Sender s = Sender();
  FireVoid(OVTLCListboxEventBit(25), [&](COV_OVTLCBaseListboxListener* l) { l->OnScrolled(s, record); });
}
// Answers 1 if a listener claimed the wheel and 0 if not, and OnControlNotify returns that to the
// view.
LRESULT COV_OVTLCBaseListbox::OnWheelNotify(UINT keyFlags, short delta, POINT screen) {
  COV_Sender s = Sender();
  return FireAnyClaims(OVTLCListboxEventBit(26),
                       [&](COV_OVTLCBaseListboxListener* l) { return l->OnWheel(s, keyFlags, delta, screen); })
             ? 1
             : 0;
}
void COV_OVTLCBaseListbox::OnMouseEvent(TLCMOUSEINFO* record) {
  COV_Sender s = Sender();
  FireVoid(OVTLCListboxEventBit(27), [&](COV_OVTLCBaseListboxListener* l) { l->OnMouseEvent(s, record); });
}

// Sends a notification code to its handler. Cases that break out return -1, and so do unknown
// codes; where the view gets a real answer, as for drawing, measuring or the wheel, the case
// returns it directly.
LRESULT COV_OVTLCBaseListbox::OnControlNotify(UINT code, LPARAM record) {
  if (m_pView == nullptr) return -1;
  // The same value is cast to several record types in advance, but only the one that fits the code
  // may be read. For some codes it is no pointer at all: a selection value, a focus flag or an
  // element handle.
  auto item = reinterpret_cast<TLCNMITEM*>(record);
  auto drag = reinterpret_cast<TLCDRAGINFO*>(record);
  auto draw = reinterpret_cast<TLCDRAWINFO*>(record);
  switch (code) {
    case TLCN_DRAGOVER: return OnDragOverNotify(drag);
    case TLCN_DROP: OnDropNotify(drag); break;
    case TLCN_LBUTTONDOWN: OnLeftButtonDownNotify(item); break;
    case TLCN_RBUTTONDOWN: OnRightButtonNotify(item); break;
    case TLCN_LBUTTONUP: OnLeftButtonUpNotify(item); break;
    case TLCN_RBUTTONUP:
      if (item != nullptr) OnContextMenu(POINT{item->x, item->y});
      break;
    case TLCN_LBUTTONDBLCLK: OnDoubleClickNotify(item); break;
    case TLCN_ITEMCOLLAPSED: OnCollapseNotify(item); break;
    case TLCN_ITEMEXPANDED: OnExpandNotify(item); break;
    case TLCN_SELCHANGED:
      // The value is a number here, and 0 is dropped without calling the handler.
      if (record != 0) OnSelectionChanged(static_cast<int>(record));
      break;
    case TLCN_CONTENTCHANGED: OnContentChangedNotify(drag); break;
    case TLCN_DELETEREQUEST: OnDeleteRequestNotify(drag); break;
    case TLCN_DRAWBACKGROUND: return OnBackgroundRequest(draw);
    case TLCN_DRAWITEM: return OnDrawRequest(draw);
    case TLCN_SETCURSOR:
      if (record != 0) OnMouseMove(*reinterpret_cast<POINT*>(record));
      return 0;
    case TLCN_HASCHILDREN: return QueryMayHaveChildren(reinterpret_cast<HTLITEM>(record));
    case TLCN_KEY: OnKeyNotify(reinterpret_cast<TLCKEYINFO*>(record)); break;
    case TLCN_SIZED: OnLayoutChanged(); return 0;
    case TLCN_MEASUREITEM: return OnMeasureItem(reinterpret_cast<TLCMEASUREINFO*>(record));
    case TLCN_FOCUS: OnFocusChanged(record != 0); break;
    case TLCN_ENDLABELEDIT:
      // For label edits value2 carries the element and value the pointer to the text.
      if (item != nullptr) OnEndLabelEdit(ItemOf(reinterpret_cast<HTLITEM>(item->value2)), reinterpret_cast<LPCWSTR>(item->value));
      break;
    case TLCN_COLUMNCLICK: OnHeaderClick(reinterpret_cast<NMHDR*>(record)); break;
    case TLCN_HOVER: OnHover(ItemOf(reinterpret_cast<HTLITEM>(record))); break;
    case TLCN_BEFOREPAINT: OnBeforePaint(); break;
    case TLCN_GETREGION: OnGetRegion(reinterpret_cast<CRgn*>(record)); break;
    case TLCN_AFTERPAINT: OnAfterPaint(); break;
    case TLCN_DRAWBACKGROUNDFILL: OnDrawBackgroundFill(draw); return 1;
    case TLCN_CANCELLABELEDIT:
      if (item != nullptr) OnCancelLabelEdit(ItemOf(reinterpret_cast<HTLITEM>(item->value2)));
      break;
    case TLCN_SCROLLED: OnScrolled(reinterpret_cast<TLCSCROLLINFO*>(record)); break;
    case TLCN_MOUSEWHEEL: {
      auto wheel = reinterpret_cast<TLCWHEELINFO*>(record);
      if (wheel == nullptr) return 0;
      // The cast to short restores the sign: a delta held as 0xFF88 becomes -120.
      return OnWheelNotify(wheel->keyFlags, static_cast<short>(wheel->delta), POINT{wheel->x, wheel->y});
    }
    case TLCN_MOUSEEVENT: OnMouseEvent(reinterpret_cast<TLCMOUSEINFO*>(record)); break;
    default: break;
  }
  return -1;
}

// The overloads from here on take a sender, which they ignore, and a record. They unpack it as the
// matching cases in OnControlNotify do and end in the same handlers, so a change to how a record
// is read has to be made in both places.
void COV_OVTLCBaseListbox::OnRButtonUp(COV_Sender&, TLCNMITEM* r) {
  if (r != nullptr) OnContextMenu(POINT{r->x, r->y});
}
LRESULT COV_OVTLCBaseListbox::OnSetCursor(COV_Sender&, POINT* p) {
  if (p != nullptr) OnMouseMove(*p);
  return 0;
}
void COV_OVTLCBaseListbox::OnEndLabelEdit(COV_Sender&, TLCNMITEM* r) {
  if (r != nullptr) OnEndLabelEdit(ItemOf(reinterpret_cast<HTLITEM>(r->value2)), reinterpret_cast<LPCWSTR>(r->value));
}
void COV_OVTLCBaseListbox::OnHover(COV_Sender&, HTLITEM e) { OnHover(ItemOf(e)); }
void COV_OVTLCBaseListbox::OnCancelLabelEdit(COV_Sender&, TLCNMITEM* r) {
  if (r != nullptr) OnCancelLabelEdit(ItemOf(reinterpret_cast<HTLITEM>(r->value2)));
}
