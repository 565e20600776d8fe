#pragma once
// The sleep timer: switches the PC off at a configured date and time or
// after a configured duration. The main window's periodic timer asks
// IsDue and then calls Execute, which shows a 30-second countdown and
// powers the PC off; the transport console's "Timer" button (a console
// command the main window carries out) calls Configure.

#include <ctime>

#include "appgui/JorvoDialog.h"
#include "foundation/ListenerAccu.h"
#include "foundation/Singleton.h"
#include "platform/mfc/Time.h"
#include "skin/controls/UniButton.h"

class CWnd;

class ISleepTimerNotification {
 public:
  virtual ~ISleepTimerNotification() = default;
  virtual void OnSleepTimerChanged() = 0;
};

class CSleepTimerManager : public CSingleton<CSleepTimerManager>,
                           public CListenerAccu<ISleepTimerNotification> {
 public:
  CSleepTimerManager();
  ~CSleepTimerManager() override;

  // The mode is not 0 and the end time has not passed.
  bool IsActive() const;
  // True once, on the first check at or after the end time (the argument is
  // not used: the clock is read here).
  bool IsDue(__time64_t currentTime);
  // The countdown, then the power-off; true when the power-off was started.
  // Otherwise the timer is off and the listeners are told.
  bool Execute();
  // The configuration dialog; returns its result. The listeners are told
  // whatever the result.
  INT_PTR Configure(CWnd* parent);

  // Seconds of the countdown (30).
  void SetCountdownSeconds(int seconds) { m_countdownSeconds = seconds; }
  // The clock in seconds since 1970 (UTC); tests set their own, null for
  // the system's.
  using Clock = __time64_t (*)();
  static void SetClock(Clock clock);
  static __time64_t Now();

  // Switches the PC off through "systemctl poweroff" (an argument vector,
  // no shell); true when systemctl accepted the request.
  static bool PowerOff();

 private:
  void Notify();
  __time64_t m_lastCheck = 0;
  int m_countdownSeconds = 30;
};

class CSleepTimerConfigurationDlg : public CJorvoDlg {
 public:
  enum {
    IDD = 2289,
    IDC_NO_SHUTDOWN = 7254,
    IDC_SHUTDOWN_IN = 7255,
    IDC_SHUTDOWN_AT = 7256,
    IDC_DURATION_START = 5034,
    IDC_SHUTDOWN_DATE = 7259,
    IDC_TIME_START = 5033,
    IDC_GROUP = 7009,
  };
  explicit CSleepTimerConfigurationDlg(CWnd* pParent);

  // From the stored end time and mode, at `now`.
  void InitFromSettings(__time64_t endTime, int mode, __time64_t now);
  // The chosen mode and end time, at `now`.
  void GetResult(__time64_t now, int& mode, __time64_t& endTime) const;

  int GetRadio() const { return m_nRadio; }
  void SetRadio(int radio) { m_nRadio = radio; }
  const CTime& GetDate() const { return m_date; }
  const CTime& GetTimeOfDay() const { return m_timeOfDay; }
  const CTime& GetDuration() const { return m_duration; }
  void SetDuration(int hours, int minutes, int seconds);
  void SetDateAndTime(const CTime& date, const CTime& timeOfDay) {
    m_date = date;
    m_timeOfDay = timeOfDay;
  }

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\SleepTimerDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void UpdateEnabling();
  CTime m_date;
  CTime m_timeOfDay;
  CTime m_duration;
  int m_nRadio = 0;
  COV_UniButton m_btnOk;
  COV_UniButton m_btnCancel;
};

class CSleepTimerExecutionDlg : public CJorvoDlg {
 public:
  enum { IDD = 2290, IDC_DESCRIPTION = 807, kTimerId = 165690 };
  enum : UINT { kStrOkSeconds = 39 };
  explicit CSleepTimerExecutionDlg(CWnd* pParent, int seconds = 30);

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\SleepTimerExecutionDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  int GetSecondsLeft() const { return m_nSecondsLeft; }

  static void RegisterResources();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowSeconds();
  int m_nSecondsLeft;
  UINT_PTR m_nTimer = 0;
  COV_UniButton m_btnOk;
  COV_UniButton m_btnCancel;
};

// The main window's commands.
inline INT_PTR ConfigureSleepTimer(CWnd* parent) { return CSleepTimerManager::GetInstance()->Configure(parent); }
// From the main window's periodic timer: the countdown when the end time
// has come; true when the power-off was started.
bool RunSleepTimerIfDue();
