/*
 * Saves a chain's members as records and rebuilds the chain from them. Each value is stored as its
 * place within the parameter's range, so restoring needs the same range in force as when it was
 * saved. GetParamRecords allocates into an empty set, which the caller later frees with
 * FreeParamRecords. SetParamRecords discards the present members, creates each effect and sets its
 * parameters before adding any of them to the chain.
 */
#include "effects/ParamRecords.h"

#include <algorithm>
#include <new>
#include <vector>

#include "effects/BasicEffects.h"
#include "effects/EchoDelay.h"
#include "effects/EffectChain.h"
#include "effects/EffectFactory.h"

namespace {

constexpr double kFullScale = 4294967295.0;

uint32_t Normalise(float value, float minimum, float maximum) {
  // A parameter without extent stores 0; it restores to its minimum.
  if (!(maximum > minimum))
    return 0;
  // Clamped so that the conversion to 32 bits cannot overflow. In a range of 0 to 10, the value 5
  // is stored as 2147483647, the fraction being cut off.
  const double v = std::clamp(double(value), double(minimum), double(maximum));
  return uint32_t((v - minimum) / (double(maximum) - minimum) * kFullScale);
}

float Denormalise(uint32_t stored, float minimum, float maximum) {
  return float(minimum + stored / kFullScale * (double(maximum) - minimum));
}

}  // namespace

void FreeParamRecords(AudioParamRecordSet* set) {
  if (!set)
    return;
  // The record destructors free the pairs. Clearing both fields makes the set acceptable to
  // GetParamRecords again.
  delete[] set->records;
  set->records = nullptr;
  set->count = 0;
}

int CAudioEffChain::GetParamRecords(AudioParamRecordSet* set) {
  // A filled set is refused, since overwriting its pointer would leak the records.
  if (!set || set->count != 0 || set->records != nullptr)
    return 0;
  EffectLockGuard lock(this, 35);
  BeginEnum();
  const int count = m_members.GetCount();
  if (count > 0) {
    set->records = new (std::nothrow) AudioParamRecord[size_t(count)];
    set->count = set->records ? count : 0;
  }
  for (int i = 0; i < set->count; ++i) {
    CAudioEffect* member = GetAt(i);
    AudioParamRecord& record = set->records[i];
    record.position = i;
    if (!member)
      continue;
    record.effectId = member->GetEffectId();
    record.switches = member->GetSwitches();
    const int n = member->GetParamCount();
    record.pairs = n > 0 ? new (std::nothrow) uint32_t[size_t(2 * n)] : nullptr;
    record.count = record.pairs ? n : 0;
    for (int j = 0; j < record.count; ++j) {
      const int id = member->GetParamIdChecked(j);
      // Parameter 3 is written as 0x10000003.
      record.pairs[2 * j] = uint32_t(id) | kParamRecordIdFlag;
      float minimum = 0, maximum = 0, defaultValue = 0;
      record.pairs[2 * j + 1] = member->GetParamRangeById(id, &minimum, &maximum, &defaultValue)
                                    ? Normalise(member->GetParamValueById(id), minimum, maximum)
                                    : 0;
    }
  }
  EndEnum();
  return 1;
}

int CAudioEffChain::SetParamRecords(AudioParamRecordSet* set) {
  EffectLockGuard lock(this, 36);
  BeginEnum();
  // The members go without being stopped or marking the chain modified.
  while (CAudioEffect* member = m_members.GetFirst()) {
    // GetFirst has just put the main cursor on this member, so this unlinks the same one.
    m_members.RemoveAtCursor();
    member->Release();
  }
  const int count = set ? set->count : 0;
  if (count > 0 && set->records) {
    std::vector<CAudioEffect*> slots(size_t(count), nullptr);
    for (int i = 0; i < count; ++i) {
      const AudioParamRecord& record = set->records[i];
      if (record.position < 0 || record.position >= count)
        continue;
      CAudioEffect* effect = CreateEffect(record.effectId, &m_playFormat);
      if (!effect)
        continue;
      float minimum = 0, maximum = 0, defaultValue = 0;
      // For effect 41, parameter 3 selects the range set and so comes before the others, whose
      // values are scaled back over the ranges read afterwards. Adding 0.5 undoes the cut made in
      // storing: over 0 to 10, a stored 7 comes back just below 7 and still gives 7.
      if (record.effectId == 41) {
        for (int j = 0; j < record.count; ++j) {
          if ((record.pairs[2 * j] & 0x0FFFFFFF) != 3 || !effect->GetParamRangeById(3, &minimum, &maximum, &defaultValue))
            continue;
          const int g = int(record.pairs[2 * j + 1] / kFullScale * (double(maximum) - minimum) + minimum + 0.5);
          if (g >= 0 && g <= 10)
            SelectEchoRangeSet(effect, g);
          break;
        }
      }
      effect->SetSwitches(uint16_t(record.switches), true);
      for (int j = 0; j < record.count; ++j) {
        const uint32_t word = record.pairs[2 * j];
        // A word without the flag carries no id, and the pair's index serves instead.
        const int id = (word & kParamRecordIdFlag) ? int(word & 0x0FFFFFFF) : j;
        if (effect->GetParamRangeById(id, &minimum, &maximum, &defaultValue))
          effect->SetParamValueById(id, Denormalise(record.pairs[2 * j + 1], minimum, maximum), true, false);
      }
      slots[size_t(i)] = effect;
    }
    // A record that gave no effect gets a CNULLEffect, so the chain has as many members as the set
    // has records.
    for (CAudioEffect* effect : slots)
      m_members.AddTail(effect ? effect : new CNULLEffect());
  }
  EndEnum();
  return 1;
}
