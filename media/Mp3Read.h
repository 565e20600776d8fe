#pragma once
// Reading an MP3 file's tags and play length in one pass over one open
// file: the ID3v2 tag through the tag server (handed a read stream on the
// open file), the program's trailer with the ID3v1 block at the end, and
// the play length from the audio's own counts, nothing decoded.

#include "media/TagValues.h"
#include "platform/win32/base/Types.h"

class COvID3v2Core;

namespace mp3read {

// What the first MPEG audio frame tells about the stream.
struct SStreamInfo {
  DWORD sampleRate = 0;
  DWORD samplesPerFrame = 0;
  DWORD bitrate = 0;     // bits per second of the first frame
  DWORD frames = 0;      // from a Xing/Info or VBRI header, 0 without one
  LONGLONG audioStart = -1;
};

// The first frame header at or behind `from` in the bytes (one whose
// successor, where the bytes hold it, is a frame header as well), with its
// Xing/Info or VBRI header; false when none is found. With `requireNext`
// a candidate whose successor lies beyond the bytes ends the search with
// false (the caller looks again in more bytes).
bool ParseFirstFrame(const BYTE* bytes, size_t count, size_t from, SStreamInfo& info, bool requireNext = false);

// The play length in 100-ns units: the Xing/Info or VBRI frame count times
// the samples per frame over the sample rate; without such a header the
// audio bytes (`audioBytes`, the file minus the tags) over the first
// frame's bit rate. -1 when nothing is known.
LONGLONG PlayLength(const SStreamInfo& info, LONGLONG audioBytes);

}  // namespace mp3read

// Reads the MP3 file at `path` into the values, opening it once: the
// trailer and ID3v1 block as ReadTrailer does (the content is cleared
// first and filled from ID3v1), then the ID3v2 frames the program keeps
// (title, artist, album, comment, genre, track, year, tempo) over it, then
// the play length where the trailer gave none. `core` is the tag server's
// client (the process-wide one when null); without the server the ID3v2
// part is skipped. False when the file cannot be opened or read.
bool ReadMp3Tags(LPCWSTR path, CTagValues& values, COvID3v2Core* core = nullptr);
