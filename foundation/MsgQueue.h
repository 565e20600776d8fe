#pragma once
// A blocking queue of fixed-size messages between threads: any thread posts
// a copy of a message, a worker thread waits for and takes the oldest one.
// The ring grows (doubles) instead of blocking a sender.

#include <atomic>

#include "platform/win32/base/Types.h"

namespace OvOSAL {

class CMsgQueue {
 public:
  CMsgQueue(int capacity, int messageSize);
  // Wakes every thread still waiting in Get (they return false), waits until
  // every thread inside Post or Get has left, then frees the ring and closes
  // the handles. Messages still queued are freed with the ring.
  virtual ~CMsgQueue();
  CMsgQueue(const CMsgQueue&) = delete;
  CMsgQueue& operator=(const CMsgQueue&) = delete;

  // Copies message-size bytes from `message` into the queue. False (nothing
  // queued, nothing moved) for a null message, when the queue is being
  // destroyed, when the wait for the lock failed, or when a full ring could
  // not grow (the ring and the messages in it stay as they were).
  bool Post(const void* message);
  // Waits for a message and copies it to `target`. False at once for a null
  // target; false without moving anything when the wait failed or the queue
  // is being destroyed.
  bool Get(void* target);

  int GetCapacity() const { return m_nCapacity.load(); }
  int GetMessageSize() const { return m_nMessageSize; }

 private:
  bool Grow();
  // Counts a thread inside Post/Get; false when the queue is closing.
  bool Enter();
  void Leave();

 protected:

  HANDLE m_hMutex;                  // guards buffer, indices and growth
  HANDLE m_hSemaphore;              // counts messages that can be taken
  BYTE* m_pBuffer;                  // capacity × message size bytes
  std::atomic<int> m_nCapacity;     // messages that fit in the buffer
  int m_nMessageSize;               // bytes per message
  int m_nRead;                      // position of the oldest message
  int m_nWrite;                     // position for the next message
  std::atomic<bool> m_bEmpty;       // tells an empty ring from a full one when read == write
  std::atomic<LONG> m_nHolders;     // threads inside Post or Get
  std::atomic<LONG> m_nGetters;     // threads inside Get (may wait on the semaphore)
  std::atomic<bool> m_bClosing;     // set by the destructor

 private:
  HANDLE m_hIdle;                   // manual-reset, set when the last holder left during closing
};

}  // namespace OvOSAL
