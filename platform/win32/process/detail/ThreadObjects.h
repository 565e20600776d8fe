#pragma once
// The kernel objects behind thread handles. Shared by the thread and the
// process code (a process's primary thread is a thread object too).

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/win32/base/Handles.h"

namespace sonvera::win32::detail {

// Lock order: an object's own mutex may be taken before WaitHubMutex(),
// never the other way round.
class ThreadBase : public Waitable {
 public:
  virtual DWORD ThreadId() const = 0;
  // The process the thread belongs to.
  virtual DWORD ProcessId() const = 0;
  enum class ExitState { Running, Ended, Unknown };
  // Unknown: the thread is gone but nothing recorded its exit code (a thread
  // this layer did not start, seen ending only through /proc).
  virtual ExitState ExitCode(DWORD& code) = 0;
  // Creation, exit, kernel and user times; false with the last error set.
  virtual bool Times(FILETIME& creation, FILETIME& exit, FILETIME& kernel, FILETIME& user);
  // Previous suspend count, or (DWORD)-1 with the last error set.
  virtual DWORD Resume();
  virtual DWORD Suspend();

  int Priority();
  bool SetPriority(int priority);

  std::wstring Name();
  // Keeps the full name and gives the system the first 15 bytes.
  bool SetName(const std::wstring& name);

 protected:
  // Applies a name to the system's view of the thread.
  virtual bool ApplySystemName(const std::string& shortName);

  std::mutex lock_;  // guards priority_ and name_
  int priority_ = 0;
  std::wstring name_;
};

// Truncates UTF-8 text to at most 15 bytes without splitting a character
// (the kernel keeps 16 bytes including the terminator).
std::string SystemThreadName(const std::wstring& name);

// The thread object for the calling thread: the one made by CreateThread,
// or one adopted for a thread started otherwise (the main thread, std::thread).
std::shared_ptr<ThreadBase> CurrentThreadObject();
// The object behind a handle or the pseudo handle; null with
// ERROR_INVALID_HANDLE when the handle is no thread.
std::shared_ptr<ThreadBase> ThreadFromHandle(HANDLE handle);
// The object for a thread id of this or another process; null when no such
// thread exists.
std::shared_ptr<ThreadBase> ThreadById(DWORD tid);

}  // namespace sonvera::win32::detail
