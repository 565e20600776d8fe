#pragma once
// CPlaylistPlayer: plays a player playlist (IPlaylist) over two decks. It
// loads the playlist's entries into the decks (at once, or on the loader
// thread "SetupLoad" while a deck plays), starts, stops and pauses them,
// prepares the next title on the other deck and starts it where the
// playing one reaches its stop point (the cross-fade), goes on with the
// next title when a song ends, reports deck positions and tells its
// listeners about all of it.
//
// Threads: Poll runs on the player clock thread inside the main
// controller's fill; the commands come from the GUI thread. Starting,
// stopping and activating decks run under the start lock, the active deck
// under the player lock (both process-wide, start lock outside). Listener
// slots 0-2 run on the calling thread, the others on the GUI thread.

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/ListenerAccu.h"
#include "foundation/ThreadSynchronizer.h"
#include "platform/win32/base/Types.h"
#include "playback/JorvoSetup.h"
#include "playback/SetupLoadThread.h"

class CFileInfo;
class CPlaylistEntry;
class CPlayEngine;
class CPlaylistPlayer;
class IPlaylist;
struct _RTL_CRITICAL_SECTION;

class IPlaylistPlayerListener {
 public:
  virtual ~IPlaylistPlayerListener() = default;
  // Direct: on the thread that caused them.
  virtual void OnDeckStarted(int) {}
  virtual void OnDeckStopped(int) {}
  virtual void OnDeckPauseToggled(int) {}
  // On the GUI thread.
  virtual void OnDeckStartedGui(int deck) = 0;
  virtual void OnDeckStoppedGui(int deck) = 0;
  virtual void OnDeckPauseToggledGui(int deck) = 0;
  virtual void OnDeckPosition(int deck, int64_t frames) = 0;
  virtual void OnSkippedForward() = 0;
  virtual void OnSkippedBackward() = 0;
  virtual void OnDeckOutputsChanged(CPlaylistPlayer* player, int deck) = 0;
  virtual void OnDeckContentChanged(CPlaylistPlayer* player, int deck) = 0;
  virtual void OnDeckGainChanged(CPlaylistPlayer* player, int deck) = 0;
  virtual void OnReservedA(CPlaylistPlayer* player) = 0;
  virtual void OnDeckLoaded(CPlaylistPlayer* player, int deck) = 0;
  virtual void OnReservedB(CPlaylistPlayer* player) = 0;
};

// What the player asks of the main controller. Without a host: no
// cross-fade, files load straight into the deck, fades end at once.
class IPlaylistPlayerHost {
 public:
  virtual ~IPlaylistPlayerHost() = default;
  virtual int GetCrossfadeTime() = 0;
  // The cross-fade option: whether a next title may follow with a cross-fade.
  virtual bool IsCrossfadeOn() = 0;
  // Loads the record into the deck (the caller holds the deck's mutex).
  virtual bool LoadIntoSetup(CJorvoSetup& setup, CFileInfo& record, int reason) = 0;
  // The cross-fade step of a fading deck: true once its fade is complete.
  virtual bool StepCrossfade(int deck) = 0;
  // The deck passed its stop point: its fade begins with the next step.
  virtual void BeginCrossfade(int deck) { (void)deck; }
  // A stop left neither deck playing: the cross-fader goes back to the
  // centre, so the next title is heard on either deck.
  virtual void CentreCrossfader() {}
  virtual void SetOwnerKey(int key) = 0;
  virtual int GetOwnerKey() = 0;
  // The main window hears that the deck's next title follows without a
  // cross-fade.
  virtual void NotifyNoCrossfade(int deck) { (void)deck; }
};

class CPlaylistPlayer : public CListenerAccu<IPlaylistPlayerListener>,
                        public IJorvoSetupListener,
                        public CThreadSynchronizer,
                        private ISetupLoadTarget {
 public:
  // Start request reasons kept in a deck's arrangement.
  enum : int {
    eRequestNone = 0, eRequestStart = 1, eRequestStartLoaded = 2, eRequestPrepare = 3, eRequestPlayEntry = 5,
    eRequestStopPoint = 6,
  };
  // Posted event codes.
  enum : DWORD {
    eEvStarted = 0, eEvStopped = 1, eEvPause = 2, eEvPosition = 3, eEvForward = 4, eEvBackward = 5,
    eEvOutputs = 6, eEvContent = 7, eEvGain = 8, eEvReservedA = 9, eEvLoaded = 10, eEvReservedB = 11,
  };
  static constexpr int64_t kPositionThreshold = 2205;  // 50 ms
  static constexpr int kFramesPerMs = 44;

  explicit CPlaylistPlayer(IPlaylistPlayerHost* host = nullptr);
  ~CPlaylistPlayer() override;
  CPlaylistPlayer(const CPlaylistPlayer&) = delete;
  CPlaylistPlayer& operator=(const CPlaylistPlayer&) = delete;

  // The loader thread (started by the owner; stopped by the destructor).
  bool StartLoader();
  void StopLoader();

  // ---- playlist and modes ----
  void SetPlaylist(IPlaylist* playlist);  // takes a reference
  IPlaylist* GetPlaylist() const { return m_pPlaylist; }
  void SetRepeatMode(int mode);
  int GetRepeatMode() const { return m_nRepeat; }
  // The console's repeat buttons: index 0 → 2, 1 → 0, 2 → 1.
  static int RepeatModeForButton(int index);
  void SetShuffle(int on);
  int GetShuffle() const { return m_nShuffle; }

  // ---- decks ----
  CJorvoSetup* GetSetup(int deck) override;
  CJorvoSetup* GetActiveSetup();
  int GetActiveDeck();
  void SetActiveDeck(int deck);

  // ---- transport ----
  bool PlayDeck(int owner, int deck, int64_t start, bool fromEnginePosition);
  bool StartDeck(int owner, int deck, int64_t position, int flag, int a, int b);
  void Stop(int deck, int64_t position);
  void TogglePause(int deck);
  bool LoadEntry(int owner, CPlaylistEntry& entry, int deck, int startFlag, int target, int loadCode);
  bool EnsureDeckLoaded(int deck);
  void OnDeckFinished(int deck, int64_t position);
  // Once per fill of the player clock; the engine's sample position.
  int64_t Poll(int frames, int owner);
  void RecordPosition(int deck, int64_t position);
  // Whether a title of this file type may follow with a cross-fade.
  bool MayFollowWithCrossfade(UINT fileType);
  // Whether the deck is to start by itself (a start or the next title
  // asked for, not yet due).
  bool HasStartPending(int deck);
  // Posts the skip events of the main window's next and previous commands.
  void PostSkipped(bool forward);

  // ---- IJorvoSetupListener ----
  void OnOutputsChanged(CJorvoSetup* setup) override;
  void OnContentChanged(CJorvoSetup* setup) override;
  void OnGainChanged(CJorvoSetup* setup) override;
  void OnPositionChanged(CJorvoSetup* setup) override;
  void OnPauseChanged(CJorvoSetup*) override {}

  // The lock the fill holds around Poll (the main controller's player
  // lock); the playlist is exchanged under it. Null: the player's own.
  void SetPlayerLock(_RTL_CRITICAL_SECTION* lock);
  // The process-wide locks.
  static _RTL_CRITICAL_SECTION* GetStartLock();
  static _RTL_CRITICAL_SECTION* GetPlayerLock();

 protected:
  void OnSynchronize(DWORD argument) override;

 private:
  // ISetupLoadTarget
  bool LoadIntoSetup(CJorvoSetup* setup, CFileInfo& file, int reason, const int64_t values[3]) override;

  struct Request {
    int reason = 0;
    int64_t countdown = 0;
    int64_t setAt = 0;
  };
  Request GetRequest(int deck);
  // The steps of Poll. A load the loader thread finished is reported (and
  // a start waiting for it is due now).
  void TakeFinishedLoad();
  // Counts down or answers the deck's start request; true when the deck
  // had one (it is not advanced in this block then).
  bool AnswerStartRequest(int deck, int owner, int64_t now, int64_t target);
  // Ticks a playing deck, starts the other deck at a stop point passed in
  // this block, steps the cross-fade and finishes a deck past its end.
  void AdvanceDeck(int deck, int owner, CPlayEngine& engine, int frames, int64_t now, int64_t target);
  bool IsFree(int deck);
  bool Plays(int deck);
  bool HoldsEntry(int deck);
  bool LoadNow(CJorvoSetup& setup, CFileInfo& record, int reason);
  // Posts event `code` for `deck` (-1 for none) to the GUI thread.
  void Post(DWORD code, int deck = -1);
  // A posted argument: the code in the low byte, the deck + 1 above it.
  static constexpr DWORD kEventCodeMask = 0xFF;
  static constexpr int kEventDeckShift = 8;
  void Fire(void (IPlaylistPlayerListener::*what)(int), int deck);
  int DeckOf(CJorvoSetup* setup) const;
  bool EntryMayCrossfade(CPlaylistEntry& entry);
  // The engine is in the writing state of an audio-CD burn.
  static bool IsWriting();

  IPlaylistPlayerHost* m_pHost;
  IPlaylist* m_pPlaylist = nullptr;
  std::unique_ptr<CJorvoSetup> m_decks[2];
  std::atomic<int> m_nActive{0};
  _RTL_CRITICAL_SECTION* m_pPlayerLock = nullptr;
  std::atomic<int> m_nPendingLoadDeck{-1};
  std::unique_ptr<CSetupLoadThread> m_pLoader;
  HANDLE m_hLoadDone = nullptr;
  int m_nRepeat = 0;
  int m_nShuffle = 0;
  // The position report of each deck waiting for the GUI thread.
  std::atomic<bool> m_bReportPending[2] = {false, false};
  std::atomic<int64_t> m_nReported[2] = {INT64_MIN / 2, INT64_MIN / 2};
};
