#pragma once
// The one object between the playback side of the program and the
// transport consoles (normal, touch, mini) and the main window:
// - console commands (play, stop, volume, record, ...) are relayed to every
//   ITransportConsoleDlg listener; the main window carries them out;
// - player, pre-listen, recording, web-radio and main-controller events are
//   kept (play state, position, length) and told to the listeners.
//
// Threads: commands, track information and progress arrive on the GUI
// thread; player, pre-listen and web-radio events on their own threads. The
// listeners are told on the notifying thread (the console dialogs post what
// they must show to themselves). The numbers are atomics; the remembered
// record and station are guarded by m_recordLock, which is never held while
// listeners are told.

#include <atomic>
#include <mutex>

#include "foundation/ListenerAccu.h"
#include "foundation/OvString.h"
#include "foundation/Singleton.h"
#include "mainwindow/JorvoMainSeams.h"
#include "media/FileInfo.h"
#include "navigation/console/TransportConsoleSeams.h"

class CFileChangedNotice;

// The listener interface of the consoles: twenty commands (the first
// argument the console that raised them, null when the main window raised
// them itself) and fifteen notifications. Every operation is empty here.
class ITransportConsoleDlg {
 public:
  virtual ~ITransportConsoleDlg() = default;
  // ---- commands ----
  virtual void OnPlay(ITransportConsoleDlg* console) { (void)console; }
  virtual void OnStop(ITransportConsoleDlg* console) { (void)console; }
  virtual void OnForward(ITransportConsoleDlg* console) { (void)console; }
  virtual void OnRewind(ITransportConsoleDlg* console) { (void)console; }
  virtual void OnRecommendations(ITransportConsoleDlg* console, bool pressed) { (void)console, (void)pressed; }
  virtual void OnLoop(ITransportConsoleDlg* console) { (void)console; }
  virtual void OnShuffle(ITransportConsoleDlg* console) { (void)console; }
  virtual void OnVolume(ITransportConsoleDlg* console, float level) { (void)console, (void)level; }
  virtual void OnPositionFader(ITransportConsoleDlg* console, float percent, bool released) {
    (void)console, (void)percent, (void)released;
  }
  virtual void OnGotoPlayingSong(ITransportConsoleDlg* console) { (void)console; }
  virtual void OnRecord(ITransportConsoleDlg* console) { (void)console; }
  virtual void OnRecordPushed(ITransportConsoleDlg* console) { (void)console; }
  virtual void OnRecordOptions(ITransportConsoleDlg* console) { (void)console; }
  virtual void OnAutoLoudness(ITransportConsoleDlg* console) { (void)console; }
  virtual void OnMasterEQ(ITransportConsoleDlg* console) { (void)console; }
  virtual void OnDiscoverSong(ITransportConsoleDlg* console) { (void)console; }
  virtual void OnFavouriteSong(ITransportConsoleDlg* console) { (void)console; }
  virtual void OnSplitter(int show) { (void)show; }
  virtual void OnShowContent(ITransportConsoleDlg* console) { (void)console; }
  virtual void OnSleepTimer(ITransportConsoleDlg* console) { (void)console; }
  // ---- notifications ----
  virtual void TrackChanged(const CFileInfo& record, int deck) { (void)record, (void)deck; }
  virtual void TrackCleared(int deck) { (void)deck; }
  virtual void PositionChanged(int deck) { (void)deck; }
  // State 0 playing, 1 paused, 2 stopped.
  virtual void PlayStateChanged(int state, int deck) { (void)state, (void)deck; }
  virtual void RangeChanged(int deck) { (void)deck; }
  virtual void TitleChanged(const wchar_t* text) { (void)text; }
  virtual void AutoLoudnessChanged(bool on) { (void)on; }
  // 0 started, 1 running, 2 stopped.
  virtual void RecordingStateChanged(int code) { (void)code; }
  virtual void CrossfadeChanged(int milliseconds) { (void)milliseconds; }
  virtual void RefreshControls() {}
  virtual void ProgressListChanged(bool several) { (void)several; }
  virtual void ProgressActive(bool on) { (void)on; }
  virtual void ProgressPercent(float percent) { (void)percent; }
  virtual void ProgressDeterminate(bool on) { (void)on; }
  virtual void ProgressText(const OvOSAL::OvString& text) { (void)text; }
};

class CTransportConsoleState : public CSingleton<CTransportConsoleState>,
                               public CListenerAccu<ITransportConsoleDlg>,
                               public IConsolePlayerEvents,
                               public IJorvoMainListener,
                               public IConsolePreviewEvents,
                               public IRecordAudioListener,
                               public IWebradioRuntimeListener {
 public:
  enum : int { ePlaying = 0, ePaused = 1, eStopped = 2 };
  enum : int { ePreListenDeck = 2 };
  static constexpr LONGLONG kSamplesPerSecond = 44100;
  // The console dialogs' template ids by which the counters tell the kind.
  enum : UINT { eNormalConsoleId = 1616, eMiniConsoleId = 2224 };

  CTransportConsoleState();
  ~CTransportConsoleState() override;

  // ---- the parts that report events (seams) ----
  // The playlist player and engine; the state listens to the player from
  // then on (unless a web-radio station is followed). Null detaches.
  void ConnectPlayer(ITransportConsolePlayer* player);
  // The program's player as it comes and goes: connects the state (made
  // when needed) or, with null, disconnects it when it exists.
  static void ConnectProgramPlayer(ITransportConsolePlayer* player);
  ITransportConsolePlayer* GetPlayer() const { return m_pPlayer.load(); }
  void ConnectWebradio(IWebradioInformationSource* source);
  void ConnectHost(ITransportConsoleHost* host);
  ITransportConsoleHost* GetHost() const { return m_pHost.load(); }
  // The deck the main window shows; -1 when none.
  int GetMainWindowDeck();

  // ---- command relays ----
  void Play(ITransportConsoleDlg* console);
  void Stop(ITransportConsoleDlg* console);
  void Forward(ITransportConsoleDlg* console);
  void Rewind(ITransportConsoleDlg* console);
  void Recommendations(ITransportConsoleDlg* console, bool pressed);
  void GotoPlayingSong(ITransportConsoleDlg* console);
  void SetVolume(ITransportConsoleDlg* console, float level);
  void PositionFaderMoved(ITransportConsoleDlg* console, float percent, bool released);
  void Record(ITransportConsoleDlg* console);
  void RecordPushed(ITransportConsoleDlg* console);
  void RecordOptions(ITransportConsoleDlg* console);
  void AutoLoudness(ITransportConsoleDlg* console);
  void MasterEQ(ITransportConsoleDlg* console);
  void DiscoverSong(ITransportConsoleDlg* console);
  void FavouriteSong(ITransportConsoleDlg* console);
  void SleepTimer(ITransportConsoleDlg* console);
  void ToggleSplitter();

  // ---- notifications from other parts ----
  void SetTrackInfo(const CFileInfo& record, int deck);
  void ClearTrack(int deck);
  // A file changed in place (the notice's old and new path are equal).
  void FileChanged(const wchar_t* path);
  // Reads the remembered record again for a path; false when it cannot be
  // read (the record stays).
  bool ReloadRecord(const wchar_t* path);
  void ConsoleClosed();
  void ProgressListChanged(bool several);
  void ProgressActive(bool on);
  void ProgressPercent(float percent);
  void ProgressDeterminate(bool on);
  void ProgressText(const OvOSAL::OvString& text);
  void AttachToPlaylistPlayer();
  void DetachFromPlaylistPlayer();
  void WebradioStarted(const wchar_t* station);
  void WebradioEnded(const wchar_t* station);

  // ---- queries ----
  int GetPlayState() const { return m_nPlayState.load(); }
  LONGLONG GetPosition() const { return m_nPosition.load(); }
  LONGLONG GetLength() const { return m_nLength.load(); }
  LONGLONG GetStreamLength() const { return m_nStreamLength.load(); }
  bool IsWebradioMode() const { return m_bWebradioMode.load() != 0; }
  // A copy of the remembered record (the player's threads may replace it).
  CFileInfo GetRecord() const;
  OvOSAL::OvString GetRecordPath() const;
  OvOSAL::OvString GetStation() const;
  bool GetCurrentFileInfo(CFileInfo& out);

  // ---- IConsolePlayerEvents ----
  void OnPlayerPlaying(int deck) override;
  void OnPlayerStopped(int deck) override;
  void OnPlayerPaused(int deck) override;
  void OnPlayerPosition(int deck, LONGLONG position) override;
  void OnPlayerPositionReset(int deck) override;
  void OnPlayerPositionResetAll() override;
  void OnPlayerRangeChanged(int deck) override;
  // ---- IJorvoMainListener ----
  void OnEventRouted(DWORD message, int deck, bool internal) override;
  void OnCrossfadeTimeChanged(CJorvoMain* main) override;
  void OnPlaylistAnnounced(ISetupPlaylist* playlist, int flag) override;
  void OnFilesImported(const wchar_t* folder) override;
  void OnAutoLoudnessChanged(CJorvoMain* main) override;
  // ---- IConsolePreviewEvents ----
  void OnPreviewState(IJorvoDeck* setup) override;
  void OnPreviewPosition(IJorvoDeck* setup, LONGLONG position) override;
  // ---- IRecordAudioListener ----
  void OnRecordStarted() override;
  void OnRecordStopped() override;
  void OnRecordRunning() override;
  // ---- IWebradioRuntimeListener ----
  // The calls of another station than the one followed are ignored.
  void OnTitleChanged(const wchar_t* station, const wchar_t* title) override;
  void OnBitRateChanged(const wchar_t*, const wchar_t*) override {}
  void OnPositionChanged(const wchar_t* station, int64_t position, int64_t length) override;
  void OnDeckStarted(int deck) override;
  void OnDeckStopped(int deck) override;
  void OnDeckPauseToggled(int deck) override;

 private:
  template <class Call>
  void Fire(Call&& call);
  bool PassesDeckFilter(int deck);
  void SetPlayState(int state, int deck);
  // The counter of a console's kind, of the four normal and four mini ones.
  static void CountTransport(ITransportConsoleDlg* console, int command);

  std::atomic<ITransportConsolePlayer*> m_pPlayer{nullptr};
  std::atomic<IWebradioInformationSource*> m_pWebradio{nullptr};
  std::atomic<ITransportConsoleHost*> m_pHost{nullptr};
  // Whether the state is to listen to the playlist player (off while a
  // station is followed), and whether it does; guarded by m_attachLock.
  std::mutex m_attachLock;
  bool m_bAttachWanted = true;
  ITransportConsolePlayer* m_pAttachedTo = nullptr;
  // The player whose pre-listen events the state takes (whatever the
  // attachment above); guarded by m_attachLock.
  ITransportConsolePlayer* m_pPreviewOf = nullptr;
  bool m_bMainListener = false;

  std::atomic<BYTE> m_bWebradioMode{0};
  mutable std::mutex m_recordLock;
  CFileInfo m_record;
  OvOSAL::OvString m_station;
  std::atomic<int> m_nPlayState{eStopped};
  std::atomic<LONGLONG> m_nPosition{0};
  std::atomic<LONGLONG> m_nLength{0};
  std::atomic<LONGLONG> m_nStreamLength{0};
};
