#include "mainwindow/CDImportActions.h"

#include <memory>

#include "appgui/PlayerPlaylist.h"
#include "conversion/ConversionManager.h"
#include "disc/AudioCDConvertDlg.h"
#include "disc/CDTrackReader.h"
#include "images/PhotoPrint.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainSeams.h"
#include "mainwindow/RaradaDoDlg.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"
#include "recording/RegionEditorDeck.h"
#include "recording/RegionFileDlg.h"
#include "video/VideoEngine.h"

namespace {

// Deck 0 of the playlist player as the region editor's deck: the main
// controller stops, asks and resets the player decks. The player's playlist,
// taken while the editor plays so that no following entry starts, is given
// back when the editor is done (`Release`), and the deck lets go of the
// recording then.
class CProgramRegionDeck final : public CRegionEditorDeck {
 public:
  CProgramRegionDeck(CJorvoSetup& deck, CPlaylistPlayer& player) : CRegionEditorDeck(deck), m_player(player) {}
  ~CProgramRegionDeck() override { Release(); }

  void StopPlayingSetups() override {
    if (CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->StopPlayingSetups();
    else CRegionEditorDeck::StopPlayingSetups();
  }
  // The editor's range is over once deck 0 passed its play end, even while
  // the player still fades it out.
  bool IsNothingPlaying() override {
    return CRegionEditorDeck::IsNothingPlaying() ||
           (CJorvoMain::IsCreated() && CJorvoMain::GetInstance()->IsNothingPlaying());
  }
  void StopAllPlayers() override {
    if (CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->StopAllPlayers();
    CRegionEditorDeck::StopAllPlayers();
  }
  void Release() {
    if (m_bReleased) return;
    m_bReleased = true;
    StopAllPlayers();
    if (m_pTaken != nullptr) {
      m_player.SetPlaylist(m_pTaken);
      m_pTaken->Release();
      m_pTaken = nullptr;
    }
  }

 protected:
  void DetachPlaylist() override {
    IPlaylist* playlist = m_player.GetPlaylist();
    if (playlist == nullptr) return;
    if (m_pTaken == nullptr) {
      m_pTaken = playlist;
      m_pTaken->AddRef();
    }
    m_player.SetPlaylist(nullptr);
  }

 private:
  CPlaylistPlayer& m_player;
  IPlaylist* m_pTaken = nullptr;
  bool m_bReleased = false;
};

class CProgramFileActions final : public IJorvoFileActions {
 public:
  bool AddToLibrary(CFileInfo&, DWORD) override { return false; }
  DWORD GetGlobalScanFlags(bool& sharedContext) override {
    sharedContext = false;
    return 0;
  }

  int RunCDImportDialog(CCDImportRun& run, CFileInfoArray& tracks) override {
    CAudioCDConvertDlg dialog(CRaradaDoDlg::GetMainDlg());
    if (run.drive >= 0 && run.drive <= 25) {
      OvOSAL::OvString root;
      root.Format(L"%c:\\", static_cast<wchar_t>(L'A' + run.drive));
      dialog.SetRequestedDrive(root);
    }
    // A further disc of a set keeps the set's album and folder.
    if (run.furtherDisc) {
      dialog.SetAudiobook(TRUE);
      dialog.SetAlbumInfo(&m_SetAlbum);
      if (!run.previousDestination.IsEmpty()) dialog.SetDestination(OvOSAL::OvPath(run.previousDestination));
    }
    if (dialog.DoModal() != IDOK) return IDCANCEL;
    if (!dialog.GetTracks(tracks) || !dialog.GetDestination(run.destination)) return IDCANCEL;
    run.discSet = dialog.IsAudiobook() != FALSE;
    m_SetAlbum = CFileInfo();
    dialog.GetAlbumInfo(m_SetAlbum);
    return IDOK;
  }

  bool ConvertTracks(CFileInfoArray& tracks, const CCDConversion& conversion, CFileInfoArray& converted) override {
    return cdimport::ConvertTracks(tracks, static_cast<const wchar_t*>(conversion.destination),
                                   static_cast<const wchar_t*>(conversion.fileNameMask), converted, nullptr);
  }
  void RememberConversionDestination(const wchar_t* folder) override {
    if (folder != nullptr && *folder != 0) CConversionManager::SetConversionPath(folder);
  }
  void ReleaseDeviceDrive(int) override {}
  bool ImportFilesToFolder(CFileInfoArray&, OvOSAL::OvString&) override { return false; }
  bool SendToDevice(CFileInfoArray&) override { return false; }
  bool RefreshDrive(int) override { return false; }
  // The region editor over the recording, the given region selected.
  // The region editor over the recording, the given region selected; the
  // recording is loaded into deck 0 of the playlist player, where the editor
  // plays it (without a deck that takes it the editor is silent).
  bool EditRegions(CFileInfo& record, int region) override {
    std::unique_ptr<CProgramRegionDeck> deck;
    CPlaylistPlayer* player = GetPlaylistPlayer();
    CJorvoSetup* setup = player != nullptr ? player->GetSetup(0) : nullptr;
    if (setup != nullptr && !setup->IsBusy()) {
      CFileInfo copy(record);
      if (setup->LoadAudioFile(1, copy, 0)) deck = std::make_unique<CProgramRegionDeck>(*setup, *player);
    }
    bool changed = false;
    {
      CRegionFileDlg dialog(&record, deck.get(), region, CRaradaDoDlg::GetMainDlg());
      changed = dialog.DoModal() == IDOK;
    }
    if (deck) deck->Release();
    return changed;
  }
  // The picture's folder plays as the video engine's slide show, from
  // that picture on.
  bool ShowPicture(CFileInfo& picture) override {
    CVideoEngine* engine = GetVideoEngine();
    if (engine == nullptr) return false;
    // The store starts loading the picture while the slide show changes.
    return engine->ShowPicture(picture) == 1;
  }
  bool RefreshRecord(CFileInfo&) override { return false; }
  bool StartLoudnessScan(CFileInfo&, int, HANDLE) override { return false; }
  bool MeasureLoudness(CFileInfo&) override { return false; }
  void StoreLoudness(const CFileInfo&) override {}
  // The photos alone: the print dialog opens on its photo layouts.
  bool PrintPhotos(CFileInfoArray& pictures) override {
    CPhotoPrint job;
    job.PrintWithDialog(pictures, 0, CRaradaDoDlg::GetMainDlg());
    return true;
  }
  // A new print-job manager per command; the dialog tells the user when the
  // print fails.
  bool PrintCover(CFileInfoArray& files) override {
    CPhotoPrint job;
    job.PrintWithDialog(files, 0, CRaradaDoDlg::GetMainDlg());
    return true;
  }

 private:
  CFileInfo m_SetAlbum;
};

}  // namespace

IJorvoFileActions* ProgramFileActions() {
  static CProgramFileActions actions;
  return &actions;
}
