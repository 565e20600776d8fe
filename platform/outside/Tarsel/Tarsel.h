#pragma once
// The outside signal-processing library's calls as the engine makes them:
// real and conjugate-symmetric in-place FFTs, a block FIR with a delay line
// kept between calls, and an in-place vector square root.
//
// Spectrum layout of the transforms: N = 2^order real samples become
// N/2 + 1 complex bins as (re, im) float pairs, bin 0 first, with the
// imaginary parts of bins 0 and N/2 equal to 0; a transformed buffer holds
// N + 2 floats. Buffers may have any alignment.

namespace tarsel {
constexpr int kForward = 1;  // nspsRealFft
constexpr int kInverse = 2;  // nspsCcsFft
}  // namespace tarsel

// Forward transform of 2^order real samples in place (unscaled). Only the
// forward flag is served; other flags leave the buffer untouched.
void nspsRealFft(float* samples, int order, int flags);
// Inverse transform of a conjugate-symmetric spectrum in place into 2^order
// real samples, normalised by 1/N so that it undoes nspsRealFft.
void nspsCcsFft(float* samples, int order, int flags);
// Plans the transforms of one order ahead of their first use, so that the
// first block of an audio path does not pay for planning. Returns false for
// an order outside 1 .. 24.
bool TarselPrepareFft(int order);

// FIR filter: the tap state holds a copy of the taps; the delay state holds
// the filter memory (the last taps-1 inputs) in the caller's delay-line
// buffer of tapsLen floats, carried from block to block.
struct TarselFirTapState {
  float* taps = nullptr;  // owned copy, tapsLen floats
  int tapsLen = 0;
};
struct TarselFirDlyState {
  float* dlyl = nullptr;  // caller's buffer, 2 x tapsLen floats
  int len = 0;
  int pos = 0;
};

// Copies the taps; false when tapsLen is not positive or memory is short.
bool nspsFirlInit(const float* taps, int tapsLen, TarselFirTapState* state);
// Starts a delay line over the caller's buffer of 2 x tapsLen floats (the
// doubled length lets the filter read its history in one straight run);
// the history is cleared, or copied from the first tapsLen floats of
// initial when given (oldest first).
void nspsFirlInitDlyl(const TarselFirTapState* taps, float* buffer, const float* initial,
                      TarselFirDlyState* state);
// Replaces the taps (same length).
void nspsFirlSetTaps(const float* taps, TarselFirTapState* state);
// Replaces the history (tapsLen floats, oldest first).
void nspsFirlSetDlyl(const float* history, TarselFirDlyState* state);
// Frees the tap copy.
void nspsFirlFree(TarselFirTapState* state);
// Filters count samples: out[n] = sum over k of taps[k] x in[n - k], the
// inputs before this block coming from the delay state. in and out may be
// the same buffer.
void nspsbFirl(const TarselFirTapState* taps, TarselFirDlyState* dly, const float* in, float* out,
               int count);

// Replaces each element by its square root, in place.
void nspsbSqrt1(float* vec, int len);
