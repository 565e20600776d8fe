#pragma once
// How work reaches the interface thread: the application's GUI-thread call
// manager implements this once the main window exists. Without one nothing
// can be handed over: Post and Send answer false and the caller's work is
// not done (never done on the wrong thread instead).

#include <functional>

#include "platform/win32/base/Types.h"

class IGuiThreadCalls {
 public:
  virtual ~IGuiThreadCalls() = default;
  virtual bool IsGuiThread() = 0;
  // Queues the call to the interface thread; the caller does not wait.
  virtual bool Post(std::function<void()> call) = 0;
  // Runs the call on the interface thread and waits up to `timeoutMs`
  // (INFINITE waits without limit); runs it at once on that thread.
  virtual bool Send(std::function<void()> call, DWORD timeoutMs) = 0;
};

void SetGuiThreadCalls(IGuiThreadCalls* calls);  // not owned; null for none
IGuiThreadCalls* GetGuiThreadCalls();
