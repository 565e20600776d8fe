#pragma once
// Drawing a further video layer onto the frame: keys (colour range, blue,
// soft blue, white, black, green), the centred half-size picture, the
// cross-fade (CFadeMix) and the relief (CReliefEff); and the two rectangle
// routines of the text overlays (weighted blend, copy of bright pixels).
// Frames are 24-bit bottom-up bits as in BitmapFades.h.

#include <cstddef>

#include "platform/win32/base/Types.h"
#include "video/VideoComposition.h"

// Mode bits of SVideoLayerMix::mode, tested in this order.
constexpr DWORD kMixColourRangeKey = 0x1000;
constexpr DWORD kMixBlueKey = 0x800;
constexpr DWORD kMixSoftBlueKey = 0x10000000;
constexpr DWORD kMixWhiteKey = 0x4000;
constexpr DWORD kMixBlackKey = 0x2000;
constexpr DWORD kMixHalfSize = 0x400;
constexpr DWORD kMixCrossfade = 0x4000000;
constexpr DWORD kMixWeightedCrossfade = 0x8;
constexpr DWORD kMixGreenKey = 0x2;
constexpr DWORD kMixRelief = 0x4;
constexpr DWORD kMixColourRelief = 0x1;

// Draws slot `number` (from 1) of `count` active slots onto the frame by
// its mix settings; nothing for the first slot, a single slot, an empty
// rectangle or no layer. Matches VideoLayerMixer.
void MixVideoLayer(const SVideoSlot& slot, int number, int count, BYTE* frame, const BYTE* layer, size_t layerBytes,
                   int width, int height);

// The cross-fade of two pictures: frame weight a, second picture weight b
// (255 - a unless fixed).
class CFadeMix {
 public:
  explicit CFadeMix(int level) : m_a(level & 255), m_b(255 - (level & 255)) {}
  void SetFixedWeight(int b) {
    m_b = b;
    m_fixed = 1;
  }
  // frame = a * frame + b * second over height rows of the padded stride.
  void Mix(BYTE* frame, const BYTE* second, int width, int height);

 private:
  int m_a;
  int m_b;
  int m_fixed = 0;
};

// Displaces a picture along the gradients of a relief picture.
class CReliefEff {
 public:
  CReliefEff(int threshold, int raisedShift, int sunkShift, int colourShift)
      : m_threshold(threshold), m_raised(raisedShift), m_sunk(sunkShift), m_colour(colourShift) {}
  // `relief` is used as work area.
  void Apply(BYTE* picture, BYTE* relief, int width, int height);

 private:
  int m_threshold;
  int m_raised;
  int m_sunk;
  int m_colour;
};

// Weighted blend of a source rectangle into the destination: alpha only
// (beta = 256 - alpha modulo 256; copied above 250), or alpha and beta
// (copied when alpha > 250 and beta <= 9). The rectangle is left, top,
// right, bottom in rows from the start of the bits; the source is read from
// (sourceX, sourceY).
void BlendRectAlpha(BYTE* destination, int destWidth, int destHeight, const BYTE* source, int sourceWidth,
                    int sourceHeight, const RECT& rect, int sourceX, int sourceY, int alpha);
void BlendRectAlpha(BYTE* destination, int destWidth, int destHeight, const BYTE* source, int sourceWidth,
                    int sourceHeight, const RECT& rect, int sourceX, int sourceY, int alpha, int beta);
// Copies the source pixels whose blue + green + red exceed 10.
void CopyBrightPixels(BYTE* destination, int destWidth, int destHeight, const BYTE* source, int sourceWidth,
                      int sourceHeight, const RECT& rect, int sourceX, int sourceY);

// The picture crossfade of the slide show: a CFadeMix by the fade level
// (255 at the start of the change, the outgoing picture whole).
class CFadeMixCrossfade : public IVideoCrossfade {
 public:
  explicit CFadeMixCrossfade(int id = 1) : m_id(id) {}
  int GetId() override { return m_id; }
  void Blend(BYTE* frame, const BYTE* incoming, int width, int height, int level) override;

 private:
  int m_id;
};
