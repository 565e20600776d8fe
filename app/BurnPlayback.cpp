// The players as a burn meets them: the main controller stops them, and an
// audio CD's pass plays the playlist on the two-deck player with the play
// engine in its writing state, rendered through the main controller
// (CJorvoMain::RenderForBurn) into the recorder's buffer.

#include "app/BurnPlayback.h"

#include "appgui/PlayerPlaylist.h"
#include "disc/AudioBurnPlayer.h"
#include "mainwindow/JorvoMain.h"
#include "media/BurnFilesArray.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayEngine.h"
#include "playback/PlayUnit.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"
#include "playback/SetupPlaylist.h"

namespace {

// Checking IsCreated first gives callers null when there is no controller, so every method here
// has to cope with null.
CJorvoMain* Main() { return CJorvoMain::IsCreated() ? CJorvoMain::GetInstance() : nullptr; }

class CBurnPlayback final : public IAudioBurnPlayer {
 public:
  void StopAllPlayers() override {
    if (CJorvoMain* main = Main()) {
      main->StopAllPlayers();
      // Without a main window nothing would stop them.
      main->StopPlayingSetups();
    }
  }
  void StopPlayingSetups() override {
    if (CJorvoMain* main = Main()) main->StopPlayingSetups();
  }
  int GetCrossfadeMs() override {
    CJorvoMain* main = Main();
    return main != nullptr ? main->GetCrossfadeTime() : 0;
  }
  bool IsAutoLoudness() override {
    CJorvoMain* main = Main();
    return main != nullptr && main->IsAutoLoudness();
  }
  // The flag goes up before a closed output is opened. If opening fails it is taken back, so a
  // false return never leaves it raised here.
  bool RaiseStartFlag() override {
    CPlayEngine* engine = GetPlayEngine();
    if (engine == nullptr) return false;
    engine->SetStartFlag(true);
    if (engine->IsOutputClosed() && !engine->OpenOutput()) {
      engine->SetStartFlag(false);
      return false;
    }
    return true;
  }
  void ClearStartFlag() override {
    if (CPlayEngine* engine = GetPlayEngine()) engine->SetStartFlag(false);
  }

  // A list still held from an earlier pass makes this return false, so each started pass needs its
  // EndPass before the next. The unnamed bool is not used. Player settings are saved before they
  // are overwritten, because EndPass restores from the members.
  bool StartPass(IBurnFilesIface& files, bool, bool normalize, bool withEffects) override {
    CJorvoMain* main = Main();
    CPlaylistPlayer* player = GetPlaylistPlayer();
    CPlayEngine* engine = GetPlayEngine();
    IJorvoPlayback* playback = main != nullptr ? main->GetPlayback() : nullptr;
    if (main == nullptr || player == nullptr || engine == nullptr || playback == nullptr || m_pList != nullptr)
      return false;
    StopAllPlayers();
    // The pass plays a list of its own: the player's playlist and its
    // views stay as they are, and come back afterwards.
    ISetupPlaylist* made = playback->CreatePlaylist(*main, 0, CJorvoMain::kMainPlaylist);
    m_pList = made != nullptr ? dynamic_cast<CSetupPlaylist*>(made) : nullptr;
    if (m_pList == nullptr) return false;
    const int count = files.GetCount();
    for (int i = 0; i < count; ++i) {
      CFileInfo record;
      files.GetFileInfo(&record, i);
      media_detail::COrvelFM::GetInstance().UpdateFileType(record);
      m_pList->InsertFileAt(-1, record);
    }
    // Runs after the list is filled, as it works on the entries just inserted.
    if (normalize) main->PrepareLoudness(*m_pList);
    m_pPrevious = player->GetPlaylist();
    // This reference keeps the previous playlist alive while the player holds the pass's list;
    // EndPass releases it.
    if (m_pPrevious != nullptr) m_pPrevious->AddRef();
    m_nRepeat = player->GetRepeatMode();
    m_nShuffle = player->GetShuffle();
    // The disc holds the list once, in its order.
    player->SetRepeatMode(CSetupPlaylist::eRepeatOff);
    player->SetShuffle(0);
    player->SetPlaylist(m_pList);
    m_pList->ResetPlayedMarks();
    m_pList->SetCurrentIndex(0, 0);
    m_pList->SetCurrentIndex(1, 1);
    for (int deck = 0; deck < 2; ++deck) {
      if (IJorvoDeck* setup = main->GetSetup(deck)) setup->SetLoudnessFlag(normalize);
      player->GetSetup(deck)->SetStartRequest(CPlaylistPlayer::eRequestNone, 0);
    }
    // The fades follow the rendered time, however fast it is rendered.
    m_nTimeBase = GetEngineTimeBase();
    SetEngineTimeBase(2);
    // The argument is inverted: withEffects true means no bypass, false means the master effects
    // are bypassed.
    engine->SetMasterBypassOffline(!withEffects);
    if (CPlayUnit* unit = engine->GetPlayUnit(0)) {
      unit->SetRenderMarks(false, false);
      unit->SetRenderMarks(true, true);
    }
    engine->SetWritingState(1);
    // When this returns false, m_pList, the writing state and the changed player settings all stay
    // in place, so EndPass is needed after a failed start too.
    return player->PlayDeck(0, 0, 0, true);
  }

  // Outside a pass, or without a main controller, the full byte count is returned and the buffer
  // is left untouched.
  int RenderForBurn(std::uint8_t* buffer, int bytes) override {
    CJorvoMain* main = Main();
    if (main == nullptr || m_pList == nullptr) return bytes;
    return main->RenderForBurn(buffer, bytes, 0, 0);
  }

  // Does nothing without a list, so a second call is harmless. Main controller, player and engine
  // are checked separately, so that the loss of one does not keep the others from being restored.
  // The decks are stopped before the engine leaves its writing state.
  void EndPass(bool) override {
    CJorvoMain* main = Main();
    CPlaylistPlayer* player = GetPlaylistPlayer();
    CPlayEngine* engine = GetPlayEngine();
    if (m_pList == nullptr) return;
    if (player != nullptr) {
      for (int deck = 0; deck < 2; ++deck) {
        player->Stop(deck, -1);
        player->GetSetup(deck)->SetStartRequest(CPlaylistPlayer::eRequestNone, 0);
      }
    }
    if (engine != nullptr) {
      if (CPlayUnit* unit = engine->GetPlayUnit(0)) unit->SetRenderMarks(false, false);
      engine->SetWritingState(0);
      engine->SetMasterBypassOffline(false);
    }
    SetEngineTimeBase(m_nTimeBase);
    if (player != nullptr) {
      // The player gets its old playlist back, possibly null, before either list's reference is
      // released below.
      player->SetPlaylist(m_pPrevious);
      player->SetRepeatMode(m_nRepeat);
      player->SetShuffle(m_nShuffle);
    }
    if (m_pPrevious != nullptr) m_pPrevious->Release();
    m_pPrevious = nullptr;
    if (main != nullptr)
      for (int deck = 0; deck < 2; ++deck)
        if (IJorvoDeck* setup = main->GetSetup(deck)) setup->SetLoudnessFlag(main->IsAutoLoudness());
    m_pList->ReleaseReference();
    m_pList = nullptr;
  }

 private:
  // Also marks a running pass: non-null from StartPass until EndPass.
  CSetupPlaylist* m_pList = nullptr;
  IPlaylist* m_pPrevious = nullptr;
  int m_nRepeat = 0;
  int m_nShuffle = 0;
  DWORD m_nTimeBase = 2;
};

CBurnPlayback g_burnPlayback;

}  // namespace

void InstallBurnPlayback() { SetAudioBurnPlayer(&g_burnPlayback); }

void RemoveBurnPlayback() {
  // Removes the player only while it is still the registered one, so another one set meanwhile
  // stays.
  if (GetAudioBurnPlayer() == &g_burnPlayback) SetAudioBurnPlayer(nullptr);
}
