#pragma once
// How a player playlist tells the lists that show it about its changes.
//
// IPlaylistView is the listener interface. CPlaylistViewListenerAccu
// delivers each notification at once when it is raised on the GUI thread
// and otherwise packs it into a CAsyncNotification that runs on the GUI
// thread later, in the order raised. Listeners are called in their order of
// registration from a copy of the list taken under the list's lock, never
// while it is held, so a listener may add or remove views.
//
// The entry holders implement the reader and writer rules of
// CPlaylistEntry: a use holder keeps a reference and one use, so the entry
// it holds stays unchanged; a write holder keeps a reference and the
// entry's lock, and works on a copy when readers use the entry.

#include <deque>
#include <memory>

#include "appgui/PlaylistEntry.h"
#include "foundation/ListenerAccu.h"
#include "foundation/OvCriticalSection.h"
#include "foundation/ThreadSynchronizer.h"

class ISetupPlaylist;

// Reader of an entry: a reference and one use (null holds nothing).
class CPlaylistEntryUseHolder {
 public:
  CPlaylistEntryUseHolder() = default;
  explicit CPlaylistEntryUseHolder(CPlaylistEntry* entry) { AcquireInUse(entry); }
  CPlaylistEntryUseHolder(const CPlaylistEntryUseHolder& other);
  CPlaylistEntryUseHolder& operator=(const CPlaylistEntryUseHolder& other);
  CPlaylistEntryUseHolder& operator=(CPlaylistEntry* entry) {
    ReassignInUse(entry);
    return *this;
  }
  ~CPlaylistEntryUseHolder() { ReleaseInUse(); }

  void AcquireInUse(CPlaylistEntry* entry);
  void ReassignInUse(CPlaylistEntry* entry);
  void ReleaseInUse();
  CPlaylistEntry* Get() const { return m_pEntry; }
  CPlaylistEntry* operator->() const { return m_pEntry; }

 private:
  CPlaylistEntry* m_pEntry = nullptr;
};

// Writer of an entry in a container slot (a counted entry pointer): holds
// a reference and the lock; when the entry is in use it puts a copy with
// the same sequence number into the slot and holds that instead.
class CPlaylistEntryWriteHolder {
 public:
  explicit CPlaylistEntryWriteHolder(CPlaylistEntry*& slot);
  CPlaylistEntryWriteHolder(const CPlaylistEntryWriteHolder& other);
  CPlaylistEntryWriteHolder& operator=(const CPlaylistEntryWriteHolder&) = delete;
  ~CPlaylistEntryWriteHolder() { UnlockAndRelease(); }

  void UnlockAndRelease();
  CPlaylistEntry* Get() const { return m_pEntry; }
  CPlaylistEntry* operator->() const { return m_pEntry; }

 private:
  CPlaylistEntry* m_pEntry = nullptr;
};

class IPlaylistView {
 public:
  virtual void OnEntryInserted(const CPlaylistEntryUseHolder& entry, int position) {
    (void)entry;
    (void)position;
  }
  virtual void OnEntryRemoved(int sequenceNumber, int positionHint, int selectNext) {
    (void)sequenceNumber;
    (void)positionHint;
    (void)selectNext;
  }
  virtual void OnEntryChanged(const CPlaylistEntryUseHolder& entry, int positionHint, int changeKind) {
    (void)entry;
    (void)positionHint;
    (void)changeKind;
  }
  virtual void OnPlaylistReset(ISetupPlaylist* playlist) { (void)playlist; }
  virtual void OnCurrentEntryChanged(int value) { (void)value; }
  virtual void OnPlayStateChanged(int value) { (void)value; }
  // True when the answer counts; leaves `position` alone by default.
  virtual bool GetFocusPosition(int& position) {
    (void)position;
    return false;
  }
};

// One notification waiting for the GUI thread.
class CAsyncNotification {
 public:
  enum EKind { eInserted = 0, eRemoved, eChanged, eReset, eCurrentEntry, ePlayState };
  explicit CAsyncNotification(int kind, ISetupPlaylist* playlist = nullptr);
  virtual ~CAsyncNotification();
  CAsyncNotification(const CAsyncNotification&) = delete;
  CAsyncNotification& operator=(const CAsyncNotification&) = delete;

  int m_nKind;
  CPlaylistEntryUseHolder m_entry;
  int m_nFirst = 0;
  int m_nSecond = -1;
  int m_nThird = -1;
  int m_nFourth = 0;
  ISetupPlaylist* m_pPlaylist = nullptr;
};

class CPlaylistViewListenerAccu : public CThreadSynchronizer {
 public:
  CPlaylistViewListenerAccu() = default;
  ~CPlaylistViewListenerAccu() override;

  // GUI-thread half: delivers and deletes a packed notification.
  virtual void RunNotification(CAsyncNotification* notification);
  // Releases the reference taken when the notification was posted.
  virtual void OnNotificationDone();
  virtual void FireEntryInserted(CPlaylistEntry* entry, int position);
  virtual void FireEntryRemoved(int sequenceNumber, int positionHint, int selectNext);
  virtual void FireEntryChanged(CPlaylistEntry* entry, int positionHint, int changeKind);
  virtual void FirePlaylistReset(ISetupPlaylist* playlist);
  virtual void FireCurrentEntryChanged(int value);
  virtual void FirePlayStateChanged(int value);
  // Only on the GUI thread: the first listener's answer, replaced by each
  // later listener that says its answer counts. False elsewhere or without
  // listeners.
  virtual bool QueryFocusPosition(int& position);
  virtual LONG AddRef();
  virtual LONG Release();
  // Takes a reference on itself and queues the notification (owned from
  // now on) for the GUI thread, whose call runs every notification queued
  // by then; false when no call could be posted (the notification is then
  // deleted, or was already delivered by the call of a later post).
  virtual bool PostNotification(CAsyncNotification* notification);

  bool AddView(IPlaylistView* view);
  bool RemoveView(IPlaylistView* view);

 protected:
  void OnSynchronize(DWORD argument) override;
  void OnSynchronized(bool ran) override;

 private:
  // True on the GUI thread, and on every thread while no GUI call manager
  // is installed (nothing could be posted then).
  static bool OnGuiThread();
  bool HasListeners();
  void Deliver(const CAsyncNotification& notification);
  // Delivers a notification raised on the GUI thread at once, posts one
  // of another thread, and drops one that nobody would hear.
  void Raise(std::unique_ptr<CAsyncNotification> notification);

  volatile LONG m_lRefCount = 0;
  CListenerAccuEx<IPlaylistView> m_listeners;
  OvOSAL::OvCriticalSection m_queueLock;  // guards m_queue only; nothing is called under it
  std::deque<std::unique_ptr<CAsyncNotification>> m_queue;
};
