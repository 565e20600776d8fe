/*
 * Queues bytes in a circular buffer, with each operation under the lock except the plain reads of
 * fill and capacity. Write copies in at the write pointer and calls Grow when the free space is
 * too small; Read copies out at the read pointer. Neither pointer rests on the end of the memory:
 * it wraps to the start at once. Equal pointers can therefore mean empty or full, and only m_nFill
 * tells which.
 */
#include "playback/RingBufferQueue.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/kernel/Memory.h"

using OvOSAL::OvCriticalSectionLock;

CRingBufferQueue::~CRingBufferQueue() {
  OvCriticalSectionLock lock(m_lock);
  if (m_pMemory != nullptr) HeapFree(GetProcessHeap(), 0, m_pMemory);
  m_pMemory = m_pRead = m_pWrite = nullptr;
  m_nCapacity = 0;
  m_nFill = 0;
}

void CRingBufferQueue::ResetLocked() {
  m_nFill = 0;
  m_pRead = m_pWrite = m_pMemory;
}

void CRingBufferQueue::Reset() {
  OvCriticalSectionLock lock(m_lock);
  ResetLocked();
}

int CRingBufferQueue::Allocate(uint32_t bytes) {
  if (bytes == 0) return 0;
  OvCriticalSectionLock lock(m_lock);
  if (m_pMemory == nullptr) {
    m_pMemory = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, bytes));
    if (m_pMemory == nullptr) return 0;
    m_nCapacity = bytes;
    Reset();  // the lock is recursive
    return 1;
  }
  // Emptied before growing, so Grow finds no wrapped data to move.
  Reset();
  if (m_nCapacity < bytes) return Grow(bytes);
  return 1;
}

// The new capacity must exceed the old one, as both callers ensure; the differences below are
// unsigned.
int CRingBufferQueue::Grow(uint32_t capacity) {
  if (capacity == 0) return 0;
  OvCriticalSectionLock lock(m_lock);
  // Kept as an offset because the reallocation may move the block.
  const uint32_t readOffset = static_cast<uint32_t>(m_pRead - m_pMemory);
  const uint32_t fill = m_nFill;
  uint8_t* memory = m_pMemory == nullptr ? static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, capacity))
                                         : static_cast<uint8_t*>(HeapReAlloc(GetProcessHeap(), 0, m_pMemory, capacity));
  // A failed HeapReAlloc leaves the old block valid, and no member has changed yet.
  if (memory == nullptr) return 0;
  const uint32_t oldCapacity = m_nCapacity;
  m_pMemory = memory;
  m_pRead = memory + readOffset;
  m_nCapacity = capacity;
  const uint64_t end = uint64_t(readOffset) + fill;
  if (end > oldCapacity) {
    // The wrapped part at the start of the memory has to follow the old end.
    const uint32_t wrapped = static_cast<uint32_t>(end - oldCapacity);
    // Example: capacity 8, read offset 6 and fill 5 leave 3 wrapped bytes. Growing to 16 copies
    // them to offsets 8 to 10 and the write offset becomes 11.
    const uint32_t moved = std::min(wrapped, capacity - oldCapacity);
    std::memcpy(memory + oldCapacity, memory, moved);
    if (wrapped > moved) {
      // When the new space is too small for the wrapped part, the rest slides down to the start.
      // In the same example, growing to 10 moves 2 bytes behind the old end and leaves 1 at the
      // start, so the write offset is 1.
      std::memmove(memory, memory + moved, wrapped - moved);
      m_pWrite = memory + (wrapped - moved);
    } else {
      const uint32_t at = oldCapacity + moved;
      m_pWrite = at == capacity ? memory : memory + at;
    }
  } else {
    // Data that ended exactly at the old end had its write pointer at the
    // start; it belongs after the data now.
    const uint64_t at = end;
    m_pWrite = at == capacity ? memory : memory + at;
  }
  return 1;
}

int CRingBufferQueue::Write(const void* data, uint32_t length) {
  if (data == nullptr || length == 0) return 0;
  OvCriticalSectionLock lock(m_lock);
  const uint32_t fill = m_nFill;
  // Subtracting the fill cannot overflow, whereas fill plus length could.
  if (m_nCapacity - fill < length) {
    const uint64_t needed = uint64_t(fill) + length;
    // An empty queue starts at the size of the write; doubling 0 would
    // never get there.
    uint64_t capacity = m_nCapacity != 0 ? uint64_t(m_nCapacity) * 2 : length;
    while (capacity < needed) capacity *= 2;
    // Where doubling leaves the 32-bit range, the exact need is tried before the write is refused.
    if (capacity > 0xFFFFFFFFull) capacity = needed;
    if (capacity > 0xFFFFFFFFull || !Grow(static_cast<uint32_t>(capacity))) return 0;
  }
  const uint8_t* src = static_cast<const uint8_t*>(data);
  // Taken after a possible Grow, which replaces the memory and both pointers.
  const uint32_t toEnd = static_cast<uint32_t>(m_pMemory + m_nCapacity - m_pWrite);
  const uint32_t first = std::min(length, toEnd);
  std::memcpy(m_pWrite, src, first);
  if (length > first) {
    std::memcpy(m_pMemory, src + first, length - first);
    m_pWrite = m_pMemory + (length - first);
  } else {
    m_pWrite += first;
  }
  if (m_pWrite == m_pMemory + m_nCapacity) m_pWrite = m_pMemory;
  // Published after the copy, so a reader of GetFill without the lock does not count bytes that
  // are still missing.
  m_nFill.store(fill + length, std::memory_order_release);
  return 1;
}

int CRingBufferQueue::Read(void* destination, uint32_t length) {
  if (destination == nullptr || length == 0) return 0;
  OvCriticalSectionLock lock(m_lock);
  const uint32_t fill = m_nFill;
  const uint32_t count = std::min(length, fill);
  // Also covers a queue without memory, whose pointers are null.
  if (count == 0) return 1;
  uint8_t* dst = static_cast<uint8_t*>(destination);
  const uint32_t toEnd = static_cast<uint32_t>(m_pMemory + m_nCapacity - m_pRead);
  // Example: with capacity 16, read offset 12 and 10 bytes to copy, 4 come from the end and 6 from
  // the start, and the read offset becomes 6.
  const uint32_t first = std::min(count, toEnd);
  std::memcpy(dst, m_pRead, first);
  if (count > first) {
    std::memcpy(dst + first, m_pMemory, count - first);
    m_pRead = m_pMemory + (count - first);
  } else {
    m_pRead += first;
  }
  if (m_pRead == m_pMemory + m_nCapacity) m_pRead = m_pMemory;
  m_nFill.store(fill - count, std::memory_order_release);
  return 1;
}

uint32_t CRingBufferQueue::GetReadOffset() const {
  OvCriticalSectionLock lock(m_lock);
  return static_cast<uint32_t>(m_pRead - m_pMemory);
}

uint32_t CRingBufferQueue::GetWriteOffset() const {
  OvCriticalSectionLock lock(m_lock);
  return static_cast<uint32_t>(m_pWrite - m_pMemory);
}
