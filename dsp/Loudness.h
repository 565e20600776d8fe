#pragma once
// Loudness after ITU-R BS.1770: K-weighting, mean-square energy over
// sliding blocks, block loudness in LUFS, and the gated integrated loudness
// (absolute gate -70 LUFS, relative gate 10 LU below the ungated mean, over
// 400 ms blocks overlapping by 75 %). Used by the media scanner (integrated)
// and by playback (gain from a stored loudness).
//
// Locks: none; a meter is its caller's and is used on one thread at a time.

#include <cstdint>

// One direct-form II section in double precision:
// w = x - a1 w1 - a2 w2, y = b0 x + (b1 - b0 a1) w1 + (b2 - b0 a2) w2.
struct LoudnessFilter {
  double b0, a1, a2, b1, b2;
  double c1, c2;  // b1 - b0 a1, b2 - b0 a2
  double w1, w2;
};

struct LoudnessChannel {
  LoudnessFilter stage1;  // high shelf
  LoudnessFilter stage2;  // high-pass
  float* block;           // block length floats
  float* hop;             // hop length floats
  float weight;
};

// The measurements; LoudnessInit takes their numbers.
enum class LoudnessMode : uint8_t { eMomentary = 1, eShortTerm = 2, eIntegrated = 3 };

// Owned by the caller and cleared before LoudnessInit.
struct LoudnessMeter {
  LoudnessMode mode;
  int sampleRate;
  int blockMs;      // 400 (modes 1, 3) or 3000 (mode 2)
  int blockLength;  // samples
  int hopLength;    // samples
  int hopMs;        // 200 (mode 1), 100 (modes 2, 3)
  int hopFill;      // samples collected in the current hop
  int sampleFormat; // bits per integer sample (8, 16, 24, 32) or float width (32, 64)
  uint8_t channelCount;
  LoudnessChannel* channels;
  float* blockList;  // block mean squares above the absolute gate, mode 3 only
  uint32_t blockCountLow;
  uint32_t blockCountHigh;
  float loudness;  // loudness of the last completed block, LUFS
  uint64_t blockCapacity;  // floats allocated in blockList
  int hopsSeen;            // hops since init, up to the hops of one block
};

// `mode` a LoudnessMode's number; 0 for any other or a bad format, else 1.
int LoudnessInit(LoudnessMeter* meter, int channels, int sampleFormat, int sampleRate, int mode);
// frames interleaved; floatSwitch 0 integer samples, 1 floats. 0 on an
// unknown format or a failed block, 2 when a block was completed, else 1.
int LoudnessAddFrames(LoudnessMeter* meter, const void* data, int frames, int floatSwitch);
// Integrated loudness in LUFS; -70 when no block passed the absolute gate.
float LoudnessIntegrated(const LoudnessMeter* meter);
int LoudnessFree(LoudnessMeter* meter);
// 10^((level - reference) / 20), clamped to 0.1 .. 10.
float LevelGainFactor(float referenceDb, float levelDb);
