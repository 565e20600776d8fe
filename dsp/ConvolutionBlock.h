#pragma once
// The block driver of the room simulation's and the headphone surround's
// convolution core (kinds 10 and 14): it reads the effect's input in
// partitions, convolves each partition with the impulse's partition
// spectra (uniformly partitioned overlap-save), prepares those spectra one
// partition per processed input partition from a restart on, and mixes the
// wet signal (moved by the position offset) with the dry one.
//
// Sizes come from the core's ConvolutionState (ConvolutionSetup.h): the
// partition length is part length / 2 / P, the rings are the state's dry
// and wet buffers.
//
// Locks: none. A driver belongs to one convolution object and runs on its
// effect's block path under the effect lock; the two connected damping
// filters are process-wide atomics, set once by the effects.

#include <cstdint>
#include <vector>

struct BlockLevelRecord;
struct ChannelRing;
class MBFXCore;

// The level displays of a convolution (LevelMeter.h), owned by the
// display: the effect's one level display (the output), else the room
// display's dry, wet (at the wet gain, 0 when bypassed) and output levels.
// Null records are not measured.
struct ConvolutionLevelRecords {
  BlockLevelRecord* output = nullptr;
  BlockLevelRecord* roomDry = nullptr;
  BlockLevelRecord* roomWet = nullptr;
  BlockLevelRecord* roomOutput = nullptr;
};

// Parameter ids the driver reads each block.
enum : int {
  kConvEarlyRefl = 1005,
  kConvLateRev = 1006,
  kConvLowDamp = 1008,
  kConvHighDamp = 1009,
  kConvDry = 1010,
  kConvWet = 1011,
  kConvVolOut = 1012,
  kConvPosition = 1013,
  kConvEnvTime = 1015,
  kConvFlagFft = 1014,
  kConvFlagLatency = 1017,
  kConvFlagIrMono = 1026,
  kConvFlagForceMono = 1027,
};

// The damping filters: first-order shelving sections of 14 floats (input
// scale, allpass coefficient m, amount K, then the histories) run over
// `frames` frames of `channels` interleaved channels (every `stride`-th
// sample for one channel). The playback's equaliser sections are these
// filters; the effects connect them, and until then no damping runs.
using ConvolutionShelfFilter = void (*)(float* section, float* samples, int frames, int channels, int stride);
void SetConvolutionDampingFilters(ConvolutionShelfFilter low, ConvolutionShelfFilter high);
bool ConvolutionDampingConnected();
// Corners of the damping shelves and their cut: a damping value v of 0 ..
// 100 (100: off) takes the band down by 0.3 x (100 - v) dB.
constexpr float kLowDampCorner = 250.0f;
constexpr float kHighDampCorner = 3000.0f;
float DampingGainDb(float value);
// A shelf section (14 floats, histories cleared) for a damping value at a
// sample rate; high: the band above the corner, else below it.
void DesignDampingShelf(float* section, bool high, float value, int sampleRate);
// The impulse's envelope: the first "convrt_envtime" milliseconds are the
// early reflections (gain "convrt_earlyrefl" / 100), the rest the late
// reverb ("convrt_laterev" / 100).
struct ConvolutionEnvelope {
  float envTime = 50.0f;
  float early = 100.0f;
  float late = 100.0f;
};
// Sample i of the impulse times its envelope gain.
void ApplyConvolutionEnvelope(float* impulse, int count, const ConvolutionEnvelope& envelope, int sampleRate);

// As WriteChannelRing, but sample i lands at the write position minus the
// back offset (doubled for interleaved stereo) plus the ahead offset (not
// doubled), wrapped at the ring's length.
void WriteChannelRingAt(int count, const float* source, int backOffset, int aheadOffset, int reset, int mono,
                        ChannelRing* rings, int channel, int ringLength);
// output = (wet x wetGain + dry x dryGain) x outputGain over `count` frames
// from frame `start` (two samples a frame unless mono).
void MixWetDry(float* output, const float* dry, const float* wet, int start, int count, int mono, float wetGain,
               float dryGain, float outputGain);
// layout 1 (one buffer per channel): the first buffer becomes the average
// of all; layout 0 (interleaved stereo in the first buffer): the first
// `count` values become the averages of the pairs.
void MixChannelsToMono(float* const* buffers, int layout, int count, int channels);
// The other way: layout 0 spreads the first `count` values to `count`
// pairs; layout 1 copies the first buffer into every other one.
void SpreadMonoToChannels(float* const* buffers, int layout, int count, int channels);
// The half-band low-pass (cutoff 0.49) of the rate reduction.
void SetupHalfBandFIR(float* taps, int count);
// How many input partitions of `partitionLength` frames a block of
// `frames` runs: on a restart from empty rings, else from the wet ring's
// fill (frames written minus frames read) and the extra latency.
int ConvolutionPartitionsToRun(int restart, int frames, int partitionLength, int extraLatency, int wetFill);

class ConvolutionDriver {
public:
  ConvolutionDriver();
  ~ConvolutionDriver();
  ConvolutionDriver(const ConvolutionDriver&) = delete;
  ConvolutionDriver& operator=(const ConvolutionDriver&) = delete;

  // One block of `frames` frames into the core's output pointers (float
  // or 16-bit by the flag). 1 when processed; 0 when the impulse or the
  // buffers are not ready, and nothing is written then.
  int ProcessConvolutionBlock(MBFXCore* core, int floatSamples, int restart, int frames, int fastSwitch,
                              int bypass);
  // The level displays measured at the end of every processed block.
  void SetLevelRecords(const ConvolutionLevelRecords& records) { m_levels = records; }
  // Prepares impulse partition `slot` of both sides into the spectra (at
  // half rate: filtered and decimated, the filter's delay taken out).
  void RTAnalyseIRPartition(MBFXCore* core, int slot);

  bool AnalysisComplete() const { return m_analysisComplete; }
  int PartitionLength() const { return m_partitionLength; }
  int PartitionCount() const { return m_partitions; }
  int PartitionsRun() const { return m_partitionCounter; }
  int RateFactor() const { return m_rate; }
  int HalfBandTaps() const { return static_cast<int>(m_taps.size()); }
  // The wet ring's fill (frames written minus read) of channel 0.
  int WetFill() const;

private:
  bool Reset(MBFXCore* core);
  bool PullPartition(MBFXCore* core, int floatSamples, bool rewind, int channels);
  void ConvolvePartition(int channel, int impulseSide);
  // At the first partition: the impulse with its envelope and (without the
  // latency flag) its damping, padded to the partitions' span.
  void ShapeImpulse(MBFXCore* core);
  // With the latency flag the damping runs over the wet signal instead.
  void DampWet(MBFXCore* core, int rings, int frames);

  // The rate reduction: FIR and decimation by 2 of `count` full-rate
  // frames into count / 2, and back (zero-stuffed, filtered, gain 2).
  void ReduceRate(int channel, const float* in, int count, float* out);
  void RestoreRate(int channel, const float* in, int count, float* out);
  // Both half-band filters together delay by twice this.
  int FilterDelay() const { return m_rate == 2 ? static_cast<int>(m_taps.size()) / 2 : 0; }

  int m_partitionLength = 0;  // L frames
  int m_rate = 1;             // R2 the driver was started with
  int m_convLength = 0;       // L / R2: the convolution's partition
  std::vector<float> m_taps;
  std::vector<float> m_reduceHistory[2], m_restoreHistory[2];  // the last T - 1 inputs
  std::vector<float> m_firScratch, m_half;
  int m_partitions = 0;       // P
  int m_channels = 0;         // rings in use (1 or 2)
  int m_fdlPos = 0;           // newest slot of the input spectra
  int m_partitionCounter = 0;
  int m_currentPartition = 0;
  bool m_analysisComplete = false;
  bool m_analysisRunning = false;
  const float* m_impulseSource[2] = {};
  int m_impulseLength = 0;
  ChannelRing* m_dry = nullptr;  // [2]
  ChannelRing* m_wet = nullptr;  // [2]
  int m_dryLength = 0, m_wetLength = 0;
  std::vector<float> m_irSpectra[2];     // P x (2L + 2), per impulse side
  std::vector<float> m_inputSpectra[2];  // P x (2L + 2), per channel, a ring of slots
  std::vector<float> m_previous[2];      // the last L input frames per channel
  std::vector<float> m_partIn[2];        // this partition's input per channel
  std::vector<float> m_work;             // 2L + 2
  std::vector<float> m_wetBuf[2], m_dryBuf[2], m_outBuf, m_wetOut;
  std::vector<float> m_shaped[2];  // the impulse prepared for the analysis
  ConvolutionEnvelope m_envelope;
  float m_wetDamp[2][2][14] = {};  // [low, high][ring] shelf sections
  float m_wetDampValue[2] = {100.0f, 100.0f};
  bool m_wetDampReady = false;
  ConvolutionLevelRecords m_levels;
};
