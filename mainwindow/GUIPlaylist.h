#pragma once
// The playlist object of an on-screen list: the two-deck player asks it,
// from its own threads, which title each deck plays now, which comes next
// and which came before; the object answers from the items of a list,
// following the list's order, its selection, shuffle and repeat.
//
// Locks: every operation holds the object's (re-entrant) lock while it
// reads or changes the members. GetEntry leaves it while it waits for the
// GUI thread, so that the GUI thread can run its update meanwhile, and its
// wait is bounded: a player thread that holds the player lock never waits
// for the GUI thread without limit. Screen changes (recomputing the slots
// from the list, marking items) run only on the GUI thread: at once when
// the caller is there, else by a posted call that holds a reference to the
// object until it has run.

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include "appgui/PlayerPlaylist.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class CMVJorvoItem;
class CPlaylistEntry;

// What the playlist object needs of the library, the file-system manager
// and the player. The default (no services set) knows no library, takes a
// file as reachable when it exists, and asks the main controller about
// playing decks.
class IGUIPlaylistServices {
 public:
  virtual ~IGUIPlaylistServices() = default;
  // A new record (one reference) of the library's file id, null on failure.
  virtual CFileInfo* LoadFileInfoById(int fileId) = 0;
  // Re-reads a record that no longer matches its file.
  virtual void RefreshFileInfo(CFileInfo& record) = 0;
  // Whether the file can be reached; `notGuiThread`: the caller must not
  // ask the user.
  virtual bool EnsureFileAvailable(CFileInfo& record, bool notGuiThread) = 0;
  virtual bool IsNothingPlaying() = 0;
  virtual int GetActiveDeck() = 0;
};
void SetGUIPlaylistServices(IGUIPlaylistServices* services);  // not owned; null for the default
IGUIPlaylistServices* GetGUIPlaylistServices();

class CGUIPlaylist : public IPlaylist {
 public:
  CGUIPlaylist();
  CGUIPlaylist(const CGUIPlaylist&) = delete;
  CGUIPlaylist& operator=(const CGUIPlaylist&) = delete;

  // ---- IPlaylist ----
  int SetRepeatMode(int mode) override;
  int SetShuffle(int on) override;
  int TakeNextOfOtherDeck(int deck) override;
  int HasTitle(int deck) override;
  int GetEntry(CPlaylistEntry& entry, int deck) override;
  int TakeSelection(int deck) override;
  int Step(int deck, int direction) override;
  int OnTitleStarted(int deck) override;
  int OnStopped() override;
  int Reset() override;
  bool IsKind(int kind) override { return kind == 1; }
  int GetListId() override;
  LONG AddRef() override;
  LONG Release() override;

  virtual int IsGUIPlaylist() { return 1; }
  // The selection slot takes the item (null clears it).
  virtual void SetSelection(CMVJorvoItem* item);
  // Recomputes the slots from the bound list; on the GUI thread only.
  virtual void UpdateFromGUI(int task) = 0;

  // Task bits of the GUI update.
  enum : int { kMarkSelection = 1, kMarkPlaying = 2 };

  // ---- what the tests and the bindings look at ----
  // The item of a slot: 0/1 current of deck 0/1, 2/3 next, 4/5 previous,
  // 6 the selection (not a new reference).
  CMVJorvoItem* GetSlotItem(int slot);
  CMVJorvoItem* GetPlayingItem();
  int GetHistoryPosition();
  int GetHistorySize();
  bool IsPlayed(CMVJorvoItem* item);
  int GetRepeatMode();
  bool GetShuffle();
  // The wait of GetEntry for the GUI thread's check: rounds of 2000 ms. A
  // check not started by the seventh round counts as unavailable, and one
  // that has started is waited for up to `maxRounds` rounds in all.
  static void SetWaitRounds(DWORD roundMs, int maxRounds);
  // Seeds the shuffle's generator (the default is seeded from the clock).
  void SeedShuffle(unsigned seed);

 protected:
  ~CGUIPlaylist() override;

  struct CTitleSlot {
    CFileInfo* record = nullptr;
    CMVJorvoItem* item = nullptr;
    int fileId = 0;
  };
  enum : int { kSlotCurrent = 0, kSlotNext = 2, kSlotPrevious = 4 };

  // Whether an item stands for a library record that is loaded by its file
  // id (the database binding answers true for its items).
  virtual bool IsDatabaseItem(CMVJorvoItem* item);
  void AssignSlot(CTitleSlot& slot, CMVJorvoItem* item);
  static void CopySlot(CTitleSlot& to, const CTitleSlot& from);
  static void ClearSlot(CTitleSlot& slot);
  // Runs UpdateFromGUI at once on the GUI thread, else posts it holding a
  // reference.
  void RequestGUIUpdate(int task);
  static bool OnGUIThread();
  int DrawRandom(int n);

  std::recursive_mutex m_lock;
  int m_nListId = 0;
  CMVJorvoItem* m_pPlaying = nullptr;
  CTitleSlot m_slots[6];
  CTitleSlot m_selection;
  std::vector<CMVJorvoItem*> m_history;
  std::set<CMVJorvoItem*> m_played;
  int m_nHistoryPos = -1;
  int m_nRepeat = 0;
  int m_bShuffle = 0;

 private:
  std::atomic<LONG> m_nRefs{1};
  std::mt19937 m_random;
};

// What CListboxPlaylist needs of its list box: the items in list order and
// in the visible order, the selection, the tree-list state bits and the
// marking of the player's view. The list box implements it (counted).
class IGUIPlaylistList {
 public:
  virtual LONG AddRef() = 0;
  virtual LONG Release() = 0;
  virtual int GetListId() = 0;
  virtual CMVJorvoItem* GetCurrentItem() = 0;
  virtual CMVJorvoItem* GetFirstSelectedItem() = 0;
  // The tree-list control's selected item.
  virtual CMVJorvoItem* GetTreeSelectedItem() = 0;
  virtual CMVJorvoItem* GetFirstItem() = 0;
  virtual CMVJorvoItem* GetNextVisibleItem(CMVJorvoItem* item) = 0;
  virtual CMVJorvoItem* GetPrevVisibleItem(CMVJorvoItem* item) = 0;
  // List order with the child rows of tree rows.
  virtual CMVJorvoItem* GetNextItem(CMVJorvoItem* item) = 0;
  virtual CMVJorvoItem* GetPrevItem(CMVJorvoItem* item) = 0;
  virtual CMVJorvoItem* GetLastVisibleItem() = 0;
  virtual int GetItemCount() = 0;
  // Whether the list has a tree-list view, and an item's state bits there.
  virtual bool HasView() = 0;
  virtual DWORD GetItemState(CMVJorvoItem* item) = 0;
  // The item's file-exists test (cached per item).
  virtual bool FileExists(CMVJorvoItem* item) = 0;
  // Whether the view is the player's tree-list view, and its marking.
  virtual bool IsPlayerView() = 0;
  virtual void SetMarkedItem(CMVJorvoItem* item) = 0;

 protected:
  virtual ~IGUIPlaylistList() = default;
};

class CListboxPlaylist : public CGUIPlaylist {
 public:
  CListboxPlaylist() = default;
  // Keeps a reference to the list (releasing the previous one), takes its
  // list id and recomputes the slots.
  virtual void SetListbox(IGUIPlaylistList* list);
  void UpdateFromGUI(int task) override;

  // How far the sequential search looks for an existing file.
  static constexpr int kLookAhead = 20;

 protected:
  ~CListboxPlaylist() override;

 private:
  void UpdateShuffle(IGUIPlaylistList& list);
  void UpdateSequential(IGUIPlaylistList& list, int deck);
  bool IsDeckCurrent(CMVJorvoItem* item);

  IGUIPlaylistList* m_pList = nullptr;
};
