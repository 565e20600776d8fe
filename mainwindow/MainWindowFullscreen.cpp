// The main window's screen view: the full-screen window it opens and closes
// (ToggleFullscreen, SetScreenMode), the monitor toggle and the covering
// test.
#include "app/Raradado.h"
#include "video/VideoWindowServices.h"
#include "mainwindow/detail/VideoWindowCommands.h"
#include "mainwindow/FullscreenWnd.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainSeams.h"
#include "mainwindow/RaradaDoDlg.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/WinUser.h"
#include "video/VideoEngine.h"
#include "video/VideoMonitorDlg.h"

namespace {

// Bit 1 of lParam makes SetScreenMode drop the remembered wish for full screen; ShowVideoMonitor
// posts this message with lParam 0 and so leaves the wish alone.
constexpr UINT kMsgScreenMode = 1364;    // WM_USER+340: wParam 1 on, 0 off; lParam flags
constexpr UINT kMsgPlaybackStarted = 1363;  // WM_USER+339: a deck started; lParam 0 from the player setup
constexpr UINT kMsgMonitorShown = 1394;  // WM_USER+370: wParam non-zero while the monitor shows
constexpr const wchar_t* kNotEnded = L"Graphic-window wasn't ended correctly!";

IJorvoPlayback* Playback() {
  CJorvoMain* main = CJorvoMain::GetInstance();
  return main != nullptr ? main->GetPlayback() : nullptr;
}

// Without a playback object the engine counts as not suspended, so the screens can still open.
bool EngineSuspended() {
  IJorvoPlayback* playback = Playback();
  return playback != nullptr && playback->IsSuspended();
}

void TellNotEnded() {
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) app->DoMessageBox(kNotEnded, MB_OK, 0);
}

}  // namespace

namespace {
// A double click in a video window: the video full screen.
void RequestFullscreenOfMainWindow() {
  if (CRaradaDoDlg* main = CRaradaDoDlg::GetMainDlg(); main != nullptr && main->GetSafeHwnd() != nullptr)
    main->ShowVideoMonitor(1, 1);
}
}  // namespace

void CRaradaDoDlg::InstallVideoWindowCommands(bool install) {
  if (install) {
    // The host object outlives an uninstall and is reused by the next install; only its
    // registration comes and goes.
    if (!m_pVideoCommands) m_pVideoCommands = std::make_unique<CVideoWindowCommands>(*this);
    SetMainWindowCommandHost(m_pVideoCommands.get());
    SetVideoFullscreenRequest(&RequestFullscreenOfMainWindow);
    return;
  }
  // A window that never installed commands must not touch the registration. Otherwise the setter's
  // return value, the host registered until now, decides whether this window's host was the
  // current one.
  if (!m_pVideoCommands) return;
  // Only this window's host goes; a newer window's stays.
  IMainWindowCommandHost* previous = SetMainWindowCommandHost(nullptr);
  if (previous != m_pVideoCommands.get()) SetMainWindowCommandHost(previous);
  else SetVideoFullscreenRequest(nullptr);
}

// Creates just the C++ object on first use; its window handle is made in ToggleFullscreen, so
// callers still have to test GetSafeHwnd.
CFullscreenWnd* CRaradaDoDlg::GetFullscreenWindow() {
  if (!m_pFullscreen) m_pFullscreen = std::make_unique<CFullscreenWnd>();
  return m_pFullscreen.get();
}

bool CRaradaDoDlg::IsScreenShown() const { return IsVideoMonitorVisible() || m_bScreenMode; }

bool CRaradaDoDlg::IsVideoMonitorVisible() const {
  return m_pVideoMonitor && m_pVideoMonitor->GetSafeHwnd() != nullptr && m_pVideoMonitor->IsWindowVisible();
}

// Answers 1 also when a suspended engine makes it do nothing; 0 means that the main window or the
// monitor has no window handle. Hiding keeps the monitor object and does not change the output
// target here.
int CRaradaDoDlg::ShowVideoMonitorWindow(int show, int bringToTop) {
  if (EngineSuspended()) return 1;
  if (show == 0) {
    if (m_pVideoMonitor) m_pVideoMonitor->HideMonitor();
    return 1;
  }
  if (GetSafeHwnd() == nullptr) return 0;
  if (!m_pVideoMonitor) {
    // The settings' sizes and view first: the monitor starts in that view.
    if (CRaradaDoApp* app = CRaradaDoApp::Get()) {
      const CAppSettings& settings = app->Settings();
      SetVideoMonitorMaximumSize(settings.videoMonitorMaxWidth, settings.videoMonitorMaxHeight);
      SetVideoMonitorCustomSize(settings.userDefVidMonWidth, settings.userDefVidMonHeight);
      SetVideoMonitorLastMode(settings.videoMonitorSizeState);
    }
    m_pVideoMonitor = std::make_unique<CVideoMonitorDlg>(this);
    m_pVideoMonitor->SetPlacementRecord(GetChildWindowState(664));
  }
  // A monitor that is already visible is left where it is unless bringToTop is set, but the output
  // target and the engine flag are set again either way.
  const bool wasHidden = !IsVideoMonitorVisible();
  if (bringToTop != 0 || wasHidden) m_pVideoMonitor->ShowMonitor();
  if (m_pVideoMonitor->GetSafeHwnd() == nullptr) return 0;
  SetVideoOutputTarget(2);
  if (CVideoEngine* engine = GetVideoEngine()) engine->AddFlags(1);
  return 1;
}

bool CRaradaDoDlg::IsFullscreenCovering() const {
  if (!m_bScreenMode || !m_pFullscreen || m_pFullscreen->GetSafeHwnd() == nullptr || GetSafeHwnd() == nullptr)
    return false;
  RECT own{}, full{};
  GetWindowRect(&own);
  m_pFullscreen->GetWindowRect(&full);
  ::InflateRect(&own, -3, -3);
  // The 3 pixels taken off each side tolerate a slight overhang. PtInRect excludes the right and
  // bottom edges: with a full-screen window of 1920 pixels starting at 0, an own right edge of
  // 1922 shrinks to 1919 and is covered, while 1923 shrinks to 1920 and is not.
  const POINT topLeft{own.left, own.top}, bottomRight{own.right, own.bottom};
  return ::PtInRect(&full, topLeft) && ::PtInRect(&full, bottomRight);
}

// The direction depends on m_bScreenMode alone, not on whether the full-screen window exists.
void CRaradaDoDlg::ToggleFullscreen() {
  CFullscreenWnd* full = GetFullscreenWindow();
  if (m_bScreenMode) {
    full->DisableScreenInput();
    if (full->GetSafeHwnd() != nullptr && full->SendMessage(WM_CLOSE, 0, 0) != 0) TellNotEnded();
    m_bScreenMode = false;
    SetVideoOutputTarget(0);
    UpdateBackgroundActivity();
    return;
  }
  // Stays 1 until the last line of the opening path, UpdateBackgroundActivity included; an early
  // return added in between would have to reset it.
  m_nRestarting = 1;
  if (IJorvoPlayback* playback = Playback()) playback->RequestGuiMode(1);
  const CString windowClass = AfxRegisterWndClass(0);
  const RECT start{0, 0, 800, 600};
  full->AttachScreen(this, 1, nullptr);
  // A window that still exists is reused. WS_MAXIMIZE makes a new one fill the screen, so 800 x
  // 600 is only its restored size.
  const BOOL made = full->GetSafeHwnd() != nullptr ||
                    full->CreateEx(0, windowClass, L"Fullscreen", WS_POPUP | WS_VISIBLE | WS_MAXIMIZE, start.left,
                                   start.top, start.right - start.left, start.bottom - start.top, GetSafeHwnd(),
                                   nullptr);
  // If no window could be made, the mode stays off and the video output keeps its target.
  if (made) {
    full->Activate();
    full->EnableScreenInput();
    m_bScreenMode = true;
    SetVideoOutputTarget(3);
  }
  UpdateBackgroundActivity();
  m_nRestarting = 0;
}

// Asking for the state that already holds is harmless. Only opening is refused for a suspended
// engine; closing always goes through.
int CRaradaDoDlg::SetScreenMode(int on, int flags) {
  if ((flags & 1) != 0) m_bScreenModeWanted = false;
  if (on == 0) {
    const bool wasOn = m_bScreenMode;
    if (wasOn) ToggleFullscreen();
    m_bScreenMode = false;
    UpdateBackgroundActivity();
    if (wasOn && GetSafeHwnd() != nullptr) Invalidate(TRUE);
    return 1;
  }
  if (m_bScreenMode) return 1;
  if (EngineSuspended()) return 0;
  ToggleFullscreen();
  UpdateBackgroundActivity();
  return 1;
}

void CRaradaDoDlg::ToggleScreenModeCommand() {
  m_bScreenModeWanted = !IsScreenModeOn();
  // Flags 0 keep the wish just stored. If a suspended engine refuses the opening, the wish
  // survives and the next kMsgPlaybackStarted with lParam 0 tries again.
  SetScreenMode(m_bScreenModeWanted ? 1 : 0, 0);
}

int CRaradaDoDlg::ShowVideoMonitor(int show, int bringToTop) {
  if (GetSafeHwnd() == nullptr) return 0;
  PostMessage(kMsgMonitorShown, static_cast<WPARAM>(show), 0);
  int answer = 0;
  switch (GetVideoOutputTarget()) {
    case 0:
    case 3:
      // Posted, so the switch happens after this method has returned; the answer 1 only says that
      // the request was made.
      PostMessage(kMsgScreenMode, static_cast<WPARAM>(show), 0);
      answer = 1;
      break;
    case 2:
      answer = ShowVideoMonitorWindow(show, bringToTop);
      break;
    default:
      break;
  }
  if (IsIconic()) ::PostMessageW(GetSafeHwnd(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  return answer;
}

void CRaradaDoDlg::HideMonitorInFullscreen() {
  // With output target 3 this posts the end of full screen; with target 2 it hides the monitor
  // instead.
  if (m_pFullscreen && m_pFullscreen->GetSafeHwnd() != nullptr) ShowVideoMonitor(0, 1);
}

void CRaradaDoDlg::CloseFullscreenAtShutdown() {
  if (!m_bScreenMode) return;
  if (m_pFullscreen && m_pFullscreen->GetSafeHwnd() != nullptr && m_pFullscreen->SendMessage(WM_CLOSE, 0, 0) != 0) {
    TellNotEnded();
    return;  // the mode stays on
  }
  m_bScreenMode = false;
  SetVideoOutputTarget(0);
  UpdateBackgroundActivity();
}

bool CRaradaDoDlg::HandleScreenModeMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == kMsgScreenMode) {
    // Only a true return means that result was filled in.
    result = SetScreenMode(static_cast<int>(wParam), static_cast<int>(lParam));
    return true;
  }
  if (message == WM_LBUTTONUP && m_bScreenMode) {
    // A click on the main window itself ends full screen; the button's
    // default handling still follows.
    SetScreenMode(0, 1);
    return false;
  }
  if (message == kMsgPlaybackStarted) {
    // The wish outlives a close with flags 0, so the next start opens full screen again; after a
    // click on the main window, which passes flag 1, it stays closed.
    if (lParam == 0 && m_bScreenModeWanted) SetScreenMode(1, 0);
    result = 0;
    return true;
  }
  return false;
}
