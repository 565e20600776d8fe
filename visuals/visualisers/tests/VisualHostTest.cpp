// The visual host's outside visualiser: without one (this system) no
// items are built and keys 64 to 95 select nothing; with a stand-in of the
// test's own, its items become effects with their keys, names and groups,
// items are switched by the selection only once the output is ready, and
// its picture is stretched into the slot's frame.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "video/VideoAudioAnalyzer.h"
#include "video/VideoComposition.h"
#include "visuals/effects/VidEff.h"
#include "visuals/visualisers/VisualHost.h"

namespace {

struct Call {
  int index, value;
};

class CStandInVisualizer : public IVizmodVisualizer {
 public:
  ULONG Release() override {
    ++released;
    return 0;
  }
  HRESULT RenderFrame(const SVizmodFrame* frame, int) override {
    ++frames;
    // Left half red, right half blue, 320 x 240 bottom-up.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = frame->pixels + static_cast<size_t>(y) * (width * 3) + x * 3;
        p[0] = x < width / 2 ? 0 : 255;
        p[2] = x < width / 2 ? 255 : 0;
        p[1] = 0;
      }
    return S_OK;
  }
  HRESULT ReleaseOutput() override {
    ++outputsReleased;
    return S_OK;
  }
  HRESULT SetOutput(const SVizmodOutput* output, int) override {
    width = output->width;
    height = output->height;
    return S_OK;
  }
  HRESULT GetItems(int* count, const SVizmodItem** list) override {
    *count = static_cast<int>(items.size());
    *list = items.data();
    return S_OK;
  }
  HRESULT SetItem(int index, int value) override {
    calls.push_back({index, value});
    return S_OK;
  }
  std::vector<SVizmodItem> items;
  std::vector<Call> calls;
  int released = 0, frames = 0, outputsReleased = 0, width = 0, height = 0;
};

CStandInVisualizer* g_standIn = nullptr;
IVizmodVisualizer* MakeStandIn() { return g_standIn; }

// The registered effects by name.
std::map<std::wstring, CVidEff*> EffectsByName() {
  std::map<std::wstring, CVidEff*> found;
  VidEffRegistry::SharedLock hold;
  for (int i = 0; i < VidEffRegistry::EffectCount(); ++i)
    if (CVidEff* e = VidEffRegistry::EffectAt(i)) found[e->GetName()] = e;
  return found;
}

}  // namespace

TEST(VisualHostOutside, WithoutTheOutsideVisualiserNothingIsBuiltOrDrawn) {
  EXPECT_EQ(IsVisualizerRegistered(), 0);
  const size_t before = EffectsByName().size();
  CVisualHost host;
  EXPECT_EQ(host.IsVisualizerCreated(), 0);
  EXPECT_EQ(host.BuildVisualizerItems(), 0);
  EXPECT_EQ(EffectsByName().size(), before) << "no items, no effects on keys 64 to 95";
  CVideoAudioAnalyzer sound;
  EXPECT_EQ(host.RenderClassical(&sound), 0);
  host.SetSelectedItems(0x7);
  host.SendCommand(11, 2);
  EXPECT_EQ(host.GetPicture(), nullptr);
}

TEST(VisualHostOutside, ItemsBecomeEffectsAndThePictureFillsTheFrame) {
  CStandInVisualizer standIn;
  standIn.items = {{2, 0, L"Plasma"}, {5, 2, L"Gruppe"}, {3, 0, L"Welle A"}, {3, 0, L"Welle B"},
                   {2, 0, L"Danach"}, {4, 3, L"Varianten"}};
  for (int i = 6; i < 34; ++i) standIn.items.push_back({7, 0, L"Andere"});
  standIn.items[12] = {4, 2, L"Zwölf"};
  standIn.items[33] = {2, 0, L"Zu spät"};
  g_standIn = &standIn;
  const VizmodVisualizerFactory previous = SetVizmodVisualizerFactory(&MakeStandIn);
  EXPECT_EQ(IsVisualizerRegistered(), 1);
  standIn.released = 0;
  {
    CVisualHost host;
    ASSERT_EQ(host.IsVisualizerCreated(), 1);
    EXPECT_EQ(host.GetItemMask(), 0x1 | 0x4 | 0x8 | 0x10);
    auto effects = EffectsByName();
    ASSERT_EQ(effects.count(L"Visualizer - Plasma"), 1u);
    EXPECT_TRUE(effects[L"Visualizer - Plasma"]->GetTriggerKeys().Meets(VidEffKeySet::Bit(64)));
    EXPECT_FALSE(effects[L"Visualizer - Plasma"]->GetReleaseKeys().Any());
    EXPECT_EQ(effects[L"Visualizer - Plasma"]->GetCategory(), L"Audio-Visualization");
    // The two items of the group release each other; the item after them
    // releases nothing.
    EXPECT_TRUE(effects[L"Visualizer - Welle A"]->GetReleaseKeys().Meets(VidEffKeySet::Bit(67)));
    EXPECT_TRUE(effects[L"Visualizer - Welle B"]->GetReleaseKeys().Meets(VidEffKeySet::Bit(66)));
    EXPECT_FALSE(effects[L"Visualizer - Danach"]->GetReleaseKeys().Any());
    EXPECT_EQ(effects.count(L"Visualizer - Gruppe"), 0u) << "a group is no effect";
    EXPECT_EQ(effects[L"Visualizer - Varianten"]->GetCategory(), L"Audio-Visualization");
    EXPECT_EQ(effects[L"Visualizer - Zwölf"]->GetCategory(), L"Audio Visualization Effects");
    EXPECT_EQ(effects.count(L"Visualizer - Zu spät"), 0u) << "item 33 has no key";

    // Before the output is ready, items are only switched off.
    host.SetSelectedItems(0x1);
    EXPECT_TRUE(standIn.calls.empty());
    host.SendCommand(11, 1);
    EXPECT_TRUE(standIn.calls.empty());

    CVideoAudioAnalyzer sound;
    ASSERT_EQ(host.RenderClassical(&sound), 1);
    EXPECT_EQ(standIn.width, 320);
    EXPECT_EQ(standIn.height, 240);
    // Setting up switched every plain item off.
    std::vector<int> off;
    for (const Call& c : standIn.calls) off.push_back(c.index * 10 + c.value);
    EXPECT_EQ(off, (std::vector<int>{0, 20, 30, 40}));
    standIn.calls.clear();
    host.SetSelectedItems(0x5);
    ASSERT_EQ(standIn.calls.size(), 2u);
    EXPECT_EQ(standIn.calls[0].index, 0);
    EXPECT_EQ(standIn.calls[0].value, 1);
    EXPECT_EQ(standIn.calls[1].index, 2);
    host.SendCommand(11, 4);
    EXPECT_EQ(standIn.calls.back().index, 11);
    EXPECT_EQ(standIn.calls.back().value, 4);

    // The slot renderer stretches the picture into the frame.
    std::vector<uint8_t> frame(40 + 64 * 3 * 48, 0x55);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(frame.data());
    SVideoSlot slot;
    slot.rendererIndex = CVisualHost::kClassical;
    ASSERT_EQ(host.Render(slot, 64, 48, header, &sound), 1);
    ASSERT_NE(host.GetPicture(), nullptr);
    EXPECT_EQ(host.GetPicture()->biWidth, 320);
    ASSERT_EQ(StretchVisualiserPicture(host.GetPicture(), header, 64, 48), 1);
    const uint8_t* pixels = frame.data() + 40;
    for (int y : {0, 47}) {
      const uint8_t* left = pixels + y * 64 * 3 + 10 * 3;
      const uint8_t* right = pixels + y * 64 * 3 + 50 * 3;
      EXPECT_EQ(left[2], 255);
      EXPECT_EQ(left[0], 0);
      EXPECT_EQ(right[0], 255);
      EXPECT_EQ(right[2], 0);
    }
  }
  EXPECT_EQ(standIn.outputsReleased, 1);
  EXPECT_EQ(standIn.released, 1);
  SetVizmodVisualizerFactory(previous);
  g_standIn = nullptr;
}

// The visualiser's picture reaches the frame through the image scaler's
// nearest-pixel copy. Each picture pixel names its own place, so the frame
// tells which picture pixel each of its pixels took: whole-number
// enlargements take exactly the pixels of the straight index mapping
// (x * pictureWidth / width) the frame had before, other sizes stay within
// half a step of it, and every frame pixel is a picture pixel.
TEST(VisualiserStretch, TheFrameTakesTheNearestPicturePixelsAsItAlwaysHad) {
  const int pw = 320, ph = 240;
  const int pictureStride = (pw * 3 + 3) & ~3;
  std::vector<uint8_t> picture(40 + static_cast<size_t>(pictureStride) * ph);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(picture.data());
  *header = BITMAPINFOHEADER{};
  header->biSize = 40;
  header->biWidth = pw;
  header->biHeight = ph;
  header->biPlanes = 1;
  header->biBitCount = 24;
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) {
      uint8_t* p = picture.data() + 40 + static_cast<size_t>(y) * pictureStride + x * 3;
      p[0] = static_cast<uint8_t>(x & 0xFF);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x >> 8);
    }
  const struct {
    int width, height;
    bool exact;
  } sizes[] = {{320, 240, true}, {640, 480, true}, {960, 720, true}, {64, 48, false}, {500, 300, false},
               {1280, 720, false}, {7, 5, false}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const int stride = (size.width * 3 + 3) & ~3;
    std::vector<uint8_t> frame(40 + static_cast<size_t>(stride) * size.height, 0x55);
    ASSERT_EQ(StretchVisualiserPicture(header, reinterpret_cast<BITMAPINFOHEADER*>(frame.data()), size.width,
                                       size.height),
              1);
    const double halfStepX = 0.5 * pw / size.width + 1, halfStepY = 0.5 * ph / size.height + 1;
    int mismatches = 0;
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) {
        const uint8_t* p = frame.data() + 40 + static_cast<size_t>(y) * stride + x * 3;
        const int takenX = p[0] | (p[2] << 8), takenY = p[1];
        ASSERT_LT(takenX, pw);
        const int beforeX = static_cast<int>(static_cast<int64_t>(x) * pw / size.width);
        const int beforeY = static_cast<int>(static_cast<int64_t>(y) * ph / size.height);
        if (size.exact) {
          if (takenX != beforeX || takenY != beforeY) ++mismatches;
        } else {
          if (std::abs(takenX - beforeX) > halfStepX || std::abs(takenY - beforeY) > halfStepY) ++mismatches;
        }
      }
    EXPECT_EQ(mismatches, 0);
  }
  // Nothing to draw from or into.
  std::vector<uint8_t> frame(40 + 12 * 2, 0);
  auto* out = reinterpret_cast<BITMAPINFOHEADER*>(frame.data());
  EXPECT_EQ(StretchVisualiserPicture(nullptr, out, 4, 2), 0);
  EXPECT_EQ(StretchVisualiserPicture(header, out, 0, 2), 0);
}
