#include "app/TransportConsolePlayer.h"

#include <algorithm>
#include <atomic>

#include "appgui/LevelMeter.h"
#include "playback/PlayEngine.h"
#include "playback/SetupInfo.h"
#include "webradio/streams/StreamDecoder.h"

namespace {

// What the consoles read for a play unit the engine does not have.
constexpr double kNoUnitDb = -100.0;

CPlayUnit* UnitOf(int unit) {
  CPlayEngine* engine = GetPlayEngine();
  return engine != nullptr ? engine->GetPlayUnit(unit) : nullptr;
}

}  // namespace

CTransportConsolePlayer::CTransportConsolePlayer(CPlaylistPlayer& player, CPreviewPlayer* preview,
                                                 IJorvoDeck* previewDeck)
    : m_player(player), m_pPreview(preview), m_pPreviewDeck(previewDeck) {
  m_player.AddListener(static_cast<IPlaylistPlayerListener*>(this));
  if (m_pPreview != nullptr) m_pPreview->AddListener(static_cast<IPreviewPlayerListener*>(this));
}

CTransportConsolePlayer::~CTransportConsolePlayer() {
  // Leaving waits for a walk of the players that is calling us.
  if (m_pPreview != nullptr) m_pPreview->RemoveListener(static_cast<IPreviewPlayerListener*>(this));
  m_player.RemoveListener(static_cast<IPlaylistPlayerListener*>(this));
}

// ---- listeners ------------------------------------------------------------------------------

void CTransportConsolePlayer::AddPlaylistPlayerListener(IConsolePlayerEvents* listener) {
  m_playerListeners.AddListener(listener);
}
void CTransportConsolePlayer::RemovePlaylistPlayerListener(IConsolePlayerEvents* listener) {
  m_playerListeners.RemoveListener(listener);
}
void CTransportConsolePlayer::AddPreviewListener(IConsolePreviewEvents* listener) {
  m_previewListeners.AddListener(listener);
}
void CTransportConsolePlayer::RemovePreviewListener(IConsolePreviewEvents* listener) {
  m_previewListeners.RemoveListener(listener);
}

template <class Call>
void CTransportConsolePlayer::ToPlayerListeners(Call&& call) {
  CListenerAccu<IConsolePlayerEvents>::CGuardedWalk walk(m_playerListeners);
  for (IConsolePlayerEvents* listener : walk) call(listener);
}

template <class Call>
void CTransportConsolePlayer::ToPreviewListeners(Call&& call) {
  CListenerAccu<IConsolePreviewEvents>::CGuardedWalk walk(m_previewListeners);
  for (IConsolePreviewEvents* listener : walk) call(listener);
}

// ---- the two-deck player's events (GUI thread) ----------------------------------------------

void CTransportConsolePlayer::OnDeckStartedGui(int deck) {
  ToPlayerListeners([&](IConsolePlayerEvents* l) { l->OnPlayerPlaying(deck); });
}

void CTransportConsolePlayer::OnDeckStoppedGui(int deck) {
  ToPlayerListeners([&](IConsolePlayerEvents* l) { l->OnPlayerStopped(deck); });
}

// The player tells a toggle; the deck's state says which way it went.
void CTransportConsolePlayer::OnDeckPauseToggledGui(int deck) {
  CJorvoSetup* setup = m_player.GetSetup(deck);
  const bool paused = setup != nullptr && setup->GetPlayState() == CMidiSong::ePaused;
  ToPlayerListeners([&](IConsolePlayerEvents* l) {
    if (paused)
      l->OnPlayerPaused(deck);
    else
      l->OnPlayerPlaying(deck);
  });
}

// A deck that plays a station through its time shift is where the time
// shift reads, not how long the deck has played.
void CTransportConsolePlayer::OnDeckPosition(int deck, int64_t frames) {
  LONGLONG position = frames;
  TimeShiftOf(deck, &position, nullptr);
  ToPlayerListeners([&](IConsolePlayerEvents* l) { l->OnPlayerPosition(deck, position); });
}

// A skip moved the playing decks on: the next position is a new title's.
void CTransportConsolePlayer::OnSkippedForward() {
  ToPlayerListeners([&](IConsolePlayerEvents* l) { l->OnPlayerPositionResetAll(); });
}
void CTransportConsolePlayer::OnSkippedBackward() {
  ToPlayerListeners([&](IConsolePlayerEvents* l) { l->OnPlayerPositionResetAll(); });
}

// A new title in the deck: its position starts anew and its length changed.
void CTransportConsolePlayer::OnDeckLoaded(CPlaylistPlayer*, int deck) {
  ToPlayerListeners([&](IConsolePlayerEvents* l) {
    l->OnPlayerPositionReset(deck);
    l->OnPlayerRangeChanged(deck);
  });
}

// ---- the pre-listen player's events (GUI thread) --------------------------------------------

void CTransportConsolePlayer::OnPreviewStateChanged(CPreviewPlayer*) {
  ToPreviewListeners([&](IConsolePreviewEvents* l) { l->OnPreviewState(m_pPreviewDeck); });
}

void CTransportConsolePlayer::OnPreviewPosition(CPreviewPlayer*, int64_t frames) {
  ToPreviewListeners([&](IConsolePreviewEvents* l) { l->OnPreviewPosition(m_pPreviewDeck, frames); });
}

// ---- queries --------------------------------------------------------------------------------

CJorvoSetup* CTransportConsolePlayer::SetupOf(int deck) {
  if (deck == CPreviewPlayer::kDeck) return m_pPreview != nullptr ? m_pPreview->GetSetup() : nullptr;
  return m_player.GetSetup(deck);
}

int CTransportConsolePlayer::GetActiveDeck() {
  const int deck = m_player.GetActiveDeck();
  return m_player.GetSetup(deck) != nullptr ? deck : -1;
}

LONGLONG CTransportConsolePlayer::GetTitleLength(int deck) {
  // A station played through its time shift is as long as the time shift.
  LONGLONG timeShift = 0;
  if (TimeShiftOf(deck, nullptr, &timeShift)) return timeShift;
  CJorvoSetup* setup = SetupOf(deck);
  CSetupInfo* content = setup != nullptr ? setup->GetContent() : nullptr;
  if (content == nullptr) return 0;
  const int64_t length = content->HasAudioTrackFile() ? content->GetLength() : 0;
  content->Release();
  return length > 0 ? length : 0;
}

LONGLONG CTransportConsolePlayer::GetArrangementLength(int deck) {
  CJorvoSetup* setup = SetupOf(deck);
  CSetupInfo* content = setup != nullptr ? setup->GetContent() : nullptr;
  if (content == nullptr) return 0;
  const int64_t length = content->GetEndPosition() - content->GetStartPosition();
  content->Release();
  return length > 0 ? length : 0;
}

int CTransportConsolePlayer::GetLoopMode() { return m_player.GetRepeatMode(); }

void CTransportConsolePlayer::SetLoopMode(int mode) {
  if (mode >= 0 && mode <= 2) m_player.SetRepeatMode(mode);
}

bool CTransportConsolePlayer::GetShuffle() { return m_player.GetShuffle() != 0; }
void CTransportConsolePlayer::SetShuffle(bool on) { m_player.SetShuffle(on ? 1 : 0); }

float CTransportConsolePlayer::GetPlayUnitVolume(int unit) {
  CPlayUnit* u = UnitOf(unit);
  return u != nullptr ? static_cast<float>(std::clamp(u->GetVolumeFactor(), 0.0, 1.0)) : 0.0f;
}

double CTransportConsolePlayer::GetPlayUnitVolumeDb(int unit) {
  CPlayUnit* u = UnitOf(unit);
  return u != nullptr ? std::max(u->GetVolumeDirectDb(), kNoUnitDb) : kNoUnitDb;
}

bool CTransportConsolePlayer::IsOfflineRendering() {
  CPlayEngine* engine = GetPlayEngine();
  return engine != nullptr && engine->IsOffline();
}

float CTransportConsolePlayer::GetOutputPeak() {
  CPlayEngine* engine = GetPlayEngine();
  CPeakmeterData* meter = engine != nullptr ? engine->GetOutputMeter() : nullptr;
  // The engine stamps its levels with its own clock (milliseconds), not
  // with a sample position: what is due by that clock is what plays now.
  return meter != nullptr ? static_cast<float>(meter->GetPeak(engine->GetTime())) : 0.0f;
}

// ---- the time shift of a station a deck plays --------------------------------------------

std::wstring CTransportConsolePlayer::StationOf(int deck) {
  CJorvoSetup* setup = SetupOf(deck);
  CSetupInfo* content = setup != nullptr ? setup->GetContent() : nullptr;
  if (content == nullptr) return {};
  std::wstring address;
  if (content->GetOwnFileType() == CFileInfo::eTypeRadio) address = static_cast<const wchar_t*>(content->GetOwnPath());
  content->Release();
  return address;
}

bool CTransportConsolePlayer::TimeShiftOf(int deck, LONGLONG* position, LONGLONG* length) {
  const std::wstring address = StationOf(deck);
  int64_t read = 0, samples = 0;
  if (address.empty() || !GetPlayerTimeShiftPosition(address, &read, &samples)) return false;
  if (position != nullptr) *position = read;
  if (length != nullptr) *length = samples;
  return true;
}

bool CTransportConsolePlayer::HasTimeShiftBuffer(int deck) { return TimeShiftOf(deck, nullptr, nullptr); }

void CTransportConsolePlayer::SetTimeShiftPosition(int deck, float percent) {
  const std::wstring address = StationOf(deck);
  if (!address.empty()) SeekPlayerTimeShift(address, std::clamp(double(percent), 0.0, 100.0));
}

// ---- the program's connection ---------------------------------------------------------------

namespace {
std::atomic<TransportConsoleConnector> g_connector{nullptr};
}  // namespace

void SetTransportConsoleConnector(TransportConsoleConnector connector) { g_connector.store(connector); }

void ConnectTransportConsole(ITransportConsolePlayer* player) {
  if (TransportConsoleConnector connect = g_connector.load()) connect(player);
}
