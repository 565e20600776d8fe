#pragma once
// The convolution effects: "Room Simulation" (effect id 240), whose impulse
// is built from its parameters (early reflections, late reverb, length,
// damping), and "Headphone Surround" (effect id 245), which mixes the
// per-speaker impulse files of a room (folder "AudioFX" beside the
// program, "R<room>_<ear>_<speaker>.SPC", headerless 32-bit floats) with a
// pan law into one impulse pair per ear and sums both ears' convolutions
// into the two output channels. Both share one parameter set.
//
// Locks: none of their own; blocks, play switches, parameter changes and
// the impulse builds (the surround reads its files then) run under the
// effect lock. The impulse folder is set once, before any effect plays.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dsp/Multiband.h"
#include "effects/AudioEffect.h"

class CFFTMBFXOBJRT_CCONVOLUTION_RT;

class CConvolutionEffectBase : public CAudioEffect, public IMultibandEffectLink {
public:
  enum : int {
    kDry = 1010,
    kWet = 1011,
    kVolOut = 1012,
    kQuality = 1004,
    kEarlyRefl = 1005,
    kLateRev = 1006,
    kLength = 1007,
    kLowDamp = 1008,
    kHighDamp = 1009,
    kHeadBypass = 1300,
    kLeftRight = 1301,
    kFrontSurround = 1302,
    kRoom = 1303,
  };
  int DoCalc(void* buffer, int bytes, AudioChannelSet* channels) override;
  // Twice `RoomLatency` of the effect's keys: the convolution objects'
  // block driver reads that far ahead of the block it puts out.
  int GetOwnLatency() override;
  // The direct path (interleaved float stereo): a stream whose output is
  // its input the reported latency late, as in the chain.
  virtual bool ProcessFrames(float* frames, int count) = 0;
  // Input pulls the queue could not serve since the last play start (the
  // driver got silence there); 0 while the latency covers its reads.
  int InputShortfalls() const { return m_shortfalls; }

  // What the convolution objects read of the effect (IMultibandEffectLink).
  int LinkEffectId() override { return GetEffectId(); }
  bool LinkGetParam(int id, float* value) override;
  bool LinkSetParam(int id, float value) override;
  bool LinkIsBypassed() override { return IsBypassed(); }
  void LinkApplyPendingChanges() override { ApplyPendingChanges(); }
  // The convolution objects read the effect's input from its queue, each
  // with its own read position (the object being run is `m_reader`).
  int LinkPullInput(int bytes, bool rewind, void** channels, int maxChannels) override;
  void LinkLookAheadLengths(int* lookAhead, int* ringLength) override;
  int LinkSampleRate() override;

protected:
  CConvolutionEffectBase(bool headphone);
  ~CConvolutionEffectBase() override;
  float DbGain(int id);
  // The input queue: the effect's input from the next frame put out on,
  // with the latency ahead of it. `FeedBlock` takes a chain block's input
  // (at the first block after a start everything the block buffer holds;
  // after a reconfiguration that changed the latency the stream moves by
  // the difference); `FeedDirect` the direct path's frames (the latency in
  // silence first). False when there is no input (the block is silenced).
  bool FeedBlock(void* buffer, int bytes, int frameBytes);
  bool FeedDirect(const float* frames, int count);
  // The block's frames are put out: the queue moves on.
  void AdvanceQueue(int frames);
  // Moves the stream by `frames` of latency (at most `aheadBytes` dropped).
  void ShiftQueue(int frames, int64_t aheadBytes);
  // A convolution restart from a reconfiguration: the stream follows the
  // latency of the new lengths.
  void RestartStream();
  void ForgetStream();
  // The objects' drivers start again from the queue's front.
  virtual void RestartDrivers() = 0;

  std::vector<uint8_t> m_queue;
  size_t m_cursor[2] = {};    // bytes each object has read
  int m_reader = 0;
  int m_frameBytes = 0;
  bool m_primed = false;      // the chain's held input is in the queue
  bool m_directPrimed = false;
  int m_streamLatency = -1;   // the latency the queue's stream runs with
  int m_shortfalls = 0;
};

// The room simulation convolves through its convolution object's block
// driver, which reads its input a partition (and more) ahead of the block
// it puts out: the effect reports twice `RoomLatency` of its settings as
// its latency and keeps the input from the block put out onwards in a
// queue of its own, so that its output (dry and wet) is its input exactly
// that latency late.
class CConvolutionRT : public CConvolutionEffectBase {
public:
  CConvolutionRT();
  std::wstring GetName() override { return L"Room Simulation"; }
  int GetEffectId(int = 0) override { return 240; }
  int OnGlobalPlayStart() override;
  int OnLocalPlayStart() override { return OnGlobalPlayStart(); }
  int OnGlobalPlayStop() override;
  int OnLocalPlayStop() override { return OnGlobalPlayStop(); }
  int OnParamChanged(int id) override;
  int Reconfigure(int formatChanges, int otherChanges) override;
  int ProcessBlock(void* buffer, int bytes, const EffectRateRecord& rate, AudioChannelSet* channels) override;
  bool ProcessFrames(float* frames, int count) override;
  CFFTMBFXOBJRT_CCONVOLUTION_RT* GetConvolutionObject() const { return m_object.get(); }
  // The room's impulse before its envelope and damping (which the block
  // driver applies): "convrt_length" percent of "convrt_samplelen" frames
  // of noise decaying by 60 dB, with six early reflections in its first
  // 50 ms; the left and the right one decorrelated.
  void BuildImpulse(std::vector<float>& left, std::vector<float>& right);

protected:
  ~CConvolutionRT() override;
  void RestartDrivers() override;

private:
  // One block through the object: `frames` frames of the queue's front
  // into `buffer`; false when the driver did not process.
  bool Run(void* buffer, int frames, int floatSamples, int mono);

  std::unique_ptr<CFFTMBFXOBJRT_CCONVOLUTION_RT> m_object;
  bool m_reshape = false;  // envelope or damping changed
};

class CHeadphoneSurround : public CConvolutionEffectBase {
public:
  CHeadphoneSurround();
  std::wstring GetName() override { return L"Headphone Surround"; }
  int GetEffectId(int = 0) override { return 245; }
  bool IsActive() override;
  int OnGlobalPlayStart() override;
  int OnLocalPlayStart() override { return OnGlobalPlayStart(); }
  int OnGlobalPlayStop() override;
  int OnLocalPlayStop() override { return OnGlobalPlayStop(); }
  int OnParamChanged(int id) override;
  int Reconfigure(int formatChanges, int otherChanges) override;
  int ProcessBlock(void* buffer, int bytes, const EffectRateRecord& rate, AudioChannelSet* channels) override;
  bool ProcessFrames(float* frames, int count) override;
  CFFTMBFXOBJRT_CCONVOLUTION_RT* GetEarObject(int ear) const;

  // The full path of an impulse file (Windows form).
  static std::wstring MakeImpulseFileName(int room, int ear, int speaker);
  // The folder of the impulse files, or another (tests; null: beside the
  // program again).
  static void SetImpulseFolder(const wchar_t* folder);
  // Whole floats of the file read into the destination (at most
  // `capacity`); 0 for a missing file or one shorter than a float.
  static int ReadImpulseFile(float* destination, int capacity, int room, int ear, int speaker);
  bool LoadRoomImpulses(int bytes, int room);
  int GetImpulse(float* destination, int bytes, int room, int ear, int speaker);
  // Mixes the ear's two impulses (left and right speakers) from the room's
  // files with the position weights, at the length of the ear object's
  // impulse buffers (65536 floats before its first block), and hands them
  // to the object.
  bool BuildEarImpulse(int ear);
  // The pan law: 0.7 - 0.3x below 0, 0.7 (1 - x) from 0 on.
  static double PositionWeight(double x);
  const std::vector<float>& GetEarImpulse(int ear, int side) const { return m_earImpulse[ear][side]; }
  int GetLoadedRoom() const { return m_loadedRoom; }

protected:
  ~CHeadphoneSurround() override;
  void RestartDrivers() override;

private:
  // Both ears over the queue's front `count` frames into `buffer`
  // (interleaved stereo: ear i into channel i; mono: the first ear), float
  // or 16-bit samples; false when a driver did not process.
  bool Run(void* buffer, int count, int floatSamples, int mono);

  static constexpr int kImpulseFloats = 65536;
  std::vector<float> m_store[2][6];
  int m_storeFloats[2][6] = {};
  int m_loadedRoom = -1;
  std::vector<float> m_earImpulse[2][2];
  std::unique_ptr<CFFTMBFXOBJRT_CCONVOLUTION_RT> m_ears[2];
  std::vector<float> m_work, m_sum;
  std::vector<int16_t> m_work16, m_sum16;
};
