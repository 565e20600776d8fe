/*
 * Turns what a tree-list control reports into overridable list-box operations and offers the same
 * events to outside listeners. The control's events come in as window messages for WindowProc or
 * as calls of the COVTreeListCtrlListener overrides, which hand the control's record on to virtual
 * handlers. Those handlers mostly work with COV_OVTLCViewItem objects, and ItemOf finds these
 * through the view for the control's HTLITEM handles. Operations that may change the selection are
 * bracketed by BeginSelectionChange and EndSelectionChange, so that nested ones share one event.
 * Items and windows are held as raw pointers, so an item that goes away has to be reported through
 * ForgetItem.
 */
#pragma once
// The list-box base over a tree-list view: an invisible 1 by 1 child window
// that creates or attaches a view, receives every notification of the
// view's control (WM_USER) and turns it into list-box behaviour (mouse and
// key selection, check boxes, sorting, column menu, dragging), offers each
// event first to its listeners and reports to its notify window with
// WM_COMMAND (high word 1: selection changed by the user, sent; 2: double
// click on an item, posted). About 35 list classes of the program override
// its virtual operations, whose order is kept.

#include <functional>
#include <vector>

#include "foundation/ListenerAccu.h"
#include "platform/mfc/AfxWin.h"
#include "skin/treelist/TreeListCtrlListener.h"
#include "skin/treelist/TreeListView.h"

// Declared ahead because the drop container names the list box in its constructor before that
// class is defined.
class COV_OVTLCBaseListbox;
class CMenu;

// The items a list box drags, with the point of the last drag event; counted.
class COV_OVTLCDropContainer {
 public:
  // The drag record lists HTLITEM handles of the control, while m_items holds view items. The two
  // lists are not interchangeable, which is why the container is given the list box along with the
  // record.
  COV_OVTLCDropContainer(const TLCDRAGINFO* record, COV_OVTLCBaseListbox* listbox);
  virtual ~COV_OVTLCDropContainer() = default;  // 0
  virtual void RemoveItem(COV_OVTLCViewItem* item);  // 1
  virtual int AddRef();                          // 2
  virtual int Release();                         // 3

  COV_OVTLCViewItem* GetFirstItem();
  COV_OVTLCViewItem* GetNextItem(COV_OVTLCViewItem* current);
  int GetCount() const { return static_cast<int>(m_items.size()); }

  // Raw pointers that the defaulted destructor does not delete: the container refers to the items
  // without owning them. An item deleted while it is still listed here would leave a dangling
  // pointer, so it has to leave through RemoveItem first.
  std::vector<COV_OVTLCViewItem*> m_items;
  // Starts at -1, a position that no element of m_items has, so a fresh container stands at no
  // item.
  int m_index = -1;
  int m_sourceId = 0;
  POINT m_point{0, 0};
  // Counts from 0, so a new container has no owner until somebody calls AddRef. A Release without
  // an earlier AddRef would take the count below zero. The volatile LONG is the type the
  // Interlocked functions work on.
  volatile LONG m_refs = 0;
};

// Each handler has a default that answers false, so a listener overrides just the events it cares
// about. The trailing numbers are the event numbers that the event bits go by: with one bit per
// event a DWORD has room for 32, and 27 are taken. A handler inserted in the middle would shift
// the numbers after it, so new ones belong at the end.
class COV_OVTLCBaseListboxListener : public COV_Listener {
 public:
  ~COV_OVTLCBaseListboxListener() override = default;
  virtual bool OnCreated(COV_Sender&, CREATESTRUCTW*) { return false; }                                  // 1
  virtual bool OnMeasureItem(COV_Sender&, TLCMEASUREINFO*) { return false; }                             // 2
  virtual bool OnDrawItem(COV_Sender&, HDC, const RECT&, UINT, COV_OVTLCViewItem*) { return false; }     // 3
  virtual bool OnDrawColumn(COV_Sender&, HDC, const RECT&, int, int, COV_OVTLCViewItem*) { return false; }  // 4
  virtual bool OnSelectionChanged(COV_Sender&, int) { return false; }                                    // 5
  virtual bool OnItemSelected(COV_Sender&, COV_OVTLCViewItem*, bool, bool) { return false; }             // 6
  virtual bool OnItemSelectionChanged(COV_Sender&, COV_OVTLCViewItem*, bool, bool) { return false; }     // 7
  virtual bool OnLeftButtonDown(COV_Sender&, POINT, COV_OVTLCViewItem*) { return false; }                // 8
  virtual bool OnLeftButtonUp(COV_Sender&, POINT, COV_OVTLCViewItem*) { return false; }                  // 9
  virtual bool OnDoubleClick(COV_Sender&, COV_OVTLCViewItem*, POINT) { return false; }                   // 10
  virtual bool OnContextMenu(COV_Sender&, POINT) { return false; }                                       // 11
  virtual bool OnRightButtonDown(COV_Sender&, POINT, COV_OVTLCViewItem*) { return false; }               // 12
  virtual bool OnMouseMove(COV_Sender&, POINT) { return false; }                                         // 13
  virtual bool OnKey(COV_Sender&, TLCKEYINFO*) { return false; }                                         // 14
  virtual bool OnHover(COV_Sender&, COV_OVTLCViewItem*) { return false; }                                // 15
  virtual bool OnEndLabelEdit(COV_Sender&, COV_OVTLCViewItem*, LPCWSTR) { return false; }                // 16
  virtual bool OnItemCheckChanged(COV_Sender&, COV_OVTLCViewItem*, bool, bool) { return false; }         // 17
  virtual bool OnMouseMoveFirst(COV_Sender&, POINT) { return false; }                                    // 18
  // The container is reference counted. A listener that wants to keep it after this call needs its
  // own AddRef, because the pointer alone does not hold the object.
  virtual bool OnDrop(COV_Sender&, COV_OVTLCDropContainer*) { return false; }                            // 19
  virtual bool OnDeleteRequest(COV_Sender&, TLCDRAGINFO*) { return false; }                              // 20
  virtual bool OnContentChanged(COV_Sender&, TLCDRAGINFO*) { return false; }                             // 21
  virtual bool OnHeaderClick(COV_Sender&, NMHDR*, bool) { return false; }                                // 22
  virtual bool OnSortBegin(COV_Sender&) { return false; }                                                // 23
  virtual bool OnSortEnd(COV_Sender&) { return false; }                                                  // 24
  virtual bool OnScrolled(COV_Sender&, TLCSCROLLINFO*) { return false; }                                 // 25
  virtual bool OnWheel(COV_Sender&, UINT, short, POINT) { return false; }                                // 26
  virtual bool OnMouseEvent(COV_Sender&, TLCMOUSEINFO*) { return false; }                                // 27
};

// The event bits (for listener masks and the re-entry guard), by event number.
DWORD OVTLCListboxEventBit(int event);

using COV_OVTLCBaseListboxListenerAccu = COV_ListenerAccuT<COV_OVTLCBaseListboxListener>;

// Two families of handlers share names here. Those that take a COV_Sender first belong to the
// control's listener interface; those without it are the list box's own virtual operations. A
// subclass that overrides one OnDrop or OnMeasureItem hides the other overload of that name in its
// own scope, so a call of the hidden one there has to be qualified with this class's name.
class COV_OVTLCBaseListbox : public CWnd, public COV_OVTLCBaseListboxListenerAccu, public COVTreeListCtrlListener {
 public:
  COV_OVTLCBaseListbox();
  ~COV_OVTLCBaseListbox() override;

  virtual BOOL Attach(COV_OVTLCView* view, int id, CWnd* parent);                                   // 1
  virtual int Create(CWnd* parent, int id, int left, int top, int right, int bottom);               // 2
  virtual int ApplyTemplate(const OVTLCVIEWTEMPLATE* record);                                        // 3
  virtual BOOL AddItem(COV_OVTLCViewItem* item);                                                     // 4
  virtual BOOL InsertItemAt(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, int index);          // 5
  virtual BOOL InsertItem(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, COV_OVTLCViewItem* before);  // 6
  virtual BOOL DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly);                                 // 7
  virtual BOOL DeleteItemDeferred(COV_OVTLCViewItem* item, bool unlinkOnly);                         // 8
  virtual BOOL DeleteItemAndObject(COV_OVTLCViewItem* item);                                         // 9
  virtual BOOL DeleteAllItems();                                                                     // 10
  virtual BOOL DetachAllItems();                                                                     // 11
  virtual BOOL DeleteSelectedItems();                                                                // 12
  virtual BOOL DeleteChildren(COV_OVTLCViewItem* item);                                              // 13
  virtual COV_OVTLCViewItem* GetItemByIndex(int n);                                                  // 14
  virtual int CountChildren(COV_OVTLCViewItem* item, bool checked, int* outTotal);                   // 15
  virtual int GetElementCount();                                                                     // 16
  virtual COV_OVTLCViewItem* GetCurrentItem();                                                       // 17
  virtual COV_OVTLCViewItem* GetFirstSelectedItem();                                                 // 18
  virtual COV_OVTLCViewItem* GetNextSelectedItem(COV_OVTLCViewItem* item);                           // 19
  virtual COV_OVTLCViewItem* GetChildItem(COV_OVTLCViewItem* item);                                  // 20
  virtual COV_OVTLCViewItem* GetLastVisibleItem();                                                   // 21
  virtual COV_OVTLCViewItem* GetNextItem(COV_OVTLCViewItem* item);                                   // 22
  virtual COV_OVTLCViewItem* GetPrevItem(COV_OVTLCViewItem* item);                                   // 23
  virtual COV_OVTLCViewItem* GetNextSiblingItem(COV_OVTLCViewItem* item);                            // 24
  virtual COV_OVTLCViewItem* GetPrevSiblingItem(COV_OVTLCViewItem* item);                            // 25
  virtual COV_OVTLCViewItem* GetTopItem();                                                           // 26
  virtual COV_OVTLCViewItem* GetNextVisibleItem(COV_OVTLCViewItem* item);                            // 27
  virtual COV_OVTLCViewItem* GetPrevVisibleItem(COV_OVTLCViewItem* item);                            // 28
  virtual COV_OVTLCViewItem* GetParentItem(COV_OVTLCViewItem* item);                                 // 29
  virtual bool ItemHasChildren(COV_OVTLCViewItem* item);                                             // 30
  virtual int GetItemIndex(COV_OVTLCViewItem* item);                                                 // 31
  virtual int GetItemRow(COV_OVTLCViewItem* item);                                                   // 32
  virtual void InvalidateItem(COV_OVTLCViewItem* item);                                              // 33
  virtual void SelectItemAndCheck(COV_OVTLCViewItem* item, bool select, bool extend);                // 34
  virtual COV_OVTLCViewItem* SelectAdjacentItem(bool backward, bool extend, bool skipUnselectable);  // 35
  virtual COV_OVTLCViewItem* SelectPageItem(bool backward, bool extend, bool skipUnselectable);      // 36
  virtual void SelectAll(bool select);                                                               // 37
  virtual void SetItemCheck(COV_OVTLCViewItem* item, bool checked, bool propagate);                  // 38
  virtual void SetItemHidden(COV_OVTLCViewItem* item, bool hide, int repaint);                       // 39
  virtual void SetItemInactive(COV_OVTLCViewItem* item, bool on);                                    // 40
  virtual BOOL OnNavigationKey(UINT key, UINT repeat, UINT flags, bool skipUnselectable);            // 41
  virtual BOOL EditLabel(COV_OVTLCViewItem* item, int column);                                       // 42
  // The control does not store the edited text itself, so the item keeps its old label unless a
  // handler of this event sets the new one. The text belongs to the editor that is just closing:
  // copy it if it is needed after the call.
  virtual void OnEndLabelEdit(COV_OVTLCViewItem* item, LPCWSTR text);                                // 43
  virtual void OnCancelLabelEdit(COV_OVTLCViewItem* item);                                           // 44
  virtual int ViewHook(int n);                                                                       // 45
  virtual void OnDragOver(COV_OVTLCDropContainer* container);                                        // 46
  virtual void OnDragLeave(COV_OVTLCDropContainer* container);                                       // 47
  virtual int CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int column, bool descending); // 48
  virtual void SetSortColumn(int column, bool descending);                                           // 49
  virtual void SetSortColumnEx(int column, bool descending, bool temporary);                         // 50
  virtual void SortChildren(COV_OVTLCViewItem* parent);                                              // 51
  virtual void SelectItem(COV_OVTLCViewItem* item, bool select, bool extend);                        // 52
  virtual void SelectItemNotify(COV_OVTLCViewItem* item, bool select, bool extend);                  // 53
  virtual void SelectRange(COV_OVTLCViewItem* from, COV_OVTLCViewItem* to);                          // 54
  virtual void SetItemCheckOne(COV_OVTLCViewItem* item, bool checked, bool computePartial);          // 55
  virtual bool CanCheckItem(COV_OVTLCViewItem* item);                                                // 56
  // What record means depends on code. For mouse buttons, expanding and collapsing it points to a
  // TLCNMITEM, for a content change to the control's shared TLCDRAGINFO, for TLCN_CHECKCHANGED it
  // is the bare item handle, and for TLCN_FOCUS it is the number 1 or 0. Casting before looking at
  // the code would read a handle or a number as a record.
  virtual LRESULT OnControlNotify(UINT code, LPARAM record);                                         // 57
  virtual LRESULT OnItemMessage(WPARAM wParam, LPARAM lParam);                                       // 58
  virtual LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);                                        // 59
  virtual void OnTimer(UINT_PTR id);                                                                 // 60
  virtual void OnDestroy();                                                                          // 61
  virtual void OnEnable(BOOL enable);                                                                // 62
  virtual void OnLayoutChanged();                                                                    // 63
  virtual void OnColumnMenuCommand(UINT command);                                                    // 64
  virtual void OnSlowClick(COV_OVTLCViewItem* item, POINT point);                                    // 65
  virtual void OnItemCheckChanged(COV_OVTLCViewItem* item);                                          // 66
  virtual bool OnContextMenu(POINT point);                                                           // 67
  virtual void OnRightButtonDown(POINT point, COV_OVTLCViewItem* item);                              // 68
  virtual UINT GetDragCursor(COV_OVTLCDropContainer* container);                                     // 69
  virtual void OnDrop(COV_OVTLCDropContainer* container);                                            // 70
  virtual void OnItemExpanded(COV_OVTLCViewItem* item);                                              // 71
  virtual void OnItemCollapsed(COV_OVTLCViewItem* item);                                             // 72
  virtual LRESULT DrawItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item);           // 73
  virtual BOOL DrawColumn(HDC dc, const RECT& rect, int column, COV_OVTLCViewItem* item, UINT flags);  // 74
  virtual void OnLeftButtonUp(POINT point, COV_OVTLCViewItem* item);                                 // 75
  virtual void OnLeftButtonDown(POINT point, COV_OVTLCViewItem* item);                               // 76
  virtual void OnHover(COV_OVTLCViewItem* item);                                                     // 77
  virtual void OnMouseMove(POINT screen);                                                            // 78
  virtual void OnItemDblClick(COV_OVTLCViewItem* item, POINT point);                                 // 79
  virtual void SetCurrentItem(COV_OVTLCViewItem* item);                                              // 80
  virtual void OnSelectionChanged(int kind);                                                         // 81
  virtual void OnKeyMessage(TLCKEYINFO* record);                                                     // 82
  virtual void OnFocusChanged(bool gained);                                                          // 83
  virtual void OnSortBegin();                                                                        // 84
  virtual void OnSortEnd();                                                                          // 85
  virtual LRESULT OnMeasureItem(TLCMEASUREINFO* record);                                             // 86
  virtual bool OnCreated(CREATESTRUCTW* create);                                                     // 87
  virtual void OnBeforePaint();                                                                      // 88
  virtual void OnAfterPaint();                                                                       // 89
  virtual void OnGetRegion(CRgn* region);                                                            // 90
  virtual void OnContentChanged(TLCDRAGINFO* record);                                                // 91
  virtual void OnDeleteRequest(TLCDRAGINFO* record);                                                 // 92
  virtual LRESULT OnDrawRequest(TLCDRAWINFO* record);                                                // 93
  virtual LRESULT OnBackgroundRequest(TLCDRAWINFO* record);                                          // 94
  virtual void OnDrawBackgroundFill(TLCDRAWINFO* record);                                            // 95
  // The handlers that end in Notify mostly take the control's raw record, while their
  // counterparts, such as OnRightButtonDown, take a point and a view item. The x and y of a
  // TLCNMITEM are screen coordinates, as the control converts them before sending, and its items
  // pointer is null when the event hit no item.
  virtual void OnRightButtonNotify(TLCNMITEM* record);                                               // 96
  virtual void OnLeftButtonUpNotify(TLCNMITEM* record);                                              // 97
  virtual void OnKeyNotify(TLCKEYINFO* record);                                                      // 98
  // The result counts: dragging over is one of the four events whose listener answer the control
  // passes back to its own code. The others are setting the cursor, asking for children and
  // measuring an item.
  virtual LRESULT OnDragOverNotify(TLCDRAGINFO* record);                                             // 99
  virtual void OnDropNotify(TLCDRAGINFO* record);                                                    // 100
  virtual void OnLeftButtonDownNotify(TLCNMITEM* record);                                            // 101
  // Asked when the control runs with TLCS_ASKCHILDREN. The answer then replaces the control's own
  // child count, so nonzero for an element without children still makes it count as a parent, and
  // 0 makes an element with children count as a leaf.
  virtual LRESULT QueryMayHaveChildren(HTLITEM element);                                             // 102
  // The element is already marked expanded when this arrives. A single expand reports at once; a
  // recursive one finishes the whole subtree first and then reports the elements one after the
  // other. With TLCS_ASKCHILDREN the element may still have no children at this point.
  virtual void OnExpandNotify(TLCNMITEM* record);                                                    // 103
  // Also arrives when the control was told to drop an element's children, and by then they are
  // deleted. A handler must therefore not expect to find the children that were there before the
  // collapse.
  virtual void OnCollapseNotify(TLCNMITEM* record);                                                  // 104
  // The record is the header control's own HDN_ITEMCLICKW notification, passed on unchanged. It
  // can be read as an NMHEADER to learn the clicked column.
  virtual void OnHeaderClick(NMHDR* record);                                                         // 105
  virtual void OnDoubleClickNotify(TLCNMITEM* record);                                               // 106
  virtual void OnDeleteRequestNotify(TLCDRAGINFO* record);                                           // 107
  // The record is the one TLCDRAGINFO the control keeps and reuses for later events. Its items
  // pointer leads into a list that the control rebuilds, so anything needed after the call has to
  // be copied.
  virtual void OnContentChangedNotify(TLCDRAGINFO* record);                                          // 108
  virtual void OnScrolled(TLCSCROLLINFO* record);                                                    // 109
  virtual LRESULT OnWheelNotify(UINT keyFlags, short delta, POINT screen);                           // 110
  virtual void OnMouseEvent(TLCMOUSEINFO* record);                                                   // 111
  virtual CMenu* GetColumnMenu();                                                                    // 112
  virtual void SortByHeaderColumn(NMHDR* record);                                                    // 113
  virtual void CreateDropContainer(TLCDRAGINFO* record);                                             // 114
  virtual void ReleaseDropContainer();                                                               // 115

  // ---- non-virtual ----
  HWND GetViewHwnd() const;
  int GetSelectedCount() const;
  CWnd* GetNotifyWindow() const;
  // The window is referred to, not owned. Whoever sets it must reset it, for instance to null,
  // before that CWnd goes away.
  void SetNotifyWindow(CWnd* window) { m_pNotifyWnd = window; }
  void SetSelectionSync(bool on);
  // Only stores the rule for later check operations. Check marks that are already set stay as they
  // are, so a caller that wants existing marks brought into line has to set them again.
  void SetHierarchicalChecks(bool on) { m_hierarchicalCheck = on; }
  void SetClickMode(int mode) { m_clickMode = mode; }
  void SetNoSortOnExpand(bool on) { m_noSortOnExpand = on; }
  void SetHasFocus(int active);
  void SetHotItem(COV_OVTLCViewItem* item);
  // The item leaves the box (the view tells this for each item of an
  // unlinked or deleted subtree): it is no longer the hot or hovered item.
  void ForgetItem(COV_OVTLCViewItem* item);
  // May be null, and becomes null when the hot item leaves the box. Ask again after any deletion
  // instead of keeping the pointer.
  COV_OVTLCViewItem* GetHotItem() const { return m_pHotItem; }
  void SetSortColumnById(int column, int direction, int reset);
  bool HitTestColumn(int x, int* column, RECT* rect);
  // The column menu at a screen point over the header (GetColumnMenu's entries
  // renumbered 1026, 1027, ...); false without a menu.
  bool ShowColumnMenu(POINT point);
  // Who opens the column menu: given the prepared menu, the screen point and
  // this list box, it returns the chosen command (0: none), which the list
  // box then carries out. Unset, the menu is the system's, tracked here with
  // its commands sent to the list box. The program installs one that shows
  // the skin's menu.
  using ColumnMenuTracker = std::function<UINT(CMenu* menu, POINT screen, CWnd* listbox)>;
  // Static, so one tracker serves every list box of the process. Installing another replaces it
  // for all of them; the CWnd passed to the tracker tells which list box is asking.
  static void SetColumnMenuTracker(ColumnMenuTracker tracker);
  COV_OVTLCViewItem* FindInsertPosition(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent);
  void SetParentWindow(CWnd* window);
  COV_OVTLCView* GetView() const { return m_pView; }
  int GetControlId() const { return m_id; }
  int GetSortColumn() const { return m_sortColumn; }
  bool IsSortDescending() const { return m_sortDescending; }
  COV_OVTLCDropContainer* GetDropContainer() const { return m_pDrop; }
  // Static like the flag behind it: suppressing dragging for one list box suppresses it for the
  // others as well, until the flag is cleared again.
  static bool IsDragSuppressed();
  // The drag-suppressed flag shared by all list boxes of the process.
  static bool& DragSuppressedFlag();

  // ---- the control's listener route (TLCS2_LISTENERS) ----
  LRESULT OnDragOver(COV_Sender&, TLCDRAGINFO* r) override { return OnDragOverNotify(r); }
  void OnDrop(COV_Sender&, TLCDRAGINFO* r) override { OnDropNotify(r); }
  void OnLButtonDown(COV_Sender&, TLCNMITEM* r) override { OnLeftButtonDownNotify(r); }
  void OnRButtonDown(COV_Sender&, TLCNMITEM* r) override { OnRightButtonNotify(r); }
  void OnLButtonUp(COV_Sender&, TLCNMITEM* r) override { OnLeftButtonUpNotify(r); }
  void OnRButtonUp(COV_Sender&, TLCNMITEM* r) override;
  void OnLButtonDblClk(COV_Sender&, TLCNMITEM* r) override { OnDoubleClickNotify(r); }
  void OnItemCollapsed(COV_Sender&, TLCNMITEM* r) override { OnCollapseNotify(r); }
  void OnItemExpanded(COV_Sender&, TLCNMITEM* r) override { OnExpandNotify(r); }
  // Kind 0 stops here, so an override of OnSelectionChanged does not see it from the listener
  // route. Any other kind is passed on unchanged.
  void OnSelChanged(COV_Sender&, int kind) override {
    if (kind != 0) OnSelectionChanged(kind);
  }
  void OnContentChanged(COV_Sender&, TLCDRAGINFO* r) override { OnContentChangedNotify(r); }
  void OnDeleteRequest(COV_Sender&, TLCDRAGINFO* r) override { OnDeleteRequestNotify(r); }
  // OnBackgroundRequest returns an LRESULT, but this interface has no way to carry it back. A
  // handler that relies on its result being seen gets that only on the message route; the same
  // holds for OnDrawRequest in OnDrawItem below.
  void OnDrawBackground(COV_Sender&, TLCDRAWINFO* r) override { OnBackgroundRequest(r); }
  // Not a recursion: with a single argument the call picks the list box's own virtual operation of
  // the same name. OnMeasureItem, OnBeforePaint, OnAfterPaint and OnGetRegion below rely on the
  // same overload choice.
  void OnDrawBackgroundFill(COV_Sender&, TLCDRAWINFO* r) override { OnDrawBackgroundFill(r); }
  void OnDrawItem(COV_Sender&, TLCDRAWINFO* r) override { OnDrawRequest(r); }
  LRESULT OnSetCursor(COV_Sender&, POINT* p) override;
  LRESULT OnHasChildren(COV_Sender&, HTLITEM e) override { return QueryMayHaveChildren(e); }
  void OnKey(COV_Sender&, TLCKEYINFO* r) override { OnKeyNotify(r); }
  // Comes from the control's WM_SIZE handling, before the control has dropped its cached
  // background and shape. Work done here should not depend on those being up to date.
  void OnSized(COV_Sender&) override { OnLayoutChanged(); }
  LRESULT OnMeasureItem(COV_Sender&, TLCMEASUREINFO* r) override { return OnMeasureItem(r); }
  // The control sends 1 when it gains the keyboard focus and 0 when it loses it, which becomes the
  // bool of OnFocusChanged.
  void OnFocus(COV_Sender&, int data) override { OnFocusChanged(data != 0); }
  // For label edits the control fills the record differently from mouse events: value holds the
  // text pointer, value2 the item handle, while items is null and count is 0. The item must be
  // taken from value2.
  void OnEndLabelEdit(COV_Sender&, TLCNMITEM* r) override;
  void OnColumnClick(COV_Sender&, NMHDR* r) override { OnHeaderClick(r); }
  void OnHover(COV_Sender&, HTLITEM e) override;
  void OnBeforePaint(COV_Sender&) override { OnBeforePaint(); }
  void OnAfterPaint(COV_Sender&) override { OnAfterPaint(); }
  void OnGetRegion(COV_Sender&, CRgn* r) override { OnGetRegion(r); }
  // Filled like the record of a finished edit, with the item in value2, but value is 0 because a
  // cancelled edit delivers no text.
  void OnCancelLabelEdit(COV_Sender&, TLCNMITEM* r) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Made anew for each event. The control id travels with the pointer, so one listener attached to
  // several list boxes can tell them apart by number.
  COV_Sender Sender() { return COV_Sender(this, static_cast<UINT>(m_id)); }
  // Without a view no handle can be resolved and the answer is null. Handlers that can run before
  // a view is set, or after it is gone, have to expect that.
  COV_OVTLCViewItem* ItemOf(HTLITEM element) const { return m_pView ? m_pView->ItemOf(element) : nullptr; }
  COV_OVTLCViewItem* ItemAtScreen(int x, int y, POINT* client);
  void NotifyOwner(int code);
  void StopSlowClick();
  void SyncChecksToSelection();
  void Propagate(COV_OVTLCViewItem* item, bool checked, bool descend);
  void SortLevel(HTLITEM parent);
  bool Shift() const;
  bool Ctrl() const;
  void FireSelectionChanged(int kind);
  // An operation that may change the selection: the outermost one fires the
  // selection event once, unless a nested handler already did.
  void BeginSelectionChange();
  // Must be called once for each BeginSelectionChange, also on early returns. A missing call
  // leaves the depth above 0, and the outermost level, which fires the event, is then not reached
  // again.
  void EndSelectionChange(int kind);
  // How many bracketed operations are running. Two nested ones take it through 0, 1, 2, 1, 0, and
  // the event belongs to the step back to 0.
  int m_selectionDepth = 0;

  // The pointer that the inline helpers read. It is null until a view is set, which is why ItemOf
  // tests it on each call.
  COV_OVTLCView* m_pView = nullptr;
  int m_id = 0;
  COV_OVTLCView* m_pOwnView = nullptr;
  CMenu* m_pColumnMenu = nullptr;
  std::vector<UINT> m_columnMenuIds;
  int m_columnMenuCount = 0;
  POINT m_columnMenuPoint{0, 0};
  COV_OVTLCDropContainer* m_pDrop = nullptr;
  RECT m_dragStart{0, 0, 0, 0};
  // 0 means that no timer runs. That is unambiguous because SetTimer returns a nonzero id when it
  // succeeds; m_slowClickTimer can be read the same way.
  UINT_PTR m_autoScrollTimer = 0;
  HCURSOR m_dragCursor = nullptr;
  UINT m_dragCursorId = 0;
  // Not owned, like m_pHotItem. Both have to be cleared when their item leaves the box, since a
  // timer or mouse event that comes later would otherwise use a deleted object.
  COV_OVTLCViewItem* m_pHoverItem = nullptr;
  int m_hoverTicks = 0;
  bool m_checkFollowsSelection = false;
  bool m_mouseDownSelected = false;
  bool m_hierarchicalCheck = false;
  bool m_selectionNotified = false;
  UINT_PTR m_slowClickTimer = 0;
  POINT m_slowClickPoint{0, 0};
  COV_OVTLCViewItem* m_pHotItem = nullptr;
  int m_clickMode = 0;
  // Together with m_sortDescending this gives the state before any sort call: column 0, not
  // descending.
  int m_sortColumn = 0;
  bool m_sortDescending = false;
  bool m_temporarySort = false;
  bool m_noSortOnExpand = false;
  bool m_dragActive = false;
  // Null until SetNotifyWindow or other code of the class sets it, and not owned by the list box.
  CWnd* m_pNotifyWnd = nullptr;
  // Test seam: modifier keys as the next handler sees them (-1: ask the system).
 public:
  // The unset value is -1 because 0 is a setting of its own: no modifier key held. Set it back to
  // -1 after use, or the real keyboard stays ignored.
  int m_testKeys = -1;  // bit 1 Shift, bit 2 Ctrl
};
