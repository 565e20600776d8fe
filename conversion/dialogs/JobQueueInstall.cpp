#include "conversion/dialogs/JobQueueInstall.h"

#include "config/ConfigurationManager.h"
#include "conversion/JobList.h"

namespace {

// The path the list was read from and is saved to (GUI thread).
CString g_path;

}  // namespace

void StartJobQueue(CJob::ShutdownRequest request) {
  // The configuration manager creates an empty file when there is none;
  // an empty file reads as an empty list.
  const OvOSAL::OvPath path = OvConfigurationManager::GetInstance()->GetUserFilePath(
      L"JobList.xml", OvConfigurationManager::ePrepareDefaultOrEmpty);
  g_path = static_cast<const wchar_t*>(path.ToString());
  CJob::SetShutdownRequest(request);
  CJobList* list = CJobList::GetInstance();
  list->SetFilePath(g_path);
  list->StartWorker();
}

void StopJobQueue() {
  if (!CJobList::Exists()) return;
  CJobList* list = CJobList::GetInstance();
  list->StopWorker();
  list->Save(g_path);
  CJobList::DestroyInstance();
  CJob::SetShutdownRequest(nullptr);
}
