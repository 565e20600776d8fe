/*
 * Compares the library's analysed file ids with the tracks in the analysis session, and hands the
 * record of a removed file to the analysis service.
 */
#include "app/ObsoleteAnalyses.h"

#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "platform/plexton/Plexton.h"
#include "playlists/KavrelPlexton.h"
#include "playlists/PLGenLibrary.h"

int CountObsoleteAnalyses(std::vector<int>* fileIds) {
  // Cleared before the first return, so a result of -1 comes with an empty list.
  if (fileIds != nullptr) fileIds->clear();
  // The library first: the service's lock is not held over a query.
  std::vector<int> analysed;
  CPLGenLibrary library;
  if (!library.ReadAnalysedFileIds(analysed)) return -1;
  CKavrelPlextonLock service;
  if (service.Get() == nullptr || service->GetSession() == nullptr) return -1;
  IPlextonSession* session = service->GetSession();
  int count = 0;
  for (int id : analysed) {
    // The 64-bit track id goes to the session in halves, the low 32 bits first.
    const ULONGLONG tuid = CKavrelPlextonImpl::FileIdToTuid(static_cast<DWORD>(id));
    // Every result but S_OK counts as obsolete.
    if (session->CheckTrack(static_cast<ULONG>(tuid), static_cast<ULONG>(tuid >> 32)) == S_OK) continue;
    ++count;
    if (fileIds != nullptr) fileIds->push_back(id);
  }
  return count;
}

void ForgetRemovedFileAnalysis(const wchar_t* path) {
  IFileInfoLibrary* library = GetFileInfoLibrary();
  if (path == nullptr || *path == 0 || library == nullptr || !library->IsOpen()) return;
  CFileInfo record;
  if (!library->ReadFileInfo(path, record)) return;
  CKavrelPlextonImpl::QueueFileForAnalysis(record);
}
