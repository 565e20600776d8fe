#pragma once
// The built-in visualisers that draw the frame's sound directly: the bar
// analyser, the two-channel scope, the frequency circle, the moving
// frequency line and the waveform; and the two that draw nothing.

#include <memory>
#include <vector>

#include "visuals/visualisers/VisRenderer.h"

class CEffPal;

// "Analyzer": a bar per band of the right channel. Flags: bit 0 dynamic
// gradients, bit 1 stereo (bass in the middle), bit 2 no gap between bars,
// bit 16 palette colours (clear: the bytes value, height, row).
class CAnalyzer : public CVisRenderer {
 public:
  static constexpr uint32_t kDynamicGradients = 0x1;
  static constexpr uint32_t kStereo = 0x2;
  static constexpr uint32_t kNoGap = 0x4;
  static constexpr uint32_t kPaletteMode = 0x10000;
  void Render(uint8_t* pixels, int byteCount, int width, int height, int reserved,
              CVideoAudioAnalyzer* sound) override;
};

// "Spectrograph": each sample a point at (right, left), turning slowly.
class CVisSpectro : public CVisRenderer {
 public:
  void Render(uint8_t* pixels, int byteCount, int width, int height, int reserved,
              CVideoAudioAnalyzer* sound) override;
};

// "Frequency circle": both channels' bands around the middle. Flags: bits
// 0-1 full lines, byte 1 the rotation step (signed, -10 to 10), bit 16 its
// own palette ("Palette\FFTCircle.bmp").
class CVisFFTCircle : public CVisRenderer {
 public:
  // `palette` replaces the palette file of the program folder (tests).
  explicit CVisFFTCircle(const wchar_t* palette = nullptr);
  ~CVisFFTCircle() override;
  void Render(uint8_t* pixels, int byteCount, int width, int height, int reserved,
              CVideoAudioAnalyzer* sound) override;
  int GetPhase() const { return m_phase; }

 private:
  std::unique_ptr<CEffPal> m_palette;
  int m_cacheWidth = 0, m_cacheHeight = 0, m_cacheBands = 0;
  std::vector<float> m_x, m_y;
  int m_phase = 0;
};

// "Frequency line": the bands of both channels along a line whose ends
// move on Lissajous curves.
class CFFTLine : public CVisRenderer {
 public:
  void Render(uint8_t* pixels, int byteCount, int width, int height, int reserved,
              CVideoAudioAnalyzer* sound) override;
  double GetPhase() const { return m_phi; }

 private:
  int m_lastWidth = 0, m_lastHeight = 0;
  int m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
  int m_nx = 0, m_ny = 0;
  double m_phi = 0.0;
};

// "Waveform": per row, the peak of each channel as a line out from the
// middle (left channel to the left). Flags: byte 1 height in percent,
// byte 2 width in percent (1 to 100 each).
class CWaveRenderer : public CVisRenderer {
 public:
  void Render(uint8_t* pixels, int byteCount, int width, int height, int reserved,
              CVideoAudioAnalyzer* sound) override;
};

// "Dummy 1" and "Dummy 2": they draw nothing.
class CFFTMover : public CVisRenderer {
 public:
  void Render(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*) override {}
};
class CVisOutText : public CVisRenderer {
 public:
  void Render(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*) override {}
};
