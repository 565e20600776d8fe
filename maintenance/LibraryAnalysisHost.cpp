#include "maintenance/LibraryAnalysisHost.h"

#include "maintenance/DatabaseHandler.h"
#include "media/FileInfo.h"
#include "playlists/KavrelPlexton.h"

namespace {

class CProgramAnalysisMarksHost : public CDatabaseHandler::IAnalysisMarksHost {
 public:
  void* Lock() override { return new CKavrelPlextonLock(CKavrelPlextonImpl::kModeNormal); }
  void Unlock(void* lock) override { delete static_cast<CKavrelPlextonLock*>(lock); }
  // The analysis takes the title's song key for processing.
  void QueueForAnalysis(CFileInfo& record) override { CKavrelPlextonImpl::QueueFileForAnalysis(record); }
  bool QueueAnalysisJob(const wchar_t* path, CMediaScanEngineCallback* callback) override {
    return CDatabaseHandler::QueueScanAnalysisJob(path, callback);
  }
};

CProgramAnalysisMarksHost g_host;

}  // namespace

void InstallLibraryAnalysisHost() { CDatabaseHandler::SetAnalysisMarksHost(&g_host); }
void RemoveLibraryAnalysisHost() { CDatabaseHandler::SetAnalysisMarksHost(nullptr); }
