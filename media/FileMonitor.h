#pragma once
// Remembers the state of one file or folder and tells later whether it
// changed: a file by its size, creation and modification times, a folder by
// the listed media files and sub-folders made or written since the watch
// began. The main window watches what the video engine shows while the
// program is in the background.

#include <vector>

#include "media/FileInfo.h"
#include "platform/mfc/File.h"
#include "platform/win32/kernel/Interlocked.h"

class CFileMonitor {
 public:
  CFileMonitor() = default;
  virtual ~CFileMonitor() = default;

  // Begins watching the record's file or folder: 0 when the record has no
  // path or the file's status cannot be read, else 1.
  int Start(const CFileInfo& record);
  BOOL HasChanged();
  // Lists the folder's entries made or written since the watch began (no
  // recursion); TRUE when it added any.
  BOOL ScanFolder();
  void Reset();

  const std::vector<OvOSAL::OvString>& GetNewEntries() const { return m_newEntries; }
  const std::vector<OvOSAL::OvString>& GetChangedEntries() const { return m_changedEntries; }

 private:
  CFileInfo m_record;
  int m_started = 0;
  CFileStatus m_status;
  FILETIME m_reference{};
  std::vector<OvOSAL::OvString> m_newEntries;
  std::vector<OvOSAL::OvString> m_changedEntries;
};

// The step a conversion job or a file copy runs for each file it produced.
class IFilePostProcess {
 public:
  virtual ~IFilePostProcess() = default;
  // Reserved; no caller uses it.
  virtual void Notify(int, int, void*) {}
  virtual void Process(const wchar_t* path, CFileInfo* record) = 0;
  LONG AddRef() { return InterlockedIncrement(&m_refs); }
  LONG Release() {
    LONG left = InterlockedDecrement(&m_refs);
    if (left == 0) delete this;
    return left;
  }

 private:
  volatile LONG m_refs = 0;
};
