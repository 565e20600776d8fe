/*
 * Runs the pre-listen deck from file choice to stop. PreviewListSelection passes the list's
 * focused file to PreviewFile, which loads it under the deck's mutex and hands over to Start. From
 * then on Poll ticks the deck, walks it through its end states and finally calls Stop. State and
 * position changes are posted as codes, which OnSynchronize turns into listener calls; the
 * position itself travels in the atomic m_nPosition.
 */
#include "playback/PreviewPlayer.h"

#include "media/FileInfo.h"
#include "playback/MidiSong.h"
#include "playback/PlayEngine.h"
#include "playback/SetupInfo.h"

namespace {
// Song states beyond the transport's own names: a restart request and the
// stop after an end.
constexpr int kStateRestart = 7;
constexpr int kStateStopAfterEnd = 8;
// Start requests of the playlist player during which the pre-listen deck
// is left alone.
bool HoldsStartRequest(int reason) { return reason == 1 || reason == 3 || reason == 5 || reason == 6; }
}  // namespace

CPreviewPlayer::CPreviewPlayer(IPreviewPlayerHost* host, CJorvoMain* mainController)
    : m_pHost(host), m_pSetup(std::make_unique<CJorvoSetup>(mainController)) {
  m_pSetup->Init(kDeck, 2);
  CPlayEngine* engine = GetPlayEngine();
  if (engine != nullptr && engine->GetPlayUnitCount() > 1) m_pSetup->SetOutputUnit(1, true);
  m_pSetup->AddListener(this);
}

CPreviewPlayer::~CPreviewPlayer() {
  if (!m_pSetup) return;
  // Stops the deck directly, because the class's own Stop() would also record a position and post
  // codes for an object that is going away.
  if (m_pSetup->GetPlayState() != CMidiSong::eStopped) m_pSetup->Stop(-1);
  m_pSetup->RemoveListener(this);
  // The engine advances the deck's song while it renders: it must not keep
  // the song of a deck that goes.
  if (CPlayEngine* engine = GetPlayEngine(); engine != nullptr && engine->GetSetupSong(kDeck) != nullptr)
    engine->SetSetupSong(kDeck, nullptr);
}

bool CPreviewPlayer::OutputReady() {
  if (m_pHost != nullptr && m_pHost->IsOffline()) return false;
  CPlayEngine* engine = GetPlayEngine();
  if (engine == nullptr) return false;
  // A closed output is opened here, so a true answer can mean that this very call opened it.
  return !engine->IsOutputClosed() || engine->OpenOutput();
}

// Returns 0 without a deck, without a host or for an unrecognised type, otherwise the host's
// answer, whether or not a load took place.
int CPreviewPlayer::PreviewFile(CFileInfo& file, int listId) {
  if (!m_pSetup) return 0;
  // A deck being loaded is left alone; -1 tells the caller it was busy.
  if (m_pSetup->IsBusy()) return -1;
  if (m_pHost == nullptr || !m_pHost->RecogniseFileType(file)) return 0;
  if (m_pSetup->GetPlayState() == CMidiSong::ePlaying) Stop();
  // GetContent hands out a reference that has to be released, so the length is read before the
  // Release.
  CSetupInfo* c = m_pSetup->GetContent();
  const bool idle = c == nullptr || c->GetLength() <= 0;
  if (c != nullptr) c->Release();
  // A deck that already holds this file is neither reloaded nor started, so a request for the file
  // now playing just stops it.
  if (idle || !m_pSetup->IsFileLoaded(file)) {
    if (m_pSetup->Lock(100) == WAIT_OBJECT_0) {
      m_pHost->SetOwnerKey(0);
      const bool loaded = m_pHost->LoadIntoSetup(*m_pSetup, file, kLoadCode);
      // The mutex is given back before Start, so the host and engine calls in there run without
      // it.
      m_pSetup->Unlock();
      if (loaded) Start();
    }
  }
  return m_pHost->NotifyPreview(file, listId);
}

void CPreviewPlayer::PreviewListSelection(int listId) {
  if (m_pHost == nullptr || !OutputReady()) return;
  CFileInfo file;
  if (!m_pHost->GetFocusedFile(listId, file)) return;
  PreviewFile(file, listId);
}

void CPreviewPlayer::TogglePlay(int listId) {
  if (!m_pSetup) return;
  const int state = m_pSetup->GetPlayState();
  if (state != CMidiSong::ePlaying) {
    if (state == CMidiSong::ePaused)
      Start();
    else
      PreviewListSelection(listId);
    return;
  }
  m_pSetup->TogglePause();
  Post(eEvState);
}

bool CPreviewPlayer::Start() {
  CPlayEngine* engine = GetPlayEngine();
  if (!m_pSetup || engine == nullptr) return false;
  bool started = false;
  if (OutputReady()) {
    if (m_pHost != nullptr) m_pHost->SetOwnerKey(0);
    // Ownership is assumed until the host refuses it: a missing host or an empty audio slot does
    // not block the start.
    bool owned = true;
    if (m_pHost != nullptr) {
      CFileInfo file;
      CSetupInfo* c = m_pSetup->GetContent();
      if (c != nullptr && c->GetSlotFileInfo(CJorvoSetup::kAudioTrack, file)) owned = m_pHost->TakeOwnerKey(file, 0);
      if (c != nullptr) c->Release();
    }
    if (owned && OutputReady()) {
      m_pSetup->SetPause(0);
      // A stopped deck plays from the engine's current sample position, a running one is stopped
      // first, and a paused one only resumes. In other states, such as eEnd, nothing starts and
      // the result stays false.
      switch (m_pSetup->GetPlayState()) {
        case CMidiSong::eStopped:
          started = m_pSetup->PlayFrom(engine->GetSamplePosition(), 0, 0);
          break;
        case CMidiSong::ePlaying:
        case kStateRestart:
          m_pSetup->Stop(-1);
          started = m_pSetup->PlayFrom(engine->GetSamplePosition(), 0, 0);
          break;
        case CMidiSong::ePaused:
          m_pSetup->TogglePause();
          started = true;
          break;
        default:
          break;
      }
    }
  }
  // The button and the deck message follow a failed attempt too; only the state code is reserved
  // for success.
  if (m_pHost != nullptr) m_pHost->SetPreviewButton(started);
  if (started) {
    RecordPosition();
    Post(eEvState);
  }
  if (m_pHost != nullptr) m_pHost->PostDeckMessage(kDeck);
  return started;
}

void CPreviewPlayer::Stop() {
  if (!m_pSetup) return;
  m_pSetup->Stop(-1);
  RecordPosition();
  Post(eEvState);
}

void CPreviewPlayer::Poll(int frames) {
  CPlayEngine* engine = GetPlayEngine();
  if (!m_pSetup || engine == nullptr) return;
  {
    CSetupInfo* c = m_pSetup->GetContent();
    // Without content the reason counts as 0, which holds nothing back.
    const int reason = c != nullptr ? c->Get<int32_t>(CSetupInfo::kStartReason) : 0;
    if (c != nullptr) c->Release();
    if (HoldsStartRequest(reason)) return;
  }
  int state = m_pSetup->GetPlayState();
  switch (state) {
    case CMidiSong::ePlaying:
    case kStateRestart:
      // The start flag is up only around this Tick, so it must be lowered again before returning.
      engine->SetStartFlag(true);
      if (engine->IsOutputClosed()) engine->OpenOutput();
      m_pSetup->Tick(nullptr, engine, frames);
      engine->SetStartFlag(false);
      RecordPosition();
      return;
    case CMidiSong::eStopPoint:
      m_pSetup->SetSongState(CMidiSong::ePlayingOn);
      [[fallthrough]];
    case CMidiSong::ePlayingOn:
      m_pSetup->Tick(nullptr, engine, frames);
      // The end state set here is handled by the next Poll, so the frames just ticked come before
      // the Stop. Without a host the cross-fade counts as done at once.
      if (m_pHost == nullptr || m_pHost->StepCrossfade(kDeck)) m_pSetup->SetSongState(CMidiSong::eEnd);
      return;
    case CMidiSong::eEnd:
    case kStateStopAfterEnd:
      Stop();
      return;
    default:
      return;
  }
}

void CPreviewPlayer::RecordPosition() {
  // The value is stored before the code is posted, so the listeners never get an older one. They
  // read it on delivery, and several queued codes may therefore report the same latest position.
  m_nPosition = m_pSetup->GetPlayPosition();
  Post(eEvPosition);
}

void CPreviewPlayer::OnPositionChanged(CJorvoSetup* setup) {
  if (setup != m_pSetup.get()) return;
  RecordPosition();
}

void CPreviewPlayer::OnSynchronize(DWORD code) {
  CGuardedWalk walk(*this);
  for (IPreviewPlayerListener* l : walk) {
    switch (code) {
      case eEvState: l->OnPreviewStateChanged(this); break;
      case eEvPosition: l->OnPreviewPosition(this, m_nPosition.load()); break;
      case eEvEvent: l->OnPreviewEvent(this); break;
      default: break;
    }
  }
}
