/*
 * Measures rendering time as a percentage of the audio time produced. Begin and End must be paired
 * around each block; End adds up ticks and frames, and publishes a new load once the current one
 * is over a second old.
 */
#include "playback/DSPMeter.h"

#include <atomic>

#include "platform/win32/system/Time.h"
#include "playback/EngineFormat.h"

namespace {

int64_t SystemCounter() {
  LARGE_INTEGER c{};
  QueryPerformanceCounter(&c);
  return c.QuadPart;
}
DWORD SystemMilliseconds() { return timeGetTime(); }

std::atomic<CDSPMeterData::CounterFn> g_counter{&SystemCounter};
std::atomic<CDSPMeterData::MillisecondsFn> g_milliseconds{&SystemMilliseconds};
// Read once by the first meter and kept for all.
std::atomic<int64_t> g_frequency{0};

}  // namespace

void CDSPMeterData::SetClockForTesting(CounterFn counter, MillisecondsFn milliseconds, int64_t frequency) {
  g_counter = counter != nullptr ? counter : &SystemCounter;
  g_milliseconds = milliseconds != nullptr ? milliseconds : &SystemMilliseconds;
  g_frequency = frequency;
}

CDSPMeterData::CDSPMeterData() {
  if (g_frequency.load() == 0) {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    g_frequency = f.QuadPart > 0 ? f.QuadPart : 1000;
  }
  Reset();
}

CDSPMeterData::~CDSPMeterData() { Reset(); }

void CDSPMeterData::Reset() {
  m_nFrames = 0;
  m_nTicks = 0;
  // Due at once, so the first block with frames gives a value. The last load is kept.
  m_bDue = 1;
  m_nLastUpdate = g_milliseconds.load()();
}

void CDSPMeterData::Begin() { m_nStart = g_counter.load()(); }

void CDSPMeterData::End(uint32_t frames) {
  // An empty block adds nothing, which also keeps audioMs above zero in the division.
  if (frames != 0) {
    m_nFrames += frames;
    m_nTicks += g_counter.load()() - m_nStart;
    if (m_bDue) {
      const float processedMs = static_cast<float>(m_nTicks) * 1000.0f / static_cast<float>(g_frequency.load());
      const float audioMs = static_cast<float>(m_nFrames) / static_cast<float>(kEngineFramesPerMs);
      // For example, 100 ms of processing for 1000 ms of audio gives 100 * 100 / 1000 = 10
      // percent.
      m_dLoad = processedMs * 100.0f / audioMs;
      m_nFrames = 0;
      m_nTicks = 0;
      m_nLastUpdate = g_milliseconds.load()();
      m_bDue = 0;
    }
  }
  // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFF00 to 0x300
  // is 1024 ms.
  if (g_milliseconds.load()() - m_nLastUpdate > 1000) m_bDue = 1;
}
