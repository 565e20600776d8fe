/*
 * Drives the main window's transport strip, a child dialog with recording, progress, crossfade and
 * sleep-timer controls. Button commands pass from WindowProc to OnConsoleCommand, which hands them
 * to the shared console state, the progress manager or the crossfade menu. Notices travel the
 * other way: recording states are posted as console codes, while loudness, crossfade and progress
 * notices are carried to the dialog's thread before they touch a control. Small helpers skip
 * controls that have no window, so a layout may leave some out.
 */
#include "navigation/console/TransportConsoleDlg.h"

#include <mutex>

#include "app/SleepTimer.h"
#include "appgui/JorvoMenu.h"
#include "appgui/ProgressManager.h"
#include "config/CRMCounterTable.h"
#include "config/SettingsPlayer.h"
#include "mainwindow/JorvoMain.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/LayoutManager.h"

using OvOSAL::OvString;
namespace res = sonvera::win32::res;

namespace {

// Ties a menu command to the crossfade time it stands for and to the text shown for it.
struct CCrossfadeItem {
  UINT id;
  int milliseconds;
  const wchar_t* text;
};
// Single source for the built menu and for the lookups in both directions, so a new row reaches
// all three. Ids must be unique and not 0, as 0 is what a dismissed menu returns. They don't
// follow the order of the times, so no time can be calculated from an id.
const CCrossfadeItem kCrossfadeItems[] = {
    {33993, 0, L"Kein"},   {33994, 1000, L"1s"},   {35179, 2000, L"2s"},   {33995, 5000, L"5s"},
    {33996, 10000, L"10s"}, {33997, 15000, L"15s"}, {35180, 20000, L"20s"}, {35181, 30000, L"30s"},
};

const sonvera::win32::StringResource kStrings[] = {
    {CTransportConsoleDlg::IDS_RECORDING_STARTED, L"Aufnahme gestartet..."},
    {CTransportConsoleDlg::IDS_RECORDING_RUNNING, L"Aufnahme l\u00e4uft..."},
};

// Runs its body once per process, however many consoles are constructed. Dialog and menu are each
// registered only when the program has no resource of that type and id.
void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::FindResourceW(nullptr, MAKEINTRESOURCEW(CTransportConsoleDlg::IDD), RT_DIALOG) == nullptr) {
      // The layout creates and places every control.
      res::Dialog d;
      // DS_CONTROL makes the dialog behave as a part of its parent, so that the Tab key can move
      // between the parent's controls and the ones in here.
      d.style = WS_CHILD | WS_VISIBLE | DS_CONTROL;
      d.cx = 480;
      d.cy = 64;
      d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
      sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CTransportConsoleDlg::IDD), 0,
                                       res::BuildDialogTemplate(d));
    }
    if (::FindResourceW(nullptr, MAKEINTRESOURCEW(CTransportConsoleDlg::IDM_CROSSFADER), RT_MENU) == nullptr) {
      std::vector<res::MenuItem> items;
      // Entries appear in table order. If the program brings its own menu resource, its texts are
      // shown instead, but its ids must still match the table for a choice to have an effect.
      for (const CCrossfadeItem& item : kCrossfadeItems) items.push_back(res::Item(item.text, item.id));
      sonvera::win32::RegisterResource(nullptr, RT_MENU, MAKEINTRESOURCEW(CTransportConsoleDlg::IDM_CROSSFADER), 0,
                                       res::BuildMenuTemplate({res::Popup(L"Crossfader", items)}));
    }
    sonvera::win32::RegisterMissingStrings(nullptr, kStrings, std::size(kStrings));
  });
}

// With a buffer size of 0, LoadStringW stores a pointer to the resource text itself instead of
// copying it. That text need not end in a null character, so the returned length decides how much
// is taken. An unknown id gives length 0 and an empty string.
OvString LoadText(UINT id) {
  wchar_t* text = nullptr;
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? OvString(text, length) : OvString();
}

// True once the control has been created. The helpers below and most setters test this first,
// which makes them harmless before the dialog exists and for controls a layout omits.
bool HasWindow(const CWnd& control) { return control.GetSafeHwnd() != nullptr; }
void ShowControl(CWnd& control, bool show) {
  if (HasWindow(control)) ::ShowWindow(control.GetSafeHwnd(), show ? SW_SHOW : SW_HIDE);
}
void CheckButton(COV_UniButton& button, bool pressed) {
  if (HasWindow(button)) button.SetCheck(pressed ? 1 : 0, true);
}

}  // namespace

CTransportConsoleDlg::CTransportConsoleDlg(CWnd* parent) : CBaseTransportConsoleDlg(IDD, parent) {
  RegisterResources();
  SetHelpTopicName(L"TransportConsole");
}

// Presses the console's sleep-timer button while the timer is active.
class CTransportConsoleDlg::CSleepTimerWatch final : public ISleepTimerNotification {
 public:
  // Registers first and then passes on the current state, so the button is right at once and not
  // only after the next change.
  explicit CSleepTimerWatch(CTransportConsoleDlg& console) : m_console(console) {
    if (CSleepTimerManager* timer = CSleepTimerManager::GetInstance()) {
      timer->AddListener(this);
      m_console.OnSleepTimerChanged(timer->IsActive());
    }
  }
  ~CSleepTimerWatch() override {
    // The timer may be gone already when the application closed first.
    if (CSleepTimerManager* timer = CSleepTimerManager::PeekInstance()) timer->RemoveListener(this);
  }
  void OnSleepTimerChanged() override {
    if (CSleepTimerManager* timer = CSleepTimerManager::PeekInstance()) m_console.OnSleepTimerChanged(timer->IsActive());
  }

 private:
  // Not owned. The console owns the watch through m_pSleepTimerWatch, so the reference stays valid
  // as long as the watch exists.
  CTransportConsoleDlg& m_console;
};

CTransportConsoleDlg::~CTransportConsoleDlg() = default;

// Controls registered with null have no member object. Later code reaches the sleep-timer button
// through GetUniButton and the splitter through GetDlgItem.
void CTransportConsoleDlg::MapLayoutControls() {
  CBaseTransportConsoleDlg::MapLayoutControls();
  RegisterControl(L"IDC_TB_SKIP_BACK", IDC_TB_SKIP_BACK, nullptr, this);
  RegisterControl(L"IDC_TB_SKIP_FOR", IDC_TB_SKIP_FOR, nullptr, this);
  RegisterControl(L"IDC_LIRUM", IDC_LIRUM, &m_btnRecommendations, this);
  RegisterControl(L"IDC_GOTO_PLAYING_SONG", IDC_GOTO_PLAYING_SONG, nullptr, this);
  RegisterControl(L"IDC_TOGGLE_INFO_TOUR", IDC_TOGGLE_INFO_TOUR, &m_btnTourToggle, this);
  RegisterControl(L"IDC_DISP_STATUSBAR_EXPL", IDC_DISP_STATUSBAR_EXPL, &m_statusText, this);
  RegisterControl(L"IDC_PROGRESS", IDC_PROGRESS, &m_progressMeter, this);
  RegisterControl(L"IDC_ABORT_PROGRESS", IDC_ABORT_PROGRESS, &m_btnAbortProgress, this);
  RegisterControl(L"IDC_PROGRESS_PREV", IDC_PROGRESS_PREV, &m_btnProgressPrevious, this);
  RegisterControl(L"IDC_PROGRESS_NEXT", IDC_PROGRESS_NEXT, &m_btnProgressNext, this);
  RegisterControl(L"IDC_RECORD", IDC_RECORD, &m_btnRecord, this);
  RegisterControl(L"IDC_RECORD_OPTIONS", IDC_RECORD_OPTIONS, &m_btnRecordOptions, this);
  RegisterControl(L"IDC_TB_MASTER_EQ", IDC_TB_MASTER_EQ, &m_btnMasterEQ, this);
  RegisterControl(L"IDC_TB_AUTOLOUDNESS", IDC_TB_AUTOLOUDNESS, &m_btnAutoLoudness, this);
  RegisterControl(L"IDC_TB_SLEEPTIMER", IDC_TB_SLEEPTIMER, nullptr, this);
  RegisterControl(L"IDC_DISCOVER_SONG", IDC_DISCOVER_SONG, nullptr, this);
  RegisterControl(L"IDC_CROSSFADE_MENU", IDC_CROSSFADE_MENU, &m_btnCrossfade, this);
  RegisterControl(L"IDC_CHK_SPLITTER_1", IDC_CHK_SPLITTER_1, nullptr, this);
}

// Sets the resting state: no abort button, no status text, first layout. The base call comes first
// because the steps after it work on the dialog's controls.
BOOL CTransportConsoleDlg::OnInitDialog() {
  CBaseTransportConsoleDlg::OnInitDialog();
  ShowControl(m_btnAbortProgress, false);
  SetStatusText(L"");
  if (HasWindow(m_progressMeter)) m_progressMeter.SetLevelOffset(100.0f);
  CheckButton(m_btnAutoLoudness, static_cast<int>(g_regSetup_AutoLoudness) != 0);
  // Stays hidden until ShowSplitterAndTourToggle asks for it.
  ShowControl(m_btnTourToggle, false);
  SelectLayout(0);
  // Comes last because the watch's constructor already reports the timer state to this dialog,
  // which then looks for the button.
  m_pSleepTimerWatch = std::make_unique<CSleepTimerWatch>(*this);
  return TRUE;
}

LRESULT CTransportConsoleDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The notice code is passed on as well, since the record button's command depends on it.
  if (message == WM_COMMAND && !IsPressOrReleaseNotice(HIWORD(wParam)) &&
      OnConsoleCommand(LOWORD(wParam), HIWORD(wParam)))
    return 0;
  // Ends the watch while the window is being destroyed, before the base handles the message, so no
  // timer notice reaches a console without controls. The C++ object may live on after that.
  if (message == WM_DESTROY) m_pSleepTimerWatch.reset();
  return CBaseTransportConsoleDlg::WindowProc(message, wParam, lParam);
}

// Returns true for a command that is finished here, which keeps it from the base dialog; unknown
// ids return false and go on to it.
bool CTransportConsoleDlg::OnConsoleCommand(UINT id, UINT notifyCode) {
  CTransportConsoleState* state = CTransportConsoleState::GetInstance();
  switch (id) {
    // Passes the button's check state along; without a button window the state counts as
    // unchecked.
    case IDC_LIRUM: state->Recommendations(this, HasWindow(m_btnRecommendations) && m_btnRecommendations.GetCheck() != 0); return true;
    case IDC_GOTO_PLAYING_SONG: state->GotoPlayingSong(this); return true;
    case IDC_RECORD:
      if (notifyCode == 2)
        state->RecordPushed(this);
      else
        state->Record(this);
      return true;
    case IDC_RECORD_OPTIONS: state->RecordOptions(this); return true;
    case IDC_TB_AUTOLOUDNESS: state->AutoLoudness(this); return true;
    case IDC_TB_MASTER_EQ: state->MasterEQ(this); return true;
    case IDC_DISCOVER_SONG: state->DiscoverSong(this); return true;
    case IDC_FAVOURITE_SONG: state->FavouriteSong(this); return true;
    case IDC_TB_SLEEPTIMER: state->SleepTimer(this); return true;
    case IDC_CHK_SPLITTER_1: state->ToggleSplitter(); return true;
    case IDC_CROSSFADE_MENU: OnCrossfadeMenu(); return true;
    case IDC_TOGGLE_INFO_TOUR: return true;  // the tour manager is the main window's
    case IDC_PROGRESS_PREV:
      ++g_crmGUI_Progress_Previous;
      CProgressManager::GetInstance()->SelectNext(false);
      return true;
    case IDC_PROGRESS_NEXT:
      ++g_crmGUI_Progress_Next;
      CProgressManager::GetInstance()->SelectNext(true);
      return true;
    case IDC_ABORT_PROGRESS:
      ++g_crmGUI_Progress_Cancel;
      CProgressManager::GetInstance()->AbortCurrent();
      return true;
    default: return false;
  }
}

// ---- console messages ---------------------------------------------------------------------------

void CTransportConsoleDlg::OnConsoleMessage(int code, int deck) {
  // Only start and stop change the record button; the running code just replaces the text. Every
  // code, known here or not, then goes to the base class as well.
  switch (code) {
    case eCodeRecordStarted:
      CheckButton(m_btnRecord, true);
      SetStatusText(LoadText(IDS_RECORDING_STARTED));
      break;
    case eCodeRecordStopped:
      CheckButton(m_btnRecord, false);
      SetStatusText(L"");
      break;
    case eCodeRecordRunning:
      SetStatusText(LoadText(IDS_RECORDING_RUNNING));
      break;
    default:
      break;
  }
  CBaseTransportConsoleDlg::OnConsoleMessage(code, deck);
}

// Translates the recorder's numbers 0, 1 and 2 into started, running and stopped, and ignores
// others. The controls are not touched here: OnConsoleMessage does that when the posted code
// arrives.
void CTransportConsoleDlg::RecordingStateChanged(int code) {
  switch (code) {
    case 0: PostConsoleCode(eCodeRecordStarted, -1); break;
    case 1: PostConsoleCode(eCodeRecordRunning, -1); break;
    case 2: PostConsoleCode(eCodeRecordStopped, -1); break;
    default: break;
  }
}

// The main controller's and the progress manager's notices normally come on
// the GUI thread; from another thread they are carried over to it.
void CTransportConsoleDlg::AutoLoudnessChanged(bool on) {
  // The lambda holds the value itself, not a reference, because the notice's caller may have
  // returned by the time it runs. The notices below do the same.
  RunOnDialogThread([this, on] { CheckButton(m_btnAutoLoudness, on); });
}

void CTransportConsoleDlg::CrossfadeChanged(int milliseconds) {
  // The button stands for "some crossfade", so any time other than 0 presses it.
  RunOnDialogThread([this, milliseconds] { CheckButton(m_btnCrossfade, milliseconds != 0); });
}

void CTransportConsoleDlg::ProgressListChanged(bool several) {
  RunOnDialogThread([this, several] { ShowProgressList(several); });
}

// Shows the previous and next buttons only when there are several progress entries, and lets the
// status text use their room otherwise. The text's left edge moves while its right edge, top and
// height stay.
void CTransportConsoleDlg::ShowProgressList(bool several) {
  ShowControl(m_btnProgressPrevious, several);
  ShowControl(m_btnProgressNext, several);
  if (HasWindow(m_statusText)) {
    RECT status{}, anchor{};
    ::GetWindowRect(m_statusText.GetSafeHwnd(), &status);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&status), 2);
    // The text starts after the next button when both are shown, or where the previous button
    // begins when they are hidden. A hidden window still has a rectangle, so it can serve as the
    // mark.
    COV_UniButton& reference = several ? m_btnProgressNext : m_btnProgressPrevious;
    if (HasWindow(reference)) {
      ::GetWindowRect(reference.GetSafeHwnd(), &anchor);
      ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&anchor), 2);
      // With the next button ending at 300 and the text ending at 480, several entries give left
      // 303 and width 177. With the previous button starting at 250, a single entry gives left 253
      // and width 227.
      const int left = (several ? anchor.right : anchor.left) + 3;
      ::MoveWindow(m_statusText.GetSafeHwnd(), left, status.top, status.right - left, status.bottom - status.top,
                   TRUE);
    }
  }
  SelectLayout(several ? 1 : 0);
}

void CTransportConsoleDlg::ProgressActive(bool on) {
  RunOnDialogThread([this, on] { ShowControl(m_btnAbortProgress, on); });
}

void CTransportConsoleDlg::ProgressPercent(float percent) {
  RunOnDialogThread([this, percent] {
    if (HasWindow(m_progressMeter)) m_progressMeter.SetLevel(percent, false, 0, true);
  });
}

// The sense is reversed: a known amount (on) stops the meter's running display, an unknown one
// starts it.
void CTransportConsoleDlg::ProgressDeterminate(bool on) {
  RunOnDialogThread([this, on] {
    if (!HasWindow(m_progressMeter)) return;
    if (on)
      m_progressMeter.StopProgress();
    else
      m_progressMeter.StartProgress();
  });
}

void CTransportConsoleDlg::ProgressText(const OvString& text) {
  // Copies the string into the lambda, as the reference may be gone when it runs.
  RunOnDialogThread([this, text] { SetStatusText(text); });
}

// Accepts 0 (plain) and 1 (several progress entries) and ignores other numbers. The variant is
// remembered even when there is no layout manager yet.
void CTransportConsoleDlg::SelectLayout(int variant) {
  if (variant != 0 && variant != 1) return;
  m_nLayoutVariant = variant;
  if (COVLayoutManager* layout = GetLayoutManager()) {
    layout->SelectLayout(static_cast<unsigned>(variant));
    RECT client{};
    // A client rectangle starts at (0, 0), so right and bottom are its width and height. The
    // update is asked for here because a change of layout doesn't resize the window.
    if (m_hWnd != nullptr && ::GetClientRect(m_hWnd, &client)) layout->UpdateLayout(client.right, client.bottom);
  }
  if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// ---- crossfade ------------------------------------------------------------------------------------

UINT CTransportConsoleDlg::CrossfadeItemOf(int milliseconds) {
  // Needs an exact match: 5000 gives 33995, while 3000 gives 0, which RunCrossfadeMenu takes as
  // "tick nothing".
  for (const CCrossfadeItem& item : kCrossfadeItems)
    if (item.milliseconds == milliseconds) return item.id;
  return 0;
}

// Unknown ids give -1 and not 0, because 0 is a real choice, "Kein". A dismissed menu's id 0 ends
// up here as -1 too.
int CTransportConsoleDlg::CrossfadeTimeOf(UINT id) {
  for (const CCrossfadeItem& item : kCrossfadeItems)
    if (item.id == id) return item.milliseconds;
  return -1;
}

// Without a main window object the time reads as 0, and SetCrossfadeTime below does nothing.
int CTransportConsoleDlg::GetCrossfadeTime() {
  return CJorvoMain::IsCreated() ? CJorvoMain::GetInstance()->GetCrossfadeTime() : 0;
}

void CTransportConsoleDlg::SetCrossfadeTime(int milliseconds) {
  if (CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->SetCrossfadeTime(milliseconds);
}

// TPM_RETURNCMD makes the call wait and return the chosen id, or 0 when the user dismisses the
// menu. The tick is set after ApplySkinToMenu, once the menu has its entries.
UINT CTransportConsoleDlg::RunCrossfadeMenu(UINT checked, POINT at) {
  COV_Menu menu;
  ApplySkinToMenu(&menu, IDM_CROSSFADER, L"MAINMENU");
  if (checked != 0) menu.CheckMenuItem(checked, MF_BYCOMMAND | MF_CHECKED);
  return static_cast<UINT>(
      menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, this));
}

// Example: at 5000 ms item 33995 is ticked; choosing 33996 sets 10000 ms and leaves the button
// pressed. Choosing "Kein" sets 0 and releases it.
void CTransportConsoleDlg::OnCrossfadeMenu() {
  const int current = GetCrossfadeTime();
  // Makes the button show the real setting while the menu is open, whatever the click did to its
  // check state.
  CheckButton(m_btnCrossfade, current != 0);
  RECT r{0, 0, 0, 0};
  if (HasWindow(m_btnCrossfade)) ::GetWindowRect(m_btnCrossfade.GetSafeHwnd(), &r);
  // The menu opens at the button's lower left corner; without a button window that is the screen's
  // origin.
  const int chosen = CrossfadeTimeOf(RunCrossfadeMenu(CrossfadeItemOf(current), POINT{r.left, r.bottom}));
  if (chosen >= 0) {
    SetCrossfadeTime(chosen);
    CheckButton(m_btnCrossfade, chosen != 0);
  } else {
    // Reads the time again because messages are still handled while the menu is open, so the
    // setting may have changed since it was first read.
    CheckButton(m_btnCrossfade, GetCrossfadeTime() != 0);
  }
}

// ---- what the main window sets ----------------------------------------------------------------------

void CTransportConsoleDlg::SetTourActive(bool active) { CheckButton(m_btnTourToggle, active); }

void CTransportConsoleDlg::OnSleepTimerChanged(bool active) {
  // Looks the button up on each call, so a layout without it simply shows nothing.
  if (COV_UniButton* button = GetUniButton(IDC_TB_SLEEPTIMER)) CheckButton(*button, active);
}

// Null counts as an empty text, which clears the line.
void CTransportConsoleDlg::SetStatusText(const wchar_t* text) {
  if (HasWindow(m_statusText)) m_statusText.SetText(CString(text != nullptr ? text : L""), true);
}

OvString CTransportConsoleDlg::GetStatusText() {
  return HasWindow(m_statusText) ? OvString(m_statusText.GetText()) : OvString();
}

// The splitter has no member object, so it is looked up by id. Each of the two controls may be
// missing without affecting the other.
void CTransportConsoleDlg::ShowSplitterAndTourToggle(bool show) {
  if (HWND splitter = ::GetDlgItem(m_hWnd, IDC_CHK_SPLITTER_1)) ::ShowWindow(splitter, show ? SW_SHOW : SW_HIDE);
  ShowControl(m_btnTourToggle, show);
}

void CTransportConsoleDlg::SetSplitterCheck(bool checked) {
  if (HWND splitter = ::GetDlgItem(m_hWnd, IDC_CHK_SPLITTER_1))
    ::SendMessageW(splitter, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Lets the main window set these four buttons only; other ids are ignored without notice.
// Loudness, crossfade and the sleep timer follow their own notices instead.
void CTransportConsoleDlg::SetButtonPressed(UINT id, bool pressed) {
  switch (id) {
    case IDC_TB_MASTER_EQ: CheckButton(m_btnMasterEQ, pressed); break;
    case IDC_RECORD: CheckButton(m_btnRecord, pressed); break;
    case IDC_RECORD_OPTIONS: CheckButton(m_btnRecordOptions, pressed); break;
    case IDC_LIRUM: CheckButton(m_btnRecommendations, pressed); break;
    default: break;
  }
}

void CTransportConsoleDlg::ShowRecommendationsButton(bool show) { ShowControl(m_btnRecommendations, show); }

void CTransportConsoleDlg::SetRecommendationsCaption(const wchar_t* text) {
  if (HasWindow(m_btnRecommendations)) m_btnRecommendations.SetText(text != nullptr ? text : L"");
}
