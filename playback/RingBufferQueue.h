#pragma once
// CRingBufferQueue: the byte queue between a producer and a consumer of
// different block sizes (decoders, stream readers, encoders). A circular
// buffer on the process heap that doubles when a write does not fit, guarded
// by one recursive critical section.

#include <atomic>
#include <cstdint>

#include "foundation/OvCriticalSection.h"

class CRingBufferQueue {
 public:
  CRingBufferQueue() = default;
  virtual ~CRingBufferQueue();
  CRingBufferQueue(const CRingBufferQueue&) = delete;
  CRingBufferQueue& operator=(const CRingBufferQueue&) = delete;

  // 1 or 0; never shrinks (a smaller size on an existing ring only resets).
  int Allocate(uint32_t bytes);
  // Drops the queued data.
  void Reset();
  // 1, or 0 for no data, a zero length or when the ring could not grow (the
  // queue is unchanged then). A queue without memory gets some.
  int Write(const void* data, uint32_t length);
  // Copies min(length, fill) bytes; 1 even when it copied fewer (or none).
  int Read(void* destination, uint32_t length);

  // Bytes queued; consumers read it without the lock to decide whether to
  // produce more before reading.
  uint32_t GetFill() const { return m_nFill.load(std::memory_order_acquire); }
  uint32_t GetCapacity() const { return m_nCapacity; }
  // Offsets of the pointers from the start of the memory.
  uint32_t GetReadOffset() const;
  uint32_t GetWriteOffset() const;

 private:
  int Grow(uint32_t capacity);
  void ResetLocked();

  uint32_t m_nCapacity = 0;
  std::atomic<uint32_t> m_nFill{0};
  uint8_t* m_pMemory = nullptr;
  uint8_t* m_pRead = nullptr;
  uint8_t* m_pWrite = nullptr;
  mutable OvOSAL::OvCriticalSection m_lock;
};
