#pragma once
// A chain's members as parameter records: effect id, switch word and every
// parameter value normalised to the full 32-bit range, taken by
// CAudioEffChain::GetParamRecords and restored by SetParamRecords; the
// effect settings files store them.
//
// Both chain operations hold the effect lock (and the chain's walk
// bracket) throughout; on the engine's master chain the callers take the
// engine lock first (MasterEffect.h). The records are the caller's.

#include <cstdint>

constexpr uint32_t kParamRecordIdFlag = 0x10000000;

struct AudioParamRecord {
  int32_t position = 0;
  int32_t effectId = 0;
  int32_t switches = 0;
  int32_t count = 0;
  // `count` pairs: the parameter id with kParamRecordIdFlag, the value
  // scaled onto 0 .. 4,294,967,295 over the parameter's range.
  uint32_t* pairs = nullptr;

  AudioParamRecord() = default;
  ~AudioParamRecord() { delete[] pairs; }
  AudioParamRecord(const AudioParamRecord&) = delete;
  AudioParamRecord& operator=(const AudioParamRecord&) = delete;
};

struct AudioParamRecordSet {
  int32_t count = 0;
  AudioParamRecord* records = nullptr;
};

void FreeParamRecords(AudioParamRecordSet* set);
