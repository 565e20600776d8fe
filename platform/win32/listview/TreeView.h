/*
 * Describes the data a program and a tree view control exchange through window messages, with
 * inline helpers that pack typed arguments into WPARAM and LPARAM for SendMessageW and cast the
 * result back. A caller fills an insert or item structure, sends it through a helper, and keeps
 * the returned HTREEITEM to name that item in later calls. In the other direction the control
 * reports events with TVN_ codes and the NM structures, each of which begins with a notification
 * header. Numeric values and field order form a binary contract with the control, so neither can
 * be changed freely.
 */
#pragma once
// The tree view control ("SysTreeView32"): items in a hierarchy with
// expanding and collapsing, lines and buttons, check boxes, selection,
// label editing, custom draw. Values are the documented comctl32 ones.

#include "platform/win32/listview/Header.h"

#define WC_TREEVIEWW L"SysTreeView32"
#define WC_TREEVIEW WC_TREEVIEWW

// Declared without a body, so an item handle is an opaque pointer with its own type: the compiler
// rejects mixing it with other handles, and callers can compare or pass it but not look inside.
struct _TREEITEM;
typedef struct _TREEITEM* HTREEITEM;

// Styles
#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_RTLREADING 0x0040
#define TVS_NOTOOLTIPS 0x0080
#define TVS_CHECKBOXES 0x0100
#define TVS_TRACKSELECT 0x0200
#define TVS_SINGLEEXPAND 0x0400
#define TVS_INFOTIP 0x0800
#define TVS_FULLROWSELECT 0x1000
#define TVS_NOSCROLL 0x2000
#define TVS_NONEVENHEIGHT 0x4000
#define TVS_NOHSCROLL 0x8000

// TVITEM mask
#define TVIF_TEXT 0x0001u
#define TVIF_IMAGE 0x0002u
#define TVIF_PARAM 0x0004u
#define TVIF_STATE 0x0008u
#define TVIF_HANDLE 0x0010u
#define TVIF_SELECTEDIMAGE 0x0020u
#define TVIF_CHILDREN 0x0040u
#define TVIF_INTEGRAL 0x0080u
#define TVIF_STATEEX 0x0100u
#define TVIF_EXPANDEDIMAGE 0x0200u
// Set by a TVN_GETDISPINFO handler in the returned mask to make the control store the supplied
// value, so it need not ask for it again.
#define TVIF_DI_SETITEM 0x1000u

// States
#define TVIS_SELECTED 0x0002u
#define TVIS_CUT 0x0004u
#define TVIS_DROPHILITED 0x0008u
#define TVIS_BOLD 0x0010u
#define TVIS_EXPANDED 0x0020u
#define TVIS_EXPANDEDONCE 0x0040u
#define TVIS_EXPANDPARTIAL 0x0080u
#define TVIS_OVERLAYMASK 0x0F00u
// The state image index sits in bits 12 to 15, so index 2 is stored as 2 << 12 = 0x2000 and read
// back with (state & 0xF000) >> 12. The overlay index uses bits 8 to 11 in the same way. Zero
// means no such image.
#define TVIS_STATEIMAGEMASK 0xF000u
#define TVIS_USERMASK 0xF000u

#ifndef I_CHILDRENCALLBACK
// Put in cChildren, this makes the control ask for the child count through TVN_GETDISPINFO when it
// needs it, which suits trees filled on demand.
#define I_CHILDRENCALLBACK (-1)
#endif

// The mask selects which fields take part in a call; the others are ignored. State changes are
// further limited by stateMask: to make an item bold, set mask to TVIF_HANDLE | TVIF_STATE and
// both state and stateMask to 0x0010, which leaves selection and expansion alone. When reading
// text, pszText must point to a caller's buffer and cchTextMax must give its size in characters.
typedef struct tagTVITEMW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
} TVITEMW, *LPTVITEMW;
typedef TVITEMW TVITEM;
typedef LPTVITEMW LPTVITEM;
typedef TVITEMW TV_ITEM;

// Repeats the fields of TVITEMW in the same order before adding its own, so code that knows the
// shorter form can read the common part. The extra fields count when their mask bits, such as
// TVIF_INTEGRAL, are set.
typedef struct tagTVITEMEXW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
  int iIntegral;
  UINT uStateEx;
  HWND hwnd;
  int iExpandedImage;
  int iReserved;
} TVITEMEXW, *LPTVITEMEXW;
typedef TVITEMEXW TVITEMEX;

// Reserved handle values, not pointers to be followed. The negative constant is sign-extended when
// cast to ULONG_PTR, so TVI_ROOT becomes 0xFFFF0000 in a 32-bit build and 0xFFFFFFFFFFFF0000 in a
// 64-bit one. TVI_ROOT stands for the parent of the top-level items; the other three are positions
// for hInsertAfter.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD)))

typedef struct tagTVINSERTSTRUCTW {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  // Both members share storage and the same leading layout, so a caller may fill either one; the
  // mask tells the control whether the longer fields are present.
  union {
    TVITEMEXW itemex;
    TVITEMW item;
  };
} TVINSERTSTRUCTW, *LPTVINSERTSTRUCTW;
typedef TVINSERTSTRUCTW TVINSERTSTRUCT;
typedef LPTVINSERTSTRUCTW LPTVINSERTSTRUCT;
typedef TVINSERTSTRUCTW TV_INSERTSTRUCT;

// TVM_EXPAND
#define TVE_COLLAPSE 0x0001u
#define TVE_EXPAND 0x0002u
// Equals TVE_COLLAPSE | TVE_EXPAND, so a test for one of those bits alone also matches a toggle;
// compare the whole low part instead.
#define TVE_TOGGLE 0x0003u
#define TVE_EXPANDPARTIAL 0x4000u
// Combined with TVE_COLLAPSE, giving 0x8001, it also deletes the child items, so handles kept for
// them become invalid.
#define TVE_COLLAPSERESET 0x8000u

// TVM_GETNEXTITEM / TVM_SELECTITEM
#define TVGN_ROOT 0x0000u
#define TVGN_NEXT 0x0001u
#define TVGN_PREVIOUS 0x0002u
#define TVGN_PARENT 0x0003u
#define TVGN_CHILD 0x0004u
#define TVGN_FIRSTVISIBLE 0x0005u
#define TVGN_NEXTVISIBLE 0x0006u
#define TVGN_PREVIOUSVISIBLE 0x0007u
#define TVGN_DROPHILITE 0x0008u
#define TVGN_CARET 0x0009u
#define TVGN_LASTVISIBLE 0x000Au
#define TVGN_NEXTSELECTED 0x000Bu
// A flag added to TVGN_CARET when selecting, not a relation of its own; it keeps a
// TVS_SINGLEEXPAND tree from expanding the newly selected item.
#define TVSI_NOSINGLEEXPAND 0x8000u

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

// Hit testing
#define TVHT_NOWHERE 0x0001u
#define TVHT_ONITEMICON 0x0002u
#define TVHT_ONITEMLABEL 0x0004u
#define TVHT_ONITEMINDENT 0x0008u
#define TVHT_ONITEMBUTTON 0x0010u
#define TVHT_ONITEMRIGHT 0x0020u
#define TVHT_ONITEMSTATEICON 0x0040u
// Covers icon, label and state icon, 0x0046 in total. Button, indent and the area right of the
// label are outside it, so a click on the expand button does not count as a hit on the item.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ABOVE 0x0100u
#define TVHT_BELOW 0x0200u
#define TVHT_TORIGHT 0x0400u
#define TVHT_TOLEFT 0x0800u

// The caller supplies the point in client coordinates; the control fills in flags and hItem, with
// a null handle when no item is there.
typedef struct tagTVHITTESTINFO {
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
} TVHITTESTINFO, *LPTVHITTESTINFO;
typedef TVHITTESTINFO TV_HITTESTINFO;

// The first two arguments are the lParam values of the two items being compared, not their
// handles, and the third is the lParam from TVSORTCB. A negative result puts the first item ahead,
// a positive one puts it after.
typedef int (*PFNTVCOMPARE)(LPARAM, LPARAM, LPARAM);
typedef struct tagTVSORTCB {
  HTREEITEM hParent;
  PFNTVCOMPARE lpfnCompare;
  LPARAM lParam;
} TVSORTCB, *LPTVSORTCB;

// Messages
#define TV_FIRST 0x1100u
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETEDITCONTROL (TV_FIRST + 15)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SORTCHILDRENCB (TV_FIRST + 21)
#define TVM_ENDEDITLABELNOW (TV_FIRST + 22)
#define TVM_SETITEMHEIGHT (TV_FIRST + 27)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_SETBKCOLOR (TV_FIRST + 29)
#define TVM_SETTEXTCOLOR (TV_FIRST + 30)
#define TVM_GETBKCOLOR (TV_FIRST + 31)
#define TVM_GETTEXTCOLOR (TV_FIRST + 32)
#define TVM_GETITEMSTATE (TV_FIRST + 39)
#define TVM_SETLINECOLOR (TV_FIRST + 40)
#define TVM_GETLINECOLOR (TV_FIRST + 41)
#define TVM_SETEXTENDEDSTYLE (TV_FIRST + 44)
#define TVM_GETEXTENDEDSTYLE (TV_FIRST + 45)
#define TVM_INSERTITEMW (TV_FIRST + 50)
#define TVM_GETITEMW (TV_FIRST + 62)
#define TVM_SETITEMW (TV_FIRST + 63)
#define TVM_EDITLABELW (TV_FIRST + 65)
#define TVM_INSERTITEM TVM_INSERTITEMW
#define TVM_GETITEM TVM_GETITEMW
#define TVM_SETITEM TVM_SETITEMW
#define TVM_EDITLABEL TVM_EDITLABELW

// Notifications
#define TVN_KEYDOWN (TVN_FIRST - 12)
#define TVN_GETINFOTIPW (TVN_FIRST - 14)
#define TVN_SINGLEEXPAND (TVN_FIRST - 15)
#define TVN_SELCHANGINGW (TVN_FIRST - 50)
#define TVN_SELCHANGEDW (TVN_FIRST - 51)
#define TVN_GETDISPINFOW (TVN_FIRST - 52)
#define TVN_SETDISPINFOW (TVN_FIRST - 53)
#define TVN_ITEMEXPANDINGW (TVN_FIRST - 54)
#define TVN_ITEMEXPANDEDW (TVN_FIRST - 55)
#define TVN_BEGINDRAGW (TVN_FIRST - 56)
#define TVN_BEGINRDRAGW (TVN_FIRST - 57)
#define TVN_DELETEITEMW (TVN_FIRST - 58)
#define TVN_BEGINLABELEDITW (TVN_FIRST - 59)
#define TVN_ENDLABELEDITW (TVN_FIRST - 60)
#define TVN_GETINFOTIP TVN_GETINFOTIPW
#define TVN_SELCHANGING TVN_SELCHANGINGW
#define TVN_SELCHANGED TVN_SELCHANGEDW
#define TVN_GETDISPINFO TVN_GETDISPINFOW
#define TVN_SETDISPINFO TVN_SETDISPINFOW
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGW
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDW
#define TVN_BEGINDRAG TVN_BEGINDRAGW
#define TVN_BEGINRDRAG TVN_BEGINRDRAGW
#define TVN_DELETEITEM TVN_DELETEITEMW
#define TVN_BEGINLABELEDIT TVN_BEGINLABELEDITW
#define TVN_ENDLABELEDIT TVN_ENDLABELEDITW

// The action of TVN_SELCHANGING/SELCHANGED
#define TVC_UNKNOWN 0x0000u
#define TVC_BYMOUSE 0x0001u
#define TVC_BYKEYBOARD 0x0002u

// Which parts hold data depends on the notification: a selection change uses both items, a
// deletion describes the item in itemOld, and a drag uses itemNew with ptDrag.
typedef struct tagNMTREEVIEWW {
  NMHDR hdr;
  UINT action;
  TVITEMW itemOld;
  TVITEMW itemNew;
  POINT ptDrag;
} NMTREEVIEWW, *LPNMTREEVIEWW;
typedef NMTREEVIEWW NMTREEVIEW;
typedef LPNMTREEVIEWW LPNMTREEVIEW;
typedef NMTREEVIEWW NM_TREEVIEW;

// The incoming item.mask says which values the control wants, and the handler writes them into the
// same structure.
typedef struct tagTVDISPINFOW {
  NMHDR hdr;
  TVITEMW item;
} NMTVDISPINFOW, *LPNMTVDISPINFOW;
typedef NMTVDISPINFOW NMTVDISPINFO;
typedef LPNMTVDISPINFOW LPNMTVDISPINFO;
typedef NMTVDISPINFOW TV_DISPINFO;

#pragma pack(push, 1)
// Byte packing places flags directly after the 16-bit key code. With a 24-byte NMHDR in a 64-bit
// build that is offset 26, where default alignment would give 28 and the handler would read the
// wrong bytes.
typedef struct tagTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
} NMTVKEYDOWN, *LPNMTVKEYDOWN;
#pragma pack(pop)
typedef NMTVKEYDOWN TV_KEYDOWN;

// The general custom draw block comes first, so one pointer serves both types. A handler changes
// the two colours in place for the item being drawn; iLevel is zero for top-level items.
typedef struct tagNMTVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iLevel;
} NMTVCUSTOMDRAW, *LPNMTVCUSTOMDRAW;

// The text buffer belongs to the control; a handler copies at most cchTextMax characters into it,
// terminator included.
typedef struct tagNMTVGETINFOTIPW {
  NMHDR hdr;
  LPWSTR pszText;
  int cchTextMax;
  HTREEITEM hItem;
  LPARAM lParam;
} NMTVGETINFOTIPW, *LPNMTVGETINFOTIPW;
typedef NMTVGETINFOTIPW NMTVGETINFOTIP;

// Message wrappers as commctrl has them.
inline HTREEITEM TreeView_InsertItem(HWND h, const TVINSERTSTRUCTW* is) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(is)));
}
inline BOOL TreeView_DeleteItem(HWND h, HTREEITEM item) {
  return static_cast<BOOL>(SendMessageW(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
}
// Deleting the reserved root handle removes the whole tree, so every item handle held by the
// caller becomes invalid.
inline BOOL TreeView_DeleteAllItems(HWND h) { return TreeView_DeleteItem(h, TVI_ROOT); }
inline BOOL TreeView_Expand(HWND h, HTREEITEM item, UINT code) {
  return static_cast<BOOL>(SendMessageW(h, TVM_EXPAND, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(item)));
}
inline HTREEITEM TreeView_GetNextItem(HWND h, HTREEITEM item, UINT code) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(item)));
}
// Returns the first child, or null for none; the remaining children are reached by repeating
// TreeView_GetNextSibling until it returns null.
inline HTREEITEM TreeView_GetChild(HWND h, HTREEITEM item) { return TreeView_GetNextItem(h, item, TVGN_CHILD); }
inline HTREEITEM TreeView_GetNextSibling(HWND h, HTREEITEM item) { return TreeView_GetNextItem(h, item, TVGN_NEXT); }
inline HTREEITEM TreeView_GetParent(HWND h, HTREEITEM item) { return TreeView_GetNextItem(h, item, TVGN_PARENT); }
// Yields the first top-level item, which is a real handle and differs from TVI_ROOT; it is null
// when the tree is empty.
inline HTREEITEM TreeView_GetRoot(HWND h) { return TreeView_GetNextItem(h, nullptr, TVGN_ROOT); }
inline HTREEITEM TreeView_GetSelection(HWND h) { return TreeView_GetNextItem(h, nullptr, TVGN_CARET); }
inline BOOL TreeView_Select(HWND h, HTREEITEM item, UINT code) {
  return static_cast<BOOL>(SendMessageW(h, TVM_SELECTITEM, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(item)));
}
// A null item clears the selection.
inline BOOL TreeView_SelectItem(HWND h, HTREEITEM item) { return TreeView_Select(h, item, TVGN_CARET); }
inline BOOL TreeView_GetItem(HWND h, TVITEMW* item) {
  return static_cast<BOOL>(SendMessageW(h, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)));
}
inline BOOL TreeView_SetItem(HWND h, const TVITEMW* item) {
  return static_cast<BOOL>(SendMessageW(h, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)));
}
inline UINT TreeView_GetCount(HWND h) { return static_cast<UINT>(SendMessageW(h, TVM_GETCOUNT, 0, 0)); }
// The rectangle carries the input as well as the result: the item handle is written over its first
// bytes before sending, filling left in a 32-bit build and left plus top in a 64-bit one. The
// write must come first because the message has no other slot for the handle. Use the coordinates
// only after a TRUE result; on FALSE, as for an item under a collapsed parent, the rectangle may
// still hold handle bytes. A nonzero textOnly limits the result to the label.
inline BOOL TreeView_GetItemRect(HWND h, HTREEITEM item, RECT* r, BOOL textOnly) {
  *reinterpret_cast<HTREEITEM*>(r) = item;
  return static_cast<BOOL>(SendMessageW(h, TVM_GETITEMRECT, static_cast<WPARAM>(textOnly), reinterpret_cast<LPARAM>(r)));
}
