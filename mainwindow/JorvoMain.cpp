// CJorvoMain: the singleton, decks and playlists, crossfader, the player
// clock's render step and the routing of events to the decks.

#include "mainwindow/JorvoMain.h"

#include <log4cplus/logger.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "config/CRMCounterTable.h"
#include "config/SettingsPlayer.h"
#include "foundation/OvLog4CPlus.h"
#include "foundation/TimeFuncThread.h"
#include "mainwindow/FilesListboxControllerHost.h"
#include "media/FileInfo.h"
#include "media/PlaylistSource.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/kernel/Sync.h"

namespace {

// Read without the lock on the fast path, but changed only while g_instanceLock is held.
std::atomic<CJorvoMain*> g_instance{nullptr};
std::mutex g_instanceLock;
std::atomic<CJorvoMain::LogSink> g_logSink{nullptr};

// The scan step of fast forward and rewind: 44000 samples every 100 ms of
// engine clock.
constexpr LONGLONG kScanJumpSamples = 44000;
constexpr LONGLONG kScanStepMilliseconds = 100;

}  // namespace

// ---- fade timer --------------------------------------------------------------

float CFadeTimer::GetProgress(LONGLONG now) {
  // No duration counts as a finished fade, which also keeps the division below from dividing by
  // zero.
  if (m_duration <= 0) return 1.0f;
  // The fade starts with the first question, not when the duration is set, so that first answer is
  // 0.
  if (!m_started) {
    m_started = true;
    m_start = now;
  }
  // With a duration of 4000 and a start at 10000, a clock of 11000 gives 0.25; the clamp holds
  // late questions at 1.
  const double progress = static_cast<double>(now - m_start) / m_duration;
  return static_cast<float>(std::clamp(progress, 0.0, 1.0));
}

// Asking can itself start the timer, through GetProgress. The timer is reset in the same call that
// reports the end.
bool CFadeTimer::CheckFinished(LONGLONG now) {
  if (GetProgress(now) < 1.0f) return false;
  Reset();
  return true;
}

// ---- player clock ----------------------------------------------------------------

class CJorvoMain::CClockTick final : public IPlayerClockTick {
 public:
  explicit CClockTick(CJorvoMain& main) : m_main(main) {}
  // The clock's own value is ignored; RenderTick asks the playback how much there is to write.
  void OnPlayerClockTick(double) override { m_main.RenderTick(0); }

 private:
  CJorvoMain& m_main;
};

void CJorvoMain::AttachToPlayerClock() { SetPlayerClockTickSink(m_pClockTick); }

void CJorvoMain::DetachFromPlayerClock() {
  // Clearing the sink is how the installed one is learned, so another engine's sink is absent for
  // a moment before it is put back.
  IPlayerClockTick* previous = SetPlayerClockTickSink(nullptr);
  // Another engine's sink stays installed.
  if (previous && previous != m_pClockTick) SetPlayerClockTickSink(previous);
}

// ---- singleton ---------------------------------------------------------------

// Made under a lock so that two threads asking for the first time share one
// instance; after DestroyInstance the next call makes a new one.
CJorvoMain* CJorvoMain::GetInstance() {
  // Acquire pairs with the release store below: a thread that sees the pointer also sees the
  // finished object and its registered seams.
  CJorvoMain* instance = g_instance.load(std::memory_order_acquire);
  if (instance) return instance;
  std::lock_guard<std::mutex> hold(g_instanceLock);
  // Another thread may have made the instance while this one waited. The mutex already orders the
  // memory, so relaxed is enough.
  instance = g_instance.load(std::memory_order_relaxed);
  if (!instance) {
    // Until the store below the pointer is still null and the lock is held, so nothing called from
    // here on this thread may ask for GetInstance: std::mutex is not recursive and the call would
    // block.
    instance = new CJorvoMain();
    instance->RegisterMediaSeams();
    // The file lists reach the controller through their own seam.
    InstallFilesListboxControllerHost();
    g_instance.store(instance, std::memory_order_release);
  }
  return instance;
}

bool CJorvoMain::IsCreated() { return g_instance.load() != nullptr; }

void CJorvoMain::DestroyInstance() {
  std::lock_guard<std::mutex> hold(g_instanceLock);
  // The pointer is cleared before the delete, so new callers do not receive the object being
  // destroyed. Pointers handed out earlier become invalid. Without an instance the delete does
  // nothing.
  CJorvoMain* instance = g_instance.exchange(nullptr);
  delete instance;
}

void CJorvoMain::SetLogSink(LogSink sink) { g_logSink.store(sink); }

void CJorvoMain::LogNotAvailable(const wchar_t* what) {
  std::wstring line = std::wstring(what) + L": not available";
  // An installed sink replaces the logger; the line does not go to both.
  if (LogSink sink = g_logSink.load()) {
    sink(line.c_str());
    return;
  }
  log4cplus::Logger logger = ovlog4cplus::OvLog4CPlus::GetLogger("sonvera.JorvoMain");
  // The level is tested first so that the conversion to UTF-8 is made only for a line that gets
  // logged; forcedLog then skips a second test.
  if (logger.isEnabledFor(log4cplus::INFO_LOG_LEVEL))
    logger.forcedLog(log4cplus::INFO_LOG_LEVEL, sonvera::win32::WideToUtf8(line));
}

CJorvoMain::CJorvoMain()
    : m_pEngineLock(&m_ownEngineLock), m_pPlayerLock(&m_ownPlayerLock), m_pClockTick(new CClockTick(*this)) {
  // m_pEngineLock and m_pPlayerLock already point to these two sections, which must be initialised
  // before anything enters them.
  InitializeCriticalSection(&m_ownEngineLock);
  InitializeCriticalSection(&m_ownPlayerLock);
  CreateMediaSeams();
  GetScanCancelEvent();
  // Counts the setting once for each instance made, on or off.
  if (static_cast<int>(g_regSetup_DestructiveFotoFX) == 1)
    ++g_crmPHOTOFX_DestructiveOn;
  else
    ++g_crmPHOTOFX_DestructiveOff;
}

CJorvoMain::~CJorvoMain() {
  // The clock goes first, because its tick runs RenderTick, which needs the tick object, the
  // playback and both locks. The critical sections are deleted last for the same reason.
  DetachFromPlayerClock();
  delete m_pClockTick;
  ReleasePlaylists();
  ReleaseMediaSeams();
  if (m_hScanCancel) CloseHandle(m_hScanCancel);
  RemoveAll();
  DeleteCriticalSection(&m_ownPlayerLock);
  DeleteCriticalSection(&m_ownEngineLock);
}

// ---- seams -------------------------------------------------------------------

void CJorvoMain::ReleasePlaylists() {
  IJorvoPlayback* playback = m_pPlayback.load();
  // The player lets go of the main playlist before its reference is released here; otherwise it
  // would keep a list this object no longer holds. Both pointers are cleared, so a second call
  // releases nothing twice.
  if (playback && m_pMainPlaylist) playback->SetPlayerPlaylist(nullptr);
  if (m_pMainPlaylist) m_pMainPlaylist->Release();
  m_pMainPlaylist = nullptr;
  if (m_pSecondPlaylist) m_pSecondPlaylist->Release();
  m_pSecondPlaylist = nullptr;
}

void CJorvoMain::ConnectPlayback(IJorvoPlayback* playback) {
  // Connecting the same playback again keeps the playlists as they are.
  if (playback == m_pPlayback.load()) return;
  // Must come before the store: ReleasePlaylists speaks to the old playback through m_pPlayback.
  ReleasePlaylists();
  m_pPlayback.store(playback);
  // Null disconnects: the decks and playlists then answer null, and the render step does nothing.
  if (!playback) return;
  m_pMainPlaylist = playback->CreatePlaylist(*this, 1, kMainPlaylist);
  playback->SetPlayerPlaylist(m_pMainPlaylist);
  m_nActivePlaylistId = kMainPlaylist;
}

void CJorvoMain::ConnectMainWindow(IJorvoMainWindow* window) { m_pMainWindow.store(window); }
void CJorvoMain::ConnectFileActions(IJorvoFileActions* actions) { m_pFileActions.store(actions); }

// Null goes back to the object's own section. Call this only while no thread is inside either
// section: RenderTick and AdvanceDecks read the pointer again to leave, and would leave a
// different section from the one they entered.
void CJorvoMain::SetLocks(CRITICAL_SECTION* engineLock, CRITICAL_SECTION* playerLock) {
  m_pEngineLock = engineLock ? engineLock : &m_ownEngineLock;
  m_pPlayerLock = playerLock ? playerLock : &m_ownPlayerLock;
}

void CJorvoMain::OnListboxEvent(int sourceId) {
  // Changes in a list other than the active one do not touch the deck display.
  if (sourceId != m_nActivePlaylistId) return;
  if (IJorvoMainWindow* window = m_pMainWindow.load()) window->PostMessage(kMsgDeckDisplay, 1, static_cast<LPARAM>(-1));
}

// ---- decks and playlists -----------------------------------------------------

IJorvoDeck* CJorvoMain::GetSetup(int deck) {
  // Deck 2 can be fetched here, but the loops over playing decks in this class cover only 0 and 1.
  if (deck < 0 || deck > 2) return nullptr;
  IJorvoPlayback* playback = m_pPlayback.load();
  return playback ? playback->GetDeck(deck) : nullptr;
}

IJorvoDeck* CJorvoMain::GetFirstActiveSetup() {
  // Bit 0 stands for deck 0 and bit 1 for deck 1; with both set (3) deck 0 wins. The answer is
  // still null when no playback is connected.
  const int mask = m_nActiveMask.load();
  if (mask & 1) return GetSetup(0);
  if (mask & 2) return GetSetup(1);
  return nullptr;
}

void CJorvoMain::SetPlayerActive(int deck, bool active) {
  if (deck < 0 || deck > 1) return;
  const int bit = 1 << deck;
  int old = m_nActiveMask.load();
  int next;
  do {
    // From mask 1, activating deck 1 gives 1 | 2 = 3; deactivating deck 0 then gives 2. If another
    // thread changed the mask meanwhile, the exchange fails, reloads old, and this is worked out
    // again.
    next = active ? (old | bit) : (old & ~bit);
    // An unchanged mask ends here, so the window is told only about real changes.
    if (next == old) return;
  } while (!m_nActiveMask.compare_exchange_weak(old, next));
  if (IJorvoMainWindow* window = m_pMainWindow.load()) window->UpdateBackgroundActivity();
}

bool CJorvoMain::IsNothingPlaying() { return CountPlayingSetups() == 0; }

int CJorvoMain::CountPlayingSetups() {
  int count = 0;
  for (int deck = 0; deck < 2; ++deck) {
    IJorvoDeck* setup = GetSetup(deck);
    // Every state other than 0 counts as playing. IsNothingPlaying rests on this count and so
    // ignores deck 2.
    if (setup && setup->GetPlayState() != 0) ++count;
  }
  return count;
}

int CJorvoMain::GetPlayingFileInfo(CFileInfo& out) {
  for (int deck = 0; deck < 2; ++deck) {
    IJorvoDeck* setup = GetSetup(deck);
    // A playing deck that cannot give its file information is passed over and the next one is
    // tried; out is meaningful only when the answer is not -1.
    if (setup && setup->GetPlayState() != 0 && setup->GetFileInfo(out)) return deck;
  }
  return -1;
}

ISetupPlaylist* CJorvoMain::GetSetupPlaylist(int id) {
  switch (id) {
    case kMainPlaylist:
    // Web radio has no list of its own here and shares the main playlist.
    case kWebRadioList:
      return m_pMainPlaylist;
    case kSecondPlaylist:
      return GetSecondPlaylist();
    default:
      return nullptr;
  }
}

ISetupPlaylist* CJorvoMain::GetSecondPlaylist() {
  // Made on first demand. Without a playback it stays null, and the next call tries again.
  if (!m_pSecondPlaylist) {
    // The burn list's further flag is the playback's to set by the id.
    if (IJorvoPlayback* playback = m_pPlayback.load())
      m_pSecondPlaylist = playback->CreatePlaylist(*this, 1, kSecondPlaylist);
  }
  return m_pSecondPlaylist;
}

int CJorvoMain::GetLoopMode() {
  IJorvoPlayback* playback = m_pPlayback.load();
  return playback ? playback->GetLoopMode() : 0;
}

BOOL CJorvoMain::GetShuffle() {
  IJorvoPlayback* playback = m_pPlayback.load();
  return playback ? playback->GetShuffle() : FALSE;
}

// ---- crossfader --------------------------------------------------------------

void CJorvoMain::SetCrossfader(int position) {
  // Stores the position and compares it with the old one in a single step, so a repeated position
  // does not reach the playback.
  if (m_nCrossfader.exchange(position) == position) return;
  if (IJorvoPlayback* playback = m_pPlayback.load()) playback->SetCrossfader(position);
}

void CJorvoMain::SetCrossfadeTime(int milliseconds) {
  m_nCrossfadeTime = milliseconds;
  IJorvoDeck* decks[2] = {GetSetup(0), GetSetup(1)};
  bool video = false;
  for (IJorvoDeck* deck : decks)
    if (deck && deck->HoldsVideo()) video = true;
  // A video does not fade: both decks cut.
  for (IJorvoDeck* deck : decks)
    if (deck) deck->SetCrossfadeTime(video ? 0 : milliseconds);
  // The timer gets the full time even when a video made both decks cut.
  m_fadeTimer.SetDuration(milliseconds);
  CGuardedWalk walk(*this);
  for (IJorvoMainListener* listener : walk) listener->OnCrossfadeTimeChanged(this);
}

int CJorvoMain::FollowCrossfade(int deck) {
  // The answer 1 means that there is nothing left to follow, be it a bad deck, no fade or a
  // finished one; 0 means that the fade still runs.
  if (deck < 0 || deck > 2) return 1;
  IJorvoPlayback* playback = m_pPlayback.load();
  IJorvoDeck* setup = GetSetup(deck);
  if (!playback || !setup || !setup->IsFading()) return 1;
  const LONGLONG now = playback->GetClockMilliseconds();
  const float progress = m_fadeTimer.GetProgress(now);
  const int t = static_cast<int>(progress * 126.0f);
  // A quarter through, t is 31 (31.5 cut off): a fade on deck 0 moves the crossfader up to 31, one
  // on deck 1 down to 95. Deck 2 holds it at 0.
  const int target = deck == 0 ? t : deck == 1 ? 126 - t : 0;
  // An unchanged target sends nothing. The position is not set here but travels as a message
  // through the window, so without a window the crossfader stays put. Target 31 packs to 0x1F10B0:
  // status in the low byte, then the controller, then the value.
  if (target != m_nCrossfader.load()) {
    // Control change 16 on channel 0, as an internal message of deck 1's kind.
    const DWORD message = 0xB0u | (16u << 8) | (static_cast<DWORD>(target) << 16);
    if (IJorvoMainWindow* window = m_pMainWindow.load())
      window->OnMidiData(kRouteInternal1, message, playback->GetSamplePosition());
  }
  return m_fadeTimer.CheckFinished(now) ? 1 : 0;
}

void CJorvoMain::SetDeckScan(int deck, bool on) {
  // Scan and rewind share one direction value, so switching either off also ends the other.
  if (IJorvoDeck* setup = GetSetup(deck)) setup->SetScanDirection(on ? 1 : 0);
}

void CJorvoMain::SetDeckRewind(int deck, bool on) {
  if (IJorvoDeck* setup = GetSetup(deck)) setup->SetScanDirection(on ? -1 : 0);
}

void CJorvoMain::SetDeckPosition(int deck, float percent) {
  if (IJorvoDeck* setup = GetSetup(deck)) setup->SetPosition(percent);
}

// ---- player clock --------------------------------------------------------------

void CJorvoMain::RenderTick(DWORD flags) {
  IJorvoPlayback* playback = m_pPlayback.load();
  if (!playback) return;
  EnterCriticalSection(m_pEngineLock);
  int value = 0;
  // A pending value is applied before anything of this tick is rendered.
  if (playback->TakePendingPlayUnitValue(value)) playback->ApplyPlayUnitValue(value);
  LeaveCriticalSection(m_pEngineLock);

  const int frames = playback->GetFramesToWrite();
  // With no room to write, the decks are still advanced by 0 frames, so due scan jumps are made.
  if (frames <= 0) {
    AdvanceDecks(0, flags);
    return;
  }
  // A frame takes four bytes; from here on all positions and lengths are in frames.
  const int ringFrames = playback->GetRingBytes() / 4;
  const int write = playback->GetWritePosition();
  int first = frames;
  int second = 0;
  // The block may cross the ring's end. With 1000 ring frames, a write position of 900 and 300
  // frames, first is 100 and second is 200, written from position 0. Only one wrap is handled, so
  // frames must not exceed the ring.
  if (ringFrames > 0 && write + frames > ringFrames) {
    first = ringFrames - write;
    second = frames - first;
  }
  // Each part is advanced (player lock) and then rendered (the engine takes
  // its own lock); the player lock is gone before the engine lock is taken.
  if (first > 0) {
    AdvanceDecks(first, flags);
    playback->Render(first, write, flags);
  }
  if (second > 0) {
    AdvanceDecks(second, flags);
    playback->Render(second, 0, flags);
  }
  // The decks have advanced and the blocks are rendered by now; a suspended writer only keeps the
  // play units and the write position from moving.
  if (playback->IsWriteSuspended()) return;
  EnterCriticalSection(m_pEngineLock);
  if (first > 0) playback->WritePlayUnits(first, write);
  if (second > 0) playback->WritePlayUnits(second, 0);
  // In the example above the next position is 200. A block that ends exactly at the ring's end
  // gives 1000, which becomes 0.
  int next = second > 0 ? second : write + frames;
  if (next >= ringFrames) next = 0;
  playback->SetWritePosition(next);
  LeaveCriticalSection(m_pEngineLock);
}

void CJorvoMain::AdvanceDecks(int frames, DWORD flags) {
  (void)flags;
  IJorvoPlayback* playback = m_pPlayback.load();
  if (!playback) return;
  EnterCriticalSection(m_pPlayerLock);
  // Read once, so both decks are measured against the same time.
  const LONGLONG now = playback->GetClockMilliseconds();
  for (int deck = 0; deck < 2; ++deck) {
    IJorvoDeck* setup = playback->GetDeck(deck);
    if (!setup) continue;
    const int direction = setup->GetScanDirection();
    if (direction == 0 || setup->GetPlayState() == 0) continue;
    // The last step is stamped with the current time, and late ticks are not made up for: after a
    // step at 0, ticks at 60 and 120 jump only at 120, and the next jump is due at 220.
    if (now - setup->GetLastScanStep() < kScanStepMilliseconds) continue;
    setup->Jump(direction > 0 ? kScanJumpSamples : -kScanJumpSamples);
    setup->SetLastScanStep(now);
  }
  // Comes after the jumps and under the same lock, so the players advance from the new positions.
  playback->AdvancePlayers(frames);
  LeaveCriticalSection(m_pPlayerLock);
}

int CJorvoMain::RenderToBuffer(BYTE* buffer, int bytes, CRenderCounters& counters, IRenderWriter& writer) {
  IJorvoPlayback* playback = m_pPlayback.load();
  // The answer is the number of bytes not delivered, so a refused call returns the whole request
  // and a full buffer returns 0.
  if (!playback || !buffer || bytes <= 0) {
    if (!playback) LogNotAvailable(L"Rendering without the sound card");
    return bytes > 0 ? bytes : 0;
  }
  BYTE chunk[kRenderChunkBytes];
  int delivered = 0;
  // Skipped bytes are rendered but not delivered, so the loop runs on what
  // is still to be delivered; a chunk never exceeds it.
  while (delivered < bytes) {
    // Rounds down to whole frames of four bytes. For a request of 10 bytes, 8 are delivered, the
    // remaining 2 round to 0, the loop ends and 2 is returned.
    const int size = std::min((bytes - delivered) & ~3, kRenderChunkBytes);
    if (size <= 0) break;
    // Either this call moves the decks itself, without a budget, or something else moves them and
    // the budget limits how much may be rendered.
    if (counters.driveClock) {
      AdvanceDecks(size / 4, 0);
    } else {
      if (counters.remainingBudget <= 0) break;
      // The budget is tested before a chunk but charged with the whole chunk, so the last one may
      // take it below zero.
      counters.remainingBudget -= size;
    }
    playback->RenderChunk(chunk, size);
    int offset = 0;
    if (counters.skipBytes > 0) {
      // With 100 bytes to skip and a chunk of 400, 300 bytes are delivered and the writer is told
      // that 25 frames were left out in front. A chunk skipped entirely delivers nothing and the
      // loop goes on.
      offset = static_cast<int>(std::min<LONGLONG>(counters.skipBytes, size));
      counters.skipBytes -= offset;
    }
    const int give = size - offset;
    if (give > 0) {
      writer.Write(buffer + delivered, chunk + offset, give, offset / 4);
      delivered += give;
    }
  }
  return bytes - delivered;
}

int CJorvoMain::RenderForBurn(BYTE* buffer, int bytes, int renderUnit, int playUnit) {
  (void)playUnit;
  IJorvoPlayback* playback = m_pPlayback.load();
  if (!playback || !buffer || bytes <= 0 || renderUnit != 0) {
    if (!playback) LogNotAvailable(L"Rendering for burning");
    return bytes > 0 ? bytes : 0;
  }
  // A deck that waits for its start counts as running, so the gap between two titles does not end
  // the burn.
  const auto running = [this] {
    for (int deck = 0; deck < 2; ++deck) {
      IJorvoDeck* setup = GetSetup(deck);
      if (setup && (setup->GetPlayState() != 0 || setup->HasPendingStart())) return true;
    }
    return false;
  };
  int done = 0;
  while (done < bytes) {
    const int size = std::min((bytes - done) & ~3, kRenderChunkBytes);
    if (size <= 0) break;
    // The decks advance first: a title that ended in the last block lets
    // the next one start in this one.
    AdvanceDecks(size / 4, 0);
    // Nothing plays any more: the rest of the buffer is left unwritten, and the answer tells how
    // many bytes that is.
    if (!running()) break;
    playback->RenderChunk(buffer + done, size);
    done += size;
  }
  return bytes - done;
}

void CJorvoMain::NotifyEventRouted(DWORD message, int deck, bool internal) {
  CGuardedWalk walk(*this);
  for (IJorvoMainListener* listener : walk) listener->OnEventRouted(message, deck, internal);
}

void CJorvoMain::RouteEvent(int kind, DWORD message, LONGLONG position) {
  IJorvoPlayback* playback = m_pPlayback.load();
  if (!playback) {
    LogNotAvailable(L"Routing to the decks");
    return;
  }
  // Raised before the output is opened and lowered only at the end of a completed routing.
  playback->SetStartFlag(true);
  if (!playback->IsOutputOpen()) {
    // The start flag stays raised: the request for a start stands.
    if (!playback->OpenOutput() || !playback->IsCaptureReady()) return;
  }
  IJorvoMainWindow* window = m_pMainWindow.load();
  int deck;
  bool internal = false;
  switch (kind) {
    case kRouteDeck0: deck = 0; break;
    case kRouteDeck1: deck = 1; break;
    case kRouteDeck2: deck = 2; break;
    case kRouteInternal0: deck = 0; internal = true; break;
    case kRouteInternal1: deck = 1; internal = true; break;
    case kRouteConsoleDeck:
      // The window knows which deck the console works on; without a window the playback's active
      // deck stands in.
      deck = window ? window->GetConsoleDeck() : playback->GetActiveDeck();
      internal = true;
      break;
    default: deck = playback->GetActiveDeck(); break;
  }
  if (kind == kRouteActiveDeck || (kind >= kRouteDeck0 && kind <= kRouteDeck2)) {
    const DWORD status = message & 0xF0u;
    if ((status == 0x90u || status == 0x80u) && ((message >> 16) & 0xFFu) != 0) {
      // The mask keeps the channel and the note, and the velocity is replaced by the configured
      // one: with a velocity of 100, 0x403C90 becomes 0x643C90. A note-on with velocity 0, which
      // MIDI reads as a note-off, does not get here.
      message = (message & 0x0000FF0Fu) | 0x90u | (static_cast<DWORD>(m_nNoteVelocity & 0xFF) << 16);
    }
  }
  IJorvoDeck* setup = GetSetup(deck);
  const int videoDeck = playback->GetVideoFollowedDeck();
  // Null when the video follows the target deck itself, which would otherwise handle the message
  // twice.
  IJorvoDeck* videoSetup = (videoDeck >= 0 && videoDeck != deck) ? GetSetup(videoDeck) : nullptr;
  if (setup) {
    if (internal) {
      setup->HandleMessage(message, position);
      if (videoSetup) videoSetup->HandleMessage(message, position);
      // The whole status byte is compared, as these system messages carry no channel. The deck has
      // handled the message already; the playback now acts on it.
      switch (message & 0xFFu) {
        case 0xF3:  // song select
          // The second byte is the entry: 0x05F3 selects entry 5.
          playback->SelectEntry(deck, static_cast<int>((message >> 8) & 0xFFu));
          if (window) window->RefreshTransport();
          break;
        case 0xFA:  // start
          playback->PlayFrom(deck, position);
          break;
        case 0xFC:  // stop
          playback->Stop(deck, position);
          break;
        default: break;
      }
    } else if (const DWORD translated = setup->TranslateMidi(message)) {
      // Events from outside reach the deck only in translated form; a translation of 0 drops the
      // message.
      setup->HandleMessage(translated, position);
      if (videoSetup) videoSetup->HandleMessage(translated, position);
    }
  }
  // Listeners get the message with its replaced velocity but not the translated form, and they get
  // it even when the deck is missing or dropped it.
  if (!playback->IsOffline() && window && window->HasWindow() && !IsEmpty())
    NotifyEventRouted(message, deck, internal);
  playback->SetStartFlag(false);
}
