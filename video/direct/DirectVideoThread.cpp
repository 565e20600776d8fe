/*
 * Carries calls from other threads to one GUI thread, which owns a dialog window and, through it,
 * the video object. A call builds a task on the caller's stack, Send passes its address to the
 * window, WindowProc hands it to Dispatch, and the caller reads the result from the task once the
 * send returns. A task that finds no window or no video keeps the result it was built with. The
 * window needs a parent; if there is none when the thread starts, a later Send asks for the window
 * again. At the end the thread destroys the window, and with it the video, before it leaves COM.
 */
#include "video/direct/DirectVideoThread.h"

#include "platform/com/ComApi.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"

namespace {

// Null while the application has no main window yet; CreateDialogWindow then makes nothing, and
// the next Send tries again.
HWND DefaultParent() {
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->m_pMainWnd != nullptr ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
}

// Atomic because the setter's thread need not be the direct-video thread, which reads it when it
// makes the window and when it forwards input.
std::atomic<DirectVideoParentSource> g_parentSource{&DefaultParent};

HWND ParentWindow() {
  DirectVideoParentSource source = g_parentSource.load();
  return source != nullptr ? source() : nullptr;
}

// Waits for `event` in 10 ms steps, dispatching the calling thread's
// messages between the waits: the dialog's parent belongs to this thread,
// and making a child of it needs this thread to answer. The wait is
// bounded: a thread that never gets ready (its start hangs) leaves the
// caller with the calls' defaults instead of holding it for ever.
bool WaitDispatching(CEvent& event) {
  // The unsigned difference below stays right when the tick count wraps: from 0xFFFFFF00 to
  // 0x00000100 it gives 0x200, 512 ms.
  const DWORD start = ::GetTickCount();
  while (::WaitForSingleObject(event.m_hObject, 10) != WAIT_OBJECT_0) {
    // Checked once per round, so a message handler that runs long can stretch the wait beyond the
    // limit.
    if (::GetTickCount() - start >= CDirectVideoThread::kReadyWaitMs) return false;
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  return true;
}

// The cast to WORD keeps the low 16 bits, so negative coordinates survive: -5 becomes 0xFFFB,
// which a receiver reading a signed short gets back as -5.
LPARAM PointParam(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

}  // namespace

// Null brings back the default source. A dialog that already exists keeps its parent; the new
// source counts from the next window made or input forwarded without a target.
void SetDirectVideoParentSource(DirectVideoParentSource source) {
  g_parentSource.store(source != nullptr ? source : &DefaultParent);
}

// ---- tasks ------------------------------------------------------------------

void CTaskInitVideoStream::Execute(CDirectVideo** video) {
  // Without a video object the E_FAIL set by the task's constructor stays as the answer.
  if (video == nullptr || *video == nullptr) return;
  m_result = (*video)->InitVideoStream(m_path, &MEDIASUBTYPE_RGB24, 0);
}

void CTaskReleaseVideoStream::Execute(CDirectVideo** video) {
  if (video == nullptr || *video == nullptr) return;
  m_result = (*video)->ReleaseVideoStream();
}

void CTaskGetStreamInfo::Execute(CDirectVideo** video) {
  if (video == nullptr || *video == nullptr) return;
  m_result = (*video)->GetStreamInfo(m_pInfo);
}

void CTaskGetVideofilePath::Execute(CDirectVideo** video) {
  if (video == nullptr || *video == nullptr) return;
  // The path is copied into the task, so the caller's string does not depend on the video object
  // after the call.
  m_path = (*video)->GetPath();
}

void CTaskStart::Execute(CDirectVideo** video) {
  if (video != nullptr && *video != nullptr) m_result = (*video)->Start();
}

void CTaskPause::Execute(CDirectVideo** video) {
  if (video != nullptr && *video != nullptr) m_result = (*video)->Pause();
}

void CTaskStop::Execute(CDirectVideo** video) {
  // Runs StopVideo, not the Stop that CDirectVideo inherits from CDShowStream, which has an
  // HRESULT result.
  if (video != nullptr && *video != nullptr) m_result = (*video)->StopVideo();
}

void CTaskSetPosition::Execute(CDirectVideo** video) {
  // A refused position and a missing video both give 0, so the caller cannot tell them apart.
  if (video != nullptr && *video != nullptr) m_result = (*video)->SetPosition(m_ms) ? 1 : 0;
}

void CTaskSetPositions::Execute(CDirectVideo** video) {
  if (video != nullptr && *video != nullptr) m_result = (*video)->SetPositions(m_start, m_stop) ? 1 : 0;
}

void CTaskSetFastPlay::Execute(CDirectVideo** video) {
  // The mode travels as an intptr_t and keeps its sign, which matters because values below 0 mean
  // a jump back.
  if (video != nullptr && *video != nullptr) m_result = (*video)->SetFastPlay(static_cast<int>(m_args[0])) ? 1 : 0;
}

void CTaskSetPlaybackRate::Execute(CDirectVideo** video) {
  if (video != nullptr && *video != nullptr) m_result = (*video)->SetPlaybackRate(m_rate);
}

void CTaskSetVolume::Execute(CDirectVideo** video) {
  if (video != nullptr && *video != nullptr) (*video)->SetVolume(m_level);
}

void CTaskGetCurrentPositionInPercent::Execute(CDirectVideo** video) {
  if (video != nullptr && *video != nullptr) m_percent = (*video)->GetCurrentPositionInPercent();
}

void CTaskGetFileLenInSamples::Execute(CDirectVideo** video) {
  if (video != nullptr && *video != nullptr) m_result = static_cast<intptr_t>((*video)->GetFileLenInSamples());
}

void CTaskGetUnusedBorders::Execute(CDirectVideo** video) {
  if (video != nullptr && *video != nullptr) m_result = (*video)->GetUnusedBorders(m_pClient, m_pPicture) ? 1 : 0;
}

// ---- the dialog -------------------------------------------------------------

CDirectVideoDlg::~CDirectVideoDlg() {
  // Has to happen in this destructor: WM_DESTROY must still reach this class's WindowProc.
  // Normally ExitInstance has already destroyed the window on its own thread, as Windows lets only
  // the owning thread do it.
  if (m_hWnd != nullptr) DestroyWindow();
  DestroyVideo();
}

// Gives up the reference the object was created with. Both WM_DESTROY and the destructor come
// here; the pointer set to null makes the second call do nothing.
void CDirectVideoDlg::DestroyVideo() {
  if (m_pVideo != nullptr) m_pVideo->Release();
  m_pVideo = nullptr;
}

// Must run on the direct-video thread, since a window's messages go to the thread that made it. An
// existing window counts as success.
BOOL CDirectVideoDlg::CreateDialogWindow(HWND parent) {
  if (m_hWnd != nullptr) return TRUE;
  if (parent == nullptr) return FALSE;
  // An empty child window, placed off screen until a target takes it.
  const RECT place{-100, -100, -100 + 165, -100 + 106};
  // Without CS_DBLCLKS Windows would send no double-click messages, and WindowProc could not
  // forward them. WM_CREATE arrives inside this call, so the video object exists when it returns
  // TRUE.
  if (!CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, place,
                CWnd::FromHandle(parent), kTemplateId))
    return FALSE;
  return TRUE;
}

// Blocks the caller until the task has run. When the window cannot be made, the task is not run
// and its initial result (E_FAIL, 0 or empty) becomes the answer.
void CDirectVideoDlg::Send(CTask& task) {
  if (m_hWnd == nullptr && m_pThread != nullptr) m_pThread->EnsureDialog();
  // Read after EnsureDialog, which may just have made the window; the local copy makes the test
  // and the send use the same handle.
  HWND window = m_hWnd;
  if (window != nullptr) ::SendMessageW(window, kMsgDirectVideoTask, reinterpret_cast<WPARAM>(&task), 0);
}

HRESULT CDirectVideoDlg::InitVideoStream(const std::wstring& path) {
  CTaskInitVideoStream task(path);
  Send(task);
  return static_cast<HRESULT>(task.m_result);
}

HRESULT CDirectVideoDlg::ReleaseVideoStream() {
  CTaskReleaseVideoStream task;
  Send(task);
  return static_cast<HRESULT>(task.m_result);
}

HRESULT CDirectVideoDlg::GetStreamInfo(SDirectVideoStreamInfo* info) {
  CTaskGetStreamInfo task(info);
  Send(task);
  return static_cast<HRESULT>(task.m_result);
}

std::wstring CDirectVideoDlg::GetVideofilePath() {
  CTaskGetVideofilePath task;
  Send(task);
  return task.m_path;
}

int CDirectVideoDlg::InvalidateDirect() {
  CTaskInvalidateDirect task;
  Send(task);
  return task.Result();
}

// The result stays 0: the work is done in Dispatch, because it concerns the dialog window more
// than the video.
int CDirectVideoDlg::SetHwnd(HWND target) {
  CTaskSetHWnd task(target);
  Send(task);
  return task.Result();
}

// Returns the target last given to SetHwnd, not the dialog's own window; null when there is none.
HWND CDirectVideoDlg::GetHwnd() {
  CTaskGetHWnd task;
  Send(task);
  return reinterpret_cast<HWND>(task.m_result);
}

int CDirectVideoDlg::Start() {
  CTaskStart task;
  Send(task);
  return task.Result();
}

int CDirectVideoDlg::Pause() {
  CTaskPause task;
  Send(task);
  return task.Result();
}

int CDirectVideoDlg::Stop() {
  CTaskStop task;
  Send(task);
  return task.Result();
}

int CDirectVideoDlg::SetPosition(int64_t ms) {
  CTaskSetPosition task(ms);
  Send(task);
  return task.Result();
}

int CDirectVideoDlg::SetFastPlay(int mode) {
  CTaskSetFastPlay task(mode);
  Send(task);
  return task.Result();
}

int CDirectVideoDlg::SetPlaybackRate(double rate) {
  CTaskSetPlaybackRate task(rate);
  Send(task);
  return task.Result();
}

double CDirectVideoDlg::GetCurrentPositionInPercent() {
  CTaskGetCurrentPositionInPercent task;
  Send(task);
  return task.m_percent;
}

void CDirectVideoDlg::SetVolume(float level) {
  CTaskSetVolume task(level);
  Send(task);
}

int CDirectVideoDlg::SetPositions(int64_t startMs, int64_t stopMs) {
  CTaskSetPositions task(startMs, stopMs);
  Send(task);
  return task.Result();
}

int CDirectVideoDlg::GetFileLenInSamples() {
  CTaskGetFileLenInSamples task;
  Send(task);
  // An int holds up to 2147483647 samples, which at 44.1 kHz is about 48695 seconds or 13.5 hours.
  return static_cast<int>(task.m_result);
}

int CDirectVideoDlg::IsNotInUse() {
  CTaskIsNotInUse task;
  Send(task);
  return task.Result();
}

// Both rectangles belong to the caller and are handed over as plain pointers; the caller stays
// blocked in Send while the other thread uses them.
int CDirectVideoDlg::GetUnusedBorders(RECT* client, RECT* picture) {
  CTaskGetUnusedBorders task(client, picture);
  Send(task);
  return task.Result();
}

void CDirectVideoDlg::Dispatch(CTask* task) {
  // A local object, so the event is set on the early returns below as well, and only after the
  // work is done.
  CStackReleaseEvent release(task->m_event);
  if (auto* get = dynamic_cast<CTaskGetHWnd*>(task)) {
    get->m_result = reinterpret_cast<intptr_t>(m_hTarget.load());
    return;
  }
  if (auto* set = dynamic_cast<CTaskSetHWnd*>(task)) {
    HWND target = set->Target();
    m_hTarget.store(target);
    // Hidden first, so that the change of parent and size does not show. With a null target the
    // window stays hidden, and SetParent puts it under the desktop.
    ShowWindow(SW_HIDE);
    ::SetParent(m_hWnd, target);
    if (target != nullptr) {
      RECT client{};
      ::GetClientRect(target, &client);
      ::MoveWindow(m_hWnd, client.left, client.top, client.right - client.left, client.bottom - client.top, FALSE);
      MoveWindow(&client, TRUE);
      // Comes after the move because the picture is fitted to the dialog's client area: a 640x360
      // picture in a 640x480 target gets bands of 60 above and below. The video's owner is the
      // dialog, not the target itself.
      if (m_pVideo != nullptr) m_pVideo->AttachToWindow(m_hWnd);
      ShowWindow(SW_SHOW);
    }
    return;
  }
  task->Execute(&m_pVideo);
  // The kind of task decides here, not its result, so the window is shown after a failed open too.
  if (dynamic_cast<CTaskInitVideoStream*>(task) != nullptr) {
    ShowWindow(SW_SHOW);
  } else if (dynamic_cast<CTaskReleaseVideoStream*>(task) != nullptr) {
    ShowWindow(SW_HIDE);
  }
}

// Posts rather than sends, so the direct-video thread does not wait for the target's thread.
// Without a target the input goes to the parent window, and without either it is dropped.
void CDirectVideoDlg::ForwardInput(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND to = m_hTarget.load();
  if (to == nullptr) to = ParentWindow();
  if (to == nullptr) return;
  // Only client-area mouse messages carry client coordinates. The wheel and the non-client
  // messages, which lie outside this range, carry screen coordinates and pass unchanged, as do
  // keys.
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL) {
    // The point as the target sees it (the dialog covers its client area).
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::MapWindowPoints(m_hWnd, to, &p, 1);
    lParam = PointParam(p.x, p.y);
  }
  ::PostMessageW(to, message, wParam, lParam);
}

LRESULT CDirectVideoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const LRESULT created = CWnd::WindowProc(message, wParam, lParam);
      // A result of -1 makes the window creation fail, so no video is made for it. Created here,
      // the object belongs to the direct-video thread and receives a valid window handle.
      if (created != -1 && m_pVideo == nullptr) m_pVideo = new CDirectVideo(m_hWnd);
      return created;
    }
    case WM_DESTROY:
      // Released while the dialog window still exists, since the graph's video window may be its
      // child.
      DestroyVideo();
      break;
    case kMsgDirectVideoTask:
      // The pointer refers to the sender's stack, so this message must be sent and not posted: a
      // posted one could arrive after the task is gone.
      if (wParam != 0) Dispatch(reinterpret_cast<CTask*>(wParam));
      return 0;
    case kMsgDirectVideoQuery:
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP:
    case WM_NCMBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMOUSEMOVE:
      // The base class does not see these messages, so the dialog does no default mouse handling
      // of its own.
      ForwardInput(message, wParam, lParam);
      return 0;
    case WM_KEYDOWN:
      // Remembers that the target got a press, so the next release goes out without an added one;
      // repeated presses leave it at 1.
      m_keyDownSeen = 1;
      ForwardInput(message, wParam, lParam);
      return 0;
    case WM_KEYUP:
      // A release without its press seen here (the press went elsewhere)
      // reaches the target as a press with repeat 1 first.
      if (m_keyDownSeen == 0) ForwardInput(WM_KEYDOWN, wParam, 1);
      m_keyDownSeen = 0;
      ForwardInput(WM_KEYUP, wParam, lParam);
      return 0;
    case WM_COMMAND:
      // IDCANCEL is what Windows' dialog handling makes of the Escape key; it is turned back into
      // a press and a release for the target.
      if (LOWORD(wParam) == IDCANCEL) {
        if (m_keyDownSeen == 0) ForwardInput(WM_KEYDOWN, VK_ESCAPE, 1);
        m_keyDownSeen = 0;
        ForwardInput(WM_KEYUP, VK_ESCAPE, 1);
        return 0;
      }
      break;
    case WM_MOUSEACTIVATE:
      // Activates the window without discarding the click, so the button message still arrives and
      // is forwarded.
      return MA_ACTIVATE;
    case WM_ERASEBKGND: {
      RECT client{};
      ::GetClientRect(m_hWnd, &client);
      // A stock brush, which need not be deleted. Black fills the bands the picture leaves free,
      // and returning 1 tells Windows that the background is done.
      HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
      ::FillRect(reinterpret_cast<HDC>(wParam), &client, black);
      return 1;
    }
    // Nothing is drawn here, but the area must be marked as valid or Windows would keep sending
    // WM_PAINT.
    case WM_PAINT:
      ::ValidateRect(m_hWnd, nullptr);
      return 0;
    case WM_SHOWWINDOW:
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      break;
    case WM_SIZE:
    case WM_TIMER:
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the thread ---------------------------------------------------------------

CDirectVideoThread::CDirectVideoThread() : COVGuiThread(L"GUIDirectVideoThread"), m_dialog(this), m_ready(FALSE, FALSE) {
  // Created suspended, then resumed; the thread makes its dialog and sets
  // the ready event in every case.
  if (COVThread::Start(nullptr, THREAD_PRIORITY_NORMAL, 0, 0)) WaitReady();
}

CDirectVideoThread::~CDirectVideoThread() {
  // Null when the thread could not be started. The wait has no time limit, because the thread uses
  // the dialog and the event, which are destroyed right after this body.
  if (m_hThread != nullptr) {
    ::PostThreadMessageW(m_nThreadID.load(), WM_QUIT, 0, 0);
    // The dialog's end tells its parent, whose thread is usually this one:
    // its messages keep flowing while the thread ends.
    while (::WaitForSingleObject(m_hThread, 10) != WAIT_OBJECT_0) {
      MSG message;
      while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
    }
  }
}

UINT CDirectVideoThread::ThreadMain() {
  if (!InitInstance()) return static_cast<UINT>(ExitInstance());
  MSG message;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // A message posted to the thread has no window, so DispatchMessageW would drop it; it must be
    // handled here.
    if (message.hwnd == nullptr && message.message == kMsgDirectVideoMakeDialog) {
      CreateDialogWindow();
      continue;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<UINT>(ExitInstance());
}

BOOL CDirectVideoThread::InitInstance() {
  // The thread's message queue exists before the ready event says so: a
  // request for the dialog may be posted to the thread right after.
  MSG peek;
  ::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE);
  // The thread's COM apartment: the filter graph lives here.
  CoInitialize(nullptr);
  // Whether a window was made does not matter here: the loop runs either way and can make it later
  // on request.
  CreateDialogWindow();
  return TRUE;
}

int CDirectVideoThread::ExitInstance() {
  // Must come before CoUninitialize: WM_DESTROY releases the video object, whose COM interfaces
  // need the apartment still open.
  if (m_dialog.GetSafeHwnd() != nullptr) m_dialog.DestroyWindow();
  CoUninitialize();
  return 0;
}

void CDirectVideoThread::CreateDialogWindow() {
  // The check for an existing window makes repeated requests harmless. A 1x1 window at -100, -100
  // lies outside the parent's client area, so showing it puts nothing on the screen.
  if (m_dialog.GetSafeHwnd() == nullptr && m_dialog.CreateDialogWindow(ParentWindow())) {
    ::SetWindowPos(m_dialog.GetSafeHwnd(), nullptr, -100, -100, 1, 1, SWP_NOZORDER | SWP_NOACTIVATE);
    m_dialog.ShowWindow(SW_SHOW);
  }
  // Set even when no window was made; otherwise the waiting caller would sit through the full
  // kReadyWaitMs.
  m_ready.SetEvent();
}

// The event resets itself, so one successful wait uses up one signal and the next request waits
// for its own.
bool CDirectVideoThread::WaitReady() { return WaitDispatching(m_ready); }

// Runs on the caller's thread. The outcome of the wait is not passed on; Send looks at the window
// handle instead.
void CDirectVideoThread::EnsureDialog() {
  // A thread that cannot take the request (it has ended) sets no event.
  if (::PostThreadMessageW(m_nThreadID.load(), kMsgDirectVideoMakeDialog, 0, 0)) WaitReady();
}

// ---- the callers' side --------------------------------------------------------------

CThreadSyncDirectVideo::CThreadSyncDirectVideo() { Thread(); }

// Closes the file but leaves the thread and its video object alive. All objects of this class
// share that one video, so the release closes whatever file is open there.
CThreadSyncDirectVideo::~CThreadSyncDirectVideo() {
  if (CDirectVideoThread* thread = CDirectVideoThread::PeekInstance()) thread->ReleaseVideoStream();
}

CDirectVideoThread* CThreadSyncDirectVideo::Thread() { return CDirectVideoThread::GetInstance(); }

// Declares a local and returns, so it has to be the whole body of a method. The fallbacks match
// what a task answers when it never ran; SetVolume has no value to return and is written out.
#define SONVERA_FORWARD(call, fallback) \
  CDirectVideoThread* thread = Thread(); \
  return thread != nullptr ? thread->call : fallback

HRESULT CThreadSyncDirectVideo::InitVideoStream(const std::wstring& path) { SONVERA_FORWARD(InitVideoStream(path), E_FAIL); }
HRESULT CThreadSyncDirectVideo::GetStreamInfo(SDirectVideoStreamInfo* info) { SONVERA_FORWARD(GetStreamInfo(info), E_FAIL); }
std::wstring CThreadSyncDirectVideo::GetVideofilePath() { SONVERA_FORWARD(GetVideofilePath(), std::wstring()); }
int CThreadSyncDirectVideo::InvalidateDirect() { SONVERA_FORWARD(InvalidateDirect(), 0); }
int CThreadSyncDirectVideo::SetHwnd(HWND target) { SONVERA_FORWARD(SetHwnd(target), 0); }
HWND CThreadSyncDirectVideo::GetHwnd() { SONVERA_FORWARD(GetHwnd(), nullptr); }
int CThreadSyncDirectVideo::Start() { SONVERA_FORWARD(Start(), 0); }
int CThreadSyncDirectVideo::Pause() { SONVERA_FORWARD(Pause(), 0); }
int CThreadSyncDirectVideo::Stop() { SONVERA_FORWARD(Stop(), 0); }
int CThreadSyncDirectVideo::SetPosition(int64_t ms) { SONVERA_FORWARD(SetPosition(ms), 0); }
int CThreadSyncDirectVideo::SetFastPlay(int mode) { SONVERA_FORWARD(SetFastPlay(mode), 0); }
int CThreadSyncDirectVideo::SetPlaybackRate(double rate) { SONVERA_FORWARD(SetPlaybackRate(rate), 0); }
double CThreadSyncDirectVideo::GetCurrentPositionInPercent() { SONVERA_FORWARD(GetCurrentPositionInPercent(), 0.0); }
void CThreadSyncDirectVideo::SetVolume(float level) {
  if (CDirectVideoThread* thread = Thread()) thread->SetVolume(level);
}
int CThreadSyncDirectVideo::SetPositions(int64_t startMs, int64_t stopMs) {
  SONVERA_FORWARD(SetPositions(startMs, stopMs), 0);
}
int CThreadSyncDirectVideo::GetFileLenInSamples() { SONVERA_FORWARD(GetFileLenInSamples(), 0); }
int CThreadSyncDirectVideo::IsNotInUse() { SONVERA_FORWARD(IsNotInUse(), 0); }
int CThreadSyncDirectVideo::GetUnusedBorders(RECT* client, RECT* picture) {
  SONVERA_FORWARD(GetUnusedBorders(client, picture), 0);
}

#undef SONVERA_FORWARD

// Uses no task: ShowWindowAsync only queues the request, so the caller does not wait even when the
// direct-video thread is busy.
void ShowDirectVideoWindow(bool show) {
  CDirectVideoThread* thread = CDirectVideoThread::PeekInstance();
  if (thread == nullptr) return;
  HWND dialog = thread->GetDialog().GetSafeHwnd();
  if (dialog != nullptr) ::ShowWindowAsync(dialog, show ? SW_SHOW : SW_HIDE);
}
