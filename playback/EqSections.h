#pragma once
// The equaliser's filter sections: a second-order allpass-based peaking
// section and first-order low and high shelving sections, for float and
// 16-bit samples, the cascades that run a list of them over a block, and the
// housekeeping that keeps invalid and very small values out of the filter
// histories. The coefficients come from the band designer; these only run
// them.
//
// Every section takes (section, samples, frames, channels, stride): with 2
// channels both channels of an interleaved block, each with its own history;
// otherwise one channel: with stride 2 the left samples of an interleaved
// block, else consecutive samples.

#include <cstdint>

// 14 floats, one per band or damping filter.
struct EqSection {
  enum ESlot : int {
    eScale = 0,      // input scale s (both kinds)
    eShelfM = 1,     // shelving: allpass coefficient m
    ePeakC2 = 2,     // peaking: allpass coefficient c2; shelving: amount K
    eShelfK = 2,
    ePeakC1 = 3,     // peaking: allpass coefficient c1
    ePeakA = 4,      // peaking: mix weights a, b
    ePeakB = 5,
    eLeftX1 = 6,     // left input history x[n-1], x[n-2]
    eLeftX2 = 7,
    eRightX1 = 8,    // right input history
    eRightX2 = 9,
    eLeftP1 = 10,    // peaking: left allpass history p[n-1], p[n-2]; shelving: left y[n-1]
    eLeftP2 = 11,
    eRightP1 = 12,   // peaking: right allpass history; shelving: right y[n-1]
    eRightP2 = 13,
  };
  float v[14];
};

// The caller's description of one band: gain in dB (exactly 0 skips the
// band), centre frequency in Hz, quality factor, type (0 peaking, 1 low
// shelf, 2 high shelf).
struct EqBandRecord {
  float gain;
  float frequency;
  float quality;
  int type;
};

void FilterPeak(EqSection* section, float* samples, int frames, int channels, int stride);
void FilterPeak16(EqSection* section, int16_t* samples, int frames, int channels, int stride);
void FilterLowDamping(EqSection* section, float* samples, int frames, int channels, int stride);
void FilterHighDamping(EqSection* section, float* samples, int frames, int channels, int stride);
void FilterLowDamping16(EqSection* section, int16_t* samples, int frames, int channels, int stride);
void FilterHighDamping16(EqSection* section, int16_t* samples, int frames, int channels, int stride);

// Cleans `count` samples (every stride-th) of positive quiet NaNs and tiny
// values; answers the zeros counted (see the source for the early out).
int FlushTinySamples(float* samples, int count, int stride);
// Any history value is the invalid-operation value (negative quiet NaN).
bool HasNaNState(const EqSection* section);
// Flag bit 0 zeroes the left histories (else tiny left values become 0),
// bit 1 the right.
void ResetEqStates(EqSection* sections, int count, int flags);

void RunEqCascadeFloat(EqSection* sections, const EqBandRecord* bands, int count, float* samples, int frames,
                       int channels, int stride);
void RunEqCascade16(EqSection* sections, const EqBandRecord* bands, int count, int16_t* samples, int frames,
                    int channels);
