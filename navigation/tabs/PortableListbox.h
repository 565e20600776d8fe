#pragma once
// CPortableListbox: the list of one folder of a portable player (list id
// 2971): its sub-folders first, then its files with their sizes, as the
// device lists them. Moving to a folder records a CBFITabViewPortable in
// the owner page's history and mirrors the folder's sub-folders into the
// navigator through the IListenerDeviceContent listeners (the device
// section). The device does the work: a new folder is queued on it, and
// the list reads the folder again. A device that keeps a folder cache
// (its file list) is read through it: a folder shown is scanned into the
// cache, and the list shows what the cache holds whenever it changed.
//
// GUI thread only, except the playlist role: the player asks it from its
// own threads. Its deck entries, modes and walks over the rows run under
// the list's deck lock, which the refills of the rows take too; the player
// is never asked while the deck lock is held, and the view's marks are
// handed to the GUI thread, never waited for.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/PlayerPlaylist.h"
#include "foundation/ListenerAccu.h"
#include "navigation/navigator/DeviceNodes.h"
#include "portable/devices/PlayOrder.h"
#include "views/core/BFITabView.h"

class CFileInfoArray;
class CPlaylistEntry;
class CTabView;

// What the list tells its page: its folder or its rows changed.
class IPortableListboxListener {
 public:
  virtual ~IPortableListboxListener() = default;
  virtual void UpdateStatusText() = 0;
};

// A folder of a player in the page's history.
class CBFITabViewPortable : public CBFITabView {
 public:
  static constexpr int kBrowseKind = 2971;
  CBFITabViewPortable(CTabView* owner, int key);
  ~CBFITabViewPortable() override;
  CBFITabViewPortable(const CBFITabViewPortable&) = delete;
  CBFITabViewPortable& operator=(const CBFITabViewPortable&) = delete;

  int GetKind() const override { return kBrowseKind; }
  OvOSAL::OvString GetDisplayName() const override { return m_text; }
  void SetDisplayName(const wchar_t* name) override { m_text = name != nullptr ? name : L""; }
  // The same device and folder (case ignored).
  bool IsSameAs(const CBrowseFileInfo* other) const override;

  int GetKey() const { return m_key; }
  void SetPath(const wchar_t* path) { m_path = path != nullptr ? path : L""; }
  const OvOSAL::OvString& GetPath() const { return m_path; }
  // Adds a reference to the new device and releases the old one.
  void SetDevice(IPortableDevice* device);
  IPortableDevice* GetDevice() const { return m_pDevice; }

 private:
  int m_key;
  OvOSAL::OvString m_path;
  OvOSAL::OvString m_text;
  IPortableDevice* m_pDevice = nullptr;
};

namespace portable {
class IPortableFileList;
}

class CPortableListbox : public CJorvoBaseListbox, public IPlaylist {
 public:
  enum : int { kListId = 2971 };
  // Play modes.
  enum : int { ePlayOnce = 0, eRepeatList = 1, eRepeatTitle = 2 };

  // The owner page (not owned) takes the history entries.
  CPortableListbox(CTabView* owner, int key);
  ~CPortableListbox() override;

  // Adds a reference to the new device and releases the old one; the list
  // is emptied when the device changes (null: no device).
  void SetDevice(IPortableDevice* device);
  IPortableDevice* GetDevice() const { return m_pDevice; }
  // Shows the device folder (`path` "\\" for the root). With `newEntry` the
  // folder goes into the owner's history; without `refresh` a folder that
  // is shown already is not read again. False without a device or when
  // the device cannot list the folder (the list then stays as it was). On
  // a device with a folder cache the list shows what the cache knows of
  // the folder at once and the rest once the device's scan reached it
  // (false when the scan could not be queued and the cache knows nothing).
  bool ChangeFolder(const wchar_t* path, bool newEntry, bool refresh);
  const CString& GetCurrentFolder() const { return m_currentFolder; }
  // One level up; false at the root or without a device.
  bool ParentFolder();
  // Asks for a name (separators, "." and ".." make no folder) and queues
  // the folder on the device; once the device made it, the folder shown is
  // read again. False when nothing was queued.
  bool NewFolder();
  // Whether the list follows the device's folder cache (it then needs no
  // reading after the device's work).
  bool FollowsDeviceCache() const { return m_fileList != nullptr; }
  // The cache changed (GUI thread): the shown folder as the cache has it.
  void OnFileListChanged();
  // The device's capacity changed without a folder change (GUI thread):
  // the page's status line tells the new free space.
  void OnCapacity();
  // The device could not make a folder (GUI thread): its queued actions
  // are cancelled.
  void OnFolderFailed();
  // The device made a folder in `parent` (GUI thread).
  void OnFolderCreated(const wchar_t* parent);
  // Opens the folder of a row (a file row does nothing); false when no
  // folder was opened.
  bool OpenItem(COV_OVTLCViewItem* item);
  // Double click or Enter on a file row: an audio file of a player with a
  // drive letter plays from the player; on other players 64602 says that
  // they cannot. False when nothing was played.
  bool ActivateFileItem(COV_OVTLCViewItem* item);
  // Enter on a row: a folder row opens (after the key's handling, on the
  // GUI thread), a file row plays as a double click on it does. False when
  // nothing was done.
  bool ActivateItem(COV_OVTLCViewItem* item);
  // How a device file is played (its path on the drive): by default the
  // list becomes the player's playlist and deck 0 plays its focused row
  // (the activated one).
  using FilePlayer = std::function<bool(CPortableListbox& list, const wchar_t* path)>;
  static FilePlayer& PlayDeviceFile();

  // ---- the player's playlist (IPlaylist), on a player that is a drive ----
  // Each deck's entry is a record of a row's file with the drive as its
  // root ("G:\Alben\x.mp3"); only audio files on such a player play.
  // 0: the play mode. eRepeatList prepares a deck without entry (deck 0,
  // then deck 1); eRepeatTitle gives the other deck the active deck's row;
  // ePlayOnce clears the other deck's entry when the active deck plays the
  // last row. The mode is answered.
  int SetRepeatMode(int mode) override;
  // 1: shuffle on or off; answered.
  int SetShuffle(int on) override;
  // 2: the deck takes the row after the other deck's (a random step of 1
  // to the count less one with shuffle; the other deck's row itself with
  // eRepeatTitle); whether the deck's entry is a row of the list.
  int TakeNextOfOtherDeck(int deck) override;
  // 3: whether the deck has an entry.
  int HasTitle(int deck) override;
  // 4: a copy of the deck's entry; 0 for none.
  int GetEntry(CPlaylistEntry& entry, int deck) override;
  // 5: the focused row, when it plays, becomes the deck's entry (none
  // otherwise); whether the deck has one.
  int TakeSelection(int deck) override;
  // 6: the deck's entry moves by `steps` playing rows (back when
  // negative), round the list's ends with eRepeatList; past an end
  // otherwise the deck has none. The reached row comes into sight.
  int Step(int deck, int steps) override;
  // 7: the deck started: it is the active deck, its row is marked and its
  // file is the playing file.
  int OnTitleStarted(int deck) override;
  // 8: a deck stopped: with nothing playing the mark goes and the playing
  // file is forgotten.
  int OnStopped() override;
  // 9: the rows' play marks go.
  int Reset() override;
  // 10: whether a row of that media class is listed.
  bool IsKind(int mediaClass) override;
  // 11: the list's id.
  int GetListId() override { return kListId; }
  // The row whose file, with the drive as root, is `path` (case
  // ignored); null for none or on a player without drive letter.
  COV_OVTLCViewItem* FindItemByPath(const wchar_t* path);
  // The row of the deck's entry, null for none.
  COV_OVTLCViewItem* GetDeckItem(int deck);
  // The file last started from the list, with a reference (the caller
  // releases it); null for none.
  CFileInfo* GetPlayingFile();
  // With a row: as a double click on it. Without: on a player that is a
  // drive, the first playing row becomes deck 0's entry and deck 1 is
  // prepared. Whether deck 0 then has an entry (or the row played).
  bool Play(COV_OVTLCViewItem* item);
  // Whether the player is a drive (only such a player plays).
  bool IsDriveDevice();
  // Changes of the rows and their order take the deck lock: the player may
  // be walking them.
  BOOL InsertItem(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, COV_OVTLCViewItem* before) override;
  BOOL DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly) override;
  BOOL DeleteAllItems() override;
  BOOL DeleteChildren(COV_OVTLCViewItem* item) override;
  void SortChildren(COV_OVTLCViewItem* parent) override;
  void SetSortColumn(int kind, bool reverse) override;
  // Seeds shuffle's steps (seeded from the clock otherwise).
  void SeedShuffle(unsigned seed);
  // The device path of a folder row; empty for a file row or none.
  CString GetFolderPathOf(COV_OVTLCViewItem* item);
  // Total minus used bytes of the device (0 without a device or when it
  // cannot tell).
  ULONGLONG GetFreeSpace();
  // The device names of the rows, in their order (for the page's tests and
  // status).
  std::vector<CString> GetRowNames();

  // Asks whether the selected rows go and queues one delete per row on the
  // device. The file being played stays: alone it ends the command with a
  // message; among others the user decides whether the rest go. A folder
  // holding the file being played ends the command. False when nothing
  // was queued.
  bool DeleteSelection();
  // Asks for a new name of the one selected row and queues the rename on
  // the device. The name loses separators, "." and ".." alone make none,
  // and a file keeps its extension. The file being played is not renamed.
  // False when nothing was queued.
  bool RenameSelection();
  // Reads the shown folder from the device again.
  bool Refresh();
  // Sends local files into the shown folder (paste): refused with a message
  // when the device has not more free bytes than they need; files that are
  // gone are left out with a message. When the names sent start alike, so
  // that a player sorting by name could play them out of order, the user is
  // asked once whether the order is kept (unless the setting says so
  // already); then the sent files get a counter before their names. False
  // when nothing was queued. Folders, playlists and CD tracks are not sent
  // from here.
  bool CopyToDevice(CFileInfoArray& records);
  // Dropped regions (titles of a recording, "<recording>\\region<nnn>")
  // are no files: each is taken out of `records` and written as a file of
  // its own into `folder` (emptied first), and the folder's files take
  // their place. The number of files written.
  static int ExportRegions(CFileInfoArray& records, const CString& folder);
  // Sends records into the shown folder's sub-folder `sub` (empty: the
  // shown folder): files are copied, folders made and filled with their
  // files (their sub-folders in turn), playlists (when
  // `playlistsAsFolders`) become a folder of their entries numbered in the
  // list's order, CD tracks are converted and sent into the shown folder.
  // With `numbered` each file gets its place in the records before its
  // name ("01_"); otherwise the play order is kept as CopyToDevice says.
  // False when nothing was queued.
  bool SendRecords(CFileInfoArray& records, const CString& sub, bool playlistsAsFolders, bool numbered,
                   bool checkSpace);
  // Dragged files over the list: audio files or folders are taken (a
  // single drive root is not); on an iPod not into its root. A drag out
  // of this list is refused.
  HRESULT GetDropEffect(IDataObject* data, POINT pt, COV_OVTLCViewItem* item, DWORD keyState, int reserved,
                        DROPEFFECT* effect) override;
  // Dropped files go into the folder row under the cursor, else into the
  // shown folder; converted first with "Immer konvertieren".
  int OnDropData(IDataObject* data, POINT pt, COV_OVTLCViewItem* item) override;
  // The clipboard's files into the shown folder (Ctrl+V).
  bool Paste();
  // A drag of the selected rows: each row's device object with its folder,
  // the list as the drag's source; local folders (the explorer's list)
  // copy them off the device when they are dropped there.
  bool GetDragDataObject(COvDataObject_Jorvo** data, int argument) override;
  // Dragged device entries dropped on the local folder `localFolder` (a
  // program path): each is copied there from the device (files only from
  // a player without drive letter: 17114 says folders are not). False when
  // nothing was queued.
  bool CopyFromDevice(const std::vector<std::pair<CString, CPortableObject>>& entries, const CString& localFolder);
  // Whether `data` is a drag of device entries out of a live portable
  // list; with `copy` they are copied into `localFolder`.
  static bool DropDeviceEntries(IDataObject* data, const wchar_t* localFolder, bool copy);
  // Copies the selected device files into the user's music folder; each
  // file copied joins the music library. 64743 without a selection.
  bool ImportToLibrary();
  // Copies the selected device files and folders into a local folder the
  // user chooses (a folder from a player without drive letter is refused
  // with 17114). False when nothing was queued.
  bool CopySelectionToFolder();
  // "Windows Explorer öffnen": the desktop's file manager opens the folder
  // the first selected entry lies in; only a player that is a drive has
  // such a folder (false otherwise, and without a selection).
  bool ShowInExplorer();
  // The commands of the list's menu (the ids of the program's commands).
  enum : UINT {
    kCmdImport = 35301,
    kCmdRefresh = 35186,
    kCmdSelectAll = 57642,
    kCmdPaste = 57637,
    kCmdDelete = 57632,
    kCmdRename = 35022,
    kCmdNewFolder = 35039,
    kCmdSettings = 35306,
    kCmdExplore = 34238,
    kCmdCopyToFolder = 35307,
  };
  // Runs one of them; false for another command.
  bool RunCommand(UINT command);
  // The list's menu at the point (screen coordinates).
  bool OnContextMenu(POINT point) override;
  // How the menu is shown: the chosen command, 0 for none.
  using MenuRunner = std::function<UINT(CMenu& menu, CWnd* owner, POINT screen)>;
  static MenuRunner& ContextMenuRunner();
  // The local folder of "Kopieren nach..."; false when cancelled.
  using FolderAsker = std::function<bool(CString& folder)>;
  static FolderAsker& AskFolder();
  // How a file copied from a device joins the music library (the main
  // controller's library action by default).
  using LibraryImporter = std::function<void(const wchar_t* localPath)>;
  static LibraryImporter& ImportIntoLibrary();
  // A copy from the device ended (GUI thread): the file joins the library
  // when `import` is set; failures are told.
  void OnCopiedFromPortable(int result, const wchar_t* localPath, bool import);
  // The device's word on a file sent (GUI thread): the device's result (1
  // copied, kDeviceCannotPlay when it does not play such a file), the
  // device folder and the file's name. The first file the device cannot
  // play is told with 17072, once in the program's run.
  enum : int { kDeviceCannotPlay = 2 };
  void OnFileTransferred(int result, const wchar_t* folder, const wchar_t* name);
  // The device refused to rename the object `oldName` (GUI thread): 17115
  // says so with its name.
  void OnRenameFailed(int result, const wchar_t* oldName);
  // A deletion ended (GUI thread): result 0 deleted; for a folder the
  // navigator hears that the folder at `path` (a device path) is gone.
  void OnObjectDeleted(int result, const wchar_t* path, bool folder);
  // Set at start; cleared by the first 17072 (a new run sets it again).
  static inline std::atomic<bool> m_warnUnplayable{true};
  // Whether the device file `devicePath` (or its drive file) is the one
  // playing.
  bool IsPlayingFile(const CString& devicePath) const;
  // Delete deletes the selection, F2 renames it, Backspace goes one folder
  // up, Enter activates the focused row; the rest goes to the base list.
  // The arrow keys move the focus as in every list; then the navigator
  // hears the newly focused entry's path (its folder node is marked).
  void OnKeyNotify(TLCKEYINFO* record) override;
  // As the window's active keyboard target: paste and delete reach the
  // commands above, Backspace, F2, F5 and Enter as in OnKeyNotify.
  bool OnTargetAction(UINT key, UINT repeat, UINT flags, BOOL pressed, int action) override;

  // The yes/no question (true: yes); a message box by default.
  using QuestionAsker = std::function<bool(const wchar_t* text)>;
  static QuestionAsker& AskQuestion();
  // The name dialog with its label; false when cancelled.
  using NameAsker = std::function<bool(const wchar_t* label, CString& name)>;
  static NameAsker& AskName();

  CListenerAccu<IPortableListboxListener>& GetListboxListeners() { return m_listboxListeners; }
  CListenerAccu<IListenerDeviceContent>& GetContentListeners() { return m_contentListeners; }

  LONG AddRef() override { return CJorvoBaseListbox::AddRef(); }
  LONG Release() override { return CJorvoBaseListbox::Release(); }

 private:
  void Fill(const CString& path, const std::vector<CPortableObject>& objects);
  // Whether the device has more free bytes than needed (else says so).
  bool HasRoomFor(ULONGLONG needed);
  // The conversion for the device; false when it is missing or stopped.
  bool PrepareFilesForDevice(CFileInfoArray& records, CFileInfoArray& prepared);
  // The play-order step and decision for files sent into `target`.
  void KeepPlayOrder(const CString& target, size_t count, const std::function<CString(size_t)>& nameOf,
                     const std::function<CString(size_t)>& titleOf);
  // The objects of a folder the cache knows (false when it does not):
  // folders, audio files and playlists (".m3u", ".pla"); "..", "[..]"
  // and files of unknown kind are left out.
  bool CachedObjects(const CString& folder, std::vector<CPortableObject>& objects);
  // Tells the navigator the folder's sub-folders (and, when shown, that
  // the folder is shown).
  void TellFolders(const CString& folder, const std::vector<CPortableObject>& objects, bool shown, bool expand);
  void SetFileList(portable::IPortableFileList* list);
  void TellStatus();
  // Tells the content listeners the focused row's device path (ChildShown);
  // the later form waits until the key being handled moved the focus.
  void TellFocusedEntry();
  void TellFocusedEntryLater();
  // The rows selected, in their order.
  std::vector<COV_OVTLCViewItem*> SelectedRows();

  class CFolderRelay;
  class CCacheListener;
  class CCopyRelay;
  class CTransferRelay;
  class CActionRelay;
  // Queues a copy of each selected row into the local folder.
  bool CopySelectionInto(const CString& localFolder, bool import);
  bool CopyEntriesInto(const std::vector<std::pair<CString, CPortableObject>>& entries, const CString& localFolder,
                       bool import);
  // Hears the device's folder cache for the list.
  std::unique_ptr<CCacheListener> m_cacheListener;
  CTabView* m_pOwner;
  int m_key;
  // Carries the device's "folder made" to the GUI thread while the list is there.
  std::shared_ptr<CFolderRelay> m_relay;
  // Carry copies from the device back; detached when the list goes.
  std::shared_ptr<CCopyRelay> m_copyRelays[2];  // plain copies, imports
  // Carries the device's word on each file sent; detached when the list goes.
  std::shared_ptr<CTransferRelay> m_transferRelay;
  IPortableDevice* m_pDevice = nullptr;
  portable::IPortableFileList* m_fileList = nullptr;  // one reference
  CString m_currentFolder;
  // What was sent to the device's folders, for the play order.
  portable::CPlayOrderTable m_orderTable;
  // The play-order question was answered during this drop or paste.
  bool m_orderQuestionAsked = false;
  // The shown folder was not in the device's cache when it was shown.
  bool m_unknownShown = false;
  CListenerAccu<IPortableListboxListener> m_listboxListeners;
  CListenerAccu<IListenerDeviceContent> m_contentListeners;

  // ---- the playlist role ----
  bool IsPlayableItem(COV_OVTLCViewItem* item);
  COV_OVTLCViewItem* FirstPlayable();
  COV_OVTLCViewItem* LastPlayable();
  int PlayableCount();
  // `steps` playing rows from `from` (round the ends with eRepeatList);
  // null past an end.
  COV_OVTLCViewItem* Walk(COV_OVTLCViewItem* from, int steps);
  // The deck's entry becomes the row's file (none for null or a row that
  // does not play); under the deck lock.
  void AssignLocked(int deck, COV_OVTLCViewItem* item);
  // The view marks the row of the deck, or nothing (-1); the deck's row
  // comes into sight (`scroll`). Run on the GUI thread.
  void RequestMark(int deck);
  void RequestScroll(int deck);
  void RunOnGui(std::function<void(CPortableListbox&)> call);
  // After a refill: the row of the file the player plays from this list
  // is marked and the active deck's entry.
  void SyncWithPlayer();
  std::recursive_mutex m_deckLock;
  std::unique_ptr<CPlaylistEntry> m_decks[2];
  CFileInfo* m_playingFile = nullptr;  // counted
  int m_playMode = ePlayOnce;
  bool m_shuffle = false;
  int m_activeDeck = -1;
  std::mt19937 m_random;
  // The list for calls handed to the GUI thread; null once it goes.
  std::shared_ptr<std::atomic<CPortableListbox*>> m_alive = std::make_shared<std::atomic<CPortableListbox*>>(this);
};
