/*
 * Converts and widens sample buffers in place, builds a window, tests equaliser bands and relays
 * offline progress. The relay works on plain statics that SetOfflineProgress fills.
 * ReportOfflineProgress turns a position into a percentage for the sink, and a cancelled sink
 * clears DspContinueFlag, which processing loops poll.
 */
#include "dsp/SampleUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

std::atomic<int> DspContinueFlag{1};

namespace {
double g_rangeStart = 0.0;
double g_rangeEnd = 0.0;
int g_flags = 0;
IOfflineProgress* g_sink = nullptr;
int g_active = 0;
}  // namespace

void ShortToFloat(float* destination, const int16_t* source, int count) {
  if (!destination || !source) return;
  for (int i = count - 1; i >= 0; --i) {
    const int16_t v = source[i];
    destination[i] = static_cast<float>(v) * (1.0f / 32768.0f);
  }
}

void MonoToStereo32(int32_t* buffer, int count) {
  if (!buffer) return;
  // Runs backwards so no unread value is overwritten: three values go to slots 4 and 5, then 2 and
  // 3, then 0 and 1.
  for (int i = count - 1; i >= 0; --i) {
    const int32_t v = buffer[i];
    buffer[2 * i] = v;
    buffer[2 * i + 1] = v;
  }
}

void MonoToStereo16(int16_t* buffer, int count) {
  if (!buffer) return;
  for (int i = count - 1; i >= 0; --i) {
    const int16_t v = buffer[i];
    buffer[2 * i] = v;
    buffer[2 * i + 1] = v;
  }
}

void FillHammingWindow(float* centre, int count) {
  if (!centre) return;
  centre[0] = 1.0f;
  for (int i = 1; i <= count; ++i) {
    // At i = count the cosine is -1, so the edges are 0.08. A count of 0 skips the loop and its
    // division.
    const float w = static_cast<float>(0.54 + 0.46 * std::cos(M_PI * i / count));
    centre[i] = w;
    centre[-i] = w;
  }
}

int HasActiveBand(const void* bands, int count) {
  if (!bands) return 0;
  const unsigned char* p = static_cast<const unsigned char*>(bands);
  for (int i = 0; i < count; ++i, p += 16) {
    float gain;
    int32_t type;
    std::memcpy(&gain, p, 4);
    std::memcpy(&type, p + 12, 4);
    if (gain != 0.0f || type == 4 || type == 5) return 1;
  }
  return 0;
}

void SetOfflineProgress(double rangeStart, double rangeEnd, int flags, IOfflineProgress* sink, int active) {
  g_rangeStart = rangeStart;
  g_rangeEnd = rangeEnd;
  g_flags = flags;
  g_sink = sink;
  g_active = active;
}

void ResetOfflineProgress() { g_active = 0; }

void ReportOfflineProgress(double position) {
  if (g_active <= 0) return;
  double x = 0.0;
  if (g_rangeEnd > g_rangeStart) {
    x = position / (g_rangeEnd - g_rangeStart);
    if (g_flags & 0x40) {
      x *= 100.0;
    } else {
      // Two passes share the scale: position 50 in a range 200 wide gives 12 in the first and 62
      // in the second.
      x = x * 50.0 + ((g_flags & 0x20) ? 50.0 : 0.0);
    }
  }
  if (g_sink && (g_flags & 1)) {
    g_sink->SetPercent(std::clamp(static_cast<int>(x), 0, 100));
    if (g_sink->IsCancelled()) DspContinueFlag.store(0);
  }
}
