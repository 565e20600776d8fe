/*
 * Runs the duplicate search over the program's library and then shows its result in a modal
 * dialog. During the search CSearchProgress passes texts, percentage, message pumping and the
 * cancel state between the search and the progress dialog. While the result dialog is open,
 * g_preview is registered as its player and forwards the calls to the main controller's playback.
 */
#include "mainwindow/DuplicateSearchCommand.h"

#include "app/Raradado.h"
#include "appgui/ProgressDlg.h"
#include "maintenance/DuplicateResultDlg.h"
#include "maintenance/DuplicateSearch.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainSeams.h"
#include "mainwindow/RaradaDoDlg.h"
#include "media/detail/OrvelFM.h"

namespace {

// The progress dialog "Suche nach doppelten Titeln": the title's path in
// its first line, the times in its second.
class CSearchProgress final : public IDoubletSearchProgress {
 public:
  // Keeps only a reference, so the dialog has to outlive this object.
  explicit CSearchProgress(CProgressMessageDlg& dialog) : m_dialog(dialog) {}
  void SetText(const wchar_t* text) override { m_dialog.SetText1(text); }
  void SetInfoText(const wchar_t* text) override { m_dialog.SetText2(text); }
  void SetPos(int percent) override { m_dialog.SetProgress(percent); }
  void PumpMessages() override { m_dialog.PumpMessages(); }
  bool IsCancelled() override { return m_dialog.IsCancelled() != FALSE; }

 private:
  CProgressMessageDlg& m_dialog;
};

// The preview plays on the main controller's first deck.
class CMainPlayerPreview final : public IDoubletPreviewPlayer {
 public:
  void StopAll() override {
    if (!CJorvoMain::IsCreated()) return;
    CJorvoMain::GetInstance()->StopPlayingSetups();
    CJorvoMain::GetInstance()->StopAllPlayers();
  }
  // The playlist player here prepares the other deck only from its
  // playlist, which the preview detaches right after the load: nothing
  // else to switch.
  void SetPrepareOtherDeck(bool) override {}
  bool LoadFileToDeck(int deck, CFileInfo& file, int, int start, int reason) override {
    IJorvoPlayback* playback = Playback();
    if (playback == nullptr) return false;
    // The file type is determined on a copy, so the caller's record is not changed by the preview.
    // When that fails, nothing is loaded.
    CFileInfo copy;
    copy = file;
    if (!media_detail::COrvelFM::GetInstance().UpdateFileType(copy)) return false;
    return playback->LoadEntry(0, copy, deck, start, reason);
  }
  void SetPlaylist(ISetupPlaylist* playlist) override {
    if (IJorvoPlayback* playback = Playback()) playback->SetPlayerPlaylist(playlist);
  }
  bool PlayFrom(int deck, LONGLONG position) override {
    IJorvoPlayback* playback = Playback();
    if (playback == nullptr) return false;
    playback->PlayFrom(deck, position);
    return true;
  }
  // 0 also answers for a missing controller, playback or deck, the same value the controller's
  // stop methods take as not playing.
  int GetPlayState(int deck) override {
    IJorvoPlayback* playback = Playback();
    IJorvoDeck* setup = playback != nullptr ? playback->GetDeck(deck) : nullptr;
    return setup != nullptr ? setup->GetPlayState() : 0;
  }

 private:
  // Asked anew on each call instead of being kept, because g_preview is static and can exist while
  // the controller does not.
  static IJorvoPlayback* Playback() {
    return CJorvoMain::IsCreated() ? CJorvoMain::GetInstance()->GetPlayback() : nullptr;
  }
};

CMainPlayerPreview g_preview;

}  // namespace

void RunDuplicateSearchCommand(CRaradaDoDlg& window) {
  // The library the start-up's verification opened (waited for).
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr) return;
  // The result is read only after this wait; a negative one ends the command without any dialog.
  app->WaitForDatabase(100000);
  if (app->GetDatabaseResult() < 0) return;

  CFileSearchDescriptionDoublet search;
  search.SetMethod(6);
  search.SetSearchOnDisk(0);
  search.SetOption(0);
  search.StartClock();
  {
    // The inner block ends the progress dialog's life before the result dialog opens. If the
    // dialog cannot be created, the search still runs, with no callback and so no way to cancel it
    // through one.
    CProgressMessageDlg progress(&window, IDD_PROGRESS_1BAR_2TXT_SEARCH);
    if (progress.Create(IDD_PROGRESS_1BAR_2TXT_SEARCH, &window)) {
      ::SetWindowTextW(progress.GetSafeHwnd(), CFileSearchDescriptionDoublet::kProgressText);
      progress.SetText1(CFileSearchDescriptionDoublet::kProgressText);
      CSearchProgress callback(progress);
      search.Run(&callback);
      progress.Destroy();
    } else {
      search.Run(nullptr);
    }
  }
  SetDoubletPreviewPlayer(&g_preview);
  // The dialog gets a pointer to the search, which therefore has to stay alive until DoModal
  // returns.
  CSearchExDoubletResultDlg dialog(&search, &window);
  dialog.DoModal();
  // Taken back once the dialog is closed, so the registration lasts only as long as the dialog
  // does.
  SetDoubletPreviewPlayer(nullptr);
}
