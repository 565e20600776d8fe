/*
 * Shows what the player is doing and turns clicks, fader moves, media keys and drops into calls on
 * CTransportConsoleState, the player and the main window. Notifications may come from player
 * threads: texts and control changes are parked under m_textLock, a small code is posted to the
 * window, and the handler picks them up on the window's thread. Position and length do not travel
 * with the message but are read from the state when it is handled, so the newest values are shown.
 * The console listens to the state from its construction, joins again when a window is made and
 * leaves at WM_DESTROY, before its controls go away.
 */
#include "navigation/console/BaseTransportConsoleDlg.h"

#include <cmath>

#include "appgui/JorvoMenu.h"
#include "appgui/OvDragDrop.h"
#include "config/CRMCounterTable.h"
#include "conversion/WebStreamFile.h"
#include "mainwindow/JorvoMain.h"
#include "media/FileInfoArray.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/SkinText.h"

using OvOSAL::OvString;
namespace res = sonvera::win32::res;

namespace {

// Positions and lengths are counted in samples; dividing by this gives whole seconds for the fader
// and the time texts.
constexpr LONGLONG kRate = CTransportConsoleState::kSamplesPerSecond;
constexpr int kVolumeMaximum = 126;
constexpr int kVolumeAuxValue = 2312;
const wchar_t kFaderLayoutName[] = L"IDC_SONGPOS_SLIDER";

// The empty template of the base and the loop menu, made once.
void RegisterResources() {
  // Every console runs through this in its constructor, and the flag makes the work happen once
  // per process. A resource that FindResourceW already finds is kept and not registered over.
  static std::once_flag once;
  std::call_once(once, [] {
    if (::FindResourceW(nullptr, MAKEINTRESOURCEW(CBaseTransportConsoleDlg::IDD), RT_DIALOG) == nullptr) {
      res::Dialog d;
      d.style = WS_CHILD | DS_CONTROL;
      d.cx = 200;
      d.cy = 40;
      d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
      sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CBaseTransportConsoleDlg::IDD), 0,
                                       res::BuildDialogTemplate(d));
    }
    if (::FindResourceW(nullptr, MAKEINTRESOURCEW(CBaseTransportConsoleDlg::IDM_LOOP_BUTTON), RT_MENU) == nullptr) {
      sonvera::win32::RegisterResource(
          nullptr, RT_MENU, MAKEINTRESOURCEW(CBaseTransportConsoleDlg::IDM_LOOP_BUTTON), 0,
          res::BuildMenuTemplate({res::Popup(L"LOOP BUTTON", {res::Item(L"Aus", CBaseTransportConsoleDlg::ID_LOOP_OFF),
                                                              res::Item(L"Liste wiederholen",
                                                                        CBaseTransportConsoleDlg::ID_LOOP_LIST),
                                                              res::Item(L"Titel wiederholen",
                                                                        CBaseTransportConsoleDlg::ID_LOOP_TITLE)})}));
    }
  });
}

// A control without a window has a null handle. The helpers below then do nothing, so callers need
// not check which controls exist.
bool HasWindow(const CWnd& control) { return control.GetSafeHwnd() != nullptr; }
bool IsShown(const CWnd& control) {
  // Looks at the control's own style bit. IsWindowVisible would also ask the parents and call a
  // button hidden while the whole console is hidden, which would upset the look read in
  // OnLoopCommand.
  return HasWindow(control) && (::GetWindowLongW(control.GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
}
void ShowControl(CWnd& control, bool show) {
  if (HasWindow(control)) ::ShowWindow(control.GetSafeHwnd(), show ? SW_SHOW : SW_HIDE);
}
void CheckButton(COV_UniButton& button, bool pressed) {
  if (HasWindow(button)) button.SetCheck(pressed ? 1 : 0, true);
}
// A button without a window counts as not pressed.
bool IsPressed(COV_UniButton& button) { return HasWindow(button) && button.GetCheck() != 0; }

// An audio file whose first state flag does not mark it as not seekable.
bool IsSeekableAudio(const CFileInfo& record) {
  return record.GetMediaClass() == CFileInfo::eMediaAudio &&
         (record.GetStateFlags() & CFileInfo::eStateLibraryFlag0) == 0;
}

// Records dragged from a list are taken only if the list has one of these ids; CollectDropRecords
// turns other lists away.
bool IsConsoleListId(int id) { return id == 2950 || id == 2951 || id == 2972; }

// Null until a resolver is set. Drops from this process then count as coming from no list and are
// handled by their elements' file paths. Atomic, so setting and reading need no lock.
std::atomic<CBaseTransportConsoleDlg::ListIdResolver> g_listIdResolver{nullptr};

// May return null while no player is attached, so callers check the result before they use it.
ITransportConsolePlayer* Player() { return CTransportConsoleState::GetInstance()->GetPlayer(); }

}  // namespace

// Answers the designer's request for the layout entry of the position
// fader; registered only for that event.
class CBaseTransportConsoleDlg::CFaderCreator : public COV_BeautyDialogDesignerListener {
 public:
  explicit CFaderCreator(CBaseTransportConsoleDlg& owner) : m_owner(owner) {}
  void OnCreateUnknownControl(COV_Sender*, const std::wstring& name, const RECT& rect, BYTE, CWnd** window) override {
    // Entries with other names are left alone, so window stays as the designer passed it in.
    if (window == nullptr || name != kFaderLayoutName) return;
    // A repeated request gets the fader that already exists, so the console never holds two of
    // them.
    if (m_owner.m_pPositionFader != nullptr && m_owner.m_pPositionFader->GetControl() != nullptr) {
      *window = m_owner.m_pPositionFader->GetControl();
      return;
    }
    m_owner.CreatePositionFader(rect, window);
  }

 private:
  CBaseTransportConsoleDlg& m_owner;
};

CBaseTransportConsoleDlg::CBaseTransportConsoleDlg(UINT templateId, CWnd* parent, CTransportIds transport)
    : COVJorvoDialog(templateId, parent),
      CKeyListener(false),
      m_nTemplateId(templateId),
      m_transportIds(transport),
      m_pFaderCreator(std::make_unique<CFaderCreator>(*this)) {
  // Has to happen before a window is made from the template.
  RegisterResources();
  m_volumeKnob.SetAuxValue(kVolumeAuxValue);
  COV_BeautyDialogDesigner::AddListener(m_pFaderCreator.get(), OVBDD_N_CREATE_UNKNOWN);
  CTransportConsoleState::GetInstance()->AddListener(this);
}

CBaseTransportConsoleDlg::~CBaseTransportConsoleDlg() {
  // The designer keeps a plain pointer to the creator, which dies with this object, so it is taken
  // off the list first.
  COV_BeautyDialogDesigner::RemoveListener(m_pFaderCreator.get());
  // After the application closed there is no state and nobody to tell; the
  // state is not made again for that.
  if (CTransportConsoleState* state = CTransportConsoleState::PeekInstance()) {
    state->RemoveListener(this);
    state->ConsoleClosed();
  }
}

// Ties the names in the skin's layout to control ids and members. The position fader is missing
// here because it is made on request by CreatePositionFader.
void CBaseTransportConsoleDlg::MapLayoutControls() {
  RegisterControl(L"IDC_MAIN_PEAK", IDC_MAIN_PEAK, &m_peakMeter, this);
  RegisterControl(L"IDC_FAVOURITE_SONG", IDC_FAVOURITE_SONG, &m_btnFavourite, this);
  RegisterControl(L"IDC_SONGLIST_LOOP", IDC_SONGLIST_LOOP, &m_btnLoop, this);
  RegisterControl(L"IDC_SONGLIST_LOOP_FIRST", IDC_SONGLIST_LOOP_FIRST, &m_btnLoopFirst, this);
  RegisterControl(L"IDC_SONGLIST_LOOP_SECOND", IDC_SONGLIST_LOOP_SECOND, &m_btnLoopSecond, this);
  RegisterControl(L"IDC_PLAY", IDC_PLAY, &m_btnPlay, this);
  RegisterControl(L"IDC_SONGLIST_SHUFFLE", IDC_SONGLIST_SHUFFLE, &m_btnShuffle, this);
  RegisterControl(L"IDC_STOP", IDC_STOP, &m_btnStop, this);
  RegisterControl(L"IDC_MAINVOLUME_SLIDER", IDC_MAINVOLUME_SLIDER, &m_volumeKnob, this);
  RegisterControl(L"IDC_DISP_TIME", IDC_DISP_TIME, &m_timeDisplay, this);
  RegisterControl(L"IDC_DISP_LENGTH", IDC_DISP_LENGTH, &m_lengthDisplay, this);
  RegisterControl(L"IDC_TXT_TITLE", IDC_TXT_TITLE, &m_title, this);
}

// Returns false and leaves window untouched if a picture cannot be loaded or the fader window
// cannot be made; the local pointer then destroys the half-made fader and m_pPositionFader keeps
// its old value. On success the window gets the size of the layout entry.
bool CBaseTransportConsoleDlg::CreatePositionFader(const RECT& rect, CWnd** window) {
  auto fader = std::make_unique<COV_KnobFader>(COV_KnobFader::KIND_FADER);
  CIniFile skin;
  const OvString surface = GetSkinSubPath(nullptr) + L"Surface.ini";
  skin.SetFiles(surface, nullptr);
  fader->ReadSkin(GetFaderTemplate(), L"PlayPos", &skin);
  for (int i = 0; i < 2; ++i) {
    // Kept in members, because the fader receives plain pointers to the pictures and they have to
    // live as long as it does.
    m_faderImages[i] = std::make_unique<COV_DIB>();
    // The skin keeps its pictures with the control templates.
    const OvString path =
        GetSkinSubPath(L"OVGUI\\Templates\\Bitmaps\\") + (i == 0 ? GetFaderTrackImage() : GetFaderThumbImage());
    if (!m_faderImages[i]->LoadFromFile(path, 6)) return false;
  }
  if (fader->Create(IDC_SONGPOS_SLIDER, 0, 0, 0, this, m_faderImages[0].get(), m_faderImages[1].get(),
                    0) == 0 ||
      fader->GetSafeHwnd() == nullptr)
    return false;
  ::MoveWindow(fader->GetSafeHwnd(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
  if (COV_Fader* control = fader->GetFader()) control->COV_FaderListenerAccu::AddListener(static_cast<COV_FaderListener*>(this), 0);
  // Handed over only after all steps have worked, so code that finds m_pPositionFader set can
  // count on a created fader.
  m_pPositionFader = std::move(fader);
  *window = m_pPositionFader->GetControl();
  return true;
}

BOOL CBaseTransportConsoleDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  CTransportConsoleState::GetInstance()->AddListener(this);  // again, after an earlier window of this console
  ITransportConsolePlayer* player = Player();
  if (HasWindow(m_volumeKnob)) {
    // The maximum comes before the value, since the value is a step within that range.
    m_volumeKnob.PutMaximum(kVolumeMaximum);
    if (player != nullptr)
      m_volumeKnob.SetValue(static_cast<int>(player->GetPlayUnitVolume(0) * kVolumeMaximum), true);
  }
  // Added after the starting volume was shown, so that this first SetValue does not come back as a
  // change made by the user.
  m_volumeKnob.COVPropertyChangedListenerAccu::AddListener(static_cast<COVPropertyChangedListener*>(this), 0);
  if (HWND discover = ::GetDlgItem(m_hWnd, IDC_DISCOVER_SONG)) ::ShowWindow(discover, SW_HIDE);
  CheckButton(m_btnPlay, CTransportConsoleState::GetInstance()->GetPlayState() == CTransportConsoleState::ePlaying);
  if (HasWindow(m_peakMeter)) {
    m_peakMeter.SetLevelOffset(32767.0f);
    m_peakMeter.SetLogScale(-70.0f, 0.0f);
  }
  if (HasWindow(m_title)) m_title.COV_StaticListenerAccu::AddListener(static_cast<COV_StaticListener*>(this), 0);
  // Fires every 50 ms and drives the peak meter. WindowProc compares the stored id, so other
  // timers of the window still reach the base class.
  m_nTimerId = ::SetTimer(m_hWnd, kMeterTimer, 50, nullptr);
  // From here on the window takes drops and key events; WM_DESTROY undoes both with Enable(false)
  // and Revoke.
  Register(this, 0);
  Enable(true);
  RefreshLoopButtons();
  RefreshShuffleButton();
  return TRUE;
}

// Handles the console's own message, its meter timer and its buttons and returns 0 for them. What
// ends in a break goes on to the base class, WM_DESTROY included.
LRESULT CBaseTransportConsoleDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kConsoleMessage:
      OnConsoleMessage(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case WM_TIMER:
      if (m_nTimerId != 0 && wParam == m_nTimerId) {
        OnMeterTimer();
        return 0;
      }
      break;
    case WM_COMMAND: {
      // A click comes as press, release and click: only the click counts.
      if (IsPressOrReleaseNotice(HIWORD(wParam))) break;
      const UINT id = LOWORD(wParam);
      if (id == IDC_SONGLIST_LOOP || id == IDC_SONGLIST_LOOP_FIRST || id == IDC_SONGLIST_LOOP_SECOND) {
        OnLoopCommand();
        return 0;
      }
      if (id == IDC_SONGLIST_SHUFFLE) {
        OnShuffleCommand();
        return 0;
      }
      // The order is a contract with OnTransportCommand, which gets the index: 0 play, 1 stop, 2
      // previous, 3 next. The ids come from the constructor's caller, so they cannot be case
      // labels.
      const UINT transport[4] = {m_transportIds.play, m_transportIds.stop, m_transportIds.previous,
                                 m_transportIds.next};
      for (int i = 0; i < 4; ++i) {
        if (id == transport[i]) {
          OnTransportCommand(i);
          return 0;
        }
      }
      break;
    }
    case WM_DESTROY:
      // Without a window there is nothing to post to; leaving the list here
      // (the walk of a player thread is waited for) also keeps the player's
      // threads away from a console whose forms are being destroyed.
      if (CTransportConsoleState* state = CTransportConsoleState::PeekInstance()) state->RemoveListener(this);
      if (m_nTimerId != 0) ::KillTimer(m_hWnd, m_nTimerId);
      // Set to zero so that a timer message still in the queue is no longer taken for the meter's.
      m_nTimerId = 0;
      m_volumeKnob.COVPropertyChangedListenerAccu::RemoveListener(static_cast<COVPropertyChangedListener*>(this));
      Enable(false);
      Revoke();
      break;
    default:
      break;
  }
  return COVJorvoDialog::WindowProc(message, wParam, lParam);
}

// ---- texts ----------------------------------------------------------------------------------

OvString CBaseTransportConsoleDlg::FormatTime(LONGLONG samples) {
  // A negative position, like zero, is shown as zero seconds.
  const LONGLONG seconds = samples > 0 ? samples / kRate : 0;
  // The separator is read from the user's locale once and kept for the life of the process. A
  // colon stands in if Windows gives none, and the blanks around it make "03 : 25".
  static const OvString separator = [] {
    wchar_t local[16] = {};
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, local, 16) <= 0 || local[0] == 0) {
      local[0] = L':';
      local[1] = 0;
    }
    return OvString(L" ") + local + L" ";
  }();
  OvString text;
  auto part = [&](LONGLONG value) {
    if (!text.IsEmpty()) text += separator;
    // 24 characters hold any 64-bit number with its sign and terminator.
    wchar_t digits[24];
    swprintf(digits, 24, L"%02lld", value);
    text += digits;
  };
  // Days and hours appear only once they are reached, while minutes and seconds are there from the
  // start. 65 seconds give "01 : 05", 3725 give "01 : 02 : 05", and 90061 give "01 : 01 : 01 : 01"
  // with a day in front.
  if (seconds >= 86400) part(seconds / 86400);
  if (seconds >= 3600) part(seconds / 3600 % 24);
  part(seconds / 60 % 60);
  part(seconds % 60);
  return text;
}

OvString CBaseTransportConsoleDlg::BuildTitleText(const CFileInfo& record) {
  if (record.GetPath().IsEmpty()) return OvString();
  // The record's name stands in for a missing title, and the artist is added only when there is
  // one: "Title - Artist" or just "Title". A record without a path gives an empty text.
  OvString text = record.HasTitle() ? record.GetTitle() : record.GetName();
  if (record.HasArtist()) {
    text += L" - ";
    text += record.GetArtist();
  }
  return text;
}

OvString CBaseTransportConsoleDlg::GetTimeText() {
  return HasWindow(m_timeDisplay) ? OvString(m_timeDisplay.GetText()) : OvString();
}
// Null is shown as an empty text, here and in the two setters below.
void CBaseTransportConsoleDlg::SetTimeText(const wchar_t* text) {
  if (HasWindow(m_timeDisplay)) m_timeDisplay.SetText(CString(text != nullptr ? text : L""), true);
}
OvString CBaseTransportConsoleDlg::GetLengthText() {
  return HasWindow(m_lengthDisplay) ? OvString(m_lengthDisplay.GetText()) : OvString();
}
void CBaseTransportConsoleDlg::SetLengthText(const wchar_t* text) {
  if (HasWindow(m_lengthDisplay)) m_lengthDisplay.SetText(CString(text != nullptr ? text : L""), true);
}
void CBaseTransportConsoleDlg::SetTitleText(const wchar_t* text) {
  if (!HasWindow(m_title)) return;
  const CString wanted(text != nullptr ? text : L"");
  // An unchanged text is not set again, so repeated notifications of the same track leave the
  // control alone.
  if (m_title.GetText() != wanted) m_title.SetText(wanted, true);
}

// ---- notifications of the console state ------------------------------------------------------

bool CBaseTransportConsoleDlg::IsOnWindowThread() const {
  // Also false while there is no window. Callers then park their values as if they were on another
  // thread, and the post that follows does nothing.
  return m_hWnd != nullptr && ::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId();
}

// Posts and does not send, so a player thread never waits for the window's thread. The deck
// travels in lParam and is cast back to int there, so -1 arrives as -1.
void CBaseTransportConsoleDlg::PostConsoleCode(int code, int deck) {
  if (m_hWnd == nullptr || !::PostMessageW(m_hWnd, kConsoleMessage, static_cast<WPARAM>(code), deck)) {
    // Nothing was queued: the next position may post again.
    if (code == eCodePosition) m_bPositionPending.store(false);
  }
}

// The pre-listen deck passes in any case. Otherwise only the active deck may change the display,
// and without a player that is -1.
bool CBaseTransportConsoleDlg::PassesActiveDeckFilter(int deck) {
  if (deck == CTransportConsoleState::ePreListenDeck) return true;
  ITransportConsolePlayer* player = Player();
  return deck == (player != nullptr ? player->GetActiveDeck() : -1);
}

void CBaseTransportConsoleDlg::TrackChanged(const CFileInfo& record, int deck) {
  CTransportConsoleState* state = CTransportConsoleState::GetInstance();
  const OvString& path = record.GetPath().ToString();
  // Done before the filter, so the shared state takes the new record even when this console does
  // not show that deck. The comparison ignores case, as Windows paths do, and avoids loading the
  // same file again.
  if (!path.IsEmpty() && path.CompareNoCase(state->GetRecordPath()) != 0) state->ReloadRecord(path);
  if (!PassesActiveDeckFilter(deck)) return;
  const CFileInfo remembered = state->GetRecord();
  // In web radio mode the title on display is not replaced by the record's.
  const bool setTitle = !state->IsWebradioMode();
  // Three answers: 1 and 0 set the button, while -1 means the record's favourite flag is not valid
  // and the button stays as it is.
  const int favourite = (remembered.GetLibraryFlags() & CFileInfo::eLibFavouriteValid) != 0
                            ? (remembered.IsFavourite() ? 1 : 0)
                            : -1;
  const OvString title = BuildTitleText(remembered);
  if (IsOnWindowThread()) {
    if (setTitle) SetTitleText(title);
    if (favourite >= 0) CheckButton(m_btnFavourite, favourite != 0);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(m_textLock);
    if (setTitle) {
      // A newer title replaces one that has not been shown yet, so after two quick track changes
      // only the last one appears.
      m_pendingTitle = title;
      m_bTitlePending = true;
    }
    if (favourite >= 0) m_nPendingFavourite = favourite;
  }
  PostConsoleCode(eCodeTitleText, deck);
}

void CBaseTransportConsoleDlg::TrackCleared(int deck) {
  if (!PassesActiveDeckFilter(deck)) return;
  if (IsOnWindowThread()) {
    SetTitleText(L"");
    CheckButton(m_btnFavourite, false);
  } else {
    std::lock_guard<std::mutex> hold(m_textLock);
    m_pendingTitle = OvString();
    m_bTitlePending = true;
    m_nPendingFavourite = 0;
  }
  // A real deck gets its message even when the texts were set directly, because the handler also
  // resets fader and times. A negative deck has only texts to deliver, and on the window's thread
  // those are already shown.
  if (deck >= 0) {
    PostConsoleCode(eCodeTrackCleared, deck);
  } else if (!IsOnWindowThread()) {
    PostConsoleCode(eCodeTitleText, deck);
  }
}

// The exchange tests and sets the flag in one step, so two player threads cannot both post. The
// flag is cleared when the message is handled, when a track is cleared and when posting fails; a
// way out that forgot it would freeze the position display.
void CBaseTransportConsoleDlg::PositionChanged(int deck) {
  // One position message in the queue at a time: the handler reads the
  // newest position from the state anyway.
  if (m_bPositionPending.exchange(true)) return;
  PostConsoleCode(eCodePosition, deck);
}

// Turns the state's values into message codes; a value outside the three posts nothing.
void CBaseTransportConsoleDlg::PlayStateChanged(int state, int deck) {
  switch (state) {
    case CTransportConsoleState::ePlaying: PostConsoleCode(eCodePlaying, deck); break;
    case CTransportConsoleState::ePaused: PostConsoleCode(eCodePaused, deck); break;
    case CTransportConsoleState::eStopped: PostConsoleCode(eCodeStopped, deck); break;
    default: break;
  }
}

void CBaseTransportConsoleDlg::RangeChanged(int deck) { PostConsoleCode(eCodeRange, deck); }

void CBaseTransportConsoleDlg::TitleChanged(const wchar_t* text) {
  if (IsOnWindowThread()) {
    SetTitleText(text);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(m_textLock);
    m_pendingTitle = text != nullptr ? text : L"";
    m_bTitlePending = true;
  }
  // The text belongs to no deck. The handler returns for this code before it looks at the deck, so
  // -1 does no harm.
  PostConsoleCode(eCodeTitleText, -1);
}

// Takes the parked values out under the lock and touches the controls after it is released, so a
// player thread does not wait for drawing. When several messages are queued, the first shows the
// newest values and the rest find nothing to do.
void CBaseTransportConsoleDlg::ShowPendingTitle() {
  OvString title;
  bool setTitle = false;
  int favourite = -1;
  {
    std::lock_guard<std::mutex> hold(m_textLock);
    setTitle = m_bTitlePending;
    title = m_pendingTitle;
    favourite = m_nPendingFavourite;
    m_bTitlePending = false;
    m_nPendingFavourite = -1;
  }
  if (setTitle) SetTitleText(title);
  if (favourite >= 0) CheckButton(m_btnFavourite, favourite != 0);
}

// Runs the change at once on the window's thread and queues it from any other. Queued changes run
// in the order they came, but a direct call can overtake them. Without a window the change is
// dropped; OnInitDialog reads the current values anyway.
void CBaseTransportConsoleDlg::RunOnDialogThread(std::function<void()> change) {
  if (m_hWnd == nullptr) return;  // no controls to change
  if (IsOnWindowThread()) {
    change();
    return;
  }
  {
    std::lock_guard<std::mutex> hold(m_textLock);
    m_pendingChanges.push_back(std::move(change));
  }
  PostConsoleCode(eCodeControlChanges, -1);
}

void CBaseTransportConsoleDlg::RunPendingChanges() {
  std::vector<std::function<void()>> changes;
  {
    std::lock_guard<std::mutex> hold(m_textLock);
    // Swapping empties the list in one step and lets the changes run without the lock, so a change
    // may itself use a method that takes m_textLock. Each queued change posts its own message, and
    // later messages may find the list empty.
    changes.swap(m_pendingChanges);
  }
  for (auto& change : changes) change();
}

void CBaseTransportConsoleDlg::RefreshControls() {
  RunOnDialogThread([this] {
    RefreshLoopButtons();
    RefreshShuffleButton();
    ITransportConsolePlayer* player = Player();
    if (player != nullptr && HasWindow(m_volumeKnob)) {
      // Tells OnPropertyChanged that this is display only. Otherwise the rounded step would go
      // back to the player: a volume of 0.503 becomes step 63 of 126, which would return as 0.5.
      m_bShowingVolume = true;
      m_volumeKnob.SetValue(static_cast<int>(player->GetPlayUnitVolume(0) * m_volumeKnob.GetMaximum()), true);
      m_bShowingVolume = false;
    }
  });
}

// ---- the console message ------------------------------------------------------------------

bool CBaseTransportConsoleDlg::HasDeckSetup(int deck) {
  return CJorvoMain::IsCreated() && CJorvoMain::GetInstance()->GetSetup(deck) != nullptr;
}

// Asks the fader itself whether the thumb is held, since m_bFollowPosition can be out of date
// after a move without a release.
bool CBaseTransportConsoleDlg::IsPositionFaderDragged() const {
  const COV_Fader* fader = m_pPositionFader != nullptr ? m_pPositionFader->GetFader() : nullptr;
  // Without a fader window the notifications alone tell.
  if (fader == nullptr || fader->GetSafeHwnd() == nullptr) return m_bFollowPosition == 0;
  return fader->IsDragging();
}

// The member is kept up to date even when the skin has no fader.
void CBaseTransportConsoleDlg::SetPositionFaderValue(int seconds) {
  m_nFaderValue = seconds;
  if (m_pPositionFader != nullptr && m_pPositionFader->GetSafeHwnd() != nullptr)
    m_pPositionFader->SetValue(seconds, false);
}

// A maximum of 0, as for a track shorter than a second, makes both fader handlers return early and
// so keeps them from dividing by zero.
void CBaseTransportConsoleDlg::SetPositionFaderRange(int seconds) {
  m_nFaderMaximum = seconds;
  if (m_pPositionFader != nullptr && m_pPositionFader->GetSafeHwnd() != nullptr)
    m_pPositionFader->SetRange(0, seconds, 0);
}

// Runs on the window's thread. Codes that only concern a button or a text return from the switch;
// those that break go on to refresh the fader's range and the times, and showPosition decides
// whether the thumb moves too.
void CBaseTransportConsoleDlg::OnConsoleMessage(int code, int deck) {
  CTransportConsoleState* state = CTransportConsoleState::GetInstance();
  const LONGLONG position = state->GetPosition();
  const LONGLONG length = state->GetLength();
  bool showPosition = false;
  switch (code) {
    case eCodePosition:
      // Cleared before the early return for an empty length, because otherwise no further position
      // message would ever be posted.
      m_bPositionPending.store(false);
      if (length == 0) return;
      // Only a held thumb keeps the fader off the play position: a move
      // that ended without a release (a click beside the thumb, the wheel)
      // left the flag cleared.
      if (!IsPositionFaderDragged()) m_bFollowPosition = 1;
      showPosition = m_bFollowPosition != 0;
      break;
    case eCodeRange:
      // A new range changes the scale and the times but leaves the thumb where it is.
      break;
    case eCodePaused:
    case eCodePlaying:
      CheckButton(m_btnPlay, code == eCodePlaying);
      return;
    case eCodeStopped:
      CheckButton(m_btnPlay, false);
      showPosition = true;
      break;
    case eCodeTrackCleared:
      m_bPositionPending.store(false);
      ShowPendingTitle();
      showPosition = true;
      break;
    case eCodeTitleText:
      ShowPendingTitle();
      return;
    case eCodeControlChanges:
      RunPendingChanges();
      return;
    default:
      return;
  }
  // Fader steps are whole seconds, so the fraction is dropped: 61.9 seconds give step 61.
  if (showPosition) SetPositionFaderValue(static_cast<int>(position / kRate));
  // A deck without a setup in the main window may still move the thumb, but range and times keep
  // their last values.
  if (!HasDeckSetup(deck)) return;
  SetPositionFaderRange(static_cast<int>(length / kRate));
  SetTimeText(FormatTime(position));
  SetLengthText(FormatTime(length));
}

// ---- loop, shuffle, transport -------------------------------------------------------------------

int CBaseTransportConsoleDlg::LoopLookOf(int mode) {
  // The look is a set of bits read back by OnLoopCommand: 1 first button shown, 2 first pressed, 4
  // second shown, 8 second pressed. Repeating the list is 1 + 2 = 3, repeating the title is 4 + 8
  // = 12, and off is the first button alone, 1.
  switch (mode) {
    case 1: return 3;
    case 2: return 12;
    default: return 1;
  }
}

// One of the two buttons is shown at a time: the second for mode 2, which repeats the title, and
// the first for off and for mode 1, which repeats the list. The look that belongs to the mode is
// remembered for the next click.
void CBaseTransportConsoleDlg::RefreshLoopButtons() {
  ITransportConsolePlayer* player = Player();
  const int mode = player != nullptr ? player->GetLoopMode() : 0;
  ShowControl(m_btnLoopFirst, mode != 2);
  CheckButton(m_btnLoopFirst, mode == 1);
  ShowControl(m_btnLoopSecond, mode == 2);
  CheckButton(m_btnLoopSecond, mode == 2);
  m_nLoopLook = LoopLookOf(mode);
}

void CBaseTransportConsoleDlg::RefreshShuffleButton() {
  ITransportConsolePlayer* player = Player();
  CheckButton(m_btnShuffle, player != nullptr && player->GetShuffle());
}

UINT CBaseTransportConsoleDlg::RunLoopMenu(int mode, POINT at) {
  COV_Menu menu;
  ApplySkinToMenu(&menu, IDM_LOOP_BUTTON, L"MAINMENU");
  const UINT checked = mode == 1 ? ID_LOOP_LIST : mode == 2 ? ID_LOOP_TITLE : ID_LOOP_OFF;
  menu.CheckMenuItem(checked, MF_BYCOMMAND | MF_CHECKED);
  // TPM_RETURNCMD makes the call return the chosen id and send no command. A menu closed without a
  // choice returns 0, which the caller's default branch treats as no change.
  return static_cast<UINT>(
      menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, this));
}

void CBaseTransportConsoleDlg::OnLoopCommand() {
  // Collects what the buttons look like at the moment of the click, in the bits of LoopLookOf.
  // This has to come before RefreshLoopButtons, which sets them back to the player's mode.
  int look = 0;
  if (IsShown(m_btnLoopFirst)) {
    look |= 1;
    if (IsPressed(m_btnLoopFirst)) look |= 2;
  }
  if (IsShown(m_btnLoopSecond)) {
    look |= 4;
    if (IsPressed(m_btnLoopSecond)) look |= 8;
  }
  // Saved first, because the refresh on the next line writes m_nLoopLook anew.
  const int expected = m_nLoopLook;
  RefreshLoopButtons();
  ITransportConsolePlayer* player = Player();
  if (player == nullptr) return;
  const int mode = player->GetLoopMode();
  int next = mode;
  if (look == expected) {
    static const int kAfter[3] = {2, 0, 1};  // off -> repeat title -> repeat list -> off
    // A mode outside the table is not used as an index and leads to off.
    next = mode >= 0 && mode <= 2 ? kAfter[mode] : 0;
  } else {
    // The look differs from the expected one, so the user chooses from a menu that opens at the
    // lower left corner of the first button. A hidden button still has a rectangle, so this also
    // works while the second one is shown.
    RECT r{0, 0, 0, 0};
    if (HasWindow(m_btnLoopFirst)) ::GetWindowRect(m_btnLoopFirst.GetSafeHwnd(), &r);
    switch (RunLoopMenu(mode, POINT{r.left, r.bottom})) {
      case ID_LOOP_OFF: next = 0; break;
      case ID_LOOP_TITLE: next = 2; break;
      case ID_LOOP_LIST: next = 1; break;
      default: break;
    }
  }
  if (next != mode) player->SetLoopMode(next);
  // Shows the mode the player has now, whether or not it took the new one.
  RefreshLoopButtons();
}

void CBaseTransportConsoleDlg::OnShuffleCommand() {
  ITransportConsolePlayer* player = Player();
  if (player == nullptr) {
    // Without a player there is nothing to shuffle, so the button is released again.
    CheckButton(m_btnShuffle, false);
    return;
  }
  const bool on = !player->GetShuffle();
  player->SetShuffle(on);
  CheckButton(m_btnShuffle, on);
}

void CBaseTransportConsoleDlg::OnTransportCommand(int which) {
  CTransportConsoleState* state = CTransportConsoleState::GetInstance();
  switch (which) {
    case 0: state->Play(this); break;
    case 1: state->Stop(this); break;
    case 2: state->Rewind(this); break;
    case 3: state->Forward(this); break;
    default: break;
  }
}

// ---- controls ---------------------------------------------------------------------------------

void CBaseTransportConsoleDlg::OnPropertyChanged(COV_Sender& sender, int code) {
  // The knob names itself by its control base.
  if (sender.GetSender() != static_cast<COV_ControlBase*>(&m_volumeKnob) || code != OVPC_KNOB_VALUE) return;
  if (m_bShowingVolume) return;  // the player's own volume shown, not a change of the user's
  // Guards the division below. The casts matter as well: with whole numbers 63 / 126 would be 0,
  // while here it is 0.5.
  const int maximum = m_volumeKnob.GetMaximum();
  if (maximum <= 0) return;
  CTransportConsoleState::GetInstance()->SetVolume(
      this, static_cast<float>(m_volumeKnob.GetValue()) / static_cast<float>(maximum));
}

// The percentage goes to the deck the main window shows. Without a main window, a deck or its
// setup nothing happens.
void CBaseTransportConsoleDlg::SeekCurrentDeck(float percent) {
  if (!CJorvoMain::IsCreated()) return;
  const int deck = CTransportConsoleState::GetInstance()->GetMainWindowDeck();
  if (IJorvoDeck* setup = deck >= 0 ? CJorvoMain::GetInstance()->GetSetup(deck) : nullptr) setup->SetPosition(percent);
}

void CBaseTransportConsoleDlg::OnFaderChanged(COV_Sender& sender, int value, int) {
  // Dragging: the fader no longer follows the play position.
  m_bFollowPosition = 0;
  if (sender.GetId() != IDC_SONGPOS_SLIDER || m_nFaderMaximum == 0) return;
  m_nFaderValue = value;
  // Value and maximum are both seconds, so 60 in a track of 240 gives 25 percent.
  const float percent = static_cast<float>(value) * 100.0f / static_cast<float>(m_nFaderMaximum);
  CTransportConsoleState* state = CTransportConsoleState::GetInstance();
  // The last argument separates the steps of a drag, false, from the final position, true, which
  // OnFaderReleased sends.
  state->PositionFaderMoved(this, percent, false);
  LONGLONG length = 0;
  if (state->IsWebradioMode()) {
    length = state->GetStreamLength();
  } else if (ITransportConsolePlayer* player = Player()) {
    length = player->GetArrangementLength(state->GetMainWindowDeck());
  }
  // Shows the time under the thumb and not the play position: 25 percent of 240 seconds appears as
  // "01 : 00". The product is formed in double because a float cannot hold long sample counts
  // exactly.
  SetTimeText(FormatTime(static_cast<LONGLONG>(static_cast<double>(length) * percent / 100.0)));
}

// Ends the drag and seeks in the first source that applies: a playing stream, then the buffer of a
// paused station, then the deck's file. Each stream branch returns even when time shift is off, so
// a station never gets as far as SeekCurrentDeck.
void CBaseTransportConsoleDlg::OnFaderReleased(COV_Sender& sender, int value, int) {
  m_bFollowPosition = 1;
  if (sender.GetId() != IDC_SONGPOS_SLIDER || m_nFaderMaximum == 0) return;
  m_nFaderValue = value;
  const float percent = static_cast<float>(value) * 100.0f / static_cast<float>(m_nFaderMaximum);
  CTransportConsoleState* state = CTransportConsoleState::GetInstance();
  state->PositionFaderMoved(this, percent, true);
  ITransportConsoleHost* host = state->GetHost();
  // Without a host time shift counts as switched off.
  const bool timeShiftOn = host != nullptr && host->IsTimeShiftEnabled();
  // A station the active deck plays: the fader spans its time shift, and a
  // stream without one cannot be positioned at all. The stream file is
  // whatever the deck reads, a station of the lists or any stream address.
  if (CWebStreamFile* playing = CWebStreamFile::GetPlayingStreamFile()) {
    if (timeShiftOn) playing->SeekPercent(double(percent));
    return;
  }
  // A paused station plays no stream file but keeps its time shift, whose
  // read position waits where the pause left it.
  ITransportConsolePlayer* player = Player();
  const int active = player != nullptr ? player->GetActiveDeck() : -1;
  if (player != nullptr && active >= 0 && player->HasTimeShiftBuffer(active)) {
    if (timeShiftOn) player->SetTimeShiftPosition(active, percent);
    return;
  }
  CFileInfo playing;
  // With no main window or nothing playing there is no record to object, so the seek below is
  // still tried and a stopped track can be positioned.
  const bool nothingPlays = !CJorvoMain::IsCreated() || CJorvoMain::GetInstance()->GetPlayingFileInfo(playing) == -1;
  if (!nothingPlays) {
    const bool notSeekable = (playing.GetStateFlags() & CFileInfo::eStateLibraryFlag0) != 0;
    if (notSeekable || playing.IsStreamType()) return;
  }
  SeekCurrentDeck(percent);
}

void CBaseTransportConsoleDlg::OnStaticButtonUp(COV_Sender& sender, UINT, POINT*) {
  // The title is recognised either by the object or by its control id, since the sender may name
  // itself in either way.
  if (sender.GetSender() == &m_title || sender.GetId() == IDC_TXT_TITLE)
    CTransportConsoleState::GetInstance()->GotoPlayingSong(this);
}

void CBaseTransportConsoleDlg::OnStaticMouseMove(COV_Sender&, POINT*) {
  if (m_bHoverTracked || !HasWindow(m_title)) return;
  // Set before the call, so that later mouse moves return at once and do not start the tracking
  // again.
  m_bHoverTracked = true;
  m_title.StartHoverTracking();
}

// ---- the meter ------------------------------------------------------------------------------------

void CBaseTransportConsoleDlg::OnMeterTimer() {
  ITransportConsolePlayer* player = Player();
  // The meter keeps its last level while the player renders offline or is missing.
  if (player == nullptr || player->IsOfflineRendering() || !HasWindow(m_peakMeter)) return;
  // Decibels become a factor: 0 dB gives 1, -20 dB gives 0.1, so a peak of 10000 is shown as 1000.
  // The meter thus follows the volume knob and not only the signal.
  const double gain = std::pow(10.0, player->GetPlayUnitVolumeDb(0) / 20.0);
  m_peakMeter.SetLevel(static_cast<float>(player->GetOutputPeak() * gain), false, 0, true);
}

// ---- media keys -----------------------------------------------------------------------------------

bool CBaseTransportConsoleDlg::OnKey(UINT virtualKey, UINT, UINT, bool down) {
  // Releases are ignored, so a key acts and is counted on the press alone. Returning true marks
  // the key as used up by the console.
  if (!down) return false;
  CTransportConsoleState* state = CTransportConsoleState::GetInstance();
  switch (virtualKey) {
    case VK_VOLUME_MUTE:
    case VK_VOLUME_DOWN:
    case VK_VOLUME_UP:
      // Counted, but the system changes the volume.
      ++g_crmMISC_Mulitmedia_Keyboard_Key;
      return false;
    case VK_MEDIA_NEXT_TRACK: ++g_crmMISC_Mulitmedia_Keyboard_Key; state->Forward(this); return true;
    case VK_MEDIA_PREV_TRACK: ++g_crmMISC_Mulitmedia_Keyboard_Key; state->Rewind(this); return true;
    case VK_MEDIA_STOP: ++g_crmMISC_Mulitmedia_Keyboard_Key; state->Stop(this); return true;
    case VK_MEDIA_PLAY_PAUSE: ++g_crmMISC_Mulitmedia_Keyboard_Key; state->Play(this); return true;
    default: return false;
  }
}

// ---- drops -------------------------------------------------------------------------------------------

void CBaseTransportConsoleDlg::SetListIdResolver(ListIdResolver resolver) { g_listIdResolver.store(resolver); }

// Gives two answers. accepted says that the drop holds records and comes from a permitted source;
// the return value adds that every record is seekable audio. One song together with one unseekable
// record gives accepted = true and a return of false.
bool CBaseTransportConsoleDlg::CollectDropRecords(IDataObject* data, CFileInfoArray& records, bool& accepted) {
  accepted = false;
  if (data == nullptr || COvDataObject_Jorvo::FromDataObject(data) == nullptr) return false;
  COvDataObject object(data);
  COvDataSourceProvider* provider = nullptr;
  int listId = -1;
  // The provider pointer means something only inside the process that made it, so it is not asked
  // for when the data comes from another program.
  if (object.IsFromThisProcess() && object.GetSourceProvider(&provider) && provider != nullptr) {
    if (ListIdResolver resolver = g_listIdResolver.load()) listId = resolver(provider);
  }
  const bool fromList = listId != -1;
  bool ok = true;
  if (fromList) {
    // -1 stands for no list at all and goes on to the file paths. A list that is known but not
    // permitted fails the whole drop.
    if (!IsConsoleListId(listId)) ok = false;
    // The list's records ride along as elements.
    if (ok) {
      for (const COvElementPtr& element : object.GetElements()) {
        // Copies, so that opening a dropped record cannot change the one in the source list.
        if (CFileInfo* record = element->GetValueAs<CFileInfo>()) records.Add(new CFileInfo(*record));
      }
    }
  }
  // Serves drops from outside a list and also a permitted list whose elements carried no record.
  if (ok && records.GetCount() == 0) {
    for (const std::wstring& path : object.GetFilePaths()) {
      auto* record = new CFileInfo();
      // This reference covers the time until the array has the record; the Release at the end of
      // the loop gives it up on both branches.
      record->AddRef();
      if (media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path.c_str()), *record, 0, 0)) {
        records.Add(record);
      } else {
        // A path that cannot be read still names the file; its type comes
        // from its name.
        record->SetPathText(path.c_str());
        media_detail::COrvelFM::GetInstance().UpdateFileType(*record);
        records.Add(record);
      }
      record->Release();
    }
  }
  if (!ok || records.GetCount() == 0) return false;
  // Set before the check for seekable audio, so the two answers can differ.
  accepted = true;
  for (int i = 0; i < records.GetCount(); ++i)
    if (!IsSeekableAudio(*records.GetAt(i))) return false;
  return true;
}

// Only tries the drop out: the records are collected for the answer and thrown away with the local
// array. The effect starts as none, so the early return already shows the refusing cursor.
HRESULT CBaseTransportConsoleDlg::OnDropTargetDragOver(IDataObject* data, DWORD, POINT, DROPEFFECT* effect) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  CFileInfoArray records;
  bool accepted = false;
  if (!CollectDropRecords(data, records, accepted)) return E_FAIL;
  if (effect != nullptr) *effect = DROPEFFECT_COPY;
  return S_OK;
}

HRESULT CBaseTransportConsoleDlg::OnDropTargetDrop(IDataObject* data, DROPEFFECT* effect, POINT) {
  CFileInfoArray records;
  bool accepted = false;
  // The return value is not needed here, because OpenDropRecords checks each record again while it
  // opens them.
  CollectDropRecords(data, records, accepted);
  const bool opened = accepted && OpenDropRecords(records);
  if (effect != nullptr) *effect = opened ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return opened ? S_OK : E_FAIL;
}

bool CBaseTransportConsoleDlg::OpenDropRecords(CFileInfoArray& records) {
  if (records.GetCount() == 0) return false;
  // Check and opening go record by record. With a song, an unseekable record and another song, the
  // first is opened, the second ends the loop with false, and the third is not reached.
  for (int i = 0; i < records.GetCount(); ++i) {
    CFileInfo& record = *records.GetAt(i);
    if (!IsSeekableAudio(record)) return false;
    OpenDroppedRecord(record);
  }
  return true;
}

bool CBaseTransportConsoleDlg::OpenDroppedRecord(CFileInfo& record) {
  // Needs the main window, which does the playing; without it the record is not opened.
  if (!CJorvoMain::IsCreated()) return false;
  return CJorvoMain::GetInstance()->PlayFile(0, record, TRUE, TRUE, 0, 0) != 0;
}
