/*
 * Plugs the job queue into the application's JobQueue engine slot and passes its shutdown requests
 * on to RequestWindowsShutdown.
 */
#include "app/JobQueueHost.h"

#include "app/AppSeams.h"
#include "app/SystemServices.h"
#include "conversion/dialogs/JobQueueInstall.h"

namespace {

void RequestShutdown(int kind, int exitCode) { RequestWindowsShutdown(kind, false, exitCode); }

class CJobQueueEngine : public IAppEngine {
 public:
  BOOL Start(CRaradaDoApp&, HANDLE) override {
    StartJobQueue(&RequestShutdown);
    return TRUE;
  }
  void Stop(CRaradaDoApp&) override { StopJobQueue(); }
};

CJobQueueEngine g_engine;

}  // namespace

void InstallJobQueue() { SetAppEngine(EAppEngine::JobQueue, &g_engine); }

void RemoveJobQueue() {
  // Clears the slot only while it still holds this engine; one set by others stays.
  if (GetAppEngine(EAppEngine::JobQueue) == &g_engine) SetAppEngine(EAppEngine::JobQueue, nullptr);
}
