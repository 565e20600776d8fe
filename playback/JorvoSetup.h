#pragma once
// CJorvoSetup: one player deck. It holds its content (CSetupInfo: the
// arrangement of 24 tracks and their files), the song transport that keeps
// its position, a deck mutex and its listeners; it loads files into its
// tracks, opens their audio, and starts, stops, pauses, moves, pitches and
// gains what the play engine sounds of it. An ordinary audio file always
// goes into track 20, the audio track, which sounds on the engine track
// deck × 16 + 8.
//
// Lock order: the deck mutex, then the engine lock, then the song mutex.
// Listeners are told outside the engine lock.

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/ListenerAccu.h"
#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "playback/MidiSong.h"
#include "video/direct/IDirectVideo.h"

class CConversionInfo;
class CFileInfo;
class CJorvoMain;
class CJorvoSetup;
class CMidiProcessor;
class CVideoFrameSource;
class IMidiProcessorHost;
class CPlayEngine;
class CSetupInfo;

class IJorvoSetupListener {
 public:
  virtual ~IJorvoSetupListener() = default;
  virtual void OnOutputsChanged(CJorvoSetup* setup) = 0;
  virtual void OnContentChanged(CJorvoSetup* setup) = 0;
  virtual void OnGainChanged(CJorvoSetup* setup) = 0;
  virtual void OnPositionChanged(CJorvoSetup* setup) = 0;
  virtual void OnPauseChanged(CJorvoSetup* setup) = 0;
};

// Where the deck's user-facing messages go (the program's message box by
// default); tests take them.
using DeckMessageSink = void (*)(const wchar_t* text);
DeckMessageSink SetDeckMessageSink(DeckMessageSink sink);
// Shows a deck message through the sink.
void ShowDeckMessageText(const wchar_t* text);
// The file-system manager's report of a file that could not be opened or
// read, with the error (reports nothing until it installs itself).
using DeckFileErrorReporter = void (*)(const CFileInfo& file, int error);
DeckFileErrorReporter SetDeckFileErrorReporter(DeckFileErrorReporter reporter);

class CJorvoSetup : public CListenerAccu<IJorvoSetupListener>, private IMidiSongOwner {
 public:
  static constexpr int kAudioTrack = 20;
  // Load errors of the tracks' audio.
  enum { eLoadOk = 0, eLoadNotFound = 2, eLoadMemory = 5, eLoadRead = 6, eLoadIndex = 7 };

  // `mainController` is the program's main controller (null in tests and
  // where no main controller made the deck); the deck only keeps it.
  explicit CJorvoSetup(CJorvoMain* mainController = nullptr);
  ~CJorvoSetup() override;
  CJorvoSetup(const CJorvoSetup&) = delete;
  CJorvoSetup& operator=(const CJorvoSetup&) = delete;

  void Init(int deck, int layoutMode);
  DWORD Lock(DWORD ms);
  void Unlock();
  bool TryLock(DWORD ms);
  bool IsBusy();
  // Set while the loader thread loads into the deck (set by the player,
  // cleared by the loader thread).
  void SetBusy(bool busy) { m_bBusy.store(busy); }

  // ---- content and loading ----
  CSetupInfo* GetContent();  // a reference added
  int GetDeck() const;
  bool LoadAudioFile(int reason, CFileInfo& file, int report);
  // Where a moved file is looked for before it is played: the folder of the
  // player's playlist when that is a playlist file, else the file's folder.
  static OvOSAL::OvString GetPlaylistBaseFolder(const CFileInfo& file);
  // `kindFlags`: the track's kind (the audio track, a sample), its flags
  // (streamed, buffer only), and kFileChecked: the file passed the
  // file-system manager's check already (no second check).
  enum : DWORD {
    kKindSample = 0x1, kKindAudioTrack = 0x10, kKindStreamed = 0x20, kKindBufferOnly = 0x40, kFileChecked = 0x100
  };
  bool LoadTrack(int reason, int track, CFileInfo& file, DWORD kindFlags, bool quiet);
  // Reads an arrangement file into the deck: its header, song and events
  // fully, of its tracks first … last (ArrangementFile.cpp).
  bool LoadArrangement(CFileInfo& file, int first, int last);
  int OpenTrackAudio(int reason, int track, DWORD kindFlags, bool quiet);
  // The steps of OpenTrackAudio: the kind flags set the track's kind, notes
  // and flags (answered); the track's file is looked up and checked; the
  // opened decoder's audio is read into the track's buffer or streamed.
  DWORD ApplyKindFlags(int track, DWORD kindFlags);
  int CheckTrackFile(int track, CFileInfo& file, DWORD kindFlags, bool quiet);
  int ReadTrackAudio(int track, DWORD flags);
  // Sets the track up to play its decoder's file through the read-ahead;
  // false (nothing changed) when the read-ahead cannot start.
  bool OpenTrackStream(int track, int64_t fileFrames);
  void UnloadTracks(int first, int last);
  void ResetTracks(int first, int last);
  void SetLayoutMode(int mode) { m_nLayoutMode = mode; }
  int GetLayoutMode() const { return m_nLayoutMode; }
  bool IsFileLoaded(const CFileInfo& file);
  bool IsChanged() const { return m_bChanged != 0; }
  bool HasStreamTrack();
  bool HasVideo();
  // The engine's voice records that are active and bound to this deck.
  int CountActiveStreams();

  // ---- transport ----
  bool PlayFrom(int64_t start, int flag, int64_t skip);
  int Stop(int64_t position);
  int TogglePause();
  void SetPause(int flag);
  int GetPause() const { return m_nPause; }
  void Tick(CJorvoMain* mainController, CPlayEngine* engine, int samples);
  void SkipBy(int64_t offset);
  void SetPositionPercent(float percent);
  void SetPositionMs(unsigned ms);
  // The play range of the deck's file in samples: its in and out markers
  // (kept in 100-ns units, set so that they read back as the same sample).
  // A deck without a file keeps none; a playing song stops at the new end.
  void SetPlayStart(int64_t samples);
  void SetPlayEnd(int64_t samples);
  // Moves a playing (or paused) transport by a number of samples, kept
  // within 0 and the play end; false when it did not move (stopped, a move
  // still pending, or no difference).
  bool SeekRelative(int64_t samples);
  int64_t GetStopPosition() override;
  int64_t GetPlayPosition();
  int GetPlayState();
  int64_t GetAudiblePosition();
  double GetPlayPositionMs();
  double GetPlayLengthMs();
  int64_t GetStartPosition() override;
  int64_t GetOvershoot();
  void SetStartTime(int64_t t) { m_nStartTime = t; }
  int64_t GetStartTime() const { return m_nStartTime; }
  void SetStartRequest(int reason, int64_t position);
  double GetTempoFactor() override;
  void SetPitch(double percent);
  double GetPitch() const { return m_dPitch; }
  void SetPitchFromController(int value);
  void SetGain(float gain);
  void ResetGain() { SetGain(1.0f); }
  void ApplyFileGain();
  float GetFileGain();
  bool HasFileGain();
  void SetGainFromFile(bool on) { m_bGainFromFile = on ? 1 : 0; }
  void SetOutputUnit(int unit, bool on);
  bool IsOutputUnit(int unit) const { return (m_nOutputMask & (1 << (unit + 1))) != 0; }
  void SetSongState(int state);
  // Plays the deck's file through the engine without the sound card and
  // encodes what the engine makes of it into the job's destination (the
  // deck holds the file already). True when the file was written whole;
  // false when cancelled (nothing is left then), the encoder failed or the
  // deck did not play. Runs on the calling thread (DeckRender.cpp).
  bool RenderToFile(CConversionInfo& job);
  void TriggerAudioTrack(CPlayEngine* engine, int64_t position);

  // ---- MIDI (DeckMidi.cpp) ----
  // Fresh note lists: the free and active notes, held notes and pedals.
  void InitNoteLists();
  // The processor's filter: the message, a changed one or 0 (drop).
  DWORD FilterMidiMessage(DWORD message);
  // Hands the message to the processor when the deck is neither locked
  // nor busy; otherwise it is dropped.
  void ProcessMidiMessage(DWORD message, int64_t time, CPlayEngine* engine, bool external);
  CMidiProcessor* GetMidiProcessor() const { return m_pMidi.get(); }
  // Replaces what the processor and the video tracks act on (the engine,
  // the main window, the deck's settings); null restores the deck's own.
  void SetMidiHost(IMidiProcessorHost* host);

  // ---- video tracks (DeckVideo.cpp) ----
  // Loads a video-type file into video track 16: a video of type 16 with
  // the sound of the ".wav" of the same name, AVI and MPEG files (types 6,
  // 23) with their own sound when the decoder reads it.
  bool LoadFile(CFileInfo& file);
  // Opens video track n by its kind; 0 on success.
  int OpenVideoTrack(int n, const char* text, int openFlag);
  int OpenAviTrack(int n, int openFlag, const char* text);
  void ReleaseVideoTrack(int n);
  // Video tracks first … last become unused, their clips released and
  // their effect sub-records emptied.
  void ClearVideoSlots(int first, int last);
  // The main window's handlers of the processor's video note messages.
  void OnVideoNoteOn(DWORD message, int n, int deck);
  void OnVideoNoteOff(DWORD message, int n, int deck);
  // Copies a track record (CSetupInfo::kTrackBytes) over track n, gives
  // its slot the file at `path` and opens it as a video track; 0 on
  // success.
  int SetTrack(int n, const uint8_t* source, const wchar_t* path);
  // Exchanges video tracks 16 and 17 (records, files, effect parameters)
  // and opens both again.
  void SwapVideoTracks();
  bool IsVideoTrackActive(int n) const;
  // Every triggered video track of first … last gets the note-off of its
  // base note (posted to the main window, whose handler ends it).
  void ReleaseTriggeredVideo(int first, int last);
  bool IsVideoTrackOpen(int n);

  // ---- direct video (DeckVideo.cpp) ----
  // What makes the decks' direct-video players (installed by the program;
  // without one video files play as video tracks the video engine draws).
  using DirectVideoFactory = std::unique_ptr<IDirectVideo> (*)();
  static void SetDirectVideoFactory(DirectVideoFactory factory);
  static bool IsDirectVideoAvailable();
  // Told after a deck entered its video mode or left it, on the thread that
  // loaded or ended it, outside the deck's video lock (installed by the
  // program; null for none).
  using VideoModeNotice = void (*)();
  static void SetVideoModeNotice(VideoModeNotice notice);
  // The deck's video mode: the file's pictures play through a direct-video
  // player (its sound through the deck's own track). False, and no video
  // mode, without a player or when it does not open the file.
  bool LoadVideo(CFileInfo& file);
  // Ends the video mode, releasing the player.
  void EndVideoMode();
  bool IsVideoMode();
  // Under the deck's lock (waiting up to `ms`; 0 on time-out): in video
  // mode hands `window` to the player when it is not its window already; 1
  // then.
  int SetDirectVideoWindow(HWND window, DWORD ms);
  // Under the lock: the player's window client and picture rectangles;
  // false without a player.
  bool GetUnusedBorders(RECT* client, RECT* picture);
  // The picture size of the player (1), 0 without one.
  int GetVideoSize(int* width, int* height);
  // Runs `use` with the player under the deck's lock (not when there is
  // none or the lock is not had within `ms`); false then.
  bool WithDirectVideo(DWORD ms, void (*use)(IDirectVideo& video, void* context), void* context);
  // The picture of AVI track n at a song position (free it with
  // ReleasePackedPicture), null without one; and its index.
  BITMAPINFOHEADER* GetVideoTrackFrame(int n, int64_t songPosition);
  int64_t GetVideoTrackFrameIndex(int n, int64_t songPosition);
  // The deck's gain for a stored loudness value (the gain in decibels is
  // 2 × value − 5), kept within 0.1 … 10.
  static float FileGainFor(float loudness);

 private:
  // IMidiSongOwner
  void ReleaseSoundingNotes(int64_t engineTime) override;
  void PauseVoices(bool pause) override;
  void DispatchEvent(int source, DWORD message, int64_t engineTime) override;
  bool IsCountdownShown() override { return false; }
  void PostCountdown(int) override {}

  CMidiSong* Song() const;
  void Notify(void (IJorvoSetupListener::*what)(CJorvoSetup*));
  void ReleaseAllNotes(int64_t position, int first, int last);
  void StartStreamTracks(int64_t byteOffset, int64_t start);
  void StopStreamTracks(int64_t position, int first, int last);
  void MoveSong(int64_t newPosition, int64_t seekOffset);
  void ApplyTempoToEngine(CPlayEngine* engine);
  void CountPlay();
  void ReportMissing(const CFileInfo& file);

  HANDLE m_hMutex = nullptr;
  int m_nPause = 0;
  int64_t m_nStartTime = 0;
  DWORD m_nLastNotice = 0;
  int m_bChanged = 0;
  int m_nOutputMask = 2;
  CSetupInfo* m_pContent = nullptr;
  double m_dPitch = 0.0;
  uint32_t m_nStopLead = 0;
  int m_nLayoutMode = 2;
  std::atomic<bool> m_bBusy{false};
  CJorvoMain* m_pMain = nullptr;  // not owned
  int m_bGainFromFile = 0;
  float m_fGain = 1.0f;
  std::unique_ptr<IMidiProcessorHost> m_pMidiHost;
  std::unique_ptr<CMidiProcessor> m_pMidi;
  std::unique_ptr<CVideoFrameSource> m_pVideo[24];  // under the video lock
  // The video mode's player and its window (under the deck's lock).
  std::unique_ptr<IDirectVideo> m_pDirectVideo;
  HWND m_hDirectVideoWindow = nullptr;
  bool m_bLoadingVideo = false;
};

// The processor's host over a deck and the play engine (DeckMidi.cpp).
std::unique_ptr<IMidiProcessorHost> CreateDeckMidiHost(CJorvoSetup& deck);
