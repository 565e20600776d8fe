/*
 * Exercises COVControlRC as an off-screen 32-bit buffer: pixels are written straight into it
 * during a drawing pass, then blitted onto a DIB section whose pixels can be read back. A pass
 * runs in a fixed order: set Size, BeginDraw, GetDC, write through GetBits, EndDraw. The later
 * tests cover what outlives a pass: the buffer, alpha mode and the visibility mask, and which of
 * them a new size resets.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "skin/controls/ControlRC.h"

namespace {

// A 32-bit top-down destination picture in a memory DC.
class Surface {
 public:
  Surface(int w, int h, uint32_t fill) : m_w(w) {
    dc.CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = w;
    // A negative height puts row 0 at the top, so At can index y * m_w + x without flipping rows.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<uint32_t*>(bits);
    m_old = dc.SelectObject(static_cast<HGDIOBJ>(m_bitmap));
    for (int i = 0; i < w * h; ++i) m_bits[i] = fill;
  }
  ~Surface() {
    // GDI does not delete a bitmap that is selected into a DC, so the original object goes back in
    // first.
    dc.SelectObject(m_old);
    DeleteObject(m_bitmap);
  }
  // Rows need no padding at 32 bits per pixel, so the width is also the row step. The coordinates
  // must lie inside the picture.
  uint32_t At(int x, int y) const { return m_bits[y * m_w + x]; }
  CDC dc;

 private:
  int m_w;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  uint32_t* m_bits = nullptr;
};

// Fills the render context's buffer with a pattern: pixel (x, y) = base + x + 16 * y.
void DrawPattern(COVControlRC& rc, int w, int h, uint32_t base) {
  rc.Size.Set(COVSize<int>(w, h));
  rc.BeginDraw(nullptr);
  // GetDC builds the buffer for the size just set, so it has to come before GetBits. A failing
  // ASSERT leaves only this helper, not the test that called it.
  ASSERT_NE(rc.GetDC(), nullptr);
  uint32_t* bits = rc.GetBits();
  ASSERT_NE(bits, nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bits[y * w + x] = base + static_cast<uint32_t>(x + 16 * y);
  rc.EndDraw();
}

constexpr uint32_t kBack = 0xFF0000FFu;  // opaque blue
constexpr uint32_t kBase = 0xFF102000u;

TEST(SkinControlRC, CopyModesBlitOneToOneWithoutStretching) {
  // The plain numbers 2 and 7 are expected to act just like OVRC_BLIT_COPY.
  for (int mode : {static_cast<int>(OVRC_BLIT_COPY), 2, 7}) {
    COVControlRC rc;
    DrawPattern(rc, 4, 4, kBase);
    Surface dst(6, 6, kBack);
    RECT r{1, 1, 3, 4};  // 2 x 3: the buffer's top-left 2 x 3 pixels
    EXPECT_TRUE(rc.BlitWith(&dst.dc, r, mode, 255)) << mode;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool inside = x >= 1 && x < 3 && y >= 1 && y < 4;
        // For example, destination (2, 3) shows buffer pixel (1, 2), which is kBase + 1 + 32 =
        // 0xFF102021.
        const uint32_t want = inside ? kBase + static_cast<uint32_t>((x - 1) + 16 * (y - 1)) : kBack;
        // Only the three colour bytes are compared; the top byte after a copy is left open.
        EXPECT_EQ(dst.At(x, y) & 0xFFFFFFu, want & 0xFFFFFFu) << "mode " << mode << " at " << x << "," << y;
      }
  }
}

TEST(SkinControlRC, StretchModeScalesTheWholeBuffer) {
  COVControlRC rc;
  DrawPattern(rc, 2, 2, kBase);
  Surface dst(4, 4, kBack);
  EXPECT_TRUE(rc.BlitWith(&dst.dc, RECT{0, 0, 4, 4}, OVRC_BLIT_STRETCH, 255));
  // Each buffer pixel covers a 2 x 2 block: destination (3, 2) shows buffer pixel (1, 1), kBase +
  // 17.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(dst.At(x, y) & 0xFFFFFFu, (kBase + static_cast<uint32_t>(x / 2 + 16 * (y / 2))) & 0xFFFFFFu)
          << x << "," << y;
}

TEST(SkinControlRC, AlphaModeBlendsPremultipliedPixelsWithConstantAlpha) {
  // Premultiplied half-transparent red over opaque blue.
  const uint32_t halfRed = 0x80800000u;
  struct Case {
    int constantAlpha;
    uint32_t want;
  } cases[] = {
      {255, 0xFF80007Fu},  // red 128 + 0, blue 0 + 255 * 127 / 255
      {0, kBack},          // no effect at all
      {128, 0xFF4000BFu},  // source at 128/255: red 64, blue 255 * (255 - 64) / 255 = 191, alpha 64 + 191
      {0x1FF, 0xFF80007Fu},  // only the low 8 bits count
  };
  for (const Case& c : cases) {
    COVControlRC rc;
    rc.Size.Set(COVSize<int>(2, 1));
    rc.BeginDraw(nullptr);
    ASSERT_NE(rc.GetDC(), nullptr);
    rc.GetBits()[0] = halfRed;
    rc.GetBits()[1] = 0;  // fully transparent
    rc.EndDraw();
    Surface dst(2, 1, kBack);
    EXPECT_TRUE(rc.BlitWith(&dst.dc, RECT{0, 0, 2, 1}, OVRC_BLIT_ALPHA, c.constantAlpha));
    // The full value is compared, alpha included. At constant alpha 255 the alpha is 128 + 255 *
    // 127 / 255 = 255, so an opaque destination stays opaque.
    EXPECT_EQ(dst.At(0, 0), c.want) << c.constantAlpha;
    EXPECT_EQ(dst.At(1, 0), kBack) << c.constantAlpha;
  }
}

TEST(SkinControlRC, ModeNoneAndDirectDrawingDrawNothing) {
  COVControlRC rc;
  DrawPattern(rc, 2, 2, kBase);
  Surface dst(2, 2, kBack);
  EXPECT_FALSE(rc.BlitWith(&dst.dc, RECT{0, 0, 2, 2}, OVRC_BLIT_NONE, 255));
  EXPECT_EQ(dst.At(0, 0), kBack);
  EXPECT_FALSE(rc.BlitWith(nullptr, RECT{0, 0, 2, 2}, OVRC_BLIT_COPY, 255));

  // In direct mode there is no buffer: GetDC hands back the DC given to BeginDraw, and only until
  // EndDraw.
  rc.Flags.Set(OVRC_FLAG_DIRECT);
  EXPECT_FALSE(rc.IsBuffered());
  EXPECT_EQ(rc.GetDC(), nullptr);  // no pass running
  rc.BeginDraw(&dst.dc);
  EXPECT_EQ(rc.GetDC(), &dst.dc);
  rc.EndDraw();
  EXPECT_EQ(rc.GetDC(), nullptr);
  // The mode and the target are both valid here; the blit fails because direct drawing left
  // nothing buffered to copy.
  EXPECT_FALSE(rc.BlitWith(&dst.dc, RECT{0, 0, 2, 2}, OVRC_BLIT_COPY, 255));
  EXPECT_EQ(dst.At(1, 1), kBack);
}

TEST(SkinControlRC, BufferIsKeptForTheSameSizeAndRebuiltForANewOne) {
  COVControlRC rc;
  EXPECT_EQ(rc.GetDC(), nullptr);  // no size yet: no buffer, no DC
  DrawPattern(rc, 3, 3, kBase);
  uint32_t* first = rc.GetBits();
  rc.Size.Set(COVSize<int>(3, 3));
  rc.GetDC();
  // The same address shows that setting an equal size did not rebuild the buffer.
  EXPECT_EQ(rc.GetBits(), first);
  // Index 4 in a buffer 3 pixels wide is pixel (1, 1), hence 1 + 16.
  EXPECT_EQ(rc.GetBits()[4], kBase + 1 + 16);  // contents kept
  rc.Size.Set(COVSize<int>(5, 2));
  ASSERT_NE(rc.GetDC(), nullptr);
  BITMAP bm{};
  // The size is read from the bitmap selected in the DC, since Size alone would only repeat the
  // value that was set.
  HGDIOBJ current = GetCurrentObject(rc.GetDC()->GetSafeHdc(), OBJ_BITMAP);
  ASSERT_NE(GetObjectW(current, sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmWidth, 5);
  EXPECT_EQ(bm.bmHeight, 2);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(rc.Size.Get(), COVSize<int>(5, 2));
}

TEST(SkinControlRC, ClearAlphaNeedsTheBufferAndSwitchesAlphaModeOn) {
  COVControlRC rc;
  rc.Size.Set(COVSize<int>(2, 2));
  EXPECT_FALSE(rc.IsAlphaMode());
  rc.ClearAlpha();  // before the first GetDC: nothing at all
  EXPECT_FALSE(rc.IsAlphaMode());
  DrawPattern(rc, 2, 2, kBase);
  rc.ClearAlpha();
  EXPECT_TRUE(rc.IsAlphaMode());
  // The colour bytes are cleared along with the alpha, so the pattern drawn above is gone
  // entirely.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rc.GetBits()[i], 0u) << i;
  rc.SetAlphaMode(false);
  EXPECT_FALSE(rc.IsAlphaMode());
}

TEST(SkinControlRC, VisibilityMaskComesFromTheAlphaOfAnAlphaModePass) {
  COVControlRC rc;
  rc.Size.Set(COVSize<int>(18, 2));  // wider than one 16-pixel mask row
  EXPECT_TRUE(rc.IsVisibleAt(0, 0));  // no mask yet: everything visible
  rc.BeginDraw(nullptr);
  ASSERT_NE(rc.GetDC(), nullptr);
  // This must follow GetDC, because without a buffer it does nothing. It also turns alpha mode on,
  // which makes EndDraw derive the mask from the pixels' alpha.
  rc.ClearAlpha();
  rc.GetBits()[1] = 0x01000000u;      // the faintest alpha counts as visible
  rc.GetBits()[17] = 0xFF00FF00u;     // last pixel of row 0
  rc.GetBits()[18 + 16] = 0x80800000u;
  rc.EndDraw();
  struct Case {
    int x, y;
    bool visible;
  } cases[] = {{0, 0, false}, {1, 0, true},  {17, 0, true},  {16, 1, true},
               {16, 0, false}, {0, 1, false}, {18, 0, false}, {-1, 0, false}, {1, 2, false}};
  // The points (18, 0), (-1, 0) and (1, 2) lie outside the 18 x 2 area and count as not visible
  // once a mask exists.
  for (const Case& c : cases) EXPECT_EQ(rc.IsVisibleAt(c.x, c.y), c.visible) << c.x << "," << c.y;

  // A second pass keeps a mask that has a size, even when the pixels change.
  rc.BeginDraw(nullptr);
  rc.GetDC();
  rc.GetBits()[0] = 0xFF000000u;
  rc.EndDraw();
  EXPECT_FALSE(rc.IsVisibleAt(0, 0));
  // The same size keeps it; a new size empties it until the next alpha pass.
  rc.Size.Set(COVSize<int>(18, 2));
  EXPECT_TRUE(rc.IsVisibleAt(1, 0));
  rc.Size.Set(COVSize<int>(4, 4));
  EXPECT_EQ(rc.VisibilityMask.Get(), nullptr);
  EXPECT_TRUE(rc.IsVisibleAt(1, 0));
  rc.BeginDraw(nullptr);
  rc.GetDC();
  // Alpha mode is still on from the first pass, so EndDraw builds a new mask without another
  // ClearAlpha. The check of (1, 0) below needs the rebuilt buffer to start with zero alpha.
  rc.GetBits()[0] = 0xFF000000u;
  rc.EndDraw();
  EXPECT_TRUE(rc.IsVisibleAt(0, 0));
  EXPECT_FALSE(rc.IsVisibleAt(1, 0));
}

TEST(SkinControlRC, PropertiesReadAndWriteThroughTheOperations) {
  COVControlRC rc;
  rc.Flags.Set(OVRC_FLAG_ALPHA);
  EXPECT_EQ(rc.GetFlags(), static_cast<unsigned long>(OVRC_FLAG_ALPHA));
  EXPECT_TRUE(rc.IsAlphaMode());
  EXPECT_TRUE(rc.IsBuffered());
  auto mask = std::make_shared<CVisibilityMask>();
  // An empty mask object is not the same as no mask: with a null mask every point tested above
  // counted as visible.
  rc.VisibilityMask.Set(mask);
  EXPECT_EQ(rc.VisibilityMask.Get(), mask);
  EXPECT_FALSE(rc.IsVisibleAt(0, 0));  // an empty mask shows nothing
}

}  // namespace
