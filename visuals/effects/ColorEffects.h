#pragma once
// Effects that change a frame's colours without moving pixels: colour
// correction towards a colour, colour temperature, gamma and contrast
// curves, hue-saturation-brightness, a constant brightening and the
// single-channel filters. The corrector effects and the hue effect work on
// the picture's area inside the frame when the chain gives one.

#include "views/colour/ColorCorrector.h"
#include "visuals/effects/VidEff.h"

// The rectangle of the frame an area effect works on: the picture's area
// centred in the frame, or the whole frame.
struct VidEffWorkArea {
  uint8_t* first = nullptr;  // the area's first pixel
  int width = 0;
  int height = 0;
  int stride = 0;
};
VidEffWorkArea PictureWorkArea(uint8_t* frame, int width, int height);

class CColorCorrect : public CVidEff {
 public:
  explicit CColorCorrect(const VidEffDesc& desc);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  CColorCorrector m_corrector;
  int32_t m_strength = 500;
  int32_t m_targetColour = 0xFFFF;
};

class CColorTemperature : public CVidEff {
 public:
  explicit CColorTemperature(const VidEffDesc& desc);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  CColorCorrector m_corrector;
  int32_t m_temperature = -10000;
};

// Types 1-5 fix the curve; any other type is switchable (position, width
// and partial range as parameters).
class CGammaCorrect : public CVidEff {
 public:
  CGammaCorrect(const VidEffDesc& desc, int type);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  CColorCorrector m_corrector;
  bool m_switchable = false;
  int32_t m_partialRange = 0;
  int32_t m_mode = 2;
  int32_t m_strength = 10000;
  int32_t m_position = 0;
  int32_t m_width = 0;
};

class CHSVEffect : public CVidEff {
 public:
  CHSVEffect(const VidEffDesc& desc, int hue, int saturation, int brightness, int colourise);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  int32_t m_hue;
  int m_hueOffset = 0;
  uint8_t m_saturationTable[256] = {};
  int m_brightnessOffset = 0;
  int32_t m_saturation;
  int32_t m_brightness;
  int32_t m_colourise;
  int32_t m_tableSaturation = 1;  // the saturation the table was built for

 private:
  void BuildSaturationTable(int saturation);
};

// Adds the amount to every byte of the frame, saturating at 255.
class CColorEnh : public CVidEff {
 public:
  CColorEnh(const VidEffDesc& desc, int amount);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  uint8_t m_amount;
};

// Mode 0 keeps red, 1 blue, 2 green; other modes change nothing.
class CFarbKanal : public CVidEff {
 public:
  CFarbKanal(const VidEffDesc& desc, int mode);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  int32_t m_channelMode;
};
