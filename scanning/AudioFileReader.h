#pragma once
// CFMAudioFile: the common source reader as the file-system manager hands it
// out (OpenAudioFile). Besides the source reader it owns the read-ahead
// handle of its drive and serves the voice read-ahead of the player
// (IVoiceReader). Reads from the fill workers go through its own lock.

#include <atomic>
#include <mutex>

#include "conversion/ACMFile.h"
#include "playback/BlockReads.h"
#include "scanning/FillThread.h"

class CFMAudioFile : public CACMFile, public IVoiceReader, public scanning::IFillSource {
 public:
  CFMAudioFile() = default;
  ~CFMAudioFile() override = default;

  // The read-ahead handle attached to the worker of this reader's drive at
  // the priority (0 low, 1 high); null when no worker can be had.
  scanning::CFillThread* GetFillThread(int priority);
  // Queues a request with this reader as source; false when not queued (the
  // request has then been answered as failed).
  bool PostFill(scanning::FillRequest request, int priority);
  // Requests posted and not yet answered.
  int GetPendingFills() const { return m_nPending.load(); }
  void SetDrive(int drive) { m_nDrive = drive; }
  int GetDrive() const { return m_nDrive; }
  // The handle is let go (the worker is kept for others).
  void DetachFillThread();

  // IVoiceReader
  int64_t GetLengthInFrames() override { return static_cast<int64_t>(CACMFile::GetLengthInFrames()); }
  int QueueBlockRead(BlockRequest* request, CAudioBuffer* target, int priority) override;

  // IFillSource
  int FillRead(uint64_t first, DWORD count, BYTE* destination) override;
  uint64_t FillLength() override;

 private:
  std::mutex m_readLock;
  std::mutex m_fillLock;
  scanning::CFillThread m_fill;
  std::atomic<int> m_nPending{0};
  int m_nDrive = -1;
};
