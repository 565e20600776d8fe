#pragma once
// The collector of the library's messages during a tag write-back of
// several files: the program's batch collector (CMultiReq) behind the
// media model's IFileInfoMessages. The write-back's queued writes add to it
// from the thread pool, hence the lock; the summary is shown once when the
// last user lets it go. The application registers the maker with
// CWriteContentInfo::SetMessagesFactory.

#include <mutex>

#include "appgui/InformationDlg.h"
#include "media/FileInfoLibrary.h"

class CFileInfoMessagesJorvo : public IFileInfoMessages {
 public:
  void AddMessage(const wchar_t* text, UINT flags) override;
  bool GetAnswer(int id, int* answer) override;
  void SetAnswer(int id, int answer) override;

  // For CWriteContentInfo::SetMessagesFactory.
  static IFileInfoMessages* Create();

 private:
  std::mutex m_lock;
  CMultiReq m_collector;
};
