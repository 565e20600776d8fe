#include "conversion/dialogs/JobQueueInstall.h"

#include "app/AppSeams.h"
#include "app/SystemServices.h"
#include "config/ConfigurationManager.h"
#include "conversion/JobList.h"

namespace {

void RequestShutdown(int kind, int exitCode) { RequestWindowsShutdown(kind, false, exitCode); }

class CJobQueueEngine : public IAppEngine {
 public:
  BOOL Start(CRaradaDoApp&, HANDLE) override {
    // The configuration manager creates an empty file when there is none;
    // an empty file reads as an empty list.
    const OvOSAL::OvPath path = OvConfigurationManager::GetInstance()->GetUserFilePath(
        L"JobList.xml", OvConfigurationManager::ePrepareDefaultOrEmpty);
    m_path = static_cast<const wchar_t*>(path.ToString());
    CJob::SetShutdownRequest(&RequestShutdown);
    CJobList* list = CJobList::GetInstance();
    list->SetFilePath(m_path);
    list->StartWorker();
    return TRUE;
  }
  void Stop(CRaradaDoApp&) override {
    if (!CJobList::Exists()) return;
    CJobList* list = CJobList::GetInstance();
    list->StopWorker();
    list->Save(m_path);
    CJobList::DestroyInstance();
    CJob::SetShutdownRequest(nullptr);
  }

 private:
  CString m_path;
};

CJobQueueEngine g_engine;

}  // namespace

void InstallJobQueue() { SetAppEngine(EAppEngine::JobQueue, &g_engine); }

void RemoveJobQueue() {
  if (GetAppEngine(EAppEngine::JobQueue) == &g_engine) SetAppEngine(EAppEngine::JobQueue, nullptr);
}
