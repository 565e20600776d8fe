/*
 * Runs the small transport window as a modal dialog and supplies what it needs: dialog template,
 * command texts, key map and window handling. The constructor registers the resources before
 * DoModal can create the window, and OnInitDialog then restores the stored rectangle, the title
 * and the stacking order. WindowProc sends button commands to OnMiniCommand and mouse messages to
 * the three drag methods, which share the drag flag, the last cursor point and the moving
 * rectangle. Whatever is not handled here goes on to the base dialog.
 */
#include "navigation/console/MiniModeDlg.h"

#include <mutex>

#include "app/Raradado.h"
#include "appgui/KeyToCommandMap.h"
#include "appgui/RoutableCmd.h"
#include "appgui/ShortcutText.h"
#include "config/CRMCounterTable.h"
#include "config/SettingsPlayer.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

using OvOSAL::OvString;
namespace res = sonvera::win32::res;

namespace {

// Handed to the base constructor, so that the inherited transport code works with this dialog's
// own button ids. The order is play, stop, rewind, forward.
constexpr CBaseTransportConsoleDlg::CTransportIds kMiniTransportIds{
    CMiniModeDlg::IDC_BTN_PLAY, CMiniModeDlg::IDC_BTN_STOP, CMiniModeDlg::IDC_BTN_REWIND,
    CMiniModeDlg::IDC_BTN_FORWARD};

// The texts that name the commands in the shortcut lists and tooltips.
const sonvera::win32::StringResource kStrings[] = {
    {1469, L"Programm beenden"},
    {34052, L"N\u00e4chster Titel"},
    {10307, L"Beenden des Mini-Players und wiederherstellen der Programmansicht"},
    {34063, L"Minimieren"},
    {34048, L"Wiedergabe/Pause"},
    {34050, L"Vorheriger Titel"},
    {34044, L"Stopp"},
    {59447, L"Endloswiedergabe der Liste bzw. des aktuell spielenden Titels"},
    {59467, L"Gesamtlautst\u00e4rke"},
};

// Called from both the dialog's constructor and the filling of the key map, whichever comes first;
// call_once makes the later calls do nothing. The dialog template is registered only when the
// program has no dialog resource with this id, so an existing one wins.
void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::FindResourceW(nullptr, MAKEINTRESOURCEW(CMiniModeDlg::IDD), RT_DIALOG) == nullptr) {
      // A visible popup without caption bar; the layout makes every control.
      res::Dialog d;
      d.style = WS_POPUP | WS_VISIBLE;
      d.cx = 254;
      d.cy = 56;
      d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
      sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CMiniModeDlg::IDD), 0,
                                       res::BuildDialogTemplate(d));
    }
    sonvera::win32::RegisterMissingStrings(nullptr, kStrings, std::size(kStrings));
  });
}

// Fills the map behind g_miniModeKeys. Each button entry joins a command name, a default key, the
// control id it triggers and the string id of its text; the string ids must have a row in kStrings
// or in the program's own string table.
void FillMiniModeCommands(CKeyToCommandMap& map) {
  // The map's texts name its commands wherever it is shown.
  RegisterResources();
  const UINT group = CMiniModeDlg::kCommandGroup;
  // Buttons post their command to the window that owns them (the mini
  // player is the handler's command window).
  map.Add(new CActionRoutableBtn(L"Close", L"Alt-F4", group, CMiniModeDlg::IDC_BTN_CLOSE, 1469, false, 0));
  map.Add(new CActionRoutableBtn(L"Forward", L"", group, CMiniModeDlg::IDC_BTN_FORWARD, 34052, false, 0));
  map.Add(new CActionRoutableBtn(L"Maximize", L"Ctrl-M", group, CMiniModeDlg::IDC_BTN_MAXIMIZE, 10307, false, 0));
  map.Add(new CActionRoutableBtn(L"Minimize", L"Alt-F2", group, CMiniModeDlg::IDC_BTN_MINIMIZE, 34063, false, 0));
  map.Add(new CActionRoutableBtn(L"Play", L"Space", group, CMiniModeDlg::IDC_BTN_PLAY, 34048, false, 0));
  map.Add(new CActionRoutableBtn(L"Rewind", L"", group, CMiniModeDlg::IDC_BTN_REWIND, 34050, false, 0));
  map.Add(new CActionRoutableBtn(L"Stop", L"", group, CMiniModeDlg::IDC_BTN_STOP, 34044, false, 0));
  // Both loop buttons share one default key and one text; they differ only in name and control id.
  map.Add(new CActionRoutableBtn(L"Loop2", L"Ctrl-Shift-L", group, CBaseTransportConsoleDlg::IDC_SONGLIST_LOOP_SECOND,
                                 59447, false, 0));
  map.Add(new CActionRoutableBtn(L"Loop1", L"Ctrl-Shift-L", group, CBaseTransportConsoleDlg::IDC_SONGLIST_LOOP_FIRST,
                                 59447, false, 0));
  // The step is a divisor of the knob's range: 126 / 100 moves one unit.
  map.Add(new CActionRoutableFadr(L"VolumeDown", L"NUM-", group, CMiniModeDlg::IDC_KNOB_VOLUME, 59467, -100, 0, 0));
  // The sign gives the direction: -100 above turns the knob down, 100 turns it up.
  map.Add(new CActionRoutableFadr(L"VolumeUp", L"NUM+", group, CMiniModeDlg::IDC_KNOB_VOLUME, 59467, 100, 0, 0));
}

// One map for the whole process, shared by every instance of the dialog. OnKeyUp looks up its
// commands here too.
CKeyToCommandMap g_miniModeKeys(&FillMiniModeCommands);

// Takes the first text that is not empty: the application's, then the dialog host's, then the
// fixed name. The cast yields null when the application object is of another class, and the search
// then moves on to the host.
OvString ProgramText() {
  if (auto* app = dynamic_cast<CRaradaDoApp*>(AfxGetApp())) {
    const CString text = app->GetProgramText();
    if (!text.IsEmpty()) return OvString(static_cast<const wchar_t*>(text));
  }
  if (IJorvoDialogHost* host = GetJorvoDialogHost()) {
    const OvString text = host->GetProgramText();
    if (!text.IsEmpty()) return text;
  }
  return OvString(L"sonvera");
}

// Converts its own copy of the point. Dragging needs screen coordinates because client coordinates
// shift along with the window being moved.
POINT ScreenPoint(HWND window, POINT client) {
  ::ClientToScreen(window, &client);
  return client;
}

}  // namespace

CKeyToCommandMap& CMiniModeDlg::GetStaticKeyToCommandMap() { return g_miniModeKeys; }

CMiniModeDlg::CMiniModeDlg(bool topmost, CWnd* parent)
    : CBaseTransportConsoleDlg(IDD, parent, kMiniTransportIds),
      CKeyboardHandler<CMiniModeDlg>(L"MiniMode"),
      m_bTopmost(topmost ? 1 : 0) {
  RegisterResources();
  SetHelpTopicName(L"CMiniModeDlg");
  EnableHelp(true);
  m_volumeKnob.SetAuxValue(IDC_KNOB_VOLUME);
  // The dialog's own handler takes its keys (target and command window are
  // set when the dialog initialises).
  SetKeyboardHandler(this);
}

CMiniModeDlg::~CMiniModeDlg() = default;

// Play, stop and volume pass a control object that code can address later; the others pass null
// and are known by their id alone.
void CMiniModeDlg::MapLayoutControls() {
  CBaseTransportConsoleDlg::MapLayoutControls();
  RegisterControl(L"IDC_BTN_CLOSE", IDC_BTN_CLOSE, nullptr, this);
  RegisterControl(L"IDC_BTN_FORWARD", IDC_BTN_FORWARD, nullptr, this);
  RegisterControl(L"IDC_BTN_MAXIMIZE", IDC_BTN_MAXIMIZE, nullptr, this);
  RegisterControl(L"IDC_BTN_MINIMIZE", IDC_BTN_MINIMIZE, nullptr, this);
  RegisterControl(L"IDC_BTN_PLAY", IDC_BTN_PLAY, &m_btnPlay, this);
  RegisterControl(L"IDC_BTN_REWIND", IDC_BTN_REWIND, nullptr, this);
  RegisterControl(L"IDC_BTN_STOP", IDC_BTN_STOP, &m_btnStop, this);
  RegisterControl(L"IDC_KNOB_VOLUME", IDC_KNOB_VOLUME, &m_volumeKnob, this);
}

BOOL CMiniModeDlg::OnInitDialog() {
  CBaseTransportConsoleDlg::OnInitDialog();
  SetTitleText(BuildTitleText(CTransportConsoleState::GetInstance()->GetRecord()));
  ++g_crmGUI_Mode_Mini;
  // A stored rectangle without width or height is ignored: the template's
  // position stays.
  const RECT stored = g_regMiniMode_Position;
  // Tests the differences, so an empty or reversed rectangle is skipped too. For example, left 100
  // and right 354 give a width of 254 and pass, while four zeros fail.
  if (stored.right - stored.left > 0 && stored.bottom - stored.top > 0)
    ::MoveWindow(m_hWnd, stored.left, stored.top, stored.right - stored.left, stored.bottom - stored.top, TRUE);
  ::SetWindowTextW(m_hWnd, ProgramText());
  RefreshLoopButtons();
  RefreshShuffleButton();
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Going topmost first and then back leaves a normal window in front of the other normal windows
  // without activating it. The flags keep the rectangle restored above.
  if (m_bTopmost == 0) ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return TRUE;
}

// Needs a live window, so it must run before the dialog ends. Without a window, or when the
// rectangle can't be read, the previous setting stays untouched.
void CMiniModeDlg::StorePosition() {
  RECT window{};
  if (m_hWnd == nullptr || !::GetWindowRect(m_hWnd, &window)) return;
  g_regMiniMode_Position = window;
  g_regMiniMode_Position.Store();
}

// Returns true when the command is dealt with, which makes WindowProc stop there; false lets the
// base dialog see it. In both closing cases the position is stored before OnCancel or OnOK ends
// the dialog.
bool CMiniModeDlg::OnMiniCommand(UINT id) {
  switch (id) {
    case IDC_BTN_CLOSE:
    case IDCANCEL:  // Escape: ends the program as "Close" does, position kept
      StorePosition();
      OnCancel();
      return true;
    case IDC_BTN_MAXIMIZE:
    case IDOK:  // Enter: back to the main window as "Maximize" does
      StorePosition();
      OnOK();
      return true;
    case IDC_BTN_MINIMIZE:
      ::ShowWindow(m_hWnd, SW_MINIMIZE);
      return true;
    default:
      return false;
  }
}

LRESULT CMiniModeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Press and release notices carry the same control id as a click, so they are filtered out
      // first; otherwise one click could run the command more than once.
      if (!IsPressOrReleaseNotice(HIWORD(wParam)) && OnMiniCommand(LOWORD(wParam))) return 0;
      break;
    case WM_CLOSE:
      // A close from the window manager ends the mini player as "Close"
      // does, so that its position is kept as well.
      OnMiniCommand(IDC_BTN_CLOSE);
      return 0;
    case WM_LBUTTONDOWN:
      // The macros keep the sign: with the mouse captured, a cursor left of or above the window
      // gives negative coordinates.
      OnLeftButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSEMOVE:
      // Moves also go on to the base dialog, unlike the button messages, which end here.
      OnDragMove(wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      break;
    case WM_LBUTTONUP:
      OnLeftButtonUp();
      return 0;
    default:
      break;
  }
  return CBaseTransportConsoleDlg::WindowProc(message, wParam, lParam);
}

// Records the starting state for OnDragMove. The capture keeps move messages coming when a fast
// cursor leaves this small window.
void CMiniModeDlg::OnLeftButtonDown(POINT client) {
  m_bDragging = 1;
  ::SetCapture(m_hWnd);
  m_lastCursor = ScreenPoint(m_hWnd, client);
  ::GetWindowRect(m_hWnd, &m_dragRect);
}

// Moves the rectangle by the distance since the last message. With the last cursor at (500, 300),
// the new one at (507, 296) and the rectangle's corner at (100, 200), the window goes to (107,
// 196).
void CMiniModeDlg::OnDragMove(WPARAM keys, POINT client) {
  if (m_bDragging == 0) return;
  if ((keys & MK_LBUTTON) == 0) {
    // The button went up outside the window: the drag ends here.
    m_bDragging = 0;
    return;
  }
  const POINT cursor = ScreenPoint(m_hWnd, client);
  ::OffsetRect(&m_dragRect, cursor.x - m_lastCursor.x, cursor.y - m_lastCursor.y);
  ::SetWindowPos(m_hWnd, HWND_TOP, m_dragRect.left, m_dragRect.top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  // The next move is measured from here; without this step the same distance would be added again.
  m_lastCursor = cursor;
}

void CMiniModeDlg::OnLeftButtonUp() {
  m_bDragging = 0;
  // Releases the capture only if this window holds it, so that another window's capture is left
  // alone.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

bool CMiniModeDlg::OnKeyUp(UINT key, UINT repeat, UINT flags) {
  // Fader commands act on every trigger; a press would step twice.
  if (dynamic_cast<CActionRoutableFadr*>(g_miniModeKeys.GetCommandForKey(ComposeKeyCode(flags))) != nullptr)
    return true;
  return CKeyboardHandler<CMiniModeDlg>::OnKeyUp(key, repeat, flags);
}

// The dialog lives on the stack for the length of the modal loop, so nothing may keep a pointer to
// it after the return.
INT_PTR RunMiniMode(bool topmost, CWnd* parent) {
  CMiniModeDlg mini(topmost, parent);
  return mini.DoModal();
}
