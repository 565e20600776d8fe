/*
 * Holds the process-wide stream factory and the base's byte queue between the reception thread and
 * the player. PushReceivedData appends at the back and TakeReceivedData removes from the front, so
 * bytes leave in the order they came.
 */
#include "conversion/WebRadioStream.h"

#include <algorithm>

#include "platform/win32/system/Time.h"

namespace {
std::atomic<WebRadioStreamFactory> g_factory{nullptr};
}  // namespace

void SetWebRadioStreamFactory(WebRadioStreamFactory factory) { g_factory = factory; }

IWebRadioStream* CreateWebRadioStream(const CRadioDef& station) {
  // Loaded once, so that a factory being cleared meanwhile cannot turn null between the test and
  // the call.
  WebRadioStreamFactory factory = g_factory.load();
  return factory != nullptr ? factory(station) : nullptr;
}

CMStream::CMStream(const CRadioDef& station) : m_Station(station), m_nBitRate(station.bitRate) {}

CRadioDef CMStream::GetStation() const {
  std::lock_guard<std::mutex> lock(m_StationLock);
  return m_Station;
}

void CMStream::TakeStationInfo(const WebRadioStationInfo& info) {
  {
    std::lock_guard<std::mutex> lock(m_StationLock);
    m_Station.bitRate = info.bitRate;
    m_Station.text1 = info.text1;
    m_Station.text2 = info.text2;
  }
  // The atomic copy lets GetBitRate answer without the station lock.
  m_nBitRate = info.bitRate;
}

void CMStream::PushReceivedData(const BYTE* data, DWORD length) {
  if (data == nullptr || length == 0 || IsTimeShiftActive()) return;
  std::lock_guard<std::mutex> lock(m_QueueLock);
  m_Queue.insert(m_Queue.end(), data, data + length);
}

DWORD CMStream::TakeReceivedData(BYTE* buffer, DWORD capacity) {
  if (buffer == nullptr) return 0;
  std::lock_guard<std::mutex> lock(m_QueueLock);
  // With 10 bytes queued and a capacity of 4, 4 are taken and 6 stay; an empty queue gives 0.
  const DWORD n = DWORD(std::min<size_t>(capacity, m_Queue.size()));
  std::copy(m_Queue.begin(), m_Queue.begin() + n, buffer);
  m_Queue.erase(m_Queue.begin(), m_Queue.begin() + n);
  return n;
}

DWORD CMStream::QueuedBytes() const {
  std::lock_guard<std::mutex> lock(m_QueueLock);
  return DWORD(m_Queue.size());
}

void CMStream::FlushReceivedData() {
  std::lock_guard<std::mutex> lock(m_QueueLock);
  m_Queue.clear();
}

void CMStream::NotifyDataArrived() {
  if (m_DataListener) m_DataListener();
}
