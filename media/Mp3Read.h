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
  DWORD channels = 0;
  DWORD bitrate = 0;     // bits per second of the first frame
  DWORD frames = 0;      // from a Xing/Info or VBRI header, 0 without one
  LONGLONG audioStart = -1;
  // The first frame holds a "Xing" or "VBRI" header (an encoder writes them
  // for variable rates; "Info" marks a constant-rate stream's header).
  bool variableHeader = false;
  // The first frame holds one of the three headers and no audio: its
  // length in bytes (the audio begins behind it), else 0.
  DWORD headerFrameBytes = 0;
};

// A run of consecutive frames: their number, the sum of their bit rates,
// whether some frame's bit rate differs from the first one's, and the
// position behind the last whole frame.
struct SFrameRun {
  DWORD frames = 0;
  double bitrateSum = 0.0;
  bool bitrateDiffers = false;
  size_t end = 0;
};

// The first frame header at or behind `from` in the bytes (one whose
// successor, where the bytes hold it, is a frame header as well), with its
// Xing/Info or VBRI header; false when none is found. With `requireNext`
// a candidate whose successor lies beyond the bytes ends the search with
// false (the caller looks again in more bytes).
bool ParseFirstFrame(const BYTE* bytes, size_t count, size_t from, SStreamInfo& info, bool requireNext = false);

// Follows the frames from the frame header at `at` for as long as whole
// frames of the same layer and sample rate follow each other in the bytes.
SFrameRun WalkFrames(const BYTE* bytes, size_t count, size_t at);
// The first run of frames anywhere in the bytes (its first frame followed
// by another, as ParseFirstFrame accepts it); an empty run without one.
SFrameRun FindFrameRun(const BYTE* bytes, size_t count);

// The play length in 100-ns units: the Xing/Info or VBRI frame count times
// the samples per frame over the sample rate; without such a header the
// audio bytes (`audioBytes`, the file minus the tags) over `bitrate`, the
// stream's (average) bit rate, the first frame's when 0. -1 when nothing
// is known.
LONGLONG PlayLength(const SStreamInfo& info, LONGLONG audioBytes, double bitrate = 0.0);

// The stream's bit rate in bits per second and whether it varies. It
// varies when the first frame holds a "Xing" or "VBRI" header or some
// frame of `run` (the frames behind the first) has another bit rate than
// the first. A varying rate is the audio bytes (behind a header frame)
// over the play length of the header's frame count; without a count the
// mean of `average`'s frames (a run from the middle of a longer stream,
// `run` when it holds none). A constant rate is the first frame's. False
// when nothing is known.
bool StreamBitrate(const SStreamInfo& info, const SFrameRun& run, const SFrameRun& average, LONGLONG audioBytes,
                   double& bitrate, bool& variable);

}  // namespace mp3read

// Reads the MP3 file at `path` into the values, opening it once: the
// trailer and ID3v1 block as ReadTrailer does (the content is cleared
// first and filled from ID3v1), then the ID3v2 frames the program keeps
// (title, artist, album, comment, genre, track, year, tempo) over it, then
// the play length where the trailer gave none. `core` is the tag server's
// client (the process-wide one when null); without the server the ID3v2
// part is skipped. False when the file cannot be opened or read.
bool ReadMp3Tags(LPCWSTR path, CTagValues& values, COvID3v2Core* core = nullptr);
