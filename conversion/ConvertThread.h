#pragma once
// CConvertThread: the worker "ConvertThread" that converts queued jobs one
// after the other, and ConvertFile, the conversion of one file: decode,
// encode block by block into a temporary file in the destination folder,
// move it to its name, read it into the library and write the tags.
//
// Threads and locks: producers (the GUI thread) post to the queue, whose
// own lock serialises them with the thread; the queue's element holds a
// reference to its job until the job's last notice has gone out. The
// encoder slots belong to the thread alone (ConvertFile run on a caller's
// thread uses the caller's slots). Notices are sent with no lock held; a
// window's name-change notice is sent (waited for), the others posted.

#include <memory>

#include "platform/win32/base/Types.h"

class CAudioEncoder;
class CProgressMessageUI;
namespace OvOSAL {
class OvString;
}
class CConversionInfo;
class COVJorvoThread;

class CConvertThread {
 public:
  static constexpr int kEncoderSlots = 20;
  static constexpr DWORD kBlockFrames = 4096;

  // The encoders of one converting thread, by encoder type - 1; made on the
  // first job of a type and reused.
  struct CEncoderSlots {
    std::unique_ptr<CAudioEncoder> slots[kEncoderSlots];
    CEncoderSlots();
    CEncoderSlots(const CEncoderSlots&) = delete;
    CEncoderSlots& operator=(const CEncoderSlots&) = delete;
    ~CEncoderSlots();
  };

  CConvertThread();
  virtual ~CConvertThread();
  CConvertThread(const CConvertThread&) = delete;
  CConvertThread& operator=(const CConvertThread&) = delete;

  // False when the thread runs already or cannot be made.
  bool Start();
  bool IsRunning() const { return m_pThread != nullptr; }
  // 0 for a null job; else the job's number. The queue holds a reference to
  // the job until its last notice has gone out.
  int QueueJob(CConversionInfo* job, HANDLE stopEvent, int noticeMode, void* noticeTarget);
  // Queues the end behind the waiting jobs and waits for the thread (30 s,
  // a wait dialog after 5 s). A thread that does not end in time is left
  // running with what it uses (IsRunning stays true); a later Stop only
  // looks whether it has ended meanwhile, without a new wait. False when
  // no thread ran.
  bool Stop();

  // Converts one file; the notices go to (mode, target). True when the
  // file was written.
  static bool ConvertFile(int jobNumber, CConversionInfo* job, HANDLE stopEvent, int noticeMode,
                          void* noticeTarget, CEncoderSlots& encoders);

  // The progress of a job with a progress sink: the percentage of `done`
  // of `total` frames (0 resets it).
  static void UpdateProgressSink(CProgressMessageUI* sink, ULONGLONG done, ULONGLONG total, DWORD startTime);
  // The texts the progress dialog shows: remaining time and used time as
  // "%.2d:%.2d", the speed as "%.2f x"; each empty when its value is 0.
  static void FormatProgressTexts(ULONGLONG done, ULONGLONG total, DWORD elapsedMs, OvOSAL::OvString& remaining,
                                  OvOSAL::OvString& used, OvOSAL::OvString& speed);

  // Tests: the bound of Stop's wait (0 restores 30 s).
  static void SetStopWaitForTesting(DWORD milliseconds);

  struct CShared;

 private:
  int m_nNextJob = 1;
  // Shared with the thread by reference count: a thread left running keeps it.
  CShared* m_pShared;
  std::unique_ptr<COVJorvoThread> m_pThread;
  bool m_bQuitPosted = false;
};
