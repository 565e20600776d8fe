#pragma once
// Set-up of the partitioned convolution of the room simulation and the
// headphone surround: the lengths derived from the effect's parameters,
// the partition layout, the ring and history lengths and their buffers,
// and the convolution objects that own a multiband core of kind 10 or 14
// and run the set-up at every convolution restart.
//
// Locks: none; each object is its effect's, called under the effect lock.

#include <cstdint>
#include <vector>

#include "dsp/ConvolutionBlock.h"

class ConvolutionDriver;
class IMultibandEffectLink;
class MBFXCore;

constexpr int kConvolutionMaxPartitions = 2048;
constexpr int kConvolutionMaxSampleLength = 16777214;  // 0xFFFFFE
constexpr int kConvolutionMaxN = 33554428;             // 0x1FFFFFC

// The convolution record of a core of kind 10 or 14 (as far as the set-up
// sets or reads it), and the buffers its lengths size.
struct ConvolutionState {
  int32_t sampleRate = 44100;
  int32_t partLength = 0;     // L = 2N
  int32_t impulsePartLength = 0x40000;
  int32_t impulseLength = 0;  // "convrt_samplelen", the impulse buffers' length
  int32_t resampleTaps[2] = {};
  int32_t rateFactor = 1;     // R2
  int32_t rateReduction = 1;  // 2 when R2 is not 1
  int32_t allocatedRateFactor = 0;
  int32_t partitionCount = 0;  // P
  int32_t extraLength = 0;     // E
  int32_t scheduleBase = 0;
  int32_t partitionSizes[kConvolutionMaxPartitions] = {};
  int32_t partitionOffsets[kConvolutionMaxPartitions] = {};
  int32_t blockSamples[2] = {};   // 2 x the engine block, kept twice
  int32_t scheduleStart[2] = {};  // L / P + 6, kept twice
  int32_t historyLength[2] = {};  // left and right impulse history
  int32_t fftMode = 0;            // the fast switch the buffers were made for
  uint8_t restart = 0, reallocate = 0, keepHistory = 0, historyCleared = 0;
  uint8_t analysisComplete = 0;
  int32_t outputHistoryCounters[2] = {};
  // Buffers: per channel the wet (output), dry (input) and half-rate
  // rings, the two impulse histories, the impulse samples.
  std::vector<float> wet[2], dry[2], halfRate[2], history[2], impulse[2];
  int16_t* impulseScratch = nullptr;
  int32_t impulseScratchSize = 0;  // in 16-bit units
  // The impulse record's defaults.
  char impulseFile[32] = {};
  int32_t impulseSettings[10] = {};
};

// Clears both partition tables and lays out partitions over `total`
// samples: with the latency flag, sizes grow in powers of two from the
// minimum to the maximum; without it, every partition has the maximum.
// Sets P, E (what the last partition reaches past the total) and the
// schedule base (the first partition's size).
void LayoutPartitions(int latencyFlag, int minimum, int maximum, int total, ConvolutionState* state);

// The part length L = 2N the set-up derives from "convrt_samplelen"
// (clamped as the set-up clamps it) and "convrt_length" (percent).
int ConvolutionPartLength(int sampleLength, float lengthPercent);
// Frames the block driver reads ahead of the block it puts out for these
// settings: one driver partition (part length / 2 over the partitions of
// the layout, taken down to a power of two) plus its extra latency (6096
// with the fast switch, both half-band filters' delay at half rate).
// The convolution effects report twice this as their latency, which also
// covers blocks longer than a partition.
int RoomLatency(int fftFlag, int quality, int resampleQuality, int latencyFlag, int minimumLatency,
                int partitionLength, int n);

// The sizes from the effect's parameters (through the core's adapter):
// sample rate, "convrt_samplelen" (clamped, also in the effect), part
// length from "convrt_length", L = 2N (written back as "convrt_N"),
// resampling taps, the partition layout.
void SetConvolutionLengths(MBFXCore* core);
// R2 from "convrt_quality", the ring and history lengths into the core's
// channel table and record, then the buffers.
void AllocateConvolution(MBFXCore* core, int clearHistory);
void AllocConvolutionBuffers(MBFXCore* core, int loadImpulse, int halfRate);
void ReleaseConvolutionBuffers(MBFXCore* core, int dropImpulse);
void InitConvolutionDefaults(MBFXCore* core);

// The room simulation's convolution object (core kind 10); the headphone
// surround's derives from it, one per ear (kind 14).
class CFFTMBFXOBJRT_CCONVOLUTION_RT {
public:
  explicit CFFTMBFXOBJRT_CCONVOLUTION_RT(int kind = 10);
  virtual ~CFFTMBFXOBJRT_CCONVOLUTION_RT();
  CFFTMBFXOBJRT_CCONVOLUTION_RT(const CFFTMBFXOBJRT_CCONVOLUTION_RT&) = delete;
  CFFTMBFXOBJRT_CCONVOLUTION_RT& operator=(const CFFTMBFXOBJRT_CCONVOLUTION_RT&) = delete;

  virtual void AttachEffect(IMultibandEffectLink* effect);
  // The set-up part of a block: attaches the effect, reads the bypass,
  // latency and FFT switches, restarts on a new FFT mode or layout and,
  // on a pending restart, derives the lengths and sizes the buffers.
  // True when the block restarted; false without core or state.
  bool PrepareBlock(IMultibandEffectLink* effect, int channels, int mono);
  // A whole block: the set-up, then the block driver (ConvolutionBlock.h)
  // into `outputs` (one pointer per channel buffer, or the one interleaved
  // buffer). 1 when processed; a restart stays pending until a block is.
  int ProcessBlock(IMultibandEffectLink* effect, int channels, int mono, int floatSamples, void* const* outputs,
                   int frames);
  ConvolutionDriver* Driver() const { return m_driver; }
  // After new impulse samples were written into the state's impulse
  // buffers: the driver starts over with the next block (its partition
  // spectra were made from the old samples).
  void ImpulseLoaded() { m_driverRestart = true; }
  void PlayStart();  // requests a convolution restart
  void PlayStop();   // releases the buffers, keeps the impulse
  MBFXCore* Core() const { return m_core; }
  bool RestartPending() const;
  // The level displays the driver measures into after every processed
  // block (null records: none).
  void SetLevelRecords(const ConvolutionLevelRecords& records) { m_levels = records; }

protected:
  MBFXCore* m_core = nullptr;
  ConvolutionDriver* m_driver = nullptr;  // made with the first block
  bool m_driverRestart = true;
  ConvolutionLevelRecords m_levels;
};

class CFFTMBFXOBJRT_CHEADPHONE_SURROUND : public CFFTMBFXOBJRT_CCONVOLUTION_RT {
public:
  explicit CFFTMBFXOBJRT_CHEADPHONE_SURROUND(int ear);
  void AttachEffect(IMultibandEffectLink* effect) override;
  int Ear() const { return m_ear; }

private:
  int m_ear;  // 0 left, 1 right
};
