#include "app/PlaybackConnection.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <utility>

#include "appgui/PlaylistEntry.h"
#include "conversion/WebStreamFile.h"
#include "foundation/TimeFuncThread.h"
#include "mainwindow/GUIPlaylist.h"
#include "mainwindow/JorvoMain.h"
#include "app/PlaylistFilesConnection.h"
#include "app/PlayerRendering.h"
#include "app/BurnPlayback.h"
#include "playback/PlaylistLoader.h"
#include "media/FileInfo.h"
#include "platform/win32/kernel/Sync.h"
#include "playback/EffectSettingsStore.h"
#include "playback/EngineStreams.h"
#include "playback/JorvoSetup.h"
#include "playback/AudioBuffer.h"
#include "playback/PlayEngine.h"
#include "playback/PlayUnit.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"
#include "playback/PreviewPlayer.h"
#include "playback/SetupInfo.h"
#include "playback/SetupPlaylist.h"
#include "app/TransportConsolePlayer.h"

namespace {

constexpr int kCmdPlay = 6186;
constexpr int kCmdPrevious = 6559;
constexpr int kCmdNext = 6560;
constexpr DWORD kMidiStart = 0xFA, kMidiContinue = 0xFB, kMidiStop = 0xFC;
constexpr DWORD kControlChange = 0xB0, kCrossfaderController = 16;
constexpr int kCrossfaderCentre = 63;

// One deck of the player as the main controller sees it.
class CDeckLink final : public IJorvoDeck {
 public:
  CDeckLink(CPlaylistPlayer& player, int deck) : m_player(player), m_deck(deck) {}
  // A deck of its own beside the player's (the pre-listen deck): the
  // player's transport does not reach it.
  CDeckLink(CPlaylistPlayer& player, int deck, CJorvoSetup& own) : m_player(player), m_deck(deck), m_pOwn(&own) {}
  CJorvoSetup& Setup() { return m_pOwn != nullptr ? *m_pOwn : *m_player.GetSetup(m_deck); }

  int GetPlayState() override { return Setup().GetPlayState(); }
  bool HasContent() override { return Length() > 0; }
  bool IsBusy() override { return Setup().IsBusy(); }
  // Past its stop point the deck plays on while the cross-fader moves; a
  // render into a file moves no fader, the writing of an audio CD does.
  bool IsFading() override {
    CPlayEngine* engine = GetPlayEngine();
    return GetPlayState() == CMidiSong::ePlayingOn &&
           (engine == nullptr || !engine->IsOffline() || engine->GetWritingState() != 0);
  }
  bool HoldsVideo() override { return Setup().HasVideo(); }
  bool HoldsNetworkStream() override { return false; }
  OvOSAL::OvString GetSlotPath(int slot) override {
    CFileInfo f;
    CSetupInfo* c = Setup().GetContent();
    const bool has = c != nullptr && c->GetSlotFileInfo(slot, f);
    if (c != nullptr) c->Release();
    return has ? OvOSAL::OvString(static_cast<const wchar_t*>(f.GetPath())) : OvOSAL::OvString();
  }
  OvOSAL::OvString GetTitle() override {
    CSetupInfo* c = Setup().GetContent();
    OvOSAL::OvString title = c != nullptr ? c->GetTitle() : OvOSAL::OvString();
    if (c != nullptr) c->Release();
    return title;
  }
  bool GetFileInfo(CFileInfo& out) override {
    CSetupInfo* c = Setup().GetContent();
    const bool has = c != nullptr && Length() > 0 && c->GetSlotFileInfo(CJorvoSetup::kAudioTrack, out);
    if (c != nullptr) c->Release();
    return has;
  }
  int GetScanDirection() override { return m_nScan; }
  void SetScanDirection(int direction) override { m_nScan = direction; }
  LONGLONG GetLastScanStep() override { return m_nLastScan; }
  void SetLastScanStep(LONGLONG ms) override { m_nLastScan = ms; }
  void Jump(LONGLONG samples) override { Setup().SkipBy(samples); }
  void SetPosition(float percent) override { Setup().SetPositionPercent(percent); }
  void SetCrossfadeTime(int ms) override { Setup().SetPositionMs(unsigned(ms > 0 ? ms : 0)); }
  // The transport messages work the player; channel messages go to the
  // deck's MIDI processor. The cross-fader (controller 16) is the
  // controller's own fade step and goes to it at once: dropped while the
  // deck is being loaded, a fade's last step would leave the fader where
  // it was.
  void HandleMessage(DWORD message, LONGLONG position) override {
    if ((message & 0xF0) == kControlChange && ((message >> 8) & 0x7F) == kCrossfaderController) {
      if (CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->SetCrossfader(int((message >> 16) & 0x7F));
      return;
    }
    if ((message & 0xFF) >= 0x80 && (message & 0xFF) < 0xF0) {
      Setup().ProcessMidiMessage(message, position, GetPlayEngine(), true);
      return;
    }
    if (m_pOwn != nullptr) return;
    switch (message & 0xFF) {
      case kMidiStart: m_player.StartDeck(0, m_deck, position, 1, 0, 0); break;
      case kMidiContinue:
        if (GetPlayState() == CMidiSong::ePaused) m_player.TogglePause(m_deck);
        break;
      case kMidiStop: m_player.Stop(m_deck, position); break;
      default: break;
    }
  }
  bool IsFileLoaded(const CFileInfo& record) override { return Setup().IsFileLoaded(record); }
  void ClearPendingStart() override { Setup().SetStartRequest(0, 0); }
  bool HasPendingStart() override { return m_pOwn == nullptr && m_player.HasStartPending(m_deck); }
  // The deck's MIDI mapping is its processor's filter; the transport's
  // system messages are the controller's own and map to nothing.
  DWORD TranslateMidi(DWORD message) override {
    return (message & 0xFF) >= 0xF0 ? 0 : Setup().FilterMidiMessage(message);
  }
  void OnVideoNote(bool on, DWORD message, int track) override {
    if (on) Setup().OnVideoNoteOn(message, track, m_deck);
    else Setup().OnVideoNoteOff(message, track, m_deck);
  }
  bool DeferTagChange(CFileInfo&) override { return false; }
  void LetGoOfFiles() override { Setup().UnloadTracks(0, CSetupInfo::kTracks - 1); }
  void SetTempoChange(int percent) override { Setup().SetPitch(double(percent)); }
  bool LoadWithFirstLoader(CFileInfo& record, int reason) override { return Setup().LoadAudioFile(reason, record, 1); }
  // The video types the deck shows load through its video loading; the
  // others of the second loader's types as sound.
  bool LoadWithSecondLoader(CFileInfo& record) override {
    const UINT type = record.GetFileType();
    if (type == 6 || type == 16 || type == 23) return Setup().LoadFile(record);
    return Setup().LoadAudioFile(1, record, 1);
  }
  bool GetContentPictures(OvOSAL::OvString&, OvOSAL::OvString&) override { return false; }
  void SetSlotPath(int, const wchar_t*) override {}
  void SetPlaylistId(int id) override { m_nPlaylistId = id; }
  void ReloadSlotPicture(int, const CFileInfo&) override {}
  void SetSlotRecord(int, const CFileInfo&) override {}
  void ClearPictureSlots() override {}
  double GetPlaybackRate() override { return Setup().GetTempoFactor(); }
  void SetSyncPosition(LONGLONG, LONGLONG) override {}
  void SetLoudnessFlag(bool on) override { Setup().SetGainFromFile(on); }
  void ResetLoudnessGain() override { Setup().ResetGain(); }
  void ApplyLoudness(const CFileInfo&) override { Setup().ApplyFileGain(); }

 private:
  int64_t Length() {
    CSetupInfo* c = Setup().GetContent();
    const int64_t n = c != nullptr ? c->GetLength() : 0;
    if (c != nullptr) c->Release();
    return n;
  }

  CPlaylistPlayer& m_player;
  int m_deck;
  CJorvoSetup* m_pOwn = nullptr;
  int m_nScan = 0;
  LONGLONG m_nLastScan = 0;
  int m_nPlaylistId = 0;
};

// What the pre-listen player asks of the program: files load straight into
// its deck; a file of no playable type is not taken.
class CPreviewLink final : public IPreviewPlayerHost {
 public:
  bool RecogniseFileType(CFileInfo& file) override {
    const UINT type = file.GetFileType();
    return type != 0 && type != CFileInfo::eTypeUnknownExt && type != CFileInfo::eTypePlaylist &&
           type != CFileInfo::eTypeUrl;
  }
  bool LoadIntoSetup(CJorvoSetup& setup, CFileInfo& file, int reason) override {
    return setup.LoadAudioFile(reason, file, 1);
  }
  bool GetFocusedFile(int, CFileInfo&) override { return false; }
};

class CPlaybackLink final : public IJorvoPlayback,
                            public IEngineDeckAdvance,
                            public IPlaylistPlayerHost,
                            public ISetupPlaylistOwner {
 public:
  explicit CPlaybackLink(CPlayEngine& engine)
      : m_engine(engine), m_player(this), m_deck0(m_player, 0), m_deck1(m_player, 1) {}

  CPlaylistPlayer& Player() { return m_player; }
  CTransportConsolePlayer& Console() { return m_console; }

  // ---- IEngineDeckAdvance (the engine's fill) ----
  void AdvanceDecks(int frames) override {
    if (CJorvoMain* main = Main()) main->AdvanceDecks(frames, 0);
  }

  // ---- engine ----
  bool TakePendingPlayUnitValue(int&) override { return false; }
  void ApplyPlayUnitValue(int) override {}
  void SetPendingPlayUnitValue(int) override {}
  int GetFramesToWrite() override { return m_engine.GetFramesToWrite(false); }
  int GetRingBytes() override { return m_engine.GetBufferBytes(); }
  int GetWritePosition() override { return m_engine.GetRingWritePosition(); }
  void SetWritePosition(int) override {}
  void Render(int frames, int position, DWORD) override { m_engine.Render(frames, position, false); }
  void WritePlayUnits(int frames, int position) override {
    for (int u = 0; u < m_engine.GetPlayUnitCount(); ++u) m_engine.WriteUnit(u, position, frames);
  }
  bool IsWriteSuspended() override { return false; }
  bool IsSuspended() override { return false; }
  void RequestGuiMode(int) override {}
  bool IsOffline() override { return m_engine.IsOffline(); }
  LONGLONG GetClockMilliseconds() override { return m_engine.GetTime(); }
  LONGLONG GetSamplePosition() override { return m_engine.GetSamplePosition(); }
  void SetCrossfader(int position) override { m_engine.SetCrossfader(position); }
  void SetStartFlag(bool raised) override { m_engine.SetStartFlag(raised); }
  bool IsOutputOpen() override { return !m_engine.IsOutputClosed(); }
  bool OpenOutput() override { return m_engine.OpenOutput(); }
  bool IsCaptureReady() override { return true; }
  // Rendering without the sound card: the engine renders the decks into
  // the units' mix buffers, and unit 0's mix (after the master chain) is
  // the chunk. The engine lock keeps a clock tick from rendering between.
  void RenderChunk(BYTE* chunk, int bytes) override {
    if (chunk == nullptr || bytes <= 0) return;
    const int frames = bytes / 4;
    EnterCriticalSection(m_engine.GetEngineLock());
    m_engine.RenderOffline(frames * 4, false);
    CPlayUnit* unit = m_engine.GetPlayUnit(0);
    CAudioBuffer* mix = unit != nullptr ? unit->GetMixBuffer() : nullptr;
    if (mix != nullptr && int(mix->GetFrameCount()) >= frames)
      mix->Read16(reinterpret_cast<int16_t*>(chunk), 0, frames);
    else
      std::memset(chunk, 0, size_t(bytes));
    LeaveCriticalSection(m_engine.GetEngineLock());
  }

  // ---- players ----
  IJorvoDeck* GetDeck(int deck) override {
    return deck == 0 ? &m_deck0 : deck == 1 ? &m_deck1 : deck == CPreviewPlayer::kDeck ? &m_deck2 : nullptr;
  }
  int GetActiveDeck() override { return m_player.GetActiveDeck(); }
  void SetActiveDeck(int deck) override { m_player.SetActiveDeck(deck); }
  void AdvancePlayers(int frames) override {
    m_player.Poll(frames, m_nOwner.load());
    m_preview.Poll(frames);
  }
  int GetLoopMode() override { return m_player.GetRepeatMode(); }
  BOOL GetShuffle() override { return m_player.GetShuffle() ? TRUE : FALSE; }
  ISetupPlaylist* CreatePlaylist(CJorvoMain&, int, int id) override {
    auto* list = new CSetupPlaylist(this, id);
    list->AddReference();
    if (id == CJorvoMain::kMainPlaylist) list->SetAudioOnly(true);
    return static_cast<ISetupPlaylist*>(list);
  }
  void SetPlayerPlaylist(ISetupPlaylist* playlist) override {
    SetPlayerList(playlist != nullptr ? dynamic_cast<IPlaylist*>(playlist) : nullptr);
  }
  int GetPlayerPlaylistId() override {
    IPlaylist* list = m_player.GetPlaylist();
    return list != nullptr ? list->GetListId() : -1;
  }
  bool LoadEntry(int reason, CFileInfo& file, int deck, int flag, int code) override {
    CPlaylistEntry entry(&std::as_const(file), 0);
    return m_player.LoadEntry(reason, entry, deck, flag, 0, code);
  }
  bool StartDeck(int reason, int deck, LONGLONG position, int flag, int a, int b) override {
    return m_player.StartDeck(reason, deck, position, flag, a, b);
  }
  void Stop(int deck, LONGLONG position) override { m_player.Stop(deck, position); }
  void Pause(int deck) override { m_player.TogglePause(deck); }
  void SelectEntry(int deck, int index) override {
    if (auto* list = dynamic_cast<CSetupPlaylist*>(m_player.GetPlaylist())) {
      list->SetCurrentIndex(index, deck);
      m_player.EnsureDeckLoaded(deck);
    }
  }
  void PlayFrom(int deck, LONGLONG position) override { m_player.PlayDeck(m_nOwner.load(), deck, position, position == 0); }
  ISetupPlaylist* GetPlayerPlaylist() override {
    IPlaylist* list = m_player.GetPlaylist();
    return list != nullptr ? dynamic_cast<ISetupPlaylist*>(list) : nullptr;
  }
  int GetPlaylistId(ISetupPlaylist* playlist) override {
    IPlaylist* list = playlist != nullptr ? dynamic_cast<IPlaylist*>(playlist) : nullptr;
    return list != nullptr ? list->GetListId() : -1;
  }
  void SetPlaylistActiveDeck(ISetupPlaylist*, int deck) override { m_player.SetActiveDeck(deck); }
  void PreListen(CFileInfo& file, int playlistId) override { m_preview.PreviewFile(file, playlistId); }
  bool ReadEffectSettings(const wchar_t* path) override {
    IEffectSettingsStore* store = GetEffectSettingsStore();
    return store != nullptr && store->Read(path);
  }
  bool ApplyEffectSettings() override {
    IEffectSettingsStore* store = GetEffectSettingsStore();
    return store != nullptr && store->Apply(m_engine);
  }
  // The engine holds its effects in its master chain: taking the read
  // settings is applying them.
  void TakeEffectSettings() override {
    if (IEffectSettingsStore* store = GetEffectSettingsStore()) store->Apply(m_engine);
  }
  bool GetEngineEffectSettings() override {
    IEffectSettingsStore* store = GetEffectSettingsStore();
    return store != nullptr && store->TakeFromEngine(m_engine);
  }
  bool WriteEffectSettings(const wchar_t* path) override {
    IEffectSettingsStore* store = GetEffectSettingsStore();
    return store != nullptr && store->Write(path);
  }
  bool GetStream(int index, CStreamState& out) override {
    CEngineStreamRecord* r = m_engine.GetStreamRecord(index);
    if (r == nullptr) return false;
    EnterCriticalSection(m_engine.GetEngineLock());
    out.active = r->inUse;
    out.kind = r->object != nullptr ? static_cast<int>(r->object->kind) : 0;
    out.deck = r->object != nullptr ? r->object->setup : -1;
    out.frames = r->readPosition;
    LeaveCriticalSection(m_engine.GetEngineLock());
    return true;
  }
  OvOSAL::OvString GetCurrentEntryPath(int deck) override {
    auto* list = dynamic_cast<CSetupPlaylist*>(m_player.GetPlaylist());
    CFileInfo* record = list != nullptr ? list->GetEntryFileInfo(list->GetDeckIndex(deck)) : nullptr;
    return record != nullptr ? OvOSAL::OvString(static_cast<const wchar_t*>(record->GetPath())) : OvOSAL::OvString();
  }
  void ClearEntryPictureFlag(int) override {}
  int GetVideoEngineDeck() override { return -1; }
  bool IsVideoShowFlagSet() override { return false; }
  int GetVideoFollowedDeck() override { return -1; }

  bool RunTransport(int command, int deck) override {
    if (deck != 0 && deck != 1) deck = m_player.GetActiveDeck();
    CJorvoSetup* s = m_player.GetSetup(deck);
    switch (command) {
      case kCmdPlay: {
        const int state = s->GetPlayState();
        if (state == CMidiSong::ePlaying || state == CMidiSong::ePaused) {
          m_player.TogglePause(deck);
          return true;
        }
        EnsureList();
        return m_player.PlayDeck(m_nOwner.load(), deck, 0, true);
      }
      case kCmdNext:
      case kCmdPrevious: {
        // A station the active deck plays stays on the deck: its decoder
        // hears the step and moves within the station's time shift.
        if (CWebStreamFile::GetPlayingStreamFile() != nullptr) {
          m_player.PostSkipped(command == kCmdNext);
          return true;
        }
        IPlaylist* list = m_player.GetPlaylist();
        if (list == nullptr) return false;
        const bool playing = s->GetPlayState() != CMidiSong::eStopped;
        if (playing) StopAll();
        list->Step(deck, command == kCmdNext ? 1 : -1);
        m_player.PostSkipped(command == kCmdNext);
        return playing ? m_player.PlayDeck(m_nOwner.load(), deck, 0, true) : m_player.EnsureDeckLoaded(deck);
      }
      default:
        return false;
    }
  }
  bool PlayFocusedTitle(IPlaylist* list, int deck) override {
    if (list == nullptr || (deck != 0 && deck != 1)) return false;
    StopAll();
    SetPlayerList(list);
    // A new start plays the list afresh: earlier marks do not end it.
    list->Reset();
    if (!list->TakeSelection(deck)) return false;
    m_player.SetActiveDeck(deck);
    return m_player.PlayDeck(m_nOwner.load(), deck, 0, true);
  }

  // ---- IPlaylistPlayerHost ----
  int GetCrossfadeTime() override {
    CJorvoMain* main = Main();
    return main != nullptr ? main->GetCrossfadeTime() : 0;
  }
  bool IsCrossfadeOn() override { return GetCrossfadeTime() > 0; }
  bool LoadIntoSetup(CJorvoSetup& setup, CFileInfo& record, int reason) override {
    CJorvoMain* main = Main();
    IJorvoDeck* deck = &setup == m_player.GetSetup(0) ? static_cast<IJorvoDeck*>(&m_deck0) : &m_deck1;
    if (main == nullptr) return setup.LoadAudioFile(reason, record, 1);
    CDeckLoadRequest request;
    request.reasonCode = reason;
    request.record = &record;
    request.targetPlaylistId = GetPlayerPlaylistId();
    request.setup = deck;
    // Loads run on the player's threads too: no cursor, no redraw.
    request.quiet = true;
    return main->LoadIntoDeck(request);
  }
  // The controller moves the cross-fader by its fade timer. Without one
  // the fade never ends by itself: the title plays on to its end.
  bool StepCrossfade(int deck) override {
    CJorvoMain* main = Main();
    return main != nullptr && main->FollowCrossfade(deck) != 0;
  }
  // A fade left unfinished (its title ended first, or was stopped) must
  // not make the next one complete at once: the timer starts afresh.
  void BeginCrossfade(int) override {
    if (CJorvoMain* main = Main()) main->GetFadeTimer().Reset();
  }
  void CentreCrossfader() override { SendCrossfader(kCrossfaderCentre); }
  void SetOwnerKey(int key) override { m_nOwner = key; }
  int GetOwnerKey() override { return m_nOwner.load(); }

  // ---- ISetupPlaylistOwner ----
  bool IsDeckPlaying(int deck) override {
    CJorvoSetup* s = m_player.GetSetup(deck);
    return s != nullptr && s->GetPlayState() != CMidiSong::eStopped;
  }

 private:
  static CJorvoMain* Main() { return CJorvoMain::IsCreated() ? CJorvoMain::GetInstance() : nullptr; }
  // Controller 16 through the main window's MIDI entry, as the controller's
  // own fade step sends it (straight to the controller without a window).
  void SendCrossfader(int position) {
    CJorvoMain* main = Main();
    // Decks stopped while the player is taken from the controller move no
    // fader: nothing would route the message any more.
    if (main == nullptr || main->GetPlayback() != this) return;
    const DWORD message = kControlChange | (kCrossfaderController << 8) | (DWORD(position) << 16);
    if (IJorvoMainWindow* window = main->GetMainWindow())
      window->OnMidiData(CJorvoMain::kRouteInternal1, message, m_engine.GetSamplePosition());
    else
      main->SetCrossfader(position);
  }
  void SetPlayerList(IPlaylist* list) {
    if (CJorvoMain* main = Main()) m_player.SetPlayerLock(main->GetPlayerLock());
    m_player.SetPlaylist(list);
  }
  // Without a playlist the main playlist plays.
  void EnsureList() {
    if (m_player.GetPlaylist() != nullptr) return;
    if (CJorvoMain* main = Main(); main != nullptr && main->GetMainPlaylist() != nullptr)
      SetPlayerPlaylist(main->GetMainPlaylist());
  }
  void StopAll() {
    for (int deck = 0; deck < 2; ++deck)
      if (m_player.GetSetup(deck)->GetPlayState() != CMidiSong::eStopped) m_player.Stop(deck, -1);
  }

  CPlayEngine& m_engine;
  CPlaylistPlayer m_player;
  CDeckLink m_deck0, m_deck1;
  CPreviewLink m_previewHost;
  CPreviewPlayer m_preview{&m_previewHost};
  CDeckLink m_deck2{m_player, CPreviewPlayer::kDeck, *m_preview.GetSetup()};
  // The consoles' view of both players; it leaves them before they go.
  CTransportConsolePlayer m_console{m_player, &m_preview, &m_deck2};
  std::atomic<int> m_nOwner{0};
};

std::atomic<CPlaybackLink*> g_link{nullptr};

// The main controller as the decks ask it (a deck's MIDI start and fader,
// a deck rendered into a file).
class CMainPlayerHost final : public IPlayerHost {
 public:
  bool StartDeck(int deck, int64_t time) override {
    if (!CJorvoMain::IsCreated() || CJorvoMain::GetInstance()->GetPlayback() == nullptr) return false;
    CJorvoMain::GetInstance()->StartDeck(0, deck, time, 1, 0, 0);
    return true;
  }
  void SetCrossfader(int value) override {
    if (CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->SetCrossfader(value);
  }
  int RenderToBuffer(BYTE* buffer, int bytes, CRenderCounters& counters, IRenderWriter& writer) override {
    if (!CJorvoMain::IsCreated()) return bytes;
    return CJorvoMain::GetInstance()->RenderToBuffer(buffer, bytes, counters, writer);
  }
};
CMainPlayerHost g_host;
// The player clock ("TimeFuncThread") that ticks the engine while the
// player is connected.
CTimeFuncThread* g_clock = nullptr;

}  // namespace

void ConnectPlaylistPlayer(CPlayEngine* engine) {
  if (engine == nullptr || g_link.load() != nullptr) return;
  auto* link = new CPlaybackLink(*engine);
  link->Player().StartLoader();
  g_link.store(link);
  SetConnectedPlaylistPlayer(&link->Player());
  SetPlayerHost(&g_host);
  engine->SetDeckAdvance(link);
  CJorvoMain::GetInstance()->ConnectPlayback(link);
  InstallPlaylistLoader(link);
  CJorvoMain::GetInstance()->ConnectPlaylistFiles(InstallPlaylistFiles(link));
  if (auto clock = std::make_unique<CTimeFuncThread>(); clock->Start()) g_clock = clock.release();
  ConnectTransportConsole(&link->Console());
  InstallPlayerRendering();
  InstallBurnPlayback();
}

void DisconnectPlaylistPlayer() {
  // The clock first: no tick may reach the decks while they go. A clock
  // whose thread did not stop stays alive: that thread still uses it.
  if (g_clock != nullptr && g_clock->Stop() && g_clock->GetThread() == nullptr) delete g_clock;
  g_clock = nullptr;
  CPlaybackLink* link = g_link.exchange(nullptr);
  if (link == nullptr) return;
  SetConnectedPlaylistPlayer(nullptr);
  SetPlayerHost(nullptr);
  RemovePlayerRendering();
  RemoveBurnPlayback();
  ConnectTransportConsole(nullptr);
  RemovePlaylistLoader();
  if (CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->ConnectPlaylistFiles(nullptr);
  RemovePlaylistFiles();
  if (CJorvoMain::IsCreated() && CJorvoMain::GetInstance()->GetPlayback() == link)
    CJorvoMain::GetInstance()->ConnectPlayback(nullptr);
  if (CPlayEngine* engine = GetPlayEngine()) engine->SetDeckAdvance(nullptr);
  for (int deck = 0; deck < 2; ++deck) link->Player().Stop(deck, -1);
  delete link;
}
