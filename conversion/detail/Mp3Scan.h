#pragma once
// MPEG audio stream scanning over bytes in memory: frame runs (the first
// frame that four more agreeing headers follow, and the run of frames from
// it), the Xing/Info header of a first frame and the ID3v2 tag sizes at
// the start. No I/O: the MP3 file decoder hands in what it read, and the
// fuzz driver hands in anything.

#include <cstddef>
#include <cstdint>

namespace conversion_detail {

struct Mp3Header {
  int version = 0;  // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
  int layer = 0;    // 1, 2, 3
  int sampleRate = 0;
  int samplesPerFrame = 0;
  int bitRate = 0;
  int length = 0;  // frame bytes
  bool padded = false;
  bool mono = false;
};

// False when the four bytes are no valid frame header (free format and the
// reserved values count as invalid).
bool ParseMp3Header(const uint8_t* bytes, Mp3Header& header);

struct Mp3Run {
  size_t first = 0;  // offset of the accepted frame
  size_t end = 0;    // behind the last complete frame of the run
  uint32_t frames = 0;
  uint64_t bitRateSum = 0;
  bool bitRateDiffers = false;
  bool saw44100or22050 = false;
  bool somePadded = false;
  bool allPadded = true;
  Mp3Header header;  // of the first frame
};

// The first candidate at or behind `from` and before `lastCandidate` (and
// before the end) that four further valid headers follow at the frame
// lengths, each with the second header byte of the one before; then the
// run of frames from it inside the bytes. False when there is none.
bool FindMp3Run(const uint8_t* bytes, size_t count, size_t from, size_t lastCandidate, Mp3Run& run);
// Walks on from `at` (a frame start) and adds the frames to the run's
// counts, as the run's own frames are counted; returns where it stopped.
size_t ContinueMp3Run(const uint8_t* bytes, size_t count, size_t at, Mp3Run& run);

struct XingHeader {
  bool present = false;
  uint32_t flags = 0;
  uint32_t frames = 0;
  uint32_t bytes = 0;
  uint32_t quality = 0;
  uint8_t toc[100] = {};
  bool HasFrames() const { return (flags & 1) != 0; }
  bool HasBytes() const { return (flags & 2) != 0; }
  bool HasToc() const { return (flags & 4) != 0; }
};

// The "Xing" (or "Info", as LAME names it in constant-rate files) header
// inside the frame at `frame` (`available` bytes from there).
bool ParseXingHeader(const uint8_t* frame, size_t available, const Mp3Header& header, XingHeader& xing);

// The whole size of an ID3v2 tag starting at `bytes` (10 + its syncsafe
// size), 0 when the ten bytes are no ID3v2 header.
uint64_t Id3v2TagSize(const uint8_t* bytes);

}  // namespace conversion_detail
