#pragma once
// CGetFileRMSThread: measures the loudness of media files in the background,
// one after another, at below-normal priority, and tells the requesting
// window (message 1370 with the request's value) when a file is done. The
// measurement is the file-system manager's MeasureLoudness.

#include "appgui/WorkerThread.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class COrvelFM;

class CGetFileRMSThread : public CJorvoThread {
 public:
  static constexpr UINT kDoneMessage = 1370;  // WM_USER + 346
  enum EKind : int32_t { eStop = 0, eMeasure = 1 };
  struct Element {
    int32_t kind;
    CFileInfo* record;  // referenced while queued
    WPARAM value;
    HWND window;
    HANDLE stopEvent;
    COrvelFM* manager;
  };

  explicit CGetFileRMSThread(COrvelFM* manager);
  ~CGetFileRMSThread() override;

  // Ignored for a null record or one with an empty path; false then or when
  // the queue refused it.
  bool Request(CFileInfo* record, WPARAM value, HANDLE stopEvent, HWND window);
  void RequestStop() override;

 private:
  static UINT ThreadProc(LPVOID startRecord);
  COrvelFM* m_pManager;
};
