/*
 * Converts, mixes and scales blocks of 16-bit and float samples. A mix first turns gain and
 * balance into a Gains value, whose kind picks the loop: plain copy or add, one scaled channel, or
 * two gains. The mixes between sample kinds derive it from balance alone. The two mix ramps work
 * out fresh gains for each frame and pass that single frame to the same two-gain loops. The
 * routines from GainRamp16 down work in place on one buffer and share nothing with the mixes but
 * Clamp16.
 */
#include "playback/SampleRoutines.h"

#include <cmath>
#include <cstring>

#include "playback/FastMem.h"

// The block loops below run four or eight samples per step on SSE2 with the
// very operations of their one-sample forms (IEEE single and double), so
// their results are bit for bit those of the plain loops, which do the tails.
#if defined(__SSE2__)
#include <emmintrin.h>
#define SONVERA_SAMPLES_SSE2 1
#endif

// The range tests come before the cast, because casting an out-of-range float to an integer is
// undefined. NaN fails both comparisons and so reaches the isnan test. 0.5 scales to 16383.5 and
// gives 16383; -1.0 gives -32767, so -32768 comes only from input slightly below -1.0.
int16_t FloatTo16(float value) {
  const float scaled = value * 32767.0f;
  if (scaled <= -32768.0f) return -32768;
  if (scaled >= 32767.0f) return 32767;
  if (std::isnan(scaled)) return 0;
  return static_cast<int16_t>(scaled);  // toward zero
}

namespace {

#ifdef SONVERA_SAMPLES_SSE2
// Four samples x 32767, clamped to [-32768, 32767], NaN to 0, truncated.
inline __m128i FourTo16(__m128 v) {
  const __m128 scaled = _mm_mul_ps(v, _mm_set1_ps(32767.0f));
  const __m128 clamped = _mm_min_ps(_mm_max_ps(scaled, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
  // _mm_max_ps returns its second operand when a lane is NaN, so a NaN has become -32768 by now.
  // The mask is therefore built from the unclamped values and turns such lanes into 0, as
  // FloatTo16 does.
  return _mm_cvttps_epi32(_mm_and_ps(clamped, _mm_cmpord_ps(scaled, scaled)));
}
// Four 32-bit integers / 32767.0 in double, each rounded to float.
inline __m128 FourToFloat(__m128i v) {
  const __m128d k = _mm_set1_pd(32767.0);
  const __m128d lo = _mm_div_pd(_mm_cvtepi32_pd(v), k);
  // _mm_cvtepi32_pd converts just the two low lanes, so the shuffle brings the upper pair down for
  // the second division.
  const __m128d hi = _mm_div_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2))), k);
  return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}
// Four 16-bit samples, sign-extended and shifted right.
inline __m128i FourInts(const int16_t* src, int shift) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
  // Unpacking v with itself puts each sample in the upper half of a 32-bit lane, so the arithmetic
  // shift by 16 extends its sign: 0xFFFE becomes 0xFFFEFFFE and then -2. The caller's shift
  // follows on the widened value.
  return _mm_sra_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16), _mm_cvtsi32_si128(shift));
}
inline void PutFour(float* dst, __m128 v, int overwrite) {
  _mm_storeu_ps(dst, overwrite ? v : _mm_add_ps(_mm_loadu_ps(dst), v));
}
#endif

}  // namespace

void FloatsTo16(int16_t* dst, const float* src, int n) {
  int i = 0;
#ifdef SONVERA_SAMPLES_SSE2
  for (; i + 8 <= n; i += 8) {
    const __m128i a = FourTo16(_mm_loadu_ps(src + i));
    const __m128i b = FourTo16(_mm_loadu_ps(src + i + 4));
    // The pack saturates, but FourTo16 has already clamped its lanes to 16 bits, so it only
    // narrows them.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packs_epi32(a, b));
  }
#endif
  for (; i < n; ++i) dst[i] = FloatTo16(src[i]);
}

void Int16sToFloat(float* dst, const int16_t* src, int n) {
  int i = 0;
#ifdef SONVERA_SAMPLES_SSE2
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(dst + i, FourToFloat(FourInts(src + i, 0)));
#endif
  for (; i < n; ++i) dst[i] = Int16ToFloat(src[i]);
}

int16_t SaturatedAdd16(int16_t a, int16_t b) {
  // The sum is formed in 32 bits so that it cannot wrap before the tests: 30000 + 10000 is 40000
  // and returns 32767.
  const int32_t sum = int32_t(a) + int32_t(b);
  if (sum > 32767) return 32767;
  if (sum < -32768) return -32768;
  return static_cast<int16_t>(sum);
}

namespace {

inline int16_t Clamp16(int64_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

// A float result truncated toward zero and held in 16 bits.
inline int16_t TruncClamp16(float v) {
  // The negated comparison also catches NaN, which then yields 0 instead of reaching the cast.
  if (!(v > -32768.0f)) return std::isnan(v) ? 0 : -32768;
  if (v >= 32767.0f) return 32767;
  return static_cast<int16_t>(v);
}

// g x (s >> shift), held in [-2^30, 2^30 - 1], shifted right by 15.
inline int16_t Gain16(int32_t g, int16_t s, int shift) {
  // The bounds make p >> 15 fall exactly within 16 bits, so the cast loses nothing. The shift
  // rounds down, not toward zero: g 16384 with s -3 gives -49152 >> 15, which is -2. With g 0x7FFF
  // a sample of 32767 comes out as 32766, so this multiply is not an exact copy at full gain.
  int64_t p = int64_t(g) * int64_t(s >> shift);
  if (p < -0x40000000LL) p = -0x40000000LL;
  if (p > 0x3FFFFFFFLL) p = 0x3FFFFFFFLL;
  return static_cast<int16_t>(p >> 15);
}

inline void Put16(int16_t* dst, int16_t v, int overwrite) { *dst = overwrite ? v : SaturatedAdd16(*dst, v); }
inline void PutFloat(float* dst, float v, int overwrite) { *dst = overwrite ? v : *dst + v; }

// How a mix derives its channel gains from gain and balance.
struct Gains {
  // The kind says which fields count: ePlain uses none, the two scale kinds use a, and eTwo uses
  // left and right.
  enum Kind { ePlain, eScaleLeft, eScaleRight, eTwo } kind;
  int32_t a;       // numerator of the one scaled channel (of 32768)
  int32_t left;    // the two gains
  int32_t right;
};

// Scales only the channel the balance turns away from and leaves the other untouched. Balance
// -8192 gives 24576, so the right channel plays at 0.75. The factor stays between 0 and 1 while
// balance is within [-32768, 32768].
Gains BalanceOnly(int balance) {
  if (balance < 0) return {Gains::eScaleRight, 32768 + balance, 0, 0};
  if (balance > 0) return {Gains::eScaleLeft, 32768 - balance, 0, 0};
  return {Gains::ePlain, 0, 0, 0};
}

// The products are taken in 64 bits and shifted back by 15. Gain 20000 with balance -16384 keeps
// 20000 on the left and gives 20000 x 16384 >> 15 = 10000 on the right.
Gains TwoGains(int gain, int balance) {
  int32_t gL = gain;
  int32_t gR = gain;
  if (balance < 0) gR = static_cast<int32_t>((int64_t(gain) * (balance + 32768)) >> 15);
  if (balance > 0) gL = static_cast<int32_t>((int64_t(32768 - balance) * gain) >> 15);
  return {Gains::eTwo, 0, gL, gR};
}

// Only the exact value 0x7FFF skips the gain multiply; 0x7FFE already takes the two-gain path. The
// ramps call TwoGains directly and so multiply at every gain.
Gains Derive(int gain, int balance) { return gain == 0x7FFF ? BalanceOnly(balance) : TwoGains(gain, balance); }

void TwoGainFrames16(int16_t* dst, const int16_t* src, int frames, int32_t gL, int32_t gR, int shift, int overwrite) {
  for (int i = 0; i < frames; ++i, dst += 2, src += 2) {
    Put16(dst + 0, Gain16(gL, src[0], shift), overwrite);
    Put16(dst + 1, Gain16(gR, src[1], shift), overwrite);
  }
}

void TwoGainFramesFloat(float* dst, const float* src, int frames, int32_t gL, int32_t gR, int overwrite) {
  int i = 0;
#ifdef SONVERA_SAMPLES_SSE2
  // _mm_set_pd takes the high lane first, so gL lands in the low lane, beside the left sample.
  const __m128d gains = _mm_set_pd(double(gR), double(gL));
  const __m128d k = _mm_set1_pd(32767.0);
  for (; i + 2 <= frames; i += 2, dst += 4, src += 4) {
    const __m128 v = _mm_loadu_ps(src);
    const __m128d first = _mm_div_pd(_mm_mul_pd(gains, _mm_cvtps_pd(v)), k);
    const __m128d second = _mm_div_pd(_mm_mul_pd(gains, _mm_cvtps_pd(_mm_movehl_ps(v, v))), k);
    PutFour(dst, _mm_movelh_ps(_mm_cvtpd_ps(first), _mm_cvtpd_ps(second)), overwrite);
  }
#endif
  // The vector loop has already advanced dst and src, so the tail reads from their current
  // position and i only counts frames.
  for (; i < frames; ++i, dst += 2, src += 2) {
    PutFloat(dst + 0, static_cast<float>(gL * double(src[0]) / 32767.0), overwrite);
    PutFloat(dst + 1, static_cast<float>(gR * double(src[1]) / 32767.0), overwrite);
  }
}

}  // namespace

void MixSamples16(int16_t* dst, const int16_t* src, int n, int gain, int balance, int shift, int overwrite) {
  const int frames = n / 2;
  if (frames < 1) return;
  const Gains g = Derive(gain, balance);
  switch (g.kind) {
    case Gains::ePlain:
      // A straight copy fits only when nothing is added and nothing shifted. A frame is two 16-bit
      // samples, hence 4 bytes.
      if (overwrite && shift == 0) {
        FastMemCopy(dst, src, size_t(frames) * 4);
        return;
      }
      for (int i = 0; i < frames * 2; ++i) Put16(dst + i, static_cast<int16_t>(src[i] >> shift), overwrite);
      return;
    case Gains::eScaleLeft:
    case Gains::eScaleRight: {
      // Index within the frame of the channel to scale, 0 left or 1 right; 1 - scaled is then the
      // other one.
      const int scaled = g.kind == Gains::eScaleLeft ? 0 : 1;
      for (int i = 0; i < frames; ++i, dst += 2, src += 2) {
        Put16(dst + scaled, Gain16(g.a, src[scaled], shift), overwrite);
        Put16(dst + 1 - scaled, static_cast<int16_t>(src[1 - scaled] >> shift), overwrite);
      }
      return;
    }
    case Gains::eTwo:
      TwoGainFrames16(dst, src, frames, g.left, g.right, shift, overwrite);
      return;
  }
}

void MixSamplesFloat(float* dst, const float* src, int n, int gain, int balance, int, int overwrite) {
  const int frames = n / 2;
  if (frames < 1) return;
  const Gains g = Derive(gain, balance);
  switch (g.kind) {
    case Gains::ePlain: {
      int i = 0;
#ifdef SONVERA_SAMPLES_SSE2
      for (; i + 4 <= frames * 2; i += 4) PutFour(dst + i, _mm_loadu_ps(src + i), overwrite);
#endif
      for (; i < frames * 2; ++i) PutFloat(dst + i, src[i], overwrite);
      return;
    }
    case Gains::eScaleLeft:
    case Gains::eScaleRight: {
      const int scaled = g.kind == Gains::eScaleLeft ? 0 : 1;
      const float f = static_cast<float>(g.a) * (1.0f / 32768.0f);
      for (int i = 0; i < frames; ++i, dst += 2, src += 2) {
        PutFloat(dst + scaled, src[scaled] * f, overwrite);
        PutFloat(dst + 1 - scaled, src[1 - scaled], overwrite);
      }
      return;
    }
    case Gains::eTwo:
      TwoGainFramesFloat(dst, src, frames, g.left, g.right, overwrite);
      return;
  }
}

void MixFloatInto16(int16_t* dst, const float* src, int n, int, int balance, int, int overwrite) {
  const int frames = n / 2;
  if (frames < 1) return;
  const Gains g = BalanceOnly(balance);
  if (g.kind == Gains::ePlain) {
    if (overwrite) {
      FloatsTo16(dst, src, frames * 2);
      return;
    }
    for (int i = 0; i < frames * 2; ++i) Put16(dst + i, FloatTo16(src[i]), overwrite);
    return;
  }
  const int scaled = g.kind == Gains::eScaleLeft ? 0 : 1;
  const float f = static_cast<float>(g.a) * (1.0f / 32768.0f);
  for (int i = 0; i < frames; ++i, dst += 2, src += 2) {
    // The sample is cut to 16 bits before the balance is applied: 0.5 becomes 16383, and a factor
    // of 0.75 makes it 12287.25.
    const float v = static_cast<float>(FloatTo16(src[scaled])) * f;
    // When adding, the sum is formed in float and truncated once, so the fraction of v still
    // counts: -1 plus 0.5 gives 0, while truncating v first would leave -1.
    dst[scaled] = overwrite ? TruncClamp16(v) : TruncClamp16(static_cast<float>(dst[scaled]) + v);
    Put16(dst + 1 - scaled, FloatTo16(src[1 - scaled]), overwrite);
  }
}

void Mix16IntoFloat(float* dst, const int16_t* src, int n, int, int balance, int shift, int overwrite) {
  const int frames = n / 2;
  if (frames < 1) return;
  const Gains g = BalanceOnly(balance);
  if (g.kind == Gains::ePlain) {
    int i = 0;
#ifdef SONVERA_SAMPLES_SSE2
    // For a shift outside 0 to 15, i stays 0 and the plain loop below does the whole block.
    if (shift >= 0 && shift < 16)
      for (; i + 4 <= frames * 2; i += 4) PutFour(dst + i, FourToFloat(FourInts(src + i, shift)), overwrite);
#endif
    for (; i < frames * 2; ++i) PutFloat(dst + i, static_cast<float>((src[i] >> shift) / 32767.0), overwrite);
    return;
  }
  const int scaled = g.kind == Gains::eScaleLeft ? 0 : 1;
  const float f = static_cast<float>(g.a) * (1.0f / 32768.0f);
  for (int i = 0; i < frames; ++i, dst += 2, src += 2) {
    PutFloat(dst + scaled, static_cast<float>((src[scaled] >> shift) / 32767.0) * f, overwrite);
    PutFloat(dst + 1 - scaled, static_cast<float>((src[1 - scaled] >> shift) / 32767.0), overwrite);
  }
}

int MixRamp16(int16_t* dst, const int16_t* src, int n, int gainFrom, int gainTo, int balance, int shift,
              int overwrite) {
  const int frames = n / 2;
  // Without a whole frame the ramp counts as finished: gainTo comes back although nothing was
  // mixed.
  if (frames < 1) return gainTo;
  const float step = static_cast<float>(gainTo - gainFrom) / static_cast<float>(frames);
  float x = static_cast<float>(gainFrom);
  for (int i = 0; i < frames; ++i, dst += 2, src += 2) {
    // The step is added before the frame is mixed, so a ramp from 0 to 32000 over 4 frames uses
    // 8000, 16000, 24000 and 32000. Float rounding may gather in x, but the function returns
    // gainTo itself, so a following ramp can start from the exact value.
    x += step;
    const Gains g = TwoGains(static_cast<int>(x), balance);
    TwoGainFrames16(dst, src, 1, g.left, g.right, shift, overwrite);
  }
  return gainTo;
}

int MixRampFloat(float* dst, const float* src, int n, int gainFrom, int gainTo, int balance, int, int overwrite) {
  const int frames = n / 2;
  if (frames < 1) return gainTo;
  const float step = static_cast<float>(gainTo - gainFrom) / static_cast<float>(frames);
  float x = static_cast<float>(gainFrom);
  for (int i = 0; i < frames; ++i, dst += 2, src += 2) {
    x += step;
    // The gain is cut to an integer here too, so even the float ramp moves in whole gain units. A
    // block of one frame runs in the scalar tail of TwoGainFramesFloat.
    const Gains g = TwoGains(static_cast<int>(x), balance);
    TwoGainFramesFloat(dst, src, 1, g.left, g.right, overwrite);
  }
  return gainTo;
}

void GainRamp16(int16_t* p, int n, uint32_t gainFrom, uint32_t gainTo) {
  if (n <= 0) return;
  // 32.32 fixed point: the integer part of the step and its 32-bit fraction
  // accumulate with carry.
  const double step = (double(gainTo) - double(gainFrom)) / n;
  // Rounding down keeps the fraction non-negative for falling ramps as well: a step of -0.25
  // splits into -1 and 0.75, which add up again in fixed point.
  const double whole = std::floor(step);
  const int64_t stepFixed = static_cast<int64_t>(whole) * 4294967296LL +
                            static_cast<int64_t>(static_cast<uint32_t>((step - whole) * 4294967296.0));
  int64_t g = static_cast<int64_t>(gainFrom) << 32;
  for (int i = 0; i < n; ++i) {
    // The gain is used before it is stepped, so the first sample gets gainFrom and the last stops
    // one step short of gainTo: 65536 to 0 over 4 samples uses 65536, 49152, 32768 and 16384.
    p[i] = Clamp16((int64_t(p[i]) * (g >> 32)) >> 16);
    g += stepFixed;
  }
}

void ScaleSamples16(int16_t* p, int n, int32_t gain) {
  // Gains above 65536 amplify, which is where the clamp matters: 1000 at 98304 gives 1500. The
  // shift rounds down, so a sample of -1 stays -1 at any gain from 1 to 65536.
  for (int i = 0; i < n; ++i) p[i] = Clamp16((int64_t(p[i]) * gain) >> 16);
}

void ScaleSamplesFloat(float* p, int n, float gain, int stride) {
  // A stride of 0 would never advance the loop. n counts the samples spanned, not those touched: n
  // 8 with stride 2 scales p[0], p[2], p[4] and p[6].
  if (stride < 1) stride = 1;
  for (int i = 0; i < n; i += stride) p[i] *= gain;
}

void ScaleChannels16(int16_t* p, int n, uint32_t gainLeft, uint32_t gainRight) {
  // With the cap at 65535 this can only attenuate, and even the top gain turns 32767 into 32766.
  const int64_t gL = gainLeft > 65535 ? 65535 : gainLeft;
  const int64_t gR = gainRight > 65535 ? 65535 : gainRight;
  for (int i = 0; i < n / 2; ++i, p += 2) {
    p[0] = Clamp16((p[0] * gL) >> 16);
    p[1] = Clamp16((p[1] * gR) >> 16);
  }
}

void ScaleChannelsFloat(float* p, int frames, uint32_t gainLeft, uint32_t gainRight) {
  // The scale differs from that of ScaleChannels16: 32767 leaves samples unchanged here but
  // roughly halves them there. There is no cap, so 65534 doubles the sample.
  const float fL = static_cast<float>(gainLeft / 32767.0);
  const float fR = static_cast<float>(gainRight / 32767.0);
  for (int i = 0; i < frames; ++i, p += 2) {
    p[0] *= fL;
    p[1] *= fR;
  }
}
