#include "appgui/OvAPCManagerGUIThread.h"

#include <algorithm>

#include "platform/mfc/AfxWin.h"

namespace {
std::atomic<COvAPCManagerGUIThread*> g_instance{nullptr};
constexpr UINT_PTR kRetryTimerId = 1;
}  // namespace

class COvAPCManagerGUIThread::CMessageWindow : public CWnd {
 public:
  explicit CMessageWindow(COvAPCManagerGUIThread* manager) : m_pManager(manager) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // A call that runs may release the manager's last reference (a
    // waitable call holds one); the manager lives until the walk ends, and
    // nothing here is touched after that release, which may delete this
    // window too.
    if (message == kDispatchMessage) {
      COvAPCManagerGUIThread* manager = m_pManager;
      manager->AddRef();
      manager->Dispatch();
      manager->Release();
      return 0;
    }
    if (message == WM_TIMER && wParam == kRetryTimerId) {
      COvAPCManagerGUIThread* manager = m_pManager;
      manager->AddRef();
      manager->OnRetryTimer();
      manager->Release();
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  COvAPCManagerGUIThread* m_pManager;
};

COvAPCManagerGUIThread::COvAPCManagerGUIThread()
    : m_nRetryTimer(0),
      m_pReferenceWindow(nullptr),
      m_bShutDown(false),
      m_dwThreadId(0),
      m_hWindow(nullptr),
      m_pWindow(nullptr) {}

COvAPCManagerGUIThread::~COvAPCManagerGUIThread() {
  if (!IsShutDown()) Shutdown();
  std::vector<COvAPCInvokation*> left;
  m_queueLock.Lock();
  left.swap(m_queue);
  m_queueLock.Unlock();
  CancelAll(left);
  delete m_pWindow;
}

COvAPCManagerGUIThread* COvAPCManagerGUIThread::Instance() {
  if (COvAPCManagerGUIThread* existing = g_instance.load()) return existing;
  auto* made = new COvAPCManagerGUIThread();
  made->AddRef();  // the holder's reference
  COvAPCManagerGUIThread* expected = nullptr;
  if (g_instance.compare_exchange_strong(expected, made)) return made;
  made->Release();  // another thread was first
  return expected;
}

void COvAPCManagerGUIThread::ReleaseInstance() {
  if (COvAPCManagerGUIThread* held = g_instance.exchange(nullptr)) held->Release();
}

BOOL COvAPCManagerGUIThread::CreateMessageWindow() {
  if (m_pWindow != nullptr) return FALSE;
  m_dwThreadId = GetCurrentThreadId();
  auto* window = new CMessageWindow(this);
  if (!window->CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD, 0, 0, 0, 0, HWND_MESSAGE, nullptr)) {
    delete window;
    return FALSE;
  }
  m_pWindow = window;
  OvOSAL::OvCriticalSectionLock lock(m_queueLock);
  m_hWindow = window->GetSafeHwnd();
  // Calls posted before the window existed would otherwise wait for the
  // next post to wake the window.
  if (!m_queue.empty()) PostMessageW(m_hWindow, kDispatchMessage, 0, 0);
  return TRUE;
}

HWND COvAPCManagerGUIThread::GetMessageWindowHandle() const {
  auto* self = const_cast<COvAPCManagerGUIThread*>(this);
  OvOSAL::OvCriticalSectionLock lock(self->m_queueLock);
  return m_hWindow;
}

int COvAPCManagerGUIThread::GetQueueLength() {
  OvOSAL::OvCriticalSectionLock lock(m_queueLock);
  return static_cast<int>(m_queue.size());
}

bool COvAPCManagerGUIThread::IsShutDown() {
  OvOSAL::OvCriticalSectionLock lock(m_queueLock);
  return m_bShutDown;
}

CWnd* COvAPCManagerGUIThread::SetReferenceWindow(CWnd* window) { return m_pReferenceWindow.exchange(window); }

bool COvAPCManagerGUIThread::IsQueuedLocked(COvAPCInvokation* call) const {
  return std::find(m_queue.begin(), m_queue.end(), call) != m_queue.end();
}

void COvAPCManagerGUIThread::CancelAll(std::vector<COvAPCInvokation*>& calls) {
  for (COvAPCInvokation* call : calls) {
    call->Cancel();
    call->Release();
  }
  calls.clear();
}

bool COvAPCManagerGUIThread::PostInvokation(COvAPCInvokation* call) {
  if (call == nullptr) return false;
  m_queueLock.Lock();
  if (m_bShutDown) {
    m_queueLock.Unlock();
    // A call nobody else holds goes at once.
    call->AddRef();
    call->Release();
    return false;
  }
  call->AddRef();  // the queue's reference
  m_queue.push_back(call);
  if (m_hWindow != nullptr && !PostMessageW(m_hWindow, kDispatchMessage, 0, 0)) {
    // The caller is told the call failed and cleans up after it: it must
    // not run later behind the caller's back. Nobody can have taken it yet,
    // the lock was held since it was queued.
    m_queue.pop_back();
    m_queueLock.Unlock();
    call->Cancel();
    call->Release();
    return false;
  }
  m_queueLock.Unlock();
  return true;
}

bool COvAPCManagerGUIThread::RemoveInvokation(COvAPCInvokation* call) {
  m_queueLock.Lock();
  auto it = std::find(m_queue.begin(), m_queue.end(), call);
  if (it == m_queue.end()) {
    m_queueLock.Unlock();
    return false;
  }
  m_queue.erase(it);
  m_queueLock.Unlock();
  call->Cancel();
  call->Release();
  return true;
}

int COvAPCManagerGUIThread::RemoveInvokations(void* owner) {
  std::vector<COvAPCInvokation*> removed;
  m_queueLock.Lock();
  for (auto it = m_queue.begin(); it != m_queue.end();) {
    if ((*it)->GetUserData() == owner) {
      removed.push_back(*it);
      it = m_queue.erase(it);
    } else {
      ++it;
    }
  }
  m_queueLock.Unlock();
  const int count = static_cast<int>(removed.size());
  CancelAll(removed);
  return count;
}

bool COvAPCManagerGUIThread::WaitForInvokation(COvAPCInvokation* call, DWORD timeout) {
  if (call == nullptr) return false;
  call->AddRef();  // the waiter holds the call (and its event) while it waits
  if (call->GetWaitEvent() == nullptr && !call->IsCompleted()) {
    OvOSAL::OvCriticalSectionLock lock(m_queueLock);
    // Only a queued call gets an event: the dispatcher and the withdrawers
    // take calls out under this lock, so they see the event once attached.
    if (call->GetWaitEvent() == nullptr && IsQueuedLocked(call)) {
      if (HANDLE event = GetEvent()) call->AttachWaitEvent(event, this);
    }
  }
  if (HANDLE event = call->GetWaitEvent()) {
    // Waited in slices: the event is auto-reset, so a second waiter of the
    // same call would otherwise miss the one signal.
    const DWORD start = GetTickCount();
    while (!call->IsCompleted()) {
      DWORD slice = 50;
      if (timeout != INFINITE) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= timeout) break;
        slice = std::min<DWORD>(slice, timeout - spent);
      }
      WaitForSingleObject(event, slice);
    }
  } else {
    // Running or already run: it is done within moments.
    for (DWORD i = 0; !call->IsCompleted() && (timeout == INFINITE || i < timeout); ++i) Sleep(1);
  }
  const bool ran = call->IsCompleted() && !call->IsCancelled();
  call->Release();
  return ran;
}

void COvAPCManagerGUIThread::Dispatch() {
  CWnd* reference = m_pReferenceWindow.load();
  const bool enabled = reference == nullptr || reference->GetSafeHwnd() == nullptr ||
                       IsWindowEnabled(reference->GetSafeHwnd());
  const bool captured = GetCapture() != nullptr;
  const bool nested = GetCurrentCall() != nullptr;
  size_t deferred = 0;
  size_t blocked = 0;
  for (;;) {
    COvAPCInvokation* taken = nullptr;
    m_queueLock.Lock();
    deferred = 0;
    blocked = 0;
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
      COvAPCInvokationOpt<Flags>* options = OptionsOf(*it);
      const unsigned flags = options != nullptr ? options->m_options : COvAPCInvokation::AllowNested;
      if ((!enabled && (flags & COvAPCInvokation::DeferWhileDisabled)) || (captured && (flags & COvAPCInvokation::DeferWhileCaptured))) {
        ++deferred;
        continue;
      }
      if (nested && !(flags & COvAPCInvokation::AllowNested)) {
        ++blocked;
        continue;
      }
      taken = *it;  // the queue's reference is now the dispatcher's
      m_queue.erase(it);
      break;
    }
    m_queueLock.Unlock();
    if (taken == nullptr) break;
    Run(taken);
    taken->Release();
  }
  UINT_PTR stopTimer = 0;
  m_queueLock.Lock();
  if (m_queue.size() <= deferred + blocked) {
    if (deferred == 0) {
      stopTimer = m_nRetryTimer;
      m_nRetryTimer = 0;
    } else if (m_hWindow != nullptr && m_nRetryTimer == 0) {
      m_nRetryTimer = SetTimer(m_hWindow, kRetryTimerId, kRetryMilliseconds, nullptr);
    }
  } else if (m_hWindow != nullptr) {
    PostMessageW(m_hWindow, kDispatchMessage, 0, 0);  // calls arrived meanwhile
  }
  HWND window = m_hWindow;
  m_queueLock.Unlock();
  if (stopTimer != 0 && window != nullptr) KillTimer(window, stopTimer);
}

void COvAPCManagerGUIThread::OnRetryTimer() {
  OvOSAL::OvCriticalSectionLock lock(m_queueLock);
  if (m_hWindow != nullptr) PostMessageW(m_hWindow, kDispatchMessage, 0, 0);
}

void COvAPCManagerGUIThread::Shutdown() {
  m_queueLock.Lock();
  m_bShutDown = true;
  const UINT_PTR timer = m_nRetryTimer;
  m_nRetryTimer = 0;
  HWND window = m_hWindow;
  m_hWindow = nullptr;
  m_queueLock.Unlock();
  if (timer != 0 && window != nullptr) KillTimer(window, timer);
  if (m_pWindow != nullptr && m_pWindow->GetSafeHwnd() != nullptr) m_pWindow->DestroyWindow();
  Dispatch();
  // What still may not run now never will (no window, no more posts):
  // withdrawn, so that nobody waits for it forever.
  std::vector<COvAPCInvokation*> left;
  m_queueLock.Lock();
  left.swap(m_queue);
  m_queueLock.Unlock();
  CancelAll(left);
}
