#pragma once
// Picture effects of the universal button: a level 0..255 over time (rise,
// pulse between a minimum and 255, fade out) mixes an effect picture made
// from the button's picture as it was at the start (the source) into the
// picture the button shows (the work picture). All three are the caller's
// 24-bit buffers of one size with rows padded to 4 bytes. Also the
// one-bit visibility mask of shaped controls.
//
// The colour-space conversion (HLS with the hue byte 0..179), the 3 x 3
// dilation and the bilinear remap are this file's own routines
// (ovgfx namespace) following their documented definitions.

#include <memory>
#include <string>

#include "platform/win32/base/Types.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/SternPrimitive.h"
#include "skin/treelist/EffectMaps.h"

namespace ovgfx {
// Bytes of one 24-bit row: width x 3 plus width mod 4 padding.
inline int Stride(int width, int bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }
// Per pixel (c0, c1, c2) taken as (R, G, B) -> (H 0..179, L, S), and back.
void RGBToHLS(const BYTE* source, BYTE* target, int width, int height);
void HLSToRGB(const BYTE* source, BYTE* target, int width, int height);
void RGBToHLSPixel(BYTE r, BYTE g, BYTE b, BYTE* h, BYTE* l, BYTE* s);
void HLSToRGBPixel(BYTE h, BYTE l, BYTE s, BYTE* r, BYTE* g, BYTE* b);
// One 3 x 3 maximum per channel, in place; the window is cut at the edges.
void Dilate3x3(BYTE* picture, int width, int height);
// target(x, y) = source sampled bilinearly at (mapX(x, y), mapY(x, y)),
// rounded; a point outside the source leaves the target pixel unchanged.
void RemapLinear(const BYTE* source, BYTE* target, int width, int height, const COVFloatMap& mapX,
                 const COVFloatMap& mapY);
}  // namespace ovgfx

// The description of one of the caller's pictures (the image header).
struct COVPictureHeader {
  BYTE* data = nullptr;
  int width = 0, height = 0, channels = 3;
  char colorModel[4] = "RGB";
};

// Where the effects read the time (null: timeGetTime). Tests step it.
using GuiEffectClockFn = DWORD (*)();
void SetGuiEffectClock(GuiEffectClockFn clock);
// The pseudo-random numbers 0..32767 of the effect positions (the C
// runtime's generator: seed 1 at start).
void SeedGuiEffectRandom(unsigned seed);

class CGUIAnimation {
 public:
  CGUIAnimation();
  virtual ~CGUIAnimation();
  CGUIAnimation(const CGUIAnimation&) = delete;
  CGUIAnimation& operator=(const CGUIAnimation&) = delete;

  virtual void FadeOut();
  virtual bool IsFullyOn();
  // Draws the frame for level; true when the effect has finished.
  virtual bool Apply(int level, DWORD elapsed);
  virtual void Prepare() = 0;
  virtual int GetLevel();
  virtual void SetParams(int p1, int p2);

  // False (nothing started) for a size that is not positive or a missing
  // buffer; during a fade out only a restart is requested.
  bool Start(BYTE* work, BYTE* effect, BYTE* source, int width, int height, int duration, int p1, int p2,
             int bitsPerPixel = 24);
  bool OnTimer();
  void Reset();

  int GetMinLevel() const { return m_minLevel; }
  int GetDuration() const { return m_duration; }
  bool IsFadingOut() const { return m_fadingOut; }
  bool IsRestartRequested() const { return m_restart; }
  int GetMixerLevel() const { return m_mixer.GetLevel(); }

 protected:
  size_t PictureBytes() const { return static_cast<size_t>(ovgfx::Stride(m_width, m_bpp)) * m_height; }
  void FreeHeaders();
  static DWORD Now();

  CGuiFadeMix m_mixer{255};
  COVPictureHeader* m_work = nullptr;
  COVPictureHeader* m_effect = nullptr;
  COVPictureHeader* m_source = nullptr;
  int m_width = 0, m_height = 0, m_bpp = 24;
  DWORD m_startTime = 0;
  int m_duration = 500;
  bool m_fadingOut = false;
  int m_fadeOutLevel = 0;
  int m_minLevel = 180;
  bool m_restart = false;
};

// False colours: (b0, b1, b2) -> (b2, b0, b1).
class CFCAnimation : public CGUIAnimation {
 public:
  void Prepare() override;
};

class CFisheyeAnimation : public CGUIAnimation {
 public:
  void Prepare() override;
  bool Apply(int level, DWORD elapsed) override;
  const COV_IplFisheyeMaps& Maps() const { return m_maps; }

 private:
  COV_IplFisheyeMaps m_maps;
  int m_parameter = 2;
};

class CContourAnimation : public CGUIAnimation {
 public:
  CContourAnimation() { m_minLevel = 0; }
  void Prepare() override;
};

// The three HLS shifts; the hue shift is halved (toward zero) for the
// 0..179 hue byte.
class CHueSatAnimation : public CGUIAnimation {
 public:
  void Prepare() override;
  void SetParams(int p1, int p2) override;
  int m_hueShift = 0, m_satShift = 0;
};
class CLightHueAnimation : public CGUIAnimation {
 public:
  void Prepare() override;
  void SetParams(int p1, int p2) override;
  int m_lightShift = 0, m_hueShift = 0;
};
class CLightSatAnimation : public CGUIAnimation {
 public:
  void Prepare() override;
  void SetParams(int p1, int p2) override;
  int m_satShift = 0, m_lightShift = 0;
};

// The caller fills the effect picture. Mode 0 rises without pulsing, 1
// pulses, any other mode finishes at once.
class CBlitAnimation : public CGUIAnimation {
 public:
  void Prepare() override {}
  void SetParams(int p1, int p2) override;
  bool Apply(int level, DWORD elapsed) override;
  int m_mode = 0;
};

class CSparkleAnimation : public CGUIAnimation {
 public:
  // palette 2 and 3 pick the second and third picture, anything else the first.
  explicit CSparkleAnimation(int palette = 1);
  ~CSparkleAnimation() override;
  void Prepare() override;
  bool Apply(int level, DWORD elapsed) override;

  // The folder holding "Palette\blend1.jpg" .. "blend3.jpg" (the program's
  // folder unless set; with its trailing separator). Takes effect at the
  // next first use.
  static void SetPaletteFolder(const std::wstring& folder);
  static int UseCount();
  bool IsActive() const { return m_active; }
  int X() const { return m_x; }
  int Y() const { return m_y; }
  COV_DIB* Palette() const { return m_palette; }

 private:
  bool PickPosition();
  SparkleBlender m_blender;
  bool m_active = false;
  COV_DIB* m_palette = nullptr;
  int m_x = 0, m_y = 0;
  DWORD m_lastMove = 0;
};

class CStarAnimation : public CGUIAnimation {
 public:
  CStarAnimation() { m_minLevel = 64; }
  void Prepare() override;
  bool Apply(int level, DWORD elapsed) override;
  int m_maxRadius = 15;
  int m_x = 0, m_y = 0;
  float m_angle = 0.0f;
  int m_lastRadius = 0;

 private:
  CGuiSternPrimitive m_glint;
  DWORD m_lastMove = 0;
};

// The effect of an animation type number of the universal button.
std::unique_ptr<CGUIAnimation> CreateGUIAnimation(int type);

// One bit per pixel, most significant first, rows of strideWidth / 8 bytes.
class CVisibilityMask {
 public:
  CVisibilityMask() = default;
  ~CVisibilityMask();
  CVisibilityMask(const CVisibilityMask&) = delete;
  CVisibilityMask& operator=(const CVisibilityMask&) = delete;

  bool BuildFromAlpha(HBITMAP bitmap);
  bool BuildFromColorKey(const COV_DIBBase& bitmap, POINT key);
  bool IsSet(int x, int y) const;
  bool CreateBitmap();
  void Resize(int width, int height);
  void Clear();

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetStrideWidth() const { return m_strideWidth; }
  int GetStrideHeight() const { return m_strideHeight; }
  HBITMAP GetBitmap() const { return m_bitmap; }
  const BYTE* GetBits() const { return m_bits; }

 private:
  bool Allocate(int width, int height);
  void FreeBits();
  void SetBit(int x, int y);

  int m_strideWidth = 0, m_strideHeight = 0;
  int m_width = 0, m_height = 0;
  BYTE* m_bits = nullptr;
  HBITMAP m_bitmap = nullptr;
};
