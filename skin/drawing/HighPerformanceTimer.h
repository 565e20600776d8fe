#pragma once
// COVHighPerformanceTimer: a lap timer over the performance counter. Lap()
// answers the seconds since the previous lap (or since construction or
// Restart) and starts the next lap.

#include "platform/win32/base/Types.h"

class COVHighPerformanceTimer {
 public:
  COVHighPerformanceTimer();
  virtual ~COVHighPerformanceTimer() = default;

  void Restart();
  // Seconds since the last start; 0 when the counter has no frequency.
  long double Lap();

 private:
  LONGLONG m_start = 0;
  double m_secondsPerCount = 0.0;
};
