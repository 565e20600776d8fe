#pragma once
// The timed background jobs: the schedule CJobTimeSpan, the valid week
// days, the job base CJob with its reference count and listeners, and the
// scheduler step CJob::OnTick that the job list's worker runs once a second.
//
// A job kind (the web-radio recording job) derives from CJob and supplies
// StartJob, StopJob, IsRunning, its dialogs and names. Its StartJob clears
// the start request and the skip mark and tells the listeners
// (NotifyStarted); its StopJob clears the start request and tells them
// (NotifyStopped). A kind that overrides OnTick calls the base first.
//
// Locks: a job's mutex guards its listeners, its status text and its log.
// It is taken after the job list's list mutex, never before.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "appgui/Mutex2.h"
#include "appgui/Serializer.h"
#include "conversion/XmlLogger.h"
#include "platform/mfc/OleDateTime.h"

class CWnd;

class CJobTimeSpan : public CSerializer {
 public:
  CJobTimeSpan() = default;
  ~CJobTimeSpan() override = default;

  // All four values have the status valid.
  bool IsValid() const;

  // "StartTime", "Duration", "FirstDay", "LastDay": dates in the user's
  // locale (a time alone, dates alone), the duration as days "%f".
  Node Write(Document& doc, const Node& parent) override;
  // Missing attributes keep their fields; a text that is no date makes its
  // value invalid; a duration beyond +-3615897 days is invalid.
  bool Read(const Node& element) override;
  CString GetElementName() const override { return L"TimeSpan"; }
  // The first day without its time of day; the floored day is kept.
  COleDateTime GetFirstDay();

  COleDateTime StartTime;
  COleDateTimeSpan Duration;
  COleDateTime FirstDay;
  COleDateTime LastDay;
};

// Monday (0) to Sunday (6).
using CJobValidDays = std::array<bool, 7>;

class CJobListener {
 public:
  virtual void OnJobStatusText(const CString& text) = 0;
  virtual void OnJobDestroyed() = 0;
  virtual void OnJobStopped() = 0;
  virtual void OnJobStarted() = 0;

 protected:
  ~CJobListener() = default;
};

class CJob : public CSerializer {
 public:
  // Repeat values.
  enum : int { eOnce = 0, eEveryMinute = 1, eHourly = 2, eDaily = 3, eWeekly = 4, eMonthly = 5 };

  explicit CJob(int jobType);
  ~CJob() override;
  CJob(const CJob&) = delete;
  CJob& operator=(const CJob&) = delete;

  long AddRef();
  // Deletes the job when the count reaches 0.
  long Release();
  long GetRefCount() const { return m_refCount.load(); }

  virtual bool CanRemove() { return true; }
  virtual void AddListener(CJobListener* listener);
  virtual void RemoveListener(CJobListener* listener);
  virtual void StartJob() = 0;
  virtual void StopJob() = 0;
  virtual void PauseJob() = 0;
  virtual bool IsRunning() = 0;
  // The job's properties dialog, modal; true when confirmed.
  virtual bool EditProperties(CWnd* parent) = 0;
  virtual CString GetDisplayName() = 0;
  // Clears done and the skip mark and asks for a start at the next step.
  virtual void StartNow();
  virtual bool CanStart() = 0;
  virtual void ShowLog(CWnd* parent) = 0;
  virtual CString BuildDefaultName() = 0;
  // The scheduler step.
  virtual void OnTick(const COleDateTime& now);

  bool ShouldStop(const COleDateTime& now) const;
  bool IsValidDay(const COleDateTime& now);
  bool IsInWindow(const COleDateTime& now) const;

  // The stop command's part: no restart in the current window, the start
  // request gone, and the log entry. The command then calls StopJob.
  void LogManualStop();
  // Hands the status text to every listener.
  void NotifyStatusText(const CString& text);
  CString GetStatusText();

  bool IsDone() const { return m_done.load(); }
  bool IsSkipping() const { return m_skipUntilWindowEnd.load(); }
  bool IsStartRequested() const { return m_startRequested.load(); }
  COleDateTime GetStartedAt() const;
  COleDateTime GetStoppedAt() const;
  // The text of a Repeat value ("Einmalig" ... "Monatlich"); empty for others.
  static const wchar_t* GetRepeatText(int repeat);

  // The element "Job" with the fields of every job; a kind writes its own
  // attributes and children into the element this returns.
  Node Write(Document& doc, const Node& parent) override;
  // "JobType" is read by the job list alone. A stored ID below 2 is
  // raised by 10000.
  bool Read(const Node& element) override;
  CString GetElementName() const override { return L"Job"; }

  // What the finished job asks for when ShutdownAfterCompletion is set
  // (kind 2, exit code 0): the application installs the system shut-down
  // service here; without one the request is dropped.
  using ShutdownRequest = void (*)(int kind, int exitCode);
  static void SetShutdownRequest(ShutdownRequest request);

  int JobType;
  int Repeat = eOnce;
  CJobTimeSpan TimeSpan;
  CString Name;
  uint32_t ID = 2;
  CJobValidDays ValidDays{};
  bool UseTimer = false;
  bool DeleteAfterDone = false;
  CXmlLogger Log;
  bool ShutdownAfterCompletion = false;
  bool MakeRecordedPublic = false;

 protected:
  // For the job kinds' StartJob and StopJob.
  void NotifyStarted();
  void NotifyStopped();
  void ClearStartRequest() { m_startRequested = false; }
  void ClearSkipUntilWindowEnd() { m_skipUntilWindowEnd = false; }

  CMutex2 m_jobMutex;

 private:
  std::vector<CJobListener*> m_listeners;
  CString m_statusText;
  mutable CCriticalSection m_timesLock;
  COleDateTime m_startedAt;
  COleDateTime m_stoppedAt;
  std::atomic<bool> m_done{false};
  std::atomic<bool> m_skipUntilWindowEnd{false};
  std::atomic<bool> m_startRequested{false};
  std::atomic<long> m_refCount{0};
};

// The date of a value without its time (valid values only; others as they are).
COleDateTime JobDateOnly(const COleDateTime& value);
// The time-of-day fraction of a valid value.
double JobTimeOfDay(const COleDateTime& value);
