// The slide-show parameters in the settings: the defaults of missing keys,
// the values of a file, and what is written, read back by python's
// configparser.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "config/IniFile.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "visuals/pictures/SlideShowParameter.h"

namespace {

// Writes a small settings file, loads it into one parameter object and an absent section into
// another, then changes the first, saves it and reads the file back by key. Constructed values and
// load defaults are separate sets: fadeTime is 0 on a new object but 1000 after loading a section
// without the key.
TEST(SlideshowParameter, DefaultsValuesAndWhatIsWritten) {
  CSlideshowParameter fresh;
  EXPECT_EQ(fresh.fadeBetweenPictures, 0);
  EXPECT_EQ(fresh.keepProportions, 1);
  EXPECT_EQ(fresh.fadeTime, 0);
  EXPECT_EQ(fresh.durationInSamples, 0);
  const std::string host = sonvera::testing::TestRoot() + "/slideshow-settings.ini";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // settings are opened.
  std::ofstream(host) << "[Slideshow]\nFadeTime=250\nDurationInSamples=441000\nLoop=0\n";
  const std::wstring path = sonvera::win32::HostToMappedPath(host);
  {
    COVIniFile ini(path.c_str());
    CSlideshowParameter p;
    p.Load(ini, L"Slideshow");
    // The file has no FadeBetweenBitmaps key, so this 1 is the load default replacing the
    // constructed 0.
    EXPECT_EQ(p.fadeBetweenPictures, 1);
    EXPECT_EQ(p.keepProportions, 1);
    EXPECT_EQ(p.fadeTime, 250);
    EXPECT_EQ(p.durationInSamples, 441000);
    // 441000 samples / 10 s gives 44100 samples a second; likewise 308700 / 44100 = 7 below.
    EXPECT_EQ(p.DisplaySeconds(), 10);
    EXPECT_EQ(p.selectedCrossfadeId, 1);
    CSlideshowParameter empty;
    empty.Load(ini, L"NoSuchSection");
    EXPECT_EQ(empty.fadeTime, 1000);
    EXPECT_EQ(empty.durationInSamples, 308700);
    EXPECT_EQ(empty.DisplaySeconds(), 7);
    p.keepProportions = 0;
    p.durationInSamples = (int64_t{1} << 32) + 308700;  // only the lower half is written
    p.selectedCrossfadeId = 3;
    p.Save(ini, L"Slideshow");
    // The checks below read the file itself, so a failed write ends the test here.
    ASSERT_TRUE(ini.Save());
  }
  using sonvera::testing::IniValue;
  EXPECT_EQ(IniValue(host, "Slideshow", "KeepProportions"), "0");
  EXPECT_EQ(IniValue(host, "Slideshow", "FadeTime"), "250");
  EXPECT_EQ(IniValue(host, "Slideshow", "DurationInSamples"), "308700");
  EXPECT_EQ(IniValue(host, "Slideshow", "SelectedCrossfadeID"), "3");
  EXPECT_EQ(IniValue(host, "Slideshow", "FadeBetweenBitmaps"), "1");
  EXPECT_EQ(IniValue(host, "Slideshow", "Loop"), "0");
}

}  // namespace
