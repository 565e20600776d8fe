#include "skin/drawing/HighPerformanceTimer.h"

#include "platform/win32/system/Time.h"

COVHighPerformanceTimer::COVHighPerformanceTimer() {
  LARGE_INTEGER frequency{};
  if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) {
    m_secondsPerCount = 1.0 / static_cast<double>(frequency.QuadPart);
    Restart();
  }
}

void COVHighPerformanceTimer::Restart() {
  LARGE_INTEGER now{};
  if (QueryPerformanceCounter(&now)) m_start = now.QuadPart;
}

long double COVHighPerformanceTimer::Lap() {
  LARGE_INTEGER now{};
  if (m_secondsPerCount == 0.0 || !QueryPerformanceCounter(&now)) return 0.0L;
  const LONGLONG elapsed = now.QuadPart - m_start;
  m_start = now.QuadPart;
  return static_cast<long double>(elapsed) * m_secondsPerCount;
}
