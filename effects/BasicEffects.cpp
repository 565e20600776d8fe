/*
 * Keeps a stereo volume consistent as decibels, linear gains, balance and master level, and
 * adjusts the processing format of the short to float converter. The decibel values live in the
 * base class's registered parameters, the others in members. A write is clamped and stored; with
 * notify set, SyncParameters then recomputes the other descriptions from the changed one. Those
 * inner writes pass notify as false, so one change does not set off another round.
 */
#include "effects/BasicEffects.h"

#include <algorithm>
#include <cmath>

namespace {

struct VolumeRange {
  float minimum, maximum, defaultValue;
};

// Ranges of the parameters the volume effect answers itself (ids 2-5) and
// of its registered ones (0, 1).
bool VolumeRangeOf(int id, VolumeRange* range) {
  switch (id) {
    case 0:
    case 1: *range = {-50.0f, 12.0f, 0.0f}; return true;
    case 2:
    case 3: *range = {0.0f, 4.0f, 1.0f}; return true;
    case 4: *range = {-1.0f, 1.0f, 0.0f}; return true;
    // The upper limit is 4 times 65535, the master level of the highest linear gain.
    case 5: *range = {0.0f, 262140.0f, 65535.0f}; return true;
    default: return false;
  }
}

float ToDb(float gain) { return 20.0f * std::log10(gain); }
float FromDb(float db) { return std::pow(10.0f, db / 20.0f); }

}  // namespace

CVolume::CVolume(float leftGain, float rightGain) : CAudioEffect(0, 3) {
  AddParameter(0, L"vol left dB", -50.0f, 12.0f, 0.0f, 0);
  AddParameter(1, L"vol right dB", -50.0f, 12.0f, 0.0f, 0);
  m_leftGain = std::clamp(leftGain, 0.0f, 4.0f);
  SetParamValueById(0, ToDb(m_leftGain), false);
  // The balance and master level found here are provisional; the second sync replaces them once
  // both sides are set.
  SyncFromDb();
  m_rightGain = std::clamp(rightGain, 0.0f, 4.0f);
  SetParamValueById(1, ToDb(m_rightGain), false);
  SyncFromDb();
}

bool CVolume::GetParamRangeById(int id, float* minimum, float* maximum, float* defaultValue) {
  if (id < 2 || id > 5)
    return CAudioEffect::GetParamRangeById(id, minimum, maximum, defaultValue);
  if (!minimum || !maximum || !defaultValue)
    return false;
  VolumeRange range;
  VolumeRangeOf(id, &range);
  *minimum = range.minimum;
  *maximum = range.maximum;
  *defaultValue = range.defaultValue;
  return true;
}

float CVolume::GetParamValueById(int id) {
  switch (id) {
    case 2: return m_leftGain;
    case 3: return m_rightGain;
    case 4: return m_balance;
    case 5: return float(m_masterLevel);
    default: return CAudioEffect::GetParamValueById(id);
  }
}

void CVolume::SetParamValueById(int id, float value, bool notify, bool) {
  EffectLockGuard lock(this, 15);
  VolumeRange range;
  if (!VolumeRangeOf(id, &range))
    return;
  // The logarithm of a zero gain is -inf; clamping makes it the minimum.
  if (std::isnan(value))
    value = range.defaultValue;
  value = std::clamp(value, range.minimum, range.maximum);
  switch (id) {
    case 2: m_leftGain = value; break;
    case 3: m_rightGain = value; break;
    case 4: m_balance = value; break;
    case 5: m_masterLevel = int32_t(value); break;
    default: CAudioEffect::SetParamValueById(id, value, false, false); break;
  }
  if (notify)
    SyncParameters(id);
}

void CVolume::SetParamValueByIndex(int index, float value, bool notify, bool) {
  // Indexes 2 to 5 lie past the two parameters registered in the constructor and are taken as ids.
  if (index >= 2 && index <= 5) {
    SetParamValueById(index, value, notify);
    return;
  }
  EffectLockGuard lock(this, 15);
  CAudioEffect::SetParamValueByIndex(index, value, false, false);
  if (notify && index >= 0 && index < GetParamCount())
    SyncParameters(GetParamId(index));
}

void CVolume::SyncParameters(int changedId) {
  switch (changedId) {
    case 0:
      m_leftGain = FromDb(CAudioEffect::GetParamValueById(0));
      SyncFromDb();
      break;
    case 1:
      m_rightGain = FromDb(CAudioEffect::GetParamValueById(1));
      SyncFromDb();
      break;
    // The gain keeps the value that was set while its decibel value is clamped: a gain of 4 is
    // 12.04 dB and is stored as 12.
    case 2:
      SetParamValueById(0, ToDb(m_leftGain), false);
      SyncFromDb();
      break;
    case 3:
      SetParamValueById(1, ToDb(m_rightGain), false);
      SyncFromDb();
      break;
    case 4:
    case 5:
      // The decibel values must be written first, because the gains are read back from them.
      SyncFromBalance();
      m_leftGain = FromDb(CAudioEffect::GetParamValueById(0));
      m_rightGain = FromDb(CAudioEffect::GetParamValueById(1));
      break;
    default: break;
  }
}

void CVolume::SyncFromDb() {
  const float l = FromDb(CAudioEffect::GetParamValueById(0));
  const float r = FromDb(CAudioEffect::GetParamValueById(1));
  // Decibel values from -50 up give gains of at least 0.003, so m is not zero. Gains of 1 left and
  // 0.5 right give balance -0.5 and master level 65535.
  const float m = std::max(l, r);
  m_balance = (r - l) / m;
  m_masterLevel = int32_t(m * 65535.0f);
}

void CVolume::SyncFromBalance() {
  const float b = m_balance;
  const float m = float(m_masterLevel) / 65535.0f;
  float left = m, right = m;
  // The louder side keeps the master level and the other is scaled down: balance -0.5 at 65535
  // gives 1 and 0.5, the inverse of SyncFromDb.
  if (b > 0)
    left = (1.0f - b) * m;
  else if (b < 0)
    right = (1.0f + b) * m;
  SetParamValueById(0, ToDb(left), false);
  SetParamValueById(1, ToDb(right), false);
}

int CAFXShortFloatConverter::ProcessBlock(void* buffer, int bytes, const EffectRateRecord& rate,
                                          AudioChannelSet* channels) {
  // No float stage between two 16-bit effects.
  if ((m_processingFormat & 1) && m_outputFormat != 0 && !(m_outputFormat & 1))
    m_processingFormat = m_outputFormat;
  return CAudioEffect::ProcessBlock(buffer, bytes, rate, channels);
}
