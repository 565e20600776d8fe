/*
 * Fills a table of editable AVI streams from files and draws their frames, or slide pictures, into
 * a 24-bit target. LoadAviFile opens a file, drops the track's old streams and hands the file to
 * AddAviStreams, which appends the new ones and opens their readers. RenderAviFrames then reads
 * through those readers, so a stream without one is not drawn. The table is kept dense: removing a
 * range shifts the later entries down and renumbers the arrangement tracks that point at them. A
 * frame reader is closed before the stream it reads is released. The error box, the picture source
 * and the change mark are atomics shared across threads, while the table itself carries no lock.
 */
#include "video/files/AviTracks.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/PerformanceMeter.h"
#include "foundation/PerformanceProbes.h"
#include "platform/com/ComApi.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "video/PackedPicture.h"
#include "video/VideoImageScaler.h"

namespace {

// Null means no box is installed, and Box falls back to the system message box.
std::atomic<AviErrorBox> g_box{nullptr};
std::atomic<bool> g_tableChanged{false};
std::atomic<IPictureTrackSource*> g_pictureSource{nullptr};

// The text goes to the standard error in either case; an installed box takes the place of the
// message box. The pointer is loaded once, so a swap on another thread cannot turn it null between
// the test and the call.
void Box(UINT id, const std::wstring& text) {
  std::fprintf(stderr, "sonvera: AVI: %ls\n", text.c_str());
  if (AviErrorBox box = g_box.load()) {
    box(id, text);
    return;
  }
  ::MessageBoxW(nullptr, text.c_str(), L"Sonvera", MB_OK);
}

bool InTable(HRESULT code, std::initializer_list<HRESULT> codes) {
  for (HRESULT c : codes)
    if (c == code) return true;
  return false;
}

}  // namespace

namespace {

// The table's entry for a result; false for a result it does not list.
bool ListedText(HRESULT code, SAviErrorText& out) {
  // An unlisted result leaves `out` untouched, so callers preset it with the 12000 text and may
  // ignore the return value. ShowAviError uses the return value to tell a listed "Unknown Error."
  // from an unlisted one.
  if (code == REGDB_E_CLASSNOTREG) out = {12098, L"No handle to open file."};
  else if (code == AVIERR_BADFORMAT) out = {12093, L"Cannot read file. File has wrong format or is damaged."};
  else if (code == AVIERR_MEMORY) out = {12094, L"Not enough memory to open file."};
  else if (code == AVIERR_FILEREAD) out = {12095, L"Disc-error while reading file."};
  else if (code == AVIERR_FILEOPEN) out = {12096, L"Disc-error while opening file."};
  else if (InTable(code, {AVIERR_UNSUPPORTED, AVIERR_INTERNAL, AVIERR_BADFLAGS})) out = {12000, L"Unknown Error."};
  else if (InTable(code, {AVIERR_BADPARAM, AVIERR_BADSIZE, AVIERR_BADHANDLE, AVIERR_FILEWRITE, AVIERR_COMPRESSOR,
                          AVIERR_NOCOMPRESSOR, AVIERR_READONLY, AVIERR_NODATA, AVIERR_BUFFERTOOSMALL,
                          AVIERR_CANTCOMPRESS, AVIERR_USERABORT, AVIERR_ERROR}))
    out = {12097, L"Buffersize smaller then one data-sample."};
  else
    return false;
  return true;
}

}  // namespace

SAviErrorText AviErrorText(HRESULT code) {
  if (code == 0) return {0, L""};
  SAviErrorText t{12000, L"Unknown Error."};
  ListedText(code, t);
  return t;
}

// Hands back the box that was installed before, so a caller can put it back afterwards.
AviErrorBox SetAviErrorBox(AviErrorBox box) { return g_box.exchange(box); }

void ShowAviMessage(UINT id, const wchar_t* text) { Box(id, text != nullptr ? text : L""); }

void ShowAviError(HRESULT code) {
  if (code == 0) return;
  SAviErrorText t{12000, L"Unknown Error."};
  const bool listed = ListedText(code, t);
  Box(t.id, t.text);
  if (!listed) {
    // The C library's text for the number, as the second box.
    const char* text = std::strerror(static_cast<int>(code));
    std::wstring wide;
    // Each byte is widened on its own. The cast to unsigned char keeps bytes above 127 from being
    // sign-extended into large wide characters.
    for (const char* p = text; p != nullptr && *p != 0; ++p) wide.push_back(static_cast<unsigned char>(*p));
    Box(12000, wide);
  }
}

// Source and destination share one width and height, so nothing is stretched.
void DrawDibBits(HDC dc, int width, int height, const BITMAPINFOHEADER* picture, int x, int y) {
  if (picture == nullptr) return;
  const BYTE* pixels = reinterpret_cast<const BYTE*>(picture) + picture->biSize;
  ::StretchDIBits(dc, x, y, width, height, 0, 0, width, height, pixels, reinterpret_cast<const BITMAPINFO*>(picture),
                  DIB_RGB_COLORS, SRCCOPY);
}

void DrawScaledFrame(BITMAPINFOHEADER* target, const BITMAPINFOHEADER* frame, int x, int y, int w, int h) {
  if (target == nullptr || frame == nullptr || w <= 0 || h <= 0) return;
  CVideoImageScaler scaler(target, frame);
  scaler.m_destinationArea = RECT{x, y, x + w, y + h};
  scaler.m_enlargeSmall = 1;  // a small clip fills its area, as in the video windows
  scaler.Scale();
}

// Entries that already have a reader are skipped, so this can run again over a partly opened
// table. A stream whose information cannot be read shows an error and the loop goes on with the
// next one.
void OpenAviFrameReaders(SAviTable& table) {
  for (int i = 0; i < table.count; ++i) {
    if (table.streams[i] == nullptr) continue;
    AVISTREAMINFOW info{};
    const HRESULT hr = AVIStreamInfoW(table.streams[i], &info, sizeof(info));
    if (hr != 0) {
      ShowAviError(hr);
      continue;
    }
    if (info.fccType != streamtypeVIDEO || table.frames[i] != nullptr) continue;
    // A null format leaves the decoded format to the library, which is why RenderAviFrames has to
    // cope with 8-bit and 16-bit frames.
    table.frames[i] = AVIStreamGetFrameOpen(table.streams[i], nullptr);
    if (table.frames[i] == nullptr) continue;
    table.drawDibs[i] = DrawDibOpen();
    if (table.firstVideo < 0) table.firstVideo = i;
  }
}

void CloseAviFrameRange(int from, int to, SAviTable& table) {
  if (from < 0) from = 0;
  if (to > SAviTable::kMaxStreams) to = SAviTable::kMaxStreams;
  for (int i = from; i < to; ++i) {
    if (table.frames[i] != nullptr) {
      const HRESULT hr = AVIStreamGetFrameClose(table.frames[i]);
      if (hr != 0) ShowAviError(hr);
    }
    if (table.drawDibs[i] != nullptr && !DrawDibClose(table.drawDibs[i]))
      ShowAviMessage(12100, L"Error while deleting DrawDib DC and its resources.");
    // Cleared handles make a second close of the same range do nothing.
    table.frames[i] = nullptr;
    table.drawDibs[i] = nullptr;
  }
  // The closed range may have held the first video entry, so it is searched for again among the
  // readers still open.
  table.firstVideo = -1;
  for (int i = 0; i < table.count; ++i)
    if (table.frames[i] != nullptr) {
      table.firstVideo = i;
      break;
    }
}

void CloseAviFrameReaders(SAviTable& table) { CloseAviFrameRange(0, SAviTable::kMaxStreams, table); }

// Takes over the caller's reference to `file` and releases it on every path. Frame numbers, rate
// and size are written for each stream in turn, so with several streams the last one's values
// stand.
void AddAviStreams(PAVIFILE file, int& first, int& last, SAviTable& table, SAviTrackParams& track) {
  const int start = table.count;
  first = start;
  int slot = start;
  bool full = false;
  // Runs one step past the last slot to find out whether the file has a stream too many. With 28
  // entries and a file of 3 video streams, slots 28 and 29 are filled, slot 30 brings the message,
  // and 2 streams are added.
  for (; slot <= SAviTable::kMaxStreams; ++slot) {
    PAVISTREAM stream = nullptr;
    if (AVIFileGetStream(file, &stream, streamtypeVIDEO, slot - start) != 0 || stream == nullptr) break;
    if (slot == SAviTable::kMaxStreams) {
      AVIStreamRelease(stream);
      ShowAviMessage(12099, L"Maximum number of Avi-Streams.");
      full = true;
      break;
    }
    PAVISTREAM editable = nullptr;
    if (CreateEditableStream(&editable, stream) != 0 || editable == nullptr) {
      AVIStreamRelease(stream);
      break;
    }
    table.streams[slot] = editable;
    AVISTREAMINFOW info{};
    AVIStreamInfoW(stream, &info, sizeof(info));
    AVIStreamRelease(stream);
    track.lastFrame = static_cast<LONG>(info.dwStart + info.dwLength) - 1;
    track.firstFrame = static_cast<LONG>(info.dwStart);
    // The limits are pulled in to meet the clip, and the ranges below follow them. With lowLimit
    // 500 and a clip of frames 0 to 299, lowLimit becomes 299, and a rangeLow of 400 drops to 299
    // as well.
    if (track.lastFrame < track.lowLimit) track.lowLimit = track.lastFrame;
    if (track.firstFrame > track.highLimit) track.highLimit = track.firstFrame;
    for (int r = 0; r < SAviTrackParams::kRanges; ++r) {
      if (track.rangeLow[r] > track.lowLimit) track.rangeLow[r] = track.lowLimit;
      if (track.rangeHigh[r] < track.highLimit) track.rangeHigh[r] = track.highLimit;
    }
    // A rate of 30000 over a scale of 1001 gives about 29.97 frames per second; a scale of 0 gives
    // 0.
    track.frameRate = info.dwScale != 0 ? static_cast<float>(double(info.dwRate) / info.dwScale) : 0.0f;
    track.width = info.rcFrame.right - info.rcFrame.left;
    track.height = info.rcFrame.bottom - info.rcFrame.top;
  }
  AVIFileRelease(file);
  const int added = (slot > SAviTable::kMaxStreams ? SAviTable::kMaxStreams : slot) - start;
  if (added > 0 || full) {
    // All readers are closed, not just the new range, and reopened once the count covers the new
    // entries, since OpenAviFrameReaders only looks below `count`.
    CloseAviFrameReaders(table);
    table.count = start + added;
    last = table.count;
    track.firstStream = first;
    track.endStream = last;
    track.flags |= SAviTrackParams::kOwnsAviStreams;
    OpenAviFrameReaders(table);
    g_tableChanged = true;
  } else {
    ShowAviMessage(12089, L"Beim Laden einer Datei ist ein Fehler aufgetreten!");
  }
}

void LoadAviFile(const wchar_t* path, int& first, int& last, SAviTrackParams& track, SAviTable& table,
                 SArrangementTrack* tracks) {
  const HRESULT init = CoInitialize(nullptr);
  PAVIFILE file = nullptr;
  const HRESULT hr = AVIFileOpenW(&file, path, OF_SHARE_DENY_WRITE, nullptr);
  if (SUCCEEDED(init)) CoUninitialize();
  if (hr != 0 || file == nullptr) {
    ShowAviError(hr != 0 ? hr : AVIERR_FILEOPEN);
    return;
  }
  // Old streams go only after the new file has opened, so a failed open leaves the track as it
  // was.
  if (first != -1) RemoveAviStreams(track, first, last, table, tracks);
  AddAviStreams(file, first, last, table, track);
}

void RemoveAviStreams(SAviTrackParams& track, int from, int to, SAviTable& table, SArrangementTrack* tracks) {
  // A track without the flag does not own its range, so its entries stay in the table.
  if ((track.flags & SAviTrackParams::kOwnsAviStreams) == 0) return;
  if (from < 0 || to > table.count || from >= to) {
    track.firstStream = track.endStream = -1;
    return;
  }
  CloseAviFrameRange(from, to, table);
  for (int i = from; i < to; ++i) {
    if (table.streams[i] != nullptr) AVIStreamRelease(table.streams[i]);
    table.streams[i] = nullptr;
  }
  const int size = to - from;
  // Closes the gap. Removing 2 to 4 from 7 entries moves 4, 5 and 6 to 2, 3 and 4. Each vacated
  // slot is nulled so that no handle stands in the table twice and gets released twice.
  for (int i = to; i < table.count; ++i) {
    table.streams[i - size] = table.streams[i];
    table.frames[i - size] = table.frames[i];
    table.drawDibs[i - size] = table.drawDibs[i];
    table.streams[i] = nullptr;
    table.frames[i] = nullptr;
    table.drawDibs[i] = nullptr;
  }
  if (tracks != nullptr) {
    for (int t = 0; t < kArrangementTracks; ++t) {
      SArrangementTrack& e = tracks[t];
      // Only tracks that start at or behind the removed range move; in the example above a track
      // starting at 4 now starts at 2.
      if (e.kind == SArrangementTrack::kAviKind && e.firstStream >= to) {
        e.firstStream -= size;
        e.lastStream -= size;
      }
    }
  }
  table.count -= size;
  table.firstVideo = -1;
  for (int i = 0; i < table.count; ++i)
    if (table.frames[i] != nullptr) {
      table.firstVideo = i;
      break;
    }
  track.firstStream = track.endStream = -1;
  track.flags &= ~SAviTrackParams::kOwnsAviStreams;
}

// The plain open comes first to tell a file that cannot be reached (-1, no box) from one the AVI
// library rejects (0, with a box).
int ProbeAviFile(const wchar_t* path) {
  std::string host;
  if (path == nullptr || !sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host)) return -1;
  FILE* f = std::fopen(host.c_str(), "rb");
  if (f == nullptr) return -1;
  std::fclose(f);
  PAVIFILE file = nullptr;
  HRESULT hr = AVIFileOpenW(&file, path, OF_SHARE_DENY_WRITE, nullptr);
  if (hr != 0 || file == nullptr) {
    ShowAviError(hr != 0 ? hr : AVIERR_FILEOPEN);
    return 0;
  }
  AVIFILEINFOW info{};
  hr = AVIFileInfoW(file, &info, sizeof(info));
  if (hr != 0) ShowAviError(hr);
  AVIFileRelease(file);
  return 1;
}

int RenderAviFrames(BITMAPINFOHEADER* target, int width, int height, SAviTrackState& state, SAviTable& table,
                    bool allStreams) {
  // A requested frame replaces the current one once, and the cleared flag keeps it from being
  // applied again on the next call.
  if (state.pending) {
    state.currentFrame = state.pendingFrame;
    state.pending = false;
  }
  int drawn = 0;
  for (int i = state.firstStream; i >= 0 && i < state.endStream && i < table.count; ++i) {
    if (table.streams[i] == nullptr) {
      // On the engine thread, every frame: written once, no box.
      if (!table.missingStreamLogged) {
        table.missingStreamLogged = true;
        std::fprintf(stderr, "sonvera: AVI: No AVI-stream in file. (entry %d)\n", i);
      }
      if (!allStreams) break;
      continue;
    }
    AVISTREAMINFOW info{};
    if (AVIStreamInfoW(table.streams[i], &info, sizeof(info)) != 0) break;
    const LONG start = static_cast<LONG>(info.dwStart);
    const LONG end = start + static_cast<LONG>(info.dwLength);
    // The end is exclusive: a stream starting at 0 with length 100 draws frames 0 to 99. A frame
    // outside stops the loop even with `allStreams`, whereas an empty entry is merely passed over.
    if (info.fccType != streamtypeVIDEO || table.frames[i] == nullptr || state.currentFrame < start ||
        state.currentFrame >= end)
      break;
    const BITMAPINFOHEADER* frame = nullptr;
    frame = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(table.frames[i], state.currentFrame));
    if (frame == nullptr) break;
    BITMAPINFOHEADER* converted = nullptr;
    // The converted copy belongs to this function and is released after drawing; the frame from
    // the reader stays the library's.
    if (frame->biBitCount == 8 || frame->biBitCount == 16) {
      converted = ConvertTo24Bit(frame);
      if (converted == nullptr) break;
      frame = converted;
    }
    // A 640 x 480 target gets the frame in a 320 x 240 area at (160, 120).
    if ((state.flags & SAviTrackState::kQuarterSize) != 0)
      DrawScaledFrame(target, frame, width / 4, height / 4, width / 2, height / 2);
    else
      DrawScaledFrame(target, frame, 0, 0, width, height);
    if (converted != nullptr) ReleasePackedPicture(converted);
    ++drawn;
    if (!allStreams) break;
  }
  return drawn > 0 ? 1 : 0;
}

IPictureTrackSource* SetPictureTrackSource(IPictureTrackSource* source) { return g_pictureSource.exchange(source); }

IPictureTrackSource* GetPictureTrackSource() { return g_pictureSource.load(); }

int RenderPictureTrack(BITMAPINFOHEADER* target, int width, int height, SPictureTrackState& state, void* arg) {
  // Cleared before any early return, so a pointer from an earlier frame never outlives a call that
  // draws nothing.
  state.picture = nullptr;
  IPictureTrackSource* source = g_pictureSource.load();
  if (source == nullptr || target == nullptr || width <= 0 || height <= 0) return 0;
  if (state.pictureCount > 0) return source->Render(state, width, height, target, arg) != 0 ? 1 : 0;
  const BITMAPINFOHEADER* picture = source->GetCurrentPicture();
  // A negative height is let through, as it marks a top-down picture; only 0 is refused.
  if (picture == nullptr || picture->biWidth <= 0 || picture->biHeight == 0) return 0;
  {
    CPerformanceMeterScope timing(&PerformanceProbe(ePerf_VideoEngine_StretchCopy));
    DrawScaledFrame(target, picture, 0, 0, width, height);
  }
  state.picture = picture;
  return 1;
}

void ReleaseAviTable(SAviTable& table) {
  CloseAviFrameReaders(table);
  // Walks every slot rather than stopping at `count`, after the readers on these streams have been
  // closed.
  for (int i = 0; i < SAviTable::kMaxStreams; ++i) {
    if (table.streams[i] != nullptr) AVIStreamRelease(table.streams[i]);
    table.streams[i] = nullptr;
  }
  table.count = 0;
  table.firstVideo = -1;
}

// Reads and clears in one atomic step, so a change marked at the same moment is either returned
// now or kept for the next call.
bool TakeAviTableChanged() { return g_tableChanged.exchange(false); }
