/*
 * Wraps functions into calls of a GUI-thread call manager and reports whether they ran. Each call
 * names the adapter as its owner, which lets the destructor withdraw what is still queued. Post
 * returns without waiting, while Send waits for the function, or runs it directly when already on
 * the interface thread.
 */
#include "appgui/GUIThreadCallsAdapter.h"

#include <utility>

#include "appgui/OvAPCManagerGUIThread.h"
#include "platform/win32/process/Threads.h"

class CGUIThreadCallsAdapter::CFunctionCall : public COvAPCInvokationOpt<COvAPCInvokation::EInvokationFlagsX> {
 public:
  CFunctionCall(COvAPCManagerBase* manager, void* owner, std::function<void()> function, bool waitable)
      : COvAPCInvokationOpt(manager, owner, COvAPCInvokation::AllowNested, waitable), m_function(std::move(function)) {}
  void Execute() override {
    m_function();
    Finish();
  }

 private:
  std::function<void()> m_function;
};

CGUIThreadCallsAdapter::CGUIThreadCallsAdapter(COvAPCManagerGUIThread* manager) : m_pManager(manager) {
  m_pManager->AddRef();
}

CGUIThreadCallsAdapter::~CGUIThreadCallsAdapter() {
  m_pManager->RemoveInvokations(this);
  m_pManager->Release();
}

bool CGUIThreadCallsAdapter::IsGuiThread() {
  const DWORD thread = m_pManager->GetThreadId();
  return thread != 0 && thread == GetCurrentThreadId();
}

bool CGUIThreadCallsAdapter::Post(std::function<void()> call) {
  return m_pManager->PostInvokation(new CFunctionCall(m_pManager, this, std::move(call), false));
}

bool CGUIThreadCallsAdapter::Send(std::function<void()> call, DWORD timeoutMs) {
  // Waiting for the queue here would block the very thread that has to empty it.
  if (IsGuiThread()) {
    call();
    return true;
  }
  auto* posted = new CFunctionCall(m_pManager, this, std::move(call), true);
  posted->AddRef();  // ours, for the wait
  bool ran = false;
  if (m_pManager->PostInvokation(posted)) {
    ran = m_pManager->WaitForInvokation(posted, timeoutMs);
    // After a time-out, a call that can't be removed and isn't cancelled has already started, so
    // the wait goes on without a limit.
    if (!ran && !m_pManager->RemoveInvokation(posted) && !posted->IsCancelled())
      ran = m_pManager->WaitForInvokation(posted, INFINITE);  // taken: it runs now
  }
  posted->Release();
  return ran;
}
