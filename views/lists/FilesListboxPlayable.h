#pragma once
// CFilesListboxPlayable: a file list that the two-deck player plays as its
// playlist. Each deck has an entry (the record of a list item); the player
// asks for the next, previous, shuffled or repeated entry, and tells the
// list which deck started, so that the list marks the playing row.
//
// Threads: the player calls the playlist interface on its own threads. The
// deck entries, the modes, every walk over the items and every change of
// the list's items run under the list's deck lock. Lock order: the
// player's lock before the deck lock; the player is never asked while the
// deck lock is held. Marking the playing row is handed to the GUI thread
// and never waited for, so a player thread cannot block on the GUI thread.

#include <atomic>
#include <memory>
#include <mutex>
#include <random>

#include "appgui/PlayerPlaylist.h"
#include "foundation/ThreadSynchronizer.h"
#include "views/lists/FilesListbox.h"

class CPlaylistEntry;

class CFilesListboxPlayable : public CFilesListbox, public IPlaylist, public CThreadSynchronizer {
 public:
  // Repeat modes.
  enum : int { eRepeatOff = 0, eRepeatAll = 1, eRepeatTitle = 2 };
  // GUI-side requests.
  enum : DWORD {
    eMarkStartedDeck = 1, eClearMarkWhenStopped = 2, eClearMark = 3, eScrollDeck0 = 10, eScrollDeck1 = 11,
    eRunPending = 20
  };

  CFilesListboxPlayable();
  ~CFilesListboxPlayable() override;

  // ---- the player's operations, by their own names ----
  int SetRepeatMode(int mode) override;
  int SetShuffle(int on) override;
  bool SelectNext(int deck);
  bool HasEntry(int deck);
  int GetEntry(CPlaylistEntry& entry, int deck) override;
  void TakeFocusItem(int deck);
  void Move(int deck, int steps);
  void OnDeckStarted(int deck);
  void OnPlaybackChanged();
  void ResetPlayed();
  bool ContainsMediaClass(int mediaClass);
  int GetPlaylistId();

  // ---- IPlaylist (the player's interface) ----
  int TakeNextOfOtherDeck(int deck) override { return SelectNext(deck) ? 1 : 0; }
  int HasTitle(int deck) override { return HasEntry(deck) ? 1 : 0; }
  int TakeSelection(int deck) override {
    TakeFocusItem(deck);
    return HasEntry(deck) ? 1 : 0;
  }
  int Step(int deck, int steps) override {
    Move(deck, steps);
    return HasEntry(deck) ? 1 : 0;
  }
  int OnTitleStarted(int deck) override {
    OnDeckStarted(deck);
    return 1;
  }
  int OnStopped() override {
    OnPlaybackChanged();
    return 1;
  }
  int Reset() override {
    ResetPlayed();
    return 1;
  }
  bool IsKind(int mediaClass) override { return ContainsMediaClass(mediaClass); }
  int GetListId() override { return GetPlaylistId(); }
  LONG AddRef() override { return CFilesListbox::AddRef(); }
  LONG Release() override { return CFilesListbox::Release(); }

  // ---- list operations ----
  // The item of the deck's entry (found by its path), null for none.
  virtual CMVJorvoItem* GetDeckItem(int deck);
  // Replaces the deck's entry by one of the item (none for null).
  void SetDeckEntry(int deck, CMVJorvoItem* item, bool notify);
  CMVJorvoItem* FirstPlayableItem();
  CMVJorvoItem* LastPlayableItem();
  // The playing mark goes, whatever plays.
  void ClearPlayingMark() { RequestGUI(eClearMark); }
  // After the list was filled: follows what the player plays.
  void SyncWithPlayer();
  // Whether the player's walks stop at the item (files, not folders or
  // the parent entry).
  virtual bool IsPlayableItem(CMVJorvoItem* item);

  // ---- changes of the items, under the deck lock ----
  BOOL AddItem(COV_OVTLCViewItem* item) override;
  BOOL InsertItemAt(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, int index) override;
  BOOL InsertItem(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, COV_OVTLCViewItem* before) override;
  BOOL DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly) override;
  BOOL DeleteItemAndObject(COV_OVTLCViewItem* item) override;
  BOOL DeleteAllItems() override;
  BOOL DetachAllItems() override;
  BOOL DeleteChildren(COV_OVTLCViewItem* item) override;
  void SortChildren(COV_OVTLCViewItem* parent) override;
  void SetSortColumn(int kind, bool reverse) override;

  int GetRepeatMode();
  bool GetShuffle();
  int GetStartedDeck();
  // The number of steps a shuffled step moves: uniform in 1 .. n with n the
  // item count less one, 0 when n is 0.
  int DrawShuffleSteps();
  // Seeds the shuffle's generator (seeded from the clock otherwise).
  void SeedShuffle(unsigned seed);

 protected:
  void OnSynchronize(DWORD argument) override;
  void RunGUIRequest(DWORD argument);
  // Replaces the deck's entry under the deck lock; the new entry's record
  // (counted) or null.
  CFileInfo* AssignLocked(int deck, CMVJorvoItem* item);
  // The player is told about the deck's new entry (outside the deck lock).
  void NotifyEntry(int deck, CFileInfo* record);
  // Runs the request at once on the GUI thread, else posts it.
  void RequestGUI(DWORD argument);
  // Walks `steps` playable items from `from` (wrapping in repeat mode 1).
  CMVJorvoItem* Walk(CMVJorvoItem* from, int steps);
  CMVJorvoItem* NextPlayable(CMVJorvoItem* item, bool backward);
  int ItemCount();
  static bool IsValidDeck(int deck) { return deck == 0 || deck == 1; }

  std::recursive_mutex m_deckLock;
  std::unique_ptr<CPlaylistEntry> m_decks[2];
  int m_nShuffle = 0;
  int m_nRepeat = eRepeatOff;
  int m_nStartedDeck = -1;
  std::mt19937 m_random;
  std::atomic<DWORD> m_pendingGui{0};  // bits of the requests the GUI thread has still to run
};
