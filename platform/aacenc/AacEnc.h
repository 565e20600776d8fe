#pragma once
// The AAC encoder kit the AAC encoder calls (AAC LC, and HE-AAC with SBR
// where an encoder for it is installed), over FFmpeg's encoders loaded at
// run time (platform/ffmpeg). An encoder is opened on a configuration,
// takes one frame of interleaved float samples (full scale 1.0) per call
// and hands back the access units it finished, raw or with ADTS headers.

#include <cstdint>

#define AACENC_OK 0
#define AACENC_INVALID_ARGUMENT 1
// FFmpeg, or an encoder of the object type, is not installed.
#define AACENC_NOT_AVAILABLE 2
// The encoder refused the configuration (rate, channels, bit rate).
#define AACENC_UNSUPPORTED 3
#define AACENC_OUT_OF_MEMORY 4
#define AACENC_ENCODE_ERROR 5
// The next access unit does not fit the output buffer (it is kept).
#define AACENC_OUTPUT_TOO_SMALL 6
// Flushing: nothing more to come.
#define AACENC_END 7

#define AACENC_TRANSPORT_RAW 0
#define AACENC_TRANSPORT_ADTS 2

struct AacEncConfig {
  int32_t objectType;   // 2 LC, 5 SBR
  int32_t bitRate;      // bit/s
  int32_t quality;      // 0 fast, 1 medium, 2 and 3 high
  int32_t channelMode;  // 1 mono, 2 stereo (0 is refused)
  int32_t sampleRate;
  int32_t transport;    // AACENC_TRANSPORT_*
};

// What the decoder side needs to know about the stream.
struct AacEncInfo {
  uint8_t asc[64];         // the AudioSpecificConfig
  int32_t ascBits;         // its length in bits
  int32_t sampleRate;      // of the output
  int32_t bitRate;         // average, bit/s
  int32_t maxBitRate;      // bit/s
  int32_t bufferBits;      // the decoder buffer the stream needs
  int32_t samplesPerUnit;  // samples per channel of one access unit
  int32_t delay;           // samples per channel the encoder puts in front
};

// The caller's buffer for the access units of one call, one after the
// other; unitSizes[i] bytes belong to unit i.
struct AacEncOutput {
  uint8_t* data;
  uint32_t capacity;
  uint32_t size;
  uint32_t unitCount;
  uint32_t unitSizes[16];
};

struct AacEncoder;

extern "C" {

// Whether an encoder of the object type (2 or 5) can be opened here.
int AacEncIsAvailable(int32_t objectType);
int AacEncOpen(const AacEncConfig* config, AacEncoder** encoder);
// Samples per channel that one AacEncEncode call takes.
int AacEncGetFrameLength(const AacEncoder* encoder, int32_t* samples);
int AacEncGetInfo(const AacEncoder* encoder, AacEncInfo* info);
// `samples` holds frame length x channels interleaved floats; null (or a
// count of 0) flushes: each flushing call hands back what the encoder still
// holds, AACENC_END once it is empty. The output may hold no unit at
// all (the encoder's delay).
int AacEncEncode(AacEncoder* encoder, const float* samples, uint32_t count, AacEncOutput* output);
void AacEncClose(AacEncoder* encoder);

}  // extern "C"
