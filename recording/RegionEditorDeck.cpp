#include "recording/RegionEditorDeck.h"

#include "playback/JorvoSetup.h"
#include "playback/MidiSong.h"
#include "playback/PlayEngine.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"
#include "playback/SetupInfo.h"

namespace {

// The deck starts this many samples after the engine's current output
// sample, so that its first block is not already due.
constexpr int64_t kStartLead = 441;

}  // namespace

int64_t CRegionEditorDeck::GetPlayStartSamples() {
  CSetupInfo* content = m_deck.GetContent();
  if (content == nullptr) return 0;
  const int64_t start = content->HasAudioTrackFile() ? content->GetStartPosition() : 0;
  content->Release();
  return start;
}

int64_t CRegionEditorDeck::GetPlayEndSamples() {
  CSetupInfo* content = m_deck.GetContent();
  if (content == nullptr) return 0xFFFFFFFF;
  const int64_t end = content->HasAudioTrackFile() ? content->GetEndPosition() : 0xFFFFFFFF;
  content->Release();
  return end;
}

void CRegionEditorDeck::SetPlayStart(int64_t samples) { m_deck.SetPlayStart(samples); }
void CRegionEditorDeck::SetPlayEnd(int64_t samples) { m_deck.SetPlayEnd(samples); }

bool CRegionEditorDeck::PlayRange() {
  CPlayEngine* engine = GetPlayEngine();
  if (engine == nullptr) return false;
  m_deck.SetPositionMs(0);
  DetachPlaylist();
  return m_deck.PlayFrom(engine->GetSamplePosition() + kStartLead, 1, 0);
}

void CRegionEditorDeck::DetachPlaylist() {
  if (CPlaylistPlayer* player = GetPlaylistPlayer()) player->SetPlaylist(nullptr);
}

int64_t CRegionEditorDeck::GetCurrentPosition() { return m_deck.GetPlayPosition(); }
int CRegionEditorDeck::GetPlayState() { return m_deck.GetPlayState(); }
void CRegionEditorDeck::SeekRelative(int64_t samples) { m_deck.SeekRelative(samples); }

void CRegionEditorDeck::StopPlayingSetups() {
  if (m_deck.GetPlayState() == CMidiSong::eStopped) return;
  // A song past its stop point only plays on towards its end (the player
  // fades it out there): it is ended first, so that the stop stops it.
  const int state = m_deck.GetPlayState();
  if (state == CMidiSong::eStopPoint || state == CMidiSong::ePlayingOn) m_deck.SetSongState(CMidiSong::eEnd);
  m_deck.Stop(-1);
}

// Past the play end the song only plays on towards its file's end: the
// range is over.
bool CRegionEditorDeck::IsNothingPlaying() {
  const int state = m_deck.GetPlayState();
  return state != CMidiSong::ePlaying && state != CMidiSong::ePaused;
}

void CRegionEditorDeck::StopAllPlayers() {
  StopPlayingSetups();
  m_deck.UnloadTracks(0, CSetupInfo::kTracks - 1);
}
