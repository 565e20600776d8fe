/*
 * Start saves a reference point for one path and HasChanged compares the disk with it: a file by
 * its stored status, a folder by a scan against the start time. The scan collects paths in two
 * lists, which the getters expose and which grow until Reset empties them. Start has to succeed
 * before HasChanged can give a meaningful answer.
 */
#include "media/FileMonitor.h"

#include "media/detail/OrvelFM.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/system/Time.h"

namespace {

// The cast comes before the shift because the high half has only 32 bits; halves 1 and 5 give
// 4294967301.
ULONGLONG Ticks(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

}  // namespace

int CFileMonitor::Start(const CFileInfo& record) {
  m_started = 0;
  if (record.GetPath().ToString().IsEmpty()) return 0;
  m_record.CopyFrom(&record);
  if (m_record.IsFolder()) {
    GetSystemTimeAsFileTime(&m_reference);
    m_started = 1;
  } else {
    m_started = CFile::GetStatus(m_record.GetPath().ToString(), m_status) ? 1 : 0;
  }
  return m_started;
}

BOOL CFileMonitor::HasChanged() {
  if (m_record.IsFolder()) return ScanFolder();
  CFileStatus now;
  // A file whose status cannot be read, such as a deleted one, is reported as unchanged.
  if (!CFile::GetStatus(m_record.GetPath().ToString(), now)) return FALSE;
  return now.m_size != m_status.m_size || now.m_ctime != m_status.m_ctime || now.m_mtime != m_status.m_mtime;
}

BOOL CFileMonitor::ScanFolder() {
  OvOSAL::OvString folder = m_record.GetPath().ToString();
  OvOSAL::OvPath::VerifyTrailingPathSeparator(folder);
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(folder + L"*", &data);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  bool added = false;
  do {
    const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    OvOSAL::OvString name(data.cFileName);
    // In a do loop, continue jumps to the condition, so the search still advances.
    if (isFolder && (name == L"." || name == L"..")) continue;
    OvOSAL::OvString full = folder + name;
    if (!isFolder && !media_detail::IsListedMediaFile(OvOSAL::OvPath(full))) continue;
    if (Ticks(data.ftCreationTime) > Ticks(m_reference)) {
      m_newEntries.push_back(full);
      added = true;
    }
    // Tested apart from the creation time, so an entry made and then written since the start lands
    // in both lists.
    if (Ticks(data.ftLastWriteTime) > Ticks(m_reference)) {
      m_changedEntries.push_back(full);
      added = true;
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return added ? TRUE : FALSE;
}

void CFileMonitor::Reset() {
  m_started = 0;
  m_record.Clear();
  m_reference = FILETIME{};
  m_newEntries.clear();
  m_changedEntries.clear();
}
