#pragma once
// The multiband effect core: the engine's state record of one effect object
// (dynamics, brilliance, room or headphone convolution), its link to the
// effect that supplies parameters and input, and the dynamics path that runs
// the dynamics processor with a look-ahead ring per channel.
//
// The effect is reached through IMultibandEffectLink, which the effect
// classes implement, so that this library stays below the effects.
//
// Locks: none. An object belongs to one effect and is called on that
// effect's block path or parameter path, both under the effect lock; its
// calls back through the link run under it as well.

#include <cstdint>

#include "dsp/Dynamics.h"

// What a core asks of its effect.
class IMultibandEffectLink {
public:
  virtual int LinkEffectId() = 0;
  // false when the effect has no parameter of that id.
  virtual bool LinkGetParam(int id, float* value) = 0;
  virtual bool LinkSetParam(int id, float value) = 0;
  virtual bool LinkIsBypassed() = 0;
  virtual void LinkApplyPendingChanges() = 0;
  // The next `bytes` of every input channel (interleaved frames in one
  // buffer, or one buffer per channel), from the oldest unconsumed byte when
  // `rewind` is set. Returns the channel count put into `channels` (0: no
  // input there).
  virtual int LinkPullInput(int bytes, bool rewind, void** channels, int maxChannels) = 0;
  // Look-ahead and ring length in frames.
  virtual void LinkLookAheadLengths(int* lookAhead, int* ringLength) = 0;
  // The effect's sample rate.
  virtual int LinkSampleRate() = 0;

protected:
  ~IMultibandEffectLink() = default;
};

enum : int {
  kMultibandDynamics = 7,
  kMultibandBrilliance = 9,
  kMultibandRoom = 10,
  kMultibandHeadphone = 14,
};

constexpr int kMultibandMaxChannels = kDynamicsMaxChannels;

// One channel's float delay ring. Positions are indices into base.
struct ChannelRing {
  float* base;
  int32_t writePos;
  int32_t written;  // frames since the last reset
  int32_t readPos;
  int32_t readPosCopy;
  int32_t readCount;  // frames since the last reset
  int32_t readCountCopy;
};

class MBFXCore;

// Reads and writes the dynamics keys (and parameters by id) of the attached
// effect; keeps its own values for what the effect does not answer.
class EffectParamAdapter {
public:
  explicit EffectParamAdapter(MBFXCore* core) : m_core(core) {}
  void SetSource(IMultibandEffectLink* source) { m_source = source; }
  IMultibandEffectLink* Source() const { return m_source; }
  float GetParamByName(const char* key);
  void SetParamByName(const char* key, float value);
  float GetParamById(int id);
  void SetParamById(int id, float value);
  // The parameter number of a dynamics key; -1 for an unknown key.
  static int KeyNumber(const char* key);

private:
  MBFXCore* m_core;
  IMultibandEffectLink* m_source = nullptr;
  float m_stored[32] = {};
};

struct MultibandSettings {
  uint8_t restartRequested;  // brilliance
  uint8_t framesRunning;
  uint8_t dynamicsRestart;
  uint8_t lookAheadUpdate;
  uint8_t holdsLookAheadRing;
  uint8_t keepsFrameEngine;
  uint8_t displaySwitches[4];
  uint8_t displayOn;
  int32_t counters[4];
  int32_t fftLength;
  int32_t frameMode;
  int32_t displayLength;
  float displayFactor;
  float noiseMarker;  // -1000 after the noise defaults
};

// Per-channel output pointers, input buffer pointers and buffer lengths.
struct MultibandChannelTable {
  float* floatOut[kMultibandMaxChannels];
  int16_t* shortOut[kMultibandMaxChannels];
  int32_t outputLength[2];
  int32_t inputLength[2];
  int32_t halfRateLength[2];  // the convolution's half-rate rings
  int32_t lookAhead;
};

// Block, ring and look-ahead lengths of the dynamics path.
struct MultibandLookAhead {
  int32_t blockSamples;
  int32_t fixedA;  // 4102
  int32_t fixedB;  // 4106
  int32_t maximumBlock;
  int32_t lookAhead;   // frames
  int32_t ringFrames;  // frames the ring holds besides a block
};

struct MultibandDynamicsGroup {
  DynamicsState state;
  ChannelRing rings[kMultibandMaxChannels];
  float* work[kMultibandMaxChannels][2];
  float* limiterDelay[kMultibandMaxChannels];
  float* shared[6];  // 4096 bytes each
  DynamicsMeterSnapshot snapshot;
  int32_t ringLength;       // samples, where the rings wrap
  int32_t ringAllocLength;  // ringLength + 4
  int32_t workLength[2];
  float levelHistory[64];
};

struct ConvolutionState;

class MBFXCore {
public:
  MBFXCore();
  ~MBFXCore();
  MBFXCore(const MBFXCore&) = delete;
  MBFXCore& operator=(const MBFXCore&) = delete;

  // Builds the groups the kind needs and runs the default set-ups.
  void Init(int kind, int channels, int mono, int fftLength);
  // Frees every group and buffer.
  void Release();
  // One pointer per channel into the float or the 16-bit list by the float
  // flag: from `channelSet` (count entries), or the one interleaved buffer.
  // false for missing lists, a channel count other than the core's, or a
  // channel without a pointer.
  bool GatherChannels(float** floatOut, int16_t** shortOut, int channelCount, int floatFlag, void* interleaved,
                      void* const* channelSet, int setCount);

  // The convolution state (kinds 10 and 14): requests a restart that
  // re-allocates the buffers; with clearHistory the output history starts
  // over too.
  void RestartConvolution(bool clearHistory);
  // Frees the impulse scratch buffer; true when none remains.
  bool FreeImpulseScratch();
  int GetImpulseScratchSize() const;

  int kind = 0;
  int channelCount = 1;
  int mono = 0;
  MultibandSettings settings{};
  IMultibandEffectLink* source = nullptr;
  EffectParamAdapter* adapter = nullptr;
  MultibandChannelTable channels{};
  MultibandLookAhead lookAhead{};
  MultibandDynamicsGroup* dynamics = nullptr;  // kind 7
  ConvolutionState* convolution = nullptr;     // kinds 10, 14 (ConvolutionSetup.h)
};

// Construction defaults.
void InitDisplayDefaults(MBFXCore* core);
void InitSpectralDefaults(MBFXCore* core, int fftLength);
void InitNoiseDefaults(MBFXCore* core);
void InitStreamDefaults(MBFXCore* core);

// The dynamics buffers: work buffers, rings and delay lines of every
// channel, sized from the channel table and the look-ahead record.
void AllocDynamicsBuffers(MBFXCore* core);
void ReleaseDynamicsBuffers(MBFXCore* core);

// Reads `frames` of the source's input into the core's first work buffer of
// every channel (float x 32768, 16-bit as they are).
void ReadEffectInput(MBFXCore* core, IMultibandEffectLink* source, int frames, int floatFlag, int resetFlag);

// The periodic Hann window: 0.5 (1 - cos(2 pi i / N)).
void MakeWindow(float* values, int n, int type, int periodic);
// Over the 256 (input, output, ...) entries: the sum of 20 log10(|out/in|)
// where both are non-zero, / 256; 0 for a null table.
float MeanGainDb(const float (*table)[5]);

// ---- the dynamics path ----

void ResetChannelRing(ChannelRing* rings, int channel);
void WriteChannelRing(int count, const float* source, int offset, int reset, int mono, ChannelRing* rings, int channel,
                      int ringLength);
void ReadChannelRing(int count, float* destination, int reset, int mono, ChannelRing* rings, int channel,
                     int ringLength);
void WriteChannelOutput(MBFXCore* core, const float* work, int frames, int floatOutput, int mono, int channel);
// The frame counts of the reads that fill the rings on a restart (block N,
// look-ahead L); returns the number of pieces (at most `maxPieces`).
int RestartReadPieces(int n, int l, int* pieces, int maxPieces);
// Runs one block of `frames` through the look-ahead rings and the dynamics
// processor into the output pointers of the channel table.
void RunDynamicsBlock(MBFXCore* core, int floatOutput, int restart, int frames);
// Copies the dynamics keys into the state, validates them and writes them
// back.
void TransferDynamicsParams(MBFXCore* core);

// The dynamics object of an effect: one owned core of kind 7.
struct DspObject;

class MBFXObject {
public:
  MBFXObject() = default;
  ~MBFXObject() {
    DestroyForDynamics();
    ReleaseDsp();
  }
  MBFXObject(const MBFXObject&) = delete;
  MBFXObject& operator=(const MBFXObject&) = delete;

  bool CreateForDynamics();
  void AttachDynamics(IMultibandEffectLink* effect);
  void StartDynamics();
  void ResetDynamicsBuffers();
  int DynamicsParamsChanged();
  void RequestLookAheadUpdate();
  // bytes of `buffer` (or of the channel set's buffers): flags bit 0 float,
  // bit 1 two interleaved channels. Returns 1.
  int ProcessDynamics(void* buffer, int bytes, IMultibandEffectLink* effect, int width, int flags,
                      void* const* channelSet, int setCount);
  void SizeLookAhead();
  void DestroyForDynamics();
  MBFXCore* Core() const { return m_core; }
  bool HoldsLookAheadRing() const { return m_core && m_core->settings.holdsLookAheadRing; }
  // The engine slots, fall-back records and parameter bridge
  // (FxParamBridge.h); made on first use, freed with the object.
  DspObject* Dsp();

private:
  void ReleaseDsp();
  MBFXCore* m_core = nullptr;
  DspObject* m_dsp = nullptr;
};
