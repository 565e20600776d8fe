#include "scanning/LibraryScanStart.h"

#include <mutex>

#include "media/FileInfo.h"
#include "scanning/MediaScanEngine.h"
#include "scanning/OrvelFM.h"

using OvOSAL::OvString;

namespace {
std::mutex g_lastDirLock;
OvString g_lastAddedDir;
}  // namespace

DWORD LibraryScanFlags(const SLibraryScanChoice& choice, bool dataShared) {
  DWORD flags = 0;
  if (choice.includeSubfolders) flags |= CMediaScanMessage2::soRecursive;
  if (choice.watch) flags |= CMediaScanMessage2::soWatchFolder;
  if (choice.shareForAllUsers && dataShared) flags |= CMediaScanMessage2::soShareFolder;
  flags |= CMediaScanMessage2::soAnalyse;
  if (choice.measureLoudness) flags |= CMediaScanMessage2::soLoudness;
  return flags;
}

OvString GetLastAddedDir() {
  std::lock_guard<std::mutex> guard(g_lastDirLock);
  return g_lastAddedDir;
}

bool QueueLibraryFolderScan(const SLibraryScanChoice& choice) {
  {
    std::lock_guard<std::mutex> guard(g_lastDirLock);
    g_lastAddedDir = choice.folder;
  }
  // Sharing is offered only where the data is shared between users, which
  // this installation does not do.
  const DWORD flags = LibraryScanFlags(choice, false);
  CMediaScanEngine2::SetLastScanFlags(flags);
  if (choice.folder.IsEmpty()) return false;
  CFileInfo record;
  if (!COrvelFM::GetInstance()->ReadFileInfoFromPath(choice.folder, record, 0) || record.GetFileType() != 25)
    return false;
  const OvString path = record.GetPath().ToString();
  TScanRef<CMSM_JobWithPath> job;
  if (flags & CMediaScanMessage2::soRecursive) {
    auto* walk = new CMSM_NewFolderCheck();
    walk->m_bViewLongPhaseText = true;
    walk->SetFlags(CMediaScanMessage2::mfNormalPriority);
    job = TScanRef<CMSM_JobWithPath>(walk, false);
  } else {
    job = TScanRef<CMSM_JobWithPath>(new CMSM_ReadNewFolder(), false);
  }
  job->SetPath(path.IsEmpty() ? choice.folder : path);
  job->SetOptions(flags | CMediaScanMessage2::soStoreAgain);
  CMediaScanEngine2* engine = nullptr;
  if (!CMediaScanEngine2::GetEngine(&engine)) return false;
  const bool queued = engine->AddMessage(job.Get(), true, false);
  engine->Release();
  return queued;
}
