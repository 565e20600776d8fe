/*
 * Turns a tree-list notification code and its untyped data value into a call of the matching
 * operation on the registered listeners. FireCode picks the operation number and the cast for the
 * data; Fan then looks up the operation's busy bit through BusyBitOf, filters the listeners and
 * makes the calls. The bit marks a running fan-out in m_busy, and for operations of the first word
 * it is also matched against the mask a listener registered with. Operation numbers and
 * notification codes are separate numberings, so a new operation needs both a case in FireCode and
 * a busy bit; without the bit Fan answers 0 and calls nobody.
 */
#include "skin/treelist/TreeListCtrlListener.h"

namespace {

// Busy bits of the first word by listener operation (0: the operation uses
// the second word).
constexpr DWORD kFirstWord[39] = {
    0,          0x1,        0x2,        0x4,        0x8,        0x10,       0x20,       0x40,
    0x80,       0x100,      0x200,      0x40000,    0x1000,     0x2000,     0x4000,     0x10000,
    0x80000,    0x100000,   0,          0x200000,   0x400000,   0x400,      0x800000,   0x1000000,
    0x2000000,  0x4000000,  0x8000000,  0x10000000, 0x800,      0x20000000, 0x40000000, 0x80000000,
    0,          0,          0,          0,          0,          0,          0};

// These values repeat bits of the first word (0x1 is operation 32 here and operation 1 there), so
// a bit means something only together with its word. The 0 for unlisted operations is what makes
// BusyBitOf answer false.
DWORD SecondWordBit(int operation) {
  switch (operation) {
    case 18: return 0x10;
    case 32: return 0x1;
    case 33: return 0x2;
    case 34: return 0x4;
    case 35: return 0x20;
    case 36: return 0x40;
    case 37: return 0x80;
    case 38: return 0x100;
    default: return 0;
  }
}

}  // namespace

bool COVTreeListCtrlListenerAccu::BusyBitOf(int operation, int* word, DWORD* bit) {
  // The range test also keeps the index inside kFirstWord. On this path word and bit stay
  // untouched.
  if (operation < 1 || operation > 38) return false;
  // A zero entry sends the operation to the second word: 12 gives word 0 and bit 0x1000, while 18
  // gives word 1 and bit 0x10.
  if (kFirstWord[operation] != 0) {
    *word = 0;
    *bit = kFirstWord[operation];
    return true;
  }
  *word = 1;
  *bit = SecondWordBit(operation);
  return *bit != 0;
}

template <class F>
LRESULT COVTreeListCtrlListenerAccu::Fan(int operation, F&& call) {
  int word = 0;
  DWORD bit = 0;
  if (!BusyBitOf(operation, &word, &bit)) return 0;
  // Busy bits are kept per operation, so a listener may raise a different notification from inside
  // its call; the same one is cut off with 0 unless re-entry is allowed.
  if (!m_allowReentry && (m_busy[word] & bit) != 0) return 0;
  if (IsEmpty()) return 0;
  m_busy[word] |= bit;
  LRESULT result = 0;
  ForEachListener([&](COV_Listener* listener) {
    // Mask 0 subscribes to everything. A second-word bit cannot be tested against a mask: 0x1
    // selects operation 1 and would match operation 32 as well.
    const DWORD mask = GetListenerMask(listener);
    // Operations of the second word reach only listeners registered with mask 0.
    if (mask != 0 && (word == 1 || (mask & bit) == 0)) return;
    // Registered listeners arrive as plain COV_Listener pointers; one of another kind is passed
    // over and leaves result as it was.
    auto* typed = dynamic_cast<COVTreeListCtrlListener*>(listener);
    if (typed == nullptr) return;
    result = call(typed);
  });
  m_busy[word] &= ~bit;
  return result;
}

LRESULT COVTreeListCtrlListenerAccu::FireCode(COV_Sender& s, UINT code, LPARAM data) {
  // These are views of one and the same value, and which of them is meaningful depends on the
  // code. None is dereferenced here.
  auto drag = reinterpret_cast<TLCDRAGINFO*>(data);
  auto item = reinterpret_cast<TLCNMITEM*>(data);
  auto draw = reinterpret_cast<TLCDRAWINFO*>(data);
  auto handle = reinterpret_cast<HTLITEM>(data);
  const int value = static_cast<int>(data);
  using L = COVTreeListCtrlListener;
  switch (code) {
    case TLCN_DRAGOVER: return Fan(1, [&](L* l) { return l->OnDragOver(s, drag); });
    case TLCN_DROP: Fan(2, [&](L* l) { l->OnDrop(s, drag); return LRESULT(0); }); return 0;
    case TLCN_LBUTTONDOWN: Fan(3, [&](L* l) { l->OnLButtonDown(s, item); return LRESULT(0); }); return 0;
    case TLCN_RBUTTONDOWN: Fan(4, [&](L* l) { l->OnRButtonDown(s, item); return LRESULT(0); }); return 0;
    case TLCN_LBUTTONUP: Fan(5, [&](L* l) { l->OnLButtonUp(s, item); return LRESULT(0); }); return 0;
    case TLCN_RBUTTONUP: Fan(6, [&](L* l) { l->OnRButtonUp(s, item); return LRESULT(0); }); return 0;
    case TLCN_LBUTTONDBLCLK: Fan(7, [&](L* l) { l->OnLButtonDblClk(s, item); return LRESULT(0); }); return 0;
    case TLCN_RBUTTONDBLCLK: Fan(8, [&](L* l) { l->OnRButtonDblClk(s, item); return LRESULT(0); }); return 0;
    case TLCN_ITEMCOLLAPSED: Fan(9, [&](L* l) { l->OnItemCollapsed(s, item); return LRESULT(0); }); return 0;
    case TLCN_ITEMEXPANDED: Fan(10, [&](L* l) { l->OnItemExpanded(s, item); return LRESULT(0); }); return 0;
    case TLCN_RESERVED10: Fan(11, [&](L* l) { l->OnReserved10(s); return LRESULT(0); }); return 0;
    case TLCN_SELCHANGED: Fan(12, [&](L* l) { l->OnSelChanged(s, value); return LRESULT(0); }); return 0;
    case TLCN_VIEWMODECHANGED: Fan(13, [&](L* l) { l->OnViewModeChanged(s); return LRESULT(0); }); return 0;
    case TLCN_VIEWSETTINGCHANGED: Fan(14, [&](L* l) { l->OnViewSettingChanged(s, value); return LRESULT(0); }); return 0;
    case TLCN_CONTENTCHANGED: Fan(15, [&](L* l) { l->OnContentChanged(s, drag); return LRESULT(0); }); return 0;
    case TLCN_DELETEREQUEST: Fan(16, [&](L* l) { l->OnDeleteRequest(s, drag); return LRESULT(0); }); return 0;
    case TLCN_DRAWBACKGROUND: Fan(17, [&](L* l) { l->OnDrawBackground(s, draw); return LRESULT(0); }); return 0;
    case TLCN_DRAWBACKGROUNDFILL: Fan(18, [&](L* l) { l->OnDrawBackgroundFill(s, draw); return LRESULT(0); }); return 0;
    case TLCN_DRAWITEM: Fan(19, [&](L* l) { l->OnDrawItem(s, draw); return LRESULT(0); }); return 0;
    case TLCN_CHECKCHANGED: Fan(20, [&](L* l) { l->OnCheckChanged(s, handle); return LRESULT(0); }); return 0;
    // Drop passes a TLCDRAGINFO with this code when several items moved; the cast still holds
    // because that record begins with its TLCNMITEM.
    case TLCN_ITEMSMOVED: Fan(21, [&](L* l) { l->OnItemsMoved(s, item); return LRESULT(0); }); return 0;
    case TLCN_SETCURSOR: return Fan(22, [&](L* l) { return l->OnSetCursor(s, reinterpret_cast<POINT*>(data)); });
    // With no listener to call, the answer is 0, whereas a listener that does not override
    // OnHasChildren answers 1.
    case TLCN_HASCHILDREN: return Fan(23, [&](L* l) { return l->OnHasChildren(s, handle); });
    case TLCN_RESERVED25: Fan(24, [&](L* l) { l->OnReserved25(s, data); return LRESULT(0); }); return 0;
    case TLCN_KEY: Fan(25, [&](L* l) { l->OnKey(s, reinterpret_cast<TLCKEYINFO*>(data)); return LRESULT(0); }); return 0;
    case TLCN_SIZED: Fan(26, [&](L* l) { l->OnSized(s); return LRESULT(0); }); return 0;
    case TLCN_MEASUREITEM:
      return Fan(27, [&](L* l) { return l->OnMeasureItem(s, reinterpret_cast<TLCMEASUREINFO*>(data)); });
    case TLCN_BEFOREMOVE: Fan(28, [&](L* l) { l->OnBeforeMove(s, item); return LRESULT(0); }); return 0;
    case TLCN_BEFORECHECK: Fan(29, [&](L* l) { l->OnBeforeCheck(s); return LRESULT(0); }); return 0;
    case TLCN_SCROLLBUTTON: Fan(30, [&](L* l) { l->OnScrollButton(s, value); return LRESULT(0); }); return 0;
    case TLCN_FOCUS: Fan(31, [&](L* l) { l->OnFocus(s, value); return LRESULT(0); }); return 0;
    case TLCN_ENDLABELEDIT: Fan(32, [&](L* l) { l->OnEndLabelEdit(s, item); return LRESULT(0); }); return 0;
    case TLCN_COLUMNCLICK:
      Fan(33, [&](L* l) { l->OnColumnClick(s, reinterpret_cast<NMHDR*>(data)); return LRESULT(0); });
      return 0;
    case TLCN_HOVER: Fan(34, [&](L* l) { l->OnHover(s, handle); return LRESULT(0); }); return 0;
    case TLCN_BEFOREPAINT: Fan(35, [&](L* l) { l->OnBeforePaint(s); return LRESULT(0); }); return 0;
    case TLCN_AFTERPAINT: Fan(36, [&](L* l) { l->OnAfterPaint(s); return LRESULT(0); }); return 0;
    case TLCN_GETREGION:
      Fan(37, [&](L* l) { l->OnGetRegion(s, reinterpret_cast<CRgn*>(data)); return LRESULT(0); });
      return 0;
    case TLCN_CANCELLABELEDIT: Fan(38, [&](L* l) { l->OnCancelLabelEdit(s, item); return LRESULT(0); }); return 0;
    // TLCN_DRAWDROPMARKER, TLCN_HITTESTITEM, TLCN_DRAWCELL, TLCN_SCROLLED, TLCN_MOUSEWHEEL and
    // TLCN_MOUSEEVENT end up here.
    default: return 0;
  }
}
