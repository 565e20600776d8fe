#pragma once
// The waiting dialogs: work done in portions (a 5 ms wait, one listener's
// step) until it is done or the time-out has passed, with a feedback dialog
// that appears on the GUI thread once the feedback delay has passed, and the
// warning of string 64635 when the wait gives up after that delay.
//
// The dialogs themselves belong to the window layer, which installs an
// IWaitFeedbackUI. Without it (no window layer, or not the GUI thread) the
// waiting is the same, only nothing is shown: no dialog pretends to have
// asked the user.

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class IWaitFeedbackUI {
 public:
  // Opens the feedback: a modal progress dialog when `modal` (the caller is
  // the application's main thread), else a modeless one. Returns a token for
  // the calls below, null when nothing could be shown.
  virtual void* ShowFeedback(const wchar_t* title, int option, bool modal) = 0;
  // Sets the percentage; true when the user cancelled the dialog.
  virtual bool UpdateFeedback(void* feedback, DWORD percentage) = 0;
  virtual void DestroyFeedback(void* feedback) = 0;
  // The program's message box with the warning icon.
  virtual void ShowTimeoutWarning(const wchar_t* text) = 0;

 protected:
  ~IWaitFeedbackUI() = default;
};
IWaitFeedbackUI* SetWaitFeedbackUI(IWaitFeedbackUI* ui);
IWaitFeedbackUI* GetWaitFeedbackUI();

// The id of the thread that runs the application's message loop (0 until
// the application sets it): feedback is shown only there.
void SetGuiThreadId(DWORD threadId);
DWORD GetGuiThreadId();
// The application's main thread: feedback there is a modal dialog.
void SetMainThreadId(DWORD threadId);
DWORD GetMainThreadId();

// String 64634 ("Hintergrundaktivitäten werden angehalten ...") followed by
// `suffix`; 64635 is the time-out warning.
constexpr UINT IDS_WAIT_BACKGROUND_TITLE = 64634;
constexpr UINT IDS_WAIT_TIMEOUT_WARNING = 64635;
OvOSAL::OvString LoadWaitTitle(const wchar_t* suffix);
OvOSAL::OvString LoadWaitTimeoutWarning();

class CPortionedTodo {
 public:
  // feedbackDelay (DWORD)-1: never any feedback, and no warning.
  CPortionedTodo(DWORD timeout, DWORD feedbackDelay, int option);
  virtual ~CPortionedTodo();
  CPortionedTodo(const CPortionedTodo&) = delete;
  CPortionedTodo& operator=(const CPortionedTodo&) = delete;

  // (milliseconds since the run began) * 100 / time-out, unsigned 32-bit,
  // a time-out of 0 or 1 taken as 1.
  virtual DWORD GetPercentage();
  virtual void DoPortion() = 0;
  virtual bool IsDone() = 0;
  // True when the work can't be done any more (a failed wait): the run ends
  // at once, not done.
  virtual bool HasFailed() { return false; }
  // The warning message box (when a UI is installed).
  virtual void OnTimeout();

  // Portions until done, cancelled by the user or past the time-out.
  void Run();
  void SetTitle(const OvOSAL::OvString& title) { m_strTitle = title; }
  bool WasCancelled() const { return m_bCancelled; }
  bool WasTimeoutReported() const { return m_bTimeoutReported; }

 protected:
  DWORD m_dwTimeout;
  DWORD m_dwFeedbackDelay;
  int m_nOption;
  OvOSAL::OvString m_strTitle;
  DWORD m_dwStartTick;
  void* m_pFeedback;
  bool m_bCancelled = false;
  bool m_bTimeoutReported = false;
};

// Waits for a handle in portions of 5 ms. A failed wait (a closed handle)
// counts as not done and is not retried.
class CWaitDlgForWaitableObject : public CPortionedTodo {
 public:
  CWaitDlgForWaitableObject(HANDLE handle, DWORD timeout, DWORD feedbackDelay, int option,
                            const OvOSAL::OvString& title);
  void DoPortion() override;
  bool IsDone() override { return m_bDone; }
  bool HasFailed() override { return m_bFailed; }

 private:
  HANDLE m_hHandle;
  bool m_bDone = false;
  bool m_bFailed = false;
};

// Waits for an object's Shutdown(5) to succeed (the thread pool's).
template <class T>
class CWaitDlgForShutdown : public CPortionedTodo {
 public:
  CWaitDlgForShutdown(T* object, DWORD timeout, DWORD feedbackDelay, int option, const OvOSAL::OvString& title)
      : CPortionedTodo(timeout, feedbackDelay, option), m_pObject(object) {
    SetTitle(title);
  }
  void DoPortion() override { m_bDone = m_pObject->Shutdown(5) != FALSE; }
  bool IsDone() override { return m_bDone; }

 private:
  T* m_pObject;
  bool m_bDone = false;
};
