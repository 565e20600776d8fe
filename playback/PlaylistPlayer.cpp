#include "playback/PlaylistPlayer.h"

#include <algorithm>
#include <cstdlib>

#include "appgui/PlaylistEntry.h"
#include "appgui/PlayerPlaylist.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/kernel/Wait.h"
#include "playback/PlayEngine.h"
#include "playback/SetupInfo.h"

namespace {

constexpr int kLoadCode = 23;
constexpr int kPrepareMs = 5000;
constexpr int kPlayEntryMs = 2000;
constexpr int kLoadLeadMs = 10000;
constexpr DWORD kDeckLockMs = 100;

// One play request at a time, whoever asks.
std::atomic<bool> g_playInProgress{false};

CRITICAL_SECTION* MakeLock() {
  auto* lock = new CRITICAL_SECTION;
  InitializeCriticalSection(lock);
  return lock;
}


// Clears the in-progress flag however the request ends.
struct CPlayRequestMark {
  ~CPlayRequestMark() { g_playInProgress.store(false); }
};

}  // namespace

CRITICAL_SECTION* CPlaylistPlayer::GetStartLock() {
  static CRITICAL_SECTION* lock = MakeLock();
  return lock;
}

CRITICAL_SECTION* CPlaylistPlayer::GetPlayerLock() {
  static CRITICAL_SECTION* lock = MakeLock();
  return lock;
}

CPlaylistPlayer::CPlaylistPlayer(IPlaylistPlayerHost* host) : m_pHost(host) {
  for (int deck = 0; deck < 2; ++deck) {
    m_decks[deck] = std::make_unique<CJorvoSetup>();
    m_decks[deck]->Init(deck, 2);
    m_decks[deck]->AddListener(this);
  }
  m_pLoader = std::make_unique<CSetupLoadThread>(static_cast<ISetupLoadTarget*>(this));
  m_hLoadDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

CPlaylistPlayer::~CPlaylistPlayer() {
  StopLoader();
  for (auto& deck : m_decks) deck->RemoveListener(this);
  if (m_pPlaylist != nullptr) m_pPlaylist->Release();
  m_pPlaylist = nullptr;
  if (m_hLoadDone != nullptr) CloseHandle(m_hLoadDone);
}

bool CPlaylistPlayer::StartLoader() { return m_pLoader->IsRunning() || m_pLoader->Start(true); }

void CPlaylistPlayer::StopLoader() {
  if (m_pLoader && m_pLoader->IsRunning()) m_pLoader->Stop();
}

// ---- playlist and modes --------------------------------------------------------

void CPlaylistPlayer::SetPlaylist(IPlaylist* playlist) {
  if (playlist != nullptr) playlist->AddRef();
  IPlaylist* old = nullptr;
  {
    CCriticalSectionHold hold(*(m_pPlayerLock != nullptr ? m_pPlayerLock : GetPlayerLock()));
    old = m_pPlaylist;
    m_pPlaylist = playlist;
  }
  if (playlist != nullptr) {
    playlist->SetRepeatMode(m_nRepeat);
    playlist->SetShuffle(m_nShuffle);
  }
  // Released outside the lock: the last reference may take a list window.
  if (old != nullptr) old->Release();
}

void CPlaylistPlayer::SetRepeatMode(int mode) {
  m_nRepeat = mode;
  if (m_pPlaylist != nullptr) m_pPlaylist->SetRepeatMode(mode);
}

int CPlaylistPlayer::RepeatModeForButton(int index) {
  switch (index) {
    case 0: return 2;
    case 1: return 0;
    case 2: return 1;
    default: return index;
  }
}

void CPlaylistPlayer::SetShuffle(int on) {
  m_nShuffle = on;
  if (m_pPlaylist != nullptr) m_pPlaylist->SetShuffle(on);
}

// ---- decks -------------------------------------------------------------------------

CJorvoSetup* CPlaylistPlayer::GetSetup(int deck) { return deck == 0 || deck == 1 ? m_decks[deck].get() : nullptr; }

// The active deck is one atomic value: a start (under the start lock) sets
// it, and taking the player lock there would reverse the fill's order.
CJorvoSetup* CPlaylistPlayer::GetActiveSetup() { return GetSetup(m_nActive.load()); }

int CPlaylistPlayer::GetActiveDeck() { return m_nActive.load(); }

void CPlaylistPlayer::SetActiveDeck(int deck) {
  if (deck != 0 && deck != 1) return;
  m_nActive = deck;
}

void CPlaylistPlayer::SetPlayerLock(CRITICAL_SECTION* lock) { m_pPlayerLock = lock; }

int CPlaylistPlayer::DeckOf(CJorvoSetup* setup) const {
  for (int deck = 0; deck < 2; ++deck)
    if (m_decks[deck].get() == setup) return deck;
  return -1;
}

CPlaylistPlayer::Request CPlaylistPlayer::GetRequest(int deck) {
  Request r;
  CJorvoSetup* s = GetSetup(deck);
  if (s == nullptr) return r;
  CSetupInfo* c = s->GetContent();
  if (c == nullptr) return r;
  r.reason = c->Get<int32_t>(CSetupInfo::kStartReason);
  r.countdown = c->Get<int64_t>(CSetupInfo::kStartPosition);
  r.setAt = c->Get<int64_t>(CSetupInfo::kStartEngineTime);
  c->Release();
  return r;
}

bool CPlaylistPlayer::Plays(int deck) {
  CJorvoSetup* s = GetSetup(deck);
  return s != nullptr && s->GetPlayState() != CMidiSong::eStopped;
}

bool CPlaylistPlayer::IsFree(int deck) {
  CJorvoSetup* s = GetSetup(deck);
  return s != nullptr && !s->IsBusy() && s->GetPlayState() == CMidiSong::eStopped;
}

bool CPlaylistPlayer::IsWriting() {
  CPlayEngine* engine = GetPlayEngine();
  return engine != nullptr && engine->GetWritingState() != 0;
}

bool CPlaylistPlayer::HasStartPending(int deck) {
  const int reason = GetRequest(deck).reason;
  return reason == eRequestStart || reason == eRequestStartLoaded || reason == eRequestPlayEntry;
}

bool CPlaylistPlayer::MayFollowWithCrossfade(UINT type) {
  // While an audio CD is written every title follows at the stop point of
  // the one before (without a cross-fade time that is its very end): the
  // disc has no gaps but those of the titles themselves.
  if (m_pHost == nullptr || (!m_pHost->IsCrossfadeOn() && !IsWriting())) return false;
  switch (type) {
    case 6: case 11: case 12: case 13: case 15: case 16: case 17: case 20: case 21: case 22: case 23: case 27:
    case 35: case 36: case 37:
      return false;
    default:
      return true;
  }
}

bool CPlaylistPlayer::EntryMayCrossfade(CPlaylistEntry& entry) {
  CFileInfo* record = entry.GetFileInfo(true);
  return record != nullptr && MayFollowWithCrossfade(record->GetFileType());
}

// ---- transport -----------------------------------------------------------------------

bool CPlaylistPlayer::PlayDeck(int owner, int deck, int64_t start, bool fromEnginePosition) {
  CJorvoSetup* s = GetSetup(deck);
  CPlayEngine* engine = GetPlayEngine();
  if (s == nullptr || engine == nullptr || s->IsBusy()) return false;
  if (g_playInProgress.load()) return false;
  engine->SetStartFlag(true);
  if (engine->IsOutputClosed() && !engine->OpenOutput()) {
    engine->SetStartFlag(false);
    return false;
  }
  if (g_playInProgress.exchange(true)) return false;
  CPlayRequestMark mark;
  IPlaylist* playlist = m_pPlaylist;
  if (playlist == nullptr) return false;
  CPlaylistEntry entry;
  if (!playlist->GetEntry(entry, deck)) return false;
  CFileInfo* record = entry.GetFileInfo(true);
  if (record == nullptr) return false;
  if (!s->IsFileLoaded(*record)) {
    const int state = s->GetPlayState();
    if (state == CMidiSong::ePaused) s->Stop(-1);
    if (state == CMidiSong::eStopped || state == CMidiSong::ePaused)
      if (!LoadEntry(owner, entry, deck, 1, 0, kLoadCode)) return false;
  }
  const int other = deck == 0 ? 1 : 0;
  CJorvoSetup* o = GetSetup(other);
  bool started = false;
  CCriticalSectionHold hold(*GetStartLock());
  if (s->IsBusy()) {
    // The background load starts the deck when it is done.
    s->SetStartRequest(eRequestStart, 0);
    if (IsFree(other)) playlist->TakeNextOfOtherDeck(other);
    return false;
  }
  if (fromEnginePosition) start = engine->GetSamplePosition();
  s->SetStartRequest(eRequestNone, 0);
  started = StartDeck(owner, deck, start, 1, 0, 0);
  if (IsFree(other) && playlist->TakeNextOfOtherDeck(other)) {
    CPlaylistEntry next;
    if (playlist->GetEntry(next, other)) {
      if (EntryMayCrossfade(next)) {
        o->SetStartRequest(eRequestPrepare, engine->IsOffline() ? 0 : int64_t(kPrepareMs) * kFramesPerMs);
        s->SetPositionMs(unsigned(m_pHost != nullptr ? m_pHost->GetCrossfadeTime() : 0));
      } else {
        if (m_pHost != nullptr) m_pHost->NotifyNoCrossfade(other);
        s->SetPositionMs(0);
      }
    }
  }
  return started;
}

bool CPlaylistPlayer::StartDeck(int owner, int deck, int64_t position, int, int, int) {
  CJorvoSetup* s = GetSetup(deck);
  CPlayEngine* engine = GetPlayEngine();
  if (s == nullptr || engine == nullptr) return false;
  if (m_pHost != nullptr) m_pHost->SetOwnerKey(owner);
  if (engine->IsOutputClosed() && !engine->OpenOutput()) return false;
  bool started = false;
  bool becameActive = false;
  {
    CCriticalSectionHold hold(*GetStartLock());
    s->SetPause(0);
    const int state = s->GetPlayState();
    // An empty deck is not started: its song would only report its end.
    CSetupInfo* c = s->GetContent();
    const bool hasContent = c != nullptr && c->GetLength() > 0;
    if (c != nullptr) c->Release();
    switch (state) {
      case CMidiSong::eStopped:
        if (hasContent) {
          becameActive = true;
          started = s->PlayFrom(position, 0, 0);
        }
        break;
      case CMidiSong::ePlaying:
        s->Stop(position);
        started = hasContent && s->PlayFrom(position, 0, 0);
        break;
      case CMidiSong::ePaused:
        s->TogglePause();
        started = true;
        break;
      default:
        break;
    }
  }
  if (becameActive && started) SetActiveDeck(deck);
  if (!started) return false;
  if (m_pPlaylist != nullptr) m_pPlaylist->OnTitleStarted(deck);
  RecordPosition(deck, s->GetPlayPosition());
  Fire(&IPlaylistPlayerListener::OnDeckStarted, deck);
  Post(eEvStarted, deck);
  return true;
}

void CPlaylistPlayer::Stop(int deck, int64_t position) {
  CJorvoSetup* s = GetSetup(deck);
  if (s == nullptr) return;
  int64_t at = 0;
  {
    CCriticalSectionHold hold(*GetStartLock());
    s->Stop(position);
    at = s->GetPlayPosition();
  }
  if (m_pPlaylist != nullptr) m_pPlaylist->OnStopped();
  // After a cross-fade the fader stands on the side of the deck that went
  // on; once nothing plays it is centred again.
  if (m_pHost != nullptr && !Plays(0) && !Plays(1)) m_pHost->CentreCrossfader();
  RecordPosition(deck, at);
  Fire(&IPlaylistPlayerListener::OnDeckStopped, deck);
  Post(eEvStopped, deck);
}

void CPlaylistPlayer::TogglePause(int deck) {
  CJorvoSetup* s = GetSetup(deck);
  if (s == nullptr) return;
  s->TogglePause();
  Fire(&IPlaylistPlayerListener::OnDeckPauseToggled, deck);
  Post(eEvPause, deck);
}

bool CPlaylistPlayer::LoadNow(CJorvoSetup& setup, CFileInfo& record, int reason) {
  if (m_pHost != nullptr) return m_pHost->LoadIntoSetup(setup, record, reason);
  return setup.LoadAudioFile(reason, record, 1);
}

bool CPlaylistPlayer::LoadIntoSetup(CJorvoSetup* setup, CFileInfo& file, int reason, const int64_t*) {
  return setup != nullptr && LoadNow(*setup, file, reason);
}

bool CPlaylistPlayer::LoadEntry(int, CPlaylistEntry& entry, int deck, int, int, int loadCode) {
  CJorvoSetup* s = GetSetup(deck);
  if (s == nullptr) return false;
  if (GetRequest(deck).reason == eRequestPrepare) s->SetStartRequest(eRequestNone, 0);
  CFileInfo* record = entry.GetFileInfo(true);
  if (record == nullptr) return false;
  if (s->IsFileLoaded(*record) && record->GetMediaClass() != CFileInfo::eMediaVideo) return true;
  if (!media_detail::COrvelFM::GetInstance().UpdateFileType(*record)) return false;
  CPlayEngine* engine = GetPlayEngine();
  bool plays = false;
  for (auto& d : m_decks) {
    const int state = d->GetPlayState();
    if (state != CMidiSong::eStopped && state != CMidiSong::ePaused) plays = true;
  }
  if (!plays || (engine != nullptr && engine->IsOffline()) || !StartLoader()) {
    if (s->Lock(kDeckLockMs) != WAIT_OBJECT_0) return false;
    const bool loaded = LoadNow(*s, *record, loadCode);
    s->Unlock();
    Post(eEvLoaded, deck);
    RecordPosition(deck, s->GetPlayPosition());
    return loaded;
  }
  // While a deck sounds the load runs on the loader thread; the next poll
  // picks up its end.
  if (!s->TryLock(kDeckLockMs)) return false;
  s->SetBusy(true);
  s->SetPitch(0.0);
  m_nPendingLoadDeck = deck;
  m_pLoader->PostLoad(loadCode, *record, deck, m_hLoadDone);
  return true;
}

// Whether the deck can play its playlist entry and holds it. A deck that
// still holds an earlier title (the next one was not loaded in time, or
// not at all without a cross-fade) must not start it at the stop point of
// the other deck: the playlist's own end-of-song handling loads and plays
// the right title.
bool CPlaylistPlayer::HoldsEntry(int deck) {
  IPlaylist* playlist = m_pPlaylist;
  CJorvoSetup* s = GetSetup(deck);
  if (playlist == nullptr || s == nullptr || !playlist->HasTitle(deck)) return false;
  CPlaylistEntry entry;
  if (!playlist->GetEntry(entry, deck)) return false;
  CFileInfo* record = entry.GetFileInfo(true);
  return record != nullptr && s->IsFileLoaded(*record);
}

bool CPlaylistPlayer::EnsureDeckLoaded(int deck) {
  IPlaylist* playlist = m_pPlaylist;
  CJorvoSetup* s = GetSetup(deck);
  if (playlist == nullptr || s == nullptr) return false;
  CPlaylistEntry entry;
  if (playlist->HasTitle(deck) && playlist->GetEntry(entry, deck)) {
    CFileInfo* record = entry.GetFileInfo(true);
    if (record == nullptr) return false;
    if (record->GetFileType() == CFileInfo::eTypePicture) return true;
    if (s->IsFileLoaded(*record) && record->GetMediaClass() != CFileInfo::eMediaVideo) return true;
    if (s->GetPlayState() != CMidiSong::eStopped) s->Stop(-1);
    return LoadEntry(m_pHost != nullptr ? m_pHost->GetOwnerKey() : 0, entry, deck, 0, 0, kLoadCode);
  }
  return playlist->IsKind(CFileInfo::eMediaPicture) && !playlist->IsKind(CFileInfo::eMediaAudio) &&
         !playlist->IsKind(CFileInfo::eMediaVideo);
}

void CPlaylistPlayer::OnDeckFinished(int deck, int64_t position) {
  CJorvoSetup* s = GetSetup(deck);
  CPlayEngine* engine = GetPlayEngine();
  if (s == nullptr) return;
  // A deck that is being loaded is left for the next poll.
  if (s->IsBusy()) return;
  Stop(deck, position);
  IPlaylist* playlist = m_pPlaylist;
  const int other = deck == 0 ? 1 : 0;
  const bool offline = engine != nullptr && engine->IsOffline();
  const bool writing = IsWriting();
  if (playlist != nullptr && !(offline && !writing && (engine == nullptr || !engine->GetStartFlag()))) {
    CPlaylistEntry entry;
    if (IsFree(other)) {
      if (playlist->HasTitle(other) && playlist->GetEntry(entry, other)) {
        if (EntryMayCrossfade(entry)) {
          PlayDeck(m_pHost != nullptr ? m_pHost->GetOwnerKey() : 0, other, 0, true);
        } else {
          GetSetup(other)->SetStartRequest(eRequestPlayEntry, writing ? 0 : int64_t(kPlayEntryMs) * kFramesPerMs);
          s->SetPositionMs(0);
        }
      }
    } else if (playlist->TakeNextOfOtherDeck(deck) && playlist->GetEntry(entry, deck) && EntryMayCrossfade(entry)) {
      s->SetStartRequest(eRequestPrepare, offline ? 0 : int64_t(kPrepareMs) * kFramesPerMs);
    }
  }
}

int64_t CPlaylistPlayer::Poll(int frames, int owner) {
  CPlayEngine* engine = GetPlayEngine();
  if (engine == nullptr) return 0;
  TakeFinishedLoad();
  const int64_t now = engine->GetSamplePosition();
  const int64_t target = now + frames;
  for (int deck = 0; deck < 2; ++deck) {
    if (AnswerStartRequest(deck, owner, now, target)) continue;
    AdvanceDeck(deck, owner, *engine, frames, now, target);
  }
  return now;
}

void CPlaylistPlayer::TakeFinishedLoad() {
  if (WaitForSingleObject(m_hLoadDone, 0) != WAIT_OBJECT_0) return;
  const int deck = m_nPendingLoadDeck.load();
  if (CJorvoSetup* s = GetSetup(deck)) {
    Post(eEvLoaded, deck);
    RecordPosition(deck, s->GetPlayPosition());
    if (GetRequest(deck).reason == eRequestStartLoaded) s->SetStartRequest(eRequestStart, 0);
  }
}

bool CPlaylistPlayer::AnswerStartRequest(int deck, int owner, int64_t now, int64_t target) {
  CJorvoSetup* s = GetSetup(deck);
  const int other = deck == 0 ? 1 : 0;
  CJorvoSetup* o = GetSetup(other);
  const Request r = GetRequest(deck);
  const int64_t remaining = r.countdown - (now - r.setAt);
  switch (r.reason) {
    case eRequestPrepare: {
      s->SetStartRequest(eRequestPrepare, remaining);
      const int crossfadeMs = m_pHost != nullptr ? m_pHost->GetCrossfadeTime() : 0;
      CSetupInfo* c = o->GetContent();
      const int64_t left = c != nullptr ? c->GetEndPosition() - o->GetPlayPosition() : 0;
      if (c != nullptr) c->Release();
      if (left <= int64_t(crossfadeMs + kLoadLeadMs) * kFramesPerMs) {
        s->SetStartRequest(eRequestNone, 0);
        if (o->GetPlayState() != CMidiSong::eStopped && m_pPlaylist != nullptr && m_pPlaylist->TakeNextOfOtherDeck(deck))
          EnsureDeckLoaded(deck);
      }
      return true;
    }
    case eRequestStart:
      s->SetStartRequest(eRequestStart, remaining);
      if (now + remaining <= target) {
        s->SetStartRequest(eRequestNone, 0);
        if (!s->IsBusy())
          StartDeck(owner, deck, now + remaining, 1, 0, 0);
        else
          s->SetStartRequest(eRequestStart, 0);
      }
      return true;
    case eRequestPlayEntry:
      s->SetStartRequest(eRequestPlayEntry, remaining);
      if (now + remaining <= target) {
        s->SetStartRequest(eRequestNone, 0);
        if (EnsureDeckLoaded(deck)) PlayDeck(owner, deck, now + std::max<int64_t>(remaining, 0), false);
        s->SetStartRequest(eRequestNone, 0);
      }
      return true;
    case eRequestStopPoint:
      if (!o->IsBusy()) {
        s->SetStartRequest(eRequestNone, 0);
        s->SetSongState(CMidiSong::eStopPoint);
      }
      return true;
    default:
      return false;
  }
}

void CPlaylistPlayer::AdvanceDeck(int deck, int owner, CPlayEngine& engine, int frames, int64_t now,
                                  int64_t target) {
  CJorvoSetup* s = GetSetup(deck);
  const int other = deck == 0 ? 1 : 0;
  CJorvoSetup* o = GetSetup(other);
  int state = s->GetPlayState();
  bool ticked = false;
  if (state == CMidiSong::ePlaying) {
    ticked = true;
    engine.SetStartFlag(true);
    if (engine.IsOutputClosed()) engine.OpenOutput();
    s->Tick(nullptr, &engine, frames);
    engine.SetStartFlag(false);
    RecordPosition(deck, s->GetPlayPosition());
    // A stop point passed in this block is answered in it: the other deck
    // starts at the very sample (target - overshoot lies in this block).
    state = s->GetPlayState();
    // Without a cross-fade time the stop point is the song's end, and one
    // tick passes both: while a disc is written the other deck starts at
    // the very sample after the last one, as at a stop point.
    if (state == CMidiSong::eEnd && IsWriting() && GetRequest(other).reason != eRequestPrepare && !o->IsBusy() &&
        o->GetPlayState() == CMidiSong::eStopped && HoldsEntry(other))
      StartDeck(owner, other, target - s->GetOvershoot(), 1, 0, 0);
    if (state != CMidiSong::eStopPoint) return;
  }
  switch (state) {
    case CMidiSong::eStopPoint:
      // A render into a file plays one title: nothing follows it unless
      // a start was asked for.
      if (GetRequest(other).reason != eRequestPrepare && !o->IsBusy() &&
          !(engine.IsOffline() && !engine.GetStartFlag() && engine.GetWritingState() == 0) && HoldsEntry(other))
        StartDeck(owner, other, target - s->GetOvershoot(), 1, 0, 0);
      s->SetSongState(CMidiSong::ePlayingOn);
      if (m_pHost != nullptr) m_pHost->BeginCrossfade(deck);
      // The fade takes its first step in this block: the other deck
      // starts in it, and must not be heard at the old fader position.
      [[fallthrough]];
    case CMidiSong::ePlayingOn:
      if (!ticked) s->Tick(nullptr, &engine, frames);
      if (m_pHost != nullptr && m_pHost->StepCrossfade(deck)) s->SetSongState(CMidiSong::eEnd);
      break;
    case CMidiSong::eEnd:
      // The end was passed in an earlier block: its voices are over, and a
      // stop time in this block's future would hold the deck's streams
      // past the next start.
      OnDeckFinished(deck, std::min(target - s->GetOvershoot(), now));
      break;
    default:
      break;
  }
}

// ---- reports ---------------------------------------------------------------------

void CPlaylistPlayer::RecordPosition(int deck, int64_t position) {
  if (deck != 0 && deck != 1) return;
  if (m_bReportPending[deck].load()) return;
  if (std::llabs(position - m_nReported[deck].load()) < kPositionThreshold) return;
  m_nReported[deck] = position;
  m_bReportPending[deck] = true;
  Post(eEvPosition);
}

void CPlaylistPlayer::PostSkipped(bool forward) { Post(forward ? eEvForward : eEvBackward); }

void CPlaylistPlayer::Post(DWORD code, int deck) {
  // The deck travels in the posted call itself: a field per code would be
  // overwritten when both decks post the same code before the GUI runs it.
  if (InvokeInGUIThread(code | DWORD(deck + 1) << kEventDeckShift)) return;
  // Nothing will deliver the report: it must not block the next one.
  if (code == eEvPosition) m_bReportPending[0] = m_bReportPending[1] = false;
}

void CPlaylistPlayer::Fire(void (IPlaylistPlayerListener::*what)(int), int deck) {
  CGuardedWalk walk(*this);
  for (IPlaylistPlayerListener* l : walk) (l->*what)(deck);
}

void CPlaylistPlayer::OnSynchronize(DWORD argument) {
  const DWORD code = argument & kEventCodeMask;
  if (code > eEvReservedB) return;
  const int deck = int(argument >> kEventDeckShift) - 1;
  CGuardedWalk walk(*this);
  for (IPlaylistPlayerListener* l : walk) {
    switch (code) {
      case eEvStarted: l->OnDeckStartedGui(deck); break;
      case eEvStopped: l->OnDeckStoppedGui(deck); break;
      case eEvPause: l->OnDeckPauseToggledGui(deck); break;
      case eEvForward: l->OnSkippedForward(); break;
      case eEvBackward: l->OnSkippedBackward(); break;
      case eEvOutputs: l->OnDeckOutputsChanged(this, deck); break;
      case eEvContent: l->OnDeckContentChanged(this, deck); break;
      case eEvGain: l->OnDeckGainChanged(this, deck); break;
      case eEvReservedA: l->OnReservedA(this); break;
      case eEvLoaded: l->OnDeckLoaded(this, deck); break;
      case eEvReservedB: l->OnReservedB(this); break;
      default: break;
    }
  }
  if (code != eEvPosition) return;
  for (int d = 0; d < 2; ++d) {
    if (!m_bReportPending[d].exchange(false)) continue;
    const int64_t at = m_nReported[d].load();
    for (IPlaylistPlayerListener* l : walk) l->OnDeckPosition(d, at);
  }
}

// ---- deck listener ---------------------------------------------------------------

void CPlaylistPlayer::OnOutputsChanged(CJorvoSetup* setup) {
  Post(eEvOutputs, DeckOf(setup));
}

void CPlaylistPlayer::OnContentChanged(CJorvoSetup* setup) {
  Post(eEvContent, DeckOf(setup));
}

void CPlaylistPlayer::OnGainChanged(CJorvoSetup* setup) {
  Post(eEvGain, DeckOf(setup));
}

void CPlaylistPlayer::OnPositionChanged(CJorvoSetup* setup) {
  if (const int deck = DeckOf(setup); deck >= 0) RecordPosition(deck, setup->GetPlayPosition());
}
