#pragma once
// Style bits, item state bits, notification codes and the records that cross
// the interface of the tree-list control. On 64-bit builds the records keep
// their fields and order; pointer-sized values (handles, item data, texts)
// take the width of a pointer, and every size field holds the record's
// sizeof, which a caller's size field must match.

#include <cstdint>

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiText.h"
#include "skin/treelist/TreeElementPool.h"

typedef TreeElement* HTLITEM;

// ---- style word -------------------------------------------------------------------------
constexpr DWORD TLCS_MULTISELECT = 0x1;
constexpr DWORD TLCS_OWNERBACKGROUND = 0x2;
constexpr DWORD TLCS_OWNERDRAWITEMS = 0x4;
constexpr DWORD TLCS_HASBUTTONS = 0x8;
constexpr DWORD TLCS_HASLINES = 0x10;
constexpr DWORD TLCS_NODRAG = 0x40;
constexpr DWORD TLCS_CHECKBOXES = 0x80;
constexpr DWORD TLCS_VSCROLL = 0x100;
constexpr DWORD TLCS_HSCROLL = 0x200;
constexpr DWORD TLCS_HEADER = 0x400;
constexpr DWORD TLCS_ASKCHILDREN = 0x800;
constexpr DWORD TLCS_WANTKEYS = 0x1000;
constexpr DWORD TLCS_KEYNOTIFY = 0x8000;
constexpr DWORD TLCS_VARHEIGHT = 0x10000;
constexpr DWORD TLCS_RUBBERBAND = 0x40000;
constexpr DWORD TLCS_CELLMOVE = 0x80000;
constexpr DWORD TLCS_WINSCROLLBARS = 0x100000;
constexpr DWORD TLCS_OWNERCURSOR = 0x200000;
constexpr DWORD TLCS_NOMOUSESELECT = 0x400000;
constexpr DWORD TLCS_AUTOHIDESCROLL = 0x800000;
constexpr DWORD TLCS_FULLROWSELECT = 0x1000000;
constexpr DWORD TLCS_CELLMARKER = 0x2000000;
constexpr DWORD TLCS_KEEPMOVEORDER = 0x4000000;
constexpr DWORD TLCS_LAYERCACHE = 0x8000000;
constexpr DWORD TLCS_ROWFADER = 0x10000000;
constexpr DWORD TLCS_SMOOTHSCROLL = 0x20000000;
constexpr DWORD TLCS_TOGGLESELECT = 0x40000000;
constexpr DWORD TLCS_BIGROWS = 0x80000000;

// ---- style word 2 -----------------------------------------------------------------------
constexpr DWORD TLCS2_NOMESSAGES = 0x1;
constexpr DWORD TLCS2_LISTENERS = 0x2;
constexpr DWORD TLCS2_EMPTYROWS = 0x4;
constexpr DWORD TLCS2_NOVSNAP = 0x8;
constexpr DWORD TLCS2_OWNERMARKER = 0x10;
constexpr DWORD TLCS2_NODELETEKEY = 0x20;
constexpr DWORD TLCS2_ROUNDREGION = 0x40;
constexpr DWORD TLCS2_OWNERREGION = 0x80;
constexpr DWORD TLCS2_NODRAGOVERSELF = 0x400;
constexpr DWORD TLCS2_HITINSETS = 0x800;
constexpr DWORD TLCS2_OWNERHITTEST = 0x1000;
constexpr DWORD TLCS2_FILLBACKGROUND = 0x2000;
constexpr DWORD TLCS2_PARENTCOORDS = 0x4000;
constexpr DWORD TLCS2_KEEPHSCROLL = 0x8000;
constexpr DWORD TLCS2_KEEPVSCROLL = 0x10000;
constexpr DWORD TLCS2_AFTERPAINT = 0x20000;
constexpr DWORD TLCS2_WHEELOVERSELF = 0x40000;
constexpr DWORD TLCS2_CORNERREGION = 0x80000;
constexpr DWORD TLCS2_NOHSNAP = 0x100000;
constexpr DWORD TLCS2_CLIPDRAW = 0x200000;
constexpr DWORD TLCS2_BACKGROUNDFILL = 0x400000;
constexpr DWORD TLCS2_EXTERNALDRAG = 0x1000000;
constexpr DWORD TLCS2_FOCUSONHOVER = 0x2000000;
constexpr DWORD TLCS2_REPEATHOVER = 0x4000000;
constexpr DWORD TLCS2_EMPTYROWS2 = 0x8000000;
constexpr DWORD TLCS2_SCROLLNOTIFY = 0x10000000;
constexpr DWORD TLCS2_WHEELNOTIFY = 0x20000000;
constexpr DWORD TLCS2_MOUSENOTIFY = 0x40000000;
constexpr DWORD TLCS2_GESTURES = 0x80000000;

// ---- item states ------------------------------------------------------------------------
constexpr DWORD TLIS_VISIBLE = 0x1;
constexpr DWORD TLIS_SELECTED = 0x2;
constexpr DWORD TLIS_EXPANDED = 0x4;
constexpr DWORD TLIS_MOVABLE = 0x10;
constexpr DWORD TLIS_CHECKED = 0x20;
constexpr DWORD TLIS_UNCHECKED = 0x40;
constexpr DWORD TLIS_PARTCHECKED = 0x80;
constexpr DWORD TLIS_ALTCOLOR = 0x100;
constexpr DWORD TLIS_SETVISIBLE = 0x200;
constexpr DWORD TLIS_OWNERDRAWCELLS = 0x400;

// ---- notification codes -----------------------------------------------------------------
enum : UINT {
  TLCN_DRAGOVER = 0,
  TLCN_DROP = 1,
  TLCN_LBUTTONDOWN = 2,
  TLCN_RBUTTONDOWN = 3,
  TLCN_LBUTTONUP = 4,
  TLCN_RBUTTONUP = 5,
  TLCN_LBUTTONDBLCLK = 6,
  TLCN_RBUTTONDBLCLK = 7,
  TLCN_ITEMCOLLAPSED = 8,
  TLCN_ITEMEXPANDED = 9,
  TLCN_RESERVED10 = 10,
  TLCN_SELCHANGED = 11,
  TLCN_VIEWMODECHANGED = 12,
  TLCN_VIEWSETTINGCHANGED = 13,
  TLCN_CONTENTCHANGED = 15,
  TLCN_DELETEREQUEST = 17,
  TLCN_DRAWBACKGROUND = 18,
  TLCN_DRAWITEM = 19,
  TLCN_CHECKCHANGED = 20,
  TLCN_ITEMSMOVED = 21,
  TLCN_SETCURSOR = 22,
  TLCN_HASCHILDREN = 23,
  TLCN_RESERVED25 = 25,
  TLCN_KEY = 26,
  TLCN_SIZED = 27,
  TLCN_MEASUREITEM = 28,
  TLCN_BEFOREMOVE = 30,
  TLCN_BEFORECHECK = 31,
  TLCN_SCROLLBUTTON = 32,
  TLCN_FOCUS = 33,
  TLCN_ENDLABELEDIT = 34,
  TLCN_COLUMNCLICK = 35,
  TLCN_HOVER = 36,
  TLCN_BEFOREPAINT = 37,
  TLCN_DRAWDROPMARKER = 38,
  TLCN_GETREGION = 39,
  TLCN_HITTESTITEM = 40,
  TLCN_AFTERPAINT = 41,
  TLCN_DRAWBACKGROUNDFILL = 42,
  TLCN_DRAWCELL = 43,
  TLCN_CANCELLABELEDIT = 44,
  TLCN_SCROLLED = 45,
  TLCN_MOUSEWHEEL = 46,
  TLCN_MOUSEEVENT = 47,
};

// ---- error codes recorded in the history -----------------------------------------------
constexpr HRESULT TLC_E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT TLC_E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT TLC_E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT TLC_E_FAIL = static_cast<HRESULT>(0x80004005);

// Ten codes, newest first; file and line given with a code are not kept.
class TLCErrorHistory {
 public:
  static constexpr int kSize = 10;
  void Record(HRESULT code, const char* file = nullptr, int line = 0);
  // 0 = newest; indices outside 0-9 answer 0x80004005.
  HRESULT Get(int index) const;

 private:
  HRESULT m_codes[kSize] = {};
};

// ---- records ----------------------------------------------------------------------------

// Notification context: the stamp set just before a notification raised
// through NotifyItem (the new parent for TLCN_BEFOREMOVE, else 0).
struct tagsTLCNBaseMessageData {
  virtual ~tagsTLCNBaseMessageData() = default;
  LPARAM stamp = 0;
};

struct TLCNMITEM {
  UINT size;
  LPARAM value;
  int count;
  int x;
  int y;
  HTLITEM* items;
  LPARAM value2;
};

struct TLCDRAGINFO {
  TLCNMITEM hdr;
  BOOL movable;
  BOOL markerDrawn;
  HTLITEM target;
};

// Drawing record. Background records keep the area in rect (the 32-bit
// layout also overlays it on column..reserved; here the pointer field does
// not allow that, so only rect carries it).
struct TLCDRAWINFO {
  UINT size;
  HDC dc;
  int column;
  LPCWSTR text;
  UINT format;
  UINT reserved;
  RECT rect;
  UINT flags;
  HTLITEM item;
  const char* text2;
};

constexpr UINT TLCDI_NOTSELECTED = 0x1;
constexpr UINT TLCDI_SELECTED = 0x2;
constexpr UINT TLCDI_ICONCELL = 0x8;
constexpr UINT TLCDI_CLIPRIGHT = 0x20;
constexpr UINT TLCDI_CLIPBOTTOM = 0x40;
constexpr UINT TLCDI_EVENROW = 0x80;
constexpr UINT TLCDI_ODDROW = 0x100;
constexpr UINT TLCDI_CELL = 0x200;

struct TLCMEASUREINFO {
  UINT reserved0;
  UINT reserved1;
  HTLITEM item;
  int width;
  int height;
  HTLITEM item2;
  UINT reserved2;
};

struct TLCHITTESTINFO {
  HTLITEM item;
  int x;
  int y;
  RECT itemRect;
  UINT result;
};

struct TLCKEYINFO {
  UINT size;
  UINT flags;
  UINT virtualKey;
  UINT repeat;
  UINT keyFlags;
};

struct TLCWHEELINFO {
  int x;
  int y;
  UINT keyFlags;
  int delta;
};

struct TLCMOUSEINFO {
  UINT kind;
  UINT keyFlags;
  int x;
  int y;
  short wheelDelta;
};

struct TLCSCROLLINFO {
  int x;
  int y;
};

struct TLITEMINFO {
  UINT mask;
  HTLITEM item;
  DWORD state;
  UINT unused1;
  LPWSTR text;
  UINT unused2;
  int image;
  int selectedImage;
  int hasChildren;
  LPARAM data;
};

constexpr UINT TLIF_TEXT = 0x1;
constexpr UINT TLIF_IMAGE = 0x2;
constexpr UINT TLIF_DATA = 0x4;
constexpr UINT TLIF_STATE = 0x8;
constexpr UINT TLIF_HANDLE = 0x10;
constexpr UINT TLIF_SELECTEDIMAGE = 0x20;
constexpr UINT TLIF_CHILDREN = 0x40;

struct TLCLOOKINFO {
  UINT size;
  UINT mask;
  COLORREF headerLineColor;
  COLORREF headerTextColor;
  int headerAltText;
  COLORREF headerAltTextColor;
  int headerHeight;
  COLORREF lineColor;
  COLORREF markerColor;
  int faderLook[3];
  LOGFONTW headerFont;
};

constexpr UINT TLCLI_HEADERLINECOLOR = 0x1;
constexpr UINT TLCLI_HEADERTEXTCOLOR = 0x2;
constexpr UINT TLCLI_HEADERALTTEXT = 0x4;
constexpr UINT TLCLI_HEADERHEIGHT = 0x8;
constexpr UINT TLCLI_LINECOLOR = 0x20;
constexpr UINT TLCLI_MARKERCOLOR = 0x40;
constexpr UINT TLCLI_FADERLOOK = 0x80;
constexpr UINT TLCLI_HEADERFONT = 0x100;

struct TLCMODULEINFO {
  UINT size;
  UINT version;
  UINT flags;
  WCHAR modulePath[260];
};

// Column-text callback: (item data, narrow buffer, buffer size, column text,
// DrawText format in/out).
typedef int (*TLCTEXTCALLBACK)(LPARAM data, char* buffer, int size, const char* column, UINT* format);
// Compare function of SortChildrenCB: (data of the first, of the second, column).
typedef int (*TLCCOMPAREFUNC)(LPARAM first, LPARAM second, int column);
