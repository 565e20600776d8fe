/*
 * Runs timed effects on 24-bit pictures and keeps a one-bit mask of a bitmap's pixels. Start saves
 * the work picture as the source, and Prepare derives what the effect needs from it. Each OnTimer
 * then turns the elapsed time into a level of 0 to 255, and Apply redraws the work picture from
 * the source. FadeOut lets the level fall until OnTimer answers true. The sparkle effects share
 * palette pictures, which are counted and guarded by a lock, and all effects share one clock and
 * one random sequence.
 */
#include "skin/drawing/GUIEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/outside/JorvoIpl/JorvoIpl.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/system/Time.h"

// ---- picture routines ---------------------------------------------------------------

namespace ovgfx {

namespace {
BYTE Round8(float v) { return static_cast<BYTE>(std::clamp(static_cast<int>(std::lround(v)), 0, 255)); }
}  // namespace

// The HLS double hexcone of the image library (hue halved into a byte).
void RGBToHLSPixel(BYTE r8, BYTE g8, BYTE b8, BYTE* h8, BYTE* l8, BYTE* s8) { iplRGB2HLSPixel(r8, g8, b8, h8, l8, s8); }

void HLSToRGBPixel(BYTE h8, BYTE l8, BYTE s8, BYTE* r8, BYTE* g8, BYTE* b8) { iplHLS2RGBPixel(h8, l8, s8, r8, g8, b8); }

// Source and target may be the same picture, because the three bytes are passed by value before
// the pixel is written.
void RGBToHLS(const BYTE* source, BYTE* target, int width, int height) {
  const int stride = Stride(width, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const BYTE* s = source + static_cast<size_t>(y) * stride + x * 3;
      BYTE* t = target + static_cast<size_t>(y) * stride + x * 3;
      RGBToHLSPixel(s[0], s[1], s[2], &t[0], &t[1], &t[2]);
    }
}

void HLSToRGB(const BYTE* source, BYTE* target, int width, int height) {
  const int stride = Stride(width, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const BYTE* s = source + static_cast<size_t>(y) * stride + x * 3;
      BYTE* t = target + static_cast<size_t>(y) * stride + x * 3;
      HLSToRGBPixel(s[0], s[1], s[2], &t[0], &t[1], &t[2]);
    }
}

void Dilate3x3(BYTE* picture, int width, int height) {
  const int stride = Stride(width, 24);
  // The maxima must come from the unchanged picture. Reading from the one being written would
  // smear a bright pixel along the whole row and down the picture.
  const std::vector<BYTE> copy(picture, picture + static_cast<size_t>(stride) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        BYTE m = 0;
        // The window is cut off at the borders, so a corner pixel looks at four pixels instead of
        // nine.
        for (int yy = std::max(0, y - 1); yy <= std::min(height - 1, y + 1); ++yy)
          for (int xx = std::max(0, x - 1); xx <= std::min(width - 1, x + 1); ++xx)
            m = std::max(m, copy[static_cast<size_t>(yy) * stride + xx * 3 + c]);
        picture[static_cast<size_t>(y) * stride + x * 3 + c] = m;
      }
}

void RemapLinear(const BYTE* source, BYTE* target, int width, int height, const COVFloatMap& mapX,
                 const COVFloatMap& mapY) {
  if (mapX.width != width || mapX.height != height || mapY.width != width || mapY.height != height) return;
  const int stride = Stride(width, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float sx = mapX.At(x, y), sy = mapY.At(x, y);
      // The negated test also rejects NaN. A skipped pixel keeps what the target held before, so
      // the caller has to fill the target first.
      if (!(sx >= 0.0f && sy >= 0.0f && sx <= width - 1 && sy <= height - 1)) continue;
      const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
      // On the last column or row the neighbour is the pixel itself, which keeps the read inside
      // the picture.
      const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
      const float fx = sx - x0, fy = sy - y0;
      for (int c = 0; c < 3; ++c) {
        auto at = [&](int xx, int yy) { return static_cast<float>(source[static_cast<size_t>(yy) * stride + xx * 3 + c]); };
        // Blends along x in both rows, then along y between them. With 100 and 200 as neighbours
        // and fx 0.25, the row gives 125.
        const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
        const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
        target[static_cast<size_t>(y) * stride + x * 3 + c] = Round8(top + (bottom - top) * fy);
      }
    }
}

}  // namespace ovgfx

// ---- clock and random numbers --------------------------------------------------------

namespace {
GuiEffectClockFn g_clock = nullptr;
unsigned g_random = 1;

// The C runtime's linear congruential generator, 0..32767.
int Random() {
  // The unsigned arithmetic wraps by design. Seed 1 gives 2745024, whose upper half is 41, the
  // first number returned.
  g_random = g_random * 214013u + 2531011u;
  return static_cast<int>((g_random >> 16) & 0x7FFF);
}
// r x range / 32767 in single precision, truncated.
int RandomOver(int range) { return static_cast<int>(static_cast<float>(Random()) * static_cast<float>(range) / 32767.0f); }

// The header stores the caller's pointer without copying pixels, so the buffer must outlive its
// use by the animation.
COVPictureHeader* MakeHeader(BYTE* data, int width, int height, int bpp) {
  auto* h = new COVPictureHeader;
  h->data = data;
  h->width = width;
  h->height = height;
  h->channels = bpp / 8;
  return h;
}

int ClampByte(int v) { return std::clamp(v, 0, 255); }
int WrapHue(int h) {
  // The remainder keeps the sign of h, so a negative hue needs one more turn: -15 becomes 165, and
  // 190 becomes 10.
  h %= 180;
  return h < 0 ? h + 180 : h;
}
}  // namespace

void SetGuiEffectClock(GuiEffectClockFn clock) { g_clock = clock; }
void SeedGuiEffectRandom(unsigned seed) { g_random = seed; }

// ---- the base -----------------------------------------------------------------------

CGUIAnimation::CGUIAnimation() = default;
CGUIAnimation::~CGUIAnimation() { FreeHeaders(); }

DWORD CGUIAnimation::Now() { return g_clock ? g_clock() : timeGetTime(); }

void CGUIAnimation::FreeHeaders() {
  delete m_work;
  delete m_effect;
  delete m_source;
  m_work = m_effect = m_source = nullptr;
}

// Each buffer must hold PictureBytes() bytes. The source buffer is output here: it is overwritten
// with the work picture.
bool CGUIAnimation::Start(BYTE* work, BYTE* effect, BYTE* source, int width, int height, int duration, int p1,
                          int p2, int bitsPerPixel) {
  // During a fade-out only the wish to restart is kept. The buffers, duration and parameters of
  // this call are ignored, and OnTimer later restarts with the earlier ones.
  if (m_fadingOut) {
    m_restart = true;
    return true;
  }
  if (work == nullptr || effect == nullptr || source == nullptr || width <= 0 || height <= 0 || bitsPerPixel != 24)
    return false;
  FreeHeaders();
  m_work = MakeHeader(work, width, height, bitsPerPixel);
  m_effect = MakeHeader(effect, width, height, bitsPerPixel);
  m_source = MakeHeader(source, width, height, bitsPerPixel);
  m_width = width;
  m_height = height;
  m_bpp = bitsPerPixel;
  m_startTime = Now();
  // The order matters: Prepare reads the source picture and the values set by SetParams. The new
  // duration is stored only afterwards, so Prepare must not use it.
  std::memcpy(source, work, PictureBytes());
  SetParams(p1, p2);
  Prepare();
  m_duration = duration;
  return true;
}

int CGUIAnimation::GetLevel() {
  // The difference is cut to 32 bits, so it stays right when the millisecond counter wraps.
  const uint64_t t = static_cast<DWORD>(Now() - m_startTime);
  if (m_duration <= 0) return m_fadingOut ? 0 : 255;
  const uint64_t d = static_cast<uint64_t>(m_duration);
  // Falls from the level at which FadeOut was called. From 200 with a duration of 1000, it is 73
  // after 500 ms and 0 from 785 ms on.
  if (m_fadingOut) return std::max<int64_t>(0, m_fadeOutLevel - static_cast<int64_t>(t * 255 / d));
  if (t < d) return static_cast<int>(t * 255 / d);
  // After the first rise the level swings between 255 and m_minLevel with a period of two
  // durations. With duration 1000 and minimum 64, it is 255 at 1000, 160 at 1500, 64 at 2000 and
  // 159 at 2500.
  const uint64_t u = (t - d) % (2 * d);
  // m_minLevel must not exceed 255, because the span is unsigned.
  const uint64_t span = static_cast<uint64_t>(255 - m_minLevel);
  if (u < d) return static_cast<int>(255 - span * u / d);
  return static_cast<int>(span * (u - d) / d + static_cast<uint64_t>(m_minLevel));
}

bool CGUIAnimation::Apply(int level, DWORD) {
  m_mixer.SetLevel(level);
  if (m_work != nullptr && m_effect != nullptr) {
    // Mix works in place, so the work picture is refilled with the effect on each call. The effect
    // and source pictures stay intact for the next level.
    std::memcpy(m_work->data, m_effect->data, PictureBytes());
    m_mixer.Mix(m_work->data, m_source->data, m_width, m_height, m_bpp);
  }
  // True tells OnTimer that the effect is over. Level 0 at the start of a fade-in does not count.
  return level <= 0 && m_fadingOut;
}

bool CGUIAnimation::OnTimer() {
  const int level = GetLevel();
  const bool finished = Apply(level, Now() - m_startTime);
  // An override of Apply may answer true without any fade-out, which ends the effect on that tick.
  if (!finished) return false;
  m_fadingOut = false;
  if (m_restart) {
    m_restart = false;
    // A pending restart begins a new rise from level 0 with the pictures already prepared, and the
    // timer has to keep running.
    m_startTime = Now();
    return false;
  }
  return true;
}

void CGUIAnimation::FadeOut() {
  // GetLevel depends on the start time and the fading flag, so it must be read before both change.
  // Otherwise the fade would not begin at the level now shown.
  m_fadeOutLevel = GetLevel();
  m_startTime = Now();
  m_fadingOut = true;
}

// Reports the level last given to the mixer, not the one due now. The sparkle and star versions of
// Apply do not set it.
bool CGUIAnimation::IsFullyOn() { return m_mixer.GetLevel() >= 255; }
void CGUIAnimation::SetParams(int, int) {}
// Drops a fade-out and a pending restart, so the next Start is carried out at once. Pictures and
// start time stay as they are.
void CGUIAnimation::Reset() {
  m_fadingOut = false;
  m_restart = false;
}

// ---- mixing effects ---------------------------------------------------------------------

void CFCAnimation::Prepare() {
  const int stride = ovgfx::Stride(m_width, 24);
  for (int y = 0; y < m_height; ++y)
    for (int x = 0; x < m_width; ++x) {
      const BYTE* s = m_source->data + static_cast<size_t>(y) * stride + x * 3;
      BYTE* e = m_effect->data + static_cast<size_t>(y) * stride + x * 3;
      const BYTE b0 = s[0], b1 = s[1], b2 = s[2];
      // Rotates the three channels by one place: 10, 20, 30 becomes 30, 10, 20.
      e[0] = b2, e[1] = b0, e[2] = b1;
    }
}

void CFisheyeAnimation::Prepare() {
  m_maps.Update(m_width, m_height, m_parameter);
  // RemapLinear skips pixels whose map position lies outside the picture. This copy makes them
  // show the source.
  std::memcpy(m_effect->data, m_source->data, PictureBytes());
  if (m_maps.MapX() && m_maps.MapY())
    ovgfx::RemapLinear(m_source->data, m_effect->data, m_width, m_height, *m_maps.MapX(), *m_maps.MapY());
}

bool CFisheyeAnimation::Apply(int level, DWORD elapsed) {
  // Once the first rise is over the level is held at 255 instead of swinging. A fade-out is
  // exempt, or it could never reach 0.
  if (elapsed >= static_cast<DWORD>(std::max(0, m_duration)) && !m_fadingOut) level = 255;
  return CGUIAnimation::Apply(level, elapsed);
}

void CContourAnimation::Prepare() {
  std::memcpy(m_effect->data, m_source->data, PictureBytes());
  // Bright areas grow by one pixel on each side. The dilation runs on the copy, so the source
  // stays unchanged for mixing.
  ovgfx::Dilate3x3(m_effect->data, m_width, m_height);
}

namespace {
// HLS form of the source in the work picture, shift(h, l, s) in place,
// RGB form into the effect picture.
template <class Shift>
void ShiftHLS(COVPictureHeader* source, COVPictureHeader* work, COVPictureHeader* effect, int width, int height,
              Shift shift) {
  // The tag names the colour model while the work picture holds HLS values. The picture's former
  // pixels are lost here, but Start has saved them in the source, and the next Apply fills it
  // again.
  std::memcpy(work->colorModel, "HLS", 4);
  ovgfx::RGBToHLS(source->data, work->data, width, height);
  const int stride = ovgfx::Stride(width, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* p = work->data + static_cast<size_t>(y) * stride + x * 3;
      int h = p[0], l = p[1], s = p[2];
      shift(h, l, s);
      // The casts keep only the low byte, so shift must leave each value within 0 to 255.
      p[0] = static_cast<BYTE>(h), p[1] = static_cast<BYTE>(l), p[2] = static_cast<BYTE>(s);
    }
  ovgfx::HLSToRGB(work->data, effect->data, width, height);
  std::memcpy(work->colorModel, "RGB", 4);
}
}  // namespace

void CHueSatAnimation::SetParams(int p1, int p2) {
  m_hueShift = p1, m_satShift = p2;
  // Only a pair of zeros selects the defaults. With 0 and 40, the hue stays and the saturation
  // rises by 40.
  if (p1 == 0 && p2 == 0) m_hueShift = -30, m_satShift = -20;
}
void CHueSatAnimation::Prepare() {
  ShiftHLS(m_source, m_work, m_effect, m_width, m_height, [this](int& h, int&, int& s) {
    // The stored hue is half the angle, so the shift is halved as well: -30 moves a hue of 10 by
    // -15 to 175. Hue wraps round, while saturation stops at its limits.
    h = WrapHue(h + m_hueShift / 2);
    s = ClampByte(s + m_satShift);
  });
}

void CLightHueAnimation::SetParams(int p1, int p2) {
  // Lightness comes first here and hue second, unlike the hue and saturation effect, where hue is
  // first.
  m_lightShift = p1, m_hueShift = p2;
  if (p1 == 0 && p2 == 0) m_lightShift = 100, m_hueShift = -30;
}
void CLightHueAnimation::Prepare() {
  ShiftHLS(m_source, m_work, m_effect, m_width, m_height, [this](int& h, int& l, int&) {
    h = WrapHue(h + m_hueShift / 2);
    // With the default shift of 100, a lightness of 200 stops at 255 instead of wrapping to a dark
    // value.
    l = ClampByte(l + m_lightShift);
  });
}

void CLightSatAnimation::SetParams(int p1, int p2) {
  m_lightShift = p1, m_satShift = p2;
  if (p1 == 0 && p2 == 0) m_lightShift = -20, m_satShift = 30;
}
void CLightSatAnimation::Prepare() {
  ShiftHLS(m_source, m_work, m_effect, m_width, m_height, [this](int&, int& l, int& s) {
    l = ClampByte(l + m_lightShift);
    s = ClampByte(s + m_satShift);
  });
}

void CBlitAnimation::SetParams(int p1, int p2) {
  m_mode = p1;
  // For positive modes the second parameter is the low point of the swing. Mode 0 never swings, so
  // it leaves m_minLevel alone.
  if (p1 > 0) m_minLevel = p2;
}
bool CBlitAnimation::Apply(int level, DWORD elapsed) {
  // Mode 0 rises once and holds the full level until the fade-out, whereas mode 1 keeps swinging.
  if (m_mode == 0) {
    if (elapsed >= static_cast<DWORD>(std::max(0, m_duration)) && !m_fadingOut) level = 255;
    return CGUIAnimation::Apply(level, elapsed);
  }
  if (m_mode == 1) return CGUIAnimation::Apply(level, elapsed);
  // In any other mode the work picture is not touched and the effect ends on its first tick.
  return true;
}

// ---- sparkles -----------------------------------------------------------------------------

namespace {
struct SparklePalettes {
  std::mutex lock;  // made when the program starts, as the count needs it from the first effect on
  // Counts the living CSparkleAnimation objects. The pictures are loaded when it reaches 1 and
  // deleted when it returns to 0.
  int useCount = 0;
  COV_DIB* pictures[3] = {nullptr, nullptr, nullptr};
  std::wstring folder;
};
SparklePalettes& Palettes() {
  static SparklePalettes p;
  return p;
}
[[maybe_unused]] const SparklePalettes& g_palettesAtStart = Palettes();

// Call with the lock held, as the folder is shared. A folder that was set is used as given, so it
// must end with a backslash; the program folder gets one added.
std::wstring PaletteFolder(const SparklePalettes& p) {
  if (!p.folder.empty()) return p.folder;
  OvOSAL::OvPath program(OvOSAL::OvPath::eApplicationFolder);
  std::wstring folder = static_cast<const wchar_t*>(program);
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}
}  // namespace

// Takes effect at the next loading, when the first sparkle effect is made after all others are
// gone.
void CSparkleAnimation::SetPaletteFolder(const std::wstring& folder) {
  std::lock_guard<std::mutex> guard(Palettes().lock);
  Palettes().folder = folder;
}

int CSparkleAnimation::UseCount() {
  std::lock_guard<std::mutex> guard(Palettes().lock);
  return Palettes().useCount;
}

CSparkleAnimation::CSparkleAnimation(int palette) {
  m_minLevel = 0;
  SparklePalettes& p = Palettes();
  std::lock_guard<std::mutex> guard(p.lock);
  // Only the first user loads. A picture that fails stays null and is not tried again until the
  // count has dropped to 0.
  if (++p.useCount == 1) {
    const std::wstring folder = PaletteFolder(p);
    for (int i = 0; i < 3; ++i) {
      if (p.pictures[i] != nullptr) continue;
      auto* dib = new COV_DIB;
      const std::wstring path = folder + L"Palette\\blend" + std::to_wstring(i + 1) + L".jpg";
      if (dib->LoadFromFile(path.c_str(), 6) && !dib->IsEmpty() && (dib->GetBitCount() == 24 || dib->ConvertBitDepth(24))) {
        p.pictures[i] = dib;
      } else {
        delete dib;
      }
    }
  }
  // The pointer is borrowed from the shared set and stays valid because this object is counted.
  // Numbers other than 2 and 3 select the first picture.
  m_palette = p.pictures[palette == 2 ? 1 : palette == 3 ? 2 : 0];
}

CSparkleAnimation::~CSparkleAnimation() {
  SparklePalettes& p = Palettes();
  std::lock_guard<std::mutex> guard(p.lock);
  if (--p.useCount == 0)
    for (COV_DIB*& picture : p.pictures) {
      delete picture;
      picture = nullptr;
    }
}

bool CSparkleAnimation::PickPosition() {
  // The palette must be smaller than the picture in both directions. A 50 pixel wide palette in a
  // 200 pixel wide picture gets x from 0 to 150, so it always fits.
  if (m_palette == nullptr || m_palette->GetWidth() >= m_width || m_palette->GetHeight() >= m_height) return false;
  m_x = RandomOver(m_width - m_palette->GetWidth());
  m_y = RandomOver(m_height - m_palette->GetHeight());
  m_lastMove = Now();
  return true;
}

void CSparkleAnimation::Prepare() { m_active = PickPosition(); }

bool CSparkleAnimation::Apply(int level, DWORD) {
  // Without a usable palette or room for it, OnTimer reports the end on the first tick.
  if (!m_active) return true;
  // Two durations are one full swing, so the first move falls shortly after the low point, where
  // the sparkle is not drawn.
  if (static_cast<DWORD>(Now() - m_lastMove) > static_cast<DWORD>(2 * m_duration)) PickPosition();
  std::memcpy(m_work->data, m_source->data, PictureBytes());
  int value = level;
  if (level > 128) {
    const int pw = m_palette->GetWidth(), ph = m_palette->GetHeight();
    // Only the upper half of the level range shows the sparkle: level 129 blends with strength 2,
    // level 255 with 254. At 128 and below, the plain source is visible.
    m_blender.Blend(m_work->data, m_width, m_height, m_palette->GetBits(), pw, ph, m_x, m_y, m_x + pw, m_y + ph,
                    2 * level - 256, 255);
    value = 2 * level - 256;
  }
  return value < 5 && m_fadingOut;
}

// ---- star ----------------------------------------------------------------------------------

void CStarAnimation::Prepare() {
  // The swing turns at 64 instead of 0, which shortens the pause between two glints.
  m_minLevel = 64;
  m_lastMove = Now();
  m_x = RandomOver(m_width);
  m_y = RandomOver(m_height);
  m_maxRadius = 15;
  m_angle = 0.0f;
}

bool CStarAnimation::Apply(int level, DWORD) {
  if (static_cast<DWORD>(Now() - m_lastMove) > static_cast<DWORD>(2 * m_duration)) {
    m_x = RandomOver(m_width);
    m_y = RandomOver(m_height);
    m_lastMove = Now();
  }
  std::memcpy(m_work->data, m_source->data, PictureBytes());
  m_lastRadius = 0;
  if (level >= 193) {
    m_angle += 0.0942f;
    // The angle is kept below a sixth of a full turn. Starting from 0, the twelfth step reaches
    // about 1.130 and wraps to 0.083.
    if (m_angle >= 1.0471976f) m_angle -= 1.0471976f;
    // The star grows with the top quarter of the level range. With a maximum of 15, levels 193 to
    // 196 give radius 0 and draw nothing, 197 gives 1 and 255 gives 14.
    const int radius = (level - 192) * m_maxRadius / 64;
    m_lastRadius = radius;
    if (radius > 0) {
      CGuiSternRenderRequest request{m_work->data, m_width, m_height, m_x, m_y, radius, 6, m_angle, 1};
      m_glint.Render(request);
    }
  }
  return level < 5 && m_fadingOut;
}

std::unique_ptr<CGUIAnimation> CreateGUIAnimation(int type) {
  switch (type) {
    case 1: return std::make_unique<CFCAnimation>();
    case 3: return std::make_unique<CSparkleAnimation>(1);
    case 4: return std::make_unique<CSparkleAnimation>(2);
    case 5: return std::make_unique<CSparkleAnimation>(3);
    case 6: return std::make_unique<CContourAnimation>();
    case 7: return std::make_unique<CHueSatAnimation>();
    case 8: return std::make_unique<CStarAnimation>();
    case 9: return std::make_unique<CLightSatAnimation>();
    case 10: return std::make_unique<CLightHueAnimation>();
    case 11: return std::make_unique<CBlitAnimation>();
    // Unlisted numbers, 0 and 2 among them, give the fisheye effect, so the caller never gets
    // null.
    default: return std::make_unique<CFisheyeAnimation>();
  }
}

// ---- visibility mask ----------------------------------------------------------------------

CVisibilityMask::~CVisibilityMask() {
  FreeBits();
  if (m_bitmap) DeleteObject(m_bitmap);
}

// The sizes stay as they were. IsSet therefore tests the pointer first and answers false once the
// bits are gone.
void CVisibilityMask::FreeBits() {
  delete[] m_bits;
  m_bits = nullptr;
}

bool CVisibilityMask::Allocate(int width, int height) {
  // CreateBitmap expects rows that end on a 16-bit boundary. A width of 20 becomes 32, which is 4
  // bytes a row. The old bits must have been freed before this call.
  const int stride = (width + 15) & ~15;
  m_bits = new (std::nothrow) BYTE[static_cast<size_t>(stride / 8) * height]();
  if (m_bits == nullptr) return false;
  m_strideWidth = stride;
  m_strideHeight = height;
  m_width = width;
  m_height = height;
  return true;
}

void CVisibilityMask::SetBit(int x, int y) {
  // There is no range check, so x and y must lie inside the mask. With a row of 32 pixels, x 10
  // and y 1 give index 42, which is bit 0x20 of byte 5.
  const size_t index = static_cast<size_t>(x) + static_cast<size_t>(y) * m_strideWidth;
  m_bits[index / 8] |= static_cast<BYTE>(0x80 >> (index % 8));
}

bool CVisibilityMask::BuildFromAlpha(HBITMAP bitmap) {
  FreeBits();
  if (bitmap == nullptr) return false;
  BITMAP info{};
  if (GetObjectW(bitmap, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) return false;
  const int bpp = info.bmBitsPixel;
  const size_t row = static_cast<size_t>(((info.bmWidth * bpp + 31) / 32) * 4);
  std::vector<BYTE> pixels(row * info.bmHeight);
  if (GetBitmapBits(bitmap, static_cast<LONG>(pixels.size()), pixels.data()) <= 0) return false;
  if (!Allocate(info.bmWidth, info.bmHeight)) return false;
  const int step = bpp / 8;
  // Pixels of less than 8 bits have no byte to test. The mask stays clear and the call still
  // succeeds.
  if (step <= 0) return true;
  // Eight pixels to a mask byte, the leftmost in the high bit; a row of the
  // mask starts on a 16-pixel boundary, so it starts on a byte.
  const size_t maskRow = static_cast<size_t>(m_strideWidth) / 8;
  for (int y = 0; y < info.bmHeight; ++y) {
    const BYTE* line = pixels.data() + row * y;
    BYTE* out = m_bits + maskRow * y;
    for (int x = 0; x < info.bmWidth; ++x) {
      // Tests the fourth byte of the pixel, the alpha of a 32-bit one; any value but 0 sets the
      // bit. The comparison with the row length keeps the read inside the line.
      const size_t at = static_cast<size_t>(x) * step + 3;
      if (at < row && line[at] != 0) out[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  }
  return true;
}

bool CVisibilityMask::BuildFromColorKey(const COV_DIBBase& bitmap, POINT key) {
  FreeBits();
  if (bitmap.IsEmpty() || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) return false;
  const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
  if (!Allocate(w, h)) return false;
  const COLORREF k = bitmap.GetPixel(key);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = bitmap.GetPixel(POINT{x, y});
      const int dr = int(c & 0xFF) - int(k & 0xFF), dg = int((c >> 8) & 0xFF) - int((k >> 8) & 0xFF),
                db = int((c >> 16) & 0xFF) - int((k >> 16) & 0xFF);
      // Sets the pixels that resemble the key colour, at a distance below 32. A difference of 18
      // in each channel sums to 972 and matches, 19 gives 1083 and does not.
      if (dr * dr + dg * dg + db * db < 1024) SetBit(x, y);
    }
  return true;
}

bool CVisibilityMask::IsSet(int x, int y) const {
  // As unsigned values, negative coordinates become huge and fail the same comparison. The padding
  // columns beyond m_width count as outside too.
  if (m_bits == nullptr || static_cast<unsigned>(x) >= static_cast<unsigned>(m_width) ||
      static_cast<unsigned>(y) >= static_cast<unsigned>(m_height))
    return false;
  const size_t index = static_cast<size_t>(x) + static_cast<size_t>(y) * m_strideWidth;
  return (m_bits[index / 8] & (0x80 >> (index % 8))) != 0;
}

bool CVisibilityMask::CreateBitmap() {
  // Made once: a second call answers false and keeps the existing bitmap. The bitmap has the
  // padded width, not m_width.
  if (m_bitmap != nullptr || m_bits == nullptr) return false;
  m_bitmap = ::CreateBitmap(m_strideWidth, m_strideHeight, 1, 1, m_bits);
  return m_bitmap != nullptr;
}

void CVisibilityMask::Resize(int w, int h) {
  if (m_bitmap == nullptr || w <= 0 || h <= 0) return;
  const int stride = (w + 15) & ~15;
  BYTE* bits = new (std::nothrow) BYTE[static_cast<size_t>(stride / 8) * h]();
  if (bits == nullptr) return;
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < stride; ++j)
      if (IsSet(static_cast<int>(static_cast<unsigned>(j) * static_cast<unsigned>(m_width) / static_cast<unsigned>(w)),
                static_cast<int>(static_cast<unsigned>(m_height) * static_cast<unsigned>(i) / static_cast<unsigned>(h)))) {
        const size_t index = static_cast<size_t>(j) + static_cast<size_t>(i) * stride;
        bits[index / 8] |= static_cast<BYTE>(0x80 >> (index % 8));
      }
  // The new bitmap is made before the old one is given up, so a failure leaves the mask unchanged.
  HBITMAP replacement = ::CreateBitmap(stride, h, 1, 1, bits);
  if (replacement == nullptr) {
    delete[] bits;
    return;
  }
  DeleteObject(m_bitmap);
  m_bitmap = replacement;
  // The old bits can go only now, because the loop above read them through IsSet.
  FreeBits();
  m_bits = bits;
  m_width = w;
  m_height = h;
  m_strideWidth = stride;
  m_strideHeight = h;
}

// The bitmap and m_width and m_height survive this. IsSet answers false from here on, and the
// bitmap remains until Resize replaces it or the destructor deletes it.
void CVisibilityMask::Clear() {
  FreeBits();
  m_strideWidth = 0;
  m_strideHeight = 0;
}
