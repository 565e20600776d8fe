/*
 * Walks a folder tree on a worker thread and adds up its folders, files and bytes. Start ends an
 * earlier scan, resets the totals and launches ThreadProc, which runs the recursive Count. The
 * totals are atomic because the worker adds to them while OnSynchronize reads them for the derived
 * class. m_bRunning is both the state that callers see and the stop signal that Count checks at
 * each entry.
 */
#include "foundation/AsyncGetFolderContent.h"

#include "foundation/OVThread.h"
#include "foundation/PortionedTodo.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/system/Time.h"

namespace {
constexpr DWORD kReportInterval = 250;
constexpr DWORD kStopBound = 30000;
}  // namespace

CAsyncGetFolderContent::CAsyncGetFolderContent()
    : m_pThread(nullptr),
      m_nTotalSize(0),
      m_bRunning(FALSE),
      m_nFolders(0),
      m_nFiles(0),
      m_dwLastReport(0),
      m_hThreadWait(nullptr) {}

CAsyncGetFolderContent::~CAsyncGetFolderContent() { Stop(); }

BOOL CAsyncGetFolderContent::Start(const wchar_t* folder) {
  Stop();
  if (m_hThreadWait != nullptr) return FALSE;  // the previous scan did not end
  // Raised only after the check above: any earlier, it would let a scan that Stop has just told to
  // end carry on.
  m_bRunning = TRUE;
  m_strFolder = folder != nullptr ? folder : L"";
  m_nTotalSize = 0;
  m_nFolders = 0;
  m_nFiles = 0;
  m_dwLastReport = GetTickCount();
  // Created suspended so that the handle copy and m_bAutoDelete are in place before the thread can
  // end and free its object. After ResumeThread that object may be gone, so Start doesn't touch it
  // again.
  m_pThread = COVJorvoThread::Create(&CAsyncGetFolderContent::ThreadProc, this, L"AsyncGetDirSizeThread", 0, 0,
                                     CREATE_SUSPENDED);
  if (m_pThread == nullptr) {
    m_bRunning = FALSE;
    return FALSE;
  }
  if (!DuplicateHandle(GetCurrentProcess(), m_pThread->m_hThread, GetCurrentProcess(), &m_hThreadWait, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    m_hThreadWait = nullptr;
  }
  m_pThread->m_bAutoDelete = TRUE;
  m_pThread->ResumeThread();
  return TRUE;
}

void CAsyncGetFolderContent::Stop() {
  m_bRunning = FALSE;
  if (m_hThreadWait != nullptr) {
    CWaitDlgForWaitableObject wait(m_hThreadWait, kStopBound, 5000, 50, LoadWaitTitle(nullptr));
    wait.Run();
    if (!wait.IsDone()) return;  // the thread still runs: keep the handle for the next Stop
    CloseHandle(m_hThreadWait);
    m_hThreadWait = nullptr;
  }
  m_pThread = nullptr;  // freed itself when it ended
}

UINT CAsyncGetFolderContent::ThreadProc(LPVOID self) {
  auto* scan = static_cast<CAsyncGetFolderContent*>(self);
  scan->Count(scan->m_strFolder);
  // A stopped scan gets here too, with the totals it had reached.
  scan->InvokeInGUIThread(TRUE);
  scan->m_bRunning = FALSE;
  return 0;
}

void CAsyncGetFolderContent::Count(const OvOSAL::OvString& folder) {
  OvOSAL::OvString pattern = folder;
  if (pattern.GetLength() > 0 && pattern[pattern.GetLength() - 1] != L'\\') pattern += L'\\';
  const OvOSAL::OvString prefix = pattern;
  pattern += L"*";
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!m_bRunning) break;
    // In a do-while loop `continue` jumps to the condition, so FindNextFileW still fetches the
    // next entry.
    if (wcscmp(data.cFileName, L".") == 0 || wcscmp(data.cFileName, L"..") == 0) continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ++m_nFolders;
      // Junctions and links are counted, not followed: they may loop.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        OvOSAL::OvString child = prefix;
        child += data.cFileName;
        Count(child);
      }
    } else {
      ++m_nFiles;
      // The high half is widened before the shift, which a 32-bit value couldn't take: high 1 and
      // low 5 make 4294967301 bytes.
      m_nTotalSize += (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    ReportIfDue();
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

void CAsyncGetFolderContent::ReportIfDue() {
  const DWORD now = GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x100 is 272
  // ms, so a report is due.
  if (now - m_dwLastReport < kReportInterval) return;
  m_dwLastReport = now;
  InvokeInGUIThread(FALSE);
}

void CAsyncGetFolderContent::OnSynchronize(DWORD final) {
  const ULONGLONG size = m_nTotalSize.load();
  OnFolderContent(static_cast<DWORD>(size & 0xFFFFFFFFu), static_cast<DWORD>(size >> 32), m_nFolders.load(),
                  m_nFiles.load(), final ? TRUE : FALSE);
}
