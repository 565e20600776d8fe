/*
 * Follows conversion jobs from queueing to their end and shows how far the batch is. AddJob lists
 * a job and then queues it; the notices come back through WindowProc, which passes them to the
 * On... handlers by job number. Each listed item holds one reference to its job, and whoever takes
 * the item out of the list releases it. Progress is counted in thousandths of the batch's total
 * length, which grows with every added job. When the list runs empty the collected messages are
 * shown and the window closes or shows its finished state; destroying the window releases the
 * remaining jobs and signals them to stop.
 */
#include "conversion/dialogs/ConvertDlg.h"

#include <algorithm>

#include "appgui/InformationDlg.h"
#include "appgui/ProgressManager.h"
#include "config/SettingsEncoding.h"
#include "conversion/ConversionInfo.h"
#include "conversion/EncFileInfo.h"
#include "media/FileInfo.h"
#include "media/FileMonitor.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Messages.h"

using OvOSAL::OvString;

namespace {

// The object can outlast its window, so a non-null pointer alone does not mean an open dialog;
// GetInstance and GetExisting test the window handle too.
CConvertDlg* g_instance = nullptr;
IConvertDlgHost* g_host = nullptr;
// The player's main playlist.
constexpr int kMainPlaylistId = 2951;

// Minutes do not roll over into hours and parts of a second are dropped: 3725000 ms gives 62:05.
OvString MinutesSeconds(DWORD ms) {
  OvString text;
  text.Format(L"%.2d:%.2d", static_cast<int>(ms / 60000), static_cast<int>(ms % 60000 / 1000));
  return text;
}

// The queued conversions go to the program's dialog, made on demand.
class CDialogJobSink : public IConversionJobSink {
 public:
  // False when the dialog cannot be made; no reference to the job has been taken then.
  bool AddJob(CConversionInfo* job, bool autoStart) override {
    CConvertDlg* dialog = CConvertDlg::GetInstance(AfxGetMainWnd());
    return dialog != nullptr && dialog->AddJob(job, autoStart);
  }
};
CDialogJobSink g_dialogSink;

}  // namespace

CConvertDlg::CConvertDlg(CWnd* parent) : CProgressMessageDlg(parent, IDD_PROGRESS_CONVERT) {}

CConvertDlg::~CConvertDlg() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  // Covers a dialog whose window was never made or is already gone. After a DestroyWindow that
  // already ran OnDestroyed, the second call finds an empty list and a null event and does
  // nothing.
  OnDestroyed();
  if (g_instance == this) g_instance = nullptr;
}

CConvertDlg* CConvertDlg::GetInstance(CWnd* parent) {
  if (g_instance != nullptr && g_instance->GetSafeHwnd() != nullptr) return g_instance;
  // An object left over from a closed window is replaced, not reopened, so the new window starts
  // with its counters, lengths and shares at zero.
  delete g_instance;
  g_instance = new CConvertDlg(parent);
  if (!g_instance->Create(IDD_PROGRESS_CONVERT, parent)) {
    delete g_instance;
    g_instance = nullptr;
    return nullptr;
  }
  // Stays hidden until AddJob has queued a job successfully.
  g_instance->ShowWindow(SW_HIDE);
  return g_instance;
}

CConvertDlg* CConvertDlg::GetExisting() {
  return g_instance != nullptr && g_instance->GetSafeHwnd() != nullptr ? g_instance : nullptr;
}

void CConvertDlg::DestroyInstance() {
  delete g_instance;
  g_instance = nullptr;
}

void CConvertDlg::SetHost(IConvertDlgHost* host) { g_host = host; }

BOOL CConvertDlg::OnInitDialog() {
  CProgressMessageDlg::OnInitDialog();
  // A manual-reset event: once set it stays set, so all jobs queued with it see the stop and not
  // just the first one that looks.
  if (m_hStop == nullptr) m_hStop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // OnProgress divides by this, so it must not be 0 even before the first start notice.
  m_dwCurrentFrames = 1;
  m_nMainEntriesAtOpen = g_host != nullptr ? g_host->GetPlaylistEntryCount(kMainPlaylistId) : -1;
  SetTimeRemainText(L"");
  SetTimeUsedText(L"");
  SetEncoderSpeedText(L"");
  // The clock runs from the opening of the dialog; used time, remaining time and speed are all
  // measured from here.
  m_dwStart = ::timeGetTime();
  return TRUE;
}

int CConvertDlg::GetPendingCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return static_cast<int>(m_jobs.size());
}

LONGLONG CConvertDlg::LengthOf(const CConversionInfo& job) {
  const CFileInfo* source = job.GetSource();
  if (source == nullptr) return 0;
  // A picture has no playing time and counts as a flat second; ShareOf uses the same 1000 ms.
  if (source->GetFileType() == CFileInfo::eTypePicture) return 1000;
  return source->GetStreamLengthMs();
}

// The job's part of the batch in thousandths: 180000 ms in a batch of 600000 ms gives 300. A total
// of 0 gives 0 and avoids the division.
double CConvertDlg::ShareOf(const CConversionInfo& job) const {
  if (m_llTotalMs <= 0) return 0;
  const CFileInfo* source = job.GetSource();
  if (source != nullptr && source->GetFileType() == CFileInfo::eTypePicture)
    return 1000000.0 / static_cast<double>(m_llTotalMs);
  return static_cast<double>(LengthOf(job)) * 1000.0 / static_cast<double>(m_llTotalMs);
}

bool CConvertDlg::AddJob(CConversionInfo* job, bool autoStart) {
  // One flag for the whole dialog: the latest call decides, also for jobs added earlier and still
  // unfinished.
  m_bAutoStart = autoStart;
  return AddJob(job);
}

bool CConvertDlg::AddJob(CConversionInfo* job) {
  if (job == nullptr) return false;
  // The list's own reference, given back on refusal below or by OnFinished, OnFailed or
  // OnDestroyed.
  job->AddRef();
  // The length counts before the job can finish: the notices need it.
  m_llTotalMs += LengthOf(*job);
  // The list holds the item before the thread can send its first notice.
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Number 0 means not numbered yet; Find and Take match no item with it.
    m_jobs.push_back(CItem{job, 0});
  }
  int number = 0;
  const bool windowed = GetSafeHwnd() != nullptr;
  const int status = conversion::QueueConversion(job, m_hStop, &number, windowed ? eNoticeWindow : eNoticeNone,
                                                 windowed ? static_cast<void*>(GetSafeHwnd()) : nullptr);
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Searched again by pointer, because the lock was open during the queueing and the list may
    // have changed.
    auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [job](const CItem& item) { return item.job == job; });
    // A refused job is undone in full: the item, its length in the total and the reference.
    if (status != 0) {
      if (it != m_jobs.end()) m_jobs.erase(it);
      m_llTotalMs -= LengthOf(*job);
      job->Release();
      return false;
    }
    if (it != m_jobs.end()) it->number = number;
    ++m_nAdded;
  }
  // The dialog comes up with the batch (without taking the focus).
  if (windowed && !::IsWindowVisible(GetSafeHwnd())) ::ShowWindow(GetSafeHwnd(), SW_SHOWNA);
  return true;
}

// The caller must hold m_lock, and the pointer is good only until the list changes.
CConvertDlg::CItem* CConvertDlg::Find(int number) {
  for (CItem& item : m_jobs)
    if (item.number == number && number != 0) return &item;
  return nullptr;
}

// Passes the list's reference on to the caller, who must release the job. A second notice for the
// same number finds nothing, so a job is not released twice.
bool CConvertDlg::Take(int number, CItem& out) {
  std::lock_guard<std::mutex> lock(m_lock);
  for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it)
    if (it->number == number && number != 0) {
      out = *it;
      m_jobs.erase(it);
      return true;
    }
  return false;
}

void CConvertDlg::OnStarted(int number, DWORD frames) {
  CConversionInfo* job = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (CItem* item = Find(number)) job = item->job;
  }
  if (job != nullptr && job->GetSource() != nullptr) {
    const CFileInfo& source = *job->GetSource();
    SetText2(source.IsRegion() && !source.GetTitle().IsEmpty() ? source.GetTitle() : source.GetName());
    m_llCurrentMs = LengthOf(*job);
    if (m_llTotalMs > 0) m_dCurrentShare = ShareOf(*job);
  } else {
    SetText2(L"");
    m_llCurrentMs = 0;
  }
  // A start notice without a frame count still leaves a valid divisor for OnProgress.
  m_dwCurrentFrames = frames != 0 ? frames : 1;
}

void CConvertDlg::OnProgress(int number, DWORD frames) {
  (void)number;
  const DWORD elapsed = ::timeGetTime() - m_dwStart;
  // With 300 thousandths finished and a current share of 200 at half its frames, this gives 400.
  // After 60000 ms the remaining time is then 60000 * 1000 / 400 - 60000 = 90000 ms, shown as
  // 01:30, and the total bar stands at 40 percent.
  const double overall =
      m_dCurrentShare * static_cast<double>(frames) / static_cast<double>(m_dwCurrentFrames) + m_dFinishedShare;
  m_dOverall = overall;
  double remaining = overall > 0 ? static_cast<double>(elapsed) * 1000.0 / overall - elapsed : 0;
  // An overall value above 1000 makes the estimate negative, which must not reach the cast to the
  // unsigned DWORD.
  if (remaining < 0) remaining = 0;
  const OvString remainText = MinutesSeconds(static_cast<DWORD>(remaining));
  const OvString usedText = MinutesSeconds(elapsed);
  SetTimeRemainText(remainText);
  SetTimeUsedText(usedText);
  if (m_llCurrentMs != 0) {
    // Media time done per time used: 400 thousandths of 600000 ms are 240000 ms, which after 60000
    // ms gives 4.00 x.
    const double speed = elapsed != 0 ? (static_cast<double>(m_llTotalMs) * overall / 1000.0) / elapsed : 0;
    OvString text;
    text.Format(L"%.2f x", speed);
    SetEncoderSpeedText(text);
  }
  SetProgress(static_cast<int>(static_cast<double>(frames) * 100.0 / m_dwCurrentFrames));
  SetTotalProgress(static_cast<int>(overall / 10.0));
  if (IProgressElement* element = GetProgressElement()) {
    OvString text;
    text.Format(L"Konvertieren: (%d / %d) %s / %s", m_nFinished + 1, m_nAdded,
                static_cast<const wchar_t*>(remainText), static_cast<const wchar_t*>(usedText));
    element->SetText(text);
    element->SetPercent(static_cast<float>(overall / 10.0));
  }
}

void CConvertDlg::OnNameChanged(int number, const wchar_t* path) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (CItem* item = Find(number)) item->job->SetDestinationPath(path);
}

void CConvertDlg::OnFinished(int number) {
  CItem item;
  if (Take(number, item)) {
    CConversionInfo& job = *item.job;
    // Kept as a string of its own, because it is still needed for the library after the job has
    // been released.
    const OvString path = job.GetDestinationPathText();
    if (job.SourceEndedEarly()) {
      std::lock_guard<std::mutex> lock(m_lock);
      m_warnings.push_back(job.FormatEndedEarlyWarning());
    }
    if (g_host != nullptr) g_host->OnFileCreated(path);
    CEncFileInfo* destination = job.GetDestinationRecord();
    // A post-process takes the place of the playlist step, including its counting.
    if (destination != nullptr && destination->GetPostProcess() != nullptr) {
      destination->GetPostProcess()->Process(path, nullptr);
    } else if (g_host != nullptr) {
      const int playlistId = job.GetPlaylistId();
      // Read before appending, so it is also the index the new entry gets. With 12 entries at
      // opening, the first file finds 12 and entry 12 may start; the second finds 13, which no
      // longer matches, so it does not start playback.
      const int before = g_host->GetPlaylistEntryCount(playlistId);
      if (g_host->AppendToPlaylist(playlistId, path)) {
        CFileInfo created;
        created.SetPathText(path);
        CConversionManager::CountConversion(created);
        if (destination != nullptr) CConversionManager::CountRenderOptions(*destination);
        // The first file that reached the main playlist since the dialog
        // opened starts playing when the batch asked for it.
        if (m_bAutoStart && playlistId == kMainPlaylistId && before >= 0 && before == m_nMainEntriesAtOpen)
          g_host->StartPlayback(kMainPlaylistId, before);
      }
    }
    m_dFinishedShare += ShareOf(job);
    m_finishedPaths.push_back(path);
    job.Release();
  }
  ++m_nFinished;
  SetProgress(0);
  const OvString elapsed = MinutesSeconds(::timeGetTime() - m_dwStart);
  SetTimeRemainText(elapsed);
  SetTimeUsedText(elapsed);
  // Jobs that are queued but not started are in the list too, so what follows waits for the last
  // of them.
  if (GetPendingCount() != 0) return;
  if (g_host != nullptr && !m_finishedPaths.empty()) g_host->QueueLoadFiles(m_finishedPaths);
  m_finishedPaths.clear();
  // Must come before DestroyWindow, since OnDestroyed clears the error and warning lines.
  ShowErrors();
  // Loaded afresh here, so a change made while the batch was running counts.
  g_regOptions_AutoCloseProgressDlg.Load();
  if (g_regOptions_AutoCloseProgressDlg != 0) {
    DestroyWindow();
  } else {
    ShowFinished();
  }
}

void CConvertDlg::OnFailed(int number, int reason) {
  CItem item;
  if (Take(number, item)) {
    // A job with nothing to report leaves the list silently. Other reasons add a line with the
    // source's name, and only an encoding failure adds a text to it.
    if (reason != eFailNothingToReport) {
      OvString line = item.job->GetSource() != nullptr ? item.job->GetSource()->GetName() : OvString();
      if (reason == eFailEncoding) line += L" - Fehler beim Enkodieren";
      std::lock_guard<std::mutex> lock(m_lock);
      m_errors.push_back(line);
    }
    item.job->Release();
  }
  SetProgress(0);
  SetTotalProgress(0);
  SetTimeRemainText(L"");
  SetTimeUsedText(L"");
  SetEncoderSpeedText(L"");
  // When a failure empties the list the window closes whatever the auto-close setting says, and
  // again the messages come first.
  if (GetPendingCount() == 0) {
    ShowErrors();
    DestroyWindow();
  }
  if (IProgressElement* element = GetProgressElement()) {
    element->SetText(OvString());
    element->SetPercent(0);
  }
}

void CConvertDlg::ShowErrors() {
  OvString text;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_errors.empty() && m_warnings.empty()) return;
    if (!m_errors.empty()) {
      text = L"Beim Konvertieren der Dateien sind folgende Fehler aufgetreten:\n\n";
      for (const OvString& line : m_errors) {
        text += line;
        text += L"\n";
      }
    }
    if (!m_warnings.empty()) {
      if (!text.IsEmpty()) text += L"\n";
      text += L"Folgende Dateien wurden nur zum Teil konvertiert:\n\n";
      for (const OvString& line : m_warnings) {
        text += line;
        text += L"\n";
      }
    }
    // Cleared along with building the text, under the same lock, so a second call returns early
    // and does not show the lines again. The message waits until the lock is released: a message
    // box lets further notices in, and their handlers take this non-recursive mutex.
    m_errors.clear();
    m_warnings.clear();
  }
  m_sLastErrors = text;
  CConversionManager::ShowMessage(text, MBX_OFFERDONTSHOW);
}

// Only signals the stop. The jobs stay listed until their notices arrive or the window is
// destroyed.
void CConvertDlg::OnCancel() {
  if (m_hStop != nullptr) ::SetEvent(m_hStop);
}

void CConvertDlg::OnAbort(IProgressElement*) {
  OnCancel();
  // Number 0 matches no item, so this only resets the display and closes the window if no job is
  // pending.
  OnFailed(0, eFailNothingToReport);
}

void CConvertDlg::OnDestroyed() {
  std::vector<CItem> jobs;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Swapped out so that the jobs are released without the lock, and so that a repeated call
    // finds none left.
    jobs.swap(m_jobs);
    m_errors.clear();
    m_warnings.clear();
  }
  for (CItem& item : jobs) item.job->Release();
  if (m_hStop != nullptr) {
    // Jobs still queued see the stop and fail at once; the thread still
    // looks at the event for them, so it stays open in that case.
    ::SetEvent(m_hStop);
    if (jobs.empty()) ::CloseHandle(m_hStop);
    m_hStop = nullptr;
  }
}

LRESULT CConvertDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The conversion notices carry the job number in wParam; for other messages the value is not
  // used.
  const int number = static_cast<int>(wParam);
  switch (message) {
    case WM_CONVERSION_STARTED: OnStarted(number, static_cast<DWORD>(lParam)); return 0;
    case WM_CONVERSION_PROGRESS: OnProgress(number, static_cast<DWORD>(lParam)); return 0;
    case WM_CONVERSION_NAME_CHANGED: OnNameChanged(number, reinterpret_cast<const wchar_t*>(lParam)); return 0;
    case WM_CONVERSION_FINISHED: OnFinished(number); return 0;
    case WM_CONVERSION_FAILED: OnFailed(number, static_cast<int>(lParam)); return 0;
    case WM_COMMAND:
      // Closing goes through WM_DESTROY, so jobs still listed are released and signalled to stop.
      if (LOWORD(wParam) == IDC_PROGRESS_CLOSE) {
        DestroyWindow();
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      m_bDragging = true;
      ::GetCursorPos(&m_dragStart);
      // The dialog can be dragged by its surface; the capture keeps the mouse moves coming when
      // the cursor leaves the window.
      SetCapture();
      return 0;
    case WM_MOUSEMOVE:
      if (m_bDragging) {
        POINT now{};
        ::GetCursorPos(&now);
        RECT window{};
        ::GetWindowRect(GetSafeHwnd(), &window);
        ::SetWindowPos(GetSafeHwnd(), nullptr, window.left + now.x - m_dragStart.x, window.top + now.y - m_dragStart.y,
                       0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The window has already moved by this distance, so the next move counts from here: from
        // 100 to 110 moves it by 10, then to 115 by 5 and not by 15.
        m_dragStart = now;
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (m_bDragging) {
        m_bDragging = false;
        ::ReleaseCapture();
        return 0;
      }
      break;
    case WM_DESTROY: {
      const LRESULT result = CProgressMessageDlg::WindowProc(message, wParam, lParam);
      // Runs however the window came to its end: the close button, the end of the batch or the
      // destructor.
      OnDestroyed();
      return result;
    }
    default: break;
  }
  return CProgressMessageDlg::WindowProc(message, wParam, lParam);
}

void InstallConvertDialog() { CConversionManager::SetJobSink(&g_dialogSink); }

void RemoveConvertDialog() {
  // The sink is detached first; otherwise a conversion queued afterwards could make a new dialog
  // through GetInstance.
  CConversionManager::SetJobSink(nullptr);
  CConvertDlg::DestroyInstance();
}
