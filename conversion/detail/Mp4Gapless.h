#pragma once
// What of an MP4 sound track is to be played: the stretch its edit list
// names (the encoder's priming samples in front and the padding of the
// last access unit left out), or, in a file without an edit list, the
// iTunes gapless item "iTunSMPB" (priming, padding and the stream's own
// sample count in hexadecimal).

#include <cstdint>

#include "conversion/detail/AdtsIndex.h"

namespace conversion_detail {

struct Mp4Trim {
  bool present = false;
  // The samples to pass over in front and to play behind them (0: up to
  // the end), in `scale` units a second; scale 0: in the decoder's output
  // samples (the iTunes item counts those).
  uint64_t skip = 0;
  uint64_t length = 0;
  uint32_t scale = 0;
};

// The first sound track's edit list when it plays one stretch of its media
// (an empty edit may lead); without an edit list in that track, the
// "iTunSMPB" item of the movie's metadata. Nothing present otherwise, or
// when the boxes cannot be read.
Mp4Trim FindMp4Trim(CByteSource& file);

// The priming samples and the stream's own sample count from the text of
// an "iTunSMPB" item (" 00000000 00000840 000001CA 00000000000D7E36 ...");
// false when it does not hold them.
bool ParseITunSmpb(const char* text, uint32_t length, uint64_t& priming, uint64_t& samples);

}  // namespace conversion_detail
