#pragma once
// The job list's view: CJobListBox shows the jobs of the job list in a
// list of the program's list framework and lets the user edit, start, stop,
// inspect and remove them; CJobListBoxFlat is its flat form with one row
// per job and the columns "Sender", "Zeitraum" and "Dauer" (list 2961).
//
// Rows follow their jobs and the list follows the job list through their
// listener interfaces; those calls arrive on the thread that changed the
// job or the list (the worker "JobList" or the GUI thread) and only hand a
// refresh to the GUI thread (CThreadSynchronizer), which touches windows.

#include "appgui/JorvoBaseListbox.h"
#include "appgui/MVJorvoItem.h"
#include "conversion/Job.h"
#include "conversion/JobList.h"
#include "foundation/ThreadSynchronizer.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/Sync.h"

class CJobListBox;

class CJobListBoxItem : public CMVJorvoItem, public CJobListener, public CThreadSynchronizer {
 public:
  // Takes a reference to the job (none for the group row) and registers
  // with it.
  CJobListBoxItem(CJob* job, CJobListBox* list);
  ~CJobListBoxItem() override;

  CJob* GetJob();
  // Unregisters from the job and lets it go.
  void ForgetJob();
  // The second line: the job's days and window ("Heute: 20:00 - 22:00
  // (02:00)"), "Zeitsteuerung inaktiv" without timer.
  virtual CString GetDescription();
  CString GetComment() override { return GetDescription(); }
  bool IsRunningShown() const { return m_runningShown; }
  // The title the job's events set (under the item's lock).
  CString GetTitle();

  void OnJobStatusText(const CString& text) override;
  void OnJobDestroyed() override;
  void OnJobStopped() override;
  void OnJobStarted() override;

 protected:
  // 0: the title or the running state changed; 1: redraw.
  void OnSynchronize(DWORD argument) override;
  void SetTitle(const CString& title);

  CCriticalSection m_jobLock;  // guards m_pJob against OnJobDestroyed
  CJob* m_pJob;
  CJobListBox* m_pList;
  bool m_runningShown = false;
  CCriticalSection m_lock;
  CString m_title;
};

class CJobListBoxItemFlat : public CJobListBoxItem {
 public:
  // Column ids of the program's list columns.
  enum : int { eColType = 12, eColStation = 41, eColPeriod = 42, eColDuration = 43, eColAddress = 44 };
  CJobListBoxItemFlat(CJob* job, CJobListBox* list);
  bool GetColumnText(int kind, wchar_t* buffer, int size) override;
  void OnJobStatusText(const CString& text) override;

  // The station's texts of a job (stream format, station name, web
  // address by column id); the web-radio job kind installs it. Without one
  // the station column shows the job's name.
  using StationText = CString (*)(CJob* job, int column);
  static void SetStationTextSource(StationText source);

 private:
  CString ComputeTitle();
};

class CJobListBoxContainerItem : public CJobListBoxItem {
 public:
  explicit CJobListBoxContainerItem(CJobListBox* list);
  CString GetDescription() override;

 private:
  CMutex2 m_descriptionMutex;
  CString m_description;
};

class CJobListBox : public CJorvoBaseListbox, public CJobListListener, public CThreadSynchronizer {
 public:
  enum : UINT {
    ID_JOB_PROPERTIES = 35208, ID_JOB_START = 35209, ID_JOB_STOP = 35210, ID_JOB_LOG = 35215, ID_JOB_DELETE = 35207,
    ID_JOB_NEW = 35206, ID_JOB_NEW_ANALOG = 32664, ID_JOB_LISTEN = 35216, ID_JOB_LISTEN_STOP = 35217,
    ID_JOB_FIND_STATION = 35218
  };
  CJobListBox();
  ~CJobListBox() override;

  // Creates the list and fills it.
  int Create(CWnd* parent, int id, int left, int top, int right, int bottom) override;
  // Removes every row and fills the list again from the job list.
  virtual void Refill();
  virtual const wchar_t* GetSettingsSection() const { return L"JOBLISTVIEW"; }

  // The main window's commands on the job of the first selected row.
  CJob* GetSelectedJob();
  bool EditSelectedJob();
  void StartSelectedJob();
  void StopSelectedJob();
  void ShowSelectedJobLog();
  // "Timer entfernen": warns without a selection, asks, then removes the
  // selected rows with their jobs (a job that refuses keeps its row).
  void DeleteSelectedJobs();
  // A new job with its properties dialog: added to the job list when the
  // user confirms, dropped otherwise. True when added.
  bool AddJob(CJob* job);
  // The commands 35207 to 35215; false for other ids.
  bool HandleJobCommand(UINT command);

  // The popup of the menu "Jobliste" without "Neue Analogaufnahme...", its
  // items enabled by the job of the first selected row.
  bool BuildJobMenu(CMenu& menu);
  // Right click: the menu; its command goes to HandleJobCommand, others to
  // the main window.
  bool OnContextMenu(POINT point) override;

  // The messages and questions of the list (tests answer them).
  using MessageHandler = int (*)(const wchar_t* text, UINT style);
  static void SetMessageHandler(MessageHandler handler);

  // The job list's events.
  void OnJobAdded(CJob* job) override;
  void OnJobRemoving(CJob* job) override;
  void OnJobListChanged() override;

  void RunDefaultAction() override;
  BOOL DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly) override;

 protected:
  // WM_USER + 1 refills the list; showing it reads the job list first if
  // nobody did yet.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnSynchronize(DWORD argument) override;
  CJobListBoxItem* SelectedJobItem();
  static int Message(const wchar_t* text, UINT style);

  CJobListBoxContainerItem* m_pGroup = nullptr;  // counted, owned by the list
  bool m_deleting = false;
};

class CJobListBoxFlat : public CJobListBox {
 public:
  CJobListBoxFlat() = default;
  int Create(CWnd* parent, int id, int left, int top, int right, int bottom) override;
  void Refill() override;
  const wchar_t* GetSettingsSection() const override { return L"WEBRADIOJOBLISTVIEW"; }
  void RunDefaultAction() override;
};
