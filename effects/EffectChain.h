#pragma once
// An ordered list of effects that is itself an effect. The chain holds one
// reference on every member. Walks hold the effect lock throughout and take
// the list lock only for each step, never while calling a member.

#include "effects/AudioEffect.h"
#include "effects/MRList.h"

struct AudioParamRecordSet;

class CAudioEffChain : public CAudioEffect {
public:
  CAudioEffChain(uint16_t switchWord = 0, uint32_t options = 3);

  // With flag 4 a copy of the chain with a full copy of every member.
  CAudioEffect* Clone(int flags) override;
  int Release() override;
  void BeginEnum() override;
  void EndEnum() override;
  CAudioEffect* FindFirst(int kindFilter, int flags) override;
  CAudioEffect* FindNext(int kindFilter, int flags) override;
  int GetEffectId(int = 0) override { return 1; }
  int GetClassType() override { return 2; }
  int GetSubEffectCount(int kindFilter) override;
  bool SetBypass(bool on, int target, bool remember) override;
  bool SetEnabled(bool on, int target, bool remember) override;
  bool IsEnabled(int deep = 0) override;
  bool IsBypassed(int deep = 0) override;
  bool IsActive() override;
  bool IsAudible(int x = 0) override;
  int GlobalPlayStart(AudioPlayFormat* format) override;
  int GlobalPlayStop() override;
  int LocalPlayStart(int flags) override;
  int LocalPlayStop() override;
  int Reset() override;
  int GetCpuWeight() override;
  // Runs the block through the members one after the other, each with its
  // own delay compensation; the chain adds no buffering of its own.
  int Calc(const EffectCalcRequest& request) override;

  // Takes over the caller's reference. -2 for a null effect.
  int Append(CAudioEffect* effect);
  // With no position: at the tail (after) or the head; else after or
  // before `position`, -7 when that is no member.
  int Insert(CAudioEffect* effect, CAudioEffect* position, bool after);
  // -16 for null, -7 for a non-member.
  int Remove(CAudioEffect* effect, bool release);
  int RemoveAll();
  CAudioEffect* GetAt(int index);
  int GetCount() const { return m_members.GetCount(); }

  // The members as parameter records: 1; 0 (and nothing changed) when the
  // set is not empty. The caller frees the set with FreeParamRecords.
  int GetParamRecords(AudioParamRecordSet* set);
  // Rebuilds the members from the records, one per record (a null effect
  // where a record names no effect class): 1.
  int SetParamRecords(AudioParamRecordSet* set);

protected:
  ~CAudioEffChain() override = default;

private:
  CAudioEffect* Scan(CAudioEffect* member, int kindFilter, int flags, bool second);

  CMRList<CAudioEffect> m_members;
};

// The play engine's block length in frames, 0 while there is no engine
// (defined in dsp/, shared with the numeric cores).
int GetEngineBlockSize();
void SetEngineBlockSize(int frames);
