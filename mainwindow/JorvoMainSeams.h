#pragma once
// Where the main controller (CJorvoMain) meets the subsystems it drives:
// the playback engine with its two-deck playlist player and pre-listen
// player, the main window, and the file actions of the library, CD, device,
// conversion and mail subsystems.
//
// Each owner installs its object on the controller (CJorvoMain::Connect*)
// and removes it again before it goes; none of them is owned by the
// controller. An operation whose owner has installed nothing logs that its
// part is "not available" and does nothing (queries answer 0, -1 or null).

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class CFileInfoArray;
class CJorvoMain;
class ISetupPlaylist;
class IJorvoClipboardView;
class IPlaylist;

// What the controller tells interested objects. A listener implements all
// five and leaves those it does not need empty.
class IJorvoMainListener {
 public:
  virtual ~IJorvoMainListener() = default;
  // A short message (status, data 1 in bits 8-15, data 2 in bits 16-23)
  // reached `deck`; `internal` for the program's own commands.
  virtual void OnEventRouted(DWORD message, int deck, bool internal) = 0;
  virtual void OnCrossfadeTimeChanged(CJorvoMain* main) = 0;
  virtual void OnPlaylistAnnounced(ISetupPlaylist* playlist, int flag) = 0;
  virtual void OnFilesImported(const wchar_t* folder) = 0;
  virtual void OnAutoLoudnessChanged(CJorvoMain* main) = 0;
};

// One deck's arrangement (the player setup) as far as the controller uses
// it. Decks 0 and 1 belong to the playlist player, deck 2 to the pre-listen
// player.
class IJorvoDeck {
 public:
  // 0 nothing loaded, 1 playing, 3 paused, 7 a further busy state.
  virtual int GetPlayState() = 0;
  virtual bool HasContent() = 0;
  // The setup's lock is taken elsewhere or a load is pending.
  virtual bool IsBusy() = 0;
  virtual bool IsFading() = 0;
  virtual bool HoldsVideo() = 0;
  virtual bool HoldsNetworkStream() = 0;
  // The path of content slot 0..23 (slot 20 the deck's file), empty when
  // the slot holds nothing.
  virtual OvOSAL::OvString GetSlotPath(int slot) = 0;
  // The title of the deck's file (an empty arrangement's begins "Empty Song").
  virtual OvOSAL::OvString GetTitle() = 0;
  // Copies the deck's file record; false when the deck holds no file.
  virtual bool GetFileInfo(CFileInfo& out) = 0;
  // Fast forward (+1), rewind (-1) or none (0), and the engine-clock time of
  // the last jump.
  virtual int GetScanDirection() = 0;
  virtual void SetScanDirection(int direction) = 0;
  virtual LONGLONG GetLastScanStep() = 0;
  virtual void SetLastScanStep(LONGLONG clockMilliseconds) = 0;
  // Moves the play position by a number of samples (negative: back).
  virtual void Jump(LONGLONG samples) = 0;
  // Position in percent of the play range (moves the streams under the
  // player lock itself).
  virtual void SetPosition(float percent) = 0;
  virtual void SetCrossfadeTime(int milliseconds) = 0;
  // The deck's handling of a short message at a sample position.
  virtual void HandleMessage(DWORD message, LONGLONG position) = 0;
  // Whether the record is the deck's file (same path, any case).
  virtual bool IsFileLoaded(const CFileInfo& record) = 0;
  // Forgets a start the deck was to make (mode 0, position 0).
  virtual void ClearPendingStart() = 0;
  // Whether the deck is to start by itself (the player's next title, not
  // yet due).
  virtual bool HasPendingStart() { return false; }
  // The deck's MIDI mapping; 0 when the message maps to nothing.
  virtual DWORD TranslateMidi(DWORD message) = 0;
  // A video track's note-on (on) or note-off from the deck's MIDI
  // processor, handled on the GUI thread.
  virtual void OnVideoNote(bool /*on*/, DWORD /*message*/, int /*track*/) {}
  // When the deck holds the record's file: hands a tag change to its file
  // reader (written when the deck lets the file go) and answers true.
  virtual bool DeferTagChange(CFileInfo& record) = 0;
  // Closes the files of the deck's tracks and empties it. A stopped deck
  // keeps its track and the track's file open (read, shared for reading
  // only), so nothing can write or move that file until this is done.
  virtual void LetGoOfFiles() {}

  // ---- loading (the load step of CJorvoMain::LoadIntoDeck) ----
  virtual void SetTempoChange(int percent) = 0;
  // The first loader loads the audio for a reason code, the second only the
  // record.
  virtual bool LoadWithFirstLoader(CFileInfo& record, int reasonCode) = 0;
  virtual bool LoadWithSecondLoader(CFileInfo& record) = 0;
  // Whether the content has picture slots, and their two picture paths.
  virtual bool GetContentPictures(OvOSAL::OvString& first, OvOSAL::OvString& second) = 0;
  virtual void SetSlotPath(int slot, const wchar_t* path) = 0;
  // The id of the playlist the deck plays from.
  virtual void SetPlaylistId(int id) = 0;

  // ---- records of the content slots ----
  virtual void ReloadSlotPicture(int slot, const CFileInfo& file) = 0;
  virtual void SetSlotRecord(int slot, const CFileInfo& file) = 0;

  // Empties every picture slot (kind 3) of the content and releases its picture.
  virtual void ClearPictureSlots() = 0;

  // ---- synchronising two decks ----
  // The playback rate: the base rate changed by the tempo percentage.
  virtual double GetPlaybackRate() = 0;
  // Positions the deck at a byte position for a time of the MIDI processor.
  virtual void SetSyncPosition(LONGLONG bytes, LONGLONG time) = 0;

  // ---- automatic loudness ----
  virtual void SetLoudnessFlag(bool on) = 0;
  virtual void ResetLoudnessGain() = 0;
  // The measured loudness of the deck's file: the gain, and the loudness of
  // the deck's entry in its playlist when it is the same file.
  virtual void ApplyLoudness(const CFileInfo& measured) = 0;

 protected:
  ~IJorvoDeck() = default;
};

// The play engine, the playlist player and the pre-listen player.
class IJorvoPlayback {
 public:
  // ---- engine (frames are stereo 16-bit: 4 bytes) ----
  // A pending play-unit value, taken once; false when none is pending.
  virtual bool TakePendingPlayUnitValue(int& value) = 0;
  // Hands a value to every play unit; the caller holds the engine lock.
  virtual void ApplyPlayUnitValue(int value) = 0;
  // Makes a value pending for the next render step.
  virtual void SetPendingPlayUnitValue(int value) = 0;
  virtual int GetFramesToWrite() = 0;
  // The output ring's size in bytes and its write position in frames.
  virtual int GetRingBytes() = 0;
  virtual int GetWritePosition() = 0;
  virtual void SetWritePosition(int frame) = 0;
  // Mixes `frames` frames into the ring at `position` (takes the engine lock).
  virtual void Render(int frames, int position, DWORD flags) = 0;
  // Writes a rendered part to every play unit; the caller holds the engine lock.
  virtual void WritePlayUnits(int frames, int position) = 0;
  virtual bool IsWriteSuspended() = 0;
  // Set while burning or converting: the interface leaves the engine alone.
  virtual bool IsSuspended() = 0;
  // 1 the program is in the background or minimised, 3 in front; the engine
  // takes the request on its own thread.
  virtual void RequestGuiMode(int mode) = 0;
  virtual bool IsOffline() = 0;
  // Engine clock in milliseconds and the output sample counter.
  virtual LONGLONG GetClockMilliseconds() = 0;
  virtual LONGLONG GetSamplePosition() = 0;
  virtual void SetCrossfader(int position) = 0;
  virtual void SetStartFlag(bool raised) = 0;
  virtual bool IsOutputOpen() = 0;
  virtual bool OpenOutput() = 0;
  // False when the capture engine is active and does not report ready.
  virtual bool IsCaptureReady() = 0;
  // Renders one chunk without the sound card into `chunk`.
  virtual void RenderChunk(BYTE* chunk, int bytes) = 0;

  // ---- players ----
  // Deck 0 or 1 of the playlist player, 2 the pre-listen player; null otherwise.
  virtual IJorvoDeck* GetDeck(int deck) = 0;
  virtual int GetActiveDeck() = 0;
  virtual void SetActiveDeck(int deck) = 0;
  // Advances the playlist player, then the pre-listen player (they call
  // CJorvoMain::FollowCrossfade for a fading deck).
  virtual void AdvancePlayers(int frames) = 0;
  virtual int GetLoopMode() = 0;
  virtual BOOL GetShuffle() = 0;
  // A new player playlist with one reference, owned by `owner`.
  virtual ISetupPlaylist* CreatePlaylist(CJorvoMain& owner, int flag, int id) = 0;
  virtual void SetPlayerPlaylist(ISetupPlaylist* playlist) = 0;
  // The id of the playlist the player plays; -1 when it has none.
  virtual int GetPlayerPlaylistId() = 0;
  virtual bool LoadEntry(int reason, CFileInfo& file, int deck, int flag, int reasonCode) = 0;
  virtual bool StartDeck(int reason, int deck, LONGLONG position, int flag, int a, int b) = 0;
  virtual void Stop(int deck, LONGLONG position) = 0;
  // The player's pause operation for the deck (pause, or resume a paused one).
  virtual void Pause(int deck) = 0;
  // Entry `index` of the main playlist becomes the deck's current one and
  // the deck holds it.
  virtual void SelectEntry(int deck, int index) = 0;
  // Prepares the deck and plays it from the sample position.
  virtual void PlayFrom(int deck, LONGLONG position) = 0;
  // The playlist the player plays (not a new reference), null for none; the
  // id of a player playlist.
  virtual ISetupPlaylist* GetPlayerPlaylist() = 0;
  virtual int GetPlaylistId(ISetupPlaylist* playlist) = 0;
  // Entry `deck` of the playlist's current entries becomes the active one.
  virtual void SetPlaylistActiveDeck(ISetupPlaylist* playlist, int deck) = 0;
  // The pre-listen player plays the file for a playlist.
  virtual void PreListen(CFileInfo& file, int playlistId) = 0;
  // ---- effect settings ----
  // Reads an effect-settings file into the ten effect blocks and the chain
  // kept for the next steps; false when it cannot be read.
  virtual bool ReadEffectSettings(const wchar_t* path) = 0;
  // Applies the read settings to the engine at once; false on failure.
  virtual bool ApplyEffectSettings() = 0;
  // Sets the engine's ten effects and its first chain from the read settings.
  virtual void TakeEffectSettings() = 0;
  // Takes the ten effects and the first chain from the engine; false when
  // the engine cannot give them.
  virtual bool GetEngineEffectSettings() = 0;
  virtual bool WriteEffectSettings(const wchar_t* path) = 0;
  // The engine's streams (eight): whether stream i runs, its kind, the
  // deck it belongs to and its position in frames; false past the last.
  struct CStreamState {
    bool active = false;
    int kind = 0;
    int deck = -1;
    LONGLONG frames = 0;
  };
  virtual bool GetStream(int index, CStreamState& out) = 0;
  // The path of the deck's current entry in the player's playlist (empty
  // when none), and clearing the picture flag (bit 8) of that entry with a
  // refresh of the playlist.
  virtual OvOSAL::OvString GetCurrentEntryPath(int deck) = 0;
  virtual void ClearEntryPictureFlag(int deck) = 0;
  // The deck of the setup the video engine follows, whatever its show
  // flag; -1 without video engine. And the show flag itself.
  virtual int GetVideoEngineDeck() = 0;
  virtual bool IsVideoShowFlagSet() = 0;
  // The deck whose video the video engine follows while its show flag is
  // set; -1 without video engine or with the flag clear.
  virtual int GetVideoFollowedDeck() = 0;
  // ---- the player's commands of the lists and the console (defaults: none) ----
  // The console's transport command for a deck: 6186 play or pause, 6559
  // previous, 6560 next title. False when nothing was done.
  virtual bool RunTransport(int command, int deck) {
    (void)command;
    (void)deck;
    return false;
  }
  // The list becomes the player's playlist and the deck plays its focused title.
  virtual bool PlayFocusedTitle(IPlaylist* list, int deck) {
    (void)list;
    (void)deck;
    return false;
  }

 protected:
  ~IJorvoPlayback() = default;
};

// The main window's operations the controller calls.
class IJorvoMainWindow {
 public:
  virtual bool HasWindow() = 0;
  virtual bool IsTabViewWindow() = 0;
  virtual void PostMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual LRESULT SendMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // The program's message box with a string resource (MB_* flags).
  virtual int ShowMessage(UINT textId, UINT flags) = 0;
  // Announces a changed file (message 1366).
  virtual void PostFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) = 0;
  // The window's MIDI entry (it routes back through CJorvoMain::RouteEvent).
  virtual void OnMidiData(int kind, DWORD message, LONGLONG position) = 0;
  virtual void StopDeck(int deck) = 0;
  virtual void ResetDeck(int deck) = 0;
  virtual void UpdateBackgroundActivity() = 0;
  // Restore when minimised, topmost and not topmost, activate.
  virtual void BringToFront() = 0;
  // The tab-view window: the CD node whose path is `root` ("E:\") becomes
  // visible and selected and the window shows its view. False when the
  // window is no tab-view window or has no such node.
  virtual bool SelectCdNode(const wchar_t* root) = 0;
  virtual void ExploreDrive(int driveNumber) = 0;
  virtual void ShowFolder(const CFileInfo& folder) = 0;
  virtual void ShowInExplorer(const CFileInfo& file) = 0;
  virtual bool IsShowing(const CFileInfo& file) = 0;
  virtual void ShowVideoMonitor() = 0;
  virtual void ShowInLibrary(const CFileInfo& file) = 0;
  // The deck the transport console has selected.
  virtual int GetConsoleDeck() = 0;
  virtual void RefreshTransport() = 0;
  // The progress dialog of the window (dialog id, text id), and its end.
  virtual void ShowProgress(UINT dialogId, UINT textId) = 0;
  virtual void SetProgress(int percent) = 0;
  virtual void CloseProgress() = 0;
  // The program's message box with a text whose two %d take `a` and `b`.
  virtual int ShowMessageWithNumbers(UINT textId, UINT flags, int a, int b) = 0;
  // Brings the window to the foreground unless a window of the program is
  // there already.
  virtual void ForegroundUnlessOwn() = 0;
  // The tab-view window shows its pre-listen mode.
  virtual bool IsPreListenMode() = 0;
  virtual bool IsCtrlHeld() = 0;
  // The tab-view window's play command of a deck.
  virtual bool PlayDeck(int deck, int a, int b) = 0;
  // Busy-loading flag and wait cursor of a deck load.
  virtual void SetBusyLoading(bool busy) = 0;
  virtual void SetWaitCursor(bool wait) = 0;
  // The list with that id (the view ids of the main window), null when the
  // window has none.
  virtual IJorvoClipboardView* GetClipboardView(int id) = 0;
  // A file of the list `viewId` starts playing: the explorer's (2950)
  // folder goes into the window's work history.
  virtual void AddToWorkHistory(const CFileInfo& file, int viewId) {
    (void)file;
    (void)viewId;
  }

 protected:
  ~IJorvoMainWindow() = default;
};

// One pass of the CD import dialog.
struct CCDImportRun {
  int drive = -1;           // -1 or 0-25 (the dialog then opens that drive)
  bool furtherDisc = false;  // a further disc of a set: the dialog keeps its record
  int discNumber = 0;        // discs of the set converted so far
  OvOSAL::OvString previousDestination;
  // Filled by the dialog.
  OvOSAL::OvString destination;
  bool discSet = false;
};
// The batch converter's parameters of a CD import.
struct CCDConversion {
  OvOSAL::OvString destination;
  // Empty: the dialog's own naming; a disc set names "D01_[R0]-[T]" and on.
  OvOSAL::OvString fileNameMask;
};

// The work other subsystems do for the file actions. Every operation
// answers false when its subsystem cannot do it.
class IJorvoFileActions {
 public:
  // Puts the record into the media library (origin code 1 when its path is
  // found there) and queues a file job for it with `scanFlags` when the
  // scan engine is available.
  virtual bool AddToLibrary(CFileInfo& record, DWORD scanFlags) = 0;
  // The scan options last chosen in the library's scan dialog, and whether
  // the scan engine's shared scan context exists.
  virtual DWORD GetGlobalScanFlags(bool& sharedContext) = 0;
  // ---- the CD import (one pass of its dialog, then the batch converter) ----
  // Shows the CD import dialog modally: IDOK with the selected tracks in
  // `tracks` and the run's destination and disc-set option filled.
  virtual int RunCDImportDialog(CCDImportRun& run, CFileInfoArray& tracks) = 0;
  // Converts the tracks; `converted` receives the files made.
  virtual bool ConvertTracks(CFileInfoArray& tracks, const CCDConversion& conversion, CFileInfoArray& converted) = 0;
  // The last destination of conversions.
  virtual void RememberConversionDestination(const wchar_t* folder) = 0;
  // The portable-device view lets go of the drive when it shows a device there.
  virtual void ReleaseDeviceDrive(int drive) = 0;
  // Asks for a folder, copies the files into it and queues a new-folder
  // check of it; `folder` receives the folder chosen.
  virtual bool ImportFilesToFolder(CFileInfoArray& files, OvOSAL::OvString& folder) = 0;
  // Hands the files to the open portable-device view.
  virtual bool SendToDevice(CFileInfoArray& files) = 0;
  virtual bool RefreshDrive(int driveNumber) = 0;
  // Loads the record into deck 0 with the automatic start of following
  // entries off, runs the region editor over it and deck 0 and switches the
  // automatic start on again; true when the regions were changed (OK).
  virtual bool EditRegions(CFileInfo& record, int region) = 0;
  // Starts the video engine's slide show with the picture and the
  // application's slide-show parameters; false without video engine.
  virtual bool ShowPicture(CFileInfo& picture) = 0;
  // The file-system manager's refresh of a record that is no longer up to
  // date with its file.
  virtual bool RefreshRecord(CFileInfo& record) = 0;
  // Loudness: the background scan of a deck's file (the result arrives as
  // CJorvoMain::OnLoudnessScanDone), the synchronous measurement, and
  // storing a measured loudness in the library.
  virtual bool StartLoudnessScan(CFileInfo& file, int deck, HANDLE cancelEvent) = 0;
  virtual bool MeasureLoudness(CFileInfo& file) = 0;
  virtual void StoreLoudness(const CFileInfo& file) = 0;
  // The photo print layout over picture files.
  virtual bool PrintPhotos(CFileInfoArray& pictures) = 0;
  // The cover print dialog over a playlist's files (a CD booklet or a
  // title list); false when there is no print dialog.
  virtual bool PrintCover(CFileInfoArray& files) {
    (void)files;
    return false;
  }

 protected:
  ~IJorvoFileActions() = default;
};

// A list of the main window as the clipboard commands use it.
class IJorvoClipboardView {
 public:
  virtual void CopyOrCut(bool cut) = 0;
  // The copy-to command of a files list; false for other lists.
  virtual bool CopyToFolder() = 0;
  virtual void Paste() = 0;
  // The web-radio list: whether the first selected station lies in the
  // favourites folder, and the refill after a change.
  virtual bool IsSelectionInFavourites() = 0;
  virtual void Refresh() = 0;

 protected:
  ~IJorvoClipboardView() = default;
};
