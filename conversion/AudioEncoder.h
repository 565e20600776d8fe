#pragma once
// The encoder base and the settings record, with the conversion side's own
// per-type routines of the AAC and ACM parameter blocks.

#include "media/detail/AudioEncoder.h"

namespace conversion {

// The AAC parameter block (offsets within the settings record).
namespace aac_block {
constexpr int kBitRate = 4, kChannels = 8, kQuality = 12, kTransport = 16;
}
// The ACM parameter block (offsets within the settings record).
namespace acm_block {
constexpr int kSourceFormat = 4, kDestinationFormat = 22, kDriver = 296, kPcmDriver = 300, kReserved = 304,
              kBitRate = 308;
}

// The AAC bit-rate lists and presets of types 15 and 17.
int AacBitrateCount(int type);
int AacBitrateByIndex(int type, int index);
// Among the presets of the type with that bit rate the one with the most
// channels: bit rate and channels from it, quality 2, MP4. 1, or 0 (and the
// block untouched) without such a preset.
int AacSetBitrate(int type, int bitRate, EncoderSettings* settings);
void AacInitDefaults(int type, EncoderSettings* settings);
// The preset table of the type (bit rate, channels), in the options
// dialog's order: 21 for type 15, 18 for type 17, 0 otherwise.
int AacPresetCount(int type);
bool AacPresetAt(int type, int index, int* bitRate, int* channels);

// The process-wide current ACM bit rate (the one entry of type 13's list).
int AcmCurrentBitrate();
void AcmInitDefaults(EncoderSettings* settings);
void AcmInitMp3Defaults(EncoderSettings* settings);
// Stores the rate into the block when one is given, always into the
// process-wide value; 0.
int AcmSetBitrate(int bitRate, EncoderSettings* settings);

}  // namespace conversion
