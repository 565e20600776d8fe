/*
 * Keeps one arrangement's place in time and hands its events to the owner when they fall due.
 * Start fixes the start and stop positions, Advance then runs once per rendered stretch, and the
 * play engine moves the position on between those calls. Positions and lengths count song samples
 * while engine times count output samples; the owner's tempo factor converts between the two. A
 * mutex guards the state, and Advance lets go of it around each dispatch, so whatever it read
 * before a dispatch may have changed afterwards. Tick timing and the event count live as
 * little-endian fields in a raw header block.
 */
#include "playback/MidiSong.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "foundation/GlobalMemory.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Sync.h"
#include "playback/EngineFormat.h"
#include "playback/PlayEngine.h"

namespace {

constexpr int kMemType = 10;
// 44100 samples a second times 60 seconds.
constexpr double kSamplesPerMinute = 2646000.0;

// These four helpers work byte by byte, so header fields and event records need no alignment.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

int64_t EnginePosition(CPlayEngine* engine) { return engine != nullptr ? engine->GetSamplePosition() : 0; }

// Holds the song mutex for a scope. It remembers whether the lock was obtained, so the mutex is
// released just when this holder took it. A Win32 mutex may be taken again by the thread that owns
// it, so nested holders are fine.
class CSongLock {
 public:
  explicit CSongLock(const CMidiSong& song) : m_song(song), m_locked(song.Lock()) {}
  ~CSongLock() {
    if (m_locked) m_song.Unlock();
  }

 private:
  const CMidiSong& m_song;
  bool m_locked;
};

}  // namespace

CMidiSong::CMidiSong(double tempo, int identifier) {
  m_hMutex = CreateMutexW(nullptr, FALSE, nullptr);
  m_pEvents = static_cast<uint8_t*>(MyAllocGlobalPtr(kEventBufferBytes, kMemType));
  if (m_pEvents != nullptr) std::memset(m_pEvents, 0, kEventBufferBytes);
  // Runs after the mutex and the buffer exist: it takes the first and points the next event at the
  // second.
  Reset(false);
  m_dTempo = tempo;
  InitTiming(tempo);
  m_nIdentifier = identifier;
  m_nCountdown = kCountdownStart;
}

CMidiSong::~CMidiSong() {
  {
    // The inner scope gives the mutex back before its handle is closed below. The later Reset then
    // finds a null buffer and clears the next-event pointer with it.
    CSongLock hold(*this);
    if (m_pEvents != nullptr) MyFreeGlobalPtr(m_pEvents, kEventBufferBytes, kMemType);
    m_pEvents = nullptr;
  }
  Reset(false);
  if (m_hMutex != nullptr) CloseHandle(m_hMutex);
}

bool CMidiSong::Lock() const { return m_hMutex != nullptr && WaitForSingleObject(m_hMutex, INFINITE) == WAIT_OBJECT_0; }

void CMidiSong::Unlock() const { ReleaseMutex(m_hMutex); }

// Puts the transport back to the beginning and sets the event count to 0. Tempo, tick timing, stop
// position and a pending seek stay as they are, and the event bytes are wiped on request.
void CMidiSong::Reset(bool clearEvents) {
  CSongLock hold(*this);
  m_pNextEvent = m_pEvents;
  m_nEventIndex = 0;
  SetEventCount(0);
  m_bStarted = 0;
  m_nLength = 0;
  m_nStartEngineTime = 0;
  m_nPauseEngineTime = 0;
  m_nStartOffset = 0;
  m_nPosition = 0;
  m_nRendered = 0;
  m_nRenderedEnd = 0;
  m_nSavedState = 0;
  m_nState = eStopped;
  if (clearEvents && m_pEvents != nullptr) std::memset(m_pEvents, 0, kEventBufferBytes);
}

// Sets 384 ticks per beat and 4 beats per bar, and derives whole microseconds per tick: tempo 120
// gives 60000000 / 46080 = 1302. A tempo of 0 or less stores 0 in place of dividing by it.
void CMidiSong::InitTiming(double tempo) {
  Put16(m_header + 28, 384);
  Put16(m_header + 30, 4);
  Put32(m_header + 24, tempo > 0 ? uint32_t(60000000.0 / (tempo * 384)) : 0);
  m_nSeekFlag = 0;
  m_nSeekOffset = 0;
  m_nStartOffset = 0;
  m_nPosition = 0;
  m_nRendered = 0;
  m_nRenderedEnd = 0;
  m_nState = eStopped;
}

void CMidiSong::SetTempo(double tempo) {
  CSongLock hold(*this);
  m_dTempo = tempo;
  // Read from the header, since its block can be filled from outside with a resolution other than
  // 384.
  const int tpq = GetTicksPerQuarter();
  Put32(m_header + 24, tempo > 0 && tpq > 0 ? uint32_t(60000000.0 / (tpq * tempo)) : 0);
}

int CMidiSong::GetTicksPerQuarter() const { return Get16(m_header + 28); }
int64_t CMidiSong::GetTicksPerBar() const { return int64_t(Get16(m_header + 28)) * Get16(m_header + 30); }
uint32_t CMidiSong::GetMicrosecondsPerTick() const { return Get32(m_header + 24); }
uint32_t CMidiSong::GetEventCount() const { return Get32(m_header + 8); }
void CMidiSong::SetEventCount(uint32_t count) { Put32(m_header + 8, count); }

// Works from the exact tempo, not from the truncated microseconds in the header. At tempo 120 and
// 384 ticks per beat a tick is 57.421875 samples, so one beat comes to 22050. An unusable tempo or
// resolution gives 0.
int64_t CMidiSong::EventTime(int bar, int beat, int tick) const {
  const int tpq = GetTicksPerQuarter();
  const int64_t ticks = int64_t(bar) * GetTicksPerBar() + int64_t(beat) * tpq + tick;
  if (tpq <= 0 || m_dTempo <= 0) return 0;
  return static_cast<int64_t>(kSamplesPerMinute / (tpq * m_dTempo) * double(ticks));
}

bool CMidiSong::SetPosition(int64_t position) {
  // A position equal to the length is accepted; one beyond it leaves everything unchanged.
  if (position > m_nLength) return false;
  m_nPosition = position;
  m_nRenderedEnd = position;
  return true;
}

bool CMidiSong::SetStartOffset(int64_t offset) {
  if (offset > m_nLength) return false;
  m_nStartOffset = offset;
  return true;
}

void CMidiSong::SetSeekOffset(int64_t offset) {
  m_nSeekOffset = offset;
  // An offset of 0 withdraws the request, which is how the engine marks a seek as taken.
  m_nSeekFlag = offset != 0 ? 1 : 0;
}

double CMidiSong::GetTempoFactor() const { return m_pOwner != nullptr ? m_pOwner->GetTempoFactor() : 1.0; }

bool CMidiSong::Start(CPlayEngine*, int64_t startEngineTime) {
  CSongLock hold(*this);
  if (m_pEvents == nullptr || m_nLength <= 0) return false;
  // A start offset set beforehand wins over the owner's start position; 0 counts as not set.
  const int64_t start = m_nStartOffset != 0 ? m_nStartOffset : m_pOwner != nullptr ? m_pOwner->GetStartPosition() : 0;
  // Without a deck the song plays to its end.
  m_nStopPosition = m_pOwner != nullptr ? m_pOwner->GetStopPosition() : m_nLength;
  m_nStopEngineTime = 0;
  m_nOvershoot = 0;
  // A start beyond the length is not taken over, yet the song still goes into the playing state.
  if (start <= m_nLength) {
    m_nStartOffset = start;
    m_nPosition = start;
    m_nRenderedEnd = start;
  }
  m_nStartEngineTime = startEngineTime;
  m_bStarted = 1;
  m_nState = ePlaying;
  return true;
}

void CMidiSong::Stop(CPlayEngine* engine) {
  // The owner's note-offs run before the song's lock is taken: they reach
  // the MIDI dispatch, which may come back to the song.
  if (m_nState == eStopped && m_pOwner != nullptr) m_pOwner->ReleaseSoundingNotes(EnginePosition(engine));
  CSongLock hold(*this);
  // The states eStopPoint and ePlayingOn are left as they are, though the positions below are
  // cleared in every state.
  if (m_nState == ePlaying || m_nState == ePaused || m_nState == eEnd) m_nState = eStopped;
  m_nRendered = 0;
  m_nStartOffset = 0;
  m_nRenderedEnd = 0;
  m_nPosition = 0;
  m_nCountdown = kCountdownStart;
}

// Returns 0 after pausing and the restored state after resuming. In the other states nothing
// changes and the result is the state minus 3, so eStopped gives -3 and eEnd gives 3.
int CMidiSong::TogglePause(CPlayEngine* engine) {
  // The deck holds its voices under the engine's lock, and the engine's
  // render moves a playing song on under the song's lock while it holds its
  // own: the pause takes the engine's lock first, in the render's order, so
  // the two never wait for each other.
  std::optional<CCriticalSectionHold> engineHold;
  if (engine != nullptr && engine->GetEngineLock() != nullptr) engineHold.emplace(*engine->GetEngineLock());
  CSongLock hold(*this);
  if (m_nState == ePlaying) {
    m_nPauseEngineTime = EnginePosition(engine);
    m_nSavedState = ePlaying;
    if (m_pOwner != nullptr) m_pOwner->PauseVoices(true);
    m_nState = ePaused;
    return 0;
  }
  if (m_nState == ePaused) {
    // Moves the start by the length of the pause, so engine time minus start time carries on where
    // it stopped. Started at 1000, paused at 5000 and resumed at 8000, the start becomes 4000.
    m_nStartEngineTime += EnginePosition(engine) - m_nPauseEngineTime;
    if (m_pOwner != nullptr) m_pOwner->PauseVoices(false);
    m_nState = m_nSavedState;
    m_nSavedState = 0;
    return m_nState;
  }
  return m_nState - 3;
}

void CMidiSong::Advance(CPlayEngine* engine, int samples) {
  // Locked by hand rather than with the scope holder, because the mutex is released and retaken
  // around each dispatch; every return below has to unlock first.
  if (!Lock()) return;
  const double factor = GetTempoFactor();
  const int64_t b = EnginePosition(engine);
  if (!m_bStarted) {
    m_nStartEngineTime = b;
    m_bStarted = 1;
  }
  // The samples are output samples; the factor turns them into song samples. At 1.1, 441 output
  // samples cover 485 of the song.
  m_nRenderedEnd = m_nPosition + static_cast<int64_t>(double(samples) * factor);
  const int64_t blockEnd = m_nRenderedEnd;
  // After the stop point the song still reaches its end.
  if (m_nState == eStopPoint || m_nState == ePlayingOn) {
    if (blockEnd >= m_nLength) {
      // The overshoot goes back into output samples: 100 song samples past the end at factor 2 are
      // 50 output samples, and the stop time lies that far before the end of the block.
      m_nOvershoot = static_cast<int64_t>(double(blockEnd - m_nLength) / factor);
      m_nStopEngineTime = b + samples - m_nOvershoot;
      m_nState = eEnd;
    }
    Unlock();
    return;
  }
  if (m_nState != ePlaying) {
    Unlock();
    return;
  }
  // Due events. The count comes from the arrangement file: events are read
  // only below it and below the buffer's 10,000, never past the buffer.
  const uint32_t count = GetEventCount();
  const uint32_t limit = count < uint32_t(kMaxEvents) ? count : uint32_t(kMaxEvents);
  while (m_pEvents != nullptr && m_nEventIndex < limit) {
    const uint8_t* e = m_pEvents + size_t(m_nEventIndex) * kEventBytes;
    const int64_t time = EventTime(Get16(e), Get16(e + 2), Get16(e + 4));
    // The first event that is not yet due ends the search, so the records must lie in time order.
    if (time > blockEnd) break;
    const DWORD message = Get32(e + 8);
    if (message != 0 && m_pOwner != nullptr) {
      // The event's distance from the block's start position, converted to output samples, is
      // added to the engine time, so an event keeps its place inside the block.
      const int64_t at = b + static_cast<int64_t>(double(time - m_nPosition) / factor);
      // Owner and source are copied while the mutex is held, since the members may change once it
      // is released.
      IMidiSongOwner* owner = m_pOwner;
      const int source = m_nIdentifier;
      Unlock();
      owner->DispatchEvent(source, message, at);
      if (!Lock()) return;
    }
    ++m_nEventIndex;
    m_pNextEvent = m_pEvents + size_t(m_nEventIndex) * kEventBytes;
    // A dispatch may have stopped or sought the song.
    if (m_nState != ePlaying) {
      Unlock();
      return;
    }
  }
  // The countdown of the last 15 seconds before the stop point, one
  // message a second.
  if (m_pOwner != nullptr && m_pOwner->IsCountdownShown() && m_nCountdown > 0) {
    // The threshold is measured from the earlier of stop position and length, while the seconds
    // sent count down to the stop position. Each message lowers the threshold by one second until
    // it reaches 0.
    const int64_t e = m_nStopPosition < m_nLength ? m_nStopPosition : m_nLength;
    if (blockEnd >= e - m_nCountdown) {
      m_nCountdown -= kEngineRate;
      m_pOwner->PostCountdown(int((m_nStopPosition - blockEnd) / kEngineRate));
    }
  }
  if (blockEnd >= m_nStopPosition) {
    m_nOvershoot = static_cast<int64_t>(double(blockEnd - m_nStopPosition) / factor);
    m_nStopEngineTime = b + samples - m_nOvershoot;
    m_nState = eStopPoint;
  }
  // Tested after the stop point, so a block that passes both ends in eEnd with the overshoot
  // measured from the length.
  if (blockEnd >= m_nLength) {
    m_nOvershoot = static_cast<int64_t>(double(blockEnd - m_nLength) / factor);
    m_nStopEngineTime = b + samples - m_nOvershoot;
    m_nState = eEnd;
  }
  Unlock();
}

// Dividing by the factor gives playing time at the current tempo: a faster deck has a shorter
// song.
double CMidiSong::GetLengthMs() const { return double(m_nLength) / GetTempoFactor() * 1000.0 / kEngineRate; }
double CMidiSong::GetPositionMs() const { return double(m_nPosition) / GetTempoFactor() * 1000.0 / kEngineRate; }

int64_t CMidiSong::GetAudiblePosition(CPlayEngine* engine) const {
  const int writable = engine != nullptr ? engine->GetWritableFrames() : 0;
  // Takes the engine's writable frames, scaled to song samples, off the rendered end. Just after a
  // start this can fall below 0, which is reported as 0.
  const int64_t p = m_nRenderedEnd - static_cast<int64_t>(double(writable) * GetTempoFactor());
  return p < 0 ? 0 : p;
}
