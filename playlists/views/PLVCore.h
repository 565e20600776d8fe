#pragma once
// The file-view core of the playlist page: the entries of one player
// playlist (CSetupPlaylist) as file-view items (CPLVFileItem), filtered,
// searched and sorted by the view-core engine like the library views.
//
// Items are made on the engine's worker from the entries' records; the
// playlist's notifications only ask for a refresh, which the worker runs as
// an update job: items whose entry moved get the new position, items whose
// entry now names another file are replaced, new entries get items, items
// of entries that went are removed. "Nr." (48) sorts by the entries'
// positions; play count, rating, date added and last played sort with the
// position as the tie-break, higher positions first.
//
// Lock order: the core's lock, then the playlist's. The playlist is only
// read on the worker; it is set on the GUI thread under the core's lock.

#include <atomic>
#include <deque>
#include <map>

#include "appgui/JorvoBaseListbox.h"
#include "playlists/PlaylistView.h"
#include "views/core/FVCore.h"
#include "views/lists/FVFileItem.h"

class CFileInfo;
class CPlaylistEntry;
class CSetupPlaylist;

// One entry of the shown playlist with a copy of its record.
class CPLVFileItem : public CFVFileItem {
 public:
  enum : int { kNumberColumn = 48 };  // eColNumber of the list columns

  // The record is copied (null: none).
  CPLVFileItem(LONG sequenceNumber, CFVolumeInfo* volume, int position, const CFileInfo* record,
               CSetupPlaylist* playlist);
  ~CPLVFileItem() override;

  LONG GetSequenceNumber() const { return m_nSequence; }
  int GetPosition() const { return m_nPosition; }
  void SetPosition(int position) { m_nPosition = position; }
  CSetupPlaylist* GetPlaylist() const { return m_pPlaylist; }
  // The entry's record as the item holds it (not a new reference).
  CFileInfo* GetRecord() const { return m_pRecord; }

  // Column 48 reads position + 1; the others as the base.
  bool GetColumnText(int column, wchar_t* buffer, int size) override;
  // The item's own copy of the record (counted); the base's loading only
  // for an item without one.
  CFileInfo* GetFileInfo(bool withoutVerification) override;
  using CFVFileItem::GetFileInfo;
  // The base values, the position and a copy of the record.
  void CopyFrom(const CPLVFileItem& other);
  // The entry stands at the item's position and names the item's file.
  bool IsSameEntry(CPlaylistEntry* entry) const;

 private:
  LONG m_nSequence;
  int m_nPosition;
  CFileInfo* m_pRecord = nullptr;        // counted
  CSetupPlaylist* m_pPlaylist = nullptr;  // not counted: the core holds it while the item shows
};

// The controller of the number column: a group row of the playlist tree
// shows the folder icon (open or closed); every other row draws the text.
class CPLVNumberColumnCtrl : public ILBColumnController {
 public:
  // The shell's stock icons (2 open folder, 0 closed); installed by the
  // program. Without it nothing is drawn and the list draws the text.
  using StockIconSource = HICON (*)(int index);
  static void SetStockIconSource(StockIconSource source);

  bool DrawCell(HDC dc, const RECT& cell, CMVJorvoItem* item, CJorvoBaseListbox* list) override;
};

class CPLVCore : public CFVCore, public IPlaylistView {
 public:
  enum : int { kRecentPlaylists = 5 };

  // The library core is kept for the library's data of the items (not
  // owned, may be null).
  explicit CPLVCore(CFVCore* libraryCore = nullptr);
  ~CPLVCore() override;

  // Shows another playlist (null: none): the core leaves the old one's
  // views and joins the new one's, and the items follow at the next
  // refresh, which is asked for here. A playlist without a dynamic part
  // goes to the front of the recent ones (at most five are kept).
  void SetPlaylist(CSetupPlaylist* playlist);
  CSetupPlaylist* GetPlaylist() const { return m_pShown; }
  const std::deque<CSetupPlaylist*>& GetRecentPlaylists() const { return m_recent; }
  // The item of an entry's sequence number (GUI thread), else null.
  CPLVFileItem* FindItem(LONG sequenceNumber);
  CPLVFileItem* GetCurrentItem() const { return m_pCurrent; }

  // ---- IPlaylistView: changes ask for a refresh ----
  void OnEntryInserted(const CPlaylistEntryUseHolder& entry, int position) override;
  void OnEntryRemoved(int sequenceNumber, int positionHint, int selectNext) override;
  void OnEntryChanged(const CPlaylistEntryUseHolder& entry, int positionHint, int changeKind) override;
  void OnPlaylistReset(ISetupPlaylist* playlist) override;
  // The item of the entry at `index` becomes the current one and is marked.
  void OnCurrentEntryChanged(int index) override;
  void OnPlayStateChanged(int value) override;
  // The content view's current item's position; true when there is one.
  bool GetFocusPosition(int& position) override;

  // The order of a column of this core (the playlist's own columns first).
  static Comparator GetPlaylistComparator(int column);

 protected:
  void LoadItems(CFTFVSortingState* state) override;
  int CollectChanges(CFVChangeMap& map, CUpdateJob* job) override;
  void ApplyUpdate(CUpdateJob* job) override;
  void IndexItem(CFVFileItem* item) override;
  void UnindexItem(CFVFileItem* item) override;
  Comparator GetComparator() override;
  // After a sort the playlist takes the view's column and direction, so
  // that the player follows the order the user sees.
  int OnSortDone(bool ensureVisible, CAsyncJob* job) override;

 private:
  // A new item for an entry at a playlist index (worker, under the lock);
  // null without record.
  CPLVFileItem* CreateItem(CPlaylistEntry* entry, int index);
  CFVolumeInfo* VolumeFor(const CFileInfo& record);

  CFVCore* m_pLibraryCore;
  CSetupPlaylist* m_pShown = nullptr;  // counted
  std::deque<CSetupPlaylist*> m_recent;  // counted, most recent first
  std::map<LONG, CPLVFileItem*> m_byEntry;  // under the lock
  CPLVFileItem* m_pCurrent = nullptr;
  LONG m_nCurrentId = 0;
};
