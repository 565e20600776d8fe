#pragma once
// FFT primitives of the engine: the outside library's in-place real
// transforms behind one process-wide lock, and the small spectrum routines
// the kernels share.
//
// Spectrum layout: a buffer that held N real samples holds, after
// RealFftForward, N/2 + 1 complex bins as (re, im) float pairs, bin 0
// first; a transformed buffer must have room for N + 2 floats. N is a power
// of two (other lengths are rounded to the nearest power-of-two order).

#include "platform/win32/kernel/Sync.h"

// Serialises every transform of the process; held only for the one library
// call, never across a block of work.
extern CRITICAL_SECTION FftLock;
// log10(2), to turn a length into a transform order.
extern float Log10Of2;

// Forward transform of N real samples in place; always 0.
int RealFftForward(float* buffer, int length);
// Inverse transform of N/2 + 1 bins in place into N real samples (scaled
// by 1/N, so that it undoes RealFftForward).
void CcsFftInverse(float* buffer, int length);
// Forward transform, then the N/2 + 1 magnitudes scaled by 1/N overwrite
// the start of the buffer; floats N/2 + 1 .. N - 1 become 0.
void MagnitudeSpectrum(float* buffer, int length);
// The complex transform of 2^order points given as separate real and
// imaginary arrays: afterwards `real` holds |X[k]| / 2^order for every
// k = 0 .. 2^order - 1 (the upper half mirrors the lower for a real input);
// `imag` is left as it was. `pi` is the caller's value of pi, which the
// outside library does not need. Orders 1 to 20.
void ComputeFFTMagnitudes(float* real, float* imag, int order, float pi);
// Mode 0: every second complex bin of the source into the destination;
// mode 1: the real parts of the first N/2 bins as plain floats. The
// destination (the source itself when null) holds 2N floats; its upper
// half is cleared. Other modes do nothing.
void DecimateSpectrum(float* source, float* destination, int length, int mode);
// In place, from the top down over N/2 values. Mode 0: complex 2k + 1
// receives twice complex k, complex 2k becomes 0; mode 1: complex k
// receives (0, 2 x float k). Other modes do nothing. The buffer holds 2N
// floats.
void SpreadSpectrum(float* buffer, int length, int mode);

// The transform order of a length: log2 rounded to the nearest integer.
int FftOrderOf(int length);
// Makes the outside library's plans for a length ahead of its first
// transform (under FftLock), so that set-up, not the audio path, pays for
// planning. Set-up calls of the kernels do this for the lengths they use.
void PrepareFft(int length);
