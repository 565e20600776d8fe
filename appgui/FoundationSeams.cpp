#include "appgui/FoundationSeams.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "appgui/InformationDlg.h"
#include "appgui/PortionedWork.h"
#include "foundation/CrashGuard.h"
#include "foundation/MsgTrap.h"
#include "foundation/PerformanceDialog.h"
#include "foundation/PortionedTodo.h"
#include "foundation/RestartHelper.h"
#include "foundation/WinThreadCore.h"
#include "platform/mfc/AfxWin.h"
#include "platform/crt/Strings.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/SystemMetrics.h"

namespace res = sonvera::win32::res;

namespace {

// Dialog items here are shown with the dialog.
res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

// ---- crash dialog ---------------------------------------------------------------

class CrashDialogPresenter final : public ICrashDialogPresenter {
 public:
  INT_PTR ShowCrashDialog(const CCrashDialogModel& model) override {
    CCrashDlg dialog(model);
    const INT_PTR result = dialog.DoModal();
    // Only the four buttons are answers; anything else counts as not shown.
    switch (result) {
      case CCrashDialogModel::kSendReport:
      case CCrashDialogModel::kCloseProgram:
      case CCrashDialogModel::kContinueProgram:
      case CCrashDialogModel::kPassToWindows:
        return result;
      default:
        return 0;
    }
  }
};

// ---- performance monitor window ----------------------------------------------------

// The edge a WM_SIZING drag moves (the left ones).
constexpr WPARAM kSizeLeft = 1, kSizeTopLeft = 4, kSizeBottomLeft = 7;
enum : UINT { kPerformanceDialogId = 680, kScrollBarId = 1000, kFirstRowId = 1100 };
constexpr UINT_PTR kPerformanceTimer = 0;

class PerformanceMonitorWindow final : public CDialog, public IPerformanceMonitorWindow {
 public:
  explicit PerformanceMonitorWindow(CPerformanceDialog* monitor) : m_monitor(monitor) {}
  ~PerformanceMonitorWindow() override {
    m_monitor = nullptr;
    if (GetSafeHwnd() != nullptr) DestroyWindow();
  }
  bool Make() {
    RegisterTemplate();
    if (!Create(kPerformanceDialogId, nullptr)) return false;
    ::SetTimer(m_hWnd, kPerformanceTimer, 1000, nullptr);
    return true;
  }

  bool IsVisible() const override { return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd); }
  void ShowNoActivate() override { ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE); }
  void Hide() override { ::ShowWindow(m_hWnd, SW_HIDE); }
  void SetTitle(const std::wstring& title) override { ::SetWindowTextW(m_hWnd, title.c_str()); }
  RECT GetWindowRect() const override {
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    return r;
  }
  void MoveWindow(const RECT& r) override {
    ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  int GetClientHeight() const override {
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    return r.bottom - r.top;
  }
  void SetRows(const std::vector<Row>& rows) override {
    while (m_rows.size() < rows.size()) {
      const int index = static_cast<int>(m_rows.size());
      HWND row = ::CreateWindowExW(0, L"Static", L"", WS_CHILD | SS_LEFT | SS_NOPREFIX, 5,
                                   index * CPerformanceDialog::kRowHeight, CPerformanceDialog::kWindowWidth,
                                   CPerformanceDialog::kRowHeight, m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kFirstRowId + index)), nullptr,
                                   nullptr);
      if (row == nullptr) break;
      m_rows.push_back(row);
    }
    for (size_t i = 0; i < m_rows.size(); ++i) {
      if (i < rows.size()) {
        ::SetWindowTextW(m_rows[i], rows[i].text.c_str());
        ::EnableWindow(m_rows[i], rows[i].enabled ? TRUE : FALSE);
        ::ShowWindow(m_rows[i], SW_SHOWNA);
      } else {
        ::ShowWindow(m_rows[i], SW_HIDE);
      }
    }
  }
  void SetScrollBar(bool visible, int range, int page, int position) override {
    HWND bar = ::GetDlgItem(m_hWnd, kScrollBarId);
    if (bar == nullptr) return;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = range > 0 ? range - 1 : 0;
    info.nPage = static_cast<UINT>(page > 0 ? page : 0);
    info.nPos = position;
    ::SetScrollInfo(bar, SB_CTL, &info, TRUE);
    ::ShowWindow(bar, visible ? SW_SHOWNA : SW_HIDE);
  }

  // The rows shown, for tests.
  std::vector<HWND> RowWindows() const { return m_rows; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_TIMER:
        if (wParam == kPerformanceTimer && m_monitor != nullptr) m_monitor->OnTimer();
        return 0;
      case WM_SIZE: {
        if (HWND bar = ::GetDlgItem(m_hWnd, kScrollBarId)) {
          RECT r{};
          ::GetClientRect(m_hWnd, &r);
          const int width = ::GetSystemMetrics(SM_CXVSCROLL);
          ::MoveWindow(bar, r.right - width, 0, width, r.bottom, TRUE);
        }
        if (m_monitor != nullptr) m_monitor->OnSize();
        break;
      }
      case WM_VSCROLL: {
        if (m_monitor == nullptr) break;
        HWND bar = ::GetDlgItem(m_hWnd, kScrollBarId);
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        ::GetScrollInfo(bar, SB_CTL, &info);
        int position = info.nPos;
        switch (LOWORD(wParam)) {
          case SB_LINEUP: --position; break;
          case SB_LINEDOWN: ++position; break;
          case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
          case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
          case SB_THUMBTRACK:
          case SB_THUMBPOSITION: position = info.nTrackPos; break;
          case SB_TOP: position = info.nMin; break;
          case SB_BOTTOM: position = info.nMax; break;
          default: break;
        }
        const int last = info.nMax - static_cast<int>(info.nPage) + 1;
        if (position > last) position = last;
        if (position < 0) position = 0;
        m_monitor->OnVScroll(LOWORD(wParam) == SB_ENDSCROLL, position);
        return 0;
      }
      case WM_SIZING: {
        // The frame keeps its width while the user drags it.
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (wParam == kSizeLeft || wParam == kSizeTopLeft || wParam == kSizeBottomLeft)
          r->left = r->right - CPerformanceDialog::kWindowWidth;
        else
          r->right = r->left + CPerformanceDialog::kWindowWidth;
        return TRUE;
      }
      case WM_CONTEXTMENU:
        if (m_monitor != nullptr) TrackContextMenu(lParam);
        return 0;
      case WM_CLOSE:
        // Closing hides the monitor; the window goes with the monitor.
        ::ShowWindow(m_hWnd, SW_HIDE);
        return 0;
      case WM_DESTROY:
        ::KillTimer(m_hWnd, kPerformanceTimer);
        break;
      default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
  void OnOK() override {}
  void OnCancel() override { ::ShowWindow(m_hWnd, SW_HIDE); }

 private:
  // The context menu: the sort orders, the filters and the group submenu
  // ("Gruppen"); the settings are written once it has been tracked.
  void TrackContextMenu(LPARAM where) {
    HMENU menu = ::CreatePopupMenu();
    HMENU groups = ::CreatePopupMenu();
    if (menu == nullptr || groups == nullptr) {
      if (menu != nullptr) ::DestroyMenu(menu);
      if (groups != nullptr) ::DestroyMenu(groups);
      return;
    }
    static const struct {
      UINT id;
      const wchar_t* text;
    } kItems[] = {
        {CPerformanceDialog::kCmdSortByThread, L"Sort by ThreadID"},
        {CPerformanceDialog::kCmdSortByGroup, L"Sort by Group Name"},
        {CPerformanceDialog::kCmdUnsorted, L"unsorted"},
        {CPerformanceDialog::kCmdActiveOnly, L"Active only"},
        {CPerformanceDialog::kCmdMainMetersOnly, L"&Main Meters only"},
        {CPerformanceDialog::kCmdThreadTiming, L"Thread timing (Win2K only)"},
    };
    for (const auto& item : kItems)
      ::AppendMenuW(menu, MF_STRING | (m_monitor->IsChecked(item.id) ? MF_CHECKED : 0), item.id, item.text);
    for (const CPerformanceDialog::MenuItem& item : m_monitor->GroupMenu()) {
      if (item.id == 0)
        ::AppendMenuW(groups, MF_SEPARATOR, 0, nullptr);
      else
        ::AppendMenuW(groups, MF_STRING | (item.checked ? MF_CHECKED : 0), item.id, item.text.c_str());
    }
    ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(groups), L"Gruppen");
    POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    if (where == static_cast<LPARAM>(-1)) {
      at = POINT{0, 0};
      ::ClientToScreen(m_hWnd, &at);
    }
    const UINT id = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr));
    ::DestroyMenu(menu);  // the submenu goes with it
    if (m_monitor == nullptr) return;
    if (id != 0) m_monitor->OnCommand(id);
    m_monitor->StoreSettings();
  }

  static void RegisterTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
      res::Dialog d;
      d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
      d.cx = 400;
      d.cy = 400;
      d.title = L"Performance Monitor";
      d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
      d.items = {Item(kScrollBarId, L"ScrollBar", L"", SBS_VERT, 390, 0, 10, 400)};
      sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(kPerformanceDialogId), 0,
                                       res::BuildDialogTemplate(d));
    });
  }

  CPerformanceDialog* m_monitor;
  std::vector<HWND> m_rows;
};

// ---- message trap ---------------------------------------------------------------

class MsgTrapWindowing final : public OvOSAL::IMsgTrapWindowing {
 public:
  WNDPROC SetWindowProcedure(HWND window, WNDPROC procedure) override {
    return reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
  }
  LRESULT CallWindowProcedure(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return ::CallWindowProcW(procedure, window, message, wParam, lParam);
  }
  LRESULT DefWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  LRESULT SendMessageTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return ::SendMessageW(window, message, wParam, lParam);
  }
};

// ---- restart hand-over ---------------------------------------------------------

class RestartMessenger final : public IRestartMessenger {
 public:
  UINT GetSyncMessage() override { return ::RegisterWindowMessageW(L"CmSyncMessage"); }
  HWND GetMainWindow() override {
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->GetSafeHwnd() : nullptr;
  }
  BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return ::PostMessageW(window, message, wParam, lParam);
  }
  LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return ::SendMessageW(window, message, wParam, lParam);
  }
  // String atoms as the system numbers them (0xC000 on), counted: the same
  // text gives the same atom, and the last delete frees it.
  ATOM AddAtom(const wchar_t* text) override {
    if (text == nullptr || *text == L'\0') return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    std::wstring key(text);
    for (auto& [atom, entry] : m_atoms)
      if (_wcsicmp(entry.text.c_str(), key.c_str()) == 0) {
        ++entry.count;
        return atom;
      }
    for (unsigned candidate = 0xC000; candidate <= 0xFFFF; ++candidate) {
      const ATOM atom = static_cast<ATOM>(candidate);
      if (m_atoms.count(atom) == 0) {
        m_atoms[atom] = Entry{key, 1};
        return atom;
      }
    }
    return 0;
  }
  void DeleteAtom(ATOM atom) override {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_atoms.find(atom);
    if (it != m_atoms.end() && --it->second.count == 0) m_atoms.erase(it);
  }
  // The text of an atom, empty when it names none (the restart program's side).
  std::wstring AtomText(ATOM atom) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_atoms.find(atom);
    return it != m_atoms.end() ? it->second.text : std::wstring();
  }

 private:
  struct Entry {
    std::wstring text;
    int count;
  };
  std::mutex m_lock;
  std::map<ATOM, Entry> m_atoms;
};

// ---- thread message pump ----------------------------------------------------------

class ThreadMessagePump final : public IThreadMessagePump {
 public:
  BOOL HasMessage() override {
    MSG message;
    return ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  }
  BOOL PumpMessage() override {
    MSG& message = Last();
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == static_cast<BOOL>(-1)) return FALSE;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
    return TRUE;
  }
  // Mouse moves and timers that change nothing do not restart the idle work.
  BOOL IsIdleMessage() override {
    const MSG& message = Last();
    if (message.message == WM_TIMER || message.message == WM_PAINT || message.message == 0x0118 /* WM_SYSTIMER */)
      return FALSE;
    if (message.message == WM_MOUSEMOVE || message.message == WM_NCMOUSEMOVE) {
      thread_local POINT lastPoint{-1, -1};
      thread_local UINT lastMessage = 0;
      if (message.pt.x == lastPoint.x && message.pt.y == lastPoint.y && message.message == lastMessage) return FALSE;
      lastPoint = message.pt;
      lastMessage = message.message;
    }
    return TRUE;
  }

 private:
  static MSG& Last() {
    thread_local MSG message{};
    return message;
  }
};

CrashDialogPresenter g_crashPresenter;
MsgTrapWindowing g_msgTrapWindowing;
RestartMessenger g_restartMessenger;
ThreadMessagePump g_messagePump;

IPerformanceMonitorWindow* MakePerformanceWindow(CPerformanceDialog* monitor) {
  return CreatePerformanceMonitorWindow(monitor);
}

}  // namespace

// ---- CCrashDlg ---------------------------------------------------------------------

void CCrashDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 372;
    d.cy = 137;
    d.title = L"%s funktioniert nicht mehr";
    d.font = res::DialogFont{8, L"Tahoma", 0, 0, 1};
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP;
    d.items = {
        Item(IDC_SEND_REPORT, L"Button", L"Fehlerbericht an %s senden", BS_DEFPUSHBUTTON | WS_TABSTOP, 7, 7, 358, 24),
        Item(IDCANCEL, L"Button", L"Programm schlie\u00dfen", push, 7, 40, 358, 24),
        Item(IDOK, L"Button", L"Programm fortf\u00fchren (nicht empfohlen)", push, 7, 73, 358, 24),
        Item(IDC_PASS_TO_WINDOWS, L"Button", L"Fehler an Windows weiterleiten", push, 7, 106, 358, 24),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CCrashDlg::CCrashDlg(const CCrashDialogModel& model) : CJorvoDlg(IDD, nullptr), m_model(model) { RegisterResources(); }

BOOL CCrashDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  if (m_model.caption[0] != L'\0') ::SetWindowTextW(m_hWnd, m_model.caption);
  if (m_model.sendButtonText[0] != L'\0') ::SetDlgItemTextW(m_hWnd, IDC_SEND_REPORT, m_model.sendButtonText);
  if (HWND send = ::GetDlgItem(m_hWnd, IDC_SEND_REPORT)) ::EnableWindow(send, m_model.sendEnabled ? TRUE : FALSE);
  if (HWND cont = ::GetDlgItem(m_hWnd, IDOK)) ::EnableWindow(cont, m_model.continueEnabled ? TRUE : FALSE);
  if (!m_model.sendEnabled) {
    // Enter must not fall on a button that can't answer.
    ::SendMessageW(m_hWnd, DM_SETDEFID, IDCANCEL, 0);
    if (HWND close = ::GetDlgItem(m_hWnd, IDCANCEL)) ::SetFocus(close);
  }
  RECT work{};
  if (::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    ::SetWindowPos(m_hWnd, nullptr, work.left + (work.right - work.left - w) / 2,
                   work.top + (work.bottom - work.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return m_model.sendEnabled ? TRUE : FALSE;
}

void CCrashDlg::EndIfEnabled(int id) {
  HWND button = ::GetDlgItem(m_hWnd, id);
  if (button != nullptr && !::IsWindowEnabled(button)) return;
  EndDialog(id);
}

void CCrashDlg::OnOK() { EndIfEnabled(IDOK); }
void CCrashDlg::OnCancel() { EndDialog(IDCANCEL); }

BOOL CCrashDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (id == IDC_SEND_REPORT || id == IDC_PASS_TO_WINDOWS) {
    EndIfEnabled(id);
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

// ---- CPU usage ---------------------------------------------------------------------

double GetSystemCpuUsage() {
  static std::mutex lock;
  static ULONGLONG lastIdle = 0, lastTotal = 0;
  FILETIME idle{}, kernel{}, user{};
  if (!::GetSystemTimes(&idle, &kernel, &user)) return -1.0;
  auto value = [](const FILETIME& t) {
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  const ULONGLONG idleNow = value(idle), totalNow = value(kernel) + value(user);  // kernel includes idle
  std::lock_guard<std::mutex> guard(lock);
  const ULONGLONG idleDelta = idleNow - lastIdle, totalDelta = totalNow - lastTotal;
  const bool fresh = totalNow > lastTotal && idleNow >= lastIdle;
  lastIdle = idleNow;
  lastTotal = totalNow;
  if (!fresh || totalDelta == 0) return 0.0;
  double usage = 100.0 - 100.0 * static_cast<double>(idleDelta) / static_cast<double>(totalDelta);
  if (usage < 0.1) usage = 0.0;
  if (usage > 100.0) usage = 100.0;
  return usage;
}

// ---- access and installation ----------------------------------------------------------

ICrashDialogPresenter* GetCrashDialogPresenterImpl() { return &g_crashPresenter; }
IWaitFeedbackUI* GetWaitFeedbackUIImpl() { return GetPortionedWorkFeedbackUI(); }
OvOSAL::IMsgTrapWindowing* GetMsgTrapWindowingImpl() { return &g_msgTrapWindowing; }
IRestartMessenger* GetRestartMessengerImpl() { return &g_restartMessenger; }
IThreadMessagePump* GetThreadMessagePumpImpl() { return &g_messagePump; }

IPerformanceMonitorWindow* CreatePerformanceMonitorWindow(CPerformanceDialog* monitor) {
  auto* window = new PerformanceMonitorWindow(monitor);
  if (!window->Make()) {
    delete window;
    return nullptr;
  }
  return window;
}

std::wstring RestartAtomText(ATOM atom) { return g_restartMessenger.AtomText(atom); }

void InstallFoundationSeams() {
  SetCrashDialogPresenter(&g_crashPresenter);
  SetWaitFeedbackUI(GetPortionedWorkFeedbackUI());
  CPerformanceDialog::SetWindowFactory(&MakePerformanceWindow);
  CPerformanceDialog::SetCpuUsageSource(&GetSystemCpuUsage);
  OvOSAL::SetMsgTrapWindowing(&g_msgTrapWindowing);
  SetThreadMessagePump(&g_messagePump);
}

void RemoveFoundationSeams() {
  // Only ours go; a seam another owner replaced meanwhile is put back.
  if (ICrashDialogPresenter* previous = SetCrashDialogPresenter(nullptr); previous != &g_crashPresenter)
    SetCrashDialogPresenter(previous);
  if (IWaitFeedbackUI* previous = SetWaitFeedbackUI(nullptr); previous != GetPortionedWorkFeedbackUI()) SetWaitFeedbackUI(previous);
  CPerformanceDialog::SetWindowFactory(nullptr);
  CPerformanceDialog::SetCpuUsageSource(nullptr);
  if (OvOSAL::GetMsgTrapWindowing() == &g_msgTrapWindowing) OvOSAL::SetMsgTrapWindowing(nullptr);
  if (IThreadMessagePump* previous = SetThreadMessagePump(nullptr); previous != &g_messagePump)
    SetThreadMessagePump(previous);
}
