#pragma once
// The media model's way into the interface thread (IGuiThreadCalls) over a
// GUI-thread call manager: each function becomes one call of the manager's
// queue, run by its message window in posting order with the manager's
// other calls.

#include "media/GuiThreadCalls.h"

class COvAPCManagerGUIThread;

class CGUIThreadCallsAdapter : public IGuiThreadCalls {
 public:
  // Keeps a reference on the manager.
  explicit CGUIThreadCallsAdapter(COvAPCManagerGUIThread* manager);
  // Withdraws the functions still queued (they never run).
  ~CGUIThreadCallsAdapter() override;
  CGUIThreadCallsAdapter(const CGUIThreadCallsAdapter&) = delete;
  CGUIThreadCallsAdapter& operator=(const CGUIThreadCallsAdapter&) = delete;

  bool IsGuiThread() override;
  bool Post(std::function<void()> call) override;
  // A function that has not started when the time-out ends is withdrawn
  // (false) so that it never runs after the caller has gone on; one that
  // has started is waited for, since it may use the caller's data.
  bool Send(std::function<void()> call, DWORD timeoutMs) override;

 private:
  class CFunctionCall;
  COvAPCManagerGUIThread* m_pManager;
};
