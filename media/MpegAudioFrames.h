#pragma once
// MPEG audio frames over bytes in memory, for every reader that needs a
// stream's counts without decoding it: the frame header (one table of bit
// rates and sample rates), the search for a stream's first frame, the walk
// along its frames, the Xing/Info and VBRI headers an encoder puts into a
// first frame, the ID3v2 tag in front, and the bit rate and play length
// that follow from them. No I/O: callers hand in what they read, and the
// fuzz drivers hand in anything.
//
// Threads: pure functions over the caller's bytes; no state, no lock.

#include <cstddef>
#include <cstdint>

#include "platform/win32/base/Types.h"

namespace mpegaudio {

struct SFrameHeader {
  int version = 0;  // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
  int layer = 0;    // 1, 2, 3
  DWORD sampleRate = 0;
  DWORD samplesPerFrame = 0;  // per channel
  DWORD bitrate = 0;          // bits per second
  DWORD length = 0;           // bytes of the frame
  bool padded = false;
  bool mono = false;
};

// False when the four bytes are no valid frame header (free format and the
// reserved values count as invalid: they give no length to walk).
bool ParseFrameHeader(const BYTE* bytes, SFrameHeader& header);

// The header bits two frames must share to count as one stream: masks over
// the second byte (version, layer, protection) and the third (the sample
// rate's two bits; the rest is bit rate, padding and a private bit).
struct SSameStream {
  BYTE second = 0;
  BYTE third = 0;
};
constexpr SSameStream kLayerAndRate{0xFE, 0x0C};         // version, layer and rate
constexpr SSameStream kLayerRateAndCheck{0xFF, 0x0C};    // and the same CRC protection
constexpr SSameStream kSecondHeaderByte{0xFF, 0x00};     // version, layer and protection

inline bool SameStream(const BYTE* a, const BYTE* b, SSameStream same) {
  return ((a[1] ^ b[1]) & same.second) == 0 && ((a[2] ^ b[2]) & same.third) == 0;
}

// What a candidate does when one of the headers that must follow it lies
// beyond the bytes: it counts as found, it is passed over, or the search
// ends without a find (the caller looks again in more bytes).
enum class EBeyond { eAccept, ePassOver, eStop };

// The first frame header at or behind `from` and before `last` (and before
// the end) that `followers` further valid headers follow at the frame
// lengths, each of the same stream as the one before it. `count` when there
// is none.
size_t FindFrame(const BYTE* bytes, size_t count, size_t from, size_t last, int followers, SSameStream same,
                 EBeyond beyond);

// Visits the whole frames from the header at `at` on, for as long as each
// is a valid header of the same stream as `reference` (the stream's first
// header, four bytes) and ends inside the bytes. Returns the position
// behind the last frame visited.
template <class Visit>
size_t WalkFrames(const BYTE* bytes, size_t count, size_t at, const BYTE* reference, SSameStream same,
                  Visit&& visit) {
  SFrameHeader h;
  while (at + 4 <= count && ParseFrameHeader(bytes + at, h) && SameStream(reference, bytes + at, same) &&
         h.length <= count - at) {
    visit(h);
    at += h.length;
  }
  return at;
}

// The "Xing" header (named "Info" in a constant-rate stream) behind the
// side information of a first frame.
struct SXingHeader {
  bool present = false;  // every field its flags name was read
  uint32_t flags = 0;
  uint32_t frames = 0;  // 0 when not stated or not inside the bytes
  uint32_t bytes = 0;
  uint32_t quality = 0;
  uint8_t toc[100] = {};
  // LAME's tag behind the fields (written by LAME and by FFmpeg's encoders,
  // "LAME", "Lavf" or "Lavc"): the samples the encoder put in front of the
  // stream's own and behind them, as the stream's decoders drop them.
  bool hasEncoderDelay = false;
  uint32_t encoderDelay = 0;
  uint32_t encoderPadding = 0;
  bool HasFrames() const { return (flags & 1) != 0; }
  bool HasBytes() const { return (flags & 2) != 0; }
  bool HasToc() const { return (flags & 4) != 0; }
};

// True when the frame at `frame` (`available` bytes from there) holds the
// header's name and flags; its fields are read as far as they lie inside
// the frame and the bytes (`present` tells whether all of them did).
bool FindXingHeader(const BYTE* frame, size_t available, const SFrameHeader& header, SXingHeader& xing);

// The Fraunhofer encoder's "VBRI" header, 32 bytes behind the frame header
// of a first frame: version, encoder delay, quality, the stream's bytes and
// frames, then the seek table's shape (the table itself is not kept).
struct SVbriHeader {
  DWORD version = 0;
  DWORD delay = 0;
  DWORD quality = 0;
  DWORD bytes = 0;
  DWORD frames = 0;
  DWORD tocEntries = 0;  // 0 when the table's shape is not inside the bytes
  DWORD tocScale = 0;
  DWORD tocEntryBytes = 0;
  DWORD tocEntryFrames = 0;
};

// True when the frame at `frame` holds a VBRI header up to its frame count
// inside the frame and the bytes.
bool FindVbriHeader(const BYTE* frame, size_t available, const SFrameHeader& header, SVbriHeader& vbri);

// The bytes the ID3v2 tag whose header starts at `bytes` (ten of them)
// takes: header, body and a v2.4 footer. 0 when the bytes start no tag.
// `strict` also refuses a header whose version or size bytes are out of
// range; otherwise the size bytes' top bits are masked off.
ULONGLONG Id3v2TagSize(const BYTE* bytes, bool strict);

// ---- a stream's values -----------------------------------------------------

// What the first frame tells about the stream.
struct SStreamInfo {
  DWORD sampleRate = 0;
  DWORD samplesPerFrame = 0;
  DWORD channels = 0;
  DWORD bitrate = 0;  // bits per second of the first frame
  DWORD frames = 0;   // from a Xing/Info or VBRI header, 0 without one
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
// successor, where the bytes hold it, is a frame header of the same layer
// and rate), with its Xing/Info or VBRI header; false when none is found.
// With `requireNext` a candidate whose successor lies beyond the bytes
// ends the search with false (the caller looks again in more bytes).
bool ParseFirstFrame(const BYTE* bytes, size_t count, size_t from, SStreamInfo& info, bool requireNext = false);

// Follows the frames from the frame header at `at` for as long as whole
// frames of the same layer and sample rate follow each other in the bytes.
SFrameRun WalkFrames(const BYTE* bytes, size_t count, size_t at);
// The first run of frames anywhere in the bytes (its first frame followed
// by another, as ParseFirstFrame accepts it); an empty run without one.
SFrameRun FindFrameRun(const BYTE* bytes, size_t count);

// The first frame within the first `look` of `count` bytes (ParseFirstFrame)
// and the run of frames behind it within all of them: behind a header
// frame, whose bit rate says nothing about the audio's.
bool FindStream(const BYTE* bytes, size_t look, size_t count, bool requireNext, SStreamInfo& info, SFrameRun& run);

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

// The values a record takes from a stream: its bit rate (StreamBitrate,
// kept only inside 0..10 Mbit/s), whether it varies, and its play length
// (PlayLength over the audio behind a header frame, -1 unknown).
struct SStreamValues {
  bool hasBitrate = false;
  double bitrate = 0.0;
  bool variable = false;
  LONGLONG length = -1;
};
SStreamValues StreamValues(const SStreamInfo& info, const SFrameRun& run, const SFrameRun& average,
                           LONGLONG audioBytes);

}  // namespace mpegaudio
