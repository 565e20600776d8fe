#pragma once
// Block convolution kernels of the room and headphone effects: the
// partition plan, impulse-response segment spectra, uniform overlap-add
// convolution of stereo blocks, the FIR path for short responses, the
// non-uniformly partitioned convolution of long responses with its
// input-history reader, and the latency the effect reports.
//
// Locks: none; the kernels work on the caller's buffers (the transforms
// take the FFT lock), and the sample-copy loops stop when the offline run
// flag (SampleUtils.h) reads 0.

#include <cstdint>

struct EqBandFilter;
struct TarselFirTapState;
struct TarselFirDlyState;

struct ConvolutionPlan {
  int32_t baseBlocks;
  int32_t largeBlocks;
  int32_t ringHalfLength;  // output ring half-length, in blocks
  int32_t partitionCount;
  int32_t sizes[2048];    // in base blocks
  int32_t offsets[2048];  // in base blocks
  int32_t sampleRate;
  int32_t dampingShape;
  int32_t blockCounter;  // advanced by the owner once per block
  int32_t crossfade[3];  // any 1: the two spectrum stores are averaged
  int32_t historyLayout;
  uint8_t averaging;
};

// The owner's input history: per channel stream k, rings[2k] is the start
// of its ring and rings[2k + 1] its write position; one length in samples.
struct ConvolutionHistory {
  float* rings[16];
  int32_t length;
};

int ConvolutionLatency(int fftFlag, int quality, int resamplingQuality, int latencyFlag, int minimumLatency,
                       int partitionLength, int n);
void BuildPartitionPlan(int mode, int baseBlock, int largestPartition, int length, ConvolutionPlan* plan);
// Writes one segment's damped spectrum into a spectrum store (see the
// plan's store layout); source holds the impulse response.
void BuildIrPartitionSpectrum(int index, int segment, const float* source, float* store, int stride,
                              int transformLength, int doubleSegment, float rateFactor, float activityA,
                              float activityE, float* curve, int offsetMode, int scaleMode, float dampingA,
                              float dampingE, ConvolutionPlan* plan, EqBandFilter* bandA, EqBandFilter* bandE,
                              int curveMode);
// One overlap-add step of one channel: work holds the N input samples
// (2N + 2 floats), tail N floats.
void ConvolveChannelBlock(int n, int unused, float* out, const float* filterSpectrum, float* tail, float* work,
                          int slot, int curveMode, int layout);
void ConvolveStereoBlock(int init, int recompute, int n, int impulseLength, const float* impulse1,
                         const float* impulse2, const float* input, float* output, float* spectrum1,
                         float* spectrum2, float* tail1, float* tail2, float* work, int mono, int curveMode,
                         int singleImpulse);
void FirStereoBlock(int n, const float* input, float* output, float* workIn, float* workOut,
                    const TarselFirTapState* taps, TarselFirDlyState* delay1, TarselFirDlyState* delay2, int mono);

// The arguments of both block paths; selector 1 the FFT path, 0 the FIR
// path (whose work buffers are the FFT path's work buffer and tail 1).
struct ConvolveBlockArgs {
  int init, recompute, n, impulseLength;
  const float* impulse1;
  const float* impulse2;
  const float* input;
  float* output;
  float* spectrum1;
  float* spectrum2;
  float* tail1;
  float* tail2;
  float* work;
  int mono, curveMode, singleImpulse;
  const TarselFirTapState* taps;
  TarselFirDlyState* delay1;
  TarselFirDlyState* delay2;
};
void ConvolveBlock(const ConvolveBlockArgs& args, int selector);

void ConvolvePartitioned(int baseBlock, const float* store1, const float* store2, float* out, float* spectrumWork,
                         float* timeWork, float* outputRing, int outMode, int partitionLimit, int count,
                         const ConvolutionHistory* history, int channelType, const ConvolutionPlan* plan,
                         int historyIndex, int active);
void ReadInputHistory(int baseBlock, float* destination, int outMode, int channelType, int unused, int age,
                      const ConvolutionHistory* history, int index, int sourceLayout, int averaging);
