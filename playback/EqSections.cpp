/*
 * Runs peaking and shelving filters in place over float or 16-bit blocks, carrying each channel's
 * history in the section from one block to the next. The float cascade flushes tiny samples first,
 * then for each band repairs an invalid history, filters by type, flushes again and cleans the
 * history. The 16-bit cascade just filters. Both rest on the templates Peak and Shelf, which take
 * their channel layout from Lanes and write through the store overload of the sample type. Blocks
 * of one stream must be run in order, because the histories link them.
 */
#include "playback/EqSections.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// These are compared as bit patterns because a NaN is unequal even to itself.
constexpr uint32_t kInvalid = 0xFFC00000u;   // negative quiet NaN: the invalid-operation result
constexpr uint32_t kQuietNaN = 0x7FC00000u;  // positive quiet NaN

inline uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
// The biased exponent: 1.0f gives 127, so 80 stands for 2^-47. Zero and denormals give 0 and count
// as tiny; infinities and NaNs give 255 and do not, hence the separate NaN test when flushing.
inline int Exponent(float f) { return static_cast<int>((Bits(f) >> 23) & 0xFF); }
// Below 2^-47 in a block, below 2^-39 in a history.
inline bool TinySample(float f) { return Exponent(f) < 80; }
inline bool TinyHistory(float f) { return Exponent(f) < 88; }

struct Lane {
  int offset;  // first sample of the channel
  int step;    // samples from one frame to the next
  int x1, x2, p1, p2;
};

// The lanes a section runs over: both channels of an interleaved block, or
// one channel (left of an interleaved block with stride 2).
int Lanes(int channels, int stride, Lane lanes[2]) {
  if (channels == 2) {
    lanes[0] = {0, 2, EqSection::eLeftX1, EqSection::eLeftX2, EqSection::eLeftP1, EqSection::eLeftP2};
    lanes[1] = {1, 2, EqSection::eRightX1, EqSection::eRightX2, EqSection::eRightP1, EqSection::eRightP2};
    return 2;
  }
  // One channel uses the left histories and leaves the right ones as they were. A stride other
  // than 2 is taken as 1.
  lanes[0] = {0, stride == 2 ? 2 : 1, EqSection::eLeftX1, EqSection::eLeftX2, EqSection::eLeftP1,
              EqSection::eLeftP2};
  return 1;
}

inline float ToFloat(float v) { return v; }
inline float ToFloat(int16_t v) { return static_cast<float>(v); }

inline void Store(float* p, long double v) { *p = static_cast<float>(v); }
// Rounds in the current rounding mode, then clips: 40000.2 becomes 32767 instead of wrapping to a
// negative sample.
inline void StorePeak(int16_t* p, long double v) {
  const long double r = std::nearbyint(v);
  *p = static_cast<int16_t>(r > 32767.0L ? 32767 : r < -32768.0L ? -32768 : static_cast<int>(r));
}
inline void StoreShelf(float* p, double v) { *p = static_cast<float>(v); }
// Unlike the peak store, this cuts towards zero: -2.7 becomes -2.
inline void StoreShelf(int16_t* p, double v) {
  *p = static_cast<int16_t>(v >= 32767.0 ? 32767 : v <= -32768.0 ? -32768 : static_cast<int>(v));
}
inline void StorePeakAny(float* p, long double v) { Store(p, v); }
inline void StorePeakAny(int16_t* p, long double v) { StorePeak(p, v); }

template <typename T>
void Peak(EqSection* section, T* samples, int frames, int channels, int stride) {
  float* v = section->v;
  const long double s = v[EqSection::eScale], c2 = v[EqSection::ePeakC2], c1 = v[EqSection::ePeakC1];
  const long double a = v[EqSection::ePeakA], b = v[EqSection::ePeakB];
  Lane lanes[2];
  const int count = Lanes(channels, stride, lanes);
  for (int l = 0; l < count; ++l) {
    const Lane& lane = lanes[l];
    long double x1 = v[lane.x1], x2 = v[lane.x2], p1 = v[lane.p1], p2 = v[lane.p2];
    T* at = samples + lane.offset;
    for (int i = 0; i < frames; ++i, at += lane.step) {
      // The input is taken before the output overwrites it, since the block is filtered in place.
      const long double x = s * ToFloat(*at);
      // Second-order allpass: c2 and c1 weigh the newest inputs, and the same two weigh the older
      // outputs in reverse order.
      const long double p = c2 * x + c1 * x1 + x2 - c1 * p1 - c2 * p2;
      // The sum and the difference of input and allpass are weighted apart; with a = b = 0.5 the
      // result is x, unchanged.
      StorePeakAny(at, a * (x + p) + b * (x - p));
      x2 = x1;
      x1 = x;
      p2 = p1;
      p1 = p;
    }
    // The history is kept in long double within the block and narrowed to float between blocks.
    v[lane.x1] = static_cast<float>(x1);
    v[lane.x2] = static_cast<float>(x2);
    v[lane.p1] = static_cast<float>(p1);
    v[lane.p2] = static_cast<float>(p2);
  }
}

// y = r x + q x[n-1] - m y[n-1]; low shelf r = 1 + K(1+m)/2, q = m + K(1+m)/2;
// high shelf r = 1 + K(1-m)/2, q = m + K(m-1)/2.
template <typename T>
void Shelf(EqSection* section, T* samples, int frames, int channels, int stride, bool high) {
  float* v = section->v;
  const double s = v[EqSection::eScale], m = v[EqSection::eShelfM], k = v[EqSection::eShelfK];
  // With m = -0.9 and K = 1 the low shelf gets r = 1.05 and q = -0.85, so its gain at 0 Hz is (r +
  // q) / (1 + m) = 2, which is 1 + K. The high shelf gets 1.95 and -1.85, a gain of 1 there.
  const double r = high ? 1.0 + k * (1.0 - m) / 2.0 : 1.0 + k * (1.0 + m) / 2.0;
  const double q = high ? m + k * (m - 1.0) / 2.0 : m + k * (1.0 + m) / 2.0;
  Lane lanes[2];
  const int count = Lanes(channels, stride, lanes);
  for (int l = 0; l < count; ++l)
    if (TinyHistory(v[lanes[l].x1])) v[lanes[l].x1] = 0.0f;
  for (int l = 0; l < count; ++l) {
    const Lane& lane = lanes[l];
    float x1 = v[lane.x1];
    float y1 = v[lane.p1];
    T* at = samples + lane.offset;
    for (int i = 0; i < frames; ++i, at += lane.step) {
      const double x = s * ToFloat(*at);
      // The feedback takes the unrounded y, so the rounding and clipping of 16-bit output do not
      // enter the recursion.
      const double y = r * x + q * x1 - m * y1;
      StoreShelf(at, y);
      x1 = static_cast<float>(x);
      // A decaying tail is cut to zero here before it reaches the slow denormal range.
      y1 = std::fabs(y) <= 1e-30 ? 0.0f : static_cast<float>(y);
    }
    v[lane.x1] = x1;
    // A first-order section has no second input value; the slot is cleared so that nothing old
    // stays in it.
    v[lane.x2] = 0.0f;
    v[lane.p1] = y1;
  }
}

void Clean(float* v, int slot, bool zero) {
  if (zero || TinyHistory(v[slot])) v[slot] = 0.0f;
}

// The zero counts of the channels after cleaning; one-channel blocks report
// the same count for both.
void FlushBlock(float* samples, int frames, int channels, int stride, int* left, int* right) {
  if (channels == 2) {
    *left = FlushTinySamples(samples, frames, 2);
    *right = FlushTinySamples(samples + 1, frames, 2);
  } else {
    *left = *right = FlushTinySamples(samples, frames, stride);
  }
}

}  // namespace

void FilterPeak(EqSection* section, float* samples, int frames, int channels, int stride) {
  Peak(section, samples, frames, channels, stride);
}
void FilterPeak16(EqSection* section, int16_t* samples, int frames, int channels, int stride) {
  Peak(section, samples, frames, channels, stride);
}
void FilterLowDamping(EqSection* section, float* samples, int frames, int channels, int stride) {
  Shelf(section, samples, frames, channels, stride, false);
}
void FilterHighDamping(EqSection* section, float* samples, int frames, int channels, int stride) {
  Shelf(section, samples, frames, channels, stride, true);
}
void FilterLowDamping16(EqSection* section, int16_t* samples, int frames, int channels, int stride) {
  Shelf(section, samples, frames, channels, stride, false);
}
void FilterHighDamping16(EqSection* section, int16_t* samples, int frames, int channels, int stride) {
  Shelf(section, samples, frames, channels, stride, true);
}

// Only the first eight samples are looked at when none of them needed a
// change (a block that starts clean is taken to be clean); then the answer
// is the exact zeros among those eight.
int FlushTinySamples(float* samples, int count, int stride) {
  if (count <= 0) return 0;
  if (stride < 1) stride = 1;
  // The first eight samples decide whether the rest is scanned, which keeps the call cheap for
  // ordinary audio.
  const int head = count < 8 ? count : 8;
  int changed = 0;
  int zeros = 0;
  for (int i = 0; i < head; ++i) {
    float& f = samples[size_t(i) * stride];
    if (f == 0.0f) {
      ++zeros;
    } else if (Bits(f) == kQuietNaN || TinySample(f)) {
      f = 0.0f;
      ++changed;
    }
  }
  if (changed == 0) return zeros;
  // From here exact zeros count as well, because zero passes the tiny test. A block of 512 with
  // one tiny sample first and zeros after it gives 512.
  int counted = changed + zeros;
  for (int i = head; i < count; ++i) {
    float& f = samples[size_t(i) * stride];
    if (Bits(f) == kQuietNaN || TinySample(f)) {
      f = 0.0f;
      ++counted;
    }
  }
  return counted;
}

// Finds the one bit pattern of kInvalid; other NaNs and infinities do not count. The loop relies
// on the history slots lying together from eLeftX1 to eRightP2.
bool HasNaNState(const EqSection* section) {
  for (int slot = EqSection::eLeftX1; slot <= EqSection::eRightP2; ++slot)
    if (Bits(section->v[slot]) == kInvalid) return true;
  return false;
}

// Flags of 0 still do work: tiny values are cleared and the others stay.
void ResetEqStates(EqSection* sections, int count, int flags) {
  for (int i = 0; i < count; ++i) {
    float* v = sections[i].v;
    for (int slot : {EqSection::eLeftX1, EqSection::eLeftX2, EqSection::eLeftP1, EqSection::eLeftP2})
      Clean(v, slot, (flags & 1) != 0);
    for (int slot : {EqSection::eRightX1, EqSection::eRightX2, EqSection::eRightP1, EqSection::eRightP2})
      Clean(v, slot, (flags & 2) != 0);
  }
}

void RunEqCascadeFloat(EqSection* sections, const EqBandRecord* bands, int count, float* samples, int frames,
                       int channels, int stride) {
  int left = 0, right = 0;
  FlushBlock(samples, frames, channels, stride, &left, &right);
  for (int i = 0; i < count; ++i) {
    EqSection* section = &sections[i];
    // One invalid value would feed back into all later output, so both channels restart from zero.
    // This comes before the gain test and so also covers bands that are skipped.
    if (HasNaNState(section)) ResetEqStates(section, 1, 3);
    // A skipped band leaves the samples alone and keeps its history from the last time it ran.
    if (bands[i].gain == 0.0f) continue;
    switch (bands[i].type) {
      case 0: FilterPeak(section, samples, frames, channels, stride); break;
      case 1: FilterLowDamping(section, samples, frames, channels, stride); break;
      case 2: FilterHighDamping(section, samples, frames, channels, stride); break;
      default: break;
    }
    FlushBlock(samples, frames, channels, stride, &left, &right);
    // A silent channel starts the next block with a clean history.
    ResetEqStates(section, 1, (left == frames ? 1 : 0) | (right == frames ? 2 : 0));
  }
}

void RunEqCascade16(EqSection* sections, const EqBandRecord* bands, int count, int16_t* samples, int frames,
                    int channels) {
  for (int i = 0; i < count; ++i) {
    if (bands[i].gain == 0.0f) continue;
    switch (bands[i].type) {
      // The stride is fixed at 2, so with one channel this filters the left samples of an
      // interleaved block.
      case 0: FilterPeak16(&sections[i], samples, frames, channels, 2); break;
      case 1: FilterLowDamping16(&sections[i], samples, frames, channels, 2); break;
      case 2: FilterHighDamping16(&sections[i], samples, frames, channels, 2); break;
      default: break;
    }
  }
}
