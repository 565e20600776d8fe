#pragma once
// The gogo MP3 encoder type (6): its parameter block, defaults, bit-rate
// and sample-rate lists and the test whether "gogo.dll" is there. The
// library itself does not exist on this system, so there is no encoder
// object: the type answers as one that is not available.

#include "platform/win32/base/Types.h"

// The gogo parameter block (type 6): nine little-endian 32-bit fields; the
// VBR quality is one signed byte with three zero bytes after it.
namespace gogo_block {
constexpr int kSampleRate = 0, kBitRate = 4, kReserved = 8, kMode = 12, kPsychoAcoustic = 16, kLowPass = 20,
              kEmphasis = 24, kVbr = 28, kVbrQuality = 32;
constexpr unsigned kSize = 36;
}  // namespace gogo_block

class CGogoMP3Encoder {
 public:
  // The stored block of the current settings set, else the defaults (then
  // marked to be stored with the set).
  static void InitDefaults(BYTE* params);
  static int GetBitrateCount();
  static int GetBitrateAt(int index);
  static BOOL SetBitrate(int bitRate, BYTE* params);
  static int GetSampleRateCount();
  static int GetSampleRateAt(int index);
  // Whether "gogo.dll" loads from the program's folder.
  static bool IsAvailable();
};
