#pragma once
// CExplorerListBox: the file-system browser of the explorer page (list id
// 2950). It shows one place at a time: a folder with its sub-folders and
// the media files the program handles, the drive list, or one of the other
// pseudo places ("wrkhistlist\", "UNC_ROOT\", "database\"), and goes up
// and down between them. Every successful change of place replaces the
// list's browse state and tells the list's listeners.
//
// GUI thread only. The change-in-progress flag is shared by all explorer
// lists of the process: a change started while another one fills its list
// (for example from a listener) fails at once.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/RegistrySettings.h"
#include "config/SettingsEnums.h"
#include "foundation/UNCConnection.h"
#include "foundation/OvString.h"
#include "foundation/ListenerAccu.h"
#include "views/lists/ExplorerTiles.h"
#include "views/lists/FilesListboxPlayable.h"

class CBrowseFileInfo;
class CExplorerListBox;
class CFileInfo;
namespace ovdba {
class CDBAccess;
}
class COV_OVTLCViewItem;

class IExplorerListboxListener {
 public:
  virtual ~IExplorerListboxListener() = default;
  virtual void OnBrowseStateChanged(CExplorerListBox*, CBrowseFileInfo*) {}
  virtual void OnExplorerValue(CExplorerListBox*, int) {}
  virtual void OnExplorerNotice(CExplorerListBox*) {}
  virtual void OnExplorerItemRemoved(CExplorerListBox*, bool /*wasSelected*/) {}
  // Clearing `goOn` vetoes the change; the list stays as it is.
  virtual void OnBeforeChangeDirectory(CExplorerListBox*, const wchar_t* /*path*/, bool& /*goOn*/) {}
  virtual void OnDirectoryChanged(CExplorerListBox*) {}
};

class CExplorerListBox : public CFilesListboxPlayable, public IRegistryListener, public IUNCConnectionMgr {
 public:
  using eShowParentItem = EExplorerShowParentItem;
  static constexpr int kListId = 2950;
  // Navigation flags.
  enum : DWORD { eFoldersOnly = 0x4000, eAttributeFilter = 0x8000, eOpenDriveList = 0xC000 };
  // Pseudo places.
  static constexpr const wchar_t* kDriveList = L"DRIVELIST\\";
  static constexpr const wchar_t* kWorkHistory = L"wrkhistlist\\";
  static constexpr const wchar_t* kNetworkRoot = L"UNC_ROOT\\";
  static constexpr const wchar_t* kDatabase = L"database\\";
  static constexpr const wchar_t* kUPnP = L"upnp://";
  // The parent entry's name.
  static constexpr const wchar_t* kParentName = L"[..]";

  CExplorerListBox();
  ~CExplorerListBox() override;

  // The explorer's file-list dialog makes its list here, and the copy-to
  // dialog starts in the explorer's start folder.
  static void Connect();

  // ---- places ----
  // Fills the list for `path` (a folder, a playlist file or a pseudo
  // place); false when a listener vetoed, another change is running or the
  // place cannot be read.
  virtual bool ChangeDirectory(const wchar_t* path, DWORD flags, COV_OVTLCViewItem* parent,
                               const wchar_t* target = nullptr);
  // Goes to `path`, selects the first item and scrolls it into view.
  virtual bool Navigate(const wchar_t* path, DWORD flags, COV_OVTLCViewItem* item = nullptr);
  // As Navigate with the stored flags; a separator is added unless the text
  // names a playlist file.
  virtual bool NavigateToText(const wchar_t* text, COV_OVTLCViewItem* item = nullptr);
  // One level up: the parent folder, the drive list above a drive root,
  // the network root above a share root; the folder that was left becomes
  // the selected item.
  virtual bool GoUp();
  // Opens the current place again, keeping the selected rows and the focus
  // row where their files are still there.
  virtual void RefreshKeepingSelection();
  bool IsExplorerList() const override { return true; }
  void RefreshAfterAlbumLookup() override { RefreshKeepingSelection(); }
  // Opens a folder item (the parent item "[..]" included).
  virtual bool OpenFolderItem(CMVJorvoItem* item);
  // Goes to the record's path with the stored flags.
  bool NavigateToRecord(CFileInfo* record, COV_OVTLCViewItem* item = nullptr);
  // 1 for the drive list, 4 for the UPnP place, else the drive type of the
  // current path's root.
  int GetDriveType() const;
  // Double click or Enter.
  virtual void OnItemActivated(CMVJorvoItem* item);

  // Makes and inserts the item of a record; null when none is made.
  virtual CMVJorvoItem* AddItem(CFileInfo* record, COV_OVTLCViewItem* parent, bool sorted);
  using CFilesListboxPlayable::AddItem;

  OvOSAL::OvString GetCurrentPathText() const { return OvOSAL::OvString(m_currentPath.c_str()); }
  void SetCurrentPathText(const wchar_t* text) { m_currentPath = text != nullptr ? text : L""; }
  // "Arbeitsplatz", "Verlauf", "Netzwerkpfade", else the path text.
  OvOSAL::OvString GetDisplayTitle() const;
  CBrowseFileInfo* GetBrowseState() const { return m_pBrowseState; }
  DWORD GetNavigationFlags() const { return m_dwFlags; }
  bool IsParentItemShown() const;
  bool IsOnCDDrive() const { return m_bOnCDDrive; }

  // The second character of the current path is ":" (no playlist shown).
  bool IsDrivePath() const;
  bool IsShowingDriveList() const { return IsDriveListPath(m_currentPath.c_str()); }
  bool IsDatabasePath() const;

  // ---- tests on texts ----
  static bool IsFileSystemPath(const wchar_t* path);
  static bool IsPlaylistFilePath(const wchar_t* path);
  static bool IsPlaylistFileRecord(const CFileInfo& record);
  static bool IsDriveListPath(const wchar_t* path);
  static bool IsWorkHistoryPath(const wchar_t* path);
  static bool IsNetworkRootPath(const wchar_t* path);
  static bool IsDriveRoot(const wchar_t* path);
  static bool IsDesktopFolder(const wchar_t* path);
  static bool IsAcceptedStartFolder(const wchar_t* path);
  // The media files a folder lists: a listable extension other than ".cda".
  static bool IsListedFile(const wchar_t* name);

  // ---- the start folder ([Explorer] "Path" of the per-user program ini) ----
  static OvOSAL::OvString GetStartFolder();
  static void SetStartFolder(const wchar_t* path);
  // Forgets the cached text (the next GetStartFolder reads the ini again).
  static void ForgetStartFolder();

  // The list's listeners, called in registration order under the list's
  // lock.
  void AddExplorerListener(IExplorerListboxListener* listener) { m_listeners.AddListener(listener); }
  void RemoveExplorerListener(IExplorerListboxListener* listener) { m_listeners.RemoveListener(listener); }

  // ---- list operations ----
  int CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int kind, bool reverse) override;
  void OnSettingChanged(CJorvoDRBase* setting) override;

  // ---- network shares (while the network root is shown) ----
  void OnShareAdded(const CUNCServerConnection& share) override;
  void OnShareRemoved(const CUNCServerConnection& share) override;

  // ---- the library view ("database\\") ----
  // Shows the library's files of a folder (a folder condition with bound
  // values on `connection`), at most `maxRows` rows (-1: no limit). Again
  // for the same folder it is incremental: known files keep their items,
  // files the library no longer has lose theirs. False when the query
  // cannot be run; the list then stays as it was.
  virtual bool ShowLibraryFolder(ovdba::CDBAccess* connection, const wchar_t* folderPath, int maxRows = -1);
  // The library view's refresh: at once when the last fill lies far enough
  // back (ten times its duration, at most 10 s), else timer 21 waits for
  // the rest of that time (at most 10 s).
  void ScheduleDatabaseRefresh();
  bool IsDatabaseRefreshWaiting() const { return m_bLibraryTimer; }
  void OnTimer(UINT_PTR id) override;
  // The item of a library file id in the library view; null for none.
  CMVJorvoItem* FindLibraryItem(int fileId) const;
  BOOL DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly) override;
  BOOL DeleteItemAndObject(COV_OVTLCViewItem* item) override;
  BOOL DeleteAllItems() override;

  // ---- commands ----
  // 35039 new folder, 35136 the folder of the selected file, select all
  // (the parent item stays unselected); others go to the file list.
  int OnCommand(UINT id) override;
  // The files list's states, then the explorer's: the library view, a
  // CD-ROM folder, drive paths and the network entries.
  void GetCommandStates(ContentViewCommandStates& states, int32_t offState) override;
  // Nothing on the drive list or with the parent item selected.
  void DeleteSelectedFiles(bool permanently) override;
  // Whether files dragged or put on the clipboard may go into the target
  // row's folder, else into the current folder, and how: files of another
  // list of the program are copied; the explorer's own files are moved on
  // their drive (copied with Ctrl) and copied to another drive (moved with
  // Shift). A folder row that takes them is marked as the drop target.
  // E_FAIL with no effect on the drive list, without a folder or without
  // file paths.
  HRESULT GetDropEffect(IDataObject* data, POINT pt, COV_OVTLCViewItem* item, DWORD keyState, int reserved,
                        DROPEFFECT* effect) override;
  // Files put on the clipboard (a copy, or a move after "Ausschneiden") go
  // into the target row's folder, else into the current folder; through the
  // program's transfer, whose file-change notices list them. 0 when nothing
  // went.
  int OnDropData(IDataObject* data, POINT pt, COV_OVTLCViewItem* item) override;
  // Entries of another part of the program that are no local files (a
  // portable player's rows) dropped on a local folder: that part installs
  // how they are copied there (a program path). With `copy` false it only
  // answers whether `data` carries such entries.
  using DeviceEntriesDrop = std::function<bool(IDataObject* data, const wchar_t* folder, bool copy)>;
  static DeviceEntriesDrop& DeviceEntriesDropper();
  // Backspace goes up one level.
  void OnKeyNotify(TLCKEYINFO* record) override;
  // A new folder in the current folder, named in the file-name dialog; the
  // typed name is made a single valid component. False when cancelled or
  // not created.
  virtual bool NewFolder();
  // Goes to the folder of the first selected file and selects the file.
  virtual bool ShowInExplorer();
  // A drive arrived or went away (its root, "X:\\").
  virtual void OnDeviceChange(const wchar_t* drivePath, bool arrived);

  // The places of the main window's work history, oldest first; the main
  // window connects it (until then the history is empty).
  static std::function<std::vector<OvOSAL::OvString>()>& WorkHistorySource();

  // ---- file changes ----
  // A file or folder changed on disk: `oldPath` empty for a new one,
  // `newPath` empty for a removed one; flags 1 refreshes everything.
  void OnFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) override;
  LONG AddRef() override { return CFilesListboxPlayable::AddRef(); }
  LONG Release() override { return CFilesListboxPlayable::Release(); }

  // ---- the cover form (view mode 1, details with thumbnails) ----
  // Every row a tile at its left (see ExplorerTiles.h), the row's columns
  // moved right of it; the other forms as the base list draws them.
  void SetViewMode(int mode) override;
  bool IsCoverForm();
  LRESULT DrawItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item) override;
  LRESULT OnMeasureItem(TLCMEASUREINFO* record) override;
  // Whether the row is an album's track below another of the same cover:
  // it shows no tile and keeps its height.
  bool SharesTileAbove(COV_OVTLCViewItem* item);
  // The row's tile in the list's client (empty outside the cover form).
  RECT GetTileRect(COV_OVTLCViewItem* item);
  CExplorerTileLoader& GetTileLoader();
  // Posted by the tile loader when tiles arrived.
  enum : UINT { WM_TILES_ARRIVED = WM_APP + 0x2951 };

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Lists the sub-folders of `path` (with a target path in list mode only
  // the one on the way to it); false when the folder cannot be read.
  bool AddDirs(const std::wstring& path, COV_OVTLCViewItem* parent, const wchar_t* target);
  void AddFilesInList(const std::wstring& path, DWORD flags, COV_OVTLCViewItem* parent);
  // At the root of a CD-ROM drive: the audio tracks of its disc, one
  // "TrackNN.cda" record each with the track's length and the disc's
  // CD-TEXT, in track order (the list sorts by path then).
  void AddCDTracks(const std::wstring& path, COV_OVTLCViewItem* parent);
  void AddDriveList(COV_OVTLCViewItem* parent);
  // The work history's places, newest first.
  void AddHistoryItems(COV_OVTLCViewItem* parent);
  void AddParentItem();
  // The stored shares of the connection manager, sorted.
  void AddNetworkRoot(COV_OVTLCViewItem* parent);
  CMVJorvoItem* AddShareItem(const CUNCServerConnection& share, COV_OVTLCViewItem* parent);
  // A folder's item from its record on disk, sorted below `parent`.
  CMVJorvoItem* AddFolderItem(const wchar_t* folderPath, COV_OVTLCViewItem* parent);
  // A sub-folder that AddDirs found, with the attributes of its directory
  // entry (a linked folder carries FILE_ATTRIBUTE_REPARSE_POINT).
  virtual CMVJorvoItem* AddListedFolder(CFileInfo* record, COV_OVTLCViewItem* parent, DWORD attributes);
  // Tree mode: the tree's root items (the desktop, the work history and
  // the drives), built when a folders-only change has no parent item.
  virtual void AddTreeRoot() {}
  // The list id the browse states of this list carry.
  int GetBrowseListId() const;
  // Replaces the browse state and tells the listeners.
  void SwitchBrowseState(CBrowseFileInfo* state);
  void SetParentState(CBrowseFileInfo* state);
  // The place above the current one ("" when there is none).
  std::wstring ParentPlace() const;

  enum : UINT_PTR { eTimerLibraryRefresh = 21 };
  // The milliseconds clock of the refresh timing.
  virtual DWORD TickNow();
  // One incremental fill of the shown library folder; false without one.
  virtual bool RefillLibrary();
  virtual void StartRefreshTimer(DWORD milliseconds);
  // The row's library file id leaves the map with its item.
  void ForgetLibraryItem(COV_OVTLCViewItem* item);

  CListenerAccu<IExplorerListboxListener> m_listeners;
  std::map<int, CMVJorvoItem*> m_libraryItems;
  std::wstring m_libraryFolder;
  ovdba::CDBAccess* m_pLibraryConnection = nullptr;  // counted
  int m_nLibraryMaxRows = -1;
  DWORD m_dwNextLibraryFill = 0;
  bool m_bNextFillKnown = false;  // no fill yet: the first one runs at once
  bool m_bLibraryTimer = false;
  std::wstring m_currentPath;
  DWORD m_dwFlags = 0;
  bool m_bTreeMode = false;
  bool m_bOnCDDrive = false;
  CBrowseFileInfo* m_pBrowseState = nullptr;  // counted
  CBrowseFileInfo* m_pParentState = nullptr;  // counted
  std::unique_ptr<CExplorerTileLoader> m_pTiles;  // made on first use
  std::wstring m_tilePlace;  // the place the loaded tiles belong to
  bool m_bCoverForm = false;  // set to the cover form
};
