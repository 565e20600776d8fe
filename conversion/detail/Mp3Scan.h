#pragma once
// MPEG audio stream scanning for the MP3 file decoder, over bytes in
// memory: frame runs (the first frame that four more agreeing headers
// follow, and the run of frames from it, with the padding counts the
// decoder's frame size needs), the Xing/Info header of a first frame and
// the ID3v2 tag sizes at the start. The frames themselves are read by the
// media layer's frame walk (media/MpegAudioFrames.h). No I/O: the MP3
// file decoder hands in what it read, and the fuzz driver hands in
// anything.

#include <cstddef>
#include <cstdint>

#include "media/MpegAudioFrames.h"

namespace conversion_detail {

using Mp3Header = mpegaudio::SFrameHeader;

// False when the four bytes are no valid frame header (free format and the
// reserved values count as invalid).
inline bool ParseMp3Header(const uint8_t* bytes, Mp3Header& header) {
  return mpegaudio::ParseFrameHeader(bytes, header);
}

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

using XingHeader = mpegaudio::SXingHeader;

// The "Xing" (or "Info", as LAME names it in constant-rate files) header
// inside the frame at `frame` (`available` bytes from there), with every
// field its flags name.
inline bool ParseXingHeader(const uint8_t* frame, size_t available, const Mp3Header& header, XingHeader& xing) {
  return mpegaudio::FindXingHeader(frame, available, header, xing) && xing.present;
}

// The whole size of an ID3v2 tag starting at `bytes` (header, body and a
// v2.4 footer), 0 when the ten bytes are no ID3v2 header.
inline uint64_t Id3v2TagSize(const uint8_t* bytes) { return mpegaudio::Id3v2TagSize(bytes, true); }

}  // namespace conversion_detail
