/*
 * Declares operations on a tree-list window as pure virtual functions over CWnd, without any state
 * or behaviour of its own. Handles tie the operations together: inserting, navigating and hit
 * testing yield an HTLITEM, which the item operations take back. Each version class derives from
 * the one before it, so a pointer to a later version serves wherever an earlier one is expected. A
 * class can be instantiated only after it has defined the operations of the whole chain it derives
 * from.
 */
#pragma once
// The versioned interface of the tree-list control. COVTreeListBase holds
// the first 101 operations; COVTreeListBaseV1_1 ... V1_19 each append a few
// more in a fixed chain. Callers accept a created window only when it casts
// to COVTreeListBaseV1_19; the order of the virtual operations is part of
// the interface and must not change.

#include "platform/mfc/AfxWin.h"
#include "platform/outside/OVGesture/OVGesture.h"
#include "skin/treelist/TreeListDefs.h"

// These types appear below only as pointers, so declarations are enough here. Code that calls into
// a returned header, scroll bar or label dialog has to include the full definition.
class CHeadCtrlEx;
class CImageList;
class CFont;
class COV_ScrollBar;
class COV_LabelDlg;

// The trailing numbers give an operation's place, counted without the functions inherited from
// CWnd. Inserting an entry after 40 would make today's 41 the 42nd, and a caller built for the old
// order would reach the wrong function. None of the operations is const and none has default
// arguments, so an override must leave const off and a call passes every argument.
class COVTreeListBase : public CWnd {
 public:
  ~COVTreeListBase() override = default;

  // A function of this type is what the store's callback sort calls with the item data, a buffer
  // of 1024 bytes, the column number as text and a pointer to a format value. It writes narrow
  // characters, although item text elsewhere in the interface is wide.
  virtual TLCTEXTCALLBACK SetTextCallback(TLCTEXTCALLBACK callback) = 0;                         // 1
  // The Reserved entries hold their places in the order. Without this one InsertColumn would move
  // from 3 to 2, and everything behind it would move as well. An implementing class has to define
  // them like the others.
  virtual int Reserved2() = 0;                                                                   // 2
  virtual BOOL InsertColumn(int index, LPARAM data) = 0;                                         // 3
  virtual BOOL SetAreaRect(int kind, const RECT* rect) = 0;                                      // 4
  virtual BOOL SetBackgroundImage(const BITMAPINFO* header, const void* bits, int second) = 0;   // 5
  virtual void SetHoverDelay(BOOL enable, int milliseconds) = 0;                                 // 6
  virtual BOOL GetItem(TLITEMINFO* info) = 0;                                                    // 7
  virtual BOOL SetItem(const TLITEMINFO* info) = 0;                                              // 8
  virtual BOOL GetItemRect(HTLITEM item, RECT* rect) = 0;                                        // 9
  virtual int GetCount() = 0;                                                                    // 10
  virtual int GetIndent() = 0;                                                                   // 11
  virtual void SetIndent(int pixels) = 0;                                                        // 12
  virtual int Reserved13() = 0;                                                                  // 13
  virtual void Reserved14(int value) = 0;                                                        // 14
  virtual HTLITEM GetNextItem(HTLITEM item, UINT code) = 0;                                      // 15
  virtual HTLITEM GetChildItem(HTLITEM item) = 0;                                                // 16
  virtual HTLITEM GetNextSiblingItem(HTLITEM item) = 0;                                          // 17
  virtual HTLITEM GetPrevSiblingItem(HTLITEM item) = 0;                                          // 18
  // The store answers null for a top-level item and does not hand out its hidden root, so a loop
  // that climbs through parents ends on null.
  virtual HTLITEM GetParentItem(HTLITEM item) = 0;                                               // 19
  virtual HTLITEM GetFirstVisibleItem() = 0;                                                     // 20
  virtual HTLITEM GetNextVisibleItem(HTLITEM item) = 0;                                          // 21
  virtual HTLITEM GetPrevVisibleItem(HTLITEM item) = 0;                                          // 22
  virtual HTLITEM GetSelectedItem() = 0;                                                         // 23
  virtual HTLITEM GetRootItem() = 0;                                                             // 24
  virtual LPCWSTR GetItemText(HTLITEM item) = 0;                                                 // 25
  virtual LPARAM GetItemData(HTLITEM item) = 0;                                                  // 26
  virtual LPARAM GetItemDataChecked(HTLITEM item) = 0;                                           // 27
  virtual BOOL SetItemText(HTLITEM item, LPCWSTR text) = 0;                                      // 28
  // A value of 0 matters to sorting by callback: the store skips a level whose first child has
  // data 0, and treats a pair as equal when either item has 0.
  virtual BOOL SetItemData(HTLITEM item, LPARAM data) = 0;                                       // 29
  virtual BOOL ItemHasChildren(HTLITEM item) = 0;                                                // 30
  virtual int GetVisibleCount() = 0;                                                             // 31
  virtual COLORREF GetBkColor() = 0;                                                             // 32
  // This name and the text colour names also belong to global Win32 functions that take a device
  // context. Inside a member function the class names hide them, so the global ones need a leading
  // :: there.
  virtual COLORREF SetBkColor(COLORREF color) = 0;                                               // 33
  virtual COLORREF GetTextColor() = 0;                                                           // 34
  virtual COLORREF SetTextColor(COLORREF color) = 0;                                             // 35
  virtual COLORREF GetSelBkColor() = 0;                                                          // 36
  virtual COLORREF SetSelBkColor(COLORREF color) = 0;                                            // 37
  virtual int GetItemHeight() = 0;                                                               // 38
  virtual int SetItemHeight(int height) = 0;                                                     // 39
  virtual int GetSelectedCount() = 0;                                                            // 40
  virtual HTLITEM GetNextSelectedItem(HTLITEM item) = 0;                                         // 41
  // CWnd in MFC has a SetFont with a further redraw parameter, so this declaration hides that one
  // and does not override it. A call through a plain CWnd pointer does not arrive here.
  virtual BOOL SetFont(CFont* font) = 0;                                                         // 42
  virtual void SetStyle(DWORD style) = 0;                                                        // 43
  // MFC's CWnd::GetStyle is const and returns the window style. This one is a separate function,
  // so the static type of the pointer decides which of the two runs.
  virtual DWORD GetStyle() = 0;                                                                  // 44
  virtual BOOL SetLookInfo(const TLCLOOKINFO* info) = 0;                                         // 45
  virtual BOOL GetLookInfo(TLCLOOKINFO* info) = 0;                                               // 46
  virtual BOOL GetItemImage(HTLITEM item, int* image, int* selectedImage) = 0;                   // 47
  virtual BOOL SetItemImage(HTLITEM item, int image, int selectedImage) = 0;                     // 48
  virtual DWORD SetItemState(HTLITEM item, DWORD state) = 0;                                     // 49
  virtual DWORD GetItemState(HTLITEM item) = 0;                                                  // 50
  // The bits to set come before the bits to clear, the reverse of CWnd::ModifyStyle, which takes
  // the bits to remove first. Both are DWORD, so swapped arguments still compile.
  virtual DWORD ModifyItemState(HTLITEM item, DWORD set, DWORD clear) = 0;                       // 51
  virtual void SetHeaderTextColor(COLORREF color) = 0;                                           // 52
  // A handle is the address of its element, and the store deletes the whole subtree with it.
  // Handles to the item and its descendants are therefore dead afterwards, and the pool may give
  // the same address to a later item.
  virtual BOOL DeleteItem(HTLITEM item) = 0;                                                     // 53
  virtual BOOL DeleteAllItems() = 0;                                                             // 54
  virtual BOOL DetachItem(HTLITEM item) = 0;                                                     // 55
  virtual BOOL Expand(HTLITEM item, UINT code) = 0;                                              // 56
  virtual BOOL ExpandEx(HTLITEM item, UINT code, BOOL recursive) = 0;                            // 57
  // The store refuses an element that still has a parent. Moving an item thus means detaching it
  // first and then inserting it here; its children stay linked to it throughout.
  virtual HTLITEM InsertElement(HTLITEM element, HTLITEM parent, HTLITEM after) = 0;             // 58
  virtual HTLITEM InsertItem(LPCWSTR text, LPARAM data, HTLITEM parent, HTLITEM after) = 0;      // 59
  // This overload and the next differ only in their first parameter. A literal 0 converts to
  // either type, so pass nullptr for an absent text or a value typed as LPARAM for data.
  virtual HTLITEM InsertItem(LPARAM data, HTLITEM parent, HTLITEM after) = 0;                    // 60
  virtual HTLITEM InsertItem(LPCWSTR text, HTLITEM parent, HTLITEM after) = 0;                   // 61
  // The state has its own function name because an InsertItem taking text, state, parent and after
  // would compete with the overload taking text, data, parent and after: DWORD and LPARAM convert
  // to each other silently.
  virtual HTLITEM InsertItemEx(LPCWSTR text, LPARAM data, DWORD state, HTLITEM parent, HTLITEM after) = 0;  // 62
  virtual HTLITEM InsertItemEx(LPARAM data, DWORD state, HTLITEM parent, HTLITEM after) = 0;     // 63
  virtual HTLITEM InsertItemEx(LPCWSTR text, DWORD state, HTLITEM parent, HTLITEM after) = 0;    // 64
  virtual int Reserved65(int, int, int) = 0;                                                     // 65
  virtual BOOL SelectItem(HTLITEM item) = 0;                                                     // 66
  // Takes an item handle in spite of its name, not a position number.
  virtual BOOL EnsureVisibleIndex(HTLITEM item) = 0;                                             // 67
  virtual HTLITEM HitTest(int x, int y) = 0;                                                     // 68
  // Returns bool where its neighbours return BOOL, which is an int. An override must repeat the
  // exact return type or it does not compile.
  virtual bool EnsureVisibleNoRedraw(HTLITEM item) = 0;                                          // 69
  virtual int GetColumnsRight(int n) = 0;                                                        // 70
  virtual CImageList* GetImageList(int kind) = 0;                                                // 71
  virtual CImageList* SetImageList(CImageList* list, int kind) = 0;                              // 72
  virtual int SetViewModeDefault(int mode) = 0;                                                  // 73
  virtual int GetViewMode() = 0;                                                                 // 74
  virtual SIZE SetIconCellSize(int width, int height) = 0;                                       // 75
  virtual SIZE SetIconCellSize(SIZE size) = 0;                                                   // 76
  virtual SIZE GetIconCellSize() = 0;                                                            // 77
  virtual int SetFlowDirection(int direction) = 0;                                               // 78
  virtual int GetFlowDirection() = 0;                                                            // 79
  virtual SIZE SetImageSize(BOOL large, int width, int height) = 0;                              // 80
  virtual SIZE GetImageSize(BOOL large) = 0;                                                     // 81
  virtual BOOL SortChildrenDefault(HTLITEM item, BOOL ascending, BOOL recursive) = 0;            // 82
  virtual BOOL SortChildrenCBDefault(HTLITEM item, int column, BOOL ascending, BOOL recursive) = 0;  // 83
  // Hides the global Win32 GetLastError within the class and its descendants. Members that want
  // the system's error code have to write ::GetLastError().
  virtual HRESULT GetLastError(int index) = 0;                                                   // 84
  virtual int Reserved85(int, int) = 0;                                                          // 85
  virtual int Reserved86() = 0;                                                                  // 86
  virtual int Reserved87(int, int, int) = 0;                                                     // 87
  virtual BOOL SetNotifyTarget(int message, CWnd* window) = 0;                                   // 88
  virtual int Reserved89(int, int) = 0;                                                          // 89
  virtual CHeadCtrlEx* GetHeaderCtrl() = 0;                                                      // 90
  virtual int Reserved91(int) = 0;                                                               // 91
  virtual BOOL GetModuleInfo(TLCMODULEINFO* info) = 0;                                           // 92
  virtual int Reserved93(int, int) = 0;                                                          // 93
  virtual BOOL SetCheckClickToggles(BOOL toggles) = 0;                                           // 94
  virtual BOOL SetInternalMoveEnabled(BOOL enabled) = 0;                                         // 95
  virtual BOOL SetFontIndirect(const LOGFONTW* font) = 0;                                        // 96
  virtual int SetViewMode(int mode, BOOL force) = 0;                                             // 97
  virtual void InvalidateItem(HTLITEM item) = 0;                                                 // 98
  // The last argument has no default, so callers must pass it even though it is named unused.
  virtual BOOL SortChildren(HTLITEM item, BOOL ascending, BOOL recursive, int unused) = 0;       // 99
  // Takes a compare function but no text callback, whereas the store's function of this name
  // accepts both. The store prefers the compare function when it has one, and returns 0 when it
  // has neither.
  virtual BOOL SortChildrenCB(HTLITEM item, int column, BOOL ascending, BOOL recursive,
                              TLCCOMPAREFUNC compare) = 0;                                       // 100
  virtual int GetHotScrollButton(BOOL* pressed, RECT* rect) = 0;                                 // 101
};

// This class and the following ones up to V1_15 add two operations each, which brings the total
// from 101 to 131. V1_16 to V1_19 add one each and end at 135.
class COVTreeListBaseV1_1 : public COVTreeListBase {
 public:
  virtual COV_LabelDlg* EditLabel(HTLITEM item, LPCWSTR text, const RECT* rect) = 0;  // 102
  virtual BOOL PreTranslateThreadMessage(MSG* message) = 0;                          // 103
};
class COVTreeListBaseV1_2 : public COVTreeListBaseV1_1 {
 public:
  virtual UINT GetTextFormat() = 0;             // 104
  virtual UINT SetTextFormat(UINT format) = 0;  // 105
};
class COVTreeListBaseV1_3 : public COVTreeListBaseV1_2 {
 public:
  // Separate from SetStyle, with its own setter and getter: a bit passed here is not a bit of the
  // first style value, although both are DWORD.
  virtual void SetStyle2(DWORD style) = 0;  // 106
  virtual DWORD GetStyle2() = 0;            // 107
};
class COVTreeListBaseV1_4 : public COVTreeListBaseV1_3 {
 public:
  virtual tagsTLCNBaseMessageData* GetNotifyData() = 0;  // 108
  virtual COV_ScrollBar* GetScrollBarCtrl(int which) = 0;  // 109
};
class COVTreeListBaseV1_5 : public COVTreeListBaseV1_4 {
 public:
  virtual BOOL HideHeader(BOOL hide) = 0;                                          // 110
  // Here too the bits to set precede the bits to clear. The two arguments before them are integers
  // as well, so the compiler does not notice a wrong order.
  virtual DWORD SetFaderStyle(BOOL horizontal, int second, DWORD set, DWORD clear) = 0;  // 111
};
class COVTreeListBaseV1_6 : public COVTreeListBaseV1_5 {
 public:
  virtual DWORD GetFaderStyle(BOOL horizontal, int second) = 0;  // 112
  virtual void ShowDropMarker(int x, int y) = 0;                 // 113
};
class COVTreeListBaseV1_7 : public COVTreeListBaseV1_6 {
 public:
  virtual BOOL GetAreaRect(int kind, RECT* rect) = 0;  // 114
  virtual void SetRoundCorners(SIZE size) = 0;         // 115
};
class COVTreeListBaseV1_8 : public COVTreeListBaseV1_7 {
 public:
  virtual void GetRoundCorners(SIZE* size) = 0;              // 116
  virtual void GetPaintCounters(int* row, int* level) = 0;   // 117
};
class COVTreeListBaseV1_9 : public COVTreeListBaseV1_8 {
 public:
  virtual COLORREF SetAltTextColor(COLORREF color) = 0;  // 118
  virtual COLORREF GetAltTextColor() = 0;                // 119
};
class COVTreeListBaseV1_10 : public COVTreeListBaseV1_9 {
 public:
  // The insets share the RECT type with positions, but an element stores them in a field apart
  // from its rectangle. The value is one item's own and not a setting of the whole control.
  virtual BOOL SetItemInsets(HTLITEM item, const RECT* insets) = 0;  // 120
  virtual BOOL GetItemInsets(HTLITEM item, RECT* insets) = 0;        // 121
};
class COVTreeListBaseV1_11 : public COVTreeListBaseV1_10 {
 public:
  virtual BOOL SetItemInsetsFromRect(HTLITEM item, const RECT* rect) = 0;  // 122
  virtual HTLITEM GetLastVisibleItem() = 0;                                // 123
};
class COVTreeListBaseV1_12 : public COVTreeListBaseV1_11 {
 public:
  virtual void InvalidateItemHeight(HTLITEM item) = 0;             // 124
  virtual bool SetScrollPosition(POINT point, BOOL repaint) = 0;   // 125
};
class COVTreeListBaseV1_13 : public COVTreeListBaseV1_12 {
 public:
  virtual POINT GetScrollPosition() = 0;  // 126
  virtual SIZE GetContentSize() = 0;      // 127
};
class COVTreeListBaseV1_14 : public COVTreeListBaseV1_13 {
 public:
  virtual void CalcCtrlRectForItemsArea(RECT* rect) = 0;      // 128
  virtual bool EnsureVisible(HTLITEM item, BOOL glide) = 0;   // 129
};
class COVTreeListBaseV1_15 : public COVTreeListBaseV1_14 {
 public:
  virtual BOOL DetachItemQuiet(HTLITEM item) = 0;                   // 130
  virtual void SetItemOwnerDraw(HTLITEM item, int unused, BOOL on) = 0;  // 131
};
class COVTreeListBaseV1_16 : public COVTreeListBaseV1_15 {
 public:
  // Differs from ModifyItemState in the repaint argument. It has a new name and a place at the end
  // because adding a parameter to entry 51 would have changed what existing callers must pass.
  virtual DWORD ModifyItemStateEx(HTLITEM item, DWORD set, DWORD clear, BOOL repaint) = 0;  // 132
};
class COVTreeListBaseV1_17 : public COVTreeListBaseV1_16 {
 public:
  virtual DWORD SetItemStateEx(HTLITEM item, DWORD state, BOOL repaint) = 0;  // 133
};
// The gesture callback is a second base and so a subobject of its own, whose address may differ
// from that of the control. Convert between the two with static_cast or dynamic_cast, not by way
// of void*. The functions of that base are not part of the numbering.
class COVTreeListBaseV1_18 : public COVTreeListBaseV1_17, public IOVGestureCallback {
 public:
  // In the store a new capacity applies to elements created later, while existing ones keep
  // theirs. One character of it goes to the terminator: a capacity of 100 keeps at most 99
  // characters of a text.
  virtual void SetTextCapacity(int characters) = 0;  // 134
};
// As the end of the chain, a successful cast to this type assures a caller of all 135 operations,
// while a cast to V1_12, for example, assures only the first 125. A further operation belongs in a
// new class derived from this one, so that the existing places stay as they are.
class COVTreeListBaseV1_19 : public COVTreeListBaseV1_18 {
 public:
  virtual int GetLayoutGeneration() = 0;  // 135
};
