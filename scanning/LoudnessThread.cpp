/*
 * Request turns a record into a queue element; ThreadProc takes the elements one at a time,
 * measures, gives the record back and posts the message. A stop travels through the same queue as
 * an element of its own.
 */
#include "scanning/LoudnessThread.h"

#include "foundation/MsgQueue.h"
#include "media/FileInfo.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/user/Messages.h"
#include "scanning/OrvelFM.h"

CGetFileRMSThread::CGetFileRMSThread(COrvelFM* manager)
    : CJorvoThread(128, static_cast<int>(sizeof(Element)), &CGetFileRMSThread::ThreadProc, L"GetFileRMSThread"),
      m_pManager(manager) {}

CGetFileRMSThread::~CGetFileRMSThread() {
  Stop();
  // The stop element comes after every request queued before it, so the
  // thread has measured them all when it ends.
  JoinAbandoned();
}

bool CGetFileRMSThread::Request(CFileInfo* record, WPARAM value, HANDLE stopEvent, HWND window) {
  if (record == nullptr || record->GetPath().IsEmpty()) return false;
  // The reference is taken before the post, because the thread may already have released the
  // record when Post returns. A refused post gives it back here.
  record->AddRef();
  Element element{eMeasure, record, value, window, stopEvent, m_pManager};
  if (GetQueue().Post(&element)) return true;
  record->Release();
  return false;
}

void CGetFileRMSThread::RequestStop() {
  Element element{eStop, nullptr, 0, nullptr, nullptr, nullptr};
  GetQueue().Post(&element);
}

UINT CGetFileRMSThread::ThreadProc(LPVOID startRecord) {
  auto* start = static_cast<CJorvoThreadStartRecord*>(startRecord);
  OvOSAL::CMsgQueue* queue = start->m_pQueue;
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  // The start record is not touched after this signal; the queue pointer was read before it.
  SetEvent(start->m_hStartEvent);
  for (;;) {
    Element element{};
    if (!queue->Get(&element)) break;
    if (element.kind == eStop) break;
    if (element.kind != eMeasure) continue;
    COrvelFM* manager = element.manager != nullptr ? element.manager : COrvelFM::GetInstance();
    manager->MeasureLoudness(element.record, element.stopEvent, nullptr);
    element.record->Release();
    // Posted whatever the measurement gave, so it says that the file was dealt with, not that a
    // result exists.
    if (element.window != nullptr) PostMessageW(element.window, kDoneMessage, element.value, 0);
  }
  return 0;
}
