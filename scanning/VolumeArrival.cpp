/*
 * Takes a newly arrived volume from the system's broadcast to the library's question and, for a
 * share, on to a scan. The window procedure turns a broadcast into drive numbers and queues them
 * under m_lock; one worker thread takes them out in order, describes the volume, searches it for
 * music and asks the host. m_changed serves both directions: new work or a stop for the worker,
 * finished work for a waiting caller. Start and Stop belong on the same thread, because a window
 * can be destroyed only by the thread that created it.
 */
#include "scanning/VolumeArrival.h"

#include <chrono>
#include <cwchar>
#include <vector>

#include "foundation/TextCase.h"
#include "media/FileTypes.h"
#include "platform/mpr/WNet.h"
#include "platform/win32/Windows.h"
#include "platform/win32/user/WinUser.h"
#include "platform/win32/system/Dbt.h"
#include "scanning/MediaScanEngine.h"

namespace {

constexpr const wchar_t* kReceiverClass = L"SonveraVolumeArrivals";

bool DefaultScanStarter(const wchar_t* root) {
  CMediaScanEngine2* engine = nullptr;
  if (!CMediaScanEngine2::GetEngine(&engine) || engine == nullptr) return false;
  const bool queued = engine->AddPathJob(root, CMediaScanEngine2::ImportOptions());
  engine->Release();
  return queued;
}

// Atomic because the setters may swap these pointers on one thread while the worker loads them on
// its own.
std::atomic<CVolumeArrivalWorker::ScanStarter> g_scanStarter{&DefaultScanStarter};
std::atomic<CVolumeArrivalWorker::OutcomeNotice> g_outcomeNotice{nullptr};

LRESULT CALLBACK ReceiverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DEVICECHANGE) {
    // lParam is a pointer only for some device events, so nothing is read through it until wParam
    // and the null test have passed. The device type is checked before the cast to the volume
    // layout, as other types carry other fields.
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    if (wParam == DBT_DEVICEARRIVAL && header != nullptr && header->dbch_devicetype == DBT_DEVTYP_VOLUME) {
      // The record is the sender's: only read during the call.
      const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam);
      // One broadcast can name several drives, one bit each: a mask of 0x18 has bits 3 and 4 set
      // and queues D and E, both with the same flags.
      for (int drive = 0; drive < 26; ++drive)
        if ((volume->dbcv_unitmask & (1u << drive)) != 0)
          CVolumeArrivalWorker::GetInstance().OnVolumeArrived(drive, volume->dbcv_flags);
    }
    // TRUE also grants the device events that ask for permission, such as a removal query.
    return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Drive 4 gives "E:\". The volume calls below need the trailing backslash.
std::wstring RootOf(int drive) { return {static_cast<wchar_t>(L'A' + drive), L':', L'\\'}; }

// The last dot decides, so "a.b.mp3" is looked up as ".mp3", dot included. A name without a dot or
// ending in one is no music.
bool IsMusicName(const wchar_t* name) {
  const wchar_t* dot = std::wcsrchr(name, L'.');
  if (dot == nullptr || dot[1] == 0) return false;
  if (sonvera::text::EqualsNoCase(dot, L".cda")) return false;
  const scanning::FileTypeRow* row = scanning::FindFileTypeRow(dot);
  return row != nullptr && scanning::IsHandledRow(*row) && row->audioBearing != 0;
}

}  // namespace

CVolumeArrivalWorker& CVolumeArrivalWorker::GetInstance() {
  static CVolumeArrivalWorker* worker = new CVolumeArrivalWorker;  // lives to the process's end
  return *worker;
}

CVolumeArrivalWorker::ScanStarter CVolumeArrivalWorker::SetScanStarter(ScanStarter starter) {
  // Null brings the default back, so the stored pointer is never null and Handle calls it
  // untested. The outcome notice may be null and is tested before its call.
  return g_scanStarter.exchange(starter != nullptr ? starter : &DefaultScanStarter);
}

CVolumeArrivalWorker::OutcomeNotice CVolumeArrivalWorker::SetOutcomeNotice(OutcomeNotice notice) {
  return g_outcomeNotice.exchange(notice);
}

bool CVolumeArrivalWorker::Start(IVolumeArrivalHost* host) {
  if (host == nullptr || IsRunning()) return false;
  // The class is registered once per process and the result kept; registering the same name again
  // on a restart would fail.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &ReceiverProc;
    wc.lpszClassName = kReceiverClass;
    return RegisterClassW(&wc) != 0;
  }();
  if (!registered) return false;
  // Top-level (the broadcasts reach top-level windows only), never shown.
  m_window = CreateWindowExW(WS_EX_TOOLWINDOW, kReceiverClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             nullptr, nullptr);
  if (m_window == nullptr) return false;
  // Host and stop flag are set before the thread exists, because Run reads them from its first
  // step on. Arrivals before that point are dropped, as IsRunning is still false.
  m_host = host;
  m_stop = false;
  m_thread = std::thread([this] { Run(); });
  return true;
}

void CVolumeArrivalWorker::Stop() {
  // The window goes first, so that no further broadcast is received while the worker ends. A
  // second Stop finds a null window and no joinable thread and does nothing.
  if (m_window != nullptr) {
    DestroyWindow(m_window);
    m_window = nullptr;
  }
  if (!IsRunning()) return;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Set under the lock so that the worker cannot test its condition, miss the change and then
    // sleep through the wake-up. Arrivals still queued are discarded; a question in progress sees
    // the flag through the pointer Handle passes on.
    m_stop = true;
    m_queue.clear();
  }
  // notify_all, since the worker and the callers of WaitUntilIdle sleep on the same condition
  // variable and a single wake-up could reach the wrong one.
  m_changed.notify_all();
  m_thread.join();
  m_host = nullptr;
}

void CVolumeArrivalWorker::OnVolumeArrived(int drive, WORD flags) {
  if (drive < 0 || drive > 25) return;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_stop || !IsRunning()) return;
    m_queue.emplace_back(drive, flags);
  }
  m_changed.notify_all();
}

bool CVolumeArrivalWorker::WaitUntilIdle(DWORD timeoutMs) {
  std::unique_lock<std::mutex> hold(m_lock);
  return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                            [this] { return m_queue.empty() && !m_busy; });
}

void CVolumeArrivalWorker::Run() {
  std::unique_lock<std::mutex> hold(m_lock);
  while (true) {
    m_changed.wait(hold, [this] { return m_stop || !m_queue.empty(); });
    if (m_stop) break;
    const auto [drive, flags] = m_queue.front();
    m_queue.pop_front();
    // Set under the same lock as the pop, so WaitUntilIdle cannot see an empty queue while an
    // arrival is still in hand.
    m_busy = true;
    // Handle may search a disc or wait for the user, so the lock is released and the GUI thread
    // can go on queuing arrivals. The notice also runs unlocked, on this thread and before m_busy
    // falls, so an idle worker has already reported its outcomes.
    hold.unlock();
    const EOutcome outcome = Handle(drive, flags);
    if (OutcomeNotice notice = g_outcomeNotice.load()) notice(RootOf(drive).c_str(), outcome);
    hold.lock();
    m_busy = false;
    m_changed.notify_all();
  }
  m_busy = false;
  m_changed.notify_all();
}

bool CVolumeArrivalWorker::MakeVolumeRecord(int drive, WORD flags, CFileInfo& record) {
  const std::wstring root = RootOf(drive);
  UINT driveType = GetDriveTypeW(root.c_str());
  // The broadcast's flags outrank the system's drive type, and the network flag outranks the media
  // flag.
  if ((flags & DBTF_NET) != 0)
    driveType = DRIVE_REMOTE;
  else if ((flags & DBTF_MEDIA) != 0)
    driveType = DRIVE_CDROM;
  if (driveType != DRIVE_CDROM && driveType != DRIVE_REMOTE) return false;
  wchar_t name[MAX_PATH] = {};
  wchar_t fileSystem[MAX_PATH] = {};
  DWORD serial = 0;
  // Also fails for a drive without a readable medium, which then counts as not offered.
  if (!GetVolumeInformationW(root.c_str(), name, MAX_PATH, &serial, nullptr, nullptr, fileSystem, MAX_PATH))
    return false;
  std::wstring path = root;
  std::wstring unc;
  if (driveType == DRIVE_REMOTE) {
    // The share under its own name; without one it is not asked about
    // (the question names the share).
    wchar_t remote[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    // The network call takes the bare "E:", without the backslash of the root.
    const wchar_t local[] = {static_cast<wchar_t>(L'A' + drive), L':', 0};
    if (WNetGetConnectionW(local, remote, &length) != NO_ERROR || remote[0] != L'\\' || remote[1] != L'\\')
      return false;
    unc = remote;
    // "\\server\share" becomes "\\server\share\", so a share's path ends like a drive's root.
    if (unc.back() != L'\\') unc += L'\\';
    path = unc;
  }
  record = CFileInfo();
  record.SetPathText(path.c_str());
  record.SetFileType(CFileInfo::eTypeFolder);
  record.SetDriveType(driveType);
  record.SetSerialNumber(serial);
  record.SetVolumeName(name);
  record.SetFileSystemName(fileSystem);
  if (!unc.empty()) record.SetUncPath(unc.c_str());
  return true;
}

bool CVolumeArrivalWorker::HoldsMusic(const std::wstring& root, size_t maxEntries) {
  std::deque<std::wstring> folders{root};
  // Files and folders both count towards the limit, "." and ".." do not. Once it is reached the
  // answer is false, which then means no music among the entries seen.
  size_t seen = 0;
  while (!folders.empty() && seen < maxEntries) {
    std::wstring folder = folders.front();
    folders.pop_front();
    if (folder.back() != L'\\') folder += L'\\';
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    // A folder that cannot be opened is skipped and the search goes on with the next one.
    if (find == INVALID_HANDLE_VALUE) continue;
    bool found = false;
    do {
      if (std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0) continue;
      ++seen;
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // A link to a folder is not followed (it may lead off the volume).
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) folders.push_back(folder + data.cFileName);
      } else if (IsMusicName(data.cFileName)) {
        found = true;
      }
    } while (!found && seen < maxEntries && FindNextFileW(find, &data));
    FindClose(find);
    if (found) return true;
  }
  return false;
}

CVolumeArrivalWorker::EOutcome CVolumeArrivalWorker::Handle(int drive, WORD flags) {
  CFileInfo record;
  if (!MakeVolumeRecord(drive, flags, record)) return eNotOffered;
  // Searched before the volume is noted: one without music stays unmet and is looked at afresh
  // when it next arrives.
  if (!HoldsMusic(RootOf(drive))) return eNoMusic;
  if (!m_host->NoteNewVolume(record)) return eKnown;
  bool include = false;
  if (!m_host->RequestIncludeFolder(record, include, &m_stop)) {
    // Takes back the note made above, so the next arrival asks again. A declined volume stays
    // noted and is not asked about twice.
    m_host->ForgetVolume(record);
    return eNotAnswered;
  }
  if (!include) return eDeclined;
  // A disc the user takes ends here as eTaken without a scan; only a share goes on to the scan
  // starter.
  if (record.GetDriveType() == DRIVE_REMOTE) g_scanStarter.load()(RootOf(drive).c_str());
  return eTaken;
}
