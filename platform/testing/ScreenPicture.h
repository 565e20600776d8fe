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

// Every channel below half: the text of the default skin's light lists.
bool IsDarkPixel(long pixel);

}  // namespace sonvera::testing
