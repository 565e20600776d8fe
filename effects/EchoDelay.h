#pragma once
// The echo and delay effect: a ring of past samples with a multi-tap echo
// of up to four repeats, a recirculating echo when "feedback" is at its
// maximum, and the five-tap pattern of range set 7. Eleven range sets give
// the parameters their ranges; each preset chooses its range set.
//
// Locks: the echo's section guards the ring, its sizes and the range set.
// Every path into it (the block, a preset, a range-set switch, the end of
// local play) holds the effect lock first: effect lock, then section.

#include <cstdint>

#include "effects/AudioEffect.h"
#include "platform/win32/kernel/Sync.h"

// Past samples of the echo, zero-filled effect memory.
class CRingBuffer {
public:
  CRingBuffer() = default;
  virtual ~CRingBuffer() { Free(); }
  CRingBuffer(const CRingBuffer&) = delete;
  CRingBuffer& operator=(const CRingBuffer&) = delete;

  // Frees the old memory and takes `bytes` zeroed bytes; 0 when there are
  // none (also for 0 bytes), leaving the ring empty.
  int Allocate(int bytes);
  void Rewind(bool clear);
  void Free();
  bool IsEmpty() const { return m_data == nullptr; }
  int GetSize() const { return m_size; }
  uint8_t* GetData() const { return m_data; }
  // The current position as a sample index.
  int position = 0;

private:
  int m_size = 0;
  uint8_t* m_data = nullptr;
  uint8_t* m_end = nullptr;
};

class CEchoDelay : public CAudioEffect {
public:
  CEchoDelay();
  int GetEffectId(int = 0) override { return 41; }
  bool IsActive() override;
  bool IsAudible(int = 0) override;
  int OnLocalPlayStop() override;
  int DoCalc(void* buffer, int bytes, AudioChannelSet* channels) override;
  void ApplyPreset(int index) override;

  // -16 above 10; 0 otherwise.
  int SelectRangeSet(int set);
  int GetRangeSet() const { return m_rangeSet; }
  int GetRingBytes() const { return m_ring.GetSize(); }

protected:
  ~CEchoDelay() override;

private:
  void RenderEcho(void* buffer, int bytes, bool isFloat, float x, int b, int c);
  void RenderMultiTap(void* buffer, int bytes, bool isFloat, float x, int b);

  CRITICAL_SECTION m_section;
  CRingBuffer m_ring;
  int m_rangeSet = 0;
  int m_feedbackCount = -1;
  int m_ringDelay = -1;
};

// Switches an echo to range set `set` (before its values are restored);
// other effects stay as they are. -16 for a set above 10.
int SelectEchoRangeSet(CAudioEffect* effect, int set);
