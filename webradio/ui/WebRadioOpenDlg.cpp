/*
 * Connects a web radio stream behind a modal wait dialog. Run starts a worker thread and then
 * enters the modal loop; the worker holds back until OnInitDialog has published the window in
 * m_hDialog, then makes the stream's calls and waits for the ready event. It reaches the window
 * only through posted messages, while the outcome travels in the atomic m_nResult. An end message
 * carrying 1 closes the dialog and tells Run that m_nResult counts. The call timer limits the wait
 * while the stream's call runs, the worker's own step count afterwards.
 */
#include "webradio/ui/WebRadioOpenDlg.h"

#include <chrono>
#include <mutex>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/PeakMeter.h"
#include "webradio/streams/WebRadioStreamBase.h"

namespace res = sonvera::win32::res;
using D = CWebRadioOpenDlg;

namespace {

constexpr DWORD kStepMs = 100;
const wchar_t kOpening[] = L"\u00d6ffne Webradio-Verbindung...";
const wchar_t kStarting[] = L"Starte Webradio Empfang...";

std::atomic<D::ShownHook> g_shownHook{nullptr};

res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

}  // namespace

// Hands back the hook set before, so a caller can restore it when done.
D::ShownHook CWebRadioOpenDlg::SetShownHook(ShownHook hook) { return g_shownHook.exchange(hook); }

void CWebRadioOpenDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER;
    d.cx = 230;
    d.cy = 80;
    d.title = L"Webradio";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // The layout makes the skinned title, text, bar and frame; the
    // template keeps the button.
    d.items = {
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP, 173, 60, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

std::wstring CWebRadioOpenDlg::TitleFor(const std::wstring& stationName) {
  return L"Die Audiodatei " + stationName + L" wird ge\u00f6ffnet.\nBitte warten!";
}

CWebRadioOpenDlg::CWebRadioOpenDlg(CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterResources();
  SetHelpTopicName(L"Webradio_Open");
  StopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

CWebRadioOpenDlg::~CWebRadioOpenDlg() {
  // The worker waits on StopEvent, so it is joined before the handle is closed. Destroying a
  // std::thread that is still joinable would also terminate the program.
  StopWorker();
  if (StopEvent != nullptr) CloseHandle(StopEvent);
}

void CWebRadioOpenDlg::StopWorker() {
  // Run calls this before it starts a worker and again after the modal loop, and the destructor
  // once more, so a worker already joined or never started is passed over.
  if (!m_worker.joinable()) return;
  SetEvent(StopEvent);
  // A worker inside the stream's connect is woken by aborting the request.
  if (m_pStream != nullptr && m_pStream->IsConnecting()) m_pStream->Abort();
  // The stream's calls end within the internet layer's connect and receive
  // time-outs, and the wait for the ready event looks at the stop event
  // every 100 ms.
  m_worker.join();
}

void CWebRadioOpenDlg::MapLayoutControls() {
  RegisterControl(L"IDC_CAPTION", IDC_CAPTION, &m_stcTitle, this);
  RegisterControl(L"IDC_TEXT_MSG", IDC_TEXT_MSG, &m_stcMessage, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, &m_btnCancel, this);
  // The bar and the frame get no member object; OnInitDialog and the animation timer look the bar
  // up by its id.
  RegisterControl(L"IDC_TOTAL_PROGRESS", IDC_TOTAL_PROGRESS, nullptr, this);
  RegisterControl(L"IDC_FRAME", IDC_FRAME, nullptr, this);
}

// Before the window exists the text is only kept; OnInitDialog passes it through here again to
// show it. SetMessage works the same way.
void CWebRadioOpenDlg::SetTitle(const std::wstring& title) {
  m_strTitle = title;
  if (m_stcTitle.GetSafeHwnd() != nullptr) m_stcTitle.SetWindowText(m_strTitle.c_str());
}

void CWebRadioOpenDlg::SetMessage(const std::wstring& message) {
  m_strMessage = message;
  if (m_stcMessage.GetSafeHwnd() != nullptr) m_stcMessage.SetWindowText(m_strMessage.c_str());
}

BOOL CWebRadioOpenDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  SetTitle(m_strTitle);
  SetMessage(m_strMessage);
  HWND bar = ::GetDlgItem(m_hWnd, IDC_TOTAL_PROGRESS);
  if (auto* meter = bar != nullptr ? dynamic_cast<COV_PeakMeterCtrl*>(CWnd::FromHandlePermanent(bar)) : nullptr)
    meter->SetLevelOffset(100);
  ::SetTimer(m_hWnd, kAnimationTimer, 500, nullptr);
  ::SetTimer(m_hWnd, kCallTimer, kStepMs, nullptr);
  // Publishing the handle releases the worker, so it comes after the texts and the timers are in
  // place.
  m_hDialog = m_hWnd;
  if (ShownHook hook = g_shownHook.load()) hook(this);
  return TRUE;
}

void CWebRadioOpenDlg::OnCancel() {
  // Cancelling gives the same result as a time-out, 258; only this flag tells them apart. The
  // worker looks at it before storing ready or failed, so it is set first.
  m_bCancelled = true;
  m_nResult = eTimedOut;
  ::PostMessageW(m_hWnd, kEndMessage, 1, 0);
}

LRESULT CWebRadioOpenDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kEndMessage:
      EndIfModal(static_cast<int>(wParam));
      return 0;
    case kMessageText: {
      // The worker allocated this string and gave it away with the post; from here the handler
      // owns and frees it.
      std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(wParam));
      if (text) SetMessage(*text);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kAnimationTimer) {
        // Runs from 0 to 99 and wraps to 0; at one step per 500 ms a full pass takes 50 seconds.
        AnimationStep = (AnimationStep + 1) % 100;
        HWND bar = ::GetDlgItem(m_hWnd, IDC_TOTAL_PROGRESS);
        if (auto* meter = bar != nullptr ? dynamic_cast<COV_PeakMeterCtrl*>(CWnd::FromHandlePermanent(bar)) : nullptr)
          meter->SetLevel(static_cast<float>(AnimationStep), false, 0, true);
        return 0;
      }
      if (wParam == kCallTimer) {
        // The time-out also bounds the stream's own open or start: a
        // server that never answers ends the wait as one that never sends.
        if (OpenResult.load() == 1 && TimeoutMs != 0xFFFFFFFF &&
            std::chrono::steady_clock::now() - m_started > std::chrono::milliseconds(TimeoutMs)) {
          ::KillTimer(m_hWnd, kCallTimer);
          m_nResult = eTimedOut;
          ::PostMessageW(m_hWnd, kEndMessage, 1, 0);
        }
        return 0;
      }
      break;
    case WM_DESTROY:
      ::KillTimer(m_hWnd, kAnimationTimer);
      ::KillTimer(m_hWnd, kCallTimer);
      // From here on post returns false, and say frees its text itself.
      m_hDialog = nullptr;
      break;
    default: break;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

int CWebRadioOpenDlg::Run(CWebRadioStream* stream, HANDLE ready, DWORD timeoutMs, const std::string& url, int mode) {
  m_strUrl = url;
  m_pStream = stream;
  m_nMode = mode;
  // The event stays the caller's: it is never closed here and must remain valid until Run returns.
  if (ready == nullptr) return eFailed;
  ReadyEvent = ready;
  TimeoutMs = timeoutMs;
  m_nResult = eFailed;
  m_bCancelled = false;
  m_bOpenFailed = false;
  StopWorker();
  // A worker that ended by itself never took the signal StopWorker set afterwards. Left standing,
  // it would end the next worker before its window is up.
  ResetEvent(StopEvent);
  OpenResult = 1;  // the worker is in the stream's call until it sets the result
  m_started = std::chrono::steady_clock::now();
  try {
    // std::thread throws when the system can't create a thread; Run then fails without showing the
    // dialog.
    m_worker = std::thread(&CWebRadioOpenDlg::Work, this);
  } catch (...) {
    return eFailed;
  }
  const INT_PTR ended = DoModal();
  // Read before the worker is joined, so nothing it stores on its way out changes the answer. If
  // DoModal ends with anything but 1, for example because no window could be made, Run reports
  // failure.
  const int result = ended == 1 ? m_nResult.load() : eFailed;
  StopWorker();
  return result;
}

void CWebRadioOpenDlg::Work() {
  // Until the window exists; a stop before that ends the worker untold.
  while (m_hDialog.load() == nullptr) {
    if (WaitForSingleObject(StopEvent, 10) == WAIT_OBJECT_0) {
      OpenResult = 0;
      return;
    }
  }
  auto post = [this](UINT message, WPARAM wParam) {
    if (HWND dialog = m_hDialog.load()) return ::PostMessageW(dialog, message, wParam, 0) != FALSE;
    return false;
  };
  auto say = [&](const wchar_t* line) {
    auto* text = new std::wstring(line);
    if (!post(kMessageText, reinterpret_cast<WPARAM>(text))) delete text;
  };
  int result = 0;
  if (m_nMode == eModeOpen || m_nMode == eModeOpenAndStart) {
    say(kOpening);
    // A missing stream counts as a failed open. A failed Play below leaves m_bOpenFailed alone,
    // which is how OpenFailed tells the two apart.
    result = m_pStream != nullptr && m_pStream->Open(0, m_strUrl) == 0 ? 0 : -1;
    if (result < 0) m_bOpenFailed = true;
  }
  if (result == 0 && (m_nMode == eModeStart || m_nMode == eModeOpenAndStart) &&
      WaitForSingleObject(StopEvent, 0) != WAIT_OBJECT_0) {
    say(kStarting);
    result = m_pStream != nullptr && m_pStream->Play(0) == 0 ? 0 : -1;
  }
  OpenResult = result < 0 ? -1 : 0;
  if (WaitForSingleObject(StopEvent, 0) == WAIT_OBJECT_0) return;  // the dialog is going
  if (result < 0) {
    if (!m_bCancelled.load()) m_nResult = eFailed;
  } else {
    DWORD elapsed = 0;
    // When both events are set, WaitForMultipleObjects reports the lower index, so the stop event
    // stands first and wins over ready.
    const HANDLE handles[] = {StopEvent, ReadyEvent};
    for (;;) {
      const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, kStepMs);
      if (woke == WAIT_OBJECT_0) return;
      if (woke == WAIT_OBJECT_0 + 1) {
        if (!m_bCancelled.load()) m_nResult = eReady;
        break;
      }
      // A wait that itself fails, as on an invalid handle, ends the loop here instead of spinning.
      if (woke != WAIT_TIMEOUT) {
        if (!m_bCancelled.load()) m_nResult = eFailed;
        break;
      }
      elapsed += kStepMs;
      // Only whole steps count, and the limit must be exceeded: 250 ends after the third step
      // (300), while 300 ends after the fourth (400).
      if (TimeoutMs != 0xFFFFFFFF && TimeoutMs < elapsed) {
        m_nResult = eTimedOut;
        break;
      }
    }
  }
  post(kEndMessage, 1);
}
