/*
 * Grabs the X screen as a PNG, converts that to a PPM beside it and loads the pixels row by row,
 * three bytes each. At packs them into one number, which the free functions compare channel by
 * channel, with -1 standing for a point outside. Until a Take has read a size, every point is
 * outside.
 */
#include "platform/testing/ScreenPicture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/testing/Tool.h"

namespace sonvera::testing {

bool ScreenPicture::Take(const std::string& png) {
  if (RunTool({"import", "-window", "root", png}).exitCode != 0) return false;
  const std::string ppm = png + ".ppm";
  if (RunTool({"convert", png, "ppm:" + ppm}).exitCode != 0) return false;
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int maximum = 0;
  in >> magic >> m_width >> m_height >> maximum;
  // Exactly one whitespace byte separates the header from the pixels; left unread, it would shift
  // every channel by one.
  in.get();
  if (magic != "P6" || maximum != 255 || m_width <= 0 || m_height <= 0) return false;
  m_pixels.resize(static_cast<size_t>(m_width) * m_height * 3);
  in.read(reinterpret_cast<char*>(m_pixels.data()), static_cast<std::streamsize>(m_pixels.size()));
  std::filesystem::remove(ppm);
  return static_cast<bool>(in);
}

long ScreenPicture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return -1;
  const size_t i = (static_cast<size_t>(y) * m_width + x) * 3;
  return (static_cast<long>(m_pixels[i]) << 16) | (m_pixels[i + 1] << 8) | m_pixels[i + 2];
}

bool IsDarkPixel(long pixel) {
  return pixel >= 0 && ((pixel >> 16) & 0xFF) < 0x80 && ((pixel >> 8) & 0xFF) < 0x80 && (pixel & 0xFF) < 0x80;
}

int ColourDistance(long a, long b) {
  if (a < 0 || b < 0) return 255;
  int most = 0;
  for (int shift : {16, 8, 0}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    most = std::max(most, d < 0 ? -d : d);
  }
  return most;
}

// 85 is a third of 255. A ground of -1 counts as distance 255, so any pixel inside the picture
// stands off it.
bool StandsOff(long pixel, long ground) { return pixel >= 0 && ColourDistance(pixel, ground) > 85; }

}  // namespace sonvera::testing
