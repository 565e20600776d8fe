#pragma once
// The one video engine of the process. It lives on its own thread
// "VideoEngine" (VideoEngineThreadProc), which makes it, paces frames with
// a 33 ms multimedia timer and, on each tick, lets the video target manager
// render. Other threads never draw: they post requests into the parameter
// store, set the redraw request, suspend the engine or switch its mode.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"
#include "skin/drawing/DIB.h"
#include "video/VideoComposition.h"
#include "video/VideoEngineModes.h"
#include "video/VideoEngineParameters.h"
#include "video/VideoSources.h"
#include "visuals/pictures/SlideShowParameter.h"

class CVideoAudioAnalyzer;
class IVideoTarget;

// Posted to the main window after a frame whose change word is not zero
// (wParam the word: bit 0 shown content changed, bit 1 picture settings).
constexpr UINT kMsgVideoRefresh = 1345;
// Thread messages of the engine thread.
constexpr UINT kMsgVideoFinishStartup = 1347;  // wParam: event to set when done
constexpr UINT kMsgVideoPause = 1042;
constexpr UINT kMsgVideoResume = 1043;

struct tagOFNW;
class VidEffParamList;

class CFileInfo;

class CVideoEngine {
 public:
  CVideoEngine();
  ~CVideoEngine();
  CVideoEngine(const CVideoEngine&) = delete;
  CVideoEngine& operator=(const CVideoEngine&) = delete;

  // 0 suspends, anything else resumes; returns the stored suspended flag.
  // Any thread. A suspended engine keeps its thread and timer and only
  // skips rendering.
  int SetSuspended(int resume);
  int IsSuspended() const { return m_suspended.load(); }

  // ORs bits into the change word; returns the bits.
  int AddFlags(int bits);
  int GetChangeWord() const { return m_changeWord.load(); }
  // The end of every frame: posts a non-zero change word to the main
  // window as 1345 and clears it.
  void FinishFrame();

  // ---- frame composition (VideoComposition.cpp) ----
  // Composes the next frame into the request's buffers on the engine
  // thread; 1 when a new frame was composed. A request of no size makes
  // none. The frame's end (the change word's notice) always runs.
  int ComposeFrame(SVideoFrameRequest* request);
  // Video slots composed into the last frame: the finished frame is buffer
  // B from 2 on, else buffer A.
  int GetComposedTrackCount() const { return m_composedTracks; }
  // The arrangement followed; with `refresh` chosen again: the active
  // deck's (the other deck's when only that one plays), or the own one
  // when the chosen has no used video slot.
  IVideoArrangement* GetCurrentSetup(int refresh);
  void UpdateState();
  // Visual kinds: 0 none, 2 the analyser's spectrum, 3 the power meter.
  // Any thread: the request is taken at the next frame's start, where the
  // own arrangement becomes the built-in visual (RequestAnalyzer and
  // RequestPowerOut, nothing when it already shows; both stop the automatic
  // change) or an empty one (SwitchVisualOff, which the setting
  // "VideoEngine"/"DisableVisualizer" keeps for the next start).
  static constexpr int kVisualNone = 0;
  static constexpr int kVisualAnalyzer = 2;
  // The slot of the engine's own arrangement that shows the visualiser.
  static constexpr int kVisualiserSlot = 16;
  static constexpr int kVisualPowerOut = 3;
  void RequestAnalyzer();
  void RequestPowerOut();
  void SwitchVisualOff();
  int GetVisualKind() const { return m_visualKind.load(); }
  // The audio analyser of the frames (made at the first frame); its
  // window is taken at each frame's start.
  CVideoAudioAnalyzer* GetAudioAnalyzer();
  // Renders one slot; 0 for a slot of no known source kind, or a later
  // slot of several while no layer mixer is installed.
  int RenderTrack(int stream, SVideoSlot* slot, int count, int number, BITMAPINFOHEADER* bufferA,
                  BITMAPINFOHEADER* bufferB, int width, int height, int render, IVideoArrangement* setup);
  // The slot's effect chain (see SetVideoEffectChain), then its fade by
  // level. 0 when the slot asks for effects and no chain is installed (the
  // fade is applied all the same).
  int ApplyTrackEffects(SVideoSlot* slot, BYTE* pixels, size_t bytes, int width, int height);
  void ComputeVideoFrameIndex(int stream, SVideoSlot* slot, IVideoArrangement* setup);
  int RenderDirectShowTrack(BITMAPINFOHEADER* destination, SVideoSlot* slot, IVideoArrangement* setup);
  int RenderAviSlot(BITMAPINFOHEADER* destination, SVideoSlot* slot, IVideoArrangement* setup);
  int OpenTrackSource(SVideoSlot* slot, const std::wstring& path);
  void CloseTrackSource(SVideoSlot* slot);
  // The own arrangement's video files: opened for its DirectShow slots when
  // it is loaded, closed before it is replaced. State lock held.
  void OpenOwnSources();
  void CloseOwnSources();
  // The effects of a key set (eight words) at full strength on a picture,
  // with stored parameters (may be null); `code` tells the caller. 0 when
  // no effects are installed (see SetVideoEffectDirect).
  int ApplyEffectChain(const DWORD* keys, BYTE* pixels, int bytes, int width, int height, int code,
                       const VidEffParamList* parameters);
  int SetFixedRatioByCommand(UINT command);
  void GetSourceSize(int* width, int* height);
  void GetNativeSourceSize(int* width, int* height);
  void RequestClipboardCopy() { m_clipboardRequest.store(1); }
  void OnSizeChanged();
  int IsDisplayEnabled() const { return 1; }
  int UsesOwnSetup() const { return m_followingOwn.load(); }
  int HasSizeOverride() const { return 0; }
  // The process-wide scratch buffer of at least `size` bytes; it only
  // grows. Null when it cannot be had (its size is then 0).
  static BYTE* GetScratchBuffer(size_t size);
  // The engine's own arrangement and the one waiting to replace it (at
  // the next frame once state value 4 or the reload request is set).
  void SetOwnArrangement(std::unique_ptr<IVideoArrangement> own);
  void SetWaitingArrangement(std::unique_ptr<IVideoArrangement> waiting);
  IVideoArrangement* GetOwnArrangement() { return m_ownArrangement.get(); }
  void SetSourceType(int type) { m_sourceType = type; }
  int IsNewFrameNeeded() const { return m_newFrameNeeded.load(); }
  void RequestNewFrame() { m_newFrameNeeded.store(1); }
  DWORD GetFrameInterval() const { return m_frameInterval; }

  // ---- visual files (VideoVisuals.cpp) ----
  // Visual kind of a setup file from the list or chosen.
  static constexpr int kVisualFile = 1;
  // The folder of a source type below the program's folder (with its
  // trailing separator; empty for none) and its name (empty for none).
  static std::wstring SourceFolderOf(int type);
  static std::wstring SourceTypeNameOf(int type);
  // The same for the engine's current source type.
  void GetSourceFolder(std::wstring* folder) const {
    if (folder != nullptr) *folder = SourceFolderOf(m_sourceType);
  }
  void GetSourceTypeName(std::wstring* name, int type) const {
    if (name != nullptr) *name = SourceTypeNameOf(type);
  }
  void GetCurrentSourceTypeName(std::wstring* name) const { GetSourceTypeName(name, m_sourceType); }
  // The part after the last "\" without its extension and without
  // everything up to the first "_" ("03_Fire.vis" gives "Fire").
  static std::wstring VisualDisplayName(const std::wstring& path);
  // Rebuilds the visual list: the "*.vis" files of the current source
  // type's folder below `root` (the program's folder when empty), in
  // ascending order, case aside. No file (or no folder): no list. Any
  // thread (the list has its own lock).
  void EnumerateVisuals(const std::wstring& root = std::wstring());
  std::vector<std::wstring> GetVisualList();
  int GetVisualPosition();
  // Any thread: taken at the next frame's start, where the engine thread
  // loads the visual. A position is the list's; a manual choice switches
  // the automatic change off.
  void RequestVisual(int position);
  void RequestVisualFile(const std::wstring& path);
  void RequestNextVisual() { m_visualStep.store(1); }
  void RequestPreviousVisual() { m_visualStep.store(-1); }
  // Engine thread: loads a setup file into the own arrangement through the
  // installed loader (SetVideoVisualLoader); no path, or no loader, gives
  // the built-in spectrum. 1 when a file was loaded; a file the loader
  // refuses leaves no own arrangement.
  int LoadVisual(const std::wstring& path);
  void LoadVisualAt(int position);
  // Steps through the list, wrapping at its ends (see VideoVisuals.cpp).
  void NextVisual(int automatic);
  void PreviousVisual(int automatic);
  std::wstring GetVisualPath();
  int IsAutoChange() const { return m_autoChange.load(); }
  void SetAutoChange(int on) { m_autoChange.store(on != 0 ? 1 : 0); }
  // Inverts the automatic change; the visual shown is loaded again at the
  // next frame's start. Any thread.
  void ToggleAutoChange();
  // The state update's part: the step, position and file requests; 1 when
  // one was served.
  int TakeVisualRequests();
  // The automatic change (engine thread, at a frame's start without a
  // visual request, while a visual shows): with it on, half an hour
  // (kAutoChangeIntervalMs) since the last change steps to the next visual;
  // a new song of the active deck steps too, the first song of the run
  // showing the list's first visual. A deck without a song is no new song.
  void CheckAutoChange();
  static constexpr DWORD kAutoChangeIntervalMs = 1800000;
  // "VideoEngine"/"DisableVisualizer": the user switched visuals off. Read
  // when the engine is made, written through the host when it changes.
  int IsVisualizerDisabled() const { return m_disableVisualizer.load(); }
  void WriteDisableVisualizer(int on);
  // The start-up's first visual (engine thread, after 1347): unless the
  // user switched visuals off ("DisableVisualizer") and while the engine
  // has no arrangement of its own, the first of the list (the spectrum
  // without one); with visuals off, the empty visual. `root` as for
  // EnumerateVisuals.
  void LoadFirstVisual(const std::wstring& root = std::wstring());

  // ---- choosing visuals and sources (VideoVisualChoice.cpp) ----
  // The visual menu's commands: 2020 + n the list's entry n (the first
  // 79), 1995 the power meter, 1996 the spectrum, 1998 visuals off, 1999
  // the automatic change, 35096 the visuals' source type (3).
  static constexpr UINT kCmdPowerOut = 1995, kCmdAnalyzer = 1996, kCmdVisualsOff = 1998, kCmdAutomatic = 1999;
  static constexpr UINT kCmdFirstVisual = 2020, kCmdVisualSource = 35096;
  static constexpr int kVisualMenuEntries = 79;
  struct SVisualMenuRow {
    UINT command = 0;  // 0: a separator
    std::wstring text;
    bool checked = false;
  };
  // The rows of the visual menu for a source type and list: the visuals'
  // own commands (their type) or the way back to them (other types), then
  // the list's names with a separator after every eighth entry.
  static std::vector<SVisualMenuRow> BuildVisualMenu(int sourceType, int autoChange,
                                                     const std::vector<std::wstring>& visuals);
  // Rebuilds the list and shows the menu at (x, y) of the screen for
  // `owner` (the main window when null), which gets the chosen command.
  // Nothing (0) without an owner or a list; 1 when it showed. GUI thread.
  int ShowVisualMenu(int x, int y, HWND owner);
  // Asks the program to tie the own arrangement to the playing song and
  // says how that went (59373 or 59374, returned); the change word gets 1.
  int LinkSetupToSong();
  // The video file of the source types 1 and 6: the file dialog, starting
  // at the file chosen last (GUI thread).
  void ChooseVideoFile();
  std::wstring GetVideoFile();
  // Asks again for the source of the current type (the video file, or the
  // slide show's dialog for type 5; nothing for the others), then loads
  // the shown visual again with it.
  void ChooseSourceFile();
  // The start-up's interactive visuals (through the host), then the first
  // visual. Engine thread, after 1347.
  void CreateInteractiveVisuals();

  // ---- overlays (VideoOverlays.cpp) ----
  void SetTagOverlayActive(int on);
  int IsTagOverlayActive() const { return m_overlaySwitches.load() & 2; }
  void SetSongDescriptionActive(int on);
  int IsSongDescriptionActive() const { return m_overlaySwitches.load() & 1; }
  int GetTagFadeLevel() const { return m_tagFadeLevel.load(); }
  void SetTagFadeLevel(int level) { m_tagFadeLevel.store(level); }
  // Loads the three tag pictures and their layout from the program's
  // "Palette" folder, or from `folder` (ending in a separator).
  void LoadTagPictures();
  int LoadTagPictures(const std::wstring& folder);
  // The picture (0-2) the overlay uses for a frame width; -1 for none.
  int ChooseTagPicture(int width) const;
  void DrawTagOverlay(BYTE* pixels, int width, int height);
  // Any thread: the message is exchanged under the info mutex, so a frame
  // never reads a text or style being replaced.
  void ShowMessage(const std::wstring& text, int durationMs, const BYTE* style);
  int IsMessageShowing() const { return m_messageShowing.load(); }
  // The timed message or the mode's overlay; 0 when a message is due but
  // no message renderer is installed.
  int DrawOverlay(BYTE* pixels, int width, int height);
  // A slide show's caption over the frame: only with "BitmapCommentToScreen"
  // of [VideoEngine] on, a caption and the slide show as source. Keeps where
  // the text went; 0 when nothing was drawn.
  int DrawCaption(BYTE* pixels, int width, int height);
  // The point (client coordinates, y from the top) lies on the caption
  // where the last frame drew it.
  int IsOnCaption(int x, int y);
  // Whether a caption is shown at all (the conditions of DrawCaption).
  int IsCaptionShown();
  // Posted to the video screen window by a double click on the caption.
  static constexpr UINT kMsgCaptionDoubleClick = 1379;
  void InitMessageStyle();
  static constexpr int kMessageStyleBytes = 168;
  const BYTE* GetMessageStyle() const { return m_messageStyle; }
  const RECT& GetTagRect(int picture, int field) const { return m_tagRects[picture][field]; }

  // ---- slide-show frames (VideoSlides.cpp) ----
  int RenderSlide(BITMAPINFOHEADER* destination, int width, int height, SVideoSlot* slot);
  void UpdatePictureGeometry(const SVideoPictureRecord& record, SVideoSlot* slot,
                             const BITMAPINFOHEADER* picture);
  void SetPictureStore(IVideoPictureStore* store) { m_pictureStore = store; }
  void AddCrossfade(std::unique_ptr<IVideoCrossfade> crossfade);
  // The current crossfade becomes the first of `id` (the first of the
  // list when none has it); 0 picks one at random. -1 with no list.
  int ChooseCrossfade(int id);
  int GetCurrentCrossfade() const { return m_currentCrossfade; }
  int IsCrossfadeRunning() const { return m_crossfadeRunning; }
  const int* GetSlideColourValues() const { return m_slideColourValues; }
  const int* GetSlideColourRecord() const { return m_slideColourRecord; }
  int GetPictureValue18() const { return m_pictureValue18; }
  // The requests of the GUI thread for the slide frame. The picture-changing
  // ones first leave the bypass mode and do nothing when that fails.
  int SetColourValues(const int values[8]);
  int SetColourPair(int a, int b);
  int RequestRotation(double degrees);
  void RequestViewReset();
  void RequestFrameFlag();
  int RequestResend();
  void NotifySourceChanged();
  void FillRenderSettings(SVideoPictureRecord* record);
  void ReadBackRenderSettings(const SVideoPictureRecord& record);
  // Plays the pictures of the folder of `path` (a picture or a folder
  // ending in a backslash) as a slide show at the next frame: posted as
  // parameter 7, a fixed block of 32 KiB (the path cut to fit with its
  // terminating zero); state value 4 is cleared. Any thread.
  int ShowSlideFolder(const std::wstring& path);
  static constexpr int kSlideFolderBytes = 32768;
  // The slide show's timing and crossfade (its id; 0 for one at random)
  // for the folder requests that follow.
  void SetSlideShowTiming(int displaySeconds, int fadeMilliseconds, int fadeOn, int crossfadeId = 0);
  // The slide show's parameter set (the settings' or the dialog's): kept
  // as the engine's own and made its timing (a fade time of 0 is no
  // cross-fade; the display time in whole seconds, at least 1).
  void SetSlideShowValues(const CSlideshowParameter& values);
  CSlideshowParameter GetSlideShowValues();
  // The state update's part: a new folder request becomes the own
  // arrangement (one slide slot) and source type 5.
  void TakeSlideFolderRequest();
  // The path of the picture shown, in the slide show; empty otherwise. Any
  // thread.
  std::wstring GetSlidePath();
  // The picture store's comment of the picture at `path` (the shown one
  // when null); a new frame is asked for. 1 when a held picture took it.
  int SetPictureCaption(const std::wstring& text, const wchar_t* path = nullptr);
  // The slide show shows the one picture its request named.
  bool IsSlideShowOwnPictureShown();
  // The picture to be shown next, for the store to load ahead.
  void AnnounceNextPicture(const std::wstring& path);
  // Shows a picture chosen in the program: its folder as the slide show
  // from that picture on (announced to the store first), with `values` as
  // the slide-show parameters when given (else the engine's own); one use
  // of the picture's format is counted ("Format" of the played types).
  // 1 when the request was posted. GUI thread.
  int ShowPicture(const CFileInfo& picture, const CSlideshowParameter* values = nullptr);
  // In slide-show mode the engine's copy of the last slide frame's
  // record; 0 (and null) otherwise.
  int GetPictureInfo(const SVideoPictureRecord** record);
  // The file name of the picture shown, in the slide show; empty otherwise.
  std::wstring GetSlideFileName();
  // The colour values reach the slide slot's effect lists, which come with
  // the effect chain; until then these are refused (0).
  // The slide colour values reach the slide slot's effects: each under its
  // effect key as an entry of the slot's parameter list, the keys pressed in
  // the slot's chains while a value is not 0 and let go when all are. 1 when
  // there was a slide slot.
  int ApplyColourValues();
  int ApplyColourPair();
  int ApplySlideColourRecord();
  int ApplyPictureValue18();
  // The slide slot's parameter list (made on first use, the engine's),
  // with `keys` (key numbers) added to or removed from both of the slot's
  // chains; null unless the engine shows its own slide show (type 5).
  VidEffParamList* GetSlideEffectLists(const std::vector<int>& keys, int add);

  // 1 when switched. A switch whose mode is missing or refuses leaves the
  // current mode and clears the mode's change request.
  int SwitchMode(int modeId);
  void CreateModes();
  void DeleteModes();
  void DeleteCrossfades() { m_crossfades.clear(); }
  CVideoEngineState* GetCurrentMode();
  // The current mode's id, 0 without modes.
  int GetCurrentModeId();

  // Mouse events of the video windows, handed to the current mode.
  void OnMouseMove(UINT flags, int x, int y);
  void OnLButtonDown(UINT flags, int x, int y);
  void OnLButtonUp(UINT flags, int x, int y);
  void OnRButtonDown(UINT flags, int x, int y);
  void OnRButtonUp(UINT flags, int x, int y);
  void OnMouseWheel(UINT flags, int delta, int x, int y);
  void OnDoubleClick(UINT flags, int x, int y);
  // Engine events of the modes.
  void OnReset();
  void OnSourceChanged();
  void OnFrameSizeChanged();
  void OnFrameEvent();

  // Asks for a new frame at the next frame start.
  void RequestRedraw() { m_redrawRequest.store(1); }
  int TakeRedrawRequest() { return m_redrawRequest.exchange(0); }
  // Asks for a frame and waits up to 1000 ms for it.
  int WaitForNextFrame();

  int RequestValue(int id, const void* data, int size);
  int RequestRect(const void* rect16);
  int RequestInt(int id, int value);
  int GetAppliedValue(int id, void* buffer, int size);
  int GetAppliedRect(void* buffer16);
  int GetAppliedInt(int id, int* out);
  int SetStateInt(int id, int value);
  int GetStateInt(int id, int* out);
  void KeepOwnSetup() { SetStateInt(4, 1); }
  CVideoEngineParameterStore& GetParameters() { return m_parameters; }
  // The video files of the slots; engine thread only.
  CVideoSourceManager& GetSourceManager() { return m_sourceManager; }

  // The fixed-ratio mode (0-9); stores it and its active flag (mode != 0).
  int SetFixedRatioMode(int mode);
  int GetFixedRatioMode() const { return m_fixedRatioMode.load(); }
  int IsFixedRatioActive() const { return m_fixedRatioActive.load(); }
  // The output size for the fixed-ratio mode, from (w, h) in and out.
  void GetOutputSize(int* width, int* height);
  void SetOutputSize(int width, int height) {
    m_outputWidth = width;
    m_outputHeight = height;
  }
  int GetOutputWidth() const { return m_outputWidth; }
  int GetOutputHeight() const { return m_outputHeight; }

  // The info text (the caption of a slide show) under the info mutex,
  // waited for 50 ms at most; on time-out it is neither read nor written.
  // With `compare`, a text that differs (case aside) from the info text
  // becomes the shown picture's comment while a slide show shows one
  // (SetPictureCaption), else it is drawn over the next frame.
  int SetInfoText(const std::wstring& text, int compare = 0);
  int GetInfoText(std::wstring* text);
  int GetSourceType() const { return m_sourceType; }
  // The slide show shows less than the whole picture either way.
  int IsZoomedIn() const {
    return m_sourceType == 5 && (m_visibleX < 100 || m_visibleY < 100) ? 1 : 0;
  }
  int IsEffectsBypassed() const { return m_effectsBypassed.load(); }
  void SetEffectsBypassed(int bypassed) { m_effectsBypassed.store(bypassed); }

  int GetCrossfadeAllowed() const { return m_crossfadeAllowed; }

 private:
  template <typename Event>
  void Dispatch(Event event);

  int m_crossfadeAllowed = 1;
  std::atomic<int> m_slideDisplaySeconds{5};
  std::atomic<int> m_slideFadeMilliseconds{1000};
  std::atomic<int> m_slideFadeOn{1};
  std::atomic<int> m_slideCrossfadeId{0};
  std::mutex m_slideValuesLock;
  CSlideshowParameter m_slideValues;  // under m_slideValuesLock
  // Written by the GUI thread, read by the engine thread at its next frame.
  std::atomic<int> m_overlaySwitches{0};
  std::atomic<int> m_tagFadeLevel{128};
  int m_sourceType = 3;
  std::atomic<int> m_suspended{0};
  std::atomic<int> m_redrawRequest{1};
  std::atomic<int> m_changeWord{0};
  std::atomic<int> m_effectsBypassed{0};
  std::atomic<int> m_fixedRatioMode{1};
  std::atomic<int> m_fixedRatioActive{1};
  std::atomic<int> m_outputWidth{0};
  std::atomic<int> m_outputHeight{0};
  // The event of a WaitForNextFrame, set by the next frame's end.
  std::atomic<HANDLE> m_releaseWaitEvent{nullptr};

  // Composition.
  std::unique_ptr<CVideoAudioAnalyzer> m_audioAnalyzer;
  std::atomic<int> m_visualKind{kVisualNone};
  std::atomic<int> m_visualRequest{-1};  // the kind asked for, -1 none
  std::atomic<int> m_newFrameNeeded{1};
  std::atomic<int> m_clipboardRequest{0};
  int m_composedTracks = 0;
  int m_lastRequestWidth = 0;
  int m_lastRequestHeight = 0;
  int m_sourceWidth = 0;
  int m_sourceHeight = 0;
  int m_runningSourceWidth = 0;
  int m_runningSourceHeight = 0;
  int m_lastSlotWidth = 0;
  int m_lastSlotHeight = 0;
  int m_nativeWidth = 0;
  int m_nativeHeight = 0;
  DWORD m_lastFrameTime = 0;
  int m_hasFrameTime = 0;
  DWORD m_frameInterval = 0;
  HWND m_targetWindow = nullptr;
  int m_targetScreenMode = 0;
  std::atomic<IVideoArrangement*> m_followed{nullptr};
  std::wstring m_followedPath;
  std::atomic<int> m_followingOwn{0};
  std::unique_ptr<IVideoArrangement> m_ownArrangement;
  std::unique_ptr<IVideoArrangement> m_waitingArrangement;
  std::atomic<int> m_reloadRequest{0};

  // Visual files.
  std::mutex m_visualListLock;
  std::vector<std::wstring> m_visualList;
  int m_visualPosition = 0;
  int m_browseStart = -1;
  std::wstring m_visualPath;
  std::atomic<int> m_autoChange{1};
  std::atomic<int> m_firstSong{1};
  std::atomic<int> m_disableVisualizer{0};
  std::atomic<int> m_visualReloadRequest{0};
  std::wstring m_lastSongPath;  // engine thread
  std::atomic<int> m_visualStep{0};
  std::atomic<int> m_requestedPosition{-1};
  std::wstring m_videoFile;  // under m_visualListLock
  std::atomic<int> m_visualFileRequested{0};
  std::wstring m_visualFileRequest;  // under m_visualListLock
  std::wstring m_shownPathCopy;      // under m_visualListLock
  // What the last slide-show request named (a folder or one picture),
  // under m_visualListLock.
  std::wstring m_slideShowFile;
  DWORD m_lastVisualChange = 0;

  // Overlays.
  COV_DIB m_tagPictures[3];
  COV_DIB m_tagCopies[3];
  int m_tagPicturesLoaded = 0;
  RECT m_tagRects[3][8] = {};
  RECT m_descriptionRects[4] = {};
  int m_tagRedraw = 1;
  SVideoSongTags m_tagsDrawn;
  double m_bitrateDrawn = 0.0;
  int m_tagWidthDrawn = 0;
  std::wstring m_messageText;
  // Where the caption was drawn (y from the top); empty when it was not.
  RECT m_captionPlaced{};
  int m_messageDuration = 0;
  DWORD m_messageStart = 0;
  std::atomic<int> m_messageShowing{0};
  BYTE m_messageStyle[kMessageStyleBytes] = {};
  BYTE m_defaultMessageStyle[kMessageStyleBytes] = {};

  // Slide show.
  IVideoPictureStore* m_pictureStore = nullptr;
  std::vector<std::unique_ptr<IVideoCrossfade>> m_crossfades;
  int m_currentCrossfade = 0;
  int m_crossfadeRunning = 0;
  int m_slideColourValues[8] = {};
  int m_slideColourRecord[4] = {};
  int m_pictureValue18 = 0;
  std::unique_ptr<VidEffParamList> m_slideEffectParameters;
  std::atomic<int> m_applyColourValues{0};
  SVideoPictureRecord m_pictureRecord;
  std::wstring m_shownPath;
  std::atomic<int> m_applyColourPair{0};
  std::atomic<int> m_viewResetRequest{0};
  std::atomic<int> m_frameFlagRequest{0};
  std::atomic<int> m_resendRequest{0};
  std::atomic<int> m_captionPending{0};
  int m_visibleX = 100;
  int m_visibleY = 100;

  std::timed_mutex m_infoMutex;
  std::wstring m_infoText;

  CVideoEngineParameterStore m_parameters;
  CVideoSourceManager m_sourceManager;

  // Lock order: the state lock before the mode lock, never the other way.
  std::recursive_mutex m_stateLock;
  std::recursive_mutex m_modeLock;
  std::vector<std::unique_ptr<CVideoEngineState>> m_modes;
  CVideoEngineState* m_currentMode = nullptr;
};

// The engine of the process, null outside the engine thread's life.
CVideoEngine* GetVideoEngine();

// The interactive visuals (the mouse effects), installed by the
// application: `click` hands them a point of the frame (x from the left,
// y from the top) for their next frame, `reset` drops the dents and flows
// the clicks made. Called on the GUI thread by the video windows' mouse
// handling: a left press or a move with the left button held clicks, a
// right press resets first.
struct VideoInteractiveVisuals {
  void (*click)(int x, int y) = nullptr;
  void (*reset)() = nullptr;
};
void SetVideoInteractiveVisuals(const VideoInteractiveVisuals& visuals);
VideoInteractiveVisuals GetVideoInteractiveVisuals();

// Has the program clear the video slots of the active deck's arrangement
// (the video monitor does before it shows the engine's own visuals); the
// host's answer, 0 without a host.
int ClearPlayerVideo();
// The dialogs of the visual choice, replaceable for tests: the file dialog
// (GetOpenFileNameW's contract) and the message box (MessageBoxW's).
using VideoOpenFileDialog = BOOL (*)(tagOFNW* ofn);
VideoOpenFileDialog SetVideoOpenFileDialog(VideoOpenFileDialog dialog);
using VideoMessageBox = int (*)(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
VideoMessageBox SetVideoMessageBox(VideoMessageBox box);

// The engine thread: makes the engine, sets `readyEvent` once its queue and
// timer run, waits for 1347, then renders a frame per tick until WM_QUIT or
// the stop flag. Returns 0.
UINT VideoEngineThreadProc(LPVOID readyEvent);
// The multimedia timer's callback: posts WM_TIMER to the engine thread (the
// user value) while fewer than 100 ticks wait.
void CALLBACK VideoEngineTimerProc(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
// The running engine thread's id, 0 when none runs.
DWORD GetVideoEngineThreadId();
// The content loader's part of the start-up: sends 1347 to the engine
// thread and waits up to `waitMs` for it to finish (its catalogue and first
// visual). Once per thread: later calls answer at once. 1 when finished.
int FinishVideoEngineStartup(DWORD waitMs);
// The stop flag the application raises at shut-down after posting WM_QUIT.
void SetVideoEngineStop();
