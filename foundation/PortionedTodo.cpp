#include "foundation/PortionedTodo.h"

#include <atomic>

#include "platform/mfc/ModuleState.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/system/Time.h"

namespace {
std::atomic<IWaitFeedbackUI*> g_ui{nullptr};
std::atomic<DWORD> g_guiThreadId{0};
std::atomic<DWORD> g_mainThreadId{0};

// The program's string table carries these texts; the German originals
// stand in while it is not loaded (a test program, a missing language library).
OvOSAL::OvString LoadText(UINT id, const wchar_t* fallback) {
  wchar_t buffer[512];
  const int length = LoadStringW(AfxGetResourceHandle(), id, buffer, 512);
  return OvOSAL::OvString(length > 0 ? buffer : fallback);
}
}  // namespace

IWaitFeedbackUI* SetWaitFeedbackUI(IWaitFeedbackUI* ui) { return g_ui.exchange(ui); }
IWaitFeedbackUI* GetWaitFeedbackUI() { return g_ui.load(); }
void SetGuiThreadId(DWORD threadId) { g_guiThreadId = threadId; }
DWORD GetGuiThreadId() { return g_guiThreadId.load(); }
void SetMainThreadId(DWORD threadId) { g_mainThreadId = threadId; }
DWORD GetMainThreadId() { return g_mainThreadId.load(); }

OvOSAL::OvString LoadWaitTitle(const wchar_t* suffix) {
  OvOSAL::OvString title = LoadText(IDS_WAIT_BACKGROUND_TITLE, L"Hintergrundaktivit\u00e4ten werden angehalten ...");
  if (suffix != nullptr) title += suffix;
  return title;
}

OvOSAL::OvString LoadWaitTimeoutWarning() {
  return LoadText(IDS_WAIT_TIMEOUT_WARNING,
                  L"Es konnten einige Hintergrundaktivit\u00e4ten nicht unterbrochen werden. Es ist "
                  L"empfehlenswert, das Programm neu zu starten, bevor Sie weiterarbeiten.");
}

CPortionedTodo::CPortionedTodo(DWORD timeout, DWORD feedbackDelay, int option)
    : m_dwTimeout(timeout),
      m_dwFeedbackDelay(feedbackDelay),
      m_nOption(option),
      m_dwStartTick(GetTickCount()),
      m_pFeedback(nullptr) {}

CPortionedTodo::~CPortionedTodo() {
  if (m_pFeedback != nullptr) {
    if (IWaitFeedbackUI* ui = GetWaitFeedbackUI()) ui->DestroyFeedback(m_pFeedback);
  }
}

DWORD CPortionedTodo::GetPercentage() {
  const DWORD elapsed = GetTickCount() - m_dwStartTick;
  const DWORD timeout = m_dwTimeout <= 1 ? 1 : m_dwTimeout;
  return elapsed * 100u / timeout;
}

void CPortionedTodo::OnTimeout() {
  if (IWaitFeedbackUI* ui = GetWaitFeedbackUI()) {
    ui->ShowTimeoutWarning(LoadWaitTimeoutWarning());
    m_bTimeoutReported = true;
  }
}

void CPortionedTodo::Run() {
  m_dwStartTick = GetTickCount();
  const DWORD self = GetCurrentThreadId();
  for (;;) {
    DoPortion();
    const DWORD elapsed = GetTickCount() - m_dwStartTick;
    IWaitFeedbackUI* ui = GetWaitFeedbackUI();
    if (m_dwFeedbackDelay != static_cast<DWORD>(-1) && elapsed > m_dwFeedbackDelay && ui != nullptr &&
        self == GetGuiThreadId()) {
      if (m_pFeedback == nullptr) {
        m_pFeedback = ui->ShowFeedback(m_strTitle, m_nOption, self == GetMainThreadId());
      } else if (ui->UpdateFeedback(m_pFeedback, GetPercentage())) {
        m_bCancelled = true;
        break;
      }
    }
    if (IsDone() || HasFailed()) break;
    if (elapsed > m_dwTimeout) break;
  }
  if (!IsDone() && GetTickCount() - m_dwStartTick > m_dwFeedbackDelay) OnTimeout();
  if (m_pFeedback != nullptr) {
    if (IWaitFeedbackUI* ui = GetWaitFeedbackUI()) ui->DestroyFeedback(m_pFeedback);
    m_pFeedback = nullptr;
  }
}

CWaitDlgForWaitableObject::CWaitDlgForWaitableObject(HANDLE handle, DWORD timeout, DWORD feedbackDelay, int option,
                                                     const OvOSAL::OvString& title)
    : CPortionedTodo(timeout, feedbackDelay, option), m_hHandle(handle) {
  SetTitle(title);
}

void CWaitDlgForWaitableObject::DoPortion() {
  if (m_bDone || m_bFailed) return;
  const DWORD result = WaitForSingleObject(m_hHandle, 5);
  if (result == WAIT_FAILED) {
    // A wait that failed is not a wait that ended: leave done clear, and do
    // not spin on the dead handle for the rest of the time-out.
    m_bFailed = true;
    return;
  }
  m_bDone = result != WAIT_TIMEOUT;
}
