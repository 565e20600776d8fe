// Text drawn into a picture lands inside its rectangle, counted from the
// picture's top, in the text colour, and leaves the rest of the picture as
// it was.

#include "video/ImageText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/win32/gdi/GdiText.h"
#include "video/PixelRoutines.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

TEST(ImageText, TextLandsInItsRectangleCountedFromTheTop) {
  const int w = 160, h = 60;
  std::vector<BYTE> bits(static_cast<size_t>(Row24(w)) * h, 0);
  for (size_t i = 0; i < bits.size(); i += 3) bits[i] = 40;  // dark blue
  const std::vector<BYTE> before = bits;
  LOGFONTW font{};
  font.lfHeight = -18;
  wcscpy(font.lfFaceName, L"DejaVu Sans");
  const RECT rect{20, 4, 150, 28};
  ASSERT_EQ(DrawTextIntoImage(L"Hallo & Welt", DT_LEFT | DT_TOP | DT_SINGLELINE, bits.data(), w, h, &font,
                              RGB(255, 255, 0), &rect),
            1);
  int yellow = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(h - 1 - y) * Row24(w) + x * 3;
      const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
      if (!inside) {
        ASSERT_EQ(bits[at], before[at]) << x << "," << y;
        ASSERT_EQ(bits[at + 2], before[at + 2]) << x << "," << y;
      } else if (bits[at + 2] > 200 && bits[at + 1] > 200 && bits[at] < 60) {
        ++yellow;
      }
    }
  // Twelve characters of 18 pixels leave a good many yellow pixels.
  EXPECT_GT(yellow, 100);
}

}  // namespace
