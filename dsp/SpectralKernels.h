#pragma once
// Stateless kernels of the noise reduction and its analysis views, on
// magnitude spectra (float arrays) or on CCS spectra (see Fft.h). Levels are
// in dB relative to a sample value of 32767. Nothing here keeps state of its
// own; every kernel runs on the caller's thread.

#include <cstdint>

#include "platform/win32/base/Types.h"

struct LevelMeterRecord;
struct DspObject;

// Per-bin smoothing over time, bins 0 .. n/2 - 1: a value below the state
// falls with weight fall / 100 on the state, one at or above it rises with
// weight rise / 102. Output and state both receive the result.
void SmoothSpectrumTime(const float* values, float* out, float* state, int n, float fallAmount, float riseAmount);

// Band means over the copy's bins 0 .. n/2 (n/2 + 1 values): the first band
// holds 2w + 1 values, every later one 2w values starting with the previous
// band's last value; each sum / 2w is placed at the band's last bin - (w + 1)
// and the bins between two such points are interpolated linearly (the first
// from bin 10 at 0). Bins 0 .. n/128 are the copy's own. w < 1 counts as 1.
void SmoothSpectrumBands(const float* copy, float* out, int n, int w);

// The same with bands that widen by 1.09 each (starting at w values); the
// copy is read at bins 1 .. n/2 - 1, out receives up to n values.
void SmoothSpectrumWidening(const float* copy, float* out, int n, int w);

// Clears isolated one- and two-bin islands of `spectrum` (to 1e-5) whose
// level in `reference` is low (two-bin: below threshold + 85 dB, one-bin:
// below threshold + 90 dB); the shape is read from `copy`. Bins below
// 2 (n/128) + 1 are never touched.
void SuppressSpectralIslands(const float* copy, float* spectrum, const float* reference, int n, int thresholdDb);

// Gaussian bumps at the tonal peaks of the analysis magnitudes x (n-point
// transform) and at their harmonics 2..7, into mask bins between 1 kHz and
// 20 kHz (mask holds m + 1 floats; a bump keeps the larger of its value and
// the mask's). Without a threshold (null) the mask is left as it is.
void BuildTonalMask(const float* x, int n, float* mask, int m, const float* peakThreshold, int sampleRate);

// Stretches n inputs by a factor with linear interpolation: min(n, n x
// factor) - skip outputs (none when that is not positive; nothing for a
// factor of 0 or 1). Inputs are never read past n.
void StretchLinear(int skip, int n, const float* in, float* out, float factor);

// The largest |x[i]|; 0 for n <= 0 or no array.
float PeakAbs(const float* x, int n);

struct SpectralMeterRecord {
  float level;            // dB, the last level
  float channelLevel[4];  // dB per channel; slot 1 is written
};

// Peak level in dB of a buffer (n samples) or, with channel buffers, of the
// first one; times scale, relative to 32767, clamped to -140 .. 0 dB (flags
// bit 0) or -140 .. 2 dB. No buffer at all gives -100 dB.
float PeakLevelDb(const float* buffer, int n, int flags, float scale, int channels, const float* const* channelBuffers,
                  SpectralMeterRecord* record);

struct SpectralCadence {
  int32_t counter;
  int32_t limit;         // BlockCadence
  float periodFactor;    // PeriodCadence: 8
};

// Block cadence: the first call of a block (once == 0) counts 1024 more
// samples and sets once; past the limit the counter restarts, fired becomes
// 1 and the result is true. Otherwise the result is whether fired is 1.
bool BlockCadence(SpectralCadence* record, int* fired, int* once);
// The same against an interval x 8; false without a fired flag.
bool PeriodCadence(SpectralCadence* record, int* fired, int* once, float interval);

// Magnitudes (n values) of the processed, windowed signal of a CCS spectrum
// of n bins (a 2n-point signal). Mode 1: bin i gains max(0, 1 - a /
// sqrt(power[i])) x c + b; mode 2: bin i is divided by profile[i] x a; other
// modes leave the bins. Then the inverse transform, x 20, a Hann window over
// the 2n samples and the forward transform.
void ProcessedSpectrumMagnitude(int n, const float* ccs, float* out, int mode, const float* power,
                                const float* profile, float a, float b, float c);

// ---- meter feeds: a level in dB, drawn into the window's meter (see
// LevelMeter.h) unless flags bit 4 (0x10) is set or there is no window. The
// clip mark needs 0.01 dB unless flags bit 0 is set. Levels are capped at
// 0 dB (flags bit 0) or 2 dB and floored at -140 dB. ----

// The input block's peak level (PeakLevelDb). Nothing is measured (false)
// unless the meter has a position or flags bit 4 is set.
bool MeterInputLevel(HWND window, LevelMeterRecord* meter, const float* buffer, int n, int flags, float scale,
                     int channels, const float* const* channelBuffers, SpectralMeterRecord* record, float* levelDb);

struct SpectralPeakRecord {
  float peak;  // running extreme sample; reset after each measurement
};

// The peak of the signal of n CCS bins (a 2n-point inverse transform of a
// copy): the largest magnitude, starting from the record's, x 517.7551.
float MeterSpectrumPeak(HWND window, LevelMeterRecord* meter, const float* spectrum, int n,
                        SpectralPeakRecord* record, int flags);
// The same after the bins are gained by max(0, 1 - a / sqrt(power[i])) x c
// + b, from the most negative sample (starting from the record's).
float MeterGainedSpectrum(HWND window, LevelMeterRecord* meter, const float* spectrum, int n,
                          SpectralPeakRecord* record, const float* power, float a, float b, float c, int flags);

// Hands two spectra (n/2 floats each) to the DSP object's analysis display:
// s2 into the analysis block (data id 13) of the bound effect (the object's
// fall-back effect when there is none, it is the object's owner or it is
// the room convolution; the bridge's buffer when neither has one), s1 into
// the display's own buffer. Copies are cut to the buffers' lengths. False
// (nothing copied) without an object, with the display off or a spectrum
// missing.
bool FeedAnalysisDisplay(int n, const float* s1, const float* s2, DspObject* dsp);
