/*
 * Decides from the clock when one background job starts and stops, and keeps its schedule,
 * listeners and stored form. OnTick is the centre: it asks IsValidDay and IsInWindow before it
 * opens a timed run and ShouldStop before it closes one, while StartNow and LogManualStop steer it
 * through atomic flags. The start time that OnTick records is what ShouldStop measures from, both
 * to end a run and to lift the skip mark. Write and Read carry the settings and the log, but not
 * the flags or the recorded times.
 */
#include "conversion/Job.h"

#include <algorithm>
#include <cmath>

namespace {

std::atomic<CJob::ShutdownRequest> g_shutdownRequest{nullptr};

constexpr double kLargestSpan = 3615897.0;
constexpr const wchar_t* kManualStop = L"Der Timer wurde manuell gestoppt.";

void WriteDate(const CSerializer::Node& element, const wchar_t* name, const COleDateTime& value) {
  // Flags and language must stay the same as in ReadDate, or the text would not parse back to the
  // same date.
  CSerializer::SetAttribute(element, name, value.Format(0, LANG_USER_DEFAULT));
}

void ReadDate(const CSerializer::Node& element, const wchar_t* name, COleDateTime& value) {
  CString text;
  if (!CSerializer::GetAttribute(element, name, text)) return;
  COleDateTime parsed;
  if (parsed.ParseDateTime(text.GetString(), 0, LANG_USER_DEFAULT)) {
    value = parsed;
    return;
  }
  // MFC keeps 0 for a text that is no date at all and -1 for one it could
  // not place; an empty text (a null value written) counts as no date.
  value.m_dt = text.IsEmpty() ? 0.0 : -1.0;
  value.SetStatus(COleDateTime::invalid);
}

// Monday (0) to Sunday (6) from the Sunday-first day of the week.
int ValidDayIndex(const COleDateTime& now) {
  const int dow = now.GetDayOfWeek();  // 1 Sunday .. 7 Saturday, -1 when invalid
  if (dow < 1 || dow > 7) return -1;
  // Sunday 1 gives 6, Monday 2 gives 0 and Saturday 7 gives 12 % 7 = 5.
  return (dow + 5) % 7;
}

}  // namespace

COleDateTime JobDateOnly(const COleDateTime& value) {
  // Null and invalid values pass through with their status, which CJobList::Step still looks at.
  if (value.GetStatus() != COleDateTime::valid) return value;
  // Days before 1899-12-30 count as negative days with a positive time of
  // day, so the date is the value cut toward zero.
  return COleDateTime(std::trunc(static_cast<double>(value.m_dt)));
}

double JobTimeOfDay(const COleDateTime& value) {
  const double dt = value.m_dt;
  // For 1899-12-29 06:00, stored as -1.25, the difference is -0.25; fabs turns it into 0.25, which
  // is 06:00.
  return std::fabs(dt - std::trunc(dt));
}

// ---- CJobTimeSpan --------------------------------------------------------------------------

bool CJobTimeSpan::IsValid() const {
  return StartTime.GetStatus() == COleDateTime::valid && Duration.GetStatus() == COleDateTimeSpan::valid &&
         FirstDay.GetStatus() == COleDateTime::valid && LastDay.GetStatus() == COleDateTime::valid;
}

CSerializer::Node CJobTimeSpan::Write(Document& doc, const Node& parent) {
  Node element = CreateElement(doc, &parent);
  WriteDate(element, L"StartTime", StartTime);
  SetAttributeDouble(element, L"Duration", static_cast<double>(Duration));
  WriteDate(element, L"FirstDay", FirstDay);
  WriteDate(element, L"LastDay", LastDay);
  return element;
}

bool CJobTimeSpan::Read(const Node& element) {
  ReadDate(element, L"StartTime", StartTime);
  double days = 0;
  if (GetAttributeDouble(element, L"Duration", days)) {
    Duration = days;
    // NaN needs its own test because both comparisons are false for it. An invalid status makes
    // IsValid fail, so OnTick then acts on a start request only.
    Duration.SetStatus(days < -kLargestSpan || days > kLargestSpan || std::isnan(days) ? COleDateTimeSpan::invalid
                                                                                       : COleDateTimeSpan::valid);
  }
  ReadDate(element, L"FirstDay", FirstDay);
  ReadDate(element, L"LastDay", LastDay);
  return true;
}

// ---- CJob ----------------------------------------------------------------------------------

CJob::CJob(int jobType) : JobType(jobType) {
  // A new job has a valid schedule at once: today only, from the present time of day, for 1/12
  // day, which is two hours.
  const COleDateTime now = COleDateTime::GetCurrentTime();
  TimeSpan.FirstDay = JobDateOnly(now);
  TimeSpan.LastDay = JobDateOnly(now);
  TimeSpan.StartTime = COleDateTime(JobTimeOfDay(now));
  TimeSpan.Duration = 1.0 / 12.0;
}

CJob::~CJob() {
  std::vector<CJobListener*> listeners;
  {
    CSingleLock hold(&m_jobMutex, TRUE);
    // The derived part of the job is already gone here, so virtual calls made by a listener no
    // longer reach the job kind's overrides.
    listeners = m_listeners;
    for (CJobListener* l : listeners) l->OnJobDestroyed();
    m_listeners.clear();
  }
}

// The count begins at 0, so creating a job gives no reference. The creator calls AddRef first;
// otherwise the first balanced AddRef and Release by someone else would delete the job.
long CJob::AddRef() { return ++m_refCount; }

long CJob::Release() {
  const long left = --m_refCount;
  if (left == 0) delete this;
  // The local copy is returned because the members no longer exist after the delete.
  return left;
}

void CJob::AddListener(CJobListener* listener) {
  if (listener == nullptr) return;
  CSingleLock hold(&m_jobMutex, TRUE);
  // A listener is entered once however often it is added, so it hears each event once.
  if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) m_listeners.push_back(listener);
}

void CJob::RemoveListener(CJobListener* listener) {
  CSingleLock hold(&m_jobMutex, TRUE);
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CJob::StartNow() {
  m_done = false;
  m_skipUntilWindowEnd = false;
  // Set last: an OnTick that sees the request then also sees the skip mark cleared and does not
  // hold the start back.
  m_startRequested = true;
}

void CJob::LogManualStop() {
  CSingleLock hold(&m_jobMutex, TRUE);
  // Without this mark the next OnTick could find the time still inside the window and start the
  // job again.
  m_skipUntilWindowEnd = true;
  m_startRequested = false;
  Log.AddEntry(kManualStop);
}

void CJob::NotifyStatusText(const CString& text) {
  CSingleLock hold(&m_jobMutex, TRUE);
  m_statusText = text;
  // A listener may unregister itself from inside its call.
  const std::vector<CJobListener*> listeners = m_listeners;
  // The mutex stays held during the calls, so RemoveListener on another thread returns only when
  // no such call is under way.
  for (CJobListener* l : listeners) l->OnJobStatusText(text);
}

CString CJob::GetStatusText() {
  CSingleLock hold(&m_jobMutex, TRUE);
  return m_statusText;
}

void CJob::NotifyStarted() {
  CSingleLock hold(&m_jobMutex, TRUE);
  const std::vector<CJobListener*> listeners = m_listeners;
  for (CJobListener* l : listeners) l->OnJobStarted();
}

void CJob::NotifyStopped() {
  CSingleLock hold(&m_jobMutex, TRUE);
  const std::vector<CJobListener*> listeners = m_listeners;
  for (CJobListener* l : listeners) l->OnJobStopped();
}

COleDateTime CJob::GetStartedAt() const {
  // Value and status must be read together while OnTick may be writing them. This lock is separate
  // from the job mutex, so the times can be read while listeners are being called.
  CSingleLock hold(&m_timesLock, TRUE);
  return m_startedAt;
}

COleDateTime CJob::GetStoppedAt() const {
  CSingleLock hold(&m_timesLock, TRUE);
  return m_stoppedAt;
}

const wchar_t* CJob::GetRepeatText(int repeat) {
  static const wchar_t* const kTexts[] = {L"Einmalig", L"Min\u00fctlich", L"St\u00fcndlich",
                                          L"T\u00e4glich", L"W\u00f6chentlich", L"Monatlich"};
  // The table follows the order of the Repeat enum; a new value needs a text here and a wider
  // range test.
  return repeat >= 0 && repeat <= 5 ? kTexts[repeat] : L"";
}

void CJob::SetShutdownRequest(ShutdownRequest request) { g_shutdownRequest = request; }

bool CJob::ShouldStop(const COleDateTime& now) const {
  const COleDateTime started = GetStartedAt();
  if (started.GetStatus() != COleDateTime::valid) return false;
  // The end itself still belongs to the run: started at 20:00 for two hours, the answer is false
  // at 22:00:00 and true a second later.
  return started + TimeSpan.Duration < now;
}

COleDateTime CJobTimeSpan::GetFirstDay() {
  FirstDay = JobDateOnly(FirstDay);
  return FirstDay;
}

bool CJob::IsValidDay(const COleDateTime& now) {
  const COleDateTime first = TimeSpan.GetFirstDay();
  // The time of day is cut off in the field itself, as GetFirstDay does for the first day, which
  // is why this method is not const.
  TimeSpan.LastDay = JobDateOnly(TimeSpan.LastDay);
  if (now < first) return false;
  // The last day counts in full: 0.99999 day after midnight is 23:59:59.136. A once job ignores
  // LastDay.
  if (Repeat >= eDaily && now > TimeSpan.LastDay + COleDateTimeSpan(0.99999)) return false;
  switch (Repeat) {
    case eOnce:
      // The day of the year alone: a once job left in the list runs again
      // on that day a year later.
      return now.GetDayOfYear() == TimeSpan.FirstDay.GetDayOfYear() && now.GetDayOfYear() > 0;
    case eDaily:
    case eWeekly: {
      const bool any = std::find(ValidDays.begin(), ValidDays.end(), true) != ValidDays.end();
      // No ticked week day means no restriction, so the job may run on each day of its date range.
      if (!any) return true;
      const int index = ValidDayIndex(now);
      return index >= 0 && ValidDays[static_cast<size_t>(index)];
    }
    case eMonthly:
      // GetDay gives -1 for an invalid date, and two of those would compare equal without the
      // second test. A first day on the 31st skips the months that have no 31st.
      return now.GetDay() == TimeSpan.FirstDay.GetDay() && now.GetDay() > 0;
    default:
      return false;
  }
}

bool CJob::IsInWindow(const COleDateTime& now) const {
  const double t = JobTimeOfDay(now);
  const double start = static_cast<double>(TimeSpan.StartTime.m_dt);
  // StartTime must hold a time without a day part, since its raw value is compared with a fraction
  // of a day. 20:00 for two hours gives 0.8333 to 0.9167, both ends included.
  return start <= t && t <= start + static_cast<double>(TimeSpan.Duration);
}

void CJob::OnTick(const COleDateTime& now) {
  // Read once, because StartJob may clear the flag while this step still depends on it.
  const bool requested = m_startRequested.load();
  // A job without the timer is left alone once its request is cleared, so its duration does not
  // end the run here.
  if (!UseTimer && !requested) return;
  if (!TimeSpan.IsValid() && !requested) return;
  if (IsRunning()) {
    if (ShouldStop(now)) {
      StopJob();
      {
        CSingleLock hold(&m_timesLock, TRUE);
        m_stoppedAt = now;
      }
      // m_done is still the old value here. Once it is set, later runs of a repeating job ask for
      // no shut-down until StartNow clears it.
      if (!m_done.load() && ShutdownAfterCompletion) {
        if (ShutdownRequest request = g_shutdownRequest.load()) request(2, 0);
      }
      m_done = true;
    }
  } else {
    bool go = true;
    // A requested start passes over the day, the window and CanStart; only the skip mark below can
    // still hold it back.
    if (!requested) go = IsValidDay(now) && IsInWindow(now) && CanStart();
    if (go && !m_skipUntilWindowEnd.load()) {
      StartJob();
      // The planned start is recorded, not the present time. With a window from 20:00 to 22:00 and
      // a first tick at 20:30, the run still ends after 22:00.
      COleDateTime started = JobDateOnly(now) + COleDateTimeSpan(JobTimeOfDay(TimeSpan.StartTime));
      started.SetStatus(now.GetStatus());
      CSingleLock hold(&m_timesLock, TRUE);
      m_startedAt = started;
    }
  }
  // After a manual stop at 21:00 in that window, the mark holds until the first tick past 22:00,
  // so the next valid day can start the job again.
  if (m_skipUntilWindowEnd.load() && ShouldStop(now)) m_skipUntilWindowEnd = false;
}

CSerializer::Node CJob::Write(Document& doc, const Node& parent) {
  Node element = CreateElement(doc, &parent);
  SetAttributeInt(element, L"JobType", JobType);
  SetAttributeUInt(element, L"ID", ID);
  SetAttribute(element, L"Name", Name);
  SetAttributeInt(element, L"Repeat", Repeat);
  TimeSpan.Write(doc, element);
  for (int i = 0; i < 7; ++i) {
    wchar_t name[16];
    std::swprintf(name, 16, L"validDay%i", i);
    SetAttributeBool(element, name, ValidDays[static_cast<size_t>(i)]);
  }
  SetAttributeBool(element, L"UseTimer", UseTimer);
  SetAttributeBool(element, L"DeleteAfterDone", DeleteAfterDone);
  {
    // LogManualStop may add an entry on another thread while the log is being written.
    CSingleLock hold(&m_jobMutex, TRUE);
    Log.Write(doc, element);
  }
  SetAttributeBool(element, L"ShutdownAfterCompletion", ShutdownAfterCompletion);
  SetAttributeBool(element, L"MakeRecordedPublic", MakeRecordedPublic);
  return element;
}

bool CJob::Read(const Node& element) {
  uint32_t id = 0;
  // 0 becomes 10000 and 1 becomes 10001; a missing attribute keeps the present ID. Duplicates are
  // settled in CJobList::Add.
  if (GetAttributeUInt(element, L"ID", id)) ID = id < 2 ? id + 10000 : id;
  GetAttribute(element, L"Name", Name);
  // The number is taken without a range test: IsValidDay finds no valid day for an unknown value
  // and GetRepeatText gives an empty text.
  GetAttributeInt(element, L"Repeat", Repeat);
  const Node span = FindChild(element, L"TimeSpan");
  if (span.IsElement()) TimeSpan.Read(span);
  // Cleared first, so a day without an attribute counts as not ticked instead of keeping an
  // earlier setting.
  ValidDays.fill(false);
  for (int i = 0; i < 7; ++i) {
    wchar_t name[16];
    std::swprintf(name, 16, L"validDay%i", i);
    GetAttributeBool(element, name, ValidDays[static_cast<size_t>(i)]);
  }
  GetAttributeBool(element, L"UseTimer", UseTimer);
  GetAttributeBool(element, L"DeleteAfterDone", DeleteAfterDone);
  const Node log = FindChild(element, L"Logger");
  if (log.IsElement()) {
    CSingleLock hold(&m_jobMutex, TRUE);
    Log.Read(log);
  }
  GetAttributeBool(element, L"ShutdownAfterCompletion", ShutdownAfterCompletion);
  GetAttributeBool(element, L"MakeRecordedPublic", MakeRecordedPublic);
  return true;
}
