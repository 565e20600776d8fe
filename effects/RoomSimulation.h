#pragma once
// The convolution effects: "Room Simulation" (effect id 240), whose impulse
// is built from its parameters (early reflections, late reverb, length,
// damping), and "Headphone Surround" (effect id 245), which mixes the
// per-speaker impulse files of a room (folder "AudioFX" beside the
// program, "R<room>_<ear>_<speaker>.SPC", headerless 32-bit floats) with a
// pan law into one impulse pair per ear and sums both ears' convolutions
// into the two output channels. Both share one parameter set.

#include <memory>
#include <string>
#include <vector>

#include "dsp/Multiband.h"
#include "effects/AudioEffect.h"

class BlockConvolver;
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
  int ProcessBlock(void* buffer, int bytes, const EffectRateRecord& rate, AudioChannelSet* channels) override;
  // Interleaved float stereo (scale 1.0) in place; false when the effect
  // cannot process (no impulse yet is no failure: the wet part is silent).
  virtual bool ProcessFrames(float* frames, int count) = 0;

  // What the convolution objects read of the effect (IMultibandEffectLink).
  int LinkEffectId() override { return GetEffectId(); }
  bool LinkGetParam(int id, float* value) override;
  bool LinkSetParam(int id, float value) override;
  bool LinkIsBypassed() override { return IsBypassed(); }
  void LinkApplyPendingChanges() override { ApplyPendingChanges(); }
  int LinkPullInput(int bytes, bool rewind, void** channels, int maxChannels) override;
  void LinkLookAheadLengths(int* lookAhead, int* ringLength) override;
  int LinkSampleRate() override;

protected:
  CConvolutionEffectBase(bool headphone);
  ~CConvolutionEffectBase() override;
  float DbGain(int id);
  // Each block's set-up through the effect's convolution objects (lengths
  // and buffers at a restart); one interleaved buffer.
  void PrepareObjects(CFFTMBFXOBJRT_CCONVOLUTION_RT* const* objects, int count);
};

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
  bool ProcessFrames(float* frames, int count) override;
  CFFTMBFXOBJRT_CCONVOLUTION_RT* GetConvolutionObject() const { return m_object.get(); }
  // The impulse the parameters give (per channel, the left and the right
  // one decorrelated), at 44100 Hz.
  void BuildImpulse(std::vector<float>& left, std::vector<float>& right);

protected:
  ~CConvolutionRT() override;

private:
  std::unique_ptr<BlockConvolver> m_conv[2];
  std::unique_ptr<CFFTMBFXOBJRT_CCONVOLUTION_RT> m_object;
  bool m_built = false;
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
  bool ProcessFrames(float* frames, int count) override;
  CFFTMBFXOBJRT_CCONVOLUTION_RT* GetEarObject(int ear) const;

  // The full path of an impulse file (Windows form).
  static std::wstring MakeImpulseFileName(int room, int ear, int speaker);
  // The folder of the impulse files, or another (tests; null: beside the
  // program again).
  static void SetImpulseFolder(const wchar_t* folder);
  // Floats read into the destination (the file's size - 1 bytes at most,
  // whole floats); 0 for a missing file.
  static int ReadImpulseFile(float* destination, int capacity, int room, int ear, int speaker);
  bool LoadRoomImpulses(int bytes, int room);
  int GetImpulse(float* destination, int bytes, int room, int ear, int speaker);
  // Mixes the ear's two impulses (left and right speakers) from the room's
  // files with the position weights.
  bool BuildEarImpulse(int ear);
  // The pan law: 0.7 - 0.3x below 0, 0.7 (1 - x) from 0 on.
  static double PositionWeight(double x);
  const std::vector<float>& GetEarImpulse(int ear, int side) const { return m_earImpulse[ear][side]; }
  int GetLoadedRoom() const { return m_loadedRoom; }

protected:
  ~CHeadphoneSurround() override;

private:
  static constexpr int kImpulseFloats = 65536;
  std::vector<float> m_store[2][6];
  int m_storeFloats[2][6] = {};
  int m_loadedRoom = -1;
  std::vector<float> m_earImpulse[2][2];
  std::unique_ptr<BlockConvolver> m_conv[2][2];
  std::unique_ptr<CFFTMBFXOBJRT_CCONVOLUTION_RT> m_ears[2];
  bool m_built = false;
};
