#include "navigation/console/TransportConsoleState.h"

#include "appgui/JorvoDialog.h"
#include "config/CRMCounterTable.h"
#include "config/SettingsPlayer.h"
#include "mainwindow/JorvoMain.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/system/Time.h"
#include "recording/RecordAudioDlg.h"

using OvOSAL::OvString;

namespace {

enum ETransportCommand { ePlayCommand, eStopCommand, eForwardCommand, eRewindCommand };

bool SamePathNoCase(const OvString& a, const wchar_t* b) { return b != nullptr && a.CompareNoCase(b) == 0; }

}  // namespace

namespace {

// The recording windows' starts, ticks and stops reach the consoles' "Rec".
class CRecordWindowLink final : public IRecordAudioDlgListener {
 public:
  void OnRecordingStarted(CRecordAudioDlg*) override {
    if (auto* state = CTransportConsoleState::PeekInstance()) state->OnRecordStarted();
  }
  void OnRecordingStopped(CRecordAudioDlg*) override {
    if (auto* state = CTransportConsoleState::PeekInstance()) state->OnRecordStopped();
  }
  void OnRecordingTick(CRecordAudioDlg*) override {
    if (auto* state = CTransportConsoleState::PeekInstance()) state->OnRecordRunning();
  }
};
CRecordWindowLink g_recordWindowLink;

}  // namespace

CTransportConsoleState::CTransportConsoleState() {
  // The singleton base has registered with the closing notification.
  if (CJorvoMain::IsCreated()) {
    CJorvoMain::GetInstance()->AddListener(this);
    m_bMainListener = true;
  }
  AddRecordWindowListener(&g_recordWindowLink);
}

CTransportConsoleState::~CTransportConsoleState() {
  RemoveRecordWindowListener(&g_recordWindowLink);
  if (m_bMainListener && CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->RemoveListener(this);
  {
    std::lock_guard<std::mutex> hold(m_attachLock);
    if (m_pAttachedTo != nullptr) m_pAttachedTo->RemovePlaylistPlayerListener(this);
    m_pAttachedTo = nullptr;
    if (m_pPreviewOf != nullptr) m_pPreviewOf->RemovePreviewListener(this);
    m_pPreviewOf = nullptr;
  }
  if (IWebradioInformationSource* source = m_pWebradio.load()) source->RemoveRuntimeListener(this);
}

// ---- seams ------------------------------------------------------------------------------

void CTransportConsoleState::ConnectPlayer(ITransportConsolePlayer* player) {
  std::lock_guard<std::mutex> hold(m_attachLock);
  if (m_pAttachedTo != nullptr && m_pAttachedTo != player) {
    m_pAttachedTo->RemovePlaylistPlayerListener(this);
    m_pAttachedTo = nullptr;
  }
  if (m_pPreviewOf != nullptr && m_pPreviewOf != player) {
    m_pPreviewOf->RemovePreviewListener(this);
    m_pPreviewOf = nullptr;
  }
  m_pPlayer.store(player);
  if (player != nullptr && m_bAttachWanted && m_pAttachedTo == nullptr) {
    player->AddPlaylistPlayerListener(this);
    m_pAttachedTo = player;
  }
  if (player != nullptr && m_pPreviewOf == nullptr) {
    player->AddPreviewListener(this);
    m_pPreviewOf = player;
  }
}

void CTransportConsoleState::ConnectProgramPlayer(ITransportConsolePlayer* player) {
  if (player != nullptr) {
    GetInstance()->ConnectPlayer(player);
  } else if (CTransportConsoleState* state = PeekInstance()) {
    state->ConnectPlayer(nullptr);
  }
}

void CTransportConsoleState::ConnectWebradio(IWebradioInformationSource* source) {
  IWebradioInformationSource* old = m_pWebradio.exchange(source);
  if (old != nullptr && old != source && IsWebradioMode()) {
    old->RemoveRuntimeListener(this);
    if (source != nullptr) source->AddRuntimeListener(this);
  }
}

void CTransportConsoleState::ConnectHost(ITransportConsoleHost* host) { m_pHost.store(host); }

int CTransportConsoleState::GetMainWindowDeck() {
  if (ITransportConsoleHost* host = m_pHost.load()) return host->GetCurrentDeck();
  if (!CJorvoMain::IsCreated()) return -1;
  IJorvoMainWindow* window = CJorvoMain::GetInstance()->GetMainWindow();
  return window != nullptr ? window->GetConsoleDeck() : -1;
}

// ---- listeners --------------------------------------------------------------------------

template <class Call>
void CTransportConsoleState::Fire(Call&& call) {
  CGuardedWalk walk(*this);
  for (ITransportConsoleDlg* listener : walk) call(listener);
}

void CTransportConsoleState::CountTransport(ITransportConsoleDlg* console, int command) {
  auto* dialog = dynamic_cast<COVJorvoDialog*>(console);
  if (dialog == nullptr) return;
  static OvCRM::CJorvoCrmInt* const kMain[] = {&g_crmPLAY_CONTROL_Play_Main, &g_crmPLAY_CONTROL_Stop_Main,
                                               &g_crmPLAY_CONTROL_Forward_Main, &g_crmPLAY_CONTROL_Rewind_Main};
  static OvCRM::CJorvoCrmInt* const kMini[] = {&g_crmPLAY_CONTROL_Play_Mini, &g_crmPLAY_CONTROL_Stop_Mini,
                                               &g_crmPLAY_CONTROL_Forward_Mini, &g_crmPLAY_CONTROL_Rewind_Mini};
  switch (dialog->GetDialogId()) {
    case eNormalConsoleId: ++*kMain[command]; break;
    case eMiniConsoleId: ++*kMini[command]; break;
    default: break;  // the touch console counts nothing
  }
}

void CTransportConsoleState::Play(ITransportConsoleDlg* console) {
  CountTransport(console, ePlayCommand);
  Fire([&](ITransportConsoleDlg* l) { l->OnPlay(console); });
}
void CTransportConsoleState::Stop(ITransportConsoleDlg* console) {
  CountTransport(console, eStopCommand);
  Fire([&](ITransportConsoleDlg* l) { l->OnStop(console); });
}
void CTransportConsoleState::Forward(ITransportConsoleDlg* console) {
  CountTransport(console, eForwardCommand);
  Fire([&](ITransportConsoleDlg* l) { l->OnForward(console); });
}
void CTransportConsoleState::Rewind(ITransportConsoleDlg* console) {
  CountTransport(console, eRewindCommand);
  Fire([&](ITransportConsoleDlg* l) { l->OnRewind(console); });
}
void CTransportConsoleState::Recommendations(ITransportConsoleDlg* console, bool pressed) {
  ++g_crmPLAY_CONTROL_Lirum;
  Fire([&](ITransportConsoleDlg* l) { l->OnRecommendations(console, pressed); });
}
void CTransportConsoleState::GotoPlayingSong(ITransportConsoleDlg* console) {
  ++g_crmPLAY_CONTROL_GoTo_Current;
  Fire([&](ITransportConsoleDlg* l) { l->OnGotoPlayingSong(console); });
}
void CTransportConsoleState::SetVolume(ITransportConsoleDlg* console, float level) {
  Fire([&](ITransportConsoleDlg* l) { l->OnVolume(console, level); });
}
void CTransportConsoleState::PositionFaderMoved(ITransportConsoleDlg* console, float percent, bool released) {
  Fire([&](ITransportConsoleDlg* l) { l->OnPositionFader(console, percent, released); });
}
void CTransportConsoleState::Record(ITransportConsoleDlg* console) {
  Fire([&](ITransportConsoleDlg* l) { l->OnRecord(console); });
}
void CTransportConsoleState::RecordPushed(ITransportConsoleDlg* console) {
  Fire([&](ITransportConsoleDlg* l) { l->OnRecordPushed(console); });
}
void CTransportConsoleState::RecordOptions(ITransportConsoleDlg* console) {
  Fire([&](ITransportConsoleDlg* l) { l->OnRecordOptions(console); });
}
void CTransportConsoleState::AutoLoudness(ITransportConsoleDlg* console) {
  Fire([&](ITransportConsoleDlg* l) { l->OnAutoLoudness(console); });
}
void CTransportConsoleState::MasterEQ(ITransportConsoleDlg* console) {
  Fire([&](ITransportConsoleDlg* l) { l->OnMasterEQ(console); });
}
void CTransportConsoleState::DiscoverSong(ITransportConsoleDlg* console) {
  Fire([&](ITransportConsoleDlg* l) { l->OnDiscoverSong(console); });
}
void CTransportConsoleState::FavouriteSong(ITransportConsoleDlg* console) {
  Fire([&](ITransportConsoleDlg* l) { l->OnFavouriteSong(console); });
}
void CTransportConsoleState::SleepTimer(ITransportConsoleDlg* console) {
  Fire([&](ITransportConsoleDlg* l) { l->OnSleepTimer(console); });
}
void CTransportConsoleState::ToggleSplitter() {
  Fire([&](ITransportConsoleDlg* l) { l->OnSplitter(1); });
}

// ---- notifications from other parts ----------------------------------------------------

void CTransportConsoleState::SetTrackInfo(const CFileInfo& record, int deck) {
  CFileInfo remembered;
  {
    std::lock_guard<std::mutex> hold(m_recordLock);
    const OvString& path = record.GetPath().ToString();
    if (!path.IsEmpty()) {
      if (!SamePathNoCase(m_record.GetPath().ToString(), path)) {
        m_record.CopyFrom(&record);
      } else if (CompareFileTime(&record.GetModified(), &m_record.GetModified()) > 0) {
        m_record.CopyFrom(&record);
      }
    }
    remembered.CopyFrom(&m_record);
  }
  Fire([&](ITransportConsoleDlg* l) { l->TrackChanged(remembered, deck); });
}

void CTransportConsoleState::ClearTrack(int deck) {
  m_nPosition.store(0);
  m_nLength.store(0);
  m_nPlayState.store(eStopped);
  Fire([&](ITransportConsoleDlg* l) { l->TrackCleared(deck); });
}

void CTransportConsoleState::FileChanged(const wchar_t* path) {
  if (path == nullptr || *path == 0) return;
  if (!SamePathNoCase(GetRecordPath(), path)) return;
  CFileInfo fresh;
  if (!media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path), fresh, 0, 0)) return;
  {
    std::lock_guard<std::mutex> hold(m_recordLock);
    m_record.CopyFrom(&fresh);
  }
  ITransportConsolePlayer* player = m_pPlayer.load();
  SetTrackInfo(fresh, player != nullptr ? player->GetActiveDeck() : -1);
}

bool CTransportConsoleState::ReloadRecord(const wchar_t* path) {
  if (path == nullptr || *path == 0) return false;
  CFileInfo fresh;
  if (!media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path), fresh, 0, 0)) return false;
  std::lock_guard<std::mutex> hold(m_recordLock);
  m_record.CopyFrom(&fresh);
  return true;
}

void CTransportConsoleState::ConsoleClosed() {
  Fire([&](ITransportConsoleDlg* l) { l->RefreshControls(); });
}
void CTransportConsoleState::ProgressListChanged(bool several) {
  Fire([&](ITransportConsoleDlg* l) { l->ProgressListChanged(several); });
}
void CTransportConsoleState::ProgressActive(bool on) {
  Fire([&](ITransportConsoleDlg* l) { l->ProgressActive(on); });
}
void CTransportConsoleState::ProgressPercent(float percent) {
  Fire([&](ITransportConsoleDlg* l) { l->ProgressPercent(percent); });
}
void CTransportConsoleState::ProgressDeterminate(bool on) {
  Fire([&](ITransportConsoleDlg* l) { l->ProgressDeterminate(on); });
}
void CTransportConsoleState::ProgressText(const OvString& text) {
  Fire([&](ITransportConsoleDlg* l) { l->ProgressText(text); });
}

void CTransportConsoleState::AttachToPlaylistPlayer() {
  std::lock_guard<std::mutex> hold(m_attachLock);
  m_bAttachWanted = true;
  ITransportConsolePlayer* player = m_pPlayer.load();
  if (player != nullptr && m_pAttachedTo == nullptr) {
    player->AddPlaylistPlayerListener(this);
    m_pAttachedTo = player;
  }
}

void CTransportConsoleState::DetachFromPlaylistPlayer() {
  std::lock_guard<std::mutex> hold(m_attachLock);
  m_bAttachWanted = false;
  if (m_pAttachedTo != nullptr) m_pAttachedTo->RemovePlaylistPlayerListener(this);
  m_pAttachedTo = nullptr;
}

void CTransportConsoleState::WebradioStarted(const wchar_t* station) {
  {
    std::lock_guard<std::mutex> hold(m_recordLock);
    m_station = station != nullptr ? station : L"";
  }
  // Adding twice keeps one entry (a station followed after another one).
  if (IWebradioInformationSource* source = m_pWebradio.load()) source->AddRuntimeListener(this);
  m_bWebradioMode.store(1);
}

void CTransportConsoleState::WebradioEnded(const wchar_t* station) {
  {
    std::lock_guard<std::mutex> hold(m_recordLock);
    if (!SamePathNoCase(m_station, station)) return;
  }
  if (IWebradioInformationSource* source = m_pWebradio.load()) source->RemoveRuntimeListener(this);
  m_bWebradioMode.store(0);
}

// ---- queries ------------------------------------------------------------------------------

CFileInfo CTransportConsoleState::GetRecord() const {
  std::lock_guard<std::mutex> hold(m_recordLock);
  return CFileInfo(m_record);
}

OvString CTransportConsoleState::GetRecordPath() const {
  std::lock_guard<std::mutex> hold(m_recordLock);
  return m_record.GetPath().ToString();
}

OvString CTransportConsoleState::GetStation() const {
  std::lock_guard<std::mutex> hold(m_recordLock);
  return m_station;
}

bool CTransportConsoleState::GetCurrentFileInfo(CFileInfo& out) {
  CJorvoMain* main = CJorvoMain::IsCreated() ? CJorvoMain::GetInstance() : nullptr;
  if (main == nullptr || main->IsNothingPlaying()) {
    std::lock_guard<std::mutex> hold(m_recordLock);
    if (m_record.GetPath().IsEmpty()) return false;
    out.CopyFrom(&m_record);
    return true;
  }
  ITransportConsolePlayer* player = m_pPlayer.load();
  const int deck = player != nullptr ? player->GetActiveDeck() : -1;
  IJorvoDeck* setup = deck >= 0 ? main->GetSetup(deck) : nullptr;
  return setup != nullptr && setup->GetFileInfo(out);
}

// ---- the playlist player -----------------------------------------------------------------

bool CTransportConsoleState::PassesDeckFilter(int deck) { return deck == GetMainWindowDeck(); }

void CTransportConsoleState::SetPlayState(int state, int deck) {
  m_nPlayState.store(state);
  if (state == eStopped) m_nPosition.store(0);
  Fire([&](ITransportConsoleDlg* l) { l->PlayStateChanged(state, deck); });
}

// A deck that starts (or resumes) plays the file it holds: that file becomes
// the consoles' song, whichever deck the main window shows.
void CTransportConsoleState::OnPlayerPlaying(int deck) {
  CFileInfo record;
  IJorvoDeck* setup = CJorvoMain::IsCreated() ? CJorvoMain::GetInstance()->GetSetup(deck) : nullptr;
  if (setup != nullptr && setup->GetFileInfo(record)) SetTrackInfo(record, deck);
  if (PassesDeckFilter(deck)) SetPlayState(ePlaying, deck);
}
void CTransportConsoleState::OnPlayerStopped(int deck) {
  if (PassesDeckFilter(deck)) SetPlayState(eStopped, deck);
}
void CTransportConsoleState::OnPlayerPaused(int deck) {
  if (PassesDeckFilter(deck)) SetPlayState(ePaused, deck);
}

void CTransportConsoleState::OnPlayerPosition(int deck, LONGLONG position) {
  if (!PassesDeckFilter(deck)) return;
  ITransportConsolePlayer* player = m_pPlayer.load();
  const int active = player != nullptr ? player->GetActiveDeck() : -1;
  const LONGLONG length = active >= 0 ? player->GetTitleLength(active) : 0;
  // A new title: its first second is measured from 0 again.
  if (length != m_nLength.load()) m_nPosition.store(0);
  const LONGLONG ahead = position - m_nPosition.load();
  if (ahead >= 0 && ahead <= kSamplesPerSecond) return;
  m_nPosition.store(position);
  m_nLength.store(length);
  Fire([&](ITransportConsoleDlg* l) { l->PositionChanged(deck); });
}

void CTransportConsoleState::OnPlayerPositionReset(int) { m_nPosition.store(0); }
void CTransportConsoleState::OnPlayerPositionResetAll() { m_nPosition.store(0); }

void CTransportConsoleState::OnPlayerRangeChanged(int deck) {
  if (!PassesDeckFilter(deck)) return;
  Fire([&](ITransportConsoleDlg* l) { l->RangeChanged(deck); });
}

// ---- the main controller ------------------------------------------------------------------

void CTransportConsoleState::OnEventRouted(DWORD, int, bool) {}

void CTransportConsoleState::OnCrossfadeTimeChanged(CJorvoMain* main) {
  const int milliseconds = main != nullptr ? main->GetCrossfadeTime() : 0;
  Fire([&](ITransportConsoleDlg* l) { l->CrossfadeChanged(milliseconds); });
}

void CTransportConsoleState::OnPlaylistAnnounced(ISetupPlaylist*, int) {}
void CTransportConsoleState::OnFilesImported(const wchar_t*) {}

void CTransportConsoleState::OnAutoLoudnessChanged(CJorvoMain* main) {
  if (main == nullptr) return;
  const bool on = static_cast<int>(g_regSetup_AutoLoudness) != 0;
  Fire([&](ITransportConsoleDlg* l) { l->AutoLoudnessChanged(on); });
}

// ---- the pre-listen player -----------------------------------------------------------------

void CTransportConsoleState::OnPreviewState(IJorvoDeck* setup) {
  const int state = setup != nullptr ? setup->GetPlayState() : 0;
  if (state == 1) {
    Fire([&](ITransportConsoleDlg* l) { l->RangeChanged(ePreListenDeck); });
    Fire([&](ITransportConsoleDlg* l) { l->PlayStateChanged(ePlaying, ePreListenDeck); });
  } else if (state == 3) {
    Fire([&](ITransportConsoleDlg* l) { l->PlayStateChanged(ePaused, ePreListenDeck); });
  } else {
    Fire([&](ITransportConsoleDlg* l) { l->PlayStateChanged(eStopped, ePreListenDeck); });
  }
}

void CTransportConsoleState::OnPreviewPosition(IJorvoDeck*, LONGLONG position) {
  ITransportConsolePlayer* player = m_pPlayer.load();
  m_nPosition.store(position);
  m_nLength.store(player != nullptr ? player->GetTitleLength(ePreListenDeck) : 0);
  Fire([&](ITransportConsoleDlg* l) { l->PositionChanged(ePreListenDeck); });
}

// ---- recording ---------------------------------------------------------------------------

void CTransportConsoleState::OnRecordStarted() {
  Fire([&](ITransportConsoleDlg* l) { l->RecordingStateChanged(0); });
}
void CTransportConsoleState::OnRecordRunning() {
  Fire([&](ITransportConsoleDlg* l) { l->RecordingStateChanged(1); });
}
void CTransportConsoleState::OnRecordStopped() {
  Fire([&](ITransportConsoleDlg* l) { l->RecordingStateChanged(2); });
}

// ---- web radio -----------------------------------------------------------------------------

void CTransportConsoleState::OnTitleChanged(const wchar_t* station, const wchar_t* title) {
  if (!SamePathNoCase(GetStation(), station)) return;
  const OvString text(title != nullptr ? title : L"");
  Fire([&](ITransportConsoleDlg* l) { l->TitleChanged(text); });
}

void CTransportConsoleState::OnPositionChanged(const wchar_t* station, int64_t position, int64_t length) {
  if (!SamePathNoCase(GetStation(), station)) return;
  // A station played without its time shift has no end: the console keeps
  // the deck's own position then.
  if (length >= CWebradioInformationManager::kOpenLength) return;
  m_nPosition.store(position);
  m_nLength.store(length);
  m_nStreamLength.store(length);
  const int deck = GetMainWindowDeck();
  Fire([&](ITransportConsoleDlg* l) { l->PositionChanged(deck); });
}

void CTransportConsoleState::OnDeckStarted(int deck) { OnPlayerPlaying(deck); }
void CTransportConsoleState::OnDeckStopped(int deck) { OnPlayerStopped(deck); }
void CTransportConsoleState::OnDeckPauseToggled(int deck) { OnPlayerPaused(deck); }
