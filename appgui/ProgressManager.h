#pragma once
// The process-wide list of running work shown to the user: each piece of
// long work announces itself as a progress entry (text, percent, busy flag,
// optionally an abort handler) and changes it from any thread; the current
// entry is shown in the transport console and on the taskbar button, always
// on the GUI thread.
//
// Lock order: the manager's list lock, then an entry's lock. An entry never
// takes the list lock while it holds its own lock.

#include <atomic>
#include <vector>

#include "foundation/OvCriticalSection.h"
#include "foundation/OvString.h"
#include "foundation/Singleton.h"
#include "foundation/ThreadSynchronizer.h"
#include "platform/win32/base/Types.h"

class IProgressElement;

// The owner of an entry that can be aborted.
class IProgressFeedback {
 public:
  virtual void OnAbort(IProgressElement* entry) = 0;

 protected:
  ~IProgressFeedback() = default;
};

class IProgressElement {
 public:
  virtual long AddRef() = 0;
  virtual long Release() = 0;
  virtual void SetPercent(float percent) = 0;
  virtual void SetText(const OvOSAL::OvString& text) = 0;
  virtual void SetBusy() = 0;
  virtual void ClearBusy() = 0;

 protected:
  virtual ~IProgressElement() = default;
};

// The transport console's progress area, as the manager drives it.
class IProgressConsoleState {
 public:
  virtual void SetProgressText(const wchar_t* text) = 0;
  virtual void SetProgressValue(float percent) = 0;
  virtual void ShowAbortButton(bool show) = 0;
  virtual void SetBusyDisplay(bool busy) = 0;
  // "<P" and "P>" appear only with more than one entry.
  virtual void ShowPreviousNext(bool show) = 0;

 protected:
  ~IProgressConsoleState() = default;
};

// The main window's taskbar button progress. Answers false when the desktop
// has no such button (the default one always does).
class IProgressTaskbar {
 public:
  enum EState { eNoProgress = 0, eIndeterminate = 1, eNormal = 2 };
  virtual bool SetProgressState(EState state) = 0;
  virtual bool SetProgressValue(ULONGLONG completed, ULONGLONG total) = 0;

 protected:
  ~IProgressTaskbar() = default;
};

// Installed by the main window while it exists (both null when it goes);
// without a console nothing is displayed. A null taskbar is the default
// one, which has no button and answers false.
void SetProgressDisplay(IProgressConsoleState* console, IProgressTaskbar* taskbar);
IProgressConsoleState* GetProgressConsole();
IProgressTaskbar* GetProgressTaskbar();

class CProgressManager : public CSingleton<CProgressManager, CSingletonFactory<CProgressManager>>,
                         public CThreadSynchronizer {
 public:
  // Notification codes of the display update.
  enum { eTextChanged = 1, ePercentChanged = 2, eBusyChanged = 3, eListChanged = 4 };
  // Commands of the transport console.
  enum { ID_PROGRESS_PREVIOUS = 6919, ID_PROGRESS_NEXT = 6920, ID_PROGRESS_ABORT = 6831 };

  class CProgressElement;

  CProgressManager();
  ~CProgressManager() override;

  // A new entry in *slot (the previous occupant is released), current from
  // now on; when *slot already holds a listed entry, that one.
  IProgressElement* AddElement(IProgressElement** slot, IProgressFeedback* handler);
  IProgressElement* FindElement(IProgressElement* entry);
  // The entry, or null when it was not listed.
  IProgressElement* RemoveElement(IProgressElement* entry);
  void SelectNext(bool forward);
  void AbortCurrent();
  // "<P", "P>" and "Abort" of the transport console; false for others.
  bool OnConsoleCommand(UINT id);
  // The display update (GUI thread).
  void OnGUIThreadCall(DWORD code);

  bool IsCurrent(const IProgressElement* entry);
  IProgressElement* GetCurrent();
  size_t GetCount();

 protected:
  void OnSynchronize(DWORD code) override { OnGUIThreadCall(code); }

 private:
  void Post(DWORD code) { InvokeInGUIThread(code, 0); }
  void ShowAbortState(bool abort, IProgressConsoleState* console);
  void SelectNextLocked(bool forward, bool& post);

  std::vector<IProgressElement*> m_entries;  // not counted: entries leave when they die
  IProgressElement* m_pCurrent = nullptr;
  bool m_bAbortShown = false;
  OvOSAL::OvCriticalSection m_listLock;  // guards m_entries and m_pCurrent; taken before an entry's lock
};

class CProgressManager::CProgressElement final : public IProgressElement {
 public:
  explicit CProgressElement(IProgressFeedback* handler);
  long AddRef() override;
  long Release() override;
  void SetPercent(float percent) override;
  void SetText(const OvOSAL::OvString& text) override;
  void SetBusy() override;
  void ClearBusy() override;

  float GetPercent();
  bool IsBusy();
  OvOSAL::OvString GetText();
  IProgressFeedback* GetAbortHandler() const { return m_pAbortHandler; }
  void SetAbortHandler(IProgressFeedback* handler) { m_pAbortHandler = handler; }

 private:
  ~CProgressElement() override;
  void PostIfCurrent(DWORD code);

  std::atomic<long> m_nRefCount{0};
  IProgressFeedback* m_pAbortHandler;
  float m_fPercent = 0;
  int m_nBusy = 0;
  OvOSAL::OvString m_strText;
  OvOSAL::OvCriticalSection m_lock;  // guards percent, busy and text
};

// A busy entry with a fixed text for as long as it lives.
class CProgressIndication {
 public:
  explicit CProgressIndication(UINT stringId);
  explicit CProgressIndication(const OvOSAL::OvString& text);
  virtual ~CProgressIndication();
  long AddRef();
  long Release();
  IProgressElement* GetElement() const { return m_pEntry; }

 private:
  void Start(const OvOSAL::OvString& text);
  std::atomic<long> m_nRefCount{0};
  IProgressElement* m_pEntry = nullptr;
};
