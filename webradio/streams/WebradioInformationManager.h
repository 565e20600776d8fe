#pragma once
// CWebradioInformationManager: turns what the stream decoders post while a
// station plays (a title record on every audio block and deck read) into
// calls of IWebradioRuntimeListener on the GUI thread: the title text, the
// bit rate and the position of a station, and the start, stop and pause of
// the player's decks. The transport console listens to it.
//
// A post (Post, the decoders' side of message 1392) hands a heap record to
// the GUI thread; OnMetaInfoPosted takes it there, owns it and deletes it.
// A repeat of the same title and author within a second (taken to the
// nearest whole second) is dropped.
//
// The manager listens to the two-deck player (the connected playlist
// player) only while it has listeners.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/ListenerAccu.h"
#include "foundation/Singleton.h"
#include "foundation/ThreadSynchronizer.h"
#include "platform/win32/user/Messages.h"
#include "playback/PlaylistPlayer.h"
#include "webradio/streams/WebRadioStreamBase.h"

class IWebradioRuntimeListener {
 public:
  // Every call names the station by its address; a listener compares it
  // with its own, case ignored.
  virtual void OnTitleChanged(const wchar_t* station, const wchar_t* title) = 0;
  // The bit rate in kbit/s, as text.
  virtual void OnBitRateChanged(const wchar_t* station, const wchar_t* bitRate) = 0;
  // Position and length in samples at 44100 per second.
  virtual void OnPositionChanged(const wchar_t* station, int64_t position, int64_t length) = 0;
  virtual void OnDeckStarted(int deck) = 0;
  virtual void OnDeckStopped(int deck) = 0;
  virtual void OnDeckPauseToggled(int deck) = 0;

 protected:
  ~IWebradioRuntimeListener() = default;
};

// How the manager joins (add) and leaves the two-deck player's listeners:
// false when there is no player to join. By default the connected playlist
// player; null restores that.
using WebradioPlayerRegistration = bool (*)(IPlaylistPlayerListener* listener, bool add);
WebradioPlayerRegistration SetWebradioPlayerRegistration(WebradioPlayerRegistration registration);

class CWebradioInformationManager : public CSingleton<CWebradioInformationManager>,
                                    public CListenerAccu<IWebradioRuntimeListener>,
                                    public IPlaylistPlayerListener,
                                    private CThreadSynchronizer {
 public:
  // The message a decoder's record travels as, to the main window.
  static constexpr UINT kMetaInfoMessage = WM_USER + 368;
  // The length told for a position without a time shift: 2^47 - 1.
  static constexpr int64_t kOpenLength = 0x7FFFFFFFFFFFll;
  // The most records that wait for the GUI thread.
  static constexpr size_t kQueueLimit = 64;

  CWebradioInformationManager();
  ~CWebradioInformationManager() override;

  // Duplicates are ignored; the first listener makes the manager a
  // listener of the player.
  void AddListener(IWebradioRuntimeListener* listener) override;
  // The last one leaving takes the manager off the player.
  void RemoveListener(IWebradioRuntimeListener* listener) override;
  bool IsRegisteredWithPlayer() const { return m_registered; }

  // A decoder's post from any thread: the record goes to the GUI thread,
  // where OnMetaInfoPosted takes it. False (the record deleted) when there
  // is no GUI thread to take it.
  bool Post(std::unique_ptr<CWebRadioMetaInfo> record);
  // The handler of a posted record, on the GUI thread: owns `record` and
  // deletes it in every case; 0.
  LRESULT OnMetaInfoPosted(CWebRadioMetaInfo* record, LPARAM second);

  // The clock the throttle reads (days since 30 Dec 1899); tests set their
  // own, null restores the system's.
  void SetClock(std::function<double()> now);

  // ---- the player's deck events, passed on ----
  void OnDeckStarted(int deck) override;
  void OnDeckStopped(int deck) override;
  void OnDeckPauseToggled(int deck) override;
  void OnDeckStartedGui(int) override {}
  void OnDeckStoppedGui(int) override {}
  void OnDeckPauseToggledGui(int) override {}
  void OnDeckPosition(int, int64_t) override {}
  void OnSkippedForward() override {}
  void OnSkippedBackward() override {}
  void OnDeckOutputsChanged(CPlaylistPlayer*, int) override {}
  void OnDeckContentChanged(CPlaylistPlayer*, int) override {}
  void OnDeckGainChanged(CPlaylistPlayer*, int) override {}
  void OnReservedA(CPlaylistPlayer*) override {}
  void OnDeckLoaded(CPlaylistPlayer*, int) override {}
  void OnReservedB(CPlaylistPlayer*) override {}

 private:
  void OnSynchronize(DWORD argument) override;
  double Now() const;
  template <class Call>
  void Tell(Call&& call) {
    CGuardedWalk walk(*this);
    for (IWebradioRuntimeListener* listener : walk) call(listener);
  }

  CWebRadioMetaInfo m_last;
  double m_lastTime = 0;  // 0: nothing announced yet
  bool m_registered = false;
  std::mutex m_registration;
  std::function<double()> m_clock;
  std::mutex m_queueLock;
  std::deque<std::unique_ptr<CWebRadioMetaInfo>> m_queue;
};
