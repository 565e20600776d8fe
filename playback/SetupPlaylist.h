#pragma once
// CSetupPlaylist: the list of titles the two-deck player plays. It holds
// counted CPlaylistEntry objects (each with its own copy of a record) and,
// for the player's two decks and a third slot for pictures and videos, the
// index of the entry the deck plays now. The player asks it which entry a
// deck plays next (repeat, shuffle, the end of the list and a check that
// the file is still there), whether a deck can play at all and for a copy
// of the deck's entry. The record lists reach it as an ISetupPlaylist.
//
// Lock: one re-entrant lock guards every member; the operations call each
// other while holding it. Entries are never changed in place while another
// thread may read them: a changed record goes in under the entry's lock.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/OvCriticalSection.h"
#include "foundation/OvString.h"
#include "appgui/PlayerPlaylist.h"
#include "media/PlaylistSource.h"
#include "playback/PlaylistEntryID.h"

class CFileInfo;
class CMultiReq;
class CPlaylistEntry;
struct CPlaylistEntrySettings;
class CPlaylistViewListenerAccu;
class IPlaylistView;
class CProgressMessageUI;
class IDynamicPlaylistRows;
class IDynamicPlaylistSource;

// What the playlist asks of its owner (the main controller).
class ISetupPlaylistOwner {
 public:
  virtual ~ISetupPlaylistOwner() = default;
  // The cross-fade time in milliseconds (0 when titles cut).
  virtual int GetCrossfadeTime() = 0;
  // Whether the deck (0 or 1) of the player plays.
  virtual bool IsDeckPlaying(int deck) = 0;
};

namespace setup_playlist_detail {
// The two interfaces count with different result types; these bases give
// each its own name so that one object can be both.
class CCountedList : public ISetupPlaylist {
 public:
  void AddRef() override { AddReference(); }
  void Release() override { ReleaseReference(); }
  virtual LONG AddReference() = 0;
  virtual LONG ReleaseReference() = 0;

 protected:
  ~CCountedList() override = default;
};
class CCountedPlayerList : public IPlaylist {
 public:
  LONG AddRef() override { return AddReference(); }
  LONG Release() override { return ReleaseReference(); }
  virtual LONG AddReference() = 0;
  virtual LONG ReleaseReference() = 0;

 protected:
  ~CCountedPlayerList() override = default;
};
}  // namespace setup_playlist_detail

class CSetupPlaylist : public setup_playlist_detail::CCountedPlayerList, public setup_playlist_detail::CCountedList {
 public:
  enum : int { eRepeatOff = 0, eRepeatAll = 1, eRepeatEntry = 2 };
  enum : int { kVisualSlot = 2, kSlots = 3 };
  // Results of CheckEntry.
  enum : int { eFilePresent = 0, eFileMissing = 1, eEntryRemoved = 2 };
  // Sort columns (48: list order).
  enum : int {
    eSortArtist = 0, eSortName = 1, eSortLength = 2, eSortAlbum = 3, eSortGenre = 6, eSortTempo = 19,
    eSortRating = 35, eSortOrder = 48,
  };

  // A new playlist has the count 0; its creator takes the first reference.
  CSetupPlaylist(ISetupPlaylistOwner* owner, int id);
  CSetupPlaylist(const CSetupPlaylist&) = delete;
  CSetupPlaylist& operator=(const CSetupPlaylist&) = delete;

  LONG AddReference() override;
  LONG ReleaseReference() override;
  LONG GetRefCount() const { return m_nRefs; }

  // ---- IPlaylist (the player's operations) ----
  int SetRepeatMode(int mode) override;
  int SetShuffle(int on) override;
  int TakeNextOfOtherDeck(int deck) override { return SelectNextForDeck(deck) ? 1 : 0; }
  int HasTitle(int deck) override { return CanPlayDeck(deck) ? 1 : 0; }
  int GetEntry(CPlaylistEntry& entry, int deck) override { return GetDeckEntry(entry, deck) ? 1 : 0; }
  int TakeSelection(int deck) override;
  int Step(int deck, int offset) override;
  int OnTitleStarted(int deck) override { return MarkDeckPlayed(deck); }
  int OnStopped() override { return NotifyViews(-1); }
  int Reset() override;
  bool IsKind(int mediaClass) override { return HasMediaClass(mediaClass); }
  int GetListId() override { return GetId(); }

  // ---- ISetupPlaylist (what the record lists use) ----
  int GetEntryCount() override { return GetCount(); }
  CFileInfo* GetEntryFileInfo(int index) override;
  OvOSAL::OvPath GetPath() override;
  // Where a moved title of a list is looked for: the folder of the list's
  // own file when `listFile` names one, else the title's own folder (none
  // for a null title).
  static OvOSAL::OvString BaseFolder(const OvOSAL::OvPath& listFile, const CFileInfo* title);
  OvOSAL::OvString GetName() override;
  const CFileInfo* GetFileInfo() override;
  // What the playlist documents use to read into this list.
  int GetOwnerTag() override { return m_nId; }
  CPlaylistEntry* GetEntry(int index) override { return GetEntryAt(index); }
  // `context` is the load's CPlaylistLoadContext (null: the end, no flags).
  bool AppendEntry(CPlaylistEntry* entry, DWORD flags, void* context) override;
  // InsertFile with the collector (passA) and progress (passB); the number
  // of entries the list gained.
  int InsertRecord(int position, const CFileInfo& record, DWORD flags, WPARAM passA, LPARAM passB) override;
  bool Save(int mode) override;
  // Appends (position < 0) or inserts copies of the records; an empty list
  // that gets entries has deck 0 on its first entry and deck 1 on its second.
  bool AppendFiles(CFileInfoArray& files, DWORD flags) override { return InsertFiles(-1, files, flags); }
  bool InsertFiles(int position, CFileInfoArray& files, DWORD flags) override;

  // ---- the deck logic ----
  bool SelectNextForDeck(int deck);
  bool CanPlayDeck(int deck);
  bool GetDeckEntry(CPlaylistEntry& entry, int deck);
  void SelectFocusedForDeck(int deck);
  void MoveDeckIndex(int deck, int offset);
  int MarkDeckPlayed(int deck);
  int NotifyViews(int value);
  void ResetPlayedMarks();
  bool HasMediaClass(int mediaClass);
  // How many entries have a record of the media class (under the list's
  // lock; entries without a record count for none).
  int CountMediaClass(int mediaClass);
  int GetId() const { return m_nId; }
  void SetCurrentIndex(int index, int slot);
  int GetDeckIndex(int slot);
  bool IsEntryPlayable(int index);
  bool HasUnplayedEntry();
  // 0 present, 1 missing, 2 removed. Mode 1 is the check before playing.
  int CheckEntry(int index, int mode);
  int CountNonPictureEntries();
  // The draw of the shuffle: each index of 0 .. n alike.
  static int RandomIndex(int n);
  // Tests replace the draw (null: the program's).
  static void SetRandomSource(std::function<int()> source);

  // ---- entries ----
  int GetCount();
  // The entry with one reference more for the caller, null outside the list.
  CPlaylistEntry* GetEntryAt(int index);
  int FindEntryIndex(LONG entryId);
  // A new entry of a copy of the record at `index` (count or -1: the end);
  // the deck indices at or after it move with their entries.
  int InsertFileAt(int index, const CFileInfo& record);
  void SetAudioOnly(bool on);
  int GetShuffle();
  int GetRepeatMode();
  bool IsModified();
  void SetModified(bool modified);
  void SetTitle(const wchar_t* title);
  // Empties the list (temporary files go with their entries).
  void Clear();

  // ---- editing ----
  int RemoveEntriesById(const std::vector<LONG>& ids, bool renumber);
  int RemoveEntryAt(int index, bool renumber);
  // RemoveEntryAt with renumbering, then the list is modified.
  int RemoveEntryAtAndMark(int index);
  void RemoveUncheckedEntries();
  // Every entry goes (temporary files with them); the list keeps its record.
  void RemoveAllEntries();

  // ---- per-entry settings ----
  // Copies both settings blocks of the source into the entry at `index` and
  // sets its record's own-settings flag; false without an entry there.
  bool SetEntrySettings(int index, const CPlaylistEntrySettings& source);
  // Clears the entry's own-settings flag (the list is modified when it was set).
  void ClearEntrySettings(int index);
  // The settings blocks of the entry at `index` while its record's flag
  // says they are in use; null otherwise.
  std::shared_ptr<const CPlaylistEntrySettings> GetEntrySettings(int index);

  // ---- lists made from this one ----
  // Fills `target` with one entry per folder of this list's titles (file
  // type 25, named after the folder's last part, sorted by that name), each
  // as long as its titles together.
  void BuildFolderList(CSetupPlaylist& target);
  // Whether the record's path is this list's own file (case-insensitive).
  bool HasPath(const CFileInfo& record);
  // Moves the entries (by id) before the entry `targetId` (0 or an id not in
  // the list: to the end); only in list order.
  void MoveEntriesTo(const std::vector<LONG>& ids, LONG targetId);
  // The dragged items of a drop: those that are entries of a playlist
  // (CPlaylistEntryID) move, the others are passed over.
  void MoveEntriesTo(const CPlaylistEntryID* items, size_t count, LONG targetId);

  // The order of a sort: below zero when `a` comes before `b`.
  class IComparePlaylistEntries {
   public:
    virtual ~IComparePlaylistEntries() = default;
    virtual int Compare(CPlaylistEntry& a, CPlaylistEntry& b) const = 0;
  };
  // The comparison of a view column (eSort...; any other column: the order
  // key); descending applies it with its operands swapped.
  static std::unique_ptr<IComparePlaylistEntries> GetComparison(int column, bool descending);
  // Sorts stably by the comparison (null: the stored column and direction);
  // the order keys stay, so eSortOrder gives the list order back.
  void SortEntries(const IComparePlaylistEntries* comparison = nullptr);
  // Stores the column and direction and sorts, when either differs from
  // the stored ones or the list is modified; the wait cursor shows meanwhile.
  void SetSort(int column, bool descending, const IComparePlaylistEntries* comparison = nullptr);
  void RenumberEntries(int first, int last);
  // A file or folder (trailing separator) was renamed, moved (kind 0) or
  // removed (empty new path).
  void UpdatePaths(const wchar_t* oldPath, const wchar_t* newPath, int kind);
  void OnFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) override;

  // ---- loading (PlaylistLoading.cpp) ----
  // Counts of entries added, or 0 / -1 as each reader answers.
  int LoadPath(const wchar_t* path, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress);
  int LoadFile(const CFileInfo& record, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress);
  int LoadM3U(const CFileInfo& record, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress);
  using ListReader = int (CSetupPlaylist::*)(const CFileInfo&, int, DWORD, CMultiReq*, CProgressMessageUI*);
  int LoadWith(ListReader read, const CFileInfo& record, DWORD flags, CMultiReq* collector,
               CProgressMessageUI* progress);
  int LoadPLS(const CFileInfo& record, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress);
  int LoadText(const CFileInfo& record, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress);
  int LoadXml(const CFileInfo& record, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress);
  int LoadCueSheet(const CFileInfo& record, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress);
  bool LoadXspf(const CFileInfo& record, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress);
  int ReadM3U(const CFileInfo& record, int position, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress);
  int ReadPLS(const CFileInfo& record, int position, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress);
  int ReadText(const CFileInfo& record, int position, DWORD flags, CMultiReq* collector,
               CProgressMessageUI* progress);
  int ReadXml(const CFileInfo& record, int position, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress);
  int ReadCueSheet(const CFileInfo& record, int position, DWORD flags, CMultiReq* collector,
                   CProgressMessageUI* progress);
  int ReadXspf(const CFileInfo& record, int position, DWORD flags, CMultiReq* collector,
               CProgressMessageUI* progress);
  bool LoadDocument(const CFileInfo& record, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress, int kind,
                    bool clearFirst);
  int AddLoadedEntry(CPlaylistEntry& entry, DWORD flags, CMultiReq* collector);
  int FindInsertPositionByName(const OvOSAL::OvString& name, int low, int high);

  // ---- inserting (PlaylistLoading.cpp) ----
  // Answers: 0 done, 1 refused by the file check, 2 cancelled, 3 not on
  // the GUI thread (or the conversion was called off). The file check is
  // the installed file-system manager's (media_detail::COrvelFM); without
  // one, pictures are refused (they are taken unchecked) and files must
  // exist.
  enum : DWORD {
    eInsertAfter = 0x1, eInsertCheck = 0x2, eInsertWalk = 0x8, eInsertPhotoCheck = 0x10, eInsertConvert = 0x20,
    eInsertProgress = 0x40, eInsertByName = 0x80, eInsertNoQuestions = 0x200, eInsertCopy = 0x400,
    eInsertNotModified = 0x800, eInsertNoNotify = 0x1000, eInsertKeepInCache = 0x2000, eInsertNoCD = 0x4000,
    eInsertNoCountQuestion = 0x8000,
  };
  int InsertRecords(CFileInfoArray& records, int position, DWORD flags);
  int InsertFile(const CFileInfo& record, int position, DWORD flags, CMultiReq* collector,
                 CProgressMessageUI* progress);
  int AppendFile(const CFileInfo& record, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress);
  int InsertFolder(const wchar_t* path, int position, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress);
  int InsertRecord(const CFileInfo& record, int position, DWORD flags, CMultiReq* collector);
  int InsertEntryAt(CPlaylistEntry& entry, int position, DWORD flags, CMultiReq* collector);
  void CheckDuplicatePhotos(int index);
  // The user's answer (IDYES, IDNO...) to a question of the insertion
  // (62377 before many files with their count, 62424 before a second equal
  // photo); null restores the program's boxes.
  using Question = std::function<int(UINT id, int count)>;
  static void SetQuestionHandler(Question question);

  // ---- saving (PlaylistSaving.cpp) ----
  // Writes the extended M3U list (no file for an empty list); the skipped
  // kinds are told once per collector. 1 (and the modified flag cleared)
  // when the file was written whole or the list is empty; 0 when the file
  // could not be written, and the list stays modified.
  int ExportM3U(const wchar_t* path, bool namesOnly, CMultiReq* collector);
  // Writes a copy in list order in the document kind (1 own format, 2
  // XSPF, 3 debug dump); on success the path is the playlist's own.
  bool SaveAs(const wchar_t* path, bool notify, int kind);
  bool SaveToOwnPath(bool notify);
  bool SaveFormat(const wchar_t* path);
  // The notices of the export (64209, 64210) go here instead of the
  // program's box; null restores the box.
  static void SetNoticeHandler(Question notice);

  // Saves under the path: the own path as it is, another path through the
  // cached playlist of that path (kept even without a file yet).
  bool SaveTo(const wchar_t* path, bool notify);

  // ---- the playlist cache (PlaylistCache.cpp) ----
  // The live playlist of the path with one reference more, else a new one
  // loaded from the file (the record when given); cached when it loaded or
  // with eInsertKeepInCache. Without a path a new uncached playlist. False
  // (out null) when nothing could be loaded.
  static bool LoadCached(CSetupPlaylist*& out, ISetupPlaylistOwner* owner, const wchar_t* path,
                         const CFileInfo* record, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress,
                         int id);
  static bool Load(CSetupPlaylist*& out, ISetupPlaylistOwner* owner, const wchar_t* path, DWORD flags,
                   CMultiReq* collector, CProgressMessageUI* progress, int id);
  static bool LoadFromItem(CSetupPlaylist*& out, ISetupPlaylistOwner* owner, const CFileInfo& item, DWORD flags,
                           CMultiReq* collector, CProgressMessageUI* progress, int id);
  // The file was renamed (or deleted: newPath null).
  static void RenameCached(const wchar_t* oldPath, const wchar_t* newPath);

  // ---- dynamic playlists (DynamicPlaylist.cpp) ----
  // The cached playlist of the query (key "DYN_PLAYLIST:\<title>"), made and
  // refreshed when there is none; without a source a new uncached list.
  static bool GetDynamicPlaylist(CSetupPlaylist*& out, ISetupPlaylistOwner* owner, IDynamicPlaylistSource* source,
                                 DWORD flags, int id);
  // Takes the query (one reference), empties the list, takes its title and
  // refreshes; false without a source or when the refresh failed.
  bool SetDynamicSource(IDynamicPlaylistSource* source, DWORD flags);
  // Brings the entries in line with the query: rows shown keep their
  // entries (updated when reordered or changed since the last refresh),
  // new rows are appended, the order follows the query, entries of rows
  // that are gone are removed; the decks stay on their entries.
  bool RefreshDynamic(DWORD flags);
  bool RefreshIfDynamic();
  bool IsDynamic();

  // ---- the playlist's own record ----
  const CFileInfo& GetOwnRecord() const { return *m_pOwnRecord; }
  bool IsNamed();
  bool HasFile();
  bool IsSavable();
  void SetSavable(bool savable);
  void SetHasFile(bool hasFile);
  // The record of a new file the playlist was written to.
  void SetOwnRecord(const CFileInfo& record);

  // ---- temporary files ----
  // Entries whose files this playlist made in the temporary folder are
  // deleted with the entry.
  void SetOwnsTemporaryFiles(bool owns);
  void MarkTemporary(LONG entryId);
  // The program's temporary folder by default (tests set their own).
  void SetTemporaryFolder(const wchar_t* folder);
  // Where a new list's temporary folder comes from (the application's
  // temporary folder); without a source a new list has none.
  static void SetTemporaryFolderSource(std::wstring (*source)());

  // ---- views ----
  // The lists that show the playlist hear of its changes on the GUI thread
  // (from other threads through the GUI call manager). A view registers
  // once; it must be removed before it goes.
  bool AddView(IPlaylistView* view) override;
  bool RemoveView(IPlaylistView* view) override;
  // The sequence number of the entry at `index` (0 outside the list).
  LONG GetEntryId(int index);
  // The sort the list was last given (column, descending).
  int GetSortColumn();
  bool IsSortDescending();

 protected:
  ~CSetupPlaylist() override;

 private:
  bool SuitsSlot(int index, int slot);
  bool IsVisualAt(int index);
  bool IsPictureAt(int index);
  CFileInfo* RecordAt(int index);
  int OtherDeck(int deck) const { return deck == 0 ? 1 : 0; }
  int EraseEntry(int index);
  // RemoveEntriesById's work under the lock; the positions the entries
  // stood at when they went.
  int RemoveEntriesLocked(const std::vector<LONG>& ids, bool renumber, std::vector<int>& removedPositions);
  void DeleteTemporaryFile(CPlaylistEntry* entry);
  // The rows of a dynamic list's query into the list (under the list's
  // lock): an entry of a row moves to the row's place and takes the row's
  // record when it moved or changed since the last refresh, a row without
  // an entry is inserted; the entries found are taken out of `byFileId`.
  // True when the order changed.
  bool MergeQueryRows(IDynamicPlaylistRows& rows, DWORD flags, std::map<int, CPlaylistEntry*>& byFileId);

  OvOSAL::OvCriticalSection m_lock;
  ISetupPlaylistOwner* m_pOwner;
  std::vector<CPlaylistEntry*> m_entries;
  int m_nId;
  int m_nDeck[kSlots] = {-1, -1, -1};
  volatile LONG m_nRefs = 0;
  int m_bAudioOnly = 0;
  int m_bModified = 0;
  int m_nSortColumn = eSortOrder;
  int m_bSortDescending = 0;
  int m_nShuffle = 0;
  int m_nRepeat = eRepeatOff;
  int m_bOwnsTemporary = 0;
  std::set<LONG> m_temporary;
  // The settings blocks of the entries that have them, by entry id.
  std::map<LONG, std::shared_ptr<const CPlaylistEntrySettings>> m_entrySettings;
  std::wstring m_tempFolder;
  OvOSAL::OvString m_sTitle;
  CPlaylistViewListenerAccu* m_pViews = nullptr;  // counted, made with the list
  // Loading and saving.
  void TakeLoadedDecks();
  void BeginLoad(const CFileInfo& record);
  int ReadLines(int reader, const CFileInfo& record, int position, DWORD flags, CMultiReq* collector,
                CProgressMessageUI* progress);
  static CSetupPlaylist* FindCachedLocked(const wchar_t* key);
  static void ForgetCached(CSetupPlaylist* list);
  void CopyEntriesFrom(CSetupPlaylist& source);
  void ReleaseDynamicSource();
  std::unique_ptr<CFileInfo> m_pOwnRecord;
  IDynamicPlaylistSource* m_pDynamic = nullptr;
  SYSTEMTIME m_lastRefresh{};
  int m_nDynamicMax = 0;
  int m_bNamed = 0;
  int m_bHasFile = 0;
  int m_bSavable = 1;
};

// What a load hands the playlist document for each entry it appends.
struct CPlaylistLoadContext {
  DWORD flags = 0;
  CMultiReq* collector = nullptr;
};
