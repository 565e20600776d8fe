// The main window's defaults for the transport of the playlist player's
// two decks and for what each deck's display shows.

#include <cstdio>

#include "foundation/BkgActivityController.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainSeams.h"
#include "mainwindow/RaradaDoDlg.h"
#include "media/FileInfo.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/user/Input.h"

namespace {

IJorvoPlayback* Playback() {
  CJorvoMain* main = CJorvoMain::GetInstance();
  return main != nullptr ? main->GetPlayback() : nullptr;
}

// Without a playback the answer is -1, which StopDeck takes as "no deck".
int ActiveDeck(IJorvoPlayback* playback) { return playback != nullptr ? playback->GetActiveDeck() : -1; }

// "Play", "Pause" and "Stop" keep one count for commands of a control and
// one for all others.
void CountTransport(const wchar_t* name) { CountGuiUsage(name); }

}  // namespace

int CRaradaDoDlg::GetActiveSetupIndex() {
  // IsCreated is asked first, so GetInstance is reached only when the main object already exists.
  CJorvoMain* main = CJorvoMain::IsCreated() ? CJorvoMain::GetInstance() : nullptr;
  return ActiveDeck(main != nullptr ? main->GetPlayback() : nullptr);
}

void CRaradaDoDlg::StopDeck(int deck) {
  CJorvoMain* main = CJorvoMain::GetInstance();
  IJorvoPlayback* playback = main != nullptr ? main->GetPlayback() : nullptr;
  if (playback == nullptr) return;
  // A negative number stands for the active deck; if that is negative too, nothing is stopped.
  if (deck < 0) deck = ActiveDeck(playback);
  if (deck < 0) return;
  // No path returns between entering and leaving the lock. Without a lock object the stop still
  // runs, unguarded.
  CRITICAL_SECTION* lock = main->GetPlayerLock();
  if (lock != nullptr) ::EnterCriticalSection(lock);
  // Read once, so that both decks get the same stop position when Ctrl is held.
  const LONGLONG position = playback->GetSamplePosition();
  OnMidiData(0xFC, static_cast<DWORD>(deck + 10));
  playback->Stop(deck, position);
  // With Ctrl held the other deck stops too.
  if (::GetKeyState(VK_CONTROL) < 0) playback->Stop(deck == 0 ? 1 : 0, position);
  if (lock != nullptr) ::LeaveCriticalSection(lock);
}

void CRaradaDoDlg::PauseDeck(int deck) {
  // The deck number is passed on unchanged; the active deck is not filled in for a negative one as
  // in StopDeck.
  if (IJorvoPlayback* playback = Playback()) playback->Pause(deck);
}

void CRaradaDoDlg::PauseCurrentDeck() {
  if (IJorvoPlayback* playback = Playback()) playback->Pause(ActiveDeck(playback));
}

void CRaradaDoDlg::StopPlayback() {
  // The use is counted even when no deck is active.
  CountTransport(L"Stop");
  StopDeck(ActiveDeck(Playback()));
}

void CRaradaDoDlg::UpdateBackgroundActivity() {
  CJorvoMain* main = CJorvoMain::GetInstance();
  const bool deckActive = main != nullptr && main->GetActivePlayerMask() != 0;
  int level;
  // An active deck or a covering full-screen window outranks the screen mode. The level is worked
  // out from the present state only, so this must run again after one of these changes.
  if (deckActive || IsFullscreenCovering())
    level = 0;
  else
    level = m_bScreenMode ? 1 : 2;
  if (CBkgActivityController* controller = CBkgActivityController::GetInstance()) controller->SetLevel(level);
}

void CRaradaDoDlg::ShowTrackInfo(const CFileInfo* file, const CFileInfo*, int deck) {
  // Without a file or a path the display keeps what it showed before.
  if (file == nullptr || file->GetPath().ToString().GetLength() == 0) return;
  const OvOSAL::OvString& title = file->HasTitle() && file->GetTitle().GetLength() > 0 ? file->GetTitle()
                                                                                       : file->GetName();
  SetDeckTitle(deck, static_cast<const wchar_t*>(title));
  wchar_t value[32];
  // Type 1 shows one decimal, so 128500 gives "128.5". Other types drop the fraction, so 192900
  // gives "192".
  if (file->HasBitrate()) {
    const double thousandths = file->GetBitrate();
    if (file->GetBitrateType() == 1)
      std::swprintf(value, 32, L"%.1f", thousandths / 1000.0);
    else
      std::swprintf(value, 32, L"%d", static_cast<int>(thousandths / 1000.0));
  } else {
    std::swprintf(value, 32, L"----");
  }
  SetDeckValueText(deck, value);
}

int CRaradaDoDlg::SelectNextView() {
  CJorvoMain* main = CJorvoMain::GetInstance();
  if (main == nullptr) return kViewExplorer;
  const int active = main->GetActivePlaylistId();
  // An id outside the range starts at the last one, so the first try is 2950.
  int id = active >= 2950 && active <= 2978 ? active : 2978;
  // 29 tries cover 2950 to 2978 once, with wrap-around. From 2977 the order is 2978, 2950, 2951
  // and so on, and the active view itself comes last. If no view exists, nothing is activated.
  for (int tries = 0; tries < 29; ++tries) {
    id = id >= 2978 ? 2950 : id + 1;
    if (GetView(id) != nullptr) {
      CJorvoMain::ActivatePlaylist(id);
      return id;
    }
  }
  return kViewExplorer;
}

void CRaradaDoDlg::ToggleTopMost() {
  // The flag changes even without a window; only the visible effect is skipped then.
  m_nTopMost = m_nTopMost != 0 ? 0 : 1;
  if (GetSafeHwnd() == nullptr) return;
  ::SetWindowPos(GetSafeHwnd(), m_nTopMost != 0 ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  ::SetActiveWindow(GetSafeHwnd());
}

void CRaradaDoDlg::ToggleWindowLink() {
  m_bWindowLinked = m_bWindowLinked != 0 ? 0 : 1;
  // The member holds the state and the check box merely follows it, so a missing box does no harm
  // to the toggle.
  if (CWnd* check = GetDlgItem(34226)) check->SendMessage(BM_SETCHECK, m_bWindowLinked != 0 ? BST_CHECKED : 0, 0);
}
