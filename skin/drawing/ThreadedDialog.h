#pragma once
// Dialogs that live on a thread of their own (the splash screen), so they
// stay responsive while the GUI thread is busy. COVThreadedDialogBase runs
// the thread and the hand-shakes; a derived class creates the dialog object
// and its window on the new thread; the dialog is reached only through
// COVThreadableDialogBase.
//
// Every wait is bounded, and the running flag is cleared on every way out of
// the thread, so neither Close, IsRunning nor the destructor can hang on a
// thread that ended early.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/ListenerAccu.h"
#include "platform/win32/base/Types.h"

class CThreadableDialogCreateInfo {
 public:
  virtual ~CThreadableDialogCreateInfo() = default;
};

class CThreadableSplashScreenCreateInfo : public CThreadableDialogCreateInfo {
 public:
  CThreadableSplashScreenCreateInfo(const std::wstring& folder, const std::wstring& file, int modeValue,
                                    DWORD creator, const RECT& rect)
      : skinFolder(folder), iniFileName(file), mode(modeValue), creatorThreadId(creator), windowRect(rect) {}
  int reserved = 0;
  const std::wstring& skinFolder;
  const std::wstring& iniFileName;
  int mode;
  DWORD creatorThreadId;
  RECT windowRect;
};

// What a dialog offers the thread that runs it. Show, Close, IsVisible and
// IsReady are called from other threads: implementations make them safe.
class COVThreadableDialogBase {
 public:
  virtual ~COVThreadableDialogBase() = default;
  // The base has nothing to attach (the window layer keeps one input state
  // for all threads) and answers true.
  virtual bool Create(const CThreadableDialogCreateInfo& info);
  // Shows the dialog and runs its modal loop until it ends.
  virtual void Run() = 0;
  virtual void Close() = 0;
  // True when the change took effect at once, false when an animation started.
  virtual bool Show(bool show) = 0;
  virtual bool IsVisible() = 0;
  virtual bool IsReady() = 0;
};
using COVThreadableDialogPtr = std::shared_ptr<COVThreadableDialogBase>;

class IOVThreadedDialogListener {
 public:
  virtual ~IOVThreadedDialogListener() = default;
  // On the dialog thread, once the thread has finished its dialog.
  virtual void OnDialogThreadFinished() = 0;
};

struct SThreadedDialogBaseInitInfo {
  virtual ~SThreadedDialogBaseInitInfo() = default;
  const wchar_t* skinFolder = nullptr;
  const wchar_t* iniFileName = nullptr;
  int mode = 2;
  int threadPriority = 0;
  HWND owner = nullptr;
  DWORD creatorThreadId = 0;
  RECT windowRect = {0, 0, 0, 0};
};

class COVThreadedDialogBase : public CListenerAccu<IOVThreadedDialogListener> {
 public:
  COVThreadedDialogBase();
  ~COVThreadedDialogBase() override;
  COVThreadedDialogBase(const COVThreadedDialogBase&) = delete;
  COVThreadedDialogBase& operator=(const COVThreadedDialogBase&) = delete;

  virtual void SetCreateInfo(const SThreadedDialogBaseInitInfo& info);
  virtual bool Start();
  virtual bool StartAndWaitReady();
  virtual bool Close(HWND activate);
  virtual bool Show(int show, HWND activate);
  virtual bool IsDialogVisible();
  // On the new thread, with the shared state locked.
  virtual bool CreateDialogObject() = 0;
  virtual bool CreateDialogWindow() = 0;
  virtual void ReleaseDialog();

  bool IsRunning() const;
  COVThreadableDialogPtr GetDialog() const;
  void SetDialog(COVThreadableDialogPtr dialog);

  // The limits of the waits (10000 ms each unless set).
  void SetWaitLimits(DWORD startMs, DWORD readyMs, DWORD closeMs);
  // Waits at most `ms` for the dialog's thread to report a step (started,
  // dialog made, window made, ended), pumping this thread's messages first
  // when an owner is set.
  void WaitForChange(DWORD ms) const;

 protected:
  // Closes a running dialog (bounded wait) and detaches the thread from
  // this object. Every derived class calls it in its destructor, so the
  // thread never calls a virtual of a half-destroyed object.
  void EndThread();

  struct SharedState {
    mutable std::recursive_mutex lock;
    bool running = false;
    COVThreadableDialogPtr dialog;
    int priority = 0;
    HWND owner = nullptr;
    std::atomic<bool> threadStarted{false};
    std::atomic<bool> go{false};
    std::atomic<bool> threadEnded{false};
    COVThreadedDialogBase* object = nullptr;  // null once the object is gone
    std::atomic<bool> notifying{false};
    // Each side sets the other's event after a step, so waits end at once
    // instead of at the next poll.
    HANDLE toStarter = nullptr;
    HANDLE toThread = nullptr;
    SharedState();
    ~SharedState();
    SharedState(const SharedState&) = delete;
    SharedState& operator=(const SharedState&) = delete;
  };

  bool StartThread(bool waitReady);
  // Waits up to 10 ms for the thread's next step, pumping this thread's
  // messages first when an owner is set.
  void WaitStep() const;
  static UINT ThreadProc(LPVOID param);

  std::shared_ptr<SharedState> m_state;
  DWORD m_startLimit = 10000, m_readyLimit = 10000, m_closeLimit = 10000;
};

// The splash dialog as this thread runs it: the threadable operations plus
// the status line and its window.
class IOVSplashScreenDialog : public COVThreadableDialogBase {
 public:
  virtual void SetStatusText(const wchar_t* text) = 0;
  virtual HWND GetSplashWindow() = 0;
};
// Makes the program's splash dialog; set by the subsystem that builds it.
using COVSplashDialogFactory = std::function<std::shared_ptr<IOVSplashScreenDialog>()>;
void SetSplashScreenDialogFactory(COVSplashDialogFactory factory);

class COV_SplashScreenDialogThreaded : public COVThreadedDialogBase {
 public:
  COV_SplashScreenDialogThreaded();
  ~COV_SplashScreenDialogThreaded() override;

  void SetCreateInfo(const SThreadedDialogBaseInitInfo& info) override;
  bool CreateDialogObject() override;
  bool CreateDialogWindow() override;
  // False when the splash would not end in time: it was hidden and
  // disabled instead, and the thread may still use this object.
  bool Close(HWND activate) override;
  void SetStatusText(const wchar_t* text);

  struct SplashParameters {
    std::wstring skinFolder;
    std::wstring iniFileName;
    int mode = 2;
    DWORD creatorThreadId = 0;
    RECT windowRect = {0, 0, 0, 0};
  };
  const SplashParameters& GetSplashParameters() const { return *m_params; }

 private:
  std::shared_ptr<IOVSplashScreenDialog> Splash() const;
  std::shared_ptr<SplashParameters> m_params;
};
