#pragma once
// The AAC decoder kit the AAC file reader calls (AAC LC and SBR after
// ISO/IEC 14496-3), over FAAD2: a stream configuration record, a decoder
// opened on it, an input buffer that takes one access unit, and an output
// object that receives its samples as floats on the 16-bit scale.

#include <cstdint>

#define AACDEC_OK 0
#define AACDEC_INVALID_ARGUMENT 1
#define AACDEC_BAD_CONFIGURATION 2
#define AACDEC_OUT_OF_MEMORY 3
#define AACDEC_DECODE_ERROR 4
#define AACDEC_OUTPUT_TOO_SMALL 5
#define AACDEC_CHANNELS_CHANGED 6

#define AACDEC_TRANSPORT_RAW 0
#define AACDEC_TRANSPORT_ADTS 1

// The stream configuration record: 1020 bytes, all fields 32-bit. A
// transport fills it from an ADTS header, or AacDecConfigFromAsc from an
// AudioSpecificConfig (which it then keeps for the decoder).
struct AacStreamConfig {
  int32_t objectType;           // 2 LC, 5 SBR, ...
  int32_t samplingFrequencyIndex;
  int32_t coreSampleRate;
  int32_t frameLength;          // samples per channel of one access unit (core)
  int32_t sbr;                  // SBR signalled
  int32_t extensionSampleRate;  // the SBR output rate
  int32_t channelConfiguration;
  int32_t channelCount;
  int32_t transport;            // AACDEC_TRANSPORT_*
  int32_t ascBytes;             // 0: the decoder builds the configuration from the fields
  uint8_t asc[64];
  uint8_t reserved[1020 - 10 * 4 - 64];
};
static_assert(sizeof(AacStreamConfig) == 1020, "the configuration record is 1020 bytes");

struct AacDecoder;

// One access unit's bytes for the decoder.
struct AacDecInput {
  uint8_t* data;
  uint32_t capacity;
  uint32_t size;
};

// The decoder's output: room for `capacity` floats, `count` of them valid
// after a decode (frames × channels, interleaved), with the frame's
// channel count and rate.
struct AacDecOutput {
  float* samples;
  uint32_t capacity;
  uint32_t count;
  uint32_t channels;
  uint32_t sampleRate;
};

extern "C" {

// Parses an AudioSpecificConfig (`bytes` long) into the record.
int AacDecConfigFromAsc(const uint8_t* asc, uint32_t bytes, AacStreamConfig* config);
// Null when the configuration cannot be decoded (its channel count must be
// 1..8, its rate one of the standard table).
AacDecoder* AacDecOpen(const AacStreamConfig* config);
void AacDecClose(AacDecoder* decoder);
// Seeking: forget the state of the units decoded before.
void AacDecReset(AacDecoder* decoder);

AacDecInput* AacDecInputCreate(uint32_t capacity);
void AacDecInputFree(AacDecInput* input);
void AacDecInputReset(AacDecInput* input);
// False (and nothing kept) when the unit does not fit.
bool AacDecInputFill(AacDecInput* input, const uint8_t* data, uint32_t bytes);

// Room for `valuesPerChannel` frames of `channels` channels.
AacDecOutput* AacDecOutputCreate(uint32_t channels, uint32_t valuesPerChannel);
void AacDecOutputFree(AacDecOutput* output);

// Decodes the access unit in `input` into `output`: always one unit of
// samples (the first unit after opening or a reset, which the decoder needs
// to warm up, comes out as silence). A unit whose channel
// count differs from the configuration's answers AACDEC_CHANNELS_CHANGED,
// one with more samples than the output holds AACDEC_OUTPUT_TOO_SMALL;
// neither writes anything.
int AacDecDecode(AacDecoder* decoder, const AacDecInput* input, AacDecOutput* output);

}  // extern "C"

namespace sonvera::aacdec {
// The ADTS fields the reader indexes by, from a 7-byte header: false when it
// is no header (sync, layer 0, frame length at least the header's own).
struct AdtsHeader {
  int objectType, samplingFrequencyIndex, channelConfiguration, frameLength, headerLength;
};
bool ParseAdtsHeader(const uint8_t* bytes, uint32_t available, AdtsHeader* header);
// The standard sampling-frequency table; 0 for an index outside it.
int SampleRateOfIndex(int index);
}  // namespace sonvera::aacdec
