#include "maintenance/LibraryAnalysisHost.h"

#include "maintenance/DatabaseHandler.h"
#include "maintenance/DuplicateFinder.h"
#include "media/FileInfo.h"
#include "playlists/KavrelAnalyseSelection.h"
#include "playlists/KavrelParameters.h"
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
  // The title's track leaves the analysis with the next flush.
  void QueueKey(ULONGLONG key) override { CKavrelPlextonImpl::QueueTrackRemoval(key); }
  // Taking the running analysis processes the queued keys (one that does
  // not run is not started for it); its store has no optimisation of its
  // own here, so the optimisation itself is refused.
  bool Optimize() override {
    if (!CKavrelPlextonImpl::IsAlive()) return false;
    CKavrelPlextonLock lock(CKavrelPlextonImpl::kModeNormal);
    return false;
  }
};

CProgramAnalysisMarksHost g_host;

// The duplicate finder's similar sound over the same analysis.
class CProgramDoubletSimilarity : public IDoubletSimilarity {
 public:
  void* Lock() override {
    auto* lock = new CKavrelPlextonLock(CKavrelPlextonImpl::kModeNormal);
    if (lock->Get() != nullptr) return lock;
    delete lock;
    return nullptr;
  }
  void Unlock(void* lock) override { delete static_cast<CKavrelPlextonLock*>(lock); }
  ULONGLONG GetSongKey(CFileInfo& file) override {
    ULONGLONG key = 0;
    CDatabaseHandler::GetInstance().GetKavrelAnalysis(file, key);
    return key;
  }
  int AnalyseForSimilarity(CFileInfo& file, DWORD flags) override {
    const int result = CKavrelAnalysisQueue::AnalyseFile(file, flags);
    // Read the state again: the analysis wrote it.
    if (result == 0) file.SetAnalysisState(0);
    return result;
  }
  bool FindSimilar(void* lock, CFileInfo& file, ULONGLONG songKey, int answers, float minimum,
                   std::vector<ULONGLONG>& keys) override {
    auto* guard = static_cast<CKavrelPlextonLock*>(lock);
    if (guard == nullptr || guard->Get() == nullptr) return false;
    CKavrelParameters2* parameters = new CKavrelParameters2;
    parameters->AddRef();
    parameters->SetCount(answers);
    parameters->SetThreshold(minimum);
    TKavrelRespondList results;
    const bool found = (*guard)->FindSimilar(&file, *parameters, results, nullptr, songKey, nullptr);
    for (CKavrelRespond2* respond : results) {
      keys.push_back(respond->GetTuid());
      respond->Release();
    }
    parameters->Release();
    return found;
  }
};

CProgramDoubletSimilarity g_similarity;

}  // namespace

void InstallLibraryAnalysisHost() {
  CDatabaseHandler::SetAnalysisMarksHost(&g_host);
  SetDoubletSimilarity(&g_similarity);
}

void RemoveLibraryAnalysisHost() {
  SetDoubletSimilarity(nullptr);
  CDatabaseHandler::SetAnalysisMarksHost(nullptr);
}
