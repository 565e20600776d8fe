// The main window's message routing: what reaches it from worker threads,
// other windows of the program, other instances and cooperating programs,
// and what it does with keys, wheel and console commands before the dialog
// machinery sees them.

#include <cwchar>
#include <memory>

#include "app/AppSeams.h"
#include "app/Raradado.h"
#include "appgui/InformationDlg.h"
#include "appgui/KeyboardHandlerBase.h"
#include "disc/BurnManager.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainSeams.h"
#include "mainwindow/MainWindowCommands.h"
#include "online/news/NewsFeedControl.h"
#include "mainwindow/RaradaDoDlg.h"
#include "video/VideoMonitorDlg.h"
#include "mainwindow/ShortcutsMainWindow.h"
#include "platform/crt/Strings.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/ShellExecute.h"
#include "scanning/DelayedInit.h"
#include "video/VideoEngine.h"

namespace {

// Messages of the main window (numbers are the interface; senders elsewhere
// use the same ones).
enum : UINT {
  kMsgMidiData = 963,         // MM_MIM_DATA: wParam device, lParam short message
  kMsgVideoNoteOn = 1232,     // wParam track << 16 | deck, lParam short message
  kMsgVideoNoteOff = 1233,
  kMsgRefreshDisplays = 1259, // wParam 1 from lists, lParam deck or -1
  kMsgCommandText = 1283,     // heap text of another instance's command line
  kMsgEndProgram = 1284,      // another instance asks the program to end
  kMsgControlId = 1359,       // wParam: DWORD* result, lParam: window
  kMsgRestartGui = 1368,      // wParam: GUI mode
  kMsgShowText = 1401,        // wParam: kind and target, lParam: text reference
  kMsgOpenAddress = 1407,     // lParam: heap text of a web address
  kMsgPlainMessage = 34246,   // lParam: text or string id below 0x10000
  kMsgControlNotify = 36868,  // wParam control id, lParam position
  kMsgMouseFirst = 36874,     // 36874..36880: a skinned button's mouse event
  kMsgMouseLast = 36880,
  kMsgMouseForwarded = 7,     // added to the forwarded message
  kMsgTooltipLink = 36901,    // wParam kind, lParam text
};

constexpr int kCooperatingMax = 10;

// The cooperating windows of other programs that announced themselves. It
// outlives a rebuilt main window and is cleared when a new one is set up.
struct CCooperatingWindows {
  HWND windows[kCooperatingMax] = {};
  DWORD values[kCooperatingMax] = {};
  WORD syncMessage = 0;
  WORD count = 0;

  int Find(HWND window) const {
    for (int i = 0; i < count; ++i)
      if (windows[i] == window) return i;
    return -1;
  }
  void RemoveAt(int index) {
    for (int i = index; i + 1 < count; ++i) {
      windows[i] = windows[i + 1];
      values[i] = values[i + 1];
    }
    --count;
    windows[count] = nullptr;
    values[count] = 0;
  }
};

CCooperatingWindows g_cooperating;
bool g_otherInstanceCommand = false;

CRaradaDoApp* App() { return CRaradaDoApp::Get(); }

IJorvoPlayback* Playback() {
  CJorvoMain* main = CJorvoMain::GetInstance();
  return main != nullptr ? main->GetPlayback() : nullptr;
}

// A video track's note from a deck's MIDI processor reaches the deck (or
// the deck whose arrangement the video engine follows).
void OnVideoNoteMessage(bool on, WPARAM wParam, LPARAM lParam) {
  CJorvoMain* main = CJorvoMain::GetInstance();
  IJorvoPlayback* playback = Playback();
  if (main == nullptr || playback == nullptr) return;
  int deck = int(wParam & 0xFFFF);
  const int followed = playback->GetVideoFollowedDeck();
  if (followed >= 0) deck = followed;
  if (IJorvoDeck* setup = main->GetSetup(deck)) setup->OnVideoNote(on, DWORD(lParam), int((wParam >> 16) & 0xFFFF));
}

// The main window's own commands among those of a content view's menu.
bool IsForwardedContentViewCommand(UINT id) {
  static const UINT kSingle[] = {5774,  32594, 32606, 32610, 32614, 32615, 32623, 32667, 32669, 32670,
                                 32734, 32735, 32747, 32800, 32840, 32901, 35023, 35024, 35059, 35060,
                                 35061, 35172, 35174, 35175, 35215, 35216, 35217, 35228, 35235, 57632,
                                 57634, 57637};
  for (UINT single : kSingle)
    if (single == id) return true;
  return (id >= 35194 && id <= 35203) || (id >= 35206 && id <= 35210);
}

struct CForwardRecord {
  UINT message;
  HWND parent;
  WPARAM wParam;
  int x, y;
};

// Posts the message to every visible child whose client area holds the
// point (given in the parent's client coordinates); the walk never stops.
BOOL CALLBACK ForwardToChildAtPoint(HWND child, LPARAM lParam) {
  const auto* record = reinterpret_cast<const CForwardRecord*>(lParam);
  if (!::IsWindowVisible(child)) return TRUE;
  POINT point{record->x, record->y};
  ::MapWindowPoints(record->parent, child, &point, 1);
  RECT client{};
  ::GetClientRect(child, &client);
  if (::PtInRect(&client, point))
    ::PostMessageW(child, record->message, record->wParam, MAKELPARAM(point.y, point.x));
  return TRUE;
}

}  // namespace

int CRaradaDoDlg::GetCooperatingWindowCount() { return g_cooperating.count; }
HWND CRaradaDoDlg::GetCooperatingWindow(int index) {
  return index >= 0 && index < g_cooperating.count ? g_cooperating.windows[index] : nullptr;
}
bool CRaradaDoDlg::IsRunningOtherInstanceCommand() { return g_otherInstanceCommand; }

void CRaradaDoDlg::ClearCooperatingWindows() { g_cooperating = CCooperatingWindows{}; }

BOOL CRaradaDoDlg::PreTranslateMessage(MSG* msg) {
  if (msg == nullptr) return COVJorvoDialog::PreTranslateMessage(msg);
  switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      // A modal dialog disables the window: its keys are its own.
      if (!IsWindowEnabled() || !m_pKeyboard) break;
      // Escape while the monitor's full-screen window covers the screen ends
      // full screen (the monitor comes back) instead of hiding the monitor,
      // wherever the focus is; its release goes nowhere either.
      static bool escapeEndedFullscreen = false;
      if (msg->wParam == VK_ESCAPE) {
        if (msg->message == WM_KEYDOWN && m_pVideoMonitor && m_pVideoMonitor->GetFullscreen().IsOpen()) {
          m_pVideoMonitor->GetFullscreen().Close();
          escapeEndedFullscreen = true;
          return TRUE;
        }
        if (msg->message == WM_KEYUP && escapeEndedFullscreen) {
          escapeEndedFullscreen = false;
          return TRUE;
        }
      }
      const UINT repeat = static_cast<UINT>(msg->lParam & 0xFFFF);
      const UINT flags = static_cast<UINT>((msg->lParam >> 16) & 0xFFFF);
      const UINT key = static_cast<UINT>(msg->wParam);
      if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)
        m_pKeyboard->OnKeyDown(key, repeat, flags);
      else
        m_pKeyboard->OnKeyUp(key, repeat, flags);
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(msg->wParam) == 0x1800) {
        RunTransportCommand(LOWORD(msg->wParam));
        return TRUE;
      }
      break;
    case WM_MOUSEWHEEL: {
      // The wheel goes to the window under the mouse, not to the focus.
      POINT screen{static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))};
      HWND under = ::WindowFromPoint(screen);
      if (under != nullptr) {
        POINT client = screen;
        ::ScreenToClient(under, &client);
        if (::SendMessageW(under, WM_MOUSEWHEEL, msg->wParam, MAKELPARAM(client.x, client.y)) != 0) return TRUE;
        if (::SendMessageW(under, 1248, static_cast<WPARAM>(static_cast<short>(HIWORD(msg->wParam))),
                           static_cast<LPARAM>(LOWORD(msg->wParam))) != 0)
          return TRUE;
      }
      CJorvoMain* main = CJorvoMain::GetInstance();
      if (CWnd* view = main != nullptr ? GetView(main->GetActivePlaylistId()) : nullptr) {
        if (view->GetSafeHwnd() != nullptr &&
            ::SendMessageW(view->GetSafeHwnd(), WM_MOUSEWHEEL, msg->wParam, msg->lParam) != 0)
          return TRUE;
        return FALSE;
      }
      break;
    }
    default:
      break;
  }
  return COVJorvoDialog::PreTranslateMessage(msg);
}

void CRaradaDoDlg::SetHistoryTimer(UINT elapse) {
  if (GetSafeHwnd() == nullptr) return;
  KillTimer(kTimerHistory);
  m_nHistoryTimer = 0;
  if (elapse > 0) m_nHistoryTimer = SetTimer(kTimerHistory, elapse, nullptr);
}

void CRaradaDoDlg::OnIpcTimer() {
  KillTimer(kTimerIpc);
  CRaradaDoApp* app = App();
  if (app == nullptr) return;
  app->DeliverPendingIpcMessages();
  if (app->HasPendingIpcMessages()) SetTimer(kTimerIpc, 500, nullptr);
}

void CRaradaDoDlg::CheckForeground() {
  IJorvoPlayback* playback = Playback();
  const bool engineFree = !IsRestarting() && (playback == nullptr || !playback->IsSuspended());
  DWORD process = 0;
  HWND front = ::GetForegroundWindow();
  if (front != nullptr) ::GetWindowThreadProcessId(front, &process);
  if (front != nullptr && process == ::GetCurrentProcessId() && !IsIconic()) {
    if (engineFree && playback != nullptr) playback->RequestGuiMode(3);
  } else {
    if (engineFree && playback != nullptr) playback->RequestGuiMode(1);
  }
  // The video engine (and with it the arrangement file the monitor would
  // watch) is not part of this program yet: nothing is watched.
}

void CRaradaDoDlg::OnMidiData(DWORD message, DWORD device) {
  CJorvoMain* main = CJorvoMain::GetInstance();
  if (main == nullptr) return;
  IJorvoPlayback* playback = main->GetPlayback();
  main->RouteEvent(static_cast<int>(device), message, playback != nullptr ? playback->GetSamplePosition() : 0);
}

void CRaradaDoDlg::OnControlNotify(int, int position, int controlId) {
  struct Slider {
    int id, channel, controller, device;
  };
  static const Slider kSliders[] = {{2312, 8, 12, 10}, {2563, 0, 78, 10}, {2564, 0, 77, 10}, {2663, 0, 78, 11},
                                    {2664, 0, 77, 11}, {6234, 0, 16, 0},  {6238, 8, 3, 10},  {6239, 8, 3, 11}};
  for (const Slider& slider : kSliders)
    if (slider.id == controlId) {
      OnMidiData(MidiControlChange(slider.channel, slider.controller, position), static_cast<DWORD>(slider.device));
      return;
    }
}

int CRaradaDoDlg::OnContentViewMenuCommand(UINT id) {
  if (id == 32664 || id == 35204 || id == 35205) return 1;
  if (id == 32686 || id == 32905) {
    MailSelection(id == 32686 ? 1 : 0);
    return 1;
  }
  if (!IsForwardedContentViewCommand(id) || GetSafeHwnd() == nullptr) return 0;
  SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return 1;
}

void CRaradaDoDlg::OnShowText(WPARAM flags, LPARAM value) {
  const unsigned kind = static_cast<unsigned>(flags & 0x0F);
  const bool senderKeeps = (flags & 0x10) != 0;
  int target = static_cast<int>((flags >> 5) & 0x03);
  const bool toConsole = (flags & 0x80) != 0;
  if (target == 3) {
    IJorvoPlayback* playback = Playback();
    target = playback != nullptr ? playback->GetActiveDeck() : -1;
  }
  OvOSAL::OvString text;
  switch (kind) {
    case 0: {
      auto* pointer = reinterpret_cast<wchar_t*>(value);
      if (pointer != nullptr) {
        text = pointer;
        if (!senderKeeps) delete[] pointer;
      }
      break;
    }
    case 1:
      text.LoadStringW(static_cast<UINT>(value));
      break;
    case 2:
    case 3:
      // Atoms are not part of this platform: the read fails and nothing is
      // shown, as for a failing read.
      return;
    default:
      break;  // kind 4 (a record) and above show an empty text
  }
  CWnd* console = GetDlgItem(5655);
  if (toConsole && console != nullptr)
    SetControlText(5655, static_cast<const wchar_t*>(text));
  else
    SetDeckTitle(target, static_cast<const wchar_t*>(text));
}

void CRaradaDoDlg::OnTooltipLink(WPARAM kind, LPARAM text) {
  if (text <= 0) return;
  switch (kind) {
    case 4: {
      const auto* address = reinterpret_cast<const wchar_t*>(text);
      ::ShellExecuteW(GetSafeHwnd(), L"Open", address, nullptr, nullptr, SW_SHOWMAXIMIZED);
      break;
    }
    case 6:
    case 7: {
      int key = 0, repeat = 0, keyFlags = 0;
      if (std::swscanf(reinterpret_cast<const wchar_t*>(text), L"%i,%i,%i", &key, &repeat, &keyFlags) != 3) return;
      if (!m_pKeyboard) return;
      if (kind == 6)
        m_pKeyboard->OnKeyDown(static_cast<UINT>(key), static_cast<UINT>(repeat), static_cast<UINT>(keyFlags));
      else
        m_pKeyboard->OnKeyUp(static_cast<UINT>(key), static_cast<UINT>(repeat), static_cast<UINT>(keyFlags));
      break;
    }
    case 11:
      PostMessage(WM_COMMAND, LOWORD(static_cast<DWORD_PTR>(text)), 0);
      break;
    default:
      // Videos and help pictures (1 to 3, 5, 8, 9) belong to the video
      // display and the help viewer, which this program does not have yet.
      break;
  }
}

int CRaradaDoDlg::ViewIdAtPoint(int x, int y) {
  POINT screen{x, y};
  HWND top = ::WindowFromPoint(screen);
  if (top == nullptr) return 0;
  while (::GetParent(top) != nullptr) top = ::GetParent(top);
  POINT client = screen;
  ::ScreenToClient(top, &client);
  HWND child = ::ChildWindowFromPoint(top, client);
  int answer;
  if (child == GetSafeHwnd() && top == GetSafeHwnd()) {
    answer = 2999;
    for (int id = 2500; id <= 2998; ++id) {
      HWND control = ::GetDlgItem(GetSafeHwnd(), id);
      RECT rect{};
      if (control != nullptr && ::GetWindowRect(control, &rect) && ::PtInRect(&rect, screen)) {
        answer = id;
        break;
      }
    }
  } else {
    DWORD id = 2998;
    ::SendMessageW(GetSafeHwnd(), kMsgControlId, reinterpret_cast<WPARAM>(&id),
                   reinterpret_cast<LPARAM>(child != nullptr ? child : top));
    answer = static_cast<int>(id);
  }
  if (answer != 2998) return answer;
  HWND under = child != nullptr ? child : top;
  HWND underParent = ::GetParent(under);
  for (int id = 2950; id <= 2978; ++id) {
    CWnd* view = GetView(id);
    if (view == nullptr || view->GetSafeHwnd() == nullptr) continue;
    RECT rect{};
    view->GetWindowRect(&rect);
    if (::PtInRect(&rect, screen) && ::GetParent(view->GetSafeHwnd()) == underParent) return id;
  }
  return 0;
}

bool CRaradaDoDlg::HandleRoutedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  if (HandleScreenModeMessage(message, wParam, lParam, result)) return true;
  const UINT openMessage = GetOpenMessage(), closeMessage = GetCloseMessage(), syncMessage = GetSyncMessage();
  if (openMessage != 0 && message == openMessage) {
    const HWND other = reinterpret_cast<HWND>(lParam);
    result = 1;
    if (other == nullptr || other == GetSafeHwnd()) return true;
    if (g_cooperating.Find(other) >= 0) return true;
    // Beyond the table's ten places an announcement is not kept.
    if (g_cooperating.count >= kCooperatingMax) return true;
    const int index = g_cooperating.count;
    g_cooperating.windows[index] = other;
    g_cooperating.values[index] = static_cast<DWORD>(wParam);
    g_cooperating.syncMessage = static_cast<WORD>(syncMessage);
    ++g_cooperating.count;
    ::SendMessageW(other, openMessage, 0, reinterpret_cast<LPARAM>(GetSafeHwnd()));
    // A window that answers the probe with 510 does not stay.
    if (::SendMessageW(other, syncMessage, 510, 0) == 510) {
      const int at = g_cooperating.Find(other);
      if (at >= 0) g_cooperating.RemoveAt(at);
    }
    return true;
  }
  if (closeMessage != 0 && message == closeMessage) {
    const int at = g_cooperating.Find(reinterpret_cast<HWND>(lParam));
    if (at >= 0) g_cooperating.RemoveAt(at);
    result = 1;
    return true;
  }
  if (syncMessage != 0 && message == syncMessage) {
    // 505: the CD-writing program of a data disc ended; the background
    // activities it held resume and the burn data folder is emptied. The
    // other codes (the folder request needs global atoms, which this
    // program does not have) are answered and nothing else happens.
    if (wParam == 505) CBurnManager::ReleaseBackgroundHold();
    result = 1;
    return true;
  }
  switch (message) {
    case WM_QUERYENDSESSION:
      if (lParam != 1) return false;  // a plain log-off goes to the dialog base
      result = TRUE;
      return true;
    case WM_ENDSESSION:
      if (lParam != 1) return false;
      if (wParam != 0) OnExitCommand();
      return true;
    case WM_MOUSEWHEEL:
      // The wheel was routed before dispatch.
      result = TRUE;
      return true;
    case kMsgMidiData:
      OnMidiData(static_cast<DWORD>(lParam), static_cast<DWORD>(wParam));
      return true;
    case kMsgVideoNoteOn:
    case kMsgVideoNoteOff:
      OnVideoNoteMessage(message == kMsgVideoNoteOn, wParam, lParam);
      return true;
    case kMsgCommandText: {
      std::unique_ptr<wchar_t[]> text(reinterpret_cast<wchar_t*>(wParam));
      if (text) {
        g_otherInstanceCommand = true;
        if (CJorvoMain* main = CJorvoMain::GetInstance()) main->HandleCommandLine(text.get(), FALSE);
        g_otherInstanceCommand = false;
      }
      return true;
    }
    case kMsgEndProgram:
      OnExitCommand();
      return true;
    case kMsgControlId: {
      auto* out = reinterpret_cast<DWORD*>(wParam);
      if (out == nullptr) return true;
      const HWND window = reinterpret_cast<HWND>(lParam);
      wchar_t className[32] = {};
      if (window != nullptr) ::GetClassNameW(window, className, 32);
      *out = _wcsicmp(className, L"Static") == 0 ? static_cast<DWORD>(::GetDlgCtrlID(window)) : 2998;
      return true;
    }
    case kMsgRestartGui:
      RestartGUI(static_cast<int>(wParam));
      return true;
    case kMsgShowOpenedFile:
      ShowOpenedLibraryRecord(*this, static_cast<int>(wParam));
      return true;
    case kMsgPlaylistFromSeed:
      OnPlaylistFromSeed(wParam, lParam);
      return true;
    case 1366: {
      auto* notice = reinterpret_cast<CFileChangeNotice*>(lParam);
      if (notice != nullptr && (notice->flags & kFileChangeWriteFailed) != 0)
        OnFailedTagWrite(notice);
      else
        OnFileChanged(wParam, notice);
      return true;
    }
    case kMsgDriveChange:
      result = OnDriveChange(wParam, lParam);
      return true;
    case kMsgMediumChange:
      result = OnMediumChange(wParam, lParam);
      return true;
    case kMsgPortableDevice:
      result = OnPortableDevice(wParam, lParam);
      return true;
    case kMsgAutoPlay:
      result = OnAutoPlay(wParam, lParam);
      return true;
    case CDelayedInitialization::kMsgLibraryChanged:
      // The library change watcher of the delayed start-up work.
      CDelayedInitialization::OnLibraryChanged();
      return true;
    case kMsgVideoRefresh:
      // The video engine's change word after a frame, for the listeners of
      // the GUI thread; nothing to hand on while no engine runs.
      if (GetVideoEngine() != nullptr) {
        if (CRaradaDoApp* app = App()) app->NotifyVideoRefresh(static_cast<int>(wParam));
      }
      result = 1;
      return true;
    case WM_INFODLG_REQUEST:
      // A message box asked for on another thread, shown here.
      result = CBaseInformationDlg<>::RunRequest(reinterpret_cast<CInfoDlgRequest*>(lParam));
      return true;
    case kMsgShowText:
      OnShowText(wParam, lParam);
      return true;
    case kMsgOpenAddress: {
      std::unique_ptr<wchar_t[]> address(reinterpret_cast<wchar_t*>(lParam));
      // Only web pages go to the desktop's opener, whoever posted the text.
      if (address && newsfeed::IsOpenableUrl(address.get()))
        ::ShellExecuteW(GetSafeHwnd(), L"open", address.get(), nullptr, nullptr, SW_SHOWMAXIMIZED);
      return true;
    }
    case kMsgPlainMessage: {
      OvOSAL::OvString text;
      if (static_cast<ULONG_PTR>(lParam) < 0x10000)
        text.LoadStringW(static_cast<UINT>(lParam));
      else
        text = reinterpret_cast<const wchar_t*>(lParam);
      if (CRaradaDoApp* app = App()) app->DoMessageBox(static_cast<const wchar_t*>(text), MB_OK | MB_ICONINFORMATION, 0);
      return true;
    }
    case kMsgControlNotify:
      OnControlNotify(4, static_cast<int>(lParam), static_cast<int>(wParam));
      return true;
    case kMsgTooltipLink:
      OnTooltipLink(wParam, lParam);
      return true;
    default:
      break;
  }
  if (message >= kMsgMouseFirst && message <= kMsgMouseLast) {
    CForwardRecord record{message + kMsgMouseForwarded, GetSafeHwnd(), wParam, static_cast<short>(HIWORD(lParam)),
                          static_cast<short>(LOWORD(lParam))};
    ::EnumChildWindows(GetSafeHwnd(), ForwardToChildAtPoint, reinterpret_cast<LPARAM>(&record));
    return true;
  }
  return false;
}

void CRaradaDoDlg::LoadWindowState() {
  COVJorvoDialog::LoadWindowState();
  LoadChildWindowPositions();
}

void CRaradaDoDlg::SaveWindowState() {
  COVJorvoDialog::SaveWindowState();
  SaveChildWindowPositions();
}

void CRaradaDoDlg::LoadChildWindowPositions() {
  ReadWindowPosAndState(L"ChildWindowPos_", L"VidMon", m_videoMonitorPos);
  if (CRaradaDoApp* app = App())
    m_bWindowLinked = static_cast<int>(app->GetProfileInt(L"ChildWindowPos_", L"StableLinkedToMaster", 0));
}

void CRaradaDoDlg::SaveChildWindowPositions() {
  WriteWindowPosAndState(L"ChildWindowPos_", L"VidMon", m_videoMonitorPos);
  if (CRaradaDoApp* app = App()) app->WriteProfileInt(L"ChildWindowPos_", L"StableLinkedToMaster", m_bWindowLinked);
}
