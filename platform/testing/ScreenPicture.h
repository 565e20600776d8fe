#pragma once
// A picture of the whole X screen as ImageMagick's import takes it (saved
// as PNG for a person to look at), read back from its PPM form, for tests
// that look for what a program drew.

#include <string>
#include <vector>

namespace sonvera::testing {

class ScreenPicture {
 public:
  // Takes the picture of $DISPLAY's root window into `png`; false when
  // import or convert failed or the PPM could not be read.
  bool Take(const std::string& png);
  // 0xRRGGBB of the pixel, -1 outside the picture.
  long At(int x, int y) const;
  int Width() const { return m_width; }
  int Height() const { return m_height; }

 private:
  int m_width = 0, m_height = 0;
  std::vector<unsigned char> m_pixels;
};

// Every channel below half: dark text on a light ground.
bool IsDarkPixel(long pixel);
// The largest difference of the two colours' channels (0 to 255); 255
// when either lies outside the picture (-1).
int ColourDistance(long a, long b);
// A pixel that stands off its ground by more than a third of the scale:
// text (dark on a light list, light on a dark one), a chosen row's band,
// an icon; not the soft grey of a grid line or a hover shade's edge.
bool StandsOff(long pixel, long ground);

}  // namespace sonvera::testing
