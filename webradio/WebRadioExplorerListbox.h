#pragma once
// CWebRadioExplorerListbox: the station browser (list 2962). It shows one
// folder of the station manager at a time, folders first; its column
// layout is the derived list's (CStationListbox, StationListbox.h). A
// double click on a folder opens it, on
// a station it tells the notify window (WM_COMMAND with code 2). Listeners
// (IWebRadioExplorerListbox) hear which folder is shown. Its list settings
// live in section "WEBRADIOLISTVIEW" whatever section it is given.

#include <map>
#include <memory>
#include <vector>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/OvDragDrop.h"
#include "appgui/OvDropTarget.h"
#include "conversion/WebRadioStream.h"
#include "webradio/ui/WebRadioOptions.h"

class CWebRadioExplorerListbox;
class CImageList;

// The pin column's icons: the four of skin image list 18 (not pinned,
// pinned, not pinned under the mouse, a spare), drawn centred in the cell;
// an image list of another count gives none (the column stays empty).
class CPinFlagColumnButton {
 public:
  static constexpr int kImageList = 18, kIconCount = 4;
  enum : int { eNotPinned = 0, ePinned = 1, eHover = 2 };
  CPinFlagColumnButton();  // from the skin's image list
  explicit CPinFlagColumnButton(CImageList* images);
  ~CPinFlagColumnButton();
  CPinFlagColumnButton(const CPinFlagColumnButton&) = delete;
  CPinFlagColumnButton& operator=(const CPinFlagColumnButton&) = delete;
  bool HasIcons() const { return m_icons[0] != nullptr; }
  const RECT& GetIconRect() const { return m_rcIcon; }
  // Draws icon `index` centred in the cell; false without it.
  bool Draw(HDC dc, int index, const RECT& cell) const;

 private:
  HICON m_icons[kIconCount] = {};
  RECT m_rcIcon{0, 0, 0, 0};
};

class CWebRadioExplorerListboxItem : public CMVJorvoItem {
 public:
  // The columns the rows tell: title, stream address, genre, format name
  // and rate (the text columns; a folder tells only its title), then the
  // meta information, reliability, website and pin columns, drawn as icons.
  // The kinds are the ones stored list layouts hold.
  enum : int {
    eColName = 41, eColFormat = 12, eColAddress = 44, eColGenre = 2904, eColRate = 2905,
    eColMeta = 2906, eColReliability = 2907, eColWebsite = 2908, eColPin = 2909
  };
  // The rate column's text: "%i kBit" of the rate in kbit/s (a rate above
  // 1000 read as bit/s).
  static std::wstring RateText(int bitRate);
  explicit CWebRadioExplorerListboxItem(const CRadioDef& definition, CWebRadioExplorerListbox* list = nullptr);
  // The ".." row of the folder shown (`folder`): it reads "..", leads to
  // the folder's parent (the top level for a top folder) and is a folder
  // row that is never deleted, copied, dragged or edited.
  static CWebRadioExplorerListboxItem* MakeParentLink(const CRadioDef& folder, CWebRadioExplorerListbox* list);
  static constexpr const wchar_t* kParentLinkText = L"..";
  const CRadioDef& GetDefinition() const { return m_def; }
  CRadioDef& Definition() { return m_def; }
  bool IsFolder() const { return m_parentLink || m_def.kind == CRadioDef::eKindFolder; }
  bool IsParentLink() const { return m_parentLink; }
  // The row's title: ".." for the parent link, else the entry's name.
  std::wstring GetTitle() const { return m_parentLink ? std::wstring(kParentLinkText) : m_def.name; }
  bool IsPinned() const { return m_def.pinFlag != 0; }
  bool GetColumnText(int kind, wchar_t* buffer, int size) override;
  // The meta information column "1"/"0", the reliability "%05i", the
  // website its address, the pin column "1"/"0", the rate "%05i" of its
  // kbit/s; the other columns their text.
  bool GetSortKey(int kind, wchar_t* buffer, int size) override;
  // The row's icon: a station's format icon (image list 3: 0 MP3, 1 OGG,
  // 2 WM), a folder's icon of image list 10 by its icon index (the
  // favourites' is 1); none without the image list.
  BOOL DrawIcon(HDC dc, int left, int top, int right, int bottom, UINT flags, RECT* out) override;
  // A station marked inactive (listed when the filter wants inactive ones)
  // is drawn in grey.
  bool GetTextColor(COLORREF* color) override;
  static constexpr COLORREF kInactiveColor = RGB(200, 200, 200);
  // Over the meta information, website or pin column that column's text;
  // elsewhere "Sender: <title>" or "Ordner: <title>".
  bool GetToolTipText(wchar_t* buffer, int size) override;

 private:
  CRadioDef m_def;
  CWebRadioExplorerListbox* m_list = nullptr;
  bool m_parentLink = false;
};

// The tool tips of the icon columns.
extern const wchar_t* const kStationTipMeta;
extern const wchar_t* const kStationTipNoMeta;
extern const wchar_t* const kStationTipWebsite;
extern const wchar_t* const kStationTipPin;

// What the station dialog asks of the list it was opened from: the list
// moves its selection one row down (next) or up and gives the entry of the
// new row; false (nothing given, the selection kept) at either end.
class IWebRadioStationDlg {
 public:
  virtual ~IWebRadioStationDlg() = default;
  virtual bool GetNeighbourStation(bool next, CRadioDef* station) = 0;
};

class IWebRadioExplorerListbox {
 public:
  virtual ~IWebRadioExplorerListbox() = default;
  // The list now shows this folder (GUID_NULL: the root).
  virtual void OnFolderShown(const GUID& folder) = 0;
};

class CWebRadioExplorerListbox : public CJorvoBaseListbox, public IWebRadioStationDlg {
 public:
  static constexpr int kListId = 2962;
  // The clipboard format of cut and copied stations and folders: the XML
  // text of the clipboard folder, in the station-list file's form.
  static constexpr const wchar_t* kClipboardFormatName = L"jorvo WebRadio";
  static UINT ClipboardFormat();
  // The context menu's own commands (the others go to the main window).
  enum : UINT { kCmdCut = 57635, kCmdCopy = 57634, kCmdPaste = 57637, kCmdSelectAll = 57642 };
  // The main window's "Löschen..." (it asks, then DeleteSelected).
  static constexpr UINT kCmdDelete = 35196;
  // The main window's "Webseite aufrufen" (the focused station's website).
  static constexpr UINT kCmdOpenWebsite = 32606;
  CWebRadioExplorerListbox() = default;
  ~CWebRadioExplorerListbox() override;

  // Creates the list with its column layout (AddColumns) and shows the
  // root folder.
  int Create(CWnd* parent, int id, int left, int top, int right, int bottom) override;
  void LoadListSettings(const wchar_t* section = nullptr, const wchar_t* prefix = nullptr) override;
  void SaveListSettings(const wchar_t* section = nullptr, const wchar_t* prefix = nullptr) override;

  // Whether the browser's filter of the options lets the station show:
  // folders always; a station not marked inactive unless inactive ones are
  // wanted, its rate in kbit/s (a rate above 1000 read as bit/s) not below
  // a set lowest nor above a set highest, its format in a non-empty format
  // list.
  static bool PassesFilter(const CRadioDef& entry, const CWebRadioOptions& options);

  // Shows the folder's entries that pass the live options' filter, below
  // a ".." row when the folder is not the top level.
  void ShowFolder(const GUID& folder);
  // The top level: the favourites, the played stations' folders, the
  // root's folders and stations (no ".." row).
  void ShowTopLevel() { ShowFolder(GUID{}); }
  // The folder when it exists, else the top level.
  void ShowFolderOrTop(const GUID& folder);
  // Shows the folder again from the station manager, the selection kept.
  void Refresh();
  // The ".." row's way: one folder up with the folder left selected; false
  // at the top level.
  bool FolderUp();
  // The ".." row of the folder shown; null at the top level.
  CWebRadioExplorerListboxItem* GetParentLinkRow();
  // Double click or Enter on a row: a folder row shows that folder, the
  // ".." row the folder's parent (the folder it came from selected), a
  // station row tells the notify window (the main window plays it).
  void OpenRow(CWebRadioExplorerListboxItem* row);
  const GUID& GetCurrentFolder() const { return m_folder; }

  // Shows the entry's folder and selects and focuses it; false when the
  // manager has no such entry.
  bool SelectStation(const GUID& station);
  // The same inside the given folder; false when the station is not in it.
  bool SelectStationInFolder(const GUID& station, const GUID& folder);
  bool SelectStationByName(const wchar_t* name);

  // The focused entry, else the first selected one; null without.
  CWebRadioExplorerListboxItem* GetFocusedEntry();
  std::vector<CWebRadioExplorerListboxItem*> GetSelectedEntries();
  // The favourites folder or an entry inside it.
  bool IsFavouritesFolder(const GUID& guid);
  // Deletes the selected entries from the station manager; the count.
  int DeleteSelectedStations() { return DeleteSelected(true); }
  // Takes the selected rows out of the list (the favourites folder's row
  // stays); with `fromTree` their stations and folders (with everything in
  // them) go from the station manager too. Then the first unselected
  // station after the first selected row is selected, else the nearest one
  // before it, else the first unselected folder after it. The count of
  // rows taken out.
  int DeleteSelected(bool fromTree);
  bool IsDeletingFromTree() const { return DeleteFromTree; }

  // Entries whose level is below it are not listed (default 0).
  void SetMinimumLevel(int level) { MinimumLevel = level; }
  int GetMinimumLevel() const { return MinimumLevel; }
  // A click on a station's pin cell: its pin flag turns (kept by the
  // station manager) and the rows are sorted again; false for a folder.
  bool TogglePin(CWebRadioExplorerListboxItem* row);
  // The column kind under the mouse (-1 outside the rows).
  int GetHoverColumn() const { return m_hoverKind; }
  CWebRadioExplorerListboxItem* GetHoverRow() const { return m_hoverRow; }
  // Draws one of the icon columns' cells (the column controller's work);
  // false for other columns.
  bool DrawStationCell(HDC dc, const RECT& cell, int kind, CWebRadioExplorerListboxItem* row);
  // An image list's icon (0 MP3, 1 OGG, 2 WM, 8 meta, 10/11 website, 18
  // new of list 3; the reliability steps of list 9; the folders of list
  // 10), made once; null without it.
  HICON GetSkinIcon(int list, int index);
  int GetSkinIconCount(int list);
  void OnCellClick(POINT point, COV_OVTLCViewItem* item) override;
  void OnCellHover(POINT point, COV_OVTLCViewItem* item) override;

  // Only folders are listed (the station picker's folder choice).
  void SetFoldersOnly(bool only) { FoldersOnly = only; }
  bool IsFoldersOnly() const { return FoldersOnly; }

  // The row that shows the entry (never the ".." row), or null.
  CWebRadioExplorerListboxItem* FindRowOf(const GUID& guid);
  // The first row of that title ("..": the parent link), or null.
  CWebRadioExplorerListboxItem* FindRowByTitle(const std::wstring& title);
  // Selects, focuses and shows the row; false without one.
  bool SelectRowOf(const GUID& guid);
  // Shows the folder (the root when it is no folder the manager has) and
  // selects the item's row in it.
  bool GoToFolder(const GUID& folder, const GUID& item);
  // A folder is shown itself, a station in its folder with its row selected.
  bool GoToStation(const GUID& guid);
  // An entry's path: the folder names from the root down and its own name,
  // each after a "/" (a name holding "/" between double quotes); the
  // favourites' entries start with "/Favoriten". Empty for an unknown entry.
  static std::wstring GetPath(const GUID& guid);
  // Looks the path up (below the favourites folder when it names it, else
  // below the root) and selects the entry in its folder; false (the list
  // unchanged) when nothing is found.
  bool GoToPath(const std::wstring& path);

  // Cut or copy of the selected rows into the clipboard folder, then its
  // XML text onto the clipboard in `format`. A cut takes the stations and
  // folders out of the station manager (the favourites folder stays).
  // False (a message said why) when the clipboard could not be opened,
  // emptied or written.
  bool CutOrCopy(UINT format, bool cut);
  // Pastes the clipboard's stations and folders (the clipboard's own text
  // when it holds the format, else the clipboard folder) into the folder
  // shown: an entry whose namesake (name without regard to case and the
  // same rate) is there already is left out; a station or folder whose
  // identifier is free keeps it (a cut one comes back as itself), others
  // are copies with new identifiers, a station's copy linked to it. The
  // clipboard keeps its content. The count pasted.
  int Paste();
  // The clipboard folder's entries (the top ones without parent).
  static std::vector<CRadioDef> GetClipboardFolder();
  static void ClearClipboardFolder();

  // "Eigenschaften...": the station dialog for the focused row, "<<" and
  // ">>" stepping through this list; the list shows what was stored. False
  // without a row or after "Abbrechen".
  bool ShowProperties();
  // "Neue Station...": an empty station in the station dialog; after OK it
  // joins the folder shown, selected, and the user is asked whether to offer
  // it to everyone (Yes: the main window's 32614). False after "Abbrechen".
  bool NewStation();
  // How the station dialog runs (IDOK or IDCANCEL, the station as stored);
  // tests install another.
  using StationDialogRunner = int (*)(CRadioDef& station, IWebRadioStationDlg* list, CWnd* parent);
  static void SetStationDialogRunner(StationDialogRunner runner);

  // Sorting by a column: the favourites folder's row first, folders before
  // stations, then the column's keys; a descending sort turns each of these
  // round.
  int CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int kind, bool reverse) override;

  // ---- IWebRadioStationDlg ----
  bool GetNeighbourStation(bool next, CRadioDef* station) override;

  // ---- keyboard target: 1 cut, 2 copy, 3 paste, 4 and 5 the main
  // window's "Löschen..." (which asks first), 6 all ----
  bool OnTargetAction(UINT key, UINT repeat, UINT flags, BOOL pressed, int action) override;
  // The menu of the station commands at the point (screen coordinates):
  // cut, copy, paste and select all run here, the others go to the main
  // window as WM_COMMAND.
  bool OnContextMenu(POINT point) override;
  // Builds the context menu for the clicked row (null: no row).
  void BuildContextMenu(CMenu& menu, CWebRadioExplorerListboxItem* clicked);
  // Runs one of the menu's commands; false for one that is not the list's.
  bool RunCommand(UINT command);
  // How the menu is shown; tests install one that picks an entry.
  using MenuRunner = UINT (*)(CMenu& menu, CWnd* owner, POINT screen);
  static void SetMenuRunner(MenuRunner runner);
  // Copies the focused station into the favourites folder.
  bool AddToFavourites();
  // A new folder "Neuer Ordner" (numbered when the name is taken) in the
  // shown folder, selected; false when it could not be made.
  bool NewFolder();

  // The drag of the selected stations (folders stay): the program's data
  // source with this list as provider and a copy of each station's
  // definition as element; null without a station. The caller releases it
  // (ExternalRelease).
  COvDataSource* MakeDragSource();
  bool GetDragDataObject(COvDataObject_Jorvo** data, int argument) override;
  // The list's own stations dragged onto one of its folder rows move into
  // that folder; other data and other places are refused.
  HRESULT GetDropEffect(IDataObject* data, POINT pt, COV_OVTLCViewItem* item, DWORD keyState, int reserved,
                        DROPEFFECT* effect) override;
  int OnDropData(IDataObject* data, POINT pt, COV_OVTLCViewItem* item) override;

  void AddListboxListener(IWebRadioExplorerListbox* listener);
  void RemoveListboxListener(IWebRadioExplorerListbox* listener);

 protected:
  void OnItemDblClick(COV_OVTLCViewItem* item, POINT point) override;
  // The column layout, set once the view exists (after the stored list
  // settings are read): the browser alone adds none.
  virtual void AddColumns() {}

 private:
  void Fill(const GUID& focus);
  CWebRadioExplorerListboxItem* FindRow(const GUID& guid) { return FindRowOf(guid); }
  std::vector<CWebRadioExplorerListboxItem*> Rows();

  GUID m_folder{};
  int MinimumLevel = 0;
  int m_hoverKind = -1;
  CWebRadioExplorerListboxItem* m_hoverRow = nullptr;
  std::unique_ptr<CPinFlagColumnButton> m_pinButton;
  std::map<int, std::vector<HICON>> m_skinIcons;
  bool FoldersOnly = false;
  bool DeleteFromTree = false;
  std::vector<IWebRadioExplorerListbox*> m_listeners;
};
