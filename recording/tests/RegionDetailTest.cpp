// The region editor's detail view: its picture of a sox-made recording
// (tone, silence, tone) judged against sox's own levels, saved as a PNG; its
// handles and boundaries under the mouse; the wheel's zoom and scroll; and
// following the play position while the editor plays.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "recording/RegionDetailCtrl.h"
#include "scanning/OrvelFM.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

using sonvera::testing::RunTool;

constexpr int64_t kSecond = 44100;
constexpr int kWidth = 400;
constexpr int kHeight = 100;
constexpr int kTop = 20;     // the label strip above the wave
constexpr int kBottom = 4;   // below the wave
constexpr COLORREF kWhite = RGB(255, 255, 255);

bool HaveSox() { return RunTool({"sox", "--version"}).exitCode == 0; }

CFileInfo* ReadRecord(const std::string& path) {
  auto* record = new CFileInfo();
  record->AddRef();
  const std::wstring mapped = sonvera::win32::HostToMappedPath(path);
  COrvelFM::GetInstance()->GetFileInfo(mapped.c_str(), *record, 0, nullptr, 0, 0);
  return record;
}

// sox's "Maximum amplitude" or "Minimum amplitude" of a stretch, as 16-bit.
int SoxAmplitude(const std::string& path, double from, double length, const char* which) {
  const auto result = RunTool({"sox", path, "-n", "trim", std::to_string(from), std::to_string(length), "stat"});
  const std::string text = result.out + result.err;
  const size_t at = text.find(which);
  if (at == std::string::npos) return 0;
  const size_t colon = text.find(':', at);
  return static_cast<int>(std::lround(std::stod(text.substr(colon + 1)) * 32768.0));
}

void SavePng(const skintest::Canvas& canvas, const std::string& name) {
  const std::string ppm = sonvera::testing::TestRoot() + "/" + name + ".ppm";
  FILE* out = std::fopen(ppm.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fprintf(out, "P6 %d %d 255\n", canvas.width(), canvas.height());
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      const COLORREF c = canvas.At(x, y);
      const unsigned char rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
      std::fwrite(rgb, 1, 3, out);
    }
  }
  std::fclose(out);
  EXPECT_EQ(RunTool({"convert", ppm, sonvera::testing::ScreenshotPath(name + ".png")}).exitCode, 0);
}

struct Playback final : IRegionEditorPlayback {
  bool playing = false;
  bool IsPlaying() override { return playing; }
  void Play(bool start) override { playing = start; }
  bool IsNothingPlaying() override { return !playing; }
};

struct DetailEvents final : IRegionDetail {
  std::vector<int64_t> cursors;
  int inputs = 0;
  void OnCursorSet(int64_t position) override { cursors.push_back(position); }
  void OnUserInput() override { ++inputs; }
};

CRegionMetaInfo* Region(int64_t at, bool skip) {
  auto* r = new CRegionMetaInfo();
  r->sampleFilePos = at;
  r->skipFile = skip;
  return r;
}

// Ten seconds made by sox: a 440 Hz tone at half scale to 4 s, silence to
// 6 s, the tone again to the end; titles at 0 and at 6 s, the whole
// recording in the detail range (1102 samples a pixel).
class RegionDetail : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveSox()) GTEST_SKIP() << "sox missing";
    dir = sonvera::testing::TestRoot() + "/region-detail-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    path = dir + "/take.wav";
    // One file: tone, silence, tone (sox's "pad" inserts the silence).
    ASSERT_EQ(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "8", "sine", "440",
                       "vol", "0.5", "pad", "0", "0", "pad", "2@4"})
                  .exitCode,
              0);
    file = ReadRecord(path);
    list.SetFile(file);
    ASSERT_EQ(list.GetDuration(), 10 * kSecond);
    ASSERT_NE(list.AddTail(Region(6 * kSecond, false)), nullptr);
    list.SetDetailRange(0, 10 * kSecond);
    ASSERT_TRUE(list.StartWaveScan());
    bool complete = false;
    for (int i = 0; i < 200 && !complete; ++i) {
      int16_t lo = 0, hi = 0;
      complete = list.GetPeaks(0, 10 * kSecond, &lo, &hi) == eWaveComplete;
      if (!complete) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(complete);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP, 0, 0, kWidth, kHeight, nullptr,
                                nullptr));
    ASSERT_TRUE(control.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, kWidth, kHeight), &parent, 4712));
    control.Init(4712, L"", 10, RGB(0, 0, 0), OVS_USER_BACKGRND, nullptr, RECT{}, true);
    control.SetBackgroundColorRef(kWhite);
    control.SetTextOffsetRect(RECT{0, kTop, 0, kBottom});
    control.SetOptions(SRegionDetailOptions{});
    control.SetDialog(&playback);
    control.AddDetailListener(&events);
    control.SetFileAndList(file, &list);
  }
  void TearDown() override {
    if (file == nullptr) return;
    list.StopWaveScan();
    control.RemoveDetailListener(&events);
    control.SetFileAndList(nullptr, nullptr);
    file->Release();
  }
  void Paint(skintest::Canvas& canvas) {
    CDC* dc = CDC::FromHandle(canvas.dc());
    control.Draw(dc);
    control.GetMemoryRC()->BlitWith(dc, RECT{0, 0, kWidth, kHeight}, 0, 255);
  }
  CRegionMetaInfo* At(size_t index) {
    auto it = list.GetRegions().begin();
    std::advance(it, index);
    return *it;
  }
  std::string dir, path;
  CFileInfo* file = nullptr;
  CRegionMetaInfoList list;
  CWnd parent;
  CRegionDetailCtrl control;
  Playback playback;
  DetailEvents events;
};

TEST_F(RegionDetail, TheWaveStandsAsHighAsSoxMeasuresItAndTheSilenceIsOneCentreLine) {
  list.SelectOnly(At(1));
  list.SetPlayPosition(2 * kSecond);
  skintest::Canvas canvas(kWidth, kHeight, 0xFFFFFFFF);
  Paint(canvas);
  SavePng(canvas, "region-detail");
  const SRegionDetailSkin& skin = control.GetSkin();
  const int h = kHeight - kTop - kBottom;
  const int mid = kTop + h / 2;

  // The tone's half height from sox's own peaks.
  const int hi = SoxAmplitude(path, 0.5, 3.0, "Maximum amplitude");
  const int lo = SoxAmplitude(path, 0.5, 3.0, "Minimum amplitude");
  ASSERT_GT(hi, 16000);
  const int a = ((hi - lo) * (h / 2)) >> 16;
  // A column inside the first tone: background above the wave, then the
  // wave's border at its top, the palette down to mid + a.
  struct Column {
    int x;
    COLORREF background;
  } toneColumns[] = {{40, skin.background[1]}, {150, skin.background[1]}, {300, skin.background[2]},
                     {380, skin.background[2]}};
  for (const Column& c : toneColumns) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(canvas.At(c.x, kTop + 3), c.background);
    EXPECT_EQ(canvas.At(c.x, mid - a - 1), c.background);
    EXPECT_NE(canvas.At(c.x, mid - a + 1), c.background);
    EXPECT_NE(canvas.At(c.x, mid), c.background);
    EXPECT_NE(canvas.At(c.x, mid + a - 2), c.background);
    EXPECT_EQ(canvas.At(c.x, mid + a + 1), c.background);
  }
  // The silence (4 s to 6 s, pixels 160 to 240): one pixel in the border
  // colour at the centre, background above and below it.
  for (int x : {170, 200, 230}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(canvas.At(x, mid), control.GetWaveBorderColour(1));
    EXPECT_EQ(canvas.At(x, mid - 3), skin.background[1]);
    EXPECT_EQ(canvas.At(x, mid + 3), skin.background[1]);
  }
  // The last column stays as the static painted it.
  EXPECT_EQ(canvas.At(kWidth - 1, mid), kWhite);
  // Frames: the selected title's top line, the first title's bottom line.
  EXPECT_EQ(canvas.At(300, kTop), skin.frameUp[3]);
  EXPECT_EQ(canvas.At(100, kHeight - kBottom - 1), skin.frameDown[2]);
  // The play cursor at 2 s inverts what lies under it in the wave area.
  const int cursor = 80;
  EXPECT_EQ(canvas.At(cursor, kTop + 3), RGB(255 - GetRValue(skin.background[1]), 255 - GetGValue(skin.background[1]),
                                              255 - GetBValue(skin.background[1])));
  // Labels in the strip above: the starts "[00:00]" and "[00:06]".
  EXPECT_EQ(control.GetLabel(*At(1)), L" [00:06]");
  int dark = 0;
  for (int y = 3; y < kTop; ++y)
    for (int x = 245; x < 300; ++x) dark += canvas.At(x, y) == RGB(0, 0, 0);
  EXPECT_GT(dark, 10);
}

TEST_F(RegionDetail, CornerColumnsAreShortenedAndARangeBeforeTheRecordingStaysUndrawn) {
  SRegionDetailOptions options;
  options.drawWaveBorder = false;
  control.SetOptions(options);
  skintest::Canvas canvas(kWidth, kHeight, 0xFFFFFFFF);
  Paint(canvas);
  SavePng(canvas, "region-detail-corners");
  const int h = kHeight - kTop - kBottom;
  const COLORREF bg = control.GetSkin().background[1];
  // The wave's extent in a column: first and last pixel that is neither
  // background nor frame, between the frame's top and bottom line.
  const auto extent = [&](int x) {
    int first = -1, last = -1;
    for (int y = kTop + 1; y < kTop + h - 1; ++y) {
      const COLORREF c = canvas.At(x, y);
      if (c == bg || c == kWhite) continue;
      if (first < 0) first = y;
      last = y;
    }
    return std::pair<int, int>(first, last);
  };
  const auto [t, b] = extent(10);
  ASSERT_GT(t, kTop + 1);
  // Column 1 is shortened by two (one at each end), column 2 by one at the
  // bottom, column 3 not.
  EXPECT_EQ(extent(1), std::make_pair(t - 1, b - 3));
  EXPECT_EQ(extent(2), std::make_pair(t, b - 1));
  EXPECT_EQ(extent(3), std::make_pair(t, b));
  EXPECT_EQ(extent(kWidth - 2), std::make_pair(t - 1, b - 3));
  EXPECT_EQ(extent(kWidth - 3), std::make_pair(t, b - 1));
  // Their background stops short of the bottom by as much.
  EXPECT_EQ(canvas.At(1, kTop + h - 3), bg);
  EXPECT_EQ(canvas.At(1, kTop + h - 2), kWhite);
  EXPECT_EQ(canvas.At(2, kTop + h - 2), bg);
  EXPECT_EQ(canvas.At(3, kTop + h - 2), bg);

  // A detail range from -2 s: the columns before the recording stay white.
  list.SetDetailRange(-2 * kSecond, 8 * kSecond);
  Paint(canvas);
  SavePng(canvas, "region-detail-before-start");
  for (int x : {5, 40, 78}) EXPECT_EQ(canvas.At(x, kTop + h / 2), kWhite) << x;
  EXPECT_NE(canvas.At(100, kTop + h / 2), kWhite);
}

TEST_F(RegionDetail, TheStartHandleCutsTheStretchBeforeTheNewStartOutOfTheTitle) {
  list.SelectOnly(At(1));
  skintest::Canvas canvas(kWidth, kHeight, 0xFFFFFFFF);
  Paint(canvas);
  SavePng(canvas, "region-detail-handles");
  const int x6 = control.PositionToX(6 * kSecond);
  const int y = kHeight - kBottom - 4;
  ASSERT_EQ(control.HitTest(x6 + 5, y), CRegionDetailCtrl::eHitStartHandle);
  control.OnLButtonDown(POINT{x6 + 5, y});
  EXPECT_EQ(control.GetDragMode(), CRegionDetailCtrl::eDragStartHandle);
  // A skipped region now holds the old start; the title is dragged.
  ASSERT_EQ(list.GetCount(), 3u);
  EXPECT_TRUE(At(1)->skipFile);
  EXPECT_EQ(At(1)->sampleFilePos, 6 * kSecond);
  CRegionMetaInfo* title = At(2);
  EXPECT_FALSE(title->skipFile);
  control.OnMouseMove(POINT{x6 + 45, y});
  control.OnLButtonUp(POINT{x6 + 45, y});
  const int64_t moved = control.XToPosition(x6 + 45) - control.XToPosition(x6 + 5);
  EXPECT_EQ(title->sampleFilePos, 6 * kSecond + moved);
  EXPECT_EQ(At(1)->sampleFilePos, 6 * kSecond);
  EXPECT_EQ(control.GetDragMode(), CRegionDetailCtrl::eDragNone);
  // The view labels the moved start with its difference.
  EXPECT_EQ(control.GetLabel(*title), L" [00:07 (+ 00:01)]");
}

TEST_F(RegionDetail, TheEndHandleOfTheLastTitleEndsItWithASkippedRegion) {
  list.SelectOnly(At(1));
  skintest::Canvas canvas(kWidth, kHeight, 0xFFFFFFFF);
  Paint(canvas);
  const int y = kHeight - kBottom - 4;
  const int x = kWidth - 5;
  ASSERT_EQ(control.HitTest(x, y), CRegionDetailCtrl::eHitEndHandle);
  control.OnLButtonDown(POINT{x, y});
  ASSERT_EQ(list.GetCount(), 3u);
  EXPECT_TRUE(At(2)->skipFile);
  control.OnMouseMove(POINT{x - 40, y});
  control.OnLButtonUp(POINT{x - 40, y});
  EXPECT_EQ(At(2)->sampleFilePos, 10 * kSecond - (control.XToPosition(x) - control.XToPosition(x - 40)));
  EXPECT_EQ(At(1)->sampleFilePos, 6 * kSecond);
}

TEST_F(RegionDetail, BoundaryDrags) {
  const int x6 = control.PositionToX(6 * kSecond);
  const int y = kTop + 10;
  struct Case {
    const char* name;
    bool skipFirst;
    int to;            // where the boundary is released
    int64_t expected;  // its start afterwards
    bool selected;     // the dragged title is selected alone
  } cases[] = {
      {"a move of two pixels only selects", false, x6 + 2, 6 * kSecond, true},
      {"dropped far from its neighbours", false, 100, 100 * (10 * kSecond) / kWidth, false},
      {"too close after the previous start", false, 3, CRegionMetaInfoList::kMinDistance, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    At(1)->sampleFilePos = 6 * kSecond;
    At(0)->skipFile = c.skipFirst;
    list.SelectAll(false);
    list.SetModified(false);
    ASSERT_EQ(control.HitTest(x6, y), CRegionDetailCtrl::eHitBoundary);
    control.OnLButtonDown(POINT{x6, y});
    control.OnMouseMove(POINT{c.to, y});
    control.OnLButtonUp(POINT{c.to, y});
    EXPECT_EQ(At(1)->sampleFilePos, c.expected);
    EXPECT_EQ(At(1)->IsSelected(), c.selected);
    EXPECT_EQ(list.IsModified(), c.expected != 6 * kSecond);
  }
  // Beside a skipped neighbour the boundary stays where it was dropped and
  // the skipped one, now too close, goes.
  At(1)->sampleFilePos = 6 * kSecond;
  At(0)->skipFile = true;
  CRegionMetaInfo* dragged = At(1);
  control.OnLButtonDown(POINT{x6, y});
  control.OnMouseMove(POINT{3, y});
  control.OnLButtonUp(POINT{3, y});
  ASSERT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(At(0), dragged);
  EXPECT_EQ(dragged->sampleFilePos, 3 * (10 * kSecond) / kWidth);
}

TEST_F(RegionDetail, ClicksSelectTitlesAndSetThePlayPosition) {
  control.OnLButtonUp(POINT{300, kTop + 10});
  EXPECT_TRUE(At(1)->IsSelected());
  EXPECT_FALSE(At(0)->IsSelected());
  control.OnLButtonUp(POINT{100, 5});
  EXPECT_EQ(list.GetPlayPosition(), control.XToPosition(100));
  ASSERT_FALSE(events.cursors.empty());
  EXPECT_EQ(events.cursors.back(), control.XToPosition(100));
  control.OnRButtonUp(POINT{200, kTop + 10});
  EXPECT_EQ(list.GetPlayPosition(), 5 * kSecond);
  // "Setze Pos." moves the selected title's start to the play position.
  list.SetPlayPosition(7 * kSecond);
  control.SetActiveRegionStart();
  EXPECT_EQ(At(1)->sampleFilePos, 7 * kSecond);
  EXPECT_EQ(control.GetLabel(*At(1)), L" [00:07 (+ 00:01)]");
  // A right click above the wave leaves the play position alone.
  control.OnRButtonUp(POINT{300, 5});
  EXPECT_EQ(list.GetPlayPosition(), 7 * kSecond);
}

TEST_F(RegionDetail, TheWheelZoomsToOnePeakColumnAPixelAndScrollsWithoutKeys) {
  list.SetPlayPosition(5 * kSecond);
  EXPECT_TRUE(control.OnMouseWheel(MK_CONTROL, 120));
  EXPECT_EQ(list.GetDetailEnd() - list.GetDetailStart(), static_cast<int64_t>(10 * kSecond / 1.25));
  for (int i = 0; i < 40; ++i) control.OnMouseWheel(MK_CONTROL, 120);
  EXPECT_EQ(list.GetDetailEnd() - list.GetDetailStart(), int64_t(kWidth) * CWaveFormInfo::kColumnFrames);
  const int64_t start = list.GetDetailStart();
  EXPECT_FALSE(control.OnMouseWheel(MK_SHIFT, 120));
  EXPECT_EQ(list.GetDetailStart(), start);
  EXPECT_TRUE(control.OnMouseWheel(0, -120));
  EXPECT_EQ(list.GetDetailStart(), start + int64_t(kWidth) * CWaveFormInfo::kColumnFrames / 20);
}

TEST_F(RegionDetail, WhilePlayingTheViewTurnsPagesOrMovesTheData) {
  list.SetDetailRange(0, 4 * kSecond);
  playback.playing = true;
  list.SetPlayPosition(3 * kSecond);
  EXPECT_EQ(list.GetDetailStart(), 0);
  list.SetPlayPosition(3 * kSecond + 26460);  // 90 % of the span
  EXPECT_EQ(list.GetDetailStart(), 4 * kSecond * 80 / 100);
  control.SetScrollMode(1);
  const int64_t before = list.GetDetailStart();
  list.SetPlayPosition(4 * kSecond);
  EXPECT_EQ(list.GetDetailStart(), before + 4 * kSecond - (3 * kSecond + 26460));
}

}  // namespace

// The frame of one region: top and bottom lines always, each side line from
// its colour-index threshold on, the grips only where the control shows
// them, inside a frame wide enough and at an end that is in sight.
struct Grips final : IRegionFrameHandles {
  bool ShowsHandles(int colourIndex) override { return colourIndex == 3; }
  SIZE GetHandleSize() override { return SIZE{6, 8}; }
  void DrawHandle(CDC*, int x, int y, int) override { drawn.push_back(POINT{x, y}); }
  std::vector<POINT> drawn;
};

TEST(RegionFrame, LinesThresholdsAndGrips) {
  const COLORREF up[4] = {RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0), RGB(40, 0, 0)};
  const COLORREF down[4] = {RGB(0, 10, 0), RGB(0, 20, 0), RGB(0, 30, 0), RGB(0, 40, 0)};
  constexpr COLORREF kWhite = RGB(255, 255, 255);
  struct Case {
    const char* what;
    bool selected, skipped;
    RECT rect;
    int leftThreshold, rightThreshold;
    bool leftLine, rightLine;
    int grips;  // 0 none, 1 start only, 2 end only, 3 both
  } cases[] = {
      {"selected, whole", true, false, {20, 10, 120, 40}, 0, 0, true, true, 3},
      {"selected, start out of sight", true, false, {-30, 10, 120, 40}, 0, 0, true, true, 2},
      {"selected, end out of sight", true, false, {20, 10, 400, 40}, 0, 0, true, true, 1},
      {"selected, too narrow for grips", true, false, {20, 10, 40, 40}, 0, 0, true, true, 0},
      {"normal: no grips", false, false, {20, 10, 120, 40}, 0, 0, true, true, 0},
      {"normal under both thresholds", false, false, {20, 10, 120, 40}, 3, 3, false, false, 0},
      {"selected at the left threshold only", true, false, {20, 10, 120, 40}, 3, 4, true, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    skintest::Canvas canvas(200, 50);
    CDC* dc = CDC::FromHandle(canvas.dc());
    CRegionMetaInfo region;
    region.skipFile = c.skipped;
    region.SetSelected(c.selected);
    const int k = region.GetColourIndex();
    Grips grips;
    const CRegionFrameHandles placed =
        region.DrawDetailFrame(dc, c.rect, 200, CRegionFrameLook{up, down, c.leftThreshold, c.rightThreshold}, &grips);
    EXPECT_TRUE(EqualRect(&region.detailRect, &c.rect));
    const int l = std::max<int>(c.rect.left, 0);
    const int r = std::min<int>(c.rect.right, 200);
    EXPECT_EQ(canvas.At((l + r) / 2, c.rect.top), up[k]);
    EXPECT_EQ(canvas.At((l + r) / 2, c.rect.bottom - 1), down[k]);
    if (r < 200) {
      EXPECT_EQ(canvas.At(r, (c.rect.top + c.rect.bottom) / 2), c.rightLine ? down[k] : kWhite);
    }
    EXPECT_EQ(canvas.At(l, (c.rect.top + c.rect.bottom) / 2), c.leftLine ? up[k] : kWhite);
    EXPECT_EQ(placed.hasStart, (c.grips & 1) != 0);
    EXPECT_EQ(placed.hasEnd, (c.grips & 2) != 0);
    EXPECT_EQ(grips.drawn.size(), size_t((c.grips & 1) + ((c.grips & 2) >> 1)));
    if (placed.hasStart) {
      EXPECT_EQ(placed.start.left, l + 3);
      EXPECT_EQ(placed.start.top, c.rect.bottom - 8 - 2);
      EXPECT_EQ(placed.start.right, l + 3 + 6);
    }
    if (placed.hasEnd) {
      EXPECT_EQ(placed.end.left, r - 6 - 2);
      EXPECT_EQ(placed.end.right, r - 2);
    }
    // The overview's frame has no grips and keeps its own rectangle.
    region.DrawOverviewFrame(dc, RECT{0, 0, 50, 5}, 200, CRegionFrameLook{up, down, 0, 0});
    EXPECT_EQ(region.overviewRect.right, 50);
    EXPECT_TRUE(EqualRect(&region.detailRect, &c.rect));
  }
}
