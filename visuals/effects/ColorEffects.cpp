// The colour effects.

#include "visuals/effects/ColorEffects.h"

#include <algorithm>

namespace {
// Rows hold three bytes per pixel and are padded to a multiple of four: a width of 5 needs 15
// bytes and gets 16, a width of 4 gets exactly 12.
int Stride(int width) { return (width * 3 + 3) & ~3; }
uint8_t Clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
}  // namespace

// Without a usable picture area the whole frame is returned. The stride stays that of the full
// frame even for the centred rectangle, so stepping by it skips the margins beside the picture.
VidEffWorkArea PictureWorkArea(uint8_t* frame, int width, int height) {
  VidEffWorkArea work{frame, width, height, Stride(width)};
  const VidEffArea area = GetVidEffArea();
  // The size check keeps the margins from going negative, which would put the first pixel before
  // the frame. A 320 x 240 area in a 640 x 480 frame starts 120 rows down and 160 pixels in.
  if (!area.Empty() && area.Width() <= width && area.Height() <= height) {
    // Centred; the rectangle's own position is not used.
    const int rows = (height - area.Height()) / 2, pixels = (width - area.Width()) / 2;
    work.first = frame + static_cast<ptrdiff_t>(rows) * work.stride + pixels * 3;
    work.width = area.Width();
    work.height = area.Height();
  }
  return work;
}

CColorCorrect::CColorCorrect(const VidEffDesc& desc) : CVidEff(desc) {
  AddIntParameter(&m_strength, L"Stärke", L"Stärke der Korrektur \n  -32768 ... 32767", 0);
  AddIntParameter(&m_targetColour, L"Farbe", L"Zielfarbe, kodiert als DWORD RGB", 1);
}

void CColorCorrect::Apply(uint8_t* frame, int, int width, int height, int, CVideoAudioAnalyzer*) {
  if (m_strength == 0 || frame == nullptr) return;
  // The corrector is handed the current fields on every frame, so a changed parameter takes effect
  // with the next one.
  m_corrector.SetMode(9, m_strength, m_targetColour, 0);
  const VidEffWorkArea a = PictureWorkArea(frame, width, height);
  m_corrector.ApplyRgbTables(a.first, a.width, a.height, a.stride);
}

CColorTemperature::CColorTemperature(const VidEffDesc& desc) : CVidEff(desc) {
  AddIntParameter(&m_temperature, L"Farbtemperatur", L"Farbtemperatur", 0);
}

void CColorTemperature::Apply(uint8_t* frame, int, int width, int height, int, CVideoAudioAnalyzer*) {
  if (m_temperature == 0 || frame == nullptr) return;
  m_corrector.SetMode(10, m_temperature, 0, 0);
  const VidEffWorkArea a = PictureWorkArea(frame, width, height);
  m_corrector.ApplyRgbTables(a.first, a.width, a.height, a.stride);
}

CGammaCorrect::CGammaCorrect(const VidEffDesc& desc, int type) : CVidEff(desc) {
  struct Fixed {
    int mode, position, width, partial;
  };
  static const Fixed kTypes[6] = {{0, 0, 0, 0}, {4, 0, 0, 0}, {5, 32, 48, 1}, {5, 223, 48, 1}, {1, 0, 0, 0},
                                  {5, 128, 32, 1}};
  // Entry 0 only keeps type and index equal; type 0 and everything outside 1-5 take the other
  // branch. Type 2, for instance, becomes mode 5 at position 32 with width 48.
  if (type >= 1 && type <= 5) {
    m_mode = kTypes[type].mode;
    m_position = kTypes[type].position;
    m_width = kTypes[type].width;
    m_partialRange = kTypes[type].partial;
  } else {
    m_mode = 2;
    m_switchable = true;
  }
  AddIntParameter(&m_strength, L"Stärke", L"Stärke der Korrektur \n  -32768 ... 32767", 0);
  if (m_switchable) {
    AddIntParameter(&m_position, L"Lage", L"Position der Änderung\r\n   0 ... 255", 1);
    AddIntParameter(&m_width, L"Weite", L"Weite der Änderung\r\n  10 ... 200", 2);
    AddIntParameter(&m_partialRange, L"Teilbereich", L"Gamma nur in Teilbereich anwenden\n\t0 - Aus    1 - An", 3);
  }
}

void CGammaCorrect::Apply(uint8_t* frame, int, int width, int height, int, CVideoAudioAnalyzer*) {
  if (m_strength == 0 || frame == nullptr) return;
  // The flag can change between frames, so the mode is derived anew; the fixed types keep the one
  // from the constructor.
  if (m_switchable) m_mode = m_partialRange != 0 ? 5 : 2;
  m_corrector.SetMode(m_mode, m_strength, m_position, m_width);
  const VidEffWorkArea a = PictureWorkArea(frame, width, height);
  m_corrector.ApplyCurve(CColorCorrector::eAllBytes, a.first, a.width, a.height, a.stride);
}

CHSVEffect::CHSVEffect(const VidEffDesc& desc, int hue, int saturation, int brightness, int colourise)
    : CVidEff(desc), m_hue(hue), m_saturation(saturation), m_brightness(brightness), m_colourise(colourise) {
  AddIntParameter(&m_hue, L"Farbwinkel", L"Farbwinkel", 0);
  AddIntParameter(&m_saturation, L"Sättigung", L"Sättigung", 1);
  AddIntParameter(&m_brightness, L"Helligkeit", L"Helligkeit", 2);
  AddFlagParameter(&m_colourise, L"Einfärben", L"Einfärben", 3);
}

// Maps a pixel's saturation to the new one. A positive s steepens the line so that it reaches 255
// at b: 16384 gives b = 148, which turns 74 into 127 and everything from 148 up into 255.
// Otherwise the line is scaled down: 0 changes nothing, -16384 halves, -32768 clears.
void CHSVEffect::BuildSaturationTable(int s) {
  if (s > 0) {
    const double b = 256.0 - s * 216.0 / 32768.0;
    for (int i = 0; i < 256; ++i)
      m_saturationTable[i] = i < b ? Clamp8(static_cast<int>(i * 255.0 / b)) : 255;
  } else {
    const double factor = s / 32768.0 + 1.0;
    for (int i = 0; i < 256; ++i) m_saturationTable[i] = Clamp8(static_cast<int>(i * factor));
  }
  m_tableSaturation = s;
}

void CHSVEffect::Apply(uint8_t* frame, int, int width, int height, int, CVideoAudioAnalyzer*) {
  if (frame == nullptr) return;
  // A full turn is 65536 units, so 16384 gives 90 degrees. The product is formed in 64 bits
  // because a large hue times 360 overflows an int.
  m_hueOffset = static_cast<int>(static_cast<int64_t>(m_hue) * 360 >> 16);
  if (m_saturation != m_tableSaturation) BuildSaturationTable(m_saturation);
  m_brightnessOffset = m_brightness / 128;
  const VidEffWorkArea a = PictureWorkArea(frame, width, height);
  for (int y = 0; y < a.height; ++y) {
    uint8_t* p = a.first + static_cast<ptrdiff_t>(y) * a.stride;
    for (int x = 0; x < a.width; ++x, p += 3) {
      const int B = p[0], G = p[1], R = p[2];
      const int max = std::max({B, G, R}), min = std::min({B, G, R}), delta = max - min;
      int hue = 0, satIndex = 0;
      if (delta != 0) {
        // A delta other than 0 means max is at least 1, so the division is defined. Delta 100 with
        // max 200 gives 127; delta equal to max gives 255.
        satIndex = (delta * 256 - 1) / max;
        // Each term is the channel's distance from max scaled to 0-60 and rounded; the added 180
        // cancels out in the differences. R 200, G 100, B 0 gives tB 240 and tG 210, hence hue 30.
        const int tB = ((max - B) * 60 + 180 * delta + delta / 2) / delta;
        const int tG = ((max - G) * 60 + 180 * delta + delta / 2) / delta;
        const int tR = ((max - R) * 60 + 180 * delta + delta / 2) / delta;
        if (max == R) hue = tB - tG;
        else if (max == G) hue = tR - tB + 120;
        else hue = tG - tR + 240;
      }
      const int s = m_saturationTable[std::clamp(satIndex, 0, 255)];
      const int v = std::clamp(max + m_brightnessOffset, 0, 255);
      // Colourising replaces the pixel's hue with the offset, while saturation and value still
      // come from the pixel.
      int h = m_colourise != 0 ? m_hueOffset : (hue + m_hueOffset) % 360;
      h %= 360;
      // The remainder of a negative number is negative in C++: -30 becomes 330, which the sector
      // switch can use.
      if (h < 0) h += 360;
      if (s == 0) {
        p[0] = p[1] = p[2] = static_cast<uint8_t>(max);
        continue;
      }
      const int f = h % 60;
      const int pp = ((256 - s) * v + 128) >> 8;
      // 15360 is 60 * 256. Across a 60-degree sector q falls from v towards pp while t rises. With
      // s 128, v 200 and f 30, pp is 100 and both q and t are 150.
      const int q = (((15360 - f * s) * v + 30) / 60) >> 8;
      const int t = (((15360 - (60 - f) * s) * v + 30) / 60) >> 8;
      int r, g, b;
      switch (h / 60) {
        case 0: r = v, g = t, b = pp; break;
        case 1: r = q, g = v, b = pp; break;
        case 2: r = pp, g = v, b = t; break;
        case 3: r = pp, g = q, b = v; break;
        case 4: r = t, g = pp, b = v; break;
        default: r = v, g = pp, b = q; break;
      }
      p[0] = Clamp8(b);
      p[1] = Clamp8(g);
      p[2] = Clamp8(r);
    }
  }
}

CColorEnh::CColorEnh(const VidEffDesc& desc, int amount) : CVidEff(desc), m_amount(static_cast<uint8_t>(amount)) {}

// Treats the frame as one run of bytes without regard to rows or the picture's area, so padding
// within the count is raised too.
void CColorEnh::Apply(uint8_t* frame, int byteCount, int, int, int, CVideoAudioAnalyzer*) {
  if (frame == nullptr) return;
  for (int i = 0; i < byteCount; ++i) frame[i] = static_cast<uint8_t>(std::min(255, frame[i] + m_amount));
}

CFarbKanal::CFarbKanal(const VidEffDesc& desc, int mode) : CVidEff(desc), m_channelMode(mode) {}

void CFarbKanal::Apply(uint8_t* frame, int, int width, int height, int, CVideoAudioAnalyzer*) {
  // The mode indexes the table below, so values outside 0-2 have to leave first.
  if (frame == nullptr || m_channelMode < 0 || m_channelMode > 2) return;
  // The two bytes of each pixel that are cleared.
  static const int kCleared[3][2] = {{0, 1}, {1, 2}, {0, 2}};
  const int stride = Stride(width);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = frame + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x, p += 3) {
      p[kCleared[m_channelMode][0]] = 0;
      p[kCleared[m_channelMode][1]] = 0;
    }
  }
}
