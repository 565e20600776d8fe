#include "scanning/LibraryScanStart.h"

#include "config/SettingsLibrary.h"
#include "media/FileInfo.h"
#include "scanning/MediaScanEngine.h"
#include "scanning/OrvelFM.h"
#include "scanning/WatchFolders.h"

using OvOSAL::OvString;

DWORD LibraryScanFlags(const SLibraryScanChoice& choice, bool dataShared) {
  DWORD flags = 0;
  if (choice.includeSubfolders) flags |= CMediaScanMessage2::soRecursive;
  if (choice.watch) flags |= CMediaScanMessage2::soWatchFolder;
  if (choice.shareForAllUsers && dataShared) flags |= CMediaScanMessage2::soShareFolder;
  flags |= CMediaScanMessage2::soAnalyse;
  if (choice.measureLoudness) flags |= CMediaScanMessage2::soLoudness;
  return flags;
}

OvString GetLastAddedDir() { return OvString(static_cast<const wchar_t*>(g_regOVDBA_LastAddedDir)); }

void ApplyScanSettingsToEngine() {
  // Before the settings are loaded the enumeration holds 0, which is no
  // choice; the engine keeps its default then.
  if (const DWORD flags = static_cast<DWORD>(g_regOVDBA_LastScanFlags.m_Value); flags != 0)
    CMediaScanEngine2::SetLastScanFlags(flags);
  CMediaScanEngine2::SetScanAfterImport(g_regLirum_ScanAfterImport != FALSE);
}

TScanRef<CMSM_JobWithPath> MakeLibraryScanJob(const OvString& path, DWORD flags) {
  TScanRef<CMSM_JobWithPath> job;
  if (flags & CMediaScanMessage2::soRecursive) {
    auto* walk = new CMSM_NewFolderCheck();
    walk->m_bViewLongPhaseText = true;
    walk->SetFlags(CMediaScanMessage2::mfNormalPriority);
    job = TScanRef<CMSM_JobWithPath>(walk, false);
  } else {
    job = TScanRef<CMSM_JobWithPath>(new CMSM_ReadNewFolder(), false);
  }
  job->SetPath(path);
  job->SetOptions(flags | CMediaScanMessage2::soStoreAgain);
  return job;
}

bool QueueLibraryFolderScan(const SLibraryScanChoice& choice) {
  g_regOVDBA_LastAddedDir = static_cast<const wchar_t*>(choice.folder);
  // Sharing is offered only where the data is shared between users, which
  // this installation does not do.
  const DWORD flags = LibraryScanFlags(choice, false);
  if (static_cast<DWORD>(g_regOVDBA_LastScanFlags.m_Value) != flags) {
    g_regOVDBA_LastScanFlags = static_cast<EMediaScanOpts>(flags);
    g_regOVDBA_LastScanFlags.FireChanged(&g_regOVDBA_LastScanFlags);
  }
  CMediaScanEngine2::SetLastScanFlags(flags);
  if (choice.folder.IsEmpty()) return false;
  CFileInfo record;
  if (!COrvelFM::GetInstance()->ReadFileInfoFromPath(choice.folder, record, 0) || record.GetFileType() != CFileInfo::eTypeFolder)
    return false;
  OvString path = record.GetPath().ToString();
  if (path.IsEmpty()) path = choice.folder;
  if (flags & CMediaScanMessage2::soWatchFolder) {
    // The mark is the library's; the running watch learns of the folder at
    // once, so that what arrives from now on is read without a new start.
    CWatchFolderMonitor& monitor = CWatchFolderMonitor::GetInstance();
    if (monitor.MarkWatched(path, true) == 0) monitor.Watch(path);
  }
  TScanRef<CMSM_JobWithPath> job = MakeLibraryScanJob(path, flags);
  CMediaScanEngine2* engine = nullptr;
  if (!CMediaScanEngine2::GetEngine(&engine)) return false;
  const bool queued = engine->AddMessage(job.Get(), true, false);
  engine->Release();
  return queued;
}
