#pragma once
// What the engine composes a frame from: the frame request a video target
// passes, the video record of one arrangement slot, the arrangement the
// engine follows, and the seams through which the picture store, the
// picture crossfades, the layer mixer and the message text reach the
// engine. The engine calls them on its own thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "video/VideoSources.h"

// The picture record of a target that shows its own picture: the engine
// only reads whether it asks for a redraw (bit 6 of the first or bit 0 of
// the second flag word).
struct SVideoTargetPicture {
  DWORD flags1 = 0;
  DWORD flags2 = 0;
};

// One frame request of a target (taken by value, the result written back).
struct SVideoFrameRequest {
  SVideoTargetPicture* targetPicture = nullptr;
  int width = 0;
  int height = 0;
  // The target's two work buffers: packed 24-bit pictures of width x height.
  BITMAPINFOHEADER* bufferA = nullptr;
  BITMAPINFOHEADER* bufferB = nullptr;
  int targetMode = 1;  // 1: the target shows the engine's video
  // The target's screen mode when it has one (CAnimateWnd::GetScreenMode),
  // else 0; it goes into the picture records of the frame.
  int screenMode = 0;
  HWND targetWindow = nullptr;
  // Filled by the engine: the buffer that holds the finished frame.
  BITMAPINFOHEADER* result = nullptr;
};

// First video flag word.
constexpr DWORD kVideoSlotOneFrame = 0x1;
constexpr DWORD kVideoSlotLoop = 0x2;
constexpr DWORD kVideoSlotFadeByLevel = 0x4;
constexpr DWORD kVideoSlotVisualiser = 0x400;
constexpr DWORD kVideoSlotAviFile = 0x800;
constexpr DWORD kVideoSlotSlideShow = 0x4000;
constexpr DWORD kVideoSlotDirectShow = 0x8000;
constexpr DWORD kVideoSlotStartSynchronous = 0x100000;
// Second video flag word.
constexpr DWORD kVideoSlotActive = 0x1;
constexpr DWORD kVideoSlotOneFrameState = 0x2;
constexpr DWORD kVideoSlotLengthPending = 0x4;
constexpr DWORD kVideoSlotSynchronous = 0x8;

class VidEffParamList;  // the stored effect parameters a slot may carry
class CVideoEngine;
// How a slot after the first is drawn onto the frame (the layer mixer):
// mode bits, the rectangle (y from the top; x -1 the whole frame) and the
// levels of the keys, the cross-fade and the relief.
struct SVideoLayerMix {
  DWORD mode = 0;
  int x = -1, y = 0, width = 0, height = 0;
  BYTE blackKey = 0;
  BYTE whiteKey = 0;  // also the green key's threshold
  BYTE blueFactor = 0;
  int redMin = 0, redMax = 0, greenMin = 0, greenMax = 0, blueMin = 0, blueMax = 0;
  int reliefThreshold = 0;
  BYTE crossfadeLevel = 0;
  int crossfadeWeight = 0;
};

// The picture fields of a slide slot: one picture or the pictures of its
// folder, how long each stays and how long the cross-fade takes; the
// picture store gives the slot its slide-show id.
struct SVideoSlidePicture {
  int slideShowOn = 0;
  int fadeOn = 0;
  int displaySeconds = 5;
  int fadeMilliseconds = 1000;
  int slideShowId = 0;
  std::wstring picturePath;
};

// The video record of one slot, as far as the engine renders from it.
struct SVideoSlot {
  DWORD flags1 = 0;
  DWORD flags2 = 0;
  int fadeLevel = 65535;  // 0-65535
  // The effect keys of the slot's chain (words of 32 keys) and those the
  // user holds down; key 9 held plays backwards.
  static constexpr int kKeyWords = 8;
  DWORD effectKeys[kKeyWords] = {};
  DWORD heldKeys[kKeyWords] = {};
  // What the effect chain keeps of the slot: the key set and the press (1)
  // or release (2) event of each of its eight effect keys (the chain
  // clears the kind once it has read it), the layer id it gives the slot,
  // the envelope mode (2: the effects' own envelopes), the visual lock and
  // the slot's stored effect parameters.
  struct SEffectKeyEvent {
    DWORD keys[kKeyWords] = {};
    int delay = 0;
    int decay = 0;
    int sustain = 0;
    int release = 0;
    int extra = 0;
    int kind = 0;
  };
  SEffectKeyEvent effectEvents[8];
  int effectLayerId = 0;
  int envelopeMode = 0;
  int visualLock = 0;
  const VidEffParamList* effectParameters = nullptr;
  int effectsBeforeSource = 0;
  int noSource = 0;
  // The two words that send slot 1 of several into buffer B.
  int mixWord1 = 0;
  int mixWord2 = 0;
  // Frames.
  int firstFrame = 0;
  int lastFrame = -1;  // -1 until the stream's length is known
  int currentFrame = 0;
  int still = 0;
  double speed = 1.0;
  double rate = 1.0;  // the slot's rate value against the arrangement's tempo
  int loopStart = 0;
  int loopEnd = 0;
  int loopPoints[8] = {};
  double framesPerSecond = 0.0;
  int64_t lastAudioPosition = 0;  // samples at 44,100 per second
  int64_t carry = 0;
  // The slot's video file (DirectShow sources) and its size.
  SVideoSlotSource source;
  int crossfade = 0;
  int sourceWidth = 0;
  int sourceHeight = 0;
  RECT destination{};
  SVideoLayerMix mix;
  SVideoSlidePicture picture;
  // Written by the engine before it renders.
  int outputWidth = 0;
  int outputHeight = 0;
  // Audio-visualiser slots: the renderer (0 the outside visualiser, 1-10
  // the built-in ones), its option bits, its path text, whether the frame
  // keeps its picture (else it is cleared first) and the visual selection.
  int rendererIndex = 0;
  DWORD rendererFlags = 0;
  std::wstring rendererPath;
  int keepPicture = 0;
  int visualExplicit = 0;
  int visualMask = 0;
  int visualIndex = 0;
  // The note that triggers the slot and the range of notes it answers.
  int baseNote = 0;
  int lowNote = 0;
  int highNote = 0;
};

// The note of the engine's visualiser slot (slot 16 of an arrangement).
constexpr int kVideoVisualiserBaseNote = 47;
// Message 963: a note-on of a slot's base note for the main window's
// virtual MIDI device 1, which the main window hands to the playing deck.
// The engine's own visualiser slot does not send it.
constexpr UINT kMsgVideoVisualiserNote = 963;
// Makes `slot` an audio-visualiser slot: the visualiser as its source, the
// automatic visual (key 62) as its keys, its notes from its base note down
// eleven; the automatic visual is armed. The slot keeps its renderer.
void SwitchSlotToVisualizer(SVideoSlot* slot);

// An arrangement the engine can follow: the decks' arrangements and the
// engine's own (slide show, visuals).
class IVideoArrangement {
 public:
  static constexpr int kSlots = 24;
  static constexpr int kVideoKind = 3;
  virtual ~IVideoArrangement() = default;
  virtual int GetSlotKind(int slot) = 0;
  virtual int GetSlotUsed(int slot) = 0;
  // The slot's video record; null for a slot that has none.
  virtual SVideoSlot* GetVideoSlot(int slot) = 0;
  // Play position in samples at 44,100 per second; bit 0 of the play
  // state is set while it plays.
  virtual int64_t GetPlayPositionSamples() = 0;
  virtual int GetPlayState() = 0;
  virtual double GetTempo() { return 1.0; }
  virtual std::wstring GetFilePath() = 0;
  // The video file a slot plays from its source (a full path; empty for
  // none). The engine opens it when the arrangement becomes its own.
  virtual std::wstring GetSlotFilePath(int) { return std::wstring(); }
  // AVI slots: the stream's first index and length, and the picture of an
  // index (a packed picture owned by the arrangement, null without one).
  virtual int GetAviStreamStart(const SVideoSlot*) { return 0; }
  virtual int GetAviStreamLength(const SVideoSlot*) { return 0; }
  virtual const BITMAPINFOHEADER* GetAviFrame(const SVideoSlot*, int) { return nullptr; }

  // What the engine does with the slots of its own arrangement. Slots
  // outside 0-23 and slots without a video record are left alone.
  //
  // Opens the slot's video file through the engine's track sources: a
  // relative `path` is taken in `baseFolder`; the slot's length is then
  // measured again. `activate` non-zero makes the slot active. 1 when the
  // file opened.
  virtual int OpenSlot(CVideoEngine& engine, int slot, const std::wstring& path, const std::wstring& baseFolder,
                       int activate);
  // The slots from `first` to `last` start again from their first frame
  // (position, carry, one-frame and synchronous state cleared).
  virtual void ResetSlots(int first, int last);
  // Closes the video files of every slot (their track sources).
  virtual void CloseVideoStreams(CVideoEngine& engine);
  // 1 marks the arrangement as the engine's own (its clock is the engine's
  // frames, not a deck's song); the arrangement keeps the value.
  virtual void SetOwnerValue(int value) { m_ownerValue = value; }
  int GetOwnerValue() const { return m_ownerValue; }
  // The used video slots from `first` to `last` become active and draw at
  // the next frame; answers how many.
  virtual int RefreshSlots(int first, int last);

 private:
  int m_ownerValue = 0;
};

// The picture record that a slide frame exchanges with the picture store.
struct SVideoPictureRecord {
  HWND targetWindow = nullptr;
  int width = 0;
  int height = 0;
  int screenMode = 0;
  int effectsOn = 1;
  int crossfadeRunning = 0;
  // The picture's own size (0: take the picture's) and the frame size it
  // is placed with (0: none).
  int pictureWidth = 0;
  int pictureHeight = 0;
  int frameWidth = 0;
  int frameHeight = 0;
  int colourValues[8] = {};
  int colourRecord[4] = {};
  int value18 = 0;
  std::wstring path;
  // The requests a slide frame delivers (kPictureRequest...) with their
  // values, and what the store hands back: the visible part of the picture
  // (0..1 of its width and height) and its caption.
  DWORD requests = 0;
  double rotationStep = 0.0;
  std::wstring captionText;
  double visibleLeft = 0.0, visibleTop = 0.0, visibleRight = 1.0, visibleBottom = 1.0;
  std::wstring caption;
  // When the slide show wants its next frame (timeGetTime; 0: none).
  DWORD nextRefreshTime = 0;
};
constexpr DWORD kPictureRequestColourValues = 0x4;
constexpr DWORD kPictureRequestCaption = 0x8;
constexpr DWORD kPictureRequestResend = 0x10;
constexpr DWORD kPictureRequestViewReset = 0x100;
constexpr DWORD kPictureRequestFrameFlag = 0x400;

// The slide show's pictures (the picture store). Lock and Unlock bracket a
// slide frame.
class IVideoPictureStore {
 public:
  virtual ~IVideoPictureStore() = default;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // The current picture for the slot, the record's picture fields filled;
  // null when there is none. Owned by the store.
  virtual const BITMAPINFOHEADER* GetSlideShowFrame(SVideoPictureRecord* record, SVideoSlot* slot) = 0;
  // The picture being faded in and the crossfade level (0-255); null when
  // none comes. `rightPart` is set when only the right-hand part of a wider
  // picture is to be shown.
  virtual const BITMAPINFOHEADER* GetNextSlide(int effectsBypassed, int* level, int* rightPart) = 0;
  virtual void LoadPreloadPicture(const SVideoPictureRecord&) {}
  // 1 when a slide show wants its next frame now (its next picture or fade
  // step is due).
  virtual int IsRefreshDue() { return 0; }
  // The slot's slide show is no longer shown; the store may let it go.
  virtual void ReleaseSlideShow(const SVideoSlidePicture&, int) {}
  // The picture that will be shown next, loaded ahead.
  virtual void SetPreloadFile(const std::wstring&) {}
  // The comment of a held picture; 1 when one took it.
  virtual int SetComment(const std::wstring&, const wchar_t*) { return 0; }
};

// One picture crossfade: blends the incoming picture into the frame.
class IVideoCrossfade {
 public:
  virtual ~IVideoCrossfade() = default;
  virtual int GetId() = 0;
  virtual void Blend(BYTE* frame, const BYTE* incoming, int width, int height, int level) = 0;
};

// Mixes the pixels of slot `number` (from 2) of `count` into buffer B.
using VideoLayerMixer = void (*)(const SVideoSlot& slot, int number, int count, BYTE* frame, const BYTE* layer,
                                 size_t layerBytes, int width, int height);
// Null: no layer mixer (slots after the first are refused).
VideoLayerMixer SetVideoLayerMixer(VideoLayerMixer mixer);

class CVideoAudioAnalyzer;
// Runs the effect chain of a slot over its pixels (the slot's effect keys
// held) with the frame's audio analysis; 1 when it ran.
using VideoEffectChain = int (*)(SVideoSlot& slot, BYTE* pixels, size_t bytes, int width, int height,
                                 CVideoAudioAnalyzer* analyzer);
// Null: no chain (a slot with effect keys is refused after its fade).
VideoEffectChain SetVideoEffectChain(VideoEffectChain chain);
// Applies the effects of a key set (eight words) at full strength to a
// picture of the picture corrections and exports; 1 when it ran.
using VideoEffectDirect = int (*)(const DWORD* keys, BYTE* pixels, int bytes, int width, int height, int code,
                                  const VidEffParamList* parameters);
// Null: none (the engine's ApplyEffectChain answers 0).
VideoEffectDirect SetVideoEffectDirect(VideoEffectDirect apply);
class CVideoAudioAnalyzer;
// Draws an audio-visualiser slot into the frame (a 40-byte header and its
// pixels) from the frame's sound; non-zero when it drew.
using VideoVisualiserRenderer = int (*)(BITMAPINFOHEADER* frame, int width, int height, SVideoSlot* slot,
                                        CVideoAudioAnalyzer* sound);
// Null: no visualisers (such slots are refused and the buffer keeps what
// it had).
VideoVisualiserRenderer SetVideoVisualiserRenderer(VideoVisualiserRenderer renderer);

// The engine's built-in visuals as arrangements of its own: kind 2 the
// analyser's spectrum, kind 0 what shows without a visual; null for a kind
// there is none of (for kind 0 the engine then keeps an arrangement
// without slots, and the screen its last picture).
using VideoBuiltInVisual = std::unique_ptr<IVideoArrangement> (*)(int kind);
// Null: no built-in visuals (a request for one leaves the own arrangement).
VideoBuiltInVisual SetVideoBuiltInVisual(VideoBuiltInVisual factory);
VideoBuiltInVisual GetVideoBuiltInVisual();

// Reads a visual's setup file (".vis") into an arrangement of the engine's
// own; null when the file cannot be read.
using VideoVisualLoader = std::unique_ptr<IVideoArrangement> (*)(const std::wstring& path);
// Null: no loader (a visual asked for becomes the built-in spectrum).
VideoVisualLoader SetVideoVisualLoader(VideoVisualLoader loader);

// Renders a timed message into the frame at (0, 0) in the given style
// (the 168-byte text-render-options record).
using VideoMessageRenderer = void (*)(const std::wstring& text, const BYTE* style, BYTE* frame, int width, int height);
// Null: no renderer (messages keep their time but are refused).
VideoMessageRenderer SetVideoMessageRenderer(VideoMessageRenderer renderer);

// Renders a slide show's caption into the frame in the given style (the
// 168-byte record) and gives the rectangle its text took (y from the top
// of the frame); 1 while the text still moves (it scrolls).
using VideoCaptionRenderer = int (*)(const std::wstring& text, const BYTE* style, BYTE* frame, int width, int height,
                                     RECT* placed);
// Null: no caption is drawn (and no point is on it).
VideoCaptionRenderer SetVideoCaptionRenderer(VideoCaptionRenderer renderer);

// The engine's clock in milliseconds (frame intervals, message times);
// null puts GetTickCount back.
using VideoEngineClock = DWORD (*)();
VideoEngineClock SetVideoEngineClock(VideoEngineClock clock);
DWORD VideoEngineNow();

// The playing song as the tag overlay shows it.
struct SVideoSongTags {
  std::wstring title, artist, album, genre, comment;
  int year = 0;
  double bitrate = 0.0;  // bit/s
  int64_t lengthMs = 0;
  bool operator==(const SVideoSongTags&) const = default;
};

// The length and bitrate texts of the tag overlay.
std::wstring FormatTagLength(int64_t lengthMs);
std::wstring FormatTagBitrate(double bitsPerSecond);

// The text style of a timed message (the 168-byte text-render-options
// record that the message renderer reads).
struct SVideoTextStyle {
  int fontHeightTwips = 0;
  COLORREF colour = 0;
  char font[32] = {};  // the face, UTF-8
  int useShadow = 0;
  int shadowOffsetX = 0;
  int shadowOffsetY = 0;
  COLORREF shadowColour = 0;
  DWORD richEditEffects = 0;
  float centerX = 0.0f;
  float centerY = 0.0f;
  int drawRect = 0;
  COLORREF rectColour = 0;
  int rectAlpha = 0;
  int scrollText = 0;
  RECT textBox{};
  BYTE reserved[64] = {};
  int lastFlag = 0;
};
static_assert(sizeof(SVideoTextStyle) == 168);
