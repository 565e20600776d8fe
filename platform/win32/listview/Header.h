/*
 * Supplies the constants, structures and inline wrappers through which a caller talks to a header
 * control with SendMessageW. A request usually starts with an HDITEMW whose mask names the members
 * in play; a wrapper casts its address into LPARAM, and the control answers through the return
 * value or by writing into the same structure. Events come back as notifications whose structures
 * start with an NMHDR, so a handler reads the code first and then casts to the larger type.
 * Nothing here keeps state: the window behind the handle holds it.
 */
#pragma once
// The header control ("SysHeader32"): column titles with widths, order,
// images and sort arrows, divider tracking and drag reordering. Values are
// the documented comctl32 ones.

#include <cstdint>

#include "platform/win32/commctrl/CommonDefs.h"
#include "platform/win32/gdi/ImageList.h"
#include "platform/win32/gdi/WinGdi.h"

#define WC_HEADERW L"SysHeader32"
#define WC_HEADER WC_HEADERW

// Styles
#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDS_HOTTRACK 0x0004
#define HDS_HIDDEN 0x0008
#define HDS_DRAGDROP 0x0040
#define HDS_FULLDRAG 0x0080
#define HDS_FILTERBAR 0x0100
#define HDS_FLAT 0x0200
#define HDS_CHECKBOXES 0x0400
#define HDS_NOSIZING 0x0800
#define HDS_OVERFLOW 0x1000

// HDITEM mask
#define HDI_WIDTH 0x0001u
// An item has one size member, cxy, so width and height share one bit and a mask cannot tell them
// apart.
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002u
#define HDI_FORMAT 0x0004u
#define HDI_LPARAM 0x0008u
#define HDI_BITMAP 0x0010u
#define HDI_IMAGE 0x0020u
#define HDI_DI_SETITEM 0x0040u
#define HDI_ORDER 0x0080u
#define HDI_FILTER 0x0100u
#define HDI_STATE 0x0200u

// HDITEM format
#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
// Justification is a two-bit number, not a set of flags: HDF_LEFT is 0, so it has to be found by
// masking and comparing. For fmt 0x4002 the masked value 2 means HDF_CENTER.
#define HDF_JUSTIFYMASK 0x0003
#define HDF_RTLREADING 0x0004
#define HDF_CHECKBOX 0x0040
#define HDF_CHECKED 0x0080
#define HDF_FIXEDWIDTH 0x0100
#define HDF_SORTDOWN 0x0200
#define HDF_SORTUP 0x0400
#define HDF_IMAGE 0x0800
#define HDF_BITMAP_ON_RIGHT 0x1000
#define HDF_BITMAP 0x2000
#define HDF_STRING 0x4000
#define HDF_OWNERDRAW 0x8000

#define HDIS_FOCUSED 0x00000001u

#ifndef I_IMAGECALLBACK
// Both values are negative so that they cannot clash with a real image index, which starts at 0.
// The guard tests the first name alone, so a header that defines it has to define both.
#define I_IMAGECALLBACK (-1)
#define I_IMAGENONE (-2)
#endif
// Spelled token for token as the tool tip header has it, so both may be included.
#define LPSTR_TEXTCALLBACKW ((LPWSTR)(intptr_t)-1)
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKW

// On a read, pszText points to the caller's own buffer and cchTextMax gives its size in
// characters; members whose mask bit is clear are not part of the request.
typedef struct _HD_ITEMW {
  UINT mask;
  int cxy;
  LPWSTR pszText;
  HBITMAP hbm;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage;
  int iOrder;
  UINT type;
  void* pvFilter;
  UINT state;
} HDITEMW, *LPHDITEMW;
typedef HDITEMW HDITEM;
typedef LPHDITEMW LPHDITEM;
typedef HDITEMW HD_ITEM;

// The caller owns both targets: prc goes in as the space on offer, and pwpos comes back with the
// place and size the header should take.
typedef struct _HD_LAYOUT {
  RECT* prc;
  WINDOWPOS* pwpos;
} HDLAYOUT, *LPHDLAYOUT;
typedef HDLAYOUT HD_LAYOUT;

#define HHT_NOWHERE 0x0001u
#define HHT_ONHEADER 0x0002u
#define HHT_ONDIVIDER 0x0004u
#define HHT_ONDIVOPEN 0x0008u
#define HHT_ONFILTER 0x0010u
#define HHT_ONFILTERBUTTON 0x0020u
#define HHT_ABOVE 0x0100u
#define HHT_BELOW 0x0200u
#define HHT_TORIGHT 0x0400u
#define HHT_TOLEFT 0x0800u

typedef struct _HD_HITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
} HDHITTESTINFO, *LPHDHITTESTINFO;
typedef HDHITTESTINFO HD_HITTESTINFO;

// Messages
#define HDM_FIRST 0x1200u
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_LAYOUT (HDM_FIRST + 5)
#define HDM_HITTEST (HDM_FIRST + 6)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_SETIMAGELIST (HDM_FIRST + 8)
#define HDM_GETIMAGELIST (HDM_FIRST + 9)
#define HDM_INSERTITEMW (HDM_FIRST + 10)
#define HDM_GETITEMW (HDM_FIRST + 11)
#define HDM_SETITEMW (HDM_FIRST + 12)
#define HDM_ORDERTOINDEX (HDM_FIRST + 15)
#define HDM_CREATEDRAGIMAGE (HDM_FIRST + 16)
#define HDM_GETORDERARRAY (HDM_FIRST + 17)
#define HDM_SETORDERARRAY (HDM_FIRST + 18)
#define HDM_SETHOTDIVIDER (HDM_FIRST + 19)
#define HDM_SETBITMAPMARGIN (HDM_FIRST + 20)
#define HDM_GETBITMAPMARGIN (HDM_FIRST + 21)
#define HDM_INSERTITEM HDM_INSERTITEMW
#define HDM_GETITEM HDM_GETITEMW
#define HDM_SETITEM HDM_SETITEMW
#define HDM_SETUNICODEFORMAT CCM_SETUNICODEFORMAT
#define HDM_GETUNICODEFORMAT CCM_GETUNICODEFORMAT

// Notifications (the W forms; the program is Unicode)
#define HDN_ITEMCHANGINGW (HDN_FIRST - 20)
#define HDN_ITEMCHANGEDW (HDN_FIRST - 21)
#define HDN_ITEMCLICKW (HDN_FIRST - 22)
#define HDN_ITEMDBLCLICKW (HDN_FIRST - 23)
#define HDN_DIVIDERDBLCLICKW (HDN_FIRST - 25)
#define HDN_BEGINTRACKW (HDN_FIRST - 26)
#define HDN_ENDTRACKW (HDN_FIRST - 27)
#define HDN_TRACKW (HDN_FIRST - 28)
#define HDN_GETDISPINFOW (HDN_FIRST - 29)
#define HDN_BEGINDRAG (HDN_FIRST - 10)
#define HDN_ENDDRAG (HDN_FIRST - 11)
#define HDN_ITEMCHANGING HDN_ITEMCHANGINGW
#define HDN_ITEMCHANGED HDN_ITEMCHANGEDW
#define HDN_ITEMCLICK HDN_ITEMCLICKW
#define HDN_ITEMDBLCLICK HDN_ITEMDBLCLICKW
#define HDN_DIVIDERDBLCLICK HDN_DIVIDERDBLCLICKW
#define HDN_BEGINTRACK HDN_BEGINTRACKW
#define HDN_ENDTRACK HDN_ENDTRACKW
#define HDN_TRACK HDN_TRACKW
#define HDN_GETDISPINFO HDN_GETDISPINFOW

typedef struct tagNMHEADERW {
  NMHDR hdr;
  int iItem;
  int iButton;  // 0 left, 1 right, 2 middle
  // May be null when the event has no item data to carry, so a handler tests it before reading.
  HDITEMW* pitem;
} NMHEADERW, *LPNMHEADERW;
typedef NMHEADERW NMHEADER;
typedef LPNMHEADERW LPNMHEADER;
typedef NMHEADERW HD_NOTIFY;

typedef struct tagNMHDDISPINFOW {
  NMHDR hdr;
  int iItem;
  UINT mask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
} NMHDDISPINFOW, *LPNMHDDISPINFOW;
typedef NMHDDISPINFOW NMHDDISPINFO;

#ifndef ODT_HEADER
#define ODT_HEADER 100u
#define ODT_TAB 101u
#define ODT_LISTVIEW 102u
#endif

// Message wrappers as commctrl has them.
inline int Header_GetItemCount(HWND h) { return static_cast<int>(SendMessageW(h, HDM_GETITEMCOUNT, 0, 0)); }
inline int Header_InsertItem(HWND h, int i, const HDITEMW* phdi) {
  return static_cast<int>(SendMessageW(h, HDM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(phdi)));
}
inline BOOL Header_DeleteItem(HWND h, int i) {
  return static_cast<BOOL>(SendMessageW(h, HDM_DELETEITEM, static_cast<WPARAM>(i), 0));
}
inline BOOL Header_GetItem(HWND h, int i, HDITEMW* phdi) {
  return static_cast<BOOL>(SendMessageW(h, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(phdi)));
}
inline BOOL Header_SetItem(HWND h, int i, const HDITEMW* phdi) {
  return static_cast<BOOL>(SendMessageW(h, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(phdi)));
}
inline BOOL Header_Layout(HWND h, HDLAYOUT* layout) {
  return static_cast<BOOL>(SendMessageW(h, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(layout)));
}
inline BOOL Header_GetItemRect(HWND h, int i, RECT* r) {
  return static_cast<BOOL>(SendMessageW(h, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(r)));
}
// Turns a display position into an item index; the two differ after a drag. With items shown in
// the order 2, 0, 1, position 0 gives index 2.
inline int Header_OrderToIndex(HWND h, int i) {
  return static_cast<int>(SendMessageW(h, HDM_ORDERTOINDEX, static_cast<WPARAM>(i), 0));
}
// The array must have room for n entries, and n should be the item count; entry k receives the
// index of the item shown at position k.
inline BOOL Header_GetOrderArray(HWND h, int n, int* a) {
  return static_cast<BOOL>(SendMessageW(h, HDM_GETORDERARRAY, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(a)));
}
inline BOOL Header_SetOrderArray(HWND h, int n, const int* a) {
  return static_cast<BOOL>(SendMessageW(h, HDM_SETORDERARRAY, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(a)));
}
inline HIMAGELIST Header_SetImageList(HWND h, HIMAGELIST himl) {
  return reinterpret_cast<HIMAGELIST>(SendMessageW(h, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(himl)));
}
inline HIMAGELIST Header_GetImageList(HWND h) {
  return reinterpret_cast<HIMAGELIST>(SendMessageW(h, HDM_GETIMAGELIST, 0, 0));
}
// fPos decides how dw is read: TRUE makes it a packed client position, FALSE a divider index.
inline int Header_SetHotDivider(HWND h, BOOL fPos, LPARAM dw) {
  return static_cast<int>(SendMessageW(h, HDM_SETHOTDIVIDER, static_cast<WPARAM>(fPos), dw));
}

namespace sonvera::listview {
// Registers "SysHeader32", "SysListView32" and "SysTreeView32" (idempotent;
// linking the library already does it).
BOOL RegisterListViewClasses();
}  // namespace sonvera::listview
