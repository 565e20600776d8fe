#pragma once
// The base of every list and tree of the player: per-column controllers
// that draw, click and time a column's cells, the sort rule of all lists
// (folders first, then a per-column sort key), view modes and the big-icon
// size, list settings per list in the per-user program ini with defaults
// from the skin's "Surface.ini", the debounced selection notice (timer
// 1034), the deferred repaint queue (timer 1035), item lookup, and a
// process-wide list of live list boxes through which renamed or removed
// files leave every list. All of it runs on the GUI thread.

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "appgui/ClippingChildWnd.h"
#include "appgui/OvBaseListbox.h"
#include "foundation/OvString.h"

class CJorvoBaseListbox;
class CJorvoOVTLCView;
class CKavrelInfoColumnButton;
class CMVJorvoItem;
class CFileInfo;
class COV_Menu;
class CMVListboxAsyncWork;
class CKeyboardHandlerBase;
namespace OvCRM {
class OvIntegerMap;
}

// A column's cell controller. Every default forwards to the next controller
// of the chain and answers false (nothing done) at its end.
class ILBColumnController {
 public:
  explicit ILBColumnController(int parameter = 0) : m_nParameter(parameter) {}
  ILBColumnController(const ILBColumnController&) = delete;
  ILBColumnController& operator=(const ILBColumnController&) = delete;

  virtual ~ILBColumnController();
  virtual LONG AddRef();
  virtual LONG Release();
  virtual LONG GetRefCount() const { return m_nRefCount; }
  // True when the cell was drawn.
  virtual bool DrawCell(HDC dc, const RECT& cell, CMVJorvoItem* item, CJorvoBaseListbox* list);
  // True when the click was consumed (the list then does nothing else).
  virtual bool OnCellClick(POINT point, CMVJorvoItem* item, const RECT& cell, CJorvoBaseListbox* list);
  virtual bool OnCellHover(POINT point, CMVJorvoItem* item, const RECT& cell, CJorvoBaseListbox* list);
  // True when the timer was the controller's.
  virtual bool OnTimer(UINT_PTR id, CJorvoBaseListbox* list);
  virtual bool GetCellToolTip(POINT point, CMVJorvoItem* item, const RECT& cell, CJorvoBaseListbox* list,
                              OvOSAL::OvString& text);
  // Once per idle pass of the list.
  virtual void OnListReady(CJorvoBaseListbox* list);

  ILBColumnController* GetNext() const { return m_pNext; }
  // Takes a counted reference to `next` (null ends the chain).
  void SetNext(ILBColumnController* next);
  int GetParameter() const { return m_nParameter; }

 protected:
  std::atomic<LONG> m_nRefCount{0};
  ILBColumnController* m_pNext = nullptr;
  int m_nParameter;
};

// The tooltip window of a list (the program's tooltip); made on the first
// hover through the factory the tooltip code installs.
class IListToolTip {
 public:
  virtual ~IListToolTip() = default;
  // `text` carries the tooltip markup; `item` is the item's rectangle in
  // screen coordinates.
  virtual void Show(const wchar_t* text, const RECT& item, int option) = 0;
  virtual void Hide() = 0;
};

class CJorvoBaseListbox : public COvBaseListbox_Jorvo, public CClippingChildWnd {
 public:
  // View modes, as stored in the list settings.
  enum EViewMode {
    eModeSimpleList = 0, eModeDetailThumbs = 1, eModeThumbnails = 2, eModeThumbnailsNoText = 3,
    eModeFilmStrip = 4, eModeDetails = 5, eModeList = 6, eModeOther = 7
  };
  enum : UINT_PTR { eTimerSelectionNotify = 1034, eTimerDeferredRepaint = 1035, eTimerCoverTip = 1995 };

  CJorvoBaseListbox();
  ~CJorvoBaseListbox() override;

  // ---- creation ----
  // An invisible child window and a player view in `rect`; 0 on success,
  // otherwise the view's failure (the list then stays without view).
  int Create(CWnd* parent, int id, int left, int top, int right, int bottom) override;
  BOOL Attach(COV_OVTLCView* view, int id, CWnd* parent) override;
  CJorvoOVTLCView* GetJorvoView() const;

  // ---- column controllers ----
  bool SetColumnController(UINT kind, ILBColumnController* controller, bool inFront);
  // The similarity information column's icons, made with the list.
  CKavrelInfoColumnButton* GetInfoColumnButton() const { return m_pInfoColumnButton.get(); }
  bool GetColumnController(UINT kind, ILBColumnController** out);
  void RemoveColumnController(UINT kind, bool first);
  bool DrawCellByController(HDC dc, const RECT& rect, int kind, COV_OVTLCViewItem* item, UINT flags = 0);
  // The cell under a point of the view window: its column kind and rectangle.
  bool HitTestCell(POINT point, COV_OVTLCViewItem* item, int* kind, RECT* cell);
  // The item's rectangle in the view window's client coordinates.
  bool GetItemRectInView(COV_OVTLCViewItem* item, RECT* rect);
  virtual void OnCellClick(POINT point, COV_OVTLCViewItem* item);
  virtual void OnCellHover(POINT point, COV_OVTLCViewItem* item);
  POINT GetLastClickPoint() const { return m_lastClick; }

  // ---- items and lookup ----
  BOOL DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly) override;
  BOOL DeleteAllItems() override;
  // Items are counted: these release them instead of deleting them.
  BOOL DeleteItemAndObject(COV_OVTLCViewItem* item) override;
  BOOL DeleteChildren(COV_OVTLCViewItem* item) override;
  // Takes the item out of the view without releasing it.
  BOOL DetachItem(COV_OVTLCViewItem* item) { return COvBaseListbox_Jorvo::DeleteItem(item, true); }
  // Forgets the view element of every item, then empties the view.
  void ClearItemElements();
  // Repaints the item for flag 0; 0.
  int OnDeferredRepaintRequest(int flag, COV_OVTLCViewItem* item);
  void RemoveMissingItems(COV_OVTLCViewItem* parent);
  void MarkAllMissing(COV_OVTLCViewItem* parent);
  CMVJorvoItem* FindItem(const wchar_t* key, COV_OVTLCViewItem* start = nullptr);
  CMVJorvoItem* SelectItemByName(const wchar_t* key, bool select, bool focus, COV_OVTLCViewItem* start, bool notify);
  CFileInfo* GetFileInfoAt(int position, bool addRef);
  bool IsAcceptedItem(CFileInfo* record) const;
  void AddAcceptedId(UINT id) { m_acceptedIds.push_back(id); }
  // Calls OnItemRenamed on every live list box, in creation order.
  static void BroadcastItemRenamed(const wchar_t* oldKey, const wchar_t* newKey, int flags);
  // A file or folder got a new name or place (both paths), changed in place
  // (equal paths) or went away (no new path); flag 1 asks for a refresh, 4
  // marks folders. Every live list box hears it through OnFileChange, in
  // creation order; lists that go away meanwhile are skipped.
  static void NotifyFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags);
  static const std::vector<CJorvoBaseListbox*>& GetLiveListboxes();

  // ---- sorting and view ----
  int CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int kind, bool reverse) override;
  void SetSortColumn(int kind, bool reverse) override;
  bool IsViewVisible();
  SIZE GetThumbnailExtent();
  int GetViewType();
  void SetBackColor(COLORREF colour);
  bool GetTextArea() const { return m_textArea; }
  SIZE GetBigIconSize() const { return SIZE{m_bigIconWidth, m_bigIconHeight}; }
  // Adds a header column for the kind unless one shows it (1 when added).
  int SetColumnHeader(int kind, const wchar_t* text);
  // The kind's name in the sort statistics ("unknown" for others).
  static const wchar_t* GetSortStatisticName(int kind);
  // The usage statistics of sorting ("Sorting" of the interface section).
  static OvCRM::OvIntegerMap& SortStatistics();
  // Reads "MainScreenListboxBg" (default -1) of the per-user ini, section
  // `section` or "Main", into the main lists' background colour.
  static void LoadMainListBackground(const wchar_t* section);
  static COLORREF GetMainListBackground();
  // Formats the byte counts of the status text; the application connects
  // its own, by default the shell's short form.
  static std::function<OvOSAL::OvString(ULONGLONG)>& ByteSizeFormatter();

  // ---- timers, idle, notices ----
  void OnTimer(UINT_PTR id) override;
  void StartSelectionNotifyTimer(UINT delay);
  // Posts message 1376 with the control id to the notify window.
  void PostListChanged();
  void OnIdle();
  void QueueDeferredRepaint(CMVJorvoItem* item);
  // The asynchronous item work the derived list made (a counted reference;
  // null: none). It is detached when the window goes.
  void SetAsyncWork(CMVListboxAsyncWork* work);
  CMVListboxAsyncWork* GetAsyncWork() const { return m_pAsyncWork; }
  // Asks the item work to run; 0 without one.
  int KickAsyncWork();
  size_t GetDeferredRepaintCount() const { return m_deferred.size(); }
  bool IsPendingWork() const { return m_pendingWork; }

  // ---- header menus, hovering, keys ----
  // Checks the sort command of the sort column ("absteigend" when reverse)
  // and takes "Manuell" out.
  virtual void PrepareSortMenu(CMenu* menu);
  // Checks the view-menu command of the current view mode.
  virtual void CheckViewModeMenu(CMenu* menu);
  // The command of a view mode, 0 for none; the sort command of a kind, 0
  // for none.
  static UINT GetViewModeCommand(int mode);
  static UINT GetSortCommand(int kind);
  // A header-menu column command: removes a shown column (from position 2
  // on), else inserts one at the header column under the last click.
  void OnColumnMenuCommand(UINT command) override;
  // The editable cell under the mouse in the detail views.
  virtual void OnItemHover(COV_OVTLCViewItem* item, POINT point);
  virtual void OnEditableCellHover(int, COV_OVTLCViewItem*, const RECT&) {}
  void OnMouseMove(POINT screen) override;
  // The cover tip: the file record whose cover the point of the view
  // window rests on (the album column of a file item), or null.
  virtual CFileInfo* GetCoverTipRecord(POINT client, COV_OVTLCViewItem* item);
  void TrackCoverTip(POINT screen, POINT client, COV_OVTLCViewItem* item);
  void OnCoverTipTimer();
  void StopCoverTip();
  bool IsCoverTipTimerRunning() const { return m_coverTipTimer != 0; }
  // True when the character was used: the list's own search (restarts the
  // selection notice) or Enter (the default action).
  virtual bool OnCharKey(UINT character, UINT repeat, UINT flags);
  // Whether the list's incremental search takes the character; none here.
  virtual bool UsesSearchCharacter(UINT) { return false; }
  LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam) override;
  // The state icons of the view from skin image list 0 (0 clears them).
  virtual void SetStateIcons(bool enable);
  // Marked, insert-after and insert-before markers from skin image list 6.
  virtual void DrawDropMarkers(HDC dc, const RECT& rect, COV_OVTLCViewItem* item);
  void ScrollItemToTop(COV_OVTLCViewItem* item);
  // The film strip keeps the current item near its middle: +1 when the
  // next item is to be shown, -1 the previous one, 0 none.
  static int FilmStripStep(const RECT& item, const RECT& view);
  void OnScrolled(TLCSCROLLINFO* record) override;
  // The keyboard moves of the current item (by one, or by a row or page):
  // when the current item moved, the notify window hears it at once.
  COV_OVTLCViewItem* SelectAdjacentItem(bool backward, bool extend, bool skipUnselectable) override;
  COV_OVTLCViewItem* SelectPageItem(bool backward, bool extend, bool skipUnselectable) override;
  // The keyboard handler of the enclosing window: the notify window's (a
  // dialog's, or the window itself when it is one); through a splitter the
  // first dialog among its ancestors; null otherwise.
  virtual CKeyboardHandlerBase* GetKeyboardHandler();
  // Message 1361 of the list window; 0 here.
  virtual LRESULT OnListMessage1361(WPARAM, LPARAM) { return 0; }
  // Rows grow by a tenth in the details view with thumbnails.
  LRESULT OnMeasureItem(TLCMEASUREINFO* record) override;

  // ---- list-box base ----
  LRESULT DrawItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item) override;
  BOOL DrawColumn(HDC dc, const RECT& rect, int column, COV_OVTLCViewItem* item, UINT flags) override;
  void OnLeftButtonDown(POINT point, COV_OVTLCViewItem* item) override;
  void OnDestroy() override;
  void ExcludeFromClip(CDC* dc, CWnd* parentWindow) override;
  // A drag's items: a CJorvoDropContainer, which holds the player items.
  void CreateDropContainer(TLCDRAGINFO* record) override;

  // ---- the player's own virtual operations ----
  virtual bool GetItemStatistics(int* folders, int* files, int* selectedFiles, ULONGLONG* totalSize,
                                 ULONGLONG* selectedSize, ULONGLONG* totalLength);
  virtual OvOSAL::OvString FormatStatusText(bool withSelection, bool withFolders, bool withCurrent, bool withLength);
  // Section null or empty: "LISTBOX_%ld" of the control id.
  virtual void LoadListSettings(const wchar_t* section = nullptr, const wchar_t* prefix = nullptr);
  virtual void SaveListSettings(const wchar_t* section = nullptr, const wchar_t* prefix = nullptr);
  virtual LONG AddRef();
  virtual LONG Release();
  virtual void SetViewType(int type);
  virtual void SetBigIconSize(int width, int height);
  virtual void RunDefaultAction();
  virtual void SetViewMode(int mode);
  virtual int GetViewMode();
  virtual CMVJorvoItem* FindItemByFileId(int id, COV_OVTLCViewItem* start = nullptr);
  virtual CMVJorvoItem* FindItemInTree(const wchar_t* key, DWORD volumeId, COV_OVTLCViewItem* start = nullptr);
  virtual int OnItemRenamed(const wchar_t* oldKey, const wchar_t* newKey, int flags);
  // A list's own answer to a file change: the item of the old path follows
  // as OnItemRenamed has it (refreshed in place, else it leaves the list);
  // a refresh request changes nothing here.
  virtual void OnFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags);
  virtual int OnCellDrawn(HDC, const RECT&, int, COV_OVTLCViewItem*) { return 1; }
  virtual void RemoveMissingItemsAndNotify();
  virtual void StartDeferredWork();
  // Where a list stands in the player: the active playlist is told here.
  virtual void ActivateAsPlaylist() {}

  // Hovering an item shows its tip (a cell's controller may supply it in
  // the detail views); null hides it.
  void OnHover(COV_OVTLCViewItem* item) override;
  static std::function<IListToolTip*(CJorvoBaseListbox*)>& ToolTipFactory();
  IListToolTip* GetToolTip() const { return m_pToolTip.get(); }

  // The volume id (the volume serial) of a file-system path's drive; the
  // file-system manager connects it (until then 0).
  static std::function<DWORD(const wchar_t*)>& VolumeIdOfPath();
  // Registers the controllers of other subsystems (the empty-tag markers)
  // with each new list box.
  static std::function<void(CJorvoBaseListbox*)>& ControllerRegistrar();
  // The skin's "Surface.ini" the settings fall back to.
  static OvOSAL::OvString GetSkinSettingsFile();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The cursor in the view window's client coordinates.
  virtual bool GetCursorInView(POINT* point);
  void DeleteItemTree(COV_OVTLCViewItem* item);
  bool RemoveMissingIn(COV_OVTLCViewItem* parent);
  CMVJorvoItem* FindInTree(COV_OVTLCViewItem* start, const std::function<bool(CMVJorvoItem*)>& match);
  void DrainDeferredRepaints();
  void KillListTimer(UINT_PTR& timer, UINT_PTR id);
  // The first visible ancestor-or-self chain walk of GetItemStatistics.
  void CountItems(COV_OVTLCViewItem* first, int* folders, int* files, int* selectedFiles, ULONGLONG* totalSize,
                  ULONGLONG* selectedSize, ULONGLONG* totalLength);

  std::vector<UINT> m_acceptedIds;
  OvOSAL::OvString m_settingsSection;
  OvOSAL::OvString m_settingsPrefix;
  POINT m_lastClick{0, 0};
  std::deque<CMVJorvoItem*> m_deferred;  // counted
  int m_hoverDelay = 1000;
  int m_bigIconWidth = 100;
  int m_bigIconHeight = 100;
  std::map<UINT, ILBColumnController*> m_controllers;  // counted
  std::unique_ptr<CKavrelInfoColumnButton> m_pInfoColumnButton;
  bool m_pendingWork = true;
  bool m_textArea = true;
  bool m_sortChildren = true;
  int m_editableHoverKind = -1;
  COV_OVTLCViewItem* m_pEditableHoverItem = nullptr;
  UINT_PTR m_selectionTimer = 0;
  UINT_PTR m_repaintTimer = 0;
  UINT_PTR m_coverTipTimer = 0;
  // Compared only, never followed: the item may be gone meanwhile.
  const COV_OVTLCViewItem* m_pCoverTipItem = nullptr;
  POINT m_coverTipPoint{-1, -1};
  std::atomic<LONG> m_nRefCount{0};
  bool m_removalDone = false;
  CJorvoOVTLCView* m_pJorvoView = nullptr;  // owned when created here
  CMVListboxAsyncWork* m_pAsyncWork = nullptr;  // counted
  std::unique_ptr<IListToolTip> m_pToolTip;
};
