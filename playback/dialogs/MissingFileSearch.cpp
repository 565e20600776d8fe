/*
 * Searches folders for a file's name on a second thread and hands what it finds to the owner
 * through a queue. Start derives the name and the root and launches the thread; SearchFolder then
 * goes down into the root's subfolders and afterwards climbs parent by parent. Queue appends under
 * m_lock and then calls OnMessageQueued, and the owner collects the batch with TakeMessages. The
 * atomic running flag is how Stop ends the recursion, and Stop has to come before another Start.
 */
#include "playback/dialogs/MissingFileSearch.h"

#include "foundation/OVThread.h"
#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/kernel/Wait.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/system/Time.h"

namespace {

constexpr DWORD kProgressEveryMs = 50;

bool IsDriveRoot(const std::wstring& folder) { return folder.size() <= 3 && folder.size() >= 2 && folder[1] == L':'; }

// "C:\a\b" → "C:\a"; "C:\a" → "C:\"; a root has no parent.
std::wstring ParentOf(const std::wstring& folder) {
  // "C:" and "C:\" both count as roots, which is what ends every climb on a drive.
  if (IsDriveRoot(folder)) return std::wstring();
  const size_t at = folder.find_last_of(L'\\');
  if (at == std::wstring::npos) return std::wstring();
  if (at == 2 && folder[1] == L':') return folder.substr(0, 3);
  if (at == 0) return std::wstring();
  return folder.substr(0, at);
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  // The text must match what ParentOf yields: a doubled separator after "C:\" would defeat the
  // comparison with the excluded folder.
  if (!folder.empty() && folder.back() == L'\\') return folder + name;
  return folder + L"\\" + name;
}

bool FolderExists(const std::wstring& folder) {
  WIN32_FIND_DATAW data{};
  // Listing "folder\*" also fails for a plain file of that name, so a file does not pass as a
  // folder.
  HANDLE find = FindFirstFileW(Join(folder, L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return OvOSAL::OvString(a.c_str()).CompareNoCase(b.c_str()) == 0;
}

}  // namespace

CMissingFileSearch::~CMissingFileSearch() { Stop(); }

std::wstring CMissingFileSearch::FirstExistingFolder(std::wstring folder) {
  while (!folder.empty() && folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  while (!folder.empty()) {
    if (FolderExists(folder)) return folder;
    folder = ParentOf(folder);
  }
  return folder;
}

bool CMissingFileSearch::Start(const std::wstring& missingPath) {
  // The thread object outlives the search itself and is released in Stop.
  if (m_pThread != nullptr) return false;
  const size_t at = missingPath.find_last_of(L'\\');
  m_name = at == std::wstring::npos ? missingPath : missingPath.substr(at + 1);
  if (m_name.empty()) return false;
  std::wstring folder = at == std::wstring::npos ? std::wstring() : missingPath.substr(0, at);
  // "C:\x.mak" is cut to "C:", which Windows reads as the drive's current folder; the separator
  // makes it the root.
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
  m_root = FirstExistingFolder(folder);
  if (m_root.empty()) m_root = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eMyDocuments).ToString());
  while (m_root.size() > 3 && m_root.back() == L'\\') m_root.pop_back();
  ULARGE_INTEGER free{}, total{}, totalFree{};
  // The comparison keeps the unsigned subtraction from wrapping; a failed query gives 0.
  m_nUsed = GetDiskFreeSpaceExW(m_root.c_str(), &free, &total, &totalFree) && total.QuadPart >= totalFree.QuadPart
                ? total.QuadPart - totalFree.QuadPart
                : 0;
  m_nScanned = 0;
  // Set before the thread runs, because SearchFolder leaves its loop as soon as the flag is false.
  m_bRunning = true;
  m_nLastProgress = GetTickCount();
  m_pThread = COVJorvoThread::Create(&CMissingFileSearch::ThreadProc, this,
                                     L"MissingFileDlgThread", 0, 0, CREATE_SUSPENDED);
  if (m_pThread == nullptr) {
    m_bRunning = false;
    return false;
  }
  m_pThread->ResumeThread();
  return true;
}

void CMissingFileSearch::Stop() {
  m_bRunning = false;
  if (m_pThread == nullptr) return;
  // The flag is cleared first, so the thread leaves at its next entry. An OnMessageQueued that
  // waited for the caller of Stop would block both.
  WaitForSingleObject(m_pThread->m_hThread, INFINITE);
  delete m_pThread;
  m_pThread = nullptr;
}

std::vector<CMissingFileSearch::Message> CMissingFileSearch::TakeMessages() {
  std::lock_guard<std::mutex> hold(m_lock);
  std::vector<Message> out;
  out.swap(m_messages);
  return out;
}

unsigned int CMissingFileSearch::ThreadProc(void* self) {
  static_cast<CMissingFileSearch*>(self)->Run();
  return 0;
}

void CMissingFileSearch::Run() {
  // ":" names no folder: the first pass excludes nothing and then widens.
  SearchFolder(m_root, L":");
  // Queued after a stopped search too, since SearchFolder simply returns.
  Queue(Message::eFinished, std::wstring());
}

void CMissingFileSearch::SearchFolder(const std::wstring& folder, const std::wstring& excluded) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(Join(folder, L"*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!m_bRunning.load()) break;
      const std::wstring name = data.cFileName;
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        m_nScanned += (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        if (SameIgnoringCase(name, m_name)) Queue(Message::eMatch, Join(folder, name));
        continue;
      }
      if (name == L"." || name == L"..") continue;
      // Links and junctions can point back to a parent and would make the descent endless.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
      const std::wstring sub = Join(folder, name);
      if (sub == excluded) continue;
      // The empty exclusion keeps subfolders from climbing on their own.
      SearchFolder(sub, std::wstring());
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  if (GetTickCount() - m_nLastProgress > kProgressEveryMs) {
    m_nLastProgress = GetTickCount();
    Queue(Message::eProgress, folder);
  }
  if (!excluded.empty() && m_bRunning.load()) {
    const std::wstring parent = ParentOf(folder);
    if (!parent.empty()) SearchFolder(parent, folder);
  }
}

void CMissingFileSearch::Queue(Message::EKind kind, const std::wstring& path) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_messages.push_back(Message{kind, path, m_nScanned.load()});
  }
  // Called after the lock is released, so an override may call TakeMessages without deadlock.
  OnMessageQueued();
}
