// The conversion manager's road through the player: deck 0 of the two-deck
// player loads the file and renders it into the destination through the
// engine (CJorvoSetup::RenderToFile).

#include "app/PlayerRendering.h"

#include "conversion/PlayerRendering.h"
#include "mainwindow/JorvoMain.h"
#include "media/FileInfo.h"
#include "playback/JorvoSetup.h"
#include "playback/MidiSong.h"
#include "playback/PlayEngine.h"
#include "app/PlaybackConnection.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"

namespace {

constexpr int kLoadCode = 23;
constexpr DWORD kDeckLockMs = 100;

class CPlayerRendering final : public IPlayerRendering {
 public:
  void ActivateFirstDeck() override {
    if (CPlaylistPlayer* player = GetPlaylistPlayer()) player->SetActiveDeck(0);
  }

  bool MeasureLoudness(CFileInfo& record) override {
    return CJorvoMain::IsCreated() && CJorvoMain::GetInstance()->ScanLoudness(record);
  }

  bool LoadIntoFirstDeck(CFileInfo& record, bool) override {
    CPlaylistPlayer* player = GetPlaylistPlayer();
    CJorvoSetup* deck = player != nullptr ? player->GetSetup(0) : nullptr;
    if (deck == nullptr || !CJorvoMain::IsCreated()) return false;
    if (deck->IsFileLoaded(record)) return true;
    if (deck->GetPlayState() != CMidiSong::eStopped) player->Stop(0, -1);
    CJorvoMain* main = CJorvoMain::GetInstance();
    CDeckLoadRequest request;
    request.reasonCode = kLoadCode;
    request.record = &record;
    request.setup = main->GetSetup(0);
    request.quiet = true;
    if (request.setup == nullptr || deck->Lock(kDeckLockMs) != WAIT_OBJECT_0) return false;
    const bool loaded = main->LoadIntoDeck(request);
    deck->Unlock();
    return loaded;
  }

  bool RenderFirstDeck(CConversionInfo& job, bool bypassEffects, bool autoLoudness) override {
    CPlaylistPlayer* player = GetPlaylistPlayer();
    CPlayEngine* engine = GetPlayEngine();
    CJorvoSetup* deck = player != nullptr ? player->GetSetup(0) : nullptr;
    if (deck == nullptr || engine == nullptr || !CJorvoMain::IsCreated()) return false;
    // The render must be alone on the engine and must not be heard: the
    // other deck stops and the engine leaves real time for it, unless the
    // caller has put it into its converting mode already.
    const bool ownMode = !engine->IsOffline();
    if (ownMode) {
      if (player->GetSetup(1)->GetPlayState() != CMidiSong::eStopped) player->Stop(1, -1);
      engine->SetOfflineMode(true);
    }
    // The render starts the deck from the beginning of its file: a paused
    // deck would resume where it stood, and one past its stop point would
    // not start at all (a stop keeps it fading).
    if (deck->GetPlayState() != CMidiSong::eStopped) player->Stop(0, -1);
    if (deck->GetPlayState() != CMidiSong::eStopped) deck->SetSongState(CMidiSong::eStopped);
    // A start the player still has in mind for a deck (the next title after
    // its pause) would otherwise start inside the render and be heard in
    // the file.
    for (int d = 0; d < 2; ++d) player->GetSetup(d)->SetStartRequest(CPlaylistPlayer::eRequestNone, 0);
    engine->SetMasterBypassOffline(bypassEffects);
    deck->SetGainFromFile(autoLoudness);
    const bool written = deck->RenderToFile(job);
    engine->SetMasterBypassOffline(false);
    deck->SetGainFromFile(CJorvoMain::GetInstance()->IsAutoLoudness());
    if (ownMode) engine->SetOfflineMode(false);
    return written;
  }
};

CPlayerRendering g_rendering;

}  // namespace

void InstallPlayerRendering() { conversion::SetPlayerRendering(&g_rendering); }

void RemovePlayerRendering() {
  if (conversion::GetPlayerRendering() == &g_rendering) conversion::SetPlayerRendering(nullptr);
}
