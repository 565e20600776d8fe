#include "skin/treelist/SplashScreen.h"

#include <algorithm>
#include <mutex>

#include "platform/mfc/ModuleState.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/user/Cursor.h"
#include "platform/win32/user/SystemMetrics.h"
#include "skin/treelist/AnimationManager.h"
#include "skin/treelist/DialogAlphaAnimation.h"

namespace {

// Calls from other threads come to the window's thread as these.
constexpr UINT kMsgShow = WM_APP + 0x140;   // wParam: show; answers 1 when done at once
constexpr UINT kMsgClose = WM_APP + 0x141;
// A thread that does not answer within this time is not waited for.
constexpr UINT kCrossThreadWaitMs = 5000;
// lParam of OVSPLASH_MSG_TEXT with a null wParam: take the line kept by the
// Text property.
constexpr LPARAM kPendingText = 0x53504C48;

bool HasSize(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

// One coordinate of the centred window: centred, moved back so that it ends
// at the far edge, and never before the near edge.
int CentredIn(int nearEdge, int farEdge, int extent) {
  int v = (nearEdge + farEdge) / 2 - extent / 2;
  if (v + extent > farEdge) v = farEdge - extent;
  return std::max(v, nearEdge);
}

}  // namespace

IMPLEMENT_DYNAMIC(COV_SplashScreenDialog, COV_BeautyDialogTransparent)

COV_SplashScreenDialog::COV_SplashScreenDialog()
    : m_splashSelf(this), m_record(std::make_shared<SplashRecord>()), Text(&m_splashSelf, nullptr, &TextSet) {
  m_record->animations = std::make_shared<ovlibs::animation::AnimationHelper>();
  m_layoutListener.owner = this;
  COV_BeautyDialogDesigner::AddListener(&m_layoutListener, OVBDD_N_DIALOG_TEMPLATE);
}

// The window and the fades go while this object is whole: the fades hold it
// as their listener and the window's messages come here.
COV_SplashScreenDialog::~COV_SplashScreenDialog() {
  if (m_hWnd != nullptr && OnOwnThread()) DestroyWindow();
  m_record->animations.reset();
  COV_BeautyDialogDesigner::RemoveListener(&m_layoutListener);
}

bool COV_SplashScreenDialog::OnOwnThread() const {
  return m_hWnd == nullptr || ::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId();
}

void COV_SplashScreenDialog::TextSet(COV_SplashScreenDialog& d, const wchar_t* const& text) {
  HWND hwnd = d.m_hWnd;
  if (hwnd == nullptr || text == nullptr) return;
  // The caller waits until the line is set, but not for a splash thread
  // that has stopped answering. A send that timed out may still be handled
  // later, so the message carries no pointer of the caller's: the line is
  // kept here and the message only says that it is waiting.
  {
    std::lock_guard<std::mutex> lock(d.m_textLock);
    d.m_pendingText = text;
  }
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(hwnd, OVSPLASH_MSG_TEXT, 0, kPendingText, SMTO_ABORTIFHUNG, kCrossThreadWaitMs, &result);
}

void COV_SplashScreenDialog::LayoutListener::OnDialogTemplateApplied(COV_Sender*, COVDesignerDialogInfo*) {
  if (owner != nullptr && owner->m_record) owner->m_record->layoutReady = true;
}

bool COV_SplashScreenDialog::Create(const CThreadableDialogCreateInfo& info) {
  RECT rect = {0, 0, 100, 100};
  int flags = 0;
  if (const auto* splash = dynamic_cast<const CThreadableSplashScreenCreateInfo*>(&info)) {
    m_record->layoutName = splash->iniFileName;
    m_record->layoutFolder = splash->skinFolder;
    flags = splash->mode;
    rect = splash->windowRect;
    // Attaching input to the creator's thread has nothing to do here: the
    // window layer keeps one input state for all threads.
  }
  m_createRect = rect;
  Alpha.Set(0);
  UINT classStyle = CS_HREDRAW | CS_VREDRAW;
  if (flags & OVSPLASH_FLAG_DROPSHADOW) classStyle |= CS_DROPSHADOW;
  const LPCTSTR windowClass =
      AfxRegisterWndClass(classStyle, ::LoadCursorW(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(16),
                          ::LoadIconW(AfxGetInstanceHandle(), nullptr));
  // The splash never takes the foreground: the window the start-up shows
  // meanwhile (a question, the main window) keeps its keys.
  DWORD exStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
  if (flags & OVSPLASH_FLAG_TOPMOST) exStyle |= WS_EX_TOPMOST;
  if (CreateEx(exStyle, windowClass, L"Orvel Splash Screen", WS_POPUP, rect, nullptr, 0) == FALSE) return false;
  ShowWindow(SW_SHOWNOACTIVATE);
  return true;
}

void COV_SplashScreenDialog::StepAside() {
  if (m_hWnd == nullptr) return;
  // Clicks in its place go to the window below, and it is no longer one
  // of the program's titled windows.
  ModifyStyleEx(0, WS_EX_TRANSPARENT | WS_EX_NOACTIVATE);
  ::SetWindowTextW(m_hWnd, L"");
}

void COV_SplashScreenDialog::Run() {
  if (m_hWnd == nullptr) return;
  if (m_record->fadeDuration != 0) {
    SetTimer(OVSPLASH_TIMER_FADEIN, 125, nullptr);
  } else {
    ShowWindow(SW_SHOWNOACTIVATE);
    Alpha.Set(255);
    RepaintLayered();
  }
  m_record->running = true;
  // On its own thread the splash is that thread's main window, as a
  // dialog-based user-interface thread has it (the thread's message pump
  // looks at it).
  CWinThread* thread = AfxGetThread();
  CWnd* previousMain = nullptr;
  if (thread != nullptr) {
    previousMain = thread->m_pMainWnd;
    if (previousMain == nullptr) thread->m_pMainWnd = this;
  }
  RunModalLoop(0);
  if (thread != nullptr && thread->m_pMainWnd == this) thread->m_pMainWnd = previousMain;
  m_record->running = false;
  // The window and the fade clock belong to this thread: they go here, not
  // wherever the last holder of the splash lets it go.
  if (m_hWnd != nullptr) DestroyWindow();
  m_record->animations.reset();
}

void COV_SplashScreenDialog::Close() {
  if (m_hWnd != nullptr && !OnOwnThread()) {
    ::PostMessageW(m_hWnd, kMsgClose, 0, 0);
  } else {
    EndModalLoop(1);
  }
  m_record->running = false;
}

bool COV_SplashScreenDialog::Show(bool show) {
  if (!m_record || m_hWnd == nullptr) return false;
  if (!OnOwnThread()) {
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(m_hWnd, kMsgShow, show ? 1 : 0, 0, SMTO_ABORTIFHUNG, kCrossThreadWaitMs, &result))
      return false;
    return result == 1;
  }
  if (!show) KillTimer(OVSPLASH_TIMER_FADEIN);
  if (show && !m_record->running) Run();
  if (m_hWnd == nullptr) return false;
  // A splash whose fade-in never began has nothing to fade out.
  if (!show && Alpha.Get() == 0 && !IsAnimating()) {
    ShowWindow(SW_HIDE);
    return true;
  }
  if (m_record->fadeDuration == 0) {
    ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
    return true;
  }
  if (!show) StepAside();
  StartFade(show);
  return false;
}

bool COV_SplashScreenDialog::IsAnimating() const {
  if (!m_record->animations) return false;
  std::shared_ptr<ovlibs::animation::AnimationManager> manager = m_record->animations->GetManager();
  return manager && (manager->ContainsByName(kFadeInName) || manager->ContainsByName(kFadeOutName));
}

bool COV_SplashScreenDialog::IsVisible() { return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd) == TRUE; }

void COV_SplashScreenDialog::StartFade(bool fadeIn) {
  if (!m_record->animations) return;
  std::shared_ptr<ovlibs::animation::AnimationManager> manager = m_record->animations->GetManager();
  if (!manager) return;
  for (const wchar_t* name : {kFadeInName, kFadeOutName})
    if (manager->ContainsByName(name)) manager->RemoveByName(name);
  COVDialogAlphaAnimation fade(&Alpha);
  fade.GetBase()->AddListener(this);
  fade.SetName(fadeIn ? kFadeInName : kFadeOutName);
  fade.SetDuration(static_cast<DWORD>(m_record->fadeDuration));
  fade.SetStartValue(fadeIn ? 0 : Alpha.Get());
  fade.SetEndValue(fadeIn ? 255 : 0);
  fade.StartWith(m_record->animations.get(), true);
}

void COV_SplashScreenDialog::RepaintLayered() {
  if (m_hWnd == nullptr) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  InvalidateArea(client);
}

void COV_SplashScreenDialog::OnAnimationStep(ovlibs::animation::AnimationBaseEventSender&,
                                             const ovlibs::animation::AnimationEventInfo&) {
  RepaintLayered();
}

void COV_SplashScreenDialog::OnAnimationFinished(ovlibs::animation::AnimationBaseEventSender&,
                                                 const ovlibs::animation::AnimationEventInfo& info) {
  if (info.name == kFadeInName)
    RepaintLayered();
  else if (info.name == kFadeOutName)
    Close();
}

void COV_SplashScreenDialog::PlaceWindow() {
  if (m_hWnd == nullptr) return;
  RECT window;
  ::GetWindowRect(m_hWnd, &window);
  const int width = window.right - window.left, height = window.bottom - window.top;
  // Without a creation size the window's own rectangle picks the monitor.
  const RECT& pick = HasSize(m_createRect) ? m_createRect : window;
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!::GetMonitorInfoW(::MonitorFromRect(&pick, MONITOR_DEFAULTTOPRIMARY), &info)) return;
  const RECT& work = info.rcWork;
  ::SetWindowPos(m_hWnd, nullptr, CentredIn(work.left, work.right, width), CentredIn(work.top, work.bottom, height),
                 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT COV_SplashScreenDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const LRESULT result = COV_BeautyDialogTransparent::WindowProc(message, wParam, lParam);
      if (result == -1) return result;
      // Each control of the layout would compose the whole layered window
      // again as it is made; one picture once all of them are there does.
      SuspendLayeredUpdates(true);
      if (!m_record->layoutName.empty())
        CreateFromLayoutFile(m_record->layoutFolder.c_str(), m_record->layoutName.c_str(), this);
      SuspendLayeredUpdates(false);
      PlaceWindow();
      // A layered window's picture is only handed over while it is shown:
      // one not shown yet gets its first picture when it shows (the fade's
      // first step, or Run without a fade), so drawing it here is not seen.
      if (::IsWindowVisible(m_hWnd)) RepaintLayered();
      return result;
    }
    case OVSPLASH_MSG_TEXT: {
      const auto* text = reinterpret_cast<const wchar_t*>(wParam);
      std::wstring pending;
      if (text == nullptr && lParam == kPendingText) {
        std::lock_guard<std::mutex> lock(m_textLock);
        pending.swap(m_pendingText);
        text = pending.c_str();
      }
      CWnd* line = GetControlWindow(kTextControlName);
      if (text != nullptr && line != nullptr && line->GetSafeHwnd() != nullptr) {
        line->SetWindowText(text);
        // A layered window shows only what its picture holds.
        RepaintLayered();
      }
      return 1;
    }
    case WM_TIMER:
      if (wParam == OVSPLASH_TIMER_FADEIN) {
        if (m_record->layoutReady) {
          KillTimer(OVSPLASH_TIMER_FADEIN);
          StartFade(true);
        }
        return 0;
      }
      break;
    case kMsgShow:
      return Show(wParam != 0) ? 1 : 0;
    case kMsgClose:
      Close();
      return 0;
    default:
      break;
  }
  return COV_BeautyDialogTransparent::WindowProc(message, wParam, lParam);
}

void RegisterSplashScreenDialog(int fadeDuration) {
  SetSplashScreenDialogFactory([fadeDuration]() -> std::shared_ptr<IOVSplashScreenDialog> {
    auto splash = std::make_shared<COV_SplashScreenDialog>();
    splash->SetFadeDuration(fadeDuration);
    return splash;
  });
}
