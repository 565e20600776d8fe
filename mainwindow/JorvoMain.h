#pragma once
// CJorvoMain: the one process-wide controller of playback. It owns the
// player playlists and the crossfader, carries the player clock's render
// step, routes transport and MIDI messages to the decks, and turns command
// texts and file actions into work of the other subsystems. It reaches the
// engine and players, the main window and the file actions through the
// seams of JorvoMainSeams.h.
//
// Locks: the player lock serialises deck stops and starts with the
// clock-driven deck advance; the engine lock guards writing the play units.
// Where both are held the player lock is taken first, and the render step
// never holds both: AdvanceDecks leaves the player lock before RenderTick
// takes the engine lock. The application hands in its two sections
// (SetLocks); until it does, the controller uses two of its own.

#include <atomic>

#include "foundation/ListenerAccu.h"
#include "foundation/OvString.h"
#include "mainwindow/JorvoMainSeams.h"
#include "playback/PlayerHost.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class CFileInfoArray;
class ISetupPlaylist;
class IWriteBackPlayers;
class IPlaylistFileInserter;
class IJorvoPlaylistFiles;

// The crossfade's progress: engine-clock milliseconds since the first query
// divided by the duration (1.0 when the duration is 0). It reports finished,
// and starts over, when the progress reaches 1.0.
class CFadeTimer {
 public:
  void SetDuration(int milliseconds) { m_duration = milliseconds; }
  int GetDuration() const { return m_duration; }
  // `now` is the engine clock.
  float GetProgress(LONGLONG now);
  // True, and reset, when the progress at `now` reached 1.0.
  bool CheckFinished(LONGLONG now);
  void Reset() { m_started = false; }

 private:
  int m_duration = 0;
  bool m_started = false;
  LONGLONG m_start = 0;
};

// One load of a record into a deck.
struct CDeckLoadRequest {
  int reasonCode = 0;
  CFileInfo* record = nullptr;
  // The id of the playlist the record comes from (the deck keeps it).
  int targetPlaylistId = 0;
  IJorvoDeck* setup = nullptr;
  // Quiet: no tempo reset, no wait cursor, no redraw.
  bool quiet = false;
};

class CJorvoMain : public CListenerAccu<IJorvoMainListener> {
 public:
  // Player playlist and view ids.
  enum : int {
    kExplorerList = 2950, kMainPlaylist = 2951, kDeviceView = 2952, kDesktopTree = 2957,
    kWebRadioList = 2962, kSecondPlaylist = 2970, kDeviceList = 2971, kLibraryList = 2972,
    kImportView = 2973,
  };
  // Routing kinds besides the MIDI input device numbers.
  enum : int {
    kRouteActiveDeck = 1, kRouteDeck0 = 10, kRouteDeck1 = 11, kRouteDeck2 = 12,
    kRouteInternal0 = 1000, kRouteInternal1 = 1001, kRouteConsoleDeck = 2000,
  };
  static constexpr int kRenderChunkBytes = 1764;  // 441 stereo 16-bit frames: 10 ms at 44.1 kHz
  static constexpr UINT kMsgDeckDisplay = 1259;    // WM_USER+235

  // ---- singleton ----
  static CJorvoMain* GetInstance();
  static bool IsCreated();
  static void DestroyInstance();

  CJorvoMain();
  ~CJorvoMain() override;
  CJorvoMain(const CJorvoMain&) = delete;
  CJorvoMain& operator=(const CJorvoMain&) = delete;

  // ---- seams (not owned; null removes) ----
  // Connecting the playback creates the main playlist and attaches it to
  // the playlist player; disconnecting releases the player playlists.
  void ConnectPlayback(IJorvoPlayback* playback);
  void ConnectMainWindow(IJorvoMainWindow* window);
  void ConnectFileActions(IJorvoFileActions* actions);
  IJorvoPlayback* GetPlayback() const { return m_pPlayback.load(); }
  IJorvoMainWindow* GetMainWindow() const { return m_pMainWindow.load(); }
  // The engine lock and the player lock; null keeps the controller's own.
  void SetLocks(CRITICAL_SECTION* engineLock, CRITICAL_SECTION* playerLock);
  CRITICAL_SECTION* GetEngineLock() const { return m_pEngineLock; }
  CRITICAL_SECTION* GetPlayerLock() const { return m_pPlayerLock; }
  // Where "not available" lines go (null: the program's log).
  using LogSink = void (*)(const wchar_t* line);
  static void SetLogSink(LogSink sink);

  // ---- state ----
  bool IsWizardActive() const { return m_bWizard != 0; }
  void SetWizardActive(bool active) { m_bWizard = active ? 1 : 0; }
  int IsFirstWindow() const { return m_nFirstWindow; }
  void SetFirstWindow(int flag) { m_nFirstWindow = flag; }
  int GetActivePlaylistId() const { return m_nActivePlaylistId; }
  void SetActivePlaylistId(int id) { m_nActivePlaylistId = id; }
  // SetActivePlaylist on the instance (made when there is none).
  static void ActivatePlaylist(int id) { GetInstance()->SetActivePlaylist(id); }
  // The list-box event of the active playlist's list: asks the main window
  // to refresh the deck display.
  void OnListboxEvent(int sourceId);

  // ---- decks and playlists ----
  IJorvoDeck* GetSetup(int deck);
  IJorvoDeck* GetFirstActiveSetup();
  void SetPlayerActive(int deck, bool active);
  int GetActivePlayerMask() const { return m_nActiveMask.load(); }
  bool IsNothingPlaying();
  int CountPlayingSetups();
  int GetPlayingFileInfo(CFileInfo& out);
  ISetupPlaylist* GetSetupPlaylist(int id);
  ISetupPlaylist* GetSecondPlaylist();
  // How the burn list (the second playlist) is to be burned: 0 as an audio
  // CD, 1 as a data disc.
  int GetDataDiscFlag() const { return m_nDataDisc.load(); }
  void SetDataDiscFlag(int flag) { m_nDataDisc.store(flag != 0 ? 1 : 0); }
  int GetLoopMode();
  BOOL GetShuffle();

  // ---- crossfader ----
  int GetCrossfader() const { return m_nCrossfader.load(); }
  void SetCrossfader(int position);
  int GetCrossfadeTime() const { return m_nCrossfadeTime; }
  void SetCrossfadeTime(int milliseconds);
  CFadeTimer& GetFadeTimer() { return m_fadeTimer; }
  // 1 when the deck's fade is over (or it does not fade), else 0.
  int FollowCrossfade(int deck);
  void SetDeckScan(int deck, bool on);
  void SetDeckRewind(int deck, bool on);
  void SetDeckPosition(int deck, float percent);
  // The load step of the players and the setup load thread; true when the
  // record was loaded.
  bool LoadIntoDeck(const CDeckLoadRequest& request);
  // For every deck slot that holds the file (same path, any case): reload
  // its picture, or take the file's record. True when a slot changed.
  bool ReloadDeckPictures(const CFileInfo& file);
  bool UpdateDeckRecords(const CFileInfo& file);
  // Tells the playlist which deck is active unless the player plays it,
  // then has the deck display refreshed.
  void MarkActiveDeck(ISetupPlaylist* playlist);
  // Positions a deck (0-2) after the playing stream of the other player
  // deck when both run at the same rate (the MIDI processor's sync).
  void SyncDeck(int deck, LONGLONG time);
  // Copies the picture slots 16 and 17 of a setup into the playing decks
  // without video whose current main-playlist entry is the setup's file.
  void CopyVideoSlots(IJorvoDeck* setup);
  // Empties the picture slots of the active deck (see the source); 1 when
  // slots were cleared.
  int ClearActiveDeckPictures();

  // ---- automatic loudness (Setup/AutoLoudness) ----
  // Scan states of decks 0 and 1: 0 idle, 1 scanning, 2 waiting, 3 cancelled.
  int GetScanState(int deck) const;
  void StartDeckLoudnessScan(int deck);
  void CancelDeckLoudnessScan(int deck);
  // The background scan's result for the deck (message 1370); `measured`
  // is the deck's file with its loudness, null when the scan produced none.
  void OnLoudnessScanDone(int deck, const CFileInfo* measured);
  bool IsAutoLoudness() const;
  void SetAutoLoudness(bool on);
  // Measures a file without loudness synchronously; true when it has one.
  bool ScanLoudness(CFileInfo& file);
  void ScanPlaylistLoudness(ISetupPlaylist& playlist);
  // The loudness normalisation of a playlist the players are to play: every
  // entry without its loudness measured (ScanPlaylistLoudness).
  void PrepareLoudness(ISetupPlaylist& playlist) { ScanPlaylistLoudness(playlist); }
  HANDLE GetScanCancelEvent();

  // ---- clipboard on the active view (the view of the active playlist id) ----
  void CopyOrCut(bool cut);
  void CopyToFolder();
  void Paste();

  // ---- player clock ----
  // Makes the player clock's ticks run RenderTick (for a play engine that
  // leaves its tick to the controller); Detach removes it again when it is
  // still the clock's sink. The clock is to be stopped, or the controller
  // detached, before the controller goes.
  void AttachToPlayerClock();
  void DetachFromPlayerClock();
  void RenderTick(DWORD flags);
  void AdvanceDecks(int frames, DWORD flags);
  // Returns the bytes not delivered.
  int RenderToBuffer(BYTE* buffer, int bytes, CRenderCounters& counters, IRenderWriter& writer);
  // The next bytes of the player's playlist while an audio CD is written
  // (the engine in its writing state): blocks of kRenderChunkBytes, each
  // after the decks advanced by it, of the render unit's mix (the engine's
  // first; the play unit is not written). Returns the bytes it could not
  // fill, at the end of the buffer: once no deck plays or is to start, the
  // playlist is over.
  int RenderForBurn(BYTE* buffer, int bytes, int renderUnit, int playUnit);
  void RouteEvent(int kind, DWORD message, LONGLONG position);
  // The velocity that note messages of MIDI input are given (the
  // application's value).
  void SetNoteVelocity(int velocity) { m_nNoteVelocity = velocity; }

  // ---- commands (command line, playing files) ----
  void HandleCommandLine(const wchar_t* text, BOOL fromCommandLine);
  int PlayFile(int reason, CFileInfo& file, BOOL startNow, BOOL show, int a, int b);
  int PlayPath(int reason, const wchar_t* path, BOOL startNow, BOOL show, int a, int b);
  int StartDeck(int reason, int deck, LONGLONG position, int flag, int a, int b);
  // The double-click and enter action of the player lists.
  void OpenFileInPlaylist(ISetupPlaylist* playlist, CFileInfo& file);
  // Makes the list with that id the one the transport works on; 1 when
  // the active id changed.
  int SetActivePlaylist(int id);
  // A picture (media class 3) through the slide show; 1 when it was shown.
  // `sourceControl`: the list the picture was chosen in (null for none).
  int ShowPicture(CFileInfo& file, void* sourceControl = nullptr);
  // The switches "x" and "opt" of the application's command line.
  void SetCommandLineSwitches(bool showInExplorer, bool showOptions) {
    m_bSwitchX = showInExplorer;
    m_bSwitchOpt = showOptions;
  }
  // The wait before the CD node of a "/exp " request is looked for (1000 ms).
  static void SetExploreDelay(DWORD milliseconds);

  // ---- file actions ----
  // 1 library, 2 and 107 import, 108 portable device; any other code does nothing.
  void ExecuteFileAction(CFileInfoArray& files, int code);
  // The flags of the scan job of a file added to the library: of the scan
  // dialog's options 0x30 with the shared scan context, else 0x38, and 0x40.
  static DWORD ScanJobFlags(DWORD globalFlags, bool sharedContext);
  void ImportFilesToFolder(CFileInfoArray& files);
  void ImportAudioCD(int drive);
  // The record chosen from the list (not a new reference) when the regions
  // were changed; null otherwise.
  CFileInfo* EditRegions(CFileInfoArray& files);
  // The file-name mask of disc `disc` of an audio-book set: "D01_[R0]-[T]".
  static OvOSAL::OvString FormatDiscSetMask(int disc);
  // The files into a playlist file: appended (position < 0) or inserted,
  // then the playlist is saved to its own path. False when the playlist
  // could not be loaded.
  bool AddFilesToPlaylistFile(CFileInfoArray& files, const CFileInfo& playlist, int position);
  // Mails the files through SendFileArrayByMail (Simple MAPI, the mail
  // program's compose window); false when there is nothing to send or the
  // mail program did not take the message.
  bool MailSelection(CFileInfoArray& files, void* target);
  // Collects the playlist's pictures for the photo print layout; message
  // 17101 when it has none.
  void PrintPlaylistPhotos(ISetupPlaylist& playlist);
  // "Cover und Liste drucken...": the print dialog over all files of the
  // playlist; without a playlist or without files message 17101.
  void PrintPlaylistCover(ISetupPlaylist* playlist);
  // Effect-settings files: messages 33126 (cannot read), 33127 (cannot
  // apply), 33128 (the engine gives no settings), 33129 (cannot write).
  bool LoadEffectSettings(const wchar_t* path, bool applyNow);
  bool SaveEffectSettings(const wchar_t* path);
  // The program's display name, the mail's subject.
  static void SetDisplayName(const wchar_t* name);

  // ---- stopping ----
  void StopPlayingSetups();
  void StopAllPlayers();
  // Stops decks 0 and 1 when their file, or a content slot, lies under the
  // path (whole path components: "C:\Music" does not match "C:\Music2\").
  void StopPlayersUsingPath(const wchar_t* path);
  void StopForPlaylist(int id, bool same);
  void StopDecksHoldingStreams();

  // ---- playlist files (JorvoMainPlaylists.cpp) ----
  // A missing playlist argument means the main window's current playlist:
  // the main playlist while the window shows its playlist panel, else none
  // (the operation answers 0).
  void ConnectPlaylistFiles(IJorvoPlaylistFiles* files);
  ISetupPlaylist* GetMainPlaylist() const { return m_pMainPlaylist; }
  ISetupPlaylist* GetCurrentPlaylist();
  // The application's playlist folder (also stored in Path/Playlist).
  OvOSAL::OvString GetPlaylistFolder();
  // The program's own playlist extension with its dot; empty while no
  // playlist files are connected.
  OvOSAL::OvString GetPlaylistExtension();
  void SetMainPlaylist(ISetupPlaylist* playlist);
  void PrepareDecks(ISetupPlaylist* playlist);
  // 1 when the main window has a current playlist afterwards.
  int OpenPlaylistFile(const wchar_t* path);
  // The loaded playlist (not a new reference), null when none.
  ISetupPlaylist* LoadPlaylistFromRecord(const CFileInfo& record);
  ISetupPlaylist* LoadPlaylistFromPath(const wchar_t* path);
  ISetupPlaylist* LoadDynamicPlaylist(const CFileInfo& filter);
  int NewPlaylist(ISetupPlaylist* playlist);
  int CreatePlaylistAndLoad(OvOSAL::OvString* outName);
  int AddFilesAsNewPlaylist(CFileInfoArray& files);
  int SaveFilesAsPlaylist(CFileInfoArray& files, const wchar_t* path, DWORD option);
  // 7 (IDNO) when nothing needed saving or saving worked, 2 (IDCANCEL) when
  // saving failed.
  int SavePlaylistIfModified(int ignored, ISetupPlaylist* playlist);
  int SaveSetupPlaylist(ISetupPlaylist* playlist, bool convert);
  int SavePlaylistAsNew(ISetupPlaylist* playlist, bool convert);
  int SaveLoadedPlaylistAs(const wchar_t* path);
  int WritePlaylistFile(const wchar_t* path, ISetupPlaylist* playlist, bool convert);
  // The number of files imported.
  int ImportPlaylists();
  // Kind 2 XSPF, any other M3U; 1 when a file was written.
  int ExportPlaylist(int kind, ISetupPlaylist* playlist);
  int ChooseOwnPlaylistFile(CFileInfo& record);
  int PublishPlaylistOnline(ISetupPlaylist* playlist, int mode, const wchar_t* argument, int flag);
  int PublishMainPlaylist(int mode, const wchar_t* argument);
  // 1 when it checked (once a day), 0 when it had checked today already.
  int ServicesCheck(bool force);
  // The date the services check takes for today (null: the local date).
  static void SetTodayForTests(void (*today)(SYSTEMTIME&));

  // ---- the seams of the media layer this controller fills ----
  // The instance of GetInstance registers them with the media layer (tag
  // write-back and insertion into playlist files) and removes them when it
  // is destroyed.
  IWriteBackPlayers* GetWriteBackPlayers();
  IPlaylistFileInserter* GetPlaylistFileInserter();

 private:
  class CClockTick;
  class CWriteBackPlayers;
  class CFileInserter;
  void NotifyEventRouted(DWORD message, int deck, bool internal);
  void ReleasePlaylists();
  void CreateMediaSeams();
  void ReleaseMediaSeams();
  void RegisterMediaSeams();
  void UnregisterMediaSeams();
  void LogNotAvailable(const wchar_t* what);
  int ChooseDeckForPlay(IJorvoPlayback& playback);
  void AnnouncePlaylist(ISetupPlaylist* playlist, int flag);
  static void (*s_pToday)(SYSTEMTIME&);

  int m_nActivePlaylistId = kMainPlaylist;
  // Read by the clock thread's crossfade following, written on the GUI thread.
  std::atomic<int> m_nCrossfader{64};
  int m_nCrossfadeTime = 0;
  CFadeTimer m_fadeTimer;
  ISetupPlaylist* m_pMainPlaylist = nullptr;
  int m_nScanState[2] = {0, 0};
  ISetupPlaylist* m_pSecondPlaylist = nullptr;
  std::atomic<int> m_nDataDisc{0};
  int m_nFirstWindow = 1;
  std::atomic<int> m_nActiveMask{0};
  BYTE m_bWizard = 0;
  bool m_bSwitchX = false;
  bool m_bSwitchOpt = false;
  int m_nNoteVelocity = 127;

  std::atomic<IJorvoPlayback*> m_pPlayback{nullptr};
  std::atomic<IJorvoMainWindow*> m_pMainWindow{nullptr};
  std::atomic<IJorvoFileActions*> m_pFileActions{nullptr};
  std::atomic<IJorvoPlaylistFiles*> m_pPlaylistFiles{nullptr};
  CRITICAL_SECTION m_ownEngineLock;
  CRITICAL_SECTION m_ownPlayerLock;
  CRITICAL_SECTION* m_pEngineLock;
  CRITICAL_SECTION* m_pPlayerLock;
  CWriteBackPlayers* m_pWriteBack;
  CFileInserter* m_pInserter;
  CClockTick* m_pClockTick;
  bool m_bSeamsRegistered = false;
  HANDLE m_hScanCancel = nullptr;
};
