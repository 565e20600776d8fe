// The visualisers' line drawing against its definition: 4-connected runs
// of |dx| + |dy| steps, the colour moving ceil(k x span / length) palette
// entries, backwards for a negative span, and nothing drawn outside the
// frame; the host's catalogue, its black frames and the renderer it refuses.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <utility>

#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "video/VideoComposition.h"
#include "visuals/effects/EffPal.h"
#include "visuals/visualisers/SpectrumVisualisers.h"
#include "visuals/visualisers/PowerOut.h"
#include "visuals/visualisers/VisualHost.h"
#include "visuals/visualisers/tests/VisualiserTestSupport.h"

namespace {

using vistest::Frame;

// A palette whose entry k is the bytes (k & 255, k >> 8, 7).
std::wstring WriteCountingPalette() {
  const std::string path = sonvera::testing::TestRoot() + "/counting-palette.bmp";
  std::vector<uint8_t> b = {'B', 'M'};
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  auto put16 = [&](unsigned v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  };
  put32(54 + 2304);
  put32(0);
  put32(54);
  put32(40);
  put32(768);
  put32(1);
  put16(1);
  put16(24);
  for (int i = 0; i < 6; ++i) put32(0);
  for (int x = 0; x < 768; ++x) {
    const int k = 767 - x;  // the row is read right to left
    b.push_back(uint8_t(k & 255));
    b.push_back(uint8_t(k >> 8));
    b.push_back(7);
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return sonvera::win32::HostToMappedPath(path);
}

int EntryOf(const uint8_t* p) { return p[2] == 7 ? p[0] + 256 * p[1] : -1; }

// A renderer that only draws lines into the frame it is given.
class CLineRenderer : public CVisRenderer {
 public:
  void Render(uint8_t* pixels, int byteCount, int width, int, int, CVideoAudioAnalyzer*) override {
    BeginFrame(pixels, byteCount, width);
  }
};

}  // namespace

TEST(VisRenderer, LinesAreFourConnectedRunsWithTheirColourSpan) {
  CEffPal palette(WriteCountingPalette(), 1);
  ASSERT_EQ(palette.IsLoaded(), 1);
  struct Case {
    int x, y, dx, dy, entry, span;
  };
  const Case cases[] = {
      {10, 10, 0, 0, 5, 9},       // a point: only the start pixel
      {10, 10, 7, 0, 100, 7},     // one entry a step
      {20, 5, -6, 0, 100, 3},     // half an entry a step, rounded up
      {5, 2, 0, 9, 300, -9},      // up, the colour backwards
      {3, 20, 0, -5, 10, 20},     // a span larger than the line skips entries
      {4, 4, 5, 3, 50, 16},
      {30, 25, -8, -11, 600, -40},
      {2, 30, 12, -1, 0, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " span " << c.span);
    Frame frame(40, 32);
    CLineRenderer line;
    line.Render(frame.Pixels(), frame.Bytes(), frame.width, frame.height, 0, nullptr);
    line.DrawLine(frame.At(c.x, c.y), c.dx, c.dy, palette.GetColor(c.entry), c.span);
    // Walk the drawn pixels from the start: each step goes to the one
    // unvisited 4-neighbour, in the line's directions only.
    const int length = std::abs(c.dx) + std::abs(c.dy);
    std::set<std::pair<int, int>> seen;
    int x = c.x, y = c.y;
    for (int k = 0; k <= length; ++k) {
      ASSERT_TRUE(frame.IsSet(x, y)) << "step " << k << " at " << x << "," << y;
      const int moved = length == 0 ? 0 : (k * std::abs(c.span) + length - 1) / length;
      EXPECT_EQ(EntryOf(frame.At(x, y)), c.entry + (c.span < 0 ? -moved : moved)) << "step " << k;
      seen.insert({x, y});
      if (k == length) break;
      const int sx = c.dx < 0 ? -1 : 1, sy = c.dy < 0 ? -1 : 1;
      const bool canX = c.dx != 0 && std::abs(x + sx - c.x) <= std::abs(c.dx) && frame.IsSet(x + sx, y) &&
                        !seen.count({x + sx, y});
      const bool canY = c.dy != 0 && std::abs(y + sy - c.y) <= std::abs(c.dy) && frame.IsSet(x, y + sy) &&
                        !seen.count({x, y + sy});
      ASSERT_NE(canX, canY) << "step " << k << " at " << x << "," << y;
      if (canX) {
        x += sx;
      } else {
        y += sy;
      }
    }
    EXPECT_EQ(x, c.x + c.dx);
    EXPECT_EQ(y, c.y + c.dy);
    int drawn = 0;
    for (int yy = 0; yy < frame.height; ++yy)
      for (int xx = 0; xx < frame.width; ++xx) drawn += frame.IsSet(xx, yy) ? 1 : 0;
    EXPECT_EQ(drawn, length + 1);
  }
}

TEST(VisRenderer, LinesLeavingTheFrameDrawOnlyInsideIt) {
  CEffPal palette(WriteCountingPalette(), 1);
  struct Case {
    int x, y, dx, dy;
  };
  for (const Case c : {Case{35, 10, 40, 0}, Case{5, 30, 0, 50}, Case{2, 2, -30, -30}, Case{20, 20, 100, 80}}) {
    Frame frame(40, 32, 0);
    CLineRenderer line;
    line.Render(frame.Pixels(), frame.Bytes(), frame.width, frame.height, 0, nullptr);
    line.DrawLine(frame.At(c.x, c.y), c.dx, c.dy, palette.GetColor(300), 0);
    EXPECT_TRUE(frame.GuardsAre(0)) << c.dx << "," << c.dy;
    EXPECT_TRUE(frame.IsSet(c.x, c.y));
  }
}

TEST(VisualHost, TheCatalogueAndTheFramesItClears) {
  CVisualHost host;
  const bool built[] = {true, true, true, true, true, true, true, true, true, true};
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(host.GetRenderer(i) != nullptr, built[i - 1]) << i;
  EXPECT_NE(dynamic_cast<CAnalyzer*>(host.GetRenderer(1)), nullptr);
  EXPECT_NE(dynamic_cast<CWaveRenderer*>(host.GetRenderer(8)), nullptr);
  EXPECT_NE(dynamic_cast<CPowerOut*>(host.GetRenderer(6)), nullptr);
  EXPECT_EQ(host.GetRenderer(0), nullptr);
  EXPECT_EQ(host.GetRenderer(11), nullptr);

  struct Case {
    int renderer, keep, result;
    bool black;
    bool kept;
  };
  const Case cases[] = {
      {0, 0, 0, false, true},   // the outside visualiser does not exist: nothing drawn
      {2, 0, 1, true, false},   // "Dummy 1": a black frame
      {3, 0, 1, true, false},   // "Dummy 2"
      {2, 1, 1, false, true},   // kept picture
      {6, 0, 1, false, false},  // the power meter's dial over the frame
      {11, 0, 0, false, true},
      {-1, 0, 0, false, true},
  };
  for (const Case& c : cases) {
    Frame frame(32, 24, 0xAA);
    SVideoSlot slot;
    slot.flags1 = kVideoSlotVisualiser;
    slot.rendererIndex = c.renderer;
    slot.keepPicture = c.keep;
    slot.rendererPath = L"C:\\Pictures\\base.jpg";
    // The frame: a 40-byte header before the pixels.
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(frame.Pixels() - 40);
    EXPECT_EQ(host.Render(slot, 32, 24, header, nullptr), c.result) << c.renderer;
    EXPECT_EQ(RenderVisualiserSlot(header, 32, 24, &slot, nullptr), c.result) << c.renderer;
    bool allBlack = true, allKept = true;
    for (int i = 0; i < frame.Bytes(); ++i) {
      allBlack = allBlack && frame.Pixels()[i] == 0;
      allKept = allKept && frame.Pixels()[i] == 0xAA;
    }
    EXPECT_EQ(allBlack, c.black) << c.renderer;
    EXPECT_EQ(allKept, c.kept) << c.renderer;
    if (c.result == 1) {
      EXPECT_EQ(host.GetRenderer(c.renderer)->GetText(), L"C:\\Pictures\\base.jpg");
    }
  }
  EXPECT_EQ(host.GetPicture(), nullptr);
}
