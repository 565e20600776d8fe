#pragma once
// CDSPMeterData: how much of real time the audio rendering takes. Begin and
// End bracket the rendering of a block; about once a second the processor
// time accumulated since the previous value becomes the load in percent of
// the audio time the frames stand for at 44.1 kHz.

#include <cstdint>

#include "platform/win32/base/Types.h"

class CDSPMeterData {
 public:
  CDSPMeterData();
  virtual ~CDSPMeterData();

  void Reset();
  void Begin();
  void End(uint32_t frames);
  double GetLoad() const { return m_dLoad; }

  // The counter and the millisecond clock the meters read (tests; null
  // restores the system's). The frequency is read by the first meter made
  // afterwards.
  using CounterFn = int64_t (*)();
  using MillisecondsFn = DWORD (*)();
  static void SetClockForTesting(CounterFn counter, MillisecondsFn milliseconds, int64_t frequency);

 private:
  int64_t m_nStart = 0;
  int64_t m_nTicks = 0;
  uint32_t m_nFrames = 0;
  DWORD m_nLastUpdate = 0;
  double m_dLoad = 0.0;
  int m_bDue = 1;
};
