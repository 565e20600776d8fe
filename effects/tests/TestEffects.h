#pragma once
// Small effects for the tests: a float gain with a chosen latency that
// counts its hooks.

#include <cstring>

#include "effects/AudioEffect.h"

namespace effecttest {

class GainEffect : public CAudioEffect {
public:
  GainEffect(float gain, int latencyFrames, uint32_t extraOptions = 0, int id = 900)
      : CAudioEffect(0, 3 | extraOptions), m_gain(gain), m_latency(latencyFrames), m_id(id) {
    AddParameter(0, L"gain", 0.0f, 4.0f, gain, 0);
  }
  int GetEffectId(int = 0) override { return m_id; }
  int GetOwnLatency() override { return m_latency; }
  int OnParamChanged(int) override {
    ++paramChanges;
    m_gain = CAudioEffect::GetParamValueById(0);
    return 1;
  }
  int OnGlobalPlayStart() override {
    ++globalStarts;
    return 0;
  }
  int OnGlobalPlayStop() override {
    ++globalStops;
    if (globalStopCounter)
      ++*globalStopCounter;
    return 0;
  }
  int OnLocalPlayStop() override {
    if (localStopCounter)
      ++*localStopCounter;
    return 0;
  }
  int DoCalc(void* buffer, int bytes, AudioChannelSet*) override {
    auto* f = static_cast<float*>(buffer);
    for (int i = 0; i < bytes / 4; ++i)
      f[i] *= m_gain;
    ++blocks;
    return 0;
  }
  int Release() override {
    if (releaseCounter)
      ++*releaseCounter;
    return CAudioEffect::Release();
  }

  int paramChanges = 0;
  int globalStarts = 0;
  int globalStops = 0;
  int blocks = 0;
  int* globalStopCounter = nullptr;
  int* localStopCounter = nullptr;
  int* releaseCounter = nullptr;

private:
  float m_gain;
  int m_latency;
  int m_id;
};

// Global play in the buffered mode with delay compensation at 44.1 kHz,
// float stereo in and out, then local play.
inline int StartFloatStereo(CAudioEffect* e) {
  AudioPlayFormat format;
  format.mode = kPlayModeDelayed;
  format.sampleRate = 44100;
  int r = e->GlobalPlayStart(&format);
  if (r != 0)
    return r;
  e->SetInfo(4, 7);
  e->SetInfo(5, 7);
  return e->LocalPlayStart(0);
}

}  // namespace effecttest
