/*
 * Finds a run of MP3 frames and gathers its statistics while the media layer's frame walk steps
 * through it. FindMp3Run sets up the run and its first header, then counts through ContinueMp3Run,
 * which can extend the same run later.
 */
#include "conversion/detail/Mp3Scan.h"

namespace conversion_detail {

size_t ContinueMp3Run(const uint8_t* bytes, size_t count, size_t at, Mp3Run& run) {
  // The run ends where the stream changes version, layer, protection or rate.
  return mpegaudio::WalkFrames(bytes, count, at, bytes + run.first, mpegaudio::kLayerRateAndCheck,
                               [&run](const Mp3Header& h) {
                                 ++run.frames;
                                 run.bitRateSum += h.bitrate;
                                 if (h.bitrate != run.header.bitrate) run.bitRateDiffers = true;
                                 if (h.sampleRate == 44100 || h.sampleRate == 22050) run.saw44100or22050 = true;
                                 if (h.padded)
                                   run.somePadded = true;
                                 else
                                   run.allPadded = false;
                               });
}

bool FindMp3Run(const uint8_t* bytes, size_t count, size_t from, size_t lastCandidate, Mp3Run& run) {
  const size_t at = mpegaudio::FindFrame(bytes, count, from, lastCandidate, 4, mpegaudio::kSecondHeaderByte,
                                         mpegaudio::EBeyond::ePassOver);
  if (at >= count) return false;
  run = Mp3Run();
  run.first = at;
  // Must precede the walk, which compares each frame's bit rate with this header's.
  ParseMp3Header(bytes + at, run.header);
  run.end = ContinueMp3Run(bytes, count, at, run);
  return true;
}

}  // namespace conversion_detail
