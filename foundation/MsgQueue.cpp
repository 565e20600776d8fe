#include "foundation/MsgQueue.h"

#include <cstring>

#include "platform/win32/kernel/Memory.h"
#include "platform/win32/kernel/Sync.h"

namespace OvOSAL {

namespace {

// The ring's memory. The process heap reports a failure with null, and the
// queue keeps working with what it has.
BYTE* AllocRing(size_t bytes) {
  return static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes ? bytes : 1));
}

void FreeRing(BYTE* ring) {
  if (ring) HeapFree(GetProcessHeap(), 0, ring);
}

bool OwnsAfterWait(DWORD result, DWORD count) {
  return result < WAIT_OBJECT_0 + count ||  // WAIT_OBJECT_0 is 0
         (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + count);
}

}  // namespace

CMsgQueue::CMsgQueue(int capacity, int messageSize)
    : m_hMutex(CreateMutexW(nullptr, FALSE, nullptr)),
      m_hSemaphore(CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, nullptr)),
      m_pBuffer(nullptr),
      m_nCapacity(capacity > 0 ? capacity : 1),
      m_nMessageSize(messageSize > 0 ? messageSize : 0),
      m_nRead(0),
      m_nWrite(0),
      m_bEmpty(true),
      m_nHolders(0),
      m_nGetters(0),
      m_bClosing(false),
      m_hIdle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  m_pBuffer = AllocRing(static_cast<size_t>(m_nCapacity.load()) * static_cast<size_t>(m_nMessageSize));
  if (!m_pBuffer) m_nCapacity = 0;  // every Post then tries to grow, and fails cleanly
}

CMsgQueue::~CMsgQueue() {
  m_bClosing.store(true);
  // Every getter counted before this point may be waiting on the semaphore:
  // one count each wakes them all; they see the flag and leave without
  // touching the ring. Getters counted later see the flag before waiting.
  const LONG getters = m_nGetters.load();
  if (getters > 0 && m_hSemaphore) ReleaseSemaphore(m_hSemaphore, getters, nullptr);
  if (m_nHolders.load() > 0 && m_hIdle) WaitForSingleObject(m_hIdle, INFINITE);
  FreeRing(m_pBuffer);
  m_pBuffer = nullptr;
  if (m_hSemaphore) CloseHandle(m_hSemaphore);
  if (m_hMutex) CloseHandle(m_hMutex);
  if (m_hIdle) CloseHandle(m_hIdle);
}

bool CMsgQueue::Enter() {
  m_nHolders.fetch_add(1);
  if (m_bClosing.load()) {
    Leave();
    return false;
  }
  return true;
}

void CMsgQueue::Leave() {
  if (m_nHolders.fetch_sub(1) == 1 && m_bClosing.load() && m_hIdle) SetEvent(m_hIdle);
}

bool CMsgQueue::Grow() {
  const int oldCapacity = m_nCapacity.load();
  const size_t size = static_cast<size_t>(m_nMessageSize);
  const int newCapacity = oldCapacity > 0 ? oldCapacity * 2 : 1;
  if (newCapacity <= oldCapacity) return false;  // would overflow
  BYTE* grown = AllocRing(static_cast<size_t>(newCapacity) * size);
  if (!grown) return false;
  if (m_pBuffer && oldCapacity > 0) {
    // The whole old ring goes to the start; the part from the read index to
    // the old end goes once more to the same offsets shifted by the old
    // capacity, so the oldest messages now lie at the end of the new ring and
    // the newest (before the write index) stay at its start.
    std::memcpy(grown, m_pBuffer, static_cast<size_t>(oldCapacity) * size);
    std::memcpy(grown + static_cast<size_t>(m_nRead + oldCapacity) * size, m_pBuffer + static_cast<size_t>(m_nRead) * size,
                static_cast<size_t>(oldCapacity - m_nRead) * size);
    m_nRead += oldCapacity;
  } else {
    m_nRead = 0;
    m_nWrite = 0;
  }
  FreeRing(m_pBuffer);
  m_pBuffer = grown;
  m_nCapacity = newCapacity;
  return true;
}

bool CMsgQueue::Post(const void* message) {
  if (!message || !Enter()) return false;
  const DWORD waited = WaitForSingleObject(m_hMutex, INFINITE);
  if (!OwnsAfterWait(waited, 1)) {
    Leave();
    return false;
  }
  bool queued = true;
  const bool full = m_nCapacity.load() == 0 || (m_nWrite == m_nRead && !m_bEmpty.load());
  if (full && !Grow()) queued = false;  // the new message is dropped; the ring stays usable
  if (queued) {
    std::memcpy(m_pBuffer + static_cast<size_t>(m_nWrite) * static_cast<size_t>(m_nMessageSize), message,
                static_cast<size_t>(m_nMessageSize));
    if (++m_nWrite >= m_nCapacity.load()) m_nWrite = 0;
    m_bEmpty = false;
    ReleaseSemaphore(m_hSemaphore, 1, nullptr);
  }
  ReleaseMutex(m_hMutex);
  Leave();
  return queued;
}

bool CMsgQueue::Get(void* target) {
  if (!target) return false;
  m_nGetters.fetch_add(1);
  if (!Enter()) {
    m_nGetters.fetch_sub(1);
    return false;
  }
  HANDLE both[2] = {m_hMutex, m_hSemaphore};
  const DWORD waited = WaitForMultipleObjects(2, both, TRUE, INFINITE);
  bool taken = false;
  if (OwnsAfterWait(waited, 2)) {
    // A wake-up from the destructor is not a message: leave the ring alone.
    if (!m_bClosing.load() && !m_bEmpty.load()) {
      std::memcpy(target, m_pBuffer + static_cast<size_t>(m_nRead) * static_cast<size_t>(m_nMessageSize),
                  static_cast<size_t>(m_nMessageSize));
      if (++m_nRead >= m_nCapacity.load()) m_nRead = 0;
      if (m_nRead == m_nWrite) m_bEmpty = true;
      taken = true;
    }
    ReleaseMutex(m_hMutex);
  }
  m_nGetters.fetch_sub(1);
  Leave();
  return taken;
}

}  // namespace OvOSAL
