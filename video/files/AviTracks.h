#pragma once
// The AVI streams of an arrangement's video tracks: a table of up to 30
// editable streams with a frame reader and a DrawDib handle each, filled by
// loading AVI files into a track, emptied by removing a track's range, and
// read frame by frame for the video engine (RenderAviFrames). The AVI file
// library is platform/vfw (over FFmpeg).
//
// Errors of the library reach the user through ShowAviError: one message
// box (through the installed box, so tests and the engine thread can take
// it) and one line on the standard error. Errors met while rendering (the
// engine thread, every frame) are written once per table and never open a
// box.
//
// Threads: loading and removing on the GUI thread; rendering on the engine
// thread, on the same table, serialised by the table's owner.

#include <cstdint>
#include <string>

#include "platform/vfw/Vfw.h"

struct SAviTable {
  static constexpr int kMaxStreams = 30;
  PAVISTREAM streams[kMaxStreams] = {};
  PGETFRAME frames[kMaxStreams] = {};
  HDRAWDIB drawDibs[kMaxStreams] = {};
  int count = 0;
  int firstVideo = -1;
  // Render errors already written for this table.
  bool missingStreamLogged = false;
};

// The AVI part of a video track's parameters.
struct SAviTrackParams {
  static constexpr DWORD kOwnsAviStreams = 1u << 11;
  static constexpr int kRanges = 8;
  int firstStream = -1;
  int endStream = -1;  // exclusive
  DWORD flags = 0;
  LONG firstFrame = 0;
  LONG lastFrame = 0;
  LONG lowLimit = 0;
  LONG highLimit = 0;
  LONG rangeLow[kRanges] = {};
  LONG rangeHigh[kRanges] = {};
  float frameRate = 0.0f;
  int width = 0;
  int height = 0;
};

// What the engine hands to RenderAviFrames for one track.
struct SAviTrackState {
  static constexpr DWORD kQuarterSize = 1u << 10;
  int firstStream = -1;
  int endStream = -1;
  LONG currentFrame = 0;
  LONG pendingFrame = 0;
  bool pending = false;
  DWORD flags = 0;
};

// An entry of the arrangement's track table; kind 3 is an AVI track.
struct SArrangementTrack {
  static constexpr int kAviKind = 3;
  int kind = 0;
  int firstStream = -1;
  int lastStream = -1;
};
constexpr int kArrangementTracks = 24;

// Text of an AVI error: the resource id and the message.
struct SAviErrorText {
  UINT id;
  const wchar_t* text;
};
// The text for a library result (0 gives id 0).
SAviErrorText AviErrorText(HRESULT code);
// The box the errors go to: (text id, text). Null puts the message box back.
using AviErrorBox = void (*)(UINT id, const std::wstring& text);
AviErrorBox SetAviErrorBox(AviErrorBox box);
// A box for a library result (nothing for 0); a result outside the table
// gets a second box with the C library's text for the number.
void ShowAviError(HRESULT code);
// A box with one of the texts (12089, 12099, 12100, 12102 …).
void ShowAviMessage(UINT id, const wchar_t* text);

// The pixels behind the header drawn at (x, y) at their size.
void DrawDibBits(HDC dc, int width, int height, const BITMAPINFOHEADER* picture, int x, int y);
// A picture of any size scaled into the area (x, y, w, h) of a packed
// 24-bit target (y from the top), aspect kept.
void DrawScaledFrame(BITMAPINFOHEADER* target, const BITMAPINFOHEADER* frame, int x, int y, int w, int h);

// Opens `path` and adds its video streams to the table behind the ones
// there, replacing the track's streams first.
void LoadAviFile(const wchar_t* path, int& first, int& last, SAviTrackParams& track, SAviTable& table,
                 SArrangementTrack* tracks = nullptr);
void AddAviStreams(PAVIFILE file, int& first, int& last, SAviTable& table, SAviTrackParams& track);
void OpenAviFrameReaders(SAviTable& table);
void CloseAviFrameReaders(SAviTable& table);
void CloseAviFrameRange(int from, int to, SAviTable& table);
// Takes streams from … to − 1 out of the table (only for a track that owns
// AVI streams): the ones behind move down, and so do the AVI tracks of the
// arrangement that use them.
void RemoveAviStreams(SAviTrackParams& track, int from, int to, SAviTable& table,
                      SArrangementTrack* tracks = nullptr);
// -1: the file cannot be opened at all; 0: not a readable AVI file (after
// the error box); 1: an AVI file.
int ProbeAviFile(const wchar_t* path);
// The current frame of the track's streams into the packed 24-bit target
// (`width` × `height`), the whole target or, with kQuarterSize, its centre
// quarter. Only the first stream without `allStreams`. 1 when a frame was
// drawn.
int RenderAviFrames(BITMAPINFOHEADER* target, int width, int height, SAviTrackState& state, SAviTable& table,
                    bool allStreams);

// Picture tracks: a slide slot of an arrangement, drawn from the slide
// show's picture source.
struct SVideoSlot;
struct SPictureTrackState {
  // The track's slot: its picture fields (one picture or a folder, the
  // timing) and its slide-show id.
  SVideoSlot* slot = nullptr;
  // How many pictures the track names of its own (its picture or folder);
  // 0: it shows the source's current picture.
  int pictureCount = 0;
  // Filled by the rendering: the picture drawn (the source's; valid until
  // the source's next frame), null when none was drawn.
  const BITMAPINFOHEADER* picture = nullptr;
};

// The slide show's picture source as the picture tracks see it.
class IPictureTrackSource {
 public:
  virtual ~IPictureTrackSource() = default;
  // Draws the track's own picture into the packed 24-bit target (`width` x
  // `height`); `arg` is the frame's picture record (SVideoPictureRecord,
  // may be null). 1 when a picture was drawn.
  virtual int Render(SPictureTrackState& state, int width, int height, BITMAPINFOHEADER* target, void* arg) = 0;
  // The picture the source shows now; null when it holds none. Pictures
  // are the source's and stay valid while its store's lock is held (the
  // engine holds it around a slide frame).
  virtual const BITMAPINFOHEADER* GetCurrentPicture() = 0;
};
// The slide show's picture source (installed with the picture store; null
// takes it away). Returns the one before.
IPictureTrackSource* SetPictureTrackSource(IPictureTrackSource* source);
IPictureTrackSource* GetPictureTrackSource();
// A picture track into the target: a track that names pictures of its own
// is drawn by the source; otherwise the source's current picture fills the
// whole target. 0 without a source, without a picture, or when the source
// draws none.
int RenderPictureTrack(BITMAPINFOHEADER* target, int width, int height, SPictureTrackState& state, void* arg);

// Releases every stream and reader of the table.
void ReleaseAviTable(SAviTable& table);

// The mark that the table changed (set by loading); Take clears it.
bool TakeAviTableChanged();
