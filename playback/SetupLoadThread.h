#pragma once
// CSetupLoadThread: loads files into the playlist player's decks on the
// background thread "SetupLoad" (lowest priority). A job names the deck and
// the file; the thread takes the deck mutex (100 ms at most, else the job
// is dropped), clears the deck's busy flag, has the main controller load
// the file and signals the job's completion event.

#include <cstdint>
#include <memory>

#include "platform/win32/base/Types.h"

class CFileInfo;
class CJorvoSetup;
class COVJorvoThread;
namespace OvOSAL {
class CMsgQueue;
}

// What the loader needs of the main controller.
class ISetupLoadTarget {
 public:
  virtual ~ISetupLoadTarget() = default;
  virtual CJorvoSetup* GetSetup(int deck) = 0;
  // Loads `file` into `setup` (video types through its video loading,
  // others as an audio file); `values` are the three the job carried.
  virtual bool LoadIntoSetup(CJorvoSetup* setup, CFileInfo& file, int reason, const int64_t values[3]) = 0;
};

class CSetupLoadThread {
 public:
  explicit CSetupLoadThread(ISetupLoadTarget* target);
  virtual ~CSetupLoadThread();
  CSetupLoadThread(const CSetupLoadThread&) = delete;
  CSetupLoadThread& operator=(const CSetupLoadThread&) = delete;

  // Starts the thread; with `wait`, returns once it runs. Whether the
  // thread exists (false when one already existed or none could start).
  bool Start(bool wait);
  // Queues a load of a copy of `file`. Nothing happens without a thread.
  void PostLoad(int reason, const CFileInfo& file, int deck, HANDLE completion, int64_t v1 = 0, int64_t v2 = 0,
                int64_t v3 = 0);
  // Ends the thread (the wait dialog after 5 s, 30 s at most). 1, or 0
  // without a thread.
  int Stop();
  bool IsRunning() const { return m_pThread != nullptr; }

  struct Job;
  struct Shared;

 private:
  ISetupLoadTarget* m_pTarget;
  std::unique_ptr<OvOSAL::CMsgQueue> m_pQueue;
  COVJorvoThread* m_pThread = nullptr;
  HANDLE m_hStarted = nullptr;
};
