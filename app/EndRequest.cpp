// The host's request to end the program (SIGTERM, SIGINT, SIGHUP): the
// platform's signal handling posts it to a message window of the GUI thread,
// and the program ends as at the end of a session, through the main window's
// own close path (settings, library and server stopped as after a click on
// the close button).

#include <cwchar>
#include <cstring>

#include "app/Raradado.h"
#include "appgui/InformationDlg.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/Windows.h"
#include "platform/win32/user/HostEndSignals.h"

namespace {

constexpr const wchar_t* kEndRequestClass = L"SonveraEndRequest";
constexpr UINT kEndRequestMessage = WM_APP + 0x2E5;
// While the main window waits for dialogs above it to end.
constexpr UINT_PTR kCloseDialogsTimer = 1;
constexpr UINT kCloseDialogsMs = 1000;

LRESULT CALLBACK EndRequestProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kEndRequestMessage) {
    if (CRaradaDoApp* app = CRaradaDoApp::Get()) app->OnHostEndRequest(static_cast<int>(wParam));
    return 0;
  }
  if (message == WM_TIMER && wParam == kCloseDialogsTimer) {
    CRaradaDoApp* app = CRaradaDoApp::Get();
    if (app == nullptr || !app->CloseDialogsForEnd()) KillTimer(hwnd, kCloseDialogsTimer);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A button of the dialog that a person could click now.
HWND ClickableButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  return button != nullptr && IsWindowVisible(button) && IsWindowEnabled(button) ? button : nullptr;
}

// A dialog of the GUI thread that takes input (the one on top of a stack of
// modal dialogs) gets its close button's command: it ends as cancelled. A
// question without a Cancel button ignores its close button (as a Yes/No
// message box does); it gets a click on its "No".
BOOL CALLBACK CloseOpenDialog(HWND hwnd, LPARAM mainWindow) {
  if (hwnd == reinterpret_cast<HWND>(mainWindow) || !IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) return TRUE;
  wchar_t windowClass[16] = {};
  if (GetClassNameW(hwnd, windowClass, 16) == 0 || std::wcscmp(windowClass, L"#32770") != 0) return TRUE;
  if (ClickableButton(hwnd, IDCANCEL) == nullptr)
    if (HWND no = ClickableButton(hwnd, IDNO)) {
      PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), reinterpret_cast<LPARAM>(no));
      return TRUE;
    }
  PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  return TRUE;
}

}  // namespace

void CRaradaDoApp::CreateEndRequestWindow() {
  if (m_endRequestWindow != nullptr) return;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &EndRequestProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kEndRequestClass;
  // A class left from an earlier application object of this process is
  // the same class.
  RegisterClassW(&windowClass);
  m_endRequestWindow = CreateWindowExW(0, kEndRequestClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       windowClass.hInstance, nullptr);
  if (m_endRequestWindow != nullptr) sonvera::win32::SetHostEndTarget(m_endRequestWindow, kEndRequestMessage);
}

void CRaradaDoApp::DestroyEndRequestWindow() {
  if (m_endRequestWindow == nullptr) return;
  sonvera::win32::SetHostEndTarget(nullptr, 0);
  KillTimer(m_endRequestWindow, kCloseDialogsTimer);
  DestroyWindow(m_endRequestWindow);
  m_endRequestWindow = nullptr;
}

void CRaradaDoApp::OnHostEndRequest(int signalNumber) {
  if (m_endRequestSignal.load() != 0 || signalNumber <= 0) return;
  // From here on a question that comes is answered without being shown.
  m_endRequestSignal = signalNumber;
  wchar_t line[96];
  std::swprintf(line, 96, L"Signal %d: the program ends", signalNumber);
  LogStartup(line);
  // A modal dialog open above the main window would keep its loop going
  // (and a question nobody answers would keep it for ever): the dialogs are
  // answered first, now and once a second while they keep coming, so that
  // the main window's close runs in its own loop, not in theirs.
  if (!CloseDialogsForEnd()) return;
  if (m_endRequestWindow != nullptr) SetTimer(m_endRequestWindow, kCloseDialogsTimer, kCloseDialogsMs, nullptr);
  // The close button's way (a window manager's close request is the same
  // system command); a main window that is not there yet is never made.
  HWND main = nullptr;
  EnterCriticalSection(&m_mainWindowLock);
  if (m_pMainDialog != nullptr) main = m_pMainDialog->GetSafeHwnd();
  LeaveCriticalSection(&m_mainWindowLock);
  if (main != nullptr && IsWindow(main)) PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool CRaradaDoApp::CloseDialogsForEnd() {
  // Once the main window has gone, the shut-down's own waiting dialogs are
  // left alone; before the main loop, what the start-up asks is answered.
  HWND main = nullptr;
  EnterCriticalSection(&m_mainWindowLock);
  if (m_pMainDialog != nullptr) main = m_pMainDialog->GetSafeHwnd();
  LeaveCriticalSection(&m_mainWindowLock);
  if ((main == nullptr || !IsWindow(main)) && m_mainLoopEntered) return false;
  EnumThreadWindows(GetCurrentThreadId(), &CloseOpenDialog, reinterpret_cast<LPARAM>(main));
  return true;
}

int CRaradaDoApp::SessionEndAnswer(UINT type) {
  int buttons[4] = {};
  CBaseInformationDlg<>::GetButtonSet(type, buttons);
  int answer = buttons[0] != 0 ? buttons[0] : IDOK;
  for (int button : buttons) {
    if (button == IDCANCEL) return IDCANCEL;
    if (button == IDNO) answer = IDNO;
  }
  return answer;
}
