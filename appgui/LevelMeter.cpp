/*
 * Passes sound levels from a producer to a meter through a queue guarded by a mutex. AddPeak
 * appends a level with its position; GetPeak removes the entries due by a given position and keeps
 * their highest level as the last result, which GetPeakDb turns into decibels. Positions have to
 * arrive in rising order, because GetPeak looks only at the front entry.
 */
#include "appgui/LevelMeter.h"

#include <cmath>

#include "platform/win32/base/Errors.h"
#include "platform/win32/kernel/Sync.h"

namespace {

// An abandoned mutex has still been handed to the waiter, so it counts as owned; otherwise nobody
// would release it.
bool Owns(DWORD wait) { return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED_0; }

}  // namespace

CPeakmeterData::CPeakmeterData(IPeakmeterPositionSource* source)
    : m_pSource(source), m_nLastResult(0), m_hMutex(CreateMutexW(nullptr, FALSE, nullptr)) {
  Clear();
}

CPeakmeterData::~CPeakmeterData() {
  Clear();
  if (m_hMutex) CloseHandle(m_hMutex);
}

LONGLONG CPeakmeterData::GetCurrentPosition() {
  if (!m_pSource) return 0;
  return m_pSource->GetSamplePosition() - m_pSource->GetWritableSamples();
}

void CPeakmeterData::AddPeak(int level, LONGLONG position) {
  if (!Owns(WaitForSingleObject(m_hMutex, INFINITE))) return;
  if (!m_entries.empty() && m_pSource) {
    const LONGLONG counter = m_pSource->GetSamplePosition();
    const LONGLONG room = m_pSource->GetWritableSamples();
    if (counter - m_entries.front().position > 2 * room) {
      // Nobody has read for a while; the queue must not grow.
      ReleaseMutex(m_hMutex);
      return;
    }
  }
  m_entries.push_back(Entry{level, position});
  // The 10001st entry cuts the queue to its newest 1000, so trimming is rare.
  if (m_entries.size() > kMaxEntries)
    m_entries.erase(m_entries.begin(), m_entries.end() - static_cast<std::ptrdiff_t>(kTrimmedEntries));
  ReleaseMutex(m_hMutex);
}

int CPeakmeterData::GetPeak(LONGLONG position) {
  if (position == kNow) position = GetCurrentPosition();
  // A busy producer must not hold up the interface: show the last value.
  if (!Owns(WaitForSingleObject(m_hMutex, kConsumerWaitMs))) return m_nLastResult;
  bool removed = false;
  int highest = 0;
  while (!m_entries.empty() && m_entries.front().position <= position) {
    // The first due entry replaces the starting 0 even when it is lower. With level 300 at
    // position 100, 900 at 200 and 500 at 300, a call for 250 gives 900 and leaves 500 queued.
    if (!removed || m_entries.front().level > highest) highest = m_entries.front().level;
    removed = true;
    m_entries.pop_front();
  }
  if (removed) m_nLastResult = highest;
  const int result = m_nLastResult;
  ReleaseMutex(m_hMutex);
  return result;
}

float CPeakmeterData::LevelToDb(int level) {
  // The logarithm has no finite value at 0. 32767 gives 0 dB, 16384 about -6 dB.
  if (level <= 0) return -120.0f;
  return static_cast<float>(20.0 * std::log10(static_cast<double>(level) / kFullScale));
}

float CPeakmeterData::GetPeakDb(LONGLONG position) { return LevelToDb(GetPeak(position)); }

void CPeakmeterData::Clear() {
  if (!Owns(WaitForSingleObject(m_hMutex, INFINITE))) return;
  m_entries.clear();
  m_nLastResult = 0;
  ReleaseMutex(m_hMutex);
}

size_t CPeakmeterData::GetCount() {
  if (!Owns(WaitForSingleObject(m_hMutex, INFINITE))) return 0;
  const size_t count = m_entries.size();
  ReleaseMutex(m_hMutex);
  return count;
}
