// The scrolling text generator: still and centred or a padded ticker, the
// font height from the width, the ticker's half-second start and its
// steps on a clock of the test's own, the shaded box, the refused text
// box, and the engine's message drawn where its style puts it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "video/VideoComposition.h"
#include "visuals/pictures/ScrollingText.h"

namespace {

std::atomic<DWORD> g_now{10000};
DWORD FakeNow() { return g_now.load(); }

struct SPicture {
  int width, height;
  std::vector<BYTE> block;
  SPicture(int w, int h, BYTE fill = 90)
      : width(w), height(h), block(sizeof(BITMAPINFOHEADER) + static_cast<size_t>((w * 3 + 3) & ~3) * h, fill) {
    auto* header = Header();
    *header = BITMAPINFOHEADER{};
    header->biSize = 40, header->biWidth = w, header->biHeight = h, header->biPlanes = 1, header->biBitCount = 24;
  }
  BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(block.data()); }
  BYTE* Bits() { return block.data() + sizeof(BITMAPINFOHEADER); }
  const BYTE* At(int x, int y) const {
    return block.data() + sizeof(BITMAPINFOHEADER) + static_cast<size_t>(height - 1 - y) * ((width * 3 + 3) & ~3) + x * 3;
  }
  // The bounds (y from the top) of the pixels that differ from `fill`.
  bool Changed(int fill, RECT* bounds) const {
    bool any = false;
    RECT r{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const BYTE* p = At(x, y);
        if (p[0] == fill && p[1] == fill && p[2] == fill) continue;
        any = true;
        r.left = std::min<LONG>(r.left, x), r.right = std::max<LONG>(r.right, x);
        r.top = std::min<LONG>(r.top, y), r.bottom = std::max<LONG>(r.bottom, y);
      }
    if (bounds) *bounds = r;
    return any;
  }
};

class ScrollingText : public ::testing::Test {
 protected:
  void SetUp() override { m_saved = SetScrollingTextClock(&FakeNow); }
  void TearDown() override { SetScrollingTextClock(m_saved); }
  ScrollingTextClock m_saved = nullptr;
};

// A short text with the scroll-when-wider option stays still, centred,
// with an end ellipsis, drawn around its position.
TEST_F(ScrollingText, ANarrowTextStaysCentred) {
  CScrollingTextGenerator text;
  text.SetFaceName(L"DejaVu Sans");
  text.SetFontHeight(20);
  text.SetOptions(0, 1);
  text.SetShadow(0, 0, 0, 0);
  text.SetTextColor(RGB(255, 255, 255));
  text.SetText(L"Sommer");
  SPicture picture(320, 120);
  text.Render(picture.Header(), 320, 120, 0, 0);
  EXPECT_EQ(text.IsScrolling(), 0);
  EXPECT_EQ(text.GetDisplayText(), L"Sommer");
  EXPECT_EQ(text.GetDrawFlags(), static_cast<UINT>(DT_CENTER | DT_END_ELLIPSIS));
  RECT drawn;
  ASSERT_TRUE(picture.Changed(90, &drawn));
  // Around (160, 24): the position 0.5, 0.2.
  EXPECT_LT(std::abs((drawn.left + drawn.right) / 2 - 160), 8);
  EXPECT_LT(std::abs((drawn.top + drawn.bottom) / 2 - 24), 10);
  const RECT& placed = text.GetTextRect();
  EXPECT_GE(drawn.left, placed.left);
  EXPECT_LE(drawn.right, placed.right);
  // The text colour is there.
  bool white = false;
  for (int y = drawn.top; y <= drawn.bottom; ++y)
    for (int x = drawn.left; x <= drawn.right; ++x) white = white || (picture.At(x, y)[0] == 255 && picture.At(x, y)[2] == 255);
  EXPECT_TRUE(white);
}

// With the always-scroll option a short text scrolls, padded with spaces
// until it fills the picture (at most 30 times four per side), "-" last;
// the first frame does not move, the next only after half a second.
TEST_F(ScrollingText, AShortTextScrollsWhenAskedAndStartsAfterHalfASecond) {
  CScrollingTextGenerator text;
  text.SetFaceName(L"DejaVu Sans");
  text.SetFontHeight(16);
  text.SetOptions(1, 0);
  text.SetText(L"Hi");
  SPicture picture(400, 60);
  g_now = 10000;
  text.Render(picture.Header(), 400, 60, 0, 0);
  EXPECT_EQ(text.IsScrolling(), 1);
  const std::wstring padded = text.GetDisplayText();
  ASSERT_GE(padded.size(), 19u);
  EXPECT_EQ(padded.back(), L'-');
  const size_t lead = padded.find(L'H');
  EXPECT_EQ((lead - 8) % 4, 0u);
  EXPECT_LE(lead, 8u + 4 * 30);
  EXPECT_GE(text.GetTextBoxSize(padded.substr(0, padded.size() - 1)).cx + 1, 400);
  EXPECT_EQ(text.GetScrollOffset(), 0);
  g_now = 10400;
  text.Render(picture.Header(), 400, 60, 0, 0);
  EXPECT_EQ(text.GetScrollOffset(), 0);
  EXPECT_EQ(text.GetDisplayText(), padded);
  // 20 x 100 ms x 400 / 100000 = 8 pixels after the pause.
  g_now = 10600;
  text.Render(picture.Header(), 400, 60, 0, 0);
  EXPECT_EQ(text.GetScrollOffset(), 8);
  // Far on: characters move from the front to the end.
  g_now = 12600;
  text.Render(picture.Header(), 400, 60, 0, 0);
  EXPECT_LE(text.GetScrollOffset(), 40);
  EXPECT_NE(text.GetDisplayText(), padded);
  EXPECT_EQ(text.GetDisplayText().size(), padded.size());
  // By the clock: 25 pixels a second.
  CScrollingTextGenerator timed;
  timed.SetOptions(1, 0);
  timed.SetClockSpeed(1, 25);
  timed.SetText(L"x");
  g_now = 20000;
  timed.Render(picture.Header(), 400, 60, 0, 0);
  g_now = 20500;
  timed.Render(picture.Header(), 400, 60, 0, 0);
  g_now = 21500;
  timed.Render(picture.Header(), 400, 60, 0, 0);
  EXPECT_EQ(timed.GetScrollOffset(), 25);
}

TEST_F(ScrollingText, TheFontHeightFollowsTheWidth) {
  struct SCase {
    int factor, width, want, changed;
  };
  CScrollingTextGenerator text;
  for (const SCase c : {SCase{40, 640, 14, 1}, SCase{40, 320, 14, 0}, SCase{120, 1920, 60, 1}, SCase{120, 1920, 60, 0},
                        SCase{0, 640, 60, 0}}) {
    text.SetSizeFactor(c.factor);
    EXPECT_EQ(text.UpdateFontSize(c.width), c.changed) << c.factor << " at " << c.width;
    EXPECT_EQ(text.GetFontHeight(), c.want) << c.factor << " at " << c.width;
  }
}

// The box shades by its alpha (0 leaves the picture); a text box that is
// not valid draws nothing.
TEST_F(ScrollingText, TheBoxShadesByItsAlphaAndABadTextBoxDrawsNothing) {
  struct SCase {
    int alpha;
    int want;  // blue byte inside
  };
  for (const SCase c : {SCase{0, 90}, SCase{255, (90 * 0 + 200 * 255) >> 8}, SCase{128, (90 * 127 + 200 * 128) >> 8}}) {
    CScrollingTextGenerator text;
    ScrollingTextSettings settings;
    settings.boxOn = 1;
    settings.boxAlpha = c.alpha;
    settings.boxColour = RGB(10, 20, 200);
    text.ApplySettings(settings);
    SPicture picture(40, 20);
    text.ShadeBox(picture.Bits(), 40, 20, RECT{5, 2, 15, 8});
    EXPECT_EQ(picture.At(6, 3)[0], c.want) << c.alpha;
    EXPECT_EQ(picture.At(20, 3)[0], 90) << c.alpha;
    EXPECT_EQ(picture.At(6, 9)[0], 90) << c.alpha;
  }
  for (const SScrollingTextBox box : {SScrollingTextBox{0.5, 0.1, 0.5, 0.9}, SScrollingTextBox{0.1, 0.1, 1.2, 0.9},
                                      SScrollingTextBox{0.1, 0.8, 0.9, 0.2}}) {
    CScrollingTextGenerator text;
    ScrollingTextSettings settings;
    settings.textBox = box;
    settings.boxOn = 1;
    settings.boxAlpha = 255;
    settings.textColour = RGB(255, 0, 0);
    text.ApplySettings(settings);
    text.SetText(L"Nichts");
    SPicture picture(200, 80);
    text.Render(picture.Header(), 200, 80, 0, 0);
    EXPECT_FALSE(picture.Changed(90, nullptr)) << box.left << "," << box.top << "," << box.right << "," << box.bottom;
  }
  // A valid box: the text lands inside it.
  CScrollingTextGenerator text;
  ScrollingTextSettings settings;
  settings.textBox = SScrollingTextBox{0.5, 0.5, 1.0, 1.0};
  settings.sizeFactor = 200;
  settings.textColour = RGB(255, 255, 255);
  std::wcsncpy(settings.faceName, L"DejaVu Sans", 31);
  text.ApplySettings(settings);
  text.SetText(L"Unten rechts");
  SPicture picture(200, 80);
  text.Render(picture.Header(), 200, 80, 0, 0);
  RECT drawn;
  ASSERT_TRUE(picture.Changed(90, &drawn));
  EXPECT_GE(drawn.left, 100);
  EXPECT_GE(drawn.top, 40);
}

// The engine's message in its default style: drawn near the top (the
// position 0.5, 0.08) on its light box, nowhere below.
TEST_F(ScrollingText, TheEnginesMessageIsDrawnWhereItsStylePutsIt) {
  SVideoTextStyle style;
  style.fontHeightTwips = 120;
  style.colour = RGB(0, 0, 0);
  std::strncpy(style.font, "DejaVu Sans", sizeof style.font - 1);
  style.useShadow = 1;
  style.shadowOffsetX = 2;
  style.shadowOffsetY = 1;
  style.shadowColour = RGB(200, 200, 200);
  style.centerX = 0.5f;
  style.centerY = 0.08f;
  style.drawRect = 1;
  style.rectColour = RGB(255, 255, 255);
  style.rectAlpha = 100;
  SPicture picture(640, 480);
  RenderVideoMessage(L"Effekt an", reinterpret_cast<const BYTE*>(&style), picture.Bits(), 640, 480);
  RECT drawn;
  ASSERT_TRUE(picture.Changed(90, &drawn));
  EXPECT_LT(drawn.bottom, 80);
  EXPECT_LT(std::abs((drawn.left + drawn.right) / 2 - 320), 12);
  // The shaded box lightens the frame; the text is darker than the box.
  int darkest = 255, lightest = 0;
  for (int y = drawn.top; y <= drawn.bottom; ++y)
    for (int x = drawn.left; x <= drawn.right; ++x) {
      darkest = std::min<int>(darkest, picture.At(x, y)[1]);
      lightest = std::max<int>(lightest, picture.At(x, y)[1]);
    }
  EXPECT_GT(lightest, 90);
  EXPECT_LT(darkest, 60);
}

// The caption renderer tells where its text went: the changed pixels lie in
// that rectangle (y from the top) and fill most of it; a still caption is
// not moving.
TEST_F(ScrollingText, TheCaptionRendererTellsTheRectangleItDrewIn) {
  SVideoTextStyle style;
  style.fontHeightTwips = 120;
  style.colour = RGB(250, 250, 250);
  std::strncpy(style.font, "DejaVu Sans", sizeof style.font - 1);
  style.centerX = 0.3f;
  style.centerY = 0.75f;
  SPicture picture(640, 480);
  RECT placed{};
  EXPECT_EQ(RenderVideoCaption(L"Urlaub am Meer", reinterpret_cast<const BYTE*>(&style), picture.Bits(), 640, 480,
                               &placed),
            0);
  RECT drawn;
  ASSERT_TRUE(picture.Changed(90, &drawn));
  EXPECT_GE(drawn.left, placed.left);
  EXPECT_LE(drawn.right, placed.right);
  EXPECT_GE(drawn.top, placed.top);
  EXPECT_LE(drawn.bottom, placed.bottom);
  EXPECT_GT(drawn.right - drawn.left, (placed.right - placed.left) / 2);
  EXPECT_LT(std::abs((placed.left + placed.right) / 2 - 192), 12) << "around 0.3 of the width";
  EXPECT_LT(std::abs((placed.top + placed.bottom) / 2 - 360), 12) << "around 0.75 of the height, from the top";
}

}  // namespace
