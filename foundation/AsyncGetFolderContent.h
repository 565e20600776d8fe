#pragma once
// Totals the size of a folder tree on a thread of its own
// ("AsyncGetDirSizeThread") and reports the running totals to the GUI
// thread: about every 250 ms while it counts, and once more at the end with
// the final flag. Reports go through the GUI thread's call manager
// (CThreadSynchronizer); the derived class receives them in OnFolderContent.

#include <atomic>

#include "foundation/OvString.h"
#include "foundation/ThreadSynchronizer.h"
#include "platform/win32/base/Types.h"

class COVJorvoThread;

class CAsyncGetFolderContent : public CThreadSynchronizer {
 public:
  CAsyncGetFolderContent();
  ~CAsyncGetFolderContent() override;

  // Stops a scan that runs, then counts `folder` (a Windows path) afresh.
  // FALSE when the thread can't be made.
  BOOL Start(const wchar_t* folder);
  // Ends the scan and waits for its thread: a scan checks between two
  // entries, so this is quick; the wait is bounded (30000 ms, under the
  // waiting dialog) so that a hanging file system can't freeze the GUI thread.
  void Stop();
  BOOL IsRunning() const { return m_bRunning.load(); }

 protected:
  // On the GUI thread: the totals so far; `final` after the last entry.
  virtual void OnFolderContent(DWORD sizeLow, DWORD sizeHigh, DWORD folders, DWORD files, BOOL final) = 0;
  void OnSynchronize(DWORD final) override;

 private:
  static UINT ThreadProc(LPVOID self);
  void Count(const OvOSAL::OvString& folder);
  void ReportIfDue();

  COVJorvoThread* m_pThread;
  std::atomic<ULONGLONG> m_nTotalSize;
  OvOSAL::OvString m_strFolder;
  std::atomic<BOOL> m_bRunning;
  std::atomic<DWORD> m_nFolders;
  std::atomic<DWORD> m_nFiles;
  DWORD m_dwLastReport;
  // The thread object frees itself when the scan ends; the wait uses a
  // handle of our own, valid until Stop has seen the thread end.
  HANDLE m_hThreadWait;
};
