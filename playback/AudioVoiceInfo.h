#pragma once
// The read-ahead of a deck voice that streams its file: two equal flip
// buffers; while the play engine reads the playing one, the reader's fill
// thread fills the other block by block, and when the playing one is used
// up the two change roles.
//
// Threads: the fill thread writes blocks and sets slot states, each under
// the slot's mutex; CollectBlocks reads and resets them under the same
// mutexes and the buffer's queue lock (queue lock first, then a slot's).
// Everything else runs on the player clock thread under the engine's lock.

#include <cstdint>
#include <memory>

#include "platform/win32/base/Types.h"
#include "playback/BlockReads.h"

class CAudioBuffer;

class CFlipBuffer {
 public:
  CFlipBuffer();
  virtual ~CFlipBuffer();
  CFlipBuffer(const CFlipBuffer&) = delete;
  CFlipBuffer& operator=(const CFlipBuffer&) = delete;

  bool Allocate(uint32_t frames);
  // Slots of `blockFrames` frames over the buffer; false without slots.
  bool SetupBlocks(uint32_t blockFrames);
  // Queues one block read; false (and nothing pending) when the reader
  // refused it, whose frames are then silence.
  bool RequestBlock(uint32_t offset, uint32_t count, uint32_t filePosition, IVoiceReader* reader);
  // Retires finished blocks strictly in request order; answers the reads
  // still pending.
  int CollectBlocks();
  void FreeRequests();
  void Free();
  // Gives up the memory without freeing it, for a fill thread that never
  // finished its reads: a late read must land in memory that is still there.
  void Abandon();

  CAudioBuffer& GetBuffer() { return *m_pBuffer; }
  uint32_t GetFrames() const;
  uint32_t GetUsableFrames() const { return m_nUsableFrames; }
  int64_t GetPosition() const { return m_nPosition; }
  void SetPosition(int64_t position) { m_nPosition = position; }
  int64_t GetFilePosition() const { return m_nFilePosition; }
  void SetFilePosition(int64_t position) { m_nFilePosition = position; }
  int GetPending() const { return m_nPending; }
  int GetSlotCount() const { return m_nSlots; }
  int GetOwnerKey() const { return m_nOwnerKey; }
  void SetOwnerKey(int key) { m_nOwnerKey = key; }

 private:
  void FreeRequestsLocked();

  std::unique_ptr<CAudioBuffer> m_pBuffer;
  uint32_t m_nUsableFrames = 0;
  int64_t m_nPosition = 0;
  int64_t m_nFilePosition = 0;
  HANDLE m_hLock = nullptr;
  BlockRequest* m_pSlots = nullptr;
  int m_nSlots = 0;
  int m_nPending = 0;
  int m_nFirstPending = 0;
  int m_nOwnerKey = 0;
};

class CAudioVoiceInfo {
 public:
  enum EState : int { eRefilling = 0, eNextComplete = 1, eSeekOutstanding = 2 };
  enum EFlags : uint32_t { eFlipPending = 1 };
  // How long Free waits for the fill thread's outstanding reads.
  static constexpr DWORD kFreeWaitMs = 10000;
  void SetFreeWaitLimit(DWORD ms) { m_nFreeWaitMs = ms; }

  CAudioVoiceInfo();
  virtual ~CAudioVoiceInfo();

  bool Allocate(uint32_t frames);
  // Waits (bounded) until the fill thread has finished the reads of both
  // buffers, then frees them; answers false when it gave up waiting, in
  // which case the memory of a buffer with reads outstanding is left to them.
  bool Free();
  bool Start(IVoiceFile* file);
  // As Start, with the playing buffer taken from `first` (at least a
  // buffer-full) as the frames from file frame `filePosition` on.
  bool StartFrom(IVoiceFile* file, CAudioBuffer* first, int64_t filePosition);
  bool IsCurrentLoaded();
  bool IsNextLoaded();
  // limit in ms, or -1 for no limit.
  bool WaitNextLoaded(int limit);
  void Flip();
  void SetPosition(int64_t frames);
  void Skip(int64_t frames);
  void SeekTo(int64_t fileFrame);
  void RequestRest();

  CFlipBuffer* GetCurrent() const { return m_pCurrent; }
  CFlipBuffer* GetNext() const { return m_pNext; }
  uint32_t GetBlockFrames() const { return m_nBlockFrames; }
  int64_t GetTotalFrames() const { return m_nTotalFrames; }
  int GetState() const { return m_nState; }
  uint32_t GetSeekOffset() const { return m_nSeekOffset; }
  uint32_t GetOverrun() const { return m_nOverrun; }
  uint32_t GetFlags() const { return m_nFlags; }
  // The file frame the engine reads next: after a seek that waits for its
  // buffer, the sought frame and the frames skipped since.
  int64_t GetFilePlayPosition() const;

 private:
  void ClearFields();
  IVoiceReader* Reader() const;

  IVoiceFile* m_pFile = nullptr;
  CFlipBuffer* m_pCurrent = nullptr;
  CFlipBuffer* m_pNext = nullptr;
  uint32_t m_nBlockFrames = 0;
  uint32_t m_nLookAhead = 0;
  int64_t m_nTotalFrames = 0;
  int m_nState = eRefilling;
  uint32_t m_nSeekOffset = 0;
  uint32_t m_nOverrun = 0;
  uint32_t m_nFlags = 0;
  DWORD m_nFreeWaitMs = kFreeWaitMs;
  CFlipBuffer m_bufferA;
  CFlipBuffer m_bufferB;
};
