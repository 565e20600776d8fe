#pragma once
// The home of the directly played videos: one GUI thread of the process,
// "GUIDirectVideoThread", owns an invisible child window (the direct-video
// dialog), the dialog owns the video object (CDirectVideo), and every call
// of any thread arrives there as a task that is sent to the dialog and run
// on that thread. Showing the video makes the dialog a child of the target
// window, covering its client area.
//
// CThreadSyncDirectVideo (what an arrangement holds) -> CDirectVideoThread
// (the thread, which forwards) -> CDirectVideoDlg (which turns each call
// into a task). Tasks live on the caller's stack: SendMessage returns only
// after the dialog's thread has handled them.

#include <atomic>
#include <memory>
#include <string>

#include "foundation/OVThread.h"
#include "foundation/Singleton.h"
#include "platform/mfc/Sync.h"
#include "platform/mfc/Wnd.h"
#include "video/direct/DirectVideo.h"
#include "video/direct/IDirectVideo.h"

// Messages: a task pointer in wparam to the dialog; "make the dialog" to
// the thread.
constexpr UINT kMsgDirectVideoTask = WM_USER + 1;     // 1025
constexpr UINT kMsgDirectVideoMakeDialog = WM_USER + 2;  // 1026
constexpr UINT kMsgDirectVideoQuery = WM_USER + 101;  // 1125, answered 0

// ---- tasks -----------------------------------------------------------------

class CTask {
 public:
  CTask() = default;
  virtual ~CTask() = default;
  CTask(const CTask&) = delete;
  CTask& operator=(const CTask&) = delete;
  // Runs the command on the video object (nothing when there is none).
  virtual void Execute(CDirectVideo** video) = 0;
  // The operation's name.
  virtual const wchar_t* Name() const = 0;

  CEvent m_event;  // auto-reset, set when the dispatcher has finished
  intptr_t m_result = 0;
  intptr_t m_args[4] = {0, 0, 0, 0};
};

// The commands with an integer result.
class CTaskBoolRet : public CTask {
 public:
  int Result() const { return static_cast<int>(m_result); }
};

class CTaskInitVideoStream : public CTask {
 public:
  explicit CTaskInitVideoStream(std::wstring path) : m_path(std::move(path)) { m_result = E_FAIL; }
  void Execute(CDirectVideo** video) override;
  const wchar_t* Name() const override { return L"InitVideoStream"; }
  std::wstring m_path;
};
class CTaskReleaseVideoStream : public CTask {
 public:
  CTaskReleaseVideoStream() { m_result = E_FAIL; }
  void Execute(CDirectVideo** video) override;
  const wchar_t* Name() const override { return L"ReleaseVideoStream"; }
};
class CTaskGetStreamInfo : public CTask {
 public:
  explicit CTaskGetStreamInfo(SDirectVideoStreamInfo* info) : m_pInfo(info) { m_result = E_FAIL; }
  void Execute(CDirectVideo** video) override;
  const wchar_t* Name() const override { return L"GetStreamInfo"; }
  SDirectVideoStreamInfo* m_pInfo;
};
class CTaskGetVideofilePath : public CTask {
 public:
  void Execute(CDirectVideo** video) override;
  const wchar_t* Name() const override { return L"GetVideofilePath"; }
  std::wstring m_path;
};
class CTaskInvalidateDirect : public CTaskBoolRet {
 public:
  void Execute(CDirectVideo**) override {}
  const wchar_t* Name() const override { return L"InvalidateDirect"; }
};
class CTaskSetHWnd : public CTaskBoolRet {
 public:
  explicit CTaskSetHWnd(HWND target) { m_args[0] = reinterpret_cast<intptr_t>(target); }
  void Execute(CDirectVideo**) override {}
  const wchar_t* Name() const override { return L"SetHwnd"; }
  HWND Target() const { return reinterpret_cast<HWND>(m_args[0]); }
};
class CTaskGetHWnd : public CTask {
 public:
  void Execute(CDirectVideo**) override {}
  const wchar_t* Name() const override { return L"GetHwnd"; }
};
class CTaskStart : public CTaskBoolRet {
 public:
  void Execute(CDirectVideo** video) override;
  const wchar_t* Name() const override { return L"Start"; }
};
class CTaskPause : public CTaskBoolRet {
 public:
  void Execute(CDirectVideo** video) override;
  const wchar_t* Name() const override { return L"Pause"; }
};
class CTaskStop : public CTaskBoolRet {
 public:
  void Execute(CDirectVideo** video) override;
  const wchar_t* Name() const override { return L"Stop"; }
};
class CTaskSetPosition : public CTaskBoolRet {
 public:
  explicit CTaskSetPosition(int64_t ms) : m_ms(ms) {}
  void Execute(CDirectVideo** video) override;
  const wchar_t* Name() const override { return L"SetPosition"; }
  int64_t m_ms;
};
class CTaskSetPositions : public CTaskBoolRet {
 public:
  CTaskSetPositions(int64_t startMs, int64_t stopMs) : m_start(startMs), m_stop(stopMs) {}
  void Execute(CDirectVideo** video) override;
  const wchar_t* Name() const override { return L"SetPositions"; }
  int64_t m_start, m_stop;
};
class CTaskSetFastPlay : public CTaskBoolRet {
 public:
  explicit CTaskSetFastPlay(int mode) { m_args[0] = mode; }
  void Execute(CDirectVideo** video) override;
  const wchar_t* Name() const override { return L"SetFastPlay"; }
};
class CTaskSetPlaybackRate : public CTaskBoolRet {
 public:
  explicit CTaskSetPlaybackRate(double rate) : m_rate(rate) {}
  void Execute(CDirectVideo** video) override;
  const wchar_t* Name() const override { return L"SetPlaybackRate"; }
  double m_rate;
};
class CTaskSetVolume : public CTask {
 public:
  explicit CTaskSetVolume(float level) : m_level(level) {}
  void Execute(CDirectVideo** video) override;
  const wchar_t* Name() const override { return L"SetVolume"; }
  float m_level;
};
class CTaskGetCurrentPositionInPercent : public CTask {
 public:
  void Execute(CDirectVideo** video) override;
  const wchar_t* Name() const override { return L"GetCurrentPositionInPercent"; }
  double m_percent = 0.0;
};
class CTaskGetFileLenInSamples : public CTask {
 public:
  void Execute(CDirectVideo** video) override;
  const wchar_t* Name() const override { return L"GetFileLenInSamples"; }
};
class CTaskIsNotInUse : public CTaskBoolRet {
 public:
  void Execute(CDirectVideo**) override {}
  const wchar_t* Name() const override { return L"IsNotInUse"; }
};
class CTaskGetUnusedBorders : public CTaskBoolRet {
 public:
  CTaskGetUnusedBorders(RECT* client, RECT* picture) : m_pClient(client), m_pPicture(picture) {}
  void Execute(CDirectVideo** video) override;
  const wchar_t* Name() const override { return L"GetUnusedBorders"; }
  RECT* m_pClient;
  RECT* m_pPicture;
};

// Sets a task's event when it goes out of scope.
class CStackReleaseEvent {
 public:
  explicit CStackReleaseEvent(CEvent& event) : m_event(event) {}
  ~CStackReleaseEvent() { m_event.SetEvent(); }
  CStackReleaseEvent(const CStackReleaseEvent&) = delete;
  CStackReleaseEvent& operator=(const CStackReleaseEvent&) = delete;

 private:
  CEvent& m_event;
};

// ---- the dialog and the thread -------------------------------------------

class IDlgGUIThread {
 public:
  virtual ~IDlgGUIThread() = default;
  // Has the thread make its dialog window and waits for it.
  virtual void EnsureDialog() = 0;
};

class CDirectVideoDlg : public CWnd, public IDirectVideo {
 public:
  static constexpr UINT kTemplateId = 1518;

  explicit CDirectVideoDlg(IDlgGUIThread* thread) : m_pThread(thread) {}
  ~CDirectVideoDlg() override;

  // Makes the window (a child of `parent`, off screen) on the calling
  // thread; the video object comes with it.
  BOOL CreateDialogWindow(HWND parent);

  HRESULT InitVideoStream(const std::wstring& path) override;
  HRESULT GetStreamInfo(SDirectVideoStreamInfo* info) override;
  std::wstring GetVideofilePath() override;
  int InvalidateDirect() override;
  int SetHwnd(HWND target) override;
  HWND GetHwnd() override;
  int Start() override;
  int Pause() override;
  int Stop() override;
  int SetPosition(int64_t ms) override;
  int SetFastPlay(int mode) override;
  int SetPlaybackRate(double rate) override;
  double GetCurrentPositionInPercent() override;
  void SetVolume(float level) override;
  int SetPositions(int64_t startMs, int64_t stopMs) override;
  int GetFileLenInSamples() override;
  int IsNotInUse() override;
  int GetUnusedBorders(RECT* client, RECT* picture) override;
  HRESULT ReleaseVideoStream();

  // The video object (on the dialog's thread only; tests).
  CDirectVideo* GetVideo() const { return m_pVideo; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Sends the task to the window and waits for it; makes the window first
  // when there is none.
  void Send(CTask& task);
  void Dispatch(CTask* task);
  void ForwardInput(UINT message, WPARAM wParam, LPARAM lParam);
  void DestroyVideo();

  IDlgGUIThread* m_pThread;
  CDirectVideo* m_pVideo = nullptr;
  std::atomic<HWND> m_hTarget{nullptr};
  int m_keyDownSeen = 0;
};

class CDirectVideoThread : public COVGuiThread,
                           public CSingleton<CDirectVideoThread>,
                           public IDirectVideo,
                           public IDlgGUIThread {
 public:
  // The longest wait for the thread's start or a dialog made on demand.
  static constexpr DWORD kReadyWaitMs = 10000;

  CDirectVideoThread();
  ~CDirectVideoThread() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  // The thread's body: InitInstance, then its message loop, which also
  // takes the thread message that asks for the dialog window.
  UINT ThreadMain() override;
  void EnsureDialog() override;

  HRESULT InitVideoStream(const std::wstring& path) override { return m_dialog.InitVideoStream(path); }
  HRESULT GetStreamInfo(SDirectVideoStreamInfo* info) override { return m_dialog.GetStreamInfo(info); }
  std::wstring GetVideofilePath() override { return m_dialog.GetVideofilePath(); }
  int InvalidateDirect() override { return m_dialog.InvalidateDirect(); }
  int SetHwnd(HWND target) override { return m_dialog.SetHwnd(target); }
  HWND GetHwnd() override { return m_dialog.GetHwnd(); }
  int Start() override { return m_dialog.Start(); }
  int Pause() override { return m_dialog.Pause(); }
  int Stop() override { return m_dialog.Stop(); }
  int SetPosition(int64_t ms) override { return m_dialog.SetPosition(ms); }
  int SetFastPlay(int mode) override { return m_dialog.SetFastPlay(mode); }
  int SetPlaybackRate(double rate) override { return m_dialog.SetPlaybackRate(rate); }
  double GetCurrentPositionInPercent() override { return m_dialog.GetCurrentPositionInPercent(); }
  void SetVolume(float level) override { m_dialog.SetVolume(level); }
  int SetPositions(int64_t startMs, int64_t stopMs) override { return m_dialog.SetPositions(startMs, stopMs); }
  int GetFileLenInSamples() override { return m_dialog.GetFileLenInSamples(); }
  int IsNotInUse() override { return m_dialog.IsNotInUse(); }
  int GetUnusedBorders(RECT* client, RECT* picture) override { return m_dialog.GetUnusedBorders(client, picture); }
  HRESULT ReleaseVideoStream() { return m_dialog.ReleaseVideoStream(); }

  CDirectVideoDlg& GetDialog() { return m_dialog; }
  DWORD GetThreadId() const { return m_nThreadID.load(); }

 private:
  void CreateDialogWindow();
  // Waits for the ready event, dispatching the calling thread's messages
  // in 10 ms steps; false after kReadyWaitMs.
  bool WaitReady();

  CDirectVideoDlg m_dialog;
  CEvent m_ready;
};

// What an arrangement holds: every call goes to the one thread.
class CThreadSyncDirectVideo : public IDirectVideo {
 public:
  CThreadSyncDirectVideo();
  // Sends ReleaseVideoStream to the thread's dialog.
  ~CThreadSyncDirectVideo() override;

  HRESULT InitVideoStream(const std::wstring& path) override;
  HRESULT GetStreamInfo(SDirectVideoStreamInfo* info) override;
  std::wstring GetVideofilePath() override;
  int InvalidateDirect() override;
  int SetHwnd(HWND target) override;
  HWND GetHwnd() override;
  int Start() override;
  int Pause() override;
  int Stop() override;
  int SetPosition(int64_t ms) override;
  int SetFastPlay(int mode) override;
  int SetPlaybackRate(double rate) override;
  double GetCurrentPositionInPercent() override;
  void SetVolume(float level) override;
  int SetPositions(int64_t startMs, int64_t stopMs) override;
  int GetFileLenInSamples() override;
  int IsNotInUse() override;
  int GetUnusedBorders(RECT* client, RECT* picture) override;

 private:
  static CDirectVideoThread* Thread();
};

// Shows or hides the dialog when the thread and its window exist; never
// makes the thread.
void ShowDirectVideoWindow(bool show);

// The window that becomes the dialog's first parent: the application's
// main window (null: no dialog window is made). Replaceable (tests).
using DirectVideoParentSource = HWND (*)();
void SetDirectVideoParentSource(DirectVideoParentSource source);
