// A folder of three JPEG pictures played as the engine's slide show: the
// composed frames show each picture in turn as djpeg decodes it, and the
// cross-fade between two beside ffmpeg's blend of the same pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "video/PackedPicture.h"
#include "video/PixelRoutines.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"
#include "visuals/pictures/BitmapFades.h"
#include "video/files/AviTracks.h"
#include "visuals/pictures/LayerMixer.h"
#include "visuals/pictures/PictureTrackSource.h"
#include "visuals/pictures/VideoBitmap.h"
#include "visuals/pictures/VideoCrossfades.h"

namespace {

using sonvera::testing::RunTool;

class CHost : public IVideoEngineHost {
 public:
  int GetProfileInt(const wchar_t*, const wchar_t*, int def) override { return def; }
  void WriteProfileInt(const wchar_t*, const wchar_t*, int) override {}
  int GetFixedRatioMode() override { return 0; }
  void SetFixedRatioMode(int) override {}
  void SetEngine(CVideoEngine*) override {}
  HWND GetMainWindow() override { return nullptr; }
  int IsPlaybackHeld() override { return 0; }
  int HasActivePlaySlot() override { return 1; }
  int AlwaysShowVisualizer() override { return 0; }
};

std::atomic<DWORD> g_now{50000};
DWORD FakeNow() { return g_now.load(); }

constexpr int kW = 96, kH = 64;

struct SFrame {
  BITMAPINFOHEADER* header = nullptr;
  SFrame() { CreatePackedPicture(&header, kW, kH, 24); }
  ~SFrame() { ReleasePackedPicture(header); }
  const BYTE* At(int x, int y) const {
    return PackedPicturePixels(header) + static_cast<size_t>(kH - 1 - y) * Row24(kW) + x * 3;
  }
};

// The largest difference of the frame from a top-down RGB picture.
int Worst(const BITMAPINFOHEADER* frame, const std::string& rgb) {
  if (frame == nullptr || rgb.size() != static_cast<size_t>(kW) * kH * 3) return 1000;
  const BYTE* bits = reinterpret_cast<const BYTE*>(frame) + sizeof(BITMAPINFOHEADER);
  int worst = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c) {
        const int mine = bits[static_cast<size_t>(kH - 1 - y) * Row24(kW) + x * 3 + (2 - c)];
        worst = std::max(worst, std::abs(mine - static_cast<uint8_t>(rgb[(static_cast<size_t>(y) * kW + x) * 3 + c])));
      }
  return worst;
}

// The pixels of a PPM after its header (three lines for these files).
std::string PpmPixels(const std::string& ppm) {
  size_t at = 0;
  for (int lines = 0; lines < 3 && at != std::string::npos; ++lines) at = ppm.find('\n', at) + 1;
  return at == std::string::npos ? std::string() : ppm.substr(at);
}

class SlideFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    SetVideoEngineHost(&host);
    SetVideoEngineClock(&FakeNow);
    SetSlideShowClock(&FakeNow);
    folder = sonvera::testing::TestRoot() + "/slide-frames";
    RunTool({"rm", "-rf", folder});
    RunTool({"mkdir", "-p", folder});
    const char* patterns[3] = {"gradient:red-yellow", "gradient:lime-navy", "plasma:fractal"};
    for (int i = 0; i < 3; ++i) {
      const std::string jpeg = folder + "/" + std::to_string(i + 1) + ".jpg";
      const auto made = RunTool({"convert", "-seed", "7", "-size", std::to_string(kW) + "x" + std::to_string(kH),
                                 patterns[i], "-depth", "8", "-quality", "90", jpeg});
      ASSERT_EQ(made.exitCode, 0) << made.err;
      const auto decoded = RunTool({"djpeg", "-ppm", "-outfile", folder + "/" + std::to_string(i + 1) + ".ppm", jpeg});
      ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
      const auto ppm = RunTool({"cat", folder + "/" + std::to_string(i + 1) + ".ppm"});
      pictures[i] = PpmPixels(ppm.out);
      ASSERT_EQ(pictures[i].size(), static_cast<size_t>(kW) * kH * 3);
    }
    engine = std::make_unique<CVideoEngine>();
    store = std::make_unique<CVideoBitmap>();
    engine->SetPictureStore(store.get());
    engine->AddCrossfade(std::make_unique<CFadeMixCrossfade>());
  }
  void TearDown() override {
    engine.reset();
    store.reset();
    CThreadManager::ShutdownInstance();
    SetSlideShowClock(nullptr);
    SetVideoEngineClock(nullptr);
    SetVideoEngineHost(nullptr);
  }
  // A frame at `at` ms after the start; the finished frame or null when
  // the engine composed none.
  const BITMAPINFOHEADER* Compose(DWORD at) {
    g_now = kStart + at;
    SVideoFrameRequest request;
    request.width = kW;
    request.height = kH;
    request.bufferA = a.header;
    request.bufferB = b.header;
    return engine->ComposeFrame(&request) == 1 ? request.result : nullptr;
  }
  std::string Blend(int first, int second, int level) {
    const auto r = RunTool({"ffmpeg", "-v", "error", "-i", folder + "/" + std::to_string(first) + ".ppm", "-i",
                            folder + "/" + std::to_string(second) + ".ppm", "-filter_complex",
                            "[0]format=gbrp[a];[1]format=gbrp[b];[a][b]blend=all_mode=normal:all_opacity=" +
                                std::to_string(level / 255.0),
                            "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

  static constexpr DWORD kStart = 50000;
  CHost host;
  std::string folder;
  std::string pictures[3];
  std::unique_ptr<CVideoEngine> engine;
  std::unique_ptr<CVideoBitmap> store;
  SFrame a, b;
};

TEST_F(SlideFrames, AFolderPlaysEachPictureInTurnWithTheCrossfadeBetween) {
  g_now = kStart;
  ASSERT_EQ(engine->ShowSlideFolder(Win(folder + "/1.jpg")), 1);
  EXPECT_LE(Worst(Compose(0), pictures[0]), 1);
  EXPECT_EQ(engine->GetSourceType(), 5);
  EXPECT_EQ(engine->GetSlideFileName(), L"1.jpg");
  // Nothing is due before the fade: no new frame.
  EXPECT_EQ(Compose(2000), nullptr);
  // Half-way through the fade the frame is half of each (level 128).
  EXPECT_LE(Worst(Compose(4500), Blend(1, 2, 128)), 2);
  EXPECT_EQ(engine->IsCrossfadeRunning(), 1);
  EXPECT_LE(Worst(Compose(4900), Blend(1, 2, 26)), 2);
  EXPECT_LE(Worst(Compose(5001), pictures[1]), 1);
  EXPECT_EQ(engine->GetSlideFileName(), L"2.jpg");
  EXPECT_LE(Worst(Compose(9501), Blend(2, 3, 128)), 2);
  EXPECT_LE(Worst(Compose(10002), pictures[2]), 1);
  EXPECT_LE(Worst(Compose(15003), pictures[0]), 1);
}

// With the slide show's picture source installed the slide slot is drawn
// as a picture track: the frames are the same, and the source's current
// picture follows the show.
TEST_F(SlideFrames, TheSlideSlotIsDrawnThroughThePictureSource) {
  PictureTrackSource source(store.get());
  SetPictureTrackSource(&source);
  g_now = kStart;
  ASSERT_EQ(engine->ShowSlideFolder(Win(folder + "/1.jpg")), 1);
  EXPECT_LE(Worst(Compose(0), pictures[0]), 1);
  EXPECT_EQ(source.GetCurrentPath(), Win(folder + "/1.jpg"));
  EXPECT_LE(Worst(Compose(4500), Blend(1, 2, 128)), 2) << "the crossfade still runs";
  EXPECT_LE(Worst(Compose(5001), pictures[1]), 1);
  EXPECT_EQ(source.GetCurrentPath(), Win(folder + "/2.jpg"));
  EXPECT_EQ(engine->GetSlideFileName(), L"2.jpg");
  store->Lock();
  const BITMAPINFOHEADER* current = source.GetCurrentPicture();
  EXPECT_LE(Worst(current, pictures[1]), 1);
  store->Unlock();
  SetPictureTrackSource(nullptr);
}

// The folder request has one size: a longer path after a shorter one
// still switches, and the last request wins.
TEST_F(SlideFrames, EveryFolderRequestIsTakenWhateverItsLength) {
  const std::string other = folder + "/a much longer folder name for the second request";
  RunTool({"mkdir", "-p", other});
  RunTool({"cp", folder + "/3.jpg", other + "/only.jpg"});
  g_now = kStart;
  ASSERT_EQ(engine->ShowSlideFolder(Win(folder + "/2.jpg")), 1);
  EXPECT_LE(Worst(Compose(0), pictures[1]), 1);
  ASSERT_EQ(engine->ShowSlideFolder(Win(other + "/only.jpg")), 1);
  EXPECT_LE(Worst(Compose(100), pictures[2]), 1);
  EXPECT_EQ(engine->GetSlideFileName(), L"only.jpg");
  ASSERT_EQ(engine->ShowSlideFolder(Win(folder) + L"\\"), 1);
  EXPECT_LE(Worst(Compose(200), pictures[0]), 1);
}

// The crossfade of the slide-show settings is the one used: the fade
// through black of id 4 darkens the outgoing picture half-way to the
// middle of the change.
TEST(SlideFramesCrossfade, TheChosenCrossfadeBlendsTheChange) {
  CHost host;
  SetVideoEngineHost(&host);
  SetVideoEngineClock(&FakeNow);
  SetSlideShowClock(&FakeNow);
  const std::string folder = sonvera::testing::TestRoot() + "/slide-frames-black";
  RunTool({"rm", "-rf", folder});
  RunTool({"mkdir", "-p", folder});
  for (const char* name : {"1.jpg", "2.jpg"})
    ASSERT_EQ(RunTool({"convert", "-size", "96x64", "xc:#C8C8C8", folder + "/" + name}).exitCode, 0);
  {
    CVideoEngine engine;
    CVideoBitmap store;
    engine.SetPictureStore(&store);
    auto fade = std::make_unique<CVCFFade>();
    fade->Configure({{"ID", "3"}});
    auto black = std::make_unique<CVCFBlackCut>();
    black->Configure({{"ID", "4"}});
    engine.AddCrossfade(std::move(fade));
    engine.AddCrossfade(std::move(black));
    engine.SetSlideShowTiming(5, 1000, 1, 4);
    g_now = 70000;
    ASSERT_EQ(engine.ShowSlideFolder(sonvera::win32::HostToMappedPath(folder + "/1.jpg")), 1);
    SFrame a, b;
    SVideoFrameRequest request;
    request.width = kW;
    request.height = kH;
    request.bufferA = a.header;
    request.bufferB = b.header;
    ASSERT_EQ(engine.ComposeFrame(&request), 1);
    EXPECT_EQ(engine.GetCurrentCrossfade(), 1);
    const int bright = a.At(40, 30)[1];
    EXPECT_GT(bright, 190);
    // 4250 ms: level 191, position 64: the old picture darkened by
    // 255 - 2 x 64.
    g_now = 74250;
    ASSERT_EQ(engine.ComposeFrame(&request), 1);
    EXPECT_NEAR(a.At(40, 30)[1], (bright * 127 + 128) >> 8, 2);
  }
  CThreadManager::ShutdownInstance();
  SetSlideShowClock(nullptr);
  SetVideoEngineClock(nullptr);
  SetVideoEngineHost(nullptr);
}

// The slide show's parameter set is the engine's timing: its crossfade id
// picks the crossfade, its display time (samples at 44,100 per second)
// places the change, and a fade time of 0 changes the pictures without a
// blend.
TEST(SlideFramesCrossfade, TheSlideShowValuesAreTheTiming) {
  struct SCase {
    const char* name;
    int fadeTime;
    int crossfadeId;
    int64_t samples;
    DWORD at;          // ms after the start
    int crossfade;     // the list entry chosen
    bool darkened;     // the outgoing picture half-way through black
  };
  const SCase cases[] = {
      {"fade through black, 5 s", 1000, 4, 5 * 44100, 4250, 1, true},
      {"the same id, no fade time", 0, 4, 5 * 44100, 4250, 1, false},
      {"plain fade first, 5 s", 1000, 3, 5 * 44100, 4250, 0, false},
      {"fade through black, 9 s: not yet", 1000, 4, 9 * 44100, 4250, 1, false},
      {"fade through black, 9 s", 1000, 4, 9 * 44100, 8250, 1, true},
  };
  CHost host;
  SetVideoEngineHost(&host);
  SetVideoEngineClock(&FakeNow);
  SetSlideShowClock(&FakeNow);
  const std::string folder = sonvera::testing::TestRoot() + "/slide-frames-values";
  RunTool({"rm", "-rf", folder});
  RunTool({"mkdir", "-p", folder});
  for (const char* name : {"1.jpg", "2.jpg"})
    ASSERT_EQ(RunTool({"convert", "-size", "96x64", "xc:#C8C8C8", folder + "/" + name}).exitCode, 0);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CVideoEngine engine;
    CVideoBitmap store;
    engine.SetPictureStore(&store);
    auto fade = std::make_unique<CVCFFade>();
    fade->Configure({{"ID", "3"}});
    auto black = std::make_unique<CVCFBlackCut>();
    black->Configure({{"ID", "4"}});
    engine.AddCrossfade(std::move(fade));
    engine.AddCrossfade(std::move(black));
    CSlideshowParameter values;
    values.fadeBetweenPictures = 1;
    values.fadeTime = c.fadeTime;
    values.selectedCrossfadeId = c.crossfadeId;
    values.durationInSamples = c.samples;
    engine.SetSlideShowValues(values);
    const CSlideshowParameter kept = engine.GetSlideShowValues();
    EXPECT_EQ(kept.durationInSamples, c.samples);
    EXPECT_EQ(kept.fadeTime, c.fadeTime);
    EXPECT_EQ(kept.selectedCrossfadeId, c.crossfadeId);
    g_now = 70000;
    ASSERT_EQ(engine.ShowSlideFolder(sonvera::win32::HostToMappedPath(folder + "/1.jpg")), 1);
    SFrame a, b;
    SVideoFrameRequest request;
    request.width = kW;
    request.height = kH;
    request.bufferA = a.header;
    request.bufferB = b.header;
    ASSERT_EQ(engine.ComposeFrame(&request), 1);
    EXPECT_EQ(engine.GetCurrentCrossfade(), c.crossfade);
    const int bright = a.At(40, 30)[1];
    EXPECT_GT(bright, 190);
    g_now = 70000 + c.at;
    // Without a change under way no new frame need be made: the frame
    // stays as it was.
    const int made = engine.ComposeFrame(&request);
    if (c.darkened) {
      EXPECT_EQ(made, 1);
    }
    if (c.darkened)
      EXPECT_NEAR(a.At(40, 30)[1], (bright * 127 + 128) >> 8, 2);
    else
      EXPECT_NEAR(a.At(40, 30)[1], bright, 2);
  }
  CThreadManager::ShutdownInstance();
  SetSlideShowClock(nullptr);
  SetVideoEngineClock(nullptr);
  SetVideoEngineHost(nullptr);
}

// A crossfade drawn at random is always one of the list.
TEST(SlideFramesCrossfade, ARandomCrossfadeIsOneOfTheList) {
  CHost host;
  SetVideoEngineHost(&host);
  {
    CVideoEngine engine;
    for (int i = 0; i < 3; ++i) engine.AddCrossfade(std::make_unique<CVCFFade>());
    std::srand(11);
    bool seen[3] = {false, false, false};
    for (int i = 0; i < 300; ++i) {
      const int chosen = engine.ChooseCrossfade(0);
      ASSERT_GE(chosen, 0) << i;
      ASSERT_LT(chosen, 3) << i;
      seen[chosen] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  }
  SetVideoEngineHost(nullptr);
}

}  // namespace

namespace {

// Two pictures as the two layers (slots 0 and 1) of the engine's own
// arrangement, each a still AVI track.
class CTwoLayers : public IVideoArrangement {
 public:
  CTwoLayers(const std::string& first, const std::string& second) {
    const std::string* rgb[2] = {&first, &second};
    for (int n = 0; n < 2; ++n) {
      CreatePackedPicture(&m_pictures[n], kW, kH, 24);
      BYTE* bits = PackedPicturePixels(m_pictures[n]);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
          for (int c = 0; c < 3; ++c)
            bits[static_cast<size_t>(kH - 1 - y) * Row24(kW) + x * 3 + (2 - c)] =
                static_cast<BYTE>((*rgb[n])[(static_cast<size_t>(y) * kW + x) * 3 + c]);
      m_slots[n].flags1 = kVideoSlotAviFile;
      m_slots[n].flags2 = kVideoSlotActive;
    }
    // The first layer is drawn into buffer B, the second mixed over it.
    m_slots[0].mixWord1 = m_slots[0].mixWord2 = 1;
  }
  ~CTwoLayers() override {
    for (BITMAPINFOHEADER* p : m_pictures) ReleasePackedPicture(p);
  }
  int GetSlotKind(int n) override { return n == 0 || n == 1 ? kVideoKind : 0; }
  int GetSlotUsed(int n) override { return n == 0 || n == 1 ? 1 : 0; }
  SVideoSlot* GetVideoSlot(int n) override { return n == 0 || n == 1 ? &m_slots[n] : nullptr; }
  int64_t GetPlayPositionSamples() override { return 0; }
  int GetPlayState() override { return 0; }
  std::wstring GetFilePath() override { return L"C:\\Visuals\\two.vis"; }
  int GetAviStreamLength(const SVideoSlot*) override { return 100; }
  const BITMAPINFOHEADER* GetAviFrame(const SVideoSlot* slot, int) override {
    return slot == &m_slots[0] ? m_pictures[0] : slot == &m_slots[1] ? m_pictures[1] : nullptr;
  }
  SVideoSlot& Layer() { return m_slots[1]; }

 private:
  SVideoSlot m_slots[2];
  BITMAPINFOHEADER* m_pictures[2] = {};
};

}  // namespace

// Two layers composed by the engine with the program's layer mixer: the
// frame is ffmpeg's overlay of the second picture's middle over the first
// in the half-size mode, and ffmpeg's blend in the cross-fade mode.
TEST_F(SlideFrames, TwoLayersComposedMatchFfmpegsOverlayAndBlend) {
  const VideoLayerMixer mixer = SetVideoLayerMixer(&MixVideoLayer);
  SetLayerOpacity(255);
  const struct {
    DWORD mode;
    int x, y, w, h;
    std::string graph;
    int tolerance;
  } cases[] = {
      {kMixHalfSize, 8, 4, 64, 40, "[1]crop=32:20:24:14[c];[0][c]overlay=24:14:format=gbrp", 1},
      {kMixHalfSize, -1, 0, 1, 1, "[0][1]overlay=0:0:format=gbrp", 1},
      {kMixCrossfade, -1, 0, 1, 1, "[0]format=gbrp[a];[1]format=gbrp[b];[a][b]blend=all_mode=normal:all_opacity=0.301961", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.graph);
    auto layers = std::make_unique<CTwoLayers>(pictures[0], pictures[2]);
    SVideoSlot& layer = layers->Layer();
    layer.mix.mode = c.mode;
    layer.mix.x = c.x, layer.mix.y = c.y, layer.mix.width = c.w, layer.mix.height = c.h;
    layer.mix.crossfadeLevel = 77;  // 0.301961 of 255
    engine->SetOwnArrangement(std::move(layers));
    engine->GetCurrentSetup(1);
    engine->RequestNewFrame();
    const BITMAPINFOHEADER* frame = Compose(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(engine->GetComposedTrackCount(), 2);
    EXPECT_EQ(frame, b.header) << "two layers end in buffer B";
    const auto expected = RunTool({"ffmpeg", "-v", "error", "-i", folder + "/1.ppm", "-i", folder + "/3.ppm",
                                   "-filter_complex", c.graph, "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    EXPECT_LE(Worst(frame, expected.out), c.tolerance);
  }
  SetVideoLayerMixer(mixer);
}
