#pragma once
// CPeakmeterData: the level queue between an audio producer and the level
// meters. The producer (play engine, recorder) queues each block's level
// with the sample position at which it will be heard; a meter's timer takes
// the highest level that has become audible since its last look.
//
// The audible position is the engine's output sample counter minus the free
// room of its output buffer (in frames), read through the position source.
// Without a source both are 0.

#include <atomic>
#include <deque>

#include "platform/win32/base/Types.h"

class IPeakmeterPositionSource {
 public:
  // The play engine's output sample counter (frames written to the output).
  virtual LONGLONG GetSamplePosition() = 0;
  // The free room of the output unit's buffer in frames: written, not yet heard.
  virtual int GetWritableSamples() = 0;

 protected:
  ~IPeakmeterPositionSource() = default;
};

class CPeakmeterData {
 public:
  static constexpr LONGLONG kNow = -1;  // all bits set: the current position
  static constexpr int kFullScale = 32767;
  static constexpr size_t kMaxEntries = 10000;
  static constexpr size_t kTrimmedEntries = 1000;
  static constexpr DWORD kConsumerWaitMs = 25;

  explicit CPeakmeterData(IPeakmeterPositionSource* source = nullptr);  // not owned
  ~CPeakmeterData();
  CPeakmeterData(const CPeakmeterData&) = delete;
  CPeakmeterData& operator=(const CPeakmeterData&) = delete;

  void SetPositionSource(IPeakmeterPositionSource* source) { m_pSource = source; }

  // Producer side (audio thread). The level is dropped while nobody reads:
  // when the oldest entry lies more than twice the buffer's free room behind
  // the output counter.
  void AddPeak(int level, LONGLONG position);
  // Consumer side (GUI timer): the highest level of the entries heard up to
  // `position`; the previous result when none became due or the producer
  // holds the lock for more than 25 ms.
  int GetPeak(LONGLONG position = kNow);
  // GetPeak in decibels of full scale; -120 for silence.
  float GetPeakDb(LONGLONG position = kNow);
  void Clear();

  // The audible position now (see above).
  LONGLONG GetCurrentPosition();
  size_t GetCount();  // for tests and diagnostics

  static float LevelToDb(int level);

 private:
  struct Entry {
    int level;
    LONGLONG position;
  };
  IPeakmeterPositionSource* m_pSource;
  std::deque<Entry> m_entries;
  std::atomic<int> m_nLastResult;  // also read without the lock after a timed-out wait
  HANDLE m_hMutex;  // guards m_entries and m_nLastResult
};
