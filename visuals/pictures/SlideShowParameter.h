#pragma once
// The parameters of a picture slide show, kept in the program's settings
// (section "Slideshow"): the cross-fade between pictures and its time,
// keeping the proportions, the chosen crossfade and how long a picture
// stays.

#include <cstdint>

class COVIniFile;

class CSlideshowParameter {
 public:
  virtual ~CSlideshowParameter() = default;
  // The five keys in their order; a missing key reads as its default
  // (fade 1, proportions 1, 1000 ms, 308,700 samples, crossfade 1). The
  // duration is read as a 32-bit number.
  void Load(COVIniFile& ini, const wchar_t* section);
  // Unsigned decimal numbers; the duration's lower 32 bits.
  void Save(COVIniFile& ini, const wchar_t* section) const;
  // Whole seconds a picture stays (samples at 44,100 per second).
  int DisplaySeconds() const { return static_cast<int>(durationInSamples / 44100); }

  int fadeBetweenPictures = 0;
  int keepProportions = 1;
  int fadeTime = 0;  // ms; 0: no cross-fade
  int selectedCrossfadeId = 0;
  int64_t durationInSamples = 0;
};
