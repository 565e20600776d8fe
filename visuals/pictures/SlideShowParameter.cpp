/*
 * Reads and writes the slide-show parameters as unsigned numbers in one section of an ini file;
 * Load and Save must use the same keys.
 */
#include "visuals/pictures/SlideShowParameter.h"

#include "config/IniFile.h"

void CSlideshowParameter::Load(COVIniFile& ini, const wchar_t* section) {
  fadeBetweenPictures = static_cast<int>(ini.GetUInt(section, L"FadeBetweenBitmaps", 1));
  keepProportions = static_cast<int>(ini.GetUInt(section, L"KeepProportions", 1));
  fadeTime = static_cast<int>(ini.GetUInt(section, L"FadeTime", 1000));
  // 308,700 samples are 7 seconds. A newly constructed object holds 0 here until Load has run.
  durationInSamples = static_cast<int64_t>(ini.GetUInt(section, L"DurationInSamples", 308700));
  selectedCrossfadeId = static_cast<int>(ini.GetUInt(section, L"SelectedCrossfadeID", 1));
}

void CSlideshowParameter::Save(COVIniFile& ini, const wchar_t* section) const {
  ini.WriteUInt(section, L"FadeBetweenBitmaps", static_cast<unsigned>(fadeBetweenPictures));
  ini.WriteUInt(section, L"KeepProportions", static_cast<unsigned>(keepProportions));
  ini.WriteUInt(section, L"FadeTime", static_cast<unsigned>(fadeTime));
  // Durations from 0 up to 2^32 - 1 samples, about 27 hours, survive the masking unchanged.
  ini.WriteUInt(section, L"DurationInSamples", static_cast<unsigned>(durationInSamples & 0xFFFFFFFF));
  ini.WriteUInt(section, L"SelectedCrossfadeID", static_cast<unsigned>(selectedCrossfadeId));
}
