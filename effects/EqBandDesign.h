#pragma once
// The band calculator of the equaliser sections: coefficients of peaking
// and first-order shelving sections from band records, designed at a fixed
// rate of 44100 Hz.

struct EqSection;
struct EqBandRecord;

// Designs n sections from n band records (gain dB, centre Hz, quality,
// type 0 peak, 1 low shelf, 2 high shelf); the histories are kept. A band
// passes a bandwidth of frequency / quality when its gain is above 0, else
// 2 x frequency / quality.
void ComputeBandFilters(const EqBandRecord* bands, EqSection* sections, int n);
// Any band with a gain other than 0 (or of type 4 or 5).
bool AnyBandActive(const EqBandRecord* bands, int n);
