/*
 * Shows the recording jobs of the shared job list as rows, either under one group heading or as a
 * flat table with columns, and lets the user edit, start, stop, delete and log them. Each job row
 * holds a reference to its job and listens to it; job notifications only store a title and ask for
 * OnSynchronize, which does the repainting. The list itself listens to the job list and answers a
 * change by rebuilding its rows through Refill. Deleting a row detaches it from its job, and only
 * DeleteSelectedJobs also takes the job out of the job list. Menu commands the list does not
 * handle go on to the top-level window.
 */
#include "conversion/dialogs/JobListBox.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <vector>

#include "appgui/InformationDlg.h"
#include "skin/treelist/TreeListView.h"
#include "platform/win32/user/Messages.h"

namespace {

// Both hooks are optional: a null handler falls back to the information dialog, a null text source
// to the job's display name or an empty column. They are atomic because they can be read in a
// different thread from the one that sets them.
std::atomic<CJobListBox::MessageHandler> g_messageHandler{nullptr};
std::atomic<CJobListBoxItemFlat::StationText> g_stationText{nullptr};

constexpr const wchar_t* kShortDays[] = {L"Mo", L"Di", L"Mi", L"Do", L"Fr", L"Sa", L"So"};
constexpr const wchar_t* kLongDays[] = {L"Montag",  L"Dienstag", L"Mittwoch", L"Donnerstag",
                                        L"Freitag", L"Samstag",  L"Sonntag"};
constexpr const wchar_t* kNoTimer = L" --- ";
constexpr const wchar_t* kHours = L"Stunden";
constexpr const wchar_t* kStation = L"Sender";

// Monday (0) to Sunday (6); -1 for a value that is not valid.
int WeekDay(const COleDateTime& day) {
  // COleDateTime counts from Sunday = 1 to Saturday = 7. Adding 5 modulo 7 moves Monday to the
  // front: Monday 2 gives 0, Saturday 7 gives 5, Sunday 1 gives 6. The result indexes kShortDays
  // and kLongDays, so callers must test for -1 first.
  const int dow = day.GetDayOfWeek();
  return dow >= 1 && dow <= 7 ? (dow + 5) % 7 : -1;
}

CString Clock(const COleDateTime& value) { return value.Format(L"%H:%M"); }
CString Clock(const COleDateTimeSpan& span) { return span.Format(L"%H:%M"); }

}  // namespace

// ---- rows ----------------------------------------------------------------------------------

CJobListBoxItem::CJobListBoxItem(CJob* job, CJobListBox* list) : m_pJob(job), m_pList(list) {
  // A null job is allowed: the group heading is such a row, which takes no reference and listens
  // to nothing. Otherwise the reference comes first and the subscription last, when title and
  // running state are already set.
  if (job != nullptr) {
    job->AddRef();
    m_title = job->GetDisplayName();
    SetText(m_title.GetString());
    m_runningShown = job->IsRunning();
    job->AddListener(this);
  }
}

CJobListBoxItem::~CJobListBoxItem() { ForgetJob(); }

// The pointer is borrowed: the lock covers only the read and no reference is added. A caller that
// needs the job beyond the life of this row's own reference must call AddRef itself, as DeleteItem
// does.
CJob* CJobListBoxItem::GetJob() {
  CSingleLock hold(&m_jobLock, TRUE);
  return m_pJob;
}

// Takes the pointer out under the lock, so that only one caller gets it and a second call, such as
// the destructor's after DeleteItem, finds null and returns. The calls into the job then run
// without the lock held, and the subscription ends before the reference is given up.
void CJobListBoxItem::ForgetJob() {
  CJob* job = nullptr;
  {
    CSingleLock hold(&m_jobLock, TRUE);
    job = m_pJob;
    m_pJob = nullptr;
  }
  if (job == nullptr) return;
  job->RemoveListener(this);
  job->Release();
}

CString CJobListBoxItem::GetTitle() {
  CSingleLock hold(&m_lock, TRUE);
  return m_title;
}

// Changes only the stored title, which m_lock guards against notifications from other threads. The
// text the list draws is set separately, by SetText in OnSynchronize.
void CJobListBoxItem::SetTitle(const CString& title) {
  CSingleLock hold(&m_lock, TRUE);
  m_title = title;
}

CString CJobListBoxItem::GetDescription() {
  CJob* job = GetJob();
  if (job == nullptr) return CString();
  // Builds "days: start - end (length)", for instance "Mo,Mi,Fr: 20:00 - 21:30 (01:30)" for a
  // start at 20:00 and a duration of an hour and a half. The end is not stored but computed from
  // start plus duration, so a start at 23:00 with two hours shows 01:00.
  if (!job->UseTimer) return L"Zeitsteuerung inaktiv";
  // A copy: the worker may cut the days of the job's own schedule.
  const CJobTimeSpan span = job->TimeSpan;
  const CJobValidDays days = job->ValidDays;
  CString time;
  time.Format(L" %s - %s (%s)", Clock(span.StartTime).GetString(),
              Clock(COleDateTime(span.StartTime + span.Duration)).GetString(), Clock(span.Duration).GetString());
  CString day;
  const int today = COleDateTime::GetCurrentTime().GetDayOfYear();
  const int first = span.FirstDay.GetDayOfYear(), last = span.LastDay.GetDayOfYear();
  const int firstWeekDay = WeekDay(span.FirstDay);
  // The order of the cases matters: a single day is named as today or by its date before the
  // weekday flags are looked at. The flags count only for a schedule over several days.
  if (first == today && last == today) {
    day = L"Heute";
  } else if (first == last && firstWeekDay >= 0) {
    day.Format(L"%s, %s", kShortDays[firstWeekDay], span.FirstDay.Format(L"%d.%m").GetString());
  } else if (std::all_of(days.begin(), days.end(), [](bool d) { return d; })) {
    day = L"T\u00e4glich";
  } else {
    for (int i = 0; i < 7; ++i) {
      if (!days[static_cast<size_t>(i)]) continue;
      if (!day.IsEmpty()) day += L",";
      day += kShortDays[i];
    }
    // With no weekday flag set, the first day's name stands in; if that date is not valid either,
    // the text holds the times alone.
    if (day.IsEmpty() && firstWeekDay >= 0) day = kShortDays[firstWeekDay];
  }
  if (!day.IsEmpty()) day += L":";
  return day + time;
}

// Can arrive outside the GUI thread, so it touches no control. Argument 0 makes OnSynchronize
// compare the title, while the 1 sent on start and stop makes it repaint in any case.
void CJobListBoxItem::OnJobStatusText(const CString& text) {
  SetTitle(text);
  InvokeInGUIThread(0);
}

void CJobListBoxItem::OnJobDestroyed() {
  // Only a job without references goes: this row let go of it already.
  CSingleLock hold(&m_jobLock, TRUE);
  m_pJob = nullptr;
}

void CJobListBoxItem::OnJobStopped() { InvokeInGUIThread(1); }
void CJobListBoxItem::OnJobStarted() { InvokeInGUIThread(1); }

void CJobListBoxItem::OnSynchronize(DWORD argument) {
  // A row that is not yet in the list, or whose list has no window, still takes over text and
  // state but must not ask for a repaint.
  const bool shown = m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr && m_hElement != nullptr;
  if (argument == 0) {
    const CString title = GetTitle();
    CJob* job = GetJob();
    const bool running = job != nullptr && job->IsRunning();
    // Status texts may repeat, so the row is redrawn only when its title or running state differs
    // from what it shows.
    if (title != GetText() || running != m_runningShown) {
      m_runningShown = running;
      SetText(title.GetString());
      if (shown) m_pList->InvalidateItem(this);
    }
  } else {
    CJob* job = GetJob();
    m_runningShown = job != nullptr && job->IsRunning();
    if (shown) m_pList->InvalidateItem(this);
  }
}

CJobListBoxItemFlat::CJobListBoxItemFlat(CJob* job, CJobListBox* list) : CJobListBoxItem(job, list) {
  // The base constructor has put the plain display name into title and text; both are replaced so
  // that they agree and the next OnSynchronize sees no false difference.
  SetTitle(ComputeTitle());
  SetText(GetTitle().GetString());
}

void CJobListBoxItemFlat::SetStationTextSource(StationText source) { g_stationText = source; }

CString CJobListBoxItemFlat::ComputeTitle() {
  CJob* job = GetJob();
  if (job == nullptr) return CString();
  StationText source = g_stationText.load();
  const CString name = source != nullptr ? source(job, eColStation) : job->GetDisplayName();
  CString title;
  title.Format(L"%s: %s", kStation, name.GetString());
  return title;
}

// The status text is ignored: this row's title is always the station line, worked out anew because
// the station may have changed with the status.
void CJobListBoxItemFlat::OnJobStatusText(const CString&) {
  SetTitle(ComputeTitle());
  InvokeInGUIThread(0);
}

// Returns false for an empty text, though the buffer is written in either case. Type and address
// have no fallback, so they stay empty until a station text source is set.
bool CJobListBoxItemFlat::GetColumnText(int kind, wchar_t* buffer, int size) {
  CJob* job = GetJob();
  CString text;
  if (job != nullptr) {
    StationText source = g_stationText.load();
    switch (kind) {
      case eColType:
      case eColAddress:
        if (source != nullptr) text = source(job, kind);
        break;
      case eColStation:
        text = GetTitle();
        break;
      case eColPeriod:
        if (job->UseTimer) {
          // Works on one copy of the schedule, so weekday, start and end belong together. A Monday
          // job from 20:00 for 90 minutes reads "Montag 20:00 - 21:30".
          const CJobTimeSpan span = job->TimeSpan;
          const int day = WeekDay(span.FirstDay);
          text.Format(L"%s %s - %s", day >= 0 ? kLongDays[day] : L"", Clock(span.StartTime).GetString(),
                      Clock(COleDateTime(span.StartTime + span.Duration)).GetString());
        } else {
          text = kNoTimer;
        }
        break;
      case eColDuration:
        if (job->UseTimer) text.Format(L"%s %s", Clock(job->TimeSpan.Duration).GetString(), kHours);
        else text = kNoTimer;
        break;
      default:
        break;
    }
  }
  CopyOut(text, buffer, size);
  return !text.IsEmpty();
}

// Passing no job is what marks the heading: GetJob returns null, so SelectedJobItem passes over it
// and DeleteItem has no job to detach.
CJobListBoxContainerItem::CJobListBoxContainerItem(CJobListBox* list)
    : CJobListBoxItem(nullptr, list), m_description(L"enth\u00e4lt alle Jobs f\u00fcr das Webradio.") {
  SetTitle(L"Webradioaufnahmen");
  SetText(L"Webradioaufnahmen");
}

CString CJobListBoxContainerItem::GetDescription() {
  CSingleLock hold(&m_descriptionMutex, TRUE);
  return m_description;
}

// ---- the list ------------------------------------------------------------------------------

CJobListBox::CJobListBox() { CJobList::GetInstance()->AddListener(this); }

CJobListBox::~CJobListBox() {
  // Asks for the instance only while one exists, since the list box can outlive the job list at
  // shut-down.
  if (CJobList::Exists()) CJobList::GetInstance()->RemoveListener(this);
}

void CJobListBox::SetMessageHandler(MessageHandler handler) { g_messageHandler = handler; }

// The result is compared with IDYES by DeleteSelectedJobs, so a handler must return a button id as
// a message box does.
int CJobListBox::Message(const wchar_t* text, UINT style) {
  if (MessageHandler handler = g_messageHandler.load()) return handler(text, style);
  return CBaseInformationDlg<>::ShowFromAnyThread(text, 0, style, -1, nullptr, nullptr);
}

int CJobListBox::Create(CWnd* parent, int id, int left, int top, int right, int bottom) {
  const int result = CJorvoBaseListbox::Create(parent, id, left, top, right, bottom);
  // Any result other than 0 is a failure and is handed on before settings or rows are touched.
  if (result != 0) return result;
  LoadListSettings(GetSettingsSection());
  Refill();
  return 0;
}

void CJobListBox::Refill() {
  // After the shut-down ended the job list a late refresh finds none (and
  // makes none).
  if (!CJobList::Exists()) return;
  CJobList* jobs = CJobList::GetInstance();
  jobs->LoadIfPending();
  DeleteAllItems();
  m_pGroup = new CJobListBoxContainerItem(this);
  AddItem(m_pGroup);
  // The lock keeps the job list unchanged while the rows are made. GetJobs hands out references
  // that ReleaseJobs gives back; by then each row has added its own.
  jobs->Lock(INFINITE);
  std::vector<CJob*> all = jobs->GetJobs();
  for (CJob* job : all) {
    if (job->JobType != 0) continue;
    auto* item = new CJobListBoxItem(job, this);
    // A row the list did not accept has no owner, so it is released here, which also detaches it
    // from its job.
    if (!InsertItem(item, m_pGroup, nullptr)) item->Release();
  }
  CJobList::ReleaseJobs(all);
  jobs->Unlock();
  if (COV_OVTLCViewItem* first = GetChildItem(nullptr)) SelectItem(first, true, false);
  if (GetView() != nullptr) GetView()->ExpandItem(m_pGroup, true, false);
}

void CJobListBoxFlat::Refill() {
  // After the shut-down ended the job list a late refresh finds none (and
  // makes none).
  if (!CJobList::Exists()) return;
  CJobList* jobs = CJobList::GetInstance();
  jobs->LoadIfPending();
  DeleteAllItems();
  m_pGroup = nullptr;
  jobs->Lock(INFINITE);
  std::vector<CJob*> all = jobs->GetJobs();
  for (CJob* job : all) {
    if (job->JobType != 0) continue;
    auto* item = new CJobListBoxItemFlat(job, this);
    if (!AddItem(item)) item->Release();
  }
  CJobList::ReleaseJobs(all);
  jobs->Unlock();
  if (COV_OVTLCViewItem* first = GetChildItem(nullptr)) SelectItem(first, true, false);
}

int CJobListBoxFlat::Create(CWnd* parent, int id, int left, int top, int right, int bottom) {
  // Calls the common base directly instead of CJobListBox::Create, because that one fills the list
  // and here the columns must be in place first.
  const int result = CJorvoBaseListbox::Create(parent, id, left, top, right, bottom);
  if (result != 0) return result;
  LoadListSettings(GetSettingsSection());
  SetViewMode(eModeDetails);
  struct Column {
    int kind;
    int width;
    const wchar_t* text;
  };
  static const Column kColumns[] = {{CJobListBoxItemFlat::eColStation, 220, L"Sender"},
                                    {CJobListBoxItemFlat::eColPeriod, 170, L"Zeitraum"},
                                    {CJobListBoxItemFlat::eColDuration, 110, L"Dauer"}};
  if (COV_OVTLCView* view = GetView()) {
    for (const Column& c : kColumns) {
      // The header structure wants a writable buffer. Copying at most 63 characters into 64 zeroed
      // ones keeps the terminator.
      wchar_t text[64] = {};
      wcsncpy(text, c.text, 63);
      HDITEMW column{};
      column.mask = HDI_LPARAM | HDI_WIDTH | HDI_TEXT;
      column.cxy = c.width;
      column.pszText = text;
      column.cchTextMax = 64;
      // The column carries its kind, one of the values GetColumnText switches on, so the text does
      // not depend on the column's position.
      column.lParam = c.kind;
      view->InsertColumn(view->GetHeaderItemCount(), &column);
    }
  }
  Refill();
  return 0;
}

LRESULT CJobListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // This private message rebuilds the rows at once, without the detour through OnSynchronize.
  if (message == WM_USER + 1) {
    Refill();
    return 0;
  }
  if (message == WM_SHOWWINDOW && wParam != 0 && CJobList::Exists()) CJobList::GetInstance()->LoadIfPending();
  return CJorvoBaseListbox::WindowProc(message, wParam, lParam);
}

void CJobListBox::OnJobAdded(CJob*) { InvokeInGUIThread(0); }
// Nothing to do: a row holds its own reference, so the job stays valid for it.
void CJobListBox::OnJobRemoving(CJob*) {}
void CJobListBox::OnJobListChanged() { InvokeInGUIThread(0); }

void CJobListBox::OnSynchronize(DWORD argument) {
  // The request can be handled when the window does not exist yet or any more; then there is
  // nothing to fill.
  if (argument == 0 && GetSafeHwnd() != nullptr) Refill();
}

// With several rows selected, the first one that has a job counts. Callers may therefore use
// GetJob on the result without a null test.
CJobListBoxItem* CJobListBox::SelectedJobItem() {
  for (COV_OVTLCViewItem* item = GetFirstSelectedItem(); item != nullptr; item = GetNextSelectedItem(item)) {
    auto* row = dynamic_cast<CJobListBoxItem*>(item);
    if (row != nullptr && row->GetJob() != nullptr) return row;
  }
  return nullptr;
}

CJob* CJobListBox::GetSelectedJob() {
  CJobListBoxItem* row = SelectedJobItem();
  return row != nullptr ? row->GetJob() : nullptr;
}

bool CJobListBox::EditSelectedJob() {
  CJobListBoxItem* row = SelectedJobItem();
  if (row == nullptr) return false;
  CJob* job = row->GetJob();
  // The extra reference keeps the job alive while its dialog is open, even if the row lets go of
  // it meanwhile.
  job->AddRef();
  const bool confirmed = job->EditProperties(this);
  row->SetText(job->GetDisplayName().GetString());
  InvalidateItem(row);
  job->Release();
  return confirmed;
}

void CJobListBox::RunDefaultAction() { EditSelectedJob(); }

// Does not go through EditSelectedJob, which would put the plain display name in place of this
// row's "Sender: ..." text.
void CJobListBoxFlat::RunDefaultAction() {
  CJobListBoxItem* row = SelectedJobItem();
  if (row == nullptr) return;
  row->GetJob()->EditProperties(this);
  InvalidateItem(row);
}

void CJobListBox::StartSelectedJob() {
  if (CJob* job = GetSelectedJob()) job->StartNow();
}

void CJobListBox::StopSelectedJob() {
  CJob* job = GetSelectedJob();
  if (job == nullptr) return;
  job->AddRef();
  // Only a timer job gets the log entry, and it is written before the stop.
  if (job->UseTimer) job->LogManualStop();
  job->StopJob();
  job->Release();
}

void CJobListBox::ShowSelectedJobLog() {
  if (CJob* job = GetSelectedJob()) job->ShowLog(this);
}

void CJobListBox::DeleteSelectedJobs() {
  if (GetFirstSelectedItem() == nullptr) {
    Message(L"Sie haben keinen Timer ausgew\u00e4hlt!", MB_ICONEXCLAMATION);
    return;
  }
  // The heading is deselected first so that it is never deleted with its jobs. If it was the only
  // selection, the list below is empty and the method ends without a question.
  if (m_pGroup != nullptr) SelectItem(m_pGroup, false, true);
  // Collected beforehand, because deleting a row would break a walk along the selection.
  std::vector<COV_OVTLCViewItem*> selected;
  for (COV_OVTLCViewItem* item = GetFirstSelectedItem(); item != nullptr; item = GetNextSelectedItem(item))
    selected.push_back(item);
  if (selected.empty()) return;
  if (Message(L"M\u00f6chten Sie wirklich den/die Timer l\u00f6schen?", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // Tells DeleteItem that the user wants the jobs gone. Rows deleted while the flag is off only
  // let go of their jobs, which stay in the job list.
  m_deleting = true;
  for (COV_OVTLCViewItem* item : selected) DeleteItem(item, false);
  m_deleting = false;
}

BOOL CJobListBox::DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly) {
  auto* row = dynamic_cast<CJobListBoxItem*>(item);
  if (!unlinkOnly && row != nullptr) {
    if (CJob* job = row->GetJob()) {
      // A job whose dialog is open keeps its row.
      if (!job->CanRemove()) return FALSE;
      // ForgetJob gives up the row's reference, so another one must hold the job until RemoveJob
      // is done. Forgetting first also means the row hears nothing more from the job during the
      // removal.
      job->AddRef();
      row->ForgetJob();
      if (m_deleting && CJobList::Exists()) CJobList::GetInstance()->RemoveJob(job);
      job->Release();
    }
  }
  return CJorvoBaseListbox::DeleteItem(item, unlinkOnly);
}

bool CJobListBox::AddJob(CJob* job) {
  if (job == nullptr) return false;
  CJobList* jobs = CJobList::GetInstance();
  // The worker's steps wait (up to a minute) while the dialog is open.
  jobs->Lock(INFINITE);
  job->AddRef();
  const bool confirmed = job->EditProperties(this);
  if (confirmed) jobs->AddTail(job);
  jobs->Unlock();
  // Gives back only the reference taken above, whether or not the job was added; the caller's own
  // reference is untouched.
  job->Release();
  return confirmed;
}

// True means the command belongs to this list, even when no job was selected and nothing happened.
// False makes OnContextMenu pass the command on.
bool CJobListBox::HandleJobCommand(UINT command) {
  switch (command) {
    case ID_JOB_PROPERTIES: EditSelectedJob(); return true;
    case ID_JOB_START: StartSelectedJob(); return true;
    case ID_JOB_STOP: StopSelectedJob(); return true;
    case ID_JOB_LOG: ShowSelectedJobLog(); return true;
    case ID_JOB_DELETE: DeleteSelectedJobs(); return true;
    default: return false;
  }
}

bool CJobListBox::BuildJobMenu(CMenu& menu) {
  if (!menu.CreatePopupMenu()) return false;
  struct Entry {
    UINT id;
    const wchar_t* text;
  };
  // 0: a separator. "Neue Analogaufnahme..." is not this list's.
  static const Entry kEntries[] = {{ID_JOB_NEW, L"Neue Timer-Aufnahme..."},
                                   {0, nullptr},
                                   {ID_JOB_PROPERTIES, L"Eigenschaften"},
                                   {ID_JOB_DELETE, L"Timer entfernen"},
                                   {0, nullptr},
                                   {ID_JOB_LISTEN, L"Mith\u00f6ren"},
                                   {ID_JOB_LISTEN_STOP, L"Mith\u00f6ren Stopp"},
                                   {ID_JOB_START, L"Aufnahme Start"},
                                   {ID_JOB_STOP, L"Aufnahme Stopp"},
                                   {0, nullptr},
                                   {ID_JOB_LOG, L"Protokoll..."},
                                   {ID_JOB_FIND_STATION, L"Sender suchen"}};
  for (const Entry& e : kEntries) menu.AppendMenu(e.id == 0 ? MF_SEPARATOR : MF_STRING, e.id, e.text);
  auto set = [&menu](UINT id, bool on) { menu.EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  CJob* job = GetSelectedJob();
  // Without a selected job every command is greyed except the one for a new recording.
  if (job == nullptr) {
    for (UINT id : {ID_JOB_PROPERTIES, ID_JOB_DELETE, ID_JOB_LISTEN, ID_JOB_LISTEN_STOP, ID_JOB_START, ID_JOB_STOP,
                    ID_JOB_LOG, ID_JOB_FIND_STATION})
      set(id, false);
    return true;
  }
  // Start and stop exclude each other, and listening needs a running job. Properties, delete, log
  // and station search stay enabled in both states.
  const bool running = job->IsRunning();
  set(ID_JOB_LISTEN, running);
  set(ID_JOB_LISTEN_STOP, running);
  set(ID_JOB_STOP, running);
  set(ID_JOB_START, !running);
  return true;
}

bool CJobListBox::OnContextMenu(POINT point) {
  CJorvoBaseListbox::OnContextMenu(point);
  CMenu menu;
  if (!BuildJobMenu(menu)) return false;
  // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND; 0 means the
  // menu was closed without a choice.
  const UINT command = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, this));
  if (command == 0) return true;
  if (!HandleJobCommand(command)) {
    // The web-radio commands (new timer, listening, station search) are the
    // main window's.
    if (HWND top = ::GetAncestor(GetSafeHwnd(), GA_ROOT); top != nullptr && top != GetSafeHwnd())
      ::SendMessageW(top, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  }
  return true;
}
