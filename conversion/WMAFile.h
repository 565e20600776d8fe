#pragma once
// CWMAFile: the asynchronous Windows Media audio reader. Its reader runs on
// a thread of its own and is driven by a clock the program provides: Start
// positions it, DeliverTime lets it hand decoded samples up to a time to
// OnSample (they go into a ring) and then answers OnTime; every step that
// changes the reader's state answers through OnStatus. The reading thread
// waits on one auto-reset event for each answer.
//
// The reader behind it is the synchronous one (CWMA9File) on the worker
// thread, in place of the Windows Media asynchronous reader.
//
// Threads and locks: the calling thread posts one command at a time and
// waits for its answer; the worker answers each command it takes. Three
// mutexes, never nested: the event lock (the answer), the queue lock (the
// commands) and the ring lock (the decoded bytes, filled on the worker and
// taken on the caller). The worker's reader and its position belong to the
// worker while a command runs; the caller reads them only after the answer
// (the event lock orders both sides). No callback runs under a lock.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/FMFile.h"
#include "media/ContentInfo.h"

class CWMA9File;

namespace conversion_detail {
class CByteRing;
}

class CWMAFile : public CFMFile {
 public:
  static constexpr int kReaderKind = 8;
  // The reader's states.
  enum EState { eClosed = 0, eOpened = 1, eStarted = 2 };
  // The statuses the reader answers with.
  enum EStatus { eStatusOpened, eStatusMissingCodec, eStatusStarted, eStatusStopped, eStatusClosed, eStatusEof,
                 eStatusError };
  // Bit 0 of Open's `value`: open without starting.
  static constexpr DWORD kOpenStopped = 1;
  // How far past a read's end the reader is let deliver (100 ns).
  static constexpr LONGLONG kDeliverAhead = 2000000;

  explicit CWMAFile(const OvOSAL::OvString& path);
  ~CWMAFile() override;

  int GetKind() override { return kReaderKind; }
  int GetReaderKind() const { return kReaderKind; }
  // 0 or a source-reader error number (2, 5, 11, 14, 24, 25 as CWMA9File
  // and: 25 the reader cannot start). The reader is closed on failure.
  int Open(int mode, BOOL loadIntoMemory, DWORD value) override;
  void Close() override;
  ULONGLONG GetSize() override { return m_dwLength; }
  DWORD GetLength() const { return m_dwLength; }
  // A quarter of a second of data; 0 without a format.
  DWORD GetBlockAlign() override;
  double GetBitRate() override { return m_dwBitRate; }
  int IsVariableBitRate() const { return 0; }
  DWORD Read(DWORD position, DWORD count, BYTE* buffer);
  DWORD GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) override;
  // The attributes read at Open; false when the file is not open.
  bool ReadTags(CContentInfo* content) const;

  int GetState() const { return m_nState; }
  bool ReachedEnd() const { return m_bEof; }
  // Start requests made by Read since Open (a read that continues where
  // the last one ended makes none).
  unsigned GetStartCount() const { return m_nStarts; }

  // The reader's callbacks (on its thread).
  void OnSample(LONGLONG time, LONGLONG duration, const BYTE* bytes, DWORD count);
  void OnTime(LONGLONG time);
  void OnStatus(EStatus status, int result);

 private:
  struct SCommand {
    enum EKind { eOpen, eStart, eDeliver, eStop, eClose, eQuit } kind;
    LONGLONG time;
  };
  void Post(SCommand::EKind kind, LONGLONG time = 0);
  void Wait();
  void Signal();
  void Worker();

  // The event the callbacks wake the reading thread with (auto-reset).
  std::mutex m_EventLock;
  std::condition_variable m_EventCondition;
  bool m_bSignalled = false;

  // The worker's command queue.
  std::mutex m_QueueLock;
  std::condition_variable m_QueueCondition;
  std::deque<SCommand> m_Queue;
  std::thread m_Worker;

  // The ring, filled by OnSample on the worker thread.
  mutable std::mutex m_RingLock;
  std::unique_ptr<conversion_detail::CByteRing> m_pRing;

  // Owned by the worker while it runs; read by this thread only while the
  // worker waits for a command.
  std::unique_ptr<CWMA9File> m_pReader;
  int m_nOpenResult = 0;
  DWORD m_dwReaderPosition = 0;
  DWORD m_dwDropBytes = 0;

  std::atomic<bool> m_bOpenSucceeded{false};
  std::atomic<int> m_nState{eClosed};
  std::atomic<bool> m_bEof{false};
  CContentInfo m_Content;
  WAVEFORMATEX m_Format{};
  DWORD m_dwLength = 0;
  DWORD m_dwBitRate = 0;
  DWORD m_dwPosition = 0;
  unsigned m_nStarts = 0;
};

// The asynchronous reader of ".wma" files for the source reader's factory
// (not opened).
CFMFile* CreateWmaAsyncReader(const OvOSAL::OvString& path);
