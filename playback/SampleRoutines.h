#pragma once
// The per-sample kernels under CAudioBuffer: mixing one interleaved stereo
// block into another with gain, balance and a right shift, gain ramps,
// constant and per-channel gains, for 16-bit and float samples. No locks, no
// state: the buffer operations lock and pass raw pointers.
//
// Mix counts are samples (2 per frame), halved to frames on entry; fewer
// than one frame does nothing. Gains of the mixes: 0x7FFF is unity. Balance:
// 0 centre, negative attenuates the right channel, positive the left.
// Shift: bits by which 16-bit source samples are shifted right first.
// Overwrite non-zero stores the result, zero adds it. Every 16-bit result
// saturates to [-32768, 32767].

#include <cstdint>

// float = 16-bit / 32767; 16-bit = float x 32767, clamped, truncated.
int16_t FloatTo16(float value);
inline float Int16ToFloat(int16_t value) { return static_cast<float>(value / 32767.0); }
// 16-bit sum with saturation.
int16_t SaturatedAdd16(int16_t a, int16_t b);
// n samples at once, each as FloatTo16 and Int16ToFloat give it.
void FloatsTo16(int16_t* dst, const float* src, int n);
void Int16sToFloat(float* dst, const int16_t* src, int n);

void MixSamples16(int16_t* dst, const int16_t* src, int n, int gain, int balance, int shift, int overwrite);
void MixSamplesFloat(float* dst, const float* src, int n, int gain, int balance, int shift, int overwrite);
// The two mixes between the kinds ignore the gain.
void MixFloatInto16(int16_t* dst, const float* src, int n, int gain, int balance, int shift, int overwrite);
void Mix16IntoFloat(float* dst, const int16_t* src, int n, int gain, int balance, int shift, int overwrite);

// Gain moving linearly from gainFrom (exclusive) to gainTo (the last frame's
// gain); both return gainTo.
int MixRamp16(int16_t* dst, const int16_t* src, int n, int gainFrom, int gainTo, int balance, int shift,
              int overwrite);
int MixRampFloat(float* dst, const float* src, int n, int gainFrom, int gainTo, int balance, int shift,
                 int overwrite);

// Per-sample ramp over n samples, gains in 16.16 (65536 unity).
void GainRamp16(int16_t* p, int n, uint32_t gainFrom, uint32_t gainTo);
// n samples times a 16.16 gain.
void ScaleSamples16(int16_t* p, int n, int32_t gain);
// n samples, every stride-th, times gain.
void ScaleSamplesFloat(float* p, int n, float gain, int stride);
// n samples (n / 2 frames); gains in 16.16, capped at 65535.
void ScaleChannels16(int16_t* p, int n, uint32_t gainLeft, uint32_t gainRight);
// `frames` frames; 32767 is unity.
void ScaleChannelsFloat(float* p, int frames, uint32_t gainLeft, uint32_t gainRight);
